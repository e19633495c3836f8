/*
 * Resizes images linearly with SSE2 in single precision, for unsigned 16-bit, signed 16-bit and
 * float elements. The horizontal kernels fetch two neighbouring taps for each column at its offset
 * in the source row, mix them by the column's fraction and leave unrounded floats in a work row.
 * The vertical kernels mix two such work rows by one weight and convert the result to the
 * destination type. The drivers at the end hand one element type's kernels, bundled in a struct,
 * to RunLinearRing together with the caller's tables and two work rows. The kernels keep no state
 * between calls and do not check offsets or pointers.
 */
#include "imaging/ResizeInteriorLinear.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/ResizeLinearRing.h"
#include "imaging/ResizeVectorConversions.h"

namespace Quillmark::Imaging {

namespace {

// (b - a) x f + a, lane by lane.
__m128 Interpolate(__m128 a, __m128 b, __m128 f)
{
    // With 16-bit taps the difference is exact in a float, so f = 0 gives a and f = 1 gives b
    // without error. Writing it as a x (1 - f) + b x f would round differently for other
    // fractions.
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), f), a);
}

// Copies one lane of v into all four. The shuffle mask must be a compile-time constant, hence one
// case per lane; the default serves lane 3.
__m128 Broadcast(__m128 v, int lane)
{
    switch (lane) {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

// 16-bit lanes 0 to 3 of v as floats.
template <class Element>
__m128 LowFour(__m128i v)
{
    if constexpr (std::is_signed_v<Element>) {
        // Pairing each element with itself puts it in the upper half of a 32-bit lane, and the
        // arithmetic shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE and then -2.
        return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    } else {
        // Zeros as upper halves keep large values positive: 0xFFFF becomes 65535, not -1. Every
        // 16-bit value fits a float exactly.
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
    }
}

// 16-bit lanes 4 to 7 of v as floats, widened as in LowFour. For a four-channel column these are
// the second tap.
template <class Element>
__m128 HighFour(__m128i v)
{
    if constexpr (std::is_signed_v<Element>) {
        return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    } else {
        return _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, _mm_setzero_si128()));
    }
}

// The two taps of a column as floats, channels in the lanes: a at p, b Stride elements further;
// with Stride 3 nothing past b's three elements is read (lane 3 is then of no use).
template <class Element, int Stride>
void LoadTaps(const Element* p, __m128& a, __m128& b)
{
    if constexpr (std::is_same_v<Element, float>) {
        a = _mm_loadu_ps(p);
        if constexpr (Stride == 4) {
            b = _mm_loadu_ps(p + 4);
        } else {
            // Loading from p + 2 takes elements 2 to 5, and the shift by one float drops element
            // 2, leaving 3, 4, 5 and a zero. A load from p + 3 would reach element 6, which may
            // lie beyond the end of the row.
            b = _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(_mm_loadu_ps(p + 2)), 4));
        }
    } else if constexpr (Stride == 4) {
        // One load covers both taps, elements 0 to 7, so the whole second pixel must be readable,
        // its fourth element included even when only three channels are kept.
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        a = LowFour<Element>(both);
        b = HighFour<Element>(both);
    } else {
        // Six elements are fetched as 8 bytes and then 4 bytes, elements 0 to 3 and 4 to 5. The
        // memcpy makes the second read valid at any alignment.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        std::int32_t last = 0;
        std::memcpy(&last, p + 4, sizeof(last));
        // The right shift by 6 bytes leaves element 3 alone in lane 0, and the left shift by 2
        // bytes puts elements 4 and 5 in lanes 1 and 2. With elements 1 2 3 7 8 9 the result
        // starts 7 8 9 0.
        const __m128i second = _mm_or_si128(_mm_srli_si128(first, 6), _mm_slli_si128(_mm_cvtsi32_si128(last), 2));
        a = LowFour<Element>(first);
        b = LowFour<Element>(second);
    }
}

// Three or four channels: four columns a time on four fractions, then one by one. A column of
// three channels stores four floats, the fourth covered by the next column; the last column of the
// row stores three.
template <class Element, int Stride, int Values>
void InterpolateInterleaved(const Element* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                            const float* colFractions, float* out)
{
    // Handles destination column j from fetch to store. The offset counts elements, not pixels, so
    // for three packed channels source pixel 5 is offset 15.
    const auto column = [&](std::int32_t j, __m128 f) {
        __m128 a;
        __m128 b;
        LoadTaps<Element, Stride>(srcRow + colOffsets[j], a, b);
        const __m128 v = Interpolate(a, b, f);
        // Four values a column keep every store on a multiple of 16 bytes, so the aligned store
        // works only if out itself is 16-byte aligned. Three values a column start at 3j floats,
        // which is mostly unaligned, and need no alignment of out.
        if (Values == 4) {
            _mm_store_ps(out + 4 * j, v);
        } else if (j + 1 < width) {
            // The fourth float lands on the first value of column j + 1, so columns must be
            // written in ascending order; going backwards would destroy finished values.
            _mm_storeu_ps(out + 3 * j, v);
        } else {
            StoreFew(out + 3 * j, v, 3);
        }
    };
    std::int32_t j = 0;
    // A width of 10 takes two rounds here and leaves columns 8 and 9 to the loop below. The last
    // column of the row can also fall in this loop, as with width 8, which is why the store checks
    // for it itself. A width of 0 or less enters neither loop.
    for (; j + 4 <= width; j += 4) {
        const __m128 fractions = _mm_loadu_ps(colFractions + j);
        column(j, Broadcast(fractions, 0));
        column(j + 1, Broadcast(fractions, 1));
        column(j + 2, Broadcast(fractions, 2));
        column(j + 3, Broadcast(fractions, 3));
    }
    for (; j < width; ++j) {
        column(j, _mm_set1_ps(colFractions[j]));
    }
}

// Turns the run-time pixel stride into a template argument so that the tap loading is chosen at
// compile time. Any stride other than 3 is handled as 4.
template <class Element>
void InterpolateThree(const Element* srcRow, std::int32_t width, std::int32_t pixelStride,
                      const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    if (pixelStride == 3) {
        InterpolateInterleaved<Element, 3, 3>(srcRow, width, colOffsets, colFractions, out);
    } else {
        InterpolateInterleaved<Element, 4, 3>(srcRow, width, colOffsets, colFractions, out);
    }
}

// The two taps of four columns of one channel: a in the lanes of a, b in those of b.
template <class Element>
void LoadPairs(const Element* srcRow, const std::int32_t* colOffsets, __m128& a, __m128& b)
{
    if constexpr (std::is_same_v<Element, float>) {
        // Loads two adjacent floats, the taps of column j, and zeros the upper half; nothing
        // beyond the second tap is read.
        const auto pair = [&](std::int32_t j) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[j])));
        };
        // The joined pairs are a0 b0 a1 b1 and a2 b2 a3 b3; the shuffles then take the even lanes
        // for a and the odd lanes for b.
        const __m128 first = _mm_movelh_ps(pair(0), pair(1));
        const __m128 second = _mm_movelh_ps(pair(2), pair(3));
        a = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        // Both 16-bit taps travel in one 32-bit value, and on little-endian x86 the first is the
        // low half: taps 1 and 2 give 0x00020001.
        const auto pair = [&](std::int32_t j) {
            std::int32_t bits = 0;
            std::memcpy(&bits, srcRow + colOffsets[j], sizeof(bits));
            return bits;
        };
        const __m128i pairs = _mm_setr_epi32(pair(0), pair(1), pair(2), pair(3));
        if constexpr (std::is_signed_v<Element>) {
            // The left shift moves the first tap to the top so that the arithmetic shift back
            // extends its own sign. The second tap is already at the top and needs only the shift
            // down.
            a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
            b = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
        } else {
            a = _mm_cvtepi32_ps(_mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)));
            b = _mm_cvtepi32_ps(_mm_srli_epi32(pairs, 16));
        }
    }
}

// One channel: eight columns a round, then at most one group of four, then single columns, so a
// width of 15 goes as 8 + 4 + 3. Taps 100 and 200 with fraction 0.25 give 125 on each path.
template <class Element>
void InterpolateOne(const Element* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                    const float* colFractions, float* out)
{
    const auto four = [&](std::int32_t j) {
        __m128 a;
        __m128 b;
        LoadPairs(srcRow, colOffsets + j, a, b);
        // Here j is a multiple of 4, so the aligned store requires a 16-byte aligned out; the
        // fractions may lie anywhere.
        _mm_store_ps(out + j, Interpolate(a, b, _mm_loadu_ps(colFractions + j)));
    };
    std::int32_t j = 0;
    for (; j + 8 <= width; j += 8) {
        four(j);
        four(j + 4);
    }
    if (j + 4 <= width) {
        four(j);
        j += 4;
    }
    for (; j < width; ++j) {
        const Element* taps = srcRow + colOffsets[j];
        // The single columns use the same Interpolate on lane 0, so a column's value does not
        // depend on whether it falls in a group or in the tail.
        const __m128 v = Interpolate(_mm_set_ss(static_cast<float>(taps[0])), _mm_set_ss(static_cast<float>(taps[1])),
                                     _mm_set_ss(colFractions[j]));
        _mm_store_ss(out + j, v);
    }
}

// u + (l - u) x w of the work-row values e .. e + n - 1.
struct LinearBlend {
    const float* upper;
    const float* lower;
    __m128 w;

    __m128 operator()(std::int32_t e, std::int32_t n) const
    {
        // A whole load for n below 4 would take in floats past the requested values, so short
        // pieces go through LoadFew. These loads are unaligned, unlike some of the stores that
        // fill the work rows.
        const __m128 u = n == 4 ? _mm_loadu_ps(upper + e) : LoadFew(upper + e, n);
        const __m128 l = n == 4 ? _mm_loadu_ps(lower + e) : LoadFew(lower + e, n);
        // A weight of 0 keeps the upper row and 1 moves fully to the lower: 10 above and 20 below
        // with w = 0.25 give 12.5.
        return _mm_add_ps(u, _mm_mul_ps(_mm_sub_ps(l, u), w));
    }
};

// Blends on demand: the writer receives LinearBlend as a callable along with the conversion for
// Element, so one blend serves integer and float destinations alike.
template <class Element>
void BlendAll(Element* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    WriteConverted(dstRow, count, LinearBlend{upper, lower, _mm_set1_ps(w)}, NudgedIntegers<Element>);
}

// Uses the same blend and conversion as BlendAll; only the writer differs, as the destination
// layout is its concern.
template <class Element>
void BlendThreeOfFour(Element* dstRow, std::int32_t width, float w, const float* upper, const float* lower)
{
    WriteConvertedThreeOfFour(dstRow, width, LinearBlend{upper, lower, _mm_set1_ps(w)}, NudgedIntegers<Element>);
}

} // namespace

// The element type is deduced from srcRow. The aligned group stores require out to be 16-byte
// aligned once width reaches 4.
void InterpolateRowLinearU16ToF32Ch1(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colFractions, out);
}

void InterpolateRowLinearU16ToF32Ch3(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

void InterpolateRowLinearU16ToF32Ch4(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out)
{
    // Stride and value count cannot be deduced from the arguments, so all template arguments are
    // spelled out. Every column is stored aligned here, so out must be 16-byte aligned for any
    // positive width.
    InterpolateInterleaved<std::uint16_t, 4, 4>(srcRow, width, colOffsets, colFractions, out);
}

void InterpolateRowLinearS16ToF32Ch1(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colFractions, out);
}

void InterpolateRowLinearS16ToF32Ch3(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

void InterpolateRowLinearS16ToF32Ch4(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out)
{
    InterpolateInterleaved<std::int16_t, 4, 4>(srcRow, width, colOffsets, colFractions, out);
}

void InterpolateRowLinearF32Ch1(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const float* colFractions, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colFractions, out);
}

void InterpolateRowLinearF32Ch3(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

void InterpolateRowLinearF32Ch4(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const float* colFractions, float* out)
{
    InterpolateInterleaved<float, 4, 4>(srcRow, width, colOffsets, colFractions, out);
}

void BlendRowsLinearF32ToU16(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendAll(dstRow, count, w, upper, lower);
}

void BlendRowsLinearF32ToU16Ch3Of4(std::uint16_t* dstRow, std::int32_t width, float w, const float* upper,
                                   const float* lower)
{
    BlendThreeOfFour(dstRow, width, w, upper, lower);
}

void BlendRowsLinearF32ToS16(std::int16_t* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendAll(dstRow, count, w, upper, lower);
}

void BlendRowsLinearF32ToS16Ch3Of4(std::int16_t* dstRow, std::int32_t width, float w, const float* upper,
                                   const float* lower)
{
    BlendThreeOfFour(dstRow, width, w, upper, lower);
}

void BlendRowsLinearF32(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendAll(dstRow, count, w, upper, lower);
}

void BlendRowsLinearF32Ch3Of4(float* dstRow, std::int32_t width, float w, const float* upper, const float* lower)
{
    BlendThreeOfFour(dstRow, width, w, upper, lower);
}

namespace {

// The row kernels of each element type's drivers.
struct LinearU16 {
    // One, Three and Four fill work rows and All and ThreeOfFour read them. The three structs must
    // keep the same member names, since each is the argument of the same RunLinearRing template.
    static constexpr auto One = &InterpolateRowLinearU16ToF32Ch1;
    static constexpr auto Three = &InterpolateRowLinearU16ToF32Ch3;
    static constexpr auto Four = &InterpolateRowLinearU16ToF32Ch4;
    static constexpr auto All = &BlendRowsLinearF32ToU16;
    static constexpr auto ThreeOfFour = &BlendRowsLinearF32ToU16Ch3Of4;
};

struct LinearS16 {
    static constexpr auto One = &InterpolateRowLinearS16ToF32Ch1;
    static constexpr auto Three = &InterpolateRowLinearS16ToF32Ch3;
    static constexpr auto Four = &InterpolateRowLinearS16ToF32Ch4;
    static constexpr auto All = &BlendRowsLinearF32ToS16;
    static constexpr auto ThreeOfFour = &BlendRowsLinearF32ToS16Ch3Of4;
};

struct LinearF32 {
    static constexpr auto One = &InterpolateRowLinearF32Ch1;
    static constexpr auto Three = &InterpolateRowLinearF32Ch3;
    static constexpr auto Four = &InterpolateRowLinearF32Ch4;
    static constexpr auto All = &BlendRowsLinearF32;
    static constexpr auto ThreeOfFour = &BlendRowsLinearF32Ch3Of4;
};

} // namespace

// The pixel stride matters to the Three kernel alone, as Four takes no stride and assumes 4
// elements a pixel.
void ResizeInteriorLinearU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowFractions, const float* colFractions, float* workRowA,
                                   float* workRowB, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, pixelStride, channels);
}

void ResizeInteriorLinearS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowFractions, const float* colFractions, float* workRowA,
                                   float* workRowB, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, pixelStride, channels);
}

void ResizeInteriorLinearF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                   std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                   const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                   float* workRowA, float* workRowB, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, pixelStride, channels);
}

// One channel has neither a pixel stride nor a channel count to pass, so both go on as 0; the One
// kernel takes neither.
void ResizeInteriorLinearU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                const float* rowFractions, const float* colFractions, float* workRowA, float* workRowB)
{
    RunLinearRing<LinearU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, 0, 0);
}

void ResizeInteriorLinearS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                float* workRowA, float* workRowB)
{
    RunLinearRing<LinearS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, 0, 0);
}

void ResizeInteriorLinearF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                float* workRowA, float* workRowB)
{
    RunLinearRing<LinearF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions,
        colFractions, workRowA, workRowB, 0, 0);
}

} // namespace Quillmark::Imaging

/*
 * Scales the interior of 8-bit images by linear interpolation, across the columns first and then
 * between two rows. A horizontal pass turns a source row into 16-bit work values at 64 times the
 * sample scale, and a blend pass weights two such work rows and brings the result back to bytes.
 * Each LinearU8 struct bundles the passes for one instruction level, and the drivers hand it to
 * RunLinearRing together with the caller's tables and two work rows. The Ssse3 and Avx2 levels let
 * wider passes take the front of a three-channel row and leave the rest to the level below. The
 * work rows must be 16-byte aligned, because the vector loops load and store them with aligned
 * instructions.
 */
#include "imaging/ResizeInteriorLinearU8.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/ResizeLinearKernels.h"
#include "imaging/ResizeLinearRing.h"
#include "imaging/ResizeInteriorLinearU8Avx2.h"
#include "imaging/ResizeInteriorLinearU8Ssse3.h"

namespace Quillmark::Imaging {

namespace {

// One in Q14. A column's two weights are expected to add up to it, so a sample of 255 gives at
// most 255 * 64 = 16320 in a work row, which still fits a signed 16-bit element.
constexpr std::int32_t kOne = 16384;
// Half of the 256 that the shift by 8 divides out, so the horizontal pass rounds to nearest
// instead of down.
constexpr std::int32_t kRowRounding = 128;
// Half of 2^20. The blend's shift by 20 removes the 14 bits of the row weight and the 6 bits of
// the work rows' scale in one step, so the vertical pass rounds once.
constexpr std::int32_t kBlendRounding = 524288;

// Scalar form of the horizontal step, for columns left over by the vector loops. Samples 10 and 20
// with weights 12288 and 4096 give (122880 + 81920 + 128) >> 8 = 800, which is 12.5 * 64.
std::int16_t InterpolateOne(std::int32_t s0, std::int32_t s1, const std::int16_t* weights)
{
    return static_cast<std::int16_t>((s0 * weights[0] + s1 * weights[1] + kRowRounding) >> 8);
}

// Scalar form of the vertical step. Work values 800 and 1600 with w = 4096 give (9830400 + 6553600
// + 524288) >> 20 = 16, the rounded value of 15.625.
std::uint8_t BlendOne(std::int32_t u, std::int32_t l, std::int32_t w)
{
    const std::int32_t value = (u * (kOne - w) + l * w + kBlendRounding) >> 20;
    // Clamps as the unsigned saturating pack of the vector loops does. Weights from 0 to 16384 and
    // work values up to 16320 stay within 0 to 255 anyway.
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Reads one (left, right) weight pair as a single 32-bit value. The copy through memcpy avoids any
// demand on alignment and keeps to the aliasing rules.
std::int32_t LoadInt32(const void* p)
{
    std::int32_t value = 0;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// The left and right tap of a column as [left pixel | right pixel], four bytes each; 3-byte
// pixels are read no further than their own three bytes and padded with zero.
template <int Stride>
__m128i LoadTaps(const std::uint8_t* p)
{
    if constexpr (Stride == 4) {
        // Two neighbouring 4-byte pixels are exactly the eight bytes loaded, and this load needs
        // no alignment.
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    } else {
        // Loading eight bytes directly would run two bytes past the right pixel, which at the end
        // of the last row may lie outside the image. The zeros bring the pixels to the same layout
        // as 4-byte ones.
        const std::uint8_t bytes[8] = {p[0], p[1], p[2], 0, p[3], p[4], p[5], 0};
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    }
}

// The horizontal pass of the four channels of two columns, from their taps and their weight
// pairs (the pair of the first column in the lowest 32 bits, then the second's).
inline __m128i InterpolatePair(__m128i tapsFirst, __m128i tapsSecond, __m128i weights)
{
    const __m128i zero = _mm_setzero_si128();
    // Left pixels of both columns, then right pixels, so that one unpack lines up each
    // channel's two taps for the multiply-add.
    const __m128i sorted = _mm_shuffle_epi32(_mm_unpacklo_epi64(tapsFirst, tapsSecond), _MM_SHUFFLE(3, 1, 2, 0));
    // Widening with zero gives 16-bit samples: the low four lanes belong to the first column and
    // the high four to the second, in both vectors.
    const __m128i left = _mm_unpacklo_epi8(sorted, zero);
    const __m128i right = _mm_unpackhi_epi8(sorted, zero);
    const __m128i rounding = _mm_set1_epi32(kRowRounding);
    // Interleaving makes (left, right) pairs for each channel, and the shuffle repeats the first
    // column's weight pair four times, so one multiply-add yields that column's four channel sums.
    // The second column does the same with control 0x55, which repeats the second pair.
    const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi16(left, right), _mm_shuffle_epi32(weights, 0x00));
    const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi16(left, right), _mm_shuffle_epi32(weights, 0x55));
    // Packs to four channels of the first column followed by four of the second. The signed
    // saturation does not alter values up to 16320.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(first, rounding), 8),
                           _mm_srai_epi32(_mm_add_epi32(second, rounding), 8));
}

// Handles columns j and j + 1 together, reading both offsets and both weight pairs, so j + 1 must
// still be a column of the row.
template <int Stride>
__m128i InterpolateColumns(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                           const std::int16_t* colWeights, std::int32_t j)
{
    const __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colWeights + 2 * j));
    return InterpolatePair(LoadTaps<Stride>(srcRow + colOffsets[j]), LoadTaps<Stride>(srcRow + colOffsets[j + 1]),
                           weights);
}

// Builds a mask of 16-bit lanes with l0 as the lowest one. The intrinsic takes its highest lane
// first, hence the reversed arguments.
__m128i Lanes(int l0, int l1, int l2, int l3, int l4, int l5, int l6, int l7)
{
    const auto lane = [](int on) { return static_cast<short>(on != 0 ? -1 : 0); };
    return _mm_set_epi16(lane(l7), lane(l6), lane(l5), lane(l4), lane(l3), lane(l2), lane(l1), lane(l0));
}

// Changes the pointer type only and aligns nothing: p must already be on a 16-byte boundary for
// the aligned loads that use it.
const __m128i* Aligned(const std::int16_t* p)
{
    return reinterpret_cast<const __m128i*>(p);
}

} // namespace

void InterpolateRowLinearU8Ch1(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                               const std::int16_t* colWeights, std::int16_t* out)
{
    // Puts the left sample in the low and the right sample in the high 16 bits, matching the order
    // of the weight pairs for the multiply-add. Exactly two bytes are read per column, so the last
    // column needs no slack behind it.
    const auto pair = [srcRow, colOffsets](std::int32_t j) {
        const std::uint8_t* taps = srcRow + colOffsets[j];
        return static_cast<std::int32_t>(taps[0] | (static_cast<std::uint32_t>(taps[1]) << 16));
    };
    const __m128i rounding = _mm_set1_epi32(kRowRounding);
    const auto four = [&](std::int32_t j) {
        const __m128i taps = _mm_set_epi32(pair(j + 3), pair(j + 2), pair(j + 1), pair(j));
        const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colWeights + 2 * j));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(taps, weights), rounding), 8);
    };
    std::int32_t j = 0;
    for (; j + 8 <= width; j += 8) {
        // Steps of eight 16-bit values keep out + j on a 16-byte boundary, provided out starts on
        // one.
        _mm_store_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(four(j), four(j + 4)));
    }
    for (; j < width; ++j) {
        const std::uint8_t* taps = srcRow + colOffsets[j];
        out[j] = InterpolateOne(taps[0], taps[1], colWeights + 2 * j);
    }
}

void InterpolateRowLinearU8Ch4(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                               const std::int16_t* colWeights, std::int16_t* out)
{
    std::int32_t j = 0;
    for (; j + 2 <= width; j += 2) {
        // Two columns make eight work values, so each store starts 16 bytes after the previous one
        // and stays aligned.
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                        InterpolateColumns<4>(srcRow, colOffsets, colWeights, j));
    }
    // An odd width leaves one column. Its taps fill both halves just to reuse the pair routine,
    // its weights are read as four bytes so that the table is not overrun, and only the low four
    // results are stored.
    if (j < width) {
        const __m128i taps = LoadTaps<4>(srcRow + colOffsets[j]);
        const __m128i weights = _mm_cvtsi32_si128(LoadInt32(colWeights + 2 * j));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * j), InterpolatePair(taps, taps, weights));
    }
}

namespace {

// Stride is a compile-time distance between the left and right pixel, so the choice of layout
// costs nothing inside the loop. The work row is packed with three values per column for either
// stride.
template <int Stride>
void InterpolateRowLinearU8Ch3Of(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                 const std::int16_t* colWeights, std::int16_t* out)
{
    std::int32_t j = 0;
    // Two columns at a time, each stored with its unused fourth value, which the next column's
    // store then covers; the last columns of the row are stored exactly.
    for (; j + 3 <= width; j += 2) {
        const __m128i values = InterpolateColumns<Stride>(srcRow, colOffsets, colWeights, j);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * j), values);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 3 * j + 3), _mm_castsi128_ps(values));
    }
    for (; j < width; ++j) {
        const std::uint8_t* taps = srcRow + colOffsets[j];
        for (std::int32_t c = 0; c < 3; ++c) {
            out[3 * j + c] = InterpolateOne(taps[c], taps[Stride + c], colWeights + 2 * j);
        }
    }
}

} // namespace

void InterpolateRowLinearU8Ch3(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* out)
{
    // Any stride other than 4 is handled as packed 3-byte pixels.
    if (pixelStride == 4) {
        InterpolateRowLinearU8Ch3Of<4>(srcRow, width, colOffsets, colWeights, out);
    } else {
        InterpolateRowLinearU8Ch3Of<3>(srcRow, width, colOffsets, colWeights, out);
    }
}

// Blends count elements whatever the channel layout, in steps of 16, then at most one of 8, then
// singly: a count of 29 splits into 16, 8 and 5. Both work rows are loaded aligned, while dstRow
// may have any alignment.
void BlendRowsLinearU8(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                       const std::int16_t* lower)
{
    const RowBlend blend(w);
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i first = blend.Eight(_mm_load_si128(Aligned(upper + i)), _mm_load_si128(Aligned(lower + i)));
        const __m128i second =
            blend.Eight(_mm_load_si128(Aligned(upper + i + 8)), _mm_load_si128(Aligned(lower + i + 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i), _mm_packus_epi16(first, second));
    }
    if (i + 8 <= count) {
        const __m128i values = blend.Eight(_mm_load_si128(Aligned(upper + i)), _mm_load_si128(Aligned(lower + i)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + i), _mm_packus_epi16(values, values));
        i += 8;
    }
    for (; i < count; ++i) {
        dstRow[i] = BlendOne(upper[i], lower[i], w);
    }
}

// Writes three work values into each 4-byte pixel. The vector loop reads byte 3 and writes it back
// unchanged, so nothing else may modify that byte during the call; the scalar loop leaves it
// alone.
void BlendRowsLinearU8Ch3Of4(std::uint8_t* dstRow, std::int32_t width, std::int32_t w, const std::int16_t* upper,
                             const std::int16_t* lower)
{
    const RowBlend blend(w);
    const __m128i m2 = Lanes(0, 0, 1, 0, 0, 0, 0, 0);
    const __m128i m4 = Lanes(0, 0, 0, 0, 1, 0, 0, 0);
    const __m128i m012 = Lanes(1, 1, 1, 0, 0, 0, 0, 0);
    const __m128i m456 = Lanes(0, 0, 0, 0, 1, 1, 1, 0);
    const __m128i m56 = Lanes(0, 0, 0, 0, 0, 1, 1, 0);
    // Selects the highest byte of each 32-bit group, which is the fourth byte of a pixel in
    // memory.
    const __m128i byte3 = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    std::int32_t j = 0;
    // Eight pixels at a time: 24 blended values spread over four vectors of two pixels with a
    // zero in each fourth lane, which then takes byte 3 of the pixel the destination held.
    for (; j + 8 <= width; j += 8) {
        // Eight pixels take 24 work values, or 48 bytes, so u and l keep the 16-byte alignment of
        // the rows.
        const std::int16_t* u = upper + 3 * j;
        const std::int16_t* l = lower + 3 * j;
        const __m128i v0 = blend.Eight(_mm_load_si128(Aligned(u)), _mm_load_si128(Aligned(l)));
        const __m128i v1 = blend.Eight(_mm_load_si128(Aligned(u + 8)), _mm_load_si128(Aligned(l + 8)));
        const __m128i v2 = blend.Eight(_mm_load_si128(Aligned(u + 16)), _mm_load_si128(Aligned(l + 16)));
        // Work values 0 to 2 stay in lanes 0 to 2. Moving up by one lane (2 bytes) brings values 3
        // to 5 into lanes 4 to 6, which leaves lanes 3 and 7 zero.
        const __m128i p01 = _mm_or_si128(_mm_and_si128(v0, m012), _mm_and_si128(_mm_slli_si128(v0, 2), m456));
        // Pixel 2 straddles two vectors: values 6 and 7 come down from the top of v0 and value 8
        // moves from the bottom of v1 into lane 2. Values 9 to 11 form pixel 3.
        const __m128i p23 = _mm_or_si128(
            _mm_srli_si128(v0, 12),
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(v1, 4), m2), _mm_and_si128(_mm_slli_si128(v1, 6), m456)));
        // Pixel 4 is values 12 to 14, all in v1. Pixel 5 takes value 15 from the top of v1 and
        // values 16 and 17 from the bottom of v2.
        const __m128i p45 = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_si128(v1, 8), m012), _mm_and_si128(_mm_srli_si128(v1, 6), m4)),
            _mm_and_si128(_mm_slli_si128(v2, 10), m56));
        // Values 18 to 20 and 21 to 23 both lie in v2 and need only shifts by two lanes and one
        // lane.
        const __m128i p67 = _mm_or_si128(_mm_and_si128(_mm_srli_si128(v2, 4), m012),
                                         _mm_and_si128(_mm_srli_si128(v2, 2), m456));
        auto* target = reinterpret_cast<__m128i*>(dstRow + 4 * j);
        const __m128i old0 = _mm_loadu_si128(target);
        const __m128i old1 = _mm_loadu_si128(target + 1);
        // The zero fourth lanes pack to zero bytes, so a plain OR can insert the old byte 3.
        _mm_storeu_si128(target, _mm_or_si128(_mm_packus_epi16(p01, p23), _mm_and_si128(old0, byte3)));
        _mm_storeu_si128(target + 1, _mm_or_si128(_mm_packus_epi16(p45, p67), _mm_and_si128(old1, byte3)));
    }
    for (; j < width; ++j) {
        for (std::int32_t c = 0; c < 3; ++c) {
            dstRow[4 * j + c] = BlendOne(upper[3 * j + c], lower[3 * j + c], w);
        }
    }
}

namespace {

// The set of passes given to RunLinearRing as a template argument, so the calls are fixed at
// compile time. A replacement must keep the signatures: Three takes a pixelStride that One and
// Four lack, and ThreeOfFour counts pixels where All counts elements.
struct LinearU8 {
    static constexpr auto One = &InterpolateRowLinearU8Ch1;
    static constexpr auto Three = &InterpolateRowLinearU8Ch3;
    static constexpr auto Four = &InterpolateRowLinearU8Ch4;
    static constexpr auto All = &BlendRowsLinearU8;
    static constexpr auto ThreeOfFour = &BlendRowsLinearU8Ch3Of4;
};

} // namespace

void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels)
{
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRow1, workRow2, pixelStride, channels);
}

void ResizeInteriorLinearU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                               std::int32_t dstStep, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                               const std::int16_t* rowWeights, const std::int16_t* colWeights,
                               std::int16_t* workRow1, std::int16_t* workRow2)
{
    // The two zeros stand in the places of pixelStride and channels; a single channel is passed as
    // 0 here, not as 1.
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRow1, workRow2, 0, 0);
}

namespace Ssse3 {

namespace {

// The shuffling passes take whole groups of 8 pixels of three channels of 4-byte pixels, the
// baseline's the rest of the row and every other layout.
void InterpolateThree(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                      const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* out)
{
    // Receives the number of leading pixels already finished; for a stride other than 4 it is 0
    // and the baseline does the whole row.
    const std::int32_t done =
        pixelStride == 4 ? InterpolateRowLinearU8Ch3Of4(srcRow, width, colOffsets, colWeights, out) : 0;
    // Offsets, weight pairs and work values advance by 1, 2 and 3 entries per finished pixel.
    // srcRow stays, because the column offsets count from the start of the row.
    Imaging::InterpolateRowLinearU8Ch3(srcRow, width - done, pixelStride, colOffsets + done, colWeights + 2 * done,
                                       out + 3 * done);
}

void BlendThreeOfFour(std::uint8_t* dstRow, std::int32_t width, std::int32_t w, const std::int16_t* upper,
                      const std::int16_t* lower)
{
    // The finished count must be a multiple of 8: the baseline's vector loop loads aligned from
    // upper + 3 * done, which is 6 * done bytes into the row. The explicit Imaging qualifier below
    // selects the baseline's function of the same name.
    const std::int32_t done = BlendRowsLinearU8Ch3Of4(dstRow, width, w, upper, lower);
    Imaging::BlendRowsLinearU8Ch3Of4(dstRow + 4 * done, width - done, w, upper + 3 * done, lower + 3 * done);
}

// Differs from the baseline set in its three-channel passes. Unqualified names are looked up in
// this namespace first, so declaring a function of the same name here would replace the baseline's
// entry.
struct LinearU8 {
    static constexpr auto One = &InterpolateRowLinearU8Ch1;
    static constexpr auto Three = &InterpolateThree;
    static constexpr auto Four = &InterpolateRowLinearU8Ch4;
    static constexpr auto All = &BlendRowsLinearU8;
    static constexpr auto ThreeOfFour = &BlendThreeOfFour;
};

} // namespace

void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels)
{
    // LinearU8 means this namespace's own set here, which hides the outer one. That choice is what
    // separates this driver from the baseline's.
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRow1, workRow2, pixelStride, channels);
}

} // namespace Ssse3

namespace Avx2 {

namespace {

// The 256-bit passes take whole groups of 16 pixels of three channels of 4-byte pixels, the
// shuffling and the baseline's ones the rest.
void InterpolateThree(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                      const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* out)
{
    // With pixelStride 4 and a width of 45, the 256-bit pass can take 32 pixels, the shuffling one
    // 8 of the remaining 13, and the baseline the last 5.
    const std::int32_t done =
        pixelStride == 4 ? InterpolateRowLinearU8Ch3Of4(srcRow, width, colOffsets, colWeights, out) : 0;
    Ssse3::InterpolateThree(srcRow, width - done, pixelStride, colOffsets + done, colWeights + 2 * done,
                            out + 3 * done);
}

// Uses wider code for the three-channel horizontal pass, and borrows the three-of-four blend from
// the Ssse3 level.
struct LinearU8 {
    static constexpr auto One = &InterpolateRowLinearU8Ch1;
    static constexpr auto Three = &InterpolateThree;
    static constexpr auto Four = &InterpolateRowLinearU8Ch4;
    static constexpr auto All = &BlendRowsLinearU8;
    static constexpr auto ThreeOfFour = &Ssse3::BlendThreeOfFour;
};

} // namespace

// Must run only on a processor with AVX2, since rows of 4-byte pixels with three channels go
// through the 256-bit pass. No check is made here.
void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels)
{
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRow1, workRow2, pixelStride, channels);
}

} // namespace Avx2

} // namespace Quillmark::Imaging

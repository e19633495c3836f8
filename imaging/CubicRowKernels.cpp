/*
 * Resamples image rows with a cubic through four neighbouring samples, in two passes joined by
 * rows of floats. The horizontal functions read each output column's four source samples around an
 * offset and write unrounded, unclamped floats to work. The vertical functions take four such
 * rows, evaluate the same cubic between r1 and r2 with one fraction for the whole row, then round
 * and clamp to 8 or 16 bits. Both passes share Evaluate, so its fraction always runs from the
 * second sample to the third. No state is kept between calls; the caller supplies the offsets,
 * fractions and work rows.
 */
#include "imaging/CubicRowKernels.h"

#include <cstddef>
#include <type_traits>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// The constants by bit pattern: 0.33333331, one unit in the last place below the float nearest
// to a third, and 0.50000012, which the vertical passes add before truncating.
__m128 Third()
{
    return _mm_castsi128_ps(_mm_set1_epi32(0x3EAAAAAA));
}

__m128 RoundingHalf()
{
    return _mm_castsi128_ps(_mm_set1_epi32(0x3F000002));
}

// Selects the order in which Evaluate sums the third difference. Both orders are algebraically
// equal but can round differently in the last bits.
enum class Pass { Horizontal, Vertical };

// Newton's forward-difference form of the cubic through q0 to q3 at positions -1, 0, 1 and 2,
// evaluated at t in each lane: q0 + c1 d1 + c2 d2 + c3 d3. At t = 0 it reduces to q1 and at t = 1
// to q2. For samples 0, 1, 8, 27 and t = 0.5 the coefficients are 1.5, 0.375 and about -0.0625,
// the differences 1, 6 and 6, and the result about 3.375.
template <Pass Kind>
__m128 Evaluate(__m128 q0, __m128 q1, __m128 q2, __m128 q3, __m128 t)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 c1 = _mm_add_ps(t, one);
    const __m128 c2 = _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), c1);
    // c3 is (t + 1) t (t - 1) / 6, built from c2, which already holds the division by 2; it is
    // zero or negative for t from 0 to 1, so the result can overshoot the samples.
    const __m128 c3 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(t, one), Third()), c2);
    const __m128 d1 = _mm_sub_ps(q1, q0);
    const __m128 d2 = _mm_sub_ps(_mm_sub_ps(q2, q1), d1);
    // Either branch gives q3 - 3 q2 + 3 q1 - q0. With 8- and 16-bit samples these sums are exact
    // in float, so the order matters only for float samples and for the work rows; regrouping the
    // terms there can change output bits.
    const __m128 d3 = Kind == Pass::Horizontal
                          ? _mm_add_ps(_mm_sub_ps(_mm_sub_ps(q3, q2), q2), _mm_sub_ps(q1, d2))
                          : _mm_add_ps(_mm_sub_ps(q3, d2), _mm_sub_ps(_mm_sub_ps(q1, q2), q2));
    return _mm_add_ps(_mm_add_ps(q0, _mm_mul_ps(c1, d1)), _mm_add_ps(_mm_mul_ps(c2, d2), _mm_mul_ps(c3, d3)));
}

// Four elements of T at p as floats, exactly.
template <class T>
__m128 LoadFour(const std::uint8_t* p)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        // Exactly four bytes are read, then widened with zeros to 32-bit lanes so that the
        // conversion sees non-negative integers.
        const __m128i bytes = _mm_cvtsi32_si128(LoadAt<std::int32_t>(p));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
    } else {
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    }
}

// The first three elements of a pixel at p, the fourth lane 0, reading nothing past them.
template <class T>
__m128 LoadThree(const std::uint8_t* p)
{
    // The copy lets the full-width load below run on local memory instead of on the row, where the
    // fourth element might lie past the end.
    alignas(16) T elements[4] = {};
    for (std::size_t k = 0; k < 3; ++k) {
        elements[k] = LoadAt<T>(p + k * sizeof(T));
    }
    return LoadFour<T>(reinterpret_cast<const std::uint8_t*>(elements));
}

// Four columns at once: each column's four samples with one load, then transposed by masks and
// shifts (8-bit samples: one 32-bit load a column; 16-bit: two).
template <class T>
void InterpolateCh1(const T* srcRow, std::int32_t count, const std::int32_t* colOffsets, const float* colFractions,
                    float* work)
{
    const auto* src = reinterpret_cast<const std::uint8_t*>(srcRow);
    // An offset counts elements and names the sample at or left of the output position, so the
    // four samples start one element earlier: offset 5 reads elements 4 to 7. The caller must make
    // the element before the first offset and the two after the last one readable.
    const auto at = [&](std::int32_t j) { return src + sizeof(T) * (std::ptrdiff_t{colOffsets[j]} - 1); };
    // Whole groups of four only: with count 10, work[8] and work[9] are left as they were.
    for (std::int32_t j = 0; j + 4 <= count; j += 4) {
        __m128 q[4];
        if constexpr (sizeof(T) == 1) {
            // Each lane holds one column's four bytes with the leftmost lowest, so shifts by 0, 8,
            // 16 and 24 bits bring out q0 to q3 of all four columns.
            const __m128i samples = _mm_setr_epi32(LoadAt<std::int32_t>(at(j)), LoadAt<std::int32_t>(at(j + 1)),
                                                   LoadAt<std::int32_t>(at(j + 2)), LoadAt<std::int32_t>(at(j + 3)));
            const __m128i low = _mm_set1_epi32(0xFF);
            q[0] = _mm_cvtepi32_ps(_mm_and_si128(samples, low));
            q[1] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(samples, 8), low));
            q[2] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(samples, 16), low));
            // The logical shift already clears the upper bits, so no mask is needed here.
            q[3] = _mm_cvtepi32_ps(_mm_srli_epi32(samples, 24));
        } else {
            // Half 0 holds the samples q0 and q1 of column j + k, half 1 holds q2 and q3.
            const auto word = [&](std::int32_t k, std::size_t half) { return LoadAt<std::int32_t>(at(j + k) + 4 * half); };
            const __m128i first = _mm_setr_epi32(word(0, 0), word(1, 0), word(2, 0), word(3, 0));
            const __m128i second = _mm_setr_epi32(word(0, 1), word(1, 1), word(2, 1), word(3, 1));
            const __m128i low = _mm_set1_epi32(0xFFFF);
            q[0] = _mm_cvtepi32_ps(_mm_and_si128(first, low));
            q[1] = _mm_cvtepi32_ps(_mm_srli_epi32(first, 16));
            q[2] = _mm_cvtepi32_ps(_mm_and_si128(second, low));
            q[3] = _mm_cvtepi32_ps(_mm_srli_epi32(second, 16));
        }
        _mm_storeu_ps(work + j, Evaluate<Pass::Horizontal>(q[0], q[1], q[2], q[3], _mm_loadu_ps(colFractions + j)));
    }
}

// One pixel a step, a lane per channel; with three channels the fourth lane is computed from
// whatever it holds and dropped.
template <class T, std::size_t Channels, std::size_t Stride>
void InterpolatePixels(const T* srcRow, std::int32_t count, const std::int32_t* colOffsets, const float* colFractions,
                       float* work)
{
    const auto* src = reinterpret_cast<const std::uint8_t*>(srcRow);
    for (std::int32_t i = 0; i < count; ++i) {
        // Here too the offset counts elements, not pixels: it points to the first channel of the
        // second of the four pixels, so with stride 3 pixel 7 has offset 21.
        const std::uint8_t* p1 = src + sizeof(T) * std::ptrdiff_t{colOffsets[i]};
        const auto sample = [p1](std::ptrdiff_t pixel) {
            const std::uint8_t* p = p1 + pixel * std::ptrdiff_t{Stride * sizeof(T)};
            // With stride 4 the fourth element belongs to the pixel and may be loaded; with stride
            // 3 it would be the next pixel's, and past the row's end for the last one.
            return Stride == 4 ? LoadFour<T>(p) : LoadThree<T>(p);
        };
        const __m128 v = Evaluate<Pass::Horizontal>(sample(-1), sample(0), sample(1), sample(2),
                                                     _mm_set1_ps(colFractions[i]));
        if constexpr (Channels == 4) {
            _mm_storeu_ps(work + 4 * std::ptrdiff_t{i}, v);
        } else {
            auto* out = reinterpret_cast<std::uint8_t*>(work + 3 * std::ptrdiff_t{i});
            // Eight bytes and then four are written, so that the last pixel does not touch a
            // fourth float beyond 3 x count.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(v));
            StoreAt<float>(out + 8, _mm_cvtss_f32(_mm_movehl_ps(v, v)));
        }
    }
}

// Turns the run-time stride into a template argument. Any value other than 4 is handled as 3; work
// is packed three floats a pixel in both cases.
template <class T>
void InterpolateThree(const T* srcRow, std::int32_t count, std::int32_t pixelStride, const std::int32_t* colOffsets,
                      const float* colFractions, float* work)
{
    if (pixelStride == 4) {
        InterpolatePixels<T, 3, 4>(srcRow, count, colOffsets, colFractions, work);
    } else {
        InterpolatePixels<T, 3, 3>(srcRow, count, colOffsets, colFractions, work);
    }
}

// Four values j .. j + 3 of the rows, rounded and clamped to the destination type, as 32-bit
// lanes.
template <class T>
__m128i BlendFour(std::int32_t j, __m128 t, const float* r0, const float* r1, const float* r2, const float* r3)
{
    const __m128 v = Evaluate<Pass::Vertical>(_mm_loadu_ps(r0 + j), _mm_loadu_ps(r1 + j), _mm_loadu_ps(r2 + j),
                                              _mm_loadu_ps(r3 + j), t);
    // Adding the constant and truncating rounds halves up: 2.5 gives 3, and so does 2.4999998,
    // which a plain 0.5 would leave at 2.
    const __m128i truncated = _mm_cvttps_epi32(_mm_add_ps(v, RoundingHalf()));
    // Negative lanes become 0. That includes NaN and values too large for 32 bits, which the
    // conversion turns into the most negative integer.
    const __m128i positive = _mm_and_si128(truncated, _mm_cmpgt_epi32(truncated, _mm_setzero_si128()));
    const __m128i high = _mm_set1_epi32(std::is_same_v<T, std::uint8_t> ? 255 : 65535);
    const __m128i above = _mm_cmpgt_epi32(positive, high);
    return _mm_or_si128(_mm_andnot_si128(above, positive), _mm_and_si128(above, high));
}

// Here count is in channel values, not pixels, and only whole groups of four are written.
template <class T>
void BlendPlain(T* dstRow, std::int32_t count, float fraction, const float* r0, const float* r1, const float* r2,
                const float* r3)
{
    auto* out = reinterpret_cast<std::uint8_t*>(dstRow);
    const __m128 t = _mm_set1_ps(fraction);
    for (std::int32_t j = 0; j + 4 <= count; j += 4) {
        const __m128i values = BlendFour<T>(j, t, r0, r1, r2, r3);
        if constexpr (sizeof(T) == 1) {
            // The values are already within 0 to 255, so neither pack saturates; the low four
            // bytes hold the result.
            const __m128i words = _mm_packs_epi32(values, values);
            StoreAt<std::int32_t>(out + j, _mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        } else {
            // 0 .. 65535 through the signed pack, shifted by 32768 and back.
            const __m128i shifted = _mm_sub_epi32(values, _mm_set1_epi32(32768));
            // Flipping the top bit adds the 32768 back: 65535 became 32767, or 0x7FFF, and returns
            // as 0xFFFF.
            const __m128i words = _mm_xor_si128(_mm_packs_epi32(shifted, shifted), _mm_set1_epi16(static_cast<short>(0x8000)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * std::ptrdiff_t{j}), words);
        }
    }
}

// Spreads packed three-channel work values over four-element pixels, leaving each fourth
// destination element untouched. Groups of four values straddle pixels, so they are stored one by
// one.
template <class T>
void BlendThreeOfFour(T* dstRow, std::int32_t count, float fraction, const float* r0, const float* r1,
                      const float* r2, const float* r3)
{
    const __m128 t = _mm_set1_ps(fraction);
    for (std::int32_t j = 0; j + 4 <= count; j += 4) {
        alignas(16) std::int32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), BlendFour<T>(j, t, r0, r1, r2, r3));
        for (std::int32_t k = 0; k < 4; ++k) {
            const std::int32_t index = j + k;
            // Value 5 is channel 2 of pixel 1 and goes to element 4 + 2 = 6.
            const std::ptrdiff_t element = 4 * std::ptrdiff_t{index / 3} + index % 3;
            StoreAt<T>(reinterpret_cast<std::uint8_t*>(dstRow) + sizeof(T) * element, static_cast<T>(values[k]));
        }
    }
}

} // namespace

void InterpolateRowCubicU8Ch1(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                              const float* colFractions, float* work)
{
    InterpolateCh1(srcRow, count, colOffsets, colFractions, work);
}

void InterpolateRowCubicU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work)
{
    InterpolateCh1(srcRow, count, colOffsets, colFractions, work);
}

void InterpolateRowCubicU8Ch3(const std::uint8_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                              const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateThree(srcRow, count, pixelStride, colOffsets, colFractions, work);
}

void InterpolateRowCubicU16Ch3(const std::uint16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateThree(srcRow, count, pixelStride, colOffsets, colFractions, work);
}

void InterpolateRowCubicF32Ch3(const float* srcRow, std::int32_t count, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateThree(srcRow, count, pixelStride, colOffsets, colFractions, work);
}

void InterpolateRowCubicU8Ch4(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                              const float* colFractions, float* work)
{
    InterpolatePixels<std::uint8_t, 4, 4>(srcRow, count, colOffsets, colFractions, work);
}

void InterpolateRowCubicU16Ch4(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work)
{
    InterpolatePixels<std::uint16_t, 4, 4>(srcRow, count, colOffsets, colFractions, work);
}

// Float samples are not clamped, so overshoot beyond the source range stays in work.
void InterpolateRowCubicF32Ch4(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work)
{
    InterpolatePixels<float, 4, 4>(srcRow, count, colOffsets, colFractions, work);
}

void BlendRowsCubicU8(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                      const float* r2, const float* r3)
{
    BlendPlain(dstRow, count, t, r0, r1, r2, r3);
}

void BlendRowsCubicU16(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                       const float* r2, const float* r3)
{
    BlendPlain(dstRow, count, t, r0, r1, r2, r3);
}

// count is three per pixel, while dstRow advances four elements per pixel: 12 values fill four
// pixels, the last write being element 14.
void BlendRowsCubicU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                            const float* r2, const float* r3)
{
    BlendThreeOfFour(dstRow, count, t, r0, r1, r2, r3);
}

void BlendRowsCubicU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3)
{
    BlendThreeOfFour(dstRow, count, t, r0, r1, r2, r3);
}

} // namespace Quillmark::Imaging

/*
 * Resamples rows of 16-bit image data with two-tap linear weights, first across a row and then
 * between two rows. The exported functions at the end only pick the element type and pixel layout;
 * the templates above them do the walking. Each template gathers left and right (or upper and
 * lower) values into vector lanes and hands them to WeightedEight, while the single-channel paths
 * finish leftovers with WeightedOne, which gives the same bits. The interpolators fill work rows,
 * and the blends then combine two of those into a destination row, so both work rows must be
 * complete before a blend starts.
 */
#include "imaging/LinearRowKernels16.h"

#include <cstddef>
#include <type_traits>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// Weight 1.0 in Q14, matching the shift by 14 in both arithmetic helpers; the three must change
// together.
constexpr std::int32_t kOne = 16384;
// Half of kOne, added before the shift so that it rounds to nearest instead of down.
constexpr std::int32_t kRounding = 8192;

// (x0 x w0 + x1 x w1 + 8192) >> 14 of one value, its low 16 bits; the sum is taken modulo 2^32
// as the vector path takes it.
template <class T>
T WeightedOne(T x0, std::uint16_t w0, T x1, std::uint16_t w1)
{
    using Weight = std::conditional_t<std::is_signed_v<T>, std::int16_t, std::uint16_t>;
    // The product is formed in 64 bits because 16-bit operands promote to int, where 65535 x 65535
    // would overflow. Cutting it to 32 unsigned bits then gives defined wraparound, the same as
    // the vector additions.
    const auto product = [](T x, std::uint16_t w) {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * static_cast<Weight>(w));
    };
    // Worked case: 100 x 12288 + 201 x 4096 + 8192 = 2060288, which shifted by 14 gives 125, the
    // rounded value of 125.25.
    const std::uint32_t sum = product(x0, w0) + product(x1, w1) + kRounding;
    // The sum goes back to signed before the shift so that negative results keep their sign: -3
    // and -4 at equal weights reach -49152 here and give -3.
    return static_cast<T>(static_cast<std::int32_t>(sum) >> 14);
}

// The same for eight lanes: 32-bit products from the low and high halves of the 16-bit
// multiplications, an arithmetic shift, and the low 16 bits of each result (sign-extended first
// so that the saturating pack keeps them as they are).
template <class T>
__m128i WeightedEight(__m128i x0, __m128i w0, __m128i x1, __m128i w1)
{
    const auto products = [](__m128i x, __m128i w, __m128i& low, __m128i& high) {
        // The low 16 bits of a product are the same for signed and unsigned factors, so only the
        // high halves below depend on T.
        const __m128i lowHalves = _mm_mullo_epi16(x, w);
        const __m128i highHalves = std::is_signed_v<T> ? _mm_mulhi_epi16(x, w) : _mm_mulhi_epu16(x, w);
        // Interleaving low and high halves rebuilds full 32-bit products, lanes 0 to 3 in low and
        // 4 to 7 in high; the final pack relies on that order.
        low = _mm_unpacklo_epi16(lowHalves, highHalves);
        high = _mm_unpackhi_epi16(lowHalves, highHalves);
    };
    __m128i low0;
    __m128i high0;
    __m128i low1;
    __m128i high1;
    products(x0, w0, low0, high0);
    products(x1, w1, low1, high1);
    const __m128i rounding = _mm_set1_epi32(kRounding);
    const auto result = [rounding](__m128i a, __m128i b) {
        const __m128i value = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(a, b), rounding), 14);
        // Without this step an unsigned result such as 40000 would be clamped to 32767 by the
        // signed pack. Sign-extended it becomes -25536, which packs unchanged and has the same 16
        // bits as 40000.
        return _mm_srai_epi32(_mm_slli_epi32(value, 16), 16);
    };
    return _mm_packs_epi32(result(low0, low1), result(high0, high1));
}

// The index counts single 16-bit weights, not pairs: column j has its left weight at 2 x j and its
// right weight at 2 x j + 1. The bits come back unsigned for either element type, and WeightedOne
// reinterprets them as signed where needed.
std::uint16_t WeightAt(const std::uint8_t* weights, std::size_t index)
{
    return LoadAt<std::uint16_t>(weights + 2 * index);
}

// The 16-bit halves of four 32-bit pairs in each of two vectors: the first halves of all eight,
// then the second halves.
void SplitPairs(__m128i pairs0, __m128i pairs1, __m128i& first, __m128i& second)
{
    // The half that comes first in memory is the low one of each 32-bit lane. Shifting it up and
    // arithmetically back down sign-extends it, so the pack cannot saturate; the second half needs
    // only the downward shift.
    first = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(pairs0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(pairs1, 16), 16));
    second = _mm_packs_epi32(_mm_srai_epi32(pairs0, 16), _mm_srai_epi32(pairs1, 16));
}

// Gathers eight columns a step, since the offsets may point anywhere in the source row, then
// finishes the remaining 0 to 7 columns singly. A count of 13 takes one vector step and five
// single ones.
template <class T>
void InterpolateCh1(const T* srcRow, std::int32_t count, const std::int32_t* colOffsets, const void* colWeights,
                    T* work)
{
    const auto* src = reinterpret_cast<const std::uint8_t*>(srcRow);
    const auto* weights = static_cast<const std::uint8_t*>(colWeights);
    auto* out = reinterpret_cast<std::uint8_t*>(work);
    // One 32-bit load fetches the left element and its right neighbour together, so the element
    // after each offset must be readable. Offsets count elements and are widened before doubling
    // into bytes, which keeps large ones from overflowing.
    const auto taps = [&](std::int32_t j) { return LoadAt<std::int32_t>(src + 2 * std::ptrdiff_t{colOffsets[j]}); };
    std::int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        __m128i left;
        __m128i right;
        SplitPairs(_mm_setr_epi32(taps(j), taps(j + 1), taps(j + 2), taps(j + 3)),
                   _mm_setr_epi32(taps(j + 4), taps(j + 5), taps(j + 6), taps(j + 7)), left, right);
        __m128i leftWeights;
        __m128i rightWeights;
        // A weight pair takes 4 bytes, so eight columns use two vectors of pairs. They are split
        // just like the source pairs, which keeps each weight in the lane of its element.
        SplitPairs(LoadVector(weights + 4 * j), LoadVector(weights + 4 * j + 16), leftWeights, rightWeights);
        StoreVector(out + 2 * j, WeightedEight<T>(left, leftWeights, right, rightWeights));
    }
    for (; j < count; ++j) {
        const std::uint8_t* at = src + 2 * std::ptrdiff_t{colOffsets[j]};
        StoreAt<T>(out + 2 * j, WeightedOne<T>(LoadAt<T>(at), WeightAt(weights, 2 * j), LoadAt<T>(at + 2),
                                               WeightAt(weights, 2 * j + 1)));
    }
}

// Pixels of Channels (3 or 4) values from source pixels Stride elements apart: two pixels a
// step in the lanes 0 .. 3 and 4 .. 7, a lane per element of the pixel, the fourth lane of
// three-channel pixels computed and dropped.
template <class T, std::size_t Channels, std::size_t Stride>
void InterpolatePixels(const T* srcRow, std::int32_t count, const std::int32_t* colOffsets, const void* colWeights,
                       T* work)
{
    const auto* src = reinterpret_cast<const std::uint8_t*>(srcRow);
    const auto* weights = static_cast<const std::uint8_t*>(colWeights);
    auto* out = reinterpret_cast<std::uint8_t*>(work);
    // The left pixel's elements in the low 64 bits, the right pixel's in the high ones; a
    // 3-element pixel is read no further than its own elements.
    const auto taps = [&](std::int32_t i) {
        const std::uint8_t* at = src + 2 * std::ptrdiff_t{colOffsets[i]};
        if constexpr (Stride == 4) {
            // Two 4-element pixels fill exactly 16 bytes, so one load brings both neighbours.
            return LoadVector(at);
        } else {
            // Two 3-element pixels are only 12 bytes, and a full vector load would read 4 bytes
            // beyond them. Zeros fill lanes 3 and 7 so that both pixels have the same lane layout
            // as in the 4-element case.
            return _mm_setr_epi16(LoadAt<short>(at), LoadAt<short>(at + 2), LoadAt<short>(at + 4), 0,
                                  LoadAt<short>(at + 6), LoadAt<short>(at + 8), LoadAt<short>(at + 10), 0);
        }
    };
    const auto store = [out](std::int32_t i, __m128i values) {
        if constexpr (Channels == 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * i), values);
        } else {
            // A packed pixel is 6 bytes, written as 4 + 2, so lane 3 never reaches the work row
            // and the last pixel writes nothing beyond its own values.
            StoreAt<std::uint32_t>(out + 6 * i, static_cast<std::uint32_t>(_mm_cvtsi128_si32(values)));
            StoreAt<std::uint16_t>(out + 6 * i + 4, static_cast<std::uint16_t>(_mm_extract_epi16(values, 2)));
        }
    };
    // Spreads one weight over all lanes, with k = 0 for the left pixel and 1 for the right,
    // because every element of a pixel shares its weight.
    const auto weight = [weights](std::int32_t i, int k) {
        return _mm_set1_epi16(static_cast<short>(WeightAt(weights, 2 * static_cast<std::size_t>(i) + k)));
    };
    std::int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i first = taps(i);
        const __m128i second = taps(i + 1);
        // Regroups by side: left pixels of both columns against their left weights, right pixels
        // against their right weights. The low half of the result is then pixel i and the high
        // half pixel i + 1.
        const __m128i values =
            WeightedEight<T>(_mm_unpacklo_epi64(first, second), _mm_unpacklo_epi64(weight(i, 0), weight(i + 1, 0)),
                             _mm_unpackhi_epi64(first, second), _mm_unpacklo_epi64(weight(i, 1), weight(i + 1, 1)));
        store(i, values);
        store(i + 1, _mm_srli_si128(values, 8));
    }
    // An odd last pixel has its right neighbour moved down to the low lanes. The upper lanes
    // compute values that mean nothing, and store ignores them.
    if (i < count) {
        const __m128i both = taps(i);
        store(i, WeightedEight<T>(both, weight(i, 0), _mm_srli_si128(both, 8), weight(i, 1)));
    }
}

// Here count is in elements, not pixels, so the channel layout does not matter. Eight elements go
// per step and the rest singly with the same rounding.
template <class T>
void BlendPlain(T* dstRow, std::int32_t count, std::int32_t w, const T* upper, const T* lower)
{
    auto* out = reinterpret_cast<std::uint8_t*>(dstRow);
    const auto* up = reinterpret_cast<const std::uint8_t*>(upper);
    const auto* low = reinterpret_cast<const std::uint8_t*>(lower);
    // The two weights sum to 16384 by construction. With w = 0 the result is (x x 16384 + 8192) >>
    // 14 = x, an exact copy of the upper row.
    const auto upperWeight = static_cast<std::uint16_t>(kOne - w);
    const auto lowerWeight = static_cast<std::uint16_t>(w);
    const __m128i upperWeights = _mm_set1_epi16(static_cast<short>(upperWeight));
    const __m128i lowerWeights = _mm_set1_epi16(static_cast<short>(lowerWeight));
    std::int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        StoreVector(out + 2 * j, WeightedEight<T>(LoadVector(up + 2 * j), upperWeights, LoadVector(low + 2 * j),
                                                  lowerWeights));
    }
    for (; j < count; ++j) {
        StoreAt<T>(out + 2 * j, WeightedOne<T>(LoadAt<T>(up + 2 * j), upperWeight, LoadAt<T>(low + 2 * j), lowerWeight));
    }
}

// Two pixels a step from four work-row values each (the fourth one past the pixel's three),
// merged with the destination's fourth elements; a last odd pixel alone the same way.
template <class T>
void BlendThreeOfFour(T* dstRow, std::int32_t count, std::int32_t w, const T* upper, const T* lower)
{
    auto* out = reinterpret_cast<std::uint8_t*>(dstRow);
    const auto* up = reinterpret_cast<const std::uint8_t*>(upper);
    const auto* low = reinterpret_cast<const std::uint8_t*>(lower);
    const __m128i upperWeights = _mm_set1_epi16(static_cast<short>(kOne - w));
    const __m128i lowerWeights = _mm_set1_epi16(static_cast<short>(w));
    // The arguments run from lane 7 down to lane 0, so the set lanes are 7 and 3, the fourth
    // elements of the two destination pixels.
    const __m128i keep = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const auto four = [](const std::uint8_t* row, std::int32_t i) {
        // Loads 8 bytes although a work-row pixel has 6, so the fourth lane holds the next pixel's
        // first value and is discarded by merge. For the last pixel this reads element 3 x count,
        // which must therefore be readable in both work rows.
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 6 * std::ptrdiff_t{i}));
    };
    const auto merge = [keep](__m128i fresh, __m128i old) {
        return _mm_or_si128(_mm_andnot_si128(keep, fresh), _mm_and_si128(keep, old));
    };
    std::int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i u = _mm_unpacklo_epi64(four(up, i), four(up, i + 1));
        const __m128i l = _mm_unpacklo_epi64(four(low, i), four(low, i + 1));
        // Destination pixels are 8 bytes apart while work-row pixels are 6 apart, hence the
        // different multipliers for the same i.
        std::uint8_t* at = out + 8 * std::ptrdiff_t{i};
        StoreVector(at, merge(WeightedEight<T>(u, upperWeights, l, lowerWeights), LoadVector(at)));
    }
    if (i < count) {
        std::uint8_t* at = out + 8 * std::ptrdiff_t{i};
        // The odd last pixel is loaded and stored as 8 bytes only, so nothing after it in the
        // destination row is touched.
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at),
                         merge(WeightedEight<T>(four(up, i), upperWeights, four(low, i), lowerWeights), old));
    }
}

} // namespace

void InterpolateRowLinearU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::uint16_t* colWeights, std::uint16_t* work)
{
    // T is deduced from the row pointers, and that alone selects unsigned or signed
    // multiplication; the weights travel as untyped memory and play no part in the choice.
    InterpolateCh1(srcRow, count, colOffsets, colWeights, work);
}

void InterpolateRowLinearS16Ch1(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateCh1(srcRow, count, colOffsets, colWeights, work);
}

void InterpolateRowLinearU16Ch4(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::uint16_t* colWeights, std::uint16_t* work)
{
    InterpolatePixels<std::uint16_t, 4, 4>(srcRow, count, colOffsets, colWeights, work);
}

void InterpolateRowLinearS16Ch4(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolatePixels<std::int16_t, 4, 4>(srcRow, count, colOffsets, colWeights, work);
}

void InterpolateRowLinearS16Ch3(const std::int16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* work)
{
    // The stride becomes a template argument here, so the choice is made once per row and not per
    // pixel.
    if (pixelStride == 4) {
        InterpolatePixels<std::int16_t, 3, 4>(srcRow, count, colOffsets, colWeights, work);
    } else {
        InterpolatePixels<std::int16_t, 3, 3>(srcRow, count, colOffsets, colWeights, work);
    }
}

void BlendRowsLinearU16(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                        const std::uint16_t* lower)
{
    BlendPlain(dstRow, count, w, upper, lower);
}

void BlendRowsLinearS16(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                        const std::int16_t* lower)
{
    BlendPlain(dstRow, count, w, upper, lower);
}

void BlendRowsLinearU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                              const std::uint16_t* lower)
{
    // Here count is in pixels, unlike in the plain blends, so a row of 10 pixels passes 10 and not
    // 40.
    BlendThreeOfFour(dstRow, count, w, upper, lower);
}

void BlendRowsLinearS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                              const std::int16_t* lower)
{
    BlendThreeOfFour(dstRow, count, w, upper, lower);
}

} // namespace Quillmark::Imaging

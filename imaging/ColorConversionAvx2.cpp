// Built with AVX2 enabled: only plain functions and intrinsics here, so that no inline code of
// a shared header is compiled for a newer processor than the baseline's.
#include "imaging/ColorConversionAvx2.h"

#include <immintrin.h>

#include <cstddef>

#include "imaging/ForceInline.h"

namespace Quillmark::Imaging::Avx2 {

namespace {

// Shuffle masks that place byte i of a colour vector's 128-bit lane at byte 3i + channel of the
// 48 output bytes of that lane's 16 pixels: mask [chunk][channel] for output bytes 16 x chunk
// to 16 x chunk + 15, the same in both lanes; 0x80 clears a byte.
struct InterleaveMasks {
    alignas(32) signed char bytes[3][3][32];
};

constexpr InterleaveMasks MakeMasks()
{
    InterleaveMasks masks{};
    for (int chunk = 0; chunk < 3; ++chunk) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int j = 0; j < 32; ++j) {
                const int position = 16 * chunk + j % 16;
                masks.bytes[chunk][channel][j] =
                    position % 3 == channel ? static_cast<signed char>(position / 3) : static_cast<signed char>(-128);
            }
        }
    }
    return masks;
}

constexpr InterleaveMasks kMasks = MakeMasks();

QUILLMARK_ALWAYS_INLINE __m256i Mask(int chunk, int channel)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.bytes[chunk][channel]));
}

// Sixteen bytes as 16-bit lanes, in order.
QUILLMARK_ALWAYS_INLINE __m256i Load16As16(const std::uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

QUILLMARK_ALWAYS_INLINE __m256i ThreeTimes(__m256i value)
{
    return _mm256_add_epi16(_mm256_add_epi16(value, value), value);
}

// Even and odd output chroma of 16 samples as the chroma of 32 output pixels in order: pixels
// 0 to 15 and 16 to 31. The unpacks work within 128-bit lanes, the lane swap puts them in order.
QUILLMARK_ALWAYS_INLINE void Interleave(__m256i even, __m256i odd, __m256i& first, __m256i& second)
{
    const __m256i low = _mm256_unpacklo_epi16(even, odd);
    const __m256i high = _mm256_unpackhi_epi16(even, odd);
    first = _mm256_permute2x128_si256(low, high, 0x20);
    second = _mm256_permute2x128_si256(low, high, 0x31);
}

// The chroma of 32 output pixels from the column sums 3 x near + far at positions k - 1, k and
// k + 1 of 16 samples.
QUILLMARK_ALWAYS_INLINE void DoubleFromSums(__m256i before, __m256i here, __m256i after, __m256i& first,
                                            __m256i& second)
{
    const __m256i here3 = _mm256_mullo_epi16(here, _mm256_set1_epi16(3));
    const __m256i even =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(before, here3), _mm256_set1_epi16(8)), 4);
    const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(here3, after), _mm256_set1_epi16(7)), 4);
    Interleave(even, odd, first, second);
}

// (cb x weightCb + cr x weightCr + bias) >> 14 in 32 bits, narrowed to 16 bits; the unpacks
// and the pack work within 128-bit lanes and undo each other, so the lanes keep their order.
QUILLMARK_ALWAYS_INLINE __m256i ChromaTerm(__m256i cbCrLow, __m256i cbCrHigh, std::int16_t weightCb,
                                           std::int16_t weightCr, std::int32_t bias)
{
    const __m256i weights = _mm256_set1_epi32(static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(weightCr)) << 16) |
        static_cast<std::uint16_t>(weightCb)));
    const __m256i biases = _mm256_set1_epi32(bias);
    const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cbCrLow, weights), biases), 14);
    const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cbCrHigh, weights), biases), 14);
    return _mm256_packs_epi32(low, high);
}

// R, G and B (before the saturation to bytes) of 16 pixels in 16-bit lanes.
QUILLMARK_ALWAYS_INLINE void SixteenPixels(__m256i y16, __m256i cb16, __m256i cr16, __m256i& red, __m256i& green,
                                           __m256i& blue)
{
    const __m256i pairsLow = _mm256_unpacklo_epi16(cb16, cr16);
    const __m256i pairsHigh = _mm256_unpackhi_epi16(cb16, cr16);
    red = _mm256_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 0, 22970, -2932015));
    green = _mm256_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, -5638, -11700, 2227566));
    blue = _mm256_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 29032, 0, -3707961));
}

// Two vectors of 16 pixels each as 32 bytes in pixel order.
QUILLMARK_ALWAYS_INLINE __m256i PackInOrder(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// 32 pixels from their Y bytes and the chroma of pixels 0-15 and 16-31, as 96 B, G, R bytes.
QUILLMARK_ALWAYS_INLINE void ThirtyTwoPixels(const std::uint8_t* y, __m256i cbFirst, __m256i cbSecond,
                                             __m256i crFirst, __m256i crSecond, std::uint8_t* out)
{
    __m256i red[2], green[2], blue[2];
    SixteenPixels(Load16As16(y), cbFirst, crFirst, red[0], green[0], blue[0]);
    SixteenPixels(Load16As16(y + 16), cbSecond, crSecond, red[1], green[1], blue[1]);
    const __m256i b = PackInOrder(blue[0], blue[1]);
    const __m256i g = PackInOrder(green[0], green[1]);
    const __m256i r = PackInOrder(red[0], red[1]);
    for (int chunk = 0; chunk < 3; ++chunk) {
        const __m256i blueGreen =
            _mm256_or_si256(_mm256_shuffle_epi8(b, Mask(chunk, 0)), _mm256_shuffle_epi8(g, Mask(chunk, 1)));
        const __m256i bytes = _mm256_or_si256(blueGreen, _mm256_shuffle_epi8(r, Mask(chunk, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * chunk), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * chunk), _mm256_extracti128_si256(bytes, 1));
    }
}

} // namespace

std::int32_t DoubledRowBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                           std::int32_t count)
{
    const auto doubled = [](const std::uint8_t* near, __m256i& first, __m256i& second) {
        const __m256i here = ThreeTimes(Load16As16(near));
        const __m256i even =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(Load16As16(near - 1), here), _mm256_set1_epi16(1)), 2);
        const __m256i odd =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(here, Load16As16(near + 1)), _mm256_set1_epi16(2)), 2);
        Interleave(even, odd, first, second);
    };
    std::int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const std::ptrdiff_t k = x / 2;
        __m256i cbFirst, cbSecond, crFirst, crSecond;
        doubled(cb + k, cbFirst, cbSecond);
        doubled(cr + k, crFirst, crSecond);
        ThirtyTwoPixels(y + x, cbFirst, cbSecond, crFirst, crSecond, out + 3 * static_cast<std::ptrdiff_t>(x));
    }
    // The baseline's code that follows runs at full speed only with the upper halves cleared.
    _mm256_zeroupper();
    return x;
}

std::int32_t DoubledRowPairBgr(const std::uint8_t* yUpper, const std::uint8_t* yLower,
                               const std::uint8_t* const cb[3], const std::uint8_t* const cr[3],
                               std::uint8_t* outUpper, std::uint8_t* outLower, std::int32_t count)
{
    // The upper row takes the row above as far row, the lower the row below.
    const auto doubled = [](const std::uint8_t* const rows[3], std::ptrdiff_t k, __m256i upper[2], __m256i lower[2]) {
        const __m256i nearBefore = ThreeTimes(Load16As16(rows[1] + k - 1));
        const __m256i nearHere = ThreeTimes(Load16As16(rows[1] + k));
        const __m256i nearAfter = ThreeTimes(Load16As16(rows[1] + k + 1));
        DoubleFromSums(_mm256_add_epi16(nearBefore, Load16As16(rows[0] + k - 1)),
                       _mm256_add_epi16(nearHere, Load16As16(rows[0] + k)),
                       _mm256_add_epi16(nearAfter, Load16As16(rows[0] + k + 1)), upper[0], upper[1]);
        DoubleFromSums(_mm256_add_epi16(nearBefore, Load16As16(rows[2] + k - 1)),
                       _mm256_add_epi16(nearHere, Load16As16(rows[2] + k)),
                       _mm256_add_epi16(nearAfter, Load16As16(rows[2] + k + 1)), lower[0], lower[1]);
    };
    std::int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const std::ptrdiff_t k = x / 2;
        __m256i cbUpper[2], cbLower[2], crUpper[2], crLower[2];
        doubled(cb, k, cbUpper, cbLower);
        doubled(cr, k, crUpper, crLower);
        ThirtyTwoPixels(yUpper + x, cbUpper[0], cbUpper[1], crUpper[0], crUpper[1],
                        outUpper + 3 * static_cast<std::ptrdiff_t>(x));
        ThirtyTwoPixels(yLower + x, cbLower[0], cbLower[1], crLower[0], crLower[1],
                        outLower + 3 * static_cast<std::ptrdiff_t>(x));
    }
    _mm256_zeroupper();
    return x;
}

} // namespace Quillmark::Imaging::Avx2

// Built with AVX2 enabled: only plain functions and intrinsics here, so that no inline code of
// a shared header is compiled for a newer processor than the baseline's.
#include "imaging/ResizeInteriorLinearU8Avx2.h"

#include <immintrin.h>

#include "imaging/ForceInline.h"
#include "imaging/ResizeLinearU8Masks.h"

namespace Quillmark::Imaging::Avx2 {

namespace {

using namespace LinearU8Masks;

// A 16-byte mask in both 128-bit lanes.
QUILLMARK_ALWAYS_INLINE __m256i Mask(const signed char* mask)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

// Two columns' taps side by side, in the low lane for columns j and j + 1 and in the high lane
// for columns j + 8 and j + 9.
QUILLMARK_ALWAYS_INLINE __m256i LoadColumnPairs(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                                std::int32_t j)
{
    const auto pair = [&](std::int32_t k) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[k])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[k + 1])));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pair(j)), pair(j + 8), 1);
}

QUILLMARK_ALWAYS_INLINE __m256i LoadWeights(const std::int16_t* colWeights, std::int32_t j)
{
    const auto four = [&](std::int32_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(colWeights + 2 * k));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(four(j)), four(j + 8), 1);
}

QUILLMARK_ALWAYS_INLINE __m256i Gather(__m256i first, __m256i second, const signed char* firstMask,
                                       const signed char* secondMask)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(first, Mask(firstMask)), _mm256_shuffle_epi8(second, Mask(secondMask)));
}

} // namespace

std::int32_t InterpolateRowLinearU8Ch3Of4(const std::uint8_t* srcRow, std::int32_t width,
                                          const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                          std::int16_t* out)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    // Right tap minus left tap in one multiply-add of the byte pairs.
    const __m256i leftFromRight = _mm256_set1_epi16(0x01FF);
    std::int32_t j = 0;
    // Columns j to j + 7 in the low lanes, j + 8 to j + 15 in the high ones.
    for (; j + 16 <= width; j += 16) {
        const __m256i pairs[4] = {LoadColumnPairs(srcRow, colOffsets, j), LoadColumnPairs(srcRow, colOffsets, j + 2),
                                  LoadColumnPairs(srcRow, colOffsets, j + 4),
                                  LoadColumnPairs(srcRow, colOffsets, j + 6)};
        const __m256i weights[2] = {LoadWeights(colWeights, j), LoadWeights(colWeights, j + 4)};
        for (int v = 0; v < 3; ++v) {
            const __m256i taps = Gather(pairs[v], pairs[v + 1], kTapMasks.bytes[v][0], kTapMasks.bytes[v][1]);
            const __m256i f = Gather(weights[0], weights[1], kWeightMasks.bytes[v][0], kWeightMasks.bytes[v][1]);
            // (s0 x (16384 - f) + s1 x f + 128) >> 8 = 64 s0 + ((s1 - s0) x f + 128) >> 8, the
            // second term a rounded high product of (s1 - s0) x 128 and f.
            const __m256i left = _mm256_and_si256(taps, lowBytes);
            const __m256i difference = _mm256_maddubs_epi16(taps, leftFromRight);
            const __m256i step = _mm256_mulhrs_epi16(_mm256_slli_epi16(difference, 7), f);
            const __m256i values = _mm256_add_epi16(_mm256_slli_epi16(left, 6), step);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 3 * j + 8 * v), _mm256_castsi256_si128(values));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 3 * j + 24 + 8 * v), _mm256_extracti128_si256(values, 1));
        }
    }
    // The baseline's code that follows runs at full speed only with the upper halves cleared.
    _mm256_zeroupper();
    return j;
}

} // namespace Quillmark::Imaging::Avx2

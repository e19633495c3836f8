// Built with SSSE3 enabled: only plain functions and intrinsics here, so that no inline code
// of a shared header is compiled for a newer processor than the baseline's.
#include "imaging/ResizeInteriorLinearU8Ssse3.h"

#include "imaging/ResizeLinearKernels.h"
#include "imaging/ResizeLinearU8Masks.h"

#include <tmmintrin.h>

namespace Quillmark::Imaging::Ssse3 {

namespace {

using namespace LinearU8Masks;

__m128i Load(const signed char* mask)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
}

// Two columns' taps side by side.
__m128i LoadColumnPair(const std::uint8_t* srcRow, const std::int32_t* colOffsets, std::int32_t j)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[j])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[j + 1])));
}

__m128i Gather(__m128i first, __m128i second, const signed char* firstMask, const signed char* secondMask)
{
    return _mm_or_si128(_mm_shuffle_epi8(first, Load(firstMask)), _mm_shuffle_epi8(second, Load(secondMask)));
}

} // namespace

std::int32_t InterpolateRowLinearU8Ch3Of4(const std::uint8_t* srcRow, std::int32_t width,
                                          const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                          std::int16_t* out)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    // Right tap minus left tap in one multiply-add of the byte pairs.
    const __m128i leftFromRight = _mm_set1_epi16(0x01FF);
    std::int32_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const __m128i pairs[4] = {LoadColumnPair(srcRow, colOffsets, j), LoadColumnPair(srcRow, colOffsets, j + 2),
                                  LoadColumnPair(srcRow, colOffsets, j + 4),
                                  LoadColumnPair(srcRow, colOffsets, j + 6)};
        const __m128i weights[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(colWeights + 2 * j)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(colWeights + 2 * j + 8))};
        for (int v = 0; v < 3; ++v) {
            // Output vector v draws on the tap pairs v and v + 1.
            const __m128i taps = Gather(pairs[v], pairs[v + 1], kTapMasks.bytes[v][0], kTapMasks.bytes[v][1]);
            const __m128i f = Gather(weights[0], weights[1], kWeightMasks.bytes[v][0], kWeightMasks.bytes[v][1]);
            // (s0 x (16384 - f) + s1 x f + 128) >> 8 = 64 s0 + ((s1 - s0) x f + 128) >> 8, the
            // second term a rounded high product of (s1 - s0) x 128 and f.
            const __m128i left = _mm_and_si128(taps, lowBytes);
            const __m128i difference = _mm_maddubs_epi16(taps, leftFromRight);
            const __m128i step = _mm_mulhrs_epi16(_mm_slli_epi16(difference, 7), f);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 3 * j + 8 * v),
                            _mm_add_epi16(_mm_slli_epi16(left, 6), step));
        }
    }
    return j;
}

std::int32_t BlendRowsLinearU8Ch3Of4(std::uint8_t* dstRow, std::int32_t width, std::int32_t w,
                                     const std::int16_t* upper, const std::int16_t* lower)
{
    const RowBlend blend(w);
    // Three bytes of each of four pixels spread to the pixels' first three bytes.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, kZero, 3, 4, 5, kZero, 6, 7, 8, kZero, 9, 10, 11, kZero);
    const __m128i byte3 = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    std::int32_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const auto* u = reinterpret_cast<const __m128i*>(upper + 3 * j);
        const auto* l = reinterpret_cast<const __m128i*>(lower + 3 * j);
        const __m128i first = _mm_packus_epi16(blend.Eight(_mm_load_si128(u), _mm_load_si128(l)),
                                               blend.Eight(_mm_load_si128(u + 1), _mm_load_si128(l + 1)));
        const __m128i second = blend.Eight(_mm_load_si128(u + 2), _mm_load_si128(l + 2));
        const __m128i rest = _mm_alignr_epi8(_mm_packus_epi16(second, second), first, 12);
        auto* target = reinterpret_cast<__m128i*>(dstRow + 4 * j);
        const __m128i old0 = _mm_loadu_si128(target);
        const __m128i old1 = _mm_loadu_si128(target + 1);
        _mm_storeu_si128(target, _mm_or_si128(_mm_shuffle_epi8(first, spread), _mm_and_si128(old0, byte3)));
        _mm_storeu_si128(target + 1, _mm_or_si128(_mm_shuffle_epi8(rest, spread), _mm_and_si128(old1, byte3)));
    }
    return j;
}

} // namespace Quillmark::Imaging::Ssse3

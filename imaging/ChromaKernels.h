#pragma once

#include <cstdint>

#include <emmintrin.h>

namespace Quillmark::Imaging {

// The vector formulas of the JFIF and YCCK conversions for eight pixels in 16-bit lanes.
// They are compiled into each file that includes them, with internal linkage, because files
// built for newer processors must not lend the baseline's files code of theirs.
namespace {

enum class ChromaFormula { YCbCr, Ycck };

// (cb x weightCb + cr x weightCr + bias) >> 14 in 32 bits, narrowed to 16 bits.
inline __m128i ChromaTerm(__m128i cbCrLow, __m128i cbCrHigh, std::int16_t weightCb, std::int16_t weightCr,
                          std::int32_t bias)
{
    const __m128i weights = _mm_setr_epi16(weightCb, weightCr, weightCb, weightCr, weightCb, weightCr, weightCb, weightCr);
    const __m128i biases = _mm_set1_epi32(bias);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cbCrLow, weights), biases), 14);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cbCrHigh, weights), biases), 14);
    return _mm_packs_epi32(low, high);
}

// R, G and B (before the final saturation to bytes) of eight pixels given as 16-bit lanes.
inline void ChromaEightPixels(__m128i y16, __m128i cb16, __m128i cr16, ChromaFormula formula, __m128i& red,
                              __m128i& green, __m128i& blue)
{
    const __m128i pairsLow = _mm_unpacklo_epi16(cb16, cr16);
    const __m128i pairsHigh = _mm_unpackhi_epi16(cb16, cr16);
    red = _mm_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 0, 22970, -2932015));
    if (formula == ChromaFormula::YCbCr) {
        green = _mm_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, -5638, -11700, 2227566));
        blue = _mm_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 29032, 0, -3707961));
    } else {
        green = _mm_subs_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 5638, 11700, -2211182));
        blue = _mm_adds_epi16(y16, ChromaTerm(pairsLow, pairsHigh, 29032, 0, -3708561));
    }
}

} // namespace

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

#include <emmintrin.h>

namespace Quillmark::Imaging {

// The vertical blend of the linear 8-bit resize in 16-bit lanes, shared by the files of every
// code line. Compiled into each file that includes it, with internal linkage, because files built
// for newer processors must not lend the baseline's files code of theirs.
namespace {

// (u x (16384 - w) + l x w + 524288) >> 20 of eight work-row values, as 16-bit values: with
// (l - u) x w = 16384 q + r, 0 <= r < 16384, it is (u + q + 32) >> 6, and q is the high half of
// 2 (l - u) x 2w. A weight of 16384 has no 16-bit double, so that row is blended from the lower
// row with weight 0 instead. Made for one row, on the thread that blends it.
class RowBlend {
public:
    explicit RowBlend(std::int32_t w)
        : m_fromLower(w == 16384),
          m_doubleWeight(_mm_set1_epi16(static_cast<short>(m_fromLower ? 0 : 2 * w)))
    {
    }

    __m128i Eight(__m128i upper, __m128i lower) const
    {
        const __m128i base = m_fromLower ? lower : upper;
        const __m128i other = m_fromLower ? upper : lower;
        const __m128i difference = _mm_slli_epi16(_mm_sub_epi16(other, base), 1);
        const __m128i quotient = _mm_mulhi_epi16(difference, m_doubleWeight);
        return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(base, quotient), _mm_set1_epi16(32)), 6);
    }

private:
    bool m_fromLower;
    __m128i m_doubleWeight;
};

} // namespace

} // namespace Quillmark::Imaging

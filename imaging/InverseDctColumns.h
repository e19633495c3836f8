#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "imaging/InverseDctConstants.h"

// The column pass of the integer inverse transform over the row pass's results, the level shift
// and the stores, and the reduced transform of blocks with a DC term alone: compiled into each file
// that includes them, with internal linkage, because files built for newer processors must not
// lend the baseline's files code of theirs. Pure functions: any thread.
namespace Quillmark::Imaging {

namespace {

using namespace IdctConstants;

inline __m128i Hi(__m128i a, std::int16_t b)
{
    return _mm_mulhi_epi16(a, _mm_set1_epi16(b));
}

inline __m128i Add(__m128i a, __m128i b)
{
    return _mm_adds_epi16(a, b);
}

inline __m128i Sub(__m128i a, __m128i b)
{
    return _mm_subs_epi16(a, b);
}

// All eight columns at once: x[i] holds row i of the row pass's output.
inline void ColumnPass(const __m128i x[8], __m128i out[8])
{
    const __m128i u = Add(Add(Hi(x[5], kT3), x[5]), x[3]);
    const __m128i v = Sub(x[5], Add(Hi(x[3], kT3), x[3]));
    const __m128i z = Add(Hi(x[7], kT1), x[1]);
    const __m128i w = Sub(Hi(x[1], kT1), x[7]);
    const __m128i b0 = Add(u, z);
    const __m128i d1 = Sub(z, u);
    const __m128i b3 = Add(w, v);
    const __m128i d2 = Sub(w, v);
    const __m128i e = Add(d1, d2);
    const __m128i b1 = Add(Hi(e, kK4), e);
    const __m128i f = Sub(d1, d2);
    const __m128i b2 = Add(Hi(f, kK4), f);
    const __m128i p = Add(Hi(x[6], kT2), x[2]);
    const __m128i q = Sub(Hi(x[2], kT2), x[6]);
    const __m128i s = Add(x[4], x[0]);
    const __m128i d = Sub(x[0], x[4]);
    const __m128i a0 = Add(s, p);
    const __m128i a3 = Sub(s, p);
    const __m128i a1 = Add(d, q);
    const __m128i a2 = Sub(d, q);
    out[0] = _mm_srai_epi16(Add(a0, b0), 6);
    out[1] = _mm_srai_epi16(Add(a1, b1), 6);
    out[2] = _mm_srai_epi16(Add(a2, b2), 6);
    out[3] = _mm_srai_epi16(Add(a3, b3), 6);
    out[4] = _mm_srai_epi16(Sub(a3, b3), 6);
    out[5] = _mm_srai_epi16(Sub(a2, b2), 6);
    out[6] = _mm_srai_epi16(Sub(a1, b1), 6);
    out[7] = _mm_srai_epi16(Sub(a0, b0), 6);
}

inline std::int32_t Saturate16(std::int32_t value)
{
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// A block whose only non-zero value is the DC term x0 (after dequantisation). Its row pass gives
// 8 x0 + 32 in every column of row 0 and the zero-row results in the other rows: 1 in rows 1 and
// 2, 0 below. Through the column pass that leaves three values, the same in every column: with
// v = 8 x0 + 32 (saturated), (v + 2) >> 6 in row 0, (v - 1) >> 6 in rows 3 and 4 and v >> 6 in
// the others, each sum saturated to 16 bits as the column pass saturates it.
inline void StoreDcOnly(std::int16_t x0, std::uint8_t* destination, std::int32_t step, std::int16_t level,
                        std::uint8_t minimum, std::uint8_t maximum)
{
    const std::int32_t v = Saturate16(8 * std::int32_t{x0} + 32);
    const std::int32_t samples[3] = {Saturate16(Saturate16(v + 1) + 1) >> 6, v >> 6, Saturate16(v - 1) >> 6};
    constexpr int kSampleOfRow[8] = {0, 1, 1, 2, 2, 1, 1, 1};
    for (int row = 0; row < 8; ++row) {
        std::int32_t sample = Saturate16(samples[kSampleOfRow[row]] + level);
        sample = sample < 0 ? 0 : (sample > 255 ? 255 : sample);
        sample = sample < minimum ? minimum : (sample > maximum ? maximum : sample);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + static_cast<std::ptrdiff_t>(row) * step),
                         _mm_set1_epi8(static_cast<char>(sample)));
    }
}

// True when every value but the DC term is zero.
inline bool DcOnly(const __m128i rows[8])
{
    __m128i others = _mm_and_si128(rows[0], _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int row = 1; row < 8; ++row) {
        others = _mm_or_si128(others, rows[row]);
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi16(others, _mm_setzero_si128())) == 0xFFFF;
}

// The column pass over the row pass's results (row i in transformed[i]), shifted by level,
// saturated to bytes and clamped to minimum ... maximum, stored as 8 rows step bytes apart.
inline void TransformColumnsAndStore(const __m128i transformed[8], std::uint8_t* destination, std::int32_t step,
                                     std::int16_t level, std::uint8_t minimum, std::uint8_t maximum)
{
    __m128i samples[8];
    ColumnPass(transformed, samples);
    const __m128i shift = _mm_set1_epi16(level);
    const bool clamps = minimum != 0 || maximum != 255;
    const __m128i low = _mm_set1_epi8(static_cast<char>(minimum));
    const __m128i high = _mm_set1_epi8(static_cast<char>(maximum));
    for (int row = 0; row < 8; ++row) {
        __m128i bytes = _mm_packus_epi16(_mm_adds_epi16(samples[row], shift), _mm_setzero_si128());
        if (clamps) {
            bytes = _mm_min_epu8(_mm_max_epu8(bytes, low), high);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + static_cast<std::ptrdiff_t>(row) * step), bytes);
    }
}

} // namespace

} // namespace Quillmark::Imaging

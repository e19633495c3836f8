#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "imaging/ResizeAreaOutput.h"

namespace Quillmark::Imaging {

// The row loops of the super-sampling drivers, four elements at a time with SSE2 and the rest
// one by one. Every lane does what the scalar element does (the same double products rounded
// to float, the same float additions, the same rounding and saturation of the output), so the
// results do not depend on where a row starts or how long it is. Internal linkage, like
// ResizeAreaOutput.h. Pure functions: any thread.
namespace {

// Four samples as four 32-bit integers (integer elements) from any address.
template <class Element>
__m128i LoadFourSamples(const Element* p)
{
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        std::int32_t bytes;
        std::memcpy(&bytes, p, 4);
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    } else {
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        if constexpr (std::is_same_v<Element, std::uint16_t>) {
            return _mm_unpacklo_epi16(words, _mm_setzero_si128());
        } else {
            return _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
        }
    }
}

// Four elements (samples, 32-bit totals or floats) from any address as two pairs of doubles.
template <class Element>
void LoadFourAsDoubles(const Element* p, __m128d& low, __m128d& high)
{
    if constexpr (std::is_same_v<Element, float>) {
        const __m128 x = _mm_loadu_ps(p);
        low = _mm_cvtps_pd(x);
        high = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    } else {
        __m128i x;
        if constexpr (std::is_same_v<Element, std::int32_t>) {
            x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            x = LoadFourSamples(p);
        }
        low = _mm_cvtepi32_pd(x);
        high = _mm_cvtepi32_pd(_mm_shuffle_epi32(x, _MM_SHUFFLE(3, 2, 3, 2)));
    }
}

// Adds count consecutive samples into the float accumulator: acc = float(double(x) * weight)
// + acc, or acc = float(x) + acc for a full row (weight null).
template <class Element>
void AddAreaSamples(const Element* row, float* acc, std::ptrdiff_t count, const double* weight)
{
    std::ptrdiff_t p = 0;
    if (weight == nullptr) {
        for (; p + 4 <= count; p += 4) {
            __m128 x;
            if constexpr (std::is_same_v<Element, float>) {
                x = _mm_loadu_ps(row + p);
            } else {
                x = _mm_cvtepi32_ps(LoadFourSamples(row + p));
            }
            _mm_storeu_ps(acc + p, _mm_add_ps(x, _mm_loadu_ps(acc + p)));
        }
    } else {
        const __m128d w = _mm_set1_pd(*weight);
        for (; p + 4 <= count; p += 4) {
            __m128d low;
            __m128d high;
            LoadFourAsDoubles(row + p, low, high);
            const __m128 terms = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(low, w)), _mm_cvtpd_ps(_mm_mul_pd(high, w)));
            _mm_storeu_ps(acc + p, _mm_add_ps(terms, _mm_loadu_ps(acc + p)));
        }
    }
    for (; p < count; ++p) {
        const float term = weight == nullptr ? static_cast<float>(row[p])
                                             : static_cast<float>(static_cast<double>(row[p]) * *weight);
        acc[p] = term + acc[p];
    }
}

// Block values times areaScale as destination elements (AreaElement), four at a time: doubles
// rounded (integers: + 0.5, signed values away from zero), clamped to the type's range, then
// truncated.
template <class Element>
__m128i RoundFour(__m128d low, __m128d high)
{
    if constexpr (std::is_same_v<Element, std::int16_t>) {
        const __m128d zero = _mm_setzero_pd();
        const __m128d up = _mm_set1_pd(0.5);
        const __m128d down = _mm_set1_pd(-0.5);
        const auto halfAway = [&](__m128d v) {
            const __m128d positive = _mm_cmpgt_pd(v, zero);
            return _mm_add_pd(v, _mm_or_pd(_mm_and_pd(positive, up), _mm_andnot_pd(positive, down)));
        };
        low = halfAway(low);
        high = halfAway(high);
    } else {
        const __m128d half = _mm_set1_pd(0.5);
        low = _mm_add_pd(low, half);
        high = _mm_add_pd(high, half);
    }
    constexpr double kLowest = std::is_same_v<Element, std::int16_t> ? -32768.0 : 0.0;
    constexpr double kHighest = std::is_same_v<Element, std::uint8_t> ? 255.0
        : std::is_same_v<Element, std::uint16_t>                      ? 65535.0
                                                                      : 32767.0;
    const __m128d lowest = _mm_set1_pd(kLowest);
    const __m128d highest = _mm_set1_pd(kHighest);
    low = _mm_min_pd(_mm_max_pd(low, lowest), highest);
    high = _mm_min_pd(_mm_max_pd(high, lowest), highest);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

template <class Element>
void StoreFour(Element* out, __m128i values)
{
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(values, values), values);
        const std::int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &four, 4);
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        // No unsigned 32-to-16 pack in SSE2: shift into the signed range and back.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i words = _mm_packs_epi32(_mm_sub_epi32(values, bias), values);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_xor_si128(words, _mm_set1_epi16(-32768)));
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(values, values));
    }
}

// Writes count consecutive destination elements from count block values (float sums or 32-bit
// totals). A shift of 0 or more says that areaScale is exactly 2^-shift and the totals are
// exact integers: then T x areaScale + 0.5 is exact in double, and its truncation is
// (|T| + 2^(shift-1)) >> shift with T's sign, which integer lanes give at less cost.
template <class Element, class Total>
void StoreAreaElements(const Total* values, Element* out, std::ptrdiff_t count, double areaScale, int shift)
{
    std::ptrdiff_t p = 0;
    if constexpr (std::is_same_v<Total, std::int32_t> && !std::is_same_v<Element, float>) {
        if (shift >= 0) {
            const __m128i half = _mm_set1_epi32(shift == 0 ? 0 : 1 << (shift - 1));
            const __m128i count32 = _mm_cvtsi32_si128(shift);
            for (; p + 4 <= count; p += 4) {
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + p));
                const __m128i sign = _mm_srai_epi32(t, 31);
                const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(t, sign), sign);
                const __m128i rounded = _mm_srl_epi32(_mm_add_epi32(magnitude, half), count32);
                StoreFour(out + p, _mm_sub_epi32(_mm_xor_si128(rounded, sign), sign));
            }
        }
    }
    if constexpr (std::is_same_v<Total, float> || std::is_same_v<Total, std::int32_t>) {
        const __m128d scale = _mm_set1_pd(areaScale);
        for (; p + 4 <= count; p += 4) {
            __m128d low;
            __m128d high;
            LoadFourAsDoubles(values + p, low, high);
            low = _mm_mul_pd(low, scale);
            high = _mm_mul_pd(high, scale);
            if constexpr (std::is_same_v<Element, float>) {
                _mm_storeu_ps(out + p, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
            } else {
                StoreFour(out + p, RoundFour<Element>(low, high));
            }
        }
    }
    for (; p < count; ++p) {
        out[p] = AreaElement<Element>(static_cast<double>(values[p]) * areaScale);
    }
}

// Writes a destination row of width pixels from the first width pixels of the accumulator;
// three channels of 4-element pixels one element at a time, element 3 untouched.
template <class Element, int Channels, int Stride, class Total>
void StoreAreaRow(const Total* values, Element* out, std::int32_t width, double areaScale, int shift = -1)
{
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(width) * Stride;
    if constexpr (Channels == Stride) {
        StoreAreaElements(values, out, count, areaScale, shift);
    } else {
        for (std::ptrdiff_t p = 0; p < count; p += Stride) {
            for (int c = 0; c < Channels; ++c) {
                out[p + c] = AreaElement<Element>(static_cast<double>(values[p + c]) * areaScale);
            }
        }
    }
}

} // namespace

} // namespace Quillmark::Imaging

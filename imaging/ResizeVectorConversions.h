#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace Quillmark::Imaging {

// Four-lane loads and conversions of the resize's interior kernels, shared by their files.
// Compiled into each file that includes it, with internal linkage, because files built for newer
// processors must not lend the baseline's files code of theirs. Pure functions: any thread.
namespace {

// Four elements from p on as floats, integers converted exactly.
template <class Element>
__m128 LoadFour(const Element* p);

template <>
inline __m128 LoadFour<std::uint8_t>(const std::uint8_t* p)
{
    std::int32_t bytes = 0;
    std::memcpy(&bytes, p, sizeof(bytes));
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
}

template <>
inline __m128 LoadFour<std::uint16_t>(const std::uint16_t* p)
{
    const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(values, _mm_setzero_si128()));
}

template <>
inline __m128 LoadFour<std::int16_t>(const std::int16_t* p)
{
    const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16));
}

template <>
inline __m128 LoadFour<float>(const float* p)
{
    return _mm_loadu_ps(p);
}

// Three elements and a zero, reading nothing past the third.
template <class Element>
__m128 LoadThree(const Element* p)
{
    return _mm_setr_ps(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0.0f);
}

// The range of an integer element type, as floats.
template <class Element>
struct ElementRange {
    static constexpr float kLow = std::is_signed_v<Element> ? -32768.0f : 0.0f;
    static constexpr float kHigh = sizeof(Element) == 1 ? 255.0f : (std::is_signed_v<Element> ? 32767.0f : 65535.0f);
};

// v + 0.5000001 in single precision truncated toward zero, signed types v - 0.5000001 below zero
// (halves away from zero), saturated; clamped before the conversion, so NaN gives the low end.
template <class Element>
__m128i NudgedIntegers(__m128 v)
{
    const __m128 half = _mm_set1_ps(0.5000001f);
    __m128 nudged;
    if constexpr (std::is_signed_v<Element>) {
        const __m128 below = _mm_cmplt_ps(v, _mm_setzero_ps());
        nudged = _mm_add_ps(v, _mm_or_ps(half, _mm_and_ps(below, _mm_set1_ps(-0.0f))));
    } else {
        nudged = _mm_add_ps(v, half);
    }
    const __m128 low = _mm_set1_ps(ElementRange<Element>::kLow);
    const __m128 high = _mm_set1_ps(ElementRange<Element>::kHigh);
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(nudged, low), high));
}

// v rounded to the nearest integer, ties to even, saturated. Built from the truncating
// conversion and exact differences, so the thread's rounding mode does not change it.
template <class Element>
__m128i NearestEvenIntegers(__m128 v)
{
    const __m128 clamped =
        _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(ElementRange<Element>::kLow)), _mm_set1_ps(ElementRange<Element>::kHigh));
    const __m128i whole = _mm_cvttps_epi32(clamped);
    const __m128 rest = _mm_sub_ps(clamped, _mm_cvtepi32_ps(whole));
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), rest);
    const __m128i beyondHalf = _mm_castps_si128(_mm_cmpgt_ps(size, _mm_set1_ps(0.5f)));
    const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(whole, _mm_set1_epi32(1)), _mm_set1_epi32(1));
    const __m128i tie = _mm_and_si128(_mm_castps_si128(_mm_cmpeq_ps(size, _mm_set1_ps(0.5f))), odd);
    const __m128i away = _mm_or_si128(_mm_castps_si128(_mm_cmplt_ps(rest, _mm_setzero_ps())), _mm_set1_epi32(1));
    return _mm_add_epi32(whole, _mm_and_si128(_mm_or_si128(beyondHalf, tie), away));
}

// Eight integers already within the element's range, as elements.
template <class Element>
__m128i PackEight(__m128i low, __m128i high)
{
    if constexpr (std::is_same_v<Element, std::int16_t>) {
        return _mm_packs_epi32(low, high);
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        const __m128i bias = _mm_set1_epi32(32768);
        return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)),
                             _mm_set1_epi16(static_cast<short>(0x8000)));
    } else {
        const __m128i words = _mm_packs_epi32(low, high);
        return _mm_packus_epi16(words, words);
    }
}

// Stores eight elements from two vectors of four integers (or floats for float rows).
template <class Element>
void StoreEight(Element* out, __m128i low, __m128i high)
{
    const __m128i packed = PackEight<Element>(low, high);
    if constexpr (sizeof(Element) == 1) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
}

// Stores the first count (at most 4) of four integers as elements.
template <class Element>
void StoreFew(Element* out, __m128i values, std::int32_t count)
{
    std::int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), values);
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<Element>(lanes[i]);
    }
}

// Four work-row values from p, reading only the first count (1 to 4) and zeros after them.
inline __m128 LoadFew(const float* p, std::int32_t count)
{
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(values, p, sizeof(float) * static_cast<std::size_t>(count));
    return _mm_loadu_ps(values);
}

// Stores the first count (at most 4) of four floats.
inline void StoreFew(float* out, __m128 values, std::int32_t count)
{
    float lanes[4];
    _mm_storeu_ps(lanes, values);
    std::memcpy(out, lanes, sizeof(float) * static_cast<std::size_t>(count));
}

// Writes count elements of a destination row: values(e, n) gives the blended floats of positions
// e .. e + n - 1 (n = 4, or the 1 to 3 left at the end, reading no further), convert turns four
// of them into integers; float rows take the values as they are.
template <class Element, class Values, class Convert>
void WriteConverted(Element* out, std::int32_t count, const Values& values, const Convert& convert)
{
    std::int32_t e = 0;
    if constexpr (std::is_same_v<Element, float>) {
        for (; e + 4 <= count; e += 4) {
            _mm_storeu_ps(out + e, values(e, 4));
        }
        if (e < count) {
            StoreFew(out + e, values(e, count - e), count - e);
        }
    } else {
        for (; e + 8 <= count; e += 8) {
            StoreEight(out + e, convert(values(e, 4)), convert(values(e + 4, 4)));
        }
        for (; e < count; e += 4) {
            const std::int32_t n = count - e < 4 ? count - e : 4;
            StoreFew(out + e, convert(values(e, n)), n);
        }
    }
}

// The same for width 4-element pixels from three values each: value 3p + c goes to element c of
// pixel p, and element 3 is never touched.
template <class Element, class Values, class Convert>
void WriteConvertedThreeOfFour(Element* out, std::int32_t width, const Values& values, const Convert& convert)
{
    const std::int32_t count = 3 * width;
    for (std::int32_t e = 0; e < count; e += 4) {
        const std::int32_t n = count - e < 4 ? count - e : 4;
        Element converted[4];
        if constexpr (std::is_same_v<Element, float>) {
            StoreFew(converted, values(e, n), n);
        } else {
            StoreFew(converted, convert(values(e, n)), n);
        }
        for (std::int32_t i = 0; i < n; ++i) {
            out[(e + i) / 3 * 4 + (e + i) % 3] = converted[i];
        }
    }
}

} // namespace

} // namespace Quillmark::Imaging

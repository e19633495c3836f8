#pragma once

#include <cstdint>

#include <emmintrin.h>

namespace Quillmark::Imaging {

// The conversions of the resize's floating-point results to destination elements, shared by the
// border passes and the antialiased passes. Compiled into each file that includes it, with
// internal linkage, because files built for newer processors must not lend the baseline's files
// code of theirs. Pure functions: any thread.
namespace {

// Truncation toward zero with the processor's truncating conversion, which every compiler
// emits alike: values outside the 32-bit range and NaN give INT32_MIN.
inline std::int32_t TruncateToInt32(double value)
{
    return _mm_cvttsd_si32(_mm_set_sd(value));
}

inline std::int32_t TruncateToInt32(float value)
{
    return _mm_cvttss_si32(_mm_set_ss(value));
}

// value + 0.5000001 in double, truncated and saturated to low .. high; a NaN gives low. The
// small excess over a half rounds results that land a hair below a half up, as single-precision
// sums of exact halves often do.
inline std::int32_t RoundUpSaturated(double value, std::int32_t low, std::int32_t high)
{
    const double nudged = value + 0.5000001;
    if (!(nudged > low)) {
        return low;
    }
    if (nudged >= high) {
        return high;
    }
    return TruncateToInt32(nudged);
}

// Halves away from zero, with the same small excess on both sides; saturated to 16 bits.
inline std::int16_t RoundSigned16(double value)
{
    const double nudged = value > 0 ? value + 0.5000001 : (value - 0.0000001) - 0.5;
    if (!(nudged > -32768.0)) {
        return -32768;
    }
    if (nudged >= 32767.0) {
        return 32767;
    }
    return static_cast<std::int16_t>(TruncateToInt32(nudged));
}

// A single-precision result as a destination element: integers rounded in double as above,
// floats stored as computed.
template <class Element>
Element ToElement(float value);

template <>
inline std::uint8_t ToElement<std::uint8_t>(float value)
{
    return static_cast<std::uint8_t>(RoundUpSaturated(value, 0, 255));
}

template <>
inline std::uint16_t ToElement<std::uint16_t>(float value)
{
    return static_cast<std::uint16_t>(RoundUpSaturated(value, 0, 65535));
}

template <>
inline std::int16_t ToElement<std::int16_t>(float value)
{
    return RoundSigned16(value);
}

template <>
inline float ToElement<float>(float value)
{
    return value;
}

} // namespace

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>
#include <limits>

namespace Quillmark::Imaging {

// The conversions of the plain kernels' double-precision results to destination elements.
// Compiled into each file that includes it, with internal linkage, because files built for newer
// processors must not lend the baseline's files code of theirs. Pure functions: any thread.
namespace {

// Truncation toward zero as the processors' scalar truncating conversion does it: NaN and values
// whose truncation lies outside 32 bits give -2147483648, so that they end at the lower bound of
// the destination type. The range test comes first: converting such a value is undefined in C++.
inline std::int32_t TruncatePlain(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<std::int32_t>(value);
    }
    return std::numeric_limits<std::int32_t>::min();
}

inline std::int32_t Saturate(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// value + 0.5000001 truncated, then saturated: the small excess over a half rounds up results
// that land a hair below a half, as sums of exact halves in single precision often do.
inline std::int32_t RoundUpPlain(double value, std::int32_t low, std::int32_t high)
{
    return Saturate(TruncatePlain(value + 0.5000001), low, high);
}

// A double-precision result as a destination element. Unsigned types round up from the half;
// signed 16-bit values round halves away from zero with the same small excess on both sides (two
// subtractions below zero, in this order); floats are rounded once to single precision.
template <class Element>
Element RoundPlain(double value);

template <>
inline std::uint8_t RoundPlain<std::uint8_t>(double value)
{
    return static_cast<std::uint8_t>(RoundUpPlain(value, 0, 255));
}

template <>
inline std::uint16_t RoundPlain<std::uint16_t>(double value)
{
    return static_cast<std::uint16_t>(RoundUpPlain(value, 0, 65535));
}

template <>
inline std::int16_t RoundPlain<std::int16_t>(double value)
{
    const double nudged = value > 0 ? value + 0.5000001 : (value - 0.0000001) - 0.5;
    return static_cast<std::int16_t>(Saturate(TruncatePlain(nudged), -32768, 32767));
}

template <>
inline float RoundPlain<float>(double value)
{
    return static_cast<float>(value);
}

} // namespace

} // namespace Quillmark::Imaging

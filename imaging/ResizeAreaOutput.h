#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// A super-sampled block value (a block sum or total, times the area scale, in double) as a
// destination element: unsigned types round halves up, 16-bit signed values halves away from
// zero, both saturated to the type's range; floats are rounded to float. A single-precision
// column sum that has passed 2^24 can round up, so a full-scale block can come out a hair past
// the range: it saturates instead of wrapping. Values in range round as they would without the
// limits. Internal linkage, so that files built for newer processors lend the baseline's files
// no code. Pure functions: any thread.
namespace {

template <class Element>
Element AreaElement(double product);

template <>
inline std::uint8_t AreaElement<std::uint8_t>(double product)
{
    const double rounded = product + 0.5;
    if (rounded >= 256.0) {
        return 255;
    }
    // Below 1, NaN included, truncates to 0.
    return rounded >= 1.0 ? static_cast<std::uint8_t>(static_cast<std::int32_t>(rounded)) : 0;
}

template <>
inline std::uint16_t AreaElement<std::uint16_t>(double product)
{
    const double rounded = product + 0.5;
    if (rounded >= 65536.0) {
        return 65535;
    }
    return rounded >= 1.0 ? static_cast<std::uint16_t>(static_cast<std::int32_t>(rounded)) : 0;
}

template <>
inline std::int16_t AreaElement<std::int16_t>(double product)
{
    const double rounded = product > 0 ? product + 0.5 : product - 0.5;
    if (rounded >= 32768.0) {
        return 32767;
    }
    return rounded > -32769.0 ? static_cast<std::int16_t>(static_cast<std::int32_t>(rounded)) : -32768;
}

template <>
inline float AreaElement<float>(double product)
{
    return static_cast<float>(product);
}

} // namespace

} // namespace Quillmark::Imaging

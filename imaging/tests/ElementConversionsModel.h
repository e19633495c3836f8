#pragma once

// The element rules of the row conversions: exact widening; from float, the clamp (NaN takes
// the upper bound) and then rounding in a given mode, done in double, where every step is exact;
// from 32-bit integers, saturation.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace QuillmarkTest::ConversionModel {

enum class Rounding { NearestEven, Down, Up, TowardZero };

inline double RoundToInteger(double v, Rounding mode)
{
    const double below = std::floor(v);
    const double fraction = v - below;
    switch (mode) {
    case Rounding::NearestEven:
        if (fraction != 0.5) {
            return fraction < 0.5 ? below : below + 1;
        }
        return std::fmod(below, 2.0) == 0 ? below : below + 1;
    case Rounding::Down:
        return below;
    case Rounding::Up:
        return fraction == 0 ? below : below + 1;
    case Rounding::TowardZero:
        return v >= 0 || fraction == 0 ? below : below + 1;
    }
    return below;
}

template <class Dst>
double Low()
{
    return static_cast<double>(std::numeric_limits<Dst>::min());
}

template <class Dst>
double High()
{
    return static_cast<double>(std::numeric_limits<Dst>::max());
}

template <class Src, class Dst>
Dst ConvertOne(Src x, Rounding mode)
{
    if constexpr (std::is_same_v<Dst, float> || std::is_same_v<Dst, std::int32_t>) {
        return static_cast<Dst>(x);
    } else if constexpr (std::is_same_v<Src, float>) {
        const double upper = x < High<Dst>() ? static_cast<double>(x) : High<Dst>();
        const double clamped = upper > Low<Dst>() ? upper : Low<Dst>();
        return static_cast<Dst>(RoundToInteger(clamped, mode));
    } else {
        const double value = static_cast<double>(x);
        return static_cast<Dst>(value < Low<Dst>() ? Low<Dst>() : (value > High<Dst>() ? High<Dst>() : value));
    }
}

// Elements 0 .. len - 1, or with threeOfFour elements 0 to 2 of each of len / 4 pixels.
template <class Src, class Dst>
void Convert(const std::uint8_t* src, std::uint8_t* dst, int len, bool threeOfFour, Rounding mode)
{
    for (int i = 0; i < (threeOfFour ? len / 4 * 4 : len); ++i) {
        if (threeOfFour && i % 4 == 3) {
            continue;
        }
        Src x;
        std::memcpy(&x, src + sizeof(Src) * i, sizeof(Src));
        const Dst y = ConvertOne<Src, Dst>(x, mode);
        std::memcpy(dst + sizeof(Dst) * i, &y, sizeof(Dst));
    }
}

} // namespace QuillmarkTest::ConversionModel

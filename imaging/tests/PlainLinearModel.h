#pragma once

// A model of the plain linear kernels: each destination element computed on its own from its four
// source taps, in double precision in the stated order. Shares no code with the library.

#include <cstdint>
#include <limits>
#include <type_traits>

namespace QuillmarkTest::PlainLinearModel {

// The arithmetic of a linear slot.
enum class Family {
    U8,          // Q14 weights, work rows at 64 times the sample scale
    WeightedU16, // Q14 weights, unsigned products
    WeightedS16, // Q14 weights, signed products, halves up
    WeightedF32, // float fractions, u x (1 - w) + l x w
    FloatU16,    // float fractions, 16-bit samples through float work rows
    FloatS16,
    F32,
    F64, // double fractions and work rows
};

// floor(sum / 2^shift) of an exact integer sum.
inline std::int64_t FloorShift(std::int64_t sum, int shift)
{
    const std::int64_t unit = std::int64_t(1) << shift;
    return sum >= 0 ? sum / unit : -((-sum + unit - 1) / unit);
}

// Truncation toward zero, NaN and anything beyond 32 bits giving -2147483648.
inline std::int64_t Truncated(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    const auto whole = static_cast<std::int64_t>(value);
    return whole;
}

inline std::int64_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// A double result as a 16-bit element: up from + 0.5000001 for U16, halves away from zero with a
// 0.0000001 excess on both sides for S16; saturated.
inline std::int64_t RoundU16(double x)
{
    return Clamp(Truncated(x + 0.5000001), 0, 65535);
}

inline std::int64_t RoundS16(double x)
{
    return Clamp(Truncated(x > 0 ? x + 0.5000001 : (x - 0.0000001) - 0.5), -32768, 32767);
}

// The destination value of one element: taps a0, a1 (upper row, left and right), b0, b1 (lower
// row); column weights w0, w1 (Q14, as the family reads them) or fraction f; row weight w (Q14)
// or fraction rw. Returned as a double holding the stored element exactly.
struct Taps {
    double a0, a1, b0, b1;
};

inline double Q14Pass(Family family, double p0, double p1, std::int64_t w0, std::int64_t w1)
{
    const auto s0 = std::int64_t(p0);
    const auto s1 = std::int64_t(p1);
    if (family == Family::U8) {
        return double((s0 * w0 + s1 * w1 + 128) >> 8);
    }
    return double(FloorShift(s0 * w0 + s1 * w1 + 8192, 14));
}

inline double Element(Family family, const Taps& t, std::int64_t w0, std::int64_t w1, std::int64_t w, double f,
                      double rw)
{
    switch (family) {
    case Family::U8: {
        const std::int64_t u = std::int64_t(Q14Pass(family, t.a0, t.a1, w0, w1));
        const std::int64_t l = std::int64_t(Q14Pass(family, t.b0, t.b1, w0, w1));
        return double((u * (16384 - w) + l * w + 0x80000) >> 20);
    }
    case Family::WeightedU16:
    case Family::WeightedS16: {
        const std::int64_t u = std::int64_t(Q14Pass(family, t.a0, t.a1, w0, w1));
        const std::int64_t l = std::int64_t(Q14Pass(family, t.b0, t.b1, w0, w1));
        return double(FloorShift(u * (16384 - w) + l * w + 8192, 14));
    }
    case Family::F64: {
        const double u = t.a0 + (t.a1 - t.a0) * f;
        const double l = t.b0 + (t.b1 - t.b0) * f;
        return u + (l - u) * rw;
    }
    default:
        break;
    }
    const double u = float(t.a0 + (t.a1 - t.a0) * f);
    const double l = float(t.b0 + (t.b1 - t.b0) * f);
    switch (family) {
    case Family::WeightedF32:
        return float(u * (1.0 - rw) + l * rw);
    case Family::FloatU16:
        return double(RoundU16(u + (l - u) * rw));
    case Family::FloatS16:
        return double(RoundS16(u + (l - u) * rw));
    default:
        return float(u + (l - u) * rw);
    }
}

// The value before the last rounding of a family that rounds to 16 bits, for the tolerance of the
// vector comparison.
inline double Unrounded(const Taps& t, double f, double rw)
{
    const double u = float(t.a0 + (t.a1 - t.a0) * f);
    const double l = float(t.b0 + (t.b1 - t.b0) * f);
    return u + (l - u) * rw;
}

} // namespace QuillmarkTest::PlainLinearModel

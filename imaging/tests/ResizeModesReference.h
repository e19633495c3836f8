#pragma once

// A plain reference of the resize in every mode but super-sampling, one destination element at a
// time straight from the formulas, sharing nothing with the library: each pixel from its own
// source position, its taps clamped to the source, no ring of rows and no tables. Where a pixel's
// taps all lie inside the source it follows the interior's order of operations and rounding, so
// that the library must match it bit for bit; elsewhere (the border, whose order of terms is left
// open) it gives a value to compare within a tolerance, except for the linear and nearest modes,
// whose border arithmetic is fixed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "imaging/tests/ResizeReference.h"

namespace QuillmarkTest::Reference {

// --- Cubic taps -----------------------------------------------------------------------------

inline double CubicKernel(int mode, double x)
{
    if (x >= 2.0) {
        return 0.0;
    }
    const bool inner = x < 1.0;
    switch (mode) {
    case 4:
        return inner ? ((x * 0.5 * x - x) - 0.5) * x + 1.0
                     : ((-0.16666666666666666 * x * x + x) - 1.8333333333333333) * x + 1.0;
    case 5:
        return inner ? (x * 0.5 * x - x) * x + 0.6666666666666666
                     : (-0.16666666666666666 * x * x + x) * x + ((1.3333333333333333 - x) - x);
    case 6:
        return inner ? ((x * 1.5 - 2.5) * x) * x + 1.0 : ((-0.5 * x + 2.5) * x + (-4.0)) * x + 2.0;
    default:
        return inner ? ((x * 0.95 - 1.7) * x) * x + 0.8333333333333334
                     : ((-0.38333333333333336 * x + 2.0) * x + (-3.4)) * x + 1.8666666666666667;
    }
}

// The four taps of the samples floor(p) - 1 .. floor(p) + 2 for the stored fraction t.
inline std::array<float, 4> CubicTaps(int mode, float t)
{
    const float a = -1.0f - t;
    const float arguments[4] = {a, a + 1.0f, a + 2.0f, a + 3.0f};
    std::array<float, 4> taps{};
    for (int k = 0; k < 4; ++k) {
        taps[k] = static_cast<float>(CubicKernel(mode, std::fabs(static_cast<double>(arguments[k]))));
    }
    return taps;
}

// --- Conversions ------------------------------------------------------------------------------

template <class Element>
constexpr double LowOf()
{
    return std::is_signed_v<Element> ? -32768.0 : 0.0;
}

template <class Element>
constexpr double HighOf()
{
    return sizeof(Element) == 1 ? 255.0 : (std::is_signed_v<Element> ? 32767.0 : 65535.0);
}

// The cubic interior: nearest, ties to even, saturated.
template <class Element>
Element NearestEvenElement(float v)
{
    if constexpr (std::is_same_v<Element, float>) {
        return v;
    } else {
        const double clamped = std::clamp(static_cast<double>(v), LowOf<Element>(), HighOf<Element>());
        const double down = std::floor(clamped);
        const double rest = clamped - down;
        double rounded = down;
        if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) {
            rounded = down + 1;
        }
        return static_cast<Element>(rounded);
    }
}

// --- Axes ---------------------------------------------------------------------------------------

// One destination column or row: its source position, floor and stored fraction.
struct AxisTap {
    double position;
    int index;
    float fraction;
};

inline AxisTap Tap(int destination, double inverseFactor, double offset)
{
    const double p = CorePosition(destination, inverseFactor, offset);
    const double whole = std::floor(p);
    return {p, static_cast<int>(whole), static_cast<float>(p - whole)};
}

// The nearest-neighbour source index, kept inside the source.
inline int NearestIndex(int destination, double inverseFactor, double offset, int size)
{
    const double index = std::trunc((destination + 0.5) * inverseFactor + (offset - 1e-10));
    return static_cast<int>(std::clamp(index, 0.0, size - 1.0));
}

// Whether the filter's taps of a position lie inside the source: [0, size - 1) linear,
// [1, size - 2) cubic, [2, size - 3) Lanczos.
inline bool Inside(int mode, double p, int size)
{
    const int reach = mode == 2 ? 0 : (mode == 16 ? 2 : 1);
    return p >= reach && p < size - 1 - reach;
}

// --- Images -------------------------------------------------------------------------------------

// A view of one channel plane of an image: element (x, y) at origin + y x step + x x stride + channel.
template <class Element>
struct Plane {
    const Element* origin;
    std::ptrdiff_t step;
    int stride;
    int channel;
    int width;
    int height;

    float operator()(int x, int y) const
    {
        Element value;
        std::memcpy(&value, origin + y * step + static_cast<std::ptrdiff_t>(x) * stride + channel, sizeof(Element));
        return static_cast<float>(value);
    }

    Element Raw(int x, int y) const
    {
        Element value;
        std::memcpy(&value, origin + y * step + static_cast<std::ptrdiff_t>(x) * stride + channel, sizeof(Element));
        return value;
    }
};

// The expected value of one destination element, and how closely the library must match it.
template <class Element>
struct Expected {
    Element value;
    bool exact; // bit for bit
    double reference; // the unrounded single-precision sum, for the tolerance
    double magnitude; // the largest magnitude the sums pass through
};

// The mapping of the resize along both axes.
struct Mapping {
    int mode;
    double inverseX;
    double offsetX;
    double inverseY;
    double offsetY;
    // The interior columns of the destination region: those whose taps lie inside, which the
    // one-channel cubic interior sums in groups of four from its first one.
    int interiorFirstColumn;
    int interiorColumns;
    bool oneChannel;
};

template <class Element>
Expected<Element> LinearValue(const Plane<Element>& s, const Mapping& m, int x, int y)
{
    const AxisTap col = Tap(x, m.inverseX, m.offsetX);
    const AxisTap row = Tap(y, m.inverseY, m.offsetY);
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const auto border = [](float v) { return Expected<Element>{BorderElement<Element>(v), true, v, std::fabs(v)}; };
    const auto horizontal = [&](int sourceRow) {
        int a = col.index;
        int b = col.index + 1;
        if (col.index < 0) {
            a = b = 0;
        } else if (col.index > s.width - 2) {
            a = b = s.width - 1;
        }
        return lerp(s(a, sourceRow), s(b, sourceRow), col.fraction);
    };
    if (row.position < 0) {
        return border(horizontal(0));
    }
    if (row.position >= s.height - 1) {
        return border(horizontal(s.height - 1));
    }
    const auto vertical = [&](int sourceColumn) {
        return lerp(s(sourceColumn, row.index), s(sourceColumn, row.index + 1), row.fraction);
    };
    if (col.position < 0) {
        return border(vertical(0));
    }
    if (col.position >= s.width - 1) {
        return border(vertical(s.width - 1));
    }
    const float u = (s(col.index + 1, row.index) - s(col.index, row.index)) * col.fraction + s(col.index, row.index);
    const float l =
        (s(col.index + 1, row.index + 1) - s(col.index, row.index + 1)) * col.fraction + s(col.index, row.index + 1);
    const float v = u + (l - u) * row.fraction;
    return {BlendedElement<Element>(v), true, v, std::fabs(v)};
}

template <class Element>
Expected<Element> CubicValue(const Plane<Element>& s, const Mapping& m, int x, int y)
{
    const AxisTap col = Tap(x, m.inverseX, m.offsetX);
    const AxisTap row = Tap(y, m.inverseY, m.offsetY);
    const std::array<float, 4> cw = CubicTaps(m.mode, col.fraction);
    const std::array<float, 4> rw = CubicTaps(m.mode, row.fraction);
    const bool inside = Inside(m.mode, col.position, s.width) && Inside(m.mode, row.position, s.height);
    double magnitude = 0;
    float h[4];
    for (int k = 0; k < 4; ++k) {
        const int sy = std::clamp(row.index - 1 + k, 0, s.height - 1);
        float p[4];
        for (int t = 0; t < 4; ++t) {
            const float sample = s(std::clamp(col.index - 1 + t, 0, s.width - 1), sy);
            p[t] = sample * cw[t];
            magnitude += std::fabs(double(sample) * cw[t] * rw[k]);
        }
        if (m.oneChannel) {
            const int j = x - m.interiorFirstColumn;
            const bool grouped = j < m.interiorColumns / 4 * 4;
            h[k] = grouped ? (p[0] + p[1]) + (p[2] + p[3]) : (p[0] + p[2]) + (p[1] + p[3]);
        } else {
            h[k] = (p[0] + p[3]) + (p[1] + p[2]);
        }
    }
    const float v = (h[0] * rw[0] + h[1] * rw[1]) + (h[2] * rw[2] + h[3] * rw[3]);
    if (inside) {
        return {NearestEvenElement<Element>(v), true, v, magnitude};
    }
    return {BorderElement<Element>(v), false, v, magnitude};
}

template <class Element>
Expected<Element> LanczosValue(const Plane<Element>& s, const Mapping& m, int x, int y)
{
    const AxisTap col = Tap(x, m.inverseX, m.offsetX);
    const AxisTap row = Tap(y, m.inverseY, m.offsetY);
    const std::array<float, 6> cw = LanczosWeights(col.fraction);
    const std::array<float, 6> rw = LanczosWeights(row.fraction);
    const bool inside = Inside(16, col.position, s.width) && Inside(16, row.position, s.height);
    if (inside) {
        float h[6];
        for (int k = 0; k < 6; ++k) {
            float samples[6];
            for (int t = 0; t < 6; ++t) {
                samples[t] = s(col.index - 2 + t, row.index - 2 + k);
            }
            h[k] = LanczosRowSum(samples, cw.data());
        }
        const float v = LanczosColumnSum(h, rw.data());
        return {BlendedElement<Element>(v), true, v, std::fabs(v)};
    }
    const ClampedSum sum = LanczosClamped(s, s.width, s.height, col.index, cw.data(), row.index, rw.data());
    return {BorderElement<Element>(sum.value), false, sum.value, sum.magnitude};
}

// The expected element at destination (x, y) of plane s, or for nearest neighbour the copied one.
template <class Element>
Expected<Element> ExpectedElement(const Plane<Element>& s, const Mapping& m, int x, int y)
{
    switch (m.mode) {
    case 1: {
        const Element v =
            s.Raw(NearestIndex(x, m.inverseX, m.offsetX, s.width), NearestIndex(y, m.inverseY, m.offsetY, s.height));
        return {v, true, 0, 0};
    }
    case 2:
        return LinearValue(s, m, x, y);
    case 16:
        return LanczosValue(s, m, x, y);
    default:
        return CubicValue(s, m, x, y);
    }
}

// Whether the library's element agrees: bit for bit where the reference is exact; otherwise
// floats within a few units in the last place of the sums' magnitude, and integers equal, or one
// apart where the sum lies within 1e-4 of a point where its rounding changes.
template <class Element>
bool Agrees(const Expected<Element>& expected, Element actual)
{
    if (expected.exact) {
        return std::memcmp(&expected.value, &actual, sizeof(Element)) == 0;
    }
    const double tolerance = 8 * 1.1920929e-07 * expected.magnitude + 1e-30;
    if constexpr (std::is_same_v<Element, float>) {
        return std::fabs(double(actual) - expected.reference) <= tolerance;
    } else {
        if (actual == expected.value) {
            return true;
        }
        const double nudged = expected.reference + 0.5000001;
        const bool nearRounding = std::fabs(nudged - std::round(nudged)) < std::max(1e-4, tolerance) ||
            std::fabs(((expected.reference - 0.0000001) - 0.5) - std::round((expected.reference - 0.0000001) - 0.5)) <
                std::max(1e-4, tolerance);
        return nearRounding && std::abs(int(actual) - int(expected.value)) == 1;
    }
}

} // namespace QuillmarkTest::Reference

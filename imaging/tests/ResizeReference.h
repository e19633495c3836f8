#pragma once

// A plain reference of the resize's row sums, Lanczos filter, edge passes and antialiased path,
// one value at a time straight from the formulas, sharing nothing with the library: the tests
// compare the library's code with it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace QuillmarkTest::Reference {

// The element byteOffset bytes from origin: the reference addresses everything in bytes,
// whatever unit the library counts in.
template <class Element>
Element At(const void* origin, std::ptrdiff_t byteOffset)
{
    Element value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(origin) + byteOffset, sizeof(Element));
    return value;
}

// --- Row sums -----------------------------------------------------------------------------

// The totals of count elements (channels 1) or pixels (channels 3 or 4) over rows rows, laid
// out as the totals row: one per element, four per pixel for four channels and for three
// channels at pixel stride 4 (the fourth left as given), three per pixel otherwise. Integers
// exact in 64 bits; floats added in single precision from 0, the last count mod 16 elements of a
// one-channel float row in double.
template <class Element, class Total>
void SumRows(const Element* src, std::ptrdiff_t step, int count, int rows, int channels, int pixelStride, Total* totals)
{
    const int stride = channels == 1 ? 1 : (channels == 4 || pixelStride == 4 ? 4 : 3);
    const int tailStart = channels == 1 && std::is_same_v<Element, float> ? count / 16 * 16 : count;
    for (int p = 0; p < count; ++p) {
        for (int c = 0; c < std::min(channels, 4); ++c) {
            const std::ptrdiff_t element = static_cast<std::ptrdiff_t>(p) * stride + c;
            if constexpr (std::is_same_v<Element, float>) {
                if (p >= tailStart) {
                    double sum = 0;
                    for (int r = 0; r < rows; ++r) {
                        sum += At<float>(src, r * step + element * 4);
                    }
                    totals[element] = static_cast<float>(sum);
                } else {
                    float sum = 0;
                    for (int r = 0; r < rows; ++r) {
                        sum += At<float>(src, r * step + element * 4);
                    }
                    totals[element] = sum;
                }
            } else {
                std::int64_t sum = 0;
                for (int r = 0; r < rows; ++r) {
                    sum += At<Element>(src, r * step + element * static_cast<std::ptrdiff_t>(sizeof(Element)));
                }
                totals[element] = static_cast<Total>(sum);
            }
        }
    }
}

// --- Lanczos ------------------------------------------------------------------------------------

inline double LanczosKernel(double x)
{
    if (x == 0) {
        return 1;
    }
    const double pi = 3.14159265358979323846;
    return std::sin(pi * x) / (pi * x) * (std::sin(pi * x / 3) / (pi * x / 3));
}

// The window sampled every 0.01 on [0, 3] in single precision, exactly zero at 1, 2 and 3, and
// one more zero.
inline const std::array<float, 302>& LanczosWindow()
{
    static const std::array<float, 302> table = [] {
        std::array<float, 302> t{};
        for (int k = 0; k <= 300; ++k) {
            t[k] = k % 100 == 0 ? (k == 0 ? 1.0f : 0.0f) : static_cast<float>(LanczosKernel(k / 100.0));
        }
        t[301] = 0;
        return t;
    }();
    return table;
}

// The six weights of the taps floor(p) - 2 .. floor(p) + 3 for the fraction t.
inline std::array<float, 6> LanczosWeights(float t)
{
    const auto& table = LanczosWindow();
    std::array<float, 6> v{};
    for (int k = 0; k < 6; ++k) {
        const float d = static_cast<float>(k - 2) - t;
        const float u = std::min(std::fabs(d), 3.0f) * 100.0f;
        const int j = static_cast<int>(u);
        v[k] = table[j] + (table[j + 1] - table[j]) * (u - static_cast<float>(j));
    }
    const float s = (((((0.0f + v[0]) + v[1]) + v[3]) + v[2]) + v[4]) + v[5];
    std::array<float, 6> w{};
    for (int k = 0; k < 6; ++k) {
        w[k] = v[k] / s;
    }
    return w;
}

// The horizontal sum of six samples with six weights, ((p0 + p1) + (p2 + p3)) + (p4 + p5).
inline float LanczosRowSum(const float s[6], const float w[6])
{
    return ((s[0] * w[0] + s[1] * w[1]) + (s[2] * w[2] + s[3] * w[3])) + (s[4] * w[4] + s[5] * w[5]);
}

// The vertical sum (((((0 + r0 w0) + r1 w1) + r2 w2) + r3 w3) + r4 w4) + r5 w5.
inline float LanczosColumnSum(const float r[6], const float w[6])
{
    float v = 0.0f;
    for (int k = 0; k < 6; ++k) {
        v = v + r[k] * w[k];
    }
    return v;
}

// A blended single-precision value as an element of the vertical kernels: trunc(v + 0.5000001)
// in single precision, saturated (signed: v - 0.5000001 below zero); floats unchanged.
template <class Element>
Element BlendedElement(float v)
{
    if constexpr (std::is_same_v<Element, float>) {
        return v;
    } else {
        const float nudged = std::is_signed_v<Element> && v < 0 ? v - 0.5000001f : v + 0.5000001f;
        const double whole = std::trunc(static_cast<double>(nudged));
        const double low = std::is_signed_v<Element> ? -32768 : 0;
        const double high = sizeof(Element) == 1 ? 255 : (std::is_signed_v<Element> ? 32767 : 65535);
        return static_cast<Element>(std::clamp(whole, low, high));
    }
}

// A single-precision result as an element of the border passes: rounded in double,
// v + 0.5000001 truncated and saturated, signed halves away from zero; floats unchanged.
template <class Element>
Element BorderElement(double v)
{
    if constexpr (std::is_same_v<Element, float>) {
        return static_cast<float>(v);
    } else {
        double nudged = v + 0.5000001;
        if (std::is_signed_v<Element> && !(v > 0)) {
            nudged = (v - 0.0000001) - 0.5;
        }
        const double whole = std::trunc(nudged);
        const double low = std::is_signed_v<Element> ? -32768 : 0;
        const double high = sizeof(Element) == 1 ? 255 : (std::is_signed_v<Element> ? 32767 : 65535);
        return static_cast<Element>(std::clamp(whole, low, high));
    }
}

// The source position of destination column (or row) x with the resize core's mapping.
inline double CorePosition(int x, double inverseFactor, double offset)
{
    return (x + 0.5) * inverseFactor + (offset - 0.5);
}

// The Lanczos value of one channel of a destination pixel from the 6 x 6 taps around floor of
// its positions, every tap clamped to the source, each source row filtered with the column's
// weights then weighted with the row's, all in single precision. sample(column, row) reads the
// source. Also the largest magnitude that the sums pass through, for tolerances.
struct ClampedSum {
    float value;
    double magnitude;
};

template <class Sample>
ClampedSum LanczosClamped(const Sample& sample, int width, int height, int column, const float* columnWeights, int row,
                          const float* rowWeights)
{
    float v = 0.0f;
    double magnitude = 0;
    for (int m = 0; m < 6; ++m) {
        const int y = std::clamp(row - 2 + m, 0, height - 1);
        float h = 0.0f;
        double hMagnitude = 0;
        for (int k = 0; k < 6; ++k) {
            const int x = std::clamp(column - 2 + k, 0, width - 1);
            const float s = static_cast<float>(sample(x, y));
            h = h + columnWeights[k] * s;
            hMagnitude += std::fabs(columnWeights[k] * static_cast<double>(s));
        }
        v = v + rowWeights[m] * h;
        magnitude += std::fabs(rowWeights[m]) * hMagnitude;
    }
    return {v, magnitude};
}

// --- Edge passes ---------------------------------------------------------------------------

// The edge ring of a rectangle (columns x0 .. x1 - 1, rows y0 .. y1 - 1 of 4-byte pixels, rows
// step bytes apart from image) with the mapped region's edges: every pixel of the ring whose
// coverage (the product of its column's and its row's, 1 inside) is above 0 follows its nearest
// pixel inside, blended into its old value (smooth) or over black.
inline void EdgeRing(std::uint8_t* image, std::ptrdiff_t step, int x0, int y0, int x1, int y1, double left,
                     double right, double top, double bottom, bool smooth)
{
    const auto fraction = [](double v) { return v - std::trunc(v); };
    const double before[2] = {fraction(left) > 1e-10 ? 1 - fraction(left) : 0,
                              fraction(top) > 1e-10 ? 1 - fraction(top) : 0};
    const double after[2] = {fraction(right) + 1e-10 >= 1 ? 0 : fraction(right),
                             fraction(bottom) + 1e-10 >= 1 ? 0 : fraction(bottom)};
    const auto coverage = [](int v, int first, int end, double low, double high) {
        return v < first ? low : (v >= end ? high : 1.0);
    };
    for (int y = y0 - 1; y <= y1; ++y) {
        for (int x = x0 - 1; x <= x1; ++x) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                continue;
            }
            const double c = coverage(x, x0, x1, before[0], after[0]) * coverage(y, y0, y1, before[1], after[1]);
            if (!(c > 0)) {
                continue;
            }
            const float k = static_cast<float>(c);
            std::uint8_t* ring = image + y * step + x * 4;
            const std::uint8_t* inside = image + std::clamp(y, y0, y1 - 1) * step + std::clamp(x, x0, x1 - 1) * 4;
            for (int ch = 0; ch < 3; ++ch) {
                const float v = smooth ? static_cast<float>(inside[ch] - ring[ch]) * k + static_cast<float>(ring[ch])
                                       : static_cast<float>(inside[ch]) * k;
                ring[ch] = static_cast<std::uint8_t>(std::clamp(std::trunc(v + 0.5000001f), 0.0f, 255.0f));
            }
        }
    }
}

// --- Antialiased resize ---------------------------------------------------------------------

// The kernels of the antialiased filter at distance d, in the nested forms and with the
// constants of their definitions. sine is passed in: the library's own sine makes the Lanczos
// weights comparable bit for bit, and is itself compared with the runtime's.
inline double AntialiasKernel(int mode, double d, double (*sine)(double))
{
    const auto cubic = [d](double a, double b, double c, double e) { return ((a * d + b) * d + c) * d + e; };
    switch (mode) {
    case 2:
        return d < 1 ? 1 - d : 0;
    case 4:
        return d < 1 ? cubic(0.5, -1, -0.5, 1) : (d < 2 ? cubic(-0.16666666666666666, 1, -1.8333333333333333, 1) : 0);
    case 5:
        return d < 1 ? cubic(0.5, -1, 0, 0.6666666666666666)
                     : (d < 2 ? cubic(-0.16666666666666666, 1, -2, 1.3333333333333333) : 0);
    case 6:
        return d < 1 ? cubic(1.5, -2.5, 0, 1) : (d < 2 ? cubic(-0.5, 2.5, -4, 2) : 0);
    case 7:
        return d < 1 ? cubic(0.95, -1.7, 0, 0.8333333333333334)
                     : (d < 2 ? cubic(-0.38333333333333336, 2, -3.4, 1.8666666666666667) : 0);
    default: {
        const double pi = 3.141592653589793;
        const auto sinc = [sine](double t) { return t == 0 ? 1 : sine(t) / t; };
        return d < 3 ? sinc(pi * d) * sinc((d / 3) * pi) : 0;
    }
    }
}

inline int AntialiasRadius(int mode)
{
    return mode == 2 ? 1 : (mode == 16 ? 3 : 2);
}

// One axis of the antialiased filter for a mode and an inverse factor.
struct AntialiasFilter {
    double scale;
    double support;
    int taps;
};

inline AntialiasFilter AntialiasFilterOf(int mode, double inverseFactor)
{
    const int radius = AntialiasRadius(mode);
    const double support = inverseFactor >= 1 ? radius * inverseFactor : radius;
    return {inverseFactor >= 1 ? 1 / inverseFactor : 1, support, 2 * static_cast<int>(std::ceil(support)) + 1};
}

// The taps of destination column (or row) x: taps slots of (clamped source index, weight in the
// precision Real), the unused ones (0, 0).
template <class Real>
std::vector<std::pair<int, Real>> AntialiasEntry(int mode, int x, double inverseFactor, double offset, int size,
                                                 double (*sine)(double))
{
    const AntialiasFilter filter = AntialiasFilterOf(mode, inverseFactor);
    std::vector<std::pair<int, Real>> slots(filter.taps, {0, Real(0)});
    const double u = (x + 0.5) * inverseFactor + offset;
    const double low = u - filter.support;
    const double first = low > 0 ? std::ceil(low) : std::floor(low);
    const double last = std::trunc(u + filter.support);
    double sum = 0;
    int n = 0;
    for (double k = first; k <= last; k += 1, ++n) {
        const bool shrinking = inverseFactor > 1;
        const double d = shrinking ? std::fabs(u - k) * filter.scale : std::fabs(u - k);
        const double w = shrinking ? AntialiasKernel(mode, d, sine) * filter.scale : AntialiasKernel(mode, d, sine);
        slots.at(n) = {static_cast<int>(std::clamp(k, 0.0, size - 1.0)), static_cast<Real>(w)};
        sum += w;
    }
    for (int t = 0; t < n; ++t) {
        slots[t].second = static_cast<Real>(static_cast<double>(slots[t].second) / sum);
    }
    return slots;
}

// A destination element of the antialiased resize: every source row filtered horizontally over
// all the column's slots in double and rounded once to Real, then the column's values weighted
// slot by slot in Real arithmetic, and the sum converted as the row flush does.
// sample(column, row) reads the source.
template <class Element, class Real, class Sample>
Element AntialiasValue(const Sample& sample, const std::vector<std::pair<int, Real>>& columns,
                       const std::vector<std::pair<int, Real>>& rows)
{
    Real accumulator = 0;
    for (const auto& [row, rowWeight] : rows) {
        double sum = 0;
        for (const auto& [column, columnWeight] : columns) {
            sum += static_cast<double>(sample(column, row)) * static_cast<double>(columnWeight);
        }
        accumulator += static_cast<Real>(static_cast<Real>(sum) * rowWeight);
    }
    if constexpr (std::is_floating_point_v<Element>) {
        return static_cast<Element>(accumulator);
    } else {
        return BorderElement<Element>(static_cast<double>(accumulator));
    }
}

} // namespace QuillmarkTest::Reference

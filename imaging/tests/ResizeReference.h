#pragma once

// A plain reference of the resize's row sums and Lanczos filter, one value at a time straight
// from the formulas, sharing nothing with the library: the tests compare the library's vector
// code with it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

} // namespace QuillmarkTest::Reference

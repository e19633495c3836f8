#pragma once

// A double-precision model of the plain cubic-family, Newton-form and Lanczos-3 kernels, written
// from their formulas and sharing no code with the library: each value on its own, every product
// and sum in double precision in the order the formulas give, one rounding to float where a float
// is stored. It calls no maths-library function, so it gives the same bits on every platform.

#include <cstdint>
#include <type_traits>

namespace QuillmarkTest::PlainFilterModel {

// Truncation toward zero as the processor's conversion gives it: NaN and values outside the
// 32-bit range become -2147483648.
inline std::int64_t Truncate(double value)
{
    if (value != value || value >= 2147483648.0 || value <= -2147483649.0) {
        return -2147483648LL;
    }
    return static_cast<std::int64_t>(value);
}

inline std::int64_t Clamp(std::int64_t n, std::int64_t low, std::int64_t high)
{
    return n < low ? low : (n > high ? high : n);
}

// A blended double as a destination element.
template <class Element>
Element Store(double v)
{
    if constexpr (std::is_same_v<Element, float>) {
        return static_cast<float>(v);
    } else if constexpr (std::is_same_v<Element, std::int16_t>) {
        const double t = v > 0.0 ? v + 0.5000001 : (v - 0.0000001) - 0.5;
        return static_cast<std::int16_t>(Clamp(Truncate(t), -32768, 32767));
    } else {
        const std::int64_t high = sizeof(Element) == 1 ? 255 : 65535;
        return static_cast<Element>(Clamp(Truncate(v + 0.5000001), 0, high));
    }
}

// Sum of taps terms[0] .. terms[n - 1] from the left; with firstLast, terms 1 .. n - 1 first and
// terms[0] added last (the 16-bit signed blends).
inline double Sum(const double* terms, int n, bool firstLast = false)
{
    if (firstLast) {
        double s = terms[1];
        for (int k = 2; k < n; ++k) {
            s += terms[k];
        }
        return s + terms[0];
    }
    double s = terms[0];
    for (int k = 1; k < n; ++k) {
        s += terms[k];
    }
    return s;
}

// The Newton-form coefficients of a float fraction, in double precision.
struct Newton {
    double a;
    double h;
    double g;
};

inline Newton NewtonOf(float t, bool roundedToFloat)
{
    const double td = t;
    const double a = td + 1.0;
    const double h = a * (td * 0.5);
    const double g = (h * (td - 1.0)) / 3.0;
    if (!roundedToFloat) {
        return {a, h, g};
    }
    return {double(float(a)), double(float(h)), double(float(g))};
}

// Horizontal: D3 from p3 - ((p2 - p1) + p2), that difference rounded to float for one channel.
inline double NewtonHorizontal(double p0, double p1, double p2, double p3, const Newton& c, bool oneChannel)
{
    const double d1 = p1 - p0;
    const double d2 = (p2 - p1) - d1;
    double step = p2 - p1;
    if (oneChannel) {
        step = double(float(step));
    }
    const double d3 = (p3 - (step + p2)) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

inline double NewtonVertical(double p0, double p1, double p2, double p3, const Newton& c, bool threeOfFour)
{
    const double d1 = p1 - p0;
    if (threeOfFour) {
        const double d2 = (p2 - d1) - p1;
        const double d3 = (((p3 - d2) - p2) - p2) + p1;
        return ((c.a * d1 + c.h * d2) + p0) + c.g * d3;
    }
    const double d2 = (p2 - p1) - d1;
    const double d3 = (((p3 - p2) - p2) + p1) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

// The clamped horizontal value of pixel x by its case, pixels -left .. sourceWidth - 1 existing
// (left 0 or 1 for those margins, none replaced for any other): the weights of the replaced taps
// summed first in tap order, times the edge pixel, plus the other products.
template <class Sample>
double ClampedHorizontal(const Sample& p, const float* wf, int x, int leftMargin, int sourceWidth)
{
    const auto w = [wf](int k) { return double(wf[k]); };
    const int e = sourceWidth - 1;
    const int left = leftMargin == 0 ? 0 : (leftMargin == 1 ? 1 : 2);
    if (left == 0 && x == 0) {
        return p(0) * ((w(0) + w(1)) + w(2)) + ((p(1) * w(3) + p(2) * w(4)) + p(3) * w(5));
    }
    if (left == 0 && x == 1) {
        return p(0) * (w(0) + w(1)) + (((p(1) * w(2) + p(2) * w(3)) + p(3) * w(4)) + p(4) * w(5));
    }
    if (left == 1 && x == 0) {
        return p(-1) * (w(0) + w(1)) + (((p(0) * w(2) + p(1) * w(3)) + p(2) * w(4)) + p(3) * w(5));
    }
    if (x == e - 2) {
        const double outside = p(e) * (w(4) + w(5));
        return left == 0 ? outside + (((p(e - 1) * w(3) + p(e - 4) * w(0)) + p(e - 3) * w(1)) + p(e - 2) * w(2))
                         : outside + (((p(e - 4) * w(0) + p(e - 3) * w(1)) + p(e - 2) * w(2)) + p(e - 1) * w(3));
    }
    if (x == e - 1) {
        const double outside = p(e) * ((w(3) + w(4)) + w(5));
        return left == 0 ? outside + ((p(e - 1) * w(2) + p(e - 3) * w(0)) + p(e - 2) * w(1))
                         : outside + ((p(e - 3) * w(0) + p(e - 2) * w(1)) + p(e - 1) * w(2));
    }
    if (x == e) {
        return p(e) * (((w(2) + w(3)) + w(4)) + w(5)) + (p(e - 2) * w(0) + p(e - 1) * w(1));
    }
    double terms[6] = {};
    for (int k = 0; k < 6; ++k) {
        terms[k] = p(x + k - 2) * w(k);
    }
    return Sum(terms, 6);
}

} // namespace QuillmarkTest::PlainFilterModel

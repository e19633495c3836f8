/*
 * Turns the fractional parts of source positions into four filter weights each. The exported
 * builders differ only in the kernel function they pass as a template argument to one loop, which
 * forms the distances and narrows the results. No state is shared, and the weights go out as
 * evaluated, so their sum can miss 1 by rounding.
 */
#include "imaging/ResizeCubicTaps.h"

#include <cmath>

namespace Quillmark::Imaging {

namespace {

// The kernels, their terms in exactly this order so that every compiler gives the same doubles.
double Lagrange(double x)
{
    if (x >= 2.0) {
        return 0.0;
    }
    if (x < 1.0) {
        return ((x * 0.5 * x - x) - 0.5) * x + 1.0;
    }
    return ((-0.16666666666666666 * x * x + x) - 1.8333333333333333) * x + 1.0;
}

double BSpline(double x)
{
    if (x >= 2.0) {
        return 0.0;
    }
    // At distance 0 this gives 2/3 and at 1 it gives 1/6, so a fraction of 0 yields the taps 1/6,
    // 2/3, 1/6, 0: the filter smooths even where a position hits a sample.
    if (x < 1.0) {
        return (x * 0.5 * x - x) * x + 0.6666666666666666;
    }
    return (-0.16666666666666666 * x * x + x) * x + ((1.3333333333333333 - x) - x);
}

double CatmullRom(double x)
{
    if (x >= 2.0) {
        return 0.0;
    }
    if (x < 1.0) {
        return ((x * 1.5 - 2.5) * x) * x + 1.0;
    }
    return ((-0.5 * x + 2.5) * x + (-4.0)) * x + 2.0;
}

double Mode7(double x)
{
    if (x >= 2.0) {
        return 0.0;
    }
    if (x < 1.0) {
        return ((x * 0.95 - 1.7) * x) * x + 0.8333333333333334;
    }
    return ((-0.38333333333333336 * x + 2.0) * x + (-3.4)) * x + 1.8666666666666667;
}

template <double (*Kernel)(double)>
void BuildTaps(const float* fractions, std::int32_t count, float* taps)
{
    for (std::int32_t n = 0; n < count; ++n) {
        // A fraction of 0.25 gives a = -1.25 and the distances 1.25, 0.25, 0.75 and 1.75.
        const float a = -1.0f - fractions[n];
        const float arguments[4] = {a, a + 1.0f, a + 2.0f, a + 3.0f};
        for (int k = 0; k < 4; ++k) {
            taps[4 * n + k] = static_cast<float>(Kernel(std::fabs(static_cast<double>(arguments[k]))));
        }
    }
}

} // namespace

void BuildLagrangeCubicWeights(const float* fractions, std::int32_t count, float* taps)
{
    BuildTaps<Lagrange>(fractions, count, taps);
}

void BuildBSplineWeights(const float* fractions, std::int32_t count, float* taps)
{
    BuildTaps<BSpline>(fractions, count, taps);
}

void BuildCatmullRomWeights(const float* fractions, std::int32_t count, float* taps)
{
    BuildTaps<CatmullRom>(fractions, count, taps);
}

void BuildCubicMode7Weights(const float* fractions, std::int32_t count, float* taps)
{
    BuildTaps<Mode7>(fractions, count, taps);
}

} // namespace Quillmark::Imaging

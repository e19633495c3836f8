/*
 * Works out which source samples feed each destination column and row of an antialiased resize,
 * and with what weights. A public entry point picks a builder by interpolation mode, the builder
 * instantiates BuildTaps with one kernel, and BuildTaps runs BuildAxis for the columns and then
 * for the rows. BuildAxis maps a destination pixel onto the source, samples the kernel around that
 * point, clamps the indices and normalises the weights. No state survives a call, and the tables
 * must arrive zeroed because slots past an entry's span are not written.
 */
#include "imaging/ResizeAntialiasTaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "imaging/Sine.h"

namespace Quillmark::Imaging {

namespace {

// ((a d + b) d + c) d + e, the nested form in which every cubic kernel is evaluated.
double Cubic(double d, double a, double b, double c, double e)
{
    return ((a * d + b) * d + c) * d + e;
}

double LinearKernel(double d)
{
    // BuildAxis passes the absolute distance, so one side of the symmetric tent is enough. The
    // value falls to 0 exactly at the radius of 1 and is never negative, so the weights cannot
    // overshoot.
    return d < 1 ? 1 - d : 0;
}

double LagrangeCubicKernel(double d)
{
    // Both pieces give 0 at d = 1 and the outer one returns to 0 at d = 2, so without shrinking a
    // pixel centred on a sample takes that sample alone, up to rounding. At d = 0.5 the inner
    // piece gives 0.0625 - 0.25 - 0.25 + 1 = 0.5625.
    if (d < 1) {
        return Cubic(d, 0.5, -1, -0.5, 1);
    }
    return d < 2 ? Cubic(d, -0.16666666666666666, 1, -1.8333333333333333, 1) : 0;
}

double BSplineKernel(double d)
{
    // This kernel smooths instead of interpolating: it is 2/3 at d = 0 and 1/6 at d = 1, so even a
    // pixel centred on a sample mixes its neighbours in as 1/6, 2/3, 1/6.
    if (d < 1) {
        return Cubic(d, 0.5, -1, 0, 0.6666666666666666);
    }
    return d < 2 ? Cubic(d, -0.16666666666666666, 1, -2, 1.3333333333333333) : 0;
}

double CatmullRomKernel(double d)
{
    // Midway between samples the distances 0.5 and 1.5 give 0.5625 and -0.0625, so four taps weigh
    // -1/16, 9/16, 9/16, -1/16. The negative outer part sharpens edges and can push a result
    // outside the range of the source values.
    if (d < 1) {
        return Cubic(d, 1.5, -2.5, 0, 1);
    }
    return d < 2 ? Cubic(d, -0.5, 2.5, -4, 2) : 0;
}

double CubicMode7Kernel(double d)
{
    // The pieces meet at 1/12 for d = 1 and the centre is 5/6, so a pixel centred on a sample
    // takes 1/12 from each neighbour: softer than Catmull-Rom, sharper than the B-spline.
    if (d < 1) {
        return Cubic(d, 0.95, -1.7, 0, 0.8333333333333334);
    }
    return d < 2 ? Cubic(d, -0.38333333333333336, 2, -3.4, 1.8666666666666667) : 0;
}

// sin(t) / t, 1 at exactly 0.
double Sinc(double t)
{
    // The exact test is needed because a pixel centre can fall right on a sample, where the
    // quotient would be 0 / 0.
    return t == 0 ? 1 : Sine(t) / t;
}

double LanczosKernel(double d)
{
    constexpr double kPi = 3.141592653589793;
    // The second sinc is three times as wide and tapers the first down to 0 at d = 3, where the
    // kernel is cut off.
    return d < 3 ? Sinc(kPi * d) * Sinc((d / 3) * kPi) : 0;
}

// One axis's table: entry i's slots from i x taps on.
template <class Real, double (*Kernel)(double)>
void BuildAxis(const AntialiasAxis& axis, std::int32_t indexStride, std::int32_t* indices, Real* weights)
{
    const bool shrinking = axis.inverseFactor > 1;
    for (std::int32_t i = 0; i < axis.count; ++i) {
        // The half moves from the pixel's edge to its centre. With inverseFactor 2 and offset
        // -0.5, column 0 maps to 0.5 x 2 - 0.5 = 0.5, midway between samples 0 and 1. Adding in
        // double keeps first + i from overflowing 32 bits.
        const double u = (static_cast<double>(axis.first) + i + 0.5) * axis.inverseFactor + axis.offset;
        const double low = u - axis.support;
        // For the linear kernel at u = 0.5 with support 2, low is -1.5 and first is -2, while last
        // is trunc(2.5) = 2: five taps. At u = 2.5 low is 0.5, first is 1 and last is 4: four
        // taps.
        const double first = low > 0 ? std::ceil(low) : std::floor(low);
        const double last = std::trunc(u + axis.support);
        // Written as a negation so that a NaN bound also skips the entry, which then keeps its
        // cleared slots.
        if (!(last >= first)) {
            continue;
        }
        // The geometry keeps the span within the slots; a span that would pass them is cut.
        const std::int32_t n = static_cast<std::int32_t>(std::min(last - first + 1, static_cast<double>(axis.taps)));
        std::int32_t* entryIndices = indices + static_cast<std::ptrdiff_t>(i) * axis.taps;
        Real* entryWeights = weights + static_cast<std::ptrdiff_t>(i) * axis.taps;
        double sum = 0;
        for (std::int32_t t = 0; t < n; ++t) {
            const double k = first + t;
            double d = std::fabs(u - k);
            // Multiplying the distance by scale widens the kernel over the source, so that
            // shrinking averages all the samples a destination pixel covers. Enlarging keeps the
            // kernel at its natural width.
            if (shrinking) {
                d *= axis.scale;
            }
            // The common factor cancels in the division below except for rounding, so dropping it
            // could change the last bits of the stored weights.
            const double w = shrinking ? Kernel(d) * axis.scale : Kernel(d);
            // Clamping happens in double, before the conversion, because k may lie outside the
            // 32-bit range. The weight was already taken from the unclamped k. For taps -2 to 2
            // the columns become 0, 0, 0, 1, 2. The source size must be at least 1, or the bounds
            // of clamp would be reversed.
            const double clamped = std::clamp(k, 0.0, static_cast<double>(axis.sourceSize - 1));
            entryIndices[t] = static_cast<std::int32_t>(clamped) * indexStride;
            entryWeights[t] = static_cast<Real>(w);
            // The sum takes the unrounded weight, while the slot holds it rounded to Real.
            sum += w;
        }
        // A second loop is needed since the sum is complete only after the last tap. For the
        // linear kernel with inverseFactor 1.5 and u = 0.5, samples 0 and 1 each weigh 4/9 before
        // it and 1/2 after it.
        for (std::int32_t t = 0; t < n; ++t) {
            entryWeights[t] = static_cast<Real>(static_cast<double>(entryWeights[t]) / sum);
        }
    }
}

template <class Real, double (*Kernel)(double)>
void BuildTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride, bool planar,
               std::int32_t* colIndices, std::int32_t* rowIndices, Real* colWeights, Real* rowWeights)
{
    // Interleaved indices count elements, not pixels: with a pixelStride of 4, source column 5 is
    // stored as 20. In a plane it stays 5.
    const std::int32_t indexStride = planar ? 1 : pixelStride;
    BuildAxis<Real, Kernel>(columns, indexStride, colIndices, colWeights);
    BuildAxis<Real, Kernel>(rows, indexStride, rowIndices, rowWeights);
}

// The builders of one precision share this exact signature, which lets one selector serve both the
// float and the double set.
template <class Real>
using TapBuilder = void (*)(const AntialiasAxis&, const AntialiasAxis&, std::int32_t, bool, std::int32_t*,
                            std::int32_t*, Real*, Real*);

// The builder of a mode among those of linear, Lagrange cubic, B-spline, Catmull-Rom, (1/2, 3/10)
// cubic and Lanczos, in that order; none for other modes.
template <class Real>
TapBuilder<Real> BuilderOfMode(ResizeInterpolation interpolation, const std::array<TapBuilder<Real>, 6>& builders)
{
    // Cases are tied to array positions, so a reordering here has to be repeated in both callers'
    // lists; a swapped pair would still compile.
    switch (interpolation) {
    case kResizeLinear:
        return builders[0];
    case kResizeCubic:
        return builders[1];
    case kResizeCubicBSpline:
        return builders[2];
    case kResizeCatmullRom:
        return builders[3];
    case kResizeCubicHalfB:
        return builders[4];
    case kResizeLanczos:
        return builders[5];
    default:
        return nullptr;
    }
}

} // namespace

// The list follows the order BuilderOfMode expects. An entry left out would not stop compilation
// but leave a null pointer at the end of the array.
void BuildAntialiasTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, ResizeInterpolation interpolation,
                        std::int32_t pixelStride, bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                        float* colWeights, float* rowWeights)
{
    const TapBuilder<float> build = BuilderOfMode<float>(
        interpolation, {&BuildAntialiasLinearTaps, &BuildAntialiasLagrangeCubicTaps, &BuildAntialiasBSplineTaps,
                        &BuildAntialiasCatmullRomTaps, &BuildAntialiasCubicMode7Taps, &BuildAntialiasLanczosTaps});
    // For a mode without a builder the tables stay as the caller left them, and no error is
    // reported.
    if (build != nullptr) {
        build(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
    }
}

void BuildAntialiasTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, ResizeInterpolation interpolation,
                           std::int32_t pixelStride, bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                           double* colWeights, double* rowWeights)
{
    const TapBuilder<double> build =
        BuilderOfMode<double>(interpolation, {&BuildAntialiasLinearTapsF64, &BuildAntialiasLagrangeCubicTapsF64,
                                              &BuildAntialiasBSplineTapsF64, &BuildAntialiasCatmullRomTapsF64,
                                              &BuildAntialiasCubicMode7TapsF64, &BuildAntialiasLanczosTapsF64});
    if (build != nullptr) {
        build(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
    }
}

// Like the builders that follow, this fixes the precision and the kernel at compile time, so the
// inner loop has no choice of mode to make.
void BuildAntialiasLinearTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                              bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                              float* rowWeights)
{
    BuildTaps<float, LinearKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
}

void BuildAntialiasLagrangeCubicTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                     float* rowWeights)
{
    BuildTaps<float, LagrangeCubicKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                          rowWeights);
}

void BuildAntialiasBSplineTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                               bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                               float* rowWeights)
{
    BuildTaps<float, BSplineKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
}

void BuildAntialiasCatmullRomTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                  float* rowWeights)
{
    BuildTaps<float, CatmullRomKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                       rowWeights);
}

void BuildAntialiasCubicMode7Taps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                  float* rowWeights)
{
    BuildTaps<float, CubicMode7Kernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                       rowWeights);
}

void BuildAntialiasLanczosTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                               bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                               float* rowWeights)
{
    BuildTaps<float, LanczosKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
}

// With Real as double, the casts in BuildAxis lose nothing and the weights keep the precision in
// which the kernel was evaluated.
void BuildAntialiasLinearTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                 bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                 double* rowWeights)
{
    BuildTaps<double, LinearKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights, rowWeights);
}

void BuildAntialiasLagrangeCubicTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows,
                                        std::int32_t pixelStride, bool planar, std::int32_t* colIndices,
                                        std::int32_t* rowIndices, double* colWeights, double* rowWeights)
{
    BuildTaps<double, LagrangeCubicKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                           rowWeights);
}

void BuildAntialiasBSplineTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                  double* rowWeights)
{
    BuildTaps<double, BSplineKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                     rowWeights);
}

void BuildAntialiasCatmullRomTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                                     double* colWeights, double* rowWeights)
{
    BuildTaps<double, CatmullRomKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                        rowWeights);
}

void BuildAntialiasCubicMode7TapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                                     double* colWeights, double* rowWeights)
{
    BuildTaps<double, CubicMode7Kernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                        rowWeights);
}

void BuildAntialiasLanczosTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                  double* rowWeights)
{
    BuildTaps<double, LanczosKernel>(columns, rows, pixelStride, planar, colIndices, rowIndices, colWeights,
                                     rowWeights);
}

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The tap builders of the four cubic modes: for each of count fractions t (p - floor(p) of a
// destination column's or row's source position, rounded to single precision, so possibly 1.0)
// four single-precision taps, those of the source samples floor(p) - 1 .. floor(p) + 2, written
// 16 bytes per entry. Each tap is the mode's kernel at the distance |a + k|, a = -1 - t and the
// sums formed in single precision, the kernel evaluated in double and rounded to single; no
// normalisation. A count of 0 or less writes nothing. Pure functions: any thread.

// Cubic Lagrange interpolation through four points.
void BuildLagrangeCubicWeights(const float* fractions, std::int32_t count, float* taps);
// Cubic B-spline (B = 1, C = 0).
void BuildBSplineWeights(const float* fractions, std::int32_t count, float* taps);
// Catmull-Rom (B = 0, C = 1/2).
void BuildCatmullRomWeights(const float* fractions, std::int32_t count, float* taps);
// Mitchell-Netravali with B = 1/2, C = 3/10.
void BuildCubicMode7Weights(const float* fractions, std::int32_t count, float* taps);

} // namespace Quillmark::Imaging

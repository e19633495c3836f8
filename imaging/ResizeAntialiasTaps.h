#pragma once

#include <cstdint>

#include "imaging/Resize.h"

namespace Quillmark::Imaging {

// The tap tables of the antialiased resize: for every destination column the source columns that
// contribute to it with their weights, and the same for every destination row. The kernel of the
// mode, stretched by the shrink ratio, is sampled in double precision at the distances between
// the destination pixel's mapped centre u = (x + 0.5) x inverseFactor + offset and the source
// samples, which sit at whole positions; the taps run from u - support rounded away from zero
// to u + support truncated, indices clamped to the source (taps past an edge repeat the edge
// sample with their own weight), and the weights are divided by their double-precision sum.
// The builders check nothing and keep nothing: any thread may run them on tables of its own.

// One axis of the resize: destination columns (or rows) first .. first + count - 1, mapped with
// inverseFactor and offset onto a source of sourceSize pixels; taps slots per entry; support
// in source pixels and scale (1 / inverseFactor when shrinking, else 1).
struct AntialiasAxis {
    double inverseFactor;
    double offset;
    std::int32_t first;
    std::int32_t count;
    std::int32_t sourceSize;
    std::int32_t taps;
    double support;
    double scale;
};

// Fills the tables, which hold taps entries per destination column and per row and were
// cleared to index 0 and weight 0; an entry uses its first slots, the rest keep adding nothing.
// Column indices are source column x pixelStride, row indices source row x pixelStride (a pass
// multiplies them by the destination width to find the row in its intermediate image); both
// without the stride for planar data. Single-precision weights for 8-bit, 16-bit and float data,
// double-precision ones for 64-bit float data. Modes other than 2, 4 to 7 and 16 build nothing.
void BuildAntialiasTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, ResizeInterpolation interpolation,
                        std::int32_t pixelStride, bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                        float* colWeights, float* rowWeights);
void BuildAntialiasTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, ResizeInterpolation interpolation,
                           std::int32_t pixelStride, bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                           double* colWeights, double* rowWeights);

// The builders of each mode. Kernels at the scaled distance d, strict comparisons:
//   linear                1 - d below 1;
//   Lagrange cubic        0.5d^3 - d^2 - 0.5d + 1 below 1, -d^3/6 + d^2 - 11d/6 + 1 below 2;
//   B-spline              0.5d^3 - d^2 + 2/3, -d^3/6 + d^2 - 2d + 4/3;
//   Catmull-Rom           1.5d^3 - 2.5d^2 + 1, -0.5d^3 + 2.5d^2 - 4d + 2;
//   (B, C) = (1/2, 3/10)  0.95d^3 - 1.7d^2 + 5/6, -(23/60)d^3 + 2d^2 - 3.4d + 28/15;
//   Lanczos               sinc(d) sinc(d / 3) below 3;
// and 0 beyond.
void BuildAntialiasLinearTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                              bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                              float* rowWeights);
void BuildAntialiasLagrangeCubicTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                     float* rowWeights);
void BuildAntialiasBSplineTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                               bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                               float* rowWeights);
void BuildAntialiasCatmullRomTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                  float* rowWeights);
void BuildAntialiasCubicMode7Taps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                                  float* rowWeights);
void BuildAntialiasLanczosTaps(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                               bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, float* colWeights,
                               float* rowWeights);
void BuildAntialiasLinearTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                 bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                 double* rowWeights);
void BuildAntialiasLagrangeCubicTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows,
                                        std::int32_t pixelStride, bool planar, std::int32_t* colIndices,
                                        std::int32_t* rowIndices, double* colWeights, double* rowWeights);
void BuildAntialiasBSplineTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                  double* rowWeights);
void BuildAntialiasCatmullRomTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                                     double* colWeights, double* rowWeights);
void BuildAntialiasCubicMode7TapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                     bool planar, std::int32_t* colIndices, std::int32_t* rowIndices,
                                     double* colWeights, double* rowWeights);
void BuildAntialiasLanczosTapsF64(const AntialiasAxis& columns, const AntialiasAxis& rows, std::int32_t pixelStride,
                                  bool planar, std::int32_t* colIndices, std::int32_t* rowIndices, double* colWeights,
                                  double* rowWeights);

} // namespace Quillmark::Imaging

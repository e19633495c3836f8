#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior kernels of linear, cubic-family and Lanczos-3 resizes of 64-bit float images, in
// two forms: SSE2 kernels that work on two doubles at a time, and Plain kernels that work on one
// double at a time with scalar arithmetic. All arithmetic is double precision, nothing is rounded
// to an integer or clamped, and the sums are added in the order each declaration gives; the two
// forms differ only in the one-channel horizontal sums and the all-element vertical sums of the
// cubic and Lanczos kernels, whose association is given below.
//
// Steps and offsets count elements. Row offsets: per destination row the element offset from
// src of the source row the taps are counted from (linear: the upper row; cubic: the second of
// four; Lanczos: the third of six), a multiple of srcStep, which may be negative. Column offsets:
// per destination column the element offset of the first element of the matching source pixel.
// Weights: per destination row and column, one fraction (linear, the weight of the lower row or
// right pixel, used as a + (b - a) x f), four (cubic, taps -1 .. +2) or six (Lanczos, taps
// -2 .. +3) doubles. Work rows hold one filtered source row: one double per destination column
// for one channel, three per pixel for three channels (also of 4-element pixels), four for four;
// the SSE2 kernels need them on 16-byte boundaries. The three-channel kernels take pixels of
// pixelStride (3 or 4) elements and never touch a fourth element; the three-of-four vertical
// kernels write elements 0 to 2 of 4-element destination pixels. A width or count of 0 or less
// writes nothing. Nothing is checked and nothing kept: any thread may run them on buffers of its
// own.

// Drivers: the ring of 2, 4 or 6 work rows of the interior passes (ResizeRowRing.h), a source row
// filtered once while consecutive destination rows use it. The Ch3Or4 drivers filter with the
// three-channel kernel when channels is 3, else with the four-channel one, and blend
// width x channels elements when pixelStride equals channels, else width three-of-four pixels.
void ResizeInteriorLinearF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const double* rowFractions, const double* colFractions,
                                double* workRowA, double* workRowB);
void ResizeInteriorLinearF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                   std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                   const std::int32_t* colOffsets, const double* rowFractions,
                                   const double* colFractions, double* workRowA, double* workRowB,
                                   std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const double* rowFractions,
                                     const double* colFractions, double* workRowA, double* workRowB);
void ResizeInteriorLinearF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const double* rowFractions,
                                        const double* colFractions, double* workRowA, double* workRowB,
                                        std::int32_t pixelStride, std::int32_t channels);

void ResizeInteriorCubicF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                               double* workRow0, double* workRow1, double* workRow2, double* workRow3);
void ResizeInteriorCubicF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                  double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                  std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                    double* workRow0, double* workRow1, double* workRow2, double* workRow3);
void ResizeInteriorCubicF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                       const std::int32_t* colOffsets, const double* rowWeights,
                                       const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                       double* workRow3, std::int32_t pixelStride, std::int32_t channels);

void ResizeInteriorLanczosF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                 double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                 double* workRow4, double* workRow5);
void ResizeInteriorLanczosF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                    double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                    double* workRow4, double* workRow5, std::int32_t pixelStride,
                                    std::int32_t channels);
void ResizeInteriorLanczosF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                      const std::int32_t* colOffsets, const double* rowWeights,
                                      const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                      double* workRow3, double* workRow4, double* workRow5);
void ResizeInteriorLanczosF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                         const std::int32_t* colOffsets, const double* rowWeights,
                                         const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                         double* workRow3, double* workRow4, double* workRow5, std::int32_t pixelStride,
                                         std::int32_t channels);

// Linear row kernels: work = a + (b - a) x f with a at the column offset and b one pixel further
// (one element for one channel); blends u + (l - u) x f.
void InterpolateRowLinearF64Ch1(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const double* colFractions, double* work);
void InterpolateRowLinearF64Ch3(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const double* colFractions, double* work);
void InterpolateRowLinearF64Ch4(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const double* colFractions, double* work);
void BlendRowsLinearF64(double* dstRow, std::int32_t count, double f, const double* upper, const double* lower);
void BlendRowsLinearF64Ch3Of4(double* dstRow, std::int32_t width, double f, const double* upper, const double* lower);
void InterpolateRowLinearF64Ch1Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const double* colFractions, double* work);
void InterpolateRowLinearF64Ch3Plain(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const double* colFractions, double* work);
void InterpolateRowLinearF64Ch4Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const double* colFractions, double* work);
void BlendRowsLinearF64Plain(double* dstRow, std::int32_t count, double f, const double* upper, const double* lower);
void BlendRowsLinearF64Ch3Of4Plain(double* dstRow, std::int32_t width, double f, const double* upper,
                                   const double* lower);

// Cubic row kernels, products t_k = w_k x tap_k. Sums ((t0 + t1) + t2) + t3, except the SSE2
// one-channel horizontal kernel, (t0 + t2) + (t1 + t3), and the SSE2 all-element blend,
// (u0 + u1) + (u2 + u3).
void InterpolateRowCubicWeightedF64Ch1(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                       const double* colWeights, double* work);
void InterpolateRowCubicWeightedF64Ch3(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                       const std::int32_t* colOffsets, const double* colWeights, double* work);
void InterpolateRowCubicWeightedF64Ch4(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                       const double* colWeights, double* work);
void BlendRowsCubicWeightedF64(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                               const double* r1, const double* r2, const double* r3);
void BlendRowsCubicWeightedF64Ch3Of4(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                                     const double* r1, const double* r2, const double* r3);
void InterpolateRowCubicWeightedF64Ch1Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const double* colWeights, double* work);
void InterpolateRowCubicWeightedF64Ch3Plain(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const double* colWeights, double* work);
void InterpolateRowCubicWeightedF64Ch4Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const double* colWeights, double* work);
void BlendRowsCubicWeightedF64Plain(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                                    const double* r1, const double* r2, const double* r3);
void BlendRowsCubicWeightedF64Ch3Of4Plain(double* dstRow, std::int32_t width, const double* rowWeights,
                                          const double* r0, const double* r1, const double* r2, const double* r3);

// Lanczos row kernels (the width last in the horizontal ones). Sums in tap order
// ((((t0 + t1) + t2) + t3) + t4) + t5, except the SSE2 one-channel horizontal kernel,
// ((t0 + t2) + t4) + ((t1 + t3) + t5), and the SSE2 all-element blend,
// ((u0 + u1) + (u2 + u3)) + (u4 + u5).
void InterpolateRowLanczosF64Ch1(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                 double* work, std::int32_t width);
void InterpolateRowLanczosF64Ch3(const double* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const double* colWeights, double* work, std::int32_t width);
void InterpolateRowLanczosF64Ch4(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                 double* work, std::int32_t width);
void BlendRowsLanczosF64(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                         const double* r1, const double* r2, const double* r3, const double* r4, const double* r5);
void BlendRowsLanczosF64Ch3Of4(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                               const double* r1, const double* r2, const double* r3, const double* r4,
                               const double* r5);
void InterpolateRowLanczosF64Ch1Plain(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                      double* work, std::int32_t width);
void InterpolateRowLanczosF64Ch3Plain(const double* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                      const double* colWeights, double* work, std::int32_t width);
void InterpolateRowLanczosF64Ch4Plain(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                      double* work, std::int32_t width);
void BlendRowsLanczosF64Plain(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                              const double* r1, const double* r2, const double* r3, const double* r4, const double* r5);
void BlendRowsLanczosF64Ch3Of4Plain(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                                    const double* r1, const double* r2, const double* r3, const double* r4,
                                    const double* r5);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The Newton-form cubic interior passes in scalar double precision: the twins of the kernels of
// ResizeInteriorCubicNewton.h with the same arguments, the same fraction tables and the same
// steps, whose results can differ from theirs in the last bits. From a fraction t (a float):
// a = 1 + t, h = (0.5 t) a, g = ((t - 1) h) / 3, all in double precision, and with D1 = p1 - p0:
//   horizontal:         D2 = (p2 - p1) - D1, D3 = (p3 - ((p2 - p1) + p2)) - D2,
//                       v = ((p0 + a D1) + h D2) + g D3;
//   vertical, all:      D2 = (p2 - p1) - D1, D3 = (((p3 - p2) - p2) + p1) - D2,
//                       v = ((p0 + a D1) + h D2) + g D3;
//   vertical, 3 of 4:   D2 = (p2 - D1) - p1, D3 = (((p3 - D2) - p2) - p2) + p1,
//                       v = ((a D1 + h D2) + p0) + g D3.
// The one-channel horizontal passes round the p2 - p1 inside D3 to float (D2 keeps it exact),
// which changes nothing for integer samples. The vertical passes round a, h and g to float once
// per call, except the float all-element one, which keeps them in double precision. Work values
// and float results are rounded to float once, when stored; 8- and 16-bit results get + 0.5000001
// and are truncated toward zero, then saturated (a value that is NaN or outside 32 bits gives 0).
// Every value of a row takes the same path, whatever its position. The three-channel horizontal
// passes read pixels pixelStride elements apart, whatever the stride. No alignment is needed
// anywhere; a width or count of 0 or less writes nothing. Nothing is checked and nothing kept:
// any thread may run them on buffers of its own.
//
// Drivers: the arguments of ResizeInteriorCubicNewton.h's, running its steps
// (ResizeInteriorDrivers.h) with these row kernels.
void InterpolateRowCubicU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colFractions, float* out);
void InterpolateRowCubicU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowCubicNewtonU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                         const float* colFractions, float* out);
void BlendRowsCubicNewtonU8Plain(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                 const float* r2, const float* r3);
void BlendRowsCubicNewtonU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, float t, const float* r0,
                                       const float* r1, const float* r2, const float* r3);
void InterpolateRowCubicU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                    const float* colFractions, float* out);
void InterpolateRowCubicU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                    const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowCubicNewtonU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* out);
void BlendRowsCubicNewtonU16Plain(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3);
void BlendRowsCubicNewtonU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, float t, const float* r0,
                                        const float* r1, const float* r2, const float* r3);
void InterpolateRowCubicF32Ch4Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                    const float* colFractions, float* out);
void InterpolateRowCubicF32Ch3Plain(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                    const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowCubicNewtonF32Ch1Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                          const float* colFractions, float* out);
void BlendRowsCubicNewtonF32Plain(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3);
void BlendRowsCubicNewtonF32Ch3Of4Plain(float* dstRow, std::int32_t width, float t, const float* r0, const float* r1,
                                        const float* r2, const float* r3);

void ResizeInteriorCubicNewtonU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                            std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                            const float* rowFractions, const float* colFractions, float* workRow0,
                                            float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                            std::int32_t channels);
void ResizeInteriorCubicNewtonU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const float* rowFractions, const float* colFractions, float* workRow0,
                                             float* workRow1, float* workRow2, float* workRow3,
                                             std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicNewtonF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowFractions,
                                             const float* colFractions, float* workRow0, float* workRow1,
                                             float* workRow2, float* workRow3, std::int32_t pixelStride,
                                             std::int32_t channels);
void ResizeInteriorCubicNewtonU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowFractions, const float* colFractions, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3);
void ResizeInteriorCubicNewtonU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                          std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                          const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                          const float* rowFractions, const float* colFractions, float* workRow0,
                                          float* workRow1, float* workRow2, float* workRow3);
void ResizeInteriorCubicNewtonF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                          std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                          const std::int32_t* colOffsets, const float* rowFractions,
                                          const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                          float* workRow3);
} // namespace Quillmark::Imaging

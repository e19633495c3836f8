#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The Newton-form cubic interior passes: the four-point Lagrange cubic through the samples at -1,
// 0, 1 and 2, evaluated from one fraction t per destination column and per destination row in
// Newton's forward-difference form (CubicRowKernels.h), in single precision with
// a = t + 1, h = (t x 0.5) x a, D1 = Q1 - Q0, D2 = (Q2 - Q1) - D1 and, by form:
//   block (four values at a time; CubicRowKernels.h, and the float kernels below):
//     g = ((t - 1) x 0.33333331) x h, in InterpolateRowCubicF32Ch1 (t - 1) x (h x 0.33333331);
//     D3 = ((Q3 - Q2) - Q2) + (Q1 - D2) horizontally, (Q3 - D2) + ((Q1 - Q2) - Q2) vertically;
//     v = (Q0 + a x D1) + (h x D2 + g x D3); integers trunc(v + 0.50000012) in single precision;
//   remainder (the last count mod 4 values of a whole-row kernel, one at a time):
//     g = ((t - 1) x h) / 3;
//     D3 = (Q3 - ((Q2 - Q1) + Q2)) - D2 horizontally, (((Q3 - Q2) - Q2) + Q1) - D2 vertically;
//     v = ((Q0 + a x D1) + h x D2) + g x D3; integers trunc(double(v) + 0.5000001);
//   float three of four (BlendRowsCubicNewtonF32Ch3Of4, every value): g as the remainder,
//     D2 = (Q2 - D1) - Q1, D3 = (((Q3 - D2) - Q2) - Q2) + Q1, v = ((a x D1 + h x D2) + Q0) + g x D3.
// Integer results are clamped to the destination range; a value the block conversion cannot
// represent (NaN, beyond 32 bits) ends at 0, the remainder's NaN at 0 and its large values at the
// upper bound. So a value within a few units of a half may round differently in a block and in
// the remainder.
//
// Drivers: the arguments of the core's cubic passes with one float fraction per destination row
// and column (the column fractions of the one-channel drivers on a 16-byte boundary) in place of
// four weights: rowOffsets the offset of source row y (taps y - 1 .. y + 2), colOffsets the first
// element of source pixel x (taps x - 1 .. x + 2), all taps inside the source; srcStep may be
// negative or zero. Four float work rows on 16-byte boundaries, each holding one filtered row: one
// value per destination column, or three (channels 3) or four (channels 4) per pixel. The ring of
// ResizeRowRing.h filters each source row once while the offsets move one way; of the work rows
// that leave the window, the one at its top takes the farthest new row. The Ch3Or4 drivers filter
// with the three-channel kernel when channels is 3, else the four-channel one, and blend
// width x channels values when pixelStride equals channels, else width three-of-four pixels
// (element 3 kept). Nothing is checked and nothing kept: any thread may run them on buffers of its
// own.
void ResizeInteriorCubicNewtonU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowFractions, const float* colFractions, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels);
void ResizeInteriorCubicNewtonU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowFractions, const float* colFractions, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                        std::int32_t channels);
void ResizeInteriorCubicNewtonF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowFractions,
                                        const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                        float* workRow3, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicNewtonU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowFractions, const float* colFractions, float* workRow0,
                                    float* workRow1, float* workRow2, float* workRow3);
void ResizeInteriorCubicNewtonU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowFractions, const float* colFractions, float* workRow0,
                                     float* workRow1, float* workRow2, float* workRow3);
void ResizeInteriorCubicNewtonF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const float* rowFractions,
                                     const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                     float* workRow3);

// Whole-row kernels: the block form for the first count - count mod 4 values (when at least 4),
// the remainder form for the rest. Horizontal: one float per destination column.
void InterpolateRowCubicNewtonU8Ch1(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const float* colFractions, float* work);
void InterpolateRowCubicNewtonU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work);
void InterpolateRowCubicNewtonF32Ch1(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work);
// Vertical, from the work rows of the source rows y - 1 .. y + 2: count elements; the
// three-of-four kernels take count in destination pixels and write elements 0 to 2 of each from
// three work values, the 8- and 16-bit ones as 3 x count values in blocks and remainder.
void BlendRowsCubicNewtonU8(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                            const float* r2, const float* r3);
void BlendRowsCubicNewtonU16(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3);
void BlendRowsCubicNewtonF32(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3);
void BlendRowsCubicNewtonU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3);
void BlendRowsCubicNewtonU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                   const float* r2, const float* r3);
void BlendRowsCubicNewtonF32Ch3Of4(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                   const float* r2, const float* r3);

// The float block kernels: count a positive multiple of 4; the four taps of a column read
// unaligned, the fractions four at a time from a 16-byte boundary, the work row aligned; the
// destination of the blend of any alignment.
void InterpolateRowCubicF32Ch1(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work);
void BlendRowsCubicF32(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1, const float* r2,
                       const float* r3);

} // namespace Quillmark::Imaging

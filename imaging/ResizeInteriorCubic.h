#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a resize in one of the four cubic modes: the destination pixels whose 4 x 4
// source samples, rows and columns floor(p) - 1 .. floor(p) + 2, all lie inside the source. A
// source row is filtered once into a float work row with each column's four taps; four work rows
// are blended into a destination row with the row's four taps. All in single precision with the
// pairings given below; integer results are rounded to nearest with ties to even, whatever
// rounding mode the calling thread has set, and saturated; floats are stored as computed. Taps
// and work rows start on 16-byte boundaries. Nothing is checked and nothing kept: any thread may
// run them on buffers of its own.

// The interior block of width x height pixels from its first pixel dst: rowOffsets, colOffsets
// (elements from src, the source origin: floor(p) x srcStep, floor(p) x pixelStride) and the
// taps (four per row and per column) are those of the block's own rows and columns; srcStep may
// be negative or zero. The four work rows are distinct; each source row is filtered once while
// consecutive destination rows need it. The interleaved passes take 3 channels of pixels
// pixelStride (3 or 4) elements apart, whose fourth element they never touch, or 4 channels of
// 4-element pixels; the one-channel passes ignore pixelStride and channels.

void ResizeInteriorCubicU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                                 float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                 std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                  const float* colTaps, float* workRow0, float* workRow1, float* workRow2,
                                  float* workRow3, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                                  float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                  std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                  const float* colTaps, float* workRow0, float* workRow1, float* workRow2,
                                  float* workRow3, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                              float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                              std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels);

// Horizontal passes into a work row, for each column j with offset o and taps w0 .. w3: one
// channel takes the elements at o - 1 .. o + 2, summed (s0 w0 + s1 w1) + (s2 w2 + s3 w3) in the
// groups of four columns from the row's start and (s0 w0 + s2 w2) + (s1 w1 + s3 w3) in the last
// width mod 4 columns; three and four channels take the pixels q0 .. q3 from o - stride on,
// (q0 w0 + q3 w3) + (q1 w1 + q2 w2) per channel, three floats per pixel (channels 0 to 2 of pixels
// pixelStride elements apart, those of 3 elements read no further than their own three) or four.
void InterpolateRowCubicTapsU8Ch1(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                  const float* colTaps, float* out);
void InterpolateRowCubicTapsU8Ch3(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                  const std::int32_t* colOffsets, const float* colTaps, float* out);
void InterpolateRowCubicTapsU8Ch4(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                  const float* colTaps, float* out);
void InterpolateRowCubicTapsU16Ch1(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);
void InterpolateRowCubicTapsU16Ch3(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out);
void InterpolateRowCubicTapsU16Ch4(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);
void InterpolateRowCubicTapsF32Ch1(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);
void InterpolateRowCubicTapsF32Ch3(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out);
void InterpolateRowCubicTapsF32Ch4(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);
void InterpolateRowCubicTapsS16Ch1(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);
void InterpolateRowCubicTapsS16Ch3(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out);
void InterpolateRowCubicTapsS16Ch4(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out);

// Vertical passes: (a w0 + b w1) + (c w2 + d w3) of the work rows a .. d with the destination
// row's taps, for count consecutive elements, or for elements 0 to 2 of count 4-element pixels
// from three values each, element 3 never touched.
void BlendRowsCubicTapsU8(std::uint8_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                          const float* c, const float* d);
void BlendRowsCubicTapsU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                const float* b, const float* c, const float* d);
void BlendRowsCubicTapsU16(std::uint16_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d);
void BlendRowsCubicTapsU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                 const float* b, const float* c, const float* d);
void BlendRowsCubicTapsF32(float* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d);
void BlendRowsCubicTapsF32Ch3Of4(float* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                                 const float* c, const float* d);
void BlendRowsCubicTapsS16(std::int16_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d);
void BlendRowsCubicTapsS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                 const float* b, const float* c, const float* d);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The Lanczos-3 filter of the resize: the weights of the six source taps of every destination
// column and row, the horizontal kernels that filter one source row into a float work row, and
// the vertical kernels that blend six work rows into a destination row. All arithmetic is single
// precision in a fixed order, so every code line and compiler gives the same bits. Nothing is
// checked and nothing kept: any thread may run them on buffers of its own; the window table is
// read-only.

// L(k / 100) for k = 0 .. 300, L(x) = sinc(x) sinc(x / 3), zero at 1, 2 and 3, then one more
// zero that the interpolation at distance 3 reads.
inline constexpr int kLanczosWindowEntries = 302;
extern const float LanczosWindowTable[kLanczosWindowEntries];

// For each of count (at least 1) fractions t = p - floor(p) writes six weights, those of the
// taps floor(p) - 2 .. floor(p) + 3: the window interpolated linearly at the distance
// |k - 2 - t| (at most 3), divided by the sum of the six (added as v0, v1, v3, v2, v4, v5).
void BuildLanczosWeights(const float* fractions, std::int32_t count, float* records, const float* windowTable);

// Horizontal kernels: for each of width (at least 1) columns, with element offset o of its tap
// floor(p) and weights w, the six products w[k] x s[o + (k - 2) x stride + c] added as
// ((p0 + p1) + (p2 + p3)) + (p4 + p5). One float per column for one channel, three for three
// channels (channels 0 to 2 of pixels pixelStride elements apart; pixels of 3 elements are read
// no further than their own three), four for four channels. Integer elements convert exactly.
void InterpolateRowLanczosU8Ch1(const std::uint8_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                float* out, std::int32_t width);
void InterpolateRowLanczosU16Ch1(const std::uint16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);
void InterpolateRowLanczosS16Ch1(const std::int16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);
void InterpolateRowLanczosF32Ch1(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);

void InterpolateRowLanczosU8Ch3(const std::uint8_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosU16Ch3(const std::uint16_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosS16Ch3(const std::int16_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosF32Ch3(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width);

void InterpolateRowLanczosU8Ch4(const std::uint8_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                float* out, std::int32_t width);
void InterpolateRowLanczosU16Ch4(const std::uint16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);
void InterpolateRowLanczosS16Ch4(const std::int16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);
void InterpolateRowLanczosF32Ch4(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width);

// Vertical kernels: v = (((((0 + r0 w0) + r1 w1) + r2 w2) + r3 w3) + r4 w4) + r5 w5 from the six
// work rows in source-row order and the destination row's weights. Integers take
// trunc(v + 0.5000001) in single precision (16-bit signed: v - 0.5000001 below zero), saturated;
// floats take v. The all-element kernels write count consecutive elements; the three-of-four
// kernels write elements 0 to 2 of count 4-element pixels from three work-row values per pixel
// and never touch element 3.
void BlendRowsLanczosU8(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                        const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosU16(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                         const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosS16(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                         const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosF32(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0, const float* r1,
                         const float* r2, const float* r3, const float* r4, const float* r5);

void BlendRowsLanczosU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosF32Ch3Of4(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);

} // namespace Quillmark::Imaging

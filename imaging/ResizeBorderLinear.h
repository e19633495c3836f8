#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The border of a linear resize: the destination pixels whose 2 x 2 source neighbourhood would
// leave the source. The top band (topRows0 rows, all columns) interpolates source row 0
// horizontally and the bottom band (bottomRows1 rows) the last source row; the left band
// (leftColumns0 columns of the rows between) interpolates source column 0 vertically and the
// right band (rightColumns1 columns) the last source column. Taps left of column 0 or right of
// the last one are both taken on that edge column, so corners copy the source corners.
//
// dst is the first pixel of the destination rectangle of width x height pixels; src the source
// origin; steps and offsets count elements (one offset per destination row and column of the
// rectangle: source row x srcStep, source column x pixelStride). 8-bit data takes Q14 weights
// (per column a pair 16384 - f, f; per row f) and rounds once, (a x w0 + b x w1 + 8192) >> 14;
// the others take fractions t and compute a + (b - a) x t in single precision, rounded by adding
// 0.5000001 (16-bit signed: half away from zero) and saturated, floats stored as they are.
// The interleaved passes write channels 0 to 2 of pixels pixelStride elements apart, or all four
// of 4-element pixels; the one-channel passes serve the planes of planar images as well. Nothing
// is checked and nothing kept: any thread may run them on buffers of its own.

void ResizeBorderLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const std::int16_t* rowWeights,
                                const std::int16_t* colWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t pixelStride,
                                std::int32_t channels);
void ResizeBorderLinearU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                             std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                             std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                             const std::int16_t* rowWeights, const std::int16_t* colWeights, std::int32_t topRows0,
                             std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1);

void ResizeBorderLinearU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                 std::int32_t rightColumns1, std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderLinearU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                              std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                              std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                              std::int32_t rightColumns1);

void ResizeBorderLinearS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                 std::int32_t rightColumns1, std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderLinearS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                              std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                              std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                              std::int32_t rightColumns1);

void ResizeBorderLinearF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                 std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* rowWeights, const float* colWeights, std::int32_t topRows0,
                                 std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                 std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderLinearF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowWeights,
                              const float* colWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                              std::int32_t leftColumns0, std::int32_t rightColumns1);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The border of a Lanczos-3 resize: every destination pixel of the width x height rectangle
// outside the interior rows topRows2 .. height - bottomRows3 - 1 and columns leftColumns2 ..
// width - rightColumns3 - 1, from the 6 x 6 source taps around its position (floor(p) - 2 ..
// floor(p) + 3) with the tap indices clamped to the source. The counts are those of rows and
// columns whose source position lies below 0, 1 and 2 (topRows0 .. 2, leftColumns0 .. 2) or at
// or beyond the source size - 1, - 2 and - 3 (bottomRows1 .. 3, rightColumns1 .. 3); the source
// is at least 6 x 6 pixels.
//
// The regions go in order: the top band (all columns), the left and the right columns of the
// rows between, the bottom band. Each source row is filtered horizontally with the column's
// weights, then the filtered rows are weighted with the row's; where clamping makes taps
// coincide within a run of the top band or the side columns, the coinciding row or column is
// read once with the sum of their weights. All sums are single precision; integer results are
// rounded in double (v + 0.5000001 truncated, saturated; signed halves away from zero), floats
// stored as computed.
//
// src is the whole source's origin, dst the rectangle's first pixel; steps, row offsets (source
// row x srcStep) and column offsets (source column x pixelStride, or the column alone for one
// channel) count elements; srcStep may be negative or zero. Column weights come before row
// weights, six per column and per row. The interleaved passes take pixelStride and channels
// (3, 3), (4, 3) or (4, 4); with three channels of four elements the fourth is never touched.
// The one-channel passes serve the planes of planar images as well. Nothing is checked and
// nothing kept: any thread may run them on buffers of its own.
void ResizeBorderLanczosU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                 const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* colWeights, const float* rowWeights, std::int32_t topRows0,
                                 std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                 std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                 std::int32_t rightColumns2, std::int32_t topRows2, std::int32_t bottomRows3,
                                 std::int32_t leftColumns2, std::int32_t rightColumns3, std::int32_t pixelStride,
                                 std::int32_t channels);
void ResizeBorderLanczosU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderLanczosF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                  std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const float* colWeights, const float* rowWeights, std::int32_t topRows0,
                                  std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                  std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                  std::int32_t rightColumns2, std::int32_t topRows2, std::int32_t bottomRows3,
                                  std::int32_t leftColumns2, std::int32_t rightColumns3, std::int32_t pixelStride,
                                  std::int32_t channels);
void ResizeBorderLanczosS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderLanczosU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                              const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                              std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                              std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                              std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                              std::int32_t rightColumns3);
void ResizeBorderLanczosU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3);
void ResizeBorderLanczosF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3);
void ResizeBorderLanczosS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3);

} // namespace Quillmark::Imaging

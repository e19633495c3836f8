#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The border of a resize in one of the four cubic modes: every destination pixel of the width x
// height rectangle outside the interior rows topRows1 .. height - bottomRows2 - 1 and columns
// leftColumns1 .. width - rightColumns2 - 1, from the 4 x 4 source taps around its position
// (floor(p) - 1 .. floor(p) + 2) with the tap indices clamped to the source. The counts are those
// of rows and columns whose source position lies below 0 and 1 (topRows0, topRows1, leftColumns0,
// leftColumns1) or at or beyond the source size - 1 and - 2 (bottomRows1, bottomRows2,
// rightColumns1, rightColumns2); the source is at least 4 x 4 pixels.
//
// The regions go in order: the top band (all columns), the left and the right columns of the
// rows between, the bottom band. Each source row is filtered horizontally with the column's taps,
// then the filtered rows are weighted with the row's, all in single precision; in the top band
// the taps of the rows clamped onto row 0 are added first, in the side columns those of the
// columns clamped onto the edge column, while the bottom band and the columns of both bands keep
// every tap with its own weight. Integer results are rounded in double (v + 0.5000001 truncated,
// saturated; signed halves away from zero), floats stored as computed; so a border pixel may be
// one unit off what the interior's rounding to even gives at a half.
//
// src is the whole source's origin, dst the rectangle's first pixel; steps, row offsets (source
// row x srcStep) and column offsets (source column x pixelStride, or the column alone for one
// channel) count elements; srcStep may be negative or zero. Row taps come before column taps,
// four per row and per column. The interleaved passes take pixelStride and channels (3, 3),
// (4, 3) or (4, 4); with three channels of four elements the fourth is never touched. The
// one-channel passes serve the planes of planar images as well. Nothing is checked and nothing
// kept: any thread may run them on buffers of its own.
void ResizeBorderCubicU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                               const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderCubicU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                const float* rowTaps, const float* colTaps, std::int32_t topRows0,
                                std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                std::int32_t rightColumns2, std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderCubicF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                                std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                                std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderCubicS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                                std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                                std::int32_t pixelStride, std::int32_t channels);
void ResizeBorderCubicU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                            std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                            const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                            std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                            std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2);
void ResizeBorderCubicU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2);
void ResizeBorderCubicF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2);
void ResizeBorderCubicS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2);

} // namespace Quillmark::Imaging

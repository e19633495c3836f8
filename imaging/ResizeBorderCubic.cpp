/*
 * Fills those destination pixels of a resize with four taps per axis whose taps reach past the
 * source edge, for four element types, each with a multi-channel and a single-channel entry. The
 * entries forward to one template, which regroups the flat list of edge counts into a pair per
 * side and lets ClampedBorder walk the top band, the left columns, the right columns and the
 * bottom band. Pixels outside those regions are left untouched, so the interior has to be written
 * separately. Offsets, weights and counts are used as given and must describe the same rectangle.
 */
#include "imaging/ResizeBorderCubic.h"

#include "imaging/ResizeBorderClamped.h"

namespace Quillmark::Imaging {

namespace {

// Both steps and the entries of rowOffsets and colOffsets count elements, not bytes, because they
// are added to typed pointers. A column offset is divided by pixelStride to get its source column:
// with stride 4, offset 12 is column 3, whose taps are columns 2 to 5. Each weight table holds
// four consecutive floats per destination row or column. The source needs at least three rows and
// columns when the runs at position 0 or size - 2 hold pixels, since the merged taps reach index 2
// from the start and size - 3 from the end without another clamp.
template <class Element>
void BorderCubic(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcWidth,
                 std::int32_t srcHeight, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                 const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps, std::int32_t topRows0,
                 std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                 std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                 std::int32_t pixelStride, std::int32_t channels)
{
    // Four taps give two runs per side, which is why each side below takes exactly two counts. The
    // object only borrows the pointers and tables, so building one per call costs no allocation.
    const ClampedBorder<Element, 4> border(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets,
                                           colOffsets, rowTaps, colTaps, pixelStride, channels);
    // Each pair is cumulative with the outermost run first, so the second count includes the first
    // and must not be smaller. With topRows0 = 2 and topRows1 = 5, rows 0 and 1 take floor
    // position -1: three weights merge onto source row 0 and the fourth reads row 1. Rows 2 to 4
    // take position 0 and merge two weights. On the end sides the first count covers positions
    // from size - 1 and the second those from size - 2. Equal counts leave the inner run empty,
    // and two zeros drop the side.
    border.Run({topRows0, topRows1}, {bottomRows1, bottomRows2}, {leftColumns0, leftColumns1},
               {rightColumns1, rightColumns2});
}

} // namespace

// The stride and the channel count are separate so that 4-element pixels can be filtered as three
// channels: with pixelStride 4 and channels 3, element 3 is neither read nor written.
void ResizeBorderCubicU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                               const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t pixelStride, std::int32_t channels)
{
    // The eight counts share one type and are interleaved by side, outer counts before inclusive
    // ones, so a swapped pair still compiles but assigns pixels to the wrong run.
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, pixelStride, channels);
}

// For 16-bit samples a row of 1024 bytes is a step of 512. Each sample converts to float exactly,
// so rounding starts only with the weighting.
void ResizeBorderCubicU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                const float* rowTaps, const float* colTaps, std::int32_t topRows0,
                                std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                std::int32_t rightColumns2, std::int32_t pixelStride, std::int32_t channels)
{
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, pixelStride, channels);
}

// With float samples a NaN under any tap reaches the result even when its weight is 0, because
// each tap is multiplied and added without a test.
void ResizeBorderCubicF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                                std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                                std::int32_t pixelStride, std::int32_t channels)
{
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, pixelStride, channels);
}

// Samples keep their sign when converted to float, so negative values are filtered with the same
// arithmetic as positive ones.
void ResizeBorderCubicS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                                std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                                std::int32_t pixelStride, std::int32_t channels)
{
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, pixelStride, channels);
}

// Single-channel pixels are adjacent elements, so colOffsets holds plain source column numbers
// here, and the channel loop runs once per pixel.
void ResizeBorderCubicU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                            std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                            const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                            std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                            std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2)
{
    // Stride 1 and one channel are fixed here; a larger stride would divide the column offsets
    // wrongly and space the output pixels apart.
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, 1, 1);
}

void ResizeBorderCubicU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2)
{
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, 1, 1);
}

// Merged weights are summed before they multiply a sample, so the last bits can differ from those
// of separately weighted taps; the bottom band keeps its taps separate.
void ResizeBorderCubicF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2)
{
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, 1, 1);
}

void ResizeBorderCubicS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                             const float* colTaps, std::int32_t topRows0, std::int32_t bottomRows1,
                             std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                             std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2)
{
    // As an example of the last run, with 10 source rows a destination row at position 9 reads row
    // 8 once and row 9 three times, each with its own weight.
    BorderCubic(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, rowTaps,
                colTaps, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                rightColumns2, 1, 1);
}

} // namespace Quillmark::Imaging

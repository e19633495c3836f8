/*
 * Fills the border of a resize with six taps per axis, for four element types, each in an
 * interleaved and a one-channel form. The eight entry points only forward: the element type is
 * deduced from the pointers, and the one-channel forms supply 1 for both pixel stride and channel
 * count. They meet in one template, which puts the weight tables into the order the clamped border
 * class takes, regroups the twelve counts by side and runs the class once. Clamping and filtering
 * happen in that class, so what is decided here is the order of the arguments.
 */
#include "imaging/ResizeBorderLanczos.h"

#include "imaging/ResizeBorderClamped.h"

namespace Quillmark::Imaging {

namespace {

// Builds a ClampedBorder on the stack for one pass and runs it at once. The parameters keep the
// order of the public functions: column weights before row weights, and the counts interleaved by
// side, level after level. The two weight tables share one pointer type and the counts are all
// 32-bit integers, so the compiler cannot catch a swapped pair.
template <class Element>
void BorderLanczos(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcWidth,
                   std::int32_t srcHeight, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                   const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                   std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                   std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                   std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                   std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                   std::int32_t pixelStride, std::int32_t channels)
{
    // 6 is the number of taps per axis. At position 1.4 they are rows or columns -1 .. 4, clamped
    // to 0, 0, 1, 2, 3, 4. The constructor takes the row weights first, the reverse of this
    // function's own order, hence the swap; passing them straight through would compile and filter
    // each axis with the other's weights.
    const ClampedBorder<Element, 6> border(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets,
                                           colOffsets, rowWeights, colWeights, pixelStride, channels);
    // One list per side, from the outermost level inwards, with cumulative counts: a position
    // below 0 is also below 1 and 2. First rows at -0.4, 0.2, 0.8, 1.4 and 2.0 give the top list
    // {1, 3, 4}. There are three levels because six taps can pass an edge by one place, by two, or
    // by three and more.
    border.Run({topRows0, topRows1, topRows2}, {bottomRows1, bottomRows2, bottomRows3},
               {leftColumns0, leftColumns1, leftColumns2}, {rightColumns1, rightColumns2, rightColumns3});
}

} // namespace

// Here an element is one byte, so steps and offsets equal byte distances, which does not hold for
// the wider types. A row of 100 three-element pixels without padding has a step of 300.
void ResizeBorderLanczosU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                                 const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* colWeights, const float* rowWeights, std::int32_t topRows0,
                                 std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                 std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                 std::int32_t rightColumns2, std::int32_t topRows2, std::int32_t bottomRows3,
                                 std::int32_t leftColumns2, std::int32_t rightColumns3, std::int32_t pixelStride,
                                 std::int32_t channels)
{
    // Both pointers take part in deducing the element type, so a source and a destination of
    // different types do not compile.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

// A pitch known in bytes has to be halved before it is passed as a step: 1200 bytes are 600
// elements.
void ResizeBorderLanczosU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    // Pixel stride and channel count pass through as the last two arguments. With (4, 3), source
    // column 7 has offset 28, and its elements 28, 29 and 30 take part.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

// Lanczos weights can be negative, so a result can fall outside the range of its taps. The integer
// forms saturate such values, while here they reach the destination as they are.
void ResizeBorderLanczosF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                  std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const float* colWeights, const float* rowWeights, std::int32_t topRows0,
                                  std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                  std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                  std::int32_t rightColumns2, std::int32_t topRows2, std::int32_t bottomRows3,
                                  std::int32_t leftColumns2, std::int32_t rightColumns3, std::int32_t pixelStride,
                                  std::int32_t channels)
{
    // The counts still go in the public order: level 0 of top and left with level 1 of bottom and
    // right, then the next level of each. The template alone regroups them.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

// The signed type brings the rounding of halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
void ResizeBorderLanczosS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    // The pointers must stay signed. Casting them to share the unsigned 16-bit instance would read
    // -1 as 65535 and saturate negative results to 0.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

// Column offsets are plain column numbers here, so column 7 has offset 7. A planar image takes one
// call per plane, and planes of equal size and step can share the offsets, weights and counts.
void ResizeBorderLanczosU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                              const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                              std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                              std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                              std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                              std::int32_t rightColumns3)
{
    // The closing 1, 1 are pixel stride and channel count. Offsets already scaled for interleaved
    // pixels would pick the wrong columns.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, 1, 1);
}

// The counts belong to the destination rectangle and not to the whole image: a rectangle whose
// columns all have source positions of 2 or more has three left counts of 0.
void ResizeBorderLanczosU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3)
{
    // The weights are single precision for each element type, so tables built for one type serve
    // the others.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, 1, 1);
}

// The weight tables are sized by the destination rectangle: a width of 50 needs 300 column
// weights, a height of 20 needs 120 row weights.
void ResizeBorderLanczosF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3)
{
    // Offsets go rows first, weights columns first. Both pairs have matching types, so only this
    // order keeps them apart.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, 1, 1);
}

// With a negative srcStep, src still points at source row 0 and the row offsets fall: a step of
// -640 gives row 3 the offset -1920.
void ResizeBorderLanczosS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* colWeights,
                               const float* rowWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                               std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t topRows1,
                               std::int32_t bottomRows2, std::int32_t leftColumns1, std::int32_t rightColumns2,
                               std::int32_t topRows2, std::int32_t bottomRows3, std::int32_t leftColumns2,
                               std::int32_t rightColumns3)
{
    // Uses the same std::int16_t instance as the interleaved signed form, so a change to the
    // template reaches both.
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, 1, 1);
}

} // namespace Quillmark::Imaging

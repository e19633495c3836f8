/*
 * Turns each source row into float work-row values by a six-tap horizontal filter and hands the
 * resize of the whole image to RunClampedDriver. A driver entry point packs its six work rows into
 * an array and calls RunClamped, which instantiates the shared driver with the ClampedKernels
 * table for the element type. The row functions named in that table pass through ClampedOne,
 * ClampedThree or ClampedFour to ClampedRow, which walks the columns once from left to right.
 * Columns with taps beyond the source are computed one by one with ClampedColumn, and the stretch
 * between them goes to an unclamped kernel in one call. The walk depends on non-decreasing column
 * offsets.
 */
#include "imaging/ResizeInteriorLanczosClamped.h"

#include <cstddef>

#include "imaging/CacheSize.h"
#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizeLanczosKernels.h"

namespace Quillmark::Imaging {

namespace {

// The nine cases of a clamped column, for channel c of the column's pixels: p(k) is pixel k's
// element as a float, w the six weights, W the source width. Every product and sum is rounded to
// single precision in the order written.
template <class Element>
struct ClampedColumn {
    const Element* row;
    // Distance between neighbouring pixels in elements, not bytes. It can exceed the number of
    // channels computed: 4 when three channels of four-element pixels are read.
    std::ptrdiff_t stride;
    const float* w;
    // The right-edge formulas count back from this pixel, so they need no knowledge of where the
    // column lies.
    std::int32_t lastPixel; // W - 1

    float p(std::ptrdiff_t k, int c) const
    {
        // The index is formed in ptrdiff_t and k may be negative, which is how pixels of the left
        // margin are reached: k = -2 with stride 3 reads from element -6. Conversion from 8 or 16
        // bits to float is exact, so rounding starts with the first product.
        return static_cast<float>(row[k * stride + c]);
    }

    // m = 0, x = 0.
    float LeftEdge(int c) const
    {
        // Taps -2 and -1 fall on pixel 0, so their weights join w[2] before the single
        // multiplication. With pixels 10, 20, 30, 40 and weights 0, -0.125, 0.625, 0.625, -0.125,
        // 0 the edge part is 0.5 x 10 = 5, the rest is 12.5 - 3.75 = 8.75, and the result is
        // 13.75. Multiplying each tap separately could change the last bits.
        return ((w[0] + w[1]) + w[2]) * p(0, c) + ((p(1, c) * w[3] + p(2, c) * w[4]) + p(3, c) * w[5]);
    }
    // m = 0, x = 1.
    float NextToLeftEdge(int c) const
    {
        // Here only tap -1 is missing; w[1] already belongs to pixel 0. The furthest read is pixel
        // 4, which is why a source without a left margin needs five pixels.
        return (w[0] + w[1]) * p(0, c) + (((p(1, c) * w[2] + p(2, c) * w[3]) + p(3, c) * w[4]) + p(4, c) * w[5]);
    }
    // m = 1, x = 0.
    float OneLeftOfEdge(int c) const
    {
        // The edge pixel is now -1, the one margin pixel that exists, and it takes the missing tap
        // -2 as well as its own. This is the NextToLeftEdge formula moved one pixel to the left.
        return (w[0] + w[1]) * p(-1, c) + (((p(0, c) * w[2] + p(1, c) * w[3]) + p(2, c) * w[4]) + p(3, c) * w[5]);
    }
    // x = W - 3; with margin 0 the last inside tap comes first.
    float ThirdFromRight(int c, bool marginZero) const
    {
        // Widened so that e - 4 and its product with the stride are computed in ptrdiff_t. The
        // value e - 4 may be negative: with one margin pixel and W = 4, e is 3 and the first tap
        // is pixel -1.
        const std::ptrdiff_t e = lastPixel;
        // Tap x + 2 is the last pixel itself and x + 3 is one beyond it. For W = 10 and x = 7 the
        // taps are 5 to 10, so w[4] and w[5] both apply to pixel 9.
        const float outside = (w[4] + w[5]) * p(e, c);
        // Both branches add the same four products and differ only in grouping, which matters
        // because float addition is not associative. Merging them could change the last bits of
        // one of the two cases.
        if (marginZero) {
            return outside + (((p(e - 1, c) * w[3] + p(e - 4, c) * w[0]) + p(e - 3, c) * w[1]) + p(e - 2, c) * w[2]);
        }
        return outside + (((p(e - 4, c) * w[0] + p(e - 3, c) * w[1]) + p(e - 2, c) * w[2]) + p(e - 1, c) * w[3]);
    }
    // x = W - 2; with margin 0 the last inside tap comes first.
    float SecondFromRight(int c, bool marginZero) const
    {
        const std::ptrdiff_t e = lastPixel;
        // Tap x + 1 is the last pixel, and x + 2 and x + 3 lie beyond it, so three weights share
        // one product. The two orders below again differ in rounding only.
        const float outside = ((w[3] + w[4]) + w[5]) * p(e, c);
        if (marginZero) {
            return outside + ((p(e - 1, c) * w[2] + p(e - 3, c) * w[0]) + p(e - 2, c) * w[1]);
        }
        return outside + ((p(e - 3, c) * w[0] + p(e - 2, c) * w[1]) + p(e - 1, c) * w[2]);
    }
    // x = W - 1.
    float RightEdge(int c) const
    {
        const std::ptrdiff_t e = lastPixel;
        // The column sits on the last pixel, so w[2] is its own weight and the next three are
        // clamped onto it. Only two real taps remain, and one order serves every margin. With W =
        // 1 they are pixels -2 and -1, so a margin of at least two is needed there.
        return (((w[2] + w[3]) + w[4]) + w[5]) * p(e, c) + (p(e - 2, c) * w[0] + p(e - 1, c) * w[1]);
    }
};

// The scan of one row: runs at the left edge, the inside run, runs at the right edge. inside(first,
// count) computes columns first .. first + count - 1 with the six-tap kernel.
template <class Element, int Values, class Inside>
void ClampedRow(const Element* srcRow, std::ptrdiff_t stride, const std::int32_t* colOffsets, const float* colWeights,
                float* work, std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth, Inside inside)
{
    std::int32_t j = 0;
    // Handles the consecutive columns that sit on one source pixel, given as its element offset,
    // and moves the shared j past them. If the current column sits elsewhere it does nothing, so a
    // pixel without columns needs no test. Enlarging can put many columns on one pixel, each with
    // weights of its own.
    const auto run = [&](std::int64_t offset, auto value) {
        for (; j < width && colOffsets[j] == offset; ++j) {
            // Weights are stored six to a column whatever the stride or channel count, so column 2
            // starts at weight 12.
            const ClampedColumn<Element> column{srcRow, stride, colWeights + 6 * static_cast<std::ptrdiff_t>(j),
                                                sourceWidth - 1};
            for (int c = 0; c < Values; ++c) {
                // Work values are packed by the channels computed, not by the source stride: with
                // Values 3 and stride 4, column 2 writes elements 6 to 8. They are stored
                // unclamped, so negative weights may leave them outside the range of the source
                // element.
                work[Values * static_cast<std::ptrdiff_t>(j) + c] = value(column, c);
            }
        }
    };
    // This choice also fixes the summation order at the right edge, so it is kept for the runs
    // after the inside call.
    const bool marginZero = leftMargin <= 0;
    if (marginZero) {
        run(0, [](const ClampedColumn<Element>& column, int c) { return column.LeftEdge(c); });
        // Must follow the run for pixel 0, since j only moves forward. After it, with no margin,
        // the remaining columns sit on pixel 2 or later and their first tap x - 2 exists.
        run(stride, [](const ClampedColumn<Element>& column, int c) { return column.NextToLeftEdge(c); });
    } else if (leftMargin == 1) {
        // One run is enough with a single margin pixel, as the first tap of pixel 1 is pixel -1.
        // With two or more, even pixel 0 has all its left taps and no left run is needed.
        run(0, [](const ClampedColumn<Element>& column, int c) { return column.OneLeftOfEdge(c); });
    }
    // Offset of pixel W - 3, the first whose last tap x + 3 would be pixel W. It is computed in 64
    // bits and can be negative for very narrow sources: W = 1 gives -2 strides, which no column
    // matches, leaving just the run for the last pixel. With no margin and W = 5 it is pixel 2, so
    // the edge formulas cover all five pixels.
    const std::int64_t insideEnd = stride * (std::int64_t(sourceWidth) - 3);
    const std::int32_t first = j;
    // Only counts the inside columns; the kernel computes them together afterwards. The comparison
    // is strict because pixel W - 3 already has a tap outside.
    while (j < width && colOffsets[j] < insideEnd) {
        ++j;
    }
    // Skips the kernel when no column is inside, as with a width of 0. For W = 10, no margin,
    // stride 1 and offsets 0, 0, 1, 2, 4, 6, 7, 9, the left runs take three columns, the kernel is
    // called with first 3 and count 3, and the last two columns go to the pixel 7 and pixel 9
    // runs.
    if (j > first) {
        inside(first, j - first);
    }
    // The right runs go in rising pixel order to match the offsets. With stride 3 and W = 10 they
    // look for offsets 21, 24 and 27.
    run(insideEnd,
        [marginZero](const ClampedColumn<Element>& column, int c) { return column.ThirdFromRight(c, marginZero); });
    run(insideEnd + stride,
        [marginZero](const ClampedColumn<Element>& column, int c) { return column.SecondFromRight(c, marginZero); });
    run(insideEnd + 2 * stride, [](const ClampedColumn<Element>& column, int c) { return column.RightEdge(c); });
}

// Single-channel form: the stride is 1, so a column offset is the pixel index itself. The
// unclamped kernel is a template argument, fixed at compile time for each element type.
template <class Element, void (*Inside)(const Element*, const std::int32_t*, const float*, float*, std::int32_t)>
void ClampedOne(const Element* srcRow, const std::int32_t* colOffsets, const float* colWeights, float* work,
                std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRow<Element, 1>(srcRow, 1, colOffsets, colWeights, work, width, leftMargin, sourceWidth,
                           [&](std::int32_t first, std::int32_t count) {
                               // Offsets, weights and work all move on to the first inside column,
                               // but srcRow stays, because column offsets are measured from the
                               // start of the row.
                               Inside(srcRow, colOffsets + first, colWeights + 6 * std::ptrdiff_t(first), work + first,
                                      count);
                           });
}

// Four-channel form, with stride and channel count both 4 and therefore no stride parameter.
template <class Element, void (*Inside)(const Element*, const std::int32_t*, const float*, float*, std::int32_t)>
void ClampedFour(const Element* srcRow, const std::int32_t* colOffsets, const float* colWeights, float* work,
                 std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRow<Element, 4>(srcRow, 4, colOffsets, colWeights, work, width, leftMargin, sourceWidth,
                           [&](std::int32_t first, std::int32_t count) {
                               // Moving on by 4 floats per column is 16 bytes, so a work row that
                               // starts on a 16-byte boundary still gives the kernel an aligned
                               // pointer, whatever first is.
                               Inside(srcRow, colOffsets + first, colWeights + 6 * std::ptrdiff_t(first),
                                      work + 4 * std::ptrdiff_t(first), count);
                           });
}

// Three-channel form. The stride is a run-time value because the same code reads three-element
// pixels and the first three elements of four-element ones.
template <class Element,
          void (*Inside)(const Element*, std::int32_t, const std::int32_t*, const float*, float*, std::int32_t)>
void ClampedThree(const Element* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                  const float* colWeights, float* work, std::int32_t width, std::int32_t leftMargin,
                  std::int32_t sourceWidth)
{
    ClampedRow<Element, 3>(srcRow, pixelStride, colOffsets, colWeights, work, width, leftMargin, sourceWidth,
                           [&](std::int32_t first, std::int32_t count) {
                               // The kernel must get the same stride as the edge formulas, or the
                               // inside columns would read other pixels. The work pointer moves by
                               // 12 bytes per column, so it is in general not on a 16-byte
                               // boundary.
                               Inside(srcRow, pixelStride, colOffsets + first, colWeights + 6 * std::ptrdiff_t(first),
                                      work + 3 * std::ptrdiff_t(first), count);
                           });
}

// The kernels of one element type.
template <class Element>
struct ClampedKernels;

// The three specialisations use the same six member names so that one driver template can be
// instantiated with each; a renamed member has to change in all of them. The general template has
// no definition, so another element type does not compile.
template <>
struct ClampedKernels<std::uint8_t> {
    static constexpr auto One = &InterpolateRowLanczosClampedU8Ch1;
    // Unlike One and Four, this kernel takes the pixel stride as its second argument.
    static constexpr auto Three = &InterpolateRowLanczosClampedU8Ch3;
    static constexpr auto Four = &InterpolateRowLanczosClampedU8Ch4;
    static constexpr auto All = &BlendRowsLanczosU8;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU8Ch3Of4;
    // Shared by all three tables: work rows hold 32-bit floats whatever the element type of the
    // image, so one 32-bit copy suits every case.
    static constexpr auto Copy = &CopyInt32;
};

template <>
struct ClampedKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowLanczosClampedU16Ch1;
    static constexpr auto Three = &InterpolateRowLanczosClampedU16Ch3;
    static constexpr auto Four = &InterpolateRowLanczosClampedU16Ch4;
    static constexpr auto All = &BlendRowsLanczosU16;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU16Ch3Of4;
    static constexpr auto Copy = &CopyInt32;
};

template <>
struct ClampedKernels<float> {
    static constexpr auto One = &InterpolateRowLanczosClampedF32Ch1;
    static constexpr auto Three = &InterpolateRowLanczosClampedF32Ch3;
    static constexpr auto Four = &InterpolateRowLanczosClampedF32Ch4;
    static constexpr auto All = &BlendRowsLanczosF32;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosF32Ch3Of4;
    static constexpr auto Copy = &CopyInt32;
};

// Channels 0 marks one channel or a plane.
template <class Element>
void RunClamped(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                const float* rowWeights, const float* colWeights, float* const* workRows, std::int32_t leftMargin,
                std::int32_t topMargin, std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                std::int32_t pixelStride, std::int32_t channels)
{
    // Element is deduced from the image pointers and picks the kernel table at compile time. The
    // arguments go on unchanged, with srcStep and dstStep in the units the caller gave.
    RunClampedDriver<ClampedKernels<Element>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                              rowWeights, colWeights, workRows, leftMargin, topMargin, sourceWidth,
                                              sourceHeight, oneRowStep, pixelStride, channels);
}

} // namespace

PrimitiveStatus CopyInt32(const void* source, void* destination, std::int32_t count)
{
    // Pointers are tested before the count, so a null pointer with a count of 0 reports the null
    // pointer. On either failure nothing is copied.
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (count <= 0) {
        return kStatusBadSize;
    }
    // Widened before use in the product: 600,000,000 elements are 2,400,000,000 bytes, more than a
    // 32-bit signed integer can hold.
    CopyBytesCacheAware(source, destination, 4 * static_cast<std::size_t>(count));
    return kStatusOk;
}

// The nine row functions from here on only bind an element type and channel count to the matching
// unclamped kernel. That kernel must agree with ClampedColumn in weight layout and work-row
// packing, because both fill parts of the same work row.
void InterpolateRowLanczosClampedU8Ch1(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                       const float* colWeights, float* work, std::int32_t width,
                                       std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedOne<std::uint8_t, &InterpolateRowLanczosU8Ch1>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                          sourceWidth);
}

void InterpolateRowLanczosClampedU16Ch1(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedOne<std::uint16_t, &InterpolateRowLanczosU16Ch1>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                            sourceWidth);
}

void InterpolateRowLanczosClampedF32Ch1(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                        float* work, std::int32_t width, std::int32_t leftMargin,
                                        std::int32_t sourceWidth)
{
    ClampedOne<float, &InterpolateRowLanczosF32Ch1>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                    sourceWidth);
}

// The stride is passed through unchecked and serves both to locate pixels and to recognise the
// edge columns, so colOffsets must have been built with the same value.
void InterpolateRowLanczosClampedU8Ch3(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                       const std::int32_t* colOffsets, const float* colWeights, float* work,
                                       std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedThree<std::uint8_t, &InterpolateRowLanczosU8Ch3>(srcRow, pixelStride, colOffsets, colWeights, work, width,
                                                            leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedU16Ch3(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                        const std::int32_t* colOffsets, const float* colWeights, float* work,
                                        std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedThree<std::uint16_t, &InterpolateRowLanczosU16Ch3>(srcRow, pixelStride, colOffsets, colWeights, work, width,
                                                              leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedF32Ch3(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedThree<float, &InterpolateRowLanczosF32Ch3>(srcRow, pixelStride, colOffsets, colWeights, work, width,
                                                      leftMargin, sourceWidth);
}

// Column offsets here are multiples of 4. The edge runs compare for equality, so an offset built
// for another pixel stride would miss its run.
void InterpolateRowLanczosClampedU8Ch4(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                       const float* colWeights, float* work, std::int32_t width,
                                       std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedFour<std::uint8_t, &InterpolateRowLanczosU8Ch4>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                           sourceWidth);
}

void InterpolateRowLanczosClampedU16Ch4(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedFour<std::uint16_t, &InterpolateRowLanczosU16Ch4>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                             sourceWidth);
}

void InterpolateRowLanczosClampedF32Ch4(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                        float* work, std::int32_t width, std::int32_t leftMargin,
                                        std::int32_t sourceWidth)
{
    ClampedFour<float, &InterpolateRowLanczosF32Ch4>(srcRow, colOffsets, colWeights, work, width, leftMargin,
                                                     sourceWidth);
}

// Serves three-channel and four-channel images alike; pixelStride and channels travel on to the
// driver as given, and the choice between them is not made here.
void ResizeInteriorLanczosClampedU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                          std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                          const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                          const float* rowWeights, const float* colWeights, float* workRow0,
                                          float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                          float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                          std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                                          std::int32_t pixelStride, std::int32_t channels)
{
    // The array lives on the stack for the length of the call and its entries are const, so the
    // caller's pointers keep their order. The row memory itself belongs to the caller and is
    // overwritten.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                       float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                       std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    // The two zeros stand for pixelStride and channels: they mark the single-channel case and are
    // not a real stride, which ClampedOne sets to 1 itself.
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, 0, 0);
}

void ResizeInteriorLanczosClampedU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const float* rowWeights, const float* colWeights, float* workRow0,
                                           float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                           float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                           std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                                           std::int32_t pixelStride, std::int32_t channels)
{
    // Work rows are float for 16-bit images too, so the scratch memory needed depends on width and
    // channels, not on the source type.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                        float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                        std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, 0, 0);
}

void ResizeInteriorLanczosClampedF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                           std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                           const std::int32_t* colOffsets, const float* rowWeights,
                                           const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                           float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                           std::int32_t topMargin, std::int32_t sourceWidth, std::int32_t sourceHeight,
                                           std::int32_t oneRowStep, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowWeights,
                                        const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                        float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                        std::int32_t topMargin, std::int32_t sourceWidth, std::int32_t sourceHeight,
                                        std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    // The float image uses the same path as the integer ones; only the deduced kernel table
    // differs.
    RunClamped(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
               leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, 0, 0);
}

} // namespace Quillmark::Imaging

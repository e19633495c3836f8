/*
 * Resamples an image in two separable steps: source rows are first filtered to the destination
 * width and kept in an intermediate image, then each destination row is summed from weighted
 * intermediate rows. The exported functions fix the element type, the channel count and the
 * matching row flush, and pass everything to RunPass, which packs an AntialiasPass and runs it.
 * The horizontal phase has to finish first, since a destination row may draw on any intermediate
 * row. One accumulator row serves all destination rows in turn, so each flush must empty it before
 * the next vertical sum begins.
 */
#include "imaging/ResizeAntialiasPasses.h"

#include <cstddef>

#include "imaging/ResizeAntialiasFlush.h"

namespace Quillmark::Imaging {

namespace {

// The tables and buffers of one pass: Channels values computed of Values per destination column.
template <class Element, class Real>
struct AntialiasPass {
    const Element* src;
    Element* dst;
    // Kept as ptrdiff_t although callers pass 32-bit steps, so that row number times step is
    // computed in the wider type.
    std::ptrdiff_t srcStep;
    std::ptrdiff_t dstStep;
    std::int32_t width;
    std::int32_t height;
    std::int32_t sourceHeight;
    // Slots per destination column, the same for each one, so column i starts at i * colTaps: with
    // 6 taps, column 3 uses slots 18 to 23.
    std::int32_t colTaps;
    std::int32_t rowTaps;
    // Element offsets from the start of a source row, not pixel numbers: with pixels 4 elements
    // apart, pixel 5 is entry 20.
    const std::int32_t* colIndices;
    // Source row numbers already multiplied by the values per column, because Vertical multiplies
    // them by width alone. With width 10 and 3 values per column, source row 2 is entry 6, and 6 *
    // 10 = 60 is where Horizontal stored that row (2 * 10 * 3).
    const std::int32_t* rowIndices;
    const Real* colWeights;
    const Real* rowWeights;
    // Needs room for sourceHeight * width * values reals; Horizontal fills it and Vertical only
    // reads it.
    Real* intermediate;
    // One row of width * values reals. Vertical adds to what it finds, so anything a caller leaves
    // here ends up in destination row 0.
    Real* accumulator;

    // Channels is how many values are computed per column, values is the distance between columns;
    // they differ when three channels sit in four-element pixels, and the gap elements of the
    // intermediate image then stay unset. Each source row is filtered, even one that no row tap
    // refers to.
    template <int Channels>
    void Horizontal(std::ptrdiff_t values) const
    {
        for (std::int32_t r = 0; r < sourceHeight; ++r) {
            const Element* row = src + r * srcStep;
            // Widened before multiplying: row 40000 of an image 20000 wide with 4 values per
            // column starts at 3,200,000,000, beyond a 32-bit integer.
            Real* out = intermediate + static_cast<std::ptrdiff_t>(r) * width * values;
            for (std::int32_t i = 0; i < width; ++i) {
                const std::int32_t* indices = colIndices + static_cast<std::ptrdiff_t>(i) * colTaps;
                const Real* weights = colWeights + static_cast<std::ptrdiff_t>(i) * colTaps;
                double sums[Channels] = {};
                // All colTaps slots are read without skipping zero weights, so unused slots also
                // need an index that lies within the row. Samples 10, 20 and 40 with weights 0.25,
                // 0.5 and 0.25 give 2.5 + 10 + 10 = 22.5.
                for (std::int32_t t = 0; t < colTaps; ++t) {
                    const Element* tap = row + indices[t];
                    const double w = weights[t];
                    for (int c = 0; c < Channels; ++c) {
                        // With float weights and elements no wider than float, this product is
                        // exact in double (at most 24 + 24 significant bits of 53), so only the
                        // additions round.
                        sums[c] += static_cast<double>(tap[c]) * w;
                    }
                }
                for (int c = 0; c < Channels; ++c) {
                    out[i * values + c] = static_cast<Real>(sums[c]);
                }
            }
        }
    }

    // Destination row j into the accumulator.
    template <int Channels>
    void Vertical(std::int32_t j, std::ptrdiff_t values) const
    {
        // Indices and weights share this start: with 4 taps, destination row 5 uses entries 20 to
        // 23 of both tables.
        const std::ptrdiff_t entry = static_cast<std::ptrdiff_t>(j) * rowTaps;
        // A whole intermediate row is added per slot, which walks memory in order. Each value
        // still receives its taps in slot order; another order could change the last bits, as
        // floating-point addition is not associative.
        for (std::int32_t t = 0; t < rowTaps; ++t) {
            const Real w = rowWeights[entry + t];
            const Real* block = intermediate + static_cast<std::ptrdiff_t>(rowIndices[entry + t]) * width;
            // Without gaps between pixels the row is one flat run of sums. With Channels 3 and
            // values 4 the flat run would read the fourth elements, which Horizontal never wrote,
            // and leave sums there that the flush does not clear.
            if (Channels == values) {
                for (std::ptrdiff_t v = 0; v < width * values; ++v) {
                    accumulator[v] += block[v] * w;
                }
            } else {
                for (std::ptrdiff_t i = 0; i < width; ++i) {
                    for (int c = 0; c < Channels; ++c) {
                        accumulator[i * values + c] += block[i * values + c] * w;
                    }
                }
            }
        }
    }

    // The whole source is read before the first destination element is written. From then on
    // Vertical and flush must alternate, one pair per row; two Vertical calls in a row would mix
    // two destination rows. A height of 0 or less still fills the intermediate image but writes no
    // row, and with rowTaps 0 the rows are made from zero sums.
    template <int Channels, class Flush>
    void Run(std::ptrdiff_t values, Flush flush) const
    {
        Horizontal<Channels>(values);
        for (std::int32_t j = 0; j < height; ++j) {
            Vertical<Channels>(j, values);
            flush(accumulator, dst + j * dstStep);
        }
    }
};

// Only Channels is named by the callers; the other template arguments are deduced, so source and
// destination must share one element type, and weights, intermediate and accumulator one real
// type. The flush keeps its own lambda type, which lets the compiler call it directly.
template <int Channels, class Element, class Real, class Flush>
void RunPass(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
             std::int32_t height, std::int32_t sourceHeight, std::int32_t values, std::int32_t colTaps,
             std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
             const Real* colWeights, const Real* rowWeights, Real* intermediate, Real* accumulator, Flush flush)
{
    // The values are matched to the fields by position, so this list must follow the declaration
    // order; swapping neighbours of one type, such as width and height, would still compile.
    const AntialiasPass<Element, Real> pass{src,        dst,          srcStep,    dstStep,      width,
                                            height,     sourceHeight, colTaps,    rowTaps,      colIndices,
                                            rowIndices, colWeights,   rowWeights, intermediate, accumulator};
    pass.template Run<Channels>(values, flush);
}

} // namespace

// Intermediate values 100 and 103 with row weights 0.5 and 0.5 sum to 101.5; the flush adds
// 0.5000001 and truncates to 102.
void AntialiasPassU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                        std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                        const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<1>(src, dst, srcStep, dstStep, width, height, sourceHeight, 1, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::uint8_t* row) { FlushAntialiasRowU8Ch1(sums, row, width); });
}

// pixelStride spaces the columns of the intermediate image, the accumulator and the destination.
// The spacing of source pixels enters only through the column indices, so the tables must be built
// for the matching layout.
void AntialiasPassU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                        std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                        const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                        float* intermediate, float* accumulator)
{
    RunPass<3>(src, dst, srcStep, dstStep, width, height, sourceHeight, pixelStride, colTaps, rowTaps, colIndices,
               rowIndices, colWeights, rowWeights, intermediate, accumulator,
               [width, pixelStride](float* sums, std::uint8_t* row) {
                   // The flush has to step by the same stride as Vertical; otherwise it would
                   // convert the wrong elements and leave sums behind for the next row.
                   FlushAntialiasRowU8Ch3(sums, row, width, pixelStride);
               });
}

// The fourth channel is weighted and rounded just like the other three; none is treated as alpha.
void AntialiasPassU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                        std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                        const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<4>(src, dst, srcStep, dstStep, width, height, sourceHeight, 4, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::uint8_t* row) { FlushAntialiasRowU8Ch4(sums, row, width); });
}

void AntialiasPassU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<1>(src, dst, srcStep, dstStep, width, height, sourceHeight, 1, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::uint16_t* row) { FlushAntialiasRowU16Ch1(sums, row, width); });
}

// Steps count elements, not bytes: a tightly packed row of 100 three-element pixels has a step of
// 300, which is 600 bytes.
void AntialiasPassU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                         std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                         const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                         float* intermediate, float* accumulator)
{
    RunPass<3>(src, dst, srcStep, dstStep, width, height, sourceHeight, pixelStride, colTaps, rowTaps, colIndices,
               rowIndices, colWeights, rowWeights, intermediate, accumulator,
               [width, pixelStride](float* sums, std::uint16_t* row) {
                   FlushAntialiasRowU16Ch3(sums, row, width, pixelStride);
               });
}

void AntialiasPassU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<4>(src, dst, srcStep, dstStep, width, height, sourceHeight, 4, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::uint16_t* row) { FlushAntialiasRowU16Ch4(sums, row, width); });
}

// Sums may be negative here: -2.5 becomes -3.0000001 in the flush and is truncated to -3.
void AntialiasPassS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<1>(src, dst, srcStep, dstStep, width, height, sourceHeight, 1, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::int16_t* row) { FlushAntialiasRowS16Ch1(sums, row, width); });
}

void AntialiasPassS16Ch3(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                         std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                         const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                         float* intermediate, float* accumulator)
{
    RunPass<3>(src, dst, srcStep, dstStep, width, height, sourceHeight, pixelStride, colTaps, rowTaps, colIndices,
               rowIndices, colWeights, rowWeights, intermediate, accumulator,
               [width, pixelStride](float* sums, std::int16_t* row) {
                   FlushAntialiasRowS16Ch3(sums, row, width, pixelStride);
               });
}

void AntialiasPassS16Ch4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<4>(src, dst, srcStep, dstStep, width, height, sourceHeight, 4, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, std::int16_t* row) { FlushAntialiasRowS16Ch4(sums, row, width); });
}

// Float results are not clamped, so weights that overshoot can yield 1.02 from samples no greater
// than 1, and 1.02 is what gets written.
void AntialiasPassF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const float* colWeights,
                         const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<1>(src, dst, srcStep, dstStep, width, height, sourceHeight, 1, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, float* row) { FlushAntialiasRowF32Ch1(sums, row, width); });
}

void AntialiasPassF32Ch3(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<3>(
        src, dst, srcStep, dstStep, width, height, sourceHeight, pixelStride, colTaps, rowTaps, colIndices, rowIndices,
        colWeights, rowWeights, intermediate, accumulator,
        [width, pixelStride](float* sums, float* row) { FlushAntialiasRowF32Ch3(sums, row, width, pixelStride); });
}

// A NaN sample reaches each result whose taps include it, even at weight 0, since NaN times 0 is
// NaN. It does not pass on to the next row, because the flush assigns zero instead of subtracting.
void AntialiasPassF32Ch4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const float* colWeights,
                         const float* rowWeights, float* intermediate, float* accumulator)
{
    RunPass<4>(src, dst, srcStep, dstStep, width, height, sourceHeight, 4, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](float* sums, float* row) { FlushAntialiasRowF32Ch4(sums, row, width); });
}

// The real type is double here, so the cast at the end of Horizontal changes nothing and no float
// stage limits the precision.
void AntialiasPassF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const double* colWeights,
                         const double* rowWeights, double* intermediate, double* accumulator)
{
    RunPass<1>(src, dst, srcStep, dstStep, width, height, sourceHeight, 1, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](double* sums, double* row) { FlushAntialiasRowF64Ch1(sums, row, width); });
}

void AntialiasPassF64Ch3(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const double* colWeights, const double* rowWeights, double* intermediate, double* accumulator)
{
    RunPass<3>(
        src, dst, srcStep, dstStep, width, height, sourceHeight, pixelStride, colTaps, rowTaps, colIndices, rowIndices,
        colWeights, rowWeights, intermediate, accumulator,
        [width, pixelStride](double* sums, double* row) { FlushAntialiasRowF64Ch3(sums, row, width, pixelStride); });
}

// Unlike in the float passes, the products of sample and weight may themselves be rounded, since
// two 53-bit factors need not fit one double.
void AntialiasPassF64Ch4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const double* colWeights,
                         const double* rowWeights, double* intermediate, double* accumulator)
{
    RunPass<4>(src, dst, srcStep, dstStep, width, height, sourceHeight, 4, colTaps, rowTaps, colIndices, rowIndices,
               colWeights, rowWeights, intermediate, accumulator,
               [width](double* sums, double* row) { FlushAntialiasRowF64Ch4(sums, row, width); });
}

} // namespace Quillmark::Imaging

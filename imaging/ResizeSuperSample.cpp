/*
 * Shrinks an image region by ratios that need not be whole, one destination row at a time. The
 * exported drivers go through a wrapper per layout into SuperSampleFractional, which has the
 * channels, the stride and the edge padding as template arguments. It weighs the column blocks
 * once into the tail of work. Then, for each destination row, it sums the weighted source rows
 * into the accumulator at the front of work, pads that row, folds every column block to one value
 * in place and passes the result to StoreAreaRow. Folding destroys the accumulator, so it is
 * cleared before the next row.
 */
#include "imaging/ResizeSuperSample.h"

#include <algorithm>
#include <cstddef>

#include "imaging/AlignedMemory.h"
#include "imaging/ResizeAreaBlocks.h"
#include "imaging/ResizeAreaOutput.h"
#include "imaging/ResizeAreaRows.h"
#include "imaging/ResizeEdgeReplication.h"

namespace Quillmark::Imaging {

namespace {

// Adds one source row into the accumulator: a weighted sample as the double product rounded
// to float, a whole one as its float value, each then added in float.
template <class Element, int Channels, int Stride>
void AddRow(const Element* row, float* acc, std::int32_t columns, const double* weight)
{
    // Counted in elements with gap slots included, and widened before the multiplication so that a
    // wide row cannot overflow 32 bits.
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(columns) * Stride;
    // Without a gap slot every element is a sample, and the row goes through as one flat run. The
    // loop below serves three channels in four slots and has to step over the fourth.
    if constexpr (Channels == Stride) {
        AddAreaSamples(row, acc, count, weight);
        return;
    }
    for (std::ptrdiff_t p = 0; p < count; p += Stride) {
        for (int k = 0; k < Channels; ++k) {
            // A null weight marks a fully covered row. The weighted product is formed in double
            // and rounded once; a float product could differ in its last bit.
            const float term = weight == nullptr ? static_cast<float>(row[p + k])
                                                 : static_cast<float>(static_cast<double>(row[p + k]) * *weight);
            acc[p + k] = term + acc[p + k];
        }
    }
}

// The full columns of a block, added onto s with the grouping that fixes every build's bits:
// for one channel one by one below eight columns, else eight running sums combined pairwise;
// for three and four channels two running sums (odd and even columns) and an odd last column.
template <int Channels, int Stride>
float AddFullColumns(float s, const float* a, std::int64_t count)
{
    if constexpr (Channels == 1) {
        // The switch at eight is part of the result, since float sums depend on their order. A
        // count of 0 also ends here and returns s as it came.
        if (count < 8) {
            for (std::int64_t t = 0; t < count; ++t) {
                s += a[t];
            }
            return s;
        }
        // s seeds the first running sum, so a weighted first column takes part in the grouping
        // instead of being added at the end.
        float sums[8] = {s, 0, 0, 0, 0, 0, 0, 0};
        // With 11 columns, grouped is 8: the eight sums take one column each and the last three
        // are added singly to the combined value.
        const std::int64_t grouped = count - count % 8;
        for (std::int64_t t = 0; t < grouped; t += 8) {
            for (int q = 0; q < 8; ++q) {
                sums[q] += a[t + q];
            }
        }
        // Sums four apart are joined first, then those two apart, then the even half with the odd
        // half. Moving a parenthesis changes the rounding.
        s = ((sums[0] + sums[4]) + (sums[2] + sums[6])) + ((sums[1] + sums[5]) + (sums[3] + sums[7]));
        for (std::int64_t t = grouped; t < count; ++t) {
            s += a[t];
        }
        return s;
    } else {
        // With five columns, first takes s and columns 0 and 2, second takes columns 1 and 3, and
        // column 4 is added once the two are joined.
        float first = s;
        float second = 0;
        std::int64_t t = 0;
        for (; t + 1 < count; t += 2) {
            first += a[t * Stride];
            second += a[(t + 1) * Stride];
        }
        s = first + second;
        if (t < count) {
            s += a[t * Stride];
        }
        return s;
    }
}

// A column block as the horizontal pass uses it in every row: the weights of its first and last
// columns (0 where they do not count), its first column and its count of full columns.
struct AreaColumnBlock {
    // A weight of 0 doubles as the mark for an absent partial column: the fold tests for more than
    // 0 before it reads one.
    double first;
    double last;
    // An index into the padded row, so 0 is the first left copy when padLeft is above 0.
    std::int64_t start;
    std::int64_t whole;
};

// Channels is the number of slots used per pixel and Stride the number present, the same in
// source, accumulator and destination; Pad must widen a row of that stride. Rows are weighted
// before columns, so a source row shared by two vertically adjacent blocks is read twice, once
// with each block's weight.
template <class Element, int Channels, int Stride, void (*Pad)(float*, std::int32_t, std::int32_t, std::int32_t)>
void SuperSampleFractional(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                           std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                           std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                           double yFirstCover, double xRatio, double yRatio, double areaScale, float* work)
{
    const auto* const base = reinterpret_cast<const std::uint8_t*>(src);
    // Virtual row 0 is the row at src; the walk starts padTop rows above it, and rows past the
    // last one inside the source repeat it.
    const std::int64_t lastInside = -std::int64_t{padTop} +
        AreaBlockWalk::RowsVisited(yRatio, yFirstCover, dstHeight) - 1 - padBottom;
    // With padTop 2, padBottom 1 and ten rows visited, lastInside is -2 + 10 - 1 - 1 = 6: virtual
    // rows -2 and -1 read row 0, and row 7 reads row 6. The offset is a 64-bit product in bytes,
    // which also serves a negative srcStep.
    const auto rowAt = [&](std::int64_t v) {
        return reinterpret_cast<const Element*>(base + std::clamp<std::int64_t>(v, 0, lastInside) * srcStep);
    };
    auto* dstRow = reinterpret_cast<std::uint8_t*>(dst);
    // Covers the columns read from the source only; the edge copies are made later from their
    // totals.
    const std::ptrdiff_t accCount = static_cast<std::ptrdiff_t>(srcColumns) * Stride;
    const std::ptrdiff_t padded = std::ptrdiff_t{padLeft} + srcColumns + padRight;
    // The blocks share work with the accumulator. An odd number of floats ends off an 8-byte
    // boundary, hence the alignment.
    AreaColumnBlock* const columnBlocks =
        static_cast<AreaColumnBlock*>(AlignPointer(work + padded * Stride, alignof(AreaColumnBlock)));
    AreaBlockWalk columns(xRatio, xFirstCover);
    std::int64_t k = 0;
    for (std::int32_t j = 0; j < dstWidth; ++j) {
        const AreaBlock box = columns.Next();
        columnBlocks[j] = {box.hasFirst ? box.first : 0.0, box.hasLast ? box.last : 0.0, k, box.whole};
        // The last column is not counted, because the next block begins with it. A block of two
        // whole columns and a partial last one, starting at 0, moves k to 2, the index of that
        // shared column.
        k += (box.hasFirst ? 1 : 0) + box.whole;
    }
    AreaBlockWalk rows(yRatio, yFirstCover);
    // Starts at the first top copy, so the copies are consumed by the first block like ordinary
    // rows.
    std::int64_t cursor = -std::int64_t{padTop};
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        // Needed for each destination row: the previous one left its padded and folded values
        // here.
        std::fill(work, work + accCount, 0.0f);
        const AreaBlock block = rows.Next();
        if (block.hasFirst) {
            AddRow<Element, Channels, Stride>(rowAt(cursor++), work, srcColumns, &block.first);
        }
        for (std::int64_t n = 0; n < block.whole; ++n) {
            AddRow<Element, Channels, Stride>(rowAt(cursor++), work, srcColumns, nullptr);
        }
        // The last row stays under the cursor: it is the next block's first row.
        if (block.hasLast) {
            AddRow<Element, Channels, Stride>(rowAt(cursor), work, srcColumns, &block.last);
        }
        // Padding the finished totals once has the same effect as padding each source row. It must
        // come before the fold, whose column indices count the left copies.
        Pad(work, srcColumns, padLeft, padRight);

        for (std::int32_t j = 0; j < dstWidth; ++j) {
            const AreaColumnBlock& box = columnBlocks[j];
            // The whole columns begin one further on when a partial first column takes the
            // starting position.
            const std::ptrdiff_t full = box.start + (box.first > 0 ? 1 : 0);
            for (int c = 0; c < Channels; ++c) {
                float s = box.first > 0
                    ? static_cast<float>(static_cast<double>(work[box.start * Stride + c]) * box.first)
                    : 0.0f;
                s = AddFullColumns<Channels, Stride>(s, work + full * Stride + c, box.whole);
                // Without this test, a final block that ends on a column boundary would read past
                // the padded row.
                if (box.last > 0) {
                    s += static_cast<float>(static_cast<double>(work[(full + box.whole) * Stride + c]) * box.last);
                }
                // Block j starts at column j or later, so nothing still to be read is overwritten.
                work[static_cast<std::ptrdiff_t>(j) * Stride + c] = s;
            }
        }

        // The folded values now fill the first dstWidth pixels of work; they are still plain sums
        // until areaScale is applied here.
        StoreAreaRow<Element, Channels, Stride>(work, reinterpret_cast<Element*>(dstRow), dstWidth, areaScale);
        dstRow += dstStep;
    }
}

// Fixes the stride so that the function has the three-count signature that the Pad parameter
// demands.
void PadRowCh3Of3(float* row, std::int32_t count, std::int32_t left, std::int32_t right)
{
    PadRowByReplicationCh3(row, count, left, right, 3);
}

void PadRowCh3Of4(float* row, std::int32_t count, std::int32_t left, std::int32_t right)
{
    PadRowByReplicationCh3(row, count, left, right, 4);
}

template <class Element>
void SuperSampleCh1(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                    std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                    std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                    double yFirstCover, double xRatio, double yRatio, double areaScale, float* work)
{
    SuperSampleFractional<Element, 1, 1, &PadRowByReplicationCh1>(
        src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, xFirstCover,
        yFirstCover, xRatio, yRatio, areaScale, work);
}

// The run-time pixelStride becomes a compile-time one here, together with the padding function
// that matches it.
template <class Element>
void SuperSampleCh3(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                    std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                    std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                    double yFirstCover, double xRatio, double yRatio, double areaScale, std::int32_t pixelStride,
                    float* work)
{
    // Any value other than 4 is treated as packed pixels.
    if (pixelStride == 4) {
        SuperSampleFractional<Element, 3, 4, &PadRowCh3Of4>(src, dst, srcStep, dstStep, srcColumns, dstWidth,
                                                             dstHeight, padTop, padBottom, padLeft, padRight,
                                                             xFirstCover, yFirstCover, xRatio, yRatio, areaScale, work);
    } else {
        SuperSampleFractional<Element, 3, 3, &PadRowCh3Of3>(src, dst, srcStep, dstStep, srcColumns, dstWidth,
                                                             dstHeight, padTop, padBottom, padLeft, padRight,
                                                             xFirstCover, yFirstCover, xRatio, yRatio, areaScale, work);
    }
}

template <class Element>
void SuperSampleCh4(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                    std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                    std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                    double yFirstCover, double xRatio, double yRatio, double areaScale, float* work)
{
    SuperSampleFractional<Element, 4, 4, &PadRowByReplicationCh4>(
        src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, xFirstCover,
        yFirstCover, xRatio, yRatio, areaScale, work);
}

} // namespace

// For 5 padded columns, 1 slot and 2 destination columns: 20 bytes of floats round up to 24, plus
// 64 for the blocks, 88 in all. The layout must agree with the pointer arithmetic in
// SuperSampleFractional.
std::int64_t SuperSampleWorkBytes(std::int64_t paddedColumns, std::int32_t slots, std::int64_t dstWidth)
{
    // Ties the 32 in the formula to the struct: a new field would make the blocks outgrow the work
    // area.
    static_assert(sizeof(AreaColumnBlock) == 32);
    return (4 * paddedColumns * slots + 7) / 8 * 8 + 32 * dstWidth;
}

// The named drivers, one per element type and layout.
#define QUILLMARK_SUPER_SAMPLE_DRIVERS(Type, Element)                                                                  \
    void SuperSample##Type##Ch1(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,          \
                                std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,                \
                                std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,                     \
                                std::int32_t padRight, double xFirstCover, double yFirstCover, double xRatio,          \
                                double yRatio, double areaScale, float* work)                                          \
    {                                                                                                                  \
        SuperSampleCh1(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft,        \
                       padRight, xFirstCover, yFirstCover, xRatio, yRatio, areaScale, work);                           \
    }                                                                                                                  \
    void SuperSample##Type##Ch3(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,          \
                                std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,                \
                                std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,                     \
                                std::int32_t padRight, double xFirstCover, double yFirstCover, double xRatio,          \
                                double yRatio, double areaScale, std::int32_t pixelStride, float* work)                \
    {                                                                                                                  \
        SuperSampleCh3(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft,        \
                       padRight, xFirstCover, yFirstCover, xRatio, yRatio, areaScale, pixelStride, work);              \
    }                                                                                                                  \
    void SuperSample##Type##Ch4(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,          \
                                std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,                \
                                std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,                     \
                                std::int32_t padRight, double xFirstCover, double yFirstCover, double xRatio,          \
                                double yRatio, double areaScale, float* work)                                          \
    {                                                                                                                  \
        SuperSampleCh4(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft,        \
                       padRight, xFirstCover, yFirstCover, xRatio, yRatio, areaScale, work);                           \
    }

// Each line expands to three drivers, for one, three and four channels; their signatures must
// match the header's declarations.
QUILLMARK_SUPER_SAMPLE_DRIVERS(U8, std::uint8_t)
QUILLMARK_SUPER_SAMPLE_DRIVERS(U16, std::uint16_t)
QUILLMARK_SUPER_SAMPLE_DRIVERS(S16, std::int16_t)
QUILLMARK_SUPER_SAMPLE_DRIVERS(F32, float)

#undef QUILLMARK_SUPER_SAMPLE_DRIVERS

} // namespace Quillmark::Imaging

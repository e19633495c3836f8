/*
 * Shrinks an image region by whole ratios, where every sample counts fully and plain totals
 * replace weights. The exported drivers choose the stride, and WholeRatioDriver then picks totals
 * wide enough for the largest possible block. WholeRatio does the work per destination row: it
 * sums a band of source rows into the accumulator in work, copies the edge columns' totals
 * outward, folds each run of columns to one total in place and hands the row to StoreAreaRow for
 * scaling. One-channel float regions may leave this path early for a ready-made block average.
 */
#include "imaging/ResizeSuperSampleIntRatio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "imaging/AlignedMemory.h"
#include "imaging/ResizeAreaOutput.h"
#include "imaging/ResizeAreaRows.h"
#include "imaging/ResizeEdgeReplication.h"
#include "imaging/ResizePowerOfTwoBoxes.h"
#include "imaging/ResizeRowSums.h"

namespace Quillmark::Imaging {

namespace {

// The row sums of each element type and layout, and the largest magnitude of a sample.
template <class Element>
struct RowSums;

// Totals stay in 32 bits while 255 times the block area is at most 2^31 - 1, that is up to an area
// of 8421504.
template <>
struct RowSums<std::uint8_t> {
    using Total = std::int32_t;
    static constexpr std::int64_t kLargest = 255;
    static constexpr auto Ch1 = &SumRowsU8Ch1;
    static constexpr auto Ch3 = &SumRowsU8Ch3;
    static constexpr auto Ch4 = &SumRowsU8Ch4;
};

template <>
struct RowSums<std::uint16_t> {
    using Total = std::int32_t;
    // Allows 32-bit totals up to an area of 32768: a 181 x 181 block (32761) fits, a 182 x 182
    // block (33124) does not.
    static constexpr std::int64_t kLargest = 65535;
    static constexpr auto Ch1 = &SumRowsU16Ch1;
    static constexpr auto Ch3 = &SumRowsU16Ch3;
    static constexpr auto Ch4 = &SumRowsU16Ch4;
};

template <>
struct RowSums<std::int16_t> {
    using Total = std::int32_t;
    // The magnitude of the most negative sample, one more than that of the largest positive one. A
    // 256 x 256 block could reach 2^31 and therefore needs 64-bit totals.
    static constexpr std::int64_t kLargest = 32768;
    static constexpr auto Ch1 = &SumRowsS16Ch1;
    static constexpr auto Ch3 = &SumRowsS16Ch3;
    static constexpr auto Ch4 = &SumRowsS16Ch4;
};

template <>
struct RowSums<float> {
    using Total = float;
    // A placeholder that is never divided by: float totals are of the row sums' own type, so the
    // slicing branch of AddBand is not compiled for them, and the range test in WholeRatioDriver
    // is decided before it matters.
    static constexpr std::int64_t kLargest = 0;
    static constexpr auto Ch1 = &SumRowsF32Ch1;
    static constexpr auto Ch3 = &SumRowsF32Ch3;
    static constexpr auto Ch4 = &SumRowsF32Ch4;
};

// Turns the layout into the right row-sum call. The totals are overwritten, not added to, and must
// start on a 16-byte boundary; rows must be at least 1. Stride is passed on for three channels
// alone, as the other layouts have no gap slot.
template <class Element, int Channels, int Stride>
void SumBand(const std::uint8_t* row, std::int32_t srcStep, std::int32_t columns, std::int32_t rows,
             typename RowSums<Element>::Total* totals)
{
    const auto* first = reinterpret_cast<const Element*>(row);
    if constexpr (Channels == 1) {
        RowSums<Element>::Ch1(first, srcStep, columns, rows, totals);
    } else if constexpr (Channels == 3) {
        RowSums<Element>::Ch3(first, srcStep, columns, rows, totals, Stride);
    } else {
        RowSums<Element>::Ch4(first, srcStep, columns, rows, totals);
    }
}

// Adds a source row times copies into the accumulator. Float rows are added copies times, in
// order, as the single-precision sums of the other rows are; integer totals are exact either way.
template <class Element, int Channels, int Stride, class Total>
void AddRow(const std::uint8_t* row, Total* acc, std::int32_t columns, std::int32_t copies)
{
    const auto* samples = reinterpret_cast<const Element*>(row);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(columns) * Stride;
    if constexpr (std::is_same_v<Total, float>) {
        // Multiplying by copies would round differently from adding the row again and again, and a
        // padded block would then differ from one whose rows really repeat.
        for (std::int32_t n = 0; n < copies; ++n) {
            for (std::ptrdiff_t p = 0; p < count; p += Stride) {
                for (int k = 0; k < Channels; ++k) {
                    acc[p + k] += samples[p + k];
                }
            }
        }
    } else {
        for (std::ptrdiff_t p = 0; p < count; p += Stride) {
            for (int k = 0; k < Channels; ++k) {
                // The sample is widened to the total's type before the multiplication, so with
                // 64-bit totals a product such as 65535 x 40000 stays exact.
                acc[p + k] += static_cast<Total>(samples[p + k]) * copies;
            }
        }
    }
}

// Sums rows rows from row into the cleared accumulator by the row sums: straight into it when
// its totals are the row sums' own type, else in slices that 32-bit totals hold exactly, each
// widened into it.
template <class Element, int Channels, int Stride, class Total>
void AddBand(const std::uint8_t* row, std::int32_t srcStep, std::int32_t columns, std::int32_t rows, Total* acc,
             std::int32_t* slice)
{
    using RowTotal = typename RowSums<Element>::Total;
    // The row sums store straight into acc, so nothing from an earlier row survives even when the
    // caller has not cleared it.
    if constexpr (std::is_same_v<Total, RowTotal>) {
        SumBand<Element, Channels, Stride>(row, srcStep, columns, rows, acc);
    } else {
        // The most rows whose sum cannot pass 2^31 - 1: 8421504 for 8-bit samples, 32768 for
        // unsigned and 65535 for signed 16-bit ones.
        constexpr std::int32_t kSliceRows =
            static_cast<std::int32_t>(std::numeric_limits<std::int32_t>::max() / RowSums<Element>::kLargest);
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(columns) * Stride;
        // 70000 rows of signed 16-bit samples go as slices of 65535 and 4465 rows. SumBand
        // overwrites slice each time, so it needs no clearing, while acc gathers the slices and
        // must start at zero.
        for (std::int32_t done = 0; done < rows;) {
            const std::int32_t take = std::min(kSliceRows, rows - done);
            // The row offset is computed at pointer width, since done times srcStep can pass 32
            // bits in a tall band.
            SumBand<Element, Channels, Stride>(row + static_cast<std::ptrdiff_t>(done) * srcStep, srcStep, columns,
                                               take, slice);
            for (std::ptrdiff_t p = 0; p < count; p += Stride) {
                for (int k = 0; k < Channels; ++k) {
                    acc[p + k] += slice[p + k];
                }
            }
            done += take;
        }
    }
}

// Widens the row of totals by copies of its edge columns. Four channels of 32-bit integers have a
// routine of their own; floats, 64-bit totals and the other layouts share the general one, which
// is told the stride and the channels to copy.
template <int Channels, int Stride, class Total>
void ReplicateColumns(Total* acc, std::int32_t columns, std::int32_t padLeft, std::int32_t padRight)
{
    if constexpr (Channels == 4 && std::is_same_v<Total, std::int32_t>) {
        ReplicateAccumulatorEdgesCh4(acc, columns, padLeft, padRight);
    } else {
        ReplicateEdges(acc, columns, padLeft, padRight, Stride, Channels);
    }
}

// Block x's total of each channel, its xR columns added left to right, replaces column x: block
// x reads from column x * xR >= x on. Four-slot columns go as one vector of 32-bit integers or
// floats, the fourth slot of three-channel pixels included (it is never read).
template <int Channels, int Stride, class Total>
void BlockTotals(Total* acc, std::int32_t width, std::int32_t xR)
{
    // The aligned loads rely on acc starting on a 16-byte boundary; with four 4-byte slots per
    // column, every later column then lies on one too.
    if constexpr (Stride == 4 && std::is_same_v<Total, std::int32_t>) {
        auto* const pixels = reinterpret_cast<__m128i*>(acc);
        for (std::ptrdiff_t x = 0; x < width; ++x) {
            const __m128i* block = pixels + x * xR;
            // The total starts from the block's first column, so xR has to be at least 1. With xR
            // 3, block 2 adds columns 6, 7 and 8 and lands in column 2, which blocks 0 and 1 have
            // already finished with.
            __m128i total = _mm_load_si128(block);
            for (std::int32_t q = 1; q < xR; ++q) {
                total = _mm_add_epi32(total, _mm_load_si128(block + q));
            }
            _mm_store_si128(pixels + x, total);
        }
    } else if constexpr (Stride == 4 && std::is_same_v<Total, float>) {
        // Adds in the same left-to-right order as the scalar loop below, which keeps each
        // channel's float rounding the same.
        for (std::ptrdiff_t x = 0; x < width; ++x) {
            const float* block = acc + x * xR * 4;
            __m128 total = _mm_load_ps(block);
            for (std::int32_t q = 1; q < xR; ++q) {
                total = _mm_add_ps(total, _mm_load_ps(block + 4 * q));
            }
            _mm_store_ps(acc + 4 * x, total);
        }
    } else {
        // Serves one channel, packed three channels and all 64-bit totals. Channel c writes slot c
        // alone, so block 0 can store into its own first column while the later channels are still
        // to be read.
        for (std::ptrdiff_t x = 0; x < width; ++x) {
            const Total* block = acc + x * xR * Stride;
            for (int c = 0; c < Channels; ++c) {
                Total total = block[c];
                for (std::int32_t q = 1; q < xR; ++q) {
                    total += block[q * Stride + c];
                }
                acc[x * Stride + c] = total;
            }
        }
    }
}

// Total is the accumulator's type, either the row sums' own or a 64-bit integer. Each destination
// row consumes yR virtual rows, of which the first and last blocks take padTop and padBottom from
// edge copies. The padded width must hold dstWidth x xR columns, since BlockTotals reads that
// many.
template <class Element, int Channels, int Stride, class Total>
void WholeRatio(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcColumns,
                std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                std::int32_t padLeft, std::int32_t padRight, std::int32_t xR, std::int32_t yR, double areaScale,
                void* work)
{
    auto* const acc = static_cast<Total*>(work);
    const std::ptrdiff_t padded = std::ptrdiff_t{padLeft} + srcColumns + padRight;
    // Used only when the totals are wider than the row sums' own; it lies behind the padded
    // totals, on the boundary that the row sums require.
    auto* const slice = static_cast<std::int32_t*>(AlignPointer(acc + padded * Stride, 16));
    const std::ptrdiff_t accCount = static_cast<std::ptrdiff_t>(srcColumns) * Stride;
    const auto* row = reinterpret_cast<const std::uint8_t*>(src);
    auto* dstRow = reinterpret_cast<std::uint8_t*>(dst);
    constexpr bool kRowSumsOverwrite = std::is_same_v<Total, typename RowSums<Element>::Total>;
    // A block area of 2^k scaled by exactly 2^-k.
    int shift = -1;
    const std::int64_t area = std::int64_t{xR} * yR;
    // A power of two has a single bit set: 4 x 8 = 32 gives 32 & 31 = 0, while 4 x 3 = 12 gives 12
    // & 11 = 8 and leaves shift at -1.
    if ((area & (area - 1)) == 0 && area <= (std::int64_t{1} << 30)) {
        int k = 0;
        while ((std::int64_t{1} << k) < area) {
            ++k;
        }
        // Exact comparison works because the reciprocal of a power of two has no rounding error in
        // double. For area 32 and areaScale 0.03125, shift becomes 5; with any other scale it
        // stays -1 and areaScale alone decides.
        if (areaScale == 1.0 / static_cast<double>(area)) {
            shift = k;
        }
    }
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        // With a single destination row both conditions hold, and the one block takes its top and
        // its bottom copies.
        const std::int32_t top = i == 0 ? padTop : 0;
        const std::int32_t bottom = i == dstHeight - 1 ? padBottom : 0;
        // The rows really read from the source: with yR 4 and padTop 1, the first block reads 3
        // and repeats the first of them once.
        const std::int32_t inside = yR - top - bottom;
        // Row sums of the accumulator's own type store every total they make.
        if (!kRowSumsOverwrite || top != 0 || bottom != 0) {
            std::fill(acc, acc + accCount, Total{0});
        }
        if (top == 0 && bottom == 0) {
            AddBand<Element, Channels, Stride>(row, srcStep, srcColumns, inside, acc, slice);
        } else {
            // The rows are added from top to bottom, copies in their places, because float totals
            // depend on the order.
            if (top > 0) {
                AddRow<Element, Channels, Stride>(row, acc, srcColumns, top);
            }
            for (std::int32_t r = 0; r < inside; ++r) {
                AddRow<Element, Channels, Stride>(row + static_cast<std::ptrdiff_t>(r) * srcStep, acc, srcColumns, 1);
            }
            if (bottom > 0) {
                // The bottom copies repeat the last row read from the source, inside - 1 rows
                // below the block's first.
                AddRow<Element, Channels, Stride>(row + static_cast<std::ptrdiff_t>(inside - 1) * srcStep, acc,
                                                  srcColumns, bottom);
            }
        }
        // Moves on by the rows read, not by yR, as copies take no source rows.
        row += static_cast<std::ptrdiff_t>(inside) * srcStep;
        // A copied column's total equals the total of its copies, so padding once after summing is
        // enough. It must come before BlockTotals, which counts columns from the left copies on
        // and overwrites the row.
        ReplicateColumns<Channels, Stride>(acc, srcColumns, padLeft, padRight);

        BlockTotals<Channels, Stride>(acc, dstWidth, xR);
        StoreAreaRow<Element, Channels, Stride>(acc, reinterpret_cast<Element*>(dstRow), dstWidth, areaScale, shift);
        dstRow += dstStep;
    }
}

// Picks the totals' width: the row sums' own where no block total of the largest samples can
// pass their range, 64-bit otherwise.
template <class Element, int Channels, int Stride>
void WholeRatioDriver(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                      std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                      std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xRatio,
                      double yRatio, double areaScale, void* work)
{
    // The box's size is judged while it is still a double; its sides then fit in 32 bits, as
    // the resize core refuses ratios of 2^31 or more.
    const double xBox = std::floor(xRatio);
    // Dropping the fraction lets a ratio that lies slightly above a whole number count as that
    // number.
    const double yBox = std::floor(yRatio);
    using RowTotal = typename RowSums<Element>::Total;
    // The product is taken in double because two sides near 2^31 times a 16-bit sample would
    // overflow even 64 bits. For 8-bit samples and a 16 x 16 block it is 65280, far inside the
    // range.
    const bool fits = std::is_same_v<RowTotal, float> ||
        static_cast<double>(RowSums<Element>::kLargest) * xBox * yBox <= std::numeric_limits<std::int32_t>::max();
    const auto xR = static_cast<std::int32_t>(xBox);
    const auto yR = static_cast<std::int32_t>(yBox);
    if (fits) {
        WholeRatio<Element, Channels, Stride, RowTotal>(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight,
                                                        padTop, padBottom, padLeft, padRight, xR, yR, areaScale, work);
    } else if constexpr (!std::is_same_v<RowTotal, float>) {
        WholeRatio<Element, Channels, Stride, std::int64_t>(src, dst, srcStep, dstStep, srcColumns, dstWidth,
                                                            dstHeight, padTop, padBottom, padLeft, padRight, xR, yR,
                                                            areaScale, work);
    }
}

// Makes the run-time pixelStride a template argument; any value but 4 selects packed pixels.
template <class Element>
void WholeRatioCh3(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                   std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                   std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio,
                   double areaScale, std::int32_t pixelStride, void* work)
{
    if (pixelStride == 4) {
        WholeRatioDriver<Element, 3, 4>(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop,
                                        padBottom, padLeft, padRight, xRatio, yRatio, areaScale, work);
    } else {
        WholeRatioDriver<Element, 3, 3>(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop,
                                        padBottom, padLeft, padRight, xRatio, yRatio, areaScale, work);
    }
}

// One channel; float regions without copies whose ratios are 2, 4, 8 or 16 go to their block
// average.
template <class Element>
void WholeRatioCh1(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                   std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                   std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio,
                   double areaScale, void* work)
{
    if constexpr (std::is_same_v<Element, float>) {
        const double xBox = std::floor(xRatio);
        const double yBox = std::floor(yRatio);
        // The OR is zero only if all four pads are, as the block averages take no padding
        // arguments. The limit of 16 also bounds the table index below and has to be tested before
        // the lookup.
        if ((padTop | padBottom | padLeft | padRight) == 0 && xBox <= 16 && yBox <= 16) {
            const std::int32_t xCode = PowerOfTwoRatioCode[static_cast<std::int32_t>(xBox)];
            const std::int32_t yCode = PowerOfTwoRatioCode[static_cast<std::int32_t>(yBox)];
            // A negative code marks a side without a block average; one such side sends the whole
            // region to the general driver.
            if (xCode >= 0 && yCode >= 0) {
                // xCode selects a group of four entries and yCode the entry within it, so codes 1
                // and 2 give entry 6. The function is given srcColumns, not dstWidth.
                PowerOfTwoBoxTable[4 * xCode + yCode](src, dst, srcStep, dstStep, srcColumns, dstHeight, areaScale,
                                                      static_cast<float*>(work));
                return;
            }
        }
    }
    // Reached by all integer elements, and by float regions with edge copies or other ratios.
    WholeRatioDriver<Element, 1, 1>(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom,
                                    padLeft, padRight, xRatio, yRatio, areaScale, work);
}

} // namespace

// Sized for 64-bit totals whichever width is chosen later; 32-bit and float totals use half of the
// first part and no slice. With 5 padded columns, 4 source columns and 1 slot: 40 bytes round up
// to 48, plus 16 for the slice, 64 in all. The slice has no room for edge copies because these are
// made after it has been added.
std::int64_t SuperSampleIntRatioWorkBytes(std::int64_t paddedColumns, std::int64_t srcColumns, std::int32_t slots)
{
    // 64-bit totals, then the 32-bit slice row on the next 16-byte boundary.
    return (8 * paddedColumns * slots + 15) / 16 * 16 + 4 * srcColumns * slots;
}

// The named drivers, one per element type and layout.
#define QUILLMARK_WHOLE_RATIO_DRIVERS(Type, Element)                                                                   \
    void SuperSampleIntRatio##Type##Ch1(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,  \
                                        std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,        \
                                        std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,             \
                                        std::int32_t padRight, double xRatio, double yRatio, double areaScale,         \
                                        void* work)                                                                    \
    {                                                                                                                  \
        WholeRatioCh1(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft,         \
                      padRight, xRatio, yRatio, areaScale, work);                                                      \
    }                                                                                                                  \
    void SuperSampleIntRatio##Type##Ch3(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,  \
                                        std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,        \
                                        std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,             \
                                        std::int32_t padRight, double xRatio, double yRatio, double areaScale,         \
                                        std::int32_t pixelStride, void* work)                                          \
    {                                                                                                                  \
        WholeRatioCh3(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop, padBottom, padLeft,         \
                      padRight, xRatio, yRatio, areaScale, pixelStride, work);                                         \
    }                                                                                                                  \
    void SuperSampleIntRatio##Type##Ch4(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,  \
                                        std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,        \
                                        std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,             \
                                        std::int32_t padRight, double xRatio, double yRatio, double areaScale,         \
                                        void* work)                                                                    \
    {                                                                                                                  \
        WholeRatioDriver<Element, 4, 4>(src, dst, srcStep, dstStep, srcColumns, dstWidth, dstHeight, padTop,           \
                                        padBottom, padLeft, padRight, xRatio, yRatio, areaScale, work);                \
    }

// Each line yields three drivers. One and three channels pass through their own selection step
// first, whereas four channels go straight to WholeRatioDriver.
QUILLMARK_WHOLE_RATIO_DRIVERS(U8, std::uint8_t)
QUILLMARK_WHOLE_RATIO_DRIVERS(U16, std::uint16_t)
QUILLMARK_WHOLE_RATIO_DRIVERS(S16, std::int16_t)
QUILLMARK_WHOLE_RATIO_DRIVERS(F32, float)

#undef QUILLMARK_WHOLE_RATIO_DRIVERS

} // namespace Quillmark::Imaging

/*
 * Fills the border of a resize that blends two taps per axis. Clamping makes the two taps of one
 * axis coincide there, so a border pixel needs a blend along the other axis only: the top and
 * bottom bands blend within an edge row, the side columns within an edge column. One template
 * walks these four regions and leaves the arithmetic to a small taps object, fixed-point for 8-bit
 * data and single-precision fractions for the rest. The entry points choose that object and, for
 * one channel, pass 1 as stride and channel count.
 */
#include "imaging/ResizeBorderLinear.h"

#include <cstddef>
#include <type_traits>

#include "imaging/ResizeElementRounding.h"

namespace Quillmark::Imaging {

namespace {

// 8-bit data: Q14 weights, one rounding. Each pass makes its own, on the caller's thread.
class FixedPointTaps {
public:
    // Keeps the pointers without copying, so the tables must outlive the object. Their layouts
    // differ: one entry per destination row, but two per destination column.
    FixedPointTaps(const std::int16_t* rowWeights, const std::int16_t* colWeights)
        : m_rowWeights(rowWeights), m_colWeights(colWeights)
    {
    }

    // The caller passes the same element twice for a clamped column, and the weights' sum then
    // gives it back unchanged: (200 x 16384 + 8192) >> 14 = 200.
    std::uint8_t Horizontal(std::uint8_t a, std::uint8_t b, std::int32_t column) const
    {
        // Column 3 uses entries 6 (left tap) and 7 (right tap). The bytes are promoted to int, so
        // the products do not overflow.
        return Round(a * m_colWeights[2 * column] + b * m_colWeights[2 * column + 1]);
    }

    std::uint8_t Vertical(std::uint8_t a, std::uint8_t b, std::int32_t row) const
    {
        // The table stores the lower tap's weight, and the upper tap gets the rest. With a = 100,
        // b = 200 and w = 4096 the sum is 100 x 12288 + 200 x 4096 = 2048000, which gives 125.
        const std::int32_t w = m_rowWeights[row];
        return Round(a * (16384 - w) + b * w);
    }

private:
    // The weights of a pair add up to 16384, so the result stays within the two taps.
    static std::uint8_t Round(std::int32_t sum)
    {
        // Adding half of 16384 before the shift rounds to nearest, halves upwards: 10 and 11 at
        // equal weights sum to 172032 and give 11. There is no saturation, so the weights must
        // each lie in 0 .. 16384.
        return static_cast<std::uint8_t>((sum + 8192) >> 14);
    }

    const std::int16_t* m_rowWeights;
    const std::int16_t* m_colWeights;
};

// 16-bit and float data: a + (b - a) x t in single precision, the integer difference exact. Each
// pass makes its own, on the caller's thread.
template <class Element>
class FractionTaps {
public:
    // Both tables hold one fraction per destination row or column, that of the second tap, so
    // columns have no weight pairs here. The pointers are borrowed for the pass.
    FractionTaps(const float* rowWeights, const float* colWeights)
        : m_rowWeights(rowWeights), m_colWeights(colWeights)
    {
    }

    Element Horizontal(Element a, Element b, std::int32_t column) const
    {
        return ToElement<Element>(Interpolate(a, b, m_colWeights[column]));
    }

    // a is the upper row and b the lower, so a fraction of 0 gives the upper tap.
    Element Vertical(Element a, Element b, std::int32_t row) const
    {
        return ToElement<Element>(Interpolate(a, b, m_rowWeights[row]));
    }

private:
    // Moves from a towards b: 2000 and 1000 at 0.25 give 2000 - 250 = 1750. Equal finite taps give
    // a difference of 0 and so a itself, which is why clamped columns need no weight of their own.
    static float Interpolate(Element a, Element b, float t)
    {
        // The branch must be chosen at compile time, because std::int32_t{b} is a narrowing that
        // does not compile for a float.
        if constexpr (std::is_same_v<Element, float>) {
            return a + (b - a) * t;
        } else {
            // The difference of two 16-bit values lies within -65535 .. 65535, which a float holds
            // exactly, so rounding starts only with the product.
            return static_cast<float>(a) + static_cast<float>(std::int32_t{b} - std::int32_t{a}) * t;
        }
    }

    const float* m_rowWeights;
    const float* m_colWeights;
};

// Column offsets are clamped here, row offsets are not: for each row from topRows0 to height -
// bottomRows1 - 1, rowOffsets[k] must name a source row that has another one after it.
template <class Element, class Taps>
void BorderLinear(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                  std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const Taps& taps,
                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                  std::int32_t rightColumns1, std::int32_t pixelStride, std::int32_t channels)
{
    // Four channels fix the stride at 4 whatever pixelStride holds; three channels may sit in
    // pixels of three or four elements.
    const std::ptrdiff_t stride = channels == 4 ? 4 : pixelStride;
    const std::ptrdiff_t lastColumn = static_cast<std::ptrdiff_t>(srcWidth - 1) * stride;
    // The greatest offset that still has a right neighbour. A source 5 pixels wide with stride 3
    // has lastColumn 12 and lastLeftTap 9.
    const std::ptrdiff_t lastLeftTap = static_cast<std::ptrdiff_t>(srcWidth - 2) * stride;
    // The row number is widened before the multiplication, so the product is formed at pointer
    // width and not in 32 bits.
    const auto destinationRow = [dst, dstStep](std::int32_t k) {
        return dst + static_cast<std::ptrdiff_t>(k) * dstStep;
    };
    // Fills whole rows, corners included, from a single source row. Nothing read depends on k, so
    // the rows of a band come out alike, and an empty range writes nothing.
    const auto horizontalBand = [&](const Element* srcRow, std::int32_t firstRow, std::int32_t endRow) {
        for (std::int32_t k = firstRow; k < endRow; ++k) {
            Element* out = destinationRow(k);
            for (std::int32_t j = 0; j < width; ++j) {
                const std::ptrdiff_t offset = colOffsets[j];
                std::ptrdiff_t a = offset;
                std::ptrdiff_t b = offset + stride;
                // The band spans the side columns too, whose taps would leave the row. With width
                // 5 and stride 3, offset -3 gives taps 0 and 0, offset 9 gives 9 and 12, offset 12
                // gives 12 and 12.
                if (offset < 0) {
                    a = b = 0;
                } else if (offset > lastLeftTap) {
                    // This also covers a source one column wide: lastLeftTap is then -stride, so
                    // offset 0 comes here and both taps are column 0.
                    a = b = lastColumn;
                }
                // Only the channels are written, so with three channels at stride 4 the fourth
                // destination element keeps its value.
                for (std::int32_t c = 0; c < channels; ++c) {
                    out[j * stride + c] = taps.Horizontal(srcRow[a + c], srcRow[b + c], j);
                }
            }
        }
    };
    // Fills side columns between the two bands from one source column. The blend depends on row
    // and channel alone, so the columns of a run come out alike and colOffsets is not used.
    const auto verticalBand = [&](std::ptrdiff_t column, std::int32_t firstColumn, std::int32_t endColumn) {
        for (std::int32_t k = topRows0; k < height - bottomRows1; ++k) {
            const Element* upper = src + rowOffsets[k];
            // The next source row also when srcStep is negative, since the step is signed.
            const Element* lower = upper + srcStep;
            Element* out = destinationRow(k);
            for (std::int32_t j = firstColumn; j < endColumn; ++j) {
                for (std::int32_t c = 0; c < channels; ++c) {
                    out[j * stride + c] = taps.Vertical(upper[column + c], lower[column + c], k);
                }
            }
        }
    };
    // The regions do not overlap while the counts fit the rectangle. For 10 x 8 pixels with counts
    // of 1 at the top, 2 at the bottom and 1 at each side, the bands take rows 0, 6 and 7, and the
    // sides take columns 0 and 9 of rows 1 .. 5; columns 1 .. 8 of those rows stay unwritten.
    horizontalBand(src, 0, topRows0);
    verticalBand(0, 0, leftColumns0);
    verticalBand(lastColumn, width - rightColumns1, width);
    horizontalBand(src + static_cast<std::ptrdiff_t>(srcHeight - 1) * srcStep, height - bottomRows1, height);
}

} // namespace

// Q14 weights fit std::int16_t because the full weight, 16384, is below its maximum of 32767.
void ResizeBorderLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const std::int16_t* rowWeights,
                                const std::int16_t* colWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                                std::int32_t leftColumns0, std::int32_t rightColumns1, std::int32_t pixelStride,
                                std::int32_t channels)
{
    // The temporary taps object lives until the call returns, which is as long as the reference to
    // it is used.
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FixedPointTaps(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0, rightColumns1,
                 pixelStride, channels);
}

void ResizeBorderLinearU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                             std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                             std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                             const std::int16_t* rowWeights, const std::int16_t* colWeights, std::int32_t topRows0,
                             std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1)
{
    // With a stride of 1 the column offsets are compared as plain column numbers, the last being
    // srcWidth - 1.
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FixedPointTaps(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0, rightColumns1, 1, 1);
}

void ResizeBorderLinearU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                 std::int32_t rightColumns1, std::int32_t pixelStride, std::int32_t channels)
{
    // FractionTaps must name the pixel type itself: with std::int16_t this would still compile,
    // and a pixel of 40000 would turn into -25536.
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<std::uint16_t>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0,
                 rightColumns1, pixelStride, channels);
}

void ResizeBorderLinearU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                              std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                              std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                              std::int32_t rightColumns1)
{
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<std::uint16_t>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0,
                 rightColumns1, 1, 1);
}

// Signed pixels use the same difference form: -300 and 100 at 0.5 give -300 + 400 x 0.5 = -100.
void ResizeBorderLinearS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                 std::int32_t rightColumns1, std::int32_t pixelStride, std::int32_t channels)
{
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<std::int16_t>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0,
                 rightColumns1, pixelStride, channels);
}

void ResizeBorderLinearS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                              std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                              std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                              std::int32_t rightColumns1)
{
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<std::int16_t>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0,
                 rightColumns1, 1, 1);
}

void ResizeBorderLinearF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                 std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* rowWeights, const float* colWeights, std::int32_t topRows0,
                                 std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                 std::int32_t pixelStride, std::int32_t channels)
{
    // For float pixels the difference of the taps is itself rounded to single precision, unlike
    // the exact integer one.
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<float>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0, rightColumns1,
                 pixelStride, channels);
}

void ResizeBorderLinearF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowWeights,
                              const float* colWeights, std::int32_t topRows0, std::int32_t bottomRows1,
                              std::int32_t leftColumns0, std::int32_t rightColumns1)
{
    BorderLinear(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets,
                 FractionTaps<float>(rowWeights, colWeights), topRows0, bottomRows1, leftColumns0, rightColumns1, 1,
                 1);
}

} // namespace Quillmark::Imaging

/*
 * Fills a destination image by gathering source pixels through two lookup tables: the entry point
 * picks element type and channel count, and one of three templates walks the destination row by
 * row, adding a row offset and then a column offset to the source pointer. No coordinate is
 * computed and no value blended, so the choice of source pixel lies wholly in the tables. Steps
 * and table entries count elements, not bytes. Nothing is checked or kept between calls: the
 * caller supplies a row entry per destination row, a column entry per destination column, and
 * offsets that stay inside the source.
 */
#include "imaging/ResizeNearest.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Quillmark::Imaging {

namespace {

// Copies through memcpy, so that floats move as bit patterns and no value is converted.
template <class Element, int Channels>
void CopyPixels(const Element* src, Element* dst, std::int32_t dstStep, std::int32_t dstWidth, std::int32_t dstHeight,
                const std::int32_t* rowTable, const std::int32_t* columnTable, std::ptrdiff_t pixelStride)
{
    // Rows are independent: a repeated table entry, as when enlarging, gathers the same source row
    // again instead of copying the previous output row. A height of 0 touches neither image nor
    // table.
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        // The entry is the row's element offset, already multiplied by the source step, so no
        // source step is passed in. Being 32-bit, it reaches at most 2147483647 elements past src.
        const Element* row = src + rowTable[i];
        // Widened before the multiplication: row 50000 at a step of 50000 starts at element
        // 2500000000, which a 32-bit product could not hold.
        Element* out = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        if constexpr (Channels == 1) {
            std::int32_t j = 0;
            // Two columns per pass, each through its own table entry, so the two sources need not
            // be neighbours. A width of 5 runs j = 0 and 2 and leaves j = 4 to the step below.
            for (; j + 2 <= dstWidth; j += 2) {
                std::memcpy(out + j, row + columnTable[j], sizeof(Element));
                std::memcpy(out + j + 1, row + columnTable[j + 1], sizeof(Element));
            }
            // At most one column is left, and only for an odd width; a width of 0 skips both
            // steps.
            if (j < dstWidth) {
                std::memcpy(out + j, row + columnTable[j], sizeof(Element));
            }
        } else {
            for (std::int32_t j = 0; j < dstWidth; ++j) {
                // Copies exactly Channels elements, whatever the stride. With three channels and a
                // stride of 4, column 2 writes elements 8 to 10 and leaves element 11 as it was.
                // Since memcpy is used, the source and destination pixel must not overlap.
                std::memcpy(out + j * pixelStride, row + columnTable[j], Channels * sizeof(Element));
            }
        }
    }
}

// One element at a time through an integer of its size.
template <class Element, int Channels>
void CopyAsIntegers(const Element* src, Element* dst, std::int32_t dstStep, std::int32_t dstWidth,
                    std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    using Bits = std::conditional_t<sizeof(Element) == 1, std::uint8_t,
                                    std::conditional_t<sizeof(Element) == 2, std::uint16_t, std::uint32_t>>;
    // An 8-byte element would fall through to the 32-bit type and lose half its bits; this stops
    // such an instantiation, which is why doubles have a template of their own.
    static_assert(sizeof(Bits) == sizeof(Element));
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        const Element* row = src + rowTable[i];
        Element* out = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        for (std::int32_t j = 0; j < dstWidth; ++j) {
            // Column entries are element offsets too: pixel 5 of a packed four-channel row has the
            // entry 20, not 5.
            const Element* pixel = row + columnTable[j];
            // Destination pixels are packed here, Channels elements apart; with no stride
            // parameter, this template cannot skip a fourth element.
            Element* target = out + static_cast<std::ptrdiff_t>(j) * Channels;
            for (int c = 0; c < Channels; ++c) {
                Bits bits = 0;
                // The detour through Bits keeps a float's exact pattern, NaN payloads and negative
                // zero included, and memcpy avoids reading a float through an integer pointer,
                // which the aliasing rules forbid.
                std::memcpy(&bits, pixel + c, sizeof(bits));
                std::memcpy(target + c, &bits, sizeof(bits));
            }
        }
    }
}

// One double at a time, loaded and stored as a value.
template <int Channels>
void CopyDoubles(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth, std::int32_t dstHeight,
                 const std::int32_t* rowTable, const std::int32_t* columnTable, std::ptrdiff_t pixelStride)
{
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        const double* row = src + rowTable[i];
        double* out = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        for (std::int32_t j = 0; j < dstWidth; ++j) {
            for (int c = 0; c < Channels; ++c) {
                // The stride spaces only the destination; the source spacing is already in the
                // column entry. Three channels at a stride of 4 leave element 3 of each pixel
                // unwritten.
                out[j * pixelStride + c] = row[columnTable[j] + c];
            }
        }
    }
}

} // namespace

// The stride of 1 only completes the argument list, as the one-channel branch does not read it.
void ResizeNearestU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<std::uint8_t, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 1);
}

// pixelStride is that of the destination and must be at least 3, or each pixel would overwrite
// part of the one before.
void ResizeNearestU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                        std::int32_t pixelStride)
{
    CopyPixels<std::uint8_t, 3>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, pixelStride);
}

void ResizeNearestU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<std::uint8_t, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 4);
}

// Elements are moved without arithmetic, so the signedness of the 16 bits has no influence on the
// result.
void ResizeNearest16BitCh1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<std::uint16_t, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 1);
}

void ResizeNearest16BitCh3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                           std::int32_t pixelStride)
{
    CopyPixels<std::uint16_t, 3>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, pixelStride);
}

void ResizeNearest16BitCh4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<std::uint16_t, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 4);
}

void ResizeNearestF32Ch1(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<float, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 1);
}

void ResizeNearestF32Ch3(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                         std::int32_t pixelStride)
{
    CopyPixels<float, 3>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, pixelStride);
}

void ResizeNearestF32Ch4(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<float, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 4);
}

// Doubles share the memcpy template with the narrower types; the Plain variants below assign them
// as values instead.
void ResizeNearestF64Ch1(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<double, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 1);
}

void ResizeNearestF64Ch3(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                         std::int32_t pixelStride)
{
    CopyPixels<double, 3>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, pixelStride);
}

void ResizeNearestF64Ch4(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyPixels<double, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 4);
}

void ResizeNearestF64Ch1Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyDoubles<1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 1);
}

// The only Plain entry point with three channels, and so the only one that takes a destination
// stride.
void ResizeNearestF64Ch3Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                              std::int32_t pixelStride)
{
    CopyDoubles<3>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, pixelStride);
}

void ResizeNearestF64Ch4Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyDoubles<4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable, 4);
}

// Takes the same tables as ResizeNearestU8Ch1 and writes the same elements, one column per pass
// instead of two.
void ResizeNearestU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                             std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyAsIntegers<std::uint8_t, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

void ResizeNearestU8Ch4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                             std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyAsIntegers<std::uint8_t, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

void ResizeNearest16BitCh1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep,
                                std::int32_t dstWidth, std::int32_t dstHeight, const std::int32_t* rowTable,
                                const std::int32_t* columnTable)
{
    CopyAsIntegers<std::uint16_t, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

void ResizeNearest16BitCh4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep,
                                std::int32_t dstWidth, std::int32_t dstHeight, const std::int32_t* rowTable,
                                const std::int32_t* columnTable)
{
    CopyAsIntegers<std::uint16_t, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

// Floats travel as 32-bit integers here, so the result matches ResizeNearestF32Ch1 bit for bit.
void ResizeNearestF32Ch1Plain(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyAsIntegers<float, 1>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

void ResizeNearestF32Ch4Plain(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable)
{
    CopyAsIntegers<float, 4>(src, dst, dstStep, dstWidth, dstHeight, rowTable, columnTable);
}

} // namespace Quillmark::Imaging

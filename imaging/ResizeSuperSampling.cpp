/*
 * Shrinks an image by averaging the source area under each destination pixel. ResizeSuperSampled
 * lays the destination region over the source, one SuperSampleAxis per direction, and RunDrivers
 * turns the two records into start pointers and picks a driver by element type, channel count and
 * whether the ratios are whole. The order matters: SuperSampleStart for both axes, then the
 * whole-ratio test on their results, then SuperSampleEnd, whose count of visited pixels depends on
 * that test. The caller supplies the work buffer, sized by ResizeSuperSampleWorkBytes.
 */
#include "imaging/ResizeSuperSampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "imaging/AlignedMemory.h"
#include "imaging/ResizeAreaBlocks.h"
#include "imaging/ResizeBoxAverage.h"
#include "imaging/ResizeSuperSample.h"
#include "imaging/ResizeSuperSampleIntRatio.h"

namespace Quillmark::Imaging {

namespace {

// The drivers of each element type.
template <class Element>
struct AreaDrivers;

// The specialisations let RunDrivers be written once for all element types. The primary template
// is only declared, so an element type without a table fails to compile instead of picking a wrong
// driver.
template <>
struct AreaDrivers<std::uint8_t> {
    static constexpr auto Ch1 = &SuperSampleU8Ch1;
    static constexpr auto Ch3 = &SuperSampleU8Ch3;
    static constexpr auto Ch4 = &SuperSampleU8Ch4;
    // The Whole drivers take no first covers, as their blocks start on pixel boundaries; their
    // signatures differ from those above, so the two sets can't be swapped at a call.
    static constexpr auto WholeCh1 = &SuperSampleIntRatioU8Ch1;
    static constexpr auto WholeCh3 = &SuperSampleIntRatioU8Ch3;
    static constexpr auto WholeCh4 = &SuperSampleIntRatioU8Ch4;
};

template <>
struct AreaDrivers<std::uint16_t> {
    static constexpr auto Ch1 = &SuperSampleU16Ch1;
    static constexpr auto Ch3 = &SuperSampleU16Ch3;
    static constexpr auto Ch4 = &SuperSampleU16Ch4;
    static constexpr auto WholeCh1 = &SuperSampleIntRatioU16Ch1;
    static constexpr auto WholeCh3 = &SuperSampleIntRatioU16Ch3;
    static constexpr auto WholeCh4 = &SuperSampleIntRatioU16Ch4;
};

template <>
struct AreaDrivers<std::int16_t> {
    static constexpr auto Ch1 = &SuperSampleS16Ch1;
    static constexpr auto Ch3 = &SuperSampleS16Ch3;
    static constexpr auto Ch4 = &SuperSampleS16Ch4;
    static constexpr auto WholeCh1 = &SuperSampleIntRatioS16Ch1;
    static constexpr auto WholeCh3 = &SuperSampleIntRatioS16Ch3;
    static constexpr auto WholeCh4 = &SuperSampleIntRatioS16Ch4;
};

template <>
struct AreaDrivers<float> {
    static constexpr auto Ch1 = &SuperSampleF32Ch1;
    static constexpr auto Ch3 = &SuperSampleF32Ch3;
    static constexpr auto Ch4 = &SuperSampleF32Ch4;
    static constexpr auto WholeCh1 = &SuperSampleIntRatioF32Ch1;
    static constexpr auto WholeCh3 = &SuperSampleIntRatioF32Ch3;
    static constexpr auto WholeCh4 = &SuperSampleIntRatioF32Ch4;
};

// The one-pass whole-ratio average of 8-bit and 16-bit unsigned pixels where it applies.
template <class Element>
bool BoxAverage(const Element* src, Element* dst, std::int32_t sourceStep, std::int32_t destinationStep,
                const ResizeGeometry& g, const SuperSampleAxis& columns, const SuperSampleAxis& rows,
                std::int32_t channels, const ResizePixelLayout& layout)
{
    // The branches must be constexpr: the calls take pointers of one exact element type, and for
    // the other types they would not compile.
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        return BoxAverageU8(src, dst, sourceStep, destinationStep, g.width, g.height, rows.padBefore, rows.padAfter,
                            columns.padBefore, columns.padAfter, g.inverseXFactor, g.inverseYFactor, g.areaFactor,
                            channels, layout.pixelStride);
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        return BoxAverageU16(src, dst, sourceStep, destinationStep, g.width, g.height, rows.padBefore, rows.padAfter,
                             columns.padBefore, columns.padAfter, g.inverseXFactor, g.inverseYFactor, g.areaFactor,
                             channels, layout.pixelStride);
    } else {
        // False tells the caller that nothing was written and that a whole-ratio driver still has
        // to do the work.
        return false;
    }
}

template <class Element>
void RunDrivers(const void* source, std::int32_t sourceStep, void* destination, std::int32_t destinationStep,
                const ResizeGeometry& g, void* workBuffer, const ResizePixelLayout& layout,
                const SuperSampleAxis& columns, const SuperSampleAxis& rows, bool whole)
{
    using Drivers = AreaDrivers<Element>;
    // A plane of a planar image holds one element per pixel whatever layout.channels says, so
    // pixelStride counts only for interleaved data. Three 16-bit channels at a stride of 4 give
    // pixelBytes = 8.
    const bool oneChannel = layout.planar || layout.channels == 1;
    const std::ptrdiff_t pixelBytes = static_cast<std::ptrdiff_t>(oneChannel ? 1 : layout.pixelStride) *
        static_cast<std::ptrdiff_t>(sizeof(Element));
    // Steps are in bytes. A negative first is clamped to 0 because the pixels before the edge are
    // not read: padBefore tells the driver how many edge copies stand in for them. The product is
    // formed in ptrdiff_t, so large images don't overflow 32 bits.
    const std::ptrdiff_t sourceStart = static_cast<std::ptrdiff_t>(std::max(rows.first, 0)) * sourceStep +
        std::max(columns.first, 0) * pixelBytes;
    const std::ptrdiff_t destinationStart =
        static_cast<std::ptrdiff_t>(g.firstRow) * destinationStep + g.firstColumn * pixelBytes;
    // Alignment can skip up to 15 bytes of the buffer, which ResizeSuperSampleWorkBytes adds to
    // its result.
    void* const work = AlignPointer(workBuffer, 16);
    auto* const accumulator = static_cast<float*>(work);

    // Handles one interleaved image or one plane. The offsets and the work area are shared by all
    // planes, which works because the planes run one after another.
    const auto run = [&](const void* sourcePlane, void* destinationPlane, bool plane) {
        const auto* src =
            reinterpret_cast<const Element*>(static_cast<const std::uint8_t*>(sourcePlane) + sourceStart);
        auto* dst = reinterpret_cast<Element*>(static_cast<std::uint8_t*>(destinationPlane) + destinationStart);
        const std::int32_t channels = plane ? 1 : layout.channels;
        // The one-pass average gets the first chance but may decline; only then do the general
        // whole-ratio drivers run.
        if (whole && BoxAverage(src, dst, sourceStep, destinationStep, g, columns, rows, channels, layout)) {
            return;
        }
        if (whole) {
            if (channels == 1) {
                Drivers::WholeCh1(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height,
                                  rows.padBefore, rows.padAfter, columns.padBefore, columns.padAfter,
                                  g.inverseXFactor, g.inverseYFactor, g.areaFactor, work);
            } else if (channels == 4) {
                Drivers::WholeCh4(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height,
                                  rows.padBefore, rows.padAfter, columns.padBefore, columns.padAfter,
                                  g.inverseXFactor, g.inverseYFactor, g.areaFactor, work);
            } else {
                // Every count other than 1 and 4 lands here, and pixelStride tells the driver how
                // far apart the pixels lie.
                Drivers::WholeCh3(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height,
                                  rows.padBefore, rows.padAfter, columns.padBefore, columns.padAfter,
                                  g.inverseXFactor, g.inverseYFactor, g.areaFactor, layout.pixelStride, work);
            }
        } else if (channels == 1) {
            Drivers::Ch1(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height, rows.padBefore,
                         rows.padAfter, columns.padBefore, columns.padAfter, columns.firstCover, rows.firstCover,
                         g.inverseXFactor, g.inverseYFactor, g.areaFactor, accumulator);
        } else if (channels == 4) {
            Drivers::Ch4(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height, rows.padBefore,
                         rows.padAfter, columns.padBefore, columns.padAfter, columns.firstCover, rows.firstCover,
                         g.inverseXFactor, g.inverseYFactor, g.areaFactor, accumulator);
        } else {
            Drivers::Ch3(src, dst, sourceStep, destinationStep, columns.used, g.width, g.height, rows.padBefore,
                         rows.padAfter, columns.padBefore, columns.padAfter, columns.firstCover, rows.firstCover,
                         g.inverseXFactor, g.inverseYFactor, g.areaFactor, layout.pixelStride, accumulator);
        }
    };
    if (!layout.planar) {
        run(source, destination, false);
        return;
    }
    // For planar data both pointers are arrays of plane pointers, not pixels. Any channel count
    // but 4 walks three planes, so each array needs at least three entries.
    const auto* sourcePlanes = static_cast<const void* const*>(source);
    auto* const* destinationPlanes = static_cast<void* const*>(destination);
    const int planes = layout.channels == 4 ? 4 : 3;
    for (int p = 0; p < planes; ++p) {
        run(sourcePlanes[p], destinationPlanes[p], true);
    }
}

bool NearlyWhole(double ratio)
{
    // The test is one-sided: 3.0 passes, but a ratio a hair below 3 has a fraction near 1 and
    // fails. That is needed because SuperSampleEnd takes the floor, which would make such a ratio
    // 2.
    return ratio - std::trunc(ratio) <= kAreaWeightEpsilon;
}

} // namespace

// Finds the source pixel where the first block starts and how much of it the block covers.
// padAfter and used stay zero until SuperSampleEnd fills them.
SuperSampleAxis SuperSampleStart(std::int32_t firstDestination, double ratio, double offset)
{
    const double start = firstDestination * ratio + offset;
    // The nudge absorbs rounding error, so a start just under 3 still counts as 3. Below zero it
    // goes the other way: -2.0 floors to -3, and the next test, seeing a distance of 1.0, moves it
    // back to -2.
    double first = start >= 0 ? std::floor(start + 1e-10) : std::floor(start - 1e-10);
    if (start - first >= 1.0 - kAreaWeightEpsilon) {
        first += 1.0;
    }
    // The covered part of the first pixel, with full cover stored as 0. A start of 2.25 gives
    // first 2 and cover 0.75; a start of 3.0 gives 1.0, which becomes 0; a start of -0.5 gives
    // first -1, cover 0.5 and padBefore 1.
    double cover = 1.0 - start + first;
    cover -= std::trunc(cover);
    SuperSampleAxis axis{};
    axis.first = static_cast<std::int32_t>(first);
    axis.firstCover = cover;
    axis.padBefore = axis.first < 0 ? -axis.first : 0;
    return axis;
}

// Needs first and firstCover from SuperSampleStart, and the same whole flag that later picks the
// driver, or the extent would not match the blocks the driver walks.
void SuperSampleEnd(SuperSampleAxis& axis, std::int32_t count, double ratio, std::int32_t size, bool whole)
{
    const std::int64_t visited = whole ? count * static_cast<std::int64_t>(std::floor(ratio))
                                       : AreaBlockWalk::RowsVisited(ratio, axis.firstCover, count);
    // With first 7, 6 pixels visited and a size of 10, end is 13, so padAfter is 3 and used is 3.
    // The sums are 64-bit because count times ratio can pass the 32-bit range.
    const std::int64_t end = axis.first + visited;
    axis.padAfter = static_cast<std::int32_t>(std::max<std::int64_t>(0, end - size));
    axis.used = static_cast<std::int32_t>(std::min<std::int64_t>(end - axis.first - axis.padAfter, size));
}

bool SuperSampleWholeRatios(double xRatio, double yRatio, const SuperSampleAxis& columns, const SuperSampleAxis& rows)
{
    // A first cover near 0 means the first block starts on a pixel boundary; with whole ratios
    // each later block then does too. One fractional axis is enough to send both to the fractional
    // drivers.
    return NearlyWhole(xRatio) && NearlyWhole(yRatio) && columns.firstCover <= kAreaWeightEpsilon &&
        rows.firstCover <= kAreaWeightEpsilon;
}

void ResizeSuperSampled(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                        std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                        const ResizePixelLayout& layout)
{
    const ResizeGeometry& g = geometry;
    SuperSampleAxis columns = SuperSampleStart(g.firstColumn, g.inverseXFactor, g.xOffset);
    SuperSampleAxis rows = SuperSampleStart(g.firstRow, g.inverseYFactor, g.yOffset);
    const bool whole = SuperSampleWholeRatios(g.inverseXFactor, g.inverseYFactor, columns, rows);
    SuperSampleEnd(columns, g.width, g.inverseXFactor, sourceSize.width, whole);
    SuperSampleEnd(rows, g.height, g.inverseYFactor, sourceSize.height, whole);
    switch (layout.elementType) {
    case ResizeElementType::U8:
        RunDrivers<std::uint8_t>(source, sourceStep, destination, destinationStep, g, workBuffer, layout, columns,
                                 rows, whole);
        break;
    case ResizeElementType::U16:
        RunDrivers<std::uint16_t>(source, sourceStep, destination, destinationStep, g, workBuffer, layout, columns,
                                  rows, whole);
        break;
    case ResizeElementType::F32:
        RunDrivers<float>(source, sourceStep, destination, destinationStep, g, workBuffer, layout, columns, rows,
                          whole);
        break;
    case ResizeElementType::S16:
        RunDrivers<std::int16_t>(source, sourceStep, destination, destinationStep, g, workBuffer, layout, columns,
                                 rows, whole);
        break;
    // The destination is left untouched for this type.
    case ResizeElementType::F64: // refused by ResizeCore
        break;
    }
}

std::int64_t ResizeSuperSampleWorkBytes(std::int32_t sourceWidth, std::int32_t width, std::int32_t channels,
                                        double xFactor)
{
    // Four slots serve pixels of stride 3 as well as 4. Planar images with several channels get
    // the same figure, more than their one-channel runs need.
    const std::int32_t slots = channels == 1 ? 1 : 4;
    // The blocks visit at most width / xFactor + 2 columns; the copies before and after the
    // source lie among them, so the padded row is at most that longer than the source.
    const double padded = std::ceil(width / xFactor) + 3.0 + sourceWidth;
    // Written as a negated comparison so that NaN is caught along with infinity, as from an
    // xFactor of 0; converting either to an integer would be undefined. The maximum returned
    // stands for a size that can't be allocated.
    if (!(padded < 1e15)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    const auto columns = static_cast<std::int64_t>(padded);
    const std::int64_t fractional = SuperSampleWorkBytes(columns, slots, width);
    const std::int64_t wholeRatio = SuperSampleIntRatioWorkBytes(columns, sourceWidth, slots);
    // A run uses either the fractional or the whole-ratio drivers, so the larger need covers both.
    // For width 100, xFactor 0.25 and sourceWidth 400, both are asked about 400 + 3 + 400 = 803
    // columns.
    return 15 + std::max(fractional, wholeRatio);
}

} // namespace Quillmark::Imaging

/*
 * Runs an antialiased resize inside a work buffer supplied by the caller. PlanWork derives the
 * filter of each axis and the size of six buffer areas; the size query adds these up, and the
 * resize itself plans again from its own arguments, so both must be given the same sizes, factors,
 * mode and layout. Resize then carves the buffer into aligned areas, clears the tables and the
 * accumulator, has the tap tables built and hands everything to the pass for the element type and
 * channel count. Planar images run the one-channel pass once per plane with the same tables.
 */
#include "imaging/ResizeAntialiased.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "imaging/AlignedMemory.h"
#include "imaging/ElementPrimitives.h"
#include "imaging/ResizeAntialiasPasses.h"
#include "imaging/ResizeAntialiasTaps.h"

namespace Quillmark::Imaging {

namespace {

// Held in 64 bits so that the totals compared with it are not narrowed first.
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

// The kernel's radius in source pixels; 0 for modes that have no antialiased filter.
int Radius(ResizeInterpolation interpolation)
{
    // These are the distances at which the kernels of the tap builders reach 0. A mode added here
    // also needs a builder, or its tables would stay all zero.
    switch (interpolation) {
    case kResizeLinear:
        return 1;
    case kResizeCubic:
    case kResizeCubicBSpline:
    case kResizeCatmullRom:
    case kResizeCubicHalfB:
        return 2;
    case kResizeLanczos:
        return 3;
    default:
        return 0;
    }
}

// The reals of one destination column in the intermediate image, and the elements from one
// interleaved pixel to the next.
std::int32_t ValuesPerColumn(const ResizePixelLayout& layout)
{
    // Three-channel pixels keep their full stride, so a layout of three channels with a
    // pixelStride of 4 takes 4 reals per column.
    return layout.planar || layout.channels == 1 ? 1 : (layout.channels == 3 ? layout.pixelStride : 4);
}

// The defaults describe a filter that is not stretched; a taps count of 0 marks one that cannot be
// used.
struct AxisFilter {
    double scale = 1;
    double support = 0;
    std::int64_t taps = 0;
};

// The filter along one axis; taps of 0 when they do not fit in 32 bits.
AxisFilter FilterOf(double inverseFactor, int radius)
{
    AxisFilter filter;
    // Shrinking widens the support with the ratio: a cubic radius of 2 at inverseFactor 1.3 gives
    // a support of 2.6. Enlarging keeps the plain radius and a scale of 1.
    if (inverseFactor >= 1) {
        filter.scale = 1 / inverseFactor;
        filter.support = radius * inverseFactor;
    } else {
        filter.support = radius;
    }
    // Room for the whole positions on both sides and one in the middle: a support of 2.6 gives 2 x
    // 3 + 1 = 7 slots. Unstretched filters need 3, 5 or 7.
    const double taps = 2 * std::ceil(filter.support) + 1;
    // The range is tested while the value is still a double, since converting one that does not
    // fit is undefined. PlanWork answers an area of zero entries with kStatusBadSize.
    filter.taps = taps <= static_cast<double>(kLargest) ? static_cast<std::int64_t>(taps) : 0;
    return filter;
}

// The six areas of the work buffer, in their order.
enum Area { kColumnIndices, kRowIndices, kColumnWeights, kRowWeights, kAccumulator, kIntermediate, kAreas };

// Sizes of the areas, indexed by Area. It holds no pointers, so the size query can use it without
// a buffer.
struct WorkPlan {
    AxisFilter columns;
    AxisFilter rows;
    std::int64_t entries[kAreas] = {};
    std::int64_t entryBytes[kAreas] = {};

    std::int64_t Bytes(int area) const
    {
        // Excludes the padding for alignment, which both users of the plan add themselves.
        return entries[area] * entryBytes[area];
    }
};

PrimitiveStatus PlanWork(std::int32_t sourceHeight, std::int32_t width, std::int32_t height, double inverseXFactor,
                         double inverseYFactor, ResizeInterpolation interpolation, const ResizePixelLayout& layout,
                         WorkPlan* plan)
{
    // The mode is looked at before the sizes, so an unsupported mode is reported as such even when
    // the dimensions are unusable too.
    const int radius = Radius(interpolation);
    if (radius == 0) {
        return kStatusBadInterpolation;
    }
    plan->columns = FilterOf(inverseXFactor, radius);
    plan->rows = FilterOf(inverseYFactor, radius);
    const std::int64_t values = ValuesPerColumn(layout);
    // This must agree with the Real type chosen in ResizeAntialiased, because the areas are later
    // cast to that type.
    const std::int64_t realBytes = layout.elementType == ResizeElementType::F64 ? 8 : 4;
    // One row per area, in the order of Area. The accumulator covers one destination row, and the
    // intermediate image has the destination's width but still the source's height. For 100 source
    // rows, a 50 x 40 linear result, four channels and factors 2 and 2.5, taps are 5 and 7 and the
    // entries 250, 280, 250, 280, 200 and 20000.
    const std::int64_t counts[kAreas][3] = {
        {plan->columns.taps, width, 1},
        {plan->rows.taps, height, 1},
        {plan->columns.taps, width, 1},
        {plan->rows.taps, height, 1},
        {width, std::max<std::int64_t>(layout.pixelStride, values), 1},
        {sourceHeight, width, values},
    };
    for (int area = 0; area < kAreas; ++area) {
        // Relies on both index areas standing before the weights in Area; indices take 4 bytes
        // whatever the precision.
        plan->entryBytes[area] = area < kColumnWeights ? 4 : realBytes;
        // The entry size takes part in the checked product so that the check covers bytes, and is
        // divided out again to leave a count.
        plan->entries[area] = static_cast<std::int64_t>(
            CheckedByteCount({counts[area][0], counts[area][1], counts[area][2], plan->entryBytes[area]}) /
            plan->entryBytes[area]);
        if (plan->entries[area] == 0) {
            return kStatusBadSize;
        }
    }
    return kStatusOk;
}

// Maps an element type to its three passes. The primary template has no definition, so an element
// type without a specialisation fails to compile. The members are declared auto because the
// three-channel passes take one more argument, the pixel stride.
template <class Element>
struct AntialiasPassesOf;

template <>
struct AntialiasPassesOf<std::uint8_t> {
    static constexpr auto Ch1 = &AntialiasPassU8Ch1;
    static constexpr auto Ch3 = &AntialiasPassU8Ch3;
    static constexpr auto Ch4 = &AntialiasPassU8Ch4;
};

template <>
struct AntialiasPassesOf<std::uint16_t> {
    static constexpr auto Ch1 = &AntialiasPassU16Ch1;
    static constexpr auto Ch3 = &AntialiasPassU16Ch3;
    static constexpr auto Ch4 = &AntialiasPassU16Ch4;
};

template <>
struct AntialiasPassesOf<std::int16_t> {
    static constexpr auto Ch1 = &AntialiasPassS16Ch1;
    static constexpr auto Ch3 = &AntialiasPassS16Ch3;
    static constexpr auto Ch4 = &AntialiasPassS16Ch4;
};

template <>
struct AntialiasPassesOf<float> {
    static constexpr auto Ch1 = &AntialiasPassF32Ch1;
    static constexpr auto Ch3 = &AntialiasPassF32Ch3;
    static constexpr auto Ch4 = &AntialiasPassF32Ch4;
};

template <>
struct AntialiasPassesOf<double> {
    static constexpr auto Ch1 = &AntialiasPassF64Ch1;
    static constexpr auto Ch3 = &AntialiasPassF64Ch3;
    static constexpr auto Ch4 = &AntialiasPassF64Ch4;
};

// The areas of one call in the work buffer.
template <class Real>
struct WorkAreas {
    // These point into the caller's buffer and own nothing.
    std::int32_t* colIndices;
    std::int32_t* rowIndices;
    Real* colWeights;
    Real* rowWeights;
    Real* accumulator;
    Real* intermediate;
};

// Overloads let Resize clear an area without naming its type. The count is narrowed to 32 bits, so
// an area may hold at most 2^31 - 1 entries.
PrimitiveStatus Clear(std::int32_t* p, std::int64_t count)
{
    return FillInt32(0, p, static_cast<std::int32_t>(count));
}

PrimitiveStatus Clear(float* p, std::int64_t count)
{
    return FillFloat32(0.0f, p, static_cast<std::int32_t>(count));
}

PrimitiveStatus Clear(double* p, std::int64_t count)
{
    return FillFloat64(0.0, p, static_cast<std::int32_t>(count));
}

// The plan must have been made for the same layout and geometry, and Real must have the size the
// plan used for weights.
template <class Element, class Real>
PrimitiveStatus Resize(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                       std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                       const ResizePixelLayout& layout, const WorkPlan& plan)
{
    std::uint8_t* area[kAreas];
    std::uint8_t* next = static_cast<std::uint8_t*>(AlignPointer(workBuffer, 16));
    if (next == nullptr) {
        return kStatusNullPointer;
    }
    for (int a = 0; a < kAreas; ++a) {
        area[a] = next;
        // Rounding up after each area keeps the next on a 16-byte boundary: if the first holds
        // 1000 bytes, the second starts at 1008.
        next = static_cast<std::uint8_t*>(AlignPointer(next + plan.Bytes(a), 16));
    }
    const WorkAreas<Real> work{
        reinterpret_cast<std::int32_t*>(area[kColumnIndices]), reinterpret_cast<std::int32_t*>(area[kRowIndices]),
        reinterpret_cast<Real*>(area[kColumnWeights]),         reinterpret_cast<Real*>(area[kRowWeights]),
        reinterpret_cast<Real*>(area[kAccumulator]),           reinterpret_cast<Real*>(area[kIntermediate])};
    // Cleared in this order; the first fill that fails ends the call.
    PrimitiveStatus status = Clear(work.colIndices, plan.entries[kColumnIndices]);
    // Clearing has to come before the tables are built, because the builders fill just the slots
    // an entry uses and the rest must weigh 0.
    if (status == kStatusOk) {
        status = Clear(work.rowIndices, plan.entries[kRowIndices]);
    }
    if (status == kStatusOk) {
        status = Clear(work.colWeights, plan.entries[kColumnWeights]);
    }
    if (status == kStatusOk) {
        status = Clear(work.rowWeights, plan.entries[kRowWeights]);
    }
    if (status == kStatusOk) {
        status = Clear(work.accumulator, plan.entries[kAccumulator]);
    }
    // Nothing has been written to the destination yet. The intermediate image is the one area that
    // is not cleared.
    if (status != kStatusOk) {
        return status;
    }

    // Starting at firstColumn makes entry 0 of the table belong to the first column written, not
    // to column 0 of the destination.
    const AntialiasAxis columns{geometry.inverseXFactor, geometry.xOffset,
                                geometry.firstColumn,    geometry.width,
                                sourceSize.width,        static_cast<std::int32_t>(plan.columns.taps),
                                plan.columns.support,    plan.columns.scale};
    const AntialiasAxis rows{geometry.inverseYFactor, geometry.yOffset,  geometry.firstRow,
                             geometry.height,         sourceSize.height, static_cast<std::int32_t>(plan.rows.taps),
                             plan.rows.support,       plan.rows.scale};
    // Decided at compile time, since the weight pointers match just one of the two functions.
    if constexpr (sizeof(Real) == sizeof(double)) {
        BuildAntialiasTapsF64(columns, rows, geometry.interpolation, layout.pixelStride, layout.planar, work.colIndices,
                              work.rowIndices, work.colWeights, work.rowWeights);
    } else {
        BuildAntialiasTaps(columns, rows, geometry.interpolation, layout.pixelStride, layout.planar, work.colIndices,
                           work.rowIndices, work.colWeights, work.rowWeights);
    }

    // The passes count steps in elements, so the byte steps should be multiples of the element
    // size. The cast keeps the division signed; with a plain sizeof a negative step would turn
    // into a huge unsigned number.
    const std::int32_t srcStep = sourceStep / static_cast<std::int32_t>(sizeof(Element));
    const std::int32_t dstStep = destinationStep / static_cast<std::int32_t>(sizeof(Element));
    // The trailing pack is empty for the one- and four-channel passes and carries the pixel stride
    // for the three-channel ones, landing between the source height and the tap counts.
    const auto pass = [&](auto member, const void* src, Element* dst, auto... pixelStride) {
        member(static_cast<const Element*>(src), dst, srcStep, dstStep, geometry.width, geometry.height,
               sourceSize.height, pixelStride..., columns.taps, rows.taps, work.colIndices, work.rowIndices,
               work.colWeights, work.rowWeights, work.intermediate, work.accumulator);
    };
    using Passes = AntialiasPassesOf<Element>;
    if (layout.planar) {
        // For planar layouts both pointers lead to arrays of plane pointers, not to pixels.
        const auto* sourcePlanes = static_cast<const void* const*>(source);
        auto* const* destinationPlanes = static_cast<void* const*>(destination);
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(geometry.firstRow) * dstStep + geometry.firstColumn;
        for (int p = 0; p < (layout.channels == 4 ? 4 : 3); ++p) {
            // Just the destination is moved to its first pixel; the source plane is passed from
            // its origin because the indices count from there. The planes share the work areas,
            // which are not cleared again in between.
            pass(Passes::Ch1, sourcePlanes[p], static_cast<Element*>(destinationPlanes[p]) + start);
        }
        return kStatusOk;
    }
    // This offset is in bytes. With firstRow 2, a step of 400, firstColumn 3 and four 16-bit
    // channels it is 800 + 3 x 4 x 2 = 824.
    Element* dst = reinterpret_cast<Element*>(
        static_cast<std::uint8_t*>(destination) + static_cast<std::ptrdiff_t>(geometry.firstRow) * destinationStep +
        static_cast<std::ptrdiff_t>(geometry.firstColumn) * ValuesPerColumn(layout) * std::ptrdiff_t{sizeof(Element)});
    if (layout.channels == 1) {
        pass(Passes::Ch1, source, dst);
    } else if (layout.channels == 3) {
        pass(Passes::Ch3, source, dst, layout.pixelStride);
    } else {
        pass(Passes::Ch4, source, dst);
    }
    return kStatusOk;
}

} // namespace

PrimitiveStatus ResizeAntialiasedBufferSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                                            double inverseXFactor, double inverseYFactor,
                                            ResizeInterpolation interpolation, const ResizePixelLayout& layout,
                                            std::int32_t* bytes)
{
    WorkPlan plan;
    const PrimitiveStatus status =
        PlanWork(sourceHeight, width, height, inverseXFactor, inverseYFactor, interpolation, layout, &plan);
    if (status != kStatusOk) {
        return status;
    }
    // Up to 15 bytes before each area to reach its 16-byte boundary.
    std::int64_t total = 6 * 16;
    // In the example at PlanWork the 21260 entries of 4 bytes make 85040, and with the 96 bytes of
    // padding 85136.
    for (int area = 0; area < kAreas; ++area) {
        total += plan.Bytes(area);
    }
    // Tested before narrowing; on failure the caller's value is left unchanged.
    if (total > kLargest) {
        return kStatusBadSize;
    }
    *bytes = static_cast<std::int32_t>(total);
    return kStatusOk;
}

// The length of workBuffer is not known here, so it must hold at least what
// ResizeAntialiasedBufferSize reports for the same arguments.
PrimitiveStatus ResizeAntialiased(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                                  std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                                  const ResizePixelLayout& layout)
{
    if (!ResizeSourceAddressable(sourceSize, sourceStep, layout)) {
        return kStatusBadSize;
    }
    WorkPlan plan;
    const PrimitiveStatus planned =
        PlanWork(sourceSize.height, geometry.width, geometry.height, geometry.inverseXFactor, geometry.inverseYFactor,
                 geometry.interpolation, layout, &plan);
    if (planned != kStatusOk) {
        return planned;
    }
    // The arguments carry types alone; their values are unused.
    const auto resize = [&](auto element, auto real) {
        return Resize<decltype(element), decltype(real)>(source, sourceSize, sourceStep, destination, destinationStep,
                                                         geometry, workBuffer, layout, plan);
    };
    switch (layout.elementType) {
    case ResizeElementType::U8:
        return resize(std::uint8_t{}, float{});
    case ResizeElementType::U16:
        return resize(std::uint16_t{}, float{});
    case ResizeElementType::F32:
        return resize(float{}, float{});
    case ResizeElementType::S16:
        return resize(std::int16_t{}, float{});
    case ResizeElementType::F64:
        return resize(double{}, double{});
    }
    // Reached when elementType holds none of the listed values.
    return kStatusBadArgument;
}

} // namespace Quillmark::Imaging

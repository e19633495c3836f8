#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"
#include "imaging/Resize.h"

namespace Quillmark::Imaging {

// A resize's checked arguments: the integer rectangle of destination pixels it writes, the
// inverse mapping, and the mapped source region's edges in destination coordinates. The source
// position of destination column x is (x + 0.5) x inverseXFactor + xOffset - 0.5, pixel centres
// at whole numbers; rows likewise.
struct ResizeGeometry {
    std::int32_t firstColumn;
    std::int32_t firstRow;
    std::int32_t width;
    std::int32_t height;
    double inverseXFactor;
    double inverseYFactor;
    double xOffset; // -xShift / xFactor
    double yOffset;
    double areaFactor; // xFactor x yFactor for super-sampling, else 0
    double leftEdge;   // clipped to the destination region, like the three others
    double rightEdge;
    double topEdge;
    double bottomEdge;
    ResizeInterpolation interpolation; // the mode, lowered for sources too small for it
    std::int32_t smoothingFlag;        // the word's own bit, or 0
    std::int32_t weightingFlag;
    std::int32_t antialiasingFlag;
};

// Checks a resize's arguments in a fixed order and fills geometry: -8 null source, destination
// or work buffer; -6 source size, source region, then destination region not positive or with
// a negative origin, or a destination region that ends past 32-bit coordinates; -23 a factor not
// positive; -22 an unknown mode or more than one flag; -23 super-sampling asked to
// enlarge. Then the warnings, after which geometry must not be used: +29 the source region's
// origin outside the source, +1 no destination pixel of the region covered. Lanczos becomes
// cubic on a source narrower or lower than 6 pixels and the cubic modes become linear below 4.
// With edge smoothing or weighting only pixels wholly inside the mapped region are written,
// otherwise those whose centre lies inside it.
PrimitiveStatus ValidateResizeGeometry(const void* source, ImageSize sourceSize, ImageRegion sourceRegion,
                                       const void* destination, ImageRegion destinationRegion, double xFactor,
                                       double yFactor, double xShift, double yShift, ResizeInterpolation interpolation,
                                       const void* workBuffer, ResizeGeometry* geometry);

} // namespace Quillmark::Imaging

/*
 * Checks a resize request and reduces it to the rectangle of destination pixels to write, the
 * inverse mapping and the edges of the mapped region. An error leaves geometry untouched, but the
 * mode and flags are stored before the warnings are decided, so a warning leaves it partly filled.
 * The edges come from mapping the clipped source region forward and clipping the result to the
 * destination region; one of two rounding rules then turns them into the rectangle.
 */
#include "imaging/ResizeGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Quillmark::Imaging {

namespace {

constexpr std::uint32_t kFlagBits = 0xE0000000u;
// 2^31: no 32-bit count holds a box of that many source pixels.
constexpr double kWidestSuperSampleBox = 2147483648.0;

bool IsResizeMode(ResizeInterpolation mode)
{
    switch (mode) {
    case kResizeNearest:
    case kResizeLinear:
    case kResizeCubic:
    case kResizeCubicBSpline:
    case kResizeCatmullRom:
    case kResizeCubicHalfB:
    case kResizeSuperSample:
    case kResizeLanczos:
        return true;
    default:
        return false;
    }
}

bool IsCubicMode(ResizeInterpolation mode)
{
    // A range test: the cubic modes must keep adjoining values, with no other mode among them.
    return mode >= kResizeCubic && mode <= kResizeCubicHalfB;
}

bool EndsPast32Bits(std::int32_t origin, std::int32_t length)
{
    // Added in 64 bits, since the sum of two large 32-bit values would overflow before it could be
    // compared.
    return std::int64_t{origin} + length > std::numeric_limits<std::int32_t>::max();
}

} // namespace

PrimitiveStatus ValidateResizeGeometry(const void* source, ImageSize sourceSize, ImageRegion sourceRegion,
                                       const void* destination, ImageRegion destinationRegion, double xFactor,
                                       double yFactor, double xShift, double yShift, ResizeInterpolation interpolation,
                                       const void* workBuffer, ResizeGeometry* geometry)
{
    if (source == nullptr || destination == nullptr || workBuffer == nullptr) {
        return kStatusNullPointer;
    }
    if (sourceSize.width <= 0 || sourceSize.height <= 0 || sourceRegion.x < 0 || sourceRegion.y < 0 ||
        sourceRegion.width <= 0 || sourceRegion.height <= 0) {
        return kStatusBadSize;
    }
    // A region that ends past 32-bit coordinates has no pixel address either.
    if (destinationRegion.x < 0 || destinationRegion.y < 0 || destinationRegion.width <= 0 ||
        destinationRegion.height <= 0 || EndsPast32Bits(destinationRegion.x, destinationRegion.width) ||
        EndsPast32Bits(destinationRegion.y, destinationRegion.height)) {
        return kStatusBadSize;
    }
    if (xFactor <= 0 || yFactor <= 0) {
        return kStatusBadFactor;
    }
    const ResizeInterpolation requested = interpolation & kResizeModeMask;
    const std::uint32_t flags = static_cast<std::uint32_t>(interpolation) & kFlagBits;
    if (!IsResizeMode(requested) || std::popcount(flags) > 1) {
        return kStatusBadInterpolation;
    }
    if (requested == kResizeSuperSample && (xFactor > 1 || yFactor > 1)) {
        return kStatusBadFactor;
    }
    // A super-sampling box spans floor(1 / factor) source pixels, a count that the drivers keep
    // in 32 bits: a factor of 2^-31 or less is refused while its ratio is still a double (the
    // buffer-size query refuses it as well, but a caller need not have asked it).
    if (requested == kResizeSuperSample &&
        !(1 / xFactor < kWidestSuperSampleBox && 1 / yFactor < kWidestSuperSampleBox)) {
        return kStatusBadFactor;
    }
    geometry->areaFactor = requested == kResizeSuperSample ? xFactor * yFactor : 0;

    // The filters need that many source pixels in both directions.
    ResizeInterpolation effective = requested;
    const std::int32_t smallerSide = std::min(sourceSize.width, sourceSize.height);
    if (effective == kResizeLanczos && smallerSide < 6) {
        effective = kResizeCubic;
    }
    // Runs after the Lanczos step so that the two can chain: with a smaller side of 5 Lanczos
    // becomes cubic, with 3 it becomes cubic and then linear.
    if (IsCubicMode(effective) && smallerSide < 4) {
        effective = kResizeLinear;
    }
    geometry->interpolation = effective;
    geometry->smoothingFlag = interpolation & kResizeSmoothEdges;
    geometry->weightingFlag = interpolation & kResizeWeightEdges;
    geometry->antialiasingFlag = interpolation & kResizeAntialias;

    if (sourceRegion.x >= sourceSize.width || sourceRegion.y >= sourceSize.height) {
        return kStatusSourceOutside;
    }
    // The origin is inside the source here, so the subtraction leaves at least 1 and cannot
    // overflow.
    const std::int32_t clippedWidth = std::min(sourceRegion.width, sourceSize.width - sourceRegion.x);
    const std::int32_t clippedHeight = std::min(sourceRegion.height, sourceSize.height - sourceRegion.y);

    // std::max and std::min return their first argument when a comparison with NaN fails, so a NaN
    // shift survives into the edges and is caught by the test on the rectangle.
    const double left = std::max(sourceRegion.x * xFactor + xShift, static_cast<double>(destinationRegion.x));
    const double top = std::max(sourceRegion.y * yFactor + yShift, static_cast<double>(destinationRegion.y));
    const double right = std::min((sourceRegion.x + clippedWidth) * xFactor + xShift,
                                  static_cast<double>(destinationRegion.x) + destinationRegion.width);
    const double bottom = std::min((sourceRegion.y + clippedHeight) * yFactor + yShift,
                                   static_cast<double>(destinationRegion.y) + destinationRegion.height);
    geometry->leftEdge = left;
    geometry->rightEdge = right;
    geometry->topEdge = top;
    geometry->bottomEdge = bottom;

    double firstColumn = 0;
    double firstRow = 0;
    double endColumn = 0;
    double endRow = 0;
    if (geometry->smoothingFlag != 0 || geometry->weightingFlag != 0) {
        // Edges 2.25 and 7.25 keep columns 3 to 6, the ones covered wholly. The 1e-10 lets an edge
        // that missed a whole number by rounding count as that number.
        firstColumn = std::ceil(left - 1e-10);
        firstRow = std::ceil(top - 1e-10);
        endColumn = std::floor(right + 1e-10);
        endRow = std::floor(bottom + 1e-10);
    } else {
        // The same edges give columns 2 to 6 here. The constants lie on either side of a half so
        // that a centre exactly on an edge counts as inside: a left edge of 2.5 starts at column
        // 2, and a right edge of 2.5 ends just after it.
        firstColumn = std::trunc(left + 0.4999999999);
        firstRow = std::trunc(top + 0.4999999999);
        endColumn = std::trunc(right + 0.5000000001);
        endRow = std::trunc(bottom + 0.5000000001);
    }
    // Written so that edges lost to overflow or to a shift that is not a number count as
    // covering nothing.
    if (!(firstColumn < endColumn) || !(firstRow < endRow)) {
        return kStatusNothingToWrite;
    }
    // The bounds were clipped to the destination region, whose end fits in 32 bits, so the casts
    // cannot overflow.
    geometry->firstColumn = static_cast<std::int32_t>(firstColumn);
    geometry->firstRow = static_cast<std::int32_t>(firstRow);
    geometry->width = static_cast<std::int32_t>(endColumn - firstColumn);
    geometry->height = static_cast<std::int32_t>(endRow - firstRow);
    geometry->inverseXFactor = 1.0 / xFactor;
    geometry->inverseYFactor = 1.0 / yFactor;
    // For factor 2 and shift 3 the inverse is 0.5 and the offset -1.5, which puts column 3 at 3.5
    // x 0.5 - 1.5 - 0.5 = -0.25, left of the first sample's centre.
    geometry->xOffset = -xShift / xFactor;
    geometry->yOffset = -yShift / yFactor;
    return kStatusOk;
}

} // namespace Quillmark::Imaging

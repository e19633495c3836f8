/*
 * Scales the first three bytes of 4-byte pixels into a destination region and computes beforehand
 * how large the caller's work buffer must be. A caller asks the size function that fits its mode,
 * allocates, and hands the buffer to ResizeU8Ch3Of4. There the geometry is validated first; the
 * result drives either the antialiased or the core resize, and last an optional pass over partly
 * covered edges. The public functions at the end go through a code-line table to those in
 * Baseline, while the pixel kernels are picked separately from the processor's features.
 */
#include "imaging/Resize.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "imaging/CodeLine.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeEdges.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeSuperSampling.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

// Rounds up by integer division, for a value of 0 or more and a positive multiple: 17 to a
// multiple of 16 gives 32 / 16 * 16 = 32, and 16 stays 16.
std::int64_t RoundUp(std::int64_t value, std::int64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

PrimitiveStatus GetResizeBufferSize(std::int32_t width, std::int32_t height, std::int32_t channels,
                                    ResizeInterpolation interpolation, std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        return kStatusBadChannelCount;
    }
    // Widened before any arithmetic: terms such as 6 * w, times channels and 4 bytes, overflow 32
    // bits for large widths, and the limit check at the end needs the true sum.
    const std::int64_t w = width;
    const std::int64_t h = height;
    const std::int64_t c = channels;
    // The offset tables, then the weight tables and work rows of the mode.
    std::int64_t bytes = 16 + 4 * (RoundUp(w, 16) + RoundUp(h, 16));
    // The whole word is compared, not just its mode bits, so a mode with a flag set falls to the
    // default and is refused, as super-sampling is.
    switch (interpolation) {
    case kResizeNearest:
        break;
    case kResizeLinear:
        // For width 100, height 50 and 3 channels the tables take 16 + 4 * (112 + 64) = 720 bytes,
        // and this adds 4 * (128 + 64 + 320 * 3) = 4608, for 5328 in all.
        bytes += 4 * (RoundUp(w, 64) + RoundUp(h, 64) + RoundUp(2 * w + 64, 64) * c);
        break;
    case kResizeCubic:
    case kResizeCubicBSpline:
    case kResizeCatmullRom:
    case kResizeCubicHalfB:
        // The four cubic modes share one size because each weighs 4 source samples per axis, hence
        // 4 * w and 4 * h.
        bytes += 4 * (RoundUp(w, 32) + RoundUp(h, 32) + RoundUp(4 * w + 96, 32) + RoundUp(4 * h + 96, 32) +
                      RoundUp(4 * w + 192, 64) * c);
        break;
    case kResizeLanczos:
        // Three lobes reach 3 samples to each side, so there are 6 weights per destination column
        // and row instead of 4.
        bytes += 4 * (RoundUp(w, 32) + RoundUp(h, 32) + RoundUp(6 * w + 160, 32) + RoundUp(6 * h + 160, 32) +
                      RoundUp(6 * w + 160, 32) * c);
        break;
    default:
        return kStatusBadInterpolation;
    }
    // On this and the earlier failures *size keeps its old value, so a caller must look at the
    // status before using it.
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        return kStatusBadSize;
    }
    *size = static_cast<std::int32_t>(bytes);
    return kStatusOk;
}

// The entry's pixels: three channels of 4-byte pixels.
constexpr ResizePixelLayout kEntryLayout{ResizeElementType::U8, 4, 3, false};

PrimitiveStatus GetResizeAntialiasedBufferSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                                               double xFactor, double yFactor, ResizeInterpolation interpolation,
                                               std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    if (sourceHeight <= 0 || width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    // Written as a negated comparison so that NaN is refused too; factor <= 0 would let it
    // through.
    if (!(xFactor > 0) || !(yFactor > 0)) {
        return kStatusBadFactor;
    }
    // Refuses bits 30 and 31, the edge flags. The mode number itself is not looked at here but
    // passed on to ResizeAntialiasedBufferSize.
    if ((interpolation & ~(kResizeModeMask | kResizeAntialias)) != 0) {
        return kStatusBadInterpolation;
    }
    // The factors are inverted into source pixels per destination pixel: shrinking to a quarter,
    // 0.25, is passed as 4.
    return ResizeAntialiasedBufferSize(sourceHeight, width, height, 1 / xFactor, 1 / yFactor,
                                       interpolation & kResizeModeMask, kEntryLayout, size);
}

PrimitiveStatus GetResizeSuperSampleBufferSize(std::int32_t sourceWidth, std::int32_t width, std::int32_t channels,
                                               double xFactor, std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    if (sourceWidth <= 0 || width <= 0) {
        return kStatusBadSize;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        return kStatusBadChannelCount;
    }
    // A factor of exactly 1 is accepted; NaN fails the first test.
    if (!(xFactor > 0) || xFactor > 1) {
        return kStatusBadFactor;
    }
    const std::int64_t bytes = ResizeSuperSampleWorkBytes(sourceWidth, width, channels, xFactor);
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        return kStatusBadSize;
    }
    *size = static_cast<std::int32_t>(bytes);
    return kStatusOk;
}

namespace {

// The kernels of the newest instruction set that the processor has, on every code line: their
// bytes are the baseline kernels', and the canvas resizes on the baseline line until the JPEG
// decoder chooses one, for good on processors that the decoder does not recognise.
const ResizeKernels& KernelsOfTheProcessor()
{
    // Tried from the newest set down, since a processor with AVX2 would also pass the SSSE3 test
    // below.
    if (HasUsableAvx2()) {
        return ResizeKernelTableAvx2;
    }
    std::uint64_t features = 0;
    // The feature bits count only if the query succeeded; after a failed one the baseline table is
    // used.
    const bool shuffles = QueryCpuFeatures(&features, nullptr) == kStatusOk && (features & kFeatureSsse3) != 0;
    return shuffles ? ResizeKernelTableSsse3 : ResizeKernelTable;
}

PrimitiveStatus ResizeU8Ch3Of4With(const ResizeKernels& kernels, const std::uint8_t* source, ImageSize sourceSize,
                                   std::int32_t sourceStep, ImageRegion sourceRegion, std::uint8_t* destination,
                                   std::int32_t destinationStep, ImageRegion destinationRegion, double xFactor,
                                   double yFactor, double xShift, double yShift, ResizeInterpolation interpolation,
                                   std::uint8_t* workBuffer)
{
    ResizeGeometry geometry{};
    const PrimitiveStatus status =
        ValidateResizeGeometry(source, sourceSize, sourceRegion, destination, destinationRegion, xFactor, yFactor,
                               xShift, yShift, interpolation, workBuffer, &geometry);
    // Warnings leave here as well: with +1 or +29 there is nothing to write, and the steps below
    // must not run on that geometry.
    if (status != kStatusOk) {
        return status;
    }
    const bool ignoresAntialiasing =
        geometry.interpolation == kResizeNearest || geometry.interpolation == kResizeSuperSample;
    PrimitiveStatus resized = kStatusOk;
    // Only the core resize takes the kernels; the antialiased path runs without them, so the
    // choice of table has no influence on it. Nearest neighbour and super-sampling go to the core
    // path even with the flag set.
    if (geometry.antialiasingFlag != 0 && !ignoresAntialiasing) {
        resized = ResizeAntialiased(source, sourceSize, sourceStep, destination, destinationStep, geometry, workBuffer,
                                    kEntryLayout);
    } else {
        resized = ResizeCore(source, sourceSize, sourceStep, destination, destinationStep, geometry, workBuffer,
                             kEntryLayout, kernels);
    }
    if (resized != kStatusOk) {
        return resized;
    }
    // The row and column are widened before multiplying because the offset can pass 32 bits: row
    // 40000 at a step of 80000 bytes lies 3,200,000,000 bytes in. The 4 is the size of a pixel in
    // bytes.
    std::uint8_t* rectangle = destination + static_cast<std::ptrdiff_t>(geometry.firstRow) * destinationStep +
                              static_cast<std::ptrdiff_t>(geometry.firstColumn) * 4;
    // Both edge passes receive the destination rectangle but no source, so they can only work from
    // pixels already there and have to follow a successful resize. At most one of the two flags
    // may be set in a call.
    if (geometry.smoothingFlag != 0) {
        SmoothResizeEdges(rectangle, destinationStep, geometry.width, geometry.height, geometry.leftEdge,
                          geometry.rightEdge, geometry.topEdge, geometry.bottomEdge);
    }
    if (geometry.weightingFlag != 0) {
        WeightResizeEdges(rectangle, destinationStep, geometry.width, geometry.height, geometry.leftEdge,
                          geometry.rightEdge, geometry.topEdge, geometry.bottomEdge);
    }
    // The warning comes last so that it reports a finished resize: 0x20000001, nearest neighbour
    // with the antialiasing flag, writes its pixels and edges and then returns 46.
    return geometry.antialiasingFlag != 0 && ignoresAntialiasing ? kStatusAntialiasingIgnored : kStatusOk;
}

} // namespace

PrimitiveStatus ResizeU8Ch3Of4(const std::uint8_t* source, ImageSize sourceSize, std::int32_t sourceStep,
                               ImageRegion sourceRegion, std::uint8_t* destination, std::int32_t destinationStep,
                               ImageRegion destinationRegion, double xFactor, double yFactor, double xShift,
                               double yShift, ResizeInterpolation interpolation, std::uint8_t* workBuffer)
{
    // The kernels are looked up on each call, and passing them as a parameter keeps the resize
    // itself independent of the processor.
    return ResizeU8Ch3Of4With(KernelsOfTheProcessor(), source, sourceSize, sourceStep, sourceRegion, destination,
                              destinationStep, destinationRegion, xFactor, yFactor, xShift, yShift, interpolation,
                              workBuffer);
}

} // namespace Baseline


PrimitiveStatus GetResizeBufferSize(std::int32_t width, std::int32_t height, std::int32_t channels,
                                    ResizeInterpolation interpolation, std::int32_t* size)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::GetResizeBufferSize);
    return CurrentImplementation(kTable)(width, height, channels, interpolation, size);
}

PrimitiveStatus GetResizeAntialiasedBufferSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                                               double xFactor, double yFactor, ResizeInterpolation interpolation,
                                               std::int32_t* size)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::GetResizeAntialiasedBufferSize);
    return CurrentImplementation(kTable)(sourceHeight, width, height, xFactor, yFactor, interpolation, size);
}

PrimitiveStatus ResizeU8Ch3Of4(const std::uint8_t* source, ImageSize sourceSize, std::int32_t sourceStep,
                               ImageRegion sourceRegion, std::uint8_t* destination, std::int32_t destinationStep,
                               ImageRegion destinationRegion, double xFactor, double yFactor, double xShift,
                               double yShift, ResizeInterpolation interpolation, std::uint8_t* workBuffer)
{
    // The table is built from the one Baseline function, so the choice of instruction set is left
    // to KernelsOfTheProcessor and not made by the code line.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ResizeU8Ch3Of4);
    return CurrentImplementation(kTable)(source, sourceSize, sourceStep, sourceRegion, destination, destinationStep,
                                         destinationRegion, xFactor, yFactor, xShift, yShift, interpolation,
                                         workBuffer);
}

PrimitiveStatus GetResizeSuperSampleBufferSize(std::int32_t sourceWidth, std::int32_t width, std::int32_t channels,
                                               double xFactor, std::int32_t* size)
{
    // Super-sampling has a size function of its own because its work space depends on the source
    // width, which GetResizeBufferSize is not given.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::GetResizeSuperSampleBufferSize);
    return CurrentImplementation(kTable)(sourceWidth, width, channels, xFactor, size);
}

} // namespace Quillmark::Imaging

#include "canvas/FrameScaling.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "canvas/PixelBuffer.h"

namespace Quillmark {

namespace {

constexpr int32_t kChannels = 4;
constexpr int32_t kLinearInterpolation = 2;
constexpr size_t kAlphaByte = 3;

// The fourth byte that every pixel of the frame has, if they all have the same: a linear resize
// gives that value back everywhere, so it need not be scaled.
std::optional<uint8_t> UniformAlpha(const uint8_t* source, D2D1_SIZE_U size, UINT32 step)
{
    const uint8_t first = source[kAlphaByte];
    for (UINT32 y = 0; y < size.height; ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * step;
        for (UINT32 x = 0; x < size.width; ++x) {
            if (row[x * kChannels + kAlphaByte] != first) {
                return std::nullopt;
            }
        }
    }
    return first;
}

// The fourth byte of each scaled pixel: scaled like the other three, or 255.
enum class Alpha { Scaled, Opaque };

HRESULT Scale(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize, UINT32 sourceStep,
              uint8_t* destination, D2D1_SIZE_U destinationSize, Alpha alpha, bool* opaque)
{
    if (services.resizeBufferSize == nullptr || services.resize == nullptr) {
        return E_NOTIMPL;
    }
    const auto sourceWidth = static_cast<int32_t>(sourceSize.width);
    const auto sourceHeight = static_cast<int32_t>(sourceSize.height);
    const auto width = static_cast<int32_t>(destinationSize.width);
    const auto height = static_cast<int32_t>(destinationSize.height);
    int32_t workSize = 0;
    if (services.resizeBufferSize(width, height, kChannels, kLinearInterpolation, &workSize) != 0 || workSize <= 0) {
        return E_FAIL;
    }
    PixelBuffer work;
    if (!work.Resize(static_cast<size_t>(workSize))) {
        return E_OUTOFMEMORY;
    }
    const double xFactor = std::fabs(static_cast<float>(width) / static_cast<float>(sourceWidth));
    const double yFactor = std::fabs(static_cast<float>(height) / static_cast<float>(sourceHeight));
    // Bytes 0 to 2 of each destination pixel from those of the source pixels.
    const auto resize = [&](const uint8_t* from, UINT32 fromStep) {
        return services.resize(from, ResizeImageSize{sourceWidth, sourceHeight}, static_cast<int32_t>(fromStep),
                               ResizeImageRegion{0, 0, sourceWidth, sourceHeight}, destination, width * kChannels,
                               ResizeImageRegion{0, 0, width, height}, xFactor, yFactor, 0.0, 0.0,
                               kLinearInterpolation, work.Data());
    };
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const std::optional<uint8_t> uniform =
        alpha == Alpha::Opaque ? std::optional<uint8_t>(0xFF) : UniformAlpha(source, sourceSize, sourceStep);
    if (!uniform) {
        // The resize scales three bytes of each pixel and every pointer it is given must start a
        // pixel: the alpha goes through it first from a copy at the start of each pixel, then
        // moves to the fourth byte, which the resize of the colours leaves alone.
        PixelBuffer plane;
        const size_t planePixels = static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight);
        if (!plane.Resize(planePixels * kChannels)) {
            return E_OUTOFMEMORY;
        }
        for (UINT32 y = 0; y < sourceSize.height; ++y) {
            const uint8_t* row = source + static_cast<size_t>(y) * sourceStep;
            uint8_t* to = plane.Data() + static_cast<size_t>(y) * sourceSize.width * kChannels;
            for (UINT32 x = 0; x < sourceSize.width; ++x) {
                std::memset(to + x * kChannels, row[x * kChannels + kAlphaByte], kChannels);
            }
        }
        if (resize(plane.Data(), sourceSize.width * kChannels) < 0) {
            return E_FAIL;
        }
        for (size_t i = 0; i < pixels; ++i) {
            destination[i * kChannels + kAlphaByte] = destination[i * kChannels];
        }
        *opaque = false;
        return resize(source, sourceStep) < 0 ? E_FAIL : S_OK;
    }
    if (resize(source, sourceStep) < 0) {
        return E_FAIL;
    }
    *opaque = *uniform == 0xFF;
    for (size_t i = 0; i < pixels; ++i) {
        destination[i * kChannels + kAlphaByte] = *uniform;
    }
    return S_OK;
}

} // namespace

HRESULT ScaleFrameOpaque(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize,
                         UINT32 sourceStep, uint8_t* destination, D2D1_SIZE_U destinationSize)
{
    bool opaque = true;
    return Scale(services, source, sourceSize, sourceStep, destination, destinationSize, Alpha::Opaque, &opaque);
}

HRESULT ScaleFrame(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize, UINT32 sourceStep,
                   uint8_t* destination, D2D1_SIZE_U destinationSize, bool* opaque)
{
    return Scale(services, source, sourceSize, sourceStep, destination, destinationSize, Alpha::Scaled, opaque);
}

} // namespace Quillmark

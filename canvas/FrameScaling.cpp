#include "canvas/FrameScaling.h"

#include <cmath>
#include <cstddef>

#include "canvas/PixelBuffer.h"

namespace Quillmark {

namespace {

constexpr int32_t kChannels = 4;
constexpr int32_t kLinearInterpolation = 2;

bool Opaque(const uint8_t* source, D2D1_SIZE_U size, UINT32 step)
{
    uint8_t all = 0xFF;
    for (UINT32 y = 0; y < size.height; ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * step;
        for (UINT32 x = 0; x < size.width; ++x) {
            all &= row[x * kChannels + 3];
        }
    }
    return all == 0xFF;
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
    // From the byte given on, three bytes of each pixel.
    const auto resize = [&](size_t firstByte) {
        return services.resize(source + firstByte, ResizeImageSize{sourceWidth, sourceHeight},
                               static_cast<int32_t>(sourceStep), ResizeImageRegion{0, 0, sourceWidth, sourceHeight},
                               destination + firstByte, width * kChannels, ResizeImageRegion{0, 0, width, height},
                               xFactor, yFactor, 0.0, 0.0, kLinearInterpolation, work.Data());
    };
    if (resize(0) < 0) {
        return E_FAIL;
    }
    if (alpha == Alpha::Scaled && !Opaque(source, sourceSize, sourceStep)) {
        *opaque = false;
        return resize(1) < 0 ? E_FAIL : S_OK;
    }
    *opaque = true;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        destination[i * kChannels + 3] = 0xFF;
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

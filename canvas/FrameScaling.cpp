#include "canvas/FrameScaling.h"

#include <cmath>
#include <cstddef>

#include "canvas/PixelBuffer.h"

namespace Quillmark {

namespace {

constexpr int32_t kChannels = 4;
constexpr int32_t kLinearInterpolation = 2;

} // namespace

HRESULT ScaleFrameOpaque(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize,
                         UINT32 sourceStep, uint8_t* destination, D2D1_SIZE_U destinationSize)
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
    const int32_t status = services.resize(source, ResizeImageSize{sourceWidth, sourceHeight},
                                           static_cast<int32_t>(sourceStep),
                                           ResizeImageRegion{0, 0, sourceWidth, sourceHeight}, destination,
                                           width * kChannels, ResizeImageRegion{0, 0, width, height}, xFactor,
                                           yFactor, 0.0, 0.0, kLinearInterpolation, work.Data());
    if (status < 0) {
        return E_FAIL;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        destination[i * kChannels + 3] = 0xFF;
    }
    return S_OK;
}

} // namespace Quillmark

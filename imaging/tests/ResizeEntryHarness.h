#pragma once

// The work buffer that the canvas's entry point needs for a call, as its header names it.

#include <cstdint>

#include "imaging/Resize.h"

namespace QuillmarkTest {

// The antialiased path's own query when the flag applies to the mode, super-sampling's for mode
// 8, otherwise the core's for three channels.
inline Quillmark::Imaging::PrimitiveStatus EntryBufferSize(Quillmark::Imaging::ImageSize source,
                                                           Quillmark::Imaging::ImageRegion region, double xFactor,
                                                           double yFactor,
                                                           Quillmark::Imaging::ResizeInterpolation word,
                                                           std::int32_t* size)
{
    using namespace Quillmark::Imaging;
    const ResizeInterpolation mode = word & kResizeModeMask;
    if (mode == kResizeSuperSample) {
        return GetResizeSuperSampleBufferSize(source.width, region.width, 3, xFactor, size);
    }
    if ((word & kResizeAntialias) != 0 && mode != kResizeNearest) {
        return GetResizeAntialiasedBufferSize(source.height, region.width, region.height, xFactor, yFactor, mode,
                                              size);
    }
    return GetResizeBufferSize(region.width, region.height, 3, mode, size);
}

} // namespace QuillmarkTest

#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"
#include "imaging/Resize.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"

namespace Quillmark::Imaging {

// How the pixels of both images are laid out: interleaved pixels of pixelStride elements of
// which the first channels are computed (3 of 3, 3 of 4, 4 of 4, or 1 of 1), or planar images,
// where source and destination point to arrays of plane pointers (3 planes, 4 with 4 channels)
// that share one step and are resized as one channel each.
struct ResizePixelLayout {
    ResizeElementType elementType;
    std::int32_t pixelStride;
    std::int32_t channels;
    bool planar;
};

// Whether the whole source lies within 2^31 - 1 bytes of its first pixel: (height - 1) x |step|
// plus the bytes of a row's pixels. The resize's tables hold 32-bit offsets from the first
// pixel, which reach no further.
bool ResizeSourceAddressable(ImageSize sourceSize, std::int32_t sourceStep, const ResizePixelLayout& layout);

// Resizes into the rectangle that ValidateResizeGeometry found, with its effective mode: builds
// the source offsets and weights of every destination column and row in workBuffer (from its
// first 16-byte boundary on, within the size that GetResizeBufferSize reports), lets the border
// pass compute the pixels whose taps leave the source and the interior kernel of kernels (the
// table of the caller's code line) the rest; nearest neighbour copies through its kernel alone.
// Super-sampling hands the region to its drivers, whose work buffer holds at least
// ResizeSuperSampleWorkBytes instead. Steps are in bytes and may be negative. Returns 0; without
// touching anything -6 for a source that is not ResizeSourceAddressable, and -22 when kernels has
// no interior kernel for the mode, element type and layout (64-bit floats are resized on the
// antialiased path only).
PrimitiveStatus ResizeCore(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                           std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                           const ResizePixelLayout& layout, const ResizeKernels& kernels);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

#include <windows.h>

#include <d2d1.h>

#include "canvas/CanvasServices.h"

namespace Quillmark {

// Scales a frame of 4-byte pixels to the destination size (packed rows) with the linear
// resize of the services, then makes every destination pixel opaque, since the resize leaves
// the fourth byte alone and Direct2D reads it as premultiplied alpha. Fails as ScaleFrame does.
//
// Threads: any thread; the buffers belong to the caller.
HRESULT ScaleFrameOpaque(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize,
                         UINT32 sourceStep, uint8_t* destination, D2D1_SIZE_U destinationSize);

// Scales a frame of 4-byte pixels to the destination size (packed rows) with the linear
// resize of the services, all four bytes of each pixel: the resize writes the first three, so
// the fourth (the premultiplied alpha) is scaled by a resize of a copy of the frame's fourth
// bytes, unless it is the same in every pixel, which the scaling keeps; opaque tells whether it
// came out 255 throughout (a frame hiding what lies below, not drawn over it). Fails,
// without a promise about the destination, when the work-buffer size cannot be had (E_FAIL),
// the work buffer or the copy cannot be allocated (E_OUTOFMEMORY), the resize reports an
// error (E_FAIL) or the services have no resize (E_NOTIMPL).
//
// Threads: any thread; the buffers belong to the caller.
HRESULT ScaleFrame(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize, UINT32 sourceStep,
                   uint8_t* destination, D2D1_SIZE_U destinationSize, bool* opaque);

} // namespace Quillmark

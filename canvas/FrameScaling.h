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
// resize of the services, all four bytes of each pixel: the resize writes the first three, so a
// frame whose fourth byte (its premultiplied alpha) is not 255 throughout is resized a second
// time one byte further on, which writes the fourth; an opaque frame gets 255 there, and opaque
// tells which of the two it was (a frame drawn over what lies below, or hiding it). Fails,
// without a promise about the destination, when the work-buffer size cannot be had (E_FAIL),
// the work buffer cannot be allocated (E_OUTOFMEMORY), the resize reports an error (E_FAIL)
// or the services have no resize (E_NOTIMPL).
//
// Threads: any thread; the buffers belong to the caller.
HRESULT ScaleFrame(const CanvasServices& services, const uint8_t* source, D2D1_SIZE_U sourceSize, UINT32 sourceStep,
                   uint8_t* destination, D2D1_SIZE_U destinationSize, bool* opaque);

} // namespace Quillmark

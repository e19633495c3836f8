#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"
#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"

namespace Quillmark::Imaging {

// The resize of the antialiasing flag: a separable filter whose support grows with the shrink
// ratio, so that each destination pixel of a shrunk image takes every source pixel that its
// stretched kernel covers; an enlarged axis keeps the plain kernel. Per axis, with radius 1 for
// linear interpolation, 2 for the cubic modes and 3 for Lanczos, and r the inverse factor:
// support = radius x r and scale = 1 / r when r >= 1, else support = radius and scale = 1; taps
// = 2 x ceil(support) + 1.
//
// The work buffer holds six areas, each from a 16-byte boundary: column tap indices (int32, taps
// per destination column), row tap indices, column tap weights, row tap weights (reals), an
// accumulator row of width x max(pixel stride, values per column) reals, and an intermediate
// image of one row of width x values reals per row of the whole source, where values per column
// are 1 for one channel or planar data, the pixel stride for three channels and 4 for four.
// Reals are floats, doubles for 64-bit float data. ResizeAntialiasedBufferSize gives the bytes
// the areas need with their alignment; the intermediate image makes them grow with the source
// height.

// The work-buffer bytes of a resize of sourceHeight source rows into a rectangle of width x
// height with the inverse factors and the mode (2, 4 to 7 or 16), in 64-bit arithmetic: -6 when
// an area or the whole does not fit in 32 bits, -22 for another mode, else 0 and bytes written.
PrimitiveStatus ResizeAntialiasedBufferSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                                            double inverseXFactor, double inverseYFactor,
                                            ResizeInterpolation interpolation, const ResizePixelLayout& layout,
                                            std::int32_t* bytes);

// Resizes into the rectangle that ValidateResizeGeometry found: builds the tap tables of its
// effective mode (2, 4 to 7 or 16) and runs the pass of the element type and layout, once per
// plane for planar data. Every tap is clamped to the whole source; steps are in bytes, multiples
// of the element size, and may be negative. Elements 0 to 2 of three-channel pixels are written,
// never a fourth. Returns 0; -8 when the work buffer is null, -6 for a source that is not
// ResizeSourceAddressable or areas past 32 bits, -22 for another mode, each before anything is
// written. workBuffer holds at least ResizeAntialiasedBufferSize bytes, at any alignment; its
// contents are not read. Nothing is kept: any thread may run it with a work buffer and a
// destination of its own.
PrimitiveStatus ResizeAntialiased(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                                  std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                                  const ResizePixelLayout& layout);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// The image resize that the canvas uses when it cannot make a bitmap of a whole frame: code-line
// entry points that allocate nothing, take no lock and keep no state, so any thread may run them
// with a work buffer and a destination of its own.

// An image's size in pixels.
struct ImageSize {
    std::int32_t width;
    std::int32_t height;
};

// A rectangle of pixels of an image.
struct ImageRegion {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The interpolation word: one of the modes in the low 29 bits and at most one of the three flags
// in the bits above them.
using ResizeInterpolation = std::int32_t;
inline constexpr ResizeInterpolation kResizeNearest = 1;
inline constexpr ResizeInterpolation kResizeLinear = 2;
inline constexpr ResizeInterpolation kResizeCubic = 4; // 4-point Lagrange
inline constexpr ResizeInterpolation kResizeCubicBSpline = 5;
inline constexpr ResizeInterpolation kResizeCatmullRom = 6;
inline constexpr ResizeInterpolation kResizeCubicHalfB = 7; // (B, C) = (1/2, 3/10)
inline constexpr ResizeInterpolation kResizeSuperSample = 8; // area average, shrinking only
inline constexpr ResizeInterpolation kResizeLanczos = 16;    // three lobes
inline constexpr ResizeInterpolation kResizeModeMask = 0x1FFFFFFF;
// Destination pixels along the fractional edges of the mapped region blended with what the
// destination held, or scaled by their coverage; a widened filter for shrinking.
inline constexpr ResizeInterpolation kResizeSmoothEdges = static_cast<ResizeInterpolation>(0x80000000u);
inline constexpr ResizeInterpolation kResizeWeightEdges = 0x40000000;
inline constexpr ResizeInterpolation kResizeAntialias = 0x20000000;

// The work-buffer size in bytes that a resize into a destination region of width x height
// needs, for up to channels channels (1, 3 or 4) and a plain interpolation mode (no flags).
// Checks in order: size null -8, width or height <= 0 -6, channels -53, interpolation -22;
// -6 as well when the size does not fit in 32 bits. Super-sampling is refused with -22: what
// its drivers use grows with the source width; GetResizeSuperSampleBufferSize sizes it.
PrimitiveStatus GetResizeBufferSize(std::int32_t width, std::int32_t height, std::int32_t channels,
                                    ResizeInterpolation interpolation, std::int32_t* size);

// The work-buffer size in bytes that ResizeU8Ch3Of4 needs with the antialiasing flag and
// interpolation 2, 4 to 7 or 16 (given with or without the flag), for a source of sourceHeight
// rows, a destination region of width x height and the factors of the call. It grows with the
// source height: the antialiased filter keeps every source row filtered to the destination
// width. Checks in order: size null -8, sourceHeight, width or height <= 0 -6, a factor not
// positive -23, another mode or flag -22; -6 as well when the size does not fit in 32 bits.
PrimitiveStatus GetResizeAntialiasedBufferSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                                               double xFactor, double yFactor, ResizeInterpolation interpolation,
                                               std::int32_t* size);

// Scales the source region of an 8-bit image of 4-byte pixels into the destination region: the
// source point s lands on s x factor + shift in the destination (factors are destination size /
// source size, shifts in destination pixels). Bytes 0 to 2 of every destination pixel that the
// mapped region covers are written, byte 3 never. The filter reads any pixel of the whole
// source, clamped to its edges; the source region only limits what is written.
//
// The flags: edge smoothing (bit 31) and edge weighting (bit 30) write only the destination pixels
// that the mapped region covers wholly and then give the ring of partly covered pixels around
// them a value in proportion to their coverage, blended into what the destination held or over
// black. Antialiasing (bit 29) widens the filter with the shrink ratio; with nearest neighbour
// or super-sampling it is ignored and +46 returned after the resize.
//
// workBuffer, at any alignment, holds at least GetResizeAntialiasedBufferSize bytes for the
// source height, the destination region's size, the factors and the mode when the antialiasing
// flag is set with a mode other than 1 and 8; for super-sampling GetResizeSuperSampleBufferSize
// bytes; otherwise GetResizeBufferSize bytes for the destination region's size, 3 or 4 channels
// and the mode.
//
// Errors, nothing written: -8 null pointer, -6 bad size or region, or a source whose last row
// starts 2^31 bytes or more past its first (the resize's tables hold 32-bit offsets), -23 factor
// not positive (or super-sampling asked to enlarge, or to shrink by a factor of 2^-31 or less),
// -22 bad mode or more than one flag.
// Warnings, nothing written: +29 source region origin outside the source, +1 nothing of the
// destination region covered.
PrimitiveStatus ResizeU8Ch3Of4(const std::uint8_t* source, ImageSize sourceSize, std::int32_t sourceStep,
                               ImageRegion sourceRegion, std::uint8_t* destination, std::int32_t destinationStep,
                               ImageRegion destinationRegion, double xFactor, double yFactor, double xShift,
                               double yShift, ResizeInterpolation interpolation, std::uint8_t* workBuffer);

// The work-buffer size in bytes that a super-sampling resize (mode 8) into a destination region
// width pixels wide needs, for a source sourceWidth pixels wide, the horizontal factor of the
// call and up to channels channels (1, 3 or 4), at any alignment of the buffer: never less than
// its drivers use, whatever the shift and the region's height. Checks in order: size null -8,
// sourceWidth or width <= 0 -6, channels -53, factor not positive or above 1 (super-sampling
// only shrinks) -23; -6 as well when the size does not fit in 32 bits.
PrimitiveStatus GetResizeSuperSampleBufferSize(std::int32_t sourceWidth, std::int32_t width, std::int32_t channels,
                                               double xFactor, std::int32_t* size);

} // namespace Quillmark::Imaging

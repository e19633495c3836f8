#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Jpeg {

// Picture conversions that the decoder's callers may use around it: mirroring a 24-bit picture
// in place, and moving between packed 24-bit B, G, R pixels, packed YUY2 and the planar 4:2:0
// layout of JpegDecode's planar output (Y, width x height; then U and V, width / 2 x height / 2
// each with rows width / 2 apart, from width x height and from width x height x 5 / 4 on).
//
// Threads: any. They keep no state and share nothing, so threads may run them at the same time
// on pictures of their own.
//
// Each returns a status of the image primitives, mostly that of the primitive it runs: 0, +35
// for an odd width or height (what that leaves out is said below), or a negative error after
// which nothing was written.
// Null pointers give -8; sizes a primitive refuses, and widths whose rows would not fit a
// 32-bit step, give -6.

// Mirrors width x height pixels of 3 bytes, rows width x 3 apart, in place: mode 0 both ways,
// 1 left to right, 2 top to bottom. Another mode gives -21 and leaves the picture as it was.
// Mirroring left to right needs a width of 2 and top to bottom a height of 2 (-6 otherwise).
Imaging::PrimitiveStatus MirrorBgr24(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t mode);

// Converts a picture of B, G, R pixels, rows width x 3 apart and stored bottom row first as a
// Windows bitmap keeps them, to the planar layout, top row first. The source is the working
// space: it is left as R, G, B pixels, top row first. Width and height must be at least 2
// (-6 before anything is written); with an odd size the last column or row of the picture's
// top-down form is left out of every plane (+35).
Imaging::PrimitiveStatus Bgr24ToI420(std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                                     std::int32_t height);

// Converts the planar layout to B, G, R pixels, rows width x 3 apart, in the planes' row order.
// Width and height must be at least 2; with an odd size the last column or row is not written
// (+35).
Imaging::PrimitiveStatus I420ToBgr24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                                     std::int32_t height);

// Splits packed YUY2 (Y0 U Y1 V, rows width x 2 bytes apart) into the planar layout: every Y
// sample, and the U and V of each pixel pair on the even rows only (the odd rows' chroma is
// dropped, not averaged in). Width and height must be at least 2; with an odd size the last
// column or row has no chroma of its own (+35).
Imaging::PrimitiveStatus Yuy2ToI420(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                                    std::uint8_t* destination);

} // namespace Quillmark::Jpeg

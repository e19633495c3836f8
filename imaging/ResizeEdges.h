#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The edge passes of the resize's smoothing and weighting flags. With either flag the resize
// writes only the destination pixels that the mapped source region covers wholly; the ring one
// pixel wide around them that the region covers in part is then given a value in proportion to
// its coverage, from the pixel next to it inside:
//   SmoothResizeEdges  new = old + (inside - old) x coverage, blending into what was there;
//   WeightResizeEdges  new = inside x coverage, as if the image lay over black.
// The coverage of the row above is 1 - frac(top), of the column left 1 - frac(left), of the row
// below frac(bottom) and of the column right frac(right), 0 within 1e-10 of a whole number;
// corners take the product of their two. Arithmetic in single precision, results
// trunc(v + 0.5000001) saturated to a byte.
//
// rectangle is the first pixel of the written rectangle of width x height 4-byte pixels, rows
// step bytes apart; the edges are the mapped region's in destination pixels, clipped to the
// destination region, so every ring pixel written lies inside that region. Bytes 0 to 2 of each
// ring pixel with a coverage are written, byte 3 and the rectangle never. Nothing is checked
// and nothing kept: any thread may run them on a destination of its own.
void SmoothResizeEdges(std::uint8_t* rectangle, std::int32_t step, std::int32_t width, std::int32_t height, double left,
                       double right, double top, double bottom);
void WeightResizeEdges(std::uint8_t* rectangle, std::int32_t step, std::int32_t width, std::int32_t height, double left,
                       double right, double top, double bottom);

} // namespace Quillmark::Imaging

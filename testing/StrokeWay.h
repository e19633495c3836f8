#pragma once

#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// The way a freehand stroke of the program's pen takes through the positions it was given, and
// how far its ink reaches from it, in window pixels. The pen lays a disc half its width across on
// every position and a curve of its width from each position to the next, which leaves the
// straight way between the two by at most 3/16 of that way's length: its control points lie a
// quarter of the way's length from the ends, in the direction the stroke comes from and goes on
// to, which is furthest off where the stroke turns back on itself. The edge is smoothed over a
// pixel or so more. The pen's own ink therefore lies within half the width, the bend and the
// edge of one of the straight ways between two positions; a chord across what the positions
// describe, or a spur to a position not among them, reaches beyond. kEdge is measured
// (PenReachTest draws strokes that turn back on themselves at many lengths and angles).
//
// Threads: any; the object does not change once made.
class StrokeWay {
public:
    // How far off the straight way the curve bends, per pixel of the way's length.
    static constexpr double kBend = 3.0 / 16.0;
    // How far beyond half the pen's width a pixel that shows its ink lies at most: the edge's
    // smoothing. Measured up to 0.3 pixels in strokes drawn over a picture shown larger and one
    // shown smaller, and 0.7 in the pen journeys' strokes over the board's page.
    static constexpr double kEdge = 1.5;

    // The positions in window pixels, in the order the stroke went through them; a pen that
    // many pixels wide.
    StrokeWay(std::vector<POINT> positions, double penWidth);

    // How far the centre of the pixel lies beyond the reach of the pen's ink; at most 0 where
    // the ink may show.
    double Beyond(int x, int y) const;
    // How far the centre of the pixel lies from the way, less each straight way's bend: what of
    // its distance the pen's width and edge have to cover.
    double Reach(int x, int y) const;

    const std::vector<POINT>& Positions() const { return m_positions; }

private:
    std::vector<POINT> m_positions;
    double m_halfWidth;
};

} // namespace Quillmark::Testing

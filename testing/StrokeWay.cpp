/*
 * Works out how far a pixel's centre lies from the straight ways between consecutive positions,
 * less the bend allowed for each, and from that whether the pen's width and edge can cover it.
 */
#include "testing/StrokeWay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Quillmark::Testing {

StrokeWay::StrokeWay(std::vector<POINT> positions, double penWidth)
    : m_positions(std::move(positions)), m_halfWidth(penWidth / 2.0)
{
}

double StrokeWay::Reach(int x, int y) const
{
    // A position is where the pointer's pixel is; the pixel's centre lies half a pixel in.
    const double px = x + 0.5;
    const double py = y + 0.5;
    double reach = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < m_positions.size(); ++i) {
        // The first round pairs position 0 with itself, so a single position counts as a dot.
        const POINT a = m_positions[i == 0 ? 0 : i - 1];
        const POINT b = m_positions[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        // The nearest point's share of the way, held to its ends: from (0, 0) to (10, 0), pixel
        // (12, 0) gives 12.5 / 10, clamped to 1.
        const double t = squared > 0.0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
        const double distance = std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
        reach = std::min(reach, distance - kBend * std::sqrt(squared));
    }
    return reach;
}

double StrokeWay::Beyond(int x, int y) const
{
    return Reach(x, y) - m_halfWidth - kEdge;
}

} // namespace Quillmark::Testing

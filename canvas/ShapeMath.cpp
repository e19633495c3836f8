/*
 * Works out the geometry of annotation shapes as free functions that share no state, so calls may
 * come in any order. Freehand strokes go through FreehandSegmentTo, which picks a straight line or
 * a curve from FreehandControls; FreehandBounds walks the same segments, so its rectangle fits
 * what they describe. Rectangle tests rest on Normalized and FrameOf, which accept corners in
 * either order. Most divisions by a length, radius or determinant have a check for zero nearby, or
 * input already rid of the zero case; keep the two together when changing either.
 */
#include "canvas/ShapeMath.h"

#include <algorithm>
#include <cmath>

namespace Quillmark::ShapeMath {

namespace {

float Distance(D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// One coordinate of a control point's offset. A difference of exactly 0 adds nothing, and so
// does a chord of length 0, which would otherwise divide 0 by 0.
float ControlOffset(float difference, float quarter, float chord)
{
    if (difference == 0.0f || chord == 0.0f) {
        return 0.0f;
    }
    // With difference 6, quarter 2 and chord 10 the offset is 1.2: the chord's direction, scaled
    // to the quarter length.
    return difference * quarter / chord;
}

D2D1_RECT_F Normalized(const D2D1_RECT_F& rect)
{
    return D2D1::RectF(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                       std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

} // namespace

bool SamePoint(D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    // The comparison is exact, without a tolerance: points that differ by a rounding error count
    // as different.
    return a.x == b.x && a.y == b.y;
}

std::array<D2D1_POINT_2F, 8> HandlePoints(D2D1_POINT_2F first, D2D1_POINT_2F last)
{
    const float x0 = first.x;
    const float y0 = first.y;
    // Truncating the distance rather than the coordinate keeps any fraction in x0. From (10, 10)
    // to (17.8, 4.5), dx is 7 and dy 5, so handle 4 lies at (17, 5) and handle 1 at (13, 10).
    const float dx = std::trunc(std::fabs(last.x - x0));
    const float dy = std::trunc(std::fabs(last.y - y0));
    const float hx = std::floor(dx / 2.0f);
    const float hy = std::floor(dy / 2.0f);
    // The sign is kept apart from the size, so a drag to the left or upwards is also rounded
    // towards the first point.
    const float sx = last.x >= x0 ? 1.0f : -1.0f;
    const float sy = last.y >= y0 ? 1.0f : -1.0f;
    return {{
        {x0, y0},
        {x0 + sx * hx, y0},
        {x0 + sx * dx, y0},
        {x0 + sx * dx, y0 + sy * hy},
        {x0 + sx * dx, y0 + sy * dy},
        {x0 + sx * hx, y0 + sy * dy},
        {x0, y0 + sy * dy},
        {x0, y0 + sy * hy},
    }};
}

BezierControls FreehandControls(const std::vector<D2D1_POINT_2F>& points, size_t i)
{
    // Reads points[i - 2] to points[i + 1] unchecked; FreehandSegmentTo keeps the first and last
    // segments away from here.
    const D2D1_POINT_2F before = points[i - 2];
    const D2D1_POINT_2F start = points[i - 1];
    const D2D1_POINT_2F end = points[i];
    const D2D1_POINT_2F after = points[i + 1];

    // For points at x = 0, 4, 8 and 12 on a level line and i = 2, quarter is 1 and both chords are
    // 8, so the control points lie at x = 5 and x = 7.
    const float quarter = 0.25f * Distance(start, end);
    const float chordAtStart = Distance(before, end);
    const float chordAtEnd = Distance(start, after);

    BezierControls controls;
    controls.first = {start.x + ControlOffset(end.x - before.x, quarter, chordAtStart),
                      start.y + ControlOffset(end.y - before.y, quarter, chordAtStart)};
    // Subtracted, because this control point lies back along the tangent from the segment's end.
    controls.second = {end.x - ControlOffset(after.x - start.x, quarter, chordAtEnd),
                       end.y - ControlOffset(after.y - start.y, quarter, chordAtEnd)};
    return controls;
}

FreehandSegment FreehandSegmentTo(const std::vector<D2D1_POINT_2F>& points, size_t i)
{
    const D2D1_POINT_2F start = points[i - 1];
    const D2D1_POINT_2F end = points[i];
    // The first and the last segment have a neighbour on one side only and stay straight.
    if (i == 1 || i == points.size() - 1) {
        // Control points on the ends let FreehandBounds treat straight and curved segments alike.
        return {start, {start, end}, end, false};
    }
    return {start, FreehandControls(points, i), end, true};
}

D2D1_RECT_F FreehandBounds(const std::vector<D2D1_POINT_2F>& points, size_t first, size_t last)
{
    // Starts without area at the first point; when first equals last, the loop does not run and
    // this is the result.
    D2D1_RECT_F bounds = D2D1::RectF(points[first].x, points[first].y, points[first].x, points[first].y);
    const auto hold = [&bounds](D2D1_POINT_2F point) {
        bounds = D2D1::RectF(std::min(bounds.left, point.x), std::min(bounds.top, point.y),
                             std::max(bounds.right, point.x), std::max(bounds.bottom, point.y));
    };
    for (size_t i = first + 1; i <= last; ++i) {
        const FreehandSegment segment = FreehandSegmentTo(points, i);
        // The control points stand in for the curve's own extremes, so the rectangle can be a
        // little larger than the curve. The segment's start needs no call, as it is the first
        // point or the end of the segment before.
        hold(segment.controls.first);
        hold(segment.controls.second);
        hold(segment.end);
    }
    return bounds;
}

D2D1_RECT_F Inflated(const D2D1_RECT_F& rect, float margin)
{
    // A negative margin shrinks the rectangle, as FrameOf does for its inner edge; a large one can
    // carry left past right.
    return D2D1::RectF(rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin);
}

D2D1_RECT_F Union(const D2D1_RECT_F& a, const D2D1_RECT_F& b)
{
    // There is no special empty rectangle: one of all zeros still counts as the point (0, 0) and
    // pulls the result to it.
    return D2D1::RectF(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom));
}

D2D1_RECT_F TransformedBounds(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& m)
{
    const auto transformed = [&m](float x, float y) {
        return D2D1::Point2F(x * m._11 + y * m._21 + m._31, x * m._12 + y * m._22 + m._32);
    };
    // Under a rotation any corner can become the outermost, so all four are mapped. A quarter turn
    // that takes (x, y) to (-y, x) turns the rectangle (0, 0, 2, 1) into (-1, 0, 0, 2).
    const D2D1_POINT_2F first = transformed(rect.left, rect.top);
    D2D1_RECT_F bounds = D2D1::RectF(first.x, first.y, first.x, first.y);
    for (const D2D1_POINT_2F corner : {transformed(rect.right, rect.top), transformed(rect.left, rect.bottom),
                                       transformed(rect.right, rect.bottom)}) {
        bounds = Union(bounds, D2D1::RectF(corner.x, corner.y, corner.x, corner.y));
    }
    return bounds;
}

D2D1_RECT_U PixelsCovering(const D2D1_RECT_F& rect, D2D1_SIZE_U size)
{
    const auto clamp = [](float value, UINT32 high) {
        // Clamped before the cast, since converting a negative or too large float to an unsigned
        // integer is undefined.
        return static_cast<UINT32>(std::clamp(value, 0.0f, static_cast<float>(high)));
    };
    // Near edges round down and far edges up, so 1.2 to 3.1 becomes 1 to 4. A rectangle wholly
    // beyond the surface has both edges clamped to the same value and comes out empty.
    return D2D1::RectU(clamp(std::floor(rect.left), size.width), clamp(std::floor(rect.top), size.height),
                       clamp(std::ceil(rect.right), size.width), clamp(std::ceil(rect.bottom), size.height));
}

ArrowOutline MakeArrow(D2D1_POINT_2F tail, D2D1_POINT_2F tip, float headLength)
{
    const float length = Distance(tail, tip);
    D2D1_POINT_2F base = tail;
    // Without the length test an arrow whose tail and tip coincide would divide by 0. For a tail
    // at (0, 0), a tip at (10, 0) and a head of 4, base is (6, 0).
    if (!(headLength > length) && length > 0.0f) {
        base = {tip.x + (tail.x - tip.x) * headLength / length, tip.y + (tail.y - tip.y) * headLength / length};
    }

    // The tip turned by +90 and -90 degrees about the base.
    const D2D1_POINT_2F wing1 = {base.x + base.y - tip.y, tip.x - base.x + base.y};
    // In that example the wings are (6, 4) and (6, -4). When base stays at the tail, the wings
    // shrink with the arrow, because they are turned from the distance between base and tip.
    const D2D1_POINT_2F wing2 = {base.x - base.y + tip.y, base.x - tip.x + base.y};
    const D2D1_POINT_2F across = {wing2.x - wing1.x, wing2.y - wing1.y};
    // The shaft is a third of the head's width: the inner points lie a third in from each wing,
    // and the tail points a sixth of the width to either side of the tail, which makes the shaft's
    // sides parallel.
    const D2D1_POINT_2F inner1 = {wing1.x + across.x / 3.0f, wing1.y + across.y / 3.0f};
    const D2D1_POINT_2F inner2 = {wing2.x - across.x / 3.0f, wing2.y - across.y / 3.0f};
    const D2D1_POINT_2F tail1 = {tail.x - across.x / 6.0f, tail.y - across.y / 6.0f};
    const D2D1_POINT_2F tail2 = {tail.x + across.x / 6.0f, tail.y + across.y / 6.0f};

    return {base, {tail1, inner1, wing1, tip, wing2, inner2, tail2}};
}

std::vector<D2D1_POINT_2F> OutsetPolygon(const std::vector<D2D1_POINT_2F>& polygon, float distance)
{
    std::vector<D2D1_POINT_2F> points;
    for (const D2D1_POINT_2F& point : polygon) {
        // A repeated point would make an edge of length 0, whose normal below would divide by 0.
        if (points.empty() || !SamePoint(points.back(), point)) {
            points.push_back(point);
        }
    }
    // The edge from the last point to the first is implied, so a closing point equal to the first
    // would be such an edge too.
    while (points.size() > 1 && SamePoint(points.front(), points.back())) {
        points.pop_back();
    }
    const size_t count = points.size();
    if (count < 3) {
        return points;
    }
    // Twice the signed area tells which side of each edge is outside.
    float area = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const D2D1_POINT_2F a = points[i];
        const D2D1_POINT_2F b = points[(i + 1) % count];
        // The square (0, 0), (1, 0), (1, 1), (0, 1) sums to 2, which gives side +1 and the normal
        // (0, -1) for its first edge, away from the square. The opposite order gives -2 and flips
        // the sign, so either winding works.
        area += a.x * b.y - b.x * a.y;
    }
    const float side = area < 0.0f ? -1.0f : 1.0f;
    // The unit normal of the edge from a to b, pointing out of the polygon.
    const auto outward = [side](D2D1_POINT_2F a, D2D1_POINT_2F b) {
        const float length = Distance(a, b);
        return D2D1::Point2F(side * (b.y - a.y) / length, side * (a.x - b.x) / length);
    };
    // A mitre reaches sqrt(2 / (1 + n1 . n2)) times the distance from its corner; ten times at
    // most, the platform's mitre limit for an outline drawn without a stroke style.
    constexpr float kMiterLimit = 10.0f;
    // Comes to 0.02: at that sum the mitre is sqrt(2 / 0.02) = 10 times the distance.
    constexpr float kLeastSum = 2.0f / (kMiterLimit * kMiterLimit);
    std::vector<D2D1_POINT_2F> grown;
    grown.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const D2D1_POINT_2F before = points[(i + count - 1) % count];
        const D2D1_POINT_2F corner = points[i];
        const D2D1_POINT_2F after = points[(i + 1) % count];
        const D2D1_POINT_2F n1 = outward(before, corner);
        const D2D1_POINT_2F n2 = outward(corner, after);
        // One plus the cosine of the turn: 2 where the edges run straight on, 1 at a right angle,
        // near 0 where the path turns back. At a right angle with normals (-1, 0) and (0, -1) and
        // distance 2, the corner moves by (-2, -2).
        const float sum = 1.0f + n1.x * n2.x + n1.y * n2.y;
        // A bevel puts in two points, one for each edge, so the result can have more points than
        // the input; it also keeps the division below away from a sum near 0.
        if (sum < kLeastSum) {
            grown.push_back({corner.x + n1.x * distance, corner.y + n1.y * distance});
            grown.push_back({corner.x + n2.x * distance, corner.y + n2.y * distance});
        } else {
            grown.push_back({corner.x + (n1.x + n2.x) * distance / sum, corner.y + (n1.y + n2.y) * distance / sum});
        }
    }
    return grown;
}

bool UntransformPoint(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F point, D2D1_POINT_2F* untransformed)
{
    const float determinant = m._11 * m._22 - m._12 * m._21;
    // On failure the output point is left unwritten, so callers must look at the result first.
    if (determinant == 0.0f || !std::isfinite(determinant)) {
        return false;
    }
    const float x = point.x - m._31;
    const float y = point.y - m._32;
    // The translation is taken off first, then the inverse of the 2 x 2 part is applied. With
    // scale 2 and shift 10, the coordinate 30 becomes 20 * 2 / 4 = 10.
    untransformed->x = (x * m._22 - y * m._21) / determinant;
    untransformed->y = (y * m._11 - x * m._12) / determinant;
    return true;
}

bool SegmentStrokeContains(D2D1_POINT_2F a, D2D1_POINT_2F b, float width, D2D1_POINT_2F point)
{
    const float ax = b.x - a.x;
    const float ay = b.y - a.y;
    const float lengthSquared = ax * ax + ay * ay;
    // With flat caps a segment without length covers nothing, and the division below needs a
    // length.
    if (lengthSquared == 0.0f) {
        return false;
    }
    const float px = point.x - a.x;
    const float py = point.y - a.y;
    // The point's place along the segment as a fraction, 0 at a and 1 at b; anything outside that
    // lies past a flat cap.
    const float along = (px * ax + py * ay) / lengthSquared;
    if (along < 0.0f || along > 1.0f) {
        return false;
    }
    // The cross product over the length is the distance from the line. From (0, 0) to (10, 0) with
    // width 4, the point (5, 2) gives |5 * 0 - 2 * 10| / 10 = 2, just inside.
    const float across = std::fabs(px * ay - py * ax) / std::sqrt(lengthSquared);
    return across <= width / 2.0f;
}

std::vector<D2D1_POINT_2F> EraserSquares(const std::vector<D2D1_POINT_2F>& points, float halfWidth)
{
    // Along a diagonal the corners of two squares meet closest to the path: squares more than
    // (2 - sqrt 2) x sqrt 2 = 0.83 halfWidth apart leave notches nearer than halfWidth.
    const float spacing = 0.75f * halfWidth;
    std::vector<D2D1_POINT_2F> squares;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0 && spacing > 0.0f) {
            const D2D1_POINT_2F from = points[i - 1];
            const D2D1_POINT_2F to = points[i];
            // Rounded up so that the gaps never exceed the spacing: halfWidth 8 gives 6, and
            // points 20 apart get 4 steps of 5. Steps 1 to 3 are added here, as the ends are added
            // as points themselves.
            const int steps = static_cast<int>(std::ceil(Distance(from, to) / spacing));
            for (int step = 1; step < steps; ++step) {
                const float t = static_cast<float>(step) / static_cast<float>(steps);
                squares.push_back(D2D1::Point2F(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            }
        }
        squares.push_back(points[i]);
    }
    return squares;
}

D2D1_RECT_F TextArea(D2D1_POINT_2F corner, D2D1_POINT_2F opposite, float scale)
{
    const float margin = kTextMargin * scale;
    // Put in order first, because the margin must move each side inwards whichever way the box was
    // dragged.
    const D2D1_RECT_F r = Normalized(D2D1::RectF(corner.x, corner.y, opposite.x, opposite.y));
    return D2D1::RectF(r.left + margin, r.top + margin, r.right - margin, r.bottom - margin);
}

bool RectangleContains(const D2D1_RECT_F& rect, D2D1_POINT_2F point)
{
    const D2D1_RECT_F r = Normalized(rect);
    return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

RectangleFrame FrameOf(const D2D1_RECT_F& rect, float width)
{
    const D2D1_RECT_F r = Normalized(rect);
    const float half = width / 2.0f;
    const D2D1_RECT_F inner = Inflated(r, -half);
    // A 10 x 4 rectangle with width 6 would have an inner top of 3 and bottom of 1, so hollow is
    // false and inner must not be used.
    return {Inflated(r, half), inner, inner.left < inner.right && inner.top < inner.bottom};
}

bool RectangleStrokeContains(const D2D1_RECT_F& rect, float width, D2D1_POINT_2F point)
{
    const RectangleFrame frame = FrameOf(rect, width);
    if (!RectangleContains(frame.outer, point)) {
        return false;
    }
    const D2D1_RECT_F& inner = frame.inner;
    // The inner rectangle's own edges count as stroke, hence the strict comparisons; the outer
    // edges count too.
    return !frame.hollow ||
           !(point.x > inner.left && point.x < inner.right && point.y > inner.top && point.y < inner.bottom);
}

bool EllipseContains(const D2D1_ELLIPSE& ellipse, D2D1_POINT_2F point)
{
    // Keeps the divisions below from meeting a radius of 0.
    if (ellipse.radiusX <= 0.0f || ellipse.radiusY <= 0.0f) {
        return false;
    }
    // Scaled by the radii, the ellipse becomes the unit circle, edge included.
    const float x = (point.x - ellipse.point.x) / ellipse.radiusX;
    const float y = (point.y - ellipse.point.y) / ellipse.radiusY;
    return x * x + y * y <= 1.0f;
}

} // namespace Quillmark::ShapeMath

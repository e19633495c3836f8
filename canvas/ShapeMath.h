#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <d2d1.h>

// The arithmetic of annotation shapes: handle positions, the smoothing of freehand strokes, the
// arrow outline and the point tests behind hit testing. All in single precision, in drawing
// pixels.
namespace Quillmark::ShapeMath {

// Whether both coordinates are equal.
bool SamePoint(D2D1_POINT_2F a, D2D1_POINT_2F b);

// The eight handles of a shape dragged from first to last: 0 at the first point, 4 at the
// opposite corner, 1, 3, 5 and 7 at the edge middles. The far handles lie a whole number of
// pixels from the first point, the middles half that number rounded down.
std::array<D2D1_POINT_2F, 8> HandlePoints(D2D1_POINT_2F first, D2D1_POINT_2F last);

struct BezierControls {
    D2D1_POINT_2F first;
    D2D1_POINT_2F second;
};

// Control points of the curve that ends at points[i], 2 <= i <= size - 2: the tangent at each
// end follows the chord through its neighbours, each control point a quarter of the segment's
// length from its end.
BezierControls FreehandControls(const std::vector<D2D1_POINT_2F>& points, size_t i);

// The segment of a freehand stroke that ends at points[i], 1 <= i <= size - 1: a curve between
// two inner points, a straight line at either end of the stroke, whose control points then lie
// on its ends.
struct FreehandSegment {
    D2D1_POINT_2F start;
    BezierControls controls;
    D2D1_POINT_2F end;
    bool curved;
};
FreehandSegment FreehandSegmentTo(const std::vector<D2D1_POINT_2F>& points, size_t i);

// The smallest rectangle that holds the points from first to last and the segments between them
// (a curve lies within its control points).
D2D1_RECT_F FreehandBounds(const std::vector<D2D1_POINT_2F>& points, size_t first, size_t last);

// The rectangle grown by the margin on every side.
D2D1_RECT_F Inflated(const D2D1_RECT_F& rect, float margin);

// The smallest rectangle that holds both.
D2D1_RECT_F Union(const D2D1_RECT_F& a, const D2D1_RECT_F& b);

// The smallest axis-aligned rectangle that holds the rectangle transformed.
D2D1_RECT_F TransformedBounds(const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform);

// The whole pixels that the rectangle, in pixels, touches, within a surface of the size.
D2D1_RECT_U PixelsCovering(const D2D1_RECT_F& rect, D2D1_SIZE_U size);

// The filled outline of an arrow, in figure order: shaft tail, where the shaft meets the head,
// one wing, the tip, the other wing, the head again, the other side of the tail.
struct ArrowOutline {
    D2D1_POINT_2F base; // where the head begins on the shaft
    std::array<D2D1_POINT_2F, 7> figure;
};

// The head is a right-angled triangle of height headLength and base 2 x headLength; an arrow
// shorter than its head puts the head's base at the tail.
ArrowOutline MakeArrow(D2D1_POINT_2F tail, D2D1_POINT_2F tip, float headLength);

// The closed polygon grown by the distance on every side, its corners mitred as an outline's
// joins are, and beveled where a mitre would reach more than ten times the distance (a corner
// that nearly turns back): what the polygon and its outline twice the distance wide cover
// together. Points that repeat the one before them are left out; fewer than three points left
// have no sides and are returned as they are.
std::vector<D2D1_POINT_2F> OutsetPolygon(const std::vector<D2D1_POINT_2F>& polygon, float distance);

// Maps a point drawn under the transform back into the untransformed space; false when the
// transform collapses the plane.
bool UntransformPoint(const D2D1_MATRIX_3X2_F& transform, D2D1_POINT_2F point, D2D1_POINT_2F* untransformed);

// What a stroke of the given width with flat caps along the segment covers.
bool SegmentStrokeContains(D2D1_POINT_2F a, D2D1_POINT_2F b, float width, D2D1_POINT_2F point);

// The middles of the squares (each halfWidth from its middle to its sides) that erase along the
// path through the points: every point, and between two points as many evenly spaced as keep
// neighbours at most three quarters of halfWidth apart. Squares that close hold every point
// within halfWidth of the path, whatever way it goes.
std::vector<D2D1_POINT_2F> EraserSquares(const std::vector<D2D1_POINT_2F>& points, float halfWidth);

// Window units between a text box's frame and its text.
inline constexpr float kTextMargin = 2.0f;

// Where a text box's text lies: the rectangle between two opposite corners, taken in whichever
// order it was dragged, less the margin on every side at the scale (drawing pixels per window
// unit).
D2D1_RECT_F TextArea(D2D1_POINT_2F corner, D2D1_POINT_2F opposite, float scale);

// The rectangle's area; its corners may be given in any order.
bool RectangleContains(const D2D1_RECT_F& rect, D2D1_POINT_2F point);

// What a stroke of the given width with mitred corners along the rectangle's outline covers.
bool RectangleStrokeContains(const D2D1_RECT_F& rect, float width, D2D1_POINT_2F point);

// What an outline of the width with mitred corners along a rectangle's edges covers: the outer
// rectangle less the inner one, which is empty where the outline covers the whole rectangle.
// The rectangle's corners may be given in any order.
struct RectangleFrame {
    D2D1_RECT_F outer;
    D2D1_RECT_F inner;
    bool hollow;
};
RectangleFrame FrameOf(const D2D1_RECT_F& rect, float width);

// The ellipse's area; an ellipse without area contains nothing.
bool EllipseContains(const D2D1_ELLIPSE& ellipse, D2D1_POINT_2F point);

} // namespace Quillmark::ShapeMath

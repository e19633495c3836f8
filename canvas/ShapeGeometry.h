#pragma once

#include <vector>

#include <d2d1.h>

#include "canvas/ShapeMath.h"
#include "framework/ComPtr.h"

// The path geometries of annotation shapes, built on a Direct2D factory.
namespace Quillmark::ShapeGeometry {

// One open, unfilled figure through every point: straight first and last segments and a
// smoothed curve between every inner pair of points.
void WriteFreehandFigure(ID2D1GeometrySink* sink, const std::vector<D2D1_POINT_2F>& points);

// A path of the freehand figure.
HRESULT CreateFreehandPath(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points,
                           ID2D1PathGeometry** path);

// The freehand figure between two of its points as it is drawn: every segment an open figure of
// its own, and a disc as wide as the stroke on every point, which gives the figure's round joins
// and ends. Wine's Direct2D draws no round caps, and turns a join where the figure goes back on
// itself into a spike along the segment out to the edge of the target; drawn so, the stroke has
// no join at all. Where pieces overlap, ink lies on ink, so a translucent ink is drawn opaque
// first and laid on with its opacity.
struct FreehandPieces {
    ComPtr<ID2D1PathGeometry> segments;
    ComPtr<ID2D1PathGeometry> discs;
};

// The pieces between points[first] and points[last]: the segments that end at first + 1 to
// last, the discs on first to last.
HRESULT CreateFreehandPieces(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points, size_t first,
                             size_t last, float width, FreehandPieces* pieces);

void DrawFreehandPieces(ID2D1RenderTarget* target, const FreehandPieces& pieces, float width, ID2D1Brush* brush);

// One open, unfilled straight segment.
HRESULT CreateLinePath(ID2D1Factory* factory, D2D1_POINT_2F first, D2D1_POINT_2F last, ID2D1PathGeometry** path);

// The arrow's outline as one closed, filled figure.
HRESULT CreateArrowPath(ID2D1Factory* factory, const ShapeMath::ArrowOutline& arrow, ID2D1PathGeometry** path);

// The outline of the width along the rectangle's edges, mitred at its corners, as one filled
// frame, which a translucent ink covers once. Wine's Direct2D draws an outline as pieces laid
// one over another where they meet: a rectangle's outline drawn so gets its ink two or three
// times at its corners.
HRESULT CreateRectangleFramePath(ID2D1Factory* factory, const D2D1_RECT_F& rect, float width, ID2D1PathGeometry** path);

// The arrow with its outline of the width, as one filled figure, which a translucent ink covers
// once; drawn as its outline and its filling, the arrow gets it twice along its edge.
HRESULT CreateOutlinedArrowPath(ID2D1Factory* factory, const ShapeMath::ArrowOutline& arrow, float outlineWidth,
                                ID2D1PathGeometry** path);

} // namespace Quillmark::ShapeGeometry

#pragma once

#include <vector>

#include <d2d1.h>

#include "canvas/ShapeMath.h"

// The path geometries of annotation shapes, built on a Direct2D factory.
namespace Quillmark::ShapeGeometry {

// One open, unfilled figure through every point: straight first and last segments and a
// smoothed curve between every inner pair of points.
void WriteFreehandFigure(ID2D1GeometrySink* sink, const std::vector<D2D1_POINT_2F>& points);

// A path of the freehand figure.
HRESULT CreateFreehandPath(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points,
                           ID2D1PathGeometry** path);

// One open, unfilled straight segment.
HRESULT CreateLinePath(ID2D1Factory* factory, D2D1_POINT_2F first, D2D1_POINT_2F last, ID2D1PathGeometry** path);

// The arrow's outline as one closed, filled figure.
HRESULT CreateArrowPath(ID2D1Factory* factory, const ShapeMath::ArrowOutline& arrow, ID2D1PathGeometry** path);

} // namespace Quillmark::ShapeGeometry

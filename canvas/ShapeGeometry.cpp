#include "canvas/ShapeGeometry.h"

#include "framework/ComPtr.h"

namespace Quillmark::ShapeGeometry {

namespace {

// Opens a new path, lets the writer add its figures and closes it; the path is handed out only
// when every step succeeded.
template <class Writer>
HRESULT BuildPath(ID2D1Factory* factory, ID2D1PathGeometry** path, Writer write)
{
    if (path == nullptr) {
        return E_POINTER;
    }
    ComPtr<ID2D1PathGeometry> created;
    HRESULT hr = factory->CreatePathGeometry(&created);
    ComPtr<ID2D1GeometrySink> sink;
    if (SUCCEEDED(hr)) {
        hr = created->Open(&sink);
    }
    if (SUCCEEDED(hr)) {
        write(sink.Get());
        hr = sink->Close();
    }
    if (SUCCEEDED(hr)) {
        *path = created.Detach();
    }
    return hr;
}

} // namespace

void WriteFreehandFigure(ID2D1GeometrySink* sink, const std::vector<D2D1_POINT_2F>& points)
{
    const size_t count = points.size();
    sink->BeginFigure(points.front(), D2D1_FIGURE_BEGIN_HOLLOW);
    for (size_t i = 1; i < count; ++i) {
        // The first and the last segment have a neighbour on one side only and stay straight.
        if (i == 1 || i == count - 1) {
            sink->AddLine(points[i]);
        } else {
            const ShapeMath::BezierControls controls = ShapeMath::FreehandControls(points, i);
            sink->AddBezier(D2D1::BezierSegment(controls.first, controls.second, points[i]));
        }
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
}

HRESULT CreateFreehandPath(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points, ID2D1PathGeometry** path)
{
    if (points.empty()) {
        return E_INVALIDARG;
    }
    return BuildPath(factory, path, [&points](ID2D1GeometrySink* sink) { WriteFreehandFigure(sink, points); });
}

HRESULT CreateLinePath(ID2D1Factory* factory, D2D1_POINT_2F first, D2D1_POINT_2F last, ID2D1PathGeometry** path)
{
    return BuildPath(factory, path, [first, last](ID2D1GeometrySink* sink) {
        sink->BeginFigure(first, D2D1_FIGURE_BEGIN_HOLLOW);
        sink->AddLine(last);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
    });
}

HRESULT CreateArrowPath(ID2D1Factory* factory, const ShapeMath::ArrowOutline& arrow, ID2D1PathGeometry** path)
{
    return BuildPath(factory, path, [&arrow](ID2D1GeometrySink* sink) {
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        sink->BeginFigure(arrow.figure[0], D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(&arrow.figure[1], static_cast<UINT32>(arrow.figure.size() - 1));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
}

} // namespace Quillmark::ShapeGeometry

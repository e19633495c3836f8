/*
 * Turns points, rectangles and arrow outlines into Direct2D path geometries. The Create functions
 * pass BuildPath a writer that adds the figures, while BuildPath itself opens and closes the path
 * and deals with errors. The shapes' measurements come from ShapeMath; what is decided here is how
 * figures are begun, closed and filled. Freehand strokes can also be built as separate segments
 * and discs, which DrawFreehandPieces then strokes and fills.
 */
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
        // The writer returns nothing: a sink remembers an error made while adding figures and
        // reports it from Close. The writer runs before BuildPath returns, so it may capture the
        // caller's locals by reference.
        write(sink.Get());
        hr = sink->Close();
    }
    if (SUCCEEDED(hr)) {
        *path = created.Detach();
    }
    return hr;
}

// Continues from the sink's current point, so the figure must already stand at the segment's
// start.
void AddFreehandSegment(ID2D1GeometrySink* sink, const ShapeMath::FreehandSegment& segment)
{
    if (segment.curved) {
        sink->AddBezier(D2D1::BezierSegment(segment.controls.first, segment.controls.second, segment.end));
    } else {
        sink->AddLine(segment.end);
    }
}

// One closed, filled figure through the points.
void AddPolygon(ID2D1GeometrySink* sink, const std::vector<D2D1_POINT_2F>& points)
{
    // Too few points add no figure and cause no error, leaving the path as it was. The check also
    // keeps &points[1] below within the vector.
    if (points.size() < 2) {
        return;
    }
    sink->BeginFigure(points.front(), D2D1_FIGURE_BEGIN_FILLED);
    // The first point went to BeginFigure, so only the rest are added, and closing the figure
    // draws the last edge: four corners make three lines and a closing one.
    sink->AddLines(&points[1], static_cast<UINT32>(points.size() - 1));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
}

std::vector<D2D1_POINT_2F> Corners(const D2D1_RECT_F& rect)
{
    return {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
}

} // namespace

// The points must not be empty, since the first one opens the figure; CreateFreehandPath checks
// this before it calls. A single point gives a figure without segments.
void WriteFreehandFigure(ID2D1GeometrySink* sink, const std::vector<D2D1_POINT_2F>& points)
{
    sink->BeginFigure(points.front(), D2D1_FIGURE_BEGIN_HOLLOW);
    for (size_t i = 1; i < points.size(); ++i) {
        AddFreehandSegment(sink, ShapeMath::FreehandSegmentTo(points, i));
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

HRESULT CreateFreehandPieces(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points, size_t first,
                             size_t last, float width, FreehandPieces* pieces)
{
    FreehandPieces made;
    HRESULT hr = BuildPath(factory, &made.segments, [&](ID2D1GeometrySink* sink) {
        // With first 2 and last 5 this makes the segments ending at points 3, 4 and 5, and the
        // loop below the discs on 2 to 5. A following piece that starts at 5 therefore repeats no
        // segment, only a disc. The last index must lie within the points. Each segment is worked
        // out from the whole list, so its shape does not depend on where the piece begins.
        for (size_t i = first + 1; i <= last; ++i) {
            const ShapeMath::FreehandSegment segment = ShapeMath::FreehandSegmentTo(points, i);
            // A segment of no length draws nothing; the disc on its point stands for it.
            if (!ShapeMath::SamePoint(segment.start, segment.end)) {
                sink->BeginFigure(segment.start, D2D1_FIGURE_BEGIN_HOLLOW);
                AddFreehandSegment(sink, segment);
                sink->EndFigure(D2D1_FIGURE_END_OPEN);
            }
        }
    });
    const float radius = width / 2.0f;
    if (SUCCEEDED(hr)) {
        hr = BuildPath(factory, &made.discs, [&](ID2D1GeometrySink* sink) {
            // Discs that overlap, or lie on one another where the pointer stood still, all fill.
            sink->SetFillMode(D2D1_FILL_MODE_WINDING);
            for (size_t i = first; i <= last; ++i) {
                // Four quarters: an arc of half a turn leaves open which way it goes round.
                const D2D1_POINT_2F centre = points[i];
                const D2D1_POINT_2F rim[] = {
                    {centre.x + radius, centre.y},
                    {centre.x, centre.y + radius},
                    {centre.x - radius, centre.y},
                    {centre.x, centre.y - radius},
                };
                // Starting at the top, the arcs run right, bottom, left and back to the top. For
                // centre (10, 10) and radius 2 that is (10, 8), (12, 10), (10, 12), (8, 10), (10,
                // 8). Every disc turns the same way, so under the winding rule overlaps add up
                // instead of cancelling.
                sink->BeginFigure(rim[3], D2D1_FIGURE_BEGIN_FILLED);
                for (const D2D1_POINT_2F& to : rim) {
                    sink->AddArc(D2D1::ArcSegment(to, D2D1::SizeF(radius, radius), 0.0f, D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                                  D2D1_ARC_SIZE_SMALL));
                }
                sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            }
        });
    }
    // The caller's pieces change only when both paths were made, so segments never arrive without
    // their discs.
    if (SUCCEEDED(hr)) {
        *pieces = made;
    }
    return hr;
}

void DrawFreehandPieces(ID2D1RenderTarget* target, const FreehandPieces& pieces, float width, ID2D1Brush* brush)
{
    // The width must be the one given to CreateFreehandPieces: the discs have it built in, while
    // the segments take it only here.
    target->DrawGeometry(pieces.segments.Get(), brush, width);
    target->FillGeometry(pieces.discs.Get(), brush);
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
        // With the winding rule, parts where the outline overlaps itself in the same direction
        // stay filled instead of turning into holes.
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        AddPolygon(sink, std::vector<D2D1_POINT_2F>(arrow.figure.begin(), arrow.figure.end()));
    });
}

HRESULT CreateRectangleFramePath(ID2D1Factory* factory, const D2D1_RECT_F& rect, float width, ID2D1PathGeometry** path)
{
    const ShapeMath::RectangleFrame frame = ShapeMath::FrameOf(rect, width);
    return BuildPath(factory, path, [&frame](ID2D1GeometrySink* sink) {
        // Both rectangles run in the same direction, so the winding rule would fill the middle as
        // well. Under the alternate rule a point inside both is enclosed twice and stays empty.
        sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
        AddPolygon(sink, Corners(frame.outer));
        // Without an inner rectangle the frame is simply the outer one, filled solid.
        if (frame.hollow) {
            AddPolygon(sink, Corners(frame.inner));
        }
    });
}

HRESULT CreateOutlinedArrowPath(ID2D1Factory* factory, const ShapeMath::ArrowOutline& arrow, float outlineWidth,
                                ID2D1PathGeometry** path)
{
    // A stroke lies half on either side of its edge, so the arrow grows by half the width: an
    // outline of 4 moves the edge out by 2. The inner half falls within the filled arrow anyway.
    const std::vector<D2D1_POINT_2F> grown =
        ShapeMath::OutsetPolygon({arrow.figure.begin(), arrow.figure.end()}, outlineWidth / 2.0f);
    return BuildPath(factory, path, [&grown](ID2D1GeometrySink* sink) {
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        AddPolygon(sink, grown);
    });
}

} // namespace Quillmark::ShapeGeometry

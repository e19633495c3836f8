#pragma once

#include <cstdint>
#include <vector>

#include <d2d1.h>

#include "canvas/AnnotationDocument.h"
#include "canvas/IImageOperation.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The window's annotation layer while a shape is being drawn, brought up to date by what each
// move added to the shape, so that a move costs the same at the 500th position of a stroke as at
// the 10th: rendering the layer whole takes a pass over every pixel of it and draws every shape,
// the stroke being drawn with all its points.
//
// A move redraws only the pixels its change touched: there the layer gets the finished shapes
// again, from a surface that keeps them, and the shape over them. A freehand stroke's ink is
// gathered opaque on a surface of its own, a segment at a time as the point after it fixes its
// curve; the last segment, straight until a point follows it, joins it on a third surface, which
// is laid on the layer with the ink's opacity. So a translucent ink keeps one opacity where the
// stroke's pieces overlap, as the stroke drawn whole does, and the layer looks as it would
// rendered whole.
//
// Threads: the window's thread, under the canvas lock.
class LiveShapeLayer {
public:
    // What the shape is drawn with, in drawing pixels.
    struct Pen {
        D2D1_COLOR_F color;
        float width;
        // Drawing pixels per window unit, which handles are measured in.
        float scale;
    };

    // Whether a shape of the kind is brought up to date move by move while it is drawn.
    static bool Follows(int32_t kind);

    // The layer was rendered whole, with the shape being drawn on it (null when none is, and the
    // surfaces are let go).
    void RenderedWhole(IImageOperation* shape, const Pen& pen);
    // Draws on the layer what the shape being drawn gained since the layer last showed it. False
    // when the layer must be rendered whole instead: the shape is not the one the layer showed
    // being drawn, or a step failed.
    bool Update(ID2D1BitmapRenderTarget* layer, AnnotationDocument& document, IImageOperation* shape);
    // Lets go of the surfaces: the layer they were made for is gone, or no shape is drawn.
    void Release();

private:
    // The tests read back whether the layer follows the moves through it.
    friend class DrawDeviceProbe;

    // Makes what the shape needs of the surfaces for the layer: every shape the finished shapes, a
    // freehand stroke its ink too, and a translucent one the ink gathered with its last segment.
    // False when one cannot be had.
    bool MakeSurfaces(ID2D1BitmapRenderTarget* layer);
    // The finished shapes and the stroke's fixed ink drawn anew, after the layer was rendered
    // whole.
    bool Rebase(AnnotationDocument& document);
    bool AddStroke(ID2D1BitmapRenderTarget* layer, const std::vector<D2D1_POINT_2F>& added);
    bool AddToShape(ID2D1BitmapRenderTarget* layer, const std::vector<D2D1_POINT_2F>& added);
    // The stroke's pieces between two of its points, opaque, on a surface.
    bool DrawInk(ID2D1RenderTarget* target, size_t first, size_t last);
    // Where the stroke's pieces between two of its points may touch, and where its last segment
    // with its discs may.
    D2D1_RECT_F StrokeBounds(size_t first, size_t last) const;
    D2D1_RECT_F TailBounds() const;
    // Where the shape, dragged from its first point to its last, may touch, handles included.
    D2D1_RECT_F ShapeBounds() const;

    ComPtr<IImageOperation> m_shape;
    int32_t m_kind = 0;
    Pen m_pen{};
    // The shape's points as the layer shows them.
    std::vector<D2D1_POINT_2F> m_points;
    // The finished shapes and the fixed ink were drawn for the shape's points.
    bool m_based = false;

    ComPtr<ID2D1BitmapRenderTarget> m_layer;
    ComPtr<ID2D1BitmapRenderTarget> m_finished;
    ComPtr<ID2D1BitmapRenderTarget> m_ink;
    ComPtr<ID2D1BitmapRenderTarget> m_pendingInk;
    ComPtr<ID2D1SolidColorBrush> m_inkBrush;
};

} // namespace Quillmark

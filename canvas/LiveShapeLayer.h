#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <d2d1.h>
#include <d2d1_1.h>

#include "canvas/AnnotationDocument.h"
#include "canvas/IImageOperation.h"
#include "canvas/TextEditor.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The window's annotation layer, drawn at a cost that does not grow with the page: neither a
// render of the whole layer nor a move of the shape being drawn draws the finished shapes again.
//
// The finished shapes are kept drawn on a surface of their own, the finished picture, which
// lives as long as the layer: a shape finished since the picture was last brought up to date is
// drawn onto it once, and only a change that takes shapes away (an undo) or edits them (a new
// layout) draws it anew. So that an undo on a full page does not draw every shape again, a
// second picture, the base, keeps the finished shapes but the last few (some kUndoReach to twice
// as many): a change that keeps the shapes the base shows starts from a copy of it and draws
// only the shapes after them. A change that takes away more draws the page once, and the base is
// set again from the picture drawn then. The base is made once the page holds more shapes than
// it leaves out, brought forward a few shapes at a time as shapes are finished, and kept. Neither
// picture is drawn more than a step's shapes at a time (as many as an undo within the base's reach
// draws): a change that takes more, as an undo past the base on a full page, is drawn a step at a
// time (CatchUp), the canvas let go between steps, while the layer keeps showing what it showed,
// and the layer is rendered once the picture is near enough; drawn in one go, the page held the
// canvas, and the window's thread waiting its turn for it, for seconds. The layer rendered whole
// is a copy of that picture with the current shape and the text box over it; where the layer
// shows the picture alone already (at a stroke's press) or the picture and the shape just
// finished on it (at a stroke's release), only the new current shape is drawn over it.
//
// A shape being drawn is brought up to date move by move by what each move added, so that a move
// costs the same at the 500th position of a stroke as at the 10th: a move redraws only the pixels
// its change touched, the finished picture there and the shape over it. A freehand stroke's ink
// is gathered opaque on a surface of its own, a segment at a time as the point after it fixes its
// curve; the last segment, straight until a point follows it, joins it on a third surface, which
// is laid on the layer with the ink's opacity. So a translucent ink keeps one opacity where the
// stroke's pieces overlap, as the stroke drawn whole does, and the layer looks as it would
// rendered whole. The surfaces are made ahead of the first stroke, or with the first render that
// needs them, and kept for every later stroke; a stroke is rehearsed on them and on the layer
// ahead of the first stroke too, a short step at a time (ReadyStep).
//
// Threads: whichever thread draws the canvas's window, under the canvas lock.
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

    // Renders the layer whole, anew or keeping what it shows where that is known to be so, and
    // follows the shape being drawn (null when none is) from there. S_FALSE, with nothing drawn,
    // when the layer has nothing to show; E_PENDING, with nothing drawn, while the finished picture
    // lacks more than a step's shapes (Behind): the layer keeps what it showed until CatchUp has
    // brought the picture near enough.
    HRESULT RenderWhole(ID2D1BitmapRenderTarget* layer, AnnotationDocument& document, TextEditor* textBox,
                        IImageOperation* drawn, const Pen& pen, bool anew, ID2D1Bitmap** bitmap);
    // Draws on the layer what the shape being drawn gained since the layer last showed it. False
    // when the layer must be rendered whole instead: the shape is not the one the layer showed
    // being drawn, or a step failed.
    bool Update(ID2D1BitmapRenderTarget* layer, AnnotationDocument& document, IImageOperation* shape);
    // Whether the finished picture for the layer lacks more of the finished shapes than one step
    // draws.
    bool Behind(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const;
    // Whether the finished picture for the layer shows every finished shape but the current one.
    bool CaughtUp(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const;
    // Draws one step's shapes of what the finished picture lacks, and waits until the device has
    // drawn them. False when a draw failed; the picture is then made anew.
    bool CatchUp(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document);
    // Waits until the device has drawn everything asked of it so far on the surface (the layer, or
    // a picture of the layer's). Under Wine the device draws what it is asked for only once
    // something needs the pixels (a present of the window, a read back): a paint after steps that
    // were not waited for drew all of them, holding the canvas for seconds. Nothing is waited for
    // when the device cannot be read back.
    void WaitUntilDrawn(ID2D1BitmapRenderTarget* surface);
    // Readies the layer for its first stroke a step at a time, each step short: under Wine the
    // device makes its drawing code the first time it draws each kind of thing on each surface,
    // up to a second of its time for each on a busy machine, in the order the draws were asked;
    // a stroke's press that comes while that is being made waits for it, and so does every other
    // draw of the process. A step first makes the finished picture and an opaque freehand stroke's
    // ink surface for the layer, cleared, when they are missing, so that the first stroke on it does
    // not wait for them at its press; what is there already, the stroke being drawn included, is
    // left as it is. Then, while the window does not show the layer (shown false), no shape is
    // being drawn on it and the finished picture shows none, each step draws one kind of what a
    // stroke's press, its moves and its release draw, in that order, on the surface they draw it
    // on, clears it away again and waits until the device is done with it: so no step holds the
    // device longer than the making of one kind's code, and between steps the layer is known to
    // show the finished picture alone, which shows nothing. Readying while steps remain;
    // LayOnWindow when the step is the window's own first draw of the layer (which shows
    // nothing), which the caller's next paint does; Ready once there is nothing left to do, the
    // rest of the steps left out when a shape came first. A stroke drawn meanwhile draws for
    // itself, once, what was not rehearsed yet.
    enum class Readiness { Failed, Ready, Readying, LayOnWindow };
    Readiness ReadyStep(ID2D1BitmapRenderTarget* layer, bool shown);
    // Whether ReadyStep has steps left for the layer.
    bool ReadyingLeft(ID2D1BitmapRenderTarget* layer) const;
    // Lets go of the surfaces and the finished picture: the layer they were made for is gone, or
    // the shapes were drawn anew for another one.
    void Release();
    // The finished picture as it stands, for a copy of the page that need not draw its shapes
    // again; shown gets how many of the document's first done shapes it shows. Null, with 0, when
    // it shows none, or shapes that are no longer the first of the done list.
    ComPtr<ID2D1Bitmap> FinishedPicture(const AnnotationDocument& document, size_t* shown) const;

private:
    // The tests read back whether the layer follows the moves through it.
    friend class DrawDeviceProbe;

    // Makes the surfaces for the layer that the shape being drawn needs: the finished picture for
    // every shape, the ink for a freehand stroke too, and for a translucent one the ink gathered
    // with its last segment. False when one cannot be had.
    bool MakeSurfaces(ID2D1BitmapRenderTarget* layer);
    bool MakeSurfaces(ID2D1BitmapRenderTarget* layer, bool freehand, bool translucent);
    // The readying's steps, in the order they are taken: the surfaces made and the layer cleared;
    // the press's shape drawn on the layer, its segments, then its discs; the window's draws of
    // the layer, twice; a move's ink drawn on its surface, segments and discs; a move's region of the layer
    // put back from the finished picture and the ink, and the stroke's last segment drawn within
    // it, segments and discs; the released stroke drawn on the finished picture. What a press
    // draws comes first.
    enum class ReadyingStep {
        Surfaces,
        LayerSegments,
        LayerDiscs,
        Window,
        WindowAgain,
        InkSegments,
        InkDiscs,
        LayerRegion,
        RegionSegments,
        RegionDiscs,
        FinishedSegments,
        FinishedDiscs,
        Done
    };
    // Draws what the step rehearses on its surface, clears the surface again and waits until the
    // device has drawn it (WaitUntilDrawn). False when a draw failed; the surfaces are let go then.
    bool Rehearse(ReadyingStep step);
    // How many of the document's first done shapes the finished picture shows that are still
    // among its settled shapes.
    size_t SharedWith(const AnnotationDocument& document, size_t settled) const;
    // How many settled shapes the finished picture for the layer has to draw to show them all.
    size_t Lacking(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const;
    // Draws onto the finished picture at most a step's shapes of the settled shapes it lacks
    // (added), started anew, from the base where it can, when it shows one that is no longer among
    // them (drawn); the base is set on the way when it shows none. caughtUp tells whether the
    // picture shows every settled shape. False when a draw failed.
    enum class FinishedChange { None, Added, Drawn };
    bool BringFinishedUpToDate(const AnnotationDocument& document, FinishedChange* change, bool* caughtUp);
    // The finished picture cleared, or a copy of the base, to be drawn on anew.
    bool StartFinishedAnew(const AnnotationDocument& document, size_t shared);
    // The base set from the finished picture, which shows the first count settled shapes.
    bool SetBase(size_t count);
    // The base brought forward, at most a step's shapes at a time, to all settled shapes but the
    // last kUndoReach, once it lags more.
    bool BringBaseForward(const AnnotationDocument& document, size_t settled);
    // Whether the layer shows the freehand stroke it follows as it is: each of its points drawn.
    bool StrokeShownWhole() const;
    // The stroke's fixed ink drawn anew, for the shape the layer was rendered with.
    bool Rebase();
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
    // The stroke's fixed ink was drawn for the shape's points.
    bool m_based = false;

    ComPtr<ID2D1BitmapRenderTarget> m_layer;
    // What the layer shows over the finished picture when it is known: the current shape it was
    // last rendered with, or the shape being drawn, alone (null for nothing).
    bool m_layerKnown = false;
    ComPtr<IImageOperation> m_layerShape;
    ComPtr<ID2D1BitmapRenderTarget> m_finished;
    // The shapes the finished picture shows, in the order they were drawn on it.
    AnnotationDocument::Shapes m_finishedShapes;
    // The finished shapes that the base shows: the first m_baseCount of m_finishedShapes; with 0 it
    // shows none, whatever its pixels hold. Its surface, once made, is kept as long as the layer and
    // drawn on again rather than made anew: every shape drawn on a surface keeps what it made for
    // it, and with that the surface, so a surface made anew would leave the old one held by the
    // shapes it showed.
    ComPtr<ID2D1BitmapRenderTarget> m_base;
    size_t m_baseCount = 0;
    ComPtr<ID2D1BitmapRenderTarget> m_ink;
    // Where ink was drawn on m_ink since it was last cleared, in its pixels.
    D2D1_RECT_F m_inkDrawn{};
    ComPtr<ID2D1BitmapRenderTarget> m_pendingInk;
    ComPtr<ID2D1SolidColorBrush> m_inkBrush;
    // The next step of readying m_layer.
    ReadyingStep m_readying = ReadyingStep::Surfaces;
    // One pixel the processor can read, which a wait for the device reads back.
    ComPtr<ID2D1Bitmap1> m_drawnProbe;
};

} // namespace Quillmark

#include "canvas/LiveShapeLayer.h"

#include <algorithm>
#include <cstddef>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// The finished shapes that the base leaves out, and how many more it may leave out before it is
// brought forward: an undo of the last shapes draws at most their sum, and the base is drawn on a
// few shapes at a time, not at every release.
constexpr size_t kUndoReach = 16;
constexpr size_t kBaseSlack = 8;
// The most finished shapes one step draws onto the finished picture or the base: what an undo
// within the base's reach draws, so that no change of the page holds the canvas longer.
constexpr size_t kShapesAStep = kUndoReach + kBaseSlack;
// Drawing pixels beyond an edge that its antialiasing may touch.
constexpr float kAntialiasMargin = 2.0f;
// How far a shape's handle squares reach beyond its corners, in window units, and an arrow's head
// beyond its shaft, in stroke widths.
constexpr float kHandleReach = 5.0f;
constexpr float kArrowHeadReach = 1.5f;

// The whole pixels of the layer that the region touches; the layer's units are its pixels.
D2D1_RECT_F WholePixels(ID2D1BitmapRenderTarget* layer, const D2D1_RECT_F& region)
{
    const D2D1_RECT_U pixels = ShapeMath::PixelsCovering(region, layer->GetPixelSize());
    return D2D1::RectF(static_cast<float>(pixels.left), static_cast<float>(pixels.top),
                       static_cast<float>(pixels.right), static_cast<float>(pixels.bottom));
}

bool Empty(const D2D1_RECT_F& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Draws on the target within the region only: cleared there, the bitmap's pixels of the region
// put back, and then what over draws.
template <class Over>
bool RedrawRegion(ID2D1BitmapRenderTarget* target, const D2D1_RECT_F& region, ID2D1Bitmap* under, Over over)
{
    if (Empty(region)) {
        return true;
    }
    target->BeginDraw();
    target->PushAxisAlignedClip(region, D2D1_ANTIALIAS_MODE_ALIASED);
    target->Clear(kTransparent);
    target->DrawBitmap(under, region, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, region);
    const bool drawn = over();
    target->PopAxisAlignedClip();
    return SUCCEEDED(target->EndDraw()) && drawn;
}

ComPtr<ID2D1Bitmap> BitmapOf(ID2D1BitmapRenderTarget* target)
{
    ComPtr<ID2D1Bitmap> bitmap;
    target->GetBitmap(&bitmap);
    return bitmap;
}

// A surface of the layer's size and pixels, drawn on as the layer is; its pixels are undefined
// until cleared or drawn over whole.
bool MakeLayerSurface(ID2D1BitmapRenderTarget* layer, ComPtr<ID2D1BitmapRenderTarget>& surface)
{
    if (FAILED(layer->CreateCompatibleRenderTarget(layer->GetSize(), layer->GetPixelSize(), &surface))) {
        return false;
    }
    surface->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    return true;
}

// Draws the whole picture of one surface of the layer's size on another, between the caller's
// BeginDraw and EndDraw: what the target showed is replaced.
void DrawPicture(ID2D1BitmapRenderTarget* target, ID2D1BitmapRenderTarget* from)
{
    const ComPtr<ID2D1Bitmap> picture = BitmapOf(from);
    const D2D1_RECT_F whole = WholePixels(target, WholeTarget(target));
    target->Clear(kTransparent);
    target->DrawBitmap(picture.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, whole);
}

} // namespace

bool LiveShapeLayer::Follows(int32_t kind)
{
    switch (kind) {
    case ShapeKindFreehand:
    case ShapeKindLine:
    case ShapeKindArrow:
    case ShapeKindRectangle:
    case ShapeKindEllipse:
    case ShapeKindSelection:
        return true;
    default:
        // An eraser clears the finished shapes under it and a text box shows the text being
        // typed: while they are drawn the layer is rendered whole.
        return false;
    }
}

HRESULT LiveShapeLayer::RenderWhole(ID2D1BitmapRenderTarget* layer, AnnotationDocument& document, TextEditor* textBox,
                                    IImageOperation* drawn, const Pen& pen, bool anew, ID2D1Bitmap** bitmap)
{
    // Known to show the finished picture alone while that shows no shape, the layer shows nothing,
    // and goes on doing so until a shape is drawn on it, however anew it is to be rendered.
    const bool showsNothing = m_layerKnown && !m_layerShape && m_finishedShapes.empty();
    if (anew) {
        m_layerKnown = false;
    }
    if (Behind(layer, document)) {
        // Nothing follows the layer until it is rendered whole again.
        m_layerKnown = false;
        m_shape = nullptr;
        m_points.clear();
        m_based = false;
        return E_PENDING;
    }
    // The stroke the layer showed over the finished picture, when it showed it whole: followed
    // move by move up to its last point. A shape drawn whole while current may show marks (its
    // handles) it does not show once finished.
    const ComPtr<IImageOperation> shownStroke = StrokeShownWhole() ? m_layerShape : nullptr;
    const ComPtr<IDrawGeometryOperation> operations = ShapeOf(drawn);
    m_shape = drawn;
    m_kind = KindOf(operations.Get());
    m_pen = pen;
    m_points.clear();
    m_based = false;
    if (operations) {
        operations->GetPoints(&m_points);
    }
    if (document.Done().empty() && document.Current() == nullptr && textBox == nullptr) {
        // The layer is not drawn, and keeps whatever it showed last.
        m_layerKnown = showsNothing;
        return S_FALSE;
    }
    const size_t shown = m_finishedShapes.size();
    FinishedChange change = FinishedChange::None;
    bool caughtUp = false;
    if (!MakeSurfaces(layer) || !BringFinishedUpToDate(document, &change, &caughtUp) || !caughtUp) {
        return E_FAIL;
    }
    IImageOperation* current = document.Current();
    // Only the current shape over the finished picture: no text box, no finished shape after the
    // current one.
    const bool currentAlone = textBox == nullptr && m_finishedShapes.size() == document.Done().size();
    // Whether the layer shows the finished picture and nothing else already: nothing was drawn on
    // it since a render of the picture alone (a stroke's press), or the one stroke it showed whole
    // is the one just finished (a stroke's release). The current shape, a new one, is then drawn
    // over it as it is: a stroke's press, moves and release never draw the whole page.
    const bool pictureAlone =
        m_layerKnown && currentAlone &&
        ((change == FinishedChange::None && !m_layerShape) ||
         (change == FinishedChange::Added && m_finishedShapes.size() == shown + 1 && shownStroke &&
          m_finishedShapes.back().Get() == shownStroke.Get() && current != shownStroke.Get()));
    layer->BeginDraw();
    if (!pictureAlone) {
        const ComPtr<ID2D1Bitmap> picture = BitmapOf(m_finished.Get());
        const D2D1_RECT_F whole = WholePixels(layer, WholeTarget(layer));
        layer->Clear(kTransparent);
        layer->DrawBitmap(picture.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, whole);
    }
    document.DrawLayerShapes(layer, m_finishedShapes.size(), textBox);
    const HRESULT hr = layer->EndDraw();
    m_layerKnown = SUCCEEDED(hr) && currentAlone;
    m_layerShape = current;
    return FAILED(hr) ? hr : layer->GetBitmap(bitmap);
}

bool LiveShapeLayer::StrokeShownWhole() const
{
    std::vector<D2D1_POINT_2F> points;
    const ComPtr<IDrawGeometryOperation> stroke = ShapeOf(m_layerShape.Get());
    return m_layerKnown && stroke && m_shape.Get() == m_layerShape.Get() && m_kind == ShapeKindFreehand &&
           SUCCEEDED(stroke->GetPoints(&points)) && points.size() == m_points.size();
}

bool LiveShapeLayer::Update(ID2D1BitmapRenderTarget* layer, AnnotationDocument& document, IImageOperation* shape)
{
    const ComPtr<IDrawGeometryOperation> operations = ShapeOf(shape);
    if (!operations || shape != m_shape.Get() || m_points.size() < 2) {
        return false;
    }
    std::vector<D2D1_POINT_2F> added;
    operations->GetPointsFrom(m_points.size(), &added);
    // A selection's frame is drawn over the window, not on the layer.
    if (added.empty() || m_kind == ShapeKindSelection) {
        m_points.insert(m_points.end(), added.begin(), added.end());
        return true;
    }
    // The layer is put back from the finished picture where the shape changes: that must be all it
    // shows under the shape.
    if (!MakeSurfaces(layer) || m_finishedShapes.size() != document.Done().size() || (!m_based && !Rebase())) {
        return false;
    }
    return m_kind == ShapeKindFreehand ? AddStroke(layer, added) : AddToShape(layer, added);
}

void LiveShapeLayer::Release()
{
    m_layer = nullptr;
    m_layerKnown = false;
    m_layerShape = nullptr;
    m_finished = nullptr;
    m_finishedShapes.clear();
    m_base = nullptr;
    m_baseCount = 0;
    m_ink = nullptr;
    m_pendingInk = nullptr;
    m_inkBrush = nullptr;
    m_drawnProbe = nullptr;
    m_based = false;
    m_readying = ReadyingStep::Surfaces;
}

LiveShapeLayer::Readiness LiveShapeLayer::ReadyStep(ID2D1BitmapRenderTarget* layer, bool shown)
{
    // Only an ink surface made here is cleared: one made before may hold the fixed ink of the
    // stroke being drawn, which its next moves draw on.
    const bool inkMade = m_layer.Get() != layer || !m_ink;
    if (!MakeSurfaces(layer, true, false)) {
        return Readiness::Failed;
    }
    if (inkMade && !Empty(m_inkDrawn)) {
        // Cleared now rather than at the first stroke's press.
        m_ink->BeginDraw();
        m_ink->Clear(kTransparent);
        if (FAILED(m_ink->EndDraw())) {
            return Readiness::Failed;
        }
        m_inkDrawn = D2D1_RECT_F{};
    }
    // Nothing is drawn on the layer before the page's first shape, and under Wine the first draw
    // on a surface of the drawing's size costs its device far more than any later one, as does
    // the first draw of each kind on each surface while the device's compiled drawing code is not
    // kept from an earlier session: the first stroke's press and moves paid it, the press with
    // the finished picture copied whole under its shape, as the layer was not known to show it.
    // On the board's 1920 x 1080 layer the press took 320 to 660 ms of processor time against 70
    // to 150 for a later press (its ink 200 to 500 ms late), and without that kept code the press
    // and the first two moves 460 to 1,080 ms each. Rehearsed and cleared here, while the window
    // does not show the layer, the layer shows the finished picture alone, which shows nothing,
    // and the press draws its shape alone over it. Rehearsed in one go, the device took 4 s of its
    // time for it after the canvas showed (at a load of 30), and a press that came meanwhile, and
    // every draw of the bars, waited for all of it.
    if (shown || !m_finishedShapes.empty() || m_shape || m_readying == ReadyingStep::Done) {
        m_readying = ReadyingStep::Done;
        return Readiness::Ready;
    }
    const ReadyingStep step = m_readying;
    m_readying = static_cast<ReadyingStep>(static_cast<int>(step) + 1);
    if (step == ReadyingStep::Window || step == ReadyingStep::WindowAgain) {
        return Readiness::LayOnWindow;
    }
    if (!Rehearse(step)) {
        return Readiness::Failed;
    }
    m_layerKnown = true;
    m_layerShape = nullptr;
    return Readiness::Readying;
}

bool LiveShapeLayer::ReadyingLeft(ID2D1BitmapRenderTarget* layer) const
{
    return m_layer.Get() != layer || m_readying != ReadyingStep::Done;
}

bool LiveShapeLayer::Rehearse(ReadyingStep step)
{
    // A zig-zag in the surface's top left corner, of straight and curved segments and a disc on
    // each point, as wide as a wide pen, and the region it lies in.
    constexpr float kWidth = 16.0f;
    const std::vector<D2D1_POINT_2F> points{{10, 10}, {20, 44}, {30, 12}, {40, 46}, {50, 14}, {56, 40}};
    const D2D1_RECT_F region = D2D1::RectF(0.0f, 0.0f, 64.0f, 64.0f);
    ID2D1BitmapRenderTarget* surface = m_layer.Get();
    if (step == ReadyingStep::InkSegments || step == ReadyingStep::InkDiscs) {
        surface = m_ink.Get();
    } else if (step == ReadyingStep::FinishedSegments || step == ReadyingStep::FinishedDiscs) {
        surface = m_finished.Get();
    }
    ComPtr<ID2D1Factory> factory;
    surface->GetFactory(&factory);
    ShapeGeometry::FreehandPieces pieces;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (!factory ||
        FAILED(ShapeGeometry::CreateFreehandPieces(factory.Get(), points, 0, points.size() - 1, kWidth, &pieces)) ||
        FAILED(surface->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f), &brush))) {
        Release();
        return false;
    }
    surface->BeginDraw();
    // A move draws within the region it changes.
    const bool clipped = step == ReadyingStep::LayerRegion || step == ReadyingStep::RegionSegments ||
                         step == ReadyingStep::RegionDiscs;
    if (clipped) {
        surface->PushAxisAlignedClip(region, D2D1_ANTIALIAS_MODE_ALIASED);
    }
    switch (step) {
    case ReadyingStep::LayerSegments:
    case ReadyingStep::InkSegments:
    case ReadyingStep::RegionSegments:
    case ReadyingStep::FinishedSegments:
        surface->DrawGeometry(pieces.segments.Get(), brush.Get(), kWidth);
        break;
    case ReadyingStep::LayerDiscs:
    case ReadyingStep::InkDiscs:
    case ReadyingStep::RegionDiscs:
    case ReadyingStep::FinishedDiscs:
        surface->FillGeometry(pieces.discs.Get(), brush.Get());
        break;
    case ReadyingStep::LayerRegion:
        // Put back from the finished picture, with the ink over it.
        surface->Clear(kTransparent);
        for (ID2D1BitmapRenderTarget* under : {m_finished.Get(), m_ink.Get()}) {
            const ComPtr<ID2D1Bitmap> picture = BitmapOf(under);
            surface->DrawBitmap(picture.Get(), region, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, region);
        }
        break;
    case ReadyingStep::Surfaces:
        // The device makes its code for everything after the first bitmap drawn anew (a
        // bitmap's kind stays bound to the device): drawn first, everything after it is made once.
        DrawPicture(surface, m_ink.Get());
        break;
    default:
        break;
    }
    if (clipped) {
        surface->PopAxisAlignedClip();
    }
    // Cleared away again: the surface shows nothing.
    surface->Clear(kTransparent);
    if (FAILED(surface->EndDraw())) {
        // What the surfaces show is not known: they are made anew.
        Release();
        return false;
    }
    WaitUntilDrawn(surface);
    return true;
}

ComPtr<ID2D1Bitmap> LiveShapeLayer::FinishedPicture(const AnnotationDocument& document, size_t* shown) const
{
    const AnnotationDocument::Shapes& done = document.Done();
    *shown = 0;
    if (!m_finished || m_finishedShapes.empty() || m_finishedShapes.size() > done.size() ||
        !std::equal(m_finishedShapes.begin(), m_finishedShapes.end(), done.begin())) {
        return nullptr;
    }
    *shown = m_finishedShapes.size();
    return BitmapOf(m_finished.Get());
}

bool LiveShapeLayer::MakeSurfaces(ID2D1BitmapRenderTarget* layer)
{
    const bool freehand = m_kind == ShapeKindFreehand;
    return MakeSurfaces(layer, freehand, m_pen.color.a < 1.0f) &&
           (!freehand || m_inkBrush || SUCCEEDED(m_ink->CreateSolidColorBrush(m_pen.color, &m_inkBrush)));
}

bool LiveShapeLayer::MakeSurfaces(ID2D1BitmapRenderTarget* layer, bool freehand, bool translucent)
{
    if (m_layer.Get() != layer) {
        Release();
        m_layer = layer;
    }
    const auto make = [layer](ComPtr<ID2D1BitmapRenderTarget>& surface, bool* made) {
        if (!surface && SUCCEEDED(layer->CreateCompatibleRenderTarget(layer->GetSize(), layer->GetPixelSize(), &surface))) {
            surface->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            *made = true;
        }
        return surface != nullptr;
    };
    bool madeFinished = false;
    bool madeInk = false;
    bool madePending = false;
    if (!make(m_finished, &madeFinished)) {
        return false;
    }
    if (madeFinished) {
        // A new surface's pixels are undefined until cleared.
        m_finished->BeginDraw();
        m_finished->Clear(kTransparent);
        if (FAILED(m_finished->EndDraw())) {
            m_finished = nullptr;
            return false;
        }
        m_finishedShapes.clear();
        m_base = nullptr;
        m_baseCount = 0;
    }
    if (!freehand) {
        return true;
    }
    // An opaque ink needs no surface to gather it with its last segment: it is laid on as it is.
    if (!make(m_ink, &madeInk) || (translucent && !make(m_pendingInk, &madePending))) {
        return false;
    }
    if (madeInk) {
        m_inkDrawn = WholeTarget(m_ink.Get());
    }
    return true;
}

size_t LiveShapeLayer::SharedWith(const AnnotationDocument& document, size_t settled) const
{
    const AnnotationDocument::Shapes& done = document.Done();
    const size_t comparable = std::min(m_finishedShapes.size(), settled);
    return static_cast<size_t>(
        std::mismatch(m_finishedShapes.begin(), m_finishedShapes.begin() + static_cast<std::ptrdiff_t>(comparable),
                      done.begin(),
                      [](const ComPtr<IImageOperation>& shown, const ComPtr<IImageOperation>& listed) {
                          return shown.Get() == listed.Get();
                      })
            .first -
        m_finishedShapes.begin());
}

size_t LiveShapeLayer::Lacking(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const
{
    const size_t settled = document.SettledCount();
    if (m_layer.Get() != layer || !m_finished) {
        return settled;
    }
    const size_t shared = SharedWith(document, settled);
    if (shared == m_finishedShapes.size()) {
        return settled - shared;
    }
    return m_baseCount > 0 && m_baseCount <= shared ? settled - m_baseCount : settled;
}

bool LiveShapeLayer::Behind(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const
{
    return Lacking(layer, document) > kShapesAStep;
}

bool LiveShapeLayer::CaughtUp(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document) const
{
    return Lacking(layer, document) == 0;
}

bool LiveShapeLayer::CatchUp(ID2D1BitmapRenderTarget* layer, const AnnotationDocument& document)
{
    // The layer no longer shows the finished picture as it stands: it is rendered whole next.
    m_layerKnown = false;
    m_shape = nullptr;
    m_points.clear();
    m_based = false;
    FinishedChange change = FinishedChange::None;
    bool caughtUp = false;
    if (!MakeSurfaces(layer, false, false) || !BringFinishedUpToDate(document, &change, &caughtUp)) {
        return false;
    }
    // The step's shapes are drawn within the step, not with the paint after the last one. The
    // device draws each surface only once something needs its pixels.
    WaitUntilDrawn(m_finished.Get());
    if (m_base) {
        WaitUntilDrawn(m_base.Get());
    }
    return true;
}

void LiveShapeLayer::WaitUntilDrawn(ID2D1BitmapRenderTarget* surface)
{
    const ComPtr<ID2D1Bitmap> drawn = BitmapOf(surface);
    if (!drawn) {
        return;
    }
    if (!m_drawnProbe) {
        ComPtr<ID2D1DeviceContext> context;
        if (FAILED(surface->QueryInterface(IID_PPV_ARGS(&context)))) {
            return;
        }
        const D2D1_BITMAP_PROPERTIES1 properties =
            D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                    drawn->GetPixelFormat(), kSurfaceDpi, kSurfaceDpi);
        if (FAILED(context->CreateBitmap(D2D1::SizeU(1, 1), nullptr, 0, &properties, &m_drawnProbe))) {
            return;
        }
    }
    // A read back of one of its pixels waits for everything asked of the surface before it.
    const D2D1_POINT_2U origin{0, 0};
    const D2D1_RECT_U pixel{0, 0, 1, 1};
    D2D1_MAPPED_RECT mapped{};
    if (SUCCEEDED(m_drawnProbe->CopyFromBitmap(&origin, drawn.Get(), &pixel)) &&
        SUCCEEDED(m_drawnProbe->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
        m_drawnProbe->Unmap();
    }
}

bool LiveShapeLayer::BringFinishedUpToDate(const AnnotationDocument& document, FinishedChange* change, bool* caughtUp)
{
    const AnnotationDocument::Shapes& done = document.Done();
    const size_t settled = document.SettledCount();
    size_t shared = SharedWith(document, settled);
    *change = FinishedChange::None;
    if (shared < m_finishedShapes.size()) {
        if (!StartFinishedAnew(document, shared)) {
            return false;
        }
        *change = FinishedChange::Drawn;
        shared = m_finishedShapes.size();
    }
    // Drawn as far as the base is set from, when there is none, then on; a step at most.
    size_t drawn = 0;
    while (shared < settled && drawn < kShapesAStep) {
        const bool baseOnTheWay = m_baseCount == 0 && settled > kUndoReach && shared < settled - kUndoReach;
        const size_t last = std::min({settled, shared + kShapesAStep - drawn,
                                      baseOnTheWay ? settled - kUndoReach : settled});
        m_finished->BeginDraw();
        document.DrawDone(m_finished.Get(), shared, last);
        if (FAILED(m_finished->EndDraw())) {
            // What the picture shows is not known: it is made anew.
            Release();
            return false;
        }
        m_finishedShapes.assign(done.begin(), done.begin() + static_cast<std::ptrdiff_t>(last));
        drawn += last - shared;
        shared = last;
        if (*change == FinishedChange::None) {
            *change = FinishedChange::Added;
        }
        if (baseOnTheWay && last == settled - kUndoReach) {
            // Without it the picture is still right; the base is drawn again as shapes come.
            SetBase(last);
        }
    }
    *caughtUp = shared == settled;
    if (*caughtUp && !BringBaseForward(document, settled)) {
        // The finished picture is right without it; the base is drawn again as shapes come.
        m_baseCount = 0;
    }
    return true;
}

bool LiveShapeLayer::StartFinishedAnew(const AnnotationDocument& document, size_t shared)
{
    m_finished->BeginDraw();
    if (m_baseCount > 0 && m_baseCount <= shared) {
        DrawPicture(m_finished.Get(), m_base.Get());
        m_finishedShapes.resize(m_baseCount);
    } else {
        m_finished->Clear(kTransparent);
        m_finishedShapes.clear();
        m_baseCount = 0;
    }
    if (FAILED(m_finished->EndDraw())) {
        Release();
        return false;
    }
    return true;
}

bool LiveShapeLayer::SetBase(size_t count)
{
    if (!m_base && !MakeLayerSurface(m_layer.Get(), m_base)) {
        return false;
    }
    m_base->BeginDraw();
    DrawPicture(m_base.Get(), m_finished.Get());
    if (FAILED(m_base->EndDraw())) {
        return false;
    }
    m_baseCount = count;
    return true;
}

bool LiveShapeLayer::BringBaseForward(const AnnotationDocument& document, size_t settled)
{
    if (settled < m_baseCount + kUndoReach + kBaseSlack) {
        return true;
    }
    const bool showsNone = m_baseCount == 0;
    if (!m_base && !MakeLayerSurface(m_layer.Get(), m_base)) {
        return false;
    }
    const size_t last = std::min(settled - kUndoReach, m_baseCount + kShapesAStep);
    m_base->BeginDraw();
    if (showsNone) {
        m_base->Clear(kTransparent);
    }
    document.DrawDone(m_base.Get(), m_baseCount, last);
    if (FAILED(m_base->EndDraw())) {
        return false;
    }
    m_baseCount = last;
    return true;
}

bool LiveShapeLayer::Rebase()
{
    if (m_kind == ShapeKindFreehand) {
        m_inkBrush->SetColor(D2D1::ColorF(m_pen.color.r, m_pen.color.g, m_pen.color.b, 1.0f));
        // Only where the ink of the strokes before was drawn: a surface of the layer's size costs a
        // software renderer a pass over every pixel.
        const D2D1_RECT_F drawn = WholePixels(m_ink.Get(), m_inkDrawn);
        m_ink->BeginDraw();
        if (!Empty(drawn)) {
            m_ink->PushAxisAlignedClip(drawn, D2D1_ANTIALIAS_MODE_ALIASED);
            m_ink->Clear(kTransparent);
            m_ink->PopAxisAlignedClip();
        }
        m_inkDrawn = D2D1_RECT_F{};
        // Every segment but the last is fixed.
        const bool inked = DrawInk(m_ink.Get(), 0, m_points.size() - 2);
        if (FAILED(m_ink->EndDraw()) || !inked) {
            return false;
        }
    }
    m_based = true;
    return true;
}

bool LiveShapeLayer::AddStroke(ID2D1BitmapRenderTarget* layer, const std::vector<D2D1_POINT_2F>& added)
{
    // The last segment before the new points is fixed now that a point follows it: its curve goes
    // to the ink with the segments of the new points but their last.
    const D2D1_RECT_F oldTail = TailBounds();
    const size_t fixedFrom = m_points.size() - 2;
    m_points.insert(m_points.end(), added.begin(), added.end());
    const size_t last = m_points.size() - 1;
    m_ink->BeginDraw();
    const bool inked = DrawInk(m_ink.Get(), fixedFrom, last - 1);
    if (FAILED(m_ink->EndDraw()) || !inked) {
        return false;
    }

    const D2D1_RECT_F region =
        WholePixels(layer, ShapeMath::Union(ShapeMath::Union(oldTail, StrokeBounds(fixedFrom, last - 1)), TailBounds()));
    const ComPtr<ID2D1Bitmap> ink = BitmapOf(m_ink.Get());
    const ComPtr<ID2D1Bitmap> finished = BitmapOf(m_finished.Get());
    if (m_pen.color.a >= 1.0f) {
        return RedrawRegion(layer, region, finished.Get(), [&] {
            layer->DrawBitmap(ink.Get(), region, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, region);
            return DrawInk(layer, last - 1, last);
        });
    }
    // A translucent ink: its last segment joins the fixed ink opaque, and the two are laid on
    // together with the ink's opacity.
    if (!RedrawRegion(m_pendingInk.Get(), region, ink.Get(), [&] { return DrawInk(m_pendingInk.Get(), last - 1, last); })) {
        return false;
    }
    const ComPtr<ID2D1Bitmap> pending = BitmapOf(m_pendingInk.Get());
    return RedrawRegion(layer, region, finished.Get(), [&] {
        layer->DrawBitmap(pending.Get(), region, m_pen.color.a, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, region);
        return true;
    });
}

bool LiveShapeLayer::AddToShape(ID2D1BitmapRenderTarget* layer, const std::vector<D2D1_POINT_2F>& added)
{
    const D2D1_RECT_F before = ShapeBounds();
    m_points.insert(m_points.end(), added.begin(), added.end());
    const D2D1_RECT_F region = WholePixels(layer, ShapeMath::Union(before, ShapeBounds()));
    const ComPtr<ID2D1Bitmap> finished = BitmapOf(m_finished.Get());
    const ComPtr<IDrawGeometryOperation> shape = ShapeOf(m_shape.Get());
    return RedrawRegion(layer, region, finished.Get(),
                        [&] { return SUCCEEDED(shape->Draw(layer, WholeTarget(layer), nullptr)); });
}

bool LiveShapeLayer::DrawInk(ID2D1RenderTarget* target, size_t first, size_t last)
{
    ComPtr<ID2D1Factory> factory;
    target->GetFactory(&factory);
    ShapeGeometry::FreehandPieces pieces;
    if (!factory ||
        FAILED(ShapeGeometry::CreateFreehandPieces(factory.Get(), m_points, first, last, m_pen.width, &pieces))) {
        return false;
    }
    if (target == m_ink.Get()) {
        const D2D1_RECT_F bounds = StrokeBounds(first, last);
        m_inkDrawn = Empty(m_inkDrawn) ? bounds : ShapeMath::Union(m_inkDrawn, bounds);
    }
    ShapeGeometry::DrawFreehandPieces(target, pieces, m_pen.width, m_inkBrush.Get());
    return true;
}

D2D1_RECT_F LiveShapeLayer::StrokeBounds(size_t first, size_t last) const
{
    return ShapeMath::Inflated(ShapeMath::FreehandBounds(m_points, first, last), m_pen.width / 2.0f + kAntialiasMargin);
}

D2D1_RECT_F LiveShapeLayer::TailBounds() const
{
    return StrokeBounds(m_points.size() - 2, m_points.size() - 1);
}

D2D1_RECT_F LiveShapeLayer::ShapeBounds() const
{
    const D2D1_POINT_2F first = m_points.front();
    const D2D1_POINT_2F last = m_points.back();
    const D2D1_RECT_F corners =
        ShapeMath::Union(D2D1::RectF(first.x, first.y, first.x, first.y), D2D1::RectF(last.x, last.y, last.x, last.y));
    return ShapeMath::Inflated(corners, kArrowHeadReach * m_pen.width + kHandleReach * m_pen.scale + kAntialiasMargin);
}

} // namespace Quillmark

// The window's picture of a canvas: the frames that arrive and the one shown, and the paints of
// the window, the frame with the annotation layer, the tool's outline, a pending selection and
// the snapshot's thumbnail over it.
//
// Threads: frames arrive on a streaming or decode thread (DrawFrame); the paints are drawn by the
// canvas's presenter, or by the window's thread when it redraws or recovers the window's target,
// all under the canvas lock and the drawing lock.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <utility>

#include "canvas/CanvasSurfaces.h"
#include "canvas/ShapeKind.h"
#include "common/Log.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDevicePaint";

constexpr UINT32 kBytesPerPixel = 4;

bool SameSize(D2D1_SIZE_U a, D2D1_SIZE_U b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

HRESULT DrawDevice::DrawFrame(const BYTE* frame, size_t length, UINT32 stride)
{
    FrameGeometry geometry;
    {
        CriticalSectionLock hold(m_geometryLock);
        geometry = m_frameGeometry;
    }
    // A frame of another thread waits for the window's thread, which also makes a target that
    // could not be made elsewhere.
    if (!m_active || geometry.window == nullptr) {
        return S_OK;
    }
    const UINT32 width = geometry.source.width;
    const UINT32 height = geometry.source.height;
    const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
    if (frame == nullptr || width == 0 || height == 0 || stride < rowBytes ||
        length < static_cast<size_t>(stride) * (height - 1) + rowBytes) {
        return E_INVALIDARG;
    }
    HRESULT hr = m_intake.Keep(frame, width, height, stride);
    // A frozen view shows none of the frames that come meanwhile.
    if (FAILED(hr) || m_frozen) {
        return hr;
    }
    DisplayFrame::Placement placement;
    placement.source = geometry.source;
    placement.view = CurrentView();
    placement.region = CanvasLayout::ShownRegionOf(geometry.source, geometry.band, placement.view);
    hr = m_display.Prepare(m_services, frame, stride, placement);
    if (FAILED(hr)) {
        return hr;
    }
    if (geometry.windowThread == GetCurrentThreadId()) {
        CanvasLock lock(*this);
        return PresentFrame();
    }
    WakePresenter();
    return S_OK;
}

bool DrawDevice::TakeDisplayFrame(HRESULT* result)
{
    *result = S_OK;
    // The frame waits while the view is frozen; the frozen view shows its own.
    if (m_frozen || !m_pRenderTarget) {
        return false;
    }
    bool shown = false;
    m_display.Take([&](const BYTE* rows, UINT32 pitch, const DisplayFrame::Placement& placement, bool opaque) {
        if (!SameSize(placement.source, m_sourceSize)) {
            return;
        }
        // A later freeze keeps the frame shown then, not one of an earlier freeze.
        m_pFrozenBitmap = nullptr;
        const D2D1_SIZE_U size = placement.region.bitmap;
        HRESULT hr = S_OK;
        if (m_pFrameBitmap && SameSize(m_pFrameBitmap->GetPixelSize(), size)) {
            hr = m_pFrameBitmap->CopyFromMemory(nullptr, rows, pitch);
        } else {
            // Until the bitmap of the new size is made, the last frame stays shown.
            ComPtr<ID2D1Bitmap> bitmap;
            hr = m_services.createFrameBitmap(m_pRenderTarget.Get(), size, rows, pitch, DesktopBitmapProperties(),
                                              &bitmap);
            if (SUCCEEDED(hr)) {
                m_pFrameBitmap = bitmap;
            }
        }
        *result = hr;
        if (FAILED(hr)) {
            return;
        }
        m_shownView = placement.view;
        m_shownRegion = placement.region;
        m_shownOpaque = opaque;
        m_pShownFrameBitmap = m_pFrameBitmap;
        shown = true;
    });
    return shown;
}

HRESULT DrawDevice::PresentFrame()
{
    if (!m_active || !m_pRenderTarget) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    if (!TakeDisplayFrame(&hr)) {
        return hr;
    }
    m_lastPresent = std::chrono::steady_clock::now();
    D2D1_MATRIX_3X2_F frameTransform{};
    const D2D1_RECT_F videoRect = BeginWindowDraw(&frameTransform);
    DrawFrameBitmap(m_pShownFrameBitmap.Get(), frameTransform, videoRect);
    DrawOverlays(videoRect);
    return EndWindowDraw(__LINE__);
}

HRESULT DrawDevice::Redraw()
{
    return Repaint(LayerChange::Whole);
}

HRESULT DrawDevice::Repaint(LayerChange change)
{
    CanvasLock lock(*this);
    if (!OnWindowThread() && !OnPresenterThread()) {
        m_layerChange = LayerChange::Whole;
        m_redrawPending = true;
        WakePresenter();
        return S_OK;
    }
    // A paint draws every change asked for since the last, whatever it was called for; they count
    // as drawn once it is done, and none comes in between, as the canvas is held throughout. A
    // layer that cannot be rendered within the paint stays asked for, for the presenter.
    if (m_redrawPending) {
        change = std::max(change, m_layerChange);
    }
    bool layerOwed = false;
    struct PaintDone {
        std::atomic<bool>& pending;
        const bool& owed;
        ~PaintDone() { pending = owed; }
    } paintDone{m_redrawPending, layerOwed};
    EnsureWindowTarget();
    if (m_layoutDeferred) {
        // The layout draws again when it changed anything.
        UpdateLayout(false);
    }
    if (!m_active || !m_pRenderTarget) {
        return S_OK;
    }
    m_lastPresent = std::chrono::steady_clock::now();
    HRESULT taken = S_OK;
    TakeDisplayFrame(&taken);
    if (m_frozen) {
        if (!m_pFrozenBitmap) {
            m_pFrozenBitmap = m_pShownFrameBitmap;
        }
        m_pShownFrameBitmap = m_pFrozenBitmap;
        // The frozen frame shows the flips as they are now: the part of the source it holds is
        // centred, so a flipped view shows the same part.
        m_shownView.flipHorizontal = m_flipHorizontal;
        m_shownView.flipVertical = m_flipVertical;
    }
    // Rendered before the window's draw begins, so a failure leaves no draw open.
    const HRESULT layer = UpdateAnnotationLayer(change, &layerOwed);
    if (FAILED(layer)) {
        return layer;
    }
    if (layerOwed) {
        m_layerChange = change;
        WakePresenter();
    }
    D2D1_MATRIX_3X2_F frameTransform{};
    const D2D1_RECT_F videoRect = BeginWindowDraw(&frameTransform);
    DrawFrameBitmap(m_pShownFrameBitmap.Get(), frameTransform, videoRect);
    if (m_pPictureBitmap && !m_videoActive) {
        m_pRenderTarget->DrawBitmap(m_pPictureBitmap.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    DrawOverlays(videoRect);
    return EndWindowDraw(__LINE__);
}

HRESULT DrawDevice::UpdateAnnotationLayer(LayerChange change, bool* owed)
{
    *owed = false;
    // A layer without shapes is not drawn, so it is not rendered either: a software renderer would
    // clear every pixel of it at each redraw, which each pointer move of a tool over the picture
    // asks for.
    if (!m_pHwndCRT || (change == LayerChange::None && m_layerCurrent)) {
        return S_OK;
    }
    IImageOperation* drawn = m_tools.ShapeBeingDrawn();
    if (change != LayerChange::DrawnShapeGrew || !m_liveLayer.Update(m_pHwndCRT.Get(), m_document, drawn)) {
        const HRESULT hr = m_liveLayer.RenderWhole(m_pHwndCRT.Get(), m_document, m_tools.TextBoxToDraw(), drawn,
                                                   LivePen(), change == LayerChange::Whole, &m_pAnnotationBitmap);
        // The page's picture lacks more shapes than a paint draws: the presenter draws them a step
        // at a time, and the window shows the layer as it was meanwhile.
        *owed = hr == E_PENDING;
        if (FAILED(hr) && !*owed) {
            return hr;
        }
        if (!*owed) {
            m_annotationLayerEmpty = hr == S_FALSE;
        }
    }
    m_layerCurrent = !*owed;
    return S_OK;
}

LiveShapeLayer::Pen DrawDevice::LivePen() const
{
    return LiveShapeLayer::Pen{m_tools.LineColor(), m_tools.StrokeWidth() * m_scale, m_scale};
}

D2D1_RECT_F DrawDevice::BeginWindowDraw(D2D1_MATRIX_3X2_F* frameTransform)
{
    m_pRenderTarget.StartDrawing();
    const D2D1_SIZE_F size = m_pRenderTarget->GetSize();
    const D2D1_RECT_F videoRect = CanvasLayout::VideoRect(size, m_drawingSize, m_scale);
    D2D1_MATRIX_3X2_F current{};
    m_pRenderTarget->GetTransform(&current);
    *frameTransform = CanvasLayout::ViewTransform(current, m_shownView, D2D1::Point2F(size.width / 2, size.height / 2));
    if (m_pShownFrameBitmap && m_shownOpaque &&
        CanvasLayout::Covers(FrameRect(videoRect), *frameTransform, videoRect)) {
        // The opaque frame hides every pixel wholly inside the video rectangle, so only the pixels
        // around them get the background and the page, as the whole window would: a software
        // renderer would otherwise fill the window twice over for every frame.
        D2D1_POINT_2F dpi{};
        m_pRenderTarget->GetDpi(&dpi.x, &dpi.y);
        for (const D2D1_RECT_F& band : CanvasLayout::PixelsAround(size, dpi, videoRect)) {
            m_pRenderTarget->PushAxisAlignedClip(band, D2D1_ANTIALIAS_MODE_ALIASED);
            FillBackground(videoRect);
            m_pRenderTarget->PopAxisAlignedClip();
        }
        return videoRect;
    }
    FillBackground(videoRect);
    return videoRect;
}

void DrawDevice::FillBackground(const D2D1_RECT_F& videoRect)
{
    m_pRenderTarget->Clear(m_backgroundColor);
    if (m_pPageBrush) {
        m_pRenderTarget->FillRectangle(videoRect, m_pPageBrush.Get());
    }
}

D2D1_RECT_F DrawDevice::FrameRect(const D2D1_RECT_F& videoRect) const
{
    const D2D1_RECT_F& place = m_shownRegion.place;
    const float width = videoRect.right - videoRect.left;
    const float height = videoRect.bottom - videoRect.top;
    return D2D1::RectF(videoRect.left + place.left * width, videoRect.top + place.top * height,
                       videoRect.left + place.right * width, videoRect.top + place.bottom * height);
}

void DrawDevice::DrawFrameBitmap(ID2D1Bitmap* frame, const D2D1_MATRIX_3X2_F& transform, const D2D1_RECT_F& videoRect)
{
    // An axis-aligned clip does what a layer bounded by the rectangle does, and Wine's layers
    // ignore their bounds.
    m_pRenderTarget->PushAxisAlignedClip(videoRect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    D2D1_MATRIX_3X2_F previous{};
    m_pRenderTarget->GetTransform(&previous);
    m_pRenderTarget->SetTransform(transform);
    if (frame != nullptr) {
        m_pRenderTarget->DrawBitmap(frame, FrameRect(videoRect), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    m_pRenderTarget->SetTransform(previous);
    m_pRenderTarget->PopAxisAlignedClip();
}

void DrawDevice::DrawOverlays(const D2D1_RECT_F& videoRect)
{
    // A layer without shapes is left out: drawn, it would cost every frame a pass over the window
    // and change no pixel. It is laid over the page once while the layer is readied for the first
    // stroke, for the window's device to make what that needs before the first stroke, and the
    // pen's outline is drawn unseen then too.
    const bool layEmptyLayer = std::exchange(m_layEmptyLayerOnce, false);
    if (m_pAnnotationBitmap && !m_annotationLayerEmpty) {
        m_pRenderTarget->DrawBitmap(m_pAnnotationBitmap.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else if (layEmptyLayer && m_pHwndCRT) {
        ComPtr<ID2D1Bitmap> layer;
        if (SUCCEEDED(m_pHwndCRT->GetBitmap(&layer))) {
            m_pRenderTarget->DrawBitmap(layer.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
    }
    DrawToolPreview(layEmptyLayer);
    DrawSelectionPreview();
    const float thumbnailOpacity = ThumbnailOpacity();
    if (thumbnailOpacity > 0.0f && m_pSnapshotThumbnail) {
        m_pRenderTarget->DrawBitmap(
            m_pSnapshotThumbnail.Get(),
            CanvasLayout::SnapshotThumbnailRect(m_pRenderTarget->GetSize(), m_drawingSize, m_scale), thumbnailOpacity,
            D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}

namespace {

// The tool's outline, a pending selection's frame and its handles, in window units.
constexpr float kToolOutlineWidth = 1.0f;
constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSelectionFrameWidth = 2.0f;
constexpr float kHandleSquareHalfSize = 5.0f;
constexpr UINT32 kHandleSquareColor = 0x8B0000;

} // namespace

void DrawDevice::DrawToolPreview(bool rehearsed)
{
    if (!m_pToolBrush) {
        return;
    }
    const bool inside = m_mouseInside != FALSE;
    const float x = m_tools.CursorPoint().x / m_scale;
    const float y = m_tools.CursorPoint().y / m_scale;
    const float strokeWidth = m_tools.StrokeWidth();
    const bool pen = inside && m_tools.Tool() == ShapeKindFreehand;
    if (pen || rehearsed) {
        // Rehearsed, the pen's outline is drawn unseen where it does not show: it comes with the
        // pointer, and its first draw on the window would wait for the device's new code.
        m_pToolBrush->SetColor(pen ? m_tools.LineColor() : kTransparent);
        const float radius = strokeWidth / 2.0f;
        m_pRenderTarget->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius, radius), m_pToolBrush.Get(),
                                     kToolOutlineWidth);
        m_pToolBrush->SetColor(kWhite);
    }
    // The eraser's square is drawn in the paints that lay the empty layer over the page too: the
    // presenter takes them between other paints, and the square would be gone until the pointer moved.
    if (inside && m_tools.Tool() == ShapeKindEraser) {
        m_pRenderTarget->FillRectangle(
            D2D1::RectF(x - strokeWidth, y - strokeWidth, x + strokeWidth, y + strokeWidth),
            m_pToolBrush.Get());
    }
}

void DrawDevice::DrawSelectionPreview()
{
    const std::vector<D2D1_POINT_2F>& handles = m_tools.HandlePoints();
    if (!m_tools.SelectionPending() || handles.size() < 5 || !m_pToolBrush) {
        return;
    }
    const D2D1_POINT_2F first = handles[0];
    const D2D1_POINT_2F opposite = handles[4];
    const float left = m_videoRect.left;
    const float top = m_videoRect.top;
    m_pRenderTarget->DrawRectangle(D2D1::RectF(first.x / m_scale + left, first.y / m_scale + top,
                                               opposite.x / m_scale + left, opposite.y / m_scale + top),
                                   m_pToolBrush.Get(), kSelectionFrameWidth, m_pDashStroke.Get());
    for (const D2D1_POINT_2F& point : handles) {
        DrawHandleSquare(m_pRenderTarget.Get(), point.x, point.y);
    }
}

HRESULT DrawDevice::EndWindowDraw(int line)
{
    const HRESULT hr = m_pRenderTarget.FinishDrawing();
    if (FAILED(hr)) {
        WriteLog("%s:%d:EndDraw Result = %x", kSourceName, line, static_cast<unsigned>(hr));
        RecoverDeviceResources();
    }
    return hr;
}

void DrawDevice::DrawHandleSquare(ID2D1RenderTarget* target, float x, float y)
{
    const float centreX = x / m_scale + m_videoRect.left;
    const float centreY = y / m_scale + m_videoRect.top;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(kHandleSquareColor, 1.0f), &brush))) {
        target->FillRectangle(D2D1::RectF(centreX - kHandleSquareHalfSize, centreY - kHandleSquareHalfSize,
                                          centreX + kHandleSquareHalfSize, centreY + kHandleSquareHalfSize),
                              brush.Get());
    }
}

} // namespace Quillmark

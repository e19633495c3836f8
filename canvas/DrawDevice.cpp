#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

#include <d2derr.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/ImageFiles.h"
#include "canvas/ShapeKind.h"
#include "common/Log.h"
#include "common/SettingsEncoding.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDevice";

constexpr UINT32 kBytesPerPixel = 4;
// Device-independent pixels, the window's units, per inch.
constexpr float kWindowUnitsPerInch = 96.0f;
constexpr float kToolOutlineWidth = 1.0f;
constexpr float kSelectionFrameWidth = 2.0f;
constexpr float kHandleSquareHalfSize = 5.0f;
constexpr UINT32 kHandleSquareColor = 0x8B0000;
constexpr wchar_t kSnapshotExtension[] = L".jpg";
// What the top bar tells of a snapshot that could not be saved.
constexpr wchar_t kSnapshotFailedText[] = L"Image could not be saved";
constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The picture beside the snapshot's tip, a file of the program folder and the same image as a
// resource.
constexpr wchar_t kSnapshotTipImage[] = L"Resources\\button_snapshoot.png";
constexpr int kSnapshotTipImageId = 217;

bool SameSize(D2D1_SIZE_U a, D2D1_SIZE_U b)
{
    return a.width == b.width && a.height == b.height;
}

// Recording pixels per drawing pixel.
float RecordingScale(D2D1_SIZE_U recording, D2D1_SIZE_U drawing)
{
    if (drawing.width == 0 || drawing.height == 0) {
        return 1.0f;
    }
    return std::min(static_cast<float>(recording.width) / static_cast<float>(drawing.width),
                    static_cast<float>(recording.height) / static_cast<float>(drawing.height));
}

float Ratio(UINT32 previous, UINT32 next)
{
    return previous == 0 || next == 0 ? 1.0f : static_cast<float>(previous) / static_cast<float>(next);
}

} // namespace

DrawDevice::CanvasLock::CanvasLock(DrawDevice& canvas, Mode mode)
    : m_canvas(canvas), m_drawing(GraphicsApiHelpers::DrawingLock(), std::defer_lock)
{
    if (mode == Mode::Wait) {
        // The presenter, while frames come, takes the canvas again the moment it lets go: a
        // thread that has to wait asks for its turn, which the presenter gives before its next
        // paint.
        GraphicsApiHelpers::DrawingTurn turn;
        if (!m_canvas.m_lock.TryEnter()) {
            turn.Ask();
            m_canvas.m_lock.Enter();
        }
        if (!m_drawing.try_lock()) {
            turn.Ask();
            m_drawing.lock();
        }
    } else {
        if (!m_canvas.m_lock.TryEnter()) {
            return;
        }
        if (!m_drawing.try_lock()) {
            m_canvas.m_lock.Leave();
            return;
        }
    }
    m_held = true;
    if (m_canvas.OnWindowThread()) {
        m_canvas.ApplyPendingPointer();
    }
}

DrawDevice::CanvasLock::~CanvasLock()
{
    if (m_held) {
        m_drawing.unlock();
        m_canvas.m_lock.Leave();
    }
}

DrawDevice::DrawDevice()
    : m_services(SystemCanvasServices()),
      m_document([this](NotifyCode code, LPARAM value) { Notify(code, value); }),
      m_compositor(m_document, m_intake),
      m_tools(
          m_document, m_compositor, m_services, [this](NotifyCode code, LPARAM value) { Notify(code, value); },
          [this] { return RequestRedraw(LayerChange::ShapesChanged); },
          [this] { return RequestRedraw(LayerChange::DrawnShapeGrew); },
          [this] { return RequestRedraw(LayerChange::None); })
{
    ReadSettings();
}

DrawDevice::~DrawDevice()
{
    m_snapshots.WaitUntilDone();
    StopPresenter();
    StopTimer(&m_pointerTimer);
    StopTimer(&m_flashTimer);
    StopTimer(&m_zoomOutTimer);
    StopTimer(&m_zoomInTimer);
    ReleaseResources();
}

void DrawDevice::ReadSettings()
{
    m_tools.ReadSettings();
    ReadRegistryColor(Settings::kHorverBorderColor.name, m_pageColor);
    std::wstring font;
    if (ReadRegistryString(Settings::kTextFont.name, font) == ERROR_SUCCESS) {
        const TextFontSetting setting = ParseTextFont(font);
        m_fontFamily = setting.family;
        m_fontSize = static_cast<float>(setting.size);
    }

    wcsncpy_s(m_fontFormat.family, std::size(m_fontFormat.family), m_fontFamily.c_str(), _TRUNCATE);
    GetSystemDefaultLocaleName(m_fontFormat.locale, static_cast<int>(std::size(m_fontFormat.locale)));
    m_fontFormat.size = m_fontSize;
    m_fontFormat.weight = DWRITE_FONT_WEIGHT_NORMAL;
    m_fontFormat.stretch = DWRITE_FONT_STRETCH_NORMAL;
    m_fontFormat.style = DWRITE_FONT_STYLE_NORMAL;
    m_fontFormat.color = kTextBoxTextColor;
    m_fontFormat.underline = FALSE;
    m_fontFormat.strikethrough = FALSE;
}

HRESULT DrawDevice::CreateDeviceResources(HWND window)
{
    CanvasLock lock(*this);
    m_hwnd = window;
    m_windowThread = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
    // Frames are shown no more often than in half of the screen's refresh, which the system
    // gives as 0 or 1 when it does not know it.
    const HDC screen = GetDC(nullptr);
    const int refresh = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    m_halfRefresh = std::chrono::microseconds(500000 / (refresh > 1 ? refresh : 60));
    PublishFrameGeometry();
    if (window != nullptr) {
        StartPresenter();
    }
    HRESULT hr = GraphicsApiHelpers::GetD2DFactory(&m_pD2DFactory);
    if (FAILED(hr)) {
        return hr;
    }
    if (m_pRenderTarget) {
        return S_OK;
    }
    hr = m_pRenderTarget.Create(m_pD2DFactory.Get(), window, D2D1_RENDER_TARGET_TYPE_DEFAULT);
    if (SUCCEEDED(hr)) {
        // The window is drawn in the units mouse positions come in, the desktop's
        // device-independent pixels; Wine's targets would otherwise take 96 DPI.
        const D2D1_POINT_2F dpi = DesktopDpi();
        m_pRenderTarget->SetDpi(dpi.x, dpi.y);
        hr = m_pRenderTarget->CreateSolidColorBrush(m_pageColor, &m_pPageBrush);
    }
    if (SUCCEEDED(hr)) {
        hr = m_compositor.CreateFactories();
    }
    const HRESULT stroke = m_pD2DFactory->CreateStrokeStyle(
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_DASH, 0.0f),
        nullptr, 0, &m_pDashStroke);
    return FAILED(hr) ? hr : stroke;
}

void DrawDevice::ReleaseResources()
{
    m_snapshots.WaitUntilDone();
    StopPresenter();
    CanvasLock lock(*this);
    m_pD2DFactory = nullptr;
    m_pRenderTarget.Reset();
    m_pToolBrush = nullptr;
}

HRESULT DrawDevice::DiscardDeviceResources()
{
    CanvasLock lock(*this);
    m_pRenderTarget.Reset();
    m_pPageBrush = nullptr;
    m_pHwndCRT = nullptr;
    m_layerCurrent = false;
    m_pToolBrush = nullptr;
    m_pSnapshotThumbnail = nullptr;
    // Bitmaps of the lost device cannot be drawn on the new one.
    m_pFrameBitmap = nullptr;
    m_pShownFrameBitmap = nullptr;
    m_pFrozenBitmap = nullptr;
    m_pAnnotationBitmap = nullptr;
    m_liveLayer.Release();
    m_pPictureBitmap = nullptr;
    return S_OK;
}

void DrawDevice::UpdateLayout(bool force)
{
    CanvasLock lock(*this);
    if (m_hwnd != nullptr && !OnWindowThread()) {
        D2D1_SIZE_U pixels{};
        D2D1_SIZE_F window{};
        LayOutSizes(&pixels, &window);
        // What a recording started before the window's paint would ask for.
        if (force || !SameSize(m_drawingSize, m_lastDrawingSize) || !SameSize(m_sourceSize, m_lastSourceSize)) {
            m_recordingSize = m_drawingSize;
        }
        m_layoutDeferred = true;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    m_layoutDeferred = false;
    // Holding the lock, only this thread can be inside a layout: this call comes from a
    // redraw of that layout which lost its target. It runs, forced, when that layout is done.
    if (m_layoutRunning) {
        m_layoutPending = true;
        return;
    }
    m_layoutRunning = true;
    LayOut(force);
    if (m_layoutPending) {
        m_layoutPending = false;
        LayOut(true);
    }
    m_layoutRunning = false;
}

D2D1_POINT_2F DrawDevice::DesktopDpi() const
{
    float dpiX = kWindowUnitsPerInch;
    float dpiY = kWindowUnitsPerInch;
    if (m_pD2DFactory) {
        m_pD2DFactory->GetDesktopDpi(&dpiX, &dpiY);
    }
    return D2D1::Point2F(dpiX, dpiY);
}

D2D1_BITMAP_PROPERTIES DrawDevice::DesktopBitmapProperties() const
{
    const D2D1_POINT_2F dpi = DesktopDpi();
    return PremultipliedBitmap(dpi.x, dpi.y);
}

D2D1_POINT_2F DrawDevice::PixelToWindowUnits(POINT pixel) const
{
    const D2D1_POINT_2F dpi = DesktopDpi();
    return D2D1::Point2F(static_cast<float>(pixel.x) * kWindowUnitsPerInch / dpi.x,
                         static_cast<float>(pixel.y) * kWindowUnitsPerInch / dpi.y);
}

bool DrawDevice::OnWindowThread() const
{
    return m_hwnd != nullptr && m_windowThread == GetCurrentThreadId();
}

bool DrawDevice::LayOutSizes(D2D1_SIZE_U* pixels, D2D1_SIZE_F* window)
{
    // The window's size in pixels for its target, and in window units, the units of mouse
    // positions, for everything the pointer is compared with.
    RECT client{};
    if (m_hwnd != nullptr && GetClientRect(m_hwnd, &client)) {
        const RECT source{0, 0, static_cast<LONG>(m_sourceSize.width), static_cast<LONG>(m_sourceSize.height)};
        const RECT band = CanvasLayout::LetterboxRect(source, client);
        m_bandPixels = D2D1::SizeU(static_cast<UINT32>(band.right - band.left), static_cast<UINT32>(band.bottom - band.top));
        const D2D1_POINT_2F topLeft = PixelToWindowUnits(POINT{band.left, band.top});
        const D2D1_POINT_2F bottomRight = PixelToWindowUnits(POINT{band.right, band.bottom});
        m_videoRect = D2D1::RectF(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        *pixels = D2D1::SizeU(static_cast<UINT32>(client.right - client.left),
                              static_cast<UINT32>(client.bottom - client.top));
        const D2D1_POINT_2F size = PixelToWindowUnits(POINT{client.right - client.left, client.bottom - client.top});
        *window = D2D1::SizeF(size.x, size.y);
    }
    // A minimised window keeps the scale it had, so shapes are never scaled against nothing.
    const bool hasArea = pixels->width != 0 && pixels->height != 0;

    m_drawingSize = CanvasLayout::DrawingSizeFor(m_sourceSize, m_maxDrawingSize);
    if (hasArea) {
        m_scale = CanvasLayout::DrawingScale(m_drawingSize, window->width, window->height);
    }
    m_sourceRatio = CanvasLayout::SourceRatio(m_sourceSize, m_drawingSize);
    PublishFrameGeometry();
    return hasArea;
}

void DrawDevice::PublishFrameGeometry()
{
    CriticalSectionLock geometry(m_geometryLock);
    m_frameGeometry = FrameGeometry{m_hwnd, m_windowThread, m_sourceSize, m_bandPixels};
}

void DrawDevice::LayOut(bool force)
{
    D2D1_SIZE_U pixels{};
    D2D1_SIZE_F window{};
    const bool hasArea = LayOutSizes(&pixels, &window);
    if (m_pRenderTarget && hasArea && FAILED(m_pRenderTarget.ResizeToWindow(pixels))) {
        ReduceDrawingSize(pixels, window);
    }

    if (!m_pDWriteFactory && FAILED(GraphicsApiHelpers::GetDWriteFactory(&m_pDWriteFactory))) {
        return;
    }
    if (!m_pTextFormat &&
        FAILED(m_pDWriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                  DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 40.0f,
                                                  L"en-us", &m_pTextFormat))) {
        return;
    }

    const bool drawingChanged = !SameSize(m_drawingSize, m_lastDrawingSize);
    const bool layoutChanged = force || drawingChanged || !SameSize(m_sourceSize, m_lastSourceSize);
    if (layoutChanged) {
        m_pFrameBitmap = nullptr;
        m_pShownFrameBitmap = nullptr;
        m_lastSourceSize = m_sourceSize;
        // The targets are made anew: what the shapes made for the old ones goes with them.
        m_document.ReleaseDeviceResources();

        if (drawingChanged || !m_compositor.HasDrawingSurfaces()) {
            const HRESULT hr = m_compositor.MakeDrawingSurfaces(m_drawingSize);
            if (FAILED(hr)) {
                WriteLog("%s:%d:CreateWicBitmapRenderTarget m_pWicDRT  Result = %x", kSourceName, __LINE__,
                         static_cast<unsigned>(hr));
            }
        }

        if (m_pRenderTarget) {
            m_pRenderTarget->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            m_pToolBrush = nullptr;
            // One unit to a pixel, whatever the window's DPI: the layer's units are drawing
            // pixels.
            const HRESULT hr = m_pRenderTarget->CreateCompatibleRenderTarget(
                D2D1::SizeF(static_cast<float>(m_drawingSize.width), static_cast<float>(m_drawingSize.height)),
                m_drawingSize, &m_pHwndCRT);
            if (FAILED(hr)) {
                WriteLog("%s:%d:CreateCompatibleRenderTarget m_pHwndCRT  Result = %x", kSourceName, __LINE__,
                         static_cast<unsigned>(hr));
            } else {
                m_layerCurrent = false;
                m_pHwndCRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                m_pHwndCRT->CreateSolidColorBrush(kWhite, &m_pToolBrush);
            }
            m_liveLayer.Release();
        }

        m_rescaleX = Ratio(m_lastDrawingSize.width, m_drawingSize.width);
        m_rescaleY = Ratio(m_lastDrawingSize.height, m_drawingSize.height);
        m_lastDrawingSize = m_drawingSize;
        m_recordingSize = m_drawingSize;
        // A recording keeps the frame size it began with; its annotations follow the drawing.
        if (m_compositor.HasRecordingSurfaces()) {
            m_recordingScale = RecordingScale(m_compositor.RecordingSurfaceSize(m_recordingSize), m_drawingSize);
        }

        if (m_pHwndCRT && hasArea) {
            m_tools.RescaleShapes(Surface(), m_rescaleX, m_rescaleY);
            Redraw();
        }
    }
    m_tools.UpdateTextBox(Surface(), layoutChanged, window, m_drawingSize);
}

void DrawDevice::ReduceDrawingSize(D2D1_SIZE_U pixels, D2D1_SIZE_F window)
{
    m_drawingSize = CanvasLayout::ReducedDrawingSize(m_drawingSize);
    m_scale = CanvasLayout::DrawingScale(m_drawingSize, window.width, window.height);
    m_pRenderTarget.ResizeToWindow(pixels);
}

HRESULT DrawDevice::OnSize()
{
    {
        CanvasLock lock(*this);
        EnsureWindowTarget();
        if (!m_pRenderTarget) {
            return E_FAIL;
        }
    }
    UpdateLayout(false);
    return S_OK;
}

HRESULT DrawDevice::SetFrameSize(UINT32 width, UINT32 height)
{
    CanvasLock lock(*this);
    m_sourceSize = D2D1::SizeU(width, height);
    UpdateLayout(false);
    return S_OK;
}

void DrawDevice::SetVideoActive(BOOL active)
{
    m_videoActive = active;
}

HRESULT DrawDevice::SetRecordingSize(UINT32 width, UINT32 height)
{
    CanvasLock lock(*this);
    m_recordingSize = D2D1::SizeU(width, height);
    m_recordingScale = RecordingScale(m_recordingSize, m_drawingSize);
    if (width == 0 || height == 0) {
        return S_OK;
    }
    return m_compositor.MakeRecordingSurfaces(m_recordingSize);
}

void DrawDevice::SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames)
{
    CanvasLock lock(*this);
    m_active = active;
    if (dropFrames) {
        m_pFrameBitmap = nullptr;
        m_pShownFrameBitmap = nullptr;
    }
    // A frame waiting to be shown when the canvas goes inactive is stale by the time it is active
    // again, and the frame clock would keep ticking for it meanwhile.
    if (dropFrames || !active) {
        m_display.Forget();
    }
    if (pageColor != nullptr) {
        m_pageColor = *pageColor;
    }
    if (m_pPageBrush) {
        m_pPageBrush->SetColor(m_pageColor);
    }
    m_document.SetCurrent(nullptr);
    if (active) {
        Notify(NotifyUndoAvailable, m_document.Done().empty() ? 0 : 1);
        Notify(NotifyRedoAvailable, m_document.HasUndone() ? 1 : 0);
    }
}

void DrawDevice::Notify(NotifyCode code, LPARAM value)
{
    // Without a window the post would land in the calling thread's own queue.
    if (m_hwnd != nullptr) {
        PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(NotifyCommand, code), value);
    }
}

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
    // as drawn once it is done, and none comes in between, as the canvas is held throughout.
    if (m_redrawPending) {
        change = std::max(change, m_layerChange);
    }
    struct PaintDone {
        std::atomic<bool>& pending;
        ~PaintDone() { pending = false; }
    } paintDone{m_redrawPending};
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
    // Rendered before the window's draw begins, so a failure leaves no draw open. A layer without
    // shapes is not drawn, so it is not rendered either: a software renderer would clear every
    // pixel of it at each redraw, which each pointer move of a tool over the picture asks for.
    if (m_pHwndCRT && (change != LayerChange::None || !m_layerCurrent)) {
        IImageOperation* drawn = m_tools.ShapeBeingDrawn();
        if (change != LayerChange::DrawnShapeGrew || !m_liveLayer.Update(m_pHwndCRT.Get(), m_document, drawn)) {
            const HRESULT hr =
                m_liveLayer.RenderWhole(m_pHwndCRT.Get(), m_document, m_tools.TextBoxToDraw(), drawn, LivePen(),
                                        change == LayerChange::Whole, &m_pAnnotationBitmap);
            if (FAILED(hr)) {
                return hr;
            }
            m_annotationLayerEmpty = hr == S_FALSE;
        }
        m_layerCurrent = true;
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
    // and change no pixel.
    if (m_pAnnotationBitmap && !m_annotationLayerEmpty) {
        m_pRenderTarget->DrawBitmap(m_pAnnotationBitmap.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    DrawToolPreview();
    DrawSelectionPreview();
    const float thumbnailOpacity = ThumbnailOpacity();
    if (thumbnailOpacity > 0.0f && m_pSnapshotThumbnail) {
        m_pRenderTarget->DrawBitmap(
            m_pSnapshotThumbnail.Get(),
            CanvasLayout::SnapshotThumbnailRect(m_pRenderTarget->GetSize(), m_drawingSize, m_scale), thumbnailOpacity,
            D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}

void DrawDevice::DrawToolPreview()
{
    if (!m_mouseInside || !m_pToolBrush) {
        return;
    }
    const float x = m_tools.CursorPoint().x / m_scale;
    const float y = m_tools.CursorPoint().y / m_scale;
    const float strokeWidth = m_tools.StrokeWidth();
    if (m_tools.Tool() == ShapeKindFreehand) {
        m_pToolBrush->SetColor(m_tools.LineColor());
        const float radius = strokeWidth / 2.0f;
        m_pRenderTarget->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius, radius), m_pToolBrush.Get(),
                                     kToolOutlineWidth);
        m_pToolBrush->SetColor(kWhite);
    } else if (m_tools.Tool() == ShapeKindEraser) {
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

void DrawDevice::EnsureWindowTarget()
{
    // Under Wine only the window's own thread makes its target: a canvas set up on another
    // thread gets it here, at the next repaint.
    if (!m_pRenderTarget && OnWindowThread()) {
        RecoverDeviceResources();
    }
}

void DrawDevice::RecoverDeviceResources()
{
    DiscardDeviceResources();
    // The window's thread makes the target again at the paint asked for.
    if (OnPresenterThread()) {
        if (m_hwnd != nullptr) {
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return;
    }
    if (m_hwnd != nullptr) {
        CreateDeviceResources(m_hwnd);
    }
    if (m_pRenderTarget && m_stillPicture) {
        m_pRenderTarget->CreateBitmapFromWicBitmap(m_stillPicture.Get(), &m_pPictureBitmap);
    }
    UpdateLayout(true);
}

HRESULT DrawDevice::SaveSnapshot(const std::wstring& folder)
{
    SYSTEMTIME now{};
    m_services.localTime(&now);
    AwaitFlash();
    m_snapshots.Add([this, folder, now] { TakeSnapshot(folder, now); });
    return S_OK;
}

void DrawDevice::TakeSnapshot(const std::wstring& folder, const SYSTEMTIME& time)
{
    ComPtr<IWICImagingFactory> factory;
    D2D1_SIZE_U size{};
    HRESULT hr = S_OK;
    {
        // Taken as the window shows it when the canvas is next free: input that comes meanwhile
        // waits for it, and the window's thread does not. Under the lock the page is only
        // copied, from the picture of the finished shapes that the window's layer keeps: drawn
        // anew, the shapes of a full page would hold the canvas for a second.
        CanvasLock lock(*this);
        size_t shown = 0;
        const ComPtr<ID2D1Bitmap> finished = m_liveLayer.FinishedPicture(m_document, &shown);
        ComPtr<ID2D1Bitmap> composed;
        hr = m_compositor.ComposeSnapshot(m_pHwndCRT.Get(), OffscreenScene(), m_drawingSize, m_pPictureBitmap.Get(),
                                          finished.Get(), shown, &composed);
        factory = m_compositor.WicFactory();
        size = m_drawingSize;
        // The composed picture stays on the window's device as it is until the next snapshot: it
        // is the thumbnail.
        m_pSnapshotThumbnail = SUCCEEDED(hr) ? composed : nullptr;
        // Timed from here, as the user sees the thumbnail no sooner.
        ShowFlash(SUCCEEDED(hr));
    }
    ComPtr<IWICBitmap> picture;
    if (SUCCEEDED(hr)) {
        hr = m_compositor.ReadSnapshot(&picture);
    }
    std::wstring fileName;
    if (SUCCEEDED(hr)) {
        hr = ImageFiles::WriteTimeStampedImageFile(factory.Get(), picture.Get(), folder, time, kSnapshotExtension,
                                                   size.width, size.height, &fileName);
    }
    if (SUCCEEDED(hr)) {
        PostTip(L"Save Image", fileName, kSnapshotTipImage, kSnapshotTipImageId);
    } else {
        WriteLog("%s:%d:SaveSnapshot Result = %x", kSourceName, __LINE__, static_cast<unsigned>(hr));
        PostTip(kSnapshotFailedText, std::wstring(), kSnapshotTipImage, kSnapshotTipImageId);
    }
}

OffscreenCompositor::Scene DrawDevice::OffscreenScene() const
{
    return OffscreenCompositor::Scene{CurrentView(), m_pageColor, m_tools.TypedText()};
}

HRESULT DrawDevice::ExportPicture(const std::wstring& path)
{
    CanvasLock lock(*this);
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = S_OK;
    if (m_tools.SelectionPending()) {
        hr = m_tools.RenderSelectionPicture(&picture, &width, &height);
    } else {
        hr = m_compositor.RenderAnnotations(OffscreenScene(), m_drawingSize, &picture, &width, &height);
    }
    // A pending selection without its region's copy writes nothing.
    if (hr == S_FALSE) {
        return S_OK;
    }
    if (SUCCEEDED(hr)) {
        hr = m_compositor.WritePicture(picture.Get(), path, width, height);
    }
    return hr;
}

HRESULT DrawDevice::ShowPicture(const std::wstring& path)
{
    CanvasLock lock(*this);
    if (!m_pRenderTarget) {
        return D2DERR_NOT_INITIALIZED;
    }
    // Kept in memory, so a new target shows the picture again whatever became of its file.
    ComPtr<IWICBitmap> picture;
    HRESULT hr = m_services.decodePicture(m_compositor.WicFactory(), path.c_str(), &picture);
    ComPtr<ID2D1Bitmap> shown;
    if (SUCCEEDED(hr)) {
        hr = m_pRenderTarget->CreateBitmapFromWicBitmap(picture.Get(), &shown);
    }
    if (FAILED(hr)) {
        return hr;
    }
    m_stillPicture = picture;
    m_pPictureBitmap = shown;
    m_sourceSize = shown->GetPixelSize();
    UpdateLayout(false);
    // Snapshots now show the still picture.
    m_intake.Forget();
    return S_OK;
}

HRESULT DrawDevice::ClearSource()
{
    CanvasLock lock(*this);
    m_pFrameBitmap = nullptr;
    m_pShownFrameBitmap = nullptr;
    m_pFrozenBitmap = nullptr;
    m_display.Forget();
    m_intake.Forget();
    m_stillPicture = nullptr;
    m_pPictureBitmap = nullptr;
    return Redraw();
}

HRESULT DrawDevice::ImportPicture(const std::wstring& path)
{
    CanvasLock lock(*this);
    // Decoded once: the shape keeps the picture in memory and makes a bitmap of it for each
    // target it is drawn on.
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = m_pHwndCRT ? m_services.decodePicture(m_compositor.WicFactory(), path.c_str(), &picture)
                            : D2DERR_NOT_INITIALIZED;
    if (SUCCEEDED(hr)) {
        hr = picture->GetSize(&width, &height);
    }
    if (FAILED(hr)) {
        m_tools.CancelImport();
        return hr;
    }
    const CanvasLayout::Corners corners = CanvasLayout::ImportedPictureCorners(
        D2D1::SizeU(width, height), m_drawingSize.width, m_pHwndCRT->GetSize());
    m_tools.PlaceImportedPicture(Surface(), picture.Get(), corners);
    return S_OK;
}

HRESULT DrawDevice::BindOperations(ID2D1RenderTarget* target, int32_t, int32_t, float)
{
    CanvasLock lock(*this);
    return m_document.BindOperations(target);
}

HRESULT DrawDevice::RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale)
{
    CanvasLock lock(*this);
    return m_document.RenderOperationList(target, layer, scale);
}

HRESULT DrawDevice::RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer)
{
    CanvasLock lock(*this);
    return m_document.RenderAnnotationLayer(target, layer, m_tools.TextBoxToDraw());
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

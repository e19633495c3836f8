// The canvas itself: its lock, the making and letting go of its window's target and its
// surfaces, its layout in the window and the sizes of the source, the drawing and the recording,
// its settings and whether it is active, and the recovery of a lost target. Its paints are in
// DrawDevicePaint.cpp, its pictures (snapshots, exports, pictures shown or imported) in
// DrawDevicePictures.cpp, its input in DrawDeviceInput.cpp, its view in DrawDeviceView.cpp and its
// recording frames in DrawDeviceRecording.cpp.
//
// Threads: as DrawDevice.h tells; the window's target is made on the window's thread alone, the
// layout there or by the presenter, the sizes set by the thread that opens a source.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/IDrawGeometryOperation.h"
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

// Device-independent pixels, the window's units, per inch.
constexpr float kWindowUnitsPerInch = 96.0f;
constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};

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
    WriteWaitingSnapshots();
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
    // A snapshot clicked just before is written first, with the resources it is composed with.
    WriteWaitingSnapshots();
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
    // The presenter lays out, on a target the window's thread made, what the window's thread
    // asked for; only the making of the target is bound to the window's thread.
    const bool laysOutHere = OnWindowThread() || (OnPresenterThread() && m_pRenderTarget && m_presenterLaysOut);
    if (m_hwnd != nullptr && !laysOutHere) {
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

HRESULT DrawDevice::ShowAtWindowSize()
{
    if (!OnWindowThread()) {
        UpdateLayout(false);
        return Redraw();
    }
    {
        // Tried, never waited for: what holds the canvas (the presenter's paint, a snapshot)
        // has a target, and the presenter lays out after it. A canvas neither shown nor asked to
        // show, asked to make its target before it is first shown, waits its turn instead: the
        // drawing lock is mostly held by the presenter of the canvas that shows, and a try would
        // leave the target to the first show.
        const CanvasLock held(*this, m_activeAsked ? CanvasLock::Mode::Try : CanvasLock::Mode::Wait);
        if (held.Held() && !m_pRenderTarget) {
            EnsureWindowTarget();
            if (!m_pRenderTarget) {
                return E_FAIL;
            }
            UpdateLayout(false);
            return Redraw();
        }
    }
    m_layoutAsked = true;
    // The presenter draws the whole window after this: what was invalidated so far needs no paint
    // of its own. A new size invalidates the window before it is told, and its paint would draw the
    // whole window again right after this one (on a busy machine a paint of a maximised board took
    // 200 ms). A canvas not shown leaves the paint to the one that is.
    if (m_activeAsked) {
        ValidateRect(m_hwnd, nullptr);
    }
    WakePresenter();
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
    m_activeAsked = active;
    // Leaving, the canvas shows no frame from the call on: the presenter and the threads that
    // deliver frames read the flag, and the frame waiting is dropped under its own lock.
    if (!active) {
        m_active = false;
        m_display.Forget();
    }
    const std::optional<D2D1_COLOR_F> page =
        pageColor != nullptr ? std::optional<D2D1_COLOR_F>(*pageColor) : std::nullopt;
    if (!OnWindowThread()) {
        const CanvasLock lock(*this);
        ChangeActivity(active, page, dropFrames);
        return;
    }
    // A change of mode on the window's thread waits for no paint of the presenter, nor for a
    // snapshot being composed (who waits for whom: framework/DrawingTurn.h): with the canvas held,
    // or input still waiting behind a snapshot, the rest comes in the pointer's queue, before
    // anything else the thread asks of the canvas.
    {
        const CanvasLock tried(*this, CanvasLock::Mode::Try);
        if (tried.Held() && m_pendingPointer.empty()) {
            ChangeActivity(active, page, dropFrames);
            return;
        }
    }
    PointerInput change{PointerInput::Kind::Call, {}, 0.0f, 0.0f};
    change.call = [this, active, page, dropFrames] {
        ChangeActivity(active, page, dropFrames);
        // A paint asked for meanwhile found the canvas still inactive and drew nothing.
        if (active) {
            m_layoutAsked = true;
            WakePresenter();
        }
        return S_OK;
    };
    TakePointer(std::move(change));
}

void DrawDevice::ChangeActivity(bool active, std::optional<D2D1_COLOR_F> pageColor, bool dropFrames)
{
    if (active) {
        m_active = true;
    }
    if (dropFrames) {
        m_pFrameBitmap = nullptr;
        m_pShownFrameBitmap = nullptr;
    }
    // A frame waiting to be shown when the canvas goes inactive is stale by the time it is active
    // again, and the frame clock would keep ticking for it meanwhile.
    if (dropFrames || !active) {
        m_display.Forget();
    }
    if (pageColor) {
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

} // namespace Quillmark

#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include <d2derr.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/DrawingEffect.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/ImageFiles.h"
#include "canvas/ShapeKind.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsEncoding.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/PostedPayload.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDevice";

constexpr UINT32 kBytesPerPixel = 4;
// Device-independent pixels, the window's units, per inch.
constexpr float kWindowUnitsPerInch = 96.0f;
constexpr UINT kTimerPeriod = 30;
constexpr int kFlashOpaqueTicks = 50;
constexpr int kFlashLastTick = 75;
constexpr float kFlashFadeStep = 0.04f;
constexpr float kZoomStep = 0.025f;
constexpr float kLeastZoom = 1.0f;
constexpr float kMostSetZoom = 4.0f;
// The zoom buttons go further than the zoom slider.
constexpr float kMostHeldZoom = 8.0f;
constexpr float kPointsPerInch = 72.0f;
constexpr float kToolOutlineWidth = 1.0f;
constexpr float kSelectionFrameWidth = 2.0f;
constexpr float kHandleSquareHalfSize = 5.0f;
constexpr UINT32 kHandleSquareColor = 0x8B0000;
constexpr UINT32 kTextColor = 0xFF000000;
constexpr wchar_t kTextBoxText[] = L"Text";
constexpr wchar_t kSnapshotExtension[] = L".jpg";
constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The picture beside a tip: a file of the program folder and the same image as a resource.
struct TipImage {
    const wchar_t* file;
    int id;
};

constexpr TipImage kFreezeTip{L"Resources\\button_freeze.png", 199};
constexpr TipImage kFlipHorizontalTip{L"Resources\\button_fliph.png", 196};
constexpr TipImage kFlipVerticalTip{L"Resources\\button_flipv.png", 197};
constexpr TipImage kRotateTip{L"Resources\\tip_rotate.png", 233};
constexpr TipImage kZoomOutTip{L"Resources\\button_zoom_out.png", 240};
constexpr TipImage kZoomInTip{L"Resources\\button_zoom_in.png", 239};
constexpr TipImage kSnapshotTip{L"Resources\\button_snapshoot.png", 217};

// The canvas behind each running thread timer. A tick looks its canvas up here, so a tick of a
// timer whose canvas is gone finds nothing; a canvas takes its timers out when it kills them.
std::mutex g_timerLock;
std::map<UINT_PTR, DrawDevice*> g_timerCanvases;

void EnterTimer(UINT_PTR timer, DrawDevice* canvas)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    g_timerCanvases[timer] = canvas;
}

void LeaveTimer(UINT_PTR timer)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    g_timerCanvases.erase(timer);
}

DrawDevice* CanvasOfTimer(UINT_PTR timer)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    const auto found = g_timerCanvases.find(timer);
    return found == g_timerCanvases.end() ? nullptr : found->second;
}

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

DrawDevice::DrawDevice()
    : m_document([this](NotifyCode code, LPARAM value) { Notify(code, value); }), m_services(SystemCanvasServices())
{
    ReadSettings();
}

DrawDevice::~DrawDevice()
{
    StopTimer(&m_flashTimer);
    StopTimer(&m_zoomOutTimer);
    StopTimer(&m_zoomInTimer);
    ReleaseResources();
}

void DrawDevice::ReadSettings()
{
    DWORD strokeWidth = 0;
    if (ReadRegistryDword(Settings::kStrokeWidth.name, strokeWidth) == ERROR_SUCCESS) {
        m_strokeWidth = static_cast<float>(strokeWidth);
    }
    ReadRegistryColor(Settings::kFillColor.name, m_fillColor);
    ReadRegistryColor(Settings::kLineColor.name, m_lineColor);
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
    // The text box's own effect is opaque black; the font chooser replaces this.
    m_fontFormat.color = kTextColor;
    m_fontFormat.underline = FALSE;
    m_fontFormat.strikethrough = FALSE;
}

HRESULT DrawDevice::CreateDeviceResources(HWND window)
{
    CriticalSectionLock lock(m_lock);
    m_hwnd = window;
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
    // A target made again after a lost device keeps the WIC factory, which may be on a thread
    // without COM.
    if (SUCCEEDED(hr) && !m_pWicFactory) {
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pWicFactory));
    }
    const HRESULT stroke = m_pD2DFactory->CreateStrokeStyle(
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_DASH, 0.0f),
        nullptr, 0, &m_pDashStroke);
    return FAILED(hr) ? hr : stroke;
}

void DrawDevice::ReleaseResources()
{
    CriticalSectionLock lock(m_lock);
    m_pD2DFactory = nullptr;
    m_pRenderTarget.Reset();
    m_pToolBrush = nullptr;
}

HRESULT DrawDevice::DiscardDeviceResources()
{
    CriticalSectionLock lock(m_lock);
    m_pRenderTarget.Reset();
    m_pPageBrush = nullptr;
    m_pHwndCRT = nullptr;
    m_pToolBrush = nullptr;
    m_pSnapshotThumbnail = nullptr;
    // Bitmaps of the lost device cannot be drawn on the new one.
    m_pFrameBitmap = nullptr;
    m_pShownFrameBitmap = nullptr;
    m_pFrozenBitmap = nullptr;
    m_pAnnotationBitmap = nullptr;
    m_pPictureBitmap = nullptr;
    return S_OK;
}

void DrawDevice::UpdateLayout(bool force)
{
    CriticalSectionLock lock(m_lock);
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

void DrawDevice::LayOut(bool force)
{
    // The window's size in pixels for its target, and in window units, the units of mouse
    // positions, for everything the pointer is compared with.
    D2D1_SIZE_U pixels{};
    D2D1_SIZE_F window{};
    RECT client{};
    if (m_hwnd != nullptr && GetClientRect(m_hwnd, &client)) {
        const RECT source{0, 0, static_cast<LONG>(m_sourceSize.width), static_cast<LONG>(m_sourceSize.height)};
        const RECT band = CanvasLayout::LetterboxRect(source, client);
        const D2D1_POINT_2F topLeft = PixelToWindowUnits(POINT{band.left, band.top});
        const D2D1_POINT_2F bottomRight = PixelToWindowUnits(POINT{band.right, band.bottom});
        m_videoRect = D2D1::RectF(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        pixels = D2D1::SizeU(static_cast<UINT32>(client.right - client.left),
                             static_cast<UINT32>(client.bottom - client.top));
        const D2D1_POINT_2F size = PixelToWindowUnits(POINT{client.right - client.left, client.bottom - client.top});
        window = D2D1::SizeF(size.x, size.y);
    }
    // A minimised window keeps the scale it had, so shapes are never scaled against nothing.
    const bool hasArea = pixels.width != 0 && pixels.height != 0;

    m_drawingSize = CanvasLayout::DrawingSizeFor(m_sourceSize, m_maxDrawingSize);
    if (hasArea) {
        m_scale = CanvasLayout::DrawingScale(m_drawingSize, window.width, window.height);
    }
    m_sourceRatio = CanvasLayout::SourceRatio(m_sourceSize, m_drawingSize);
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

        if (drawingChanged || !m_pWicDRT) {
            m_pWicBitmap = nullptr;
            m_pWicDRT = nullptr;
            m_pWicCRT = nullptr;
            HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), m_drawingSize.width,
                                       m_drawingSize.height, &m_pWicBitmap, &m_pWicDRT);
            if (FAILED(hr)) {
                WriteLog("%s:%d:CreateWicBitmapRenderTarget m_pWicDRT  Result = %x", kSourceName, __LINE__,
                         static_cast<unsigned>(hr));
            } else {
                m_pWicDRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                m_pWicDRT->CreateCompatibleRenderTarget(&m_pWicCRT);
            }
            m_pPictureWicBitmap = nullptr;
            if (m_pWicDRT && m_stillPicture) {
                m_pWicDRT->CreateBitmapFromWicBitmap(m_stillPicture.Get(), &m_pPictureWicBitmap);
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
                m_pHwndCRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                m_pHwndCRT->CreateSolidColorBrush(kWhite, &m_pToolBrush);
            }
        }

        m_rescaleX = Ratio(m_lastDrawingSize.width, m_drawingSize.width);
        m_rescaleY = Ratio(m_lastDrawingSize.height, m_drawingSize.height);
        m_lastDrawingSize = m_drawingSize;
        m_recordingSize = m_drawingSize;
        // A recording keeps the frame size it began with; its annotations follow the drawing.
        if (m_pRecordingWicBitmap) {
            m_recordingScale = RecordingScale(RecordingFrameSize(), m_drawingSize);
        }

        if (m_pHwndCRT && hasArea) {
            RebindShapes();
            Redraw();
        }
    }
    UpdateTextBox(layoutChanged, window);
}

void DrawDevice::ReduceDrawingSize(D2D1_SIZE_U pixels, D2D1_SIZE_F window)
{
    m_drawingSize = CanvasLayout::ReducedDrawingSize(m_drawingSize);
    m_scale = CanvasLayout::DrawingScale(m_drawingSize, window.width, window.height);
    m_pRenderTarget.ResizeToWindow(pixels);
}

void DrawDevice::RebindShapes()
{
    // The targets were made anew: what the shapes made for the old ones goes with them.
    m_document.Rescale(m_pHwndCRT.Get(), m_scale, m_rescaleX, m_rescaleY, &m_strokePoints);
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetStrokeWidth(m_strokeWidth);
        shape->SetFont(m_fontFormat);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
    }
}

void DrawDevice::UpdateTextBox(bool layoutChanged, D2D1_SIZE_F window)
{
    if (layoutChanged) {
        PrepareTextBox();
        if (m_document.Current() != nullptr && m_editKind == ShapeKindText) {
            PlaceTextBox();
        }
    }

    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetScale(m_scale);
        shape->SetFont(m_fontFormat);
    }
    if (m_pTextEditor) {
        m_pTextEditor->SetDrawingScale(m_scale);
        m_pTextEditor->SetOffset(
            (window.width * m_scale - static_cast<float>(m_drawingSize.width)) / 2.0f,
            (window.height * m_scale - static_cast<float>(m_drawingSize.height)) / 2.0f);
        m_pTextEditor->SetFontFormat(TextBoxFont());
    }
}

void DrawDevice::PrepareTextBox()
{
    bool made = false;
    if (!m_pTextEditor) {
        if (FAILED(TextEditor::Create(m_hwnd, kTextBoxText, m_pTextFormat.Get(), m_pDWriteFactory.Get(),
                                      &m_pTextEditor))) {
            return;
        }
        ApplyTextEffect(m_pTextEditor->GetLayout());
        made = true;
    }
    if (m_pHwndCRT) {
        m_pTextRenderTarget = nullptr;
        TextRenderTarget::Create(m_pD2DFactory.Get(), m_pDWriteFactory.Get(), m_pHwndCRT.Get(), m_hwnd,
                                 &m_pTextRenderTarget);
        if (m_pTextRenderTarget) {
            m_pTextEditor->AttachRenderer(m_pTextRenderTarget.Get());
        }
        m_pTextEditor->SetFontFormat(TextBoxFont());
    }
    if (made) {
        m_pTextEditor->ResetText();
    }
}

void DrawDevice::PlaceTextBox()
{
    if (!m_pTextEditor || m_handlePoints.size() < 5) {
        return;
    }
    // Handles 0 and 4 are opposite corners, in whichever order the box was dragged.
    const D2D1_POINT_2F first = m_handlePoints[0];
    const D2D1_POINT_2F opposite = m_handlePoints[4];
    const float left = std::min(first.x, opposite.x);
    const float top = std::min(first.y, opposite.y);
    const float right = std::max(first.x, opposite.x);
    const float bottom = std::max(first.y, opposite.y);
    m_pTextEditor->SetBox(left + 2.0f * m_scale, top + 2.0f * m_scale, right - left - 4.0f * m_scale,
                          bottom - top - 4.0f * m_scale);
}

FontFormat DrawDevice::TextBoxFont() const
{
    FontFormat font = m_fontFormat;
    HDC dc = GetDC(m_hwnd);
    const int dotsPerInch = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) {
        ReleaseDC(m_hwnd, dc);
    }
    font.size = font.size * m_scale * static_cast<float>(dotsPerInch) / kPointsPerInch;
    return font;
}

void DrawDevice::ApplyTextEffect(IDWriteTextLayout* layout)
{
    const ComPtr<DrawingEffect> effect(new (std::nothrow) DrawingEffect(kTextColor));
    if (layout != nullptr && effect) {
        layout->SetDrawingEffect(static_cast<IUnknown*>(effect.Get()), TextRangeFrom(0));
    }
}

HRESULT DrawDevice::OnSize()
{
    {
        CriticalSectionLock lock(m_lock);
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
    CriticalSectionLock lock(m_lock);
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
    CriticalSectionLock lock(m_lock);
    m_recordingSize = D2D1::SizeU(width, height);
    m_recordingScale = RecordingScale(m_recordingSize, m_drawingSize);
    if (width == 0 || height == 0) {
        return S_OK;
    }
    m_pRecordingWicBitmap = nullptr;
    m_pRecordDRT = nullptr;
    m_pRecordCRT = nullptr;
    // What the shapes made for the recording surfaces they replace goes with them.
    m_document.ReleaseDeviceResources();
    HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), width, height, &m_pRecordingWicBitmap,
                               &m_pRecordDRT);
    if (SUCCEEDED(hr)) {
        hr = m_pRecordDRT->CreateCompatibleRenderTarget(&m_pRecordCRT);
    }
    return hr;
}

void DrawDevice::SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames)
{
    CriticalSectionLock lock(m_lock);
    m_active = active;
    if (dropFrames) {
        m_pFrameBitmap = nullptr;
        m_pShownFrameBitmap = nullptr;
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

CanvasLayout::ViewState DrawDevice::CurrentView() const
{
    CanvasLayout::ViewState view;
    view.flipHorizontal = m_flipHorizontal;
    view.flipVertical = m_flipVertical;
    view.sourceFlipHorizontal = m_sourceFlipHorizontal;
    view.sourceFlipVertical = m_sourceFlipVertical;
    view.rotation = m_rotation;
    view.zoom = m_zoom;
    return view;
}

HRESULT DrawDevice::DrawFrame(const BYTE* frame, size_t length, UINT32 stride)
{
    CriticalSectionLock lock(m_lock);
    if (!m_active || !m_pRenderTarget) {
        return S_OK;
    }
    const UINT32 width = m_sourceSize.width;
    const UINT32 height = m_sourceSize.height;
    const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
    if (frame == nullptr || width == 0 || height == 0 || stride < rowBytes ||
        length < static_cast<size_t>(stride) * (height - 1) + rowBytes) {
        return E_INVALIDARG;
    }
    HRESULT hr = m_intake.Keep(frame, width, height, stride);
    if (FAILED(hr)) {
        return hr;
    }

    m_pFrameBitmap = nullptr;
    hr = m_services.createFrameBitmap(m_pRenderTarget.Get(), D2D1::SizeU(width, height), frame, stride,
                                      DesktopBitmapProperties(), &m_pFrameBitmap);
    if (hr == E_OUTOFMEMORY) {
        // The frame is skipped when even the scaled copy cannot be made.
        hr = m_intake.ScaledFrameBitmap(m_services, m_pRenderTarget.Get(), DesktopBitmapProperties(), frame,
                                        m_sourceSize, stride, m_drawingSize, &m_pFrameBitmap);
        if (FAILED(hr)) {
            return hr;
        }
    }

    if (m_frozen) {
        if (m_pShownFrameBitmap) {
            m_pFrozenBitmap = m_pShownFrameBitmap;
        }
        return hr;
    }
    // A later freeze keeps the frame shown then, not one of an earlier freeze.
    m_pFrozenBitmap = nullptr;

    const D2D1_RECT_F videoRect = BeginWindowDraw();
    D2D1_MATRIX_3X2_F previous{};
    m_pRenderTarget->GetTransform(&previous);
    const D2D1_SIZE_F size = m_pRenderTarget->GetSize();
    m_shownView = CurrentView();
    m_viewTransform = CanvasLayout::ViewTransform(previous, m_shownView, D2D1::Point2F(size.width / 2, size.height / 2));
    DrawFrameBitmap(m_pFrameBitmap.Get(), m_viewTransform, videoRect);
    m_pShownFrameBitmap = m_pFrameBitmap;
    DrawOverlays(videoRect);
    const HRESULT drawn = EndWindowDraw(__LINE__);
    return FAILED(hr) ? hr : drawn;
}

HRESULT DrawDevice::Redraw()
{
    CriticalSectionLock lock(m_lock);
    EnsureWindowTarget();
    if (!m_active || !m_pRenderTarget) {
        return S_OK;
    }
    if (m_frozen && m_pFrozenBitmap) {
        m_pShownFrameBitmap = m_pFrozenBitmap;
    }
    // Rendered before the window's draw begins, so a failure leaves no draw open.
    if (m_pHwndCRT) {
        const HRESULT hr = RenderAnnotationLayer(m_pHwndCRT.Get(), &m_pAnnotationBitmap);
        if (FAILED(hr)) {
            return hr;
        }
    }
    const D2D1_RECT_F videoRect = BeginWindowDraw();
    D2D1_MATRIX_3X2_F previous{};
    m_pRenderTarget->GetTransform(&previous);
    const D2D1_SIZE_F size = m_pRenderTarget->GetSize();
    DrawFrameBitmap(m_pShownFrameBitmap.Get(),
                    CanvasLayout::ViewTransform(previous, m_shownView, D2D1::Point2F(size.width / 2, size.height / 2)),
                    videoRect);
    if (m_pPictureBitmap && !m_videoActive) {
        m_pRenderTarget->DrawBitmap(m_pPictureBitmap.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    DrawOverlays(videoRect);
    return EndWindowDraw(__LINE__);
}

HRESULT DrawDevice::SetSourceFlip(BOOL horizontal, BOOL vertical)
{
    m_sourceFlipHorizontal = horizontal;
    m_sourceFlipVertical = vertical;
    return S_OK;
}

D2D1_RECT_F DrawDevice::BeginWindowDraw()
{
    m_pRenderTarget.StartDrawing();
    m_pRenderTarget->Clear(m_backgroundColor);
    const D2D1_RECT_F videoRect = CanvasLayout::VideoRect(m_pRenderTarget->GetSize(), m_drawingSize, m_scale);
    if (m_pPageBrush) {
        m_pRenderTarget->FillRectangle(videoRect, m_pPageBrush.Get());
    }
    return videoRect;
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
        m_pRenderTarget->DrawBitmap(frame, videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    m_pRenderTarget->SetTransform(previous);
    m_pRenderTarget->PopAxisAlignedClip();
}

void DrawDevice::DrawOverlays(const D2D1_RECT_F& videoRect)
{
    if (m_pAnnotationBitmap) {
        m_pRenderTarget->DrawBitmap(m_pAnnotationBitmap.Get(), videoRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    DrawToolPreview();
    DrawSelectionPreview();
    if (m_flashVisible && m_pSnapshotThumbnail) {
        m_pRenderTarget->DrawBitmap(
            m_pSnapshotThumbnail.Get(),
            CanvasLayout::SnapshotThumbnailRect(m_pRenderTarget->GetSize(), m_drawingSize, m_scale), m_flashOpacity,
            D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}

void DrawDevice::DrawToolPreview()
{
    if (!m_mouseInside || !m_pToolBrush) {
        return;
    }
    const float x = m_cursorPoint.x / m_scale;
    const float y = m_cursorPoint.y / m_scale;
    if (m_tool == ShapeKindFreehand) {
        m_pToolBrush->SetColor(m_lineColor);
        const float radius = m_strokeWidth / 2.0f;
        m_pRenderTarget->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius, radius), m_pToolBrush.Get(),
                                     kToolOutlineWidth);
        m_pToolBrush->SetColor(kWhite);
    } else if (m_tool == ShapeKindEraser) {
        m_pRenderTarget->FillRectangle(
            D2D1::RectF(x - m_strokeWidth, y - m_strokeWidth, x + m_strokeWidth, y + m_strokeWidth),
            m_pToolBrush.Get());
    }
}

bool DrawDevice::SelectionPending() const
{
    return m_editKind == ShapeKindSelection && m_editState != 0 &&
           (m_dragEnd.x != m_dragStart.x || m_dragEnd.y != m_dragStart.y);
}

void DrawDevice::DrawSelectionPreview()
{
    if (!SelectionPending() || m_handlePoints.size() < 5 || !m_pToolBrush) {
        return;
    }
    const D2D1_POINT_2F first = m_handlePoints[0];
    const D2D1_POINT_2F opposite = m_handlePoints[4];
    const float left = m_videoRect.left;
    const float top = m_videoRect.top;
    m_pRenderTarget->DrawRectangle(D2D1::RectF(first.x / m_scale + left, first.y / m_scale + top,
                                               opposite.x / m_scale + left, opposite.y / m_scale + top),
                                   m_pToolBrush.Get(), kSelectionFrameWidth, m_pDashStroke.Get());
    for (const D2D1_POINT_2F& point : m_handlePoints) {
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
    // Under Wine only the window's own thread makes its target: a canvas set up, or recovering
    // from a lost target, on another thread gets it here, at the next repaint.
    if (!m_pRenderTarget && m_hwnd != nullptr && GetWindowThreadProcessId(m_hwnd, nullptr) == GetCurrentThreadId()) {
        RecoverDeviceResources();
    }
}

void DrawDevice::RecoverDeviceResources()
{
    DiscardDeviceResources();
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
    CriticalSectionLock lock(m_lock);
    SYSTEMTIME now{};
    m_services.localTime(&now);
    std::wstring fileName;
    const HRESULT named = ImageFiles::CreateTimeStampedFile(folder, now, kSnapshotExtension, &fileName);
    const std::wstring path = folder + L"\\" + fileName;
    StartFlash();

    HRESULT hr = RenderSnapshot();
    if (SUCCEEDED(hr) && m_pRenderTarget) {
        const D2D1_BITMAP_PROPERTIES properties = PremultipliedBitmap(kSurfaceDpi, kSurfaceDpi);
        m_pSnapshotThumbnail = nullptr;
        m_pRenderTarget->CreateBitmapFromWicBitmap(m_pWicBitmap.Get(), &properties, &m_pSnapshotThumbnail);
    }
    if (FAILED(named)) {
        hr = named;
    }
    if (SUCCEEDED(hr)) {
        hr = ImageFiles::WriteImageFile(m_pWicFactory.Get(), m_pWicBitmap.Get(), path, m_drawingSize.width,
                                        m_drawingSize.height);
    }
    if (SUCCEEDED(hr)) {
        PostTip(L"Save Image", fileName, kSnapshotTip.file, kSnapshotTip.id);
    } else if (SUCCEEDED(named)) {
        DeleteFileW(path.c_str());
    }
    return hr;
}

HRESULT DrawDevice::RenderSnapshot()
{
    if (!m_pWicDRT) {
        return D2DERR_NOT_INITIALIZED;
    }
    ComPtr<ID2D1Bitmap> picture;
    HRESULT hr = m_intake.KeptFrameBitmap(m_pWicDRT.Get(), &picture);
    if (SUCCEEDED(hr) && !picture) {
        picture = m_pPictureWicBitmap;
    }
    ComPtr<ID2D1Bitmap> annotations;
    if (SUCCEEDED(hr) && m_pWicCRT) {
        hr = m_document.RenderDoneShapes(m_pWicCRT.Get(), &annotations, 1.0f);
    }
    if (FAILED(hr)) {
        return hr;
    }
    return DrawViewOffscreen(m_pWicDRT.Get(), m_drawingSize, picture.Get(), annotations.Get());
}

HRESULT DrawDevice::DrawViewOffscreen(ID2D1RenderTarget* target, D2D1_SIZE_U size, ID2D1Bitmap* picture,
                                      ID2D1Bitmap* annotations)
{
    const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
    target->BeginDraw();
    target->Clear(m_pageColor);
    D2D1_MATRIX_3X2_F previous{};
    target->GetTransform(&previous);
    // The view as set now, not as the window last showed it.
    target->SetTransform(
        CanvasLayout::ViewTransform(previous, CurrentView(), D2D1::Point2F(whole.right / 2, whole.bottom / 2)));
    if (picture != nullptr) {
        target->DrawBitmap(picture, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    target->SetTransform(previous);
    if (annotations != nullptr) {
        target->DrawBitmap(annotations, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    return target->EndDraw();
}

void DrawDevice::StartFlash()
{
    m_flashVisible = true;
    m_flashOpacity = 1.0f;
    m_flashTicks = 0;
    StopTimer(&m_flashTimer);
    m_flashTimer = SetTimer(nullptr, 0, kTimerPeriod, SnapshotFlashTimerProc);
    if (m_flashTimer != 0) {
        EnterTimer(m_flashTimer, this);
    }
}

void CALLBACK DrawDevice::SnapshotFlashTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    DrawDevice* canvas = CanvasOfTimer(timer);
    if (canvas == nullptr) {
        return;
    }
    canvas->m_flashTicks += 1;
    if (canvas->m_flashTicks > kFlashOpaqueTicks) {
        canvas->m_flashOpacity = canvas->m_flashOpacity - kFlashFadeStep;
    }
    if (canvas->m_flashTicks > kFlashLastTick) {
        canvas->m_flashVisible = false;
        canvas->m_flashOpacity = 1.0f;
        canvas->m_flashTicks = 0;
        canvas->StopTimer(&canvas->m_flashTimer);
    }
    canvas->Redraw();
}

HRESULT DrawDevice::ExportPicture(const std::wstring& path)
{
    CriticalSectionLock lock(m_lock);
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = RenderExport(&picture, &width, &height);
    if (SUCCEEDED(hr) && picture) {
        hr = ImageFiles::WriteImageFile(m_pWicFactory.Get(), picture.Get(), path, width, height);
    }
    return hr;
}

HRESULT DrawDevice::RenderExport(IWICBitmap** picture, UINT* width, UINT* height)
{
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    ComPtr<ID2D1Bitmap> layer;
    HRESULT hr = S_OK;
    if (!SelectionPending()) {
        if (m_drawingSize.width == 0) {
            return D2DERR_NOT_INITIALIZED;
        }
        *width = CanvasLayout::kReferenceWidth;
        *height = m_drawingSize.height * CanvasLayout::kReferenceWidth / m_drawingSize.width;
        hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), *width, *height, &bitmap, &target);
        if (FAILED(hr)) {
            return hr;
        }
        // The annotations are the whole export: without them there is nothing to write.
        ComPtr<ID2D1BitmapRenderTarget> shapes;
        hr = target->CreateCompatibleRenderTarget(&shapes);
        if (SUCCEEDED(hr)) {
            hr = m_document.RenderDoneShapes(shapes.Get(), &layer,
                                  static_cast<float>(CanvasLayout::kReferenceWidth) /
                                      static_cast<float>(m_drawingSize.width));
            // The export's target lives only for this export; the shapes keep nothing made for it.
            m_document.ReleaseDeviceResources();
        }
        if (FAILED(hr)) {
            return hr;
        }
    } else if (m_pSelectionWicBitmap && m_strokePoints.size() >= 2) {
        const D2D1_POINT_2F first = m_strokePoints.front();
        const D2D1_POINT_2F last = m_strokePoints.back();
        *width = static_cast<UINT>(std::fabs(last.x - first.x));
        *height = static_cast<UINT>(std::fabs(last.y - first.y));
        hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), *width, *height, &bitmap, &target);
        if (FAILED(hr)) {
            return hr;
        }
        layer = m_pSelectionWicBitmap;
    } else {
        return S_OK;
    }
    target->BeginDraw();
    target->Clear(kTransparent);
    if (layer) {
        target->DrawBitmap(layer.Get(), WholeTarget(target.Get()), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        *picture = bitmap.Detach();
    }
    return hr;
}

HRESULT DrawDevice::ShowPicture(const std::wstring& path)
{
    CriticalSectionLock lock(m_lock);
    if (!m_pRenderTarget) {
        return D2DERR_NOT_INITIALIZED;
    }
    // Kept in memory, so a new target shows the picture again whatever became of its file.
    ComPtr<IWICBitmap> picture;
    HRESULT hr = m_services.decodePicture(m_pWicFactory.Get(), path.c_str(), &picture);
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
    m_pPictureWicBitmap = nullptr;
    hr = m_pWicDRT ? m_pWicDRT->CreateBitmapFromWicBitmap(picture.Get(), &m_pPictureWicBitmap)
                   : D2DERR_NOT_INITIALIZED;
    // Snapshots now show the still picture.
    m_intake.Forget();
    return hr;
}

void DrawDevice::ImportPicture(const std::wstring& path)
{
    CriticalSectionLock lock(m_lock);
    // Decoded once: the shape keeps the picture in memory and makes a bitmap of it for each
    // target it is drawn on.
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    if (!m_pHwndCRT || FAILED(m_services.decodePicture(m_pWicFactory.Get(), path.c_str(), &picture)) ||
        FAILED(picture->GetSize(&width, &height))) {
        return;
    }
    const CanvasLayout::Corners corners = CanvasLayout::ImportedPictureCorners(
        D2D1::SizeU(width, height), m_drawingSize.width, m_pHwndCRT->GetSize());
    if (m_tool != ShapeKindImportedImage) {
        return;
    }
    if (const ComPtr<IDrawGeometryOperation> previous = m_document.CurrentShape()) {
        previous->SetSelected(FALSE);
    }
    ComPtr<IImageOperation> operation;
    if (FAILED(CreateDrawGeometryOperation(&operation))) {
        m_document.SetCurrent(nullptr);
        return;
    }
    m_document.SetCurrent(operation.Get());
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetKind(ShapeKindImportedImage);
        shape->SetLineColor(m_lineColor);
        shape->SetFillColor(m_fillColor);
        shape->SetScale(m_scale);
        shape->SetStrokeWidth(m_strokeWidth);
        shape->SetPicture(picture.Get());
        shape->AddPoint(m_pHwndCRT.Get(), corners.first);
        shape->AddPoint(m_pHwndCRT.Get(), corners.last);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
    }
    m_document.ClearRedo();
    Notify(NotifyRedoAvailable, 0);
    if (!m_document.Done().empty()) {
        Notify(NotifyUndoAvailable, 1);
    }
    Notify(NotifyCutAvailable, 1);
    Notify(NotifyCreateAvailable, 1);
    m_editKind = ShapeKindImportedImage;
    m_tool = m_lastDrawingTool;
    m_editState = 2;
    Redraw();
}

void DrawDevice::PostTip(const wchar_t* title, const std::wstring& value, const wchar_t* image, int imageId)
{
    m_tip.m_text = Localize(title) + L"\n" + value;
    m_tip.m_imagePath = GetAppDirectory() + image;
    m_tip.m_imageId = imageId;
    // A copy travels: the next tip overwrites the record before this one arrives.
    WindowApiHelpers::PostPayload(m_hwnd, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyTip), m_tip);
}

void DrawDevice::PostOnOffTip(const wchar_t* title, BOOL on, const wchar_t* image, int imageId)
{
    PostTip(title, Localize(on ? L"On" : L"Off"), image, imageId);
}

HRESULT DrawDevice::SetFreeze(bool freeze)
{
    m_frozen = freeze ? TRUE : FALSE;
    PostOnOffTip(L"Freeze", m_frozen, kFreezeTip.file, kFreezeTip.id);
    return S_OK;
}

void DrawDevice::ClearFreeze()
{
    m_frozen = FALSE;
}

HRESULT DrawDevice::SetFlipHorizontal(BOOL on)
{
    m_flipHorizontal = on;
    PostOnOffTip(L"Flip Horizontal", on, kFlipHorizontalTip.file, kFlipHorizontalTip.id);
    return S_OK;
}

HRESULT DrawDevice::SetFlipVertical(BOOL on)
{
    m_flipVertical = on;
    PostOnOffTip(L"Flip Vertical", on, kFlipVerticalTip.file, kFlipVerticalTip.id);
    return S_OK;
}

HRESULT DrawDevice::SetRotation(float degrees)
{
    m_rotation = degrees;
    // The slider turns the other way round; 0 is shown without a sign.
    wchar_t value[32];
    swprintf(value, std::size(value), L"%0.f", degrees == 0.0f ? 0.0 : -static_cast<double>(degrees));
    PostTip(L"Rotate", value, kRotateTip.file, kRotateTip.id);
    return S_OK;
}

HRESULT DrawDevice::SetZoom(float zoom)
{
    if (zoom >= kLeastZoom && zoom <= kMostSetZoom) {
        m_zoom = zoom;
    }
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::ZoomOutHold(bool pressed)
{
    return HoldZoomTimer(&m_zoomOutTimer, ZoomOutTimerProc, pressed);
}

HRESULT DrawDevice::ZoomInHold(bool pressed)
{
    return HoldZoomTimer(&m_zoomInTimer, ZoomInTimerProc, pressed);
}

HRESULT DrawDevice::HoldZoomTimer(UINT_PTR* timer, TIMERPROC procedure, bool pressed)
{
    StopTimer(timer);
    if (pressed) {
        *timer = SetTimer(nullptr, 0, kTimerPeriod, procedure);
        if (*timer != 0) {
            EnterTimer(*timer, this);
        }
    }
    return S_OK;
}

void DrawDevice::StopTimer(UINT_PTR* timer)
{
    if (*timer != 0) {
        KillTimer(nullptr, *timer);
        LeaveTimer(*timer);
        *timer = 0;
    }
}

void CALLBACK DrawDevice::ZoomOutTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (DrawDevice* canvas = CanvasOfTimer(timer)) {
        canvas->StepZoom(-kZoomStep);
    }
}

void CALLBACK DrawDevice::ZoomInTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (DrawDevice* canvas = CanvasOfTimer(timer)) {
        canvas->StepZoom(kZoomStep);
    }
}

void DrawDevice::StepZoom(float step)
{
    m_zoom = std::clamp(m_zoom + step, kLeastZoom, kMostHeldZoom);
    wchar_t value[32];
    swprintf(value, std::size(value), L"%0.1fx", static_cast<double>(m_zoom));
    const TipImage& image = step < 0.0f ? kZoomOutTip : kZoomInTip;
    PostTip(step < 0.0f ? L"Zoom Out" : L"Zoom In", value, image.file, image.id);
    Redraw();
}

HRESULT DrawDevice::SetBackgroundColor(float r, float g, float b, float a)
{
    CriticalSectionLock lock(m_lock);
    m_backgroundColor = D2D1::ColorF(r, g, b, a);
    return S_OK;
}

HRESULT DrawDevice::SetPageColor(float r, float g, float b, float a)
{
    CriticalSectionLock lock(m_lock);
    m_pageColor = D2D1::ColorF(r, g, b, a);
    if (m_pPageBrush) {
        m_pPageBrush->SetColor(m_pageColor);
    }
    WriteRegistryColor(Settings::kHorverBorderColor.name, m_pageColor);
    return Redraw();
}

HRESULT DrawDevice::SetTextFont(FontFormat font)
{
    CriticalSectionLock lock(m_lock);
    m_fontFormat = font;
    if (m_pTextEditor) {
        m_pTextEditor->SetFontFormat(TextBoxFont());
    }
    if (!m_document.Current()) {
        return S_OK;
    }
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetFont(font);
    }
    return Redraw();
}

HRESULT DrawDevice::BindOperations(ID2D1RenderTarget* target, int32_t, int32_t, float)
{
    CriticalSectionLock lock(m_lock);
    return m_document.BindOperations(target);
}

HRESULT DrawDevice::RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale)
{
    CriticalSectionLock lock(m_lock);
    return m_document.RenderOperationList(target, layer, scale);
}

HRESULT DrawDevice::RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer)
{
    CriticalSectionLock lock(m_lock);
    TextEditor* const textBox =
        m_pTextEditor && m_pTextRenderTarget && m_tool == ShapeKindText ? m_pTextEditor.Get() : nullptr;
    return m_document.RenderAnnotationLayer(target, layer, textBox);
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

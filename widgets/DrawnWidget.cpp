#include "widgets/DrawnWidget.h"

#include <utility>

#include "common/Log.h"
#include "common/ScreenScale.h"
#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/PaintNow.h"

namespace Quillmark {

namespace {

constexpr char kSourceFile[] = "DrawnWidget.cpp";

// Posted by a resource thread to its widget's window when the resources wait in the pending
// slot. A window destroyed meanwhile never sees it; the widget then frees them itself.
UINT ResourcesReadyMessage()
{
    static const UINT message = RegisterWindowMessageW(L"Quillmark.WidgetResourcesReady");
    return message;
}

constexpr float kDefaultFontSize = 11.0f;

struct WindowDeviceContext {
    explicit WindowDeviceContext(HWND window) : window(window), dc(GetDC(window)) {}
    ~WindowDeviceContext()
    {
        if (dc != nullptr) {
            ReleaseDC(window, dc);
        }
    }
    WindowDeviceContext(const WindowDeviceContext&) = delete;
    WindowDeviceContext& operator=(const WindowDeviceContext&) = delete;

    HWND window;
    HDC dc;
};

// A memory device context compatible with another, the bitmap selected into it while it lasts.
struct SelectedBitmap {
    SelectedBitmap(HDC compatible, HBITMAP bitmap) : dc(bitmap != nullptr ? CreateCompatibleDC(compatible) : nullptr)
    {
        if (dc != nullptr) {
            before = SelectObject(dc, bitmap);
        }
    }
    ~SelectedBitmap()
    {
        if (dc != nullptr) {
            SelectObject(dc, before);
            DeleteDC(dc);
        }
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

    HDC dc;
    HGDIOBJ before = nullptr;
};

} // namespace

DrawnWidget::DrawnWidget(D2D1_RENDER_TARGET_TYPE renderTargetType, bool usesText)
    : m_renderTargetType(renderTargetType), m_usesText(usesText)
{
}

HRESULT DrawnWidget::Attach(void* host)
{
    m_host = static_cast<IUnknown*>(host);
    return S_OK;
}

HRESULT DrawnWidget::Detach()
{
    m_host = nullptr;
    return S_OK;
}

HRESULT DrawnWidget::Initialize()
{
    return S_OK;
}

HRESULT DrawnWidget::HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == ResourcesReadyMessage()) {
        return TakePendingResources();
    }
    return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
}

HRESULT DrawnWidget::OnCreate()
{
    HRESULT hr = m_window->GetWindowHandle(&m_resourceWindow);
    if (FAILED(hr)) {
        return hr;
    }
    // The thread's own reference: the widget outlives the thread however soon its window goes.
    static_cast<IWindowLayoutChild*>(this)->AddRef();
    const HANDLE thread = CreateThread(nullptr, 0, ResourceThread, this, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
        return S_OK;
    }
    static_cast<IWindowLayoutChild*>(this)->Release();
    LeavePending(BuildResources(m_resourceWindow, m_renderTargetType, m_usesText));
    return TakePendingResources();
}

DWORD WINAPI DrawnWidget::ResourceThread(void* parameter)
{
    auto* widget = static_cast<DrawnWidget*>(parameter);
    ComPtr<IWindowLayoutChild> reference;
    reference.Attach(static_cast<IWindowLayoutChild*>(widget));
    widget->LeavePending(BuildResources(widget->m_resourceWindow, widget->m_renderTargetType, widget->m_usesText));
    PostMessageW(widget->m_resourceWindow, ResourcesReadyMessage(), 0, 0);
    return 0;
}

DrawnWidget::Resources DrawnWidget::BuildResources(HWND window, D2D1_RENDER_TARGET_TYPE type, bool usesText)
{
    Resources built;
    HRESULT hr = GraphicsApiHelpers::GetD2DFactory(&built.d2dFactory);
    if (SUCCEEDED(hr) && usesText) {
        hr = GraphicsApiHelpers::GetDWriteFactory(&built.dwriteFactory);
    }
    if (SUCCEEDED(hr)) {
        // A failure leaves no target; the first draw tries again.
        built.renderTarget.Create(built.d2dFactory.Get(), window, type);
    }
    return built;
}

void DrawnWidget::LeavePending(Resources built)
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pending = std::move(built);
    m_hasPending = true;
}

HRESULT DrawnWidget::TakePendingResources()
{
    Resources taken;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (!m_hasPending) {
            return S_OK;
        }
        taken = std::move(m_pending);
        m_hasPending = false;
    }
    m_d2dFactory = taken.d2dFactory;
    if (!m_dwriteFactory) {
        m_dwriteFactory = taken.dwriteFactory;
    }
    m_renderTarget = std::move(taken.renderTarget);
    m_ready = true;

    // The window may have changed size while the thread ran.
    RECT client{};
    if (m_renderTarget && m_window && SUCCEEDED(m_window->GetClientRect(&client))) {
        const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(client.right), static_cast<UINT32>(client.bottom));
        const D2D1_SIZE_U made = m_renderTarget->GetPixelSize();
        if (made.width != size.width || made.height != size.height) {
            m_renderTarget.ResizeToWindow(size);
        }
    }
    // What OnResourcesReady draws is asked as a paint: at start-up the ready messages of all the
    // bars' widgets queue up ahead of the user's input and of a close, and on a busy machine each
    // first draw through Direct3D took up to seconds, which kept a close waiting for half a
    // minute. A paint is taken only once the posted messages and the input are.
    m_drawsAsPaint = true;
    const HRESULT hr = OnResourcesReady();
    m_drawsAsPaint = false;
    return hr;
}

HRESULT DrawnWidget::EnsureDeviceIndependentResources()
{
    HRESULT hr = S_OK;
    if (!m_d2dFactory) {
        hr = GraphicsApiHelpers::GetD2DFactory(&m_d2dFactory);
    }
    if (SUCCEEDED(hr) && m_usesText && !m_dwriteFactory) {
        hr = GraphicsApiHelpers::GetDWriteFactory(&m_dwriteFactory);
    }
    if (SUCCEEDED(hr) && m_usesText && !m_textFormat) {
        hr = m_dwriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, kDefaultFontSize / GetScreenScale(),
                                               L"en-us", &m_textFormat);
    }
    return hr;
}

HRESULT DrawnWidget::EnsureRenderTarget(bool* created)
{
    *created = false;
    if (m_renderTarget) {
        return S_OK;
    }
    HRESULT hr = EnsureDeviceIndependentResources();
    HWND window = nullptr;
    if (SUCCEEDED(hr)) {
        hr = m_window ? m_window->GetWindowHandle(&window) : E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        hr = m_renderTarget.Create(m_d2dFactory.Get(), window, m_renderTargetType);
    }
    *created = SUCCEEDED(hr);
    return hr;
}

HRESULT DrawnWidget::MakeBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush)
{
    if (!m_renderTarget) {
        return E_FAIL;
    }
    return m_renderTarget->CreateSolidColorBrush(color, brush);
}

HRESULT DrawnWidget::LoadBitmapIfMissing(UINT resourceId, ComPtr<ID2D1Bitmap>& bitmap)
{
    if (!m_renderTarget || resourceId == 0 || bitmap) {
        return S_OK;
    }
    return GraphicsApiHelpers::LoadBitmapFromResource(m_renderTarget.Get(), static_cast<int>(resourceId), L"PNG", 0, 0,
                                                      &bitmap);
}

HRESULT DrawnWidget::LoadBitmapIfMissing(const std::wstring& path, ComPtr<ID2D1Bitmap>& bitmap)
{
    if (!m_renderTarget || path.empty() || bitmap) {
        return S_OK;
    }
    return GraphicsApiHelpers::LoadBitmapFromFile(m_renderTarget.Get(), path.c_str(), 0, 0, &bitmap);
}

HRESULT DrawnWidget::MakeTextLayout(const std::wstring& text, float width, float height,
                                    IDWriteTextLayout** layout)
{
    HRESULT hr = EnsureDeviceIndependentResources();
    if (SUCCEEDED(hr)) {
        hr = m_dwriteFactory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), m_textFormat.Get(),
                                               width, height, layout);
    }
    return hr;
}

HRESULT DrawnWidget::DrawWidget()
{
    // Asked to draw, the widget may have to show something else: the picture kept of its last
    // draw no longer stands for it until a new draw is kept.
    m_keptCurrent = false;
    if (!m_ready) {
        return S_OK;
    }
    if (m_drawsAsPaint) {
        return m_window ? m_window->Invalidate(false) : S_OK;
    }
    // Never waited for (framework/DrawingTurn.h): the thread that draws gives a turn before its
    // next step, and the repaint timer comes back for it.
    std::unique_lock<std::recursive_mutex> drawing(GraphicsApiHelpers::DrawingLock(), std::try_to_lock);
    if (!drawing.owns_lock()) {
        GraphicsApiHelpers::DrawingTurn::AskForAWhile();
        RepaintShortly();
        return S_FALSE;
    }
    GraphicsApiHelpers::DrawingTurn::TakenAfterAWhile();
    HRESULT hr = CreateDeviceResources();
    if (FAILED(hr)) {
        if (StartsFailing()) {
            WriteLog("%s:%d:Failed hr = %x", kSourceFile, __LINE__, static_cast<unsigned int>(hr));
        }
        RepaintAfterFailure();
        return E_FAIL;
    }
    if (m_renderTarget.IsOccluded()) {
        return S_OK;
    }
    m_renderTarget.StartDrawing();
    Render();
    hr = m_renderTarget.FinishDrawing();
    if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        DiscardDeviceResources();
    }
    if (FAILED(hr)) {
        if (StartsFailing()) {
            WriteLog("%s:%d:EndDraw Failed hr = %x", kSourceFile, __LINE__, static_cast<unsigned int>(hr));
        }
        RepaintAfterFailure();
        return E_FAIL;
    }
    m_drawFailing = false;
    ClearRepaintBackoff();
    KeepShownPicture();
    return hr;
}

void DrawnWidget::KeepShownPicture()
{
    HWND window = nullptr;
    RECT client{};
    if (!m_window || FAILED(m_window->GetWindowHandle(&window)) || !GetClientRect(window, &client)) {
        return;
    }
    // A hidden window's device context holds no picture of it.
    if (!IsWindowVisible(window)) {
        return;
    }
    const SIZE size{client.right, client.bottom};
    const WindowDeviceContext shown(window);
    if (shown.dc == nullptr) {
        return;
    }
    if (!m_keptPicture || size.cx != m_keptSize.cx || size.cy != m_keptSize.cy) {
        m_keptPicture.Reset(CreateCompatibleBitmap(shown.dc, size.cx, size.cy));
        m_keptSize = m_keptPicture ? size : SIZE{};
    }
    const SelectedBitmap copy(shown.dc, m_keptPicture.Get());
    if (copy.dc == nullptr || !BitBlt(copy.dc, 0, 0, size.cx, size.cy, shown.dc, 0, 0, SRCCOPY)) {
        m_keptSize = SIZE{};
        return;
    }
    m_keptCurrent = true;
}

bool DrawnWidget::ShowKeptPicture()
{
    HWND window = nullptr;
    RECT client{};
    if (!m_keptCurrent || !m_keptPicture || !m_window || FAILED(m_window->GetWindowHandle(&window)) ||
        !GetClientRect(window, &client) || client.right != m_keptSize.cx || client.bottom != m_keptSize.cy ||
        client.right == 0 || client.bottom == 0) {
        return false;
    }
    const WindowDeviceContext shown(window);
    if (shown.dc == nullptr) {
        return false;
    }
    const SelectedBitmap copy(shown.dc, m_keptPicture.Get());
    return copy.dc != nullptr && BitBlt(shown.dc, 0, 0, client.right, client.bottom, copy.dc, 0, 0, SRCCOPY) != FALSE;
}

bool DrawnWidget::StartsFailing()
{
    return !std::exchange(m_drawFailing, true);
}

HRESULT DrawnWidget::OnPaint()
{
    // Moved, or painted beside widgets that changed, the widget shows what it drew last; a draw
    // would take the window's thread through Direct3D for the same picture.
    if (GraphicsApiHelpers::KeptPicturesMayShow() && ShowKeptPicture()) {
        return S_OK;
    }
    return DrawClientArea();
}

HRESULT DrawnWidget::OnEraseBackground()
{
    // The widget clears its whole window when it draws; erasing first would only flicker.
    return S_OK;
}

HRESULT DrawnWidget::OnDestroy()
{
    return S_OK;
}

void DrawnWidget::SetArrowCursor()
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void DrawnWidget::NotifyParent(WPARAM wParam)
{
    HWND parent = nullptr;
    if (m_window && SUCCEEDED(m_window->GetParentWindowHandle(&parent)) && parent != nullptr) {
        SendMessageW(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_window.Get()));
    }
}

} // namespace Quillmark

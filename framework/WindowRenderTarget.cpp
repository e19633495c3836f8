#include "framework/WindowRenderTarget.h"

namespace Quillmark::GraphicsApiHelpers {

namespace {

// Wine shows what OpenGL draws into a top-level window but not into a child window; its
// window render targets draw with OpenGL. Its ntdll exports its version; Windows' does not.
bool WindowTargetsNeedDeviceContext()
{
    static const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine;
}

D2D1_SIZE_U ClientSize(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return D2D1::SizeU(static_cast<UINT32>(client.right), static_cast<UINT32>(client.bottom));
}

} // namespace

HRESULT WindowRenderTarget::Create(ID2D1Factory* factory, HWND window, D2D1_RENDER_TARGET_TYPE type)
{
    Reset();
    if (factory == nullptr || !IsWindow(window)) {
        return E_INVALIDARG;
    }
    // Made away from the window's thread, a Wine target costs an OpenGL context of that thread's
    // own; many threads at once take seconds each. The window's thread makes it in no time.
    if (WindowTargetsNeedDeviceContext() && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        return RPC_E_WRONG_THREAD;
    }
    m_window = window;
    m_size = ClientSize(window);
    HRESULT hr = S_OK;
    if (WindowTargetsNeedDeviceContext()) {
        // A window target's default DPI is the desktop's, a DC target's is 96: given the
        // desktop's, sizes and coordinates are in the same device-independent pixels as those
        // of a window target and of the mouse positions the window receives.
        float dpiX = 0.0f;
        float dpiY = 0.0f;
        factory->GetDesktopDpi(&dpiX, &dpiY);
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            type, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), dpiX, dpiY);
        hr = factory->CreateDCRenderTarget(&properties, &m_dcTarget);
        // Bound once now, so that the target knows its size before the first draw.
        HDC deviceContext = SUCCEEDED(hr) ? GetDC(window) : nullptr;
        if (SUCCEEDED(hr) && deviceContext == nullptr) {
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr)) {
            hr = BindToWindow(deviceContext, m_size);
            ReleaseDC(window, deviceContext);
        }
        if (SUCCEEDED(hr)) {
            m_target = m_dcTarget;
        }
    } else {
        const D2D1_RENDER_TARGET_PROPERTIES properties =
            D2D1::RenderTargetProperties(type, D2D1::PixelFormat(), 0.0f, 0.0f);
        const D2D1_HWND_RENDER_TARGET_PROPERTIES windowProperties =
            D2D1::HwndRenderTargetProperties(window, m_size, D2D1_PRESENT_OPTIONS_NONE);
        hr = factory->CreateHwndRenderTarget(&properties, &windowProperties, &m_windowTarget);
        if (SUCCEEDED(hr)) {
            m_target = m_windowTarget;
        }
    }
    if (FAILED(hr)) {
        Reset();
    }
    return hr;
}

void WindowRenderTarget::Reset()
{
    m_target = nullptr;
    m_windowTarget = nullptr;
    m_dcTarget = nullptr;
    m_window = nullptr;
    m_size = D2D1_SIZE_U{};
}

HRESULT WindowRenderTarget::BindToWindow(HDC deviceContext, D2D1_SIZE_U size)
{
    const RECT area{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    return m_dcTarget->BindDC(deviceContext, &area);
}

void WindowRenderTarget::StartDrawing()
{
    if (m_dcTarget) {
        m_boundDeviceContext = GetDC(m_window);
        BindToWindow(m_boundDeviceContext, m_size);
    }
    m_target->BeginDraw();
}

HRESULT WindowRenderTarget::FinishDrawing()
{
    const HRESULT hr = m_target->EndDraw();
    if (m_boundDeviceContext != nullptr) {
        ReleaseDC(m_window, m_boundDeviceContext);
        m_boundDeviceContext = nullptr;
    }
    return hr;
}

HRESULT WindowRenderTarget::ResizeToWindow(D2D1_SIZE_U size)
{
    if (m_windowTarget) {
        return m_windowTarget->Resize(size);
    }
    if (!m_dcTarget) {
        return E_FAIL;
    }
    m_size = size;
    HDC deviceContext = GetDC(m_window);
    if (deviceContext == nullptr) {
        return E_FAIL;
    }
    const HRESULT hr = BindToWindow(deviceContext, m_size);
    ReleaseDC(m_window, deviceContext);
    return hr;
}

bool WindowRenderTarget::IsOccluded() const
{
    return m_windowTarget && (m_windowTarget->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED) != 0;
}

void WindowRenderTarget::ShowDrawn()
{
    if (WindowTargetsNeedDeviceContext()) {
        // A wait for messages that does not wait: Wine hands the X server every window's pixels
        // drawn since it last did as the wait begins. The thread gets a message queue, which
        // nothing posts to.
        MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    }
}

} // namespace Quillmark::GraphicsApiHelpers

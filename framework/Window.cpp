/*
 * Carries out operations on one native window by passing the stored handle to Win32 and turning
 * the outcome into an HRESULT. Title, icons and message handler are also kept in members, and
 * their getters read those members instead of asking the native window. SetWindowHandle must come
 * before the native calls, and the window procedures do this while binding. Several calls send
 * messages to the window before they return, so its handler can run in the middle of them.
 */
#include "framework/Window.h"

#include <commctrl.h>

#include "framework/Win32Error.h"

namespace Quillmark::WindowApiHelpers {

HRESULT Window::Show(bool visible)
{
    ShowWindow(m_windowHandle, visible ? SW_SHOWNORMAL : SW_HIDE);
    return S_OK;
}

// A null rectangle marks the whole client area. The :: prefix is needed because the member of the
// same name hides the Win32 function.
HRESULT Window::Invalidate(bool erase)
{
    ::InvalidateRect(m_windowHandle, nullptr, erase ? TRUE : FALSE);
    return S_OK;
}

HRESULT Window::Redraw()
{
    RedrawWindow(m_windowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return S_OK;
}

HRESULT Window::Update()
{
    UpdateWindow(m_windowHandle);
    return S_OK;
}

HRESULT Window::Minimize()
{
    // CloseWindow minimises; it does not close.
    if (!CloseWindow(m_windowHandle)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::AddToolTip(const wchar_t* text)
{
    // One control per window: a second call changes the text of the one tool, so no earlier
    // control is left behind showing an old text.
    if (m_toolTipHandle != nullptr && IsWindow(m_toolTipHandle)) {
        return SetToolTipText(text);
    }
    // This window owns the control, so the system destroys both together. TTS_NOPREFIX keeps
    // ampersands in the text, and TTS_ALWAYSTIP shows the tip even while the window is inactive.
    m_toolTipHandle = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_windowHandle,
                                      nullptr,
                                      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_windowHandle, GWLP_HINSTANCE)),
                                      nullptr);
    TOOLINFOW tool = ClientAreaTool(text);
    // The control subclasses the window to watch its mouse messages; without this flag they would
    // have to be relayed with TTM_RELAYEVENT.
    tool.uFlags = TTF_SUBCLASS;
    SendMessageW(m_toolTipHandle, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return S_OK;
}

// The tool's text changes, and it covers the client rectangle as it is now, as it did when it
// was added.
HRESULT Window::SetToolTipText(const wchar_t* text)
{
    const TOOLINFOW tool = ClientAreaTool(text);
    SendMessageW(m_toolTipHandle, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_toolTipHandle, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return S_OK;
}

// The window's one tool (id 0) over the client rectangle as it is now; later size changes do
// not move it.
TOOLINFOW Window::ClientAreaTool(const wchar_t* text) const
{
    RECT client{};
    ::GetClientRect(m_windowHandle, &client);

    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // Handle and id together identify the tool, so both must be the same when adding it and when
    // changing it.
    tool.hwnd = m_windowHandle;
    tool.uId = 0;
    tool.rect = client;
    tool.hinst = nullptr;
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

HRESULT Window::GetTitle(std::wstring* title)
{
    if (title == nullptr) {
        return E_POINTER;
    }
    *title = m_title;
    return S_OK;
}

// The member changes only after the native call succeeded, so a failure leaves GetTitle with the
// earlier text.
HRESULT Window::SetTitle(const std::wstring& title)
{
    if (!SetWindowTextW(m_windowHandle, title.c_str())) {
        return LastErrorResult();
    }
    m_title = title;
    return S_OK;
}

HRESULT Window::GetLargeIcon(HICON* icon)
{
    if (icon == nullptr) {
        return E_POINTER;
    }
    *icon = m_largeIcon;
    return S_OK;
}

// The icon is kept as a bare handle and is not destroyed here, so it must stay alive while the
// window shows it.
HRESULT Window::SetLargeIcon(HICON icon)
{
    m_largeIcon = icon;
    SendMessageW(m_windowHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSmallIcon(HICON* icon)
{
    if (icon == nullptr) {
        return E_POINTER;
    }
    *icon = m_smallIcon;
    return S_OK;
}

HRESULT Window::SetSmallIcon(HICON icon)
{
    m_smallIcon = icon;
    SendMessageW(m_windowHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSize(unsigned int* width, unsigned int* height)
{
    RECT rect{};
    if (!GetWindowRect(m_windowHandle, &rect)) {
        return LastErrorResult();
    }
    // Either pointer may be null when only one dimension is wanted. The frame is included: left
    // 100 and right 900 give a width of 800.
    if (width != nullptr) {
        *width = static_cast<unsigned int>(rect.right - rect.left);
    }
    if (height != nullptr) {
        *height = static_cast<unsigned int>(rect.bottom - rect.top);
    }
    return S_OK;
}

HRESULT Window::SetSize(unsigned int width, unsigned int height)
{
    if (!SetWindowPos(m_windowHandle, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::SetPosition(int x, int y)
{
    if (!SetWindowPos(m_windowHandle, nullptr, x, y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::GetRect(RECT* rect)
{
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (!GetWindowRect(m_windowHandle, rect)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::GetParentWindowRect(RECT* rect)
{
    if (rect == nullptr) {
        return E_POINTER;
    }
    // With no parent or owner, GetWindowRect gets a null handle and the call fails, while
    // GetParentWindowHandle answers S_OK with null.
    if (!GetWindowRect(GetParent(m_windowHandle), rect)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::SetRect(RECT rect)
{
    // The rectangle {10, 20, 110, 70} becomes position 10, 20 and size 100 x 50. For a child
    // window the position counts from the parent's client area, while GetRect reports screen
    // coordinates.
    if (!SetWindowPos(m_windowHandle, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOZORDER)) {
        return E_FAIL;
    }
    return S_OK;
}

// A null insertAfter equals HWND_TOP and puts the window at the top of the order.
HRESULT Window::SetZOrderByHandle(HWND insertAfter)
{
    if (!SetWindowPos(m_windowHandle, insertAfter, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOSENDCHANGING)) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Window::SetZOrder(IWindow* insertAfter)
{
    if (insertAfter == nullptr) {
        return E_POINTER;
    }
    HWND handle = nullptr;
    const HRESULT hr = insertAfter->GetWindowHandle(&handle);
    if (FAILED(hr)) {
        return hr;
    }
    return SetZOrderByHandle(handle);
}

HRESULT Window::GetWindowHandle(HWND* handle)
{
    if (handle == nullptr) {
        return E_POINTER;
    }
    *handle = m_windowHandle;
    return S_OK;
}

HRESULT Window::GetParentWindowHandle(HWND* handle)
{
    if (handle == nullptr) {
        return E_POINTER;
    }
    *handle = GetParent(m_windowHandle);
    return S_OK;
}

HRESULT Window::SetWindowHandle(HWND handle)
{
    m_windowHandle = handle;
    return S_OK;
}

HRESULT Window::GetMessageHandler(IWindowMessageHandler** handler)
{
    return m_messageHandler.CopyTo(handler);
}

// Null removes the handler, as Dispatch does after WM_DESTROY. That also breaks the reference
// cycle with a handler that itself holds the window, such as WindowApplication.
HRESULT Window::SetMessageHandler(IWindowMessageHandler* handler)
{
    m_messageHandler = handler;
    return S_OK;
}

HRESULT Window::GetClientRect(RECT* rect)
{
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (!::GetClientRect(m_windowHandle, rect)) {
        return LastErrorResult();
    }
    return S_OK;
}

HRESULT Window::SetCapture()
{
    ::SetCapture(m_windowHandle);
    return S_OK;
}

HRESULT Window::ReleaseCapture()
{
    ::ReleaseCapture();
    return S_OK;
}

HRESULT Window::SetFocus()
{
    ::SetFocus(m_windowHandle);
    return S_OK;
}

// GetCapture returns null when no window of the thread has the capture, so without the null test
// an unbound object would claim to have it.
HRESULT Window::HasCapture(bool* hasCapture)
{
    if (hasCapture == nullptr) {
        return E_POINTER;
    }
    *hasCapture = m_windowHandle != nullptr && GetCapture() == m_windowHandle;
    return S_OK;
}

HRESULT Window::InvalidateRect(RECT rect, bool erase)
{
    ::InvalidateRect(m_windowHandle, &rect, erase ? TRUE : FALSE);
    return S_OK;
}

} // namespace Quillmark::WindowApiHelpers

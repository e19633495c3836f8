#include "framework/WindowMessageHandler.h"

#include <algorithm>

#include <windowsx.h>

#include "framework/GraphicsApiHelpers.h"

namespace Quillmark::WindowApiHelpers {

namespace {

// Shared by all handlers, touched only on the user-interface thread.
float g_pixelDpiX = 96.0f;
float g_pixelDpiY = 96.0f;
float g_gestureDpiX = 96.0f;
float g_gestureDpiY = 96.0f;
double g_lastPinchDistance = 1.0;

void RefreshDesktopDpi(float* dpiX, float* dpiY)
{
    ComPtr<ID2D1Factory> factory;
    if (SUCCEEDED(GraphicsApiHelpers::GetD2DFactory(&factory))) {
        factory->GetDesktopDpi(dpiX, dpiY);
    }
}

// Whether the pointer is over the window itself now (not over a window on top of it or a child
// of it), or the window holds it.
bool PointerOver(HWND window)
{
    POINT pointer{};
    return GetCapture() == window || (GetCursorPos(&pointer) && WindowFromPoint(pointer) == window);
}

// Tells the window that the pointer left it, once, in place of the system: a tracking still
// asked for is given up, so no second leave follows.
void PostLeave(HWND window)
{
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE | TME_CANCEL;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    PostMessageW(window, WM_MOUSELEAVE, 0, 0);
}

D2D1_POINT_2F ToDip(int x, int y, float* dpiX, float* dpiY)
{
    RefreshDesktopDpi(dpiX, dpiY);
    return D2D1::Point2F(static_cast<float>(x * 96) / *dpiX, static_cast<float>(y * 96) / *dpiY);
}

// The repaint after a failed draw comes on a timer rather than at once: the failure goes on to
// default processing, which validates the window and would swallow an invalidation made
// during the paint, and a repaint that comes at once keeps a window that cannot draw painting
// as fast as it can.
constexpr UINT kFirstRepaintWait = 20;
constexpr UINT kLongestRepaintWait = 1000;

} // namespace

D2D1_POINT_2F PixelToDip(LPARAM lParam)
{
    return ToDip(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &g_pixelDpiX, &g_pixelDpiY);
}

D2D1_SIZE_F PixelSizeToDip(unsigned int width, unsigned int height)
{
    RefreshDesktopDpi(&g_pixelDpiX, &g_pixelDpiY);
    return D2D1::SizeF(static_cast<float>(width) * 96.0f / g_pixelDpiX,
                       static_cast<float>(height) * 96.0f / g_pixelDpiY);
}

D2D1_POINT_2F GesturePointToDip(POINTS location)
{
    return ToDip(location.x, location.y, &g_gestureDpiX, &g_gestureDpiY);
}

HRESULT SetArrowCursor()
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return S_OK;
}

bool ForwardToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendNotifyMessageW(GetParent(window), message, wParam, lParam) != FALSE;
}

LRESULT ForwardToChildUnderCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT cursor{};
    if (!GetCursorPos(&cursor)) {
        return 0;
    }
    const HWND under = WindowFromPoint(cursor);
    if (under == nullptr || !IsChild(window, under)) {
        return 0;
    }
    return SendMessageW(under, message, wParam, lParam);
}

HRESULT WindowMessageHandler::HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result)
{
    HWND handle = nullptr;
    if (window != nullptr) {
        window->GetWindowHandle(&handle);
    }

    switch (message) {
    case WM_CREATE:
        m_window = window;
        return OnCreate();

    case WM_DESTROY: {
        const HRESULT hr = OnDestroy();
        // Ends the window's reference to its handler; the handler's to the window ends with
        // the handler.
        if (window != nullptr) {
            window->SetMessageHandler(nullptr);
        }
        return hr;
    }

    case WM_SIZE:
        return OnSize(LOWORD(lParam), HIWORD(lParam));

    case WM_PAINT:
    case WM_DISPLAYCHANGE: {
        if (handle == nullptr) {
            return E_NOTIMPL;
        }
        PAINTSTRUCT paint{};
        BeginPaint(handle, &paint);
        const HRESULT hr = OnPaint();
        EndPaint(handle, &paint);
        if (hr == S_OK) {
            ClearRepaintBackoff();
        } else if (FAILED(hr) && hr != E_NOTIMPL) {
            RepaintAfterFailure();
        }
        return hr;
    }

    case WM_CLOSE:
        return OnClose();
    case WM_ERASEBKGND:
        return OnEraseBackground();
    case WM_SETCURSOR:
        return OnSetCursor();
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChanged();
    case WM_GETMINMAXINFO:
        return OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));

    case WM_KEYDOWN: {
        const HRESULT hr = OnKeyDown(wParam);
        if (hr == S_FALSE) {
            ForwardToChildUnderCursor(handle, message, wParam, lParam);
        }
        return hr;
    }

    case WM_COMMAND:
        // Returned unchanged: the sender of a command reads S_FALSE as the result 1.
        return OnCommand(wParam, lParam);

    case WM_GESTURE:
        return HandleGesture(lParam);

    case WM_MOUSEMOVE: {
        const D2D1_POINT_2F position = PixelToDip(lParam);
        if (!m_mouseInside) {
            m_mouseInside = true;
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = handle;
            track.dwHoverTime = 0;
            TrackMouseEvent(&track);
            OnMouseEnter(position);
            // A move taken from the queue after the pointer went on: Wine then tracks nothing
            // and never says the pointer left, so the window says it to itself.
            if (!PointerOver(handle)) {
                PostLeave(handle);
            }
        }
        const HRESULT hr = OnMouseMove(position);
        if (hr == S_FALSE) {
            ForwardToParent(handle, message, wParam, lParam);
        }
        return hr;
    }

    case WM_LBUTTONDOWN: {
        SetFocus(handle);
        const HRESULT hr = OnLeftButtonDown(PixelToDip(lParam));
        if (hr == S_FALSE) {
            ForwardToParent(handle, message, wParam, lParam);
        }
        return hr;
    }

    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const D2D1_POINT_2F position = PixelToDip(lParam);
        const HRESULT hr = message == WM_LBUTTONUP ? OnLeftButtonUp(position) : OnLeftButtonDoubleClick(position);
        if (hr == S_FALSE) {
            ForwardToParent(handle, message, wParam, lParam);
        }
        return hr;
    }

    case WM_MOUSEWHEEL: {
        // Wheel positions are screen coordinates; they are converted as they come.
        const HRESULT hr = OnMouseWheel(PixelToDip(lParam), GET_WHEEL_DELTA_WPARAM(wParam),
                                        GET_KEYSTATE_WPARAM(wParam));
        if (hr == S_FALSE) {
            ForwardToChildUnderCursor(handle, message, wParam, lParam);
        }
        return hr;
    }

    case WM_MOUSELEAVE:
        m_mouseInside = false;
        return OnMouseLeave();

    case WM_CAPTURECHANGED:
        // A window that held the pointer counts it as over itself wherever it went, and Wine
        // does not track a window the pointer was not over; the leave is said here.
        if (m_mouseInside && handle != nullptr && !PointerOver(handle)) {
            PostLeave(handle);
        }
        return E_NOTIMPL;

    case WM_APPCOMMAND:
        switch (GET_APPCOMMAND_LPARAM(lParam)) {
        case APPCOMMAND_BROWSER_BACKWARD:
            return OnBrowserBack();
        case APPCOMMAND_BROWSER_FORWARD:
            return OnBrowserForward();
        default:
            return E_NOTIMPL;
        }

    case WM_TIMER:
        if (wParam != kRepaintTimer || handle == nullptr) {
            return E_NOTIMPL;
        }
        KillTimer(handle, kRepaintTimer);
        m_repaintWaiting = false;
        return window->Invalidate(true);

    default:
        return E_NOTIMPL;
    }
}

void WindowMessageHandler::RepaintAfterFailure()
{
    HWND handle = nullptr;
    if (m_repaintWaiting || !m_window || FAILED(m_window->GetWindowHandle(&handle)) || handle == nullptr) {
        return;
    }
    const unsigned int doublings = std::min(m_failedDraws, 16u);
    const UINT wait = std::min(kFirstRepaintWait << doublings, kLongestRepaintWait);
    ++m_failedDraws;
    m_repaintWaiting = SetTimer(handle, kRepaintTimer, wait, nullptr) != 0;
}

void WindowMessageHandler::RepaintShortly()
{
    HWND handle = nullptr;
    if (m_repaintWaiting || !m_window || FAILED(m_window->GetWindowHandle(&handle)) || handle == nullptr) {
        return;
    }
    m_repaintWaiting = SetTimer(handle, kRepaintTimer, kFirstRepaintWait, nullptr) != 0;
}

void WindowMessageHandler::ClearRepaintBackoff()
{
    m_failedDraws = 0;
    HWND handle = nullptr;
    if (m_repaintWaiting && m_window && SUCCEEDED(m_window->GetWindowHandle(&handle))) {
        KillTimer(handle, kRepaintTimer);
    }
    m_repaintWaiting = false;
}

HRESULT WindowMessageHandler::HandleGesture(LPARAM lParam)
{
    const auto gesture = reinterpret_cast<HGESTUREINFO>(lParam);
    GESTUREINFO info{};
    info.cbSize = sizeof(info);
    if (!ReadGestureInfo(gesture, &info)) {
        return E_NOTIMPL;
    }

    HRESULT hr = E_NOTIMPL;
    switch (info.dwID) {
    case GID_ZOOM: {
        const double distance = static_cast<double>(static_cast<ULONG>(info.ullArguments & 0xFFFFFFFFull));
        float factor = 0.0f;
        if (info.dwFlags == GF_BEGIN) {
            factor = 1.0f;
        } else if (info.dwFlags == 0) {
            // A pinch that collapsed to no distance gives no ratio; the next one starts afresh.
            factor = g_lastPinchDistance > 0.0 ? static_cast<float>(distance / g_lastPinchDistance) : 1.0f;
        } else {
            return E_NOTIMPL;
        }
        hr = OnZoom(factor);
        if (SUCCEEDED(hr)) {
            g_lastPinchDistance = distance;
        }
        break;
    }
    case GID_PAN:
        hr = OnPan(GesturePointToDip(info.ptsLocation), info.dwFlags);
        break;
    default:
        return E_NOTIMPL;
    }

    // A message that was answered, with S_OK or S_FALSE, goes nowhere else, so its handle is
    // closed here; a failure goes to default processing, which closes it.
    if (SUCCEEDED(hr)) {
        CloseGesture(gesture);
    }
    return hr;
}

BOOL WindowMessageHandler::ReadGestureInfo(HGESTUREINFO gesture, GESTUREINFO* info)
{
    return GetGestureInfo(gesture, info);
}

void WindowMessageHandler::CloseGesture(HGESTUREINFO gesture)
{
    CloseGestureInfoHandle(gesture);
}

HRESULT WindowMessageHandler::GetWindow(IWindow** window)
{
    return m_window.CopyTo(window);
}

HRESULT WindowMessageHandler::OnLeftButtonDown(D2D1_POINT_2F) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnLeftButtonUp(D2D1_POINT_2F) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnLeftButtonDoubleClick(D2D1_POINT_2F) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnMouseMove(D2D1_POINT_2F) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnMouseWheel(D2D1_POINT_2F, short, unsigned short) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnMouseEnter(D2D1_POINT_2F) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnMouseLeave() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnWindowPosChanged() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnEraseBackground() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnPaint() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnSize(unsigned int, unsigned int) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnCreate() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnDestroy() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnClose() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnSetCursor() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnKeyDown(WPARAM) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnBrowserBack() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnBrowserForward() { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnPan(D2D1_POINT_2F, DWORD) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnZoom(float) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnGetMinMaxInfo(MINMAXINFO*) { return E_NOTIMPL; }
HRESULT WindowMessageHandler::OnCommand(WPARAM, LPARAM) { return E_NOTIMPL; }

HRESULT DialogMessageHandler::HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        m_window = window;
        return OnInitDialog(wParam);
    }
    return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
}

HRESULT DialogMessageHandler::OnInitDialog(WPARAM)
{
    return S_OK;
}

} // namespace Quillmark::WindowApiHelpers

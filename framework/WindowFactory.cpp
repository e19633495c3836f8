#include "framework/WindowFactory.h"

#include "framework/IWindow.h"
#include "framework/IWindowMessageHandler.h"
#include "framework/PostedPayload.h"
#include "framework/Win32Error.h"
#include "framework/Window.h"

namespace Quillmark::WindowApiHelpers {

namespace {

HINSTANCE ProgramModule()
{
    return GetModuleHandleW(nullptr);
}

IWindow* BoundWindow(HWND handle)
{
    return reinterpret_cast<IWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

// The user-data slot holds a reference of its own from here until WM_NCDESTROY, so the object
// outlives every message its native window is sent, whoever else lets go of it.
void Bind(HWND handle, IWindow* window)
{
    if (window == nullptr) {
        return;
    }
    window->AddRef();
    window->SetWindowHandle(handle);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
}

void Unbind(HWND handle)
{
    IWindow* window = BoundWindow(handle);
    if (window != nullptr) {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        window->Release();
    }
}

// Hands the message to the handler of the window bound to the native window; E_NOTIMPL when
// there is none.
HRESULT Dispatch(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held for the whole dispatch: WM_NCDESTROY drops the slot's reference, and on WM_DESTROY
    // the handler may drop the last one of its own.
    const ComPtr<IWindow> window = BoundWindow(handle);
    ComPtr<IWindowMessageHandler> handler;
    if (window) {
        window->GetMessageHandler(&handler);
    }
    LRESULT result = 0;
    HRESULT hr = E_NOTIMPL;
    {
        const PostedPayloadDelivery delivery(handle, message, wParam, lParam);
        if (handler) {
            hr = handler->HandleMessage(window.Get(), message, wParam, lParam, &result);
        }
    }
    if (message == WM_DESTROY && window) {
        // Nothing reaches the handler afterwards, whatever it did with WM_DESTROY.
        window->SetMessageHandler(nullptr);
    } else if (message == WM_NCDESTROY) {
        Unbind(handle);
        ReleasePayloadsPostedTo(handle);
    }
    return hr;
}

// The messages whose result a dialog procedure returns itself rather than through
// DWLP_MSGRESULT.
bool ReturnsItsResult(UINT message)
{
    switch (message) {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

} // namespace

HRESULT WindowFactory::EnsureClassRegistered()
{
    if (m_classRegistered) {
        return S_OK;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = ProgramModule();
    // The brush lives as long as the class, which stays registered until the process ends.
    windowClass.hbrBackground = CreateSolidBrush(RGB(235, 235, 235));
    windowClass.lpszClassName = kWindowClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        return LastErrorResult();
    }
    m_classRegistered = true;
    return S_OK;
}

template <class MakeNativeWindow>
HRESULT WindowFactory::CreateBoundWindow(IWindowMessageHandler* handler, IWindow* parent, IWindow** window,
                                         MakeNativeWindow makeNativeWindow)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = nullptr;

    HRESULT hr = EnsureClassRegistered();
    HWND parentHandle = nullptr;
    if (SUCCEEDED(hr) && parent != nullptr) {
        hr = parent->GetWindowHandle(&parentHandle);
    }
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) {
        hr = SharedObject<Window>::Create(&created);
    }
    // The handler is in place before the native window exists, so it sees the creation
    // messages.
    if (SUCCEEDED(hr) && handler != nullptr) {
        hr = created->SetMessageHandler(handler);
    }
    if (FAILED(hr)) {
        return hr;
    }
    SetLastError(ERROR_SUCCESS);
    if (makeNativeWindow(parentHandle, created.Get()) == nullptr) {
        return LastErrorResult();
    }
    return created.CopyTo(window);
}

HRESULT WindowFactory::CreateWindowWithStyle(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                             IWindow* parent, DWORD style, IWindow** window)
{
    return CreateBoundWindow(handler, parent, window, [&](HWND parentHandle, IWindow* created) {
        return CreateWindowExW(0, kWindowClassName, nullptr, style, x, y, width, height, parentHandle, nullptr,
                               ProgramModule(), created);
    });
}

HRESULT WindowFactory::CreateWindowWithHandler(int x, int y, int width, int height, IWindowMessageHandler* handler,
                                               IWindow* parent, IWindow** window)
{
    const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
                                          : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    return CreateWindowWithStyle(x, y, width, height, handler, parent, style, window);
}

HRESULT WindowFactory::CreateWindowWithoutHandler(int x, int y, int width, int height, IWindow* parent,
                                                  IWindow** window)
{
    return CreateWindowWithHandler(x, y, width, height, nullptr, parent, window);
}

HRESULT WindowFactory::CreateDialogWindow(int templateId, IWindowMessageHandler* handler, IWindow* parent,
                                          IWindow** window)
{
    return CreateBoundWindow(handler, parent, window, [&](HWND parentHandle, IWindow* created) {
        return CreateDialogParamW(ProgramModule(), MAKEINTRESOURCEW(templateId), parentHandle, DialogProcedure,
                                  reinterpret_cast<LPARAM>(created));
    });
}

HRESULT GetSharedWindowFactory(IWindowFactory** factory)
{
    if (factory == nullptr) {
        return E_POINTER;
    }
    *factory = nullptr;
    // Released by static destruction at process exit.
    static ComPtr<IWindowFactory> shared;
    if (!shared) {
        const HRESULT hr = SharedObject<WindowFactory>::Create(&shared);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return shared.CopyTo(factory);
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        Bind(handle, static_cast<IWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    const HRESULT hr = Dispatch(handle, message, wParam, lParam);
    if (SUCCEEDED(hr)) {
        // The HRESULT itself is the message result: S_OK gives 0, S_FALSE gives 1.
        return static_cast<LRESULT>(hr);
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

INT_PTR CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        Bind(handle, reinterpret_cast<IWindow*>(lParam));
    }
    const HRESULT hr = Dispatch(handle, message, wParam, lParam);
    // FALSE leaves the message to the dialog manager, whose default processing follows.
    if (FAILED(hr)) {
        return FALSE;
    }
    if (ReturnsItsResult(message)) {
        return static_cast<INT_PTR>(hr);
    }
    SetWindowLongPtrW(handle, DWLP_MSGRESULT, static_cast<LONG_PTR>(hr));
    return TRUE;
}

} // namespace Quillmark::WindowApiHelpers

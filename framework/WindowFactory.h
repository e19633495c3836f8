#pragma once

#include "framework/ComPtr.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"

namespace Quillmark::WindowApiHelpers {

// Registers the framework window class and creates framework windows and dialogs, each bound
// to a new Window and the given message handler before the first creation message.
//
// Threads: made and used on the user-interface thread only.
class WindowFactory : public IWindowFactory {
public:
    using Interfaces = InterfaceList<IWindowFactory>;

    static constexpr const wchar_t* kWindowClassName = L"QuillmarkWindowClass";

    HRESULT STDMETHODCALLTYPE CreateWindowWithStyle(int x, int y, int width, int height,
                                                    IWindowMessageHandler* handler, IWindow* parent, DWORD style,
                                                    IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateWindowWithHandler(int x, int y, int width, int height,
                                                      IWindowMessageHandler* handler, IWindow* parent,
                                                      IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateWindowWithoutHandler(int x, int y, int width, int height, IWindow* parent,
                                                         IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateDialogWindow(int templateId, IWindowMessageHandler* handler, IWindow* parent,
                                                 IWindow** window) override;

protected:
    WindowFactory() = default;
    ~WindowFactory() = default;

private:
    HRESULT EnsureClassRegistered();

    // Makes a Window with its handler, then the native window bound to it through the given
    // creation call (parent handle, new IWindow) -> HWND; hands the Window out on success.
    template <class MakeNativeWindow>
    HRESULT CreateBoundWindow(IWindowMessageHandler* handler, IWindow* parent, IWindow** window,
                              MakeNativeWindow makeNativeWindow);

    bool m_classRegistered = false;
};

// Hands out the process-wide window factory, made on the first call. A failed creation is
// returned and the next call tries again. User-interface thread only.
HRESULT GetSharedWindowFactory(IWindowFactory** factory);

// The window procedure of "QuillmarkWindowClass": hands every message of a bound window to its
// message handler. A handler's success code is the message result (S_OK 0, S_FALSE 1); a
// failure, E_NOTIMPL included, sends the message to DefWindowProcW.
LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog procedure of framework dialogs: the same hand-over, answered as a dialog
// procedure answers. A message the handler took returns TRUE with the handler's result in
// DWLP_MSGRESULT (WM_INITDIALOG, WM_CTLCOLOR* and the other messages whose result is the
// procedure's own return value return the result itself), so the dialog manager adds no
// processing of its own; a message it did not take returns FALSE and gets the dialog
// manager's default processing, once: HTCLIENT for the client area, the dialog's text, and
// WM_CLOSE turned into IDCANCEL.
INT_PTR CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark::WindowApiHelpers

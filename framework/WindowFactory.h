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

// The window procedure of "QuillmarkWindowClass", also the dialog procedure of framework
// dialogs: hands every message of a bound window to its message handler.
LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark::WindowApiHelpers

#pragma once

#include "framework/ComPtr.h"
#include "framework/IInitializable.h"
#include "framework/IWindowApplication.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"

namespace Quillmark::WindowApiHelpers {

// The base of the application object: initialises COM, takes the process-wide window factory,
// creates and shows the centred main window with itself as its message handler, and runs the
// message loop until the main window is destroyed.
//
// Threads: everything runs on the user-interface thread, a single-threaded COM apartment.
class WindowApplication : public IWindowApplication, public IInitializable, public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowApplication, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory** factory) override;
    HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory* factory) override;
    HRESULT STDMETHODCALLTYPE Run() override;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // The main window's position and size for a primary screen of the given size: 1000 x 600
    // design units divided by the screen scale, centred.
    static RECT MainWindowRect(int screenWidth, int screenHeight);

protected:
    WindowApplication() = default;
    ~WindowApplication() override;

    ComPtr<IWindowFactory> m_windowFactory;
    ComPtr<IWindow> m_mainWindow;

private:
    bool m_comInitialized = false;
};

} // namespace Quillmark::WindowApiHelpers

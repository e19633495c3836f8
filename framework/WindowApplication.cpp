#include "framework/WindowApplication.h"

#include <algorithm>

#include "framework/IWindow.h"
#include "framework/WindowFactory.h"

namespace Quillmark::WindowApiHelpers {

WindowApplication::~WindowApplication()
{
    // COM goes first, then the main window and the factory; the handler part releases its own
    // reference to the main window after this body.
    if (m_comInitialized) {
        CoUninitialize();
    }
    m_mainWindow = nullptr;
    m_windowFactory = nullptr;
}

RECT WindowApplication::MainWindowRect(int screenWidth, int screenHeight)
{
    // The scale is held as a 32-bit float, as everywhere else: on a 1024 x 500 screen 1.2 is
    // slightly above 1.2 and the window comes out 833 x 499.
    float scale = 1.0f;
    if (screenWidth < 1000 || screenHeight < 600) {
        scale = std::max(1000.0f / static_cast<float>(screenWidth), 600.0f / static_cast<float>(screenHeight));
    }
    const int width = static_cast<int>(1000.0f / scale);
    const int height = static_cast<int>(600.0f / scale);
    const int x = (screenWidth - width) / 2;
    const int y = (screenHeight - height) / 2;
    return RECT{x, y, x + width, y + height};
}

HRESULT WindowApplication::Initialize()
{
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    m_comInitialized = true;

    hr = GetSharedWindowFactory(&m_windowFactory);
    if (FAILED(hr)) {
        return hr;
    }

    const RECT rect = MainWindowRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    hr = m_windowFactory->CreateWindowWithHandler(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                                  this, nullptr, &m_mainWindow);
    if (FAILED(hr)) {
        return hr;
    }
    return m_mainWindow->Show(true);
}

HRESULT WindowApplication::GetMainWindow(IWindow** window)
{
    return m_mainWindow.CopyTo(window);
}

HRESULT WindowApplication::SetMainWindow(IWindow* window)
{
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowApplication::GetWindowFactory(IWindowFactory** factory)
{
    return m_windowFactory.CopyTo(factory);
}

HRESULT WindowApplication::SetWindowFactory(IWindowFactory* factory)
{
    m_windowFactory = factory;
    return S_OK;
}

HRESULT WindowApplication::Run()
{
    MSG message{};
    // GetMessageW answers -1 on an invalid call; only a real message is dispatched.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return S_OK;
}

HRESULT WindowApplication::OnDestroy()
{
    PostQuitMessage(0);
    return S_OK;
}

} // namespace Quillmark::WindowApiHelpers

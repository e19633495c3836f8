#pragma once

#include <vector>

#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowLayout.h"

namespace Quillmark::WindowApiHelpers {

// The base of the layouts: a main window and its children in insertion order. A derived
// layout places them in UpdateLayout; at shut-down DetachChildren asks each child's handler to
// let go of what it holds.
//
// Threads: user-interface thread only.
class WindowLayout : public IWindowLayout {
public:
    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow* window, unsigned int* index) override;
    HRESULT STDMETHODCALLTYPE GetChildWindowCount(unsigned int* count) override;
    HRESULT STDMETHODCALLTYPE GetChildWindow(unsigned int index, IWindow** window) override;
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;
    HRESULT STDMETHODCALLTYPE DetachChildren() override;

protected:
    WindowLayout() = default;
    ~WindowLayout() override;

    ComPtr<IWindow> m_mainWindow;
    std::vector<ComPtr<IWindow>> m_children;
};

} // namespace Quillmark::WindowApiHelpers

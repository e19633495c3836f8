/*
 * Keeps a main window and a list of children that only grows until destruction, so the index
 * handed out on insertion stays good for later lookups.
 */
#include "framework/WindowLayout.h"

#include "framework/IWindowLayoutChild.h"
#include "framework/IWindowMessageHandler.h"

namespace Quillmark::WindowApiHelpers {

WindowLayout::~WindowLayout()
{
    // Children in order, then the main window.
    for (auto& child : m_children) {
        // std::vector does not specify the order in which it destroys its elements, so clearing
        // them one by one is what fixes it.
        child = nullptr;
    }
    m_mainWindow = nullptr;
}

HRESULT WindowLayout::SetMainWindow(IWindow* window)
{
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowLayout::GetMainWindow(IWindow** window)
{
    return m_mainWindow.CopyTo(window);
}

HRESULT WindowLayout::InsertChildWindow(IWindow* window, unsigned int* index)
{
    if (index == nullptr) {
        return E_POINTER;
    }
    // The same window inserted twice gets two entries; with two children present, the new one gets
    // index 2.
    m_children.emplace_back(window);
    *index = static_cast<unsigned int>(m_children.size() - 1);
    return S_OK;
}

HRESULT WindowLayout::GetChildWindowCount(unsigned int* count)
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<unsigned int>(m_children.size());
    return S_OK;
}

HRESULT WindowLayout::GetChildWindow(unsigned int index, IWindow** window)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = nullptr;
    // With two children, index 2 ends here, with the caller's pointer already null.
    if (index >= m_children.size()) {
        return E_INVALIDARG;
    }
    return m_children[index].CopyTo(window);
}

HRESULT WindowLayout::UpdateLayout()
{
    return S_OK;
}

HRESULT WindowLayout::DetachChildren()
{
    // Every child is asked, whatever the others answer; the result is the last child's.
    HRESULT hr = S_OK;
    for (const auto& child : m_children) {
        ComPtr<IWindowMessageHandler> handler;
        // An empty entry counts as S_OK with no handler, so it is skipped and wipes out an earlier
        // child's failure.
        hr = child ? child->GetMessageHandler(&handler) : S_OK;
        if (FAILED(hr) || !handler) {
            continue;
        }
        ComPtr<IWindowLayoutChild> layoutChild;
        // A handler without IWindowLayoutChild leaves its query failure in hr, which is returned
        // if that child is last.
        hr = handler->QueryInterface(IID_PPV_ARGS(&layoutChild));
        if (SUCCEEDED(hr)) {
            hr = layoutChild->Detach();
        }
    }
    return hr;
}

} // namespace Quillmark::WindowApiHelpers

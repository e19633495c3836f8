#include "app/QuillmarkLayout.h"

#include <algorithm>
#include <vector>

#include "app/ChildWindowTable.h"
#include "framework/PaintNow.h"

namespace Quillmark {

namespace {

// A minimised main window has an empty client area; nothing is given a negative size then.
unsigned int NotBelowZero(int value)
{
    return static_cast<unsigned int>(std::max(0, value));
}

} // namespace

HRESULT QuillmarkLayout::UpdateLayout()
{
    if (!m_mainWindow || m_children.size() < ChildWindowCount) {
        return E_UNEXPECTED;
    }
    for (const auto& child : m_children) {
        if (!child) {
            return E_UNEXPECTED;
        }
    }
    RECT client{};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr)) {
        return hr;
    }
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;

    // The sizes that stay are read back from the children as they are: the bottom bars take the
    // top bar's height for their place, the right bar the left bar's width.
    unsigned int topHeight = 0;
    m_children[TopBarIndex]->GetSize(nullptr, &topHeight);
    unsigned int bottomRightWidth = 0;
    m_children[BottomRightBarIndex]->GetSize(&bottomRightWidth, nullptr);
    unsigned int leftWidth = 0;
    m_children[LeftBarIndex]->GetSize(&leftWidth, nullptr);
    const int top = static_cast<int>(topHeight);
    const int left = static_cast<int>(leftWidth);

    hr = m_children[TopBarIndex]->SetSize(NotBelowZero(width), topHeight);
    if (SUCCEEDED(hr)) {
        hr = m_children[BottomBarIndex]->SetPosition(0, height - top);
    }
    if (SUCCEEDED(hr)) {
        hr = m_children[BottomRightBarIndex]->SetPosition(width - static_cast<int>(bottomRightWidth), height - top);
    }
    if (SUCCEEDED(hr)) {
        hr = m_children[RightBarIndex]->SetPosition(width - left, top);
    }
    if (SUCCEEDED(hr)) {
        hr = m_children[PreviewIndex]->SetSize(NotBelowZero(width - 2 * left), NotBelowZero(height - 2 * top));
    }
    // The bars are drawn in their new place at once, all together, and the window's background
    // between them, where the pane may have lain; the pane's canvas draws itself. The bars keep
    // their sizes but the top one, whose controls keep theirs.
    HWND main = nullptr;
    m_mainWindow->GetWindowHandle(&main);
    std::vector<HWND> bars;
    for (const ChildWindowIndex index : {TopBarIndex, BottomBarIndex, BottomRightBarIndex, LeftBarIndex, RightBarIndex}) {
        HWND handle = nullptr;
        if (SUCCEEDED(m_children[index]->GetWindowHandle(&handle))) {
            bars.push_back(handle);
        }
    }
    GraphicsApiHelpers::PaintMovedNow(main, bars);
    return hr;
}

} // namespace Quillmark

#include "widgets/LinearLayout.h"

namespace Quillmark {

HRESULT LinearLayout::SetOrigin(float x, float y)
{
    m_origin = D2D1::Point2F(x, y);
    return S_OK;
}

HRESULT LinearLayout::SetVertical(int vertical)
{
    m_vertical = vertical;
    return S_OK;
}

HRESULT LinearLayout::SetSpacing(float spacing)
{
    m_spacing = spacing;
    return S_OK;
}

HRESULT LinearLayout::ShowChildren(bool visible)
{
    for (const auto& child : m_children) {
        if (child) {
            child->Show(visible);
        }
    }
    return S_OK;
}

HRESULT LinearLayout::UpdateLayout()
{
    // The main window's size plays no part; asking for it only checks that it exists.
    RECT client{};
    HRESULT hr = m_mainWindow ? m_mainWindow->GetClientRect(&client) : E_FAIL;
    if (FAILED(hr)) {
        return hr;
    }
    // Whole pixels, truncated toward zero.
    int x = static_cast<int>(m_origin.x);
    int y = static_cast<int>(m_origin.y);
    const int gap = static_cast<int>(m_spacing);
    // Every child is placed whatever the others answer; the result is the last child's.
    for (const auto& child : m_children) {
        if (!child) {
            continue;
        }
        hr = child->SetPosition(x, y);
        unsigned int width = 0;
        unsigned int height = 0;
        child->GetSize(&width, &height);
        if (m_vertical != 0) {
            y += gap + static_cast<int>(height);
        } else {
            x += gap + static_cast<int>(width);
        }
    }
    return hr;
}

} // namespace Quillmark

#include "panes/WindowBottomRBar.h"

#include "common/SettingsStore.h"

namespace Quillmark {

HRESULT WindowBottomRBar::Initialize()
{
    DWORD strokeWidth = 0;
    if (ReadRegistryDword(L"StrokeWidth", strokeWidth) == ERROR_SUCCESS) {
        m_strokeWidth = static_cast<float>(strokeWidth);
    }
    ReadRegistryColor(L"FillColor", m_fillColor);
    ReadRegistryColor(L"LineColor", m_lineColor);
    return S_OK;
}

} // namespace Quillmark

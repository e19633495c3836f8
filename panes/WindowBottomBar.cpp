#include "panes/WindowBottomBar.h"

#include "common/SettingsStore.h"

namespace Quillmark {

HRESULT WindowBottomBar::Initialize()
{
    DWORD volume = 0;
    const LSTATUS status = ReadRegistryDword(L"VolumeValue", volume);
    if (status == ERROR_SUCCESS) {
        m_volume = static_cast<float>(volume);
    }
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomBar::SetMode(UiMode mode)
{
    m_mode = mode;
    return S_OK;
}

HRESULT WindowBottomBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

} // namespace Quillmark

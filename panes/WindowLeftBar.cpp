#include "panes/WindowLeftBar.h"

namespace Quillmark {

HRESULT WindowLeftBar::Initialize()
{
    return S_OK;
}

HRESULT WindowLeftBar::SetMode(UiMode)
{
    return S_OK;
}

HRESULT WindowLeftBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

} // namespace Quillmark

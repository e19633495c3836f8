#include "panes/WindowTopBar.h"

namespace Quillmark {

HRESULT WindowTopBar::Initialize()
{
    return S_OK;
}

HRESULT WindowTopBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

} // namespace Quillmark

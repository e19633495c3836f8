#include "panes/WindowRightBar.h"

namespace Quillmark {

HRESULT WindowRightBar::Initialize()
{
    return S_OK;
}

HRESULT WindowRightBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

} // namespace Quillmark

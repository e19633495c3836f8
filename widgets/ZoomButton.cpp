#include "widgets/ZoomButton.h"

namespace Quillmark {

namespace {

// The high words of the two reports: the states the button shows meanwhile.
constexpr WORD kPressReport = 3;
constexpr WORD kReleaseReport = 2;

} // namespace

HRESULT ZoomButton::OnLeftButtonDown(D2D1_POINT_2F)
{
    if (m_state == ButtonState::Disabled) {
        return S_OK;
    }
    ShowBackground(m_pushInColor);
    DrawClientArea();
    NotifyParent(MAKEWPARAM(0, kPressReport));
    return S_OK;
}

HRESULT ZoomButton::OnLeftButtonUp(D2D1_POINT_2F)
{
    if (m_state == ButtonState::Disabled) {
        return S_OK;
    }
    ShowBackground(m_normalColor);
    DrawClientArea();
    NotifyParent(MAKEWPARAM(0, kReleaseReport));
    return S_OK;
}

} // namespace Quillmark

#include "widgets/ZoomButton.h"

namespace Quillmark {

namespace {

// The high words of the two reports: the states the button shows meanwhile.
constexpr WORD kPressReport = 3;
constexpr WORD kReleaseReport = 2;

} // namespace

HRESULT ZoomButton::OnLeftButtonDown(D2D1_POINT_2F)
{
    return Report(m_pushInColor, kPressReport);
}

HRESULT ZoomButton::OnLeftButtonUp(D2D1_POINT_2F)
{
    return Report(m_normalColor, kReleaseReport);
}

HRESULT ZoomButton::Report(const D2D1_COLOR_F& background, WORD report)
{
    if (m_state == ButtonState::Disabled) {
        return S_OK;
    }
    ShowBackground(background);
    DrawClientArea();
    NotifyParent(MAKEWPARAM(0, report));
    return S_OK;
}

} // namespace Quillmark

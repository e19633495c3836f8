#pragma once

#include "widgets/Button.h"

namespace Quillmark {

// A button that reports both the press (WM_COMMAND with high word 3) and the release (high
// word 2, wherever the mouse is), so that the bar can zoom for as long as it is held. Only a
// disabled zoom button ignores the mouse. Hover handling is Button's.
//
// Threads: as Button.
class ZoomButton : public Button {
public:
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;

protected:
    ZoomButton() = default;

private:
    // Shows the background, then tells the parent; a disabled button does neither.
    HRESULT Report(const D2D1_COLOR_F& background, WORD report);
};

} // namespace Quillmark

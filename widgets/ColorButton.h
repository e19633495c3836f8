#pragma once

#include "widgets/Button.h"

namespace Quillmark {

// A button that shows a colour swatch instead of an icon: the fill colour over a black upper-
// left and a white lower-right triangle, so that a translucent colour shows as such, inside a
// grey frame. The label origin is the swatch's inset.
//
// Threads: as Button.
class ColorButton : public Button {
public:
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;

protected:
    ColorButton() = default;

    void Render() override;

private:
    ComPtr<ID2D1SolidColorBrush> m_fillBrush;
    ComPtr<ID2D1PathGeometry> m_upperLeft;
    ComPtr<ID2D1PathGeometry> m_lowerRight;
    ComPtr<ID2D1SolidColorBrush> m_blackBrush;
    ComPtr<ID2D1SolidColorBrush> m_whiteBrush;
    ComPtr<ID2D1SolidColorBrush> m_greyBrush;
};

} // namespace Quillmark

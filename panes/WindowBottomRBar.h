#pragma once

#include <d2d1.h>

#include "common/CommandId.h"
#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"

namespace Quillmark {

// The bar at the right end of the bottom edge: the drawing attributes that all three canvases
// share, the stroke width, the line and fill colours and the font. The colours are chosen in
// the colour chooser (ColorChooser.h), whose live choice the canvases follow; the bar's own
// colours change only on OK, and Cancel sends them again, since the canvases store what they
// are given. Unlike the other bars it leaves the cursor alone when the mouse enters.
//
// Threads: user-interface thread only; a chooser runs its modal loop inside OnCommand.
class WindowBottomRBar : public BarLayoutChild,
                         public IInitializable,
                         public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    // Reads the stored stroke width and colours; a missing value keeps the default. Never fails.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // Clicks of the buttons and the slider's notifications; always S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowBottomRBar() = default;

private:
    // Opens the chooser of one colour button and sends what it gives.
    void OpenColorChooser(IWindow* button, D2D1_COLOR_F& color, CommandId command, COLORREF* customColors);

    ComPtr<IWindow> m_widthSlider;
    ComPtr<IWindow> m_fontButton;
    ComPtr<IWindow> m_lineColorButton;
    ComPtr<IWindow> m_fillColorButton;
    D2D1_COLOR_F m_lineColor{0.0f, 0.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_fillColor{1.0f, 182.0f / 255.0f, 193.0f / 255.0f, 1.0f};
    float m_strokeWidth = 15.0f;
};

} // namespace Quillmark

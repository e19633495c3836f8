#pragma once

#include <d2d1.h>

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"

namespace Quillmark {

// The bar at the right end of the bottom edge: the drawing attributes that all three canvases
// share, the stroke width, the line and fill colours and the font. Unlike the other bars it
// leaves the cursor alone when the mouse enters.
//
// Threads: user-interface thread only.
class WindowBottomRBar : public BarLayoutChild,
                         public IInitializable,
                         public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    // Reads the stored stroke width and colours; a missing value keeps the default. Never fails.
    HRESULT STDMETHODCALLTYPE Initialize() override;

protected:
    WindowBottomRBar() = default;

private:
    D2D1_COLOR_F m_lineColor{0.0f, 0.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_fillColor{1.0f, 182.0f / 255.0f, 193.0f / 255.0f, 1.0f};
    float m_strokeWidth = 15.0f;
};

} // namespace Quillmark

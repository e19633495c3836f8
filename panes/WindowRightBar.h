#pragma once

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"

namespace Quillmark {

// The column of drawing-tool buttons along the right edge of the main window; it is the same
// in every mode.
//
// Threads: user-interface thread only.
class WindowRightBar : public BarLayoutChild, public IInitializable, public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;

protected:
    WindowRightBar() = default;
};

} // namespace Quillmark

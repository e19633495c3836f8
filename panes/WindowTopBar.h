#pragma once

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"

namespace Quillmark {

// The bar along the top edge of the main window: the mode buttons, the About button and the
// title that shows tips.
//
// Threads: user-interface thread only.
class WindowTopBar : public BarLayoutChild, public IInitializable, public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;

protected:
    WindowTopBar() = default;
};

} // namespace Quillmark

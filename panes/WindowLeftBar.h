#pragma once

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "panes/IWindowBar.h"

namespace Quillmark {

// The column of buttons along the left edge of the main window: undo, redo, erase all,
// snapshot, import, export, and the live-only freeze, self-timer and flips.
//
// Threads: user-interface thread only.
class WindowLeftBar : public BarLayoutChild,
                      public IInitializable,
                      public IWindowBar,
                      public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowBar, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;

protected:
    WindowLeftBar() = default;
};

} // namespace Quillmark

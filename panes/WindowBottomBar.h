#pragma once

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "panes/IWindowBar.h"

namespace Quillmark {

// The bar along the bottom edge of the main window, left of the bottom-right bar. Its controls
// follow the mode: camera settings, recording, focus, zoom, brightness and rotation in live
// mode; the file, play, position and volume controls in playback mode; the aspect ratio and the
// page colours in drawing mode.
//
// Threads: user-interface thread only.
class WindowBottomBar : public BarLayoutChild,
                        public IInitializable,
                        public IWindowBar,
                        public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowBar, IWindowMessageHandler>;

    // Reads the playback volume. The result is the registry status, a success code even when
    // the value is missing, so creation never fails on its account.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;

protected:
    WindowBottomBar() = default;

private:
    UiMode m_mode = UiModeLive;
    float m_volume = 50.0f;
};

} // namespace Quillmark

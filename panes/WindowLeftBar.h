#pragma once

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "panes/IWindowBar.h"

namespace Quillmark {

// The column of buttons along the left edge of the main window: undo, redo, erase all,
// snapshot, import, export, and the live-only freeze, self-timer and flips. Freeze and the
// flips are toggles whose on/off state is their button's state (selected or normal); undo and
// redo follow the canvas's notifications.
//
// Threads: user-interface thread only.
class WindowLeftBar : public BarLayoutChild,
                      public IInitializable,
                      public IWindowBar,
                      public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowBar, IWindowMessageHandler>;

    // Reads no settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // Shows the live-only buttons in live mode and hides them otherwise; hidden buttons keep
    // their state.
    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // A button's click or a notification; always S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowLeftBar() = default;

private:
    void OnNotification(WORD code, LPARAM lParam);
    void OnClick(LPARAM sender);

    ComPtr<IWindow> m_undoButton;
    ComPtr<IWindow> m_redoButton;
    ComPtr<IWindow> m_eraseAllButton;
    ComPtr<IWindow> m_snapshotButton;
    ComPtr<IWindow> m_importButton;
    ComPtr<IWindow> m_exportButton;
    ComPtr<IWindow> m_freezeButton;
    ComPtr<IWindow> m_selfTimerButton;
    ComPtr<IWindow> m_flipVerticalButton;
    ComPtr<IWindow> m_flipHorizontalButton;
};

} // namespace Quillmark

#pragma once

#include "common/CommandId.h"
#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "widgets/IButton.h"

namespace Quillmark {

// The bar along the top edge of the main window: the three mode buttons, which act as one
// radio group, the About button and the title that shows tips for three ticks.
//
// A mode button only asks the main window for the mode; the highlight moves when the answer
// is 0, so a mode that the preview pane refuses (a recording the user keeps) stays lit.
//
// Threads: user-interface thread only; the About window runs its modal loop inside OnCommand.
class WindowTopBar : public BarLayoutChild, public IInitializable, public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    // Reads no settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    // Keeps the About button and the title at the right end; E_NOTIMPL, so default processing
    // follows.
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // A control's click or a tip; always S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowTopBar() = default;

private:
    void RequestMode(IWindow* clicked, UiMode mode);
    void ShowAbout();
    void ShowTip(LPARAM lParam);

    ComPtr<IWindow> m_liveModeButton;
    ComPtr<IWindow> m_playbackModeButton;
    ComPtr<IWindow> m_drawingModeButton;
    ComPtr<IButton> m_selectedModeButton;
    ComPtr<IWindow> m_aboutButton;
    ComPtr<IWindow> m_title;
};

} // namespace Quillmark

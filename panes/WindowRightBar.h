#pragma once

#include <array>

#include "common/CommandId.h"
#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "widgets/IButton.h"

namespace Quillmark {

// The column of drawing-tool buttons along the right edge of the main window; it is the same
// in every mode. Eight tools form a radio group: the pressed tool pressed again is released
// and tells the canvas to drop it. Cut and create act on the selection and are enabled while
// the canvas reports them available.
//
// Threads: user-interface thread only.
class WindowRightBar : public BarLayoutChild, public IInitializable, public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    // Reads no settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // A button's click or a notification; always S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowRightBar() = default;

private:
    // A button of the bar in the table's row order, and the command it sends.
    struct ToolButton {
        const wchar_t* image;
        const wchar_t* toolTipKey;
        ComPtr<IWindow> WindowRightBar::*button;
        CommandId command;
    };
    static const std::array<ToolButton, 10>& Buttons();

    void OnToolClick(IWindow* clicked, CommandId tool);

    ComPtr<IButton> m_selectedToolButton;
    ComPtr<IWindow> m_pencilButton;
    ComPtr<IWindow> m_arrowButton;
    ComPtr<IWindow> m_eraserButton;
    ComPtr<IWindow> m_lineButton;
    ComPtr<IWindow> m_rectangleButton;
    ComPtr<IWindow> m_ellipseButton;
    ComPtr<IWindow> m_textButton;
    ComPtr<IWindow> m_selectionButton;
    ComPtr<IWindow> m_cutButton;
    ComPtr<IWindow> m_createButton;
    // The command of the tool in m_selectedToolButton; 0 before the first tool click.
    unsigned short m_currentTool = 0;
};

} // namespace Quillmark

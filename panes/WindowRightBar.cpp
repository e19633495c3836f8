/*
 * Builds the column of ten tool buttons and turns their clicks into commands. Row n of the
 * rectangle table places the button in row n of Buttons(), so the two tables must keep the same
 * length and order. OnCommand takes the notifications that enable or disable cut and create, and
 * otherwise looks for the clicked button by its window. The first eight rows go through
 * OnToolClick, which keeps at most one tool pressed; the last two send their command directly.
 * Moving a button across that border therefore changes how its click behaves.
 */
#include "panes/WindowRightBar.h"

#include "common/ChildWindowRect.h"
#include "common/Localization.h"
#include "panes/BarControls.h"
#include "widgets/Button.h"

namespace Quillmark {

namespace {

// Taken by position: rows 2 to 4 are not named after the buttons that use them.
constexpr std::array<ChildWindowRect, 10> RightBarTable = {{
    {L"Freehand", 5, 5, 40, 40},
    {L"Arrow", 5, 50, 40, 40},
    {L"Clear", 5, 95, 40, 40},
    {L"Line", 5, 140, 40, 40},
    {L"Rectangle", 5, 185, 40, 40},
    {L"Ellipse", 5, 230, 40, 40},
    {L"Text", 5, 275, 40, 40},
    {L"Selection", 5, 320, 40, 40},
    {L"Cut", 5, 365, 40, 40},
    {L"Create", 5, 410, 40, 40},
}};

// The first rows of the table are the radio group of tools.
constexpr size_t kToolCount = 8;

} // namespace

// Pointers to members let one constant table serve both OnCreate, which fills the button members
// through it, and OnCommand, which reads them. The table is built at the first call. Row 1, for
// example, makes the eraser button in the rectangle named Arrow.
const std::array<WindowRightBar::ToolButton, 10>& WindowRightBar::Buttons()
{
    static const std::array<ToolButton, 10> buttons = {{
        {L"Resources\\button_pencil.png", L"rlK-GF-9GW.ibShadowedToolTip", &WindowRightBar::m_pencilButton,
         CmdToolPencil},
        {L"Resources\\button_eraser.png", L"yYT-eq-rbg.ibShadowedToolTip", &WindowRightBar::m_eraserButton,
         CmdToolEraser},
        {L"Resources\\button_line.png", L"hdF-Ha-bJv.ibShadowedToolTip", &WindowRightBar::m_lineButton, CmdToolLine},
        {L"Resources\\button_arrow.png", L"5HY-Tz-KGK.ibShadowedToolTip", &WindowRightBar::m_arrowButton,
         CmdToolArrow},
        {L"Resources\\button_rectangle.png", L"Bvg-jv-XVE.ibShadowedToolTip", &WindowRightBar::m_rectangleButton,
         CmdToolRectangle},
        {L"Resources\\button_ellipse.png", L"xrG-Mo-dmX.ibShadowedToolTip", &WindowRightBar::m_ellipseButton,
         CmdToolEllipse},
        {L"Resources\\button_text.png", L"rix-Gh-Qb4.ibShadowedToolTip", &WindowRightBar::m_textButton, CmdToolText},
        {L"Resources\\button_selection.png", L"HoW-U7-Gkr.ibShadowedToolTip", &WindowRightBar::m_selectionButton,
         CmdToolSelect},
        {L"Resources\\button_cut.png", L"wCr-tE-olk.ibShadowedToolTip", &WindowRightBar::m_cutButton, CmdToolCut},
        {L"Resources\\button_create.png", L"qK5-JY-tTs.ibShadowedToolTip", &WindowRightBar::m_createButton,
         CmdToolCreate},
    }};
    return buttons;
}

HRESULT WindowRightBar::Initialize()
{
    return S_OK;
}

HRESULT WindowRightBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

HRESULT WindowRightBar::OnCreate()
{
    if (!m_window) {
        return E_UNEXPECTED;
    }
    HRESULT hr = S_OK;
    for (size_t row = 0; row < RightBarTable.size(); ++row) {
        const ToolButton& button = Buttons()[row];
        hr = CreateBarButton<Button>(m_window.Get(), button.image, Localize(button.toolTipKey), RightBarTable[row],
                                     this->*button.button);
    }
    // Nothing is selected yet.
    SetButtonState(m_cutButton.Get(), ButtonState::Disabled);
    SetButtonState(m_createButton.Get(), ButtonState::Disabled);
    return hr;
}

HRESULT WindowRightBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Must come before the search for a sender: in a notification lParam is a flag, zero or not,
    // while in a click it identifies the button.
    if (LOWORD(wParam) == NotifyCommand) {
        const ButtonState available = lParam != 0 ? ButtonState::Normal : ButtonState::Disabled;
        if (HIWORD(wParam) == NotifyCreateAvailable) {
            SetButtonState(m_createButton.Get(), available);
        } else if (HIWORD(wParam) == NotifyCutAvailable) {
            SetButtonState(m_cutButton.Get(), available);
        }
        return S_OK;
    }
    // Without a main window there is nobody to take the command, so the click is dropped before a
    // button changes its state.
    if (MainWindowOf(m_window.Get()) == nullptr) {
        return S_OK;
    }
    for (size_t row = 0; row < Buttons().size(); ++row) {
        const ToolButton& button = Buttons()[row];
        const ComPtr<IWindow>& window = this->*button.button;
        if (!IsSender(window, lParam)) {
            continue;
        }
        if (row < kToolCount) {
            OnToolClick(window.Get(), button.command);
        } else {
            // Cut and create leave the pressed tool as it is.
            SetButtonState(window.Get(), ButtonState::Normal);
            SendCommand(m_window.Get(), button.command, lParam);
        }
        break;
    }
    return S_OK;
}

// Pressing pencil selects it and sends its command. Pressing line then returns pencil to normal
// and selects line. Pressing line again returns it to normal and sends CmdToolNone, and a further
// press selects line once more.
void WindowRightBar::OnToolClick(IWindow* clicked, CommandId tool)
{
    const ComPtr<IButton> button = WidgetOf<IButton>(clicked);
    if (!button) {
        return;
    }
    // The previous button is released before the new one is recorded, while m_selectedToolButton
    // still points to it. A press on the same tool skips this, so the button's own state below
    // tells taking up from releasing.
    if (tool != m_currentTool) {
        if (m_selectedToolButton) {
            m_selectedToolButton->SetState(ButtonState::Normal);
        }
        m_selectedToolButton = button;
        m_currentTool = tool;
    }
    ButtonState state = ButtonState::Normal;
    button->GetState(&state);
    // A state other than normal or selected, such as disabled, changes nothing and sends nothing.
    if (state == ButtonState::Normal) {
        button->SetState(ButtonState::Selected);
        SendCommand(m_window.Get(), tool, reinterpret_cast<LPARAM>(clicked));
    } else if (state == ButtonState::Selected) {
        // Pressed again: the tool is released and the canvas drops it; it stays the current
        // one, so the next press takes it up again.
        button->SetState(ButtonState::Normal);
        SendCommand(m_window.Get(), CmdToolNone, reinterpret_cast<LPARAM>(clicked));
    }
}

} // namespace Quillmark

/*
 * Builds a vertical strip of ten buttons and turns their clicks into commands for the main window.
 * OnCreate makes the buttons from two tables read in step, and the handlers then recognise a
 * button by comparing the sender with the stored window pointers. Messages arrive through
 * OnCommand, which separates notifications, which only change how buttons look, from clicks, which
 * send commands. No on/off flag is stored beside the buttons: a toggle's state is read back from
 * its button, so whatever sets that state also decides what the next click sends.
 */
#include "panes/WindowLeftBar.h"

#include <array>

#include "common/ChildWindowRect.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "panes/BarControls.h"
#include "widgets/Button.h"

namespace Quillmark {

namespace {

// Taken by position: from the third row on the names are not those of the buttons.
constexpr std::array<ChildWindowRect, 10> LeftBarTable = {{
    {L"Undo", 5, 5, 40, 40},
    {L"Redo", 5, 50, 40, 40},
    {L"Snap", 5, 95, 40, 40},
    {L"Import", 5, 140, 40, 40},
    {L"Export", 5, 185, 40, 40},
    {L"Freeze", 5, 230, 40, 40},
    {L"Interval", 5, 275, 40, 40},
    {L"FlipV", 5, 320, 40, 40},
    {L"FlipH", 5, 365, 40, 40},
    {L"FlipH", 5, 410, 40, 40},
}};

// The self-timer dialog opens this far right of the button and this far above its top.
constexpr LONG kSelfTimerGap = 3;
constexpr LONG kSelfTimerRise = 160;

} // namespace

HRESULT WindowLeftBar::Initialize()
{
    return S_OK;
}

HRESULT WindowLeftBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

HRESULT WindowLeftBar::OnCreate()
{
    struct Row {
        const wchar_t* image;
        const wchar_t* toolTipKey;
        ComPtr<IWindow> WindowLeftBar::*button;
    };
    // Row order is the order down the bar, since entry i takes rectangle i of LeftBarTable: entry
    // 3, the snapshot button, gets the rectangle at y = 140, though that one is named Import. The
    // loop below runs to the size of LeftBarTable, so both tables must keep the same length.
    static constexpr Row rows[] = {
        {L"Resources\\button_undo.png", L"eri-n4-5K7.ibShadowedToolTip", &WindowLeftBar::m_undoButton},
        {L"Resources\\button_redo.png", L"O7Z-yE-LuM.ibShadowedToolTip", &WindowLeftBar::m_redoButton},
        {L"Resources\\button_eraseall.png", L"VTY-sj-aZm.ibShadowedToolTip", &WindowLeftBar::m_eraseAllButton},
        {L"Resources\\button_snapshoot.png", L"Ef5-kv-RD1.ibShadowedToolTip", &WindowLeftBar::m_snapshotButton},
        {L"Resources\\button_import.png", L"rIj-Kg-o7C.ibShadowedToolTip", &WindowLeftBar::m_importButton},
        {L"Resources\\button_export.png", L"3Bm-tf-ncm.ibShadowedToolTip", &WindowLeftBar::m_exportButton},
        {L"Resources\\button_freeze.png", L"MJQ-yR-YhY.ibShadowedToolTip", &WindowLeftBar::m_freezeButton},
        {L"Resources\\button_selftimer.png", L"98s-Uq-BBd.ibShadowedToolTip", &WindowLeftBar::m_selfTimerButton},
        {L"Resources\\button_fliph.png", L"4HC-M6-jHH.ibShadowedToolTip", &WindowLeftBar::m_flipHorizontalButton},
        {L"Resources\\button_flipv.png", L"AM5-MI-VDN.ibShadowedToolTip", &WindowLeftBar::m_flipVerticalButton},
    };
    if (!m_window) {
        return E_UNEXPECTED;
    }
    HRESULT hr = S_OK;
    for (size_t row = 0; row < LeftBarTable.size(); ++row) {
        hr = CreateBarButton<Button>(m_window.Get(), rows[row].image, Localize(rows[row].toolTipKey),
                                     LeftBarTable[row], this->*rows[row].button);
    }
    // Nothing to undo or redo yet.
    SetButtonState(m_undoButton.Get(), ButtonState::Disabled);
    SetButtonState(m_redoButton.Get(), ButtonState::Disabled);
    return hr;
}

HRESULT WindowLeftBar::SetMode(UiMode mode)
{
    for (IWindow* button :
         {m_freezeButton.Get(), m_selfTimerButton.Get(), m_flipVerticalButton.Get(), m_flipHorizontalButton.Get()}) {
        // The pointers are empty until OnCreate has filled them, so a mode set before that passes
        // over the buttons.
        if (button != nullptr) {
            button->Show(mode == UiModeLive);
        }
    }
    return S_OK;
}

HRESULT WindowLeftBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word tells the two kinds apart. A notification carries its code in the high word and
    // its value in lParam; for a click, lParam identifies the sender. Notifications are handled
    // even when no main window is found, while clicks are then dropped.
    if (LOWORD(wParam) == NotifyCommand) {
        OnNotification(HIWORD(wParam), lParam);
    } else if (MainWindowOf(m_window.Get()) != nullptr) {
        OnClick(lParam);
    }
    return S_OK;
}

void WindowLeftBar::OnNotification(WORD code, LPARAM lParam)
{
    const ButtonState available = lParam != 0 ? ButtonState::Normal : ButtonState::Disabled;
    switch (code) {
    case NotifyUndoAvailable:
        SetButtonState(m_undoButton.Get(), available);
        break;
    case NotifyRedoAvailable:
        SetButtonState(m_redoButton.Get(), available);
        break;
    case NotifyFreezeState:
        // Nonzero: the view is no longer frozen, and the button is released.
        SetButtonState(m_freezeButton.Get(), lParam != 0 ? ButtonState::Normal : ButtonState::Selected);
        break;
    default:
        break;
    }
}

// Compares the sender with the push buttons, then the toggles, then the self-timer button, and
// stops at the first match. A sender that matches none of them sends nothing.
void WindowLeftBar::OnClick(LPARAM sender)
{
    struct PushButton {
        ComPtr<IWindow> WindowLeftBar::*button;
        CommandId command;
    };
    static constexpr PushButton pushButtons[] = {
        {&WindowLeftBar::m_undoButton, CmdUndo},
        {&WindowLeftBar::m_redoButton, CmdRedo},
        {&WindowLeftBar::m_eraseAllButton, CmdEraseAll},
        {&WindowLeftBar::m_snapshotButton, CmdSnapshot},
        {&WindowLeftBar::m_importButton, CmdImportImage},
        {&WindowLeftBar::m_exportButton, CmdExportImage},
    };
    // A toggle sends its new state: the argument when it goes on, and when it goes off.
    struct Toggle {
        ComPtr<IWindow> WindowLeftBar::*button;
        CommandId command;
        // Travels in the high word of wParam, with the command in the low word.
        WORD on;
        WORD off;
    };
    static constexpr Toggle toggles[] = {
        {&WindowLeftBar::m_freezeButton, CmdFreeze, 4, 2},
        {&WindowLeftBar::m_flipHorizontalButton, CmdFlipHorizontal, 1, 0},
        {&WindowLeftBar::m_flipVerticalButton, CmdFlipVertical, 1, 0},
    };

    for (const PushButton& push : pushButtons) {
        const ComPtr<IWindow>& button = this->*push.button;
        if (IsSender(button, sender)) {
            // Set before the send, not after: an undo notification that arrives during the send
            // may disable this button, and a later Normal would overwrite that.
            SetButtonState(button.Get(), ButtonState::Normal);
            SendCommand(m_window.Get(), push.command, sender);
            return;
        }
    }
    for (const Toggle& toggle : toggles) {
        const ComPtr<IWindow>& button = this->*toggle.button;
        if (!IsSender(button, sender)) {
            continue;
        }
        ButtonState state = ButtonState::Normal;
        // Without a known state there is no telling which argument to send, so the click is
        // dropped.
        if (!GetButtonState(button.Get(), &state)) {
            return;
        }
        // The state before the click picks the argument. Freeze at Normal becomes Selected and
        // sends 4; the next click finds Selected, goes back to Normal and sends 2. If a
        // notification released the button in between, that click sends 4 again. In a state other
        // than these two, nothing is sent.
        if (state == ButtonState::Normal) {
            SetButtonState(button.Get(), ButtonState::Selected);
            SendCommand(m_window.Get(), MAKEWPARAM(toggle.command, toggle.on), sender);
        } else if (state == ButtonState::Selected) {
            SetButtonState(button.Get(), ButtonState::Normal);
            SendCommand(m_window.Get(), MAKEWPARAM(toggle.command, toggle.off), sender);
        }
        return;
    }
    if (IsSender(m_selfTimerButton, sender)) {
        SetButtonState(m_selfTimerButton.Get(), ButtonState::Normal);
        RECT rect{};
        unsigned int width = 0;
        unsigned int height = 0;
        m_selfTimerButton->GetRect(&rect);
        m_selfTimerButton->GetSize(&width, &height);
        // Where the interval-timer dialog opens, in screen coordinates; the pane reads it
        // during the send.
        POINT corner{rect.left + static_cast<LONG>(width) + kSelfTimerGap, rect.top - kSelfTimerRise};
        // With the button's left edge at 105, its top at 400 and a width of 40, the corner is
        // (148, 240). It is a local variable, so the pointer is valid only until this function
        // returns, and a receiver that needs the point later must copy it.
        SendCommand(m_window.Get(), MAKEWPARAM(CmdSelfTimer, 1), reinterpret_cast<LPARAM>(&corner));
    }
}

} // namespace Quillmark

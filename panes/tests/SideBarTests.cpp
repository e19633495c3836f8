// The left bar's edit buttons and toggles, and the right bar's tool radio group.
#include <algorithm>

#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "panes/IWindowBar.h"
#include "panes/WindowLeftBar.h"
#include "panes/WindowRightBar.h"

namespace QuillmarkTest {

using Quillmark::ButtonState;

// SendMessageW returns only after the bar has handled the message, so a test can click or check
// button states on the next line. The code travels in the high word of wParam, with NotifyCommand
// in the low word as the command id.
void Notify(HWND bar, WORD code, LPARAM lParam)
{
    SendMessageW(bar, WM_COMMAND, MAKEWPARAM(Quillmark::NotifyCommand, code), lParam);
}

// Gives each test a fresh left bar. The base SetUp has to run before MakeBar, and the tests then
// reach the bar through m_bar and m_barHandler.
class LeftBarTest : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        MakeBar<Quillmark::WindowLeftBar>(Quillmark::LeftBarIndex);
    }

    // Changes the mode through the bar's IWindowBar interface rather than by a message. A failed
    // ASSERT here leaves only this helper, so the calling test still runs on.
    void SetMode(Quillmark::UiMode mode)
    {
        Quillmark::ComPtr<IWindowBar> bar;
        ASSERT_EQ(S_OK, Quillmark::QueryWindowBarInterface(m_barHandler.Get(), &bar));
        EXPECT_EQ(S_OK, bar->SetMode(mode));
    }
};

TEST_F(LeftBarTest, UndoAndRedoIgnoreClicksUntilTheCanvasMakesThemAvailable)
{
    const HWND undo = ControlWithTip(L"Undo");
    const HWND redo = ControlWithTip(L"Redo");
    struct Step {
        WORD code; // the notification before the clicks, none above 1
        LPARAM available;
        std::vector<std::string> sent; // by clicks on undo, then redo
    };
    // The steps build on one another, because availability set in one step lasts into the next.
    // Undo alone gives 32/0, redo then adds 33/0, and withdrawing undo leaves 33/0 until redo goes
    // too.
    const Step steps[] = {
        {0xFFFF, 0, {}},
        {Quillmark::NotifyUndoAvailable, 1, {"32/0"}},
        {Quillmark::NotifyRedoAvailable, 1, {"32/0", "33/0"}},
        {Quillmark::NotifyUndoAvailable, 0, {"33/0"}},
        {Quillmark::NotifyRedoAvailable, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "code " << step.code << " lParam " << step.available);
        // 0xFFFF marks the first step, which clicks the bar as it was built, before any
        // notification has reached it.
        if (step.code != 0xFFFF) {
            Notify(m_bar, step.code, step.available);
        }
        Click(undo);
        Click(redo);
        // TakeCommands also empties the record, so each step sees only its own two clicks. A
        // button that ignores its click adds no entry.
        EXPECT_EQ(step.sent, Describe(TakeCommands()));
    }
}

TEST_F(LeftBarTest, PushButtonsSendTheirCommandWithTheirWindow)
{
    const std::pair<const wchar_t*, std::string> buttons[] = {
        {L"Erase all/selection", "67/0"},
        {L"Snapshot with your drawing", "34/0"},
        {L"Import an image file", "35/0"},
        {L"Export your drawing", "36/0"},
    };
    for (const auto& [tip, sent] : buttons) {
        const HWND button = ControlWithTip(tip);
        Click(button);
        const std::vector<Command> commands = TakeCommands();
        // Must stop the test when it fails, since commands[0] is read below.
        ASSERT_EQ(1u, commands.size());
        EXPECT_EQ(sent, Describe(commands)[0]);
        // The command's lParam has to match the value kept in the button's own GWLP_USERDATA,
        // which ties the command to the button that was clicked.
        EXPECT_EQ(GetWindowLongPtrW(button, GWLP_USERDATA), commands[0].lParam);
        // Unlike the toggles, these buttons do not stay pressed after a click.
        EXPECT_EQ(ButtonState::Normal, StateOf(button));
    }
}

TEST_F(LeftBarTest, FreezeTogglesAndTheFreezeStateReleasesIt)
{
    const HWND freeze = ControlWithTip(L"Freeze the live view");
    Click(freeze);
    EXPECT_EQ(ButtonState::Selected, StateOf(freeze));
    Click(freeze);
    EXPECT_EQ(ButtonState::Normal, StateOf(freeze));
    EXPECT_EQ((std::vector<std::string>{"37/4", "37/2"}), Describe(TakeCommands()));

    // Frozen, then released from outside (the settings restarted the preview): the next click
    // freezes again.
    Click(freeze);
    // A value of 1 releases the button. No command may come of it: the list below holds only the
    // two clicks, and both are 37/4 because the release made the second click freeze again.
    Notify(m_bar, Quillmark::NotifyFreezeState, 1);
    EXPECT_EQ(ButtonState::Normal, StateOf(freeze));
    Click(freeze);
    EXPECT_EQ((std::vector<std::string>{"37/4", "37/4"}), Describe(TakeCommands()));
    // The value is inverted with respect to the button: 0 goes with Selected, 1 with Normal. The
    // last click already pressed it, so 0 must leave it pressed.
    Notify(m_bar, Quillmark::NotifyFreezeState, 0);
    EXPECT_EQ(ButtonState::Selected, StateOf(freeze));
    // Other codes change nothing.
    Notify(m_bar, Quillmark::NotifyCutAvailable, 0);
    EXPECT_EQ(ButtonState::Selected, StateOf(freeze));
    // The record was emptied before the last two notifications, so this shows that neither of them
    // sent a command.
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(LeftBarTest, FlipsToggleAndKeepTheirStateWhileHidden)
{
    const std::pair<const wchar_t*, WORD> flips[] = {{L"Flip horizontally", 39}, {L"Flip vertically", 40}};
    for (const auto& [tip, command] : flips) {
        SCOPED_TRACE(command);
        const HWND flip = ControlWithTip(tip);
        Click(flip);
        SetMode(Quillmark::UiModePlayback);
        EXPECT_FALSE(IsWindowVisible(flip));
        // Drawing mode hides the flips as well, so the pressed state has to last through two
        // hidden modes before live mode shows the button again.
        SetMode(Quillmark::UiModeDrawing);
        SetMode(Quillmark::UiModeLive);
        EXPECT_TRUE(IsWindowVisible(flip));
        EXPECT_EQ(ButtonState::Selected, StateOf(flip));
        Click(flip);
        const std::string id = std::to_string(command);
        // The second click sends /0, which proves the toggle still counted as on after being
        // hidden. The mode changes in between add no commands of their own.
        EXPECT_EQ((std::vector<std::string>{id + "/1", id + "/0"}), Describe(TakeCommands()));
    }
}

TEST_F(LeftBarTest, OnlyTheLiveOnlyButtonsFollowTheMode)
{
    SetMode(Quillmark::UiModeDrawing);
    std::vector<std::wstring> hidden;
    for (const Control& control : ControlsOf(m_bar)) {
        if (!control.visible) {
            // A hidden control without a tooltip appears as "?" and fails the comparison instead
            // of going unnoticed.
            hidden.push_back(control.toolTip.value_or(L"?"));
        }
    }
    // Sorted so that the result does not depend on the order in which the bar's controls are
    // listed.
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ((std::vector<std::wstring>{L"Flip horizontally", L"Flip vertically", L"Freeze the live view",
                                         L"Interval Timer Shooting"}),
              hidden);
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(LeftBarTest, SelfTimerSendsThePointBesideTheButton)
{
    // The button sits at (5, 320) of the bar and the bar at (0, 50) of the main window: moved so
    // that the button covers (0, 300)-(40, 340) of the screen.
    SetWindowPos(m_mainHandle, nullptr, -5, -70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const HWND selfTimer = ControlWithTip(L"Interval Timer Shooting");
    RECT rect{};
    GetWindowRect(selfTimer, &rect);
    const RECT expected{0, 300, 40, 340};
    // The point checked below is in fixed screen numbers, so it means nothing unless the button
    // really lies here.
    ASSERT_TRUE(EqualRect(&expected, &rect)) << rect.left << ", " << rect.top << " - " << rect.right << ", " << rect.bottom;
    Click(selfTimer);
    const std::vector<Command> commands = TakeCommands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("41/1", Describe(commands)[0]);
    // The point is 3 to the right of the button's right edge (40 + 3) and 160 above its top (300 -
    // 160).
    EXPECT_EQ(43, commands[0].point.x);
    EXPECT_EQ(140, commands[0].point.y);
    EXPECT_EQ(ButtonState::Normal, StateOf(selfTimer));
}

class RightBarTest : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        MakeBar<Quillmark::WindowRightBar>(Quillmark::RightBarIndex);
    }
};

// Choosing one tool releases the other, yet the group may also end up with no tool pressed.
TEST_F(RightBarTest, ToolsActAsOneRadioGroup)
{
    const HWND pencil = ControlWithTip(L"Freehand");
    const HWND ellipse = ControlWithTip(L"Ellipse");
    constexpr ButtonState kOn = ButtonState::Selected;
    constexpr ButtonState kOff = ButtonState::Normal;
    struct Step {
        HWND button;
        std::string sent;
        ButtonState pencil;
        ButtonState ellipse;
    };
    // Clicking the pressed ellipse again sends 75/0 in place of 70/0 and leaves both buttons off.
    // The next click on it selects it afresh, so the order of the steps matters.
    const Step steps[] = {
        {pencil, "64/0", kOn, kOff},  {ellipse, "70/0", kOff, kOn}, {ellipse, "75/0", kOff, kOff},
        {ellipse, "70/0", kOff, kOn}, {ellipse, "75/0", kOff, kOff}, {pencil, "64/0", kOn, kOff},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        Click(step.button);
        const std::vector<Command> commands = TakeCommands();
        // Exactly one command for each click: the tool that is released by another's selection
        // sends nothing itself.
        ASSERT_EQ(1u, commands.size());
        EXPECT_EQ(step.sent, Describe(commands)[0]);
        EXPECT_EQ(GetWindowLongPtrW(step.button, GWLP_USERDATA), commands[0].lParam);
        EXPECT_EQ(step.pencil, StateOf(pencil));
        EXPECT_EQ(step.ellipse, StateOf(ellipse));
    }
    // Every tool sends its own command.
    const std::pair<const wchar_t*, std::string> tools[] = {
        {L"Eraser", "66/0"},    {L"Line", "68/0"}, {L"Arrow", "65/0"},
        {L"Rectangle", "69/0"}, {L"Text", "71/0"}, {L"Selection", "72/0"},
    };
    for (const auto& [tip, sent] : tools) {
        Click(ControlWithTip(tip));
        EXPECT_EQ((std::vector<std::string>{sent}), Describe(TakeCommands()));
        // The last step above left the pencil pressed, so the eraser's click has to release it and
        // the later tools must not bring it back.
        EXPECT_EQ(kOff, StateOf(pencil));
    }
}

TEST_F(RightBarTest, CutAndCreateIgnoreClicksUntilEnabledAndLeaveTheToolPressed)
{
    const HWND pencil = ControlWithTip(L"Freehand");
    Click(pencil);
    // Drops the pencil's own command, which would otherwise fail the first check for an empty
    // record.
    TakeCommands();
    const struct {
        const wchar_t* tip;
        WORD code;
        std::string sent;
    } buttons[] = {{L"Cut Out", Quillmark::NotifyCutAvailable, "73/0"},
                   {L"Duplicate", Quillmark::NotifyCreateAvailable, "74/0"}};
    for (const auto& button : buttons) {
        const HWND handle = ControlWithTip(button.tip);
        Click(handle);
        EXPECT_TRUE(TakeCommands().empty());
        Notify(m_bar, button.code, 1);
        Click(handle);
        EXPECT_EQ((std::vector<std::string>{button.sent}), Describe(TakeCommands()));
        // The pencil was pressed beforehand to show that these buttons stand outside the radio
        // group: their clicks neither release the tool nor stay pressed.
        EXPECT_EQ(ButtonState::Selected, StateOf(pencil));
        EXPECT_EQ(ButtonState::Normal, StateOf(handle));
        // Withdrawing availability must make the button ignore clicks again, not just before it is
        // first enabled.
        Notify(m_bar, button.code, 0);
        Click(handle);
        EXPECT_TRUE(TakeCommands().empty());
    }
}

} // namespace QuillmarkTest

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "common/AppDirectory.h"
#include "common/TipInfo.h"
#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"
#include "panes/WindowTopBar.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ButtonState;

class TopBarTest : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        MakeBar<Quillmark::WindowTopBar>(Quillmark::TopBarIndex);
        m_live = ControlAt(7, 7, 120, 40);
        m_playback = ControlAt(127, 7, 120, 40);
        m_drawing = ControlAt(247, 7, 120, 40);
    }

    std::vector<ButtonState> ModeStates() const { return {StateOf(m_live), StateOf(m_playback), StateOf(m_drawing)}; }

    HWND m_live = nullptr;
    HWND m_playback = nullptr;
    HWND m_drawing = nullptr;
};

constexpr ButtonState kOn = ButtonState::Selected;
constexpr ButtonState kOff = ButtonState::Normal;

TEST_F(TopBarTest, HighlightMovesOnlyWhenTheMainWindowAgrees)
{
    EXPECT_EQ((std::vector{kOn, kOff, kOff}), ModeStates());

    // The highlighted button sends nothing and stays lit.
    Click(m_live);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ((std::vector{kOn, kOff, kOff}), ModeStates());

    struct Step {
        HWND* button;
        HRESULT answer;
        std::string sent;
        std::vector<ButtonState> after;
    };
    const Step steps[] = {
        {&m_playback, S_FALSE, "1/4", {kOn, kOff, kOff}}, // refused: live keeps the highlight
        {&m_playback, S_OK, "1/4", {kOff, kOn, kOff}},
        {&m_drawing, S_OK, "2/4", {kOff, kOff, kOn}},
        {&m_playback, S_OK, "1/4", {kOff, kOn, kOff}},
    };
    for (const Step& step : steps) {
        m_main->modeAnswer = step.answer;
        Click(*step.button);
        const std::vector<Command> sent = TakeCommands();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(step.sent, Describe(sent)[0]);
        EXPECT_EQ(GetWindowLongPtrW(*step.button, GWLP_USERDATA), sent[0].lParam) << "lParam is the button's window";
        EXPECT_EQ(step.after, ModeStates());
    }

    // Live is never refused: its highlight has moved before the request reaches the main window.
    std::vector<ButtonState> whileSent;
    m_main->onCommand = [&](const Command&) { whileSent = ModeStates(); };
    Click(m_live);
    EXPECT_EQ((std::vector<std::string>{"0/4"}), Describe(TakeCommands()));
    EXPECT_EQ((std::vector{kOn, kOff, kOff}), whileSent);
    EXPECT_EQ((std::vector{kOn, kOff, kOff}), ModeStates());
}

// Pixels of the title that are not its background: the image's at the left, the text's right of it.
struct TitleInk {
    int image = 0;
    int text = 0;
    int textBelowMiddle = 0;
};

TitleInk InkOf(HWND title)
{
    const auto shot = Quillmark::Testing::Screenshot::OfClientArea(title);
    TitleInk ink;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            const uint32_t pixel = shot.Pixel(x, y);
            if (x < shot.Height()) {
                ink.image += Quillmark::Testing::ColorNear(pixel, 0xECECEC, 8) ? 0 : 1;
            } else {
                const int dark = ((pixel >> 16) & 0xFF) < 100 ? 1 : 0;
                ink.text += dark;
                ink.textBelowMiddle += y >= shot.Height() / 2 ? dark : 0;
            }
        }
    }
    return ink;
}

TEST_F(TopBarTest, TipShowsImageAndTwoLinesUntilTheThirdTick)
{
    const HWND title = ControlAt(632, 7, 180, 40);
    EXPECT_FALSE(ToolTipTextOf(title).has_value()) << "the title has no tooltip";
    EXPECT_EQ(0, InkOf(title).text);

    const auto sendTip = [&](const wchar_t* text) {
        // The record goes as soon as the message has been handled, as a sender's does.
        Quillmark::TipInfo tip{text, Quillmark::GetAppDirectory() + L"Resources\\tip_rotate.png", 0};
        SendMessageW(m_bar, WM_COMMAND, MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyTip),
                     reinterpret_cast<LPARAM>(&tip));
    };
    sendTip(L"Rotate\n90");
    // The tip's ticks count from the send: on a busy machine one can pass before its image is
    // on the screen.
    int ticks = 0;
    ASSERT_TRUE(PumpCountingTicksUntil([&] { return InkOf(title).image > 20; }, &ticks));
    ASSERT_LT(ticks, 3) << "the tip showed only after its third tick";
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"top_bar_tip.png");
    const TitleInk shown = InkOf(title);
    EXPECT_GT(shown.text, 40) << "no text beside the image";
    // Two lines: ink above and below the middle.
    EXPECT_GT(shown.textBelowMiddle, 15);
    EXPECT_GT(shown.text - shown.textBelowMiddle, 15);

    PumpTicks(2 - ticks);
    EXPECT_GT(InkOf(title).image, 20) << "gone before the third tick";
    // A new tip replaces it and starts the count again.
    sendTip(L"Freeze\nOn");
    PumpTicks(2);
    EXPECT_GT(InkOf(title).text, 40) << "the second tip went before its own third tick";
    PumpTicks(1);
    const TitleInk gone = InkOf(title);
    EXPECT_EQ(0, gone.image);
    EXPECT_EQ(0, gone.text);
    EXPECT_TRUE(TakeCommands().empty()) << "a tip sends nothing";
}

TEST_F(TopBarTest, AboutAndTitleKeepTheirDistanceToTheRightEdge)
{
    const HWND about = ControlAt(872, 7, 120, 40);
    const HWND title = ControlAt(632, 7, 180, 40);
    ASSERT_NE(nullptr, about);
    ASSERT_NE(nullptr, title);
    // At 96 DPI and screen scale 1 the title ends 60 pixels left of About.
    RECT aboutRect{};
    RECT titleRect{};
    GetWindowRect(about, &aboutRect);
    GetWindowRect(title, &titleRect);
    EXPECT_EQ(60, aboutRect.left - titleRect.right);

    SetWindowPos(m_bar, nullptr, 0, 0, 1400, 50, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] {
        RECT rect{};
        GetWindowRect(about, &rect);
        MapWindowPoints(nullptr, m_bar, reinterpret_cast<POINT*>(&rect), 2);
        return rect.left == 1272;
    })) << "About did not move to the new right end";
    EXPECT_EQ(about, ControlAt(1272, 7, 120, 40));
    EXPECT_EQ(title, ControlAt(1032, 7, 180, 40));
    // The mode buttons stay where the table puts them.
    EXPECT_EQ(m_live, ControlAt(7, 7, 120, 40));
    EXPECT_EQ(m_drawing, ControlAt(247, 7, 120, 40));
}

TEST_F(TopBarTest, AboutOpensTheAboutWindowOverTheMainWindow)
{
    const HWND about = ControlAt(872, 7, 120, 40);
    HWND owner = nullptr;
    Quillmark::Testing::DialogDriver driver(GetCurrentThreadId(), [&](Quillmark::Testing::DialogDriver& self) {
        const HWND window = self.WaitForDialog(L"About Velloscope");
        if (window != nullptr) {
            owner = GetWindow(window, GW_OWNER);
            Quillmark::Testing::PostClose(window);
        }
    });
    // Returns when the About window closes.
    Click(about);
    driver.Finish();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << Quillmark::Testing::DescribeDialogs(driver.UnexpectedDialogs());
    EXPECT_EQ(m_mainHandle, owner);
    EXPECT_EQ(ButtonState::Normal, StateOf(about));
    EXPECT_TRUE(TakeCommands().empty());
}

// A click on a mode button while another thread draws paint step after paint step, as the
// canvas's presenter does while frames come: the highlight has moved on the screen by the time
// the click is handled, without a message more, as the other bars of the mode are.
TEST_F(TopBarTest, TheHighlightShowsOnceTheClickIsHandledWhileAnotherThreadDraws)
{
    constexpr uint32_t kSelected = 0xA4CDFF;
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        while (!stop) {
            {
                const std::lock_guard<std::recursive_mutex> drawing(Quillmark::GraphicsApiHelpers::DrawingLock());
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            Quillmark::GraphicsApiHelpers::DrawingTurn::GiveWayToAskedTurns();
        }
    });
    const struct {
        HWND* on;
        HWND* off;
    } clicks[] = {{&m_drawing, &m_live}, {&m_playback, &m_drawing}, {&m_live, &m_playback}};
    for (const auto& click : clicks) {
        Click(*click.on);
        // Long enough for a draw done to reach the screen; no message is handled meanwhile.
        Sleep(150);
        EXPECT_EQ(kSelected, PixelOf(*click.on, 3, 20));
        EXPECT_NE(kSelected, PixelOf(*click.off, 3, 20));
    }
    stop = true;
    drawer.join();
}

} // namespace QuillmarkTest

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "WidgetTestResources.h"
#include "WidgetTestSupport.h"
#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/PaintNow.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "testing/TemporaryFolder.h"
#include "widgets/Button.h"
#include "widgets/ColorButton.h"
#include "widgets/ZoomButton.h"

namespace QuillmarkTest {

using Quillmark::Button;
using Quillmark::ButtonState;
using Quillmark::ColorButton;
using Quillmark::ComPtr;
using Quillmark::ZoomButton;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;

constexpr uint32_t kNormal = 0xECECEC;
constexpr uint32_t kPushIn = 0x3083FB;
constexpr uint32_t kSelected = 0xA4CDFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;
// Red at opacity 0.3 over the normal colour.
constexpr uint32_t kDimmedRed = 0xF2A5A5;

// The button of most tests: 60 x 40 with its 6-unit icon inset, so the icon covers
// (6, 6)-(54, 34) and (2, 20) is background.
constexpr int kWidth = 60;
constexpr int kHeight = 40;
constexpr int kIconX = 30;
constexpr int kIconY = 20;
constexpr int kEdgeX = 2;

// Counts the paints it is asked for, and how deeply they nest, and its draws, telling the message
// each draw was made in, and can be made to fail every draw.
class CountingButton : public Button {
public:
    int paints = 0;
    int renders = 0;
    int depth = 0;
    int deepest = 0;
    bool failDrawing = false;

    HRESULT STDMETHODCALLTYPE OnPaint() override
    {
        ++paints;
        deepest = std::max(deepest, ++depth);
        const HRESULT hr = Button::OnPaint();
        --depth;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override
    {
        return failDrawing ? E_FAIL : Button::CreateDeviceResources();
    }
    // For each draw, the message it was made in, and whether a paint of the bars asked for it.
    std::string drawnIn;

    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override
    {
        const UINT outer = std::exchange(m_message, message);
        const HRESULT hr = Button::HandleMessage(window, message, wParam, lParam, result);
        m_message = outer;
        return hr;
    }

protected:
    void Render() override
    {
        ++renders;
        char draw[48] = {};
        std::snprintf(draw, sizeof(draw), " 0x%x%s", m_message,
                      Quillmark::GraphicsApiHelpers::KeptPicturesMayShow() ? " (a bar's paint)" : "");
        drawnIn += draw;
        Button::Render();
    }

private:
    UINT m_message = 0;
};

class ButtonTest : public WidgetTest {
protected:
    template <class Widget = Button>
    Made MakeButton(const wchar_t* iconFile = L"red_five_by_three.png")
    {
        Made made = Make<Widget>(20, 20, kWidth, kHeight);
        if (iconFile != nullptr) {
            made.As<IButton>()->SetImagePath(TestFile(iconFile));
        }
        return made;
    }

    // Ready once the resource thread's render target has drawn the normal background.
    static bool WaitUntilDrawn(const Made& made, int x = kEdgeX)
    {
        return PumpUntilPixel(made.handle, x, kIconY, kNormal);
    }

    static POINT ScreenPoint(HWND window, int x, int y)
    {
        POINT point{x, y};
        ClientToScreen(window, &point);
        return point;
    }
};

TEST_F(ButtonTest, EachStateShowsItsColours)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);

    struct Look {
        ButtonState state;
        uint32_t background;
        uint32_t icon;
        const wchar_t* picture;
    };
    const Look looks[] = {
        {ButtonState::Normal, kNormal, kRed, L"button_normal.png"},
        {ButtonState::Pressed, kPushIn, kRed, L"button_pressed.png"},
        {ButtonState::Selected, kSelected, kRed, L"button_selected.png"},
        {ButtonState::Disabled, kNormal, kDimmedRed, L"button_disabled.png"},
    };
    for (const Look& look : looks) {
        EXPECT_EQ(S_OK, button.As<IButton>()->SetState(look.state));
        EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, look.background))
            << "state " << static_cast<int>(look.state) << ": " << PixelText(button.handle, kEdgeX, kIconY);
        EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, look.icon, 3))
            << "state " << static_cast<int>(look.state) << ": " << PixelText(button.handle, kIconX, kIconY);
        SaveShot(button.handle, look.picture);
    }

    // Inert keeps whatever the button showed.
    EXPECT_EQ(S_OK, button.As<IButton>()->SetState(ButtonState::Selected));
    EXPECT_EQ(S_OK, button.As<IButton>()->SetState(ButtonState::Inert));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected)) << PixelText(button.handle, kEdgeX, kIconY);
    EXPECT_TRUE(ColorNear(kRed, ClientPixel(button.handle, kIconX, kIconY), 3));
    ButtonState state{};
    EXPECT_EQ(S_OK, button.As<IButton>()->GetState(&state));
    EXPECT_EQ(ButtonState::Inert, state);
}

TEST_F(ButtonTest, PressShowsThePushInColourUntilTheMouseLeaves)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    SendMessageW(button.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kIconX, kIconY));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kPushIn)) << PixelText(button.handle, kEdgeX, kIconY);
    SendMessageW(button.handle, WM_LBUTTONUP, 0, MAKELPARAM(kIconX, kIconY));
    // The release changes nothing shown.
    Settle();
    EXPECT_TRUE(ColorNear(kPushIn, ClientPixel(button.handle, kEdgeX, kIconY), 2));
    SendMessageW(button.handle, WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kNormal)) << PixelText(button.handle, kEdgeX, kIconY);
}

TEST_F(ButtonTest, HoverLightsTheBorderUnlessTheButtonIgnoresTheMouse)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    // The one-unit border straddles the window's edge; the last column shows it.
    const auto borderShown = [&] {
        const uint32_t edge = ClientPixel(button.handle, kWidth - 1, kIconY);
        return (edge & 0xFF) < 0xC0;
    };

    // The real mouse: the leave that the enter asks for comes when the cursor goes.
    const POINT inside = ScreenPoint(button.handle, kIconX, kIconY);
    SetCursorPos(inside.x, inside.y);
    EXPECT_TRUE(PumpMessagesUntil(borderShown)) << PixelText(button.handle, kWidth - 1, kIconY);
    SaveShot(button.handle, L"button_hover.png");
    SetCursorPos(5, 5);
    EXPECT_TRUE(PumpMessagesUntil([&] { return !borderShown(); })) << PixelText(button.handle, kWidth - 1, kIconY);

    for (ButtonState ignoring : {ButtonState::Disabled, ButtonState::Inert}) {
        button.As<IButton>()->SetState(ignoring);
        SetCursorPos(inside.x, inside.y);
        PumpMessagesFor(300);
        EXPECT_FALSE(borderShown()) << "state " << static_cast<int>(ignoring);
        SetCursorPos(5, 5);
        PumpMessagesFor(100);
    }
}

TEST_F(ButtonTest, BorderColourSetBeforeTheResourcesExistIsAppliedOnceTheyDo)
{
    const Made button = MakeButton();
    EXPECT_EQ(E_FAIL, button.As<IButton>()->SetBorderColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f)));
    ASSERT_TRUE(WaitUntilDrawn(button));
    button.As<IButton>()->SetBorderVisible(true);
    button.As<IButton>()->DrawClientArea();
    EXPECT_TRUE(PumpMessagesUntil([&] {
        const uint32_t edge = ClientPixel(button.handle, kWidth - 1, kIconY);
        return (edge >> 16) > 0xE0 && (edge & 0xFF) < 0xC0;
    })) << PixelText(button.handle, kWidth - 1, kIconY);
}

TEST_F(ButtonTest, ClickInsideSendsExactlyOneCommandToTheParent)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    Click(button.handle, kIconX, kIconY);
    ASSERT_EQ(1u, Commands().size());
    EXPECT_EQ(0u, Commands()[0].first);
    EXPECT_EQ(reinterpret_cast<LPARAM>(button.window.Get()), Commands()[0].second);
}

TEST_F(ButtonTest, PressInsideAndReleaseOutsideSendsNothing)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    const POINT outside[] = {{kWidth + 5, kIconY}, {kIconX, -3}, {-1, kIconY}, {kIconX, kHeight + 1}};
    for (const POINT& release : outside) {
        SendMessageW(button.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kIconX, kIconY));
        SendMessageW(button.handle, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ButtonTest, RealMouseClickSendsOneCommand)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    const POINT centre = ScreenPoint(button.handle, kIconX, kIconY);
    SetCursorPos(centre.x, centre.y);
    PumpMessagesFor(100);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(2u, SendInput(2, clicks, sizeof(INPUT)));
    EXPECT_TRUE(PumpMessagesUntil([&] { return !Commands().empty(); }));
    PumpMessagesFor(200);
    EXPECT_EQ(1u, Commands().size());
    SetCursorPos(5, 5);
}

TEST_F(ButtonTest, DisabledAndInertButtonsIgnoreClicks)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    for (ButtonState ignoring : {ButtonState::Disabled, ButtonState::Inert}) {
        button.As<IButton>()->SetState(ignoring);
        Click(button.handle, kIconX, kIconY);
        EXPECT_TRUE(Commands().empty()) << "state " << static_cast<int>(ignoring);
    }
    // Neither was the push-in colour shown.
    Settle();
    EXPECT_TRUE(ColorNear(kNormal, ClientPixel(button.handle, kEdgeX, kIconY), 2));
}

TEST_F(ButtonTest, ZoomButtonReportsPressAndReleaseAlsoWhenInert)
{
    const Made zoom = MakeButton<ZoomButton>();
    ASSERT_TRUE(WaitUntilDrawn(zoom));
    struct Case {
        ButtonState state;
        size_t reports;
    };
    for (const Case& c : {Case{ButtonState::Normal, 2}, Case{ButtonState::Inert, 2}, Case{ButtonState::Disabled, 0}}) {
        ForgetCommands();
        zoom.As<IButton>()->SetState(c.state);
        SendMessageW(zoom.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kIconX, kIconY));
        if (c.reports != 0) {
            EXPECT_TRUE(PumpUntilPixel(zoom.handle, kEdgeX, kIconY, kPushIn));
        }
        // Released far outside: the release is still reported.
        SendMessageW(zoom.handle, WM_LBUTTONUP, 0, MAKELPARAM(kWidth + 200, kHeight + 100));
        ASSERT_EQ(c.reports, Commands().size()) << "state " << static_cast<int>(c.state);
        if (c.reports != 0) {
            EXPECT_EQ(MAKEWPARAM(0, 3), Commands()[0].first);
            EXPECT_EQ(MAKEWPARAM(0, 2), Commands()[1].first);
            EXPECT_EQ(reinterpret_cast<LPARAM>(zoom.window.Get()), Commands()[1].second);
            EXPECT_TRUE(PumpUntilPixel(zoom.handle, kEdgeX, kIconY, kNormal));
        }
    }
}

TEST_F(ButtonTest, IconOfAnySizeIsStretchedToTheWindowLessTheInset)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kRed));
    const POINT icon[] = {{8, 8}, {51, 8}, {8, 31}, {51, 31}};
    for (const POINT& at : icon) {
        EXPECT_TRUE(ColorNear(kRed, ClientPixel(button.handle, at.x, at.y), 3)) << at.x << ", " << at.y;
    }
    const POINT background[] = {{3, 3}, {56, 3}, {3, 36}, {56, 36}};
    for (const POINT& at : background) {
        EXPECT_TRUE(ColorNear(kNormal, ClientPixel(button.handle, at.x, at.y), 2)) << at.x << ", " << at.y;
    }
}

TEST_F(ButtonTest, IconIdSetBeforeTheResourceThreadShowsOnceItIsDone)
{
    const Made button = MakeButton(nullptr);
    EXPECT_EQ(S_OK, button.As<IButton>()->SetIconId(IDR_GREEN_PNG));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kGreen)) << PixelText(button.handle, kIconX, kIconY);
    UINT id = 0;
    EXPECT_EQ(S_OK, button.As<IButton>()->GetIconId(&id));
    EXPECT_EQ(static_cast<UINT>(IDR_GREEN_PNG), id);

    // Set afterwards, the icon is loaded at once and shown at the next draw.
    EXPECT_EQ(S_OK, button.As<IButton>()->SetIconId(IDR_YELLOW_PNG));
    PumpMessagesFor(200);
    EXPECT_TRUE(ColorNear(kGreen, ClientPixel(button.handle, kIconX, kIconY), 3));
    InvalidateRect(button.handle, nullptr, FALSE);
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kYellow)) << PixelText(button.handle, kIconX, kIconY);
}

TEST_F(ButtonTest, ImagePathReplacesTheResourceIcon)
{
    const Made button = MakeButton(nullptr);
    button.As<IButton>()->SetIconId(IDR_GREEN_PNG);
    button.As<IButton>()->SetImagePath(TestFile(L"red_five_by_three.png"));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kRed)) << PixelText(button.handle, kIconX, kIconY);
    std::wstring path;
    EXPECT_EQ(S_OK, button.As<IButton>()->GetImagePath(&path));
    EXPECT_EQ(TestFile(L"red_five_by_three.png"), path);
}

// A button whose resources became ready draws first with a paint, after the messages posted before
// and the input: at start-up the ready messages of all the bars' buttons queue up ahead of a close
// or a click, and each of those first draws took up to seconds on a busy machine.
TEST_F(ButtonTest, TheFirstDrawComesAfterWhatWasPostedBeforeTheResourcesWereReady)
{
    const Made button = MakeButton<CountingButton>();
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    // Nothing is taken from the queue until the resource thread has posted its news to the button.
    MSG queued{};
    bool posted = false;
    for (const ULONGLONG end = GetTickCount64() + 120000; !posted && GetTickCount64() < end;) {
        posted = PeekMessageW(&queued, button.handle, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE) != FALSE;
        if (!posted) {
            Sleep(10);
        }
    }
    ASSERT_TRUE(posted) << "the button's resources were never ready";
    constexpr WPARAM kPostedAfter = 0x4242;
    ASSERT_TRUE(PostMessageW(m_hostHandle, WM_COMMAND, kPostedAfter, 0));
    std::optional<int> drawsBeforeIt;
    for (const ULONGLONG end = GetTickCount64() + 120000; !drawsBeforeIt && GetTickCount64() < end;) {
        MSG message{};
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (!Commands().empty() && Commands().back().first == kPostedAfter) {
            drawsBeforeIt = counting->renders;
        }
    }
    ASSERT_TRUE(drawsBeforeIt.has_value()) << "the posted command never came";
    EXPECT_EQ(0, *drawsBeforeIt) << "the button drew before a message posted ahead of its paint";
    EXPECT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kRed, 3)) << PixelText(button.handle, kIconX, kIconY);
}

// A bar gives a new icon and then the state the button already has, as the play button gets the
// play icon at the end of a clip: the button shows the new icon, given by path or by resource.
TEST_F(ButtonTest, ANewIconGivenWithTheStateTheButtonHasShows)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    ASSERT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kRed)) << PixelText(button.handle, kIconX, kIconY);
    IButton* const widget = button.As<IButton>().Get();
    struct Case {
        ButtonState state;
        uint32_t background;
        std::function<HRESULT()> newIcon;
        uint32_t shown;
    };
    const Case cases[] = {
        {ButtonState::Normal, kNormal, [&] { return widget->SetImagePath(TestFile(L"blue.png")); }, 0x0000FF},
        {ButtonState::Selected, kSelected, [&] { return widget->SetIconId(IDR_YELLOW_PNG); }, kYellow},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.state));
        widget->SetState(test.state);
        ASSERT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, test.background));
        ASSERT_EQ(S_OK, test.newIcon());
        EXPECT_EQ(S_OK, widget->SetState(test.state));
        EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, test.shown))
            << PixelText(button.handle, kIconX, kIconY);
    }
}

// The icon belongs to the render target; a new target loads it again, a resource icon too.
TEST_F(ButtonTest, IconComesBackWithANewRenderTarget)
{
    const Made button = MakeButton(nullptr);
    button.As<IButton>()->SetIconId(IDR_GREEN_PNG);
    ASSERT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kGreen));
    EXPECT_EQ(S_OK, button.As<IButton>()->DiscardDeviceResources());
    button.As<IButton>()->SetState(ButtonState::Selected);
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kIconX, kIconY, kGreen)) << PixelText(button.handle, kIconX, kIconY);
}

// An icon file that cannot be read leaves the button without icon; the button still draws and
// does not keep asking to be drawn again.
TEST_F(ButtonTest, UnreadableIconLeavesTheBackgroundAndNoRepaintLoop)
{
    const Made button = MakeButton<CountingButton>(L"no such icon.png");
    ASSERT_TRUE(WaitUntilDrawn(button));
    EXPECT_TRUE(ColorNear(kNormal, ClientPixel(button.handle, kIconX, kIconY), 2));
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    PumpMessagesFor(200);
    const int settled = counting->paints;
    PumpMessagesFor(500);
    EXPECT_EQ(settled, counting->paints);
}

// A failed draw outside a paint asks for one later repaint; nothing is painted from inside the
// failing call, and once drawing works again the repaints stop.
TEST_F(ButtonTest, FailedDrawAsksForALaterRepaint)
{
    const Made button = MakeButton<CountingButton>();
    ASSERT_TRUE(WaitUntilDrawn(button));
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    PumpMessagesFor(200);
    counting->paints = 0;
    counting->failDrawing = true;
    EXPECT_EQ(S_OK, button.As<IButton>()->SetState(ButtonState::Selected));
    EXPECT_EQ(E_FAIL, button.As<IButton>()->DrawClientArea());
    EXPECT_EQ(0, counting->paints);
    // Repaints that keep failing come through the queue, one after another.
    EXPECT_TRUE(PumpMessagesUntil([&] { return counting->paints >= 2; }));
    EXPECT_EQ(1, counting->deepest);

    counting->failDrawing = false;
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected));
    PumpMessagesFor(200);
    const int settled = counting->paints;
    PumpMessagesFor(400);
    EXPECT_EQ(settled, counting->paints);
}

// A state change while another thread draws (the canvas's presenter in a long paint) returns
// without waiting for that draw, and the window's thread goes on with its messages; the button
// shows the change once the other thread is done. So whether or not the pointer is dragged in
// another window (a stroke on the canvas): the window's thread has to go on reading the pointer.
TEST_F(ButtonTest, AStateChangeDoesNotWaitForAnotherThreadsDraw)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    HWND host = nullptr;
    ASSERT_EQ(S_OK, m_host->GetWindowHandle(&host));
    const HWND canvas = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 100, 40, 40, host, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, canvas);
    struct Case {
        const char* name;
        bool dragged;
        ButtonState state;
        uint32_t shown;
    };
    for (const Case& test : {Case{"the pointer dragged on another window", true, ButtonState::Selected, kSelected},
                             Case{"the pointer free", false, ButtonState::Normal, kNormal}}) {
        SCOPED_TRACE(test.name);
        if (test.dragged) {
            SetCapture(canvas);
        }
        DrawingLockHeldElsewhere drawer;
        EXPECT_TRUE(SUCCEEDED(button.As<IButton>()->SetState(test.state)));
        EXPECT_FALSE(drawer.Over()) << "the state change waited for the other thread's draw";
        // Its repaints while the other thread draws give way too.
        PumpMessagesFor(300);
        EXPECT_FALSE(drawer.Over()) << "a repaint waited for the other thread's draw";
        EXPECT_NE(test.shown, ClientPixel(button.handle, kEdgeX, kIconY));
        drawer.LetGo();
        EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, test.shown))
            << PixelText(button.handle, kEdgeX, kIconY);
        ReleaseCapture();
    }
    DestroyWindow(canvas);
}

// A button hidden and shown again, as the bars' buttons are at a change of mode, shows the picture
// it drew last when nothing asked it to draw meanwhile, and draws anew when its state changed
// while it was hidden.
TEST_F(ButtonTest, ShownAgainAButtonShowsItsKeptPictureOnlyWhenNoDrawWasAskedMeanwhile)
{
    struct Case {
        const char* name;
        bool selectedWhileHidden;
        int draws;
        uint32_t shown;
    };
    for (const Case& c : {Case{"unchanged", false, 0, kNormal}, Case{"selected while hidden", true, 1, kSelected}}) {
        SCOPED_TRACE(c.name);
        const Made button = MakeButton<CountingButton>();
        ASSERT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);
        auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
        PumpMessagesFor(100);
        ShowWindow(button.handle, SW_HIDE);
        PumpMessagesFor(100);
        if (c.selectedWhileHidden) {
            EXPECT_TRUE(SUCCEEDED(button.As<IButton>()->SetState(ButtonState::Selected)));
        }
        PumpMessagesFor(100);
        const int drawn = counting->renders;
        ShowWindow(button.handle, SW_SHOWNA);
        Quillmark::GraphicsApiHelpers::PaintMovedNow(nullptr, {button.handle});
        EXPECT_EQ(c.draws, counting->renders - drawn);
        EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, c.shown)) << PixelText(button.handle, kEdgeX, kIconY);
        EXPECT_EQ(c.draws, counting->renders - drawn);
        // The next case's button takes the same place.
        DestroyWindow(button.handle);
    }
}

// The bars' buttons moved by a resize while another thread draws (the canvas's presenter in a long
// paint) are painted at once with the picture they kept, without waiting for that draw, and once
// more after it, when the window's thread comes back for the drawing lock: neither sooner nor
// twice.
TEST_F(ButtonTest, AMovedButtonIsPaintedAtOnceAndOnceMoreAfterAnotherThreadsDrawWithoutWaitingForIt)
{
    const Made button = MakeButton<CountingButton>();
    ASSERT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    HWND host = nullptr;
    ASSERT_EQ(S_OK, m_host->GetWindowHandle(&host));
    PumpMessagesFor(100);
    DrawingLockHeldElsewhere drawer;
    const int paints = counting->paints;
    const int renders = counting->renders;
    SetWindowPos(button.handle, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    Quillmark::GraphicsApiHelpers::PaintMovedNow(host, {button.handle});
    EXPECT_FALSE(drawer.Over()) << "the paint waited for the other thread's draw";
    EXPECT_EQ(paints + 1, counting->paints);
    PumpMessagesFor(300);
    EXPECT_FALSE(drawer.Over()) << "the paint owed after the draw waited for it";
    EXPECT_EQ(paints + 1, counting->paints) << "painted again before the other thread let go";
    drawer.LetGo();
    EXPECT_TRUE(PumpMessagesUntil([&] { return counting->paints >= paints + 2; }, 10000));
    PumpMessagesFor(300);
    EXPECT_EQ(paints + 2, counting->paints);
    EXPECT_EQ(renders, counting->renders) << "a moved button drew anew rather than show its kept picture";
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kNormal)) << PixelText(button.handle, kEdgeX, kIconY);
}

// A bar painted at once, as the top bar is when a mode button's highlight moved, with no other
// thread drawing or while one draws paint step after paint step (the canvas's presenter), whose
// turn the paint waits for: a button whose state changed shows it once the paint is done, drawn
// once, and a button asked for no draw since its last shows the picture it kept of it.
TEST_F(ButtonTest, APaintNowDrawsOnlyTheButtonsAskedToDrawSinceTheirLastDraw)
{
    struct Case {
        const char* name;
        bool otherThreadDraws;
        bool selected;
        int draws;
        uint32_t shown;
    };
    const Case cases[] = {
        {"unchanged", false, false, 0, kNormal},
        {"selected", false, true, 1, kSelected},
        {"unchanged while another thread draws", true, false, 0, kNormal},
        {"selected while another thread draws", true, true, 1, kSelected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made button = MakeButton<CountingButton>();
        ASSERT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);
        auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
        PumpMessagesFor(100);
        std::atomic<bool> stop{false};
        std::promise<void> held;
        std::thread drawer;
        if (c.otherThreadDraws) {
            drawer = std::thread([&] {
                for (bool first = true; !stop; first = false) {
                    {
                        const std::lock_guard<std::recursive_mutex> drawing(
                            Quillmark::GraphicsApiHelpers::DrawingLock());
                        if (first) {
                            held.set_value();
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    }
                    Quillmark::GraphicsApiHelpers::DrawingTurn::GiveWayToAskedTurns();
                }
            });
            held.get_future().wait();
        }
        const int drawn = counting->renders;
        counting->drawnIn += " | the paint:";
        if (c.selected) {
            EXPECT_TRUE(SUCCEEDED(button.As<IButton>()->SetState(ButtonState::Selected)));
        }
        Quillmark::GraphicsApiHelpers::PaintNow(nullptr, {button.handle});
        EXPECT_EQ(c.draws, counting->renders - drawn);
        stop = true;
        if (drawer.joinable()) {
            drawer.join();
        }
        EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, c.shown)) << PixelText(button.handle, kEdgeX, kIconY);
        PumpMessagesFor(200);
        EXPECT_EQ(c.draws, counting->renders - drawn)
            << "drawn again after the paint; the draws since the case began, in the messages:" << counting->drawnIn;
        // The next case's button takes the same place.
        DestroyWindow(button.handle);
    }
}

// A mode button's bar painted while another thread holds the drawing lock and gives no turn until
// it is over, as a snapshot's readback does until Wine's device has drawn the snapshot: the paint
// does not wait for it, and the button whose state changed is drawn, once, as soon as that thread
// lets go.
TEST_F(ButtonTest, APaintNowDoesNotWaitForAHoldThatGivesNoTurnAndDrawsTheButtonOnceItEnds)
{
    const Made button = MakeButton<CountingButton>();
    ASSERT_TRUE(WaitUntilDrawn(button)) << PixelText(button.handle, kEdgeX, kIconY);
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    PumpMessagesFor(100);
    DrawingLockHeldElsewhere readBack(DrawingLockHeldElsewhere::Turns::NoneGiven);
    const int drawn = counting->renders;
    EXPECT_TRUE(SUCCEEDED(button.As<IButton>()->SetState(ButtonState::Selected)));
    Quillmark::GraphicsApiHelpers::PaintNow(nullptr, {button.handle});
    EXPECT_FALSE(readBack.Over()) << "the paint waited for the other thread's hold";
    PumpMessagesFor(300);
    EXPECT_EQ(drawn, counting->renders) << "drawn while the other thread held the drawing lock";
    readBack.LetGo();
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected)) << PixelText(button.handle, kEdgeX, kIconY);
    PumpMessagesFor(300);
    EXPECT_EQ(drawn + 1, counting->renders);
}

// A thread that draws over and over, letting go of the drawing lock only between its draws, gives
// a button waiting to draw its turn: the button shows its new state long before that thread ends.
TEST_F(ButtonTest, AThreadThatDrawsOverAndOverLetsAButtonThatWaitsDraw)
{
    const Made button = MakeButton();
    ASSERT_TRUE(WaitUntilDrawn(button));
    constexpr int kDraws = 400;
    std::atomic<int> draws{0};
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        for (; !stop && draws < kDraws; ++draws) {
            Quillmark::GraphicsApiHelpers::DrawingTurn::GiveWayToAskedTurns();
            const std::lock_guard<std::recursive_mutex> drawing(Quillmark::GraphicsApiHelpers::DrawingLock());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_TRUE(PumpMessagesUntil([&] { return draws >= 1; }));
    EXPECT_TRUE(SUCCEEDED(button.As<IButton>()->SetState(ButtonState::Selected)));
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected)) << PixelText(button.handle, kEdgeX, kIconY);
    EXPECT_LT(draws, kDraws) << "the button drew only once the other thread had stopped drawing";
    stop = true;
    drawer.join();
}

// A draw that keeps failing backs off: a second of failures paints a handful of times, not
// thousands, and writes one log line; after a draw succeeded, the next failure is logged again.
TEST_F(ButtonTest, DrawThatKeepsFailingBacksOffAndLogsOnce)
{
    const Quillmark::Testing::TemporaryFolder temp;
    const Quillmark::Testing::TemporaryFolderRedirect redirect(temp.Path());
    const auto failureLines = [&] {
        const std::string log = Quillmark::Testing::ReadFileBytes(temp.Path() + L"\\QuillmarkSoftLog.txt");
        int lines = 0;
        for (size_t at = log.find("Failed"); at != std::string::npos; at = log.find("Failed", at + 1)) {
            ++lines;
        }
        return lines;
    };
    const Made button = MakeButton<CountingButton>();
    ASSERT_TRUE(WaitUntilDrawn(button));
    auto* counting = static_cast<CountingButton*>(button.As<IButton>().Get());
    PumpMessagesFor(100);
    ASSERT_EQ(0, failureLines());

    counting->paints = 0;
    counting->failDrawing = true;
    button.As<IButton>()->SetState(ButtonState::Selected);
    // A busy machine only brings the repaints later: at most a handful in the first second,
    // and they go on coming.
    PumpMessagesFor(1000);
    EXPECT_LE(counting->paints, 30);
    EXPECT_TRUE(PumpMessagesUntil([&] { return counting->paints >= 3; }));
    EXPECT_EQ(1, failureLines());

    counting->failDrawing = false;
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kSelected));
    counting->failDrawing = true;
    button.As<IButton>()->SetState(ButtonState::Normal);
    EXPECT_TRUE(PumpMessagesUntil([&] { return failureLines() == 2; })) << failureLines();
    counting->failDrawing = false;
    EXPECT_TRUE(PumpUntilPixel(button.handle, kEdgeX, kIconY, kNormal));
}

TEST_F(ButtonTest, ColorButtonShowsTheSwatchOverBlackAndWhite)
{
    const Made swatch = MakeButton<ColorButton>(nullptr);
    // Its frame lies where other buttons show background.
    ASSERT_TRUE(WaitUntilDrawn(swatch, 0));
    EXPECT_EQ(S_OK, swatch.As<IButton>()->SetFillColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 0.5f)));
    // Half red over the black upper-left and the white lower-right triangle.
    EXPECT_TRUE(PumpUntilPixel(swatch.handle, 10, 10, 0x800000, 4)) << PixelText(swatch.handle, 10, 10);
    EXPECT_TRUE(ColorNear(0xFF8080, ClientPixel(swatch.handle, kWidth - 10, kHeight - 10), 4))
        << PixelText(swatch.handle, kWidth - 10, kHeight - 10);
    SaveShot(swatch.handle, L"color_button.png");

    // The grey frame lies 3 units outside the 6-unit inset, so between x = 2 and 3 depending on
    // how the rasterizer covers a line on a pixel edge; outside it is background.
    bool frameFound = false;
    for (int x = 2; x <= 3; ++x) {
        const uint32_t frame = ClientPixel(swatch.handle, x, kHeight / 2);
        const uint32_t level = frame & 0xFF;
        frameFound = frameFound || (level < 0xE0 && level > 0x70 && (frame >> 16) == level);
    }
    EXPECT_TRUE(frameFound) << PixelText(swatch.handle, 2, kHeight / 2) << PixelText(swatch.handle, 3, kHeight / 2);
    EXPECT_TRUE(ColorNear(kNormal, ClientPixel(swatch.handle, 0, kHeight / 2), 2));

    // An opaque colour hides both halves.
    swatch.As<IButton>()->SetFillColor(D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(PumpUntilPixel(swatch.handle, 10, 10, 0x0000FF));
    EXPECT_TRUE(ColorNear(0x0000FF, ClientPixel(swatch.handle, kWidth - 10, kHeight - 10), 2));
}

TEST_F(ButtonTest, QueryForIUnknownGivesTheButtonInterface)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, Quillmark::SharedObject<Button>::Create(&handler));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&unknown)));
    ComPtr<IButton> button;
    ASSERT_EQ(S_OK, Quillmark::QueryButtonInterface(handler.Get(), &button));
    EXPECT_EQ(static_cast<IUnknown*>(button.Get()), unknown.Get());
    ComPtr<IWindowLayoutChild> child;
    EXPECT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&child)));
    EXPECT_EQ(S_OK, child->Attach(m_hostHandler.Get()));
    EXPECT_EQ(S_OK, child->Detach());
}

} // namespace QuillmarkTest

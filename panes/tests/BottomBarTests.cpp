// The bottom bar: its controls by mode, the record and play toggles and the notifications.
#include <map>

#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "common/AppDirectory.h"
#include "panes/IWindowBar.h"
#include "panes/WindowBottomBar.h"
#include "resources/Resource.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "widgets/ISlider.h"

namespace QuillmarkTest {

using Quillmark::ButtonState;

// Drives a real bottom bar window from outside and checks what shows and what it sends. SetUp
// makes the bar and looks up its controls once, storing their handles in a map by name that the
// tests then share. A test acts on the bar in three main ways: a mode change through its
// interface, a notification sent to its window, or mouse input to a control. It then reads back
// the visible controls, the button images and the commands sent out, written as "id/argument".
// TakeCommands also empties the record, so a test calls it to discard what a preparing step sent
// before checking the next one.
class BottomBarTest : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        MakeBar<Quillmark::WindowBottomBar>(Quillmark::BottomBarIndex);
        const std::pair<const char*, const wchar_t*> tipped[] = {
            {"Setting", L"Setting"},       {"Recording", L"Record / Stop"}, {"AutoFocus", L"Auto focus"},
            {"ZoomOut", L"Zoom Out"},      {"ZoomIn", L"Zoom In"},          {"Brightness", L"Brightness"},
            {"Rotate", L"Rotate"},         {"Open", L"Open file"},          {"Play", L"Play / Pause"},
            {"PlayingSlider", L""},        {"Volume", L"Volume"},           {"AspectRatio", L"Aspect Ratio"},
            {"White", L"White board"},     {"Black", L"Black board"},
        };
        for (const auto& [name, tip] : tipped) {
            m_controls[name] = ControlWithTip(tip);
        }
        // The labels have no tip and are found by left, top, width and height. The first two share
        // the place 95, 5 and differ only in width, 80 against 60.
        m_controls["RecordingTime"] = ControlAt(95, 5, 80, 40);
        m_controls["PlayingTime"] = ControlAt(95, 5, 60, 40);
        m_controls["StopTime"] = ControlAt(465, 5, 60, 40);
        for (const Control& control : ControlsOf(m_bar)) {
            // The drop-down is known by the combo box inside it. The handle kept is that of the
            // outer control, so tests that need the combo box itself ask for the child again.
            if (GetDlgItem(control.handle, IDC_DRAWING_SIZE) != nullptr) {
                m_controls["SizeCombox"] = control.handle;
            }
        }
        // Fourteen controls with tips, three labels and the drop-down. A fatal failure here in
        // SetUp keeps the test body from running.
        ASSERT_EQ(18u, m_controls.size());
    }

    // An unknown name throws instead of adding a null handle to the map, as the map's own
    // operator[] would.
    HWND operator[](const char* name) { return m_controls.at(name); }

    // Changes the mode by a direct call on the bar's interface, whereas Notify goes through its
    // window procedure.
    void SetMode(Quillmark::UiMode mode)
    {
        Quillmark::ComPtr<IWindowBar> bar;
        ASSERT_EQ(S_OK, Quillmark::QueryWindowBarInterface(m_barHandler.Get(), &bar));
        EXPECT_EQ(S_OK, bar->SetMode(mode));
    }

    // The names of the controls that show, in the table's order.
    std::vector<std::string> Shown() const
    {
        // The map would give the names alphabetically, so this table fixes the order. The expected
        // lists below must keep to it, because they are compared as vectors.
        static const char* const order[] = {"Setting",     "Recording",     "RecordingTime", "AutoFocus", "ZoomOut",
                                            "ZoomIn",      "Brightness",    "Rotate",        "Open",      "Play",
                                            "PlayingTime", "PlayingSlider", "StopTime",      "Volume",    "AspectRatio",
                                            "SizeCombox",  "White",         "Black"};
        std::vector<std::string> shown;
        for (const char* name : order) {
            // IsWindowVisible also looks at the parents, so a control counts as shown only while
            // the bar and the windows above it are visible too.
            if (IsWindowVisible(m_controls.at(name))) {
                shown.push_back(name);
            }
        }
        return shown;
    }

    // The path of a button's current image with the application directory cut off, so that the
    // expected text does not depend on where the program lies. It needs a button whose image is
    // under that directory.
    std::wstring ImageOf(const char* name)
    {
        std::wstring path;
        if (const auto button = WidgetOf<IButton>(m_controls.at(name))) {
            button->GetImagePath(&path);
        }
        return path.substr(Quillmark::GetAppDirectory().size());
    }

    void Notify(WORD code, LPARAM lParam) const
    {
        // SendMessageW returns after the bar has handled the notification, so a test can check the
        // result on the next line. The low word marks the message as a notification, the high word
        // says which one, and lParam carries its value.
        SendMessageW(m_bar, WM_COMMAND, MAKEWPARAM(Quillmark::NotifyCommand, code), lParam);
    }
    // The text needs to live only as long as the call; NotificationsSetTheControls checks that the
    // bar keeps a copy.
    void NotifyText(WORD code, const wchar_t* text) const { Notify(code, reinterpret_cast<LPARAM>(text)); }

    std::map<std::string, HWND> m_controls;
};

// RecordingTime is absent because it shows only between the notifications that a recording has
// started and stopped.
const std::vector<std::string> kLive = {"Setting", "Recording", "AutoFocus", "ZoomOut", "ZoomIn", "Brightness",
                                        "Rotate"};
// Playback mode before a duration has arrived, or after a picture was opened.
const std::vector<std::string> kOpenOnly = {"Open"};
const std::vector<std::string> kPlayback = {"Open",     "Play",  "PlayingTime", "PlayingSlider",
                                            "StopTime", "Volume"};
const std::vector<std::string> kDrawing = {"AspectRatio", "SizeCombox", "White", "Black"};

TEST_F(BottomBarTest, EachModeShowsItsOwnControls)
{
    EXPECT_EQ(kLive, Shown());
    // The application starts in live mode: telling the bar so changes nothing.
    SetMode(Quillmark::UiModeLive);
    EXPECT_TRUE(TakeCommands().empty());

    struct Step {
        Quillmark::UiMode mode;
        std::vector<std::string> shown;
        std::vector<std::string> sent;
    };
    // Going by these steps, 109/0 goes out on a real change to live or drawing mode, whichever
    // mode came before. A change to playback sends nothing, and neither does setting the current
    // mode again. It is the same command that a second click on Play sends.
    const Step steps[] = {
        {Quillmark::UiModePlayback, kOpenOnly, {}},
        {Quillmark::UiModePlayback, kOpenOnly, {}},
        {Quillmark::UiModeDrawing, kDrawing, {"109/0"}},
        {Quillmark::UiModeDrawing, kDrawing, {}},
        {Quillmark::UiModeLive, kLive, {"109/0"}},
        {Quillmark::UiModeDrawing, kDrawing, {"109/0"}},
        {Quillmark::UiModePlayback, kOpenOnly, {}},
        {Quillmark::UiModeLive, kLive, {"109/0"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        SetMode(step.mode);
        EXPECT_EQ(step.shown, Shown());
        const std::vector<Command> sent = TakeCommands();
        EXPECT_EQ(step.sent, Describe(sent));
        for (const Command& command : sent) {
            // No control stands behind these commands, so lParam is 0; a click on a button puts
            // that button's user data there.
            EXPECT_EQ(0, command.lParam);
        }
    }
    Settle();
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"bottom_bar_live.png");
}

// The paints the window's thread is sent while the bar changes mode, to the bar or any control in
// it: none, the controls shown and hidden as one batch; once the thread reads its messages again
// the bar and each control it shows are painted.
struct PaintsSent {
    // A WH_CALLWNDPROC hook sees messages sent straight to a window procedure, before that
    // procedure runs. A WM_PAINT fetched from the queue and dispatched does not pass through it,
    // so what is counted is painting forced during the change itself.
    static LRESULT CALLBACK Count(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // lParam is read only after the code is known to be HC_ACTION; the order of the conditions
        // matters.
        if (code == HC_ACTION && (sent->message == WM_PAINT || sent->message == WM_ERASEBKGND ||
                                  sent->message == WM_NCPAINT)) {
            // IsChild accepts descendants at any depth, so the combo box inside the drop-down
            // counts as well.
            if (sent->hwnd == s_bar || IsChild(s_bar, sent->hwnd)) {
                ++s_count;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // Static because a hook procedure is given no pointer of the caller's. The bar must be set
    // before the hook is installed, and the count is put back to 0 for each mode.
    static inline HWND s_bar = nullptr;
    static inline int s_count = 0;
};

TEST_F(BottomBarTest, AChangeOfModeShowsAndHidesTheControlsWithoutAPaintEach)
{
    // Lets the painting left over from creating the bar finish, so that it is not counted against
    // the first change.
    Settle();
    PaintsSent::s_bar = m_bar;
    // The bar starts in live mode, so with this order each of the three is a real change.
    for (const Quillmark::UiMode mode : {Quillmark::UiModeDrawing, Quillmark::UiModePlayback, Quillmark::UiModeLive}) {
        SCOPED_TRACE(mode);
        PaintsSent::s_count = 0;
        // The hook covers this thread alone and needs no module handle, as the procedure is in
        // this process. It is removed right after the change, so the painting done by Settle stays
        // out of the count.
        const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, PaintsSent::Count, nullptr, GetCurrentThreadId());
        ASSERT_NE(nullptr, hook);
        SetMode(mode);
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(0, PaintsSent::s_count) << "paints sent to the bar and its controls while they were shown and hidden";
        Settle();
        RECT area{};
        // GetUpdateRect returns zero when nothing is waiting to be painted. With FALSE it does not
        // erase the background, so asking leaves the bar as it was.
        EXPECT_FALSE(GetUpdateRect(m_bar, &area, FALSE)) << "the bar was left unpainted";
    }
    TakeCommands();
}

TEST_F(BottomBarTest, VideoFileShowsThePlaybackGroupUntilAPictureIsOpened)
{
    SetMode(Quillmark::UiModePlayback);
    // The duration is what tells the bar that a video is open; before it arrives only the Open
    // button shows.
    NotifyText(Quillmark::NotifyDuration, L"00:01:05");
    EXPECT_EQ(kPlayback, Shown());
    // The volume is stated again for the new file: no settings, so the slider's 50.
    const std::vector<Command> restated = TakeCommands();
    // The inner parentheses keep the macro from splitting the braces at a comma and from
    // misreading the template type.
    ASSERT_EQ((std::vector<std::string>{"117/144"}), Describe(restated));
    EXPECT_EQ(50, restated[0].lParam);

    // A second duration while the flag is set: the same controls, the new text, the volume again.
    ShowWindow(m_controls.at("Play"), SW_HIDE);
    NotifyText(Quillmark::NotifyDuration, L"00:02:10");
    // Play was hidden by hand as a marker: had the second duration shown the group again, the
    // button would be back.
    EXPECT_FALSE(IsWindowVisible(m_controls.at("Play"))) << "the group was shown again";
    ShowWindow(m_controls.at("Play"), SW_SHOW);
    EXPECT_EQ((std::vector<std::string>{"117/144"}), Describe(TakeCommands()));

    // Shown again on every return to playback.
    SetMode(Quillmark::UiModeLive);
    // No new duration is sent here, so the bar must have remembered the open video while it was in
    // live mode.
    SetMode(Quillmark::UiModePlayback);
    EXPECT_EQ(kPlayback, Shown());
    Settle();
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"bottom_bar_playback.png");

    Notify(Quillmark::NotifyPictureOpened, 0);
    EXPECT_EQ(kOpenOnly, Shown());
    SetMode(Quillmark::UiModeDrawing);
    SetMode(Quillmark::UiModePlayback);
    // Leaving and coming back shows that the picture made the bar forget the video, and did not
    // merely hide its controls for the moment.
    EXPECT_EQ(kOpenOnly, Shown());
}

// A file opened in playback mode whose length comes once the user has gone to another mode: its
// controls stay away there and show, with the play image, on the return to playback mode.
TEST_F(BottomBarTest, AFileToldOfInAnotherModeShowsItsControlsOnlyBackInPlayback)
{
    for (const Quillmark::UiMode away : {Quillmark::UiModeLive, Quillmark::UiModeDrawing}) {
        SCOPED_TRACE(away);
        SetMode(Quillmark::UiModePlayback);
        // An open takes the controls of the file before away.
        Notify(Quillmark::NotifyPictureOpened, 0);
        SetMode(away);
        // The duration comes while the bar is in another mode: it must be remembered without
        // showing anything there.
        NotifyText(Quillmark::NotifyDuration, L"00:00:08");
        EXPECT_EQ(away == Quillmark::UiModeLive ? kLive : kDrawing, Shown());
        SetMode(Quillmark::UiModePlayback);
        EXPECT_EQ(kPlayback, Shown());
        EXPECT_EQ(L"Resources\\button_playstart.png", ImageOf("Play"));
        // Discards the restated volume and the commands of the mode changes before the next round.
        TakeCommands();
    }
}

TEST_F(BottomBarTest, LeavingPlaybackStopsAndRestoresThePlayImage)
{
    SetMode(Quillmark::UiModePlayback);
    NotifyText(Quillmark::NotifyDuration, L"00:00:30");
    TakeCommands();
    Click((*this)["Play"]);
    EXPECT_EQ((std::vector<std::string>{"108/0"}), Describe(TakeCommands()));
    // The image changes with the click itself, without waiting for NotifyPlaying. The record
    // button differs: its image waits for the notification.
    EXPECT_EQ(L"Resources\\button_playstop.png", ImageOf("Play"));
    Click((*this)["Play"]);
    EXPECT_EQ((std::vector<std::string>{"109/0"}), Describe(TakeCommands()));
    EXPECT_EQ(L"Resources\\button_playstart.png", ImageOf("Play"));

    for (const Quillmark::UiMode away : {Quillmark::UiModeLive, Quillmark::UiModeDrawing}) {
        SCOPED_TRACE(away);
        // Playback reported from outside gives the same state as a click on Play, but without a
        // command, so the 109/0 below comes from leaving the mode alone.
        Notify(Quillmark::NotifyPlaying, 0);
        EXPECT_EQ(L"Resources\\button_playstop.png", ImageOf("Play"));
        SetMode(away);
        EXPECT_EQ((std::vector<std::string>{"109/0"}), Describe(TakeCommands()));
        EXPECT_EQ(L"Resources\\button_playstart.png", ImageOf("Play"));
        SetMode(Quillmark::UiModePlayback);
    }

    // The end of the stream rewinds the time and the position.
    Notify(Quillmark::NotifyPlaying, 0);
    NotifyText(Quillmark::NotifyPlaybackTime, L"00:00:12");
    Notify(Quillmark::NotifyPlaybackPosition, 400);
    const auto position = WidgetOf<ISlider>((*this)["PlayingSlider"]);
    int value = 0;
    position->GetValue(&value);
    // Checked before the end of the stream so that the 0 read afterwards is known to be a rewind
    // and not a position that never moved.
    EXPECT_EQ(400, value);
    Notify(Quillmark::NotifyEndOfStream, 0);
    EXPECT_EQ(L"Resources\\button_playstart.png", ImageOf("Play"));
    position->GetValue(&value);
    EXPECT_EQ(0, value);
    // The stream has ended by itself, so the bar sends no stop command.
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(BottomBarTest, RecordFollowsTheCameraAndTheRecordingNotifications)
{
    const HWND record = (*this)["Recording"];
    const HWND settings = (*this)["Setting"];
    // No camera yet.
    EXPECT_EQ(ButtonState::Disabled, StateOf(record));
    Click(record);
    EXPECT_TRUE(TakeCommands().empty());
    // The value tells whether there is a camera: 1 enables the record button, 0 at the end of the
    // test disables it again.
    Notify(Quillmark::NotifyDeviceOpened, 1);
    EXPECT_EQ(ButtonState::Normal, StateOf(record));

    // A start request that no recording follows: the next click asks again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Click(record);
        const std::vector<Command> sent = TakeCommands();
        // 97/1 asks for a recording and 97/0 asks for its end. Which one a click sends follows the
        // notifications and not the clicks: without NotifyRecordingStarted the second attempt
        // sends 97/1 again.
        EXPECT_EQ((std::vector<std::string>{"97/1"}), Describe(sent));
        EXPECT_EQ(GetWindowLongPtrW(record, GWLP_USERDATA), sent.at(0).lParam);
        // The settings button is locked from the request on, before any recording is reported.
        EXPECT_EQ(ButtonState::Disabled, StateOf(settings));
        EXPECT_EQ(L"Resources\\button_recordstart.png", ImageOf("Recording"));
    }

    Notify(Quillmark::NotifyRecordingStarted, 0);
    EXPECT_EQ(L"Resources\\button_recordstop.png", ImageOf("Recording"));
    const HWND clock = (*this)["RecordingTime"];
    EXPECT_TRUE(IsWindowVisible(clock));
    // "00:00:00" in red beside the record button.
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] {
        const auto shot = Quillmark::Testing::Screenshot::OfClientArea(clock);
        int red = 0;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                const uint32_t pixel = shot.Pixel(x, y);
                // The pixel is 0xRRGGBB. Pure red, 0xFF0000, gives 255, 0 and 0 and counts; white,
                // 0xFFFFFF, does not, because its green and blue are 255.
                red += (pixel >> 16) > 200 && ((pixel >> 8) & 0xFF) < 80 && (pixel & 0xFF) < 80 ? 1 : 0;
            }
        }
        // More than 40 red pixels are asked for, so a few stray ones do not pass as text. The
        // label is photographed again until this holds or the wait ends.
        return red > 40;
    })) << "no red time";
    NotifyText(Quillmark::NotifyRecordingTime, L"00:00:07");
    Settle();
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"bottom_bar_recording.png");

    Click(record);
    EXPECT_EQ((std::vector<std::string>{"97/0"}), Describe(TakeCommands()));
    // Settings is free again with the click that asks for the end, while the record image and the
    // clock wait for NotifyRecordingStopped.
    EXPECT_EQ(ButtonState::Normal, StateOf(settings));
    // The picture changes only when the recording has stopped.
    EXPECT_EQ(L"Resources\\button_recordstop.png", ImageOf("Recording"));
    Notify(Quillmark::NotifyRecordingStopped, 0);
    EXPECT_EQ(L"Resources\\button_recordstart.png", ImageOf("Recording"));
    EXPECT_FALSE(IsWindowVisible(clock));

    Notify(Quillmark::NotifyDeviceOpened, 0);
    EXPECT_EQ(ButtonState::Disabled, StateOf(record));
    EXPECT_TRUE(TakeCommands().empty());
}

// Dragging a slider across its track, as the mouse does.
void Drag(HWND slider, std::initializer_list<int> xs)
{
    RECT client{};
    GetClientRect(slider, &client);
    const int y = client.bottom / 2;
    // The list must not be empty, as its first entry is read without a check; it is where the
    // button goes down.
    const int first = *xs.begin();
    SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first, y));
    int last = first;
    for (const int x : xs) {
        // The starting point gets no move of its own. With 100, 150 and 190 the button goes down
        // at 100, moves to 150 and 190, and is released at 190.
        if (x != first) {
            SendMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        }
        last = x;
    }
    // The release carries no MK_LBUTTON, since the button is already up when the message arrives.
    SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(last, y));
}

TEST_F(BottomBarTest, SlidersAndZoomButtonsSendTheirValues)
{
    struct Case {
        const char* name;
        Quillmark::UiMode mode;
        WORD command;
        bool valueInLParam; // else the value is the high word, lParam the slider
    };
    const Case cases[] = {
        {"Rotate", Quillmark::UiModeLive, 98, false},
        {"Brightness", Quillmark::UiModeLive, 113, false},
        {"PlayingSlider", Quillmark::UiModePlayback, 116, true},
        {"Volume", Quillmark::UiModePlayback, 117, true},
    };
    // Sent while still in live mode; the bar remembers it, so the position and volume sliders show
    // once a case switches to playback.
    NotifyText(Quillmark::NotifyDuration, L"00:01:00");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetMode(test.mode);
        // Drops the restated volume and the command of the mode change, so that what follows comes
        // from the drag alone.
        TakeCommands();
        const HWND slider = (*this)[test.name];
        RECT client{};
        GetClientRect(slider, &client);
        Drag(slider, {client.right / 2, client.right * 3 / 4, client.right - 10});
        const std::vector<Command> sent = TakeCommands();
        // At least the press, one move and the release.
        ASSERT_GE(sent.size(), 3u);
        const auto widget = WidgetOf<ISlider>(slider);
        int finalValue = 0;
        widget->GetValue(&finalValue);
        const LPARAM sender = GetWindowLongPtrW(slider, GWLP_USERDATA);
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(test.command, sent[i].id);
            if (test.valueInLParam) {
                // The phase: press, drags, release.
                const WORD phase = i == 0 ? 0 : i + 1 == sent.size() ? 1 : 2;
                // With four commands the phases run 0, 2, 2, 1: the release has the number 1 and
                // comes last.
                EXPECT_EQ(phase, sent[i].argument) << i;
            } else {
                // These sliders have their value in the high word, which leaves lParam free to
                // name the sender by its user data.
                EXPECT_EQ(sender, sent[i].lParam);
            }
        }
        const LPARAM lastValue = test.valueInLParam ? sent.back().lParam : sent.back().argument;
        // The last command must agree with the slider itself, so a receiver that follows the
        // commands ends on the value shown.
        EXPECT_EQ(finalValue, lastValue);
        const LPARAM firstValue = test.valueInLParam ? sent.front().lParam : sent.front().argument;
        // The drag runs from the middle to the right, so the value has to rise.
        EXPECT_LT(firstValue, lastValue);
    }

    SetMode(Quillmark::UiModeLive);
    TakeCommands();
    for (const auto& [name, command] : {std::pair{"ZoomOut", 114}, std::pair{"ZoomIn", 115}}) {
        Click((*this)[name]);
        const std::string id = std::to_string(command);
        // Pressed (3), then released (2).
        EXPECT_EQ((std::vector<std::string>{id + "/3", id + "/2"}), Describe(TakeCommands()));
    }
}

TEST_F(BottomBarTest, ButtonsSendTheirCommandsAndTheDropDownItsChoice)
{
    const std::pair<const char*, std::string> live[] = {{"Setting", "96/0"}, {"AutoFocus", "112/0"}};
    for (const auto& [name, sent] : live) {
        Click((*this)[name]);
        EXPECT_EQ((std::vector<std::string>{sent}), Describe(TakeCommands())) << name;
        // A click leaves these buttons as they were; neither stays pressed or disabled.
        EXPECT_EQ(ButtonState::Normal, StateOf((*this)[name]));
    }
    SetMode(Quillmark::UiModePlayback);
    Click((*this)["Open"]);
    EXPECT_EQ((std::vector<std::string>{"106/0"}), Describe(TakeCommands()));

    SetMode(Quillmark::UiModeDrawing);
    // Discards the 109/0 that entering drawing mode sends.
    TakeCommands();
    const std::pair<const char*, std::string> drawing[] = {{"White", "104/0"}, {"Black", "105/0"}};
    for (const auto& [name, sent] : drawing) {
        Click((*this)[name]);
        EXPECT_EQ((std::vector<std::string>{sent}), Describe(TakeCommands())) << name;
    }
    // The aspect-ratio icon ignores the mouse.
    EXPECT_EQ(ButtonState::Inert, StateOf((*this)["AspectRatio"]));
    Click((*this)["AspectRatio"]);
    EXPECT_TRUE(TakeCommands().empty());

    const HWND dropDown = (*this)["SizeCombox"];
    const HWND combo = GetDlgItem(dropDown, IDC_DRAWING_SIZE);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the selection without telling the parent, so the message a user's
    // choice would cause is sent by hand. It goes to the drop-down, the combo box's parent, which
    // reports the choice to the main window as 107 with the index, here 1.
    SendMessageW(dropDown, WM_COMMAND, MAKEWPARAM(IDC_DRAWING_SIZE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    const std::vector<Command> chosen = TakeCommands();
    ASSERT_EQ((std::vector<std::string>{"107/1"}), Describe(chosen));
    // The sender named is the drop-down, not the combo box inside it.
    EXPECT_EQ(GetWindowLongPtrW(dropDown, GWLP_USERDATA), chosen[0].lParam);
    Settle();
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"bottom_bar_drawing.png");
}

TEST_F(BottomBarTest, DropDownSitsCentredInTheBarsHeight)
{
    const HWND dropDown = (*this)["SizeCombox"];
    RECT comboRect{};
    GetWindowRect(GetDlgItem(dropDown, IDC_DRAWING_SIZE), &comboRect);
    const int comboHeight = comboRect.bottom - comboRect.top;
    RECT rect{};
    GetWindowRect(dropDown, &rect);
    // Turns screen coordinates into the bar's own; the rectangle is passed as two points, its top
    // left and bottom right corners.
    MapWindowPoints(nullptr, m_bar, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(50, rect.left);
    // What is centred in the bar's height of 50 is the combo box, not the drop-down's 40. A combo
    // box 23 high gives (50 - 23) * 0.5 = 13.5, cut to a top of 13.
    EXPECT_EQ(static_cast<int>((50.0f - static_cast<float>(comboHeight)) * 0.5f), rect.top);
    EXPECT_EQ(100, rect.right - rect.left);
    EXPECT_EQ(40, rect.bottom - rect.top);
    // The combo box is as wide as the drop-down; its height, the field's and the list's
    // together, is four times the drop-down's.
    EXPECT_EQ(100, comboRect.right - comboRect.left);
    RECT list{};
    SendMessageW(GetDlgItem(dropDown, IDC_DRAWING_SIZE), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    // Four times 40 is 160, so a combo box 23 high leaves 137 for its list.
    EXPECT_EQ(160, comboHeight + (list.bottom - list.top));
}

TEST_F(BottomBarTest, NotificationsSetTheControls)
{
    SetMode(Quillmark::UiModePlayback);
    NotifyText(Quillmark::NotifyDuration, L"01:02:03");
    Notify(Quillmark::NotifyBrightness, 70);
    NotifyText(Quillmark::NotifyVideoHeight, L"720p");
    TakeCommands();
    int brightness = 0;
    WidgetOf<ISlider>((*this)["Brightness"])->GetValue(&brightness);
    // Brightness belongs to live mode, yet the hidden slider takes the value while the bar is in
    // playback.
    EXPECT_EQ(70, brightness);

    // The texts are the bar's own copies: the sender's buffer may change afterwards.
    wchar_t sent[] = L"00:00:42";
    NotifyText(Quillmark::NotifyPlaybackTime, sent);
    // Turns the sender's text into 00:00:92 before the bar has repainted; a bar that kept the
    // pointer would draw that.
    sent[6] = L'9';
    // Codes that are not the bar's change nothing and send nothing.
    for (const WORD code : {5, 6, 17, 19, 200}) {
        Notify(code, 0);
    }
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(kPlayback, Shown());
    Settle();
    const auto shot = Quillmark::Testing::Screenshot::OfClientArea(m_bar);
    EXPECT_EQ(S_OK, shot.SavePng(L"bottom_bar_notified.png"));
}

// The recording clock counts whole seconds in the label; only a test starts it.
TEST_F(BottomBarTest, RecordingClockCountsSecondsInTheLabel)
{
    // The clock is started through the concrete class, not by a notification. The cast relies on
    // SetUp having made a WindowBottomBar.
    auto* bar = static_cast<Quillmark::WindowBottomBar*>(m_barHandler.Get());
    const HWND clock = (*this)["RecordingTime"];
    // Brings the label into view, so that there is something to photograph.
    Notify(Quillmark::NotifyRecordingStarted, 0);
    ASSERT_EQ(S_OK, bar->StartRecordingClock());
    PumpTicks(2);
    bar->StopRecordingClock();
    Settle();
    // Taken once the clock has stopped, as the reference that the notified times are compared
    // with.
    const auto counted = Quillmark::Testing::Screenshot::OfClientArea(clock);
    // The same label showing the time as a notification gives it.
    const auto shows = [&](const wchar_t* time) {
        NotifyText(Quillmark::NotifyRecordingTime, time);
        Settle();
        const auto shot = Quillmark::Testing::Screenshot::OfClientArea(clock);
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                // The same label is photographed both times, so the two pictures have the same
                // size and can be compared pixel by pixel; one difference is enough to tell the
                // times apart.
                if (shot.Pixel(x, y) != counted.Pixel(x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    // The wrong time goes first, which proves that the comparison can tell two times apart and
    // that the match with 00:00:02 means something.
    EXPECT_FALSE(shows(L"00:00:03"));
    EXPECT_TRUE(shows(L"00:00:02"));
    // Stopped: no further tick changes it.
    Quillmark::Testing::PumpMessagesFor(1200);
    EXPECT_TRUE(shows(L"00:00:02"));
    // Counting changes the label only; the main window is sent nothing.
    EXPECT_TRUE(TakeCommands().empty());
}

} // namespace QuillmarkTest

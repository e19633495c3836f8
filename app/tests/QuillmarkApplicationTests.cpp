/*
 * Drives the real application object by sending Windows messages to its main window and checks
 * what reaches the child panes. Recording doubles stand in for the bars and the preview, and write
 * each call or WM_COMMAND they get into one shared journal. The fixture builds the application,
 * hands that journal and a settable confirmation answer to the doubles by pointer, and clears the
 * journal before each command, so a test compares the whole list of effects and their order. A
 * second fixture sends power and session messages and reads a relayout counter instead of the
 * journal.
 */
#include <cstdio>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "app/ChildWindowTable.h"
#include "app/QuillmarkApplication.h"
#include "app/QuillmarkLayout.h"
#include "panes/IWindowBar.h"
#include "panes/IWindowPreview.h"
#include "testing/MessagePump.h"
#include "testing/WatchedWindow.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::ChildWindowTable;
using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;
using Quillmark::UiMode;
using Quillmark::WindowApiHelpers::WindowMessageHandler;

// What the doubles were asked, in order: "<receiver>.<operation> <arguments>".
using Journal = std::vector<std::string>;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The low word is the command id and the high word its argument. Command 32 sent with argument 7
// and lParam 0x5A5A reads "32/7 23130". lParam is printed signed, so an expected text built from a
// pointer has to be converted from LPARAM as well.
std::string CommandText(WPARAM wParam, LPARAM lParam)
{
    return std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)) + " " +
           std::to_string(static_cast<long long>(lParam));
}

// A pane's handler that notes every WM_COMMAND its window receives.
class RecordingPane : public WindowMessageHandler {
public:
    // The journal is borrowed, not owned, and has to outlive the pane.
    RecordingPane(Journal* journal, const char* name) : m_journal(journal), m_name(name) {}

    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        Note("WM_COMMAND " + CommandText(wParam, lParam));
        return S_OK;
    }

protected:
    void Note(const std::string& text) { m_journal->push_back(m_name + "." + text); }

private:
    Journal* m_journal;
    std::string m_name;
};

// The top, bottom-right and right bars: nothing but commands.
class RecordingBar : public RecordingPane {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;
    using RecordingPane::RecordingPane;
};

// The bottom and left bars, which also follow the mode.
class RecordingModeBar : public IWindowBar, public RecordingPane {
public:
    using Interfaces = InterfaceList<IWindowBar, IWindowMessageHandler>;
    using RecordingPane::RecordingPane;

    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override
    {
        Note("SetMode " + std::to_string(mode));
        return S_OK;
    }
};

// Notes direct calls on the pane interface as well as plain WM_COMMAND messages. The two look
// different in the journal ("preview.SetZoom 1" against "preview.WM_COMMAND ..."), so a test can
// tell whether the router translated a command or sent it on.
class RecordingPreview : public IWindowPreview, public RecordingPane {
public:
    using Interfaces = InterfaceList<IWindowPreview, IWindowMessageHandler>;
    RecordingPreview(Journal* journal, const HRESULT* confirmAnswer)
        : RecordingPane(journal, "preview"), m_confirmAnswer(confirmAnswer)
    {
    }

    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override { return Noted("ShowSettingsDialog"); }
    HRESULT STDMETHODCALLTYPE StartRecording() override { return Noted("StartRecording"); }
    HRESULT STDMETHODCALLTYPE StopRecording() override { return Noted("StopRecording"); }
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override { return Noted("SetRotation " + Number(degrees)); }
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override { return Noted("SetZoom " + Number(factor)); }
    // The address is noted, not the colour, which lets a test check that the router hands over the
    // very pointer it got in lParam. It is printed unsigned, as the expected text in the test is.
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override
    {
        return Noted("SetFillColor " + std::to_string(reinterpret_cast<uintptr_t>(color)));
    }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override
    {
        return Noted("SetLineColor " + std::to_string(reinterpret_cast<uintptr_t>(color)));
    }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override { return Noted("SetStrokeWidth " + Number(width)); }
    HRESULT STDMETHODCALLTYPE ConfirmStop(int reserved) override
    {
        // The failure from Noted is dropped here, because this is the one answer the router acts
        // on. It is read through the pointer at each call, so a test can change it after the
        // application has been built.
        Noted("ConfirmStop " + std::to_string(reserved));
        return *m_confirmAnswer;
    }
    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override { return Noted("SetMode " + std::to_string(mode)); }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool freeze) override
    {
        return Noted(freeze ? "SetFreeze true" : "SetFreeze false");
    }
    HRESULT STDMETHODCALLTYPE OnMainWindowMoved() override { return Noted("OnMainWindowMoved"); }
    HRESULT STDMETHODCALLTYPE StartPreview() override { return Noted("StartPreview"); }

private:
    // Answers of the pane are never the router's result, so every double answers a failure.
    HRESULT Noted(const std::string& text)
    {
        Note(text);
        return E_FAIL;
    }

    // Points into the fixture, which must outlive the pane.
    const HRESULT* m_confirmAnswer;
};

// Counts the relayouts that the application asks for.
class CountingLayout : public Quillmark::QuillmarkLayout {
public:
    HRESULT STDMETHODCALLTYPE UpdateLayout() override
    {
        // Counted before the real layout runs, so a relayout that fails is counted too.
        ++updates;
        return QuillmarkLayout::UpdateLayout();
    }
    int updates = 0;
};

// The real application object with recording doubles in place of the six panes: only the
// main window is made by the framework, the children through CreateChildWindow.
class TestApplication : public Quillmark::QuillmarkApplication {
public:
    TestApplication(Journal* journal, const HRESULT* confirmAnswer)
        : m_journal(journal), m_confirmAnswer(confirmAnswer)
    {
    }

    // Calls WindowApplication::Initialize by its qualified name, so no override of it in
    // QuillmarkApplication runs and this method makes the children itself. hr carries the first
    // failure through to the end: each later step is skipped once it is set, and the caller gets
    // that failure.
    HRESULT STDMETHODCALLTYPE Initialize() override
    {
        HRESULT hr = WindowApplication::Initialize();
        ComPtr<IWindowMessageHandler> handler;
        // The first argument is a null pointer used only for its type, which picks the double to
        // create. It is never dereferenced. The window goes into the application's own member,
        // where the inherited routing code finds it.
        const auto createBar = [&](auto* type, const char* name, ComPtr<IWindow>& window, Quillmark::ChildWindowIndex i) {
            using Bar = std::remove_pointer_t<decltype(type)>;
            if (SUCCEEDED(hr)) {
                hr = SharedObject<Bar>::Create(&handler, m_journal, name);
            }
            if (SUCCEEDED(hr)) {
                hr = CreateChildWindow(&window, handler.Get(), ChildWindowTable[i]);
            }
        };
        createBar(static_cast<RecordingBar*>(nullptr), "top", m_topBarWindow, Quillmark::TopBarIndex);
        createBar(static_cast<RecordingModeBar*>(nullptr), "bottom", m_bottomBarWindow, Quillmark::BottomBarIndex);
        createBar(static_cast<RecordingBar*>(nullptr), "bottomRight", m_bottomRightBarWindow,
                  Quillmark::BottomRightBarIndex);
        createBar(static_cast<RecordingModeBar*>(nullptr), "left", m_leftBarWindow, Quillmark::LeftBarIndex);
        createBar(static_cast<RecordingBar*>(nullptr), "right", m_rightBarWindow, Quillmark::RightBarIndex);
        if (SUCCEEDED(hr)) {
            // Kept in a member, unlike the bars' handlers, so that the pane's interface can be
            // called directly and not only through its window.
            hr = SharedObject<RecordingPreview>::Create(&m_previewHandler, m_journal, m_confirmAnswer);
        }
        if (SUCCEEDED(hr)) {
            hr = CreateChildWindow(&m_previewWindow, m_previewHandler.Get(), ChildWindowTable[Quillmark::PreviewIndex]);
        }
        if (SUCCEEDED(hr)) {
            hr = SharedObject<CountingLayout>::Create(&m_layout);
        }
        if (SUCCEEDED(hr)) {
            // The results of these calls and the returned index are ignored, so a layout that
            // refuses a child does not make Initialize fail.
            m_layout->SetMainWindow(m_mainWindow.Get());
            for (IWindow* child : ChildWindows()) {
                unsigned int index = 0;
                m_layout->InsertChildWindow(child, &index);
            }
        }
        return hr;
    }

    // The downcast holds only because Initialize stored a CountingLayout in m_layout. Call it only
    // after Initialize has succeeded.
    int Relayouts() const { return static_cast<CountingLayout*>(m_layout.Get())->updates; }
    // Relies on ChildWindows() listing the windows in the order of ChildWindowIndex.
    IWindow* Child(Quillmark::ChildWindowIndex index) const { return ChildWindows()[index]; }

private:
    Journal* m_journal;
    const HRESULT* m_confirmAnswer;
};

class RouterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and the test body is not run. TearDown still is, with m_main
        // null, which IsWindow reports as no window.
        ASSERT_EQ(S_OK, SharedObject<TestApplication>::Create(&m_application, &m_journal, &m_confirmAnswer));
        ComPtr<IWindow> mainWindow;
        m_application->GetMainWindow(&mainWindow);
        mainWindow->GetWindowHandle(&m_main);
        // Drops whatever the panes noted while the windows were being created.
        m_journal.clear();
    }

    void TearDown() override
    {
        // The snapshot test destroys the main window itself, so it may already be gone.
        if (IsWindow(m_main)) {
            DestroyWindow(m_main);
        }
    }

    TestApplication* Application() const { return static_cast<TestApplication*>(m_application.Get()); }

    // The command as a bar sends it, and the message result the bar reads.
    LRESULT Send(unsigned short command, unsigned short argument, LPARAM lParam = 0x5A5A)
    {
        // After each call the journal holds only what this command caused. The default lParam
        // 0x5A5A appears there as 23130.
        m_journal.clear();
        return SendMessageW(m_main, WM_COMMAND, MAKEWPARAM(command, argument), lParam);
    }

    // The application deletes its working folder in the temporary folder when its window goes.
    Quillmark::Testing::TemporaryFolder m_temporary;
    // Member order matters from here on. The redirect needs the path of m_temporary, and since
    // members are destroyed in reverse, the application goes first, while the journal, the
    // confirmation answer and the redirected folder it uses still exist.
    Quillmark::Testing::TemporaryFolderRedirect m_redirect{m_temporary.Path()};
    Journal m_journal;
    HRESULT m_confirmAnswer = S_OK;
    ComPtr<IWindowApplication> m_application;
    HWND m_main = nullptr;
};

// Every identifier from 0 to 200 and the large ones: sent on unchanged to the preview window,
// handled by its own rule (checked below), or dropped.
TEST_F(RouterTest, EveryCommandIdReachesItsReceiverOrNobody)
{
    const std::set<unsigned short> sentOn = {32,  33,  35,  36,  39,  40,  41,  64,  65,  66,  67,  68,  69,  70,
                                             71,  72,  73,  74,  75,  104, 105, 106, 107, 108, 109, 112, 113, 114,
                                             115, 116, 117};
    // These ids are skipped in the loop below because they change an argument, call the pane's
    // interface, are posted, pick a bar or change the mode.
    const std::set<unsigned short> ownRule = {0, 1, 2, 34, 37, 96, 97, 98, 99, 100, 101, 102, 103, 144};
    std::vector<unsigned short> commands;
    for (unsigned short command = 0; command <= 200; ++command) {
        commands.push_back(command);
    }
    for (unsigned short command : {1000, 32771, 32772, 32773, 65535}) {
        commands.push_back(command);
    }
    for (unsigned short command : commands) {
        SCOPED_TRACE(testing::Message() << "command " << command);
        if (ownRule.count(command) != 0) {
            continue;
        }
        // The result is 0 for dropped commands too, so only the journal tells them from those sent
        // on.
        EXPECT_EQ(0, Send(command, 7));
        if (sentOn.count(command) != 0) {
            EXPECT_EQ(Journal{"preview.WM_COMMAND " + std::to_string(command) + "/7 23130"}, m_journal);
        } else {
            EXPECT_EQ(Journal{}, m_journal);
        }
    }
}

// Each row gives a command, its argument, lParam and the full journal expected. Rotation arrives
// shifted by 180, so 90 becomes -90 and 270 becomes 90. Zoom arrives in percent, so 250 becomes
// 2.5. Command 102 loses its argument: 9 goes out as 0, while lParam 77 is kept. Arguments without
// a meaning, such as 3 for command 37 or 2 for 97, cause no call. The result stays 0 although the
// double answers E_FAIL.
TEST_F(RouterTest, CommandsWithArgumentsCallThePreviewPane)
{
    // A local is enough, because SendMessageW returns only after the command has been handled.
    D2D1_COLOR_F color{0.1f, 0.2f, 0.3f, 0.4f};
    const LPARAM colorAddress = reinterpret_cast<LPARAM>(&color);
    const std::string colorText = std::to_string(static_cast<uintptr_t>(colorAddress));
    const struct {
        unsigned short command;
        unsigned short argument;
        LPARAM lParam;
        Journal expected;
    } cases[] = {
        {37, 4, 0, {"preview.SetFreeze true"}},
        {37, 2, 0, {"preview.SetFreeze false"}},
        {37, 3, 0, {}},
        {37, 0, 0, {}},
        {96, 0, 0, {"preview.ShowSettingsDialog"}},
        {97, 1, 0, {"preview.StartRecording"}},
        {97, 0, 0, {"preview.StopRecording"}},
        {97, 2, 0, {}},
        {98, 90, 0, {"preview.SetRotation -90"}},
        {98, 270, 0, {"preview.SetRotation 90"}},
        {98, 180, 0, {"preview.SetRotation 0"}},
        {99, 250, 0, {"preview.SetZoom 2.5"}},
        {99, 100, 0, {"preview.SetZoom 1"}},
        {100, 0, colorAddress, {"preview.SetLineColor " + colorText}},
        {101, 0, colorAddress, {"preview.SetFillColor " + colorText}},
        {102, 0, 77, {"preview.WM_COMMAND 102/0 77"}},
        {102, 9, 77, {"preview.WM_COMMAND 102/0 77"}},
        {103, 12, 0, {"preview.SetStrokeWidth 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " argument " << c.argument);
        EXPECT_EQ(0, Send(c.command, c.argument, c.lParam));
        EXPECT_EQ(c.expected, m_journal);
    }
}

// The snapshot is posted: it reaches the pane only after the router has returned, with the
// button's window held until the pane has handled it, even when the button let go meanwhile,
// and let go when the pane's window went before the message reached it.
TEST_F(RouterTest, SnapshotIsPostedWithTheButtonHeld)
{
    // The pass that destroys the main window has to come last, since nothing can be sent to it
    // afterwards.
    for (bool paneGoesFirst : {false, true}) {
        SCOPED_TRACE(paneGoesFirst ? "pane destroyed first" : "delivered");
        bool gone = false;
        ComPtr<IWindow> button;
        ASSERT_EQ(S_OK, SharedObject<Quillmark::Testing::WatchedWindow>::Create(&button, &gone));
        const LPARAM lParam = reinterpret_cast<LPARAM>(button.Get());
        EXPECT_EQ(0, Send(34, 0, lParam));
        // Still empty after the send has returned, which shows that the pane was not called
        // synchronously.
        EXPECT_EQ(Journal{}, m_journal);
        // Gives up the test's own reference. If gone is still false after this, something on the
        // sending side holds the button. From here lParam serves only as a number to compare.
        button = nullptr;
        EXPECT_FALSE(gone);
        if (paneGoesFirst) {
            // Destroying the main window destroys its children as well, the preview pane among
            // them. No messages are pumped before the check, so the button must be let go during
            // the destruction itself.
            DestroyWindow(m_main);
            EXPECT_TRUE(gone);
            break;
        }
        EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return !m_journal.empty(); }));
        EXPECT_EQ(Journal{"preview.WM_COMMAND 34/0 " + std::to_string(lParam)}, m_journal);
        EXPECT_TRUE(gone);
    }
}

TEST_F(RouterTest, NotificationsReachTheBarThatShowsThem)
{
    // Indexed by the notification code in the high word, 0 to 20. A null entry (5, 19 and 20)
    // means that no bar gets it. Code 6, for example, must give "top.WM_COMMAND 144/6 4242" and
    // nothing else.
    const char* receivers[] = {"left",   "left",   "right",  "right",  "bottom", nullptr,  "top",
                               "bottom", "bottom", "bottom", "bottom", "bottom", "bottom", "bottom",
                               "bottom", "bottom", "bottom", "left",   "bottom", nullptr,  nullptr};
    for (unsigned short code = 0; code < std::size(receivers); ++code) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        EXPECT_EQ(0, Send(144, code, 4242));
        if (receivers[code] == nullptr) {
            EXPECT_EQ(Journal{}, m_journal);
        } else {
            EXPECT_EQ(Journal{std::string(receivers[code]) + ".WM_COMMAND 144/" + std::to_string(code) + " 4242"},
                      m_journal);
        }
    }
    // The largest code a 16-bit argument can hold, far past the end of the table, must be dropped
    // as well.
    EXPECT_EQ(0, Send(144, 65535));
    EXPECT_EQ(Journal{}, m_journal);
}

TEST_F(RouterTest, ModeChangeAsksThePaneBeforeLeavingLiveMode)
{
    // S_FALSE is a success code, so SUCCEEDED would accept it. The refusal expected here requires
    // the router to let the change through on S_OK alone. The message result 1 tells the bar that
    // the mode did not change.
    m_confirmAnswer = S_FALSE;
    EXPECT_EQ(1, Send(1, 4));
    EXPECT_EQ(Journal{"preview.ConfirmStop 1"}, m_journal);
    EXPECT_EQ(1, Send(2, 4));
    EXPECT_EQ(Journal{"preview.ConfirmStop 1"}, m_journal);

    // Live mode is never refused and never asked for.
    EXPECT_EQ(0, Send(0, 4));
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces. The order is part of the check: left bar, bottom
    // bar, then preview.
    EXPECT_EQ((Journal{"left.SetMode 0", "bottom.SetMode 0", "preview.SetMode 0"}), m_journal);

    m_confirmAnswer = S_OK;
    EXPECT_EQ(0, Send(1, 4));
    EXPECT_EQ((Journal{"preview.ConfirmStop 1", "left.SetMode 1", "bottom.SetMode 1", "preview.SetMode 1"}),
              m_journal);
    // Mode 1 is already set at this point and the pane is asked again, so the question goes with
    // the requested mode and not only with leaving mode 0.
    EXPECT_EQ(0, Send(2, 4));
    EXPECT_EQ((Journal{"preview.ConfirmStop 1", "left.SetMode 2", "bottom.SetMode 2", "preview.SetMode 2"}),
              m_journal);

    // A pane that cannot answer does not let the mode change either.
    m_confirmAnswer = E_FAIL;
    EXPECT_EQ(1, Send(1, 4));
    EXPECT_EQ(Journal{"preview.ConfirmStop 1"}, m_journal);
}

TEST_F(RouterTest, ChildrenAreCreatedAtTheirTableRectangles)
{
    // The virtual display is 1280 x 1024, so the screen scale is 1.
    for (unsigned int i = 0; i < Quillmark::ChildWindowCount; ++i) {
        SCOPED_TRACE(testing::Message() << "child " << i);
        HWND child = nullptr;
        Application()->Child(static_cast<Quillmark::ChildWindowIndex>(i))->GetWindowHandle(&child);
        EXPECT_EQ(m_main, GetParent(child));
        // Only the four bits named below are compared, so a child may carry further styles.
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        EXPECT_EQ(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                  style & (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        RECT rect{};
        GetWindowRect(child, &rect);
        // GetWindowRect answers in screen coordinates while the table is relative to the main
        // window's client area. A RECT is mapped as two points, its top-left and bottom-right
        // corners.
        MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(ChildWindowTable[i].x, rect.left);
        EXPECT_EQ(ChildWindowTable[i].y, rect.top);
        EXPECT_EQ(ChildWindowTable[i].width, rect.right - rect.left);
        EXPECT_EQ(ChildWindowTable[i].height, rect.bottom - rect.top);
    }
}

TEST_F(RouterTest, MainWindowKeepsItsDesignSizeAtLeast)
{
    // Asks for less than the minimum in both directions. The size is read back right after the
    // call, so the limit has to be applied while SetWindowPos runs. 1000 x 600 is the outer size,
    // frame included.
    SetWindowPos(m_main, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect{};
    GetWindowRect(m_main, &rect);
    EXPECT_EQ(1000, rect.right - rect.left);
    EXPECT_EQ(600, rect.bottom - rect.top);
}

// A moved main window puts the preview pane back in its place and tells it.
TEST_F(RouterTest, MovingTheMainWindowRestoresThePreviewPosition)
{
    HWND preview = nullptr;
    Application()->Child(Quillmark::PreviewIndex)->GetWindowHandle(&preview);
    // Puts the pane at a wrong place first, so that finding it at 50, 50 later proves it was moved
    // back. The journal is cleared afterwards to leave out anything this move caused.
    SetWindowPos(preview, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_journal.clear();
    SetWindowPos(m_main, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Journal{"preview.OnMainWindowMoved"}, m_journal);
    RECT rect{};
    GetWindowRect(preview, &rect);
    MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(50, rect.left);
    EXPECT_EQ(50, rect.top);
}

class DisplayStateTest : public RouterTest {
protected:
    // A power-setting change as the system sends it.
    LRESULT SendDisplayState(const GUID& setting, BYTE state)
    {
        // POWERBROADCAST_SETTING declares a single data byte, and rest leaves room for the other
        // three of the DWORD announced in DataLength. Windows is little-endian, so the state
        // belongs in the first byte.
        struct {
            POWERBROADCAST_SETTING header;
            BYTE rest[3];
        } record{};
        record.header.PowerSetting = setting;
        record.header.DataLength = sizeof(DWORD);
        record.header.Data[0] = state;
        // The record lives on the stack, which is enough because the message is sent and not
        // posted.
        return SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&record));
    }

    static constexpr GUID kDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
    static constexpr GUID kOtherSetting = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
};

// A relayout is due only when the state goes from off (0) to something else. The sequence 0, 1, 2,
// 1 therefore gives one, and the following 0, 3, 1 gives one more. Counts are taken relative to
// the start, as building the application may already have caused some.
TEST_F(DisplayStateTest, DisplayComingBackOnRelaysOutOnce)
{
    const int before = Application()->Relayouts();
    SendDisplayState(kDisplayState, 0);
    EXPECT_EQ(before, Application()->Relayouts());
    SendDisplayState(kDisplayState, 1);
    EXPECT_EQ(before + 1, Application()->Relayouts());
    // Dimmed after on, and on after dimmed: the display was never off.
    SendDisplayState(kDisplayState, 2);
    SendDisplayState(kDisplayState, 1);
    EXPECT_EQ(before + 1, Application()->Relayouts());
    // An unknown state counts as not off.
    SendDisplayState(kDisplayState, 0);
    SendDisplayState(kDisplayState, 3);
    SendDisplayState(kDisplayState, 1);
    EXPECT_EQ(before + 2, Application()->Relayouts());
}

TEST_F(DisplayStateTest, OtherPowerMessagesChangeNothing)
{
    const int before = Application()->Relayouts();
    // Switching the display off first makes the test sensitive: a foreign message wrongly taken
    // for "on" would cause a relayout and show in the count.
    SendDisplayState(kDisplayState, 0);
    EXPECT_EQ(0, SendDisplayState(kOtherSetting, 1));
    EXPECT_EQ(before, Application()->Relayouts());
    // Other power events carry flags in lParam, not a record.
    EXPECT_EQ(0, SendMessageW(m_main, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 1));
    // The right event with no record at all. The null lParam must be checked before the record is
    // read.
    EXPECT_EQ(0, SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0));
    EXPECT_EQ(before, Application()->Relayouts());
    // The display is still off for the application: coming on relays out.
    SendDisplayState(kDisplayState, 1);
    EXPECT_EQ(before + 1, Application()->Relayouts());
}

// No display state is sent here, so the relayout comes from the unlock alone. Locking must not
// cause one.
TEST_F(DisplayStateTest, SessionUnlockRelaysOut)
{
    const int before = Application()->Relayouts();
    SendMessageW(m_main, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
    EXPECT_EQ(before, Application()->Relayouts());
    SendMessageW(m_main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_EQ(before + 1, Application()->Relayouts());
}

} // namespace QuillmarkTest

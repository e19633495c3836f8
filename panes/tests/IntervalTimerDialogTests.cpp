// The interval timer on the pane's real window: opening at the sent point, the display, the
// edits and spins with their limits, the series driven by the dialog's ticks, closing, and what
// the procedure does without the pane.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/RunningUnderWine.h"
#include "panes/IntervalTimerDialog.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {
namespace {

using Probe = Quillmark::WindowPreviewProbe;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;

class IntervalTimerDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        Quillmark::LoadLocalization(0x0409);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        capture.devices.SetCameras({FakeCamera{L"Cam A", L"a", {L"MJPG,1920 x 1080"}, 0}});
        windows.emplace(capture);
        windows->Create();
    }

    // The self-timer command as the left bar sends it; the dialog the pane then holds.
    HWND Open(POINT at)
    {
        windows->Send(WM_COMMAND, Quillmark::CmdSelfTimer, reinterpret_cast<LPARAM>(&at));
        return Probe::TimerDialog(windows->Pane());
    }
    // The seconds the series has run and how many snapshots the canvas has taken.
    size_t Snapshots() const { return capture.journal.With("live.SaveSnapshot").size(); }
    void Tick(HWND dialog) { SendMessageW(dialog, WM_TIMER, 0, 0); }
    static void Type(HWND dialog, int edit, const wchar_t* text) { SetDlgItemTextW(dialog, edit, text); }
    static void Spin(HWND dialog, int spin, int code)
    {
        SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, spin)));
    }
    static void Run(HWND dialog) { Quillmark::Testing::ClickButton(dialog, IDC_RUN); }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    // The display: required time, shots, time left, progress.
    struct Display {
        std::wstring required;
        std::wstring shots;
        std::wstring left;
        int percent;
        bool operator==(const Display&) const = default;
    };
    static Display Shown(HWND dialog)
    {
        return {ControlText(dialog, IDC_REQUIRED_TIME), ControlText(dialog, IDC_SHOTS_TAKEN),
                ControlText(dialog, IDC_TIME_LEFT),
                static_cast<int>(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0))};
    }

    // Sends WM_CLOSE with the driver answering a question, if one shows; the question asked.
    std::wstring Close(HWND dialog, int answer)
    {
        std::wstring question;
        DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
            if (const HWND asked = self.WaitForDialog(L"")) {
                question = ControlText(asked, -1);
                Quillmark::Testing::ClickButton(asked, answer);
            }
        }, {dialog});
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        driver.Finish();
        EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
        return question;
    }

    Quillmark::Testing::SettingsKeySnapshot settings;
    FakeCapture capture;
    std::optional<PreviewWindows> windows;
};

TEST_F(IntervalTimerDialogTest, OpensOnceAtTheSentPointWithTheDefaultSeries)
{
    const HWND dialog = Open({210, 140});
    ASSERT_NE(nullptr, dialog);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(210, rect.left);
    EXPECT_EQ(140, rect.top);
    // A popup belongs to the top-level window of the parent it was given.
    EXPECT_EQ(windows->MainWindow(), GetWindow(dialog, GW_OWNER));
    EXPECT_EQ(L"Interval Timer", Quillmark::Testing::WindowText(dialog));
    const std::pair<int, std::wstring> texts[] = {
        {IDC_INTERVAL_LABEL, L"Interval Time"}, {IDC_HOURS_LABEL, L"hours"},  {IDC_MINUTES_LABEL, L"minutes"},
        {IDC_SECONDS_LABEL, L"seconds"},        {IDC_COUNT_LABEL, L"Total Count"}, {IDC_REQUIRED_LABEL, L"Required Time"},
        {IDC_PROGRESS_LABEL, L"Progress"},      {IDC_RUN, L"Run"},        {IDC_HOURS, L"00"},
        {IDC_MINUTES, L"00"},                   {IDC_SECONDS, L"06"},     {IDC_COUNT, L"0010"},
    };
    for (const auto& [id, text] : texts) {
        EXPECT_EQ(text, ControlText(dialog, id)) << id;
    }
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"0/10", L"-00:01:00", 0}), Shown(dialog));
    EXPECT_TRUE(Enabled(dialog, IDC_RUN));
    Quillmark::Testing::PaintNow(dialog);
    Quillmark::Testing::Screenshot::OfWindow(dialog).SavePng(L"interval_timer.png");

    // A second command neither adds a dialog nor moves this one.
    EXPECT_EQ(dialog, Open({20, 30}));
    EXPECT_EQ(1u, Quillmark::Testing::VisibleDialogsOfThread(GetCurrentThreadId()).size());
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(210, rect.left);
    EXPECT_EQ(140, rect.top);
}

// Whether the first window lies above the second among the top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND window = GetWindow(lower, GW_HWNDPREV); window != nullptr; window = GetWindow(window, GW_HWNDPREV)) {
        if (window == upper) {
            return true;
        }
    }
    return false;
}

// A measurement of what the program cannot change. On Windows a window stays below the windows
// it owns. Under Wine without a window manager (the X driver's windows unmanaged, as the harness
// makes them), a window of the main window that takes the focus, as the canvas does at every
// press, has the X driver raise the main window above every other window of the display, its
// owned dialog included, and Wine then takes that stacking for its own: the dialog vanishes
// behind the main window, which also gets the clicks there. It happens again at every change of
// the focus within the main window, so raising the dialog after one does not keep it up.
TEST_F(IntervalTimerDialogTest, UnderWineWithoutAWindowManagerTheFocusInTheMainWindowPutsItOverTheDialog)
{
    const HWND dialog = Open({210, 140});
    ASSERT_NE(nullptr, dialog);
    const HWND main = windows->MainWindow();
    ASSERT_EQ(main, GetWindow(dialog, GW_OWNER));
    Quillmark::Testing::PumpMessagesFor(200);
    ASSERT_TRUE(Above(dialog, main));
    const auto covered = [&] { return Above(main, dialog); };
    const bool wine = Quillmark::RunningUnderWine();

    SetFocus(windows->PaneWindow());
    EXPECT_EQ(wine, Quillmark::Testing::PumpMessagesUntil(covered, wine ? 20000 : 1000))
        << "the main window covers the dialog once its pane takes the focus";

    // Raised again, the dialog goes under at the next change of the focus within the main window.
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return !covered(); }, 20000));
    SetFocus(main);
    SetFocus(windows->PaneWindow());
    EXPECT_EQ(wine, Quillmark::Testing::PumpMessagesUntil(covered, wine ? 20000 : 1000))
        << "the main window covers the dialog once the focus moves within it";
}

TEST_F(IntervalTimerDialogTest, TheSeriesShootsEveryIntervalPausesAndEndsIdle)
{
    const HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    capture.journal.Clear();
    Run(dialog);
    EXPECT_EQ(Quillmark::IntervalTimerRunning, Probe::TimerState(windows->Pane()));
    EXPECT_EQ(L"Pause", ControlText(dialog, IDC_RUN));
    for (int id : {IDC_HOURS, IDC_MINUTES, IDC_SECONDS, IDC_COUNT, IDC_HOURS_SPIN, IDC_COUNT_SPIN}) {
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    }

    // Three seconds, then a pause of five: the paused ticks do not count.
    std::vector<int> shotAt;
    int second = 0;
    const auto tick = [&] {
        const size_t before = Snapshots();
        ++second;
        Tick(dialog);
        if (Snapshots() != before) {
            shotAt.push_back(second);
        }
    };
    while (second < 3) {
        tick();
    }
    Run(dialog);
    EXPECT_EQ(Quillmark::IntervalTimerPaused, Probe::TimerState(windows->Pane()));
    EXPECT_EQ(L"Run", ControlText(dialog, IDC_RUN));
    EXPECT_TRUE(Enabled(dialog, IDC_MINUTES));
    for (int paused = 0; paused < 5; ++paused) {
        Tick(dialog);
    }
    EXPECT_EQ(3, Probe::TimerTicks(windows->Pane()));
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"0/10", L"-00:00:57", 5}), Shown(dialog));

    Run(dialog);
    Display halfway{};
    while (second < 60) {
        tick();
        if (second == 30) {
            halfway = Shown(dialog);
        }
    }
    EXPECT_EQ((std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}), shotAt);
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"5/10", L"-00:00:30", 50}), halfway);
    const std::string folder = Narrow(Probe::RecordPath(windows->Pane()));
    EXPECT_EQ(std::vector<std::string>(10, "live.SaveSnapshot " + folder), capture.journal.With("live.SaveSnapshot"));

    // The last shot ends the series on its own tick: idle, display reset, timer gone.
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));
    EXPECT_EQ(0, Probe::TimerTicks(windows->Pane()));
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"0/10", L"-00:01:00", 0}), Shown(dialog));
    EXPECT_EQ(L"Run", ControlText(dialog, IDC_RUN));
    EXPECT_TRUE(Enabled(dialog, IDC_COUNT));
    EXPECT_FALSE(KillTimer(dialog, 0));
    Tick(dialog);
    EXPECT_EQ(10u, Snapshots());
}

TEST_F(IntervalTimerDialogTest, APausedSeriesSetToNoIntervalEndsAtTheNextTick)
{
    const HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    capture.journal.Clear();
    Run(dialog);
    Tick(dialog);
    Tick(dialog);
    Run(dialog);
    for (int edit : {IDC_HOURS, IDC_MINUTES, IDC_SECONDS}) {
        Type(dialog, edit, L"0");
    }
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));
    EXPECT_FALSE(Enabled(dialog, IDC_RUN));
    Tick(dialog);
    EXPECT_EQ(0, Probe::TimerTicks(windows->Pane()));
    EXPECT_EQ((Display{L"0 hours 0 minutes 0 seconds", L"0/10", L"-00:00:00", 0}), Shown(dialog));
    EXPECT_FALSE(KillTimer(dialog, 0));
    EXPECT_EQ(0u, Snapshots());
}

TEST_F(IntervalTimerDialogTest, EditsStopAtTheirLimitsAndSpinsWrap)
{
    const HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    struct EditCase {
        int edit;
        const wchar_t* typed;
        const wchar_t* shown;
    };
    const EditCase edits[] = {
        {IDC_MINUTES, L"75", L"60"},
        {IDC_HOURS, L"120", L"99"},
        {IDC_COUNT, L"12345", L"9999"},
        {IDC_SECONDS, L"", L""},
    };
    for (const EditCase& c : edits) {
        Type(dialog, c.edit, c.typed);
        EXPECT_EQ(c.shown, ControlText(dialog, c.edit)) << c.typed;
    }
    // The longest series: beyond 32 bits of seconds.
    Type(dialog, IDC_SECONDS, L"60");
    EXPECT_EQ((Display{L"1000066 hours 39 minutes 0 seconds", L"0/9999", L"-1000066:39:00", 0}), Shown(dialog));

    struct SpinCase {
        int edit;
        int spin;
        const wchar_t* from;
        int code;
        const wchar_t* to;
    };
    const SpinCase spins[] = {
        {IDC_MINUTES, IDC_MINUTES_SPIN, L"59", SB_LINEUP, L"00"},
        {IDC_MINUTES, IDC_MINUTES_SPIN, L"0", SB_LINEDOWN, L"60"},
        {IDC_SECONDS, IDC_SECONDS_SPIN, L"0", SB_LINEDOWN, L"60"},
        {IDC_SECONDS, IDC_SECONDS_SPIN, L"7", SB_LINEUP, L"08"},
        {IDC_HOURS, IDC_HOURS_SPIN, L"0", SB_LINEDOWN, L"00"},
        {IDC_HOURS, IDC_HOURS_SPIN, L"99", SB_LINEUP, L"00"},
        {IDC_COUNT, IDC_COUNT_SPIN, L"9999", SB_LINEUP, L"0000"},
        {IDC_COUNT, IDC_COUNT_SPIN, L"0", SB_LINEDOWN, L"9999"},
        {IDC_COUNT, IDC_COUNT_SPIN, L"5", SB_THUMBTRACK, L"5"},
    };
    for (const SpinCase& c : spins) {
        Type(dialog, c.edit, c.from);
        Spin(dialog, c.spin, c.code);
        EXPECT_EQ(c.to, ControlText(dialog, c.edit)) << c.from << " " << c.code;
    }

    // Run needs two seconds and a shot.
    struct RunCase {
        const wchar_t* hours;
        const wchar_t* minutes;
        const wchar_t* seconds;
        const wchar_t* count;
        bool enabled;
    };
    const RunCase runs[] = {
        {L"0", L"0", L"1", L"10", false},
        {L"0", L"0", L"2", L"10", true},
        {L"0", L"1", L"0", L"0", false},
        {L"1", L"0", L"0", L"1", true},
    };
    for (const RunCase& c : runs) {
        Type(dialog, IDC_HOURS, c.hours);
        Type(dialog, IDC_MINUTES, c.minutes);
        Type(dialog, IDC_SECONDS, c.seconds);
        Type(dialog, IDC_COUNT, c.count);
        EXPECT_EQ(c.enabled, Enabled(dialog, IDC_RUN)) << c.hours << ":" << c.minutes << ":" << c.seconds << " x" << c.count;
    }
}

TEST_F(IntervalTimerDialogTest, ClosingAsksOnlyWhileRunningAndTheSeriesOutlivesTheDialog)
{
    HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    capture.journal.Clear();
    Type(dialog, IDC_SECONDS, L"2");
    Run(dialog);

    // No keeps the dialog and the series.
    EXPECT_EQ(L"Will Stop Self Timer ?", Close(dialog, IDCANCEL));
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(Quillmark::IntervalTimerRunning, Probe::TimerState(windows->Pane()));
    Tick(dialog);
    Tick(dialog);
    EXPECT_EQ(1u, Snapshots());

    // Yes closes it.
    EXPECT_EQ(L"Will Stop Self Timer ?", Close(dialog, IDOK));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, Probe::TimerDialog(windows->Pane()));
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));
    EXPECT_EQ(0, Probe::TimerTicks(windows->Pane()));

    // Reopened: the last series, idle, at the new point; paused and idle close without a question.
    dialog = Open({300, 200});
    ASSERT_NE(nullptr, dialog);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(300, rect.left);
    EXPECT_EQ(L"02", ControlText(dialog, IDC_SECONDS));
    EXPECT_EQ((Display{L"0 hours 0 minutes 20 seconds", L"0/10", L"-00:00:20", 0}), Shown(dialog));
    Run(dialog);
    Run(dialog);
    EXPECT_EQ(L"", Close(dialog, IDOK));
    EXPECT_FALSE(IsWindow(dialog));
    dialog = Open({300, 200});
    EXPECT_EQ(L"", Close(dialog, IDOK));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, Probe::TimerDialog(windows->Pane()));
}

TEST_F(IntervalTimerDialogTest, AnAgreedModeChangeEndsARunningSeriesAndItsDialog)
{
    HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    Run(dialog);
    Tick(dialog);
    std::wstring question;
    {
        DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
            if (const HWND asked = self.WaitForDialog(L"")) {
                question = ControlText(asked, -1);
                Quillmark::Testing::ClickButton(asked, IDOK);
            }
        }, {dialog});
        EXPECT_EQ(0, windows->Preview()->ConfirmStop(1));
        driver.Finish();
        EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    }
    EXPECT_EQ(L"Will Stop Self Timer ?", question);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));

    // The next command opens a fresh dialog that answers as before.
    dialog = Open({120, 110});
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"0/10", L"-00:01:00", 0}), Shown(dialog));
    Spin(dialog, IDC_COUNT_SPIN, SB_LINEUP);
    EXPECT_EQ(L"0011", ControlText(dialog, IDC_COUNT));
}

// The program may be ended as soon as it has answered the session's end: a running recording
// is stopped and the series ends with its dialog before the answer. A session that goes on
// changes neither.
TEST_F(IntervalTimerDialogTest, TheSessionsEndStopsTheRecordingAndEndsTheSeries)
{
    const HWND dialog = Open({100, 100});
    ASSERT_NE(nullptr, dialog);
    Run(dialog);
    Tick(dialog);
    ASSERT_EQ(S_OK, windows->Preview()->StartRecording());
    capture.journal.Clear();
    EXPECT_EQ(0, windows->Send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(Quillmark::IntervalTimerRunning, Probe::TimerState(windows->Pane()));
    EXPECT_TRUE(Probe::Recording(windows->Pane()));
    EXPECT_TRUE(capture.journal.With("live.StopRecord").empty());

    EXPECT_EQ(0, windows->Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, Probe::TimerDialog(windows->Pane()));
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));
    EXPECT_FALSE(Probe::Recording(windows->Pane()));
    EXPECT_EQ(1u, capture.journal.With("live.StopRecord").size());
}

// The labels' fitted fonts go with the dialog, whichever way it goes.
TEST_F(IntervalTimerDialogTest, TheFontsFittedToItsTextsGoWithTheDialog)
{
    struct EndingCase {
        const char* name;
        std::function<void(HWND dialog)> end;
    };
    const EndingCase endings[] = {
        {"its close box", [&](HWND dialog) { EXPECT_EQ(L"", Close(dialog, IDOK)); }},
        {"a mode change", [&](HWND) { EXPECT_EQ(S_OK, windows->Preview()->ConfirmStop(1)); }},
        {"the program's windows going", [&](HWND) { windows->Destroy(); }},
    };
    for (const EndingCase& c : endings) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows.emplace(capture);
        windows->Create();
        const HWND dialog = Open({100, 100});
        ASSERT_NE(nullptr, dialog);
        // The eight labels and the required time, each with a font of its own.
        const std::vector<HFONT> fonts = ControlFonts(dialog);
        EXPECT_EQ(9u, fonts.size());
        EXPECT_EQ(fonts.size(), LiveFonts(fonts));
        c.end(dialog);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(0u, LiveFonts(fonts));
    }
}

// A dialog on the timer's template whose procedure is another: the timer's procedure, called
// for it, meets it before any WM_INITDIALOG.
INT_PTR CALLBACK InertDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The procedure acts only for the pane it was given at WM_INITDIALOG. Once the pane's dialog is
// gone, what the procedure is given for a window it never initialised, or for a dialog given
// no pane, changes neither that window nor the pane.
TEST_F(IntervalTimerDialogTest, WithoutAPaneTheProcedureDoesNothing)
{
    const HWND own = Open({100, 100});
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(L"", Close(own, IDOK));
    capture.journal.Clear();

    // Each would change the dialog's face, the pane's series or both if it were handled.
    struct MessageCase {
        const char* name;
        UINT message;
        WPARAM wParam;
        int control;
    };
    const MessageCase messages[] = {
        {"Run", WM_COMMAND, MAKEWPARAM(IDC_RUN, BN_CLICKED), IDC_RUN},
        {"minutes typed", WM_COMMAND, MAKEWPARAM(IDC_MINUTES, EN_CHANGE), IDC_MINUTES},
        {"another control", WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_LABEL, STN_CLICKED), IDC_PROGRESS_LABEL},
        {"upper arrow of the count", WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), IDC_COUNT_SPIN},
        {"lower arrow of the seconds", WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), IDC_SECONDS_SPIN},
        {"a tick", WM_TIMER, 0, 0},
        {"the close box", WM_CLOSE, 0, 0},
    };
    struct TargetCase {
        const char* name;
        DLGPROC procedure;
        // The timer's procedure is called directly rather than through the dialog's.
        bool direct;
    };
    // The window never initialised comes first: the other's WM_INITDIALOG forgets any pane.
    const TargetCase targets[] = {
        {"a window the procedure never initialised", InertDialogProc, true},
        {"a dialog given no pane", Quillmark::IntervalTimerDialogProc, false},
    };
    for (const TargetCase& target : targets) {
        SCOPED_TRACE(target.name);
        const HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INTERVAL_TIMER), nullptr,
                                               target.procedure, 0);
        ASSERT_NE(nullptr, dialog);
        Type(dialog, IDC_MINUTES, L"75");
        // The template's texts: no label fitted, no value written, no display refreshed.
        const std::pair<int, std::wstring> texts[] = {
            {IDC_INTERVAL_LABEL, L"Interval Time\uff1a"},
            {IDC_REQUIRED_TIME, L"0 hours 0 minutes 0 seconds"},
            {IDC_TIME_LEFT, L"-00:00:00"},
            {IDC_SECONDS, L""},
            {IDC_MINUTES, L"75"},
        };
        for (const auto& [id, text] : texts) {
            EXPECT_EQ(text, ControlText(dialog, id)) << id;
        }
        const Quillmark::Testing::DialogReport before = Quillmark::Testing::ReportDialog(dialog);
        for (const MessageCase& m : messages) {
            const auto lParam = reinterpret_cast<LPARAM>(m.control != 0 ? GetDlgItem(dialog, m.control) : nullptr);
            const LRESULT result = target.direct ? Quillmark::IntervalTimerDialogProc(dialog, m.message, m.wParam, lParam)
                                                 : SendMessageW(dialog, m.message, m.wParam, lParam);
            EXPECT_EQ(FALSE, result) << m.name;
        }
        ASSERT_TRUE(IsWindow(dialog));
        const Quillmark::Testing::DialogReport after = Quillmark::Testing::ReportDialog(dialog);
        EXPECT_EQ(before.caption, after.caption);
        EXPECT_EQ(before.texts, after.texts);
        EXPECT_TRUE(Enabled(dialog, IDC_COUNT));
        EXPECT_FALSE(KillTimer(dialog, 0));
        DestroyWindow(dialog);
    }

    // The pane's series is as it was: idle, no shot, and the default series shown again.
    EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows->Pane()));
    EXPECT_EQ(0, Probe::TimerTicks(windows->Pane()));
    EXPECT_EQ(nullptr, Probe::TimerDialog(windows->Pane()));
    EXPECT_EQ(0u, Snapshots());
    const HWND reopened = Open({100, 100});
    ASSERT_NE(nullptr, reopened);
    EXPECT_EQ(L"00", ControlText(reopened, IDC_MINUTES));
    EXPECT_EQ(L"0010", ControlText(reopened, IDC_COUNT));
    EXPECT_EQ((Display{L"0 hours 1 minutes 0 seconds", L"0/10", L"-00:01:00", 0}), Shown(reopened));
}

} // namespace
} // namespace QuillmarkTest

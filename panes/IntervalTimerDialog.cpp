/*
 * Runs a modeless dialog that takes a series of snapshots, one each time the chosen interval has
 * passed. Open hands the pane to the dialog procedure, which keeps it from WM_INITDIALOG to
 * WM_DESTROY and builds a short-lived handler around it for each message. The series' values, its
 * state and its count of seconds live in the pane, so they outlast the handler. Editing a value
 * makes the state idle, the Run button switches between running and paused, and a one-second timer
 * advances the count, takes the shots and ends the series.
 */
#include "panes/IntervalTimerDialog.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

#include <commctrl.h>

#include "common/Localization.h"
#include "panes/FitTextToControl.h"
#include "panes/WindowPreview.h"
#include "panes/YesNoDialog.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

constexpr int kTextPoints = 9;
constexpr UINT_PTR kSecondTimer = 0;
// SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER: only the place changes.
constexpr UINT kMoveOnly = 0x205;
constexpr int kMaxEditText = 15;

constexpr LocalizedLabel kLabels[] = {
    {IDC_INTERVAL_LABEL, L"gUh-Ij-Wa5.title"}, {IDC_HOURS_LABEL, L"jRD-MR-XuB.title"},
    {IDC_MINUTES_LABEL, L"k9W-bp-SKk.title"},  {IDC_SECONDS_LABEL, L"cjg-xj-usJ.title"},
    {IDC_COUNT_LABEL, L"dV1-uc-Wh9.title"},    {IDC_REQUIRED_LABEL, L"pfg-mb-dAq.title"},
    {IDC_PROGRESS_LABEL, L"N1r-Cf-mRY.title"}, {IDC_RUN, L"8dT-Sj-gZQ.title"},
};
// The same key as IDC_RUN's entry in kLabels, so that the button gets its first caption back when
// a series pauses or ends.
constexpr wchar_t kRunKey[] = L"8dT-Sj-gZQ.title";
constexpr wchar_t kPauseKey[] = L"8dT-Sj-gZQ.alternateTitle";

// The pane of the open dialog.
WindowPreview* g_pane = nullptr;

} // namespace

// Fills the localised format by hand, each %d in turn with hours, minutes and seconds: 3725 gives
// 1, 2 and 5. A translation must keep that order. One with fewer or more than three %d does no
// harm: a fourth is copied as it stands, where a printf call would read an argument that is not
// there.
std::wstring IntervalTimerDialog::DurationText(long long seconds)
{
    const long long parts[] = {seconds / 3600, seconds % 3600 / 60, seconds % 60};
    const std::wstring format = Localize(L"%d hours %d minutes %d seconds");
    std::wstring text;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'd' && next < std::size(parts)) {
            text += std::to_wstring(parts[next++]);
            ++i;
        } else if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'%') {
            text += L'%';
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

void IntervalTimerDialog::Open(WindowPreview& pane, HWND parent, POINT position)
{
    // A second request while the dialog is open changes nothing, not even its place.
    if (pane.m_timerDialog != nullptr) {
        return;
    }
    pane.m_timerDialogPos = position;
    // The template's progress bar is a common control, registered by the library on request.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // WM_INITDIALOG runs inside this call, so m_timerDialog is still null during the set-up. A
    // failed creation leaves it null, and Open can be tried again.
    pane.m_timerDialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INTERVAL_TIMER), parent,
                                            IntervalTimerDialogProc, reinterpret_cast<LPARAM>(&pane));
}

namespace {

// One value of the series with its edit, spin, upper limit and shown width.
struct Field {
    int edit;
    int spin;
    // Also the value that minutes, seconds and count take when stepped down from 0.
    int limit;
    const wchar_t* format;
};
constexpr Field kHours{IDC_HOURS, IDC_HOURS_SPIN, 99, L"%02d"};
constexpr Field kMinutes{IDC_MINUTES, IDC_MINUTES_SPIN, 60, L"%02d"};
constexpr Field kSeconds{IDC_SECONDS, IDC_SECONDS_SPIN, 60, L"%02d"};
constexpr Field kCount{IDC_COUNT, IDC_COUNT_SPIN, 9999, L"%04d"};

void SetNumber(HWND dialog, int id, const wchar_t* format, int value)
{
    wchar_t text[16] = {};
    std::swprintf(text, std::size(text), format, value);
    SetDlgItemTextW(dialog, id, text);
}

void EnableFields(HWND dialog, bool enable)
{
    for (const Field& field : {kHours, kMinutes, kSeconds, kCount}) {
        EnableWindow(GetDlgItem(dialog, field.edit), enable);
        EnableWindow(GetDlgItem(dialog, field.spin), enable);
    }
}

std::wstring ClockText(long long seconds)
{
    wchar_t text[64] = {};
    // Two digits are a minimum, so long series simply show more hours: 3,600,239,940 seconds give
    // -1000066:39:00.
    std::swprintf(text, std::size(text), L"-%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

} // namespace

// The dialog's handling; reached only once the pane is known.
class IntervalTimerDialogHandler {
public:
    IntervalTimerDialogHandler(WindowPreview& pane, HWND dialog) : m_pane(pane), m_dialog(dialog) {}

    // The interval and the whole series in seconds, in 64 bits: 99 hours, 60 minutes and 60
    // seconds times 9999 shots is beyond 32 bits.
    long long Interval() const
    {
        // The LL factors widen the sum before it is multiplied by the count. At the limits it is
        // 360,060 seconds, and times 9999 that makes 3,600,239,940, past the range of int.
        return m_pane.m_timerHours * 3600LL + m_pane.m_timerMinutes * 60LL + m_pane.m_timerSeconds;
    }
    long long Total() const { return Interval() * m_pane.m_timerCount; }

    void Initialize()
    {
        SetWindowTextW(m_dialog, Localize(L"vAh-k0-CfV.title").c_str());
        FitLocalizedLabels(m_dialog, kLabels, kTextPoints);
        const HWND required = GetDlgItem(m_dialog, IDC_REQUIRED_TIME);
        // Chooses the font by the text for zero seconds. Refresh later replaces only the text, so
        // longer durations keep this font.
        FitTextToControl(required, IntervalTimerDialog::DurationText(0), kTextPoints);
        m_pane.m_timerTicks = 0;
        m_pane.m_timerState = IntervalTimerIdle;
        SetWindowPos(m_dialog, nullptr, m_pane.m_timerDialogPos.x, m_pane.m_timerDialogPos.y, 0, 0, kMoveOnly);
        // Setting an edit's text sends EN_CHANGE at once, so OnCommand already runs during the
        // set-up and reads the same number back into the pane.
        SetNumber(m_dialog, kHours.edit, kHours.format, m_pane.m_timerHours);
        SetNumber(m_dialog, kMinutes.edit, kMinutes.format, m_pane.m_timerMinutes);
        SetNumber(m_dialog, kSeconds.edit, kSeconds.format, m_pane.m_timerSeconds);
        SetNumber(m_dialog, kCount.edit, kCount.format, m_pane.m_timerCount);
        Refresh();
        SendDlgItemMessageW(m_dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    }

    void Refresh()
    {
        const long long interval = Interval();
        const long long total = Total();
        // A series needs at least two seconds between shots and at least one shot.
        EnableWindow(GetDlgItem(m_dialog, IDC_RUN), interval >= 2 && m_pane.m_timerCount > 0);
        SetDlgItemTextW(m_dialog, IDC_REQUIRED_TIME, IntervalTimerDialog::DurationText(total).c_str());
        SetNumber(m_dialog, IDC_SHOTS_TAKEN, L"0/%d", m_pane.m_timerCount);
        SetDlgItemTextW(m_dialog, IDC_TIME_LEFT, ClockText(total).c_str());
    }

    // Returns whether the Run button was the sender.
    bool OnCommand(WPARAM wParam)
    {
        const int id = LOWORD(wParam);
        if (int* value = ValueOf(id); value != nullptr && HIWORD(wParam) == EN_CHANGE) {
            const Field& field = FieldOf(id);
            wchar_t text[kMaxEditText + 1] = {};
            GetDlgItemTextW(m_dialog, id, text, static_cast<int>(std::size(text)));
            const long number = _wtol(text);
            *value = static_cast<int>(number > field.limit ? field.limit : number);
            // The corrected text raises EN_CHANGE again, but the number is then at its limit and
            // the nested call ends here: 75 typed as minutes becomes 60 after one more round.
            if (number > field.limit) {
                SetNumber(m_dialog, id, L"%d", *value);
            }
            m_pane.m_timerState = IntervalTimerIdle;
            Refresh();
            return false;
        }
        // Returns before Refresh, which would show no shots taken and the whole time left in the
        // middle of a series.
        if (id == IDC_RUN) {
            ToggleRun();
            return true;
        }
        Refresh();
        return false;
    }

    void OnScroll(WPARAM wParam, HWND spin)
    {
        const int code = LOWORD(wParam);
        const int spinId = GetDlgCtrlID(spin);
        for (const Field& field : {kHours, kMinutes, kSeconds, kCount}) {
            if (field.spin != spinId || (code != SB_LINEUP && code != SB_LINEDOWN)) {
                continue;
            }
            int& value = *ValueOf(field.edit);
            // Hours stop at 0 going down; minutes and seconds wrap between 59 and 0 going up and
            // from 0 to 60 going down; the count wraps both ways.
            const int wrapUp = field.edit == kHours.edit ? 100 : field.edit == kCount.edit ? 10000 : 60;
            if (code == SB_LINEUP) {
                value = (value + 1) % wrapUp;
            } else if (value > 0) {
                value -= 1;
            } else if (field.edit != kHours.edit) {
                value = field.limit;
            }
            // The edit's EN_CHANGE brings this value back through OnCommand, which stores the same
            // number again.
            SetNumber(m_dialog, field.edit, field.format, value);
            m_pane.m_timerState = IntervalTimerIdle;
        }
        Refresh();
    }

    void OnTimer(WPARAM timer)
    {
        const long long interval = Interval();
        const long long total = Total();
        long long& ticks = m_pane.m_timerTicks;
        if (m_pane.m_timerState == IntervalTimerRunning && interval != 0) {
            ++ticks;
            // The first shot comes after one full interval, not at the start: with 5 seconds and 3
            // shots they fall on ticks 5, 10 and 15.
            if (ticks % interval == 0 && ticks / interval <= m_pane.m_timerCount) {
                m_pane.TakeSnapshot();
            }
            if (ticks / interval >= m_pane.m_timerCount) {
                m_pane.m_timerState = IntervalTimerIdle;
            }
        }
        // Reached when the last shot is done, and also on the tick after a value was edited during
        // a pause. With ticks back at 0, the lines below show the series as not begun.
        if (m_pane.m_timerState == IntervalTimerIdle) {
            ticks = 0;
            SetDlgItemTextW(m_dialog, IDC_RUN, Localize(kRunKey).c_str());
            EnableFields(m_dialog, true);
            KillTimer(m_dialog, timer);
        }
        // The position is a percentage of the whole series: tick 15 of 30 gives 50. A total of 0
        // must not be divided by.
        SendDlgItemMessageW(m_dialog, IDC_PROGRESS, PBM_SETPOS, total != 0 ? static_cast<WPARAM>(ticks * 100 / total) : 0,
                            0);
        wchar_t shots[64] = {};
        std::swprintf(shots, std::size(shots), L"%lld/%d", interval != 0 ? ticks / interval : 0LL,
                      m_pane.m_timerCount);
        SetDlgItemTextW(m_dialog, IDC_SHOTS_TAKEN, shots);
        SetDlgItemTextW(m_dialog, IDC_TIME_LEFT, ClockText(total - ticks).c_str());
    }

    // Returns whether the dialog stays open.
    bool OnClose()
    {
        // Only a running series is asked about; a paused one is dropped without a question. An
        // answer other than 1 keeps the dialog and the series.
        if (m_pane.m_timerState == IntervalTimerRunning &&
            ShowYesNoDialog(m_dialog, Localize(L"Will Stop Self Timer ?").c_str()) != 1) {
            return true;
        }
        m_pane.m_timerDialog = nullptr;
        m_pane.m_timerTicks = 0;
        m_pane.m_timerState = IntervalTimerIdle;
        DestroyWindow(m_dialog);
        return false;
    }

    void OnDestroy()
    {
        // OnClose has cleared the handle already; this covers a dialog destroyed without WM_CLOSE,
        // such as along with its parent, so that Open can make a new one.
        if (m_pane.m_timerDialog == m_dialog) {
            m_pane.m_timerDialog = nullptr;
        }
        ReleaseFittedFonts(m_dialog);
    }

private:
    int* ValueOf(int edit)
    {
        switch (edit) {
        case IDC_HOURS:
            return &m_pane.m_timerHours;
        case IDC_MINUTES:
            return &m_pane.m_timerMinutes;
        case IDC_SECONDS:
            return &m_pane.m_timerSeconds;
        case IDC_COUNT:
            return &m_pane.m_timerCount;
        default:
            return nullptr;
        }
    }
    static const Field& FieldOf(int edit)
    {
        return edit == kHours.edit ? kHours : edit == kMinutes.edit ? kMinutes : edit == kSeconds.edit ? kSeconds : kCount;
    }

    void ToggleRun()
    {
        if (m_pane.m_timerState != IntervalTimerRunning) {
            SetDlgItemTextW(m_dialog, IDC_RUN, Localize(kPauseKey).c_str());
            EnableFields(m_dialog, false);
            // The timer keeps ticking through a pause, where OnTimer leaves the count alone, so
            // only a start from idle has to set it.
            if (m_pane.m_timerState == IntervalTimerIdle) {
                SetTimer(m_dialog, kSecondTimer, 1000, nullptr);
            }
            m_pane.m_timerState = IntervalTimerRunning;
        } else {
            m_pane.m_timerState = IntervalTimerPaused;
            SetDlgItemTextW(m_dialog, IDC_RUN, Localize(kRunKey).c_str());
            EnableFields(m_dialog, true);
        }
    }

    WindowPreview& m_pane;
    HWND m_dialog;
};

INT_PTR CALLBACK IntervalTimerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_pane = reinterpret_cast<WindowPreview*>(lParam);
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, have no pane to work on yet.
    if (g_pane == nullptr) {
        return FALSE;
    }
    IntervalTimerDialogHandler handler(*g_pane, dialog);
    switch (message) {
    case WM_INITDIALOG:
        handler.Initialize();
        return FALSE;
    case WM_COMMAND:
        return handler.OnCommand(wParam) ? TRUE : FALSE;
    case WM_VSCROLL:
        handler.OnScroll(wParam, reinterpret_cast<HWND>(lParam));
        return FALSE;
    case WM_TIMER:
        handler.OnTimer(wParam);
        return FALSE;
    case WM_CLOSE:
        // The window is gone when the dialog did not stay: nothing is left to default handling.
        handler.OnClose();
        return TRUE;
    case WM_DESTROY:
        handler.OnDestroy();
        // Messages that follow WM_DESTROY, such as WM_NCDESTROY, must no longer reach the pane.
        g_pane = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace Quillmark

#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// A dialog as the driver saw it: its caption and the texts of its controls, for test messages.
struct DialogReport {
    std::wstring caption;
    std::vector<std::wstring> texts;
};

std::string DescribeDialogs(const std::vector<DialogReport>& dialogs);

// Drives the modal dialogs of one thread from a thread of its own, so a test can call a function
// that runs a modal loop and still answer its dialog. The driver's thread runs the script, which
// waits for the dialogs it expects and acts on them with the helpers below. A dialog that shows
// without being waited for (an error box, say) is reported and closed, during the script and
// after it until Finish, so no unexpected dialog can hang the test.
//
// Threads: made and finished on the test's thread; the script, WaitForDialog and the sweep run
// on the driver's own thread. The reports are guarded by a mutex.
class DialogDriver {
public:
    using Script = std::function<void(DialogDriver&)>;

    DialogDriver(DWORD threadId, Script script);
    // The same, leaving alone the dialogs already open (modeless ones the test itself drives).
    DialogDriver(DWORD threadId, Script script, const std::set<HWND>& alreadyOpen);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // From the script: the next visible dialog ("#32770") of the thread whose caption is the
    // given one, waiting up to the timeout, or until Finish tells that the modal call returned;
    // null when none showed. Other dialogs that show meanwhile are reported and closed. A dialog
    // that may or may not show is waited for as long as one that must: on a busy machine it
    // shows late, and a call that showed none ends the wait.
    HWND WaitForDialog(const std::wstring& caption, unsigned int timeoutMilliseconds = 30000);

    // Waits for the script, then stops sweeping. Call it once the modal call has returned.
    void Finish();

    // The dialogs that showed without being waited for; each was closed with WM_CLOSE.
    std::vector<DialogReport> UnexpectedDialogs() const;

private:
    void Run(const Script& script);
    // Reports and closes every visible dialog not seen before; the one with the caption, when
    // asked for, is taken instead and returned.
    HWND Sweep(const std::wstring* caption);

    DWORD m_threadId;
    std::atomic<bool> m_finishing{false};
    std::set<HWND> m_seen; // driver thread only
    mutable std::mutex m_reportLock;
    std::vector<DialogReport> m_unexpected;
    std::thread m_thread;
};

// The visible dialogs of a thread, in window order.
std::vector<HWND> VisibleDialogsOfThread(DWORD threadId);

// What a dialog shows: its caption and its controls' texts.
DialogReport ReportDialog(HWND dialog);

// Helpers that act on a dialog of another thread the way a user would; any thread.
std::wstring WindowText(HWND window);
std::wstring ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::wstring& text);
// What a combo box holds and which entry is selected (-1 for none).
struct ComboContents {
    std::vector<std::wstring> entries;
    int selection = -1;

    bool operator==(const ComboContents& other) const
    {
        return entries == other.entries && selection == other.selection;
    }
};
void PrintTo(const ComboContents& combo, std::ostream* out);
// Read through messages, so also a combo box of another thread or process.
ComboContents ReadCombo(HWND dialog, int id);
// Selects a combo box entry and tells the dialog, as a choice from the list does.
void SelectComboEntry(HWND dialog, int id, int index);
// Presses a button (BM_CLICK).
void ClickButton(HWND dialog, int id);
// Posts a command without a control, as the keyboard does: IDOK for Enter, IDCANCEL for Escape.
void PostCommand(HWND dialog, int id);
// Posts WM_CLOSE, what the close box of the caption sends (there is no window manager to click).
void PostClose(HWND dialog);
// Paints the dialog and its controls now, before a screenshot.
void PaintNow(HWND dialog);

} // namespace Quillmark::Testing

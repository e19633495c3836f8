/*
 * Answers and observes dialogs that belong to another thread, by polling for its windows and
 * talking to them through window messages. The driver's thread first runs the script, whose waits
 * sweep the visible dialogs, and then goes on sweeping until it is told to finish. A sweep handles
 * each window handle once: it hands over the dialog waited for, or records it and posts a close.
 * The free functions below read and operate controls; the ones that send block until the dialog's
 * thread has answered, the ones that post return at once.
 */
#include "testing/DialogDriver.h"

namespace Quillmark::Testing {

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kPollMilliseconds = 10;

bool IsDialog(HWND window)
{
    // Longer class names are cut to 15 characters and so cannot match; if the call fails, the name
    // stays empty and does not match either.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return std::wstring_view(className) == kDialogClass;
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

} // namespace

// Gives one bracketed group per dialog, such as ["Error": "Disk full" "OK"], with non-ASCII
// characters shown as question marks; no dialogs give an empty string.
std::string DescribeDialogs(const std::vector<DialogReport>& dialogs)
{
    std::string description;
    for (const DialogReport& dialog : dialogs) {
        description += "[\"" + Narrow(dialog.caption) + "\":";
        for (const std::wstring& text : dialog.texts) {
            description += " \"" + Narrow(text) + "\"";
        }
        description += "] ";
    }
    return description;
}

DialogDriver::DialogDriver(DWORD threadId, Script script) : DialogDriver(threadId, std::move(script), {}) {}

// The thread starts inside the initializer list and uses the other members at once, so m_thread
// has to stay the last member declared.
DialogDriver::DialogDriver(DWORD threadId, Script script, const std::set<HWND>& alreadyOpen)
    : m_threadId(threadId), m_seen(alreadyOpen), m_thread([this, script = std::move(script)] { Run(script); })
{
}

DialogDriver::~DialogDriver()
{
    Finish();
}

void DialogDriver::Run(const Script& script)
{
    // Nothing is swept while the script is busy between waits; a dialog that shows then is picked
    // up by the next wait or by the loop below.
    script(*this);
    while (!m_finishing) {
        Sweep(nullptr);
        Sleep(kPollMilliseconds);
    }
}

// Returns at the first match and leaves later dialogs of the list unmarked for the next sweep. A
// matched dialog counts as seen, so waiting for the same caption again needs a new window. With a
// null caption every new dialog is unexpected.
HWND DialogDriver::Sweep(const std::wstring* caption)
{
    for (HWND dialog : VisibleDialogsOfThread(m_threadId)) {
        if (!m_seen.insert(dialog).second) {
            continue;
        }
        DialogReport report = ReportDialog(dialog);
        if (caption != nullptr && report.caption == *caption) {
            return dialog;
        }
        {
            // The lock covers only the list, which the test's thread may be reading; m_seen needs
            // none, as it stays on this thread.
            const std::lock_guard<std::mutex> lock(m_reportLock);
            m_unexpected.push_back(std::move(report));
        }
        PostClose(dialog);
    }
    return nullptr;
}

HWND DialogDriver::WaitForDialog(const std::wstring& caption, unsigned int timeoutMilliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        // The sweep comes before the checks, so even a timeout of 0 looks once.
        if (HWND dialog = Sweep(&caption)) {
            return dialog;
        }
        // Once the call returned, no dialog of it is still to come.
        if (m_finishing || GetTickCount64() >= deadline) {
            return nullptr;
        }
        Sleep(kPollMilliseconds);
    }
}

// May be called repeatedly, and the destructor calls it too: after the first join the thread is no
// longer joinable. The flag must be set before the join, or Run would never leave its loop.
void DialogDriver::Finish()
{
    if (!m_thread.joinable()) {
        return;
    }
    m_finishing = true;
    m_thread.join();
}

std::vector<DialogReport> DialogDriver::UnexpectedDialogs() const
{
    const std::lock_guard<std::mutex> lock(m_reportLock);
    return m_unexpected;
}

std::vector<HWND> VisibleDialogsOfThread(DWORD threadId)
{
    std::vector<HWND> dialogs;
    // The enumeration is synchronous, so the callback can fill the local vector through its
    // LPARAM; returning TRUE keeps it going.
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window) && IsDialog(window)) {
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

DialogReport ReportDialog(HWND dialog)
{
    DialogReport report{WindowText(dialog), {}};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM texts) {
            reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(WindowText(child));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&report.texts));
    return report;
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT rather than GetWindowTextW, which does not ask a window of another process
    // and answers from a cache for one of another thread.
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // The reported length leaves out the terminator, but WM_GETTEXT counts it in the buffer size:
    // "OK" needs 3 characters and is cut back to 2.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring ControlText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

void SetControlText(HWND dialog, int id, const std::wstring& text)
{
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void PrintTo(const ComboContents& combo, std::ostream* out)
{
    *out << "{";
    for (const std::wstring& entry : combo.entries) {
        *out << "\"" << Narrow(entry) << "\" ";
    }
    *out << "@" << combo.selection << "}";
}

ComboContents ReadCombo(HWND dialog, int id)
{
    ComboContents combo;
    const HWND control = GetDlgItem(dialog, id);
    // An error gives -1, which skips the loop and leaves the entries empty.
    const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
        SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        combo.entries.push_back(text);
    }
    combo.selection = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
    return combo;
}

void SelectComboEntry(HWND dialog, int id, int index)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so the dialog would not react to the new selection
    // without this message.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Returns only after the click has been handled. If the handler opens a modal dialog, the caller
// is stuck until that closes; PostCommand avoids this.
void ClickButton(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PostCommand(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Posted rather than sent, so a sweep goes on even if the dialog answers the close with another
// modal dialog.
void PostClose(HWND dialog)
{
    PostMessageW(dialog, WM_CLOSE, 0, 0);
}

void PaintNow(HWND dialog)
{
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

} // namespace Quillmark::Testing

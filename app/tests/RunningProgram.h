#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

// Quillmark.exe as a test starts it: a process of its own, found again through its windows, as a
// person finds it on the screen.
//
// Threads: the test's thread.
namespace QuillmarkTest {

// The program file; the tests are built in a folder below the program's.
std::filesystem::path ProgramFile();

std::wstring ClassName(HWND window);

// One run of the program, started from the given folder; ended with TerminateProcess when the
// test leaves it running.
class RunningProgram {
public:
    explicit RunningProgram(const std::filesystem::path& currentDirectory);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_started; }
    HANDLE Process() const { return m_process.hProcess; }
    DWORD ProcessId() const { return m_process.dwProcessId; }
    bool Running() const;

    // The visible top-level framework window of the process, once it has its six children;
    // null when none shows within 30 s.
    HWND WaitForMainWindow();
    HWND Main() const { return m_main; }

    // The main window's direct children.
    std::vector<HWND> Children() const;

    std::wstring Title() const;

    // Closes the main window as its close box does and waits for the process to end; its exit
    // code, or nothing when it did not end within 30 s.
    std::optional<DWORD> Close();

    // Waits for the process to end by itself; its exit code, or nothing when it still runs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMilliseconds);

private:
    static BOOL CALLBACK FindMain(HWND window, LPARAM context);

    PROCESS_INFORMATION m_process{};
    bool m_started = false;
    HWND m_main = nullptr;
};

// The placement of a child in its parent's client area: x, y, width, height.
RECT Placement(HWND child);

// The child of a window at the placement (x, y, width, height) in its client area.
HWND ChildAt(HWND parent, LONG x, LONG y, LONG width, LONG height);

// The child at that placement once the layout has placed it: the children are laid out once
// all six exist.
HWND WaitForChildAt(HWND parent, LONG x, LONG y, LONG width, LONG height);

// The main window's preview pane, 50 pixels in from every side, once the layout has placed it.
HWND WaitForPreviewPane(HWND main);

// The text of the one tool of every tooltip control of the program, with the window the tool
// belongs to. The tool record and its text buffer are placed in the program's memory, where
// its tooltip controls can write.
struct ToolTipOfControl {
    HWND control;
    std::wstring text;
};
std::vector<ToolTipOfControl> ToolTipsOf(const RunningProgram& program);
std::multiset<std::wstring> ToolTipTextsOf(const RunningProgram& program);

// The visible top-level windows of the process of the class ("#32770" for dialogs).
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className);

} // namespace QuillmarkTest

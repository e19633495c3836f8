/*
 * Starts Quillmark.exe as a separate process and finds its windows from outside by process id,
 * class name and placement. The constructor launches it. WaitForMainWindow then has to succeed
 * before the children, the title or Close mean anything, since they all work on the window handle
 * it stores. The free functions take plain window handles or a process id and poll or enumerate
 * afresh on each call. Tooltip texts are fetched through memory allocated inside the program,
 * because the control can only write to its own address space.
 */
#include "app/tests/RunningProgram.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/ChildWindowTable.h"

namespace QuillmarkTest {

namespace fs = std::filesystem;

fs::path ProgramFile()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Drops the file name, then the tests' folder: C:\out\tests\t.exe gives C:\out\Quillmark.exe.
    return fs::path(path).parent_path().parent_path() / "Quillmark.exe";
}

std::wstring ClassName(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

RunningProgram::RunningProgram(const fs::path& currentDirectory)
{
    const fs::path program = ProgramFile();
    // The quotes keep a path with spaces as one argument. The string is not const because
    // CreateProcessW may write to the command line buffer.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    m_started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               currentDirectory.c_str(), &startup, &m_process) != FALSE;
}

RunningProgram::~RunningProgram()
{
    // After a failed start there is no process to end and there are no handles to close.
    if (!m_started) {
        return;
    }
    if (Running()) {
        TerminateProcess(m_process.hProcess, 99);
        // TerminateProcess only starts the ending, so this waits until the process is really gone,
        // at most 10 s.
        WaitForSingleObject(m_process.hProcess, 10000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

bool RunningProgram::Running() const
{
    // A timeout of zero makes this a poll: the handle is signalled once the process has ended, so
    // WAIT_TIMEOUT means it still runs.
    return m_started && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

HWND RunningProgram::WaitForMainWindow()
{
    // 300 attempts with 100 ms between them make the 30 s. A window found by an earlier call ends
    // the loop at once.
    for (int attempt = 0; attempt < 300 && m_main == nullptr; ++attempt) {
        EnumWindows(&RunningProgram::FindMain, reinterpret_cast<LPARAM>(this));
        if (m_main == nullptr || Children().size() < Quillmark::ChildWindowCount) {
            // Children() reads m_main, so the candidate has to be stored before it can be counted.
            // It is forgotten again while children are missing, or the loop would end with a
            // half-built window.
            m_main = nullptr;
            Sleep(100);
        }
    }
    return m_main;
}

std::vector<HWND> RunningProgram::Children() const
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(m_main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::wstring RunningProgram::Title() const
{
    wchar_t title[256] = {};
    GetWindowTextW(m_main, title, 256);
    return title;
}

std::optional<DWORD> RunningProgram::Close()
{
    // Posted, not sent, so the test doesn't block inside the program's close handling and the time
    // limit below applies.
    PostMessageW(m_main, WM_CLOSE, 0, 0);
    return WaitForExit(30000);
}

std::optional<DWORD> RunningProgram::WaitForExit(DWORD timeoutMilliseconds)
{
    if (WaitForSingleObject(m_process.hProcess, timeoutMilliseconds) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(m_process.hProcess, &exitCode);
    return exitCode;
}

BOOL CALLBACK RunningProgram::FindMain(HWND window, LPARAM context)
{
    auto* self = reinterpret_cast<RunningProgram*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == self->m_process.dwProcessId && IsWindowVisible(window) &&
        ClassName(window) == L"QuillmarkWindowClass") {
        self->m_main = window;
        // FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

RECT Placement(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // A RECT is mapped as two points, from the screen to the parent's client area.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    // The right and bottom fields carry width and height here: edges 50, 50, 690, 530 become 50,
    // 50, 640, 480. ChildAt compares them in that form.
    return RECT{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

HWND ChildAt(HWND parent, LONG x, LONG y, LONG width, LONG height)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT placement = Placement(child);
        if (placement.left == x && placement.top == y && placement.right == width && placement.bottom == height) {
            return child;
        }
    }
    return nullptr;
}

HWND WaitForChildAt(HWND parent, LONG x, LONG y, LONG width, LONG height)
{
    HWND child = nullptr;
    // At most 30 s: on a busy machine the program lays out its children late.
    for (const ULONGLONG end = GetTickCount64() + 30000; child == nullptr && GetTickCount64() < end;) {
        Sleep(100);
        child = ChildAt(parent, x, y, width, height);
    }
    return child;
}

HWND WaitForPreviewPane(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    // The client area starts at 0, 0, so right and bottom are its size: 1000 x 700 looks for a
    // pane of 900 x 600. The size is read once, before the wait.
    return WaitForChildAt(main, 50, 50, client.right - 100, client.bottom - 100);
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className)
{
    struct Search {
        DWORD process;
        const std::wstring& className;
        std::vector<HWND> found;
    } search{processId, className, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == search->process && IsWindowVisible(window) && ClassName(window) == search->className) {
                search->found.push_back(window);
            }
            // Goes on after a match, so that every matching window is collected.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<ToolTipOfControl> ToolTipsOf(const RunningProgram& program)
{
    // Tooltip controls are never visible while no tip shows, so they are looked for among all
    // top-level windows.
    struct Search {
        DWORD process;
        std::vector<HWND> toolTips;
    } search{program.ProcessId(), {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == search->process && ClassName(window) == L"tooltips_class32") {
                search->toolTips.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));

    constexpr size_t kTextLength = 128;
    // One block holds the record and, straight after it, the text buffer.
    const size_t size = sizeof(TOOLINFOW) + kTextLength * sizeof(wchar_t);
    auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    std::vector<ToolTipOfControl> tips;
    if (remote == nullptr) {
        ADD_FAILURE() << "no memory in the program: " << GetLastError();
        return tips;
    }
    for (const HWND toolTip : search.toolTips) {
        TOOLINFOW tool{};
        // The record's size without its last field, lpReserved; older versions of the common
        // controls refuse the full size.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // An address in the program's memory, never to be dereferenced here.
        tool.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof(TOOLINFOW));
        const wchar_t empty[kTextLength] = {};
        WriteProcessMemory(program.Process(), remote, &tool, sizeof(tool), nullptr);
        // Cleared for each control, so that no text from the one before is left in the buffer.
        WriteProcessMemory(program.Process(), remote + sizeof(TOOLINFOW), empty, sizeof(empty), nullptr);
        // Index 0 asks for the first tool; a control without tools is skipped. SendMessageW
        // returns after the control has answered, so the reads below see the filled record.
        if (!SendMessageW(toolTip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(remote))) {
            continue;
        }
        ReadProcessMemory(program.Process(), remote, &tool, sizeof(tool), nullptr);
        wchar_t text[kTextLength] = {};
        ReadProcessMemory(program.Process(), remote + sizeof(TOOLINFOW), text, sizeof(text), nullptr);
        text[kTextLength - 1] = L'\0';
        tips.push_back({tool.hwnd, text});
    }
    // MEM_RELEASE requires a size of 0 and frees the whole block.
    VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
    return tips;
}

std::multiset<std::wstring> ToolTipTextsOf(const RunningProgram& program)
{
    // A multiset keeps equal texts apart and makes comparisons independent of the order in which
    // the windows were found.
    std::multiset<std::wstring> texts;
    for (const ToolTipOfControl& tip : ToolTipsOf(program)) {
        texts.insert(tip.text);
    }
    return texts;
}

} // namespace QuillmarkTest

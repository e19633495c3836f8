/*
 * Runs selected gtest tests in a second process of the same executable and brings back how it
 * ended. Both runners start the child through one helper, which puts the extra variables into this
 * process's own environment just long enough for the child to inherit them. One runner then simply
 * waits for the exit; the other works through the child's debug events and collects its debug
 * strings. A child that outlasts its time is terminated, and the exit code stays empty. Test code
 * can look for one of the variables to tell which side it is on.
 */
#include "testing/ChildProcess.h"

#include "testing/ScopedEnvironmentVariable.h"

namespace Quillmark::Testing {

namespace {

// Starts this test program again with the filter and the environment; false when it could not
// be started.
bool StartTestChild(const std::wstring& filter, const EnvironmentSettings& environment, DWORD flags,
                    PROCESS_INFORMATION* process)
{
    std::wstring program(MAX_PATH, L'\0');
    DWORD length = 0;
    // A result equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // 520, ...) until the path fits with its terminator.
    while ((length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()))) ==
           program.size()) {
        program.resize(program.size() * 2);
    }
    program.resize(length);
    // The program path is quoted because it may hold spaces; the filter is not, so it must come
    // without any.
    std::wstring commandLine = L"\"" + program + L"\" --gtest_filter=" + filter + L" --gtest_catch_exceptions=0";

    BOOL started = FALSE;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    {
        // The child inherits this process's environment, so the variables are set here for
        // the moment of its creation.
        std::vector<ScopedEnvironmentVariable> variables;
        for (const auto& [name, value] : environment) {
            variables.emplace_back(name, value);
        }
        // CreateProcessW may write into the command line, hence the mutable data(). Inheritable
        // handles are passed on too. The variables are put back as soon as the block ends, while
        // the child keeps its own copy.
        started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                 &startup, process);
    }
    return started != FALSE;
}

// Copies the text out of the child's memory, so it must run before the debug event is continued.
// What could not be read is cut off, and wide characters keep only their low byte. For "abc" a
// length of 4 is reported and three characters are returned.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    std::string text;
    if (info.fUnicode) {
        std::wstring wide(info.nDebugStringLength, L'\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, wide.data(), wide.size() * sizeof(wchar_t), &read);
        wide.resize(read / sizeof(wchar_t));
        for (wchar_t c : wide) {
            text += static_cast<char>(c);
        }
    } else {
        text.resize(info.nDebugStringLength);
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, text.data(), text.size(), &read);
        text.resize(read);
    }
    // The length counts the terminating NUL.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::optional<DWORD> RunTestsInChildProcess(const std::wstring& filter, const EnvironmentSettings& environment,
                                            DWORD timeoutMilliseconds)
{
    PROCESS_INFORMATION process{};
    if (!StartTestChild(filter, environment, 0, &process)) {
        return std::nullopt;
    }

    std::optional<DWORD> exitCode;
    if (WaitForSingleObject(process.hProcess, timeoutMilliseconds) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            exitCode = code;
        }
    } else {
        // A timeout or failed wait leaves exitCode empty, so the 1 given here is not mistaken for
        // the child's own result.
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

DebuggedRun RunTestsUnderDebugger(const std::wstring& filter, const EnvironmentSettings& environment)
{
    DebuggedRun run;
    PROCESS_INFORMATION process{};
    // Only the child itself is debugged, not processes it starts. Debug events go to the thread
    // that created the process, so the loop must stay on this one.
    if (!StartTestChild(filter, environment, DEBUG_ONLY_THIS_PROCESS, &process)) {
        return run;
    }
    const ULONGLONG deadline = GetTickCount64() + 300000;
    DEBUG_EVENT event{};
    while (GetTickCount64() < deadline) {
        // Waiting in slices of a second lets the loop check the deadline even when the child
        // raises no events.
        if (!WaitForDebugEvent(&event, 1000)) {
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            run.debugOutput.push_back(ReadDebugString(process.hProcess, event.u.DebugString));
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The child handles its own exceptions, as it does without a debugger.
            status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger owns the file handle that comes with this event and with each DLL load;
            // left open, they would pile up here.
            CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            break;
        default:
            break;
        }
        // The child stands still until its event is continued. The exit event needs this as well,
        // so the loop is left only afterwards.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            break;
        }
    }
    if (!run.exitCode) {
        TerminateProcess(process.hProcess, 1);
        DebugActiveProcessStop(process.dwProcessId);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

bool IsChildProcess(const wchar_t* variable)
{
    // With no buffer the call returns the size needed, terminator included: 2 for "1", and 0 when
    // the variable is not set.
    return GetEnvironmentVariableW(variable, nullptr, 0) != 0;
}

} // namespace Quillmark::Testing

#include "testing/ChildProcess.h"

#include "testing/ScopedEnvironmentVariable.h"

namespace Quillmark::Testing {

std::optional<DWORD> RunTestsInChildProcess(const std::wstring& filter, const EnvironmentSettings& environment)
{
    std::wstring program(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()))) ==
           program.size()) {
        program.resize(program.size() * 2);
    }
    program.resize(length);
    std::wstring commandLine = L"\"" + program + L"\" --gtest_filter=" + filter + L" --gtest_catch_exceptions=0";

    BOOL started = FALSE;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    {
        // The child inherits this process's environment, so the variables are set here for
        // the moment of its creation.
        std::vector<ScopedEnvironmentVariable> variables;
        for (const auto& [name, value] : environment) {
            variables.emplace_back(name, value);
        }
        started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process);
    }
    if (!started) {
        return std::nullopt;
    }

    std::optional<DWORD> exitCode;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            exitCode = code;
        }
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

bool IsChildProcess(const wchar_t* variable)
{
    return GetEnvironmentVariableW(variable, nullptr, 0) != 0;
}

} // namespace Quillmark::Testing

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// Environment variables a child process gets on top of this process's own.
using EnvironmentSettings = std::vector<std::pair<std::wstring, std::wstring>>;

// Runs this test program again, limited to the tests that match the gtest filter, with the
// given environment variables set and gtest's own exception catching off, so that a fault in
// the child reaches the process's unhandled-exception filter. Waits up to the timeout (five
// minutes unless said otherwise, for a child that ends sooner on an idle machine) and returns
// the child's exit code, or nothing when it could not be started or had to be ended.
std::optional<DWORD> RunTestsInChildProcess(const std::wstring& filter, const EnvironmentSettings& environment,
                                            DWORD timeoutMilliseconds = 300000);

// The same, under the debug API, as a debugger sees it: the exit code and every text the child
// wrote to the debugger output (OutputDebugString), in order.
struct DebuggedRun {
    std::optional<DWORD> exitCode;
    std::vector<std::string> debugOutput;
};
DebuggedRun RunTestsUnderDebugger(const std::wstring& filter, const EnvironmentSettings& environment);

// True in a child whose environment carries the variable.
bool IsChildProcess(const wchar_t* variable);

} // namespace Quillmark::Testing

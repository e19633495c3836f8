// Entry point of the Windows test executables.
#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Under Wine an unhandled exception, or a call into a function Wine has not implemented,
// would start Wine's debugger, which can leave the process waiting or report a crashed test
// with exit code 0. Report the exception and end the process with a failure code instead.
LONG WINAPI ReportAndExit(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    std::fprintf(stderr, "unhandled exception 0x%08lx at %p\n", static_cast<unsigned long>(record->ExceptionCode),
                 record->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportAndExit);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

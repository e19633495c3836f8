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
    const int result = RUN_ALL_TESTS();
    // The process ends here, once the output is written, without the modules' detaching, the
    // static destructors and the C library's clean-up at exit. Under Wine those end threads of
    // Wine and of the graphics driver while the process goes (the Direct3D command thread when
    // a device is released, the driver's worker threads that its exit handler joins), and the
    // wineserver kills a process with SIGKILL when it still runs a second after its last thread
    // ended: on a busy machine a program whose tests had all passed then died on its way out
    // (exit code 137, or a fault in a thread ended halfway).
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}

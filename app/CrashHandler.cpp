#include "app/CrashHandler.h"

// Included after windows.h, which it needs.
#include <dbghelp.h>

#include "common/Log.h"
#include "common/TemporaryFiles.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

namespace {

void WriteDump(EXCEPTION_POINTERS* exception)
{
    TemporaryPath path;
    if (!MakeTemporaryPath(kDumpFileName, path)) {
        return;
    }
    const KernelHandle file(
        CreateFileW(path.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION information{};
    information.ThreadId = GetCurrentThreadId();
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal, &information, nullptr,
                      nullptr);
}

void LogRegisters(const CONTEXT* context)
{
    if (context == nullptr) {
        return;
    }
    // The line names the 32-bit registers; on x64 they are the low halves of the 64-bit ones.
    // The closing "/n" is part of the line as it has always been written.
#if defined(_M_IX86) || defined(__i386__)
    WriteLog("eax   %x   ebx   %x   ecx   %x   edx   %x/n", static_cast<unsigned>(context->Eax),
             static_cast<unsigned>(context->Ebx), static_cast<unsigned>(context->Ecx),
             static_cast<unsigned>(context->Edx));
#else
    WriteLog("eax   %x   ebx   %x   ecx   %x   edx   %x/n", static_cast<unsigned>(context->Rax),
             static_cast<unsigned>(context->Rbx), static_cast<unsigned>(context->Rcx),
             static_cast<unsigned>(context->Rdx));
#endif
}

} // namespace

void InstallCrashHandler(unsigned int flags)
{
    if ((flags & 1u) != 0) {
        SetUnhandledExceptionFilter(WriteCrashDump);
    }
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exception)
{
    WriteDump(exception);
    LogRegisters(exception != nullptr ? exception->ContextRecord : nullptr);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace Quillmark

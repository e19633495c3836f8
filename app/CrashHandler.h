#pragma once

#include <windows.h>

// The process's last word when it faults: a minidump "QuillmarkDumpfile.dmp" in the user's
// temporary folder and a line with the faulting thread's registers in the log.
//
// Threads: installed on the user-interface thread before anything else runs; the filter runs
// on whichever thread faults and touches no heap and takes no lock of the program's.
namespace Quillmark {

// Bit 0 of the flags installs WriteCrashDump as the unhandled-exception filter for the life
// of the process; the entry point calls it first, with 1, so faults during start-up are caught.
void InstallCrashHandler(unsigned int flags);

// The unhandled-exception filter. Writes the dump (MiniDumpNormal, replacing an earlier one)
// and then the register line, also when no dump could be written, and answers
// EXCEPTION_EXECUTE_HANDLER, which ends the process.
LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exception);

} // namespace Quillmark

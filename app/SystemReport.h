#pragma once

#include <dxgi.h>
#include <windows.h>

// The start-up system report: every display adapter and the Windows version, written to the
// log once after the application object was created (or failed to be).
//
// Threads: the user-interface thread.
namespace Quillmark {

// Five lines per adapter that describes itself, in adapter order: its description, device id
// and the dedicated system, dedicated video and shared system memory in whole mebibytes.
// Nothing when no DXGI factory can be made.
void LogSystemInfo();

// One line: "Os name:<name>;", a tab, "MajorVersion:<major>;", a tab, "MinorVersion<minor>".
void LogOsVersion();

// The five lines of one adapter. Memory sizes are logged as 64-bit values, so adapters with
// 4 GiB or more report their size, not its remainder.
void LogAdapterDescription(const DXGI_ADAPTER_DESC& description);

// The report's name of a Windows version; empty for versions it does not name.
const char* WindowsVersionName(DWORD major, DWORD minor);

} // namespace Quillmark

/*
 * Counts this process's open handles by probing handle values, and its threads by filtering a
 * system-wide snapshot.
 */
#include "testing/ProcessCounts.h"

#include <windows.h>

#include <tlhelp32.h>

namespace Quillmark::Testing {

ProcessCounts CountProcessHandlesAndThreads()
{
    ProcessCounts counts;
    // Handle values are multiples of 4, so this probes 32767 candidates; a handle at 0x20000 or
    // above is not counted.
    for (ULONG_PTR value = 4; value < 0x20000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++counts.handles;
        }
    }
    // Taken after the handle count, so the snapshot's own handle is not in it. If it fails,
    // threads stays 0.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return counts;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ++counts.threads;
        }
    }
    CloseHandle(snapshot);
    return counts;
}

} // namespace Quillmark::Testing

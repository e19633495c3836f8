#pragma once

#include <array>

#include <windows.h>

// Paths of the program's files in the user's temporary folder.
//
// Threads: any thread, the crash filter included: nothing here touches the heap, which may be
// broken when a fault is being handled.
namespace Quillmark {

// The program-wide log.
inline constexpr wchar_t kLogFileName[] = L"QuillmarkSoftLog.txt";
// The minidump written when the process faults.
inline constexpr wchar_t kDumpFileName[] = L"QuillmarkDumpfile.dmp";
// The canvases' working folder for pictures of cut and copied selections, deleted with its
// contents at shut-down.
inline constexpr wchar_t kWorkingFolderName[] = L"QuillmarkSoftware";

// Room for the temporary folder (GetTempPathW reports at most MAX_PATH + 1 characters) and any
// of the names above.
using TemporaryPath = std::array<wchar_t, MAX_PATH + 2 + 32>;

// The temporary folder, which ends with a backslash, followed by the name. False when the
// folder cannot be determined or the name does not fit.
bool MakeTemporaryPath(const wchar_t* name, TemporaryPath& path) noexcept;

} // namespace Quillmark

#pragma once

#include <string>

// Folder creation, testing and deletion. Paths are wide strings of any length: the calls go
// through the extended-length form of the full path, so folders deeper than MAX_PATH and
// names outside the ANSI code page work. Failures are reported only through the result.
//
// Threads: any thread; no state, no lock.
namespace Quillmark {

// True when the path names a folder.
bool DirectoryExists(const std::wstring& path);

// Creates the folder and every missing parent. True when the folder exists afterwards, also
// when another thread or process made it meanwhile or the path ends with a backslash; false
// when a file stands at the path or on the way to it, or the drive or share is missing.
bool CreateDirectoryTree(const std::wstring& path);

// True when the path already names a folder; otherwise the result of CreateDirectoryTree.
// Never waits or retries.
bool EnsureDirectory(const std::wstring& path);

// Deletes the folder with all its files and sub-folders; true when the folder itself is gone.
// A link inside the tree (junction or symbolic link) is removed as a link and never entered,
// so nothing outside the tree is touched; a link the system cannot tell apart from its
// target is left in place, and the folder holding it then stays too. A path that is itself
// such a link has only the link removed. A drive or share root is never deleted.
bool DeleteFolderTree(const std::wstring& path);

} // namespace Quillmark

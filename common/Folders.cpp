#include "common/Folders.h"

#include <vector>

#include <windows.h>

#include "common/UniqueHandle.h"

namespace Quillmark {

namespace {

constexpr wchar_t kExtendedPrefix[] = L"\\\\?\\";
constexpr wchar_t kExtendedUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// The full path in the extended-length form, which the file API takes at any length and
// without rewriting it; empty when the path cannot be made full.
std::wstring ExtendedPath(const std::wstring& path)
{
    if (path.empty()) {
        return {};
    }
    if (StartsWith(path, kExtendedPrefix)) {
        return path;
    }
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) {
        return {};
    }
    full.resize(length);
    if (StartsWith(full, L"\\\\")) {
        return kExtendedUncPrefix + full.substr(2);
    }
    return kExtendedPrefix + full;
}

// Length of the root of an extended path, its closing backslash included: "\\?\C:\" or
// "\\?\UNC\server\share\". Nothing at or above the root is created or deleted.
size_t RootLength(const std::wstring& path)
{
    size_t end = std::wstring::npos;
    if (StartsWith(path, kExtendedUncPrefix)) {
        const size_t server = path.find(L'\\', std::char_traits<wchar_t>::length(kExtendedUncPrefix));
        if (server != std::wstring::npos) {
            end = path.find(L'\\', server + 1);
        }
    } else {
        end = path.find(L'\\', std::char_traits<wchar_t>::length(kExtendedPrefix));
    }
    return end == std::wstring::npos ? path.size() : end + 1;
}

// The extended path without trailing backslashes below the root; empty when unusable.
std::wstring FolderPath(const std::wstring& path)
{
    std::wstring folder = ExtendedPath(path);
    const size_t root = RootLength(folder);
    while (folder.size() > root && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

bool IsFolder(const std::wstring& extendedPath)
{
    const DWORD attributes = GetFileAttributesW(extendedPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDotEntry(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// What deleting a directory entry must do with it.
enum class EntryKind {
    File,
    Folder,
    Link,        // removed itself; its target is never touched
    UnknownLink, // left alone
};

EntryKind KindOf(const WIN32_FIND_DATAW& entry)
{
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Junctions and symbolic links are name surrogates: removing one removes the link.
        // A reparse point without a tag is a link the system cannot describe (Wine reports a
        // host symbolic link so, and deleting through it deletes the target); other tags mark
        // real files and folders kept elsewhere, such as cloud placeholders.
        if (IsReparseTagNameSurrogate(entry.dwReserved0)) {
            return EntryKind::Link;
        }
        if (entry.dwReserved0 == 0) {
            return EntryKind::UnknownLink;
        }
    }
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
}

void RemoveLink(const std::wstring& path, const WIN32_FIND_DATAW& entry)
{
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveDirectoryW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}

// Deletes the files and links of one folder and appends its sub-folders to the work list.
void DeleteFolderEntries(const std::wstring& folder, std::vector<std::wstring>& subFolders)
{
    WIN32_FIND_DATAW entry{};
    FindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0));
    if (!find) {
        return;
    }
    do {
        if (IsDotEntry(entry.cFileName)) {
            continue;
        }
        std::wstring child = folder + L"\\" + entry.cFileName;
        switch (KindOf(entry)) {
        case EntryKind::File:
            DeleteFileW(child.c_str());
            break;
        case EntryKind::Folder:
            subFolders.push_back(std::move(child));
            break;
        case EntryKind::Link:
            RemoveLink(child, entry);
            break;
        case EntryKind::UnknownLink:
            break;
        }
    } while (FindNextFileW(find.Get(), &entry));
}

} // namespace

bool DirectoryExists(const std::wstring& path)
{
    const std::wstring folder = FolderPath(path);
    return !folder.empty() && IsFolder(folder);
}

bool CreateDirectoryTree(const std::wstring& path)
{
    const std::wstring folder = FolderPath(path);
    if (folder.empty()) {
        return false;
    }
    const size_t root = RootLength(folder);
    // Walks up to the deepest folder that exists, then creates the missing ones downwards;
    // iterative, since a path of any length may hold thousands of levels.
    std::vector<size_t> missingEnds;
    for (size_t end = folder.size(); end > root && !IsFolder(folder.substr(0, end));) {
        missingEnds.push_back(end);
        end = folder.rfind(L'\\', end - 1);
        if (end == std::wstring::npos) {
            break;
        }
    }
    if (missingEnds.empty()) {
        return IsFolder(folder);
    }
    for (auto end = missingEnds.rbegin(); end != missingEnds.rend(); ++end) {
        CreateDirectoryW(folder.substr(0, *end).c_str(), nullptr);
    }
    return IsFolder(folder);
}

bool EnsureDirectory(const std::wstring& path)
{
    return DirectoryExists(path) || CreateDirectoryTree(path);
}

bool DeleteFolderTree(const std::wstring& path)
{
    const std::wstring root = FolderPath(path);
    if (root.empty() || root.size() <= RootLength(root)) {
        return false;
    }
    WIN32_FIND_DATAW self{};
    {
        const FindHandle find(FindFirstFileExW(root.c_str(), FindExInfoBasic, &self, FindExSearchNameMatch, nullptr, 0));
        if (!find || (self.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return false;
        }
    }
    switch (KindOf(self)) {
    case EntryKind::Link:
        return RemoveDirectoryW(root.c_str()) != FALSE;
    case EntryKind::UnknownLink:
        return false;
    case EntryKind::File:
    case EntryKind::Folder:
        break;
    }

    // Folders in the order they were found, parents before children, so removing them in
    // reverse empties each one before its turn.
    std::vector<std::wstring> found{root};
    for (size_t next = 0; next < found.size(); ++next) {
        const std::wstring folder = found[next];
        DeleteFolderEntries(folder, found);
    }
    for (size_t index = found.size() - 1; index > 0; --index) {
        RemoveDirectoryW(found[index].c_str());
    }
    return RemoveDirectoryW(root.c_str()) != FALSE;
}

} // namespace Quillmark

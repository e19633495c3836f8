/*
 * Tests the folder functions of common/Folders.h on real folders below a temporary root. The
 * helpers IsFolderAt, IsFileAt and EntriesOf ask Win32 directly, so the state of the disk is
 * judged apart from the answers of the functions under test. FolderLink supplies the links for the
 * two tests that delete around them; it tries a junction first and a host link second, and a test
 * asserts Made() before it relies on the link.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include <winioctl.h>
#include <gtest/gtest.h>

#include "common/Folders.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::CreateDirectoryTree;
using Quillmark::DeleteFolderTree;
using Quillmark::DirectoryExists;
using Quillmark::EnsureDirectory;
using Quillmark::Testing::TemporaryFolder;

// The long form, so checks reach paths deeper than MAX_PATH on Windows too.
std::wstring Long(const std::wstring& path)
{
    // Windows takes a path with this prefix as it stands, so it must be absolute and use
    // backslashes.
    return L"\\\\?\\" + path;
}

bool IsFolderAt(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(Long(path).c_str());
    // The failure value has all bits set, the directory bit included, so without the first
    // comparison a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// False for a missing path as well as for a folder, so a false result alone does not prove that
// nothing is there.
bool IsFileAt(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(Long(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Returns void because ASSERT_NE needs it. A failed assertion leaves only this helper; the calling
// test runs on, marked as failed.
void WriteFileAt(const std::wstring& path)
{
    const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << "cannot write a file for the test";
    DWORD written = 0;
    WriteFile(file, "data", 4, &written, nullptr);
    CloseHandle(file);
}

// Names of the entries of a folder, "." and ".." left out.
std::vector<std::wstring> EntriesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW(Long(folder + L"\\*").c_str(), &entry);
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0) {
            names.push_back(entry.cFileName);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// A link to a folder: a junction where the system makes them (Windows, without any privilege);
// under Wine, which makes neither junctions nor symbolic links, a symbolic link of the host
// system, made with its ln. Removed again, as a link, at the end of the object's life.
class FolderLink {
public:
    // Does not throw or assert when neither kind of link can be made: m_kind stays None, and
    // Made() tells the test.
    FolderLink(const std::wstring& link, const std::wstring& target) : m_link(link)
    {
        if (MakeJunction(link, target)) {
            m_kind = Kind::Junction;
            return;
        }
        // Taken before the link exists: Wine gives the target's path for a link.
        m_hostLink = HostPath(link);
        // Outside Wine both host paths are empty, and RunHostCommand then refuses before it starts
        // anything.
        if (RunHostCommand({"ln", "-s", HostPath(target), m_hostLink})) {
            m_kind = Kind::HostLink;
            WaitUntil([this] { return ListsAsLink(); });
        }
    }
    // A link local to a test is destroyed before the fixture's m_temp, so it is taken away while
    // the folder around it is still there.
    ~FolderLink()
    {
        // Wine deletes the target of a host link through any of its own calls.
        if (m_kind == Kind::HostLink && RunHostCommand({"rm", "-f", m_hostLink})) {
            WaitUntil([this] { return !ListsAsLink(); });
        } else if (m_kind == Kind::Junction) {
            // Removes the junction itself and leaves its target alone. When the tested call has
            // already deleted the junction, this fails without effect.
            RemoveDirectoryW(m_link.c_str());
        }
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    // Looks at the disk again, because a started ln proves neither that it succeeded nor that Wine
    // shows the link yet.
    bool Made() const { return m_kind != Kind::None && ListsAsLink(); }

private:
    enum class Kind { None, Junction, HostLink };

    // Whether the parent folder's listing shows a reparse point at the link's place; Wine
    // marks host links so in listings only.
    bool ListsAsLink() const
    {
        // The path must have a parent: "C:\t\link" splits into the folder "C:\t" and the name
        // "link".
        const size_t slash = m_link.rfind(L'\\');
        const std::wstring name = m_link.substr(slash + 1);
        WIN32_FIND_DATAW entry{};
        const HANDLE find = FindFirstFileW((m_link.substr(0, slash) + L"\\*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) {
            return false;
        }
        bool listed = false;
        do {
            listed = listed || (name == entry.cFileName && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        return listed;
    }

    // At most 30 s: a host command's change reaches Wine's view of the folder late on a busy
    // machine.
    template <class Condition>
    static void WaitUntil(Condition condition)
    {
        // The condition is tested before each sleep, so one already met costs no wait. Running out
        // of time is not reported.
        for (const ULONGLONG end = GetTickCount64() + 30000; !condition() && GetTickCount64() < end;) {
            Sleep(25);
        }
    }

    static bool MakeJunction(const std::wstring& link, const std::wstring& target)
    {
        // A junction starts as an empty folder. When something already stands at the path this
        // fails, and nothing there is touched.
        if (!CreateDirectoryW(link.c_str(), nullptr)) {
            return false;
        }
        // Backup semantics are needed to open a folder at all, and the reparse flag opens the
        // folder itself, not what it may point to.
        const HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        bool made = false;
        if (handle != INVALID_HANDLE_VALUE) {
            // A mount-point reparse buffer: tag, sizes, then the NT path and the shown path.
            const std::wstring substitute = L"\\??\\" + target;
            // An 8-byte header, four WORDs of offsets and lengths, then both paths with their
            // terminators. For the target "C:\t" the paths have 8 and 4 characters, so the buffer
            // takes 16 + 14 * 2 = 44 bytes.
            std::vector<BYTE> buffer(8 + 8 + (substitute.size() + target.size() + 2) * sizeof(wchar_t));
            auto* words = reinterpret_cast<WORD*>(buffer.data() + 8);
            const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
            const auto printBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
            *reinterpret_cast<DWORD*>(buffer.data()) = IO_REPARSE_TAG_MOUNT_POINT;
            *reinterpret_cast<WORD*>(buffer.data() + 4) = static_cast<WORD>(buffer.size() - 8);
            // Offset and length of the NT path, then of the shown path, in bytes and without
            // terminators; offsets count from byte 16. For "C:\t" they are 0, 16, 18 and 8.
            words[0] = 0;
            words[1] = substituteBytes;
            words[2] = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
            words[3] = printBytes;
            // Copies no terminators; the vector's zeros already stand in their places.
            std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
            std::memcpy(buffer.data() + 16 + words[2], target.c_str(), printBytes);
            DWORD returned = 0;
            made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                   nullptr, 0, &returned, nullptr) != FALSE;
            CloseHandle(handle);
        }
        if (!made) {
            // The empty folder must go before the constructor falls back on ln, which would
            // otherwise put its link inside it.
            RemoveDirectoryW(link.c_str());
        }
        return made;
    }

    // The host's path of a Windows path, through Wine's own export; empty outside Wine.
    static std::string HostPath(const std::wstring& path)
    {
        using ToHostPath = char*(CDECL*)(const wchar_t*);
        const auto toHostPath = reinterpret_cast<ToHostPath>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (toHostPath == nullptr) {
            return {};
        }
        char* hostPath = toHostPath(path.c_str());
        if (hostPath == nullptr) {
            return {};
        }
        std::string result = hostPath;
        // The export allocates its result on the process heap and leaves it to the caller, so it
        // is copied first and then freed.
        HeapFree(GetProcessHeap(), 0, hostPath);
        return result;
    }

    // Starts a program of the host's /bin, which Wine runs like a Windows program but without
    // a process to wait for, so callers watch for its effect instead.
    static bool RunHostCommand(const std::vector<std::string>& arguments)
    {
        std::wstring commandLine;
        for (const std::string& argument : arguments) {
            // An empty argument is a host path that could not be had, so the command is not run.
            // The list itself must hold at least the program's name.
            if (argument.empty()) {
                return false;
            }
            commandLine += (commandLine.empty() ? L"\"" : L" \"") + std::wstring(argument.begin(), argument.end()) + L"\"";
        }
        // Wine maps drive Z: to the root of the host's file system.
        const std::wstring program = L"Z:\\bin\\" + std::wstring(arguments[0].begin(), arguments[0].end());
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write to the command line, so it gets the string's own buffer and not
        // a constant.
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            return false;
        }
        // Both handles may be null although the start succeeded, as a host program has no Windows
        // process.
        if (process.hThread != nullptr) {
            CloseHandle(process.hThread);
        }
        if (process.hProcess != nullptr) {
            CloseHandle(process.hProcess);
        }
        return true;
    }

    std::wstring m_link;
    // Kept for the destructor's rm, since the path can no longer be asked for once the link
    // exists.
    std::string m_hostLink;
    Kind m_kind = Kind::None;
};

// GoogleTest builds a new fixture for each test, so no test sees the folders of another.
class FoldersTest : public testing::Test {
protected:
    TemporaryFolder m_temp;
    const std::wstring& Root() const { return m_temp.Path(); }
};

TEST_F(FoldersTest, AnExistingFolderIsLeftAsItIs)
{
    WriteFileAt(Root() + L"\\keep.txt");
    EXPECT_TRUE(EnsureDirectory(Root()));
    // Comparing the whole listing shows both that the file survived and that nothing was added.
    EXPECT_EQ(std::vector<std::wstring>{L"keep.txt"}, EntriesOf(Root()));
}

TEST_F(FoldersTest, MissingParentsAreCreatedToo)
{
    const std::wstring folder = Root() + L"\\a\\b\\c";
    // Checked first, so the folders found below must come from EnsureDirectory.
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_TRUE(EnsureDirectory(folder));
    EXPECT_TRUE(IsFolderAt(Root() + L"\\a"));
    EXPECT_TRUE(IsFolderAt(folder));
    EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(FoldersTest, AFileStandingAtThePathIsNoFolder)
{
    WriteFileAt(Root() + L"\\taken");
    EXPECT_FALSE(DirectoryExists(Root() + L"\\taken"));
    EXPECT_FALSE(EnsureDirectory(Root() + L"\\taken"));
    // A file cannot be a parent either, and the last check shows that it was not replaced to make
    // room.
    EXPECT_FALSE(EnsureDirectory(Root() + L"\\taken\\below"));
    EXPECT_TRUE(IsFileAt(Root() + L"\\taken"));
}

TEST_F(FoldersTest, PathsBeyondMaxPathAreCreated)
{
    // Three parts make 360 characters, beyond MAX_PATH (260), while each name stays within the 255
    // a file system allows.
    const std::wstring part(120, L'p');
    const std::wstring folder = Root() + L"\\" + part + L"\\" + part + L"\\" + part + L"\\end";
    ASSERT_GT(folder.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_TRUE(EnsureDirectory(folder));
    EXPECT_TRUE(IsFolderAt(folder));
    EXPECT_TRUE(EnsureDirectory(folder)) << "and found again";
    WriteFileAt(folder + L"\\inside.txt");
    // Starts at the first part, so the deletion has to work its way down past the limit too.
    EXPECT_TRUE(DeleteFolderTree(Root() + L"\\" + part));
    EXPECT_FALSE(IsFolderAt(Root() + L"\\" + part));
}

TEST_F(FoldersTest, NamesOutsideTheAnsiCodePageKeepEveryCharacter)
{
    const std::wstring names[] = {
        L"\x5199\x771F", // Chinese
        L"\x0424\x043E\x0442\x043E", // Cyrillic
        L"\x30D3\x30C7\x30AA \xD83C\xDFA5", // Japanese, a blank and a character beyond the BMP
    };
    for (const std::wstring& name : names) {
        // The name is used at two levels, so it has to survive both as a parent and as the last
        // part.
        const std::wstring folder = Root() + L"\\" + name + L"\\" + name;
        EXPECT_TRUE(EnsureDirectory(folder));
        EXPECT_TRUE(IsFolderAt(folder));
    }
    std::vector<std::wstring> created = EntriesOf(Root());
    // The order of a listing is up to the file system, so both sides are sorted before they are
    // compared.
    std::sort(created.begin(), created.end());
    std::vector<std::wstring> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, created);
    for (const std::wstring& name : names) {
        EXPECT_TRUE(DeleteFolderTree(Root() + L"\\" + name));
    }
    EXPECT_TRUE(EntriesOf(Root()).empty());
}

TEST_F(FoldersTest, ATrailingBackslashStillReportsTheCreatedFolder)
{
    // The first call creates the folders through CreateDirectoryTree; EnsureDirectory below meets
    // the same spelling with the folder already there.
    EXPECT_TRUE(CreateDirectoryTree(Root() + L"\\x\\y\\"));
    EXPECT_TRUE(IsFolderAt(Root() + L"\\x\\y"));
    EXPECT_TRUE(EnsureDirectory(Root() + L"\\x\\y\\"));
}

TEST_F(FoldersTest, AnEmptyPathIsRefused)
{
    EXPECT_FALSE(DirectoryExists(L""));
    EXPECT_FALSE(EnsureDirectory(L""));
    EXPECT_FALSE(DeleteFolderTree(L""));
}

TEST_F(FoldersTest, DeletingATreeRemovesFilesAndFoldersOfEveryDepth)
{
    const std::wstring tree = Root() + L"\\QuillmarkSoftware";
    // The tree mixes an empty folder, files beside folders and files two levels down, because
    // Windows removes a folder only once it is empty.
    ASSERT_TRUE(EnsureDirectory(tree + L"\\empty"));
    ASSERT_TRUE(EnsureDirectory(tree + L"\\full\\deeper"));
    WriteFileAt(tree + L"\\a.png");
    WriteFileAt(tree + L"\\b.png");
    WriteFileAt(tree + L"\\full\\c.png");
    WriteFileAt(tree + L"\\full\\deeper\\d.png");
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(IsFolderAt(tree));
    EXPECT_TRUE(EntriesOf(Root()).empty());
}

TEST_F(FoldersTest, DeletingAMissingFolderRemovesNothing)
{
    WriteFileAt(Root() + L"\\file");
    EXPECT_FALSE(DeleteFolderTree(Root() + L"\\missing"));
    EXPECT_FALSE(DeleteFolderTree(Root() + L"\\file")) << "a file is not a folder";
    EXPECT_TRUE(IsFileAt(Root() + L"\\file"));
}

TEST_F(FoldersTest, DeletingATreeNeverFollowsALinkOutOfIt)
{
    // Stands beside the tree, not in it, with files at two depths, so a deletion that followed the
    // link would show here.
    const std::wstring outside = Root() + L"\\outside";
    ASSERT_TRUE(EnsureDirectory(outside + L"\\inner"));
    WriteFileAt(outside + L"\\keep.txt");
    WriteFileAt(outside + L"\\inner\\keep.txt");
    const std::wstring tree = Root() + L"\\tree";
    ASSERT_TRUE(EnsureDirectory(tree + L"\\sub"));
    WriteFileAt(tree + L"\\a.txt");
    WriteFileAt(tree + L"\\sub\\b.txt");
    const FolderLink link(tree + L"\\sub\\link", outside);
    ASSERT_TRUE(link.Made()) << "no folder link could be made for the test";

    // Kept and not asserted at once, because both results are allowed; it is compared with the
    // disk at the end.
    const bool removed = DeleteFolderTree(tree);

    EXPECT_TRUE(IsFileAt(outside + L"\\keep.txt"));
    EXPECT_TRUE(IsFileAt(outside + L"\\inner\\keep.txt"));
    EXPECT_FALSE(IsFileAt(tree + L"\\a.txt"));
    EXPECT_FALSE(IsFileAt(tree + L"\\sub\\b.txt"));
    // A junction goes with the tree; a link the system cannot describe (Wine's host links)
    // stays, and with it the folders that hold it.
    EXPECT_EQ(removed, !IsFolderAt(tree));
}

TEST_F(FoldersTest, DeletingALinkRemovesAtMostTheLink)
{
    const std::wstring outside = Root() + L"\\outside";
    ASSERT_TRUE(EnsureDirectory(outside));
    WriteFileAt(outside + L"\\keep.txt");
    const FolderLink link(Root() + L"\\link", outside);
    ASSERT_TRUE(link.Made()) << "no folder link could be made for the test";

    // The result is left unchecked, since the link may go or stay; only the target has to remain
    // whole.
    DeleteFolderTree(Root() + L"\\link");

    EXPECT_TRUE(IsFileAt(outside + L"\\keep.txt"));
    EXPECT_TRUE(IsFolderAt(outside));
}

} // namespace QuillmarkTest

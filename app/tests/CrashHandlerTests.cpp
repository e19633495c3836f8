// A faulting process leaves a minidump and a register line. The fault happens in a child copy
// of this program whose temporary folder is the test's own.
#include <cstring>
#include <string>

#include <windows.h>

#include <dbghelp.h>
#include <gtest/gtest.h>

#include "app/CrashHandler.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::Testing::ReadFileBytes;
using Quillmark::Testing::RunTestsInChildProcess;
using Quillmark::Testing::TemporaryFolder;

// Set only for the child; without it the CrashChild test skips itself.
constexpr wchar_t kChildVariable[] = L"QUILLMARK_CRASH_CHILD";
// Carries the flags as decimal text, which the child turns back into a number for
// InstallCrashHandler.
constexpr wchar_t kFlagsVariable[] = L"QUILLMARK_CRASH_FLAGS";

// Read through a volatile pointer, so the compiler cannot know that the write below faults.
int* volatile g_nowhere = nullptr;

// Maps a whole file for reading and holds it while the object lives. Each step runs only if the
// one before it succeeded, so a null view stands for a failure at any of them, an empty file
// included, since Windows cannot map one.
struct MappedFile {
    explicit MappedFile(const std::wstring& path)
    {
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        }
        if (mapping != nullptr) {
            view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        }
    }
    ~MappedFile()
    {
        // Released in the reverse order of opening. The checks differ because CreateFileW reports
        // failure with INVALID_HANDLE_VALUE, the mapping calls with null.
        if (view != nullptr) {
            UnmapViewOfFile(view);
        }
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    void* view = nullptr;
};

class CrashHandlerTest : public testing::Test {
protected:
    // Runs only the CrashChild tests in a copy of this program. TMP and TEMP both name the
    // fixture's folder, so the child's temporary files land where DumpPath and LogPath look. The
    // result is the child's exit code, or empty when there is none to give.
    std::optional<DWORD> RunFaultingChild(const wchar_t* flags)
    {
        return RunTestsInChildProcess(L"CrashChild.*", {{kChildVariable, L"1"},
                                                        {kFlagsVariable, flags},
                                                        {L"TMP", m_temp.Path()},
                                                        {L"TEMP", m_temp.Path()}});
    }
    std::wstring DumpPath() const { return m_temp.Path() + L"\\QuillmarkDumpfile.dmp"; }
    std::wstring LogPath() const { return m_temp.Path() + L"\\QuillmarkSoftLog.txt"; }

    // Googletest builds a new fixture for each test, so no test sees another's dump, while two
    // children run within one test share the folder.
    TemporaryFolder m_temp;
};

TEST_F(CrashHandlerTest, AFaultLeavesAMinidumpAndTheRegisterLine)
{
    const auto exitCode = RunFaultingChild(L"1");
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), *exitCode) << "the process ends with the fault";

    // The streams read below are pointers into this view, so the mapping must outlive their use.
    MappedFile dump(DumpPath());
    ASSERT_NE(nullptr, dump.view) << "no dump in the temporary folder";
    const auto* header = static_cast<const MINIDUMP_HEADER*>(dump.view);
    EXPECT_EQ(0, std::memcmp(&header->Signature, "MDMP", 4));
    EXPECT_GT(header->NumberOfStreams, 0u);

    MINIDUMP_DIRECTORY* directory = nullptr;
    void* stream = nullptr;
    ULONG size = 0;
    // Asserted, not expected, because the stream is dereferenced right after; the later two
    // streams are only checked for being there.
    ASSERT_TRUE(MiniDumpReadDumpStream(dump.view, ExceptionStream, &directory, &stream, &size));
    const auto* exception = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(stream);
    EXPECT_EQ(static_cast<ULONG32>(EXCEPTION_ACCESS_VIOLATION), exception->ExceptionRecord.ExceptionCode);
    EXPECT_NE(0u, exception->ThreadId);
    EXPECT_TRUE(MiniDumpReadDumpStream(dump.view, ThreadListStream, &directory, &stream, &size));
    EXPECT_TRUE(MiniDumpReadDumpStream(dump.view, ModuleListStream, &directory, &stream, &size));

    const std::string log = ReadFileBytes(LogPath());
    // Position 0 means that the log begins with the register line.
    EXPECT_EQ(0u, log.find("eax   ")) << log;
    EXPECT_NE(std::string::npos, log.find("   ebx   ")) << log;
    EXPECT_EQ("/n\r\n", log.substr(log.size() - 4)) << log;
}

TEST_F(CrashHandlerTest, ALaterFaultReplacesTheDump)
{
    ASSERT_TRUE(RunFaultingChild(L"1").has_value());
    const std::string first = ReadFileBytes(DumpPath());
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(RunFaultingChild(L"1").has_value());
    const std::string second = ReadFileBytes(DumpPath());
    EXPECT_EQ(0, second.compare(0, 4, "MDMP"));
    EXPECT_NE(first, second) << "the second dump describes the second process";

    const std::string log = ReadFileBytes(LogPath());
    // The first and the last occurrence differ only if the log holds at least two register lines.
    EXPECT_NE(log.find("eax   "), log.rfind("eax   ")) << "each fault appends its register line";
}

TEST_F(CrashHandlerTest, WithoutFlagBitZeroNothingIsInstalled)
{
    // 2 is binary 10, so bit zero is clear while another flag is set.
    const auto exitCode = RunFaultingChild(L"2");
    ASSERT_TRUE(exitCode.has_value());
    // The test program's own filter ends the process with 3.
    EXPECT_EQ(3u, *exitCode);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(DumpPath().c_str()));
}

TEST(CrashChild, Faults)
{
    // In an ordinary run the write below would end the whole test program, so only the child goes
    // further.
    if (!Quillmark::Testing::IsChildProcess(kChildVariable)) {
        GTEST_SKIP() << "runs as the child of CrashHandlerTest";
    }
    wchar_t flags[8] = {};
    GetEnvironmentVariableW(kFlagsVariable, flags, 8);
    // Must come before the write, or the fault would find no handler. An unset variable leaves the
    // buffer empty, which _wtoi reads as 0.
    Quillmark::InstallCrashHandler(static_cast<unsigned int>(_wtoi(flags)));
    *g_nowhere = 1;
    // Reached only if the write did not fault; the child then ends as a failed test and not with
    // the access violation.
    FAIL() << "the write above faults";
}

} // namespace QuillmarkTest

/*
 * Checks WriteLog, which formats its arguments in the manner of printf and appends them as one
 * line to QuillmarkSoftLog.txt in the temporary folder. A TemporaryFolderRedirect points that
 * folder at one made for the test and must be in force while WriteLog runs. The tests then read
 * the file by its full path and compare its bytes, line ends included.
 */
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/Log.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::WriteLog;
using Quillmark::Testing::ReadFileBytes;
using Quillmark::Testing::TemporaryFolder;
using Quillmark::Testing::TemporaryFolderRedirect;

class LogTest : public testing::Test {
protected:
    std::wstring LogPath() const { return m_temp.Path() + L"\\QuillmarkSoftLog.txt"; }
    std::string LogText() const { return ReadFileBytes(LogPath()); }

    // Declared before m_redirect, whose initialiser uses its path. Destruction runs the other way
    // round, so the redirect ends while this folder object still exists.
    TemporaryFolder m_temp;
    TemporaryFolderRedirect m_redirect{m_temp.Path()};
};

TEST_F(LogTest, EachCallAppendsOneLine)
{
    WriteLog("Device Id:%d", 4096);
    EXPECT_EQ("Device Id:4096\r\n", LogText());
    // %x gives lower-case digits without a prefix. The first line is expected again, which shows
    // that the file is appended to and not rewritten.
    WriteLog("%s:%d:EndDraw Failed hr = %x", "Button.cpp", 212, 0x8899000Cu);
    EXPECT_EQ("Device Id:4096\r\nButton.cpp:212:EndDraw Failed hr = 8899000c\r\n", LogText());
}

TEST_F(LogTest, ADeletedLogIsMadeAgain)
{
    WriteLog("first");
    // Deleting would fail if WriteLog still held the file open without delete sharing.
    ASSERT_TRUE(DeleteFileW(LogPath().c_str()));
    WriteLog("second");
    EXPECT_EQ("second\r\n", LogText());
}

TEST_F(LogTest, ALongLineIsCutAndTheProcessGoesOn)
{
    const std::string device(400, 'x');
    WriteLog("Device Desc:%s", device.c_str());
    WriteLog("after");
    // The message is cut at 255 characters and the line end is added after the cut. "Device Desc:"
    // takes 12 of them, which leaves 243 of the 400 letters.
    const std::string expected = "Device Desc:" + std::string(255 - 12, 'x') + "\r\nafter\r\n";
    EXPECT_EQ(expected, LogText());
}

TEST_F(LogTest, LineFeedsInsideALineAreWrittenAsCarriageReturnAndLineFeed)
{
    WriteLog("one\ntwo");
    EXPECT_EQ("one\r\ntwo\r\n", LogText());
}

TEST_F(LogTest, TheLogMayBeOpenForReadingAndWriting)
{
    // CREATE_NEW makes an empty log that stays open for reading and writing. WriteLog must share
    // both when it opens the file, or its open would fail and the line be lost.
    const HANDLE reader = CreateFileW(LogPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    WriteLog("while open");
    CloseHandle(reader);
    EXPECT_EQ("while open\r\n", LogText());
}

TEST_F(LogTest, LinesOfSeveralThreadsNeverMix)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // Captured by value, since the loop variable changes while the threads run.
        threads.emplace_back([thread] {
            for (int line = 0; line < kLines; ++line) {
                WriteLog("thread %d line %02d %s", thread, line, std::string(100, static_cast<char>('a' + thread)).c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string text = LogText();
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        const size_t end = text.find("\r\n", start);
        // npos + 2 would wrap round to 1 and send the scan back to the start, so a missing line
        // end stops the test.
        ASSERT_NE(std::string::npos, end);
        const std::string line = text.substr(start, end - start);
        const char letter = static_cast<char>('a' + (line.size() > 7 ? line[7] - '0' : 0));
        EXPECT_EQ(line.substr(0, 17) + std::string(100, letter), line);
        start = end + 2;
    }
    // Wine's appends are not atomic, but the lines of one process go one at a time: none is
    // lost either.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), lines);
}

TEST(LogFolderTest, ATemporaryFolderOutsideTheAnsiCodePageHoldsTheLog)
{
    TemporaryFolder temp;
    const std::wstring folder = temp.Path() + L"\\\x65E5\x5FD7-\x0416\x0443\x0440\x043D\x0430\x043B";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    {
        TemporaryFolderRedirect redirect(folder);
        WriteLog("Device Desc:%s", "Wine");
    }
    EXPECT_EQ("Device Desc:Wine\r\n", ReadFileBytes(folder + L"\\QuillmarkSoftLog.txt"));
}

TEST(LogFolderTest, AMissingTemporaryFolderDropsTheLine)
{
    TemporaryFolder temp;
    const std::wstring missing = temp.Path() + L"\\missing";
    {
        TemporaryFolderRedirect redirect(missing);
        WriteLog("dropped");
    }
    // WriteLog must not create the folder to make room for its line.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(missing.c_str()));
}

} // namespace QuillmarkTest

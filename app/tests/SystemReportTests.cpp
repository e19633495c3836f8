/*
 * Checks the system report by calling its logging functions and reading back the log file they
 * write. The fixture redirects the temporary folder to one of its own, so each test sees just the
 * lines it caused. Hand-filled adapter descriptions pin exact text and unit conversion, while the
 * tests that ask the running system can check only the form of the lines and their agreement with
 * the version name lookup.
 */
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SystemReport.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::Testing::ReadFileBytes;
using Quillmark::Testing::TemporaryFolder;
using Quillmark::Testing::TemporaryFolderRedirect;

class SystemReportTest : public testing::Test {
protected:
    std::vector<std::string> LogLines() const
    {
        std::istringstream text(ReadFileBytes(m_temp.Path() + L"\\QuillmarkSoftLog.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            // Splitting at LF leaves the CR on the line. A wrong ending fails the test without
            // stopping the reading, and the last character is dropped either way.
            EXPECT_EQ('\r', line.empty() ? '\0' : line.back()) << "lines end with CR LF";
            if (!line.empty()) {
                line.pop_back();
            }
            lines.push_back(line);
        }
        return lines;
    }

    TemporaryFolder m_temp;
    // Declared after the folder because its initialiser uses the folder's path; members are
    // destroyed in reverse order, so the redirect goes before the folder does.
    TemporaryFolderRedirect m_redirect{m_temp.Path()};
};

TEST_F(SystemReportTest, AnAdapterIsLoggedInFiveLines)
{
    DXGI_ADAPTER_DESC adapter{};
    wcscpy_s(adapter.Description, L"Example Graphics 3000");
    adapter.DeviceId = 4096;
    adapter.DedicatedSystemMemory = 0;
    adapter.DedicatedVideoMemory = SIZE_T{2} << 30;
    adapter.SharedSystemMemory = (SIZE_T{1} << 20) * 3 + 12345; // whole mebibytes, rounded down
    Quillmark::LogAdapterDescription(adapter);

    const std::vector<std::string> expected = {
        "Device Desc:Example Graphics 3000", "Device Id:4096", "System memory:0 M", "Video memory:2048 M",
        "Share memory:3 M",
    };
    EXPECT_EQ(expected, LogLines());
}

TEST_F(SystemReportTest, MemoryOfFourGibibytesAndMoreIsLoggedWhole)
{
    DXGI_ADAPTER_DESC adapter{};
    // 4 GiB is 2^32 bytes, which would become 0 if cut to 32 bits; the expected 4096 M shows that
    // the whole value is kept. The shifts need a 64-bit SIZE_T.
    adapter.DedicatedSystemMemory = SIZE_T{4} << 30;
    adapter.DedicatedVideoMemory = SIZE_T{24} << 30;
    adapter.SharedSystemMemory = (SIZE_T{32} << 30) + (SIZE_T{1} << 20);
    Quillmark::LogAdapterDescription(adapter);

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(5u, lines.size());
    // The zeroed description is empty, yet its line is still expected, which keeps the count at
    // five.
    EXPECT_EQ("Device Desc:", lines[0]);
    EXPECT_EQ("System memory:4096 M", lines[2]);
    EXPECT_EQ("Video memory:24576 M", lines[3]);
    EXPECT_EQ("Share memory:32769 M", lines[4]);
}

TEST(WindowsVersionNameTest, NamesTheVersionsTheReportKnows)
{
    const struct {
        DWORD major;
        DWORD minor;
        const char* name;
    } cases[] = {
        {5, 0, "Windows 2000"},  {5, 1, "Windows XP"}, {5, 2, "Windows 2003"}, {6, 0, "windows vista"},
        {6, 1, "windows 7"},     {6, 2, "windows 10"}, {6, 3, ""},             {10, 0, ""},
        {4, 0, ""},
    };
    for (const auto& version : cases) {
        // Compares the text exactly, including case. Unknown versions must give an empty string,
        // since a null pointer would not equal it here.
        EXPECT_STREQ(version.name, Quillmark::WindowsVersionName(version.major, version.minor))
            << version.major << "." << version.minor;
    }
}

TEST_F(SystemReportTest, TheVersionLineCarriesNameAndNumbersSeparatedByTabs)
{
    Quillmark::LogOsVersion();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(1u, lines.size());
    std::smatch match;
    // Asserted because the groups are read below. They point into lines[0], so the vector must
    // outlive the match.
    ASSERT_TRUE(std::regex_match(lines[0], match, std::regex("Os name:(.*);\tMajorVersion:(\\d+);\tMinorVersion(\\d+)")))
        << lines[0];
    EXPECT_EQ(match[1].str(), Quillmark::WindowsVersionName(std::stoul(match[2].str()), std::stoul(match[3].str())));
}

TEST_F(SystemReportTest, EveryAdapterOfTheSystemIsLogged)
{
    Quillmark::LogSystemInfo();
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty()) << "Wine reports at least one adapter";
    // Together with the check for emptiness this guarantees at least five lines, which the fixed
    // indexes 1 and 3 below rely on.
    ASSERT_EQ(0u, lines.size() % 5);
    const char* prefixes[] = {"Device Desc:", "Device Id:", "System memory:", "Video memory:", "Share memory:"};
    for (size_t index = 0; index < lines.size(); ++index) {
        EXPECT_EQ(0u, lines[index].find(prefixes[index % 5])) << lines[index];
    }
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Device Id:-?\\d+"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("Video memory:\\d+ M"))) << lines[3];
}

} // namespace QuillmarkTest

// What the About window reads: the version text of a file, the program's icon and the web
// address of its command.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "IconSize.h"
#include "common/AppDirectory.h"
#include "panes/AboutDialog.h"
#include "resources/Resource.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::GetFileVersionText;
using Quillmark::IconHandle;
using Quillmark::LoadIconFromResource;
using Quillmark::Testing::TemporaryFolder;

namespace {

TEST(FileVersionTextTest, IsTheFirstTranslationsFileVersionOrEmpty)
{
    // Runs before the table below asks GetAppDirectory for the folder of the library case.
    Quillmark::StoreAppDirectory();
    TemporaryFolder folder;
    const std::wstring plain = folder.Path() + L"\\plain.txt";
    HANDLE file = CreateFileW(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    // 15 is the length of the text without its terminating null.
    WriteFile(file, "no version here", 15, &written, nullptr);
    // The file was opened with share mode 0, so another open would fail until this handle is
    // closed.
    CloseHandle(file);

    struct VersionCase {
        const char* name;
        std::wstring path;
        bool exists;
        const wchar_t* expected;
    };
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const VersionCase cases[] = {
        {"this program, with the version block of the program's", self, true, L"1.0.0.0"},
        {"a file without version information", plain, true, L""},
        {"a library whose block has no translation table", Quillmark::GetAppDirectory() + L"" QUILLMARK_NO_TRANSLATION_DLL, true,
         L""},
        {"a file that does not exist", folder.Path() + L"\\missing.dll", false, L""},
    };
    for (const VersionCase& version : cases) {
        SCOPED_TRACE(version.name);
        // An empty text is also the answer for a missing file, so without this check a library
        // absent from the program's folder would pass its case unnoticed.
        ASSERT_EQ(version.exists, GetFileAttributesW(version.path.c_str()) != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(version.expected, GetFileVersionText(version.path.c_str()));
    }
}

TEST(IconFromResourceTest, ProgramIconGivesTheLargeImageAndAMissingGroupNothing)
{
    const IconHandle icon = LoadIconFromResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON));
    ASSERT_TRUE(icon);
    const SIZE size = IconSize(icon.Get());
    EXPECT_EQ(128, size.cx);
    EXPECT_EQ(128, size.cy);

    // 4242 must stay unused as an icon group of the test program, or this check fails.
    EXPECT_FALSE(LoadIconFromResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(4242)));
}

TEST(WebAddressTest, StringOfTheWebCommandIsAnAddressUnderTheReservedExampleDomain)
{
    wchar_t address[4096] = {};
    // LoadStringW returns the number of characters copied, 0 when the string is missing.
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), IDS_WEB_ADDRESS, address, 4096), 0);
    const std::wstring text(address);
    const std::wstring scheme = L"https://";
    ASSERT_EQ(0u, text.find(scheme));
    const std::wstring host = text.substr(scheme.size(), text.find(L'/', scheme.size()) - scheme.size());
    const std::wstring domain = L".example";
    // The host must be strictly longer than the domain: this keeps the subtraction below from
    // wrapping and demands a name in front of ".example".
    ASSERT_GT(host.size(), domain.size());
    EXPECT_EQ(domain, host.substr(host.size() - domain.size()));
}

} // namespace

} // namespace QuillmarkTest

/*
 * Tests small helpers one by one: the program's folder, conversion between wide and multi-byte
 * text, names for media subtype GUIDs, nested time measurements and the two kinds of scaling.
 * Several expectations depend on the machine, so those tests read the ANSI code page, the screen
 * size or the DPI first and compare against that.
 */
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/AppDirectory.h"
#include "common/MediaSubtypeNames.h"
#include "common/ScaleMath.h"
#include "common/ScreenScale.h"
#include "common/TextConversion.h"
#include "common/Timing.h"

namespace QuillmarkTest {

using Quillmark::GuidToName;
using Quillmark::MultiByteToWideString;
using Quillmark::ToAnsiString;
using Quillmark::WideToMultiByteString;

// Each test runs in a process of its own, so nothing has stored the folder yet.
TEST(AppDirectoryTest, IsEmptyUntilStored)
{
    EXPECT_EQ(L"", Quillmark::GetAppDirectory());
}

TEST(AppDirectoryTest, IsTheProgramFolderWithATrailingBackslash)
{
    Quillmark::StoreAppDirectory();
    const std::wstring folder = Quillmark::GetAppDirectory();
    // Stops here on an empty folder, because calling back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // Folder and file name together must give the full module path, so renaming the test
    // executable breaks this line.
    EXPECT_EQ(folder + L"common_utility_tests.exe", program);
}

TEST(TextConversionTest, AnsiTextRoundTrips)
{
    // Characters every ANSI code page holds, and the Latin-1 letters of the one Wine gives
    // this prefix.
    std::wstring text = L"Device Desc:Integrated Camera (0x1234)";
    if (GetACP() == 1252) {
        // The e is written as \x0065 because a hex escape takes in every hex digit that follows; a
        // plain e would be read as part of \x00DF.
        text += L" Gr\x00FC\x00DF\x0065 \x00E9\x00E8";
    }
    std::string ansi;
    ASSERT_TRUE(ToAnsiString(text, ansi));
    // Each character used here takes one byte in the ANSI code page, so both lengths agree.
    EXPECT_EQ(text.size(), ansi.size());
    EXPECT_EQ(text, MultiByteToWideString(ansi.c_str(), CP_ACP));
    EXPECT_EQ(ansi, WideToMultiByteString(text.c_str(), CP_ACP));
}

// The ANSI code page of a process is the host locale's under Wine (1252 here), and a child
// cannot be given another one; ToAnsiString makes the same conversion with that page.
TEST(TextConversionTest, CharactersOfSeveralBytesComeThroughWhole)
{
    const std::wstring japanese = L"\x30AB\x30E1\x30E9 HD";
    const std::string shiftJis = WideToMultiByteString(japanese.c_str(), 932);
    EXPECT_EQ(9u, shiftJis.size()) << "three characters of two bytes, a blank and two letters";
    EXPECT_EQ(japanese, MultiByteToWideString(shiftJis.c_str(), 932));

    const std::wstring mixed = L"\x5199\x771F \x0424\x043E\x0442\x043E \xD83C\xDFA5";
    const std::string utf8 = WideToMultiByteString(mixed.c_str(), CP_UTF8);
    // Two Chinese characters of three bytes, a blank, four Cyrillic letters of two, a blank, and
    // one surrogate pair that becomes a single character of four bytes: 20 in all.
    EXPECT_EQ(6u + 1 + 8 + 1 + 4, utf8.size());
    EXPECT_EQ(mixed, MultiByteToWideString(utf8.c_str(), CP_UTF8));
}

TEST(TextConversionTest, EmptyAndMissingTextGiveEmptyText)
{
    // Starts with text in it, so the check below shows that an empty input overwrites the output
    // and still counts as success.
    std::string ansi = "unchanged";
    EXPECT_TRUE(ToAnsiString(L"", ansi));
    EXPECT_EQ("", ansi);
    EXPECT_EQ("", WideToMultiByteString(L"", CP_ACP));
    EXPECT_EQ("", WideToMultiByteString(nullptr, CP_ACP));
    EXPECT_EQ(L"", MultiByteToWideString("", CP_ACP));
    EXPECT_EQ(L"", MultiByteToWideString(nullptr, CP_ACP));
}

TEST(TextConversionTest, TextEndsAtItsFirstNul)
{
    EXPECT_EQ("ab", WideToMultiByteString(L"ab\0cd", CP_ACP));
    EXPECT_EQ(L"ab", MultiByteToWideString("ab\0cd", CP_ACP));
}

// {tag-0000-0010-8000-00AA00389B71}, the family of Media Foundation's audio subtypes.
GUID AudioSubtype(unsigned long tag)
{
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

TEST(GuidToNameTest, NamesTheAudioSubtypes)
{
    EXPECT_EQ(L"PCM", GuidToName(AudioSubtype(0x01)));
    EXPECT_EQ(L"IEEE_FLOAT", GuidToName(AudioSubtype(0x03)));
    EXPECT_EQ(L"MPEG", GuidToName(AudioSubtype(0x50)));
    EXPECT_EQ(L"MP3", GuidToName(AudioSubtype(0x55)));
    EXPECT_EQ(L"WMAudioV8", GuidToName(AudioSubtype(0x161)));
}

TEST(GuidToNameTest, OtherGuidsAreWrittenOutWithBlanksInFrontOfShortNumbers)
{
    // The fields are padded with blanks to 8, 4, 4 and then 2 digits per byte: 0x1610 gets four
    // blanks in front, and the byte 0x0 becomes a blank and a 0.
    EXPECT_EQ(L"{    1610-   0-  10-80 0- 0aa 0389b71}", GuidToName(AudioSubtype(0x1610)));
    const GUID display{0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};
    EXPECT_EQ(L"{6fe69556-704a-47a0-8f24-c28d936fda47}", GuidToName(display));
    EXPECT_EQ(L"{       0-   0-   0- 0 0- 0 0 0 0 0 0}", GuidToName(GUID{}));
}

TEST(TimingTest, MeasurementsNest)
{
    Quillmark::StartTiming();
    Sleep(20);
    Quillmark::StartTiming();
    Sleep(20);
    // A stop ends the latest start still open. The second sleep counts in both measurements, the
    // first only in the outer one, hence the gap expected between them.
    const int64_t inner = Quillmark::StopTiming(L"inner");
    const int64_t outer = Quillmark::StopTiming(L"outer");
    EXPECT_GE(inner, 10000);
    EXPECT_GE(outer, inner + 10000);
    // Both starts are used up by now, and a stop without one gives 0.
    EXPECT_EQ(0, Quillmark::StopTiming(L"nothing started"));
}

TEST(ScreenScaleTest, FollowsThePrimaryScreen)
{
    const float scale = Quillmark::GetScreenScale();
    EXPECT_FLOAT_EQ(Quillmark::ScreenScaleForSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), scale);
    EXPECT_GE(scale, 1.0f);
}

TEST(ScaleByDpiTest, LeavesValuesAloneAt96Dpi)
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The values below stay unchanged only at this DPI, so another one ends the test here.
    ASSERT_EQ(96, dpi) << "the prefix runs at the default DPI";
    EXPECT_FLOAT_EQ(50.0f, Quillmark::ScaleByDpi(50.0f));
    EXPECT_FLOAT_EQ(0.0f, Quillmark::ScaleByDpi(0.0f));
}

} // namespace QuillmarkTest

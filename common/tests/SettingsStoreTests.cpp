// The settings store against the real registry of the test's Wine prefix. Every test puts the
// program's key back as it found it; the tests run alone (SERIAL), since other tests and the
// program read the same key.
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/SettingsEncoding.h"
#include "common/SettingsStore.h"
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {

using Quillmark::ReadRegistryColor;
using Quillmark::ReadRegistryDword;
using Quillmark::ReadRegistryString;
using Quillmark::WriteRegistryColor;
using Quillmark::WriteRegistryDword;
using Quillmark::WriteRegistryString;
namespace Settings = Quillmark::Settings;

// The raw helpers below open this key under HKEY_CURRENT_USER. It has to be the key the store
// uses, or they would prepare and inspect values the store never sees.
constexpr wchar_t kKey[] = L"Software\\Velloscope";

// Gives the tests a way into the registry that does not pass through the store, so a fault shared
// by its reads and writes cannot hide itself in a round trip.
class SettingsStoreTest : public testing::Test {
protected:
    // Writes a value past the store, as another program or an older version might have.
    static void WriteRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        // Opens the key or creates it if it is missing. A failed ASSERT in a helper leaves just
        // the helper; the calling test goes on.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                                 nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }

    // The stored type and bytes of a value, read past the store.
    static std::vector<BYTE> ReadRaw(const wchar_t* name, DWORD& type)
    {
        DWORD size = 0;
        type = REG_NONE;
        // The first call passes no buffer and gets the type and size, the second fetches the
        // bytes. RRF_NOEXPAND keeps environment variables in a text as they were stored. On
        // failure the result is empty and type stays REG_NONE.
        if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
            ERROR_SUCCESS) {
            return {};
        }
        std::vector<BYTE> data(size);
        RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size);
        // The second call reports the size it really filled in, which may be smaller than the
        // first answer.
        data.resize(size);
        return data;
    }

    // The result is ignored because the value may already be missing, which is the state the
    // caller wants.
    static void DeleteRaw(const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, name); }

    // As a member it is built before each test body and destroyed after it, also when a failed
    // ASSERT ends the body early.
    Quillmark::Testing::SettingsKeySnapshot m_snapshot;
};

TEST_F(SettingsStoreTest, TheFirstCallCreatesTheKeyEvenForAMissingValue)
{
    // Removes the whole key, so if it exists at the end, the read below has created it.
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    // A caller passes the default in the variable itself; a failed read leaves it untouched, here
    // at 50.
    DWORD volume = Settings::kVolumeValue.number;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryDword(Settings::kVolumeValue.name, volume));
    EXPECT_EQ(50u, volume);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST_F(SettingsStoreTest, MissingValuesLeaveTheDefault)
{
    DeleteRaw(Settings::kStrokeWidth.name);
    DeleteRaw(Settings::kRecordPath.name);
    DWORD width = Settings::kStrokeWidth.number;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryDword(Settings::kStrokeWidth.name, width));
    EXPECT_EQ(15u, width);
    std::wstring path = L"default";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryString(Settings::kRecordPath.name, path));
    EXPECT_EQ(L"default", path);
}

TEST_F(SettingsStoreTest, DwordsRoundTripAsFourByteDwords)
{
    // The values include both ends of the range and the lone top bit, which a detour through a
    // signed type could change.
    for (DWORD value : {0u, 1u, 50u, 0x80000000u, 0xFFFFFFFFu}) {
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryDword(Settings::kVolumeValue.name, value));
        DWORD type = 0;
        EXPECT_EQ(sizeof(DWORD), ReadRaw(Settings::kVolumeValue.name, type).size());
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        // 12345 is none of the values written, so a read that reports success without storing
        // anything fails here.
        DWORD read = 12345;
        EXPECT_EQ(ERROR_SUCCESS, ReadRegistryDword(Settings::kVolumeValue.name, read));
        EXPECT_EQ(value, read);
    }
}

TEST_F(SettingsStoreTest, ValuesOfAnotherTypeOrSizeLeaveTheDefault)
{
    const DWORD four = 4;
    const WORD two = 2;
    const ULONGLONG eight = 8;
    const wchar_t text[] = L"15";
    const struct {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {"a string", REG_SZ, text, sizeof(text)},
        {"four binary bytes", REG_BINARY, &four, sizeof(four)},
        {"a two-byte DWORD", REG_DWORD, &two, sizeof(two)},
        {"an empty DWORD", REG_DWORD, nullptr, 0},
        {"a QWORD", REG_QWORD, &eight, sizeof(eight)},
        {"a big-endian DWORD", REG_DWORD_BIG_ENDIAN, &four, sizeof(four)},
    };
    // Both the type and the size must fit: the four binary bytes have the right size but the wrong
    // type, the two-byte value the right type but the wrong size. That the read fails is checked,
    // not with which code.
    for (const auto& stored : cases) {
        WriteRaw(Settings::kStrokeWidth.name, stored.type, stored.data, stored.size);
        // Set again for each case, so a value changed by an earlier one cannot carry over.
        DWORD width = Settings::kStrokeWidth.number;
        EXPECT_NE(ERROR_SUCCESS, ReadRegistryDword(Settings::kStrokeWidth.name, width)) << stored.what;
        EXPECT_EQ(15u, width) << stored.what;
    }
}

TEST_F(SettingsStoreTest, StringsRoundTripWithTheirTerminatorStored)
{
    const std::wstring values[] = {
        L"",
        L"C:\\Users\\someone\\Documents\\Quillmark",
        L"D:\\\x5199\x771F\\\x0424\x043E\x0442\x043E",
        L"Integrated Camera",
    };
    for (const std::wstring& value : values) {
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(Settings::kRecordPath.name, value));
        DWORD type = 0;
        // The size counts the terminator, so the empty text takes one wide character, 2 bytes.
        EXPECT_EQ((value.size() + 1) * sizeof(wchar_t), ReadRaw(Settings::kRecordPath.name, type).size());
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        // The first value is empty, and so is a new std::wstring; this start text shows that the
        // read really replaced it.
        std::wstring read = L"unchanged";
        EXPECT_EQ(ERROR_SUCCESS, ReadRegistryString(Settings::kRecordPath.name, read));
        EXPECT_EQ(value, read);
    }
}

TEST_F(SettingsStoreTest, AFailedWriteIsReported)
{
    // Value names end at 16383 characters.
    const std::wstring tooLong(20000, L'n');
    EXPECT_NE(ERROR_SUCCESS, WriteRegistryString(tooLong.c_str(), L"value"));
    EXPECT_NE(ERROR_SUCCESS, WriteRegistryDword(tooLong.c_str(), 1));
}

TEST_F(SettingsStoreTest, StringsReadUpTo511Characters)
{
    // With its terminator this makes 512 characters, the most a read accepts.
    const std::wstring longest(511, L'a');
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(Settings::kImportAndExportPath.name, longest));
    std::wstring read;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegistryString(Settings::kImportAndExportPath.name, read));
    EXPECT_EQ(longest, read);

    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(Settings::kImportAndExportPath.name, std::wstring(512, L'b')));
    // One character more is refused as a whole: the caller keeps its default and does not get a
    // shortened path, which could name another folder.
    read = L"default";
    EXPECT_EQ(ERROR_MORE_DATA, ReadRegistryString(Settings::kImportAndExportPath.name, read));
    EXPECT_EQ(L"default", read);
}

TEST_F(SettingsStoreTest, AStringEndsAtItsFirstNul)
{
    // sizeof counts the inner NUL, the text after it and the final NUL, 14 characters in all, so
    // "hidden" really is stored. Just the six characters before the first NUL come back.
    const wchar_t stored[] = L"Camera\0hidden";
    WriteRaw(Settings::kPreviewDeviceName.name, REG_SZ, stored, sizeof(stored));
    std::wstring read;
    EXPECT_EQ(ERROR_SUCCESS, ReadRegistryString(Settings::kPreviewDeviceName.name, read));
    EXPECT_EQ(L"Camera", read);
}

TEST_F(SettingsStoreTest, ColorsAreStoredInTheColorEncoding)
{
    // Reading the colour back as a DWORD shows the packed form: alpha FF, red 0.999 x 255 = 254 =
    // FE, green 127 = 7F, blue FF.
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryColor(Settings::kFillColor.name, D2D1::ColorF(0.999f, 0.5f, 1.0f, 1.0f)));
    DWORD stored = 0;
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryDword(Settings::kFillColor.name, stored));
    EXPECT_EQ(0xFF7FFEFFu, stored);

    // The other direction: a packed DWORD is written and read as a colour. It starts with zeros,
    // so each channel checked below must come from the registry.
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryDword(Settings::kSelectedButtonColor.name, 0xFFCDA4FF));
    D2D1_COLOR_F color = D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryColor(Settings::kSelectedButtonColor.name, color));
    EXPECT_FLOAT_EQ(164 / 255.0f, color.r);
    EXPECT_FLOAT_EQ(205 / 255.0f, color.g);
    EXPECT_FLOAT_EQ(1.0f, color.b);
    EXPECT_FLOAT_EQ(1.0f, color.a);

    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryColor(Settings::kPushInButtonColor.name, color));
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryDword(Settings::kPushInButtonColor.name, stored));
    EXPECT_EQ(0xFFCDA4FFu, stored) << "a colour read and written again is stored unchanged";
}

TEST_F(SettingsStoreTest, AMissingColorLeavesTheDefault)
{
    DeleteRaw(Settings::kLineColor.name);
    // The default is kept in packed form and has to be decoded before it can be handed in as a
    // Direct2D colour.
    const Quillmark::RgbaColor blue = Quillmark::DecodeColor(Settings::kLineColor.number);
    D2D1_COLOR_F color = D2D1::ColorF(blue.r, blue.g, blue.b, blue.a);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryColor(Settings::kLineColor.name, color));
    EXPECT_FLOAT_EQ(1.0f, color.b);
    EXPECT_FLOAT_EQ(0.0f, color.r);
}

TEST_F(SettingsStoreTest, TheTextFontKeepsCommasOfItsFamily)
{
    // The store treats the font as an ordinary string. FormatTextFont drops the fraction of 24.7
    // before the write, and ParseTextFont splits at the last comma after the read, so the comma in
    // the family stays.
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(Settings::kTextFont.name, Quillmark::FormatTextFont(L"Font, Inc.", 24.7f)));
    std::wstring text;
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryString(Settings::kTextFont.name, text));
    EXPECT_EQ(L"Font, Inc.,24", text);
    const Quillmark::TextFontSetting font = Quillmark::ParseTextFont(text);
    EXPECT_EQ(L"Font, Inc.", font.family);
    EXPECT_EQ(24, font.size);
}

} // namespace QuillmarkTest

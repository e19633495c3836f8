/*
 * Checks the table of stored settings against a list written out by hand, so that a change to one
 * has to be matched in the other. The first test compares the two position by position, which
 * makes the order of the table part of what is checked. The second sends the table's own font
 * default through the parser and looks at what comes out.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/SettingsEncoding.h"
#include "common/SettingsTable.h"

namespace QuillmarkTest {

using Quillmark::SettingDefault;
using Quillmark::SettingDefinition;
using Quillmark::SettingType;

// One row of the hand-written list. A null text means the table entry must hold null as well, not
// an empty string.
struct ExpectedSetting {
    const wchar_t* name;
    SettingType type;
    SettingDefault source;
    uint32_t number;
    const wchar_t* text;
};

// The value names are what earlier installations stored; a changed letter would lose a
// user's settings.
TEST(SettingsTableTest, HoldsEveryStoredValueWithItsTypeAndDefault)
{
    const ExpectedSetting expected[] = {
        {L"LanguageID", SettingType::Dword, SettingDefault::SystemLanguage, 0, nullptr},
        {L"VideoQuality", SettingType::Dword, SettingDefault::Fixed, 0, nullptr},
        {L"VideoFlicker", SettingType::Dword, SettingDefault::Fixed, 0, nullptr},
        {L"RecordPath", SettingType::String, SettingDefault::DocumentsFolder, 0, nullptr},
        {L"ImportAndExportPath", SettingType::String, SettingDefault::DocumentsFolder, 0, nullptr},
        {L"PreviewDeviceName", SettingType::String, SettingDefault::None, 0, nullptr},
        {L"PreviewResolution", SettingType::String, SettingDefault::None, 0, nullptr},
        {L"PreviewFrameRate", SettingType::Dword, SettingDefault::None, 0, nullptr},
        {L"AudioDeviceName", SettingType::String, SettingDefault::None, 0, nullptr},
        {L"AudioFormat", SettingType::String, SettingDefault::None, 0, nullptr},
        {L"TextFont", SettingType::TextFont, SettingDefault::Fixed, 0, L"Microsoft YaHei,30"},
        {L"StrokeWidth", SettingType::Dword, SettingDefault::Fixed, 15, nullptr},
        {L"FillColor", SettingType::Color, SettingDefault::Fixed, Quillmark::EncodeColor({1.0f, 182 / 255.0f, 193 / 255.0f, 1.0f}), nullptr},
        {L"LineColor", SettingType::Color, SettingDefault::Fixed, Quillmark::EncodeColor({0.0f, 0.0f, 1.0f, 1.0f}), nullptr},
        {L"HorverBorderColor", SettingType::Color, SettingDefault::Fixed, Quillmark::EncodeColor({0.0f, 0.0f, 0.0f, 1.0f}), nullptr},
        {L"SelectedButtonColor", SettingType::Color, SettingDefault::Fixed, 0xFFCDA4FF, nullptr},
        {L"PushInButtonColor", SettingType::Color, SettingDefault::Fixed, 0xFB8330FF, nullptr},
        {L"VolumeValue", SettingType::Dword, SettingDefault::Fixed, 50, nullptr},
    };
    // Stops the test when the counts differ, since the loop indexes kAll with positions of the
    // expected list and could run past its end.
    ASSERT_EQ(std::size(expected), Quillmark::Settings::kAll.size());
    for (size_t index = 0; index < std::size(expected); ++index) {
        const ExpectedSetting& want = expected[index];
        const SettingDefinition& have = Quillmark::Settings::kAll[index];
        const std::wstring name = want.name;
        EXPECT_EQ(name, have.name);
        EXPECT_EQ(want.type, have.type) << index;
        EXPECT_EQ(want.source, have.source) << index;
        EXPECT_EQ(want.number, have.number) << index;
        // Null on one side only fails here. The block below needs text on both sides, because a
        // std::wstring cannot be built from null.
        EXPECT_EQ(want.text == nullptr, have.text == nullptr) << index;
        if (want.text != nullptr && have.text != nullptr) {
            EXPECT_EQ(std::wstring(want.text), have.text);
        }
    }
}

TEST(SettingsTableTest, TheFontDefaultReadsAsFamilyAndSize)
{
    // The table holds "Microsoft YaHei,30": the part before the comma must come back as the
    // family, the rest as a number.
    const Quillmark::TextFontSetting font = Quillmark::ParseTextFont(Quillmark::Settings::kTextFont.text);
    EXPECT_EQ(L"Microsoft YaHei", font.family);
    EXPECT_EQ(30, font.size);
}

} // namespace QuillmarkTest

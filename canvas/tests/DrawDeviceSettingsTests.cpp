// The settings a canvas reads when it is made and the page colour it writes, against the real
// registry of the test's Wine prefix, put back as found.
#include <cwchar>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "DrawDeviceTestSupport.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {

namespace {

// Checks both directions between a canvas and the registry: setters write their value at once, and
// a newly made canvas starts from what is stored. Tests of reading therefore write the registry
// first and make the canvas afterwards. Colours are stored as 0xBBGGRRAA, each channel multiplied
// by 255 and cut off, not rounded. Values are read back through Probe or straight from the
// registry.
class DrawDeviceSettingsTest : public testing::Test {
protected:
    // gtest makes a new fixture for each test, so the snapshot is taken before the body runs and
    // outlives the canvases made in it.
    Testing::SettingsKeySnapshot m_snapshot;
};

TEST_F(DrawDeviceSettingsTest, PageColourIsStoredInTheColourEncoding)
{
    DrawDevice canvas;
    struct Case {
        float r, g, b, a;
        DWORD stored;
    };
    // The third case fixes order and rounding: blue 0 is the top byte, green 0.5 gives 127.5 and
    // is stored as 0x7F, and red and alpha are 0xFF.
    const Case cases[] = {{1, 1, 1, 1, 0xFFFFFFFF}, {0, 0, 0, 1, 0x000000FF}, {1, 0.5f, 0, 1, 0x007FFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, canvas.SetPageColor(c.r, c.g, c.b, c.a));
        DWORD stored = 0;
        ASSERT_EQ(ERROR_SUCCESS, ReadRegistryDword(Settings::kHorverBorderColor.name, stored));
        EXPECT_EQ(c.stored, stored);
    }
}

TEST_F(DrawDeviceSettingsTest, PenSettersStoreTheirValuesInTheSettingsEncodings)
{
    DrawDevice canvas;
    EXPECT_EQ(S_OK, canvas.SetStrokeWidth(12.7f));
    // The canvas keeps the fraction while the registry gets the whole number 12, which is why the
    // canvas made later starts at 12.
    EXPECT_FLOAT_EQ(12.7f, Probe::StrokeWidth(canvas));
    DWORD stored = 0;
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryDword(Settings::kStrokeWidth.name, stored));
    EXPECT_EQ(12u, stored);

    struct Case {
        const wchar_t* name;
        // A pointer to member lets one loop run both colour setters.
        HRESULT (DrawDevice::*set)(const D2D1_COLOR_F*);
        D2D1_COLOR_F color;
        DWORD stored;
    };
    const Case cases[] = {
        {Settings::kLineColor.name, &DrawDevice::SetLineColor, {1, 0.5f, 0, 1}, 0x007FFFFF},
        {Settings::kFillColor.name, &DrawDevice::SetFillColor, {0, 0, 1, 0.5f}, 0xFF00007F},
        {Settings::kLineColor.name, &DrawDevice::SetLineColor, {0.999f, 1, 1, 1}, 0xFFFFFEFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, (canvas.*c.set)(&c.color));
        ASSERT_EQ(ERROR_SUCCESS, ReadRegistryDword(c.name, stored));
        EXPECT_EQ(c.stored, stored);
    }
    // A new canvas starts from what was stored.
    DrawDevice next;
    EXPECT_FLOAT_EQ(12.0f, Probe::StrokeWidth(next));
    EXPECT_EQ(E_POINTER, canvas.SetLineColor(nullptr));
}

TEST_F(DrawDeviceSettingsTest, TextFontIsSplitAtItsLastComma)
{
    struct Case {
        const wchar_t* stored;
        const wchar_t* family;
        float size;
    };
    // Only the part after the last comma is the size, so "Arial,Bold" stays whole as the family.
    // With no comma the entire text is the family and the size is 0.
    const Case cases[] = {
        {L"Arial,Bold,24", L"Arial,Bold", 24.0f},
        {L"Segoe UI,12", L"Segoe UI", 12.0f},
        {L"NoSize", L"NoSize", 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(Settings::kTextFont.name, c.stored));
        DrawDevice canvas;
        EXPECT_STREQ(c.family, Probe::Font(canvas).family);
        EXPECT_FLOAT_EQ(c.size, Probe::Font(canvas).size);
        // "Bold" in the stored text does not change the weight.
        EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, Probe::Font(canvas).weight);
        EXPECT_EQ(DWRITE_FONT_STRETCH_NORMAL, Probe::Font(canvas).stretch);
    }
}

TEST_F(DrawDeviceSettingsTest, MissingSettingsKeepTheDefaults)
{
    // The result is not checked: a key that is already missing is the state wanted here.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    DrawDevice canvas;
    EXPECT_STREQ(L"Microsoft YaHei", Probe::Font(canvas).family);
    EXPECT_FLOAT_EQ(30.0f, Probe::Font(canvas).size);
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    // The expected locale is asked of the system at run time, so the test does not depend on the
    // machine's language.
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    EXPECT_STREQ(locale, Probe::Font(canvas).locale);
    EXPECT_FLOAT_EQ(15.0f, Probe::StrokeWidth(canvas));
    const D2D1_COLOR_F page = Probe::PageColor(canvas);
    EXPECT_FLOAT_EQ(0.0f, page.r);
    EXPECT_FLOAT_EQ(1.0f, page.a);
}

TEST_F(DrawDeviceSettingsTest, StoredPenAndPageAreRead)
{
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryDword(Settings::kStrokeWidth.name, 7));
    // In the stored order this is blue 0, green 255, red 0, alpha 255: opaque green.
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryDword(Settings::kHorverBorderColor.name, 0x00FF00FF));
    DrawDevice canvas;
    EXPECT_FLOAT_EQ(7.0f, Probe::StrokeWidth(canvas));
    const D2D1_COLOR_F page = Probe::PageColor(canvas);
    EXPECT_FLOAT_EQ(0.0f, page.r);
    EXPECT_FLOAT_EQ(1.0f, page.g);
    EXPECT_FLOAT_EQ(0.0f, page.b);
    EXPECT_FLOAT_EQ(1.0f, page.a);
}

} // namespace

} // namespace QuillmarkTest

/*
 * Checks how a button takes its selected and pushed-in colours from the registry. One test starts
 * with no stored values and expects creating a button to write the built-in ones. The other stores
 * its own colours first, then reads them back as screen pixels and confirms the registry still
 * holds what it stored. Both work on the same two values, so each test deletes them before and
 * after it runs.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/Button.h"

namespace QuillmarkTest {

using Quillmark::Button;
using Quillmark::ButtonState;
using Quillmark::ComPtr;

constexpr wchar_t kKey[] = L"Software\\Velloscope";

// The two button colours in the current user's real settings key of the test prefix; each test
// starts without them and leaves none behind.
class ButtonColorSettingsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Forget();
    }
    void TearDown() override
    {
        Forget();
        WidgetTest::TearDown();
    }

    // Results are ignored because deleting a value that is not there merely returns an error code.
    static void Forget()
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"SelectedButtonColor");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"PushInButtonColor");
    }

    static LSTATUS Stored(const wchar_t* name, DWORD* value)
    {
        // In: the buffer's size in bytes; a value of another type than REG_DWORD makes the read
        // fail.
        DWORD size = sizeof(*value);
        return RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, value, &size);
    }
};

TEST_F(ButtonColorSettingsTest, FirstButtonStoresTheBuiltInColours)
{
    DWORD value = 0;
    ASSERT_EQ(ERROR_FILE_NOT_FOUND, Stored(L"SelectedButtonColor", &value));

    // No window is needed: creating the object is enough to store the colours.
    ComPtr<IWindowMessageHandler> button;
    ASSERT_EQ(S_OK, Quillmark::SharedObject<Button>::Create(&button));

    ASSERT_EQ(ERROR_SUCCESS, Stored(L"SelectedButtonColor", &value));
    // Red 0xA4, green 0xCD, blue 0xFF, alpha 0xFF: on screen 0xA4CDFF.
    EXPECT_EQ(0xFFCDA4FFu, value);
    ASSERT_EQ(ERROR_SUCCESS, Stored(L"PushInButtonColor", &value));
    EXPECT_EQ(0xFB8330FFu, value);
}

TEST_F(ButtonColorSettingsTest, StoredColoursReplaceTheBuiltInOnes)
{
    // Alpha in bits 0-7, then red, green and blue: green for selected, red for pushed in.
    const DWORD green = 0x00FF00FF;
    const DWORD red = 0x0000FFFF;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"SelectedButtonColor", REG_DWORD, &green,
                                             sizeof(green)));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"PushInButtonColor", REG_DWORD, &red, sizeof(red)));

    // Made only after both values are stored, since creation already settles the colours.
    const Made button = Make<Button>(20, 20, 60, 40);
    ComPtr<IButton> control = button.As<IButton>();
    ASSERT_TRUE(PumpUntilPixel(button.handle, 2, 20, 0xECECEC));
    control->SetState(ButtonState::Selected);
    EXPECT_TRUE(PumpUntilPixel(button.handle, 2, 20, 0x00FF00)) << PixelText(button.handle, 2, 20);
    control->SetState(ButtonState::Pressed);
    EXPECT_TRUE(PumpUntilPixel(button.handle, 2, 20, 0xFF0000)) << PixelText(button.handle, 2, 20);

    // Stored values are not written over.
    DWORD value = 0;
    ASSERT_EQ(ERROR_SUCCESS, Stored(L"SelectedButtonColor", &value));
    EXPECT_EQ(green, value);
}

} // namespace QuillmarkTest

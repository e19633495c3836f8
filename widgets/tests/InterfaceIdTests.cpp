#include <windows.h>

#include <gtest/gtest.h>

#include "widgets/IButton.h"
#include "widgets/ILinearLayout.h"
#include "widgets/ISlider.h"
#include "widgets/IText.h"

namespace QuillmarkTest {

// Each identifier is written twice, as text and as numbers; both must name the same GUID.
TEST(InterfaceIdTest, NumbersMatchTheText)
{
    struct Case {
        const wchar_t* text;
        GUID id;
    };
    const Case cases[] = {
        {L"{70DD70DD-7C1F-4A45-8267-5BAAD3027FAC}", __uuidof(IButton)},
        {L"{2BC59F7E-70AC-49E1-967E-B017F0066801}", __uuidof(ISlider)},
        {L"{59A139D7-0C7B-425E-A1FA-93FB4E9D3F33}", __uuidof(IText)},
        {L"{EE9E448D-86C2-4B04-830C-203181F5E05B}", __uuidof(ILinearLayout)},
    };
    for (const Case& c : cases) {
        GUID parsed{};
        ASSERT_EQ(S_OK, IIDFromString(c.text, &parsed));
        EXPECT_TRUE(IsEqualGUID(parsed, c.id)) << c.text;
    }
}

} // namespace QuillmarkTest

// Widgets at a screen DPI other than 96: mouse positions arrive in device-independent pixels
// and every hit test compares them with sizes in the same unit. The DPI is read once per
// process, so the parent test sets it and runs the checks in a child copy of this program.
#include <gtest/gtest.h>

#include "WidgetTestResources.h"
#include "WidgetTestSupport.h"
#include "testing/ChildProcess.h"
#include "testing/Screenshot.h"
#include "testing/ScreenDpi.h"
#include "widgets/Button.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"

namespace QuillmarkTest {

using Quillmark::Button;
using Quillmark::ComPtr;
using Quillmark::Slider;
using Quillmark::Text;

constexpr wchar_t kChildVariable[] = L"QUILLMARK_WIDGETS_HIGH_DPI_CHILD";

// 144 DPI: one device-independent pixel is 1.5 pixels.
constexpr float kPixelsPerDip = 1.5f;

int Pixels(float dips)
{
    return static_cast<int>(dips * kPixelsPerDip);
}

TEST(WidgetsHighDpiTest, HitTestsCompareDeviceIndependentPixels)
{
    Quillmark::Testing::ScreenDpi dpi(144);
    const auto exitCode = Quillmark::Testing::RunTestsInChildProcess(L"WidgetsHighDpiChild.*", {{kChildVariable, L"1"}});
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(0u, *exitCode) << "the child's checks failed; its output is above";
}

class WidgetsHighDpiChild : public WidgetTest {
protected:
    void SetUp() override
    {
        if (!Quillmark::Testing::IsChildProcess(kChildVariable)) {
            GTEST_SKIP() << "runs as the child of HitTestsCompareDeviceIndependentPixels";
        }
        WidgetTest::SetUp();
    }

    void TearDown() override
    {
        if (Quillmark::Testing::IsChildProcess(kChildVariable)) {
            WidgetTest::TearDown();
        }
    }
};

// A button of 60 x 40 pixels is 40 x 26.7 units: a release beyond 40 units is outside.
TEST_F(WidgetsHighDpiChild, ButtonSendsOnlyForAReleaseInsideIt)
{
    const Made button = Make<Button>(20, 20, 60, 40);
    struct Case {
        const char* name;
        POINT release;
        size_t commands;
    };
    const Case cases[] = {
        {"inside, near the far corner", {57, 37}, 1},
        {"just right of the button", {62, 20}, 0},
        {"half a width right of the button", {90, 20}, 0},
        {"just below the button", {30, 42}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetCommands();
        SendMessageW(button.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
        SendMessageW(button.handle, WM_LBUTTONUP, 0, MAKELPARAM(c.release.x, c.release.y));
        EXPECT_EQ(c.commands, Commands().size());
    }
}

// The icon is stretched to the button less the 6-unit inset, in units as everything drawn: on
// a 60 x 40 pixel button it covers pixels 9 to 51 across and 9 to 31 down.
TEST_F(WidgetsHighDpiChild, ButtonIconKeepsItsInset)
{
    const Made button = Make<Button>(20, 20, 60, 40);
    button.As<IButton>()->SetImagePath(TestFile(L"red_five_by_three.png"));
    ASSERT_TRUE(PumpUntilPixel(button.handle, 30, 20, 0xFF0000, 3)) << PixelText(button.handle, 30, 20);
    SaveShot(button.handle, L"button_144dpi.png");
    const POINT icon[] = {{11, 11}, {49, 11}, {11, 29}, {49, 29}};
    for (const POINT& at : icon) {
        EXPECT_TRUE(Quillmark::Testing::ColorNear(0xFF0000, ClientPixel(button.handle, at.x, at.y), 3))
            << at.x << ", " << at.y << ": " << PixelText(button.handle, at.x, at.y);
    }
    const POINT background[] = {{4, 4}, {55, 4}, {4, 35}, {55, 35}};
    for (const POINT& at : background) {
        EXPECT_TRUE(Quillmark::Testing::ColorNear(0xECECEC, ClientPixel(button.handle, at.x, at.y), 2))
            << at.x << ", " << at.y << ": " << PixelText(button.handle, at.x, at.y);
    }
}

// The label's image is a square one margin inside the label's height: on a label 40 pixels
// high, pixels 15 to 25.
TEST_F(WidgetsHighDpiChild, LabelImageFitsTheLabel)
{
    const Made label = Make<Text>(20, 20, 300, 40);
    ASSERT_TRUE(PumpUntilPixel(label.handle, 2, 2, 0xECECEC, 0)) << PixelText(label.handle, 2, 2);
    label.As<IText>()->SetImageId(IDR_GREEN_PNG);
    label.As<IText>()->ShowTimedText(L"Tip", 1);
    ASSERT_TRUE(PumpUntilPixel(label.handle, 20, 20, 0x00FF00, 3)) << PixelText(label.handle, 20, 20);
    SaveShot(label.handle, L"label_144dpi.png");
    EXPECT_TRUE(Quillmark::Testing::ColorNear(0xECECEC, ClientPixel(label.handle, 20, 32), 2))
        << PixelText(label.handle, 20, 32);
}

// A slider of 232 units with 8-unit margins runs from 16 to 216 units: with a range of 0 to
// 100, two units per value. A press lands on the value under the pointer.
TEST_F(WidgetsHighDpiChild, SliderPressTakesTheValueUnderThePointer)
{
    const Made slider = Make<Slider>(20, 20, Pixels(232.0f), Pixels(40.0f));
    const ComPtr<ISlider> control = slider.As<ISlider>();
    control->SetMinimum(0);
    control->SetMaximum(100);
    control->SetValue(0);
    // Ready once the track's empty end is drawn.
    ASSERT_TRUE(PumpUntilPixel(slider.handle, Pixels(220.0f), Pixels(20.0f), 0xB3B3B3))
        << PixelText(slider.handle, Pixels(220.0f), Pixels(20.0f));
    SaveShot(slider.handle, L"slider_144dpi.png");

    for (int value : {25, 50, 75}) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        ForgetCommands();
        const int x = Pixels(16.0f + 2.0f * static_cast<float>(value));
        SendMessageW(slider.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, Pixels(20.0f)));
        SendMessageW(slider.handle, WM_LBUTTONUP, 0, MAKELPARAM(x, Pixels(20.0f)));
        ASSERT_FALSE(Commands().empty());
        EXPECT_NEAR(value, HIWORD(Commands().back().first), 1);
    }
}

} // namespace QuillmarkTest

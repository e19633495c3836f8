#include <initializer_list>
#include <iterator>

#include <gtest/gtest.h>

#include "WidgetTestResources.h"
#include "WidgetTestSupport.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "widgets/Slider.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::Slider;
using Quillmark::SliderPhase;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::PumpMessagesFor;

constexpr uint32_t kBackground = 0xECECEC; // 0.925 of full
constexpr uint32_t kFilled = 0x1E90FF;
constexpr uint32_t kEmpty = 0xB3B3B3; // 0.7 of full

// 232 units wide, so that with no icon and 8-unit margins the travel runs from 16 to 216 and a
// range of 100 gives two units per value.
constexpr int kWidth = 232;
constexpr int kHeight = 40;
constexpr int kTravelStart = 16;
constexpr int kMiddle = kHeight / 2;

int XOfOffset(float offset)
{
    return kTravelStart + static_cast<int>(offset * 2.0f);
}

class SliderTest : public WidgetTest {
protected:
    Made MakeSlider(int minimum, int maximum, int value = 0)
    {
        Made slider = Make<Slider>(20, 20, kWidth, kHeight);
        ComPtr<ISlider> control = slider.As<ISlider>();
        control->SetMinimum(minimum);
        control->SetMaximum(maximum);
        control->SetValue(value);
        return slider;
    }

    // Ready once the resource thread's render target has drawn the empty end of the track.
    static bool WaitUntilDrawn(const Made& slider, int trackY = kMiddle)
    {
        return PumpUntilPixel(slider.handle, kWidth - 12, trackY, kEmpty);
    }

    struct Report {
        WORD phase;
        WORD value;
    };
    std::vector<Report> Reports() const
    {
        std::vector<Report> reports;
        for (const auto& command : Commands()) {
            reports.push_back({LOWORD(command.first), HIWORD(command.first)});
        }
        return reports;
    }

    static void Press(HWND slider, int x, int y = kMiddle)
    {
        SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Drag(HWND slider, int x, int y = kMiddle)
    {
        SendMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Release(HWND slider, int x, int y = kMiddle)
    {
        SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // A click at each place reports the value given at its press and its release.
    struct Click {
        int x;
        WORD value;
    };
    void ExpectPressesReport(HWND slider, std::initializer_list<Click> clicks)
    {
        for (const Click& click : clicks) {
            SCOPED_TRACE(click.x);
            ForgetCommands();
            Press(slider, click.x);
            Release(slider, click.x);
            const std::vector<Report> reports = Reports();
            ASSERT_EQ(2u, reports.size());
            EXPECT_EQ(click.value, reports[0].value);
            EXPECT_EQ(click.value, reports[1].value);
        }
    }
};

// 7 ticks over 0 to 100 are 16.67 apart: within 0.3 of a tick the thumb snaps to it; moved
// between 0.3 and 0.7 it moves freely until it comes within 0.1 of a tick.
TEST_F(SliderTest, DragSnapsToTicksWithHysteresis)
{
    const Made slider = MakeSlider(0, 100);
    slider.As<ISlider>()->SetTicks(true, 7);
    ASSERT_TRUE(WaitUntilDrawn(slider, 3 * kHeight / 4)) << PixelText(slider.handle, kWidth - 12, 30);

    Press(slider.handle, XOfOffset(0));
    Drag(slider.handle, XOfOffset(30)); // t = 1.8: snaps up to tick 2
    Drag(slider.handle, XOfOffset(25)); // t = 1.5: free
    Drag(slider.handle, XOfOffset(31)); // f = 0.86: still free
    Drag(slider.handle, XOfOffset(32)); // f = 0.92: snaps to tick 2 again
    Release(slider.handle, XOfOffset(32));

    const std::vector<Report> reports = Reports();
    const Report expected[] = {{0, 0}, {2, 33}, {2, 25}, {2, 31}, {2, 33}, {1, 33}};
    ASSERT_EQ(std::size(expected), reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(expected[i].phase, reports[i].phase) << "report " << i;
        EXPECT_EQ(expected[i].value, reports[i].value) << "report " << i;
    }
    for (const auto& command : Commands()) {
        EXPECT_EQ(reinterpret_cast<LPARAM>(slider.window.Get()), command.second);
    }
    int value = 0;
    EXPECT_EQ(S_OK, slider.As<ISlider>()->GetValue(&value));
    EXPECT_EQ(33, value);
    Settle();
    SaveShot(slider.handle, L"slider_ticks.png");
}

TEST_F(SliderTest, PressDragAndReleaseReportTheirPhasesAndNegativeValues)
{
    const Made slider = MakeSlider(-50, 50);
    ASSERT_TRUE(WaitUntilDrawn(slider));
    Press(slider.handle, XOfOffset(45));
    Drag(slider.handle, XOfOffset(40));
    Drag(slider.handle, XOfOffset(70));
    // Released off the centre line: the thumb stays where the drag left it.
    Release(slider.handle, XOfOffset(70) + 1, kMiddle + 10);

    const std::vector<Report> reports = Reports();
    ASSERT_EQ(4u, reports.size());
    EXPECT_EQ(0, reports[0].phase);
    EXPECT_EQ(0xFFFB, reports[0].value); // -5
    EXPECT_EQ(2, reports[1].phase);
    EXPECT_EQ(0xFFF6, reports[1].value); // -10
    EXPECT_EQ(2, reports[2].phase);
    EXPECT_EQ(20, reports[2].value);
    EXPECT_EQ(1, reports[3].phase);
    EXPECT_EQ(20, reports[3].value);

    // Moves after the release report nothing.
    Drag(slider.handle, XOfOffset(10));
    EXPECT_EQ(4u, Commands().size());
}

// A press on the icon or within one margin right of it is ignored; any other press, up to either
// end of the window, moves the thumb to the nearest place of its travel.
TEST_F(SliderTest, PressOnTheIconIsIgnoredAndOneUpToEitherEndMovesThere)
{
    Made slider = Make<Slider>(20, 20, kWidth, kHeight);
    slider.As<ISlider>()->SetMinimum(0);
    slider.As<ISlider>()->SetMaximum(100);
    // An 8 x 8 icon at (8, 8): presses count from one margin right of it, x = 24.
    slider.As<ISlider>()->SetImagePath(TestFile(L"blue.png"));
    ASSERT_TRUE(PumpUntilPixel(slider.handle, 10, 10, 0x0000FF)) << PixelText(slider.handle, 10, 10);
    for (int x : {3, 12, 20}) {
        Press(slider.handle, x);
        Release(slider.handle, x);
    }
    EXPECT_TRUE(Commands().empty());
    // Just right of the icon's margin the press is taken, at the start of the travel (32) or
    // right of it; so are presses at the window's right end and its last pixel.
    ExpectPressesReport(slider.handle, {{25, 0}, {40, 4}, {kWidth - 16, 100}, {kWidth - 8, 100}, {kWidth - 1, 100}});
}

// Without an icon, presses from either end of the window to the travel's ends move the thumb
// there: the position slider's start and end.
TEST_F(SliderTest, WithoutAnIconAPressAtEitherEndOfTheWindowMovesToThatEnd)
{
    const Made slider = MakeSlider(0, 1000, 500);
    ASSERT_TRUE(WaitUntilDrawn(slider));
    ExpectPressesReport(slider.handle, {{0, 0}, {8, 0}, {kTravelStart, 0}, {kWidth - kTravelStart, 1000},
                                        {kWidth - 8, 1000}, {kWidth - 1, 1000}});
}

TEST_F(SliderTest, TrackIsFilledUpToTheThumb)
{
    const Made slider = MakeSlider(0, 100, 50);
    ASSERT_TRUE(WaitUntilDrawn(slider));
    // The thumb sits at 116; left of it the track is blue, right of it grey.
    EXPECT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kFilled)) << PixelText(slider.handle, 60, kMiddle);
    EXPECT_TRUE(ColorNear(kEmpty, ClientPixel(slider.handle, 180, kMiddle), 2)) << PixelText(slider.handle, 180, kMiddle);
    EXPECT_TRUE(ColorNear(kBackground, ClientPixel(slider.handle, 60, 5), 2));
    // The white thumb.
    EXPECT_TRUE(ColorNear(0xFFFFFF, ClientPixel(slider.handle, 116, kMiddle), 2)) << PixelText(slider.handle, 116, kMiddle);
    SaveShot(slider.handle, L"slider.png");
}

// The thumb jumps to every press on the track, but only a press on the thumb itself keeps the
// mouse for the drag.
TEST_F(SliderTest, OnlyAPressOnTheThumbCapturesTheMouse)
{
    for (bool ticks : {false, true}) {
        const Made slider = MakeSlider(0, 100, 50);
        slider.As<ISlider>()->SetTicks(ticks, 5);
        ASSERT_TRUE(PumpUntilPixel(slider.handle, 60, ticks ? 3 * kHeight / 4 : kMiddle, kFilled));
        const int thumbY = ticks ? 3 * kHeight / 4 - 4 : kMiddle;
        Press(slider.handle, 116 + 2, thumbY);
        EXPECT_EQ(slider.handle, GetCapture()) << "ticks " << ticks;
        Release(slider.handle, 116 + 2, thumbY);
        EXPECT_EQ(nullptr, GetCapture());
        // Far from the thumb: it moves there, without capture.
        Press(slider.handle, 30, thumbY);
        EXPECT_EQ(nullptr, GetCapture()) << "ticks " << ticks;
        Release(slider.handle, 30, thumbY);
        DestroyWindow(slider.handle);
    }
}

// A value above the maximum, or a range without width, puts the thumb at the start.
TEST_F(SliderTest, ValueOutsideTheRangePutsTheThumbAtTheStart)
{
    const Made slider = MakeSlider(0, 100, 50);
    ASSERT_TRUE(WaitUntilDrawn(slider));
    ASSERT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kFilled));

    slider.As<ISlider>()->SetValue(101);
    EXPECT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kEmpty)) << PixelText(slider.handle, 60, kMiddle);
    int value = 0;
    slider.As<ISlider>()->GetValue(&value);
    EXPECT_EQ(101, value);

    slider.As<ISlider>()->SetValue(50);
    ASSERT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kFilled));
    slider.As<ISlider>()->SetMaximum(0);
    slider.As<ISlider>()->SetMinimum(0);
    slider.As<ISlider>()->SetValue(0);
    EXPECT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kEmpty)) << PixelText(slider.handle, 60, kMiddle);
}

// The value set before the slider was ready places the thumb once it is, 0 included: with a
// range of -50 to 50 that is the middle.
TEST_F(SliderTest, ValueSetBeforeTheResourcesIsShownOnceTheyExist)
{
    const Made slider = MakeSlider(-50, 50, 0);
    ASSERT_TRUE(WaitUntilDrawn(slider));
    EXPECT_TRUE(PumpUntilPixel(slider.handle, 60, kMiddle, kFilled)) << PixelText(slider.handle, 60, kMiddle);
    EXPECT_TRUE(ColorNear(kEmpty, ClientPixel(slider.handle, 180, kMiddle), 2));
}

TEST_F(SliderTest, CaptionMovesTheTrackDownAndIsCentredNearTheTop)
{
    Made slider = MakeSlider(0, 100, 100);
    slider.As<ISlider>()->SetText(L"Width");
    const int trackY = 3 * kHeight / 4;
    ASSERT_TRUE(PumpUntilPixel(slider.handle, 60, trackY, kFilled)) << PixelText(slider.handle, 60, trackY);
    // The track runs from 16 to 216 instead of 8 to 224.
    EXPECT_TRUE(ColorNear(kBackground, ClientPixel(slider.handle, 11, trackY), 2)) << PixelText(slider.handle, 11, trackY);
    EXPECT_TRUE(ColorNear(kBackground, ClientPixel(slider.handle, kMiddle, kMiddle), 2));

    // Dark caption pixels in the middle of the top half, none at its sides.
    const Quillmark::Testing::Screenshot shot = Quillmark::Testing::Screenshot::OfClientArea(slider.handle);
    int centreInk = 0;
    int sideInk = 0;
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if ((shot.Pixel(x, y) & 0xFF) < 0x80) {
                (x > kWidth / 2 - 40 && x < kWidth / 2 + 40 ? centreInk : sideInk) += 1;
            }
        }
    }
    EXPECT_GT(centreInk, 10);
    EXPECT_EQ(0, sideInk);
    shot.SavePng(L"slider_caption.png");

    // An empty text keeps the caption.
    EXPECT_EQ(S_OK, slider.As<ISlider>()->SetText(L""));
}

TEST_F(SliderTest, IconFromAResourceIsDrawnAtItsOwnSize)
{
    Made slider = Make<Slider>(20, 20, kWidth, kHeight);
    EXPECT_EQ(S_OK, slider.As<ISlider>()->SetIconId(IDR_GREEN_PNG));
    // A 4 x 4 icon one margin from the corner.
    EXPECT_TRUE(PumpUntilPixel(slider.handle, 9, 9, 0x00FF00)) << PixelText(slider.handle, 9, 9);
    EXPECT_TRUE(ColorNear(kBackground, ClientPixel(slider.handle, 14, 14), 2)) << PixelText(slider.handle, 14, 14);
}

TEST_F(SliderTest, QueryForIUnknownGivesTheSliderInterface)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, Quillmark::SharedObject<Slider>::Create(&handler));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&unknown)));
    ComPtr<ISlider> slider;
    ASSERT_EQ(S_OK, Quillmark::QuerySliderInterface(handler.Get(), &slider));
    EXPECT_EQ(static_cast<IUnknown*>(slider.Get()), unknown.Get());
    int value = -1;
    EXPECT_EQ(S_OK, slider->GetValue(&value));
    EXPECT_EQ(0, value);
}

} // namespace QuillmarkTest

// Zooming the live picture with the bottom bar's zoom buttons, held down as a person holds them:
// a camera that zooms in hardware zooms its own picture, any other camera's picture is zoomed
// by the program. The program does not zoom with the mouse wheel.
#include <cmath>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {
namespace {

using Quillmark::Testing::Screenshot;

// How far the picture on the canvas is zoomed: the width of its green bar (the fourth of eight,
// left of the middle) across the picture's middle row, against its width in the whole picture.
double ShownZoom(const Screenshot& shot, const PicturePlace& place)
{
    const int left = place.X(0.0f);
    const RECT row{left, place.Y(place.height / 2.0f), place.X(static_cast<float>(place.width)) - left, 1};
    const int green =
        CountPixels(shot, row, [](uint32_t rgb) { return Quillmark::Testing::ColorNear(rgb, 0x00FF00, 60); });
    return green / (place.width / 8.0 * place.scale);
}

// Holds Zoom In until the picture has grown to half as large again, then Zoom Out until the
// whole picture shows, as a person zooms.
void ZoomInAndBack(Journey& journey)
{
    const PicturePlace& place = journey.LivePicture();
    Screenshot shot = journey.Canvas();
    EXPECT_NEAR(1.0, ShownZoom(shot, place), 0.1);

    const HWND zoomIn = journey.Control(L"Zoom In");
    ASSERT_NE(nullptr, zoomIn);
    EXPECT_TRUE(journey.HoldUntil(
        Journey::MiddleOf(zoomIn), [&] { return ShownZoom(shot = journey.Canvas(), place) > 1.5; }, 20000))
        << "the picture did not grow while Zoom In was held";
    journey.Keep(shot, L"zoomed-in");
    EXPECT_NE("", WrongInPicture(shot, place)) << "the outer bars still show";
    // Let go, the zoom stops: the picture on the screen, which follows the camera with some
    // delay, settles well before the end of the zoom (where only green and magenta show, and
    // the green bar seems 4 times as wide).
    double settled = ShownZoom(shot, place);
    EXPECT_TRUE(Journey::WaitUntil([&] {
        Journey::Pause(500);
        const double previous = settled;
        settled = ShownZoom(journey.Canvas(), place);
        return std::abs(settled - previous) < 0.05;
    })) << "the zoom went on after the release";
    EXPECT_LT(settled, 3.5);

    const HWND zoomOut = journey.Control(L"Zoom Out");
    ASSERT_NE(nullptr, zoomOut);
    EXPECT_TRUE(journey.HoldUntil(
        Journey::MiddleOf(zoomOut), [&] { return WrongInPicture(shot = journey.Canvas(), place).empty(); }, 20000))
        << "the whole picture did not come back while Zoom Out was held";
    journey.Keep(shot, L"zoomed-out");
    EXPECT_NEAR(1.0, ShownZoom(shot, place), 0.1);
}

TEST(ZoomJourney, ACameraThatZoomsInHardwareZoomsItsPictureWhileAZoomButtonIsHeld)
{
    Journey journey(JourneySetup{StandInCamera::HardwareZoom});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ZoomInAndBack(journey);
}

TEST(ZoomJourney, AnotherCamerasPictureIsZoomedByTheProgramWhileAZoomButtonIsHeld)
{
    Journey journey(JourneySetup{StandInCamera::DigitalZoom});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ZoomInAndBack(journey);
}

} // namespace
} // namespace QuillmarkTest

// The first things a person does with the program: draws on the board and keeps a snapshot of
// the live picture.
#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

TEST(FirstJourney, ARectangleDrawnOnTheBoardShowsWhereItWasDrawn)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();

    // The page's colour once the board shows with its grey sides; a screen taken while the
    // view changes over may show anything.
    journey.ShowBoard();
    const Screenshot board = journey.CanvasOnceIt([](const Screenshot&) { return true; });
    const uint32_t page = board.Pixel(board.Width() / 2, board.Height() / 2);
    journey.Click(L"Rectangle");
    journey.Drag({journey.OnCanvas(200, 150), journey.OnCanvas(500, 350)});

    // The outline's four sides show; the board around and inside it does not change.
    const auto sideInked = [&](const Screenshot& shot, const RECT& side) {
        return CountPixels(shot, side, [&](uint32_t rgb) { return !Quillmark::Testing::ColorNear(rgb, page, 24); }) >
               side.right * side.bottom / 3;
    };
    const RECT sides[] = {{210, 148, 280, 5}, {210, 348, 280, 5}, {198, 160, 5, 180}, {498, 160, 5, 180}};
    const Screenshot drawn = journey.CanvasOnceIt([&](const Screenshot& shot) {
        return std::all_of(std::begin(sides), std::end(sides), [&](const RECT& side) { return sideInked(shot, side); });
    });
    journey.Keep(drawn, L"rectangle");
    for (const RECT& side : sides) {
        EXPECT_TRUE(sideInked(drawn, side)) << "side at " << side.left << ", " << side.top;
    }
    const RECT outside{600, 100, 100, 100};
    EXPECT_EQ(0, CountPixels(drawn, outside, [&](uint32_t rgb) { return !Quillmark::Testing::ColorNear(rgb, page, 24); }));
}

TEST(FirstJourney, ASnapshotOfTheLivePictureIsKeptInTheSaveFolder)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();

    journey.Click(L"Snapshot with your drawing");
    EXPECT_TRUE(Journey::WaitUntil([&] { return journey.SavedFiles(L".jpg").size() == 1; }))
        << "no picture in " << journey.SaveFolder();
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace QuillmarkTest

// Drawing on the board as a person does, and what the screen then shows: undo and redo of the
// newest shape.
#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::ColorNear;
using Quillmark::Testing::Screenshot;

namespace {

// The program's pen at its defaults: blue ink, pink fill, 15 window units wide.
constexpr uint32_t kFill = 0xFFB6C1;
constexpr int kColorTolerance = 60;
// The board as the drawing-mode canvas lays it out: a 16:9 page.
constexpr int kBoardWidth = 1920;
constexpr int kBoardHeight = 1080;

bool IsFill(uint32_t rgb)
{
    return ColorNear(rgb, kFill, kColorTolerance);
}

// The board's page in the pane, once drawing mode shows it.
PicturePlace ShowBoard(Journey& journey)
{
    journey.Click(L"Drawing mode");
    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    const PicturePlace page = FittedPicture(pane.right, pane.bottom, kBoardWidth, kBoardHeight);
    // The board's grey shows beside the page.
    journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return shot.Pixel(static_cast<int>(page.left) / 2, pane.bottom / 2) == 0x888888; });
    return page;
}

// The middle of the pink inside of a rectangle drawn from first to last.
POINT Inside(POINT first, POINT last)
{
    return POINT{(first.x + last.x) / 2, (first.y + last.y) / 2};
}

} // namespace

TEST(AnnotationJourney, UndoTakesBackTheNewestShapeFirstWhileItIsStillSelected)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ShowBoard(journey);

    journey.Click(L"Rectangle");
    const POINT a0{120, 120};
    const POINT a1{260, 220};
    const POINT b0{360, 120};
    const POINT b1{500, 220};
    journey.Drag({journey.OnCanvas(a0), journey.OnCanvas(a1)});
    journey.Drag({journey.OnCanvas(b0), journey.OnCanvas(b1)});
    const auto shows = [&](bool a, bool b) {
        return [=](const Screenshot& shot) {
            return IsFill(shot.Pixel(Inside(a0, a1).x, Inside(a0, a1).y)) == a &&
                   IsFill(shot.Pixel(Inside(b0, b1).x, Inside(b0, b1).y)) == b;
        };
    };
    ASSERT_TRUE(shows(true, true)(journey.CanvasOnceIt(shows(true, true))));

    // The second rectangle still shows its handles; the undo takes it, not the first.
    journey.Click(L"Undo");
    Screenshot shot = journey.CanvasOnceIt(shows(true, false));
    journey.Keep(shot, L"first-undo");
    EXPECT_TRUE(shows(true, false)(shot)) << "after one undo only the first rectangle shows";

    journey.Click(L"Undo");
    shot = journey.CanvasOnceIt(shows(false, false));
    EXPECT_TRUE(shows(false, false)(shot)) << "after two undos neither shows";

    journey.Click(L"Redo");
    shot = journey.CanvasOnceIt(shows(true, false));
    EXPECT_TRUE(shows(true, false)(shot)) << "the first redo brings the first rectangle back";
    journey.Click(L"Redo");
    shot = journey.CanvasOnceIt(shows(true, true));
    journey.Keep(shot, L"second-redo");
    EXPECT_TRUE(shows(true, true)(shot)) << "the second redo brings the second back";
}

} // namespace QuillmarkTest

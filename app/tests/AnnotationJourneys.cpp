// Drawing on the live picture and on the board as a person does, and what the screen and the
// snapshots then show: undo and redo of the newest shape, the screen against the kept snapshot,
// and freehand strokes drawn at a person's speed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// A stroke 15 units wide covers every pixel within 4 units of the point when its middle passes
// within 3 units of it.
bool InkCovers(const Screenshot& shot, POINT point)
{
    return Covered(shot, point, 4, IsInk);
}

// No ink at all within 10 units of the point.
bool NoInkNear(const Screenshot& shot, POINT point)
{
    return Covered(shot, point, 10, [](uint32_t rgb) { return !IsInk(rgb); });
}

// A zig-zag of eight corners, 50 units apart across and 120 up and down, from the point.
std::vector<POINT> ZigZag(POINT from)
{
    std::vector<POINT> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners.push_back(POINT{from.x + 50 * corner, from.y + (corner % 2 == 0 ? 0 : 120)});
    }
    return corners;
}

// Draws the zig-zag with one pointer move from corner to corner, 30 ms apart.
void DrawZigZag(Journey& journey, const std::vector<POINT>& corners)
{
    std::vector<POINT> path;
    for (const POINT& corner : corners) {
        path.push_back(journey.OnCanvas(corner));
    }
    journey.Drag(path, 30, 1000);
}

// The corners the stroke does not pass within 3 units of. Between its ends the stroke covers a
// corner's surroundings; its ends are cut square under Wine, so there ink within 3 units of the
// corner is enough.
std::string MissedCorners(const Screenshot& shot, const std::vector<POINT>& corners)
{
    std::string missed;
    for (size_t corner = 0; corner < corners.size(); ++corner) {
        const bool end = corner == 0 || corner + 1 == corners.size();
        const bool passed = end ? !Covered(shot, corners[corner], 3, [](uint32_t rgb) { return !IsInk(rgb); })
                                : InkCovers(shot, corners[corner]);
        if (!passed) {
            missed += std::to_string(corner) + " (" + std::to_string(corners[corner].x) + ", " +
                      std::to_string(corners[corner].y) + ") ";
        }
    }
    return missed;
}

// Screenshots until one passes the check, then until the live picture has shown three more
// frames: whether every one of them passed. Input reaches the program some time after it was
// sent, so the check waits for the change; once it shows, no later frame may bring back what
// went, and frames must go on coming.
bool ShowsForGood(const Journey& journey, const std::function<bool(const Screenshot&)>& check, Screenshot* last)
{
    *last = journey.CanvasOnceIt(check);
    if (!check(*last)) {
        return false;
    }
    const PicturePlace& place = journey.LivePicture();
    const uint32_t first = ShownFrameNumber(*last, place);
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        *last = journey.Canvas();
        if (!check(*last)) {
            return false;
        }
        const uint16_t later = static_cast<uint16_t>(ShownFrameNumber(*last, place) - first);
        if (later >= 3 && later < 1000) {
            return true;
        }
        Sleep(30);
    }
    return false;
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
    journey.ShowBoard();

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

TEST(AnnotationJourney, AZigZagKeepsEveryCornerLiveOnTheBoardAndRightAfterASwitchBack)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();

    // Over the bars left of the blue one, below the number strip.
    journey.Click(L"Freehand");
    const std::vector<POINT> live = ZigZag(POINT{place.X(30), place.Y(50)});
    DrawZigZag(journey, live);
    Screenshot shot = journey.CanvasOnceIt([&](const Screenshot& s) { return MissedCorners(s, live).empty(); });
    journey.Keep(shot, L"live");
    EXPECT_EQ("", MissedCorners(shot, live)) << "corners missing on the live view";

    const PicturePlace page = journey.ShowBoard();
    const std::vector<POINT> board = ZigZag(POINT{page.X(300), page.Y(200)});
    DrawZigZag(journey, board);
    shot = journey.CanvasOnceIt([&](const Screenshot& s) { return MissedCorners(s, board).empty(); });
    journey.Keep(shot, L"board");
    EXPECT_EQ("", MissedCorners(shot, board)) << "corners missing on the board";

    // Drawn as soon as the live view is chosen again, before the camera's picture is back.
    journey.Click(L"Live Mode");
    const std::vector<POINT> again = ZigZag(POINT{place.X(30), place.Y(50) + 170});
    DrawZigZag(journey, again);
    shot = journey.CanvasOnceIt(
        [&](const Screenshot& s) {
            return WrongInPicture(s, place).empty() && MissedCorners(s, again).empty();
        },
        5000);
    journey.Keep(shot, L"live-again");
    EXPECT_EQ("", MissedCorners(shot, again)) << "corners missing on the live view after the switch";
    EXPECT_EQ("", MissedCorners(shot, live)) << "the first live zig-zag is kept through the switches";
}

TEST(AnnotationJourney, TheLiveViewShowsWhatItsSnapshotKeepsThroughUndoRedoAndErase)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();

    // Two strokes across the white, yellow, cyan and green bars, where blue ink stands out.
    const POINT first0{place.X(40), place.Y(180)};
    const POINT first1{place.X(300), place.Y(180)};
    const POINT second0{place.X(40), place.Y(330)};
    const POINT second1{place.X(300), place.Y(330)};
    const POINT firstMiddle{(first0.x + first1.x) / 2, first0.y};
    const POINT secondMiddle{(second0.x + second1.x) / 2, second0.y};
    journey.Click(L"Freehand");
    journey.Drag({journey.OnCanvas(first0), journey.OnCanvas(first1)});
    journey.Drag({journey.OnCanvas(second0), journey.OnCanvas(second1)});

    const auto shows = [&](bool first, bool second) {
        return [=](const Screenshot& shot) {
            return (first ? InkCovers(shot, firstMiddle) : NoInkNear(shot, firstMiddle)) &&
                   (second ? InkCovers(shot, secondMiddle) : NoInkNear(shot, secondMiddle));
        };
    };
    const struct {
        const wchar_t* control;
        const char* what;
        bool first;
        bool second;
    } steps[] = {
        {L"Undo", "undo", true, false},
        {L"Redo", "redo", true, true},
        {L"Undo", "undo again", true, false},
        {L"Erase all/selection", "erase all", false, false},
        {L"Undo", "undo of the erase", true, false},
    };
    Screenshot shot;
    ASSERT_TRUE(ShowsForGood(journey, shows(true, true), &shot)) << "the two strokes show";
    for (const auto& step : steps) {
        journey.Click(step.control);
        const bool shown = ShowsForGood(journey, shows(step.first, step.second), &shot);
        EXPECT_TRUE(shown) << "after " << step.what << " the screen should show the first stroke: " << step.first
                           << ", the second: " << step.second;
        if (!shown) {
            const std::string what = step.what;
            journey.Keep(shot, L"wrong-after-" + std::wstring(what.begin(), what.end()));
        }
    }
    journey.Keep(shot, L"screen");

    journey.Click(L"Snapshot with your drawing");
    const Screenshot snapshot = journey.SavedPicture(L".jpg");
    ASSERT_FALSE(snapshot.Empty()) << "no snapshot in " << journey.SaveFolder();
    ASSERT_EQ(place.width, snapshot.Width());
    ASSERT_EQ(place.height, snapshot.Height());

    // The same shapes: every point of the picture whose surroundings on the screen are all ink or
    // all not ink is the same in the snapshot. The blue bar, where ink cannot be told apart, and
    // the number strip, which changes with every frame, are left out.
    int compared = 0;
    int inked = 0;
    std::string differing;
    for (int y = 24; y < place.height; y += 6) {
        for (int x = 0; x < place.width * 6 / 8; x += 6) {
            const POINT at{place.X(static_cast<float>(x)), place.Y(static_cast<float>(y))};
            const bool ink = IsInk(shot.Pixel(at.x, at.y));
            const bool steady = ink ? Covered(shot, at, 4, IsInk)
                                    : Covered(shot, at, 4, [](uint32_t rgb) { return !IsInk(rgb); });
            if (!steady) {
                continue;
            }
            ++compared;
            inked += ink ? 1 : 0;
            if (IsInk(snapshot.Pixel(x, y)) != ink && differing.size() < 400) {
                differing += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
            }
        }
    }
    EXPECT_GT(inked, 20) << "the first stroke shows on the screen";
    EXPECT_GT(compared, 3000);
    EXPECT_EQ("", differing) << "picture points where the screen and the snapshot differ";
}

TEST(AnnotationJourney, ASnapshotHoldsTheRectangleStillSelectedAndTheCaptionStillBeingTyped)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();
    // The number strip changes with every frame.
    const int belowTheStrip = 24;

    // A rectangle over the white, yellow and cyan bars, its handles shown.
    const POINT corner0{place.X(40), place.Y(60)};
    const POINT corner1{place.X(220), place.Y(200)};
    ASSERT_EQ("", journey.DrawSelectedRectangle(corner0, corner1));
    const Journey::SavedBeforeFinishing rectangle =
        journey.FinishThenCompare(journey.TakeSnapshot(), place, belowTheStrip, L"Text", L"rectangle");
    EXPECT_EQ("", rectangle.wrong) << "the snapshot taken while the rectangle was selected";

    // A caption over the white, yellow and cyan bars below, its box open with its frame and caret.
    const POINT box0{place.X(20), place.Y(280)};
    const POINT box1{place.X(300), place.Y(400)};
    ASSERT_EQ("", journey.TypeCaption(box0, box1, L"Quillmark"));
    const Journey::SavedBeforeFinishing caption =
        journey.FinishThenCompare(journey.TakeSnapshot(), place, belowTheStrip, L"Selection", L"caption");
    EXPECT_EQ("", caption.wrong) << "the snapshot taken while the caption was typed";
    // The caption's ink is in the snapshot, in the box's part of the picture.
    const RECT box{box0.x, box0.y, box1.x - box0.x, box1.y - box0.y};
    EXPECT_GT(InkKept(caption.picture, caption.finished, place, box), 0.3f) << "the caption's ink";
    // A caret as high as the text would be dozens of pixels; the encoding darkens one here and
    // there along the text's edges.
    EXPECT_LT(CountPixels(caption.picture, InPicture(place, box), IsDark), 10) << "the caret in the snapshot";
}

} // namespace QuillmarkTest

// The pen at a hand's speed, as a person sees it: a zig-zag drawn briskly on the live view and
// on the board shows where the pointer went and nowhere else, every corner kept, and how soon
// after the release it shows whole is measured; the eraser clears what it sweeps over.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// How far new ink may lie from the path the pointer went: half the stroke's 15 units, its
// smoothed edge and the bend of the smoothed curve at a sharp corner.
constexpr double kStrayDistance = 12.0;

double DistanceToSegment(POINT p, POINT a, POINT b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToPath(POINT p, const std::vector<POINT>& path)
{
    double distance = DistanceToSegment(p, path.front(), path.front());
    for (size_t corner = 1; corner < path.size(); ++corner) {
        distance = std::min(distance, DistanceToSegment(p, path[corner - 1], path[corner]));
    }
    return distance;
}

// Eight corners from 10% to 65% of the width of the canvas's picture or page, at a quarter and
// three quarters of its height in turn, in pane pixels.
std::vector<POINT> ZigZagAcross(const PicturePlace& place)
{
    std::vector<POINT> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners.push_back(POINT{place.X(static_cast<float>(place.width * (0.10 + 0.55 * corner / 7.0))),
                                place.Y(static_cast<float>(place.height * (corner % 2 == 0 ? 0.25 : 0.75)))});
    }
    return corners;
}

// What the screen shows of a stroke drawn along the path, against the screen before it.
struct StrokeSeen {
    // Pixels that are ink now and were not before, and those of them farther from the path
    // than a stroke reaches.
    int newInk = 0;
    int stray = 0;
    double farthest = 0.0;
    // Points of the path, 4 pixels apart, with no ink within 3 pixels; where ink cannot be told
    // from what was there before, a point is not looked at.
    int missing = 0;
    std::string missingCorners;

    bool Whole() const { return missing == 0 && missingCorners.empty(); }
    double StrayShare() const { return newInk > 0 ? static_cast<double>(stray) / newInk : 0.0; }
};

StrokeSeen SeeStroke(const Screenshot& before, const Screenshot& after, const std::vector<POINT>& path)
{
    StrokeSeen seen;
    for (int y = 0; y < after.Height(); ++y) {
        for (int x = 0; x < after.Width(); ++x) {
            if (!IsInk(after.Pixel(x, y)) || IsInk(before.Pixel(x, y))) {
                continue;
            }
            ++seen.newInk;
            const double distance = DistanceToPath(POINT{x, y}, path);
            seen.farthest = std::max(seen.farthest, distance);
            seen.stray += distance > kStrayDistance ? 1 : 0;
        }
    }
    const auto inkNear = [&](POINT at, int radius) {
        return !Covered(after, at, radius, [](uint32_t rgb) { return !IsInk(rgb); });
    };
    for (size_t corner = 1; corner < path.size(); ++corner) {
        const POINT a = path[corner - 1];
        const POINT b = path[corner];
        const int samples = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 4.0));
        for (int sample = 0; sample <= samples; ++sample) {
            const POINT at{a.x + (b.x - a.x) * sample / samples, a.y + (b.y - a.y) * sample / samples};
            if (!IsInk(before.Pixel(at.x, at.y)) && !inkNear(at, 3)) {
                ++seen.missing;
            }
        }
    }
    // The stroke covers the surroundings of a corner it turns at; its ends are cut square under
    // Wine, so there ink within 3 pixels is enough.
    for (size_t corner = 0; corner < path.size(); ++corner) {
        const bool end = corner == 0 || corner + 1 == path.size();
        if (!(end ? inkNear(path[corner], 3) : Covered(after, path[corner], 4, IsInk))) {
            seen.missingCorners += std::to_string(corner) + " " + PointText(path[corner]) + " ";
        }
    }
    return seen;
}

// One move of at most the step's pixels every step's milliseconds.
struct PenPace {
    int stepPixels;
    int stepMilliseconds;
};

// Draws the zig-zag with the pencil at the pace, and looks at the screen from the release until
// the whole stroke shows, and a little after.
void DrawAndJudge(Journey& journey, const PicturePlace& place, const PenPace& pace, const std::wstring& where)
{
    const std::vector<POINT> corners = ZigZagAcross(place);
    const Screenshot before = journey.Canvas();
    std::vector<POINT> path;
    for (const POINT& corner : corners) {
        path.push_back(journey.OnCanvas(corner));
    }
    const DWORD released = journey.Drag(path, pace.stepMilliseconds, pace.stepPixels);

    // Screenshots from the release until the whole stroke shows, generously long for a busy
    // machine; how soon it shows is measured.
    Screenshot shot;
    StrokeSeen seen;
    StrokeSeen coming;
    bool whole = false;
    DWORD wholeAfter = 0;
    for (const DWORD start = GetTickCount(); !whole && GetTickCount() - start < 20000;) {
        shot = journey.Canvas();
        const DWORD taken = GetTickCount();
        seen = SeeStroke(before, shot, corners);
        if (seen.stray > coming.stray) {
            coming = seen;
            journey.Keep(shot, where + L"-coming");
        }
        whole = seen.Whole();
        wholeAfter = taken - released;
    }
    journey.Keep(shot, where + L"-whole");
    // And the stroke as it stays.
    Journey::Pause(500);
    const Screenshot after = journey.Canvas();
    const StrokeSeen kept = SeeStroke(before, after, corners);
    journey.Keep(after, where);

    const std::string canvas(where.begin(), where.end());
    std::cout << "[figures] " << canvas << " at " << pace.stepPixels << " px / " << pace.stepMilliseconds
              << " ms: whole on screen " << (whole ? std::to_string(wholeAfter) + " ms" : std::string("never"))
              << " after the release; stray ink as it stays " << kept.stray << " pixels, " << kept.StrayShare() * 100.0
              << "% of the new ink, farthest " << kept.farthest << " px from the path; while it came at most "
              << coming.stray << " pixels, farthest " << coming.farthest << " px" << std::endl;
    EXPECT_TRUE(whole) << "the stroke never showed whole on the " << canvas << ": corners missing "
                       << seen.missingCorners << ", " << seen.missing << " points of the path without ink";
    EXPECT_EQ(0, seen.stray) << "new ink farther than " << kStrayDistance << " pixels from the path on the " << canvas
                             << " once the stroke showed, up to " << seen.farthest;
    EXPECT_EQ(0, kept.stray) << "new ink farther than " << kStrayDistance << " pixels from the path on the " << canvas
                             << " as the stroke stays, up to " << kept.farthest;
    EXPECT_TRUE(kept.Whole()) << "the stroke on the " << canvas << " lost corners " << kept.missingCorners << " and "
                              << kept.missing << " points of the path";
}

// The zig-zag on the live view, then on the board.
void DrawZigZags(const PenPace& pace)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    DrawAndJudge(journey, journey.LivePicture(), pace, L"live");

    const PicturePlace page = journey.ShowBoard();
    DrawAndJudge(journey, page, pace, L"board");
}

} // namespace

// 530 pixels a second, a brisk hand.
TEST(PenJourney, AZigZagAt16PixelsEvery30MillisecondsShowsWhereThePointerWentAndNowhereElse)
{
    DrawZigZags(PenPace{16, 30});
}

// A thousand pixels a second, a hand writing fast.
TEST(PenJourney, AZigZagAt20PixelsEvery20MillisecondsShowsWhereThePointerWentAndNowhereElse)
{
    DrawZigZags(PenPace{20, 20});
}

// The half width of the eraser's square as it shows under the pointer at the point of the pane:
// half the run of white pixels across it; 0 when none shows.
int EraserHalfWidthAt(const Screenshot& shot, POINT at)
{
    const auto white = [&](int x) { return Quillmark::Testing::ColorNear(shot.Pixel(x, at.y), 0xFFFFFF, 30); };
    if (!white(at.x)) {
        return 0;
    }
    int left = at.x;
    while (left > 0 && white(left - 1)) {
        --left;
    }
    int right = at.x;
    while (right + 1 < shot.Width() && white(right + 1)) {
        ++right;
    }
    return (right - left + 1) / 2;
}

// The eraser swept across a filled rectangle on the live view, at a hand's speed: no stripe of
// the rectangle is left where it went, and the rest of the rectangle stays. The eraser is made
// thin, so that squares where the pointer was seen alone leave stripes between them.
TEST(EraserJourney, ASweepAcrossAFilledRectangleLeavesNoStripeOfIt)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();
    // Over the green bar, where the eraser's white square shows.
    const POINT hover{place.X(place.width * 3.5f / 8.0f), place.Y(place.height * 0.5f)};
    journey.Click(L"Eraser");
    const HWND slider = journey.Control(L"Width");
    ASSERT_NE(nullptr, slider) << "no width slider";
    RECT track{};
    GetClientRect(slider, &track);
    POINT thin{track.right * 3 / 8, track.bottom / 2};
    ClientToScreen(slider, &thin);
    journey.ClickAt(thin);
    journey.MoveTo(journey.OnCanvas(hover));
    const Screenshot hovered =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return EraserHalfWidthAt(shot, hover) > 0; });
    journey.Keep(hovered, L"thin-eraser");
    const int half = EraserHalfWidthAt(hovered, hover);
    std::cout << "[figures] eraser half width " << half << std::endl;
    ASSERT_TRUE(half >= 3 && half <= 5) << "the eraser is " << half << " units either way, not thin";

    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    const RECT shape{pane.right * 3 / 10, pane.bottom * 3 / 10, pane.right * 6 / 10, pane.bottom * 7 / 10};
    journey.Click(L"Rectangle");
    journey.Drag({journey.OnCanvas(shape.left, shape.top), journey.OnCanvas(shape.right, shape.bottom)});
    const POINT middle{(shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2};
    ASSERT_TRUE(IsFill(journey.CanvasOnceIt([&](const Screenshot& shot) {
                                   return IsFill(shot.Pixel(middle.x, middle.y));
                               }).Pixel(middle.x, middle.y)))
        << "the rectangle does not show";

    // Across the rectangle and beyond both its sides, then off the canvas, where the eraser's
    // square does not follow.
    journey.Click(L"Eraser");
    journey.Drag({journey.OnCanvas(shape.left - 40, middle.y), journey.OnCanvas(shape.right + 40, middle.y)}, 25, 12);
    journey.MoveTo(Journey::MiddleOf(journey.Control(L"Eraser")));
    const RECT swept{shape.left - 10, middle.y - (half - 1), shape.right - shape.left + 20, 2 * half - 1};
    const auto partOfShape = [](uint32_t rgb) { return IsFill(rgb) || IsInk(rgb); };
    const Screenshot shot =
        journey.CanvasOnceIt([&](const Screenshot& s) { return CountPixels(s, swept, partOfShape) == 0; }, 10000);
    journey.Keep(shot, L"swept");
    EXPECT_EQ(0, CountPixels(shot, swept, partOfShape)) << "pixels of the rectangle left along the sweep";
    // The rest of the rectangle stays, above and below the sweep, and nothing of it shows beyond.
    for (const POINT kept : {POINT{middle.x, middle.y - half - 8}, POINT{middle.x, middle.y + half + 8},
                             POINT{shape.left + 20, shape.top + 20}, POINT{shape.right - 20, shape.bottom - 20}}) {
        EXPECT_TRUE(Covered(shot, kept, 3, IsFill)) << "the rectangle's inside is gone at " << PointText(kept);
    }
    // Below the number strip, whose grey edges come near the fill's pink.
    const LONG belowStrip = place.Y(24);
    const RECT whole{0, belowStrip, pane.right, pane.bottom - belowStrip};
    const RECT drawn{shape.left - 10, shape.top - 10, shape.right - shape.left + 20, shape.bottom - shape.top + 20};
    EXPECT_EQ(CountPixels(shot, whole, IsFill), CountPixels(shot, drawn, IsFill)) << "fill outside the rectangle";
}

} // namespace QuillmarkTest

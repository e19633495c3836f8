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

// How far along the segment from a to b its point nearest to p lies, from 0 to 1.
double NearestAlong(POINT p, POINT a, POINT b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    return length > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
}

double DistanceToSegment(POINT p, POINT a, POINT b)
{
    const double t = NearestAlong(p, a, b);
    return std::hypot(p.x - (a.x + t * (b.x - a.x)), p.y - (a.y + t * (b.y - a.y)));
}

POINT NearestOnSegment(POINT p, POINT a, POINT b)
{
    const double t = NearestAlong(p, a, b);
    return POINT{static_cast<LONG>(std::lround(a.x + t * (b.x - a.x))),
                 static_cast<LONG>(std::lround(a.y + t * (b.y - a.y)))};
}

// The position the journey driver sends one step from the corner towards the other end of the
// segment, as its drags step: the segment cut into equal steps of at most the step's pixels.
POINT OneStepFrom(POINT corner, POINT other, int stepPixels)
{
    const double distance = std::hypot(other.x - corner.x, other.y - corner.y);
    const int count = std::max(1, static_cast<int>(std::ceil(distance / stepPixels)));
    return POINT{corner.x + (other.x - corner.x) / count, corner.y + (other.y - corner.y) / count};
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
    // Points of the path, 4 pixels apart, with no ink within 3 pixels, of those looked at; where
    // ink cannot be told from what was there before, a point is not looked at.
    int missing = 0;
    int sampled = 0;
    // Corners of the path not wholly covered, and those with no ink within 3 pixels: lost, or,
    // with a person's mouse, cut short where Wine merged the corner's own position into the next
    // (ink on the straight way from the position sent before the corner to the one after it).
    std::string missingCorners;
    std::string lostCorners;
    std::string mergedCorners;

    bool Whole() const { return missing == 0 && missingCorners.empty(); }
    double Coverage() const { return sampled > 0 ? 1.0 - static_cast<double>(missing) / sampled : 1.0; }
    double StrayShare() const { return newInk > 0 ? static_cast<double>(stray) / newInk : 0.0; }
};

// A step of pixels tells that the path was sent through the X server at that step, so that a
// corner whose own position Wine merged can be told from one the program lost.
StrokeSeen SeeStroke(const Screenshot& before, const Screenshot& after, const std::vector<POINT>& path,
                     int stepPixels = 0)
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
            if (IsInk(before.Pixel(at.x, at.y))) {
                continue;
            }
            ++seen.sampled;
            seen.missing += inkNear(at, 3) ? 0 : 1;
        }
    }
    // The stroke covers the surroundings of a corner it turns at; its ends are cut square under
    // Wine, so there ink within 3 pixels is enough.
    for (size_t corner = 0; corner < path.size(); ++corner) {
        const bool end = corner == 0 || corner + 1 == path.size();
        const std::string named = std::to_string(corner) + " " + PointText(path[corner]) + " ";
        if (!(end ? inkNear(path[corner], 3) : Covered(after, path[corner], 4, IsInk))) {
            seen.missingCorners += named;
        }
        if (!inkNear(path[corner], 3)) {
            const bool merged =
                !end && stepPixels > 0 &&
                inkNear(NearestOnSegment(path[corner], OneStepFrom(path[corner], path[corner - 1], stepPixels),
                                         OneStepFrom(path[corner], path[corner + 1], stepPixels)),
                        3);
            (merged ? seen.mergedCorners : seen.lostCorners) += named;
        }
    }
    return seen;
}

// One move of at most the step's pixels every step's milliseconds.
struct PenPace {
    int stepPixels;
    int stepMilliseconds;
};

// What of the path a stroke must keep: every point and every corner wholly, or under Wine with a
// person's mouse, whose positions Wine merges before the program can see them when the window's
// thread reads its X events late, ink near every corner and along 95% of the path; a corner
// whose own position Wine merged is counted, not failed.
enum class Kept { Everything, Corners };

bool KeptAsAsked(const StrokeSeen& seen, Kept kept)
{
    return kept == Kept::Everything ? seen.Whole() : seen.lostCorners.empty() && seen.Coverage() >= 0.95;
}

// Looks at the screen from the release of a stroke drawn along the path until the stroke shows
// as asked, and a little after, against the screen before it; fails on what it lost of the path
// and on new ink farther from it than a stroke reaches, anywhere on the canvas.
// The screenshots are kept under the name; the figures and failures are told of the stroke as
// described. A stroke to keep its corners was sent through the X server at the step of pixels.
void JudgeStroke(Journey& journey, const Screenshot& before, const std::vector<POINT>& path, DWORD released,
                 const std::wstring& what, const std::string& name, Kept keep = Kept::Everything,
                 int stepPixels = 0)
{
    const int mergedStep = keep == Kept::Corners ? stepPixels : 0;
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
        seen = SeeStroke(before, shot, path, mergedStep);
        if (seen.stray > coming.stray) {
            coming = seen;
            journey.Keep(shot, what + L"-coming");
        }
        whole = KeptAsAsked(seen, keep);
        wholeAfter = taken - released;
    }
    journey.Keep(shot, what + L"-whole");
    // And the stroke as it stays.
    Journey::Pause(500);
    const Screenshot after = journey.Canvas();
    const StrokeSeen kept = SeeStroke(before, after, path, mergedStep);
    journey.Keep(after, what);

    std::cout << "[figures] " << name << ": whole on screen "
              << (whole ? std::to_string(wholeAfter) + " ms" : std::string("never"))
              << " after the release; path inked " << kept.Coverage() * 100.0 << "%, corners lost "
              << (kept.lostCorners.empty() ? std::string("none") : kept.lostCorners)
              << (keep == Kept::Corners ? ", cut where Wine merged their position " +
                                              (kept.mergedCorners.empty() ? std::string("none") : kept.mergedCorners)
                                        : std::string())
              << "; stray ink as it stays "
              << kept.stray << " pixels, " << kept.StrayShare() * 100.0 << "% of the new ink, farthest "
              << kept.farthest << " px from the path; while it came at most " << coming.stray << " pixels, farthest "
              << coming.farthest << " px" << std::endl;
    EXPECT_TRUE(whole) << name << ": the stroke never showed whole: corners missing " << seen.missingCorners << ", "
                       << seen.missing << " points of the path without ink";
    EXPECT_EQ(0, seen.stray) << name << ": new ink farther than " << kStrayDistance
                             << " pixels from the path once the stroke showed, up to " << seen.farthest;
    EXPECT_EQ(0, kept.stray) << name << ": new ink farther than " << kStrayDistance
                             << " pixels from the path as the stroke stays, up to " << kept.farthest;
    EXPECT_TRUE(KeptAsAsked(kept, keep)) << name << ": the stroke lost corners " << kept.missingCorners << " and "
                                         << kept.missing << " points of the path";
}

// Draws the zig-zag with the pencil at the pace and judges it.
void DrawAndJudge(Journey& journey, const PicturePlace& place, const PenPace& pace, const std::wstring& where)
{
    const std::vector<POINT> corners = ZigZagAcross(place);
    const Screenshot before = journey.Canvas();
    std::vector<POINT> path;
    for (const POINT& corner : corners) {
        path.push_back(journey.OnCanvas(corner));
    }
    const DWORD released = journey.Drag(path, pace.stepMilliseconds, pace.stepPixels);
    const std::string canvas(where.begin(), where.end());
    JudgeStroke(journey, before, corners, released, where,
                canvas + " at " + std::to_string(pace.stepPixels) + " px / " + std::to_string(pace.stepMilliseconds) +
                    " ms");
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

// Where a hand passes the same places again: strokes pressed where the last began and on a line
// drawn before, a scribble gone over three times, a circle gone round twice and dots approached by
// glides, each judged against the canvas just before it. Between strokes the pointer glides with
// the button up, one move of at most 16 pixels every 20 ms; a stroke moves at the pace.
void PassPlacesAgain(Journey& journey, const PicturePlace& place, const PenPace& pace, const std::wstring& where,
                     Kept keep)
{
    const auto at = [&](double x, double y) {
        return POINT{place.X(static_cast<float>(place.width * x)), place.Y(static_cast<float>(place.height * y))};
    };
    const auto onScreen = [&](const std::vector<POINT>& points) {
        std::vector<POINT> screen;
        for (const POINT& point : points) {
            screen.push_back(journey.OnCanvas(point));
        }
        return screen;
    };
    // Glides through the points of the pane, or to the screen point, then draws the path of the
    // pane and judges it.
    const auto draw = [&](const std::vector<POINT>& path, const std::wstring& what) {
        const Screenshot before = journey.Canvas();
        const DWORD released = journey.Drag(onScreen(path), pace.stepMilliseconds, pace.stepPixels);
        const std::wstring name = where + L"-" + what;
        JudgeStroke(journey, before, path, released, name, std::string(name.begin(), name.end()), keep,
                    pace.stepPixels);
    };
    const auto glide = [&](const std::vector<POINT>& points) {
        for (const POINT& point : onScreen(points)) {
            journey.MoveTo(point);
        }
    };

    // A V from a point, a glide to the tool bar and back, and another V from the same point.
    const POINT start = at(0.14, 0.32);
    draw({start, at(0.22, 0.48), at(0.30, 0.32)}, L"first-v");
    journey.MoveTo(Journey::MiddleOf(journey.Control(L"Freehand")));
    glide({start});
    draw({start, at(0.08, 0.48), at(0.03, 0.34)}, L"second-v-from-where-the-first-began");

    // A line, a hover up and back onto it, and a stroke down from there.
    draw({at(0.40, 0.30), at(0.62, 0.30)}, L"line");
    glide({at(0.51, 0.16), at(0.51, 0.30)});
    draw({at(0.51, 0.30), at(0.51, 0.48)}, L"down-from-the-line");

    // Four corners, there, back and there again.
    const std::vector<POINT> corners{at(0.70, 0.20), at(0.76, 0.38), at(0.82, 0.20), at(0.88, 0.38)};
    std::vector<POINT> scribble = corners;
    scribble.insert(scribble.end(), corners.rbegin() + 1, corners.rend());
    scribble.insert(scribble.end(), corners.begin() + 1, corners.end());
    glide({scribble.front()});
    draw(scribble, L"scribble-three-times-over");

    // Round a circle twice, 36 positions a turn.
    const POINT centre = at(0.20, 0.74);
    const double radius = place.height * 0.12 * place.scale;
    std::vector<POINT> circle;
    for (int step = 0; step <= 72; ++step) {
        const double angle = step * 3.14159265358979 / 18.0;
        circle.push_back(POINT{centre.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                               centre.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))});
    }
    glide({circle.front()});
    draw(circle, L"circle-twice-round");

    // Dots, each after a glide along the row towards it.
    for (int dot = 0; dot < 5; ++dot) {
        const double x = 0.45 + 0.1 * dot;
        glide({at(x - 0.08, 0.80), at(x, 0.80)});
        draw({at(x, 0.80)}, L"dot-" + std::to_wstring(dot + 1));
    }
}

// Under Wine with a person's mouse, Wine merges the positions that reach the window's thread
// while it is busy; ink near every corner and along most of the path is what must show.
Kept KeptFor(const JourneySetup& setup)
{
    return setup.pointer == PointerInput::XServer ? Kept::Corners : Kept::Everything;
}

// The places passed again on the live view, then on the board.
void PassPlacesAgainOnBothCanvases(const PenPace& pace, const JourneySetup& setup)
{
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    PassPlacesAgain(journey, journey.LivePicture(), pace, L"live", KeptFor(setup));

    const PicturePlace page = journey.ShowBoard();
    PassPlacesAgain(journey, page, pace, L"board", KeptFor(setup));
}

// Seven inner corners 45 pixels apart and 110 pixels high, from the point on.
std::vector<POINT> SevenCorners(POINT from)
{
    std::vector<POINT> corners;
    for (int corner = 0; corner <= 8; ++corner) {
        corners.push_back(POINT{from.x + 45 * corner, from.y + (corner % 2 == 0 ? 0 : 110)});
    }
    return corners;
}

// "hello" in joined-up writing, its letters' loops crossing their own strokes, from the point of
// the baseline where the h begins: 160 pixels wide, the h and the l's 120 pixels tall.
std::vector<POINT> Hello(POINT from)
{
    static const POINT strokes[] = {
        // h: up its loop and down its stem, then its arch.
        {0, 0}, {18, -65}, {26, -109}, {21, -120}, {13, -112}, {10, -65}, {8, 0}, {18, -31}, {31, -39}, {42, -29},
        {44, 0},
        // e
        {57, -16}, {73, -26}, {75, -39}, {65, -44}, {55, -34}, {55, -16}, {62, -3}, {78, 0},
        // l, l
        {94, -52}, {104, -109}, {99, -120}, {91, -112}, {88, -65}, {91, 0}, {109, -52}, {120, -109}, {114, -120},
        {107, -112}, {104, -65}, {107, 0},
        // o, closed over its top, and away.
        {122, -21}, {130, -36}, {143, -42}, {153, -31}, {151, -10}, {138, 0}, {127, -10}, {130, -36}, {146, -39},
        {164, -36},
    };
    std::vector<POINT> path;
    for (const POINT& point : strokes) {
        path.push_back(POINT{from.x + point.x, from.y + point.y});
    }
    return path;
}

// The seven corners at a slow hand's, a writing hand's and a quick hand's pace, one under the
// other, and the word beside them, each judged against the canvas just before it.
void DrawCornersAndAWord(Journey& journey, const PicturePlace& place, const std::wstring& where, Kept keep)
{
    const PenPace paces[] = {{6, 25}, {20, 20}, {40, 15}};
    const auto draw = [&](const std::vector<POINT>& path, const PenPace& pace, const std::wstring& what) {
        std::vector<POINT> screen;
        for (const POINT& point : path) {
            screen.push_back(journey.OnCanvas(point));
        }
        const Screenshot before = journey.Canvas();
        const DWORD released = journey.Drag(screen, pace.stepMilliseconds, pace.stepPixels);
        const std::wstring name = where + L"-" + what;
        JudgeStroke(journey, before, path, released, name,
                    std::string(name.begin(), name.end()) + " at " + std::to_string(pace.stepPixels) + " px / " +
                        std::to_string(pace.stepMilliseconds) + " ms",
                    keep, pace.stepPixels);
    };
    const int left = place.X(place.width * 0.05f);
    const int top = place.Y(0.0f) + 30;
    for (int band = 0; band < 3; ++band) {
        draw(SevenCorners(POINT{left, top + 150 * band}), paces[band],
             L"seven-corners-" + std::to_wstring(paces[band].stepPixels) + L"px");
    }
    draw(Hello(POINT{place.X(place.width * 0.6f), place.Y(place.height * 0.55f)}), paces[1], L"hello");
}

} // namespace

// Through the X server, as a person's mouse reaches the program under Wine: at a slow, a writing
// and a quick hand's pace, on the 1080p live picture and on the board, and a word written.
TEST(PenJourney, CornersAndAWordDrawnWithAPersonsMouseKeepEveryCornerAndNoStrayInk)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    DrawCornersAndAWord(journey, journey.LivePicture(), L"live", KeptFor(setup));

    const PicturePlace page = journey.ShowBoard();
    DrawCornersAndAWord(journey, page, L"board", KeptFor(setup));

    // The pen's circle follows the pointer over the canvas, and goes with it to the tool bar and
    // when another tool is chosen there.
    const POINT hover{page.X(page.width * 0.8f), page.Y(page.height * 0.8f)};
    journey.MoveTo(journey.OnCanvas(hover));
    const auto circleAt = [](const Screenshot& shot, POINT at) {
        return CountPixels(shot, RECT{at.x - 10, at.y - 10, 21, 21}, IsInk) > 0;
    };
    journey.Keep(journey.CanvasOnceIt([&](const Screenshot& shot) { return circleAt(shot, hover); }), L"circle");
    journey.MoveTo(Journey::MiddleOf(journey.Control(L"Rectangle")));
    const Screenshot left = journey.CanvasOnceIt([&](const Screenshot& shot) { return !circleAt(shot, hover); });
    journey.Keep(left, L"circle-left");
    EXPECT_FALSE(circleAt(left, hover)) << "the pen's circle stayed on the canvas when the pointer left it";
    journey.Click(L"Rectangle");
    Journey::Pause(500);
    EXPECT_FALSE(circleAt(journey.Canvas(), hover)) << "the pen's circle showed again with another tool";
}

// The places passed again with a person's mouse.
TEST(PenJourney, StrokesThatPassThePlacesOfEarlierOnesWithAPersonsMouseShowOnlyWhereThePointerWent)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    PassPlacesAgainOnBothCanvases(PenPace{16, 20}, setup);
}

// A person passes the same places again all the time, at a brisk pace.
TEST(PenJourney, StrokesThatPassThePlacesOfEarlierOnesShowOnlyWhereThePointerWentWithTheButtonDown)
{
    PassPlacesAgainOnBothCanvases(PenPace{16, 20}, JourneySetup{});
}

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

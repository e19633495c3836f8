// The shapes of the drawing board as a person draws them: lines, arrows and ellipses where the
// pointer went, in the ink colour the colour chooser sets; a translucent ink laid once all over
// a shape; a selection cut out of the drawing or duplicated, and the piece moved elsewhere.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "resources/Resource.h"

#include <colordlg.h>

namespace QuillmarkTest {

using Quillmark::Testing::ColorNear;
using Quillmark::Testing::Screenshot;

namespace {

// The handles of the shape being edited.
constexpr uint32_t kHandle = 0x8B0000;

bool IsHandle(uint32_t rgb)
{
    return ColorNear(rgb, kHandle, 30);
}

int HandlePixels(const Screenshot& shot)
{
    return CountPixels(shot, RECT{0, 0, shot.Width(), shot.Height()}, IsHandle);
}

// Drags across a rectangle of the pane (x, y, width, height) from its top left corner.
void DragAcross(Journey& journey, const RECT& rect)
{
    const POINT from = journey.OnCanvas(rect.left, rect.top);
    journey.Drag({from, POINT{from.x + rect.right, from.y + rect.bottom}});
}

bool IsRed(uint32_t rgb)
{
    return ColorNear(rgb, 0xFF0000, 60);
}

// A straight stroke from where the button went down to where it came up, in pane pixels.
struct Segment {
    POINT from;
    POINT to;

    double Length() const { return std::hypot(to.x - from.x, to.y - from.y); }
    // The point that far from the start along the stroke (before it when negative), moved aside
    // by that much to the left of the way it goes.
    POINT At(double along, double aside = 0.0) const
    {
        const double dx = (to.x - from.x) / Length();
        const double dy = (to.y - from.y) / Length();
        return POINT{std::lround(from.x + dx * along + dy * aside), std::lround(from.y + dy * along - dx * aside)};
    }
};

void Draw(Journey& journey, const wchar_t* tool, const Segment& stroke)
{
    journey.Click(tool);
    journey.Drag({journey.OnCanvas(stroke.from), journey.OnCanvas(stroke.to)});
}

// What a line of 15 pixels with round ends shows wrongly: its ink along the whole stroke, and
// nothing 20 pixels beside it or beyond its ends.
std::string WrongInLine(const Screenshot& shot, const Segment& line, const std::function<bool(uint32_t)>& ink)
{
    const auto clear = [&](uint32_t rgb) { return !ink(rgb); };
    std::string wrong;
    for (const double share : {0.1, 0.5, 0.9}) {
        if (!Covered(shot, line.At(share * line.Length()), 4, ink)) {
            wrong += "no ink at " + PointText(line.At(share * line.Length())) + "; ";
        }
    }
    for (const POINT off : {line.At(line.Length() / 2, 20), line.At(line.Length() / 2, -20), line.At(-20),
                            line.At(line.Length() + 20)}) {
        if (!Covered(shot, off, 3, clear)) {
            wrong += "ink off the line at " + PointText(off) + "; ";
        }
    }
    return wrong;
}

// What an arrow shows wrongly. Its head is as long as one and a half stroke widths, 22 pixels,
// and twice as wide at its base, so 15 pixels before the tip it reaches 15 to either side,
// while the shaft is 15 pixels wide in all.
std::string WrongInArrow(const Screenshot& shot, const Segment& arrow)
{
    const auto clear = [](uint32_t rgb) { return !IsInk(rgb); };
    std::string wrong;
    const double length = arrow.Length();
    for (const double along : {length * 0.1, length * 0.5, length - 10}) {
        if (!Covered(shot, arrow.At(along), 3, IsInk)) {
            wrong += "no ink along the arrow at " + PointText(arrow.At(along)) + "; ";
        }
    }
    for (const double aside : {-10.0, 10.0}) {
        if (!Covered(shot, arrow.At(length - 15, aside), 2, IsInk)) {
            wrong += "no head at " + PointText(arrow.At(length - 15, aside)) + "; ";
        }
        if (!Covered(shot, arrow.At(length / 2, aside * 1.4), 3, clear)) {
            wrong += "the shaft is too wide at " + PointText(arrow.At(length / 2, aside * 1.4)) + "; ";
        }
    }
    for (const POINT off : {arrow.At(-10), arrow.At(length + 10)}) {
        if (!Covered(shot, off, 3, clear)) {
            wrong += "ink beyond the ends at " + PointText(off) + "; ";
        }
    }
    return wrong;
}

// What an ellipse drawn across the box from one corner to the other shows wrongly: pink inside,
// ink where it touches the middle of each side, and the page in the box's corners, where a
// rectangle would be.
std::string WrongInEllipse(const Screenshot& shot, const Segment& box)
{
    const LONG left = box.from.x;
    const LONG top = box.from.y;
    const LONG right = box.to.x;
    const LONG bottom = box.to.y;
    const POINT middle{(left + right) / 2, (top + bottom) / 2};
    std::string wrong;
    if (!Covered(shot, middle, 4, IsFill)) {
        wrong += "no fill at " + PointText(middle) + "; ";
    }
    for (const POINT side :
         {POINT{left, middle.y}, POINT{right, middle.y}, POINT{middle.x, top}, POINT{middle.x, bottom}}) {
        if (!Covered(shot, side, 3, IsInk)) {
            wrong += "no ink at " + PointText(side) + "; ";
        }
    }
    const LONG inX = (right - left) * 6 / 100;
    const LONG inY = (bottom - top) * 6 / 100;
    for (const POINT corner : {POINT{left + inX, top + inY}, POINT{right - inX, top + inY},
                               POINT{left + inX, bottom - inY}, POINT{right - inX, bottom - inY}}) {
        if (!Covered(shot, corner, 3, IsPage)) {
            wrong += "no page at " + PointText(corner) + "; ";
        }
    }
    return wrong;
}

// What the screen shows, told apart as the board's drawing does.
enum class Seen { Page, Ink, Fill, Other };

Seen SeenIn(uint32_t rgb)
{
    return IsInk(rgb) ? Seen::Ink : IsFill(rgb) ? Seen::Fill : IsPage(rgb) ? Seen::Page : Seen::Other;
}

struct Comparison {
    int compared = 0;
    int inked = 0;
    int filled = 0;
    std::string differing;
};

// Compares a rectangle of one screenshot (x, y, width, height) with the same rectangle at
// another place of a second one. Only the points whose surroundings within 3 pixels all show the
// same in the first count: the copy's edges are smoothed when it is drawn.
Comparison Compare(const Screenshot& original, const RECT& rect, const Screenshot& copy, POINT copyOrigin)
{
    Comparison result;
    for (LONG y = 4; y < rect.bottom - 4; y += 5) {
        for (LONG x = 4; x < rect.right - 4; x += 5) {
            const POINT at{rect.left + x, rect.top + y};
            const Seen seen = SeenIn(original.Pixel(at.x, at.y));
            if (!Covered(original, at, 3, [&](uint32_t rgb) { return SeenIn(rgb) == seen; })) {
                continue;
            }
            ++result.compared;
            result.inked += seen == Seen::Ink ? 1 : 0;
            result.filled += seen == Seen::Fill ? 1 : 0;
            const POINT there{copyOrigin.x + x, copyOrigin.y + y};
            if (SeenIn(copy.Pixel(there.x, there.y)) != seen && result.differing.size() < 300) {
                result.differing += PointText(at) + " as " + PointText(there) + " ";
            }
        }
    }
    return result;
}

// Whether the piece of the selection's size shows its frame's handle at its bottom right
// corner with its top left at the point, before the time has passed.
bool FloatsAt(const Journey& journey, const RECT& selection, POINT topLeft)
{
    const POINT corner{topLeft.x + selection.right, topLeft.y + selection.bottom};
    const auto shows = [&](const Screenshot& shot) { return Covered(shot, corner, 2, IsHandle); };
    return shows(journey.CanvasOnceIt(shows, 5000));
}

// Takes the piece that floats 20 pixels right of and below the selection by its middle, once it
// shows, and moves it so that its top left lands on the point; another tool then lets go of it.
void MovePiece(Journey& journey, const RECT& selection, POINT to)
{
    const POINT from{selection.left + 20, selection.top + 20};
    EXPECT_TRUE(FloatsAt(journey, selection, from)) << "no piece floats at " << PointText(from);
    const POINT grip{from.x + selection.right / 2, from.y + selection.bottom / 2};
    const POINT drop{grip.x + to.x - from.x, grip.y + to.y - from.y};
    journey.Drag({journey.OnCanvas(grip), journey.OnCanvas(drop)});
    EXPECT_TRUE(FloatsAt(journey, selection, to)) << "the piece did not move to " << PointText(to);
    journey.Click(L"Rectangle");
}

// How much of the pen's blue ink a pixel shows over the board's black page or the pink fill:
// the ink has no red, so the red tells how much of the fill shows, and the blue beyond the
// fill's share is the ink's. The ink at half opacity laid once shows 0.5, twice 0.75.
float InkShare(uint32_t rgb)
{
    const float red = static_cast<float>((rgb >> 16) & 0xFF);
    const float blue = static_cast<float>(rgb & 0xFF);
    return (blue - red * static_cast<float>(kDefaultFill & 0xFF) / static_cast<float>(kDefaultFill >> 16)) / 255.0f;
}

// The most ink that a square of the picture shows, reach pixels from the point to its sides, in
// blocks of a quarter of the reach: the scaling of the screen and the encoding of a saved
// picture smooth the edges of the ink and shade a pixel here and there beside them, which a
// block evens out, while ink laid twice covers whole blocks.
float MostInk(const Screenshot& shot, POINT point, int reach)
{
    const int block = std::max(2, reach / 4);
    const int left = std::max(0, static_cast<int>(point.x) - reach);
    const int top = std::max(0, static_cast<int>(point.y) - reach);
    const int right = std::min(shot.Width(), static_cast<int>(point.x) + reach + 1) - block;
    const int bottom = std::min(shot.Height(), static_cast<int>(point.y) + reach + 1) - block;
    float most = 0.0f;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            float sum = 0.0f;
            for (int by = 0; by < block; ++by) {
                for (int bx = 0; bx < block; ++bx) {
                    sum += InkShare(shot.Pixel(x + bx, y + by));
                }
            }
            most = std::max(most, sum / static_cast<float>(block * block));
        }
    }
    return most;
}

// What a picture shows wrongly of a translucent shape's ink: where its parts meet (the corners
// of a rectangle, where a stroke crosses itself) more ink than where it lies once (along the
// sides, on a single part of the stroke), by more than the smoothing of the picture's scaling
// and encoding adds. Reach is the outline's width in the picture.
std::string WrongInInk(const char* what, const std::vector<POINT>& meeting, const std::vector<POINT>& once,
                       const Screenshot& shot, int reach)
{
    float single = 0.0f;
    for (const POINT& point : once) {
        single = std::max(single, MostInk(shot, point, reach));
    }
    std::string wrong;
    if (single < 0.4f || single > 0.6f) {
        wrong += std::string(what) + ": the ink laid once shows " + std::to_string(single) + "; ";
    }
    for (const POINT& point : meeting) {
        const float there = MostInk(shot, point, reach);
        if (there > single + 0.08f) {
            wrong += std::string(what) + ": " + std::to_string(there) + " at " + PointText(point) + " against " +
                     std::to_string(single) + "; ";
        }
    }
    return wrong;
}

} // namespace

TEST(ShapeJourney, LinesArrowsAndEllipsesShowWhereTheyWereDrawnInTheInkColourTheChooserSets)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    const auto on = [&](float x, float y) { return POINT{page.X(x), page.Y(y)}; };

    const Segment line{on(150, 150), on(750, 450)};
    const Segment arrow{on(150, 850), on(750, 650)};
    const Segment ellipse{on(1000, 150), on(1700, 550)};
    Draw(journey, L"Line", line);
    Draw(journey, L"Arrow", arrow);
    Draw(journey, L"Ellipse", ellipse);
    // Choosing a tool lets go of the ellipse, whose handles show over its outline meanwhile.
    journey.Click(L"Line");
    const auto allShow = [&](const Screenshot& shot) {
        return WrongInLine(shot, line, IsInk).empty() && WrongInArrow(shot, arrow).empty() &&
               WrongInEllipse(shot, ellipse).empty();
    };
    Screenshot shot = journey.CanvasOnceIt(allShow, 5000);
    journey.Keep(shot, L"shapes");
    EXPECT_EQ("", WrongInLine(shot, line, IsInk)) << "the line";
    EXPECT_EQ("", WrongInArrow(shot, arrow)) << "the arrow";
    EXPECT_EQ("", WrongInEllipse(shot, ellipse)) << "the ellipse";
    EXPECT_EQ(0, HandlePixels(shot)) << "handles left behind";

    // Red ink, typed into the chooser's red, green and blue boxes.
    const HWND swatch = journey.Control(L"Ink Color");
    ASSERT_NE(nullptr, swatch);
    journey.Click(L"Ink Color");
    const HWND chooser = journey.WaitForWindow(L"#32770");
    ASSERT_NE(nullptr, chooser) << "no colour chooser showed";
    const std::pair<int, const wchar_t*> channels[] = {{COLOR_RED, L"255"}, {COLOR_GREEN, L"0"}, {COLOR_BLUE, L"0"}};
    for (const auto& [edit, number] : channels) {
        journey.Retype(GetDlgItem(chooser, edit), number);
    }
    // The chooser shows the colour the numbers make before it is taken.
    RECT current{};
    GetWindowRect(GetDlgItem(chooser, COLOR_CURRENT), &current);
    const auto showsRed = [&] {
        const Screenshot box = Screenshot::OfScreen(current);
        return CountPixels(box, RECT{0, 0, box.Width(), box.Height()}, IsRed) * 2 > box.Width() * box.Height();
    };
    EXPECT_TRUE(Journey::WaitUntil(showsRed, 3000)) << "the chooser does not show the colour typed into it";
    journey.Keep(journey.ScreenOf(chooser), L"chooser");
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(chooser, IDOK)));
    ASSERT_TRUE(Journey::WaitUntil([&] { return !IsWindow(chooser); }, 30000)) << "the chooser did not close";

    const Segment red{on(1000, 750), on(1700, 950)};
    journey.Drag({journey.OnCanvas(red.from), journey.OnCanvas(red.to)});
    shot = journey.CanvasOnceIt([&](const Screenshot& s) { return WrongInLine(s, red, IsRed).empty(); }, 30000);
    journey.Keep(shot, L"red-line");
    EXPECT_EQ("", WrongInLine(shot, red, IsRed)) << "the line drawn after choosing red";
    EXPECT_EQ("", WrongInLine(shot, line, IsInk)) << "the first line keeps its blue";
    const Screenshot button = journey.ScreenOf(swatch);
    EXPECT_GT(CountPixels(button, RECT{0, 0, button.Width(), button.Height()}, IsRed), 20)
        << "the ink button's swatch shows the red";
}

TEST(ShapeJourney, ATranslucentInkShowsOnceAtARectanglesCornersAndWhereAStrokeCrossesItself)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    const auto on = [&](float x, float y) { return POINT{page.X(x), page.Y(y)}; };

    // The blue ink at half opacity, typed into the chooser's opacity box.
    journey.Click(L"Ink Color");
    const HWND chooser = journey.WaitForWindow(L"#32770");
    ASSERT_NE(nullptr, chooser) << "no colour chooser showed";
    journey.Retype(GetDlgItem(chooser, IDC_OPACITY), L"128");
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(chooser, IDOK)));
    ASSERT_TRUE(Journey::WaitUntil([&] { return !IsWindow(chooser); }, 30000)) << "the chooser did not close";

    // A rectangle with its pink fill from its top left to its bottom right corner, and a stroke
    // that crosses itself in its middle, in points of the page.
    const std::vector<POINT> corners{{300, 300}, {900, 300}, {300, 700}, {900, 700}};
    // Along the sides, clear of the handles at their middles.
    const std::vector<POINT> sides{{450, 300}, {300, 400}, {900, 600}, {750, 700}};
    const std::vector<POINT> stroke{{1100, 300}, {1700, 800}, {1700, 300}, {1100, 800}};
    const std::vector<POINT> crossing{{1400, 550}};
    const std::vector<POINT> singlePart{{1250, 425}, {1550, 425}};
    // The pen's 15 window units are 15 pixels of the screen.
    constexpr int kWidth = 15;
    const auto onCanvas = [&](const std::vector<POINT>& points) {
        std::vector<POINT> shown;
        for (const POINT& point : points) {
            shown.push_back(on(static_cast<float>(point.x), static_cast<float>(point.y)));
        }
        return shown;
    };
    const auto onScreen = [&](const std::vector<POINT>& points) {
        std::vector<POINT> shown = onCanvas(points);
        for (POINT& point : shown) {
            point = journey.OnCanvas(point);
        }
        return shown;
    };
    const auto wrongOnScreen = [&](const Screenshot& shot) {
        return WrongInInk("the rectangle", onCanvas(corners), onCanvas(sides), shot, kWidth);
    };

    // While it is dragged out, the rectangle shows with its handles.
    journey.Click(L"Rectangle");
    Screenshot dragged;
    EXPECT_TRUE(journey.DragAndHoldUntil(onScreen({corners.front(), corners.back()}), [&] {
        dragged = journey.Canvas();
        return Covered(dragged, on(600, 500), 4, IsFill) &&
               Covered(dragged, on(750, 700), 2, [](uint32_t rgb) { return InkShare(rgb) > 0.3f; });
    })) << "the rectangle did not show whole while it was dragged out";
    journey.Keep(dragged, L"dragged");
    EXPECT_EQ("", wrongOnScreen(dragged)) << "while the rectangle is dragged out";

    journey.Click(L"Freehand");
    journey.Drag(onScreen(stroke));
    journey.Click(L"Line");
    const auto strokeShows = [&](const Screenshot& shot) {
        return Covered(shot, on(1700, 550), 2, [](uint32_t rgb) { return InkShare(rgb) > 0.4f; });
    };
    const Screenshot finished = journey.CanvasOnceIt([&](const Screenshot& shot) {
        return strokeShows(shot) && CountPixels(shot, RECT{0, 0, shot.Width(), shot.Height()}, IsMark) == 0;
    });
    journey.Keep(finished, L"finished");
    EXPECT_TRUE(strokeShows(finished)) << "the stroke did not show";
    EXPECT_EQ("", wrongOnScreen(finished)) << "the rectangle finished";
    EXPECT_EQ("", WrongInInk("the stroke", onCanvas(crossing), onCanvas(singlePart), finished, kWidth))
        << "the stroke on the screen";

    // The snapshot holds the page in its own pixels, more than the screen shows it.
    const Screenshot picture = journey.TakeSnapshot();
    ASSERT_FALSE(picture.Empty()) << "no snapshot";
    journey.Keep(picture, L"snapshot");
    const PicturePlace saved = FittedPicture(picture.Width(), picture.Height(), page.width, page.height);
    const auto inPicture = [&](const std::vector<POINT>& points) {
        std::vector<POINT> placed;
        for (const POINT& point : points) {
            placed.push_back(POINT{saved.X(static_cast<float>(point.x)), saved.Y(static_cast<float>(point.y))});
        }
        return placed;
    };
    const int reach = static_cast<int>(std::lround(kWidth * saved.scale / page.scale));
    EXPECT_EQ("", WrongInInk("the rectangle", inPicture(corners), inPicture(sides), picture, reach))
        << "in the snapshot";
    EXPECT_EQ("", WrongInInk("the stroke", inPicture(crossing), inPicture(singlePart), picture, reach))
        << "in the snapshot";
}

TEST(ShapeJourney, ACutLeavesAHoleAndADuplicateShowsTheSameWhereItIsMoved)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    const auto on = [&](float x, float y) { return POINT{page.X(x), page.Y(y)}; };
    // A rectangle of the page (left, top, right, bottom) as pane pixels (x, y, width, height).
    const auto area = [&](float left, float top, float right, float bottom) {
        const POINT a = on(left, top);
        const POINT b = on(right, bottom);
        return RECT{a.x, a.y, b.x - a.x, b.y - a.y};
    };

    // A pink rectangle with its blue frame; choosing the selection tool lets go of it.
    journey.Click(L"Rectangle");
    journey.Drag({journey.OnCanvas(on(200, 200)), journey.OnCanvas(on(800, 600))});
    journey.Click(L"Selection");
    const POINT inside = on(500, 400);
    const Screenshot before = journey.CanvasOnceIt([&](const Screenshot& shot) {
        return Covered(shot, inside, 4, IsFill) && HandlePixels(shot) == 0;
    });
    journey.Keep(before, L"before");

    // Its top left corner cut out and moved to the right of the page.
    const RECT cut = area(100, 100, 400, 400);
    DragAcross(journey, cut);
    journey.Click(L"Cut Out");
    const POINT cutTo = on(1250, 150);
    MovePiece(journey, cut, cutTo);

    // Its bottom right corner duplicated and the copy moved below the other piece.
    journey.Click(L"Selection");
    const RECT copied = area(650, 450, 950, 700);
    DragAcross(journey, copied);
    journey.Click(L"Duplicate");
    const POINT copiedTo = on(1250, 650);
    MovePiece(journey, copied, copiedTo);

    const RECT hole{cut.left + 3, cut.top + 3, cut.right - 6, cut.bottom - 6};
    const auto drawn = [](uint32_t rgb) { return !IsPage(rgb); };
    const auto settled = [&](const Screenshot& shot) {
        return CountPixels(shot, hole, drawn) == 0 && Compare(before, copied, shot, copiedTo).differing.empty() &&
               Compare(before, cut, shot, cutTo).differing.empty() &&
               HandlePixels(shot) == 0;
    };
    const Screenshot after = journey.CanvasOnceIt(settled, 5000);
    journey.Keep(after, L"after");

    EXPECT_EQ(0, CountPixels(after, hole, drawn)) << "the cut leaves the page where the piece was";
    EXPECT_TRUE(Covered(after, on(600, 500), 4, IsFill)) << "the rest of the rectangle stays";
    EXPECT_TRUE(Covered(after, on(200, 500), 4, IsInk)) << "the rest of the frame stays";
    const struct {
        const char* what;
        RECT from;
        POINT to;
    } pieces[] = {
        {"the piece cut out, where it was moved", cut, cutTo},
        {"the duplicate, where it was moved", copied, copiedTo},
        {"the duplicated part, where it stays", copied, POINT{copied.left, copied.top}},
    };
    for (const auto& piece : pieces) {
        const Comparison comparison = Compare(before, piece.from, after, piece.to);
        // Each piece holds a corner of the frame and a good part of the inside.
        EXPECT_GT(comparison.inked, 10) << piece.what;
        EXPECT_GT(comparison.filled * 5, comparison.compared) << piece.what;
        EXPECT_EQ("", comparison.differing) << piece.what << ": points that do not show the same";
    }
}

} // namespace QuillmarkTest

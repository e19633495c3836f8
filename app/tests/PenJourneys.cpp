// The pen at a hand's speed, as a person sees it: a zig-zag drawn briskly on the live view and
// on the board shows where the pointer went and nowhere else, and how soon after the release it
// shows whole is measured; the eraser clears what it sweeps over. A stroke is judged on the
// positions the program received, which on a busy machine are not all those sent: Wine merges
// the positions of a person's mouse, which come through the X server, when the window's thread
// reads them late, and the pointer's history loses injected ones when it reads them later still.
// So are strokes drawn while the interval timer takes snapshots, which hold them as far as they
// had come, and strokes begun right after a release, a maximise or a snapshot of a full page,
// which keep their starts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include "app/tests/BusyCores.h"
#include "app/tests/IntervalTimerSeries.h"
#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"
#include "app/tests/WindowThreadProbe.h"
#include "resources/Resource.h"
#include "testing/StrokeWay.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

using Quillmark::Testing::StrokeWay;

// The program's pen at its default width, in window pixels.
constexpr double kPenWidth = 15.0;

// On a busy machine the window's thread waits for a processor in bursts, and positions that come
// meanwhile are lost to it. Through the X server Wine merges them: with 16 busy processes on 8
// cores up to 91% of a short stroke's positions and 79% of a circle's 72, but at most 34% of all
// a journey's; with two busy processes on each of two cores at most 4% of a journey's. Injected
// positions are lost only when the history has no room left for them (it holds 64 entries, each
// position twice), after half a second or more without a read. So the share is judged over all
// a journey's strokes: at most this. A window's thread held for 100 ms at each move loses some
// 80% through the X server.
constexpr double kLostShare = 0.6;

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

// What of a stroke reached the program.
struct Reception {
    // The way the program was given, in pane pixels: the press, the positions it received in the
    // order they came, and the release.
    std::vector<POINT> way;
    // The positions the drag moved to after the press; those lost before the program could read
    // them, and the most of them in a row; positions the program received that the drag did not
    // send.
    int sent = 0;
    int lost = 0;
    int lostInARow = 0;
    int unsent = 0;

    double LostShare() const { return sent > 0 ? static_cast<double>(lost) / sent : 0.0; }
};

// Takes the positions the program received during the stroke, from its press to its release, and
// finds each among those the drag sent (screen pixels, the press's first). Through the X server
// each comes once, in the order it came: the first of its place after the last one found, since
// a stroke passes places again (a circle gone round twice). Injected ones come twice under Wine,
// a copy reaching the history after newer positions, so their order tells nothing; a position sent
// was received when an entry holds it, and the way goes through those received in the order they
// were sent. A place the drag passes twice then counts as received on both passes, which puts no
// other place on the way. Copies on a clock of their own fall outside the stroke's times; their
// originals are there, unless lost too. Through the X server the history also holds, before the
// press's own entry, the way the pointer came; as the program's trail does, the stroke starts at
// that entry, since those positions can carry times after the press's (the glide to a stroke
// begun while the window was being maximised came timed 4 s after it).
Reception Received(const ReceivedStroke& stroke, const std::vector<POINT>& sent, POINT paneOrigin, PointerInput input)
{
    auto first = stroke.entries.begin();
    if (input == PointerInput::XServer) {
        const auto press =
            std::find_if(stroke.entries.begin(), stroke.entries.end(), [&](const ReceivedStroke::Input& entry) {
                return Same(entry.screen, stroke.press.screen) && entry.time == stroke.press.time;
            });
        if (press != stroke.entries.end()) {
            first = press + 1;
        }
    }
    std::vector<POINT> entries;
    for (auto entry = first; entry != stroke.entries.end(); ++entry) {
        if (Since(entry->time, stroke.press.time) >= 0 && Since(entry->time, stroke.release.time) <= 0) {
            entries.push_back(entry->screen);
        }
    }
    entries.push_back(stroke.release.screen);

    Reception reception;
    std::vector<bool> seen(sent.size(), false);
    seen.front() = true;
    std::vector<POINT> way{stroke.press.screen};
    const auto among = [](const std::vector<POINT>& points, POINT at) {
        return std::any_of(points.begin(), points.end(), [&](POINT p) { return Same(p, at); });
    };
    if (input == PointerInput::XServer) {
        size_t found = 0;
        for (const POINT& at : entries) {
            if (Same(at, way.back())) {
                continue;
            }
            way.push_back(at);
            const auto place = std::find_if(sent.begin() + static_cast<ptrdiff_t>(found) + 1, sent.end(),
                                            [&](POINT p) { return Same(p, at); });
            if (place == sent.end()) {
                ++reception.unsent;
                continue;
            }
            found = static_cast<size_t>(place - sent.begin());
            seen[found] = true;
        }
    } else {
        for (size_t position = 1; position < sent.size(); ++position) {
            seen[position] = among(entries, sent[position]);
            if (seen[position] && !Same(sent[position], way.back())) {
                way.push_back(sent[position]);
            }
        }
        std::vector<POINT> unsent;
        for (const POINT& at : entries) {
            if (!among(sent, at) && !among(unsent, at)) {
                unsent.push_back(at);
            }
        }
        reception.unsent = static_cast<int>(unsent.size());
        if (!Same(stroke.release.screen, way.back())) {
            way.push_back(stroke.release.screen);
        }
    }
    reception.sent = static_cast<int>(sent.size()) - 1;
    int inARow = 0;
    for (size_t position = 1; position < sent.size(); ++position) {
        inARow = seen[position] ? 0 : inARow + 1;
        reception.lost += seen[position] ? 0 : 1;
        reception.lostInARow = std::max(reception.lostInARow, inARow);
    }
    for (const POINT& at : way) {
        reception.way.push_back(POINT{at.x - paneOrigin.x, at.y - paneOrigin.y});
    }
    return reception;
}

// What the screen shows of a stroke, against the screen before it.
struct StrokeSeen {
    // Pixels that are ink now and were not before, and those of them inside ink beyond the reach
    // of the pen's ink from the way the stroke was given; how far beyond.
    int newInk = 0;
    int stray = 0;
    double farthest = 0.0;
    // Of the positions the program received, those without ink over them, of those looked at;
    // where ink cannot be told from what was there before, a position is not looked at.
    std::string unreached;
    int looked = 0;

    bool Whole() const { return unreached.empty(); }
    double StrayShare() const { return newInk > 0 ? static_cast<double>(stray) / newInk : 0.0; }
};

// What else the canvas may show since the screen a stroke is judged against.
struct Besides {
    // The ways of the other strokes drawn since, whose ink may show too.
    std::vector<StrokeWay> strokes;
    // A rectangle of the pane (left, top, right, bottom) that shows something else for a while:
    // the copy of a snapshot, whose picture holds the live picture's blue bar.
    RECT leftOut{};
};

// The new ink of the screen after against the screen before, judged against the way the stroke
// was given (every position the program received, in pane pixels) and those of the other strokes
// drawn since, and what it shows of the positions of the way.
StrokeSeen SeeStroke(const Screenshot& before, const Screenshot& after, const StrokeWay& way,
                     const Besides& besides = {})
{
    StrokeSeen seen;
    for (int y = 0; y < after.Height(); ++y) {
        for (int x = 0; x < after.Width(); ++x) {
            if (!IsInk(after.Pixel(x, y)) || IsInk(before.Pixel(x, y)) || PtInRect(&besides.leftOut, POINT{x, y})) {
                continue;
            }
            ++seen.newInk;
            // The pen's circle, a pixel wide, follows the pointer over the canvas, and on a busy
            // machine shows for a moment where the pointer was before the press: the stroke's ink
            // is what lies inside ink.
            double beyond = way.Beyond(x, y);
            for (const StrokeWay& other : besides.strokes) {
                beyond = std::min(beyond, other.Beyond(x, y));
            }
            if (beyond > 0.0 && Covered(after, POINT{x, y}, 1, IsInk)) {
                ++seen.stray;
                seen.farthest = std::max(seen.farthest, beyond);
            }
        }
    }
    const auto inkBefore = [&](POINT at, int radius) {
        return !Covered(before, at, radius, [](uint32_t rgb) { return !IsInk(rgb); });
    };
    // The pen lays a disc half its width across on every position.
    for (const POINT& at : way.Positions()) {
        if (inkBefore(at, 4)) {
            continue;
        }
        ++seen.looked;
        if (!Covered(after, at, 4, IsInk)) {
            seen.unreached += PointText(at) + " ";
        }
    }
    return seen;
}

// The positions of a journey's strokes lost before the program could read them, of those sent.
struct LostTally {
    int sent = 0;
    int lost = 0;
};

// One move of at most the step's pixels every step's milliseconds.
struct PenPace {
    int stepPixels;
    int stepMilliseconds;
};

// A stroke drawn along a path of the pane.
struct DrawnStroke {
    // The positions the drag moved the pointer through, in screen pixels, the press's first, and
    // how; where the pane's origin was on the screen.
    std::vector<POINT> sent;
    PointerInput input = PointerInput::Injected;
    POINT origin{};
    // Which of the strokes the program writes out it is: how many it wrote before it.
    size_t index = 0;
    // The tick count when the drag let go, and how busy the machine was while it drew.
    DWORD released = 0;
    MachineLoad load;
};

// Draws a stroke along the path of the pane at the pace, the program's stroke of that index.
DrawnStroke Draw(Journey& journey, const std::vector<POINT>& path, const PenPace& pace, size_t index)
{
    DrawnStroke stroke;
    std::vector<POINT> screen;
    for (const POINT& point : path) {
        screen.push_back(journey.OnCanvas(point));
    }
    stroke.sent = DragPositions(screen, pace.stepPixels);
    stroke.input = journey.Input();
    stroke.origin = journey.OnCanvas(0, 0);
    stroke.index = index;
    stroke.load = MachineLoad();
    stroke.released = journey.Drag(screen, pace.stepMilliseconds, pace.stepPixels);
    stroke.load.Measure();
    return stroke;
}

// What of the stroke reached the program, once it has written the stroke out; whether it did.
bool Given(const Journey& journey, const DrawnStroke& stroke, Reception* reception)
{
    std::vector<ReceivedStroke> strokes;
    if (!Journey::WaitUntil([&] { return (strokes = journey.ReceivedStrokes()).size() > stroke.index; }, 20000)) {
        return false;
    }
    *reception = Received(strokes[stroke.index], stroke.sent, stroke.origin, stroke.input);
    return true;
}

// Judges a stroke drawn since the screen before: looks at the screen from the release until every
// position the program received shows ink, and a little after, against the screen before; fails
// on received positions without ink and on new ink beyond the reach of the pen's ink from the way
// through them (and those of the other strokes drawn since), anywhere on the canvas. The way
// begins where the button went down. The positions lost before the program could read them are
// counted into the tally: they fail the stroke only where they cannot be the machine's doing, on
// an idle machine (and the journey beyond a share of its strokes' positions, JudgeLost).
// The screenshots are kept under the name what; the figures and failures are told of the stroke
// as named.
void JudgeStroke(Journey& journey, const Screenshot& before, const DrawnStroke& stroke, const Reception& reception,
                 const Besides& besides, const std::wstring& what, const std::string& name, LostTally* tally)
{
    const std::vector<POINT>& given = reception.way;
    const StrokeWay way(given, kPenWidth);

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
        seen = SeeStroke(before, shot, way, besides);
        if (seen.stray > coming.stray) {
            coming = seen;
            journey.Keep(shot, what + L"-coming");
        }
        whole = seen.Whole();
        wholeAfter = taken - stroke.released;
    }
    journey.Keep(shot, what + L"-whole");
    // And the stroke as it stays.
    Journey::Pause(500);
    const Screenshot after = journey.Canvas();
    const StrokeSeen kept = SeeStroke(before, after, way, besides);
    journey.Keep(after, what);

    std::cout << "[figures] " << name << ": whole on screen "
              << (whole ? std::to_string(wholeAfter) + " ms" : std::string("never")) << " after the release; of "
              << reception.sent << " moves sent, lost before the program read them " << reception.lost << " ("
              << std::lround(reception.LostShare() * 100.0) << "%), at most " << reception.lostInARow
              << " in a row; received but not sent " << reception.unsent << "; " << stroke.load.Text()
              << "; received positions without ink " << (kept.Whole() ? std::string("none") : kept.unreached)
              << "; ink beyond the pen's reach as it stays " << kept.stray << " pixels, " << kept.StrayShare() * 100.0
              << "% of the new ink, up to " << kept.farthest << " px beyond; while it came at most " << coming.stray
              << " pixels, up to " << coming.farthest << " px" << std::endl;

    EXPECT_EQ(0, seen.stray) << name << ": new ink up to " << seen.farthest
                             << " px beyond the reach of the pen once the stroke showed";
    EXPECT_EQ(0, kept.stray) << name << ": new ink up to " << kept.farthest
                             << " px beyond the reach of the pen as the stroke stays";
    // The ink begins where the button went down: the press is no motion to lose.
    const POINT pressed{stroke.sent.front().x - stroke.origin.x, stroke.sent.front().y - stroke.origin.y};
    EXPECT_TRUE(Same(given.front(), pressed)) << name << ": the program received the press at "
                                              << PointText(given.front()) << ", not at " << PointText(pressed)
                                              << " where the button went down";
    EXPECT_TRUE(whole) << name << ": received positions never inked: " << seen.unreached;
    EXPECT_TRUE(kept.Whole()) << name << ": received positions without ink: " << kept.unreached;
    EXPECT_TRUE(!stroke.load.Idle() || reception.lost == 0)
        << name << ": " << reception.lost << " positions lost on an idle machine (" << stroke.load.Text()
        << "): the window's thread did not read them";
    if (tally != nullptr) {
        tally->sent += reception.sent;
        tally->lost += reception.lost;
    }
}

// Draws a stroke along the path of the pane at the pace and judges it against the screen just
// before it (JudgeStroke); the way it was given into received, when asked.
void DrawAndJudge(Journey& journey, const std::vector<POINT>& path, const PenPace& pace, const std::wstring& what,
                  const std::string& name, LostTally* tally, const Besides& besides = {},
                  Reception* received = nullptr)
{
    const size_t index = journey.ReceivedStrokes().size();
    const Screenshot before = journey.Canvas();
    const DrawnStroke stroke = Draw(journey, path, pace, index);
    Reception reception;
    ASSERT_TRUE(Given(journey, stroke, &reception)) << name << ": the program wrote out nothing of the stroke";
    JudgeStroke(journey, before, stroke, reception, besides, what, name, tally);
    if (received != nullptr) {
        *received = reception;
    }
}

// Fails the journey when more of its strokes' positions were lost than a busy machine loses.
void JudgeLost(const LostTally& tally)
{
    const double share = tally.sent > 0 ? static_cast<double>(tally.lost) / tally.sent : 0.0;
    std::cout << "[figures] lost in the journey before the program read them: " << tally.lost << " of " << tally.sent
              << " positions sent (" << std::lround(share * 100.0) << "%)" << std::endl;
    EXPECT_LE(share, kLostShare) << tally.lost << " of the " << tally.sent
                                 << " positions of the journey's strokes were lost, more than a busy machine loses: "
                                    "the window's thread did not read them";
}

// The zig-zag at the pace.
void DrawZigZag(Journey& journey, const PicturePlace& place, const PenPace& pace, const std::wstring& where,
                LostTally* tally)
{
    const std::string canvas(where.begin(), where.end());
    DrawAndJudge(journey, ZigZagAcross(place), pace, where,
                 canvas + " at " + std::to_string(pace.stepPixels) + " px / " + std::to_string(pace.stepMilliseconds) +
                     " ms",
                 tally);
}

// The zig-zag on the live view, then on the board.
void DrawZigZags(const PenPace& pace)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    LostTally tally;
    DrawZigZag(journey, journey.LivePicture(), pace, L"live", &tally);

    const PicturePlace page = journey.ShowBoard();
    DrawZigZag(journey, page, pace, L"board", &tally);
    JudgeLost(tally);
}

// Where a hand passes the same places again: strokes pressed where the last began and on a line
// drawn before, a scribble gone over three times, a circle gone round twice and dots approached by
// glides, each judged against the canvas just before it. Between strokes the pointer glides with
// the button up, one move of at most 16 pixels every 20 ms; a stroke moves at the pace.
void PassPlacesAgain(Journey& journey, const PicturePlace& place, const PenPace& pace, const std::wstring& where,
                     LostTally* tally)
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
    const auto draw = [&](const std::vector<POINT>& path, const std::wstring& what) {
        const std::wstring name = where + L"-" + what;
        DrawAndJudge(journey, path, pace, name, std::string(name.begin(), name.end()), tally);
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

// The places passed again on the live view, then on the board.
void PassPlacesAgainOnBothCanvases(const PenPace& pace, const JourneySetup& setup)
{
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    LostTally tally;
    PassPlacesAgain(journey, journey.LivePicture(), pace, L"live", &tally);

    const PicturePlace page = journey.ShowBoard();
    PassPlacesAgain(journey, page, pace, L"board", &tally);
    JudgeLost(tally);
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
void DrawCornersAndAWord(Journey& journey, const PicturePlace& place, const std::wstring& where, LostTally* tally)
{
    const PenPace paces[] = {{6, 25}, {20, 20}, {40, 15}};
    const auto draw = [&](const std::vector<POINT>& path, const PenPace& pace, const std::wstring& what) {
        const std::wstring name = where + L"-" + what;
        DrawAndJudge(journey, path, pace, name,
                     std::string(name.begin(), name.end()) + " at " + std::to_string(pace.stepPixels) + " px / " +
                         std::to_string(pace.stepMilliseconds) + " ms",
                     tally);
    };
    const int left = place.X(place.width * 0.05f);
    const int top = place.Y(0.0f) + 30;
    for (int band = 0; band < 3; ++band) {
        draw(SevenCorners(POINT{left, top + 150 * band}), paces[band],
             L"seven-corners-" + std::to_wstring(paces[band].stepPixels) + L"px");
    }
    draw(Hello(POINT{place.X(place.width * 0.6f), place.Y(place.height * 0.55f)}), paces[1], L"hello");
}

// A zig-zag over the part of the picture at the place between the shares of its width and of its
// height: corners the step's share of its width apart, at the top and at the bottom in turn, from
// the top left; in pane pixels.
std::vector<POINT> ZigZagBetween(const PicturePlace& place, double left, double right, double top, double bottom,
                                 double step)
{
    std::vector<POINT> corners;
    const int legs = static_cast<int>(std::lround((right - left) / step));
    for (int corner = 0; corner <= legs; ++corner) {
        corners.push_back(POINT{place.X(static_cast<float>(place.width * (left + step * corner))),
                                place.Y(static_cast<float>(place.height * (corner % 2 == 0 ? top : bottom)))});
    }
    return corners;
}

// A steady hand: 300 pixels a second; and a brisk one, 800.
constexpr PenPace kSteadyHand{6, 20};
constexpr PenPace kBriskHand{16, 20};

// How far beyond the pen's reach a saved picture's ink may show, in the picture's pixels: the
// encoding blurs an edge over half a block of 8.
constexpr double kPictureBlur = 4.0;

// Whether the pixels within the radius of the point are mostly ink: next to another colour the
// encoding shifts the hue of a pixel here and there inside the ink.
bool MostlyInk(const Screenshot& picture, POINT at, int radius)
{
    int ink = 0;
    int all = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius) {
                ++all;
                ink += IsInk(picture.Pixel(at.x + dx, at.y + dy)) ? 1 : 0;
            }
        }
    }
    return ink * 2 > all;
}

// What a picture of the canvas saved while strokes were drawn holds of them, against a picture
// saved before the first.
struct PictureSeen {
    // Of its new ink, every second pixel each way, those inside ink beyond the reach of every
    // stroke's ink from the way it was given, and how far.
    int newInk = 0;
    int stray = 0;
    double farthest = 0.0;
    // Of each stroke, the last position of the part it holds, every position up to it under ink;
    // -1 where it holds nothing of the stroke.
    std::vector<int> reached;
    // What it lost of the strokes it reaches: ink of a stroke beyond the part it holds, and earlier
    // strokes not held whole.
    std::string lost;
    // Whether it holds a stroke in part: its first positions under ink and a later one without.
    bool midStroke = false;
};

// The picture, saved as the canvas showed with the picture at the place, against the bare one,
// judged against the ways the strokes were given, in pane pixels, in the order they were drawn.
PictureSeen SeePicture(const Screenshot& bare, const Screenshot& picture, const PicturePlace& place,
                       const std::vector<std::vector<POINT>>& ways)
{
    std::vector<StrokeWay> strokes;
    for (const std::vector<POINT>& way : ways) {
        std::vector<POINT> inPicture;
        for (const POINT& at : way) {
            inPicture.push_back(POINT{std::lround((at.x - place.left) / place.scale),
                                      std::lround((at.y - place.top) / place.scale)});
        }
        strokes.emplace_back(inPicture, kPenWidth / place.scale);
    }
    PictureSeen seen;
    for (int y = 0; y < picture.Height(); y += 2) {
        for (int x = 0; x < picture.Width(); x += 2) {
            if (!IsInk(picture.Pixel(x, y)) || IsInk(bare.Pixel(x, y))) {
                continue;
            }
            ++seen.newInk;
            double beyond = std::numeric_limits<double>::max();
            for (const StrokeWay& stroke : strokes) {
                beyond = std::min(beyond, stroke.Beyond(x, y));
            }
            if (beyond > kPictureBlur && Covered(picture, POINT{x, y}, 1, IsInk)) {
                ++seen.stray;
                seen.farthest = std::max(seen.farthest, beyond);
            }
        }
    }
    // Every position of a stroke lies under a disc of the pen's ink; where the bare picture shows
    // the ink's colour around one, it is not looked at. The picture holds a stroke up to the first
    // position without ink over it; ink over a later position may still be that of the part
    // before, where the stroke turns back along itself, but not beyond that part's reach.
    std::vector<bool> whole;
    for (size_t stroke = 0; stroke < strokes.size(); ++stroke) {
        const std::vector<POINT>& positions = strokes[stroke].Positions();
        std::optional<size_t> gap;
        std::optional<StrokeWay> held;
        for (size_t position = 0; position < positions.size(); ++position) {
            if (!Covered(bare, positions[position], 4, [](uint32_t rgb) { return !IsInk(rgb); })) {
                continue;
            }
            const bool inked = MostlyInk(picture, positions[position], 4);
            if (!gap) {
                if (!inked) {
                    gap = position;
                    held.emplace(std::vector<POINT>(positions.begin(), positions.begin() + static_cast<ptrdiff_t>(position)),
                                 kPenWidth / place.scale);
                }
                continue;
            }
            const POINT at = positions[position];
            if (inked && held->Beyond(at.x, at.y) > kPictureBlur) {
                seen.lost += "stroke " + std::to_string(stroke + 1) + " without ink at " + PointText(positions[*gap]) +
                             " but with ink at " + PointText(at) + " after it; ";
                break;
            }
        }
        const int reached = gap ? static_cast<int>(*gap) - 1 : static_cast<int>(positions.size()) - 1;
        seen.midStroke = seen.midStroke || (gap && reached >= 0);
        seen.reached.push_back(reached);
        whole.push_back(!gap);
    }
    for (size_t stroke = 1; stroke < strokes.size(); ++stroke) {
        for (size_t earlier = 0; earlier < stroke && seen.reached[stroke] >= 0; ++earlier) {
            if (!whole[earlier]) {
                seen.lost += "stroke " + std::to_string(earlier + 1) + " not whole under stroke " +
                             std::to_string(stroke + 1) + "; ";
            }
        }
    }
    return seen;
}

// Sends the window's menu command to the main window, as its caption's buttons do, and waits
// until the pane has another size and the canvas shows the live picture of that size fitted to
// it; where it shows.
PicturePlace Resize(Journey& journey, WPARAM command, SIZE livePicture, Screenshot* settled)
{
    RECT before{};
    GetClientRect(journey.Preview(), &before);
    PostMessageW(journey.Main(), WM_SYSCOMMAND, command, 0);
    const bool maximised = command == SC_MAXIMIZE;
    PicturePlace place{};
    *settled = journey.CanvasOnceIt([&](const Screenshot& shot) {
        RECT pane{};
        GetClientRect(journey.Preview(), &pane);
        place = FittedPicture(pane.right, pane.bottom, livePicture.cx, livePicture.cy);
        return (IsZoomed(journey.Main()) != FALSE) == maximised && !EqualRect(&pane, &before) &&
               shot.Width() == pane.right && shot.Height() == pane.bottom && WrongInPicture(shot, place).empty();
    });
    return place;
}

// Chooses the pen, and once more when its circle does not show around the point of the canvas
// after the pointer went there: on a busy machine a click is now and then lost. Whether it shows.
bool ChoosePen(Journey& journey, POINT over)
{
    const auto circle = [&](const Screenshot& shot) {
        return CountPixels(shot, RECT{over.x - 10, over.y - 10, 21, 21}, IsInk) > 0;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        journey.Click(L"Freehand");
        journey.MoveTo(journey.OnCanvas(over));
        if (circle(journey.CanvasOnceIt(circle, 15000))) {
            return true;
        }
    }
    return false;
}

// Waits, looking every 2 ms, until the condition holds or the time has passed; whether it held.
bool WaitClosely(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    for (const DWORD start = GetTickCount(); !condition();) {
        if (GetTickCount() - start >= timeoutMilliseconds) {
            return false;
        }
        Sleep(2);
    }
    return true;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}


// The corners of a path of the pane (its points between the first and the last) that the program
// did not receive, judged on the way it was given.
std::string LostCorners(const Reception& reception, const std::vector<POINT>& path)
{
    std::string lost;
    for (size_t corner = 1; corner + 1 < path.size(); ++corner) {
        if (std::none_of(reception.way.begin(), reception.way.end(), [&](POINT at) { return Same(at, path[corner]); })) {
            lost += PointText(path[corner]) + " ";
        }
    }
    return lost;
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
    LostTally tally;
    DrawCornersAndAWord(journey, journey.LivePicture(), L"live", &tally);

    const PicturePlace page = journey.ShowBoard();
    DrawCornersAndAWord(journey, page, L"board", &tally);
    JudgeLost(tally);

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

// Zig-zags drawn with a person's mouse on the 1080p live picture while the interval timer takes a
// snapshot every 3 s: every corner the program received shows on the screen, and every picture of
// the series holds the strokes as far as they had come, with the corners of that part, and no ink
// beyond the pen's reach of the way through the positions received. The positions received up to
// a picture's moment are not known: the picture holds each stroke up to the last position it
// shows ink over, and every position before that one. Each stroke takes longer than the timer's
// interval, so that a shot comes in each.
TEST(PenJourney, ZigZagsDrawnWithAPersonsMouseWhileTheIntervalTimerTakesSnapshotsKeepTheirCornersOnScreenAndInThePictures)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();

    // The picture without ink, against which the series' pictures are judged.
    const Screenshot bare = journey.TakeSnapshot();
    ASSERT_FALSE(bare.Empty()) << "the snapshot button saved no picture";
    const std::vector<std::filesystem::path> beforeSeries = journey.SavedFiles(L".jpg");

    // A shot every 3 s, for longer than the strokes take.
    const HWND dialog = OpenIntervalTimer(journey);
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    ASSERT_TRUE(SetSeries(journey, dialog, L"3", L"30", L"0 hours 1 minutes 30 seconds", L"0/30"))
        << "the dialog shows the required time " << Narrow(TextOf(GetDlgItem(dialog, IDC_REQUIRED_TIME)));
    ASSERT_TRUE(ClickUntilItReads(journey, GetDlgItem(dialog, IDC_RUN), L"Pause")) << "the series did not start";

    // A press on the canvas, no tool chosen, gives it the focus: under Wine without a window
    // manager the main window then covers the dialog, and the series goes on (README).
    journey.ClickAt(journey.OnCanvas(place.X(place.width * 0.9f), place.Y(place.height * 0.1f)));
    ASSERT_TRUE(Journey::WaitUntil([&] { return !journey.ReceivedStrokes().empty(); }, 20000))
        << "the program wrote out nothing of the press";
    const bool covered = Journey::WaitUntil(
        [&] { return GetAncestor(WindowFromPoint(Journey::MiddleOf(dialog)), GA_ROOT) != dialog; }, 10000);
    ASSERT_TRUE(covered) << "the dialog stays over the canvas, where the strokes go";
    // Over the white bar, where the pen's circle shows.
    ASSERT_TRUE(ChoosePen(journey, POINT{place.X(place.width * 0.06f), place.Y(place.height * 0.04f)}))
        << "the pen's circle does not show over the canvas";

    // Four rows of zig-zags, each a stroke of about four seconds, away from the live picture's blue
    // bar and from where the copy of a snapshot shows.
    const Besides besides{{}, SnapshotCopyPlace(journey.Preview(), place)};
    LostTally tally;
    std::vector<std::vector<POINT>> ways;
    for (int row = 0; row < 4; ++row) {
        const double top = 0.08 + 0.225 * row;
        const std::wstring what = L"zig-zag-" + std::to_wstring(row + 1);
        Reception received;
        DrawAndJudge(journey, ZigZagBetween(place, 0.03, 0.73, top + 0.03, top + 0.195, 0.05), kSteadyHand, what,
                     Narrow(what), &tally, besides, &received);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ways.push_back(received.way);
    }
    JudgeLost(tally);
    std::cout << "[figures] the dialog shows " << Narrow(TextOf(GetDlgItem(dialog, IDC_SHOTS_TAKEN)))
              << " shots taken" << std::endl;

    // The series' pictures so far, each judged once written.
    int midStroke = 0;
    int pictures = 0;
    for (const std::filesystem::path& file : journey.SavedFiles(L".jpg")) {
        if (std::find(beforeSeries.begin(), beforeSeries.end(), file) != beforeSeries.end()) {
            continue;
        }
        Screenshot picture;
        Journey::WaitUntil([&] { return !(picture = PictureOfFile(file)).Empty(); }, 10000);
        const std::string name = file.filename().string();
        if (picture.Empty()) {
            ADD_FAILURE() << name << " cannot be read";
            continue;
        }
        RECT pane{};
        GetClientRect(journey.Preview(), &pane);
        const PictureSeen seen =
            SeePicture(bare, picture, FittedPicture(pane.right, pane.bottom, picture.Width(), picture.Height()), ways);
        ++pictures;
        midStroke += seen.midStroke ? 1 : 0;
        journey.Keep(picture, L"shot-" + std::to_wstring(pictures) + (seen.midStroke ? L"-mid-stroke" : L""));
        std::ostringstream reached;
        for (size_t stroke = 0; stroke < seen.reached.size(); ++stroke) {
            reached << (stroke > 0 ? ", " : "") << seen.reached[stroke] + 1 << " of " << ways[stroke].size();
        }
        std::cout << "[figures] " << name << (seen.midStroke ? " (mid-stroke)" : "") << ": positions reached "
                  << reached.str() << "; new ink " << seen.newInk << " pixels, beyond the pen's reach " << seen.stray
                  << ", up to " << seen.farthest << " px" << std::endl;
        EXPECT_EQ(0, seen.stray) << name << ": ink up to " << seen.farthest
                                 << " px beyond the pen's reach of the strokes' ways";
        EXPECT_EQ("", seen.lost) << name << ": the picture lost part of the strokes it reaches";
    }
    EXPECT_GE(midStroke, 3) << "of " << pictures << " pictures of the series, " << midStroke
                            << " were taken while a stroke was drawn";
}

// A stroke begun right after the window is maximised with its caption's button, and strokes begun
// 100, 200 and 300 ms after the release of the one before, with a person's mouse on the 1080p
// live picture: each one's ink begins where the button went down and lies over every position
// the program received.
TEST(PenJourney, StrokesBegunRightAfterAReleaseOrAMaximiseWithAPersonsMouseKeepTheirStarts)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const SIZE live{1920, 1080};
    const PicturePlace restored = journey.LivePicture();
    ASSERT_TRUE(ChoosePen(journey, POINT{restored.X(restored.width * 0.06f), restored.Y(restored.height * 0.45f)}))
        << "the pen's circle does not show over the canvas";
    LostTally tally;

    // The canvas maximised once, as it stays: what the stroke begun right after the next maximise
    // is judged against.
    Screenshot maximisedCanvas;
    const PicturePlace maximised = Resize(journey, SC_MAXIMIZE, live, &maximisedCanvas);
    ASSERT_EQ("", WrongInPicture(maximisedCanvas, maximised)) << "the maximised canvas";
    journey.Keep(maximisedCanvas, L"maximised");
    const POINT maximisedOrigin = journey.OnCanvas(0, 0);
    Screenshot settled;
    ASSERT_EQ("", WrongInPicture(settled, Resize(journey, SC_RESTORE, live, &settled))) << "the restored canvas";

    // The pointer waits where the stroke begins in the maximised window; the stroke begins as soon
    // as the canvas has its maximised place.
    const std::vector<POINT> afterMaximise = ZigZagBetween(maximised, 0.05, 0.45, 0.12, 0.40, 0.04);
    journey.MoveTo(POINT{maximisedOrigin.x + afterMaximise.front().x, maximisedOrigin.y + afterMaximise.front().y});
    const size_t index = journey.ReceivedStrokes().size();
    const DWORD asked = GetTickCount();
    PostMessageW(journey.Main(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(WaitClosely(
        [&] {
            RECT pane{};
            GetClientRect(journey.Preview(), &pane);
            const POINT origin = journey.OnCanvas(0, 0);
            return pane.right == maximisedCanvas.Width() && pane.bottom == maximisedCanvas.Height() &&
                   Same(origin, maximisedOrigin);
        },
        30000))
        << "the window was not maximised";
    const DrawnStroke stroke = Draw(journey, afterMaximise, kSteadyHand, index);
    Reception reception;
    ASSERT_TRUE(Given(journey, stroke, &reception)) << "the program wrote out nothing of the stroke";
    std::cout << "[figures] the stroke after the maximise pressed "
              << Since(journey.ReceivedStrokes()[index].press.time, asked) << " ms after it was asked for" << std::endl;
    JudgeStroke(journey, maximisedCanvas, stroke, reception, {}, L"after-maximise",
                "the stroke begun right after the maximise", &tally);
    ASSERT_EQ("", WrongInPicture(settled, Resize(journey, SC_RESTORE, live, &settled))) << "the restored canvas";

    // Four strokes side by side below the picture's middle, each begun the gap after the release
    // of the one before, its first point a short glide from the last one's end, at a brisk hand's
    // pace that turns at the first corner nine moves after the press; each judged against the
    // canvas before the first, with the others' ink.
    const Screenshot before = journey.Canvas();
    const size_t first = journey.ReceivedStrokes().size();
    const DWORD gaps[] = {0, 100, 200, 300};
    // The glide of three moves to the next stroke's first point, and the press.
    constexpr DWORD kGlide = 60;
    std::vector<DrawnStroke> strokes;
    for (size_t k = 0; k < std::size(gaps); ++k) {
        const double left = 0.05 + 0.17 * static_cast<double>(k);
        const std::vector<POINT> path = ZigZagBetween(restored, left, left + 0.12, 0.58, 0.88, 0.03);
        if (k > 0) {
            const DWORD since = GetTickCount() - strokes.back().released;
            if (since + kGlide < gaps[k]) {
                Sleep(gaps[k] - kGlide - since);
            }
        }
        strokes.push_back(Draw(journey, path, kBriskHand, first + k));
    }
    std::vector<Reception> receptions(strokes.size());
    for (size_t k = 0; k < strokes.size(); ++k) {
        ASSERT_TRUE(Given(journey, strokes[k], &receptions[k]))
            << "the program wrote out nothing of stroke " << k + 1;
    }
    const std::vector<ReceivedStroke> received = journey.ReceivedStrokes();
    for (size_t k = 0; k < strokes.size(); ++k) {
        Besides others;
        for (size_t other = 0; other < strokes.size(); ++other) {
            if (other != k) {
                others.strokes.emplace_back(receptions[other].way, kPenWidth);
            }
        }
        const std::string name =
            k == 0 ? std::string("the first stroke")
                   : "the stroke begun " + std::to_string(gaps[k]) + " ms after a release (" +
                         std::to_string(Since(received[first + k].press.time, received[first + k - 1].release.time)) +
                         " ms after it as received)";
        JudgeStroke(journey, before, strokes[k], receptions[k], others, L"after-release-" + std::to_wstring(k + 1), name,
                    &tally);
    }
    JudgeLost(tally);
}

// Zig-zags with a person's mouse on the 1080p live picture and on the board, each begun a quarter
// of a second after something the window's thread has to take in: the session's first press, the
// release of the stroke before, a switch to the board, a switch back to the live view, a maximise
// and a restore (counted from the click or the command, as a person counts). Each one's ink begins
// where the button went down and lies over every position the program received, and the program
// received every corner: a window's thread held by what came before merges the first moves of the
// stroke into one, and the stroke is cut straight across its first corners. On a busy machine Wine
// merges moves whatever the program does: there the corners lost are told, and the journey fails
// only on the share of all its positions lost, as the other pen journeys do.
TEST(PenJourney, ZigZagsBegunAQuarterSecondAfterAReleaseAModeSwitchOrAResizeKeepTheirStartAndEveryCorner)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const SIZE live{1920, 1080};
    const PicturePlace restored = journey.LivePicture();
    const POINT restoredOrigin = journey.OnCanvas(0, 0);

    // The canvases without ink that the strokes are judged against: maximised, restored, the board.
    Screenshot maximisedCanvas;
    const PicturePlace maximised = Resize(journey, SC_MAXIMIZE, live, &maximisedCanvas);
    ASSERT_EQ("", WrongInPicture(maximisedCanvas, maximised)) << "the maximised canvas";
    const POINT maximisedOrigin = journey.OnCanvas(0, 0);
    Screenshot restoredCanvas;
    ASSERT_EQ("", WrongInPicture(restoredCanvas, Resize(journey, SC_RESTORE, live, &restoredCanvas)))
        << "the restored canvas";
    const PicturePlace page = journey.ShowBoard();
    const Screenshot board = journey.Canvas();
    journey.Click(L"Live Mode");
    const Screenshot liveCanvas =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return WrongInPicture(shot, restored).empty(); });
    ASSERT_EQ("", WrongInPicture(liveCanvas, restored)) << "the live picture back";
    ASSERT_TRUE(ChoosePen(journey, POINT{restored.X(restored.width * 0.06f), restored.Y(restored.height * 0.45f)}))
        << "the pen's circle does not show over the canvas";

    WindowThreadProbe probe(journey.Main());
    LostTally tally;
    // Begins the path's stroke a quarter of a second after the moment, the pointer already on its
    // way there, and judges it against the screen before with the other strokes' ink; the
    // figures are told of it as named.
    const auto drawAfter = [&](DWORD moment, const std::vector<POINT>& path,
                               const Screenshot& before, const Besides& besides, const std::wstring& what,
                               const std::string& name, DrawnStroke* drawn) {
        const size_t index = journey.ReceivedStrokes().size();
        journey.MoveTo(journey.OnCanvas(path.front()));
        const DWORD since = GetTickCount() - moment;
        if (since < 250) {
            Sleep(250 - since);
        }
        *drawn = Draw(journey, path, kBriskHand, index);
        Reception reception;
        ASSERT_TRUE(Given(journey, *drawn, &reception)) << name << ": the program wrote out nothing of the stroke";
        const long long longest = probe.TakeLongest();
        std::cout << "[figures] " << name << ": the window's thread answered within " << longest
                  << " ms at longest from it to the stroke's end" << std::endl;
        JudgeStroke(journey, before, *drawn, reception, besides, what, name, &tally);
        const std::string lost = LostCorners(reception, path);
        EXPECT_TRUE(lost.empty() || !drawn->load.Idle())
            << name << ": the corners at " << lost << "never reached the program (" << reception.lostInARow
            << " moves lost in a row; " << drawn->load.Text() << ")";
    };
    const auto others = [](std::initializer_list<const std::vector<POINT>*> ways) {
        Besides besides;
        for (const std::vector<POINT>* way : ways) {
            besides.strokes.emplace_back(*way, kPenWidth);
        }
        return besides;
    };

    // The session's first stroke, then one a quarter of a second after its release.
    const std::vector<POINT> first = ZigZagBetween(restored, 0.05, 0.29, 0.58, 0.88, 0.03);
    const std::vector<POINT> afterRelease = ZigZagBetween(restored, 0.37, 0.61, 0.58, 0.88, 0.03);
    const Screenshot beforeFirst = journey.Canvas();
    DrawnStroke firstStroke;
    drawAfter(GetTickCount() - 250, first, beforeFirst, {}, L"first", "the session's first stroke",
              &firstStroke);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    DrawnStroke releaseStroke;
    drawAfter(firstStroke.released, afterRelease, beforeFirst, others({&first}), L"after-release",
              "the stroke begun 250 ms after a release", &releaseStroke);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Screenshot liveWithInk = journey.Canvas();

    // To the board and back, a stroke a quarter of a second after each click; the board's
    // bottom, near the bar with the mode buttons.
    const auto clickMode = [&](const wchar_t* mode) {
        journey.Click(mode);
        return GetTickCount() - 60;
    };
    DrawnStroke boardStroke;
    const std::vector<POINT> onBoard = ZigZagBetween(page, 0.05, 0.29, 0.88, 0.58, 0.03);
    drawAfter(clickMode(L"Drawing mode"), onBoard, board, {}, L"after-board", "the stroke begun 250 ms after "
              "the switch to the board", &boardStroke);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    DrawnStroke backStroke;
    const std::vector<POINT> back = ZigZagBetween(restored, 0.69, 0.93, 0.88, 0.58, 0.03);
    drawAfter(clickMode(L"Live Mode"), back, liveWithInk, {}, L"after-back", "the stroke begun 250 ms "
              "after the switch back to the live view", &backStroke);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // A maximise and a restore, asked as the caption's buttons ask them; each stroke judged against
    // the canvas of its size with the strokes before it where they show there, scaled.
    const auto scaled = [](const std::vector<POINT>& way, const PicturePlace& from, const PicturePlace& to) {
        std::vector<POINT> moved;
        for (const POINT& at : way) {
            moved.push_back(POINT{to.X((at.x - from.left) / from.scale), to.Y((at.y - from.top) / from.scale)});
        }
        return moved;
    };
    const std::vector<POINT> earlier[] = {first, afterRelease, back};
    // The stroke begins once the canvas has the place it had at that size before (a stroke sent
    // to the old place would go astray), a quarter of a second after the command at the soonest.
    const auto resizeAndDraw = [&](WPARAM command, POINT origin, const Screenshot& bare, const std::vector<POINT>& path,
                                   const Besides& besides, const std::wstring& what, const std::string& name,
                                   DrawnStroke* drawn) {
        const DWORD asked = GetTickCount();
        PostMessageW(journey.Main(), WM_SYSCOMMAND, command, 0);
        ASSERT_TRUE(WaitClosely(
            [&] {
                RECT pane{};
                GetClientRect(journey.Preview(), &pane);
                return pane.right == bare.Width() && pane.bottom == bare.Height() && Same(journey.OnCanvas(0, 0), origin);
            },
            30000))
            << name << ": the window did not take the size";
        drawAfter(asked, path, bare, besides, what, name, drawn);
    };
    // The ink of a stroke scaled up is wider by as much.
    Besides onMaximised;
    for (const std::vector<POINT>& way : earlier) {
        onMaximised.strokes.emplace_back(scaled(way, restored, maximised), kPenWidth * maximised.scale / restored.scale);
    }
    // The pointer waits where the stroke begins in the maximised window.
    const std::vector<POINT> afterMaximise = ZigZagBetween(maximised, 0.05, 0.45, 0.12, 0.40, 0.04);
    DrawnStroke maximiseStroke;
    resizeAndDraw(SC_MAXIMIZE, maximisedOrigin, maximisedCanvas, afterMaximise, onMaximised, L"after-maximise",
                  "the stroke begun 250 ms after a maximise", &maximiseStroke);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Besides onRestored;
    for (const std::vector<POINT>& way : earlier) {
        onRestored.strokes.emplace_back(way, kPenWidth);
    }
    onRestored.strokes.emplace_back(scaled(afterMaximise, maximised, restored), kPenWidth);
    const std::vector<POINT> afterRestore = ZigZagBetween(restored, 0.55, 0.93, 0.10, 0.40, 0.04);
    DrawnStroke restoreStroke;
    resizeAndDraw(SC_RESTORE, restoredOrigin, restoredCanvas, afterRestore, onRestored, L"after-restore",
                  "the stroke begun 250 ms after a restore", &restoreStroke);
    JudgeLost(tally);
}

namespace {


// The program's memory, in MB: what the system commits for it.
double CommittedMegabytes(const Journey& journey)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(const_cast<Journey&>(journey).Program().Process(), &counters, sizeof(counters))) {
        return -1.0;
    }
    return static_cast<double>(counters.PagefileUsage) / (1024.0 * 1024.0);
}

} // namespace

// A snapshot of a page of 250 strokes on the board, with a person's mouse: a zig-zag begun 250 ms
// after the click on the snapshot button, from beside the button, keeps its start and every
// corner, and the saved picture shows the page as it was at the click, without the zig-zag. How
// long the window's thread kept a message waiting meanwhile, and the program's memory over 20
// snapshots more, are told.
TEST(PenJourney, AZigZagBegunRightAfterASnapshotOfAFullPageWithAPersonsMouseKeepsItsStartAndEveryCorner)
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    ASSERT_TRUE(ChoosePen(journey, POINT{page.X(page.width * 0.5f), page.Y(page.height * 0.5f)}))
        << "the pen's circle does not show over the canvas";

    // 250 short strokes over the right half of the page, 25 across and 10 down.
    const size_t filled = 250;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 25; ++column) {
            const POINT from{page.X(page.width * (0.52f + 0.018f * static_cast<float>(column))),
                             page.Y(page.height * (0.06f + 0.09f * static_cast<float>(row)))};
            journey.Drag({journey.OnCanvas(from), journey.OnCanvas(POINT{from.x + 10, from.y + 14})});
        }
    }
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.ReceivedStrokes().size() >= filled; }, 60000))
        << "the program wrote out " << journey.ReceivedStrokes().size() << " of the " << filled << " strokes";

    // The zig-zag starts at the button's height, left on the page.
    const HWND button = journey.Control(L"Snapshot with your drawing");
    ASSERT_NE(nullptr, button) << "no snapshot button";
    const POINT clickAt = Journey::MiddleOf(button);
    POINT inPane = clickAt;
    ScreenToClient(journey.Preview(), &inPane);
    const int top = std::clamp(static_cast<int>(inPane.y), page.Y(page.height * 0.05f), page.Y(page.height * 0.8f) - 110);
    const std::vector<POINT> corners = SevenCorners(POINT{page.X(page.width * 0.03f), top});
    journey.MoveTo(clickAt);
    Journey::Pause(1000);
    const Screenshot asked = journey.Canvas();
    journey.Keep(asked, L"page");
    const std::vector<std::filesystem::path> saved = journey.SavedFiles(L".jpg");

    WindowThreadProbe probe(journey.Main());
    journey.ClickAt(clickAt);
    const DWORD clicked = GetTickCount();
    // The glide from the button to the zig-zag's first point, a move of 16 pixels every 20 ms.
    const POINT start = journey.OnCanvas(corners.front());
    const DWORD glide = static_cast<DWORD>(std::max(std::abs(start.x - clickAt.x), std::abs(start.y - clickAt.y)) / 16 * 20);
    const DWORD since = GetTickCount() - clicked;
    if (since + glide < 250) {
        Sleep(250 - glide - since);
    }
    const size_t index = journey.ReceivedStrokes().size();
    const DrawnStroke stroke = Draw(journey, corners, PenPace{20, 16}, index);
    Reception reception;
    ASSERT_TRUE(Given(journey, stroke, &reception)) << "the program wrote out nothing of the zig-zag";
    const ReceivedStroke received = journey.ReceivedStrokes()[index];
    std::cout << "[figures] the zig-zag pressed " << Since(received.press.time, clicked)
              << " ms after the snapshot's click; the window's thread kept a message waiting at most "
              << probe.TakeLongest() << " ms from the click to the release" << std::endl;
    const RECT copy = SnapshotCopyPlace(journey.Preview(), page);
    JudgeStroke(journey, asked, stroke, reception, Besides{{}, copy}, L"after-snapshot",
                "the zig-zag begun 250 ms after the snapshot", nullptr);
    // Every corner is a position the program received: one left out is a corner cut straight. As
    // every lost position, it fails the stroke where it cannot be the machine's doing.
    std::string cut;
    for (size_t corner = 1; corner < corners.size(); ++corner) {
        const POINT at = journey.OnCanvas(corners[corner]);
        const bool got = Same(received.release.screen, at) ||
                         std::any_of(received.entries.begin(), received.entries.end(), [&](const ReceivedStroke::Input& entry) {
                             return Same(entry.screen, at) && Since(entry.time, received.press.time) >= 0 &&
                                    Since(entry.time, received.release.time) <= 0;
                         });
        cut += got ? "" : PointText(corners[corner]) + " ";
    }
    std::cout << "[figures] corners of the zig-zag the program never received: " << (cut.empty() ? "none" : cut)
              << std::endl;
    EXPECT_TRUE(!stroke.load.Idle() || cut.empty())
        << "corners of the zig-zag the program never received on an idle machine (" << stroke.load.Text() << "): " << cut;

    // The picture saved is the page at the click: the strokes, and nothing of the zig-zag.
    std::filesystem::path file;
    ASSERT_TRUE(Journey::WaitUntil(
        [&] {
            for (const std::filesystem::path& each : journey.SavedFiles(L".jpg")) {
                if (std::find(saved.begin(), saved.end(), each) == saved.end()) {
                    file = each;
                    return !PictureOfFile(file).Empty();
                }
            }
            return false;
        },
        30000))
        << "no snapshot saved";
    const Screenshot picture = PictureOfFile(file);
    journey.Keep(picture, L"snapshot");
    const ScreenComparison comparison = CompareWithScreen(picture, asked, page, 0, copy);
    EXPECT_GT(comparison.compared, 1000);
    EXPECT_EQ("", comparison.differing) << "the snapshot is not the page as it was at the click";

    // Memory over 20 snapshots more, each saved before the next click, and the window's thread
    // meanwhile.
    probe.TakeLongest();
    const double before = CommittedMegabytes(journey);
    long long longest = 0;
    for (int more = 0; more < 20; ++more) {
        EXPECT_FALSE(journey.TakeSnapshot().Empty()) << "snapshot " << more + 1 << " saved nothing";
        longest = std::max(longest, probe.TakeLongest());
    }
    std::cout << "[figures] 20 snapshots of the page of " << filled << " strokes: committed memory "
              << std::lround(before) << " MB before, " << std::lround(CommittedMegabytes(journey))
              << " MB after; the window's thread kept a message waiting at most " << longest << " ms" << std::endl;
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

namespace {


// Whether no pixel within the radius of any of the points shows ink.
bool NoInkAlong(const Screenshot& shot, const std::vector<POINT>& points, int radius)
{
    return std::all_of(points.begin(), points.end(), [&](POINT at) {
        return Covered(shot, at, radius, [](uint32_t rgb) { return !IsInk(rgb); });
    });
}

} // namespace

// The local time as the program stamps its snapshots' names ("2024-03-05-070809"), to the second.
std::wstring SnapshotStampNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32];
    swprintf(stamp, std::size(stamp), L"%d-%02d-%02d-%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return stamp;
}

// The saved snapshots whose names are stamped before the time.
std::vector<std::filesystem::path> SnapshotsBefore(const Journey& journey, const std::wstring& stamp)
{
    std::vector<std::filesystem::path> before;
    for (const std::filesystem::path& file : journey.SavedFiles(L".jpg")) {
        if (file.filename().wstring().substr(0, stamp.size()) < stamp) {
            before.push_back(file);
        }
    }
    return before;
}

// A tap on the canvas, then a stroke begun 0, 30 and 100 ms after its release and dragged off the
// canvas onto the snapshot button, where it is let go, with a person's mouse, on the live picture
// and on the board; then the pointer glides back over the canvas with the button up. For each gap
// the tap comes once where the stroke begins, which makes the stroke's press the second of a
// double click, and once beside it. The tap's release and the stroke's press that find the canvas
// painting wait in its queue together, and the stroke keeps the pointer all the same: its release,
// over the button, ends it and clicks nothing. So the glide back draws no ink, and no snapshot is
// saved but the one clicked at the end.
TEST(PenJourney, AStrokeBegunRightAfterATapAndLetGoOnABarButtonEndsThereAndClicksNothing)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const HWND snapshot = journey.Control(L"Snapshot with your drawing");
    ASSERT_NE(nullptr, snapshot) << "no snapshot button";
    const POINT button = Journey::MiddleOf(snapshot);
    const DWORD gaps[] = {0, 30, 100};
    // Where the tap lies from the stroke's start, in pane pixels: on it, and beyond the system's
    // double-click rectangle.
    const int tapOffsets[] = {0, 24};
    constexpr int kRoundsEachGap = static_cast<int>(std::size(tapOffsets));
    std::string inkWithTheButtonUp;
    for (const bool board : {false, true}) {
        const PicturePlace place = board ? journey.ShowBoard() : journey.LivePicture();
        // Points of the picture or page in the pane; the live picture's blue bar, right of 0.75 of
        // its width, is left alone, as it shows as the ink does.
        const auto inPane = [&](double x, double y) {
            return POINT{place.X(static_cast<float>(place.width * x)), place.Y(static_cast<float>(place.height * y))};
        };
        ASSERT_TRUE(ChoosePen(journey, inPane(0.5, 0.5))) << "the pen's circle does not show over the canvas";
        for (int round = 0; round < kRoundsEachGap * static_cast<int>(std::size(gaps)); ++round) {
            const DWORD gap = gaps[round / kRoundsEachGap];
            const int tapOffset = tapOffsets[round % kRoundsEachGap];
            const double row = 0.12 + 0.14 * round;
            const POINT start = inPane(0.2, row);
            journey.TapThenDrag(journey.OnCanvas(POINT{start.x, start.y - tapOffset}), gap,
                                {journey.OnCanvas(start), button});
            // Back over the canvas, below the stroke, with the button up.
            const POINT from = inPane(0.3, row + 0.07);
            const POINT to = inPane(0.7, row + 0.07);
            journey.MoveTo(journey.OnCanvas(from));
            journey.MoveTo(journey.OnCanvas(to));
            // Once the pen's circle shows where the glide ended, every move before it was drawn.
            const Screenshot shot = journey.CanvasOnceIt(
                [&](const Screenshot& seen) { return CountPixels(seen, RECT{to.x - 10, to.y - 10, 21, 21}, IsInk) > 0; },
                60000);
            std::vector<POINT> glide;
            for (int x = from.x; x < to.x - 30; x += 4) {
                glide.push_back(POINT{x, from.y});
            }
            const std::string name = std::string(board ? "board" : "live picture") + ", round " +
                                     std::to_string(round + 1) + " (the stroke begun " + std::to_string(gap) +
                                     " ms after the release of a tap " +
                                     (tapOffset == 0 ? "where it begins" : "beside it") + ")";
            if (!NoInkAlong(shot, glide, 3)) {
                journey.Keep(shot, std::wstring(board ? L"board-" : L"live-") + std::to_wstring(round + 1));
                inkWithTheButtonUp += name + "; ";
            }
        }
    }
    EXPECT_EQ("", inkWithTheButtonUp) << "the pointer drew with the button up";

    // Clicked now, once the clock has gone on to the next second: a snapshot that a round's release
    // clicked was asked for before, and is written first, under an earlier time.
    const std::wstring roundsOver = SnapshotStampNow();
    ASSERT_TRUE(Journey::WaitUntil([&] { return SnapshotStampNow() != roundsOver; }, 5000));
    const std::wstring clicked = SnapshotStampNow();
    ASSERT_TRUE(journey.ClickUntil(button, [&] {
        return journey.SavedFiles(L".jpg").size() > SnapshotsBefore(journey, clicked).size();
    }))
        << "the snapshot clicked was not saved";
    const std::vector<std::filesystem::path> clickedByReleases = SnapshotsBefore(journey, clicked);
    EXPECT_TRUE(clickedByReleases.empty()) << clickedByReleases.size()
                                           << " snapshots were saved by the releases of strokes over the button, the "
                                              "first "
                                           << clickedByReleases.front().filename().string();
}

// A zig-zag begun 250 ms after a click on the undo button, on the redo button and on "Erase
// all/selection", on a board that holds a page of 250 strokes, with a person's mouse: the page's
// strokes are drawn again or put away while the window's thread goes on reading the pointer, so
// each zig-zag's ink begins where the button went down and lies over every position the program
// received; and the stroke undone leaves the screen.
TEST(PenJourney, ZigZagsBegunRightAfterAnUndoARedoAndEraseAllOnAFullPageWithAPersonsMouseKeepTheirStarts)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    const auto at = [&](double x, double y) {
        return POINT{page.X(static_cast<float>(page.width * x)), page.Y(static_cast<float>(page.height * y))};
    };
    ASSERT_TRUE(ChoosePen(journey, at(0.5, 0.5))) << "the pen's circle does not show over the canvas";

    // The page: 250 short strokes over the top of the board, left of the place of the last one,
    // which has its own place so that the screen shows whether it went.
    constexpr int kColumns = 25;
    constexpr int kRows = 10;
    for (int stroke = 0; stroke < kColumns * kRows; ++stroke) {
        const double x = 0.04 + 0.028 * (stroke % kColumns);
        const double y = 0.05 + 0.04 * (stroke / kColumns);
        journey.Drag({journey.OnCanvas(at(x, y)), journey.OnCanvas(at(x + 0.02, y + 0.025)),
                      journey.OnCanvas(at(x + 0.035, y))},
                     10, 16);
    }
    const std::vector<POINT> last = ZigZagBetween(page, 0.82, 0.94, 0.08, 0.40, 0.04);
    std::vector<POINT> lastOnScreen;
    for (const POINT& point : last) {
        lastOnScreen.push_back(journey.OnCanvas(point));
    }
    journey.Drag(lastOnScreen, 16, 16);
    const size_t pageStrokes = kColumns * kRows + 1;
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.ReceivedStrokes().size() == pageStrokes; }, 60000))
        << "the program wrote out " << journey.ReceivedStrokes().size() << " of the page's " << pageStrokes
        << " strokes";
    const std::vector<POINT> lastWay = DragPositions(last, 16);
    const Screenshot full =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return !NoInkAlong(shot, {lastWay.back()}, 2); }, 60000);
    journey.Keep(full, L"full-page");

    WindowThreadProbe probe(journey.Main());
    LostTally tally;
    enum class Act { Undo, Redo, EraseAll };
    const struct {
        Act act;
        const wchar_t* button;
        const wchar_t* what;
        const char* name;
        double left;
    } steps[] = {
        {Act::Undo, L"Undo", L"after-undo", "an undo", 0.04},
        {Act::Redo, L"Redo", L"after-redo", "a redo", 0.36},
        {Act::EraseAll, L"Erase all/selection", L"after-erase-all", "Erase All", 0.68},
    };
    // What the screen may show besides the stroke judged: the zig-zag that the redo brings back.
    Besides besides;
    for (const auto& step : steps) {
        if (step.act == Act::Redo) {
            // The zig-zag drawn after the undo is taken back, so that the redo brings it again.
            const std::vector<POINT> undone = besides.strokes.back().Positions();
            journey.Click(L"Undo");
            const Screenshot shot =
                journey.CanvasOnceIt([&](const Screenshot& seen) { return NoInkAlong(seen, undone, 3); }, 60000);
            ASSERT_TRUE(NoInkAlong(shot, undone, 3)) << "the undo did not take back the zig-zag drawn after the undo";
        }
        const std::vector<POINT> path = ZigZagBetween(page, step.left, step.left + 0.28, 0.55, 0.92, 0.04);
        const Screenshot before = journey.Canvas();
        const POINT button = Journey::MiddleOf(journey.Control(step.button));
        journey.MoveTo(button);
        probe.TakeLongest();
        journey.ClickAt(button);
        const DWORD clicked = GetTickCount();
        // The glide to the zig-zag's first point, 16 pixels every 20 ms, ends 250 ms after the
        // click where it can.
        const POINT start = journey.OnCanvas(path.front());
        const double glide = std::hypot(static_cast<double>(start.x - button.x), static_cast<double>(start.y - button.y));
        const auto glideMilliseconds = static_cast<DWORD>(std::ceil(glide / 16.0) * 20.0);
        if (glideMilliseconds < 250) {
            Sleep(250 - glideMilliseconds);
        }
        const size_t index = journey.ReceivedStrokes().size();
        const DWORD pressed = GetTickCount() + glideMilliseconds;
        const DrawnStroke stroke = Draw(journey, path, PenPace{20, 16}, index);
        Reception reception;
        ASSERT_TRUE(Given(journey, stroke, &reception)) << step.name << ": the program wrote out nothing of the zig-zag";
        const std::string name = std::string("the zig-zag begun after ") + step.name + " (pressed about " +
                                 std::to_string(Since(pressed, clicked)) + " ms after the click)";
        JudgeStroke(journey, before, stroke, reception, besides, step.what, name, &tally);
        std::cout << "[figures] " << step.name << ": the window's thread kept a message waiting at most "
                  << probe.TakeLongest() << " ms from the click to the zig-zag's whole ink" << std::endl;
        if (step.act == Act::Undo) {
            const Screenshot shot = journey.Canvas();
            journey.Keep(shot, L"undone");
            EXPECT_TRUE(NoInkAlong(shot, lastWay, 3)) << "the stroke undone still shows";
            besides.strokes.emplace_back(reception.way, kPenWidth);
        }
    }
    JudgeLost(tally);
}

// Zig-zags on the live picture and on the board, each begun 200 ms after something the window's
// thread has to take in (a click of the snapshot button, of the undo button, a switch to the board
// and back) and one drawn while the interval timer takes a picture every 2 s, with the program's
// processors each shared with three busy loops: each one's ink lies along the way through the
// positions the program received, in the order the pointer passed them (each position of a
// zig-zag is passed once), over every one of them, and nowhere else. The positions are injected,
// which Wine holds twice in the history of pointer positions, the copy on another clock or timed
// when read; on a machine so busy the window's thread reads them late, in bursts after it was
// held, more than the history holds, the copies later still. A stroke that took a late copy for
// the pointer's way went back to where the pointer had been, or straight over positions the
// program had received. How late the ink came is told.
TEST(PenJourney, ZigZagsBegunRightAfterActionsOnSharedProcessorsDrawNoInkAwayFromTheWayThePointerWent)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace live = journey.LivePicture();
    const PicturePlace page = journey.ShowBoard();
    const Screenshot bareBoard = journey.Canvas();
    journey.Click(L"Live Mode");
    const auto liveShows = [&](const Screenshot& shot) { return WrongInPicture(shot, live).empty(); };
    ASSERT_TRUE(liveShows(journey.CanvasOnceIt(liveShows))) << "the live picture did not come back";
    ASSERT_TRUE(ChoosePen(journey, POINT{live.X(live.width * 0.95f), live.Y(live.height * 0.5f)}))
        << "the pen's circle does not show over the canvas";

    const BusyCores busy(journey.Program().Process(), 2, 3);
    ASSERT_TRUE(busy.Busy()) << busy.Text();
    std::cout << "[figures] " << busy.Text() << std::endl;

    LostTally tally;
    // The zig-zag along the path of the pane at the pace, pressed 200 ms after the moment the
    // action returns, the pointer flicked to its start meanwhile; judged against the screen before.
    const auto drawAfter = [&](const std::function<DWORD()>& act, const std::vector<POINT>& path, const PenPace& pace,
                               const Screenshot& before, const Besides& besides, const std::wstring& what,
                               const std::string& name) {
        const DWORD acted = act();
        journey.MoveTo(journey.OnCanvas(path.front()), 80);
        // The drag's own move to its start takes 20 ms before its press.
        const long long early = 200 - 20 - Since(GetTickCount(), acted);
        if (early > 0) {
            Sleep(static_cast<DWORD>(early));
        }
        const DWORD pressed = GetTickCount() + 20;
        const DrawnStroke stroke = Draw(journey, path, pace, journey.ReceivedStrokes().size());
        Reception reception;
        ASSERT_TRUE(Given(journey, stroke, &reception)) << name << ": the program wrote out nothing of the zig-zag";
        std::cout << "[figures] " << name << ": pressed about " << Since(pressed, acted) << " ms after the action"
                  << std::endl;
        JudgeStroke(journey, before, stroke, reception, besides, what, name, &tally);
    };
    const auto click = [&](const wchar_t* button) {
        return [&journey, button] {
            journey.Click(button);
            return GetTickCount();
        };
    };
    const auto band = [](const PicturePlace& place, double left, double top) {
        return ZigZagBetween(place, left, left + 0.35, top, top + 0.2, 0.05);
    };
    const Besides snapshotCopy{{}, SnapshotCopyPlace(journey.Preview(), live)};

    drawAfter(click(L"Snapshot with your drawing"), band(live, 0.05, 0.08), kBriskHand, journey.Canvas(), snapshotCopy,
              L"after-snapshot", "the zig-zag begun 200 ms after a snapshot");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The undo takes that zig-zag away again.
    drawAfter(click(L"Undo"), band(live, 0.5, 0.08), kBriskHand, journey.Canvas(), snapshotCopy, L"after-undo",
              "the zig-zag begun 200 ms after an undo");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Screenshot liveWithInk = journey.Canvas();
    drawAfter(click(L"Drawing mode"), band(page, 0.05, 0.08), kBriskHand, bareBoard, {}, L"after-board",
              "the zig-zag begun 200 ms after a switch to the board");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    drawAfter(click(L"Live Mode"), band(live, 0.05, 0.36), kBriskHand, liveWithInk, snapshotCopy, L"after-live",
              "the zig-zag begun 200 ms after the switch back to the live picture");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // A shot every 2 s; a press on the canvas, beside the zig-zags, then puts the main window over
    // the dialog (without a window manager under Wine). The zig-zag at a steady hand's pace takes
    // some 4 s: shots come while it is drawn.
    const HWND dialog = OpenIntervalTimer(journey);
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    ASSERT_TRUE(SetSeries(journey, dialog, L"2", L"10", L"0 hours 0 minutes 20 seconds", L"0/10"))
        << "the dialog shows the required time " << Narrow(TextOf(GetDlgItem(dialog, IDC_REQUIRED_TIME)));
    ASSERT_TRUE(ClickUntilItReads(journey, GetDlgItem(dialog, IDC_RUN), L"Pause")) << "the series did not start";
    const size_t dots = journey.ReceivedStrokes().size() + 1;
    const POINT dot{live.X(live.width * 0.95f), live.Y(live.height * 0.2f)};
    journey.ClickAt(journey.OnCanvas(dot));
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.ReceivedStrokes().size() >= dots; }, 60000))
        << "the program wrote out nothing of the press";
    ASSERT_TRUE(Journey::WaitUntil(
        [&] { return GetAncestor(WindowFromPoint(Journey::MiddleOf(dialog)), GA_ROOT) != dialog; }, 30000))
        << "the dialog stays over the canvas, where the strokes go";
    const auto dotShows = [&](const Screenshot& shot) { return Covered(shot, dot, 3, IsInk); };
    const Screenshot beforeSeries = journey.CanvasOnceIt(dotShows, 60000);
    drawAfter([] { return GetTickCount(); }, ZigZagBetween(live, 0.03, 0.48, 0.62, 0.82, 0.05), kSteadyHand,
              beforeSeries, snapshotCopy, L"during-series", "the zig-zag drawn while the interval timer takes pictures");
    JudgeLost(tally);
}

} // namespace QuillmarkTest

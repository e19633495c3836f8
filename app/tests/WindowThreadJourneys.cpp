// Nothing a person does between strokes keeps the window's thread from reading the pointer: on a
// board whose page holds 250 strokes and on the 1080p live picture, a zig-zag begun 250 ms after
// a snapshot, an undo, a redo, a switch to the other mode and back, a maximise, a restore, a
// release and Erase All keeps its start and every corner. Through the X server, as a person's
// mouse reaches the program under Wine, positions the window's thread does not read in time are
// merged into later ones and lost to the stroke, so a stroke is judged on the positions the
// program received (its stroke input log). Lost positions fail a stroke only on an idle machine,
// by the pen journeys' rule; the press is never lost.
//
// Meanwhile a thread of the journey sends the main window a message every few milliseconds, and
// the longest it waited for an answer in each step is told as a figure: what held the window's
// thread, seen from outside. It is not judged, being a moment of the wall clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"
#include "app/tests/WindowThreadProbe.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// What a person does on a full page before drawing again: a release, a click of a button of
// the bars, a switch to the other mode and back, a maximise and a restore.
enum class Action { Release, Click, OtherModeAndBack, Maximise, Restore };

struct Step {
    Action action;
    // The tooltip of the button a click is on.
    const wchar_t* button;
    const char* name;
};

// Erase All last, while the page is still full; the undo and the redo on it as it stands.
constexpr Step kSteps[] = {
    {Action::Release, nullptr, "a release"},
    {Action::Click, L"Snapshot with your drawing", "a snapshot click"},
    {Action::Click, L"Undo", "an undo"},
    {Action::Click, L"Redo", "a redo"},
    {Action::OtherModeAndBack, nullptr, "a switch to the other mode and back"},
    {Action::Maximise, nullptr, "a maximise"},
    {Action::Restore, nullptr, "a restore"},
    {Action::Click, L"Erase all/selection", "Erase All"},
};

constexpr int kPageStrokes = 250;
constexpr DWORD kAfterAction = 250;
// A brisk hand: a move of 20 px every 16 ms.
constexpr int kStepPixels = 20;
constexpr int kStepMilliseconds = 16;
constexpr int kCorners = 8;
// The pointer goes from the control it clicked to where the zig-zag begins as a hand flicks it,
// so that it is there before the press is due.
constexpr int kFlickPixels = 80;
// A drag's own move to its start, where the pointer already is, takes a step of 20 ms before its
// press.
constexpr DWORD kDragsOwnMove = 20;
// How often the probe asks the window's thread.
constexpr DWORD kProbeMilliseconds = 4;

// Eight corners over a part of the picture at the place, in pane pixels: from the share of its
// width at the left, 6% of its width apart, at the top and the bottom share of its height in turn.
std::vector<POINT> ZigZag(const PicturePlace& place, double left, double top, double bottom)
{
    std::vector<POINT> corners;
    for (int corner = 0; corner < kCorners; ++corner) {
        corners.push_back(POINT{place.X(static_cast<float>(place.width * (left + 0.06 * corner))),
                                place.Y(static_cast<float>(place.height * (corner % 2 == 0 ? top : bottom)))});
    }
    return corners;
}

// As FillPage, quicker, from the top share of the picture's height to the bottom one, so many to
// a row, the pointer flicked from one stroke to the next; the middle of each, in pane pixels.
std::vector<POINT> FillRows(Journey& journey, const PicturePlace& place, int strokes, double top, double bottom,
                            int columns, int pauseMilliseconds = 10)
{
    const int rows = (strokes + columns - 1) / columns;
    std::vector<POINT> middles;
    for (int stroke = 0; stroke < strokes; ++stroke) {
        const double row = rows > 1 ? static_cast<double>(stroke / columns) / (rows - 1) : 0.0;
        const POINT at{place.X(static_cast<float>(place.width * (0.04 + 0.9 * (stroke % columns) / columns))),
                       place.Y(static_cast<float>(place.height * (top + (bottom - top) * row)))};
        const POINT end{at.x + 30, at.y + 8};
        middles.push_back(POINT{at.x + 15, at.y + 4});
        journey.MoveTo(journey.OnCanvas(at), 1000);
        journey.Drag({journey.OnCanvas(at), journey.OnCanvas(end)}, pauseMilliseconds, 16);
    }
    return middles;
}

// Short strokes over the picture at the place, row after row, as many as asked: each a press, a
// move 30 px on and the release, on the program's own time. Where the last one ends, in pane
// pixels.
POINT FillPage(Journey& journey, const PicturePlace& place, int strokes)
{
    constexpr int kColumns = 25;
    const int rows = (strokes + kColumns - 1) / kColumns;
    POINT end{};
    for (int stroke = 0; stroke < strokes; ++stroke) {
        const POINT at{place.X(static_cast<float>(place.width * (0.04 + 0.9 * (stroke % kColumns) / kColumns))),
                       place.Y(static_cast<float>(place.height * (0.05 + 0.9 * (stroke / kColumns) / rows)))};
        end = POINT{at.x + 30, at.y + 8};
        journey.Drag({journey.OnCanvas(at), journey.OnCanvas(end)}, 10, 16);
    }
    return end;
}

// What the program received of a zig-zag drawn through the X server, against what was sent: the
// positions sent after the press (screen pixels) that no entry of the pointer's history during
// the stroke holds, nor the release; the corners among them.
struct Kept {
    bool pressedAtStart = false;
    int sent = 0;
    int lost = 0;
    std::string cornersLost;
};

Kept WhatWasKept(const ReceivedStroke& stroke, const std::vector<POINT>& sent, const std::vector<POINT>& corners)
{
    // The history holds, before the press's own entry, the way the pointer came.
    auto first = std::find_if(stroke.entries.begin(), stroke.entries.end(), [&](const ReceivedStroke::Input& entry) {
        return Same(entry.screen, stroke.press.screen) && entry.time == stroke.press.time;
    });
    first = first == stroke.entries.end() ? stroke.entries.begin() : first + 1;
    std::vector<POINT> received{stroke.release.screen};
    for (auto entry = first; entry != stroke.entries.end(); ++entry) {
        if (Since(entry->time, stroke.press.time) >= 0 && Since(entry->time, stroke.release.time) <= 0) {
            received.push_back(entry->screen);
        }
    }
    const auto wasReceived = [&](POINT at) {
        return std::any_of(received.begin(), received.end(), [&](POINT p) { return Same(p, at); });
    };
    Kept kept;
    kept.pressedAtStart = Same(stroke.press.screen, sent.front());
    kept.sent = static_cast<int>(sent.size()) - 1;
    kept.lost = static_cast<int>(std::count_if(sent.begin() + 1, sent.end(), [&](POINT at) { return !wasReceived(at); }));
    for (size_t corner = 1; corner < corners.size(); ++corner) {
        if (!wasReceived(corners[corner])) {
            kept.cornersLost += std::to_string(corner + 1) + " " + PointText(corners[corner]) + " ";
        }
    }
    return kept;
}

// The canvas's pane as the window's size leaves it: where it is on the screen and how large.
struct PaneAt {
    POINT origin;
    RECT client;
};

PaneAt PaneNow(const Journey& journey)
{
    PaneAt pane{journey.OnCanvas(0, 0), {}};
    GetClientRect(journey.Preview(), &pane.client);
    return pane;
}

bool SamePane(const PaneAt& a, const PaneAt& b)
{
    return Same(a.origin, b.origin) && EqualRect(&a.client, &b.client);
}

// Sends the window's menu command to the main window, as its caption's buttons do, and waits,
// looking every 2 ms, until the pane is as asked; the tick count then.
DWORD ResizeTo(Journey& journey, WPARAM command, const PaneAt& pane)
{
    PostMessageW(journey.Main(), WM_SYSCOMMAND, command, 0);
    for (const DWORD start = GetTickCount(); !SamePane(PaneNow(journey), pane);) {
        if (GetTickCount() - start >= 30000) {
            ADD_FAILURE() << "the pane did not take its size after the window's command " << command;
            break;
        }
        Sleep(2);
    }
    return GetTickCount();
}

// On the canvas that shows (the board's page or the live picture, of that size in its own
// pixels), a full page, then each step: the action, and a zig-zag pressed 250 ms after it,
// judged on what the program received of it. The board's page is left again for the live
// picture and the live picture for the board in the mode switch.
void ZigZagsAfterEachAction(Journey& journey, bool board)
{
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    const PicturePlace restoredPlace = board ? journey.ShowBoard() : journey.LivePicture();
    const SIZE picture{restoredPlace.width, restoredPlace.height};
    const std::wstring canvas = board ? L"board" : L"live";

    // Where the pane is maximised and restored.
    const PaneAt restored = PaneNow(journey);
    PostMessageW(journey.Main(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(Journey::WaitUntil([&] { return IsZoomed(journey.Main()) != FALSE && !SamePane(PaneNow(journey), restored); }))
        << "the window was not maximised";
    Journey::Pause(1000);
    const PaneAt maximised = PaneNow(journey);
    ResizeTo(journey, SC_RESTORE, restored);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const POINT lastEnd = FillPage(journey, restoredPlace, kPageStrokes);
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.ReceivedStrokes().size() >= kPageStrokes; }, 60000))
        << "the program wrote out " << journey.ReceivedStrokes().size() << " of the " << kPageStrokes
        << " strokes that fill the page";
    // The steps begin once the page shows whole, or a minute on: a busy machine leaves the
    // program far behind the strokes that filled it, most of all on the live picture.
    const Screenshot full =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return Covered(shot, lastEnd, 2, IsInk); }, 60000);
    std::cout << "[figures] the page's last stroke " << (Covered(full, lastEnd, 2, IsInk) ? "showed" : "did not show")
              << " before the steps" << std::endl;
    Journey::Pause(1000);
    journey.Keep(full, canvas + L"-full");

    WindowThreadProbe probe(journey.Main());
    PaneAt pane = restored;
    int row = 0;
    for (const Step& step : kSteps) {
        const std::string name = std::string(board ? "board" : "live picture") + ", after " + step.name;
        const PicturePlace place = FittedPicture(pane.client.right, pane.client.bottom, picture.cx, picture.cy);
        probe.TakeLongest();
        MachineLoad load;
        size_t index = journey.ReceivedStrokes().size();
        DWORD acted = 0;
        switch (step.action) {
        case Action::Release: {
            const POINT at = journey.OnCanvas(place.X(place.width * 0.5f), place.Y(place.height * 0.02f));
            acted = journey.Drag({at, POINT{at.x + 40, at.y}}, kStepMilliseconds, kStepPixels);
            ++index;
            break;
        }
        case Action::Click:
            journey.Click(step.button);
            acted = GetTickCount();
            break;
        case Action::OtherModeAndBack:
            if (board) {
                journey.Click(L"Live Mode");
                journey.CanvasOnceIt([&](const Screenshot& shot) {
                    return WrongInPicture(shot, FittedPicture(pane.client.right, pane.client.bottom, 1920, 1080)).empty();
                });
                journey.Click(L"Drawing mode");
            } else {
                journey.ShowBoard();
                journey.Click(L"Live Mode");
            }
            acted = GetTickCount();
            break;
        case Action::Maximise:
            pane = maximised;
            acted = ResizeTo(journey, SC_MAXIMIZE, pane);
            break;
        case Action::Restore:
            pane = restored;
            acted = ResizeTo(journey, SC_RESTORE, pane);
            break;
        }
        // Each zig-zag on a band of its own, two columns of four.
        const PicturePlace now = FittedPicture(pane.client.right, pane.client.bottom, picture.cx, picture.cy);
        const double left = row % 2 == 0 ? 0.05 : 0.52;
        const double top = 0.08 + 0.22 * (row / 2);
        ++row;
        std::vector<POINT> corners;
        for (const POINT& at : ZigZag(now, left, top, top + 0.16)) {
            corners.push_back(POINT{pane.origin.x + at.x, pane.origin.y + at.y});
        }
        journey.MoveTo(corners.front(), kFlickPixels);
        const DWORD due = acted + kAfterAction - kDragsOwnMove;
        if (Since(due, GetTickCount()) > 0) {
            Sleep(static_cast<DWORD>(Since(due, GetTickCount())));
        }
        const DWORD begun = GetTickCount();
        journey.Drag(corners, kStepMilliseconds, kStepPixels);
        load.Measure();

        std::vector<ReceivedStroke> strokes;
        ASSERT_TRUE(Journey::WaitUntil([&] { return (strokes = journey.ReceivedStrokes()).size() > index; }, 20000))
            << name << ": the program wrote out nothing of the zig-zag";
        const int asked = probe.Asked();
        const long long longest = probe.TakeLongest();
        const ReceivedStroke& stroke = strokes[index];
        const Kept kept = WhatWasKept(stroke, DragPositions(corners, kStepPixels), corners);
        journey.Keep(journey.Canvas(), canvas + L"-after-" + std::to_wstring(row));
        std::cout << "[figures] window's thread, " << name << ": longest wait " << longest << " ms of "
                  << asked << " messages; the zig-zag pressed " << Since(begun, acted) + kDragsOwnMove
                  << " ms after the action; of " << kept.sent << " moves sent, lost " << kept.lost
                  << "; corners lost " << (kept.cornersLost.empty() ? std::string("none") : kept.cornersLost) << "; "
                  << load.Text() << std::endl;

        EXPECT_TRUE(kept.pressedAtStart) << name << ": the zig-zag's press came at " << PointText(stroke.press.screen)
                                         << ", not at its start " << PointText(corners.front());
        EXPECT_TRUE(!load.Idle() || kept.cornersLost.empty())
            << name << ": corners lost on an idle machine (" << load.Text() << "): " << kept.cornersLost;
        EXPECT_TRUE(!load.Idle() || kept.lost == 0)
            << name << ": " << kept.lost << " of " << kept.sent << " positions lost on an idle machine ("
            << load.Text() << "): the window's thread did not read them";
    }
}

// On an idle machine the window's thread keeps a message waiting no longer than a paint of the
// window takes there.
constexpr long long kIdleLongestWait = 150;

// What the window's thread went through, from the probe, and the load meanwhile; told, and judged
// on an idle machine only.
void TellAndJudgeWait(WindowThreadProbe& probe, MachineLoad& load, const std::string& name)
{
    load.Measure();
    const int asked = probe.Asked();
    const long long longest = probe.TakeLongest();
    std::cout << "[figures] window's thread, " << name << ": longest wait " << longest << " ms of " << asked
              << " messages; " << load.Text() << std::endl;
    EXPECT_TRUE(!load.Idle() || longest <= kIdleLongestWait)
        << name << ": the window's thread kept a message waiting " << longest << " ms on an idle machine ("
        << load.Text() << ")";
}

JourneySetup LivePictureThroughTheXServer()
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    return setup;
}

} // namespace

TEST(WindowThreadJourney, AZigZagBegunRightAfterEachActionOnAFullBoardKeepsItsStartAndEveryCorner)
{
    Journey journey(LivePictureThroughTheXServer());
    ZigZagsAfterEachAction(journey, true);
}

TEST(WindowThreadJourney, AZigZagBegunRightAfterEachActionOnTheLivePictureKeepsItsStartAndEveryCorner)
{
    Journey journey(LivePictureThroughTheXServer());
    ZigZagsAfterEachAction(journey, false);
}

// On a board whose page holds 600 strokes, 30 clicks of the undo button 120 ms apart, then 30 of
// the redo button, and a click of the live picture's mode button 150 ms after a click of the
// snapshot button: the undos go past the pictures of the page that the canvas keeps, so that the
// page is drawn again, and the mode click comes while the snapshot is read back from the device.
// Each shows as it should (the strokes undone go and come back, the snapshot is saved and the live
// picture shows), and meanwhile the window's thread is held no longer than a paint.
TEST(WindowThreadJourney, ClicksInARowOnAFullPageAndAModeClickRightAfterASnapshotHoldTheWindowsThreadNoLongerThanAPaint)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Freehand");
    const PicturePlace page = journey.ShowBoard();
    constexpr int kPage = 600;
    constexpr int kClicks = 30;
    constexpr DWORD kClickEvery = 120;
    // The strokes the clicks undo lie apart, below the others, so the screen shows where they went.
    FillRows(journey, page, kPage - kClicks, 0.04, 0.70, 25, 5);
    const std::vector<POINT> last = FillRows(journey, page, kClicks, 0.84, 0.93, kClicks / 2, 5);
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.ReceivedStrokes().size() >= kPage; }, 120000))
        << "the program wrote out " << journey.ReceivedStrokes().size() << " of the " << kPage
        << " strokes that fill the page";
    const auto allShown = [&](const Screenshot& shot) {
        return std::all_of(last.begin(), last.end(), [&](POINT at) { return Covered(shot, at, 1, IsInk); });
    };
    const auto noneShown = [&](const Screenshot& shot) {
        return std::all_of(last.begin(), last.end(),
                           [&](POINT at) { return Covered(shot, at, 3, [](uint32_t rgb) { return !IsInk(rgb); }); });
    };
    ASSERT_TRUE(allShown(journey.CanvasOnceIt(allShown, 120000))) << "the page's last strokes did not show";
    Journey::Pause(1000);

    WindowThreadProbe probe(journey.Main());
    const struct {
        const wchar_t* button;
        std::function<bool(const Screenshot&)> shows;
        const char* name;
    } bursts[] = {
        {L"Undo", noneShown, "a board of 600 strokes, 30 undo clicks 120 ms apart"},
        {L"Redo", allShown, "a board of 600 strokes, 30 redo clicks 120 ms apart"},
    };
    for (const auto& burst : bursts) {
        const POINT button = Journey::MiddleOf(journey.Control(burst.button));
        journey.MoveTo(button, 1000);
        MachineLoad load;
        probe.TakeLongest();
        journey.ClicksAt(button, kClicks, kClickEvery);
        const Screenshot shot = journey.CanvasOnceIt(burst.shows, 120000);
        journey.Keep(shot, std::wstring(L"after-") + burst.button);
        EXPECT_TRUE(burst.shows(shot)) << burst.name << ": the page did not show what the clicks did";
        Journey::Pause(1000);
        TellAndJudgeWait(probe, load, burst.name);
    }

    const POINT snapshot = Journey::MiddleOf(journey.Control(L"Snapshot with your drawing"));
    const POINT live = Journey::MiddleOf(journey.Control(L"Live Mode"));
    journey.MoveTo(snapshot, 1000);
    MachineLoad load;
    probe.TakeLongest();
    const DWORD clicked = GetTickCount();
    journey.ClicksAt(snapshot, 1, 0);
    journey.MoveTo(live, 1000);
    // The press of the mode's button, after its own move of 20 ms, 150 ms after the snapshot's.
    if (const long long early = 150 - 20 - Since(GetTickCount(), clicked); early > 0) {
        Sleep(static_cast<DWORD>(early));
    }
    journey.ClicksAt(live, 1, 0);
    EXPECT_TRUE(Journey::WaitUntil([&] { return !journey.SavedFiles(L".jpg").empty(); }, 60000))
        << "the snapshot was not saved";
    const Screenshot shown = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return WrongInPicture(shot, journey.LivePicture()).empty(); }, 60000);
    EXPECT_EQ("", WrongInPicture(shown, journey.LivePicture())) << "the live picture did not show after the mode click";
    Journey::Pause(1000);
    TellAndJudgeWait(probe, load, "a board of 600 strokes, a mode click 150 ms after a snapshot click");
}

} // namespace QuillmarkTest

// Playing a video file: opened from playback mode through the system's open dialog, shown in the
// preview pane, paused, moved along and played on with the bottom bar's controls. Wine has no
// sound device here: of the volume a person sees the slider. A file that cannot be played (Wine
// plays no motion-JPEG .avi) leaves nothing of the file before, from the moment it is chosen, and
// says so.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"
#include "app/tests/TopBarTip.h"
#include "app/tests/WindowThreadProbe.h"
#include "capture/tests/fixtures/FixtureRegistration.h"

namespace QuillmarkTest {
namespace {

using Quillmark::Testing::ColorNear;
using Quillmark::Testing::Screenshot;

// The video of the journeys (MovingBarClip).
constexpr int kClipWidth = 320;
constexpr int kClipHeight = 240;
constexpr int kBarWidth = 16;
constexpr float kBarTravel = 304.0f;
constexpr uint32_t kBlue = 0x2040A0;

// Where the file's picture shows: fitted into the pane and centred, as the live picture.
PicturePlace FilePicture(const Journey& journey)
{
    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    return FittedPicture(pane.right, pane.bottom, kClipWidth, kClipHeight);
}

// The whole canvas (x, y, width, height).
RECT WholeCanvas(const Journey& journey)
{
    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    return RECT{0, 0, pane.right, pane.bottom};
}

// The video's colours: its blue and its white bar.
bool OfTheClip(uint32_t rgb)
{
    return ColorNear(rgb, kBlue, 60) || ColorNear(rgb, 0xFFFFFF, 60);
}

// The motion-JPEG .avi of the capture tests, which Wine cannot play.
std::filesystem::path UnplayableClip()
{
    return std::filesystem::path(Quillmark::CaptureFixtures::CaptureMediaFolder()) / L"clip.avi";
}

// The left edge of the white bar in the file's pixels, read across the middle of the picture;
// nothing when the pane does not show the file's picture: blue with one white bar, from top to
// bottom.
std::optional<float> BarShown(const Screenshot& shot, const PicturePlace& place)
{
    std::optional<float> left;
    for (const int y : {20, kClipHeight / 2, kClipHeight - 20}) {
        int white = 0;
        float whiteSum = 0.0f;
        int other = 0;
        for (int x = 0; x < kClipWidth; ++x) {
            const uint32_t rgb = shot.Pixel(place.X(x + 0.5f), place.Y(y + 0.5f));
            if (ColorNear(rgb, 0xFFFFFF, 60)) {
                ++white;
                whiteSum += static_cast<float>(x);
            } else if (!ColorNear(rgb, kBlue, 60)) {
                ++other;
            }
        }
        // The bar's edges blend with the blue over a pixel or two.
        if (other > 6 || white < kBarWidth - 6 || white > kBarWidth + 2) {
            return std::nullopt;
        }
        const float rowLeft = whiteSum / static_cast<float>(white) - (kBarWidth - 1) / 2.0f;
        if (left && std::abs(*left - rowLeft) > 2.0f) {
            return std::nullopt;
        }
        left = rowLeft;
    }
    return left;
}

std::string Described(const std::optional<float>& bar)
{
    return bar ? "the bar at " + std::to_string(*bar) : std::string("no bar on blue");
}

// Screenshots of the canvas until the file's picture shows at the place, or 20 s have passed; the
// last one.
Screenshot FileOnceShown(const Journey& journey, const PicturePlace& place)
{
    return journey.CanvasOnceIt([&](const Screenshot& shot) { return BarShown(shot, place).has_value(); }, 20000);
}

// The bottom bar's position slider: its widest control.
HWND PositionSlider(HWND bottomBar)
{
    HWND widest = nullptr;
    LONG width = 0;
    for (HWND child = GetWindow(bottomBar, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT place = Placement(child);
        if (IsWindowVisible(child) && place.right > width) {
            widest = child;
            width = place.right;
        }
    }
    return widest;
}

// Waits until the bottom bar shows the play button and the volume slider (finding a control by its
// tip takes a few seconds under Wine), at most 20 s; whether both were found, and those found.
bool WaitForPlayAndVolume(Journey& journey, HWND& play, HWND& volume)
{
    return Journey::WaitUntil(
        [&] { return (play = journey.Control(L"Play / Pause")) != nullptr && (volume = journey.Control(L"Volume")); },
        20000);
}

// The middle of the slider's round white thumb, in the slider's pixels right of its icon (a
// square as high as the slider); -1 when there is none.
int ThumbOf(const Screenshot& slider)
{
    int count = 0;
    long sum = 0;
    for (int y = 0; y < slider.Height(); ++y) {
        for (int x = slider.Height(); x < slider.Width(); ++x) {
            if (ColorNear(slider.Pixel(x, y), 0xFFFFFF, 8)) {
                ++count;
                sum += x;
            }
        }
    }
    return count < 20 ? -1 : static_cast<int>(sum / count);
}

// Pauses the file with the play button; where the bar stands once the picture settled, which on
// a busy machine takes a while after the click.
std::optional<float> PauseTheFile(Journey& journey, HWND play, const PicturePlace& place)
{
    journey.ClickAt(Journey::MiddleOf(play));
    std::optional<float> paused = BarShown(journey.Canvas(), place);
    for (int second = 0; second < 10; ++second) {
        Journey::Pause(1000);
        const std::optional<float> now = BarShown(journey.Canvas(), place);
        const bool settled = now && paused && std::abs(*now - *paused) <= 1.0f;
        paused = now;
        if (settled) {
            break;
        }
    }
    return paused;
}

TEST(PlaybackJourney, AVideoFileOpensPlaysPausesMovesAlongPlaysOnAndTakesADrawing)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    // The person's video is in the save folder, where the open dialog starts.
    ASSERT_EQ("", journey.OpenInPlayback(MovingBarClip()));

    // The bottom bar shows the file's controls. (Finding a control by its tip takes a few
    // seconds under Wine: they are found while the file plays.)
    HWND play = nullptr;
    HWND volume = nullptr;
    EXPECT_TRUE(WaitForPlayAndVolume(journey, play, volume))
        << "the bottom bar shows no play button or no volume slider";
    const HWND slider = volume == nullptr ? nullptr : PositionSlider(GetParent(volume));
    ASSERT_TRUE(play != nullptr && slider != nullptr);

    // The file's picture shows and moves on while it plays.
    const PicturePlace place = FilePicture(journey);
    const Screenshot first = FileOnceShown(journey, place);
    journey.Keep(first, L"playing");
    const std::optional<float> started = BarShown(first, place);
    ASSERT_TRUE(started) << "the file's picture does not show";
    const Screenshot later = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return BarShown(shot, place).value_or(0.0f) > *started + 15.0f; }, 30000);
    const std::optional<float> moved = BarShown(later, place);
    ASSERT_GT(moved.value_or(0.0f), *started + 15.0f) << "the picture does not move on: " << Described(moved);

    // Paused, it stays where it was, well before the end.
    const std::optional<float> paused = PauseTheFile(journey, play, place);
    Journey::Pause(2000);
    const Screenshot stillShot = journey.Canvas();
    journey.Keep(stillShot, L"paused");
    const std::optional<float> still = BarShown(stillShot, place);
    ASSERT_TRUE(paused && still) << Described(paused) << ", then " << Described(still);
    EXPECT_NEAR(*paused, *still, 2.0f) << "the picture moved on while paused";
    EXPECT_LT(*still, 0.7f * kBarTravel) << "the file played on to the end";

    // A click on the position slider, away from where the file stands, shows the picture of that
    // moment, and the file stays paused.
    const float target = *still < kBarTravel / 2 ? 0.8f : 0.2f;
    RECT track{};
    GetWindowRect(slider, &track);
    journey.ClickAt(POINT{track.left + static_cast<LONG>((track.right - track.left) * target),
                          (track.top + track.bottom) / 2});
    const auto atTarget = [&](const Screenshot& shot) {
        return std::abs(BarShown(shot, place).value_or(-100.0f) - target * kBarTravel) < 0.05f * kBarTravel;
    };
    const Screenshot sought = journey.CanvasOnceIt(atTarget, 10000);
    journey.Keep(sought, L"sought");
    EXPECT_TRUE(atTarget(sought)) << "moved to " << target * 100 << " %: " << Described(BarShown(sought, place));
    journey.Keep(journey.ScreenOf(GetParent(volume)), L"bottom-bar");
    Journey::Pause(1500);
    EXPECT_NEAR(BarShown(sought, place).value_or(0.0f), BarShown(journey.Canvas(), place).value_or(-10.0f), 2.0f)
        << "the file plays on after moving along while paused";

    // Played on, it runs on from there.
    journey.ClickAt(Journey::MiddleOf(play));
    const float from = BarShown(sought, place).value_or(0.0f);
    const Screenshot resumed = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return BarShown(shot, place).value_or(0.0f) > from + 15.0f; }, 30000);
    journey.Keep(resumed, L"resumed");
    EXPECT_GT(BarShown(resumed, place).value_or(0.0f), from + 15.0f) << "the file did not play on";

    // A rectangle drawn over the file shows on its picture, and the file's picture stays around
    // it.
    journey.Click(L"Rectangle");
    const POINT corner0{place.X(40), place.Y(35)};
    const POINT corner1{place.X(280), place.Y(100)};
    const POINT inside{(corner0.x + corner1.x) / 2, (corner0.y + corner1.y) / 2};
    // The frame's stroke, on the left side a quarter of the way down, away from the selection's
    // handles.
    const POINT edge{corner0.x, (3 * corner0.y + corner1.y) / 4};
    // Left of it the file's picture: its blue, or its bar once the file has played to its end
    // and gone back to its start.
    const POINT beside{place.X(28), inside.y};
    const auto blue = [](uint32_t rgb) { return OfTheClip(rgb); };
    journey.Drag({journey.OnCanvas(corner0), journey.OnCanvas(corner1)});
    const Screenshot drawn = journey.CanvasOnceIt(
        [&](const Screenshot& shot) {
            return Covered(shot, inside, 6, IsFill) && Covered(shot, edge, 2, IsInk) && Covered(shot, beside, 3, blue);
        },
        10000);
    journey.Keep(drawn, L"drawn");
    EXPECT_TRUE(Covered(drawn, inside, 6, IsFill)) << "the rectangle's fill does not show over the file";
    EXPECT_TRUE(Covered(drawn, edge, 2, IsInk)) << "the rectangle's frame does not show over the file";
    EXPECT_TRUE(Covered(drawn, beside, 3, blue)) << "the file's picture went with the drawing";

    // The volume slider follows the pointer down to silence.
    const int loud = ThumbOf(Screenshot::OfClientArea(volume));
    ASSERT_GT(loud, 0) << "no thumb on the volume slider";
    RECT volumeTrack{};
    GetWindowRect(volume, &volumeTrack);
    const POINT thumb{volumeTrack.left + loud, (volumeTrack.top + volumeTrack.bottom) / 2};
    journey.Drag({thumb, POINT{volumeTrack.left + 20, thumb.y}});
    // The slider draws between two paints of the picture.
    Journey::WaitUntil([&] { return ThumbOf(Screenshot::OfClientArea(volume)) < loud - 15; });
    const Screenshot quiet = Screenshot::OfClientArea(volume);
    journey.Keep(quiet, L"volume");
    // Half way along its travel the thumb stood 18 pixels right of where silence puts it.
    EXPECT_LT(ThumbOf(quiet), loud - 15) << "the volume slider's thumb did not move left";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

TEST(PlaybackJourney, ASnapshotOfThePausedFileHoldsTheArrowStillSelectedAndTheCaptionStillBeingTyped)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ASSERT_EQ("", journey.OpenInPlayback(MovingBarClip()));
    HWND play = nullptr;
    ASSERT_TRUE(Journey::WaitUntil([&] { return (play = journey.Control(L"Play / Pause")) != nullptr; }, 20000))
        << "the bottom bar shows no play button";
    const PicturePlace place = FilePicture(journey);
    ASSERT_TRUE(BarShown(FileOnceShown(journey, place), place)) << "the file's picture does not show";
    // Paused, the picture stands still under the drawing.
    ASSERT_TRUE(PauseTheFile(journey, play, place)) << "the file's picture does not settle";
    const RECT whole = WholeCanvas(journey);

    // An arrow over the upper part of the picture, its handles shown.
    journey.Click(L"Arrow");
    const POINT tail{place.X(30), place.Y(30)};
    const POINT tip{place.X(290), place.Y(100)};
    journey.Drag({journey.OnCanvas(tail), journey.OnCanvas(tip)});
    const POINT middle{(tail.x + tip.x) / 2, (tail.y + tip.y) / 2};
    const auto selected = [&](const Screenshot& shot) {
        return Covered(shot, middle, 2, IsInk) && CountPixels(shot, whole, IsMark) > 20;
    };
    const Screenshot drawn = journey.CanvasOnceIt(selected);
    journey.Keep(drawn, L"selected");
    ASSERT_TRUE(selected(drawn)) << "the arrow does not show with its handles";
    const Journey::SavedBeforeFinishing arrow =
        journey.FinishThenCompare(journey.TakeSnapshot(), place, 0, L"Text", L"arrow");
    EXPECT_EQ("", arrow.wrong) << "the snapshot taken while the arrow was selected";
    const RECT around{tail.x, tail.y, tip.x - tail.x, tip.y - tail.y};
    EXPECT_GT(InkKept(arrow.picture, arrow.finished, place, around), 0.5f) << "the arrow's ink";

    // A caption over the lower part, its box open with its frame and caret.
    const POINT box0{place.X(20), place.Y(130)};
    const POINT box1{place.X(300), place.Y(220)};
    ASSERT_EQ("", journey.TypeCaption(box0, box1, L"Quillmark"));
    const Journey::SavedBeforeFinishing caption =
        journey.FinishThenCompare(journey.TakeSnapshot(), place, 0, L"Selection", L"caption");
    EXPECT_EQ("", caption.wrong) << "the snapshot taken while the caption was typed";
    const RECT box{box0.x, box0.y, box1.x - box0.x, box1.y - box0.y};
    EXPECT_GT(InkKept(caption.picture, caption.finished, place, box), 0.2f) << "the caption's ink";
    // A caret as high as the text would be dozens of pixels; the encoding darkens one here and
    // there along the text's edges.
    EXPECT_LT(CountPixels(caption.picture, InPicture(place, box), IsDark), 10) << "the caret in the snapshot";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

// The bottom bar's controls that show.
std::vector<HWND> ShownControls(HWND bottomBar)
{
    std::vector<HWND> shown;
    for (HWND child = GetWindow(bottomBar, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) {
            shown.push_back(child);
        }
    }
    return shown;
}

// The video (MovingBarClip) opened in playback mode and playing: its play and open-file buttons,
// the bottom bar that shows them, and where its picture shows. What is wrong is empty once they
// all show.
struct PlayingClip {
    HWND play = nullptr;
    HWND openFile = nullptr;
    HWND bottomBar = nullptr;
    PicturePlace place{};
    std::string wrong;
};

PlayingClip PlayTheClip(Journey& journey)
{
    PlayingClip clip;
    clip.wrong = journey.OpenInPlayback(MovingBarClip());
    if (!clip.wrong.empty()) {
        return clip;
    }
    const bool shown = Journey::WaitUntil(
        [&] {
            const auto controls = journey.Controls({L"Play / Pause", L"Open file"});
            clip.play = controls.at(L"Play / Pause");
            clip.openFile = controls.at(L"Open file");
            return clip.play != nullptr && clip.openFile != nullptr;
        },
        20000);
    if (!shown) {
        clip.wrong = "the bottom bar shows no play button";
        return clip;
    }
    clip.bottomBar = GetParent(clip.openFile);
    clip.place = FilePicture(journey);
    if (!BarShown(FileOnceShown(journey, clip.place), clip.place)) {
        clip.wrong = "the file's picture does not show";
    }
    return clip;
}

TEST(PlaybackJourney, AFileThatCannotBePlayedLeavesNothingOfTheFileBeforeAndSaysSo)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    // The video plays and is paused: its picture, its times and its controls show.
    const PlayingClip playing = PlayTheClip(journey);
    ASSERT_EQ("", playing.wrong);
    ASSERT_TRUE(PauseTheFile(journey, playing.play, playing.place)) << "the file's picture does not settle";
    journey.Keep(journey.ScreenOf(playing.bottomBar), L"paused-bar");
    EXPECT_GT(ShownControls(playing.bottomBar).size(), 4u) << "the file's controls do not show";

    // A motion-JPEG .avi, which Wine cannot play.
    const ExpectedTip told = TipExpected(journey.Program(), L"File could not be opened\nclip.avi");
    ASSERT_EQ("", told.wrong);
    ASSERT_EQ("", journey.OpenInPlayback(UnplayableClip()));
    const Screenshot tip = TitleLabelOnceItShows(told);
    journey.Keep(tip, L"tip");
    EXPECT_GT(TipTextMatch(tip, told.drawn), 0.7) << "the top bar does not say that the file could not be opened";

    // Nothing of the file before shows: neither its picture nor its times, nor a button to play.
    const RECT whole = WholeCanvas(journey);
    const Screenshot cleared =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return CountPixels(shot, whole, OfTheClip) == 0; }, 10000);
    journey.Keep(cleared, L"not-played");
    EXPECT_EQ(0, CountPixels(cleared, whole, OfTheClip)) << "the picture of the file before stays";
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return ShownControls(playing.bottomBar) == std::vector<HWND>{playing.openFile}; }, 10000))
        << "the bottom bar shows " << ShownControls(playing.bottomBar).size()
        << " controls, not only the open-file button";
    journey.Keep(journey.ScreenOf(playing.bottomBar), L"not-played-bar");

    // The video opens and plays again.
    ASSERT_EQ("", journey.OpenInPlayback(MovingBarClip()));
    const std::optional<float> from = BarShown(FileOnceShown(journey, playing.place), playing.place);
    ASSERT_TRUE(from) << "the file's picture does not show again";
    const Screenshot onward = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return BarShown(shot, playing.place).value_or(0.0f) > *from + 15.0f; }, 30000);
    journey.Keep(onward, L"played-again");
    EXPECT_GT(BarShown(onward, playing.place).value_or(0.0f), *from + 15.0f) << "the file does not play again";
    EXPECT_TRUE(Journey::WaitUntil([&] { return journey.Control(L"Play / Pause") != nullptr; }, 20000))
        << "the bottom bar shows no play button again";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

// The pixels of the bottom bar right of the open-file button that are not the bar's light grey:
// the file's controls, drawn.
int FileControlsDrawn(const Screenshot& bar, HWND bottomBar, HWND openFile)
{
    RECT button{};
    GetWindowRect(openFile, &button);
    MapWindowPoints(nullptr, bottomBar, reinterpret_cast<POINT*>(&button), 2);
    const RECT right{button.right + 4, 0, bar.Width() - button.right - 4, bar.Height()};
    return CountPixels(bar, right, [](uint32_t rgb) { return !ColorNear(rgb, 0xEBEBEB, 40); });
}

// Whether the program's window thread takes a message within the time: it does not while it
// opens a file.
bool WindowThreadAnswers(HWND window, UINT milliseconds)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

// The open of a file that cannot be played may keep the program's window thread from messages
// for a while (Wine's search for its filters took seconds): the file played before goes from the
// canvas and the bottom bar at once, while that open is still under way, not only once it has
// failed.
TEST(PlaybackJourney, AFileThatCannotBePlayedTakesTheFileBeforeAwayBeforeItsOpenEnds)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    // The video plays: its picture and its controls show.
    const PlayingClip playing = PlayTheClip(journey);
    ASSERT_EQ("", playing.wrong);
    // The controls come with the file's length, which the player tells once the file is open:
    // a moment after its first frame shows.
    Screenshot playingBar;
    Journey::WaitUntil(
        [&] {
            playingBar = Screenshot::OfClientArea(playing.bottomBar);
            return FileControlsDrawn(playingBar, playing.bottomBar, playing.openFile) > 200;
        },
        20000);
    journey.Keep(playingBar, L"playing-bar");
    ASSERT_GT(FileControlsDrawn(playingBar, playing.bottomBar, playing.openFile), 200)
        << "the file's controls do not show";

    // A motion-JPEG .avi, which Wine cannot play. Until the top bar tells so, the canvas and the
    // bottom bar are looked at, each look followed by a message to the window's thread: a look
    // after which the thread does not answer was taken while the open was under way.
    const ExpectedTip told = TipExpected(journey.Program(), L"File could not be opened\nclip.avi");
    ASSERT_EQ("", told.wrong);
    const RECT whole = WholeCanvas(journey);
    ASSERT_EQ("", journey.OpenInPlayback(UnplayableClip()));
    int looksDuringTheOpen = 0;
    int clearedDuringTheOpen = 0;
    Screenshot canvasDuringTheOpen;
    Screenshot barDuringTheOpen;
    bool toldOfTheFailure = false;
    for (const DWORD start = GetTickCount(); !toldOfTheFailure && GetTickCount() - start < 30000;) {
        const Screenshot canvas = journey.Canvas();
        const Screenshot bar = Screenshot::OfClientArea(playing.bottomBar);
        toldOfTheFailure = TipTextMatch(Screenshot::OfClientArea(told.title), told.drawn) > 0.7;
        if (toldOfTheFailure || WindowThreadAnswers(journey.Main(), 250)) {
            continue;
        }
        ++looksDuringTheOpen;
        canvasDuringTheOpen = canvas;
        barDuringTheOpen = bar;
        if (CountPixels(canvas, whole, OfTheClip) == 0 &&
            FileControlsDrawn(bar, playing.bottomBar, playing.openFile) < 10) {
            ++clearedDuringTheOpen;
        }
    }
    ASSERT_TRUE(toldOfTheFailure) << "the top bar does not say that the file could not be opened";
    std::cout << "[figures] looks while the open held the window's thread: " << looksDuringTheOpen
              << ", of which the file before was gone in " << clearedDuringTheOpen << std::endl;
    // An open that fails within a paint or so of the dialog's OK may be looked at once, before the
    // canvas cleared for it reaches the screen: only a longer open is judged.
    if (looksDuringTheOpen >= 2) {
        journey.Keep(canvasDuringTheOpen, L"during-the-open");
        journey.Keep(barDuringTheOpen, L"bar-during-the-open");
        EXPECT_GT(clearedDuringTheOpen, 0) << "in all " << looksDuringTheOpen
                                           << " looks during the open the file before still showed: "
                                           << CountPixels(canvasDuringTheOpen, whole, OfTheClip)
                                           << " pixels of its picture, "
                                           << FileControlsDrawn(barDuringTheOpen, playing.bottomBar, playing.openFile)
                                           << " of its controls in the last";
    }
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}


// A motion-JPEG .avi, which Wine cannot play, opened while a video plays: the top bar says so as
// soon as the open has failed, and keeps saying it for the three ticks of its other tips. How
// soon is judged against the same machine's open of the playable video just before: the failure
// shows within twice the time the video took from the dialog's OK to its first picture (Wine's
// search for a chain of filters that ends at motion JPEG used to take it four times as long and
// more, tens of seconds on a busy machine).
TEST(PlaybackJourney, AFileThatCannotBeOpenedIsToldAsSoonAsItsOpenFailsAndForThreeTicks)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ASSERT_EQ("", journey.OpenInPlayback(MovingBarClip()));
    const DWORD videoChosen = GetTickCount();
    const PicturePlace place = FilePicture(journey);
    ASSERT_TRUE(BarShown(FileOnceShown(journey, place), place)) << "the video's picture does not show";
    const DWORD videoOpening = GetTickCount() - videoChosen;

    const ExpectedTip told = TipExpected(journey.Program(), L"File could not be opened\nclip.avi");
    ASSERT_EQ("", told.wrong);
    ASSERT_EQ("", journey.OpenInPlayback(UnplayableClip()));
    const DWORD aviChosen = GetTickCount();
    const Screenshot tip = TitleLabelOnceItShows(told, std::max<DWORD>(4 * videoOpening, 60000));
    const DWORD failureTold = GetTickCount() - aviChosen;
    journey.Keep(tip, L"tip");
    std::cout << "the video showed " << videoOpening << " ms after the dialog's OK; the failure was told "
              << failureTold << " ms after it\n";
    ASSERT_GT(TipTextMatch(tip, told.drawn), 0.7) << "the top bar does not say that the file could not be opened";
    EXPECT_LE(failureTold, std::max<DWORD>(2 * videoOpening, 2000))
        << "the failure was told " << failureTold << " ms after the dialog's OK, the video showed after "
        << videoOpening << " ms";

    // It stays for the three ticks of the label's one-second timer: two seconds after it was
    // seen it is still there.
    Journey::Pause(2000);
    const Screenshot still = Screenshot::OfClientArea(told.title);
    journey.Keep(still, L"tip-two-seconds-on");
    EXPECT_GT(TipTextMatch(still, told.drawn), 0.7) << "the failure is no longer told two seconds after it showed";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

// The numbered clips (app/tests/CMakeLists.txt): 6 s at 25 frames a second, each frame's number
// in ten stripes of 32 pixels, bit 0 at the left, white over black for a 1, black over white for
// a 0.
constexpr int kFramesASecond = 25;
constexpr int kNumberedSeconds = 6;
constexpr int kNumberBits = 10;

struct NumberedClip {
    const wchar_t* file;
    const char* name;
};

std::filesystem::path NumberedClipPath(const NumberedClip& clip)
{
    return MovingBarClip().parent_path() / clip.file;
}

// The frame number the pane shows; nothing when it shows no frame of a numbered clip: every
// stripe must be clearly light in one half and dark in the other, which neither the black page
// nor a picture of another clip is.
std::optional<int> NumberShown(const Screenshot& shot, const PicturePlace& place)
{
    const auto light = [](uint32_t rgb) { return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3; };
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const float x = bit * 32.0f + 16.0f;
        int upperLight = 0;
        int lowerLight = 0;
        for (const float y : {30.0f, 60.0f, 90.0f}) {
            const int upper = static_cast<int>(light(shot.Pixel(place.X(x), place.Y(y))));
            const int lower = static_cast<int>(light(shot.Pixel(place.X(x), place.Y(y + 120.0f))));
            if ((upper > 85 && upper < 170) || (lower > 85 && lower < 170)) {
                return std::nullopt;
            }
            upperLight += upper >= 170 ? 1 : 0;
            lowerLight += lower >= 170 ? 1 : 0;
        }
        if (upperLight == 3 && lowerLight == 0) {
            number |= 1 << bit;
        } else if (upperLight != 0 || lowerLight != 3) {
            return std::nullopt;
        }
    }
    return number;
}

// What looks at the pane saw of a clip playing: the frame number of each look, -1 where none
// showed.
struct Watched {
    std::vector<int> numbers;
    DWORD firstShownAfter = 0;
    Screenshot first;
    Screenshot last;

    std::optional<int> FirstNumber() const
    {
        for (const int number : numbers) {
            if (number >= 0) {
                return number;
            }
        }
        return std::nullopt;
    }
    std::set<int> SecondsShown() const
    {
        std::set<int> seconds;
        for (const int number : numbers) {
            if (number >= 0) {
                seconds.insert(number / kFramesASecond);
            }
        }
        return seconds;
    }
    std::string Described() const
    {
        std::string text;
        for (const int number : numbers) {
            text += std::to_string(number) + " ";
        }
        return text;
    }
};

// Looks at the pane as fast as the machine lets the test, from now until a frame of the clip's
// last second has shown and two more seconds have passed, or the bound has. Looks showing a
// frame of `skipAtOrAbove` or later before any earlier one are left out: the picture before a
// seek.
Watched WatchItPlay(const Journey& journey, const PicturePlace& place, int skipAtOrAbove = -1, DWORD bound = 60000)
{
    Watched watched;
    const DWORD start = GetTickCount();
    std::optional<DWORD> lastSecondAt;
    bool skipping = skipAtOrAbove >= 0;
    while (GetTickCount() - start < bound && (!lastSecondAt || GetTickCount() - *lastSecondAt < 2000)) {
        const Screenshot shot = journey.Canvas();
        const std::optional<int> number = NumberShown(shot, place);
        if (skipping && number && *number < skipAtOrAbove) {
            skipping = false;
        }
        if (skipping) {
            continue;
        }
        watched.numbers.push_back(number.value_or(-1));
        if (!number) {
            continue;
        }
        if (watched.first.Width() == 0) {
            watched.first = shot;
            watched.firstShownAfter = GetTickCount() - start;
        }
        watched.last = shot;
        if (*number / kFramesASecond == kNumberedSeconds - 1 && !lastSecondAt) {
            lastSecondAt = GetTickCount();
        }
    }
    return watched;
}

// Whether the play button shows its green play icon, not the pause icon it shows while a clip
// plays.
bool PlayIconShown(HWND play)
{
    const Screenshot button = Screenshot::OfClientArea(play);
    return CountPixels(button, RECT{0, 0, button.Width(), button.Height()},
                       [](uint32_t rgb) { return ColorNear(rgb, 0x2EA05A, 40); }) > 50;
}

// Whether it shows the pause icon's dark bars and nothing of the play icon.
bool PauseIconShown(HWND play)
{
    const Screenshot button = Screenshot::OfClientArea(play);
    const RECT whole{0, 0, button.Width(), button.Height()};
    const int dark = CountPixels(button, whole, [](uint32_t rgb) {
        return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3 < 100;
    });
    return dark > 50 && !PlayIconShown(play);
}

// The first frame shown comes from the clip's first second, and every second of the clip shows.
void ExpectPlayedFromTheStart(const Watched& watched, const std::string& what)
{
    std::cout << what << ": first frame " << watched.FirstNumber().value_or(-1) << " shown "
              << watched.firstShownAfter << " ms after the start; looks: " << watched.Described() << "\n";
    ASSERT_TRUE(watched.FirstNumber()) << what << ": no frame of the clip showed";
    EXPECT_LT(*watched.FirstNumber(), kFramesASecond) << what << ": the first frame shown is not of the first second";
    const std::set<int> seconds = watched.SecondsShown();
    for (int second = 0; second < kNumberedSeconds; ++second) {
        EXPECT_EQ(1u, seconds.count(second)) << what << ": no frame of second " << second << " showed; looks "
                                             << watched.Described();
    }
}

// The clip opened with the player's own open button and dialog, on a machine however busy.
class PlaybackFromTheStart : public testing::TestWithParam<NumberedClip> {};

TEST_P(PlaybackFromTheStart, AClipOpenedPlayedAgainOrSoughtToItsStartShowsItsFirstFrameAndEverySecond)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const NumberedClip clip = GetParam();
    ASSERT_EQ("", journey.OpenInPlayback(NumberedClipPath(clip)));
    const PicturePlace place = FilePicture(journey);
    // The slider and the time beside it show with the file's controls as it opens; they are
    // found (which takes a while under Wine) once the clip has played.
    const Watched opened = WatchItPlay(journey, place);
    journey.Keep(opened.first, L"first-after-open");
    ExpectPlayedFromTheStart(opened, "opened");

    // After the end the bottom bar shows the time 00:00:00 and its slider at the start: the
    // picture is the clip's start too.
    Journey::Pause(3000);
    const Screenshot ended = journey.Canvas();
    journey.Keep(ended, L"ended");
    const std::optional<int> endedNumber = NumberShown(ended, place);
    ASSERT_TRUE(endedNumber) << "no frame of the clip shows after its end";
    EXPECT_LT(*endedNumber, kFramesASecond) << "after the end frame " << *endedNumber
                                            << " shows, where the bottom bar tells the start";

    HWND play = nullptr;
    HWND volume = nullptr;
    ASSERT_TRUE(WaitForPlayAndVolume(journey, play, volume));
    const HWND slider = PositionSlider(GetParent(volume));
    ASSERT_TRUE(slider != nullptr);
    journey.Keep(journey.ScreenOf(GetParent(slider)), L"ended-bar");
    // Beside them the play button offers to play the clip again: its green play icon, not the
    // pause icon it showed while the clip played.
    EXPECT_TRUE(Journey::WaitUntil([&] { return PlayIconShown(play); }, 10000))
        << "after the end the play button shows no play icon";
    journey.Keep(Screenshot::OfClientArea(play), L"ended-play-button");

    // Played again from the end: from the first frame, every second.
    journey.ClickAt(Journey::MiddleOf(play));
    const Watched again = WatchItPlay(journey, place);
    journey.Keep(again.first, L"first-played-again");
    ExpectPlayedFromTheStart(again, "played again");

    // Sought back near the start while it plays: from there, every second.
    Journey::Pause(3000);
    journey.ClickAt(Journey::MiddleOf(play));
    const auto onInItsFourthSecond = [&](const Screenshot& shot) {
        return NumberShown(shot, place).value_or(0) >= 3 * kFramesASecond;
    };
    ASSERT_TRUE(onInItsFourthSecond(journey.CanvasOnceIt(onInItsFourthSecond)))
        << "the clip did not play on to its fourth second";
    RECT track{};
    GetWindowRect(slider, &track);
    // Right of the slider's icon, a square as high as the slider, where its travel starts.
    journey.ClickAt(POINT{track.left + (track.bottom - track.top) + 1, (track.top + track.bottom) / 2});
    const Watched sought = WatchItPlay(journey, place, 3 * kFramesASecond);
    journey.Keep(sought.first, L"first-after-seek");
    ExpectPlayedFromTheStart(sought, "sought to the start");
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

INSTANTIATE_TEST_SUITE_P(NumberedClips, PlaybackFromTheStart,
                         testing::Values(NumberedClip{L"numbered-sound.wmv", "WmvWithSound"},
                                         NumberedClip{L"numbered-silent.wmv", "WmvSilent"},
                                         NumberedClip{L"numbered-sound.mpg", "MpgWithSound"},
                                         NumberedClip{L"numbered-silent.mpg", "MpgSilent"}),
                         [](const testing::TestParamInfo<NumberedClip>& info) { return std::string(info.param.name); });

// The time labels beside the position slider: the time shown left of it, the length right of it.
struct TimeLabels {
    HWND time = nullptr;
    HWND length = nullptr;
};

TimeLabels TimeLabelsBeside(HWND slider)
{
    TimeLabels labels;
    const RECT bar = Placement(slider);
    LONG leftGap = LONG_MAX;
    LONG rightGap = LONG_MAX;
    for (HWND child = GetWindow(GetParent(slider), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT place = Placement(child);
        if (!IsWindowVisible(child) || child == slider || place.top != bar.top) {
            continue;
        }
        if (place.left + place.right <= bar.left && bar.left - place.left - place.right < leftGap) {
            leftGap = bar.left - place.left - place.right;
            labels.time = child;
        } else if (place.left >= bar.left + bar.right && place.left - bar.left - bar.right < rightGap) {
            rightGap = place.left - bar.left - bar.right;
            labels.length = child;
        }
    }
    return labels;
}

// Whether the two labels show the same text: their pictures, of the same size, differ in no more
// than a few pixels.
bool SameText(HWND one, HWND other)
{
    const Screenshot a = Screenshot::OfClientArea(one);
    const Screenshot b = Screenshot::OfClientArea(other);
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            differing += ColorNear(a.Pixel(x, y), b.Pixel(x, y), 40) ? 0 : 1;
        }
    }
    return differing <= 3;
}

// The frame numbers the pane shows, look after look, until one passes the check or the bound has
// passed; -1 for a look that shows none.
std::vector<int> NumbersUntil(const Journey& journey, const PicturePlace& place, const std::function<bool(int)>& until,
                              DWORD bound = 20000)
{
    std::vector<int> numbers;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < bound;) {
        numbers.push_back(NumberShown(journey.Canvas(), place).value_or(-1));
        if (until(numbers.back())) {
            break;
        }
    }
    return numbers;
}

// The numbers in order, each with how many looks in a row showed it.
std::string Described(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t same = i;
        while (same < numbers.size() && numbers[same] == numbers[i]) {
            ++same;
        }
        text += std::to_string(numbers[i]) + (same - i > 1 ? "x" + std::to_string(same - i) : "") + " ";
        i = same;
    }
    return text;
}

// A person pauses a clip, moves it to its end with a click where the position bar ends, plays it,
// moves it to its middle while it plays, and clicks the bar's window at its left and at its right
// end: each time the pane shows the place's frame (read off its stripes), and the play button and
// the time beside the bar tell what is so. Played from the end, the clip starts again; moved to
// its end while it plays, it ends and shows its start. (Wine's MPEG-1 splitter places a move by the
// stream's bit rate, seconds off in these clips, and brings no frame of their last seconds: the
// .mpg clips are left out.)
class PlaybackMoves : public testing::TestWithParam<NumberedClip> {};

TEST_P(PlaybackMoves, APausedClipMovedToItsEndShowsItsLastFrameAndEveryClickOnTheBarMovesThePicture)
{
    constexpr int kLastFrame = kFramesASecond * kNumberedSeconds - 1;
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    ASSERT_EQ("", journey.OpenInPlayback(NumberedClipPath(GetParam())));
    const PicturePlace place = FilePicture(journey);
    HWND play = nullptr;
    HWND volume = nullptr;
    ASSERT_TRUE(WaitForPlayAndVolume(journey, play, volume));
    const HWND slider = PositionSlider(GetParent(volume));
    ASSERT_TRUE(slider != nullptr);
    const TimeLabels labels = TimeLabelsBeside(slider);
    ASSERT_TRUE(labels.time != nullptr && labels.length != nullptr) << "no time labels beside the position bar";
    RECT bar{};
    GetWindowRect(slider, &bar);
    const LONG y = (bar.top + bar.bottom) / 2;
    // The slider's margin, a fifth of its height: its track runs from two margins in from either end.
    const LONG margin = (bar.bottom - bar.top) / 5;
    const auto shown = [&] { return NumberShown(journey.Canvas(), place).value_or(-1); };

    // Paused while it plays: the picture stands still and the button offers to play.
    std::vector<int> looks = NumbersUntil(journey, place, [](int number) { return number >= 10; });
    ASSERT_GE(looks.back(), 10) << "the clip does not play: " << Described(looks);
    journey.ClickAt(Journey::MiddleOf(play));
    int still = -1;
    ASSERT_TRUE(Journey::WaitUntil([&] {
        const int before = shown();
        Journey::Pause(500);
        return before >= 0 && (still = shown()) == before;
    }))
        << "the picture does not stand still after the pause";
    EXPECT_TRUE(Journey::WaitUntil([&] { return PlayIconShown(play); }, 10000)) << "paused, the button shows no play icon";

    // Where the track ends: the last frame, the length as the time, still paused.
    journey.ClickAt(POINT{bar.right - 2 * margin, y});
    looks = NumbersUntil(journey, place, [&](int number) { return number >= kLastFrame - 1; });
    journey.Keep(journey.Canvas(), L"at-the-end");
    EXPECT_GE(looks.back(), kLastFrame - 1) << "moved to the end while paused: " << Described(looks);
    EXPECT_TRUE(Journey::WaitUntil([&] { return SameText(labels.time, labels.length); }, 10000))
        << "at the end the time is not the length";
    journey.Keep(journey.ScreenOf(GetParent(slider)), L"at-the-end-bar");
    Journey::Pause(1500);
    EXPECT_GE(shown(), kLastFrame - 1) << "the clip went on from its end while paused";
    EXPECT_TRUE(PlayIconShown(play)) << "at the end, paused, the button shows no play icon";

    // Played from the end: from the start, and on.
    journey.ClickAt(Journey::MiddleOf(play));
    looks = NumbersUntil(journey, place, [](int number) { return number >= 0 && number < kFramesASecond; });
    EXPECT_LT(looks.back(), kFramesASecond) << "played from the end, the start does not show: " << Described(looks);
    looks = NumbersUntil(journey, place, [](int number) { return number >= 2 * kFramesASecond; });
    EXPECT_GE(looks.back(), 2 * kFramesASecond) << "played from the end, it does not play on: " << Described(looks);
    EXPECT_TRUE(Journey::WaitUntil([&] { return PauseIconShown(play); }, 10000))
        << "playing, the button shows no pause icon";
    EXPECT_FALSE(SameText(labels.time, labels.length)) << "playing its third second, the time is the length";

    // The middle while it plays: from there, and on.
    const int middle = kFramesASecond * kNumberedSeconds / 2;
    journey.ClickAt(POINT{(bar.left + bar.right) / 2, y});
    looks = NumbersUntil(journey, place, [&](int number) { return std::abs(number - middle) <= 5; });
    journey.Keep(journey.Canvas(), L"at-the-middle");
    EXPECT_LE(std::abs(looks.back() - middle), 5) << "moved to the middle: " << Described(looks);
    looks = NumbersUntil(journey, place, [&](int number) { return number >= middle + kFramesASecond; });
    EXPECT_GE(looks.back(), middle + kFramesASecond) << "from the middle it does not play on: " << Described(looks);

    // The left end of the bar's window, short of the track: the start, playing on.
    journey.ClickAt(POINT{bar.left + 1, y});
    looks = NumbersUntil(journey, place, [](int number) { return number >= 0 && number < kFramesASecond; });
    EXPECT_LT(looks.back(), kFramesASecond) << "a click at the bar's left end: " << Described(looks);
    looks = NumbersUntil(journey, place, [](int number) { return number >= kFramesASecond; });
    EXPECT_GE(looks.back(), kFramesASecond) << "from the start it does not play on: " << Described(looks);

    // The right end of the bar's window while it plays: its last frames, then its end, which shows
    // its start, paused.
    journey.ClickAt(POINT{bar.right - 2, y});
    looks = NumbersUntil(journey, place, [&](int number) { return number >= kLastFrame - 2; });
    EXPECT_GE(looks.back(), kLastFrame - 2) << "a click at the bar's right end: " << Described(looks);
    looks = NumbersUntil(journey, place, [](int number) { return number >= 0 && number < kFramesASecond; });
    journey.Keep(journey.Canvas(), L"ended");
    EXPECT_LT(looks.back(), kFramesASecond) << "after the end the start does not show: " << Described(looks);
    EXPECT_TRUE(Journey::WaitUntil([&] { return PlayIconShown(play); }, 10000))
        << "after the end the button shows no play icon";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

INSTANTIATE_TEST_SUITE_P(NumberedClips, PlaybackMoves,
                         testing::Values(NumberedClip{L"numbered-sound.wmv", "WmvWithSound"},
                                         NumberedClip{L"numbered-silent.wmv", "WmvSilent"}),
                         [](const testing::TestParamInfo<NumberedClip>& info) { return std::string(info.param.name); });

// The coloured clips (app/tests/CMakeLists.txt): 6 s of 640x360, the first second plain red, the
// second plain green, then a test pattern.
std::filesystem::path ColouredClip(const wchar_t* file)
{
    return MovingBarClip().parent_path() / file;
}

// What the middle of the pane shows: 'r' the first second's red, 'g' the second's green, 'o'
// anything else (black, the test pattern).
char ColourInTheMiddle(const Screenshot& shot)
{
    const int x = shot.Width() / 2;
    const int y = shot.Height() / 2;
    int red = 0;
    int green = 0;
    for (int dy = -8; dy <= 8; dy += 4) {
        for (int dx = -8; dx <= 8; dx += 4) {
            const uint32_t rgb = shot.Pixel(x + dx, y + dy);
            red += ColorNear(rgb, 0xFF0000, 70) ? 1 : 0;
            green += ColorNear(rgb, 0x00FF00, 70) ? 1 : 0;
        }
    }
    return red == 25 ? 'r' : green == 25 ? 'g' : 'o';
}

// When, in ms from the start, the pane first showed the red, the green after it and something
// else after the green; -1 for what did not show within the bound.
struct ColoursSeen {
    long red = -1;
    long green = -1;
    long after = -1;
    Screenshot redShot;
    Screenshot greenShot;
    // Each change of what the middle showed: its letter and when.
    std::string trail;

    std::string Described() const
    {
        return "red at " + std::to_string(red) + " ms, green at " + std::to_string(green) + " ms, the rest at " +
               std::to_string(after) + " ms (" + trail + ")";
    }
};

ColoursSeen WatchTheColours(const Journey& journey, DWORD start, DWORD bound = 30000)
{
    ColoursSeen seen;
    char last = 0;
    while (GetTickCount() - start < bound && seen.after < 0) {
        const Screenshot shot = journey.Canvas();
        const long at = static_cast<long>(GetTickCount() - start);
        const char colour = ColourInTheMiddle(shot);
        if (colour != last) {
            seen.trail += std::string(seen.trail.empty() ? "" : " ") + colour + "@" + std::to_string(at);
            last = colour;
        }
        if (colour == 'r' && seen.red < 0) {
            seen.red = at;
            seen.redShot = shot;
        } else if (colour == 'g' && seen.red >= 0 && seen.green < 0) {
            seen.green = at;
            seen.greenShot = shot;
        } else if (colour == 'o' && seen.green >= 0) {
            seen.after = at;
        }
    }
    return seen;
}

// The window's thread answers throughout, and the clip's first second shows red soon after it was
// asked for and for about a second, then its second second green: the window's thread is judged
// against 150 ms and the colours' times on an idle machine only (and only when timed), their order
// always.
void ExpectTheColoursInTime(Journey& journey, WindowThreadProbe& probe, MachineLoad& load, const ColoursSeen& seen,
                            const std::string& what, bool timed = true)
{
    const long long longest = probe.TakeLongest();
    load.Measure();
    std::cout << "[figures] " << what << ": the window's thread answered within " << longest << " ms at longest; "
              << seen.Described() << " (" << load.Text() << ")" << std::endl;
    if (seen.redShot.Width() > 0) {
        journey.Keep(seen.redShot, std::wstring(what.begin(), what.end()) + L"-red");
    }
    if (seen.greenShot.Width() > 0) {
        journey.Keep(seen.greenShot, std::wstring(what.begin(), what.end()) + L"-green");
    }
    ASSERT_GE(seen.red, 0) << what << ": the clip's red first second never showed; " << seen.Described();
    ASSERT_GT(seen.green, seen.red) << what << ": its green second never followed; " << seen.Described();
    EXPECT_GT(seen.after, seen.green) << what << ": the rest never followed the green; " << seen.Described();
    if (!load.Idle() || !timed) {
        return;
    }
    EXPECT_LE(longest, 150) << what << ": the window's thread was held (" << load.Text() << ")";
    EXPECT_LE(seen.red, 1500) << what << ": the red showed late (" << load.Text() << ")";
    EXPECT_GE(seen.green - seen.red, 600) << what << ": the red lasted too little (" << load.Text() << ")";
    EXPECT_LE(seen.green - seen.red, 1800) << what << ": the red stood still (" << load.Text() << ")";
    if (seen.after > 0) {
        EXPECT_GE(seen.after - seen.green, 600) << what << ": the green lasted too little (" << load.Text() << ")";
        EXPECT_LE(seen.after - seen.green, 1800) << what << ": the green stood still (" << load.Text() << ")";
    }
}

// The coloured clip opened with the player's own button and dialog, its colours judged from the
// dialog's OK on.
void OpenAndExpectTheColoursInTime(Journey& journey, WindowThreadProbe& probe, const wchar_t* clip,
                                   const std::string& what, bool timed = true)
{
    MachineLoad load;
    DWORD ok = 0;
    ASSERT_EQ("", journey.OpenInPlayback(ColouredClip(clip), [&] {
        probe.TakeLongest();
        load = MachineLoad();
        ok = GetTickCount();
    }));
    const ColoursSeen seen = WatchTheColours(journey, ok);
    ExpectTheColoursInTime(journey, probe, load, seen, what, timed);
}

// A person opens clips with the player's own button and dialog, plays one again after its end,
// opens the next after it, and moves the slider back to the start while one plays. The window's
// thread answers throughout (the player waits for the graph on a thread of its own), and each time
// the clip shows its first second as it plays, for about a second, soon after it was asked for:
// a clip's clock starts with its first frame shown.
TEST(PlaybackJourney, ClipsOpenPlayAgainAndMoveWithoutHoldingTheWindowAndShowTheirFirstSecond)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    WindowThreadProbe probe(journey.Main(), 2);

    OpenAndExpectTheColoursInTime(journey, probe, L"coloured-sound.wmv", "opened");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    HWND play = nullptr;
    HWND volume = nullptr;
    ASSERT_TRUE(WaitForPlayAndVolume(journey, play, volume));
    const HWND slider = PositionSlider(GetParent(volume));
    ASSERT_TRUE(slider != nullptr);
    // Played again after its end, which shows its start, paused.
    ASSERT_TRUE(Journey::WaitUntil([&] { return ColourInTheMiddle(journey.Canvas()) == 'r'; }, 30000))
        << "after its end the clip does not show its start";
    {
        probe.TakeLongest();
        MachineLoad load;
        journey.ClickAt(Journey::MiddleOf(play));
        const ColoursSeen seen = WatchTheColours(journey, GetTickCount());
        ExpectTheColoursInTime(journey, probe, load, seen, "played-again");
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    // The next clip, opened after the first was played and played again, and the one after.
    for (const wchar_t* next : {L"coloured-sound.mpg", L"coloured-silent.wmv"}) {
        const std::wstring name(next);
        OpenAndExpectTheColoursInTime(journey, probe, next, "next-" + std::string(name.begin(), name.end()));
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    // The slider pressed and let go at its start while the .wmv plays its test pattern. (Wine's
    // MPEG-1 splitter moves by the stream's bit rate: in the coloured .mpg, whose plain seconds
    // take a few bytes a frame, a move to its start lands in its second second.)
    {
        probe.TakeLongest();
        MachineLoad load;
        RECT track{};
        GetWindowRect(slider, &track);
        journey.ClickAt(POINT{track.left + (track.bottom - track.top) + 1, (track.top + track.bottom) / 2});
        const ColoursSeen seen = WatchTheColours(journey, GetTickCount());
        journey.Keep(journey.ScreenOf(journey.Main()), L"moved-to-the-start-window");
        ExpectTheColoursInTime(journey, probe, load, seen, "moved-to-the-start");
    }
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

// Whether Wine's GStreamer has its list of plugins kept in this home already (drive Z: is the
// root of the Linux machine): when it has not, the first process that makes a GStreamer filter
// builds it, which costs seconds once.
bool GStreamerRegistryKept()
{
    wchar_t cache[MAX_PATH] = {};
    wchar_t home[MAX_PATH] = {};
    std::wstring folder;
    if (GetEnvironmentVariableW(L"XDG_CACHE_HOME", cache, MAX_PATH) > 0) {
        folder = std::wstring(L"Z:") + cache;
    } else if (GetEnvironmentVariableW(L"HOME", home, MAX_PATH) > 0) {
        folder = std::wstring(L"Z:") + home + L"/.cache";
    } else {
        return true;
    }
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    std::error_code ignored;
    return std::filesystem::exists(folder + L"\\gstreamer-1.0\\registry.x86_64.bin", ignored);
}

// A person starts the program, opens a clip, closes the program and starts it again at once on
// the same display, three times in a row, with Wine's server left running between the starts as
// on a desktop (the journey's own process keeps it). Each time the clip's first second shows red
// soon after the dialog's OK and for about a second, then its green second: Wine's paused graph,
// which at such a start brought no first frame for about ten seconds, does not keep the picture
// black. In a home where Wine's GStreamer has no list of its plugins yet, the first start builds
// it once: that start's figures are told apart, and only the order of its colours is judged.
TEST(PlaybackJourney, ClipsShowTheirFirstSecondSoonAfterTheOkAtTheFirstStartAndAtStartsAgainAtOnce)
{
    const bool registryBuilt = !GStreamerRegistryKept();
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const wchar_t* const clips[] = {L"coloured-sound.wmv", L"coloured-silent.wmv", L"coloured-sound.mpg"};
    for (int start = 0; start < 3; ++start) {
        if (start > 0) {
            DWORD windowGoneAfter = 0;
            ASSERT_TRUE(journey.StartAgainAtOnce(SIZE{640, 480}, windowGoneAfter))
                << "start " << start + 1 << ": " << journey.StartFailure();
            std::cout << "start " << start + 1 << ": the window before went " << windowGoneAfter
                      << " ms after its close" << std::endl;
        }
        WindowThreadProbe probe(journey.Main(), 2);
        const std::wstring clip(clips[start]);
        std::string what = "start-" + std::to_string(start + 1) + "-" + std::string(clip.begin(), clip.end());
        if (start == 0 && registryBuilt) {
            what += "-building-gstreamers-registry";
        }
        OpenAndExpectTheColoursInTime(journey, probe, clips[start], what, !(start == 0 && registryBuilt));
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace
} // namespace QuillmarkTest

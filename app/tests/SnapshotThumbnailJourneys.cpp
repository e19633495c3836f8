// Snapshots as a person sees them: the copy that shows in the corner of the live picture for a
// moment, and what the top bar tells when the save folder cannot be written.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/tests/IntervalTimerSeries.h"
#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"
#include "app/tests/TopBarTip.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "resources/Resource.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// Of the copy, the part over the pane's black side right of the live picture (x, y, width,
// height), a few pixels in from its edges.
RECT StripBesideThePicture(const Journey& journey, const RECT& copy)
{
    const PicturePlace& picture = journey.LivePicture();
    const LONG pictureRight = static_cast<LONG>(picture.left + picture.width * picture.scale);
    const LONG left = std::max(copy.left, pictureRight) + 4;
    return RECT{left, copy.top + 4, copy.right - 4 - left, copy.bottom - copy.top - 8};
}

int ColouredIn(const Screenshot& shot, const RECT& strip)
{
    return CountPixels(shot, strip, [](uint32_t rgb) { return !Quillmark::Testing::ColorNear(rgb, 0x000000, 40); });
}

// The top bar's title label once it no longer shows the tip: a tip shows for a few seconds.
bool TipGone(const ExpectedTip& tip)
{
    return Journey::WaitUntil(
        [&] { return TipTextMatch(Quillmark::Testing::Screenshot::OfClientArea(tip.title), tip.drawn) < 0.3; }, 30000);
}

} // namespace

TEST(SnapshotThumbnailJourney, TheSnapshotsCopyShowsInTheCornerAndFadesAway)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const RECT copy = SnapshotCopyPlace(journey.Preview(), journey.LivePicture());
    const RECT strip = StripBesideThePicture(journey, copy);
    ASSERT_GT(strip.right, 20) << "no black side beside the live picture to see the copy on";
    const int area = strip.right * strip.bottom;

    // A rectangle over the live picture where the copy will show (pink inside, the default fill).
    journey.Click(L"Rectangle");
    const POINT under{copy.left + 20, (copy.top + copy.bottom) / 2};
    journey.Drag({journey.OnCanvas(copy.left - 120, copy.top - 40), journey.OnCanvas(under.x + 20, copy.bottom - 10)});
    const auto pinkUnder = [&](const Screenshot& shot) {
        return Quillmark::Testing::ColorNear(shot.Pixel(under.x, under.y), 0xFFB6C1, 40);
    };
    const Screenshot drawn = journey.CanvasOnceIt(pinkUnder, 5000);
    journey.Keep(drawn, L"drawn");
    ASSERT_TRUE(pinkUnder(drawn)) << "the rectangle does not show";

    // Counted from the press, with the pointer already on the button: a snapshot made from the
    // canvas's kept picture can be over, and its copy's ticks begun, before the click's call
    // returns.
    const POINT button = Journey::MiddleOf(journey.Control(L"Snapshot with your drawing"));
    journey.MoveTo(button);
    const DWORD clicked = GetTickCount();
    journey.ClickAt(button);
    const Screenshot shown =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return ColouredIn(shot, strip) > area / 2; }, 15000);
    journey.Keep(shown, L"shown");
    ASSERT_GT(ColouredIn(shown, strip), area / 2) << "the copy did not show";
    EXPECT_FALSE(pinkUnder(shown)) << "the copy shows under the rectangle";

    // Shown for 50 ticks of 30 ms and faded over 25 more, from the end of the snapshot, which
    // comes after the click: gone, and no sooner than 2.25 s after the click.
    const Screenshot gone = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return ColouredIn(shot, strip) == 0 && pinkUnder(shot); }, 30000);
    const DWORD lasted = GetTickCount() - clicked;
    journey.Keep(gone, L"gone");
    EXPECT_EQ(0, ColouredIn(gone, strip)) << "the copy still showed " << lasted << " ms after the click";
    EXPECT_TRUE(pinkUnder(gone)) << "the rectangle does not show again where the copy was";
    EXPECT_GE(lasted, 2250u) << "the copy went before its time";
}

// The save folder set under a file, where no folder can be made: a click on the snapshot button,
// and then a shot of the interval timer, each tell on the top bar that the image could not be
// saved, and no picture is saved. A save folder deleted meanwhile is made again at the next
// snapshot, which is saved there.
TEST(SnapshotThumbnailJourney, ASnapshotIntoAFolderThatCannotBeMadeSaysSoForTheButtonAndTheTimer)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const std::filesystem::path file = journey.SaveFolder().parent_path() / L"a-file";
    std::ofstream(file) << "not a folder";
    const std::filesystem::path unwritable = file / L"saved";
    Quillmark::WriteRegistryString(Quillmark::Settings::kRecordPath.name, unwritable.wstring());
    ASSERT_TRUE(journey.Restart(SIZE{640, 480})) << journey.StartFailure();
    const ExpectedTip expected = TipExpected(journey.Program(), L"Image could not be saved");
    ASSERT_EQ("", expected.wrong);

    journey.Click(L"Snapshot with your drawing");
    const Screenshot clicked = TitleLabelOnceItShows(expected);
    journey.Keep(clicked, L"button-tip");
    EXPECT_GT(TipTextMatch(clicked, expected.drawn), 0.7)
        << "the top bar does not say that the snapshot of the button could not be saved";
    ASSERT_TRUE(TipGone(expected)) << "the tip stays on the top bar";

    const HWND dialog = OpenIntervalTimer(journey);
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    ASSERT_TRUE(SetSeries(journey, dialog, L"2", L"1", L"0 hours 0 minutes 2 seconds", L"0/1"));
    ASSERT_TRUE(ClickUntilItReads(journey, GetDlgItem(dialog, IDC_RUN), L"Pause")) << "the series did not start";
    const Screenshot shot = TitleLabelOnceItShows(expected);
    journey.Keep(shot, L"timer-tip");
    EXPECT_GT(TipTextMatch(shot, expected.drawn), 0.7)
        << "the top bar does not say that the timer's shot could not be saved";
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// The window closed 300 ms after a click of the snapshot button, as a person closes the program
// right after taking a picture, while the snapshot is still being taken and written: on the
// 1080p live picture, and on a board of 200 strokes, the program ends within a few seconds, every
// time, and cleanly. Two rounds on the live picture, where a close crashed the program on its way
// out in 14 of 20 rounds; twenty of each with QUILLMARK_LONG_SWEEPS set. How soon it ended is
// told; past a bound far beyond any normal end it fails, and past 5 s on an idle machine.
TEST(SnapshotThumbnailJourney, AWindowClosedRightAfterASnapshotClickEndsTheProgramEveryTime)
{
    const bool longSweeps = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr;
    const int rounds = longSweeps ? 20 : 2;
    constexpr DWORD kCloseAfterClick = 300;
    constexpr DWORD kIdleEnd = 5000;
    constexpr DWORD kEnd = 20000;
    constexpr int kBoardStrokes = 200;
    JourneySetup setup;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    Journey journey(setup);
    for (const bool board : {false, true}) {
        for (int round = 0; round < (board && !longSweeps ? 0 : rounds); ++round) {
            const std::string name = std::string(board ? "the board of 200 strokes" : "the 1080p live picture") +
                                     ", round " + std::to_string(round + 1);
            SCOPED_TRACE(name);
            ASSERT_TRUE(!journey.Program().Running() ? journey.Restart(SIZE{1920, 1080}) : journey.Started())
                << journey.StartFailure();
            if (board) {
                journey.Click(L"Freehand");
                const PicturePlace page = journey.ShowBoard();
                for (int stroke = 0; stroke < kBoardStrokes; ++stroke) {
                    const POINT at{page.X(static_cast<float>(page.width * (0.04 + 0.036 * (stroke % 25)))),
                                   page.Y(static_cast<float>(page.height * (0.05 + 0.1 * (stroke / 25))))};
                    journey.MoveTo(journey.OnCanvas(at), 1000);
                    journey.Drag({journey.OnCanvas(at), journey.OnCanvas(at.x + 30, at.y + 8)}, 5, 40);
                }
                Journey::Pause(1000);
            }
            const POINT button = Journey::MiddleOf(journey.Control(L"Snapshot with your drawing"));
            journey.MoveTo(button, 1000);
            MachineLoad load;
            const DWORD clicked = GetTickCount();
            journey.ClickAt(button);
            if (const long long early = kCloseAfterClick - Since(GetTickCount(), clicked); early > 0) {
                Sleep(static_cast<DWORD>(early));
            }
            const DWORD closed = GetTickCount();
            PostMessageW(journey.Main(), WM_CLOSE, 0, 0);
            const std::optional<DWORD> exitCode = journey.Program().WaitForExit(60000);
            const long long ended = Since(GetTickCount(), closed);
            load.Measure();
            std::cout << "[figures] " << name << ": a window closed " << Since(closed, clicked)
                      << " ms after a snapshot click, the program ended " << ended << " ms after the close; "
                      << load.Text() << std::endl;
            ASSERT_TRUE(exitCode.has_value()) << "the program did not end within a minute of the close";
            EXPECT_EQ(0u, *exitCode);
            EXPECT_LE(ended, kEnd) << "the program took " << ended << " ms to end";
            EXPECT_TRUE(!load.Idle() || ended <= kIdleEnd)
                << "the program took " << ended << " ms to end on an idle machine (" << load.Text() << ")";
        }
    }
}

TEST(SnapshotThumbnailJourney, ADeletedSaveFolderIsMadeAgainAndTheSnapshotSavedThere)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    std::error_code error;
    std::filesystem::remove_all(journey.SaveFolder(), error);
    ASSERT_FALSE(std::filesystem::exists(journey.SaveFolder()));
    const Screenshot picture = journey.TakeSnapshot();
    EXPECT_FALSE(picture.Empty()) << "no snapshot in the save folder made again";
    EXPECT_EQ(1u, journey.SavedFiles(L".jpg").size());
}

} // namespace QuillmarkTest

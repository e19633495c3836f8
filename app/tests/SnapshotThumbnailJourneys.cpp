// Snapshots as a person sees them: the copy that shows in the corner of the live picture for a
// moment, and what the top bar tells when the save folder cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <colordlg.h>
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

// The pen's ink with its red turned up in the colour chooser, which the journey turns up and down
// again in turn.
constexpr uint32_t kMagentaInk = 0xFF00FF;

// A line of the picture, in its pixels, from and to points given as shares of its width and height.
std::vector<POINT> LineOf(const PicturePlace& place, double x1, double y1, double x2, double y2)
{
    const auto at = [&](double x, double y) {
        return POINT{static_cast<LONG>(place.width * x), static_cast<LONG>(place.height * y)};
    };
    return {at(x1, y1), at(x2, y2)};
}

// Where a point of the picture shows in the pane.
POINT InPane(const PicturePlace& place, POINT picture)
{
    return POINT{place.X(static_cast<float>(picture.x)), place.Y(static_cast<float>(picture.y))};
}

// The points of the line every few pixels, its ends left out: a pen's round cap blurs them in the
// encoding.
std::vector<POINT> Along(const std::vector<POINT>& line)
{
    constexpr int kStep = 4;
    constexpr int kEnd = 8;
    std::vector<POINT> points;
    const double dx = line.back().x - line.front().x;
    const double dy = line.back().y - line.front().y;
    const double length = std::hypot(dx, dy);
    for (double d = kEnd; d <= length - kEnd; d += kStep) {
        points.push_back(POINT{static_cast<LONG>(std::lround(line.front().x + dx * d / length)),
                               static_cast<LONG>(std::lround(line.front().y + dy * d / length))});
    }
    return points;
}

// A page the user leaves: what a saved picture must show, and where it must show none of the pen's
// inks, against the picture saved before anything was drawn.
class LeftPage {
public:
    void Shown(const std::string& what, const std::vector<POINT>& line, uint32_t rgb) { m_shown.push_back({what, line, rgb}); }
    void Gone(const std::string& what, const std::vector<POINT>& line) { m_gone.push_back({what, line, 0}); }

    // What of it the picture does not show as it should; empty when it does.
    std::string WrongIn(const Quillmark::Testing::Screenshot& picture, const Quillmark::Testing::Screenshot& bare) const
    {
        std::string wrong;
        for (const Mark& mark : m_shown) {
            const std::vector<POINT> points = Along(mark.line);
            const auto shown = std::count_if(points.begin(), points.end(), [&](POINT at) {
                return CountPixels(picture, RECT{at.x - 1, at.y - 1, 3, 3}, [&](uint32_t rgb) {
                           return Quillmark::Testing::ColorNear(rgb, mark.rgb, 60);
                       }) >= 5;
            });
            if (shown * 10 < static_cast<long>(points.size()) * 9) {
                wrong += mark.what + " shows at " + std::to_string(shown) + " of " + std::to_string(points.size()) +
                         " points; ";
            }
        }
        for (const Mark& mark : m_gone) {
            const std::vector<POINT> points = Along(mark.line);
            const auto inked = std::count_if(points.begin(), points.end(), [&](POINT at) {
                const RECT around{at.x - 2, at.y - 2, 5, 5};
                const auto ink = [](uint32_t rgb) { return IsInk(rgb) || Quillmark::Testing::ColorNear(rgb, kMagentaInk, 60); };
                return CountPixels(bare, around, ink) == 0 && CountPixels(picture, around, ink) > 2;
            });
            if (inked > 0) {
                wrong += mark.what + " taken away shows at " + std::to_string(inked) + " of " +
                         std::to_string(points.size()) + " points; ";
            }
        }
        return wrong;
    }

private:
    struct Mark {
        std::string what;
        std::vector<POINT> line;
        uint32_t rgb;
    };
    std::vector<Mark> m_shown;
    std::vector<Mark> m_gone;
};

// The picture of the snapshot saved after the files there were, once it can be read; empty when
// none came within the time.
Quillmark::Testing::Screenshot NewSnapshot(const Journey& journey, const std::vector<std::filesystem::path>& before)
{
    Quillmark::Testing::Screenshot picture;
    Journey::WaitUntil(
        [&] {
            for (const std::filesystem::path& file : journey.SavedFiles(L".jpg")) {
                if (std::find(before.begin(), before.end(), file) == before.end()) {
                    picture = PictureOfFile(file);
                    return !picture.Empty();
                }
            }
            return false;
        },
        30000);
    return picture;
}

} // namespace

// With a person's mouse, on the live picture and on the board: strokes and a rectangle drawn, then
// Erase All, three undos, three redos, the ink's colour changed in the chooser while the rectangle
// is still selected, or a Cut of a new rectangle, and the snapshot button clicked 0, 30 and 60 ms
// after the click that did it (after the chooser closed): every saved picture shows the page the
// user left, the ink taken away gone and the ink brought back or recoloured there. The canvas
// queues what the window's thread asks of it while its presenter paints, and a snapshot that took
// the canvas before the queue reached it saved the strokes just taken away. Ten rounds for each
// gap, five on each canvas; three times as many with QUILLMARK_LONG_SWEEPS set.
TEST(SnapshotThumbnailJourney, ASnapshotClickedRightAfterAnActionHoldsThePageTheUserLeft)
{
    const int cycles = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr ? 3 : 1;
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    enum class Act { EraseAll, Undo, Redo, Colour, Cut };
    const struct {
        Act act;
        const char* name;
    } acts[] = {
        {Act::EraseAll, "Erase All"}, {Act::Undo, "three undos"}, {Act::Redo, "three redos"},
        {Act::Colour, "a colour for the selected rectangle"}, {Act::Cut, "a Cut of a new rectangle"},
    };
    const DWORD gaps[] = {0, 30, 60};
    uint32_t ink = kDefaultInk;
    std::wstring chosenTool;
    int rounds = 0;
    int wrongRounds = 0;
    std::string wrong;
    for (const bool board : {false, true}) {
        const PicturePlace place = board ? journey.ShowBoard() : journey.LivePicture();
        const Quillmark::Testing::Screenshot bare = journey.TakeSnapshot();
        ASSERT_FALSE(bare.Empty()) << "no snapshot of the bare canvas";
        // Found once for the mode: a look-up asks every tooltip of the program. The pointer goes to
        // each at once, as a quick hand takes it there.
        const std::vector<std::wstring> tips{L"Snapshot with your drawing", L"Freehand", L"Rectangle", L"Undo",
                                             L"Redo", L"Erase all/selection", L"Cut Out", L"Ink Color"};
        std::map<std::wstring, POINT> buttons;
        for (const auto& [tip, control] : journey.Controls(tips)) {
            ASSERT_NE(nullptr, control) << "no control with the tooltip of " << std::string(tip.begin(), tip.end());
            buttons[tip] = Journey::MiddleOf(control);
        }
        const POINT snapshot = buttons.at(L"Snapshot with your drawing");
        const auto click = [&](const wchar_t* tip) {
            journey.MoveTo(buttons.at(tip), 1000);
            journey.ClickAt(buttons.at(tip));
        };
        // A click on the tool chosen already would take it away.
        const auto choose = [&](const wchar_t* tool) {
            if (chosenTool != tool) {
                click(tool);
                chosenTool = tool;
            }
        };
        // Three strokes above two rectangles' places, left of the live picture's blue bar.
        const std::vector<std::vector<POINT>> strokes{LineOf(place, 0.08, 0.30, 0.45, 0.30),
                                                      LineOf(place, 0.08, 0.40, 0.45, 0.40),
                                                      LineOf(place, 0.08, 0.50, 0.45, 0.50)};
        const std::vector<POINT> kept = LineOf(place, 0.08, 0.62, 0.22, 0.85);
        const std::vector<POINT> cut = LineOf(place, 0.30, 0.62, 0.44, 0.85);
        // A rectangle's left edge, and a line through its fill.
        const auto edge = [&](const std::vector<POINT>& corners) {
            const LONG inset = (corners.back().y - corners.front().y) / 6;
            return std::vector<POINT>{{corners.front().x, corners.front().y + inset},
                                      {corners.front().x, corners.back().y - inset}};
        };
        const auto fill = [&](const std::vector<POINT>& corners) {
            const LONG middle = (corners.front().y + corners.back().y) / 2;
            const LONG inset = (corners.back().x - corners.front().x) / 4;
            return std::vector<POINT>{{corners.front().x + inset, middle}, {corners.back().x - inset, middle}};
        };
        const auto drag = [&](const std::vector<POINT>& line) {
            const POINT from = journey.OnCanvas(InPane(place, line.front()));
            journey.MoveTo(from, 1000);
            journey.Drag({from, journey.OnCanvas(InPane(place, line.back()))});
        };
        uint32_t strokesInk = ink;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            for (const DWORD gap : gaps) {
                for (const auto& step : acts) {
                    const std::vector<std::filesystem::path> before = journey.SavedFiles(L".jpg");
                    const auto tapThenSnapshot = [&](const wchar_t* tip) {
                        journey.MoveTo(buttons.at(tip), 1000);
                        journey.TapThenDrag(buttons.at(tip), gap, {snapshot}, 40);
                    };
                    LeftPage page;
                    switch (step.act) {
                    case Act::EraseAll:
                        choose(L"Freehand");
                        for (const std::vector<POINT>& line : strokes) {
                            drag(line);
                        }
                        tapThenSnapshot(L"Erase all/selection");
                        for (const std::vector<POINT>& line : strokes) {
                            page.Gone("a stroke", line);
                        }
                        page.Gone("the kept rectangle", edge(kept));
                        break;
                    case Act::Undo:
                        choose(L"Freehand");
                        for (const std::vector<POINT>& line : strokes) {
                            drag(line);
                        }
                        strokesInk = ink;
                        click(L"Undo");
                        click(L"Undo");
                        tapThenSnapshot(L"Undo");
                        for (const std::vector<POINT>& line : strokes) {
                            page.Gone("a stroke", line);
                        }
                        break;
                    case Act::Redo:
                        click(L"Redo");
                        click(L"Redo");
                        tapThenSnapshot(L"Redo");
                        for (const std::vector<POINT>& line : strokes) {
                            page.Shown("a stroke", line, strokesInk);
                        }
                        break;
                    case Act::Colour: {
                        choose(L"Rectangle");
                        drag(kept);
                        click(L"Ink Color");
                        const HWND chooser = journey.WaitForWindow(L"#32770");
                        ASSERT_NE(nullptr, chooser) << "no colour chooser showed";
                        const uint32_t chosen = ink == kDefaultInk ? kMagentaInk : kDefaultInk;
                        const HWND red = GetDlgItem(chooser, COLOR_RED);
                        journey.MoveTo(Journey::MiddleOf(red), 1000);
                        journey.Retype(red, chosen == kMagentaInk ? L"255" : L"0");
                        const POINT ok = Journey::MiddleOf(GetDlgItem(chooser, IDOK));
                        journey.MoveTo(ok, 1000);
                        journey.ClickAt(ok);
                        // The colour reaches the canvas as the chooser closes.
                        ASSERT_TRUE(Journey::WaitUntil([&] { return !IsWindow(chooser); }, 30000))
                            << "the chooser did not close";
                        Sleep(gap);
                        journey.TapAt(snapshot);
                        page.Shown("the selected rectangle in the colour chosen", edge(kept), chosen);
                        page.Shown("the selected rectangle's fill", fill(kept), kDefaultFill);
                        for (const std::vector<POINT>& line : strokes) {
                            page.Shown("a stroke", line, strokesInk);
                        }
                        ink = chosen;
                        break;
                    }
                    case Act::Cut: {
                        choose(L"Rectangle");
                        drag(cut);
                        // Cut Out is offered once the rectangle shows selected, as a person sees.
                        const POINT corner = InPane(place, cut.front());
                        const auto selected = [&](const Quillmark::Testing::Screenshot& shot) {
                            return CountPixels(shot, RECT{corner.x - 8, corner.y - 8, 17, 17}, IsMark) > 0;
                        };
                        EXPECT_TRUE(selected(journey.CanvasOnceIt(selected))) << "the new rectangle does not show selected";
                        tapThenSnapshot(L"Cut Out");
                        page.Gone("the rectangle cut", edge(cut));
                        page.Gone("the rectangle cut", fill(cut));
                        page.Shown("the rectangle kept", edge(kept), ink);
                        break;
                    }
                    }
                    const Quillmark::Testing::Screenshot picture = NewSnapshot(journey, before);
                    const std::string name = std::string(board ? "board" : "live picture") + ", " + step.name +
                                             ", the snapshot " + std::to_string(gap) + " ms after";
                    ++rounds;
                    const std::string seen = picture.Empty() ? "no snapshot saved" : page.WrongIn(picture, bare);
                    if (!seen.empty()) {
                        ++wrongRounds;
                        wrong += name + ": " + seen + "\n";
                        journey.Keep(journey.ScreenOf(journey.Main()), L"round-" + std::to_wstring(rounds) + L"-screen");
                        if (!picture.Empty()) {
                            journey.Keep(picture, L"round-" + std::to_wstring(rounds));
                        }
                    }
                }
            }
        }
    }
    std::cout << "[figures] snapshots right after an action: " << wrongRounds << " of " << rounds
              << " rounds saved another page than the one left" << std::endl;
    EXPECT_EQ("", wrong) << wrongRounds << " of " << rounds << " rounds";
}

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

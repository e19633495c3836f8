// Text typed on the drawing board with the text tool at its defaults.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

bool SamePixels(const Screenshot& a, const Screenshot& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

int Red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int BlueOf(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// The default ink is blue, whatever lies under it: the black page or the text box's veil.
bool Blue(uint32_t rgb)
{
    return BlueOf(rgb) > 90 && BlueOf(rgb) > Red(rgb) + 60 && BlueOf(rgb) > Green(rgb) + 60;
}

// The lines of blue text in the columns from left to right: top and bottom row of each run of
// rows holding blue, runs closer than 4 rows taken as one.
std::vector<std::pair<int, int>> TextLines(const Screenshot& pixels, int left, int right)
{
    std::vector<std::pair<int, int>> lines;
    int blank = 0;
    for (int y = 0; y < pixels.Height(); ++y) {
        bool inked = false;
        for (int x = std::max(0, left); x < std::min(right, pixels.Width()) && !inked; ++x) {
            inked = Blue(pixels.Pixel(x, y));
        }
        if (!inked) {
            ++blank;
            continue;
        }
        if (!lines.empty() && blank < 4) {
            lines.back().second = y;
        } else {
            lines.emplace_back(y, y);
        }
        blank = 0;
    }
    return lines;
}

std::string Describe(const std::vector<std::pair<int, int>>& lines)
{
    std::ostringstream text;
    for (const auto& [top, bottom] : lines) {
        text << "[" << top << ", " << bottom << "] ";
    }
    return text.str();
}

// Where the black page shows in the pane, between its grey sides: left and right column.
std::pair<int, int> PageColumns(const Screenshot& canvas)
{
    const int y = canvas.Height() / 2;
    int left = 0;
    while (left < canvas.Width() && !IsDark(canvas.Pixel(left, y))) {
        ++left;
    }
    int right = canvas.Width() - 1;
    while (right > left && !IsDark(canvas.Pixel(right, y))) {
        --right;
    }
    return {left, right + 1};
}

size_t LinesInLog(const std::filesystem::path& log, const std::string& text)
{
    std::ifstream file(log);
    size_t count = 0;
    for (std::string line; std::getline(file, line);) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The height of the first line of blue text in the columns at or below the row, once another
// tool has taken the text out of its box; 0 when none shows there.
int LineHeightBelow(Journey& journey, int left, int right, int row)
{
    const auto below = [&](const Screenshot& shot) {
        for (const auto& [top, bottom] : TextLines(shot, left, right)) {
            if (top >= row) {
                return bottom - top + 1;
            }
        }
        return 0;
    };
    journey.Click(L"Selection");
    return below(journey.CanvasOnceIt([&](const Screenshot& shot) { return below(shot) > 0; }, 30000));
}

// The frame and handles of the text box being edited.
bool Orange(uint32_t rgb)
{
    return Quillmark::Testing::ColorNear(rgb, 0xFFA500, 40);
}

// The canvas once it stays as it is for three seconds: a busy machine takes a while over every
// key, and a starved one has been seen to show nothing new for a second halfway through a word.
Screenshot CanvasOnceStill(Journey& journey)
{
    Screenshot shot = journey.Canvas();
    int stillSeconds = 0;
    for (const DWORD start = GetTickCount(); stillSeconds < 3 && GetTickCount() - start < 60000;) {
        Journey::Pause(1000);
        const Screenshot next = journey.Canvas();
        stillSeconds = SamePixels(next, shot) ? stillSeconds + 1 : 0;
        shot = next;
    }
    return shot;
}

// The columns, from the first to the last, that hold blue in the rows; -1, -1 when none do.
std::pair<int, int> BlueColumns(const Screenshot& shot, const RECT& rows)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.Width(); ++x) {
        for (LONG y = std::max(0L, rows.top); y < std::min<LONG>(rows.bottom, shot.Height()); ++y) {
            if (Blue(shot.Pixel(x, y))) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(TextToolJourney, TypedTextShowsWhollyInTheInkColourAtTheSizeItIsSaved)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.Click(L"Drawing mode");
    const Screenshot board = journey.CanvasOnceIt([](const Screenshot& shot) {
        return IsDark(shot.Pixel(shot.Width() / 2, shot.Height() / 2)) && !IsDark(shot.Pixel(2, shot.Height() / 2));
    });
    const auto [pageLeft, pageRight] = PageColumns(board);

    // A box of 300 x 80 at the defaults: 30-point text in the ink colour. The words do not fit
    // on one line of it.
    journey.Click(L"Text");
    journey.Drag({journey.OnCanvas(200, 120), journey.OnCanvas(500, 200)});
    journey.Type(L"Quillmark keeps every word");
    const Screenshot editing = CanvasOnceStill(journey);
    journey.Keep(editing, L"editing");
    const std::vector<std::pair<int, int>> edited = TextLines(editing, 200, 500);
    // Only the caret is dark in the box, left of where its right edge may be: the box ends where
    // the program last saw the pointer before the release, which on a busy machine can be a
    // step short of it.
    const RECT box{206, 126, 240, 68};
    EXPECT_LT(CountPixels(editing, box, IsDark), 200) << "dark text in the box while it is edited";

    // Another tool takes the text out of the box, which loses its frame.
    journey.Click(L"Selection");
    const RECT around{190, 110, 320, 300};
    const Screenshot committed =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return CountPixels(shot, around, Orange) == 0; }, 30000);
    journey.Keep(committed, L"committed");
    const std::vector<std::pair<int, int>> shown = TextLines(committed, 200, 500);

    journey.Click(L"Snapshot with your drawing");
    const Screenshot snapshot = journey.SavedPicture(L".jpg");
    ASSERT_FALSE(snapshot.Empty()) << "no snapshot in " << journey.SaveFolder();
    journey.Keep(snapshot, L"snapshot");
    // The snapshot at the size of the page on the screen.
    const float screenPerSnapshot = static_cast<float>(pageRight - pageLeft) / snapshot.Width();
    const int snapshotLeft = static_cast<int>((200 - pageLeft) / screenPerSnapshot);
    const int snapshotRight = static_cast<int>((500 - pageLeft) / screenPerSnapshot);
    const std::vector<std::pair<int, int>> saved = TextLines(snapshot, snapshotLeft, snapshotRight);

    // Every line typed shows, while editing and after, as many as the snapshot keeps, each as
    // high on the screen as in the snapshot at the screen's scale.
    ASSERT_GE(edited.size(), 2u) << Describe(edited);
    EXPECT_EQ(edited.size(), shown.size()) << "editing " << Describe(edited) << ", after " << Describe(shown);
    ASSERT_EQ(shown.size(), saved.size()) << "on screen " << Describe(shown) << ", saved " << Describe(saved)
                                          << " of " << screenPerSnapshot;
    for (size_t line = 0; line < shown.size(); ++line) {
        const float onScreen = static_cast<float>(shown[line].second - shown[line].first + 1);
        const float inSnapshot = (saved[line].second - saved[line].first + 1) * screenPerSnapshot;
        EXPECT_NEAR(onScreen, inSnapshot, std::max(3.0f, inSnapshot * 0.15f)) << "line " << line;
        const float editedHeight = static_cast<float>(edited[line].second - edited[line].first + 1);
        EXPECT_NEAR(onScreen, editedHeight, 3.0f) << "line " << line;
    }
    // The text's size is logged when its font is made, not at every change of its box.
    EXPECT_LE(LinesInLog(journey.LogFile(), "Text fontSize"), 4u);
}

// The system's font dialog, opened from the bar, sets the size of the text typed next: twice
// the points, twice as high on the board.
TEST(TextToolJourney, TheFontDialogsSizeIsTheSizeOfTheNextText)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.ShowBoard();

    journey.Click(L"Text");
    journey.Drag({journey.OnCanvas(150, 60), journey.OnCanvas(750, 200)});
    journey.Type(L"Hi");
    const int before = LineHeightBelow(journey, 150, 750, 0);
    ASSERT_GT(before, 10) << "the text at the default size does not show";

    journey.Click(L"Fonts");
    const HWND dialog = journey.DialogOnceItShows(L"Font");
    ASSERT_NE(nullptr, dialog) << "no font dialog";
    // The size box: its text chosen whole, as a click into it and Ctrl+A would, and typed over.
    const HWND size = GetDlgItem(dialog, 0x472);
    ASSERT_NE(nullptr, size) << "no size box in the font dialog";
    journey.ClickAt(Journey::MiddleOf(size));
    journey.Press('A', {VK_CONTROL});
    journey.Type(L"60");
    journey.Keep(journey.ScreenOf(dialog), L"font-dialog");
    journey.Press(VK_RETURN);
    EXPECT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
        << "the font dialog stays";

    journey.Click(L"Text");
    journey.Drag({journey.OnCanvas(150, 260), journey.OnCanvas(750, 480)});
    journey.Type(L"Hi");
    // Below the first box, only the new text.
    const int after = LineHeightBelow(journey, 150, 750, 240);
    journey.Keep(journey.Canvas(), L"sizes");
    EXPECT_NEAR(static_cast<float>(after), 2.0f * before, 0.25f * before)
        << "30 points showed " << before << " rows high, 60 points " << after;
}

// A click with the text tool, no drag, gives a box to type into: what is typed shows on the
// board while it is typed and after another tool takes it, and the snapshot keeps it.
TEST(TextToolJourney, AClickGivesABoxThatShowsWhatIsTyped)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    journey.ShowBoard();
    const Screenshot board = journey.Canvas();
    const auto [pageLeft, pageRight] = PageColumns(board);

    journey.Click(L"Text");
    const POINT click{200, 150};
    journey.ClickAt(journey.OnCanvas(click));
    journey.Type(L"Hello 123");
    const Screenshot editing = CanvasOnceStill(journey);
    journey.Keep(editing, L"editing");
    // One line of 30-point text right of the click and below it, nine characters wide, and no
    // blue anywhere else.
    const RECT line{click.x, click.y, click.x + 400, click.y + 70};
    const auto wrongText = [&](const Screenshot& shot) {
        std::string wrong;
        const std::vector<std::pair<int, int>> lines = TextLines(shot, line.left, line.right);
        if (lines.size() != 1 || lines[0].first < line.top || lines[0].second > line.bottom ||
            lines[0].second - lines[0].first < 15) {
            wrong += "lines " + Describe(lines) + "; ";
        }
        const auto [first, last] = BlueColumns(shot, RECT{0, 0, shot.Width(), shot.Height()});
        if (first < line.left || last > line.right || last - first < 120) {
            wrong += "blue from column " + std::to_string(first) + " to " + std::to_string(last) + "; ";
        }
        return wrong;
    };
    EXPECT_EQ("", wrongText(editing)) << "while typed";

    journey.Click(L"Selection");
    const Screenshot committed =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return CountPixels(shot, line, Orange) == 0; }, 5000);
    journey.Keep(committed, L"committed");
    EXPECT_EQ("", wrongText(committed)) << "after another tool took it";
    EXPECT_EQ(BlueColumns(editing, line), BlueColumns(committed, line)) << "the text moved";

    journey.Click(L"Snapshot with your drawing");
    const Screenshot snapshot = journey.SavedPicture(L".jpg");
    ASSERT_FALSE(snapshot.Empty()) << "no snapshot in " << journey.SaveFolder();
    journey.Keep(snapshot, L"snapshot");
    const float screenPerSnapshot = static_cast<float>(pageRight - pageLeft) / snapshot.Width();
    const auto [first, last] = BlueColumns(committed, line);
    const auto [savedFirst, savedLast] = BlueColumns(snapshot, RECT{0, 0, snapshot.Width(), snapshot.Height()});
    EXPECT_NEAR(first - pageLeft, savedFirst * screenPerSnapshot, 4.0f) << "where the text begins in the snapshot";
    EXPECT_NEAR(last - pageLeft, savedLast * screenPerSnapshot, 4.0f) << "where the text ends in the snapshot";
}

} // namespace QuillmarkTest

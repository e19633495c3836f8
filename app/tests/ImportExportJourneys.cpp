// A picture file brought onto the drawing board with the import button and the system's open
// dialog, and the board's drawing written to a file with the export button and the save dialog.
// A file that is no picture is told on the top bar.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/TopBarTip.h"

#include <dlgs.h>

namespace QuillmarkTest {

namespace fs = std::filesystem;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::Screenshot;

namespace {

// A picture of four coloured quarters, none of them the pen's colours.
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 160;
constexpr uint32_t kQuarters[2][2] = {{0xFF0000, 0x00C000}, {0xFFFF00, 0xFFFFFF}};

fs::path WriteQuarters(const fs::path& file)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            pixels.push_back(0xFF000000 | kQuarters[y * 2 / kPictureHeight][x * 2 / kPictureWidth]);
        }
    }
    EXPECT_EQ(S_OK,
              Quillmark::Testing::WritePngFile(file.wstring(), kPictureWidth, kPictureHeight, pixels.data(), false));
    return file;
}

// What of the quarters does not show with its middle at the point, at that many shown pixels
// per picture pixel: each quarter's colour about its own middle.
std::string WrongInQuarters(const Screenshot& shot, POINT middle, float scale)
{
    std::string wrong;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const POINT at{middle.x + static_cast<LONG>((column * 2 - 1) * kPictureWidth / 4 * scale),
                           middle.y + static_cast<LONG>((row * 2 - 1) * kPictureHeight / 4 * scale)};
            const uint32_t colour = kQuarters[row][column];
            if (!Covered(shot, at, 6, [&](uint32_t rgb) { return ColorNear(rgb, colour, 40); })) {
                wrong += "not " + Quillmark::Testing::ColorText(colour) + " at " + PointText(at) + "; ";
            }
        }
    }
    return wrong;
}

// Confirms the name in the file dialog's name box: a click in the box, then Enter.
void ConfirmName(Journey& journey, HWND dialog, const std::wstring& typed)
{
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, cmb13)));
    journey.Type(typed);
    journey.Press(VK_RETURN);
}

// Imports the picture with the import button and the system's open dialog; what went wrong,
// empty once the dialog took it.
std::string Import(Journey& journey, const fs::path& picture)
{
    journey.Click(L"Import an image file");
    const HWND open = journey.WaitForWindow(L"#32770");
    if (open == nullptr || GetDlgItem(open, cmb13) == nullptr) {
        return "no open dialog with a name box showed";
    }
    ConfirmName(journey, open, picture.wstring());
    return Journey::WaitUntil([&] { return !IsWindow(open); }, 30000) ? std::string() : "the open dialog did not close";
}

// The canvas once the quarters show with their middle at the point of the canvas, at that many
// shown pixels per picture pixel, within the time; kept as "imported".
Screenshot ImportedOnceShown(const Journey& journey, POINT middle, float scale)
{
    const Screenshot imported = journey.CanvasOnceIt(
        [&](const Screenshot& s) { return WrongInQuarters(s, middle, scale).empty(); }, 30000);
    journey.Keep(imported, L"imported");
    return imported;
}

// Exports with the export button under the name the save dialog proposes; the picture of the
// file it wrote into the exchange folder beside the imported one, empty when none came.
Screenshot Export(Journey& journey, const fs::path& imported)
{
    journey.Click(L"Export your drawing");
    const HWND save = journey.WaitForWindow(L"#32770");
    EXPECT_NE(nullptr, save) << "no save dialog showed";
    if (save == nullptr) {
        return Screenshot();
    }
    ConfirmName(journey, save, L"");
    EXPECT_TRUE(Journey::WaitUntil([&] { return !IsWindow(save); }, 30000)) << "the save dialog did not close";
    Screenshot exported;
    Journey::WaitUntil([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(journey.ExchangeFolder(), error)) {
            if (entry.path().extension() == L".png" && entry.path() != imported) {
                exported = PictureOfFile(entry.path());
            }
        }
        return !exported.Empty();
    });
    return exported;
}

// Exports as Export does, into the picture of the file, kept as "exported": of the page's size,
// 1920 x 1080, with the quarters in its middle. The journey stops where no picture came or its
// size is another.
void ExportThePage(Journey& journey, const fs::path& imported, Screenshot& exported)
{
    exported = Export(journey, imported);
    ASSERT_FALSE(exported.Empty()) << "no picture exported into " << journey.ExchangeFolder();
    journey.Keep(exported, L"exported");
    ASSERT_EQ(1920, exported.Width());
    ASSERT_EQ(1080, exported.Height());
    EXPECT_EQ("", WrongInQuarters(exported, POINT{960, 540}, 1.0f)) << "the picture in the export";
}

} // namespace

TEST(ImportExportJourney, AnImportedPictureShowsOnTheBoardAndTheExportKeepsItWithTheShapes)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const fs::path picture = WriteQuarters(journey.ExchangeFolder() / L"quarters.png");
    const PicturePlace page = journey.ShowBoard();
    const auto on = [&](float x, float y) { return POINT{page.X(x), page.Y(y)}; };

    ASSERT_EQ("", Import(journey, picture));

    // The picture at its own size on the 1920-pixel page, in the page's middle.
    const POINT middle = on(960, 540);
    const Screenshot shot = ImportedOnceShown(journey, middle, page.scale);
    EXPECT_EQ("", WrongInQuarters(shot, middle, page.scale)) << "the imported picture";
    for (const POINT beside : {on(960 - 150, 540), on(960 + 150, 540), on(960, 540 - 110), on(960, 540 + 110)}) {
        EXPECT_TRUE(Covered(shot, beside, 3, IsPage)) << "the picture reaches " << PointText(beside);
    }

    // A rectangle beside it; another tool lets go of the rectangle before the export.
    journey.Click(L"Rectangle");
    journey.Drag({journey.OnCanvas(on(200, 200)), journey.OnCanvas(on(600, 500))});
    journey.Click(L"Freehand");
    Screenshot exported;
    ASSERT_NO_FATAL_FAILURE(ExportThePage(journey, picture, exported));
    EXPECT_TRUE(Covered(exported, POINT{400, 350}, 6, IsFill)) << "the rectangle's inside in the export";
    for (const POINT edge : {POINT{200, 350}, POINT{600, 350}, POINT{400, 200}, POINT{400, 500}}) {
        EXPECT_TRUE(Covered(exported, edge, 4, IsInk)) << "the rectangle's frame in the export at " << PointText(edge);
    }
    for (const POINT empty : {POINT{960, 540 - 110}, POINT{1500, 900}, POINT{400, 700}}) {
        EXPECT_TRUE(Covered(exported, empty, 6, IsPage)) << "something at " << PointText(empty) << " in the export";
    }
}

// What is exported is what the board shows: a picture exported at once after its import, still
// selected with its handles, is in the file whole, and stays selected on the board.
TEST(ImportExportJourney, APictureExportedRightAfterItsImportIsInTheFile)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const fs::path picture = WriteQuarters(journey.ExchangeFolder() / L"quarters.png");
    const PicturePlace page = journey.ShowBoard();
    ASSERT_EQ("", Import(journey, picture));
    const POINT middle{page.X(960), page.Y(540)};
    const Screenshot imported = ImportedOnceShown(journey, middle, page.scale);
    ASSERT_EQ("", WrongInQuarters(imported, middle, page.scale)) << "the imported picture";

    Screenshot exported;
    ASSERT_NO_FATAL_FAILURE(ExportThePage(journey, picture, exported));
    // Whole, to its corners, without the handles the board shows around it, and nothing beside
    // it.
    for (const POINT corner : {POINT{845, 465}, POINT{1075, 465}, POINT{845, 615}, POINT{1075, 615}}) {
        EXPECT_FALSE(Covered(exported, corner, 3, IsPage)) << "the picture's corner at " << PointText(corner);
    }
    // Its edges may blend with the transparency around over a pixel.
    EXPECT_NEAR(kPictureWidth * kPictureHeight,
                CountPixels(exported, RECT{0, 0, 1920, 1080}, [](uint32_t rgb) { return !IsPage(rgb); }),
                2 * (kPictureWidth + kPictureHeight) + 4)
        << "the export holds more or less than the picture";

    // The picture is still selected on the board, its handles about it.
    const Screenshot after = journey.Canvas();
    journey.Keep(after, L"after");
    EXPECT_EQ("", WrongInQuarters(after, middle, page.scale)) << "the picture after the export";
    EXPECT_GT(CountPixels(after, RECT{page.X(960 - 140), page.Y(540 - 100), static_cast<LONG>(280 * page.scale),
                                      static_cast<LONG>(200 * page.scale)},
                          IsMark),
              0)
        << "the picture is no longer selected";
}

// A file of bytes that are no picture, named as one, is told when it is imported, and the board
// stays as it was; a picture imported next shows.
TEST(ImportExportJourney, AFileThatIsNoPictureIsToldAndChangesNothing)
{
    Journey journey(JourneySetup{StandInCamera::None});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const ExpectedTip told = TipExpected(journey.Program(), L"File could not be opened\nnoise.jpg");
    ASSERT_EQ("", told.wrong);
    const fs::path noise = journey.ExchangeFolder() / L"noise.jpg";
    {
        std::ofstream file(noise, std::ios::binary);
        for (int i = 0; i < 4096; ++i) {
            file.put(static_cast<char>((i * 7919 + 13) % 251));
        }
    }
    const PicturePlace page = journey.ShowBoard();
    // The page but for its edges, which blend with the grey around it (x, y, width, height).
    const RECT wholePage{page.X(0) + 2, page.Y(0) + 2, page.X(1920) - page.X(0) - 4, page.Y(1080) - page.Y(0) - 4};
    const int pagePixels = wholePage.right * wholePage.bottom;

    ASSERT_EQ("", Import(journey, noise));
    const Screenshot tip = TitleLabelOnceItShows(told);
    journey.Keep(tip, L"tip");
    EXPECT_GT(TipTextMatch(tip, told.drawn), 0.7) << "the top bar does not say that the file could not be opened";
    const Screenshot board = journey.Canvas();
    journey.Keep(board, L"board");
    EXPECT_EQ(pagePixels, CountPixels(board, wholePage, IsPage)) << "the board does not show its empty page";

    const fs::path picture = WriteQuarters(journey.ExchangeFolder() / L"quarters.png");
    ASSERT_EQ("", Import(journey, picture));
    const POINT middle{page.X(960), page.Y(540)};
    const Screenshot imported = ImportedOnceShown(journey, middle, page.scale);
    EXPECT_EQ("", WrongInQuarters(imported, middle, page.scale)) << "the picture imported next";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace QuillmarkTest

// The done and redo lists of a canvas, erasing, and the copies, duplicates and cut-outs of a
// selection, on a real window with the copies' files on disk.
#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "framework/PaintNow.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// The codes 0 to 3 of the notifications, with their values, in the order they came.
std::vector<std::pair<NotifyCode, LPARAM>> Availability(CanvasWindow& window)
{
    window.TakePosted();
    std::vector<std::pair<NotifyCode, LPARAM>> found;
    for (const Notification& notification : window.Notifications()) {
        if (notification.code <= NotifyCutAvailable) {
            found.emplace_back(notification.code, notification.value);
        }
    }
    return found;
}

class DrawDeviceEditTest : public DrawDevicePointerTest {
protected:
    void SetUp() override
    {
        DrawDevicePointerTest::SetUp();
        StopTheClock();
    }

    // A finished rectangle of one colour, outline and fill, from first to last in window units.
    void FinishedRectangle(D2D1_POINT_2F first, D2D1_POINT_2F last, uint32_t rgb)
    {
        Probe::SetPen(*m_canvas, 2.0f, Rgb(rgb));
        Probe::SetFill(*m_canvas, Rgb(rgb));
        ChooseTool(ShapeKindRectangle);
        Drag(first, last);
        ChooseTool(ShapeKindNone);
    }

    void Select(D2D1_POINT_2F first, D2D1_POINT_2F last)
    {
        ChooseTool(ShapeKindSelection);
        Drag(first, last);
    }

    std::vector<std::wstring> CopyFiles() const
    {
        std::vector<std::wstring> files;
        const std::filesystem::path folder = std::filesystem::path(m_folder.Path()) / L"QuillmarkSoftware";
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                files.push_back(entry.path().wstring());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Duplicates the selection; its one file must hold a fully transparent region this wide.
    void DuplicateExpectingOneTransparentCopy(UINT width)
    {
        ChooseTool(ShapeKindDuplicateImage);
        Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
        const std::vector<std::wstring> files = CopyFiles();
        ASSERT_EQ(1u, files.size());
        const DecodedImage image = DecodeImage(files[0]);
        ASSERT_EQ(width, image.width);
        for (const uint32_t pixel : image.pixels) {
            ASSERT_EQ(0u, pixel >> 24);
        }
    }

    Testing::TemporaryFolder m_folder;
    Testing::TemporaryFolderRedirect m_redirect{m_folder.Path()};
};

TEST_F(DrawDeviceEditTest, UndoAndRedoOfTheOnlyShapeReportAvailability)
{
    ChooseTool(ShapeKindFreehand);
    Drag({100, 100}, {200, 200});
    m_window->Forget();
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(1u, Probe::UndoneCount(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 1}, {NotifyUndoAvailable, 0}}), Availability(*m_window));
    ExpectColor(Shot(), 150, 150, 0x000000);

    m_window->Forget();
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 0}, {NotifyUndoAvailable, 1}}), Availability(*m_window));
    ExpectColor(Shot(), 150, 150, kLine);
}

TEST_F(DrawDeviceEditTest, UndoAndRedoOfEmptyListsFailAndLeaveTheCanvasFree)
{
    m_window->Forget();
    EXPECT_EQ(E_FAIL, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    EXPECT_EQ(E_FAIL, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    EXPECT_TRUE(Availability(*m_window).empty());
    // Another thread gets the canvas lock at once.
    auto composed = std::async(std::launch::async, [&] {
        int width = 0;
        int height = 0;
        return m_canvas->ComposeRecordingFrame(&width, &height) != nullptr;
    });
    ASSERT_EQ(std::future_status::ready, composed.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(composed.get());
}

TEST_F(DrawDeviceEditTest, UndoTakesBackTheNewestShapeEvenWhileItIsStillSelected)
{
    FinishedRectangle({100, 100}, {200, 200}, kRed);
    Probe::SetPen(*m_canvas, 2.0f, Rgb(kBlue));
    Probe::SetFill(*m_canvas, Rgb(kBlue));
    ChooseTool(ShapeKindRectangle);
    m_window->Forget();
    Drag({300, 100}, {400, 200});
    IImageOperation* newest = Probe::Current(*m_canvas);
    ASSERT_NE(nullptr, newest);
    ExpectColor(Shot(), 350, 150, kBlue);

    m_window->Forget();
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    ASSERT_EQ(1u, Probe::UndoneCount(*m_canvas));
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 1}, {NotifyCutAvailable, 0}, {NotifyCreateAvailable, 0}}),
              Availability(*m_window));
    Testing::Screenshot shot = Shot();
    ExpectColor(shot, 350, 150, 0x000000);
    ExpectColor(shot, 150, 150, kRed);

    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ExpectColor(Shot(), 150, 150, 0x000000);
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    ASSERT_EQ(2u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(newest, Probe::Done(*m_canvas, 1));
    shot = Shot();
    ExpectColor(shot, 150, 150, kRed);
    ExpectColor(shot, 350, 150, kBlue);
    // Back as a finished shape: no handles, and a press elsewhere does not put it on the list twice.
    ExpectColor(shot, 300, 100, kBlue);
    Press(500, 300);
    Release(500, 300);
    EXPECT_EQ(2u, Probe::DoneCount(*m_canvas));
}

TEST_F(DrawDeviceEditTest, UndoOfTheOnlyShapeIsOfferedWhileItIsStillSelected)
{
    ChooseTool(ShapeKindEllipse);
    m_window->Forget();
    Drag({100, 100}, {200, 200});
    ASSERT_EQ(0u, Probe::DoneCount(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    const Posted posted = Availability(*m_window);
    EXPECT_NE(posted.end(), std::find(posted.begin(), posted.end(), std::make_pair(NotifyUndoAvailable, LPARAM{1})));

    m_window->Forget();
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    const Posted undone = Availability(*m_window);
    EXPECT_NE(undone.end(), std::find(undone.begin(), undone.end(), std::make_pair(NotifyUndoAvailable, LPARAM{0})));
    EXPECT_EQ(E_FAIL, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
}

TEST_F(DrawDeviceEditTest, UndoPassesOverACurrentShapeThatChangesNothing)
{
    FinishedRectangle({100, 100}, {200, 200}, kRed);
    // A click with the rectangle tool draws nothing.
    ChooseTool(ShapeKindRectangle);
    Press(300, 100);
    Release(300, 100);
    IImageOperation* click = Probe::Current(*m_canvas);
    ASSERT_NE(nullptr, click);
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(click, Probe::Current(*m_canvas));
    ExpectColor(Shot(), 150, 150, 0x000000);

    // A selection frame only marks a region.
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    ChooseTool(ShapeKindSelection);
    Drag({90, 90}, {210, 210});
    IImageOperation* selection = Probe::Current(*m_canvas);
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(selection, Probe::Current(*m_canvas));
    ExpectColor(Shot(), 150, 150, 0x000000);
}

// What a person does in a history case.
enum class Act {
    // A red rectangle drawn and finished, from (100, 100) to (200, 200).
    FinishedRed,
    // A blue rectangle drawn from (300, 100) to (400, 200), still selected.
    SelectedBlue,
    // A blue line drawn through (350, 150), still selected.
    SelectedBlueLine,
    EraseAll,
    Undo,
    Redo,
    // A click with the rectangle tool, away from every shape: it draws nothing.
    Click,
    // A selection dragged around both rectangles, and one dragged below them.
    SelectAround,
    SelectBelow,
    // No tool chosen, which finishes the current shape.
    NoTool,
    // An import of a file that does not decode.
    FailedImport,
    Duplicate,
};

// One act and what the window shows after it: the red rectangle, the blue shape. An undo or a
// redo also has its result; where it matters, the number of shapes on the done list is given.
struct HistoryStep {
    Act act;
    bool red;
    bool blue;
    HRESULT result = S_OK;
    int done = -1;
};

struct HistoryCase {
    const char* name;
    std::vector<HistoryStep> steps;
};

void PrintTo(const HistoryCase& historyCase, std::ostream* out)
{
    *out << historyCase.name;
}

class DrawDeviceHistoryTest : public DrawDeviceEditTest, public testing::WithParamInterface<HistoryCase> {
protected:
    HRESULT Do(Act act)
    {
        switch (act) {
        case Act::FinishedRed:
            FinishedRectangle({100, 100}, {200, 200}, kRed);
            break;
        case Act::SelectedBlue:
        case Act::SelectedBlueLine:
            Probe::SetPen(*m_canvas, 10.0f, Rgb(kBlue));
            Probe::SetFill(*m_canvas, Rgb(kBlue));
            ChooseTool(act == Act::SelectedBlue ? ShapeKindRectangle : ShapeKindLine);
            Drag({300, act == Act::SelectedBlue ? 100.0f : 150.0f}, {400, act == Act::SelectedBlue ? 200.0f : 150.0f});
            break;
        case Act::EraseAll:
            return Probe::InTurn(*m_canvas, [&] { return m_canvas->EraseAll(); });
        case Act::Undo:
            return Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); });
        case Act::Redo:
            return Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); });
        case Act::Click:
            ChooseTool(ShapeKindRectangle);
            Press(520, 380);
            Release(520, 380);
            break;
        case Act::SelectAround:
            Select({90, 90}, {410, 210});
            break;
        case Act::SelectBelow:
            // With the selection tool still chosen: the press misses the selection before.
            Drag({90, 260}, {410, 380});
            break;
        case Act::NoTool:
            ChooseTool(ShapeKindNone);
            break;
        case Act::FailedImport: {
            const std::wstring path = m_folder.Path() + L"\\broken.png";
            std::ofstream(std::filesystem::path(path)) << "not a picture";
            ChooseTool(ShapeKindImportedImage);
            Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(path); });
            break;
        }
        case Act::Duplicate:
            ChooseTool(ShapeKindDuplicateImage);
            Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
            break;
        }
        return S_OK;
    }
};

TEST_P(DrawDeviceHistoryTest, TheWindowShowsWhatTheHistoryHolds)
{
    const std::vector<HistoryStep>& steps = GetParam().steps;
    for (size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step + 1);
        EXPECT_EQ(steps[step].result, Do(steps[step].act));
        if (steps[step].done >= 0) {
            EXPECT_EQ(static_cast<size_t>(steps[step].done), Probe::DoneCount(*m_canvas));
        }
        const Testing::Screenshot shot = Shot();
        ExpectColor(shot, 150, 150, steps[step].red ? kRed : 0x000000);
        ExpectColor(shot, 350, 150, steps[step].blue ? kBlue : 0x000000);
    }
}

const HistoryCase kHistoryCases[] = {
    {"EraseAllFinishesTheSelectedShapeFirstAndOneUndoBringsEveryShapeBack",
     {{Act::FinishedRed, true, false},
      {Act::SelectedBlue, true, true},
      {Act::EraseAll, false, false},
      {Act::Undo, true, true},
      {Act::Redo, false, false},
      {Act::Undo, true, true},
      {Act::Undo, true, false}}},
    {"AClickThatDrawsNothingAfterAnUndoKeepsWhatCanBeRedone",
     {{Act::FinishedRed, true, false}, {Act::Undo, false, false}, {Act::Click, false, false}, {Act::Redo, true, false}}},
    {"ASelectionDragAfterAnUndoKeepsWhatCanBeRedone",
     {{Act::FinishedRed, true, false},
      {Act::SelectedBlue, true, true},
      {Act::Undo, true, false},
      {Act::SelectAround, true, false},
      {Act::NoTool, true, false},
      {Act::Redo, true, true}}},
    {"ASelectionFrameIsNoStepOfTheHistory",
     {{Act::FinishedRed, true, false},
      {Act::SelectAround, true, false},
      {Act::SelectBelow, true, false},
      {Act::NoTool, true, false},
      {Act::Undo, false, false},
      {Act::Undo, false, false, E_FAIL},
      {Act::Redo, true, false},
      {Act::Redo, true, false, E_FAIL}}},
    {"AFailedImportLeavesTheDrawingAndTheSelectedShapeAsTheyWere",
     {{Act::SelectedBlue, false, true, S_OK, 0},
      {Act::FailedImport, false, true, S_OK, 0},
      {Act::Undo, false, false},
      {Act::Click, false, false},
      {Act::Redo, false, true},
      {Act::Undo, false, false},
      {Act::Undo, false, false, E_FAIL}}},
    {"UndoAndRedoOfTheCurrentShapeLeaveNoShapeCurrent",
     {{Act::SelectedBlueLine, false, true},
      // A line is no frame to duplicate: it is done, and stays current.
      {Act::Duplicate, false, true},
      {Act::Undo, false, false},
      {Act::Click, false, false},
      {Act::Redo, false, true},
      {Act::Click, false, true},
      {Act::Undo, false, false}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DrawDeviceHistoryTest, testing::ValuesIn(kHistoryCases),
                         [](const testing::TestParamInfo<HistoryCase>& info) { return info.param.name; });

// A page of translucent strokes of several colours, each crossing many of the others, so that a
// shape drawn twice, left out or drawn out of order shows.
class DrawDeviceFullPageTest : public DrawDeviceEditTest {
protected:
    static constexpr int kStrokes = 40;

    void DrawPage()
    {
        DrawStrokes(0, kStrokes);
        ASSERT_EQ(static_cast<size_t>(kStrokes), Probe::DoneCount(*m_canvas));
    }

    // The page's strokes from the first up to the last, the last left out.
    void DrawStrokes(int first, int last)
    {
        ChooseTool(ShapeKindFreehand);
        constexpr uint32_t kColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
        for (int stroke = first; stroke < last; ++stroke) {
            Probe::SetPen(*m_canvas, 6.0f, D2D1::ColorF(kColors[stroke % 5], 0.5f));
            const float y = 80.0f + static_cast<float>((stroke * 37) % 320);
            Press(40.0f + static_cast<float>(stroke % 7) * 10.0f, y);
            for (int corner = 1; corner <= 5; ++corner) {
                Move(40.0f + static_cast<float>(corner) * 110.0f, corner % 2 == 1 ? 400.0f - y * 0.5f : y);
            }
            Release(600.0f, y);
        }
    }

    void Settle()
    {
        Testing::PumpMessagesUntil([&] { return !Probe::RedrawPending(*m_canvas); }, 30000);
    }

    // The window as it shows now, and as it shows once its layer is drawn anew from the shapes.
    void ExpectShownAsDrawnAnew(const char* after)
    {
        const Testing::Screenshot shown = Shot();
        Probe::DrawLayerAnew(*m_canvas);
        const Testing::Screenshot anew = Shot();
        ASSERT_EQ(anew.Width(), shown.Width());
        int differing = 0;
        std::string first;
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x) {
                if (shown.Pixel(x, y) != anew.Pixel(x, y) && ++differing == 1) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                            Testing::ColorText(shown.Pixel(x, y)) + " for " + Testing::ColorText(anew.Pixel(x, y));
                }
            }
        }
        EXPECT_EQ(0, differing) << "after " << after << ", the first at " << first;
    }
};

TEST_F(DrawDeviceFullPageTest, UndoRedoAndEraseAllShowThePageAsDrawnAnew)
{
    DrawPage();
    // Each act of a step is shown before the next, or all of them at once.
    const struct {
        const char* name;
        HRESULT (DrawDevice::*act)();
        int times;
        bool shownEach;
    } steps[] = {
        {"an undo", &DrawDevice::Undo, 1, true},
        {"a redo", &DrawDevice::Redo, 1, true},
        {"five undos at once", &DrawDevice::Undo, 5, false},
        {"Erase All", &DrawDevice::EraseAll, 1, true},
        {"the undo of Erase All", &DrawDevice::Undo, 1, true},
        {"twenty undos one by one", &DrawDevice::Undo, 20, true},
        {"twenty redos at once", &DrawDevice::Redo, 20, false},
        {"fifteen undos at once", &DrawDevice::Undo, 15, false},
    };
    for (const auto& step : steps) {
        for (int time = 0; time < step.times; ++time) {
            ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return (m_canvas.get()->*step.act)(); })) << step.name;
            if (step.shownEach) {
                Testing::PumpMessagesUntil([&] { return !Probe::RedrawPending(*m_canvas); }, 30000);
            }
        }
        ExpectShownAsDrawnAnew(step.name);
    }
}

TEST_F(DrawDeviceFullPageTest, AnUndoOnAFullPageIsDrawnByThePresenterWithoutDrawingThePageAgain)
{
    DrawPage();
    // The first stroke's colour changed behind the canvas's back shows only where the page is
    // drawn again.
    Probe::DrawLayerAnew(*m_canvas);
    const Testing::Screenshot before = Shot();
    ShapeOf(Probe::Done(*m_canvas, 0))->SetLineColor(D2D1::ColorF(0xFFFFFF, 1.0f));
    {
        // Held, the canvas cannot be drawn by the presenter meanwhile.
        CriticalSectionLock held(Probe::CanvasLock(*m_canvas));
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
        EXPECT_TRUE(Probe::RedrawPending(*m_canvas)) << "the window's thread drew the undo";
    }
    const Testing::Screenshot undone = Shot();
    int whitened = 0;
    int changed = 0;
    for (int y = 0; y < undone.Height(); ++y) {
        for (int x = 0; x < undone.Width(); ++x) {
            whitened += undone.Pixel(x, y) != before.Pixel(x, y) && Testing::ColorNear(0xFFFFFF, undone.Pixel(x, y), 60);
            changed += undone.Pixel(x, y) != before.Pixel(x, y);
        }
    }
    EXPECT_GT(changed, 0) << "the undone stroke still shows";
    EXPECT_EQ(0, whitened) << "the undo drew the first stroke again";
}

TEST_F(DrawDeviceFullPageTest, APageUndoneFarAndDrawnOnAgainKeepsOnePictureOfItsEarlierStrokes)
{
    DrawPage();
    Settle();
    // Held here too, so that a surface let go of cannot hand its address to a new one.
    std::vector<ComPtr<ID2D1BitmapRenderTarget>> bases;
    const auto note = [&] {
        ID2D1BitmapRenderTarget* base = Probe::BaseSurface(*m_canvas);
        const auto same = [&](const ComPtr<ID2D1BitmapRenderTarget>& noted) { return noted.Get() == base; };
        if (base != nullptr && std::none_of(bases.begin(), bases.end(), same)) {
            bases.emplace_back(base);
        }
    };
    note();
    ASSERT_EQ(1u, bases.size()) << "a page of " << kStrokes << " strokes has a picture to undo from";
    constexpr int kCycles = 3;
    constexpr int kUndone = 30;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (int undo = 0; undo < kUndone; ++undo) {
            ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
        }
        Settle();
        note();
        DrawStrokes(kStrokes - kUndone, kStrokes);
        Settle();
        note();
    }
    // Each picture made anew stays held by the strokes drawn on it, a layer's size each time.
    EXPECT_EQ(1u, bases.size()) << "pictures of the earlier strokes made over " << kCycles << " rounds";

    // The picture drawn on again shows what an undo starts from, and one that shows none is not
    // drawn from.
    for (int undo = 0; undo < 5; ++undo) {
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
        Settle();
    }
    ExpectShownAsDrawnAnew("five undos on the picture drawn again");
    for (int undo = 0; undo < kUndone; ++undo) {
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    }
    ExpectShownAsDrawnAnew("undos past the picture");
    DrawStrokes(kStrokes - kUndone - 5, kStrokes);
    ExpectShownAsDrawnAnew("the page drawn again after them");
}

// A page of 200 translucent lines undone far past the pictures the layer keeps: the presenter draws
// the page's picture anew a step of a few shapes at a time, letting go of the canvas between steps,
// so that a call of the window's thread that waits its turn for the canvas (a copy handed back, a
// clear of the source before a file's open) waits for no more than a step; undos and redos that come
// between the steps change what the picture is drawn towards, and the window ends up showing the
// page as drawn anew.
TEST_F(DrawDeviceFullPageTest, APageDrawnAnewAfterUndosPastItsPicturesIsDrawnAFewShapesAStep)
{
    constexpr int kPage = 200;
    for (int line = 0; line < kPage; ++line) {
        const float y = 20.0f + static_cast<float>((line * 53) % 680);
        const ComPtr<IImageOperation> shape = MakeShape(ShapeKindLine, D2D1::Point2F(20.0f, y),
                                                        D2D1::Point2F(1260.0f, 700.0f - y), 0, 0, 3.0f);
        ShapeOf(shape.Get())->SetLineColor(D2D1::ColorF(kPalette[line % 16], 0.5f));
        Probe::AddDone(*m_canvas, shape.Get());
    }
    Probe::DrawLayerAnew(*m_canvas);
    Settle();
    const auto finishedShown = [&] {
        return Probe::InTurn(*m_canvas, [&] { return Probe::FinishedShapesShown(*m_canvas); });
    };
    ASSERT_EQ(static_cast<size_t>(kPage), finishedShown());

    // Held, the canvas cannot be drawn by the presenter between the undos.
    const auto undo = [&](int times) {
        CriticalSectionLock held(Probe::CanvasLock(*m_canvas));
        for (int time = 0; time < times; ++time) {
            ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
        }
    };
    undo(40);
    // Each time the window's thread has its turn, how many shapes the presenter drew onto the
    // picture since the last: what it drew since it began again, when the picture shows fewer.
    size_t shown = kPage;
    size_t most = 0;
    int turns = 0;
    while (Probe::RedrawPending(*m_canvas) && turns < 10000) {
        const size_t now = finishedShown();
        most = std::max(most, now >= shown ? now - shown : now);
        shown = now;
        if (++turns == 3) {
            undo(10);
            for (int redo = 0; redo < 5; ++redo) {
                ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
            }
        }
    }
    EXPECT_LE(most, static_cast<size_t>(kPage / 4))
        << "the window's thread waited for the presenter to draw " << most << " shapes of the page at once";
    ExpectShownAsDrawnAnew("undos past the pictures kept, and undos and redos while the page was drawn anew");
}

// The processor time of some work, in milliseconds: the whole process's, and that of the threads
// of the system's drawing library that Windows does not list (ProcessorTime), which fill in the
// pixels the device was asked for. The threads Windows lists (the presenter, the device's command
// thread) also hold the waits for the device and for the next command, which under Wine spin: on a
// busy machine they grow with the time a step waits for a processor, and at a load of 35 to 45 a
// step's whole time came out at more than one and a half paints'.
struct Work {
    double process = 0.0;
    double device = 0.0;
};

Work Between(const ProcessorTime& before, const ProcessorTime& after)
{
    const double process = after.process - before.process;
    return Work{process, process - (after.threads - before.threads)};
}

// Under Wine a thread's processor time counts in whole ticks of 10 ms: the device's time between two
// readings, the process's less each listed thread's, may come out a tick off on each of the
// threads that take part in a paint (the window's, the presenter's and the device's command thread).
constexpr double kReadingSlack = 3 * 10.0;

// The board's page of 1920 x 1080 drawing pixels with 600 strokes, 18 undos at once past the
// pictures of it the layer keeps, so that the page's picture is drawn anew a step at a time; then,
// as the last shapes of it are drawn, a bar's paint (which waits its turn behind the paint step
// under way) and a stroke. No step of the presenter does more work than a paint of the window with
// its layer rendered, and the bar's paint waits for no more than that: under Wine the device draws
// only once something waits for it, and the paint after the steps drew all of them, holding the
// canvas, and the bar behind it, for seconds. A thread of the test takes the presenter's steps in
// its place. Work is the processor time of the threads that fill in the device's pixels, those of
// the system's drawing library that Windows does not list (Work), measured around each step
// and around paints of the window before and after the steps.
TEST_F(DrawDeviceFullPageTest, AfterUndosPastThePicturesOfAFullPageNoPaintStepWorksLongerThanAPaintOfTheWindow)
{
    OpenCanvas(1280, 720);
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1920, 1080));
    const float scale = Probe::Scale(*m_canvas);
    constexpr int kPage = 600;
    constexpr int kUndos = 18;
    // Zig-zags of seven points 90 units wide and a wide pen, as a quick hand's strokes fill a page.
    for (int stroke = 0; stroke < kPage; ++stroke) {
        const float x = 30.0f + 48.0f * static_cast<float>(stroke % 25);
        const float y = 30.0f + 26.0f * static_cast<float>(stroke / 25);
        const ComPtr<IImageOperation> shape =
            MakeShape(ShapeKindFreehand, D2D1::Point2F(x * scale, y * scale),
                      D2D1::Point2F((x + 15.0f) * scale, (y + 24.0f) * scale), kBlue, 0, 30.0f);
        for (int corner = 2; corner <= 6; ++corner) {
            ShapeOf(shape.Get())->AddPoint(Probe::AnnotationTarget(*m_canvas),
                                           D2D1::Point2F((x + 15.0f * static_cast<float>(corner)) * scale,
                                                         (y + (corner % 2 == 0 ? 0.0f : 24.0f)) * scale));
        }
        Probe::AddDone(*m_canvas, shape.Get());
    }
    Probe::DrawLayerAnew(*m_canvas);
    Settle();
    ChooseTool(ShapeKindFreehand);

    // Paints of the window, its layer rendered from the page's picture: the work until the device
    // has drawn each, three before the steps and three after, as the machine's load may change.
    std::vector<Work> paints;
    const auto paintThrice = [&] {
        for (int time = 0; time < 3; ++time) {
            const ProcessorTime before = ProcessorTimeNow();
            Probe::InTurn(*m_canvas, [&] { return m_canvas->Redraw(); });
            Probe::WaitUntilDrawn(*m_canvas);
            paints.push_back(Between(before, ProcessorTimeNow()));
        }
    };
    paintThrice();

    // A bar: a window of the thread, painted as the bars are after a click.
    static ProcessorTime painted;
    static bool barPainted = false;
    const TestWindow bar(60, 60, [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_PAINT) {
            painted = ProcessorTimeNow();
            barPainted = true;
            ValidateRect(window, nullptr);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }, L"QuillmarkCanvasTestBar");

    // The presenter's steps taken on a thread of the test, in the presenter's place, each one's
    // work told.
    std::mutex stepsLock;
    std::vector<Work> steps;
    std::atomic<bool> stop{false};
    std::promise<void> placeTaken;
    std::thread presenter([&] {
        Probe::TakeThePresentersPlace(*m_canvas);
        placeTaken.set_value();
        while (!stop) {
            const ProcessorTime before = ProcessorTimeNow();
            const std::chrono::steady_clock::duration rest = Probe::PresenterStep(*m_canvas);
            const Work work = Between(before, ProcessorTimeNow());
            {
                const std::lock_guard<std::mutex> lock(stepsLock);
                steps.push_back(work);
            }
            std::this_thread::sleep_for(std::max(rest, std::chrono::steady_clock::duration(std::chrono::milliseconds(1))));
        }
    });
    // Stopped however the test ends.
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable()) {
                stop = true;
                thread.join();
            }
        }
    } joined{stop, presenter};
    placeTaken.get_future().wait();
    {
        // Held, the canvas cannot be drawn between the undos.
        CriticalSectionLock held(Probe::CanvasLock(*m_canvas));
        for (int undo = 0; undo < kUndos; ++undo) {
            EXPECT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
        }
    }
    const size_t settled = kPage - kUndos;
    // Once the page's picture lacks no more than a step's shapes (24), the presenter's next step
    // draws the last of them: the bar's paint comes while it is under way.
    constexpr size_t kShapesAStep = 24;
    Testing::PumpMessagesUntil(
        [&] {
            return Probe::InTurn(*m_canvas, [&] { return Probe::FinishedShapesShown(*m_canvas); }) + kShapesAStep >=
                   settled;
        },
        60000);
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(1)) {
        const std::unique_lock<std::recursive_mutex> free(GraphicsApiHelpers::DrawingLock(), std::try_to_lock);
        if (!free.owns_lock()) {
            break;
        }
    }
    barPainted = false;
    const ProcessorTime asked = ProcessorTimeNow();
    GraphicsApiHelpers::PaintNow(bar.Handle(), {});
    EXPECT_TRUE(barPainted) << "the bar was not painted at once";
    const Work barWaited = Between(asked, painted);
    // A stroke, which waits in the canvas's queue for the steps.
    m_canvas->OnLeftButtonDown(600.0f, 660.0f);
    for (int move = 1; move <= 4; ++move) {
        m_canvas->OnMouseMove(600.0f + 40.0f * static_cast<float>(move), 660.0f);
    }
    m_canvas->OnLeftButtonUp(760.0f, 660.0f);
    Testing::PumpMessagesUntil([&] { return !Probe::InputWaiting(*m_canvas) && !Probe::RedrawPending(*m_canvas); },
                               60000);
    stop = true;
    presenter.join();
    Probe::GiveThePresenterItsPlaceBack(*m_canvas);
    ASSERT_FALSE(Probe::RedrawPending(*m_canvas)) << "the page was not drawn to its end";
    paintThrice();
    const auto median = [](std::vector<Work> works, double Work::*of) {
        std::sort(works.begin(), works.end(), [&](const Work& a, const Work& b) { return a.*of < b.*of; });
        return works[works.size() / 2].*of;
    };
    const double paint = median(paints, &Work::device);
    const auto longest = std::max_element(steps.begin(), steps.end(),
                                          [](const Work& a, const Work& b) { return a.device < b.device; });
    ASSERT_NE(steps.end(), longest);
    const auto told = [](const std::vector<Work>& works) {
        std::string text;
        for (const Work& work : works) {
            if (work.process > 0.0) {
                text += std::to_string(static_cast<int>(work.device)) + "/" +
                        std::to_string(static_cast<int>(work.process)) + " ";
            }
        }
        return text;
    };
    std::cout << "[figures] ms of processor time, the device's threads' / the whole process's: paints of the "
              << "window with its layer " << told(paints) << "; the presenter's steps after " << kUndos
              << " undos on " << kPage << " strokes " << told(steps) << "; the bar's paint waited "
              << told({barWaited}) << std::endl;
    // The last steps render the layer whole and paint the window with the stroke, each a paint of
    // the window, which the machine's load makes to cost now a little more, now a little less.
    EXPECT_LE(longest->device, 1.5 * paint + kReadingSlack)
        << "a paint step did more work than a paint of the window: " << longest->device << " ms against " << paint;
    EXPECT_LE(barWaited.device, paint + kReadingSlack)
        << "the bar's paint waited longer than a paint of the window: " << barWaited.device << " ms against "
        << paint;
    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_EQ(settled + 1, Probe::DoneCount(*m_canvas)) << "the stroke did not reach the canvas";
}

class DrawDeviceEraseTest : public DrawDeviceEditTest {
protected:
    void SetUp() override
    {
        DrawDeviceEditTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(1280, 720));
        ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(1280, 720, 0x808080), 1280));
    }

    // The composed recording frame's pixel at a window point, as 0xRRGGBB.
    uint32_t Recorded(float x, float y)
    {
        int width = 0;
        int height = 0;
        const auto* frame = reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&width, &height));
        const D2D1_POINT_2F at = InDrawing(x, y);
        return frame[static_cast<int>(at.y) * width + static_cast<int>(at.x)] & 0xFFFFFF;
    }
};

TEST_F(DrawDeviceEraseTest, EraseAllClearsTheAnnotationsAndUndoBringsThemBack)
{
    FinishedRectangle({100, 100}, {200, 200}, kRed);
    FinishedRectangle({300, 100}, {400, 200}, kBlue);
    ExpectNear(kRed, Recorded(150, 150), 4, "before");
    ExpectNear(kBlue, Recorded(350, 150), 4, "before");
    m_window->Forget();
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->EraseAll(); }));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyUndoAvailable, 1}, {NotifyRedoAvailable, 0}}), Availability(*m_window));
    ExpectNear(0x808080, Recorded(150, 150), 4, "erased");
    ExpectNear(0x808080, Recorded(350, 150), 4, "erased");
    ExpectColor(Shot(), 150, 150, 0x808080);
    // A shape drawn after the erasing shows.
    FinishedRectangle({120, 120}, {140, 140}, kBlue);
    ExpectNear(kBlue, Recorded(130, 130), 4, "after");

    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ExpectNear(kRed, Recorded(150, 150), 4, "undone");
    ExpectNear(kBlue, Recorded(350, 150), 4, "undone");
}

TEST_F(DrawDeviceEraseTest, EraseAllWithASelectionShownClearsOnlyTheRegion)
{
    FinishedRectangle({100, 100}, {300, 200}, kRed);
    Select({90, 90}, {200, 210});
    IImageOperation* selection = Probe::Current(*m_canvas);
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->EraseAll(); }));
    EXPECT_EQ(selection, Probe::Current(*m_canvas));
    ExpectNear(0x808080, Recorded(150, 150), 4, "inside the selection");
    ExpectNear(kRed, Recorded(250, 150), 4, "outside it");
}

TEST_F(DrawDeviceEraseTest, ALineBothDoneAndCurrentIsDrawnOnceInEveryPicture)
{
    // Half-opaque blue over the grey frame; drawn twice it would show 0x2020DF.
    constexpr uint32_t kOnce = 0x4040C0;
    Probe::SetPen(*m_canvas, 10.0f, D2D1::ColorF(kBlue, 0.5f));
    ChooseTool(ShapeKindLine);
    Drag({300, 150}, {400, 150});
    // A line is no frame to duplicate: the tool's switch puts it on the done list, and it stays
    // current.
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    ASSERT_EQ(Probe::Done(*m_canvas, 0), Probe::Current(*m_canvas));

    ExpectColor(Shot(), 350, 150, kOnce);
    ExpectNear(kOnce, Recorded(350, 150), 4, "the recording frame");
}

TEST_F(DrawDeviceEditTest, EraseAllWithoutALayerDoesNothing)
{
    DrawDevice bare;
    EXPECT_EQ(S_OK, bare.EraseAll());
    EXPECT_EQ(0u, Probe::DoneCount(bare));
}

TEST_F(DrawDeviceEditTest, SelectionCopyHoldsTheAnnotationsAloneAndDuplicateFloatsItAside)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(1280, 720, 0x00FF00), 1280));
    FinishedRectangle({100, 100}, {150, 150}, kRed);
    Select({100, 100}, {200, 200});
    ChooseTool(ShapeKindDuplicateImage);
    m_window->Forget();
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });

    // The copy lies 20 units, 40 drawing pixels, right of and below the selection.
    IImageOperation* copy = Probe::Current(*m_canvas);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(copy));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(copy);
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(InDrawing(100, 100).x + 40.0f, points[0].x);
    EXPECT_FLOAT_EQ(InDrawing(100, 100).y + 40.0f, points[0].y);
    EXPECT_FLOAT_EQ(InDrawing(200, 200).x + 40.0f, points[1].x);
    EXPECT_FLOAT_EQ(InDrawing(200, 200).y + 40.0f, points[1].y);
    EXPECT_EQ(ShapeKindSelection, Probe::Tool(*m_canvas));
    EXPECT_EQ(2, Probe::EditState(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 0}, {NotifyUndoAvailable, 1}}), Availability(*m_window));

    // The file holds the red corner on transparency: annotations only, never the green frame.
    const std::vector<std::wstring> files = CopyFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(L"2024-03-05-070809.png", std::filesystem::path(files[0]).filename().wstring());
    const DecodedImage image = DecodeImage(files[0]);
    ASSERT_EQ(200u, image.width);
    ASSERT_EQ(200u, image.height);
    EXPECT_EQ(0xFFFF0000u, image.At(50, 50));
    EXPECT_EQ(0u, image.At(150, 150) >> 24);

    const Testing::Screenshot shot = Shot(L"canvas_duplicate.png");
    ExpectColor(shot, 125, 125, kRed);
    ExpectColor(shot, 145, 145, kRed);
    ExpectColor(shot, 165, 165, kRed);
    ExpectColor(shot, 190, 190, 0x00FF00);
}

TEST_F(DrawDeviceEditTest, SelectionOverAnEmptyDrawingCopiesNothing)
{
    // An earlier selection's region must not come back once its shapes are undone.
    FinishedRectangle({100, 100}, {150, 150}, kRed);
    Select({100, 100}, {150, 150});
    ChooseTool(ShapeKindNone);
    while (SUCCEEDED(Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }))) {
    }
    Select({100, 100}, {150, 150});
    DuplicateExpectingOneTransparentCopy(100);
    ExpectColor(Shot(), 145, 145, 0x000000);
}

TEST_F(DrawDeviceEditTest, SelectionMovedPartlyOffTheLayerCopiesAnEmptyRegion)
{
    FinishedRectangle({20, 100}, {150, 150}, kRed);
    Select({100, 100}, {150, 150});
    // Grabbed inside and pulled to the band's left edge: the selection's left side ends up
    // left of the layer.
    Press(140, 140);
    Move(60, 135);
    Move(10, 130);
    Release(10, 130);
    const std::vector<D2D1_POINT_2F> moved = ShapePoints(Probe::Current(*m_canvas));
    ASSERT_FALSE(moved.empty());
    const auto leftmost = std::min_element(moved.begin(), moved.end(), [](D2D1_POINT_2F a, D2D1_POINT_2F b) {
        return a.x < b.x;
    });
    ASSERT_LT(leftmost->x, 0.0f);

    DuplicateExpectingOneTransparentCopy(100);
    EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(Probe::Current(*m_canvas)));
}

TEST_F(DrawDeviceEditTest, SelectionToolSelectsAgainAfterActivationDroppedAFloatingCopy)
{
    FinishedRectangle({100, 100}, {150, 150}, kRed);
    Select({100, 100}, {150, 150});
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ASSERT_EQ(2, Probe::EditState(*m_canvas));
    ASSERT_EQ(ShapeKindSelection, Probe::Tool(*m_canvas));
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    // The activation comes in the pointer's queue while the presenter draws the copy.
    m_canvas->SetActive(true, &black, false);
    Probe::TakeWaitingInput(*m_canvas);
    ASSERT_EQ(nullptr, Probe::Current(*m_canvas));

    // The selection tool that the copy gave back starts a new selection.
    Drag({300, 200}, {400, 300});
    ASSERT_NE(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(ShapeKindSelection, KindOfShape(Probe::Current(*m_canvas)));
}

TEST_F(DrawDeviceEditTest, CopyWithoutATemporaryFolderStillFloatsAndGivesTheToolBack)
{
    FinishedRectangle({100, 100}, {150, 150}, kRed);
    Select({100, 100}, {150, 150});
    ChooseTool(ShapeKindDuplicateImage);
    // Longer than any temporary folder may be.
    const Testing::TemporaryFolderRedirect tooLong(m_folder.Path() + L"\\" + std::wstring(300, L'x'));
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(Probe::Current(*m_canvas)));
    EXPECT_EQ(ShapeKindSelection, Probe::Tool(*m_canvas));
    EXPECT_EQ(2, Probe::EditState(*m_canvas));
    EXPECT_TRUE(CopyFiles().empty());
    ExpectColor(Shot(), 160, 160, kRed);
}

TEST_F(DrawDeviceEditTest, DuplicatesMadeInOneSecondKeepTheirOwnPixels)
{
    FinishedRectangle({100, 100}, {150, 150}, kRed);
    FinishedRectangle({300, 100}, {350, 150}, kBlue);
    Select({100, 100}, {150, 150});
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    Select({300, 100}, {350, 150});
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ChooseTool(ShapeKindNone);

    const std::vector<std::wstring> files = CopyFiles();
    ASSERT_EQ(2u, files.size());
    const std::wstring folder = m_folder.Path() + L"\\QuillmarkSoftware\\";
    EXPECT_EQ(0xFFFF0000u, DecodeImage(folder + L"2024-03-05-070809.png").At(25, 25));
    EXPECT_EQ(0xFF0000FFu, DecodeImage(folder + L"2024-03-05-070809-1.png").At(25, 25));

    // Made anew, the targets take every copy back from its own file.
    Probe::RecoverFromLostTarget(*m_canvas);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    const Testing::Screenshot shot = Shot(L"canvas_two_duplicates.png");
    ExpectColor(shot, 160, 160, kRed);
    ExpectColor(shot, 360, 160, kBlue);
}

TEST_F(DrawDeviceEditTest, CutClearsTheRegionAndFloatsItsCopyASecondCutRemovesTheCopy)
{
    FinishedRectangle({100, 100}, {140, 140}, kRed);
    Select({90, 90}, {150, 150});
    ChooseTool(ShapeKindCutArea);
    m_window->Forget();
    Probe::InTurn(*m_canvas, [&] { return m_canvas->CutSelection(); });
    ASSERT_EQ(2u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(ShapeKindCutArea, KindOfShape(Probe::Done(*m_canvas, 1)));
    EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(Probe::Current(*m_canvas)));
    EXPECT_EQ(1, Probe::PendingImageOp(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 0}}), Availability(*m_window));
    Testing::Screenshot shot = Shot(L"canvas_cut.png");
    ExpectColor(shot, 95, 120, 0x000000);
    ExpectColor(shot, 150, 150, kRed);

    ChooseTool(ShapeKindCutArea);
    m_window->Forget();
    Probe::InTurn(*m_canvas, [&] { return m_canvas->CutSelection(); });
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(2u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ((Posted{{NotifyCutAvailable, 0}, {NotifyCreateAvailable, 0}, {NotifyRedoAvailable, 0}}),
              Availability(*m_window));
    shot = Shot();
    ExpectColor(shot, 95, 120, 0x000000);
    ExpectColor(shot, 150, 150, 0x000000);
}

TEST_F(DrawDeviceEditTest, CuttingACurrentRectangleRemovesItWithoutAnUndoEntry)
{
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {200, 200});
    ChooseTool(ShapeKindCutArea);
    m_window->Forget();
    Probe::InTurn(*m_canvas, [&] { return m_canvas->CutSelection(); });
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(ShapeKindRectangle, Probe::Tool(*m_canvas));
    using Posted = std::vector<std::pair<NotifyCode, LPARAM>>;
    EXPECT_EQ((Posted{{NotifyRedoAvailable, 0}, {NotifyCutAvailable, 0}, {NotifyCreateAvailable, 0}}),
              Availability(*m_window));
    ExpectColor(Shot(), 150, 150, 0x000000);
}

TEST_F(DrawDeviceEditTest, DuplicateOfARectangleTakesTheCanvasPenAndLiesAside)
{
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {200, 200});
    ChooseTool(ShapeKindDuplicateImage);
    Probe::SetFill(*m_canvas, Rgb(kBlue));
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(InDrawing(120, 120).x, points[0].x);
    EXPECT_FLOAT_EQ(InDrawing(220, 220).y, points[1].y);
    // The copy is drawn over its original.
    const Testing::Screenshot shot = Shot();
    ExpectColor(shot, 110, 110, kFill);
    ExpectColor(shot, 150, 150, kBlue);
    ExpectColor(shot, 210, 210, kBlue);
}

TEST_F(DrawDeviceEditTest, DuplicateOrCutWithoutASelectionOnlyRestoresTheTool)
{
    ChooseTool(ShapeKindArrow);
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    EXPECT_EQ(ShapeKindArrow, Probe::Tool(*m_canvas));
    ChooseTool(ShapeKindCutArea);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->CutSelection(); });
    EXPECT_EQ(ShapeKindArrow, Probe::Tool(*m_canvas));
    EXPECT_TRUE(CopyFiles().empty());
}

} // namespace

} // namespace QuillmarkTest

// Pointer and keyboard input on a canvas on a real window: the tools' presses, moves and
// releases, clamping, cursors, the text box and its menu, checked through the shapes the
// canvas keeps and the pixels the window shows.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "canvas/CanvasCursor.h"
#include "framework/GraphicsApiHelpers.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

// Another thread holds a lock, as the presenter's paint or a snapshot does, from the
// construction until LetGo. Bounded, so that a call that waits for it fails the test rather than
// hangs it: GaveUp tells that the bound ran out. A hold that never comes (a presenter that never
// reaches its paint step) fails the test too, and its thread is left to itself.
class HeldElsewhere {
public:
    explicit HeldElsewhere(std::function<void(const std::function<void()>&)> hold)
        : m_state(std::make_shared<State>())
    {
        std::future<void> held = m_state->held.get_future();
        m_thread = std::thread([state = m_state, hold = std::move(hold), letGo = m_state->letGo.get_future()]() mutable {
            hold([&] {
                state->held.set_value();
                letGo.wait_for(std::chrono::seconds(20));
                state->gaveUp = true;
            });
        });
        if (held.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "the other thread never came to hold it";
            m_thread.detach();
        }
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    ~HeldElsewhere() { LetGo(); }

    bool GaveUp() const { return m_state->gaveUp; }
    void LetGo()
    {
        if (m_thread.joinable()) {
            m_state->letGo.set_value();
            m_thread.join();
        }
    }

private:
    // Shared with the holder's thread, which may outlive this when its hold never came.
    struct State {
        std::promise<void> held;
        std::promise<void> letGo;
        std::atomic<bool> gaveUp{false};
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

void HoldTheCanvas(DrawDevice& canvas, const std::function<void()>& whileHeld)
{
    CriticalSectionLock lock(Probe::CanvasLock(canvas));
    whileHeld();
}

// What another thread may hold when the window's thread asks something of the canvas: the canvas
// (the presenter's paint, a snapshot being composed) or the drawing lock alone (a snapshot being
// read back).
struct Holder {
    const char* name;
    std::function<void(DrawDevice&, const std::function<void()>&)> hold;
};

const std::vector<Holder>& Holders()
{
    static const std::vector<Holder> holders = {
        {"the canvas", HoldTheCanvas},
        {"the drawing lock",
         [](DrawDevice&, const std::function<void()>& whileHeld) {
             const std::lock_guard<std::recursive_mutex> lock(GraphicsApiHelpers::DrawingLock());
             whileHeld();
         }},
    };
    return holders;
}

// The presenter inside one paint step of a frame, with the canvas and the drawing lock held: the
// making of the frame's first bitmap waits there until the test lets go.
struct PresenterPaintStep {
    static inline std::function<void()> whileHeld;
    static inline std::promise<void>* over = nullptr;

    static HRESULT CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
    {
        if (const std::function<void()> held = std::exchange(whileHeld, nullptr)) {
            held();
            over->set_value();
        }
        return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
    }

    static void Hold(DrawDevice& canvas, const std::function<void()>& held)
    {
        std::promise<void> stepOver;
        whileHeld = held;
        over = &stepOver;
        CanvasServices services = SystemCanvasServices();
        services.createFrameBitmap = CreateBitmap;
        {
            CriticalSectionLock lock(Probe::CanvasLock(canvas));
            Probe::SetServices(canvas, services);
        }
        ASSERT_EQ(S_OK, Draw(canvas, SolidFrame(1280, 720, 0x808080), 1280));
        stepOver.get_future().wait();
    }
};

// Acts while another thread holds what the holder holds: the act must not wait for it. Then lets
// go and, with nothing else asked of the canvas, waits until what the act queued has reached the
// tools by itself.
void ActWhileHeldElsewhere(DrawDevice& canvas, const Holder& holder, const std::function<void()>& act)
{
    HeldElsewhere holding([&](const std::function<void()>& whileHeld) { holder.hold(canvas, whileHeld); });
    act();
    EXPECT_FALSE(holding.GaveUp()) << "waited while " << holder.name << " was held";
    holding.LetGo();
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return !Probe::InputWaiting(canvas); }, 30000));
}

void ExpectPoint(D2D1_POINT_2F expected, D2D1_POINT_2F actual, const char* which)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << which;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << which;
}

bool CursorIs(CanvasCursor cursor)
{
    return GetCursor() == LoadCanvasCursor(cursor);
}

TEST_F(DrawDevicePointerTest, PencilClickPutsOneTwoPointStrokeOnTheDoneList)
{
    ChooseTool(ShapeKindFreehand);
    m_window->Forget();
    Press(200, 200);
    Release(200, 200);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(0, Probe::EditState(*m_canvas));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Done(*m_canvas, 0));
    ASSERT_EQ(2u, points.size());
    ExpectPoint(InDrawing(200, 200), points[0], "first");
    ExpectPoint(InDrawing(200, 200), points[1], "second");
    ASSERT_EQ(1u, m_window->Received(NotifyUndoAvailable).size());
    EXPECT_EQ(1, m_window->Received(NotifyUndoAvailable)[0].value);
    ASSERT_EQ(1u, m_window->Received(NotifyRedoAvailable).size());
    EXPECT_EQ(0, m_window->Received(NotifyRedoAvailable)[0].value);
}

TEST_F(DrawDevicePointerTest, FreehandStrokeKeepsEveryPositionAndShows)
{
    ChooseTool(ShapeKindFreehand);
    Drag({100, 300}, {500, 300});
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(6u, ShapePoints(Probe::Done(*m_canvas, 0)).size());
    ExpectColor(Shot(), 300, 300, kLine);
}

TEST_F(DrawDevicePointerTest, RectangleDragMakesARectangleWithTheCurrentColoursAndWidth)
{
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {300, 250});
    // It stays current, with its handles, until a press misses it.
    ASSERT_NE(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(ShapeKindRectangle, KindOfShape(Probe::Current(*m_canvas)));
    EXPECT_EQ(2, Probe::EditState(*m_canvas));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    ExpectPoint(InDrawing(100, 100), points.front(), "first");
    ExpectPoint(InDrawing(300, 250), points.back(), "last");
    EXPECT_EQ(1, m_window->Received(NotifyCutAvailable).back().value);
    EXPECT_EQ(1, m_window->Received(NotifyCreateAvailable).back().value);

    Press(500, 400);
    Release(500, 400);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(0, m_window->Received(NotifyCutAvailable).back().value);
    // A 10-unit outline on the left edge at x 100 covers 95 to 105; the fill lies inside it.
    const Testing::Screenshot shot = Shot(L"canvas_input_rectangle.png");
    ExpectColor(shot, 97, 175, kLine);
    ExpectColor(shot, 103, 175, kLine);
    ExpectColor(shot, 92, 175, 0x000000);
    ExpectColor(shot, 108, 175, kFill);
    ExpectColor(shot, 200, 175, kFill);
    ExpectColor(shot, 200, 248, kLine);
}

TEST_F(DrawDevicePointerTest, PositionsPassedBeforeALateMoveAllReachTheStrokeInOrder)
{
    ChooseTool(ShapeKindFreehand);
    Press(100, 300);
    // A zig-zag whose corners came as one late move; the one outside the picture is held in it.
    ASSERT_EQ(S_OK, m_canvas->OnMouseMoveAlong({{150, 150}, {200, 300}, {250, 150}, {300, 900}}, 350, 150));
    Probe::TakeWaitingInput(*m_canvas);
    Release(350, 150);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Done(*m_canvas, 0));
    const D2D1_POINT_2F expected[] = {InDrawing(100, 300), InDrawing(100, 300), InDrawing(150, 150),
                                      InDrawing(200, 300), InDrawing(250, 150), InDrawing(300, 420),
                                      InDrawing(350, 150)};
    ASSERT_EQ(std::size(expected), points.size());
    for (size_t point = 0; point < points.size(); ++point) {
        ExpectPoint(expected[point], points[point], std::to_string(point).c_str());
    }
    // The corners show, not only the line from the first position to the last.
    const Testing::Screenshot shot = Shot();
    ExpectColor(shot, 150, 152, kLine);
    ExpectColor(shot, 200, 298, kLine);
}

TEST_F(DrawDevicePointerTest, PositionsPassedBeforeALateMoveMoveTheGrabbedShapeAllTheWay)
{
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {300, 250});
    Press(200, 175);
    ASSERT_EQ(S_OK, m_canvas->OnMouseMoveAlong({{210, 180}, {215, 190}}, 220, 185));
    Probe::TakeWaitingInput(*m_canvas);
    Release(220, 185);
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    ExpectPoint(InDrawing(120, 110), points.front(), "first");
    ExpectPoint(InDrawing(320, 260), points.back(), "last");
    // Without a press the positions passed are nothing to the canvas.
    ASSERT_EQ(S_OK, m_canvas->OnMouseMoveAlong({{400, 300}}, 410, 310));
    Probe::TakeWaitingInput(*m_canvas);
    ExpectPoint(InDrawing(120, 110), ShapePoints(Probe::Current(*m_canvas)).front(), "hover");
}

TEST_F(DrawDevicePointerTest, PressAndMovesOutsideTheVideoRectangleAreClampedTheReleaseIsNot)
{
    ChooseTool(ShapeKindLine);
    Press(-30, 10);
    Move(700, 500);
    Release(800, 600);
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    ASSERT_EQ(3u, points.size());
    ExpectPoint({0, 0}, points.front(), "press");
    ExpectPoint({1280, 720}, points.back(), "move");
}

TEST_F(DrawDevicePointerTest, SecondPressBeforeTheReleaseIsIgnored)
{
    ChooseTool(ShapeKindRectangle);
    Press(100, 100);
    const ComPtr<IImageOperation> first(Probe::Current(*m_canvas));
    Press(300, 300);
    EXPECT_EQ(first.Get(), Probe::Current(*m_canvas));
    EXPECT_EQ(2u, ShapePoints(first.Get()).size());
    Release(300, 300);
    EXPECT_FALSE(Probe::ButtonDown(*m_canvas));
}

TEST_F(DrawDevicePointerTest, ClickedRectangleIsDroppedByTheNextPressElsewhere)
{
    ChooseTool(ShapeKindRectangle);
    Press(100, 100);
    Release(100, 100);
    const ComPtr<IImageOperation> clicked(Probe::Current(*m_canvas));
    ASSERT_TRUE(clicked);
    Press(400, 300);
    EXPECT_NE(clicked.Get(), Probe::Current(*m_canvas));
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));
}

TEST_F(DrawDevicePointerTest, WithoutAToolAPressOnlyDeselects)
{
    ChooseTool(ShapeKindEllipse);
    Drag({100, 100}, {200, 200});
    Probe::SetTools(*m_canvas, ShapeKindNone, ShapeKindEllipse);
    Press(400, 300);
    Release(400, 300);
    EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
}

TEST_F(DrawDevicePointerTest, WindowWithoutAreaKeepsTheScaleAndTheShapes)
{
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {300, 250});
    ChooseTool(ShapeKindNone);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    const std::vector<D2D1_POINT_2F> drawn = ShapePoints(Probe::Done(*m_canvas, 0));

    // A minimised window has no client area to scale the drawing to.
    SetWindowPos(m_window->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    m_canvas->UpdateLayout(true);
    EXPECT_FLOAT_EQ(2.0f, Probe::Scale(*m_canvas));
    SetWindowPos(m_window->Handle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    m_canvas->UpdateLayout(true);
    EXPECT_FLOAT_EQ(2.0f, Probe::Scale(*m_canvas));

    const std::vector<D2D1_POINT_2F> restored = ShapePoints(Probe::Done(*m_canvas, 0));
    ASSERT_EQ(drawn.size(), restored.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        ExpectPoint(drawn[i], restored[i], "restored");
    }
    ExpectColor(Shot(), 200, 175, kFill);
}

// A press that comes after the window took a new size, before the presenter has laid the canvas
// out for it, is placed on the new layout: the shape starts where the pointer is, not where that
// place lay in the old layout.
// The window's new size, told the canvas on the window's thread, is laid out by the presenter: a
// press that reaches the tools before, or while the presenter, come to it, waits out its rest
// after the paint before, is placed on the new layout all the same.
TEST_F(DrawDevicePointerTest, APressBeforeThePresenterLaysOutANewSizeIsPlacedOnTheNewLayout)
{
    for (const bool inTheRest : {false, true}) {
        SCOPED_TRACE(inTheRest ? "in the presenter's rest" : "before the presenter came to it");
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        ChooseTool(ShapeKindRectangle);
        Shot();
        if (inTheRest) {
            Probe::RestAfterEachPaint(*m_canvas, std::chrono::hours(1));
        }
        SetWindowPos(m_window->Handle(), nullptr, 0, 0, 960, 720, SWP_NOMOVE | SWP_NOZORDER);
        Probe::LeaveLayoutToThePresenter(*m_canvas);
        if (inTheRest) {
            Probe::PresenterStep(*m_canvas);
        }
        Drag({300, 210}, {600, 480});
        ASSERT_NE(nullptr, Probe::Current(*m_canvas));
        // At 960 by 720 the 1280 by 720 drawing shows 960 by 540, 90 pixels down (at 640 by 480 the
        // press would have been taken for (600, 300)).
        ExpectPoint(D2D1::Point2F(400.0f, 160.0f), ShapePoints(Probe::Current(*m_canvas)).front(), "first");
    }
}

TEST_F(DrawDevicePointerTest, PressOnTheCurrentShapeMovesIt)
{
    MovePointerOverTheWindow();
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {300, 250});
    // Hovering over the shape shows its cursor, beside it the tool's.
    Move(200, 175);
    EXPECT_TRUE(CursorIs(CanvasCursor::OverBody));
    Move(400, 300);
    EXPECT_TRUE(CursorIs(CanvasCursor::RectangleTool));
    Press(200, 175);
    EXPECT_EQ(1, Probe::EditState(*m_canvas));
    EXPECT_TRUE(CursorIs(CanvasCursor::GrabBody));
    Move(210, 180);
    Move(220, 185);
    Release(220, 185);
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    ExpectPoint(InDrawing(120, 110), points.front(), "first");
    ExpectPoint(InDrawing(320, 260), points.back(), "last");
    EXPECT_EQ(0u, Probe::DoneCount(*m_canvas));

    // A handle resizes: handle 4 is the corner opposite the first point.
    Press(320, 260);
    Move(340, 270);
    Release(340, 270);
    ExpectPoint(InDrawing(340, 270), ShapePoints(Probe::Current(*m_canvas)).back(), "resized");
}

TEST_F(DrawDevicePointerTest, CopyDeselectedWhileThePencilIsTheToolIsDroppedAnImportedPictureIsKept)
{
    // A duplicate of a rectangle, current, then the pencil.
    ChooseTool(ShapeKindRectangle);
    Drag({100, 100}, {200, 200});
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    Probe::SetTools(*m_canvas, ShapeKindFreehand, ShapeKindFreehand);
    Press(500, 400);
    Release(500, 400);
    // The rectangle and the pencil's click; the copy is gone.
    EXPECT_EQ(2u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Done(*m_canvas, 1)));

    // An imported picture is kept, with the pencil too, and only once when a tool switch
    // listed it already.
    const ComPtr<IImageOperation> picture = MakeShape(ShapeKindImportedImage, {10, 10}, {10, 10}, 0, 0);
    Probe::SetCurrent(*m_canvas, picture.Get(), ShapeKindImportedImage);
    Press(500, 400);
    Release(500, 400);
    ASSERT_EQ(4u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(picture.Get(), Probe::Done(*m_canvas, 2));
    Probe::SetCurrent(*m_canvas, picture.Get(), ShapeKindImportedImage);
    Press(500, 400);
    Release(500, 400);
    EXPECT_EQ(5u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Done(*m_canvas, 4)));
}

TEST_F(DrawDevicePointerTest, HoverAndPressCursorsFollowTheTool)
{
    struct Case {
        int32_t tool;
        CanvasCursor hover;
        CanvasCursor press;
    };
    const Case cases[] = {
        {ShapeKindFreehand, CanvasCursor::PencilTool, CanvasCursor::PencilTool},
        {ShapeKindArrow, CanvasCursor::ArrowTool, CanvasCursor::OverHandle},
        {ShapeKindEraser, CanvasCursor::EraserTool, CanvasCursor::EraserTool},
        {ShapeKindLine, CanvasCursor::LineTool, CanvasCursor::OverHandle},
        {ShapeKindRectangle, CanvasCursor::RectangleTool, CanvasCursor::OverHandle},
        {ShapeKindEllipse, CanvasCursor::EllipseTool, CanvasCursor::OverHandle},
        {ShapeKindText, CanvasCursor::TextTool, CanvasCursor::OverHandle},
        {ShapeKindSelection, CanvasCursor::SelectionTool, CanvasCursor::OverHandle},
        {ShapeKindNone, CanvasCursor::Arrow, CanvasCursor::Arrow},
    };
    MovePointerOverTheWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ChooseTool(c.tool);
        SetCursor(nullptr);
        Enter(10, 10);
        EXPECT_TRUE(CursorIs(c.hover));
        SetCursor(LoadCanvasCursor(CanvasCursor::Arrow));
        Press(320, 240);
        EXPECT_TRUE(CursorIs(c.press));
        Release(320, 240);
    }
    Leave();
    EXPECT_TRUE(CursorIs(CanvasCursor::Arrow));
}

// The pencil's circle follows the pointer over the shapes without the shapes being rendered
// again at each move (a paint a move that under Wine costs a pass over every pixel of the layer),
// and goes when another tool is chosen or the pointer leaves.
TEST_F(DrawDevicePointerTest, ThePencilsCircleFollowsTheHoverOverTheShapesAsTheyAreAndGoesWithTheToolOrThePointer)
{
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, InDrawing(100, 100), InDrawing(250, 200), kLine, kFill).Get());
    m_canvas->Redraw();
    // A mark on the layer that rendering the shapes again would clear.
    ID2D1BitmapRenderTarget* layer = Probe::AnnotationTarget(*m_canvas);
    // Drawn holding the canvas, as the presenter, readying the layer after that paint, draws on it.
    const D2D1_POINT_2F mark = InDrawing(500, 400);
    const HRESULT marked = Probe::InTurn(*m_canvas, [&] {
        ComPtr<ID2D1SolidColorBrush> green;
        layer->BeginDraw();
        const HRESULT brush = layer->CreateSolidColorBrush(Rgb(0x00C000), &green);
        if (SUCCEEDED(brush)) {
            layer->FillRectangle(D2D1::RectF(mark.x - 10, mark.y - 10, mark.x + 10, mark.y + 10), green.Get());
        }
        const HRESULT ended = layer->EndDraw();
        return FAILED(brush) ? brush : ended;
    });
    ASSERT_EQ(S_OK, marked);

    const auto circleAt = [](const Testing::Screenshot& shot, int x, int y) {
        int ink = 0;
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                ink += Testing::ColorNear(kLine, shot.Pixel(x + dx, y + dy), 60) ? 1 : 0;
            }
        }
        return ink > 0;
    };
    ChooseTool(ShapeKindFreehand);
    Enter(300, 320);
    for (float x = 300; x <= 400; x += 20) {
        Move(x, 320);
    }
    const Testing::Screenshot hovering = Shot(L"hover-circle.png");
    EXPECT_TRUE(circleAt(hovering, 400, 320)) << "the circle shows where the pointer is";
    EXPECT_FALSE(circleAt(hovering, 300, 320)) << "and not where it was";
    ExpectColor(hovering, 500, 400, 0x00C000, 24);
    ExpectColor(hovering, 175, 150, kFill, 24);

    ChooseTool(ShapeKindRectangle);
    EXPECT_FALSE(circleAt(Shot(L"hover-other-tool.png"), 400, 320)) << "another tool has no circle";
    ChooseTool(ShapeKindFreehand);
    EXPECT_TRUE(circleAt(Shot(), 400, 320)) << "the pencil again";
    Leave();
    EXPECT_FALSE(circleAt(Shot(), 400, 320)) << "the pointer left";
}

TEST_F(DrawDevicePointerTest, CursorsAreTheProgramsOwnWithTheirHotSpots)
{
    struct Case {
        CanvasCursor cursor;
        DWORD hotX;
        DWORD hotY;
    };
    const Case cases[] = {
        {CanvasCursor::ArrowTool, 8, 8},      {CanvasCursor::EllipseTool, 8, 8},
        {CanvasCursor::EraserTool, 15, 15},   {CanvasCursor::LineTool, 8, 8},
        {CanvasCursor::PencilTool, 1, 30},    {CanvasCursor::SelectionTool, 8, 8},
        {CanvasCursor::RectangleTool, 8, 8},  {CanvasCursor::TextTool, 8, 8},
        {CanvasCursor::GrabBody, 15, 15},     {CanvasCursor::OverBody, 15, 15},
        {CanvasCursor::OverHandle, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cursor));
        const HCURSOR cursor = LoadCanvasCursor(c.cursor);
        ASSERT_NE(LoadCursorW(nullptr, IDC_ARROW), cursor);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(c.hotX, info.xHotspot);
        EXPECT_EQ(c.hotY, info.yHotspot);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

TEST_F(DrawDevicePointerTest, TypingGoesToTheTextBoxAndTheTextToItsShape)
{
    ChooseTool(ShapeKindText);
    Drag({100, 100}, {400, 250});
    TextEditor* box = Probe::TextBox(*m_canvas);
    ASSERT_NE(nullptr, box);
    // The box lies inside the handles, whichever way it was dragged.
    EXPECT_TRUE(box->ContainsPoint(InDrawing(250, 175).x, InDrawing(250, 175).y));
    EXPECT_FALSE(box->ContainsPoint(InDrawing(90, 175).x, InDrawing(90, 175).y));
    m_canvas->OnChar(L'H');
    m_canvas->OnChar(L'i');
    Probe::TakeWaitingInput(*m_canvas);
    std::wstring text;
    ASSERT_EQ(S_OK, box->GetText(&text));
    EXPECT_EQ(L"Hi", text);

    // A press outside finishes the box: the shape takes the text, and the click opens a new,
    // empty box.
    Press(500, 400);
    Release(500, 400);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    ASSERT_EQ(S_OK, box->GetText(&text));
    EXPECT_EQ(L"", text);
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(1280, 720));
    int width = 0;
    int height = 0;
    const auto* frame = reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&width, &height));
    ASSERT_NE(nullptr, frame);
    int inked = 0;
    for (int y = 90; y < 380; ++y) {
        for (int x = 200; x < 800; ++x) {
            inked += Testing::ColorNear(kLine, frame[y * width + x] & 0xFFFFFF, 40) ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 50) << "the finished text shows in the line colour";
}

// The rows between top and bottom (window units) that show the line colour between left and
// right, top-down.
std::vector<int> InkedRows(const Testing::Screenshot& shot, int left, int top, int right, int bottom)
{
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (Testing::ColorNear(kLine, shot.Pixel(x, y), 40)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(DrawDevicePointerTest, AClickWithTheTextToolOpensABoxToTypeIntoAndEmptyBoxesLeaveNothing)
{
    ChooseTool(ShapeKindText);
    Press(100, 100);
    Release(100, 100);
    TextEditor* box = Probe::TextBox(*m_canvas);
    ASSERT_NE(nullptr, box);
    std::wstring text;
    ASSERT_EQ(S_OK, box->GetText(&text));
    EXPECT_EQ(L"", text);
    // 300 units wide right of the click, a line of 30-point text (40 units) high.
    const auto inBox = [&](float x, float y) { return box->ContainsPoint(InDrawing(x, y).x, InDrawing(x, y).y); };
    EXPECT_TRUE(inBox(105, 130));
    EXPECT_TRUE(inBox(395, 130));
    EXPECT_FALSE(inBox(95, 130));
    EXPECT_FALSE(inBox(405, 130));
    m_canvas->OnChar(L'H');
    m_canvas->OnChar(L'i');
    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_FALSE(InkedRows(Shot(L"canvas_text_clicked.png"), 100, 100, 400, 150).empty()) << "the typed text shows";

    // Too near the right edge, the box reaches left of the click.
    Press(600, 300);
    Release(600, 300);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_TRUE(box->ContainsPoint(InDrawing(400, 320).x, InDrawing(400, 320).y));
    // Left empty, a box leaves no shape, whether a press elsewhere or another tool ends it.
    Press(300, 400);
    Release(300, 400);
    EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
    ChooseTool(ShapeKindSelection);
    EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
}

TEST_F(DrawDevicePointerTest, TypedTextShowsInTheLineColourWhileTypedAndAfter)
{
    ChooseTool(ShapeKindText);
    Drag({100, 100}, {400, 250});
    for (const wchar_t character : std::wstring(L"Ink")) {
        m_canvas->OnChar(character);
    }
    Probe::TakeWaitingInput(*m_canvas);
    const RECT box{106, 106, 394, 244};
    const auto count = [&](const Testing::Screenshot& shot, uint32_t rgb, int tolerance) {
        int found = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                found += Testing::ColorNear(rgb, shot.Pixel(x, y), tolerance) ? 1 : 0;
            }
        }
        return found;
    };
    const Testing::Screenshot typed = Shot(L"canvas_text_typed.png");
    EXPECT_GT(count(typed, kLine, 40), 100);
    // Only the caret is black.
    EXPECT_LT(count(typed, 0x000000, 30), 150);

    // Typed again after all of it was removed.
    for (int key = 0; key < 3; ++key) {
        m_canvas->OnKeyDown(VK_BACK);
    }
    m_canvas->OnChar(L'W');
    Probe::TakeWaitingInput(*m_canvas);
    const Testing::Screenshot retyped = Shot();
    EXPECT_GT(count(retyped, kLine, 40), 50);
    EXPECT_LT(count(retyped, 0x000000, 30), 150);

    Press(500, 400);
    Release(500, 400);
    EXPECT_GT(count(Shot(), kLine, 40), 50);
}

TEST_F(DrawDevicePointerTest, TextBoxGrowsDownWithItsLinesAndItsShapeKeepsThemAll)
{
    ChooseTool(ShapeKindText);
    Drag({100, 100}, {300, 150});
    for (const wchar_t character : std::wstring(L"one two three four")) {
        m_canvas->OnChar(character);
    }
    Probe::TakeWaitingInput(*m_canvas);
    // 30-point text is 40 units high a line: the words take more lines than 50 units hold.
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
    const float height = (points.back().y - points.front().y) / 2.0f;
    EXPECT_GT(height, 90.0f);
    const std::vector<int> typed = InkedRows(Shot(L"canvas_text_grown.png"), 104, 100, 296, 400);
    ASSERT_FALSE(typed.empty());
    EXPECT_GT(typed.back(), 150) << "the lines below the box as it was dragged do not show";
    EXPECT_LT(typed.back(), 100 + height);

    // The finished shape shows the lines where the box showed them.
    Press(500, 400);
    Release(500, 400);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    const std::vector<int> finished = InkedRows(Shot(L"canvas_text_finished.png"), 104, 100, 296, 400);
    ASSERT_FALSE(finished.empty());
    EXPECT_NEAR(typed.front(), finished.front(), 2);
    EXPECT_NEAR(typed.back(), finished.back(), 2);
    EXPECT_NEAR(typed.size(), finished.size(), 4);
}

TEST_F(DrawDevicePointerTest, TextBoxDraggedUpAndLeftStillHoldsItsText)
{
    ChooseTool(ShapeKindText);
    Drag({400, 250}, {100, 100});
    TextEditor* box = Probe::TextBox(*m_canvas);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->ContainsPoint(InDrawing(250, 175).x, InDrawing(250, 175).y));
}

TEST_F(DrawDevicePointerTest, KeysAndCharactersWithoutATextShapeOnlyRedraw)
{
    ChooseTool(ShapeKindText);
    std::wstring before;
    ASSERT_EQ(S_OK, Probe::TextBox(*m_canvas)->GetText(&before));
    EXPECT_EQ(S_OK, m_canvas->OnChar(L'x'));
    EXPECT_EQ(S_OK, m_canvas->OnKeyDown(VK_BACK));
    Probe::TakeWaitingInput(*m_canvas);
    std::wstring after;
    ASSERT_EQ(S_OK, Probe::TextBox(*m_canvas)->GetText(&after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
}

TEST_F(DrawDevicePointerTest, PasteCommandReachesTheTextBox)
{
    ChooseTool(ShapeKindText);
    Drag({100, 100}, {400, 250});
    const std::wstring pasted = L"Pasted";
    PutTextOnClipboard(m_window->Handle(), pasted);
    EXPECT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->OnEditCommand(CmdMenuPaste); }));
    std::wstring text;
    ASSERT_EQ(S_OK, Probe::TextBox(*m_canvas)->GetText(&text));
    EXPECT_EQ(pasted, text);
}

// What the text box's menu held when it was shown, read from inside its own message loop.
struct ShownMenu {
    static inline std::vector<UINT> ids;
    static inline std::vector<std::wstring> texts;

    static void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup == nullptr) {
            return;
        }
        KillTimer(nullptr, timer);
        const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            ids.push_back(GetMenuItemID(menu, i));
            texts.emplace_back(text);
        }
        EndMenu();
    }
};

TEST_F(DrawDevicePointerTest, ContextMenuShowsOnlyInsideTheTextBox)
{
    POINT outside{50, 50};
    ClientToScreen(m_window->Handle(), &outside);
    EXPECT_FALSE(m_canvas->OnContextMenu(static_cast<float>(outside.x), static_cast<float>(outside.y)));

    ChooseTool(ShapeKindText);
    Drag({100, 100}, {400, 250});
    EXPECT_FALSE(m_canvas->OnContextMenu(static_cast<float>(outside.x), static_cast<float>(outside.y)));
    POINT inside{250, 175};
    ClientToScreen(m_window->Handle(), &inside);
    ShownMenu::ids.clear();
    ShownMenu::texts.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ShownMenu::ReadAndClose);
    EXPECT_TRUE(m_canvas->OnContextMenu(static_cast<float>(inside.x), static_cast<float>(inside.y)));
    KillTimer(nullptr, timer);
    EXPECT_EQ((std::vector<UINT>{CmdMenuCopy, CmdMenuPaste, CmdMenuCut}), ShownMenu::ids);
    EXPECT_EQ((std::vector<std::wstring>{L"Copy", L"Paste", L"Cut"}), ShownMenu::texts);
}

TEST_F(DrawDevicePointerTest, ToolSwitchFinishesTheCurrentShapeWithoutClearingRedo)
{
    ChooseTool(ShapeKindLine);
    Drag({100, 100}, {200, 200});
    ChooseTool(ShapeKindLine);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    Drag({300, 100}, {400, 200});
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ASSERT_EQ(1u, Probe::UndoneCount(*m_canvas));
    ChooseTool(ShapeKindArrow);
    EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(1u, Probe::UndoneCount(*m_canvas));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    EXPECT_EQ(ShapeKindArrow, Probe::Tool(*m_canvas));
}

// What the pointer, tool, list and text operations change.
struct Fingerprint {
    size_t done = 0;
    size_t undone = 0;
    IImageOperation* current = nullptr;
    size_t currentPoints = 0;
    int32_t tool = 0;
    int32_t editState = 0;
    bool buttonDown = false;
    bool mouseInside = false;
    std::wstring text;

    bool operator==(const Fingerprint&) const = default;

    static Fingerprint Of(const DrawDevice& canvas)
    {
        Fingerprint print;
        print.done = Probe::DoneCount(canvas);
        print.undone = Probe::UndoneCount(canvas);
        print.current = Probe::Current(canvas);
        print.currentPoints = ShapePoints(print.current).size();
        print.tool = Probe::Tool(canvas);
        print.editState = Probe::EditState(canvas);
        print.buttonDown = Probe::ButtonDown(canvas);
        print.mouseInside = Probe::MouseInside(canvas);
        if (TextEditor* box = Probe::TextBox(canvas)) {
            box->GetText(&print.text);
        }
        return print;
    }
};

TEST_F(DrawDevicePointerTest, InputChangesNothingWhileAnotherThreadHoldsTheCanvas)
{
    using Step = std::function<void()>;
    const Step none = [] {};
    const Step pressed = [this] {
        ChooseTool(ShapeKindRectangle);
        Press(100, 100);
    };
    const Step stroke = [this] {
        ChooseTool(ShapeKindFreehand);
        Drag({100, 100}, {200, 200});
    };
    const Step selected = [this, stroke] {
        stroke();
        ChooseTool(ShapeKindSelection);
        Drag({90, 90}, {210, 210});
    };
    const Step typing = [this] {
        ChooseTool(ShapeKindText);
        Drag({100, 100}, {400, 250});
    };
    struct Case {
        const char* name;
        Step prepare;
        std::function<void(DrawDevice&)> act;
    };
    const Case cases[] = {
        {"press", [this] { ChooseTool(ShapeKindRectangle); },
         [](DrawDevice& c) { c.OnLeftButtonDown(100, 100); }},
        {"move", pressed, [](DrawDevice& c) { c.OnMouseMove(200, 200); }},
        {"release", pressed, [](DrawDevice& c) { c.OnLeftButtonUp(200, 200); }},
        {"tool", none, [](DrawDevice& c) { c.SetTool(ShapeKindEllipse); }},
        {"undo", stroke, [](DrawDevice& c) { c.Undo(); }},
        {"redo", [this, stroke] { stroke(); Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }); }, [](DrawDevice& c) { c.Redo(); }},
        {"erase all", none, [](DrawDevice& c) { c.EraseAll(); }},
        {"duplicate", [this, selected] { selected(); ChooseTool(ShapeKindDuplicateImage); },
         [](DrawDevice& c) { c.DuplicateSelection(); }},
        {"cut", [this, selected] { selected(); ChooseTool(ShapeKindCutArea); },
         [](DrawDevice& c) { c.CutSelection(); }},
        {"character", typing, [](DrawDevice& c) { c.OnChar(L'Z'); }},
        {"key", typing, [](DrawDevice& c) { c.OnKeyDown(VK_DELETE); }},
        {"enter", none, [](DrawDevice& c) { c.OnMouseEnter(10, 10); }},
        {"leave", [this] { Enter(10, 10); }, [](DrawDevice& c) { c.OnMouseLeave(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        c.prepare();
        Fingerprint first;
        Fingerprint last;
        std::promise<void> held;
        std::thread holder([&] {
            CriticalSectionLock lock(Probe::CanvasLock(*m_canvas));
            first = Fingerprint::Of(*m_canvas);
            held.set_value();
            // Long enough for an operation that does not wait to have done its work.
            Sleep(200);
            last = Fingerprint::Of(*m_canvas);
        });
        held.get_future().wait();
        c.act(*m_canvas);
        holder.join();
        EXPECT_TRUE(first == last) << "changed while the canvas was held";
        // A press or a move waits for the canvas, and comes before the next thing asked of it.
        Probe::TakeWaitingInput(*m_canvas);
        EXPECT_FALSE(first == Fingerprint::Of(*m_canvas)) << "changed nothing at all";
    }
}

// A release and a snapshot asked for while another thread holds the canvas (the presenter's
// paint, a snapshot being taken) come back at once: the window's thread has to go on reading the
// pointer. They are done once the canvas is free, in the order they came.
TEST_F(DrawDevicePointerTest, NeitherAReleaseNorASnapshotWaitsForTheCanvas)
{
    const Testing::TemporaryFolder folder;
    ChooseTool(ShapeKindFreehand);
    Press(100, 100);
    Move(150, 150);
    Move(200, 180);
    HeldElsewhere holder([&](const std::function<void()>& whileHeld) { HoldTheCanvas(*m_canvas, whileHeld); });
    EXPECT_EQ(S_OK, m_canvas->OnLeftButtonUp(200, 180));
    EXPECT_FALSE(holder.GaveUp()) << "the release waited for the canvas";
    EXPECT_EQ(S_OK, m_canvas->SaveSnapshot(folder.Path()));
    EXPECT_FALSE(holder.GaveUp()) << "the snapshot waited for the canvas";
    holder.LetGo();

    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_FALSE(Probe::ButtonDown(*m_canvas));
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
    EXPECT_EQ(4u, ShapePoints(Probe::Done(*m_canvas, 0)).size());
    Probe::WaitForSnapshots(*m_canvas);
    int snapshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder.Path()))) {
        snapshots += entry.path().extension() == ".jpg" ? 1 : 0;
    }
    EXPECT_EQ(1, snapshots);
}

// A snapshot and an export asked for right after what a user does with the bars, while another
// thread holds the canvas (the presenter's paint step, a snapshot being composed): each holds what
// the user did before it and nothing after, whatever reaches the canvas first once it is let go. The snapshot worker, which waits for the canvas meanwhile, takes it
// before the window's thread comes back for the calls that queued; here the window's thread comes
// back only once the snapshot is written.
TEST_F(DrawDevicePointerTest, ASnapshotOrAnExportAskedForAfterQueuedCallsHoldsThemAndNothingAfter)
{
    const D2D1_COLOR_F red = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    const Testing::TemporaryFolder folder;
    // Three strokes across the band at these heights, and one drawn after the click, in window
    // units; the rectangle's left edge, whose outline is 10 units wide.
    const float strokeRows[] = {150.0f, 200.0f, 250.0f};
    constexpr float kAfterRow = 380.0f;
    const RECT rectangle{100, 120, 500, 320};
    const auto stroke = [](DrawDevice& c, float y) {
        c.OnLeftButtonDown(100, y);
        c.OnMouseMove(250, y);
        c.OnMouseMove(400, y);
        c.OnLeftButtonUp(400, y);
    };
    const auto strokes = [&](DrawDevice& c) {
        for (const float y : strokeRows) {
            stroke(c, y);
        }
    };
    const auto selectedRectangle = [&](DrawDevice& c) {
        c.SetTool(ShapeKindRectangle);
        c.OnLeftButtonDown(static_cast<float>(rectangle.left), static_cast<float>(rectangle.top));
        c.OnMouseMove(static_cast<float>(rectangle.right), static_cast<float>(rectangle.bottom));
        c.OnLeftButtonUp(static_cast<float>(rectangle.right), static_cast<float>(rectangle.bottom));
    };
    enum class Shows { Nothing, Strokes, RedRectangle };
    struct Case {
        const char* name;
        std::function<void(DrawDevice&)> prepare;
        std::function<void(DrawDevice&)> act;
        Shows shows;
    };
    const Case cases[] = {
        {"Erase All", strokes, [](DrawDevice& c) { c.EraseAll(); }, Shows::Nothing},
        {"three undos", strokes,
         [](DrawDevice& c) {
             for (int undo = 0; undo < 3; ++undo) {
                 c.Undo();
             }
         },
         Shows::Nothing},
        {"three redos",
         [&](DrawDevice& c) {
             strokes(c);
             Probe::TakeWaitingInput(c);
             for (int undo = 0; undo < 3; ++undo) {
                 ASSERT_EQ(S_OK, Probe::InTurn(c, [&] { return c.Undo(); }));
             }
         },
         [](DrawDevice& c) {
             for (int redo = 0; redo < 3; ++redo) {
                 c.Redo();
             }
         },
         Shows::Strokes},
        {"a line colour for the selected rectangle", selectedRectangle, [&](DrawDevice& c) { c.SetLineColor(&red); },
         Shows::RedRectangle},
        {"a Cut of the selected rectangle", selectedRectangle,
         [](DrawDevice& c) {
             c.SetTool(ShapeKindCutArea);
             c.CutSelection();
         },
         Shows::Nothing},
    };
    // The drawing lock held alone keeps the worker waiting with the canvas in hand, as the canvas
    // held does.
    const std::vector<Holder> holders{Holders().front(), {"the presenter's paint step", PresenterPaintStep::Hold}};
    int round = 0;
    for (const Holder& holder : holders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(holder.name) + " held: " + c.name);
            const bool exports = &holder != &holders.back();
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            Probe::SetPen(*m_canvas, 10.0f, Rgb(kLine));
            Probe::SetFill(*m_canvas, Rgb(kFill));
            ChooseTool(ShapeKindFreehand);
            c.prepare(*m_canvas);
            Probe::TakeWaitingInput(*m_canvas);
            const std::wstring into = folder.Path() + L"\\" + std::to_wstring(++round);
            std::filesystem::create_directories(std::filesystem::path(into));
            const std::wstring exported = into + L"\\exported.png";
            {
                HeldElsewhere holding([&](const std::function<void()>& whileHeld) { holder.hold(*m_canvas, whileHeld); });
                c.act(*m_canvas);
                // An export waits for the presenter's paint step under way.
                if (exports) {
                    m_canvas->ExportPicture(exported);
                }
                EXPECT_EQ(S_OK, m_canvas->SaveSnapshot(into));
                m_canvas->SetTool(ShapeKindFreehand);
                stroke(*m_canvas, kAfterRow);
                EXPECT_FALSE(holding.GaveUp()) << "waited while " << holder.name << " was held";
                holding.LetGo();
                // Nothing else asked of the canvas until the snapshot is written.
                Probe::WaitForSnapshots(*m_canvas);
            }
            Probe::TakeWaitingInput(*m_canvas);
            ASSERT_GE(Probe::DoneCount(*m_canvas), 1u);
            EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Done(*m_canvas, Probe::DoneCount(*m_canvas) - 1)))
                << "the stroke drawn after the click did not reach the canvas";

            std::vector<std::filesystem::path> written;
            for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(into))) {
                if (entry.path().extension() == ".jpg") {
                    written.push_back(entry.path());
                }
            }
            ASSERT_EQ(1u, written.size()) << "snapshots written";
            const DecodedImage snapshot = DecodeImage(written.front().wstring());
            ASSERT_EQ(1280u, snapshot.width);
            // What a picture shows at a window point: the snapshot holds the drawing's pixels, the
            // export 1.5 times as many.
            struct Picture {
                const char* name;
                const DecodedImage* image;
                float stretch;
            };
            std::vector<Picture> pictures{{"the snapshot", &snapshot, 1.0f}};
            DecodedImage exportedImage;
            if (exports) {
                exportedImage = DecodeImage(exported);
                ASSERT_EQ(1920u, exportedImage.width);
                pictures.push_back({"the export", &exportedImage, 1.5f});
            }
            for (const Picture& picture : pictures) {
                const auto at = [&](float x, float y) {
                    const D2D1_POINT_2F point = InDrawing(x, y);
                    return picture.image->At(static_cast<UINT>(point.x * picture.stretch),
                                            static_cast<UINT>(point.y * picture.stretch));
                };
                // A transparent pixel of the export has no colour of its own.
                const auto inked = [&](float x, float y, uint32_t rgb) {
                    const uint32_t pixel = at(x, y);
                    return (pixel >> 24) > 0x80 && Testing::ColorNear(rgb, pixel & 0xFFFFFF, 40);
                };
                std::string wrong;
                const auto expect = [&](bool shows, const std::string& what) {
                    if (!shows) {
                        wrong += what + "; ";
                    }
                };
                for (const float y : strokeRows) {
                    for (const float x : {150.0f, 250.0f, 350.0f}) {
                        const std::string where = " at (" + std::to_string(static_cast<int>(x)) + ", " +
                                                  std::to_string(static_cast<int>(y)) + ")";
                        expect(c.shows == Shows::Strokes ? inked(x, y, kLine) : !inked(x, y, kLine),
                               (c.shows == Shows::Strokes ? "no stroke" : "a stroke taken away") + where);
                    }
                }
                const float left = static_cast<float>(rectangle.left);
                const float middleY = (rectangle.top + rectangle.bottom) / 2.0f;
                const bool red = c.shows == Shows::RedRectangle;
                expect(inked(left, middleY, 0xFF0000) == red, red ? "no red outline" : "a red outline");
                expect(!inked(left, middleY, kLine), "the rectangle's outline before the colour");
                expect(inked(300.0f, middleY, kFill) == red, red ? "no rectangle's fill" : "a rectangle's fill");
                expect(!inked(250.0f, kAfterRow, kLine) && !inked(250.0f, kAfterRow, 0xFF0000),
                       "the stroke drawn after the click");
                EXPECT_EQ("", wrong) << picture.name;
            }
        }
    }
}

// Keys typed into a text box while another thread holds the canvas (the presenter's paint) come
// back at once, as the pointer's input does: a key that waited would hold the window's thread
// through a paint for each key typed meanwhile. Once the canvas is free every key reaches the
// box, in the order typed.
TEST_F(DrawDevicePointerTest, KeysTypedWhileTheCanvasIsHeldDoNotWaitAndAllReachTheBoxInOrder)
{
    ChooseTool(ShapeKindText);
    Drag({100, 100}, {400, 250});
    TextEditor* box = Probe::TextBox(*m_canvas);
    ASSERT_NE(nullptr, box);
    HeldElsewhere holder([&](const std::function<void()>& whileHeld) { HoldTheCanvas(*m_canvas, whileHeld); });
    for (const wchar_t character : std::wstring(L"Hi!")) {
        EXPECT_EQ(S_OK, m_canvas->OnChar(character));
    }
    EXPECT_EQ(S_OK, m_canvas->OnKeyDown(VK_LEFT));
    EXPECT_EQ(S_OK, m_canvas->OnChar(L'?'));
    EXPECT_FALSE(holder.GaveUp()) << "a key waited for the canvas";
    holder.LetGo();

    Probe::TakeWaitingInput(*m_canvas);
    std::wstring text;
    ASSERT_EQ(S_OK, box->GetText(&text));
    EXPECT_EQ(L"Hi?!", text);
}

// A release and the next press that come while another thread holds the canvas (the presenter's
// paint) or the drawing lock (a snapshot being read back) wait in the queue together. The pane
// lets go of the pointer's capture as the release comes and takes it for the press: the release,
// reaching the tools after the press took it, leaves it to the stroke the press began. A stroke
// without it would lose its release to the window under the pointer, a bar's button that takes it
// for a click, and draw on with the button up.
TEST_F(DrawDevicePointerTest, AReleaseAndTheNextPressQueuedTogetherLeaveTheNextStrokeItsCapture)
{
    for (const Holder& holder : Holders()) {
        SCOPED_TRACE(std::string(holder.name) + " held");
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        ChooseTool(ShapeKindFreehand);
        const HWND window = m_window->Handle();
        SetCapture(window);
        Press(100, 100);
        Move(150, 150);
        ActWhileHeldElsewhere(*m_canvas, holder, [&] {
            ReleaseCapture();
            m_canvas->OnLeftButtonUp(150, 150);
            m_canvas->OnLeftButtonDown(300, 200);
            SetCapture(window);
        });
        EXPECT_EQ(window, GetCapture()) << "the stroke begun by the press lost the pointer";
        EXPECT_TRUE(Probe::ButtonDown(*m_canvas));
        EXPECT_EQ(1u, Probe::DoneCount(*m_canvas));
        ReleaseCapture();
        Release(300, 200);
        EXPECT_EQ(2u, Probe::DoneCount(*m_canvas));
    }
}

// The modifier keys as they were held with a key or a press, as a person holds them: down for the
// key or the click and let go at once. Handed to the text box while another thread holds the
// canvas or the drawing lock, the keys and the click reach it after they were let go, and do what
// they do when nothing is held.
TEST_F(DrawDevicePointerTest, CtrlAShiftEndAndAShiftClickQueuedBehindAHoldDoWhatTheyDoWithNothingHeld)
{
    enum Modifier { None = 0, Shift = 1, Control = 2 };
    struct Input {
        enum class Kind { Key, Click, Character } kind;
        UINT code;
        int modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
    };
    // The click lands right of the end of the text's one line, inside the box.
    const Case cases[] = {
        {"Ctrl+A, then X", {{Input::Kind::Key, 'A', Control}, {Input::Kind::Character, 'X', None}}},
        {"Home, Shift+End, then X",
         {{Input::Kind::Key, VK_HOME, None}, {Input::Kind::Key, VK_END, Shift}, {Input::Kind::Character, 'X', None}}},
        {"Home, a Shift-click after the text, then X",
         {{Input::Kind::Key, VK_HOME, None}, {Input::Kind::Click, 0, Shift}, {Input::Kind::Character, 'X', None}}},
    };
    const auto hold = [](int modifiers) {
        BYTE state[256] = {};
        state[VK_SHIFT] = (modifiers & Shift) != 0 ? 0x80 : 0;
        state[VK_CONTROL] = (modifiers & Control) != 0 ? 0x80 : 0;
        SetKeyboardState(state);
    };
    // With nothing held, each input reaches the box while its keys are still down.
    const auto give = [&](DrawDevice& canvas, const std::vector<Input>& inputs, bool atOnce) {
        for (const Input& input : inputs) {
            hold(input.modifiers);
            switch (input.kind) {
            case Input::Kind::Key:
                canvas.OnKeyDown(input.code);
                break;
            case Input::Kind::Click:
                canvas.OnLeftButtonDown(350, 130);
                canvas.OnLeftButtonUp(350, 130);
                break;
            default:
                canvas.OnChar(input.code);
                break;
            }
            if (atOnce) {
                Probe::TakeWaitingInput(canvas);
            }
            hold(None);
        }
    };
    std::vector<const Holder*> holders{nullptr};
    for (const Holder& holder : Holders()) {
        holders.push_back(&holder);
    }
    for (const Case& c : cases) {
        for (const Holder* holder : holders) {
            SCOPED_TRACE(std::string(c.name) + ", " + (holder != nullptr ? holder->name : "nothing") + " held");
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            // A frame 10 units wide, which the click keeps well away from.
            Probe::SetPen(*m_canvas, 10.0f, Rgb(kLine));
            ChooseTool(ShapeKindText);
            Drag({100, 100}, {400, 250});
            for (const wchar_t character : std::wstring(L"Quillmark")) {
                m_canvas->OnChar(character);
            }
            Probe::TakeWaitingInput(*m_canvas);
            if (holder != nullptr) {
                ActWhileHeldElsewhere(*m_canvas, *holder, [&] { give(*m_canvas, c.inputs, false); });
            } else {
                give(*m_canvas, c.inputs, true);
            }
            TextEditor* box = Probe::TextBox(*m_canvas);
            ASSERT_NE(nullptr, box);
            std::wstring text;
            ASSERT_EQ(S_OK, box->GetText(&text));
            EXPECT_EQ(L"X", text);
        }
    }
}

// Input handed to the tools after the pointer went on to another window sets no cursor of the
// canvas over it: that window set its own as the pointer entered it. While the canvas window holds
// the pointer (a press dragged off it), the canvas's cursor is still its own to set.
TEST_F(DrawDevicePointerTest, InputHandedOverLateSetsTheCanvasCursorOnlyWhileTheCanvasHasThePointer)
{
    MovePointerTo(POINT{10, 10});
    const HCURSOR elsewhere = LoadCursorW(nullptr, IDC_WAIT);
    for (const bool captured : {false, true}) {
        SCOPED_TRACE(captured ? "the window holds the pointer" : "the pointer over another window");
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        ChooseTool(ShapeKindFreehand);
        if (captured) {
            SetCapture(m_window->Handle());
        }
        ActWhileHeldElsewhere(*m_canvas, Holders().front(), [&] {
            m_canvas->OnLeftButtonDown(100, 100);
            SetCursor(elsewhere);
        });
        EXPECT_TRUE(Probe::ButtonDown(*m_canvas));
        if (captured) {
            EXPECT_TRUE(CursorIs(CanvasCursor::PencilTool));
        } else {
            EXPECT_EQ(elsewhere, GetCursor());
        }
        ReleaseCapture();
        Release(100, 100);
    }
}

// The pointer's entering and leaving the canvas and a tool's choice, while another thread holds
// the canvas (the presenter's paint, a snapshot being composed) or the drawing lock alone (a
// snapshot being read back), come back at once: the window's thread has to go on reading the
// pointer. Once it is let go they reach the tools by themselves, in the order they came with the
// pointer's buttons: a press after a tool's choice draws with that tool.
TEST_F(DrawDevicePointerTest, NeitherThePointersEnteringAndLeavingNorAToolsChoiceWaitsForTheCanvas)
{
    struct Case {
        const char* name;
        bool insideBefore;
        std::function<void(DrawDevice&)> act;
        std::function<void(DrawDevice&)> check;
    };
    const auto stroke = [](DrawDevice& c) {
        c.OnLeftButtonDown(100, 100);
        c.OnMouseMove(150, 150);
        c.OnMouseMove(200, 200);
        c.OnLeftButtonUp(200, 200);
    };
    const Case cases[] = {
        {"enter", false, [](DrawDevice& c) { c.OnMouseEnter(10, 10); },
         [](DrawDevice& c) { EXPECT_TRUE(Probe::MouseInside(c)); }},
        {"leave", true, [](DrawDevice& c) { c.OnMouseLeave(); },
         [](DrawDevice& c) { EXPECT_FALSE(Probe::MouseInside(c)); }},
        {"enter, then leave", false,
         [](DrawDevice& c) {
             c.OnMouseEnter(10, 10);
             c.OnMouseLeave();
         },
         [](DrawDevice& c) { EXPECT_FALSE(Probe::MouseInside(c)); }},
        {"leave, then enter", true,
         [](DrawDevice& c) {
             c.OnMouseLeave();
             c.OnMouseEnter(10, 10);
         },
         [](DrawDevice& c) { EXPECT_TRUE(Probe::MouseInside(c)); }},
        {"a tool's choice, then a stroke", true,
         [stroke](DrawDevice& c) {
             c.SetTool(ShapeKindRectangle);
             stroke(c);
         },
         [](DrawDevice& c) {
             // A rectangle stays current until a press misses it; a freehand stroke would be done.
             EXPECT_EQ(ShapeKindRectangle, Probe::Tool(c));
             EXPECT_EQ(0u, Probe::DoneCount(c));
             ASSERT_NE(nullptr, Probe::Current(c));
             EXPECT_EQ(ShapeKindRectangle, KindOfShape(Probe::Current(c)));
         }},
        {"a stroke, then a tool's choice", true,
         [stroke](DrawDevice& c) {
             stroke(c);
             c.SetTool(ShapeKindRectangle);
         },
         [](DrawDevice& c) {
             EXPECT_EQ(ShapeKindRectangle, Probe::Tool(c));
             EXPECT_EQ(nullptr, Probe::Current(c));
             ASSERT_EQ(1u, Probe::DoneCount(c));
             EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Done(c, 0)));
             EXPECT_EQ(4u, ShapePoints(Probe::Done(c, 0)).size());
         }},
    };
    for (const Holder& holder : Holders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(holder.name) + " held: " + c.name);
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            ChooseTool(ShapeKindFreehand);
            if (c.insideBefore) {
                Enter(10, 10);
            }
            ActWhileHeldElsewhere(*m_canvas, holder, [&] { c.act(*m_canvas); });
            c.check(*m_canvas);
        }
    }
}

bool SameColor(D2D1_COLOR_F a, D2D1_COLOR_F b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A change of mode, while another thread holds the canvas (the presenter's paint of the live
// picture, a snapshot being composed) or the drawing lock alone (another canvas's paint, a
// snapshot being read back): neither the canvas's leaving nor its taking back waits for it. The
// canvas that leaves shows no frame from then on; once let go, it has dropped its current shape,
// and the canvas taken back shows the page asked for and tells what there is to undo and redo.
TEST_F(DrawDevicePointerTest, NeitherLeavingACanvasNorTakingItBackWaitsForAHold)
{
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    const D2D1_COLOR_F green = D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f);
    for (const Holder& holder : Holders()) {
        for (const bool takenBack : {false, true}) {
            SCOPED_TRACE(std::string(holder.name) + (takenBack ? " held: left and taken back" : " held: left"));
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {10, 10}, {90, 90}, kLine, kFill).Get());
            Probe::SetCurrent(*m_canvas, MakeShape(ShapeKindRectangle, {100, 100}, {190, 190}, kLine, kFill).Get(),
                              ShapeKindRectangle);
            m_window->Forget();
            ActWhileHeldElsewhere(*m_canvas, holder, [&] {
                m_canvas->SetActive(false, nullptr, false);
                EXPECT_FALSE(Probe::Active(*m_canvas)) << "the canvas that left still shows frames";
                if (takenBack) {
                    m_canvas->SetActive(true, &green, false);
                    m_canvas->ShowAtWindowSize();
                }
            });
            EXPECT_EQ(takenBack, Probe::Active(*m_canvas));
            EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
            EXPECT_TRUE(SameColor(takenBack ? green : black, Probe::PageColor(*m_canvas)));
            const std::vector<Notification> undo = m_window->Received(NotifyUndoAvailable);
            EXPECT_EQ(takenBack ? 1u : 0u, undo.size());
            if (takenBack && !undo.empty()) {
                EXPECT_EQ(1, undo.back().value);
                // The page, between the band's top edge at y 60 and the rectangle done.
                Testing::PumpMessagesUntil(
                    [&] {
                        return Testing::ColorNear(
                            0x00FF00, Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(320, 240), 12);
                    },
                    30000);
                ExpectColor(Testing::Screenshot::OfClientArea(m_window->Handle()), 320, 240, 0x00FF00);
            }
        }
    }
}

// What the window's thread asks of the canvas for what a user does with the buttons, the sliders,
// the menus and the dialogs, while another thread holds the canvas (the presenter's paint, a
// snapshot being composed) or the drawing lock alone (a snapshot being read back), comes back at
// once: the window's thread has to go on reading the pointer. Once it is let go each call reaches
// the tools by itself, in its place among the pointer's input: a colour chosen between two
// strokes colours the second and not the first. The colours, the width, undo, redo, Erase All,
// Cut, Duplicate and the view's changes do not wait for a paint step of the presenter either, which
// on a busy machine lasted 150 to 600 ms on a full page.
TEST_F(DrawDevicePointerTest, CallsForWhatAUserDoesWaitForNoHoldAndKeepTheirPlaceAmongThePointersInput)
{
    const D2D1_COLOR_F blue = D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f);
    const D2D1_COLOR_F red = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    const D2D1_COLOR_F white = D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f);
    // A freehand stroke of 4 points at the height, or of 3 with one move.
    const auto stroke = [](DrawDevice& c, float y, bool twoMoves) {
        c.OnLeftButtonDown(100, y);
        c.OnMouseMove(150, y + 20);
        if (twoMoves) {
            c.OnMouseMove(200, y + 40);
        }
        c.OnLeftButtonUp(200, y + 40);
    };
    const Testing::TemporaryFolder folder;
    const std::wstring exported = folder.Path() + L"\\exported.png";
    struct Case {
        const char* name;
        std::function<void(DrawDevice&)> prepare;
        std::function<void(DrawDevice&)> act;
        std::function<void(DrawDevice&)> check;
        // Whether it queues behind a paint step of the presenter under way; a frozen view shows no
        // frame, whose paint step the presenter could be held in.
        bool queuesBehindAPaintStep = true;
    };
    const auto nothing = [](DrawDevice&) {};
    const auto selected = [this, stroke](DrawDevice& c) {
        stroke(c, 100, true);
        ChooseTool(ShapeKindSelection);
        Drag({90, 90}, {210, 150});
    };
    const Case cases[] = {
        {"a line colour chosen between two strokes", nothing,
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             c.SetLineColor(&red);
             stroke(c, 200, true);
         },
         [&](DrawDevice& c) {
             ASSERT_EQ(2u, Probe::DoneCount(c));
             EXPECT_TRUE(SameColor(blue, Probe::ShapeLineColor(Probe::Done(c, 0))));
             EXPECT_TRUE(SameColor(red, Probe::ShapeLineColor(Probe::Done(c, 1))));
         }},
        {"a width chosen between two strokes", nothing,
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             c.SetStrokeWidth(9.0f);
             stroke(c, 200, true);
         },
         [](DrawDevice& c) {
             ASSERT_EQ(2u, Probe::DoneCount(c));
             EXPECT_EQ(2.0f, Probe::ShapeStrokeWidth(Probe::Done(c, 0)));
             EXPECT_EQ(9.0f, Probe::ShapeStrokeWidth(Probe::Done(c, 1)));
         }},
        {"a fill colour chosen between two rectangles", nothing,
         [&](DrawDevice& c) {
             c.SetTool(ShapeKindRectangle);
             c.OnLeftButtonDown(100, 100);
             c.OnMouseMove(200, 200);
             c.OnLeftButtonUp(200, 200);
             // A click away from it finishes it: a colour chosen recolours the current shape.
             c.OnLeftButtonDown(520, 380);
             c.OnLeftButtonUp(520, 380);
             c.SetFillColor(&red);
             c.OnLeftButtonDown(300, 100);
             c.OnMouseMove(400, 200);
             c.OnLeftButtonUp(400, 200);
         },
         [&](DrawDevice& c) {
             ASSERT_EQ(1u, Probe::DoneCount(c));
             ASSERT_NE(nullptr, Probe::Current(c));
             EXPECT_TRUE(SameColor(blue, Probe::ShapeFillColor(Probe::Done(c, 0))));
             EXPECT_TRUE(SameColor(red, Probe::ShapeFillColor(Probe::Current(c))));
         }},
        {"an undo between two strokes", nothing,
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             c.Undo();
             stroke(c, 200, false);
         },
         [](DrawDevice& c) {
             ASSERT_EQ(1u, Probe::DoneCount(c));
             EXPECT_EQ(3u, ShapePoints(Probe::Done(c, 0)).size());
         }},
        {"a redo before a stroke",
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             Probe::TakeWaitingInput(c);
             ASSERT_EQ(S_OK, c.Undo());
         },
         [&](DrawDevice& c) {
             c.Redo();
             stroke(c, 200, false);
         },
         [](DrawDevice& c) {
             ASSERT_EQ(2u, Probe::DoneCount(c));
             EXPECT_EQ(4u, ShapePoints(Probe::Done(c, 0)).size());
             EXPECT_EQ(3u, ShapePoints(Probe::Done(c, 1)).size());
         }},
        {"Erase All between two strokes", nothing,
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             c.EraseAll();
             stroke(c, 200, false);
         },
         [](DrawDevice& c) {
             ASSERT_EQ(3u, Probe::DoneCount(c));
             EXPECT_EQ(ShapeKindEraseArea, KindOfShape(Probe::Done(c, 1)));
             EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Done(c, 2)));
         }},
        {"a Cut of the selection", selected,
         [](DrawDevice& c) {
             c.SetTool(ShapeKindCutArea);
             c.CutSelection();
         },
         [](DrawDevice& c) {
             ASSERT_EQ(2u, Probe::DoneCount(c));
             EXPECT_EQ(ShapeKindCutArea, KindOfShape(Probe::Done(c, 1)));
             ASSERT_NE(nullptr, Probe::Current(c));
             EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(Probe::Current(c)));
         }},
        {"a Duplicate of the selection", selected,
         [](DrawDevice& c) {
             c.SetTool(ShapeKindDuplicateImage);
             c.DuplicateSelection();
         },
         [](DrawDevice& c) {
             ASSERT_EQ(1u, Probe::DoneCount(c));
             ASSERT_NE(nullptr, Probe::Current(c));
             EXPECT_EQ(ShapeKindDuplicateImage, KindOfShape(Probe::Current(c)));
         }},
        {"the page's colour", nothing, [&](DrawDevice& c) { c.SetPageColor(1.0f, 1.0f, 1.0f, 1.0f); },
         [&](DrawDevice& c) { EXPECT_TRUE(SameColor(white, Probe::PageColor(c))); }},
        {"the background's colour", nothing, [&](DrawDevice& c) { c.SetBackgroundColor(1.0f, 0.0f, 0.0f, 1.0f); },
         [&](DrawDevice& c) { EXPECT_TRUE(SameColor(red, Probe::BackgroundColor(c))); }, false},
        {"the text's font", nothing,
         [](DrawDevice& c) {
             FontFormat font = Probe::Font(c);
             font.size = 51.0f;
             c.SetTextFont(font);
         },
         [](DrawDevice& c) { EXPECT_EQ(51.0f, Probe::Font(c).size); }, false},
        {"the zoom", nothing, [](DrawDevice& c) { c.SetZoom(2.0f); },
         [](DrawDevice& c) { EXPECT_EQ(2.0f, Probe::Zoom(c)); }},
        {"a flip of the frozen view", [](DrawDevice& c) { c.SetFreeze(true); },
         [](DrawDevice& c) { c.SetFlipHorizontal(TRUE); }, nothing, false},
        {"an export of the annotations", [&](DrawDevice&) { std::filesystem::remove(exported); },
         [&](DrawDevice& c) {
             stroke(c, 100, true);
             c.ExportPicture(exported);
         },
         [&](DrawDevice&) { EXPECT_TRUE(std::filesystem::exists(exported)); }, false},
    };
    std::vector<Holder> holders = Holders();
    holders.push_back({"the presenter's paint step", PresenterPaintStep::Hold});
    for (const Holder& holder : holders) {
        for (const Case& c : cases) {
            if (!c.queuesBehindAPaintStep && &holder == &holders.back()) {
                continue;
            }
            SCOPED_TRACE(std::string(holder.name) + " held: " + c.name);
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            ASSERT_EQ(S_OK, m_canvas->SetLineColor(&blue));
            ASSERT_EQ(S_OK, m_canvas->SetFillColor(&blue));
            ASSERT_EQ(S_OK, m_canvas->SetStrokeWidth(2.0f));
            ChooseTool(ShapeKindFreehand);
            c.prepare(*m_canvas);
            Probe::TakeWaitingInput(*m_canvas);
            ActWhileHeldElsewhere(*m_canvas, holder, [&] { c.act(*m_canvas); });
            c.check(*m_canvas);
        }
    }
}

// A picture opened, imported or exported while another thread holds the canvas or the drawing
// lock is answered S_OK before the canvas could make its bitmap, place it or write it. When that
// then fails, the canvas posts it once, with the file: its caller went on as if it were done. Let
// in at once, the same call is answered with its failure and nothing is posted; a picture shown,
// placed or written posts nothing either way.
TEST_F(DrawDevicePointerTest, APictureThatFailsOnceItReachesTheCanvasIsPostedWithItsFile)
{
    const Testing::TemporaryFolder folder;
    const std::wstring small = folder.Path() + L"\\small.png";
    WritePng(small, 64, 48, SolidFrame(64, 48, 0xFF0000));
    // Decoded, but wider than the largest bitmap the window's target makes.
    const UINT largest = Probe::WindowTarget(*m_canvas)->GetMaximumBitmapSize();
    const std::wstring wide = folder.Path() + L"\\wide.png";
    WritePng(wide, largest + 1, 1, SolidFrame(largest + 1, 1, 0xFF0000));
    const auto show = [](const std::wstring& path) {
        return [path](DrawDevice& c) { return c.ShowPicture(path); };
    };
    const auto import = [](const std::wstring& path) {
        return [path](DrawDevice& c) {
            c.SetTool(ShapeKindImportedImage);
            return c.ImportPicture(path);
        };
    };
    const auto exportTo = [](const std::wstring& path) {
        return [path](DrawDevice& c) { return c.ExportPicture(path); };
    };
    const std::wstring nowhere = folder.Path() + L"\\missing\\exported.png";
    const std::wstring exported = folder.Path() + L"\\exported.png";
    struct Case {
        const char* name;
        bool withoutTarget;
        std::function<HRESULT(DrawDevice&)> act;
        // Whether it fails once it reaches the canvas, and what is posted then with the file.
        bool fails;
        NotifyCode posted;
        std::wstring file;
    };
    const Case cases[] = {
        {"a picture wider than the largest bitmap", false, show(wide), true, NotifyPictureNotShown, wide},
        {"a picture without the window's target", true, show(small), true, NotifyPictureNotShown, small},
        {"an import without the window's target", true, import(small), true, NotifyImportNotPlaced, small},
        {"a picture shown", false, show(small), false, NotifyPictureNotShown, small},
        {"an import placed", false, import(small), false, NotifyImportNotPlaced, small},
        {"an export into a folder that is not there", false, exportTo(nowhere), true, NotifyExportNotSaved, nowhere},
        {"an export written", false, exportTo(exported), false, NotifyExportNotSaved, exported},
    };
    const auto posted = [this] {
        std::vector<Notification> found;
        for (const NotifyCode code : {NotifyPictureNotShown, NotifyImportNotPlaced, NotifyExportNotSaved}) {
            for (const Notification& notification : m_window->Received(code)) {
                found.push_back(notification);
            }
        }
        return found;
    };
    for (const Case& c : cases) {
        const auto prepare = [&] {
            OpenCanvas(640, 480);
            ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
            if (c.withoutTarget) {
                ASSERT_EQ(S_OK, m_canvas->DiscardDeviceResources());
            }
            m_window->Forget();
        };
        for (const Holder& holder : Holders()) {
            SCOPED_TRACE(std::string(holder.name) + " held: " + c.name);
            prepare();
            HRESULT answered = E_UNEXPECTED;
            ActWhileHeldElsewhere(*m_canvas, holder, [&] { answered = c.act(*m_canvas); });
            EXPECT_EQ(S_OK, answered);
            const std::vector<Notification> told = posted();
            if (!c.fails) {
                EXPECT_TRUE(told.empty());
                continue;
            }
            ASSERT_EQ(1u, told.size());
            EXPECT_EQ(c.posted, told[0].code);
            EXPECT_EQ(c.file, told[0].tip);
        }
        SCOPED_TRACE(std::string("nothing held: ") + c.name);
        prepare();
        const HRESULT answered = Probe::InTurn(*m_canvas, [&] { return c.act(*m_canvas); });
        EXPECT_EQ(c.fails, FAILED(answered)) << std::hex << answered;
        EXPECT_TRUE(posted().empty());
    }
}

} // namespace

} // namespace QuillmarkTest

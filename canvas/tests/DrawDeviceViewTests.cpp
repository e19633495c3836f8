// The view state of a canvas with its tips and timers, and what the canvas lays over the
// picture: the annotation layer, the tool previews and the frame of a selection being made.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "common/AppDirectory.h"

namespace QuillmarkTest {

namespace {

class DrawDeviceViewTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        StoreAppDirectory();
        DrawDeviceTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    }

    // The tip that the call posts, read at once.
    const TipInfo* TipOf(const std::function<void()>& call)
    {
        const size_t before = m_window->Received(NotifyTip).size();
        call();
        const std::vector<Notification> tips = m_window->Received(NotifyTip);
        if (tips.size() != before + 1) {
            ADD_FAILURE() << "expected one tip, got " << tips.size() - before;
            return nullptr;
        }
        m_lastTip = tips.back().tip;
        return reinterpret_cast<const TipInfo*>(tips.back().value);
    }

    std::wstring m_lastTip;
};

TEST_F(DrawDeviceViewTest, SettersPostTheirTips)
{
    struct Case {
        const char* name;
        std::function<void(DrawDevice&)> call;
        const wchar_t* text;
        const wchar_t* image;
        int id;
    };
    const Case cases[] = {
        {"freeze on", [](DrawDevice& c) { c.SetFreeze(true); }, L"Freeze\nOn", L"Resources\\button_freeze.png", 199},
        {"freeze off", [](DrawDevice& c) { c.SetFreeze(false); }, L"Freeze\nOff", L"Resources\\button_freeze.png", 199},
        {"flip horizontal", [](DrawDevice& c) { c.SetFlipHorizontal(TRUE); }, L"Flip Horizontal\nOn",
         L"Resources\\button_fliph.png", 196},
        {"flip vertical", [](DrawDevice& c) { c.SetFlipVertical(FALSE); }, L"Flip Vertical\nOff",
         L"Resources\\button_flipv.png", 197},
        // The slider turns the other way round.
        {"rotate 90", [](DrawDevice& c) { c.SetRotation(90.0f); }, L"Rotate\n-90", L"Resources\\tip_rotate.png", 233},
        {"rotate 0", [](DrawDevice& c) { c.SetRotation(0.0f); }, L"Rotate\n0", L"Resources\\tip_rotate.png", 233},
        {"rotate -45.4", [](DrawDevice& c) { c.SetRotation(-45.4f); }, L"Rotate\n45", L"Resources\\tip_rotate.png",
         233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TipInfo* tip = TipOf([&] { c.call(*m_canvas); });
        ASSERT_NE(nullptr, tip);
        EXPECT_EQ(c.text, m_lastTip);
        EXPECT_EQ(GetAppDirectory() + c.image, tip->m_imagePath);
        EXPECT_EQ(c.id, tip->m_imageId);
    }
}

// Each posted tip carries its own record: tips posted before the receiver runs are not
// overwritten by the next one.
TEST_F(DrawDeviceViewTest, TipsPostedInARowArriveEachWithItsText)
{
    m_window->Forget();
    m_canvas->SetFreeze(true);
    m_canvas->SetFlipHorizontal(TRUE);
    m_canvas->SetFreeze(false);
    const std::vector<Notification> tips = m_window->Received(NotifyTip);
    ASSERT_EQ(3u, tips.size());
    const wchar_t* expected[] = {L"Freeze\nOn", L"Flip Horizontal\nOn", L"Freeze\nOff"};
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(expected[i], tips[i].tip) << "tip " << i;
    }
}

TEST_F(DrawDeviceViewTest, ClearFreezeUnfreezesWithoutATip)
{
    m_canvas->SetFreeze(true);
    const size_t tips = m_window->Received(NotifyTip).size();
    m_canvas->ClearFreeze();
    EXPECT_FALSE(Probe::Frozen(*m_canvas));
    EXPECT_EQ(tips, m_window->Received(NotifyTip).size());
}

TEST_F(DrawDeviceViewTest, ZoomIsTakenOnlyBetweenOneAndFourButAlwaysRedraws)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    for (const float refused : {0.5f, 5.0f}) {
        EXPECT_EQ(S_OK, m_canvas->SetZoom(refused));
        EXPECT_FLOAT_EQ(1.0f, Probe::Zoom(*m_canvas));
    }
    EXPECT_EQ(S_OK, m_canvas->SetZoom(4.0f));
    EXPECT_FLOAT_EQ(4.0f, Probe::Zoom(*m_canvas));
}

TEST_F(DrawDeviceViewTest, HeldZoomStepsUntilItsLimits)
{
    // Ticks are counted here, without the messages that would run the timers; the tip is
    // read from the canvas's record, which every tip overwrites.
    ASSERT_EQ(S_OK, m_canvas->ZoomInHold(true));
    for (int tick = 0; tick < 300; ++tick) {
        ASSERT_TRUE(Probe::TickZoomIn(*m_canvas));
    }
    EXPECT_FLOAT_EQ(8.0f, Probe::Zoom(*m_canvas));
    EXPECT_EQ(L"Zoom In\n8.0x", Probe::LastTip(*m_canvas).m_text);
    EXPECT_EQ(239, Probe::LastTip(*m_canvas).m_imageId);
    ASSERT_EQ(S_OK, m_canvas->ZoomInHold(false));
    EXPECT_FALSE(Probe::TickZoomIn(*m_canvas));

    ASSERT_EQ(S_OK, m_canvas->ZoomOutHold(true));
    ASSERT_TRUE(Probe::TickZoomOut(*m_canvas));
    EXPECT_EQ(L"Zoom Out\n8.0x", Probe::LastTip(*m_canvas).m_text);
    for (int tick = 1; tick < 300; ++tick) {
        ASSERT_TRUE(Probe::TickZoomOut(*m_canvas));
    }
    EXPECT_FLOAT_EQ(1.0f, Probe::Zoom(*m_canvas));
    EXPECT_EQ(L"Zoom Out\n1.0x", Probe::LastTip(*m_canvas).m_text);
    EXPECT_EQ(240, Probe::LastTip(*m_canvas).m_imageId);
    ASSERT_EQ(S_OK, m_canvas->ZoomOutHold(false));
    EXPECT_FALSE(Probe::TickZoomOut(*m_canvas));
}

TEST_F(DrawDeviceViewTest, HeldZoomRunsOnATimerUntilReleased)
{
    ASSERT_EQ(S_OK, m_canvas->ZoomInHold(true));
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return Probe::Zoom(*m_canvas) >= 1.1f; }, 30000));
    ASSERT_EQ(S_OK, m_canvas->ZoomInHold(false));
    const float released = Probe::Zoom(*m_canvas);
    Testing::PumpMessagesFor(200);
    EXPECT_FLOAT_EQ(released, Probe::Zoom(*m_canvas));
}

TEST_F(DrawDeviceViewTest, TimerOfACanvasThatIsGoneDoesNothing)
{
    auto canvas = std::make_unique<DrawDevice>();
    ASSERT_EQ(S_OK, canvas->CreateDeviceResources(m_window->Handle()));
    ASSERT_EQ(S_OK, canvas->ZoomInHold(true));
    const UINT_PTR timer = Probe::ZoomInTimer(*canvas);
    ASSERT_NE(0u, timer);
    canvas.reset();
    Testing::PumpMessagesFor(200);
    // A tick that was already on its way finds no canvas.
    Probe::TickZoomInTimer(timer);
}

TEST_F(DrawDeviceViewTest, PageColourFillsTheBandAndBackgroundTheRest)
{
    const D2D1_COLOR_F green = Rgb(0x00C000);
    m_canvas->SetActive(true, &green, false);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    const Testing::Screenshot shot = Shot();
    ExpectColor(shot, 320, 240, 0x00C000);
    ExpectColor(shot, 320, 30, kBackground);
}

TEST_F(DrawDeviceViewTest, AnnotationsStayUnzoomedOverAZoomedFrame)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {40, 40}, {120, 100}, 0xFF0000, 0xFF0000).Get());
    m_canvas->SetZoom(2.0f);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    // Drawing (40, 40) to (120, 100) at scale 0.5 in the band from y 60.
    const Testing::Screenshot shot = Shot(L"canvas_zoomed_with_annotation.png");
    ExpectColor(shot, 160, 200, 0xFF0000);
    ExpectColor(shot, 70, 130, 0x0000FF);
    ExpectColor(shot, 250, 270, 0x0000FF);
}

TEST_F(DrawDeviceViewTest, EmptyAnnotationLayerIsTransparent)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(320, 180, 4, 4), 320));
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    const Testing::Screenshot shot = Shot();
    ExpectColor(shot, 80, 105, kPalette[0]);
    ExpectColor(shot, 560, 375, kPalette[15]);
}

TEST_F(DrawDeviceViewTest, ShapeDrawnAfterAnEraseAreaStaysVisible)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {20, 20}, {140, 160}, 0xFF0000, 0xFF0000).Get());
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindEraseArea, {0, 0}, {100, 180}, 0, 0).Get());
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {40, 60}, {80, 100}, 0x00FF00, 0x00FF00).Get());
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    const Testing::Screenshot shot = Shot(L"canvas_erase_area.png");
    ExpectColor(shot, 60, 140, 0x0000FF);  // erased part of the first rectangle
    ExpectColor(shot, 240, 140, 0xFF0000); // the part right of the erased area
    ExpectColor(shot, 120, 220, 0x00FF00); // drawn after the erase area
}

TEST_F(DrawDeviceViewTest, OperationListRendersAtTheScaleAndKeepsTheTransform)
{
    WicSurface surface(200, 200);
    ComPtr<ID2D1BitmapRenderTarget> layer;
    ASSERT_EQ(S_OK, surface.Target()->CreateCompatibleRenderTarget(&layer));
    ComPtr<IImageOperation> square = MakeShape(ShapeKindRectangle, {10, 10}, {30, 30}, 0xFF0000, 0xFF0000);
    Probe::AddDone(*m_canvas, square.Get());
    ASSERT_EQ(S_OK, m_canvas->BindOperations(layer.Get(), 1, 0, 1.0f));
    Probe::SetRenderList(*m_canvas, {square});

    const D2D1_MATRIX_3X2_F moved = D2D1::Matrix3x2F::Translation(3, 4);
    layer->SetTransform(moved);
    ComPtr<ID2D1Bitmap> rendered;
    ASSERT_EQ(S_OK, m_canvas->RenderOperationList(layer.Get(), &rendered, 2.0f));
    D2D1_MATRIX_3X2_F after{};
    layer->GetTransform(&after);
    EXPECT_EQ(0, memcmp(&moved, &after, sizeof(moved)));

    layer->SetTransform(D2D1::Matrix3x2F::Identity());
    ASSERT_EQ(S_OK, m_canvas->RenderOperationList(layer.Get(), &rendered, 2.0f));
    // The presenter may be readying the layer meanwhile, on the device that draws every target.
    const HRESULT drawn = Probe::InTurn(*m_canvas, [&] {
        surface.Target()->BeginDraw();
        surface.Target()->Clear(D2D1::ColorF(0, 0.0f));
        surface.Target()->DrawBitmap(rendered.Get());
        return surface.Target()->EndDraw();
    });
    ASSERT_EQ(S_OK, drawn);
    const std::vector<uint32_t> pixels = surface.Pixels();
    // (10, 10) to (30, 30) at twice the size.
    EXPECT_EQ(0xFFFF0000u, surface.Pixel(pixels, 21, 21));
    EXPECT_EQ(0xFFFF0000u, surface.Pixel(pixels, 58, 58));
    EXPECT_EQ(0u, surface.Pixel(pixels, 64, 64));
    EXPECT_EQ(0u, surface.Pixel(pixels, 16, 16));
}

TEST_F(DrawDeviceViewTest, ToolPreviewsFollowThePointerInsideTheCanvas)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    // Stroke width 40 window units; the pointer at window (200, 200) is drawing (100, 100).
    Probe::SetPen(*m_canvas, 40.0f, Rgb(0x0000FF));
    Probe::SetTools(*m_canvas, ShapeKindEraser, ShapeKindEraser);
    Probe::SetPointer(*m_canvas, true, {100, 100});
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    Testing::Screenshot shot = Shot(L"canvas_eraser_preview.png");
    ExpectColor(shot, 200, 200, 0xFFFFFF);
    ExpectColor(shot, 235, 235, 0xFFFFFF);
    ExpectColor(shot, 245, 245, 0x00FF00);

    Probe::SetTools(*m_canvas, ShapeKindFreehand, ShapeKindFreehand);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    shot = Shot(L"canvas_pencil_preview.png");
    ExpectColor(shot, 200, 200, 0x00FF00);
    // The outline of radius 20 in the line colour, on whichever pixel the edge falls.
    auto outlined = [&](int x, int y, int dx, int dy) {
        for (int step = -2; step <= 2; ++step) {
            if (Testing::ColorNear(0x0000FF, shot.Pixel(x + step * dx, y + step * dy), 100)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(outlined(220, 200, 1, 0));
    EXPECT_TRUE(outlined(180, 200, 1, 0));
    EXPECT_TRUE(outlined(200, 220, 0, 1));
    EXPECT_TRUE(outlined(200, 180, 0, 1));

    Probe::SetPointer(*m_canvas, false, {100, 100});
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 220, 200, 0x00FF00);
}

// The presenter readies the layer for the first stroke whenever it has shown the window, and two of
// its steps paint the window: the eraser's square stays over the picture through them. The steps are
// taken here in the presenter's place, one by one, until the window's draws of the layer are done.
TEST_F(DrawDeviceViewTest, EraserPreviewStaysWhileTheLayerIsReadied)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    Probe::SetPen(*m_canvas, 40.0f, Rgb(0x0000FF));
    Probe::SetTools(*m_canvas, ShapeKindEraser, ShapeKindEraser);
    Probe::SetPointer(*m_canvas, true, {100, 100});
    Probe::TakeThePresentersPlace(*m_canvas);
    Probe::DrawLayerAnew(*m_canvas);
    Probe::InTurn(*m_canvas, [&] { Probe::OweAReadyingStep(*m_canvas); });
    int steps = 0;
    while (!Probe::InTurn(*m_canvas, [&] { return Probe::ReadiedForAPress(*m_canvas); }) && steps < 50) {
        Probe::PresenterStep(*m_canvas);
        ++steps;
    }
    const Testing::Screenshot shot = Shot();
    Probe::GiveThePresenterItsPlaceBack(*m_canvas);
    ASSERT_LT(steps, 50) << "the layer's readying did not come to the window's draws";
    ExpectColor(shot, 200, 200, 0xFFFFFF);
    ExpectColor(shot, 235, 235, 0xFFFFFF);
    ExpectColor(shot, 245, 245, 0x00FF00);
}

TEST_F(DrawDeviceViewTest, TextBoxIsPartOfTheLayerOnlyWithTheTextTool)
{
    // A text shape being edited from drawing (40, 40) to (160, 120); the layout puts the box
    // inside its frame.
    const std::vector<D2D1_POINT_2F> handles = {{40, 40}, {100, 40}, {160, 40}, {160, 80},
                                                {160, 120}, {100, 120}, {40, 120}, {40, 80}};
    Probe::SetCurrent(*m_canvas, MakeShape(ShapeKindText, {40, 40}, {160, 120}, 0, 0).Get(), ShapeKindText, handles);
    m_canvas->UpdateLayout(true);
    Probe::SetTools(*m_canvas, ShapeKindText, ShapeKindText);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    // The box's half-white fill over the green frame, window (250, 250).
    Testing::Screenshot shot = Shot(L"canvas_text_box.png");
    ExpectColor(shot, 250, 250, 0x88FF88, 12);
    ExpectColor(shot, 330, 250, 0x00FF00);

    Probe::SetTools(*m_canvas, ShapeKindFreehand, ShapeKindFreehand);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 250, 250, 0x00FF00);
}

// A change of mode that finds the canvas held (the presenter's paint) waits in its queue: what the
// window's thread asks of the canvas next, the reads here included, comes after it.
TEST_F(DrawDeviceViewTest, ActivationReportsUndoAndRedoAndDropsTheCurrentShape)
{
    const auto setActive = [&](bool active) {
        m_canvas->SetActive(active, nullptr, false);
        Probe::TakeWaitingInput(*m_canvas);
    };
    setActive(false);
    m_window->Forget();
    Probe::SetCurrent(*m_canvas, MakeShape(ShapeKindRectangle, {1, 1}, {9, 9}, 0, 0).Get(), ShapeKindRectangle);
    setActive(true);
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    ASSERT_EQ(1u, m_window->Received(NotifyUndoAvailable).size());
    EXPECT_EQ(0, m_window->Received(NotifyUndoAvailable)[0].value);
    EXPECT_EQ(0, m_window->Received(NotifyRedoAvailable)[0].value);

    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {1, 1}, {9, 9}, 0, 0).Get());
    setActive(true);
    EXPECT_EQ(1, m_window->Received(NotifyUndoAvailable).back().value);
    // An inactive canvas reports nothing.
    const size_t reports = m_window->Notifications().size();
    setActive(false);
    EXPECT_EQ(reports, m_window->Received(NotifyUndoAvailable).size() + m_window->Received(NotifyRedoAvailable).size());
}

TEST_F(DrawDeviceViewTest, SelectionBeingMadeShowsItsFrameAndHandles)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    const std::vector<D2D1_POINT_2F> handles = {{40, 40}, {100, 40}, {160, 40}, {160, 80},
                                                {160, 120}, {100, 120}, {40, 120}, {40, 80}};
    Probe::SetSelection(*m_canvas, {40, 40}, {160, 120}, handles, nullptr);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    const Testing::Screenshot shot = Shot(L"canvas_selection.png");
    // Handle squares of 10 window units in dark red, at drawing / scale + band origin.
    for (const D2D1_POINT_2F& handle : handles) {
        ExpectColor(shot, static_cast<int>(handle.x * 2), static_cast<int>(handle.y * 2 + 60), 0x8B0000, 10);
    }
    ExpectColor(shot, 200, 200, 0x0000FF);
}

} // namespace

} // namespace QuillmarkTest

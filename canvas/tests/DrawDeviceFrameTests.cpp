// Frames through a canvas on a real window under the virtual display: layout, the view
// transform, freeze, the frame copy and the out-of-memory path, checked on the screen.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "common/UniqueHandle.h"
#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

namespace {

// The 640 x 480 window shows a 16:9 source in the band from y 60 to 420.
constexpr float kBandTop = 60.0f;
constexpr float kBandBottom = 420.0f;
constexpr D2D1_POINT_2F kCentre{320.0f, 240.0f};

// The colour that a 4 x 4 grid frame shows at a point of the band, or black outside the
// frame. The point is where the frame's own picture would show it without the view.
uint32_t GridColorAt(D2D1_POINT_2F point, bool* nearEdge)
{
    const float x = point.x / 160.0f;
    const float y = (point.y - kBandTop) / 90.0f;
    *nearEdge = std::fabs(x - std::round(x)) < 0.05f || std::fabs(y - std::round(y)) < 0.08f;
    if (x < 0.0f || x >= 4.0f || y < 0.0f || y >= 4.0f) {
        return 0x000000;
    }
    return kPalette[static_cast<int>(y) * 4 + static_cast<int>(x)];
}

// Checks the band of the screen against a grid frame seen through a view: unview maps a
// screen point back to where the frame's picture has it. Points outside the band show the
// background. Returns how many points were checked.
int ExpectGridThroughView(const Testing::Screenshot& shot, const std::function<D2D1_POINT_2F(D2D1_POINT_2F)>& unview)
{
    int checked = 0;
    for (int y = 15; y < 480; y += 30) {
        for (int x = 20; x < 640; x += 40) {
            const D2D1_POINT_2F screen = D2D1::Point2F(static_cast<float>(x), static_cast<float>(y));
            if (screen.y < kBandTop || screen.y > kBandBottom) {
                ExpectColor(shot, x, y, kBackground);
                ++checked;
                continue;
            }
            bool nearEdge = false;
            const uint32_t expected = GridColorAt(unview(screen), &nearEdge);
            if (!nearEdge) {
                ExpectColor(shot, x, y, expected, 12);
                ++checked;
            }
        }
    }
    return checked;
}

D2D1_POINT_2F Unchanged(D2D1_POINT_2F point)
{
    return point;
}

class DrawDeviceFrameTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
        m_grid = GridFrame(320, 180, 4, 4);
    }

    std::vector<uint32_t> m_grid;
};

TEST_F(DrawDeviceFrameTest, ColourBarsShowLetterboxed)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    const Testing::Screenshot shot = Shot(L"canvas_letterboxed.png");
    EXPECT_EQ(320u, Probe::DrawingSize(*m_canvas).width);
    EXPECT_EQ(180u, Probe::DrawingSize(*m_canvas).height);
    EXPECT_FLOAT_EQ(0.5f, Probe::Scale(*m_canvas));
    const D2D1_RECT_F band = Probe::VideoRect(*m_canvas);
    EXPECT_EQ(0, band.left);
    EXPECT_EQ(60, band.top);
    EXPECT_EQ(640, band.right);
    EXPECT_EQ(420, band.bottom);
    EXPECT_GT(ExpectGridThroughView(shot, Unchanged), 200);
}

TEST_F(DrawDeviceFrameTest, ViewTransformMovesThePictureAboutTheCentre)
{
    struct Case {
        const char* name;
        std::function<void(DrawDevice&)> set;
        std::function<D2D1_POINT_2F(D2D1_POINT_2F)> unview;
    };
    const Case cases[] = {
        // The centre half of the frame fills the band.
        {"zoom 2", [](DrawDevice& canvas) { canvas.SetZoom(2.0f); },
         [](D2D1_POINT_2F s) { return D2D1::Point2F(kCentre.x + (s.x - kCentre.x) / 2, kCentre.y + (s.y - kCentre.y) / 2); }},
        // A quarter turn clockwise; the turned frame is cut to the band.
        {"rotation 90", [](DrawDevice& canvas) { canvas.SetRotation(90.0f); },
         [](D2D1_POINT_2F s) { return D2D1::Point2F(kCentre.x + (s.y - kCentre.y), kCentre.y - (s.x - kCentre.x)); }},
        {"flip horizontal", [](DrawDevice& canvas) { canvas.SetFlipHorizontal(TRUE); },
         [](D2D1_POINT_2F s) { return D2D1::Point2F(2 * kCentre.x - s.x, s.y); }},
        {"flip vertical", [](DrawDevice& canvas) { canvas.SetFlipVertical(TRUE); },
         [](D2D1_POINT_2F s) { return D2D1::Point2F(s.x, 2 * kCentre.y - s.y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
        c.set(*m_canvas);
        ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
        const std::wstring name = std::wstring(L"canvas_") + std::wstring(c.name, c.name + strlen(c.name)) + L".png";
        EXPECT_GT(ExpectGridThroughView(Shot(name.c_str()), c.unview), 150);
    }
}

TEST_F(DrawDeviceFrameTest, RotatedFrameIsClippedToTheBandAndLeavesThePageUncovered)
{
    m_canvas->SetRotation(90.0f);
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    const Testing::Screenshot shot = Shot();
    // The turned frame is 360 wide and reaches above the band, where the background stays.
    ExpectColor(shot, 320, 30, kBackground);
    ExpectColor(shot, 320, 450, kBackground);
    // Beside the turned frame the band shows the page.
    ExpectColor(shot, 60, 240, 0x000000);
    ExpectColor(shot, 580, 240, 0x000000);
}

// An opaque frame over the whole band hides the page, so the window is filled only around it;
// it must look as when the whole window and the page are filled under the frame, to the pixel,
// the rows that the band's edges cut through included. A frame with alpha, or one turned off
// part of the band, shows the page.
TEST_F(DrawDeviceFrameTest, AnOpaqueFrameLooksAsIfThePageWereFilledUnderIt)
{
    // 481 rows put the band's edges half-way through rows 60 and 420.
    OpenCanvas(640, 481);
    const D2D1_COLOR_F red = Rgb(0xFF0000);
    m_canvas->SetActive(true, &red, false);
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    const Testing::Screenshot hiding = Shot(L"canvas_opaque_frame.png");
    // Alpha 254: the window and the page are filled under the frame, which lets 1/255 through.
    ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(320, 180, 4, 4, 0xFE), 320));
    const Testing::Screenshot filled = Shot(L"canvas_nearly_opaque_frame.png");
    int differing = 0;
    for (int y = 0; y < hiding.Height(); ++y) {
        for (int x = 0; x < hiding.Width(); ++x) {
            if (!Testing::ColorNear(filled.Pixel(x, y), hiding.Pixel(x, y), 3) && differing++ < 5) {
                ADD_FAILURE() << "at (" << x << ", " << y << ") under the page " << Testing::ColorText(filled.Pixel(x, y))
                              << ", without it " << Testing::ColorText(hiding.Pixel(x, y));
            }
        }
    }
    EXPECT_EQ(0, differing);
    ExpectColor(hiding, 320, 30, kBackground);

    // Alpha 0 adds the frame's colours to what is below: the red page.
    ASSERT_EQ(S_OK, Draw(*m_canvas, std::vector<uint32_t>(320 * 180, 0x000000FFu), 320));
    ExpectColor(Shot(), 320, 240, 0xFF00FF);

    // Turned a quarter, an opaque frame leaves the page showing beside it.
    ASSERT_EQ(S_OK, m_canvas->SetRotation(90.0f));
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    const Testing::Screenshot turned = Shot();
    ExpectColor(turned, 60, 240, 0xFF0000);
    ExpectColor(turned, 580, 240, 0xFF0000);
}

TEST_F(DrawDeviceFrameTest, ViewChangesShowWithTheNextFrame)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    m_canvas->SetFlipHorizontal(TRUE);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    EXPECT_GT(ExpectGridThroughView(Shot(), Unchanged), 200);
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    EXPECT_GT(ExpectGridThroughView(Shot(), [](D2D1_POINT_2F s) { return D2D1::Point2F(2 * kCentre.x - s.x, s.y); }),
              200);
}

TEST_F(DrawDeviceFrameTest, BottomUpSourceShowsUprightAndAVerticalFlipCancelsIt)
{
    std::vector<uint32_t> bottomUp(m_grid.size());
    for (UINT32 row = 0; row < 180; ++row) {
        std::copy_n(m_grid.begin() + (179 - row) * 320, 320, bottomUp.begin() + row * 320);
    }
    m_canvas->SetSourceFlip(FALSE, TRUE);
    ASSERT_EQ(S_OK, Draw(*m_canvas, bottomUp, 320));
    EXPECT_GT(ExpectGridThroughView(Shot(), Unchanged), 200);

    m_canvas->SetFlipVertical(TRUE);
    ASSERT_EQ(S_OK, Draw(*m_canvas, bottomUp, 320));
    EXPECT_GT(ExpectGridThroughView(Shot(), [](D2D1_POINT_2F s) { return D2D1::Point2F(s.x, 2 * kCentre.y - s.y); }),
              200);
}

TEST_F(DrawDeviceFrameTest, FrozenViewKeepsItsFrameWhileFramesAreStillKept)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    m_canvas->SetFreeze(true);
    for (uint32_t i = 1; i <= 10; ++i) {
        ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, i), 320));
    }
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(L"canvas_frozen.png"), 320, 240, 0xFF0000);
    UINT32 width = 0;
    UINT32 height = 0;
    const std::vector<uint32_t> kept = Probe::KeptFrame(*m_canvas, &width, &height);
    ASSERT_EQ(320u * 180u, kept.size());
    EXPECT_EQ(0xFF00000Au, kept[100]);

    m_canvas->SetFreeze(false);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    ExpectColor(Shot(), 320, 240, 0x00FF00);
}

TEST_F(DrawDeviceFrameTest, SecondFreezeKeepsTheFrameOfThatFreeze)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    m_canvas->Redraw();
    m_canvas->SetFreeze(false);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 320, 240, 0x00FF00);
}

TEST_F(DrawDeviceFrameTest, InactiveCanvasIgnoresFrames)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    m_canvas->SetActive(false, nullptr, false);
    EXPECT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    EXPECT_EQ(S_OK, m_canvas->Redraw());
    UINT32 width = 0;
    UINT32 height = 0;
    EXPECT_EQ(0xFFFF0000u, Probe::KeptFrame(*m_canvas, &width, &height)[0]);
}

TEST_F(DrawDeviceFrameTest, FrameThatDoesNotFillItsSizeIsRefused)
{
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    const std::vector<uint32_t> green = SolidFrame(320, 180, 0x00FF00);
    const auto* bytes = reinterpret_cast<const BYTE*>(green.data());
    EXPECT_EQ(E_INVALIDARG, m_canvas->DrawFrame(bytes, green.size() * 4 - 1, 320 * 4));
    EXPECT_EQ(E_INVALIDARG, m_canvas->DrawFrame(bytes, green.size() * 4, 319 * 4));
    EXPECT_EQ(E_INVALIDARG, m_canvas->DrawFrame(nullptr, green.size() * 4, 320 * 4));
    // A frame of the size before a camera changed its format is short for the new one.
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(640, 360));
    EXPECT_EQ(E_INVALIDARG, m_canvas->DrawFrame(bytes, green.size() * 4, 320 * 4));

    UINT32 width = 0;
    UINT32 height = 0;
    const std::vector<uint32_t> kept = Probe::KeptFrame(*m_canvas, &width, &height);
    EXPECT_EQ(320u, width);
    EXPECT_EQ(180u, height);
    EXPECT_EQ(0xFFFF0000u, kept.back());
}

TEST_F(DrawDeviceFrameTest, RowsWithPaddingAreReadByTheirStride)
{
    constexpr UINT32 kStride = 320 * 4 + 64;
    std::vector<BYTE> padded(kStride * 180, 0x55);
    for (UINT32 row = 0; row < 180; ++row) {
        std::memcpy(padded.data() + row * kStride, m_grid.data() + row * 320, 320 * 4);
    }
    ASSERT_EQ(S_OK, m_canvas->DrawFrame(padded.data(), padded.size() - 64, kStride));
    EXPECT_GT(ExpectGridThroughView(Shot(), Unchanged), 200);
    UINT32 width = 0;
    UINT32 height = 0;
    EXPECT_EQ(m_grid, Probe::KeptFrame(*m_canvas, &width, &height));
}

TEST_F(DrawDeviceFrameTest, LayoutFollowsTheSourceAndTheWindow)
{
    struct Case {
        int windowWidth;
        int windowHeight;
        UINT32 sourceWidth;
        UINT32 sourceHeight;
        UINT32 drawingWidth;
        UINT32 drawingHeight;
        float scale;
        RECT band;
    };
    const Case cases[] = {
        {640, 360, 3840, 2160, 1920, 1080, 3.0f, {0, 0, 640, 360}},
        {640, 360, 1280, 720, 1280, 720, 2.0f, {0, 0, 640, 360}},
        {960, 540, 1920, 1080, 1920, 1080, 2.0f, {0, 0, 960, 540}},
        {1000, 540, 1920, 1080, 1920, 1080, 2.0f, {20, 0, 980, 540}},
        // 4:3 in 16:9: full height, centred.
        {640, 360, 640, 480, 640, 480, 1.3333334f, {80, 0, 560, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << " x " << c.sourceHeight << " in " << c.windowWidth << " x "
                                        << c.windowHeight);
        OpenCanvas(c.windowWidth, c.windowHeight);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(c.sourceWidth, c.sourceHeight));
        EXPECT_EQ(c.drawingWidth, Probe::DrawingSize(*m_canvas).width);
        EXPECT_EQ(c.drawingHeight, Probe::DrawingSize(*m_canvas).height);
        EXPECT_FLOAT_EQ(c.scale, Probe::Scale(*m_canvas));
        const D2D1_RECT_F band = Probe::VideoRect(*m_canvas);
        EXPECT_EQ(c.band.left, band.left);
        EXPECT_EQ(c.band.top, band.top);
        EXPECT_EQ(c.band.right, band.right);
        EXPECT_EQ(c.band.bottom, band.bottom);
    }
}

TEST_F(DrawDeviceFrameTest, RecordingSurfacesTakeTheRecordingSizeAndLayoutsResetIt)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1920, 1080));
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(1280, 600));
    EXPECT_EQ(1280u, Probe::RecordingSize(*m_canvas).width);
    EXPECT_FLOAT_EQ(600.0f / 1080.0f, Probe::RecordingScale(*m_canvas));
    EXPECT_TRUE(Probe::HasRecordingSurfaces(*m_canvas));
    // A layout change during a recording puts the drawing size in its place.
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    EXPECT_EQ(1280u, Probe::RecordingSize(*m_canvas).width);
    EXPECT_EQ(720u, Probe::RecordingSize(*m_canvas).height);
}

TEST_F(DrawDeviceFrameTest, TwoCanvasesLaidOutAtOnceFromTwoThreadsBothKeepTheirLayout)
{
    CanvasWindow otherWindow(320, 240);
    DrawDevice other;
    ASSERT_EQ(S_OK, other.CreateDeviceResources(otherWindow.Handle()));
    std::atomic<bool> started{false};
    std::thread busy([&] {
        for (int i = 0; i < 60; ++i) {
            m_canvas->SetFrameSize(i % 2 == 0 ? 1280 : 640, i % 2 == 0 ? 720 : 480);
            started = true;
        }
    });
    while (!started) {
        Sleep(0);
    }
    for (int i = 0; i < 20; ++i) {
        other.SetFrameSize(800 + i, 600);
    }
    busy.join();
    EXPECT_EQ(819u, Probe::DrawingSize(other).width);
    EXPECT_EQ(640u, Probe::DrawingSize(*m_canvas).width);
    EXPECT_EQ(480u, Probe::DrawingSize(*m_canvas).height);
}

// Handles the window's messages until it shows the colour at the point, at most 30 s on a
// loaded machine: a paint, then Wine's present a moment after it.
void ShowsOnceDrawn(HWND window, int x, int y, uint32_t rgb)
{
    Testing::PumpMessagesUntil(
        [&] { return Testing::ColorNear(rgb, Testing::Screenshot::OfClientArea(window).Pixel(x, y), 12); }, 30000);
    Testing::PumpMessagesFor(50);
}

// A frame of another thread, as a camera's streaming thread delivers it.
HRESULT DeliverFrame(DrawDevice& canvas, const std::vector<uint32_t>& frame, UINT32 width)
{
    HRESULT result = E_FAIL;
    std::thread([&] { result = Draw(canvas, frame, width); }).join();
    return result;
}

// A canvas that shows no frames, frozen or inactive, while a frame waits for the presenter: the
// waiting frame and the frames that come meanwhile never show; once the canvas shows frames
// again, a repaint shows the frame from before, and the next frame shown is one that came after,
// never one that waited.
TEST_F(DrawDeviceFrameTest, FramesThatComeWhileTheyCannotBeShownNeverShow)
{
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    struct Case {
        const char* name;
        std::function<void(DrawDevice&)> stop;
        std::function<void(DrawDevice&)> resume;
        uint32_t background;
    };
    const Case cases[] = {
        {"frozen", [](DrawDevice& c) { c.SetFreeze(true); }, [](DrawDevice& c) { c.SetFreeze(false); }, 0x206020},
        {"inactive", [](DrawDevice& c) { c.SetActive(false, nullptr, false); },
         [&](DrawDevice& c) { c.SetActive(true, &black, false); }, 0x602020},
    };
    m_window->PaintThrough(m_canvas.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The presenter shows the frame of the streaming thread. The next frame waits while the
        // canvas is held, as it is while a paint is drawn, and the canvas stops meanwhile.
        ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
        ShowsOnceDrawn(m_window->Handle(), 320, 240, 0xFF0000);
        {
            CriticalSectionLock held(Probe::CanvasLock(*m_canvas));
            ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
            ASSERT_TRUE(Probe::FrameWaiting(*m_canvas));
            c.stop(*m_canvas);
        }
        ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0xFFFF00), 320));
        Testing::PumpMessagesFor(500);
        ExpectColor(Testing::Screenshot::OfClientArea(m_window->Handle()), 320, 240, 0xFF0000);

        c.resume(*m_canvas);
        EXPECT_FALSE(Probe::FrameWaiting(*m_canvas));
        // The new background tells when the repaint shows.
        m_canvas->SetBackgroundColor(((c.background >> 16) & 0xFF) / 255.0f, ((c.background >> 8) & 0xFF) / 255.0f,
                                     (c.background & 0xFF) / 255.0f, 1.0f);
        ASSERT_EQ(S_OK, m_canvas->Redraw());
        ShowsOnceDrawn(m_window->Handle(), 320, 20, c.background);
        const Testing::Screenshot repainted = Testing::Screenshot::OfClientArea(m_window->Handle());
        ExpectColor(repainted, 320, 20, c.background);
        ExpectColor(repainted, 320, 240, 0xFF0000);
        ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
        ShowsOnceDrawn(m_window->Handle(), 320, 240, 0x0000FF);
        ExpectColor(Testing::Screenshot::OfClientArea(m_window->Handle()), 320, 240, 0x0000FF);
    }
    m_window->PaintThrough(nullptr);
}

// A frame of another thread that comes as the presenter is about to take a step of readying the
// layer, a step that then finds nothing left to ready: the frame shows, with nothing else coming
// to wake the presenter, as after a paused clip's last frame.
TEST_F(DrawDeviceFrameTest, AFrameThatComesBeforeTheLayersLastReadyingStepShows)
{
    m_window->PaintThrough(m_canvas.get());
    ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    ShowsOnceDrawn(m_window->Handle(), 320, 240, 0xFF0000);
    ASSERT_TRUE(Testing::PumpMessagesUntil(
        [&] {
            return Probe::InTurn(*m_canvas,
                                 [&] { return Probe::Readied(*m_canvas) && !Probe::RedrawPending(*m_canvas); });
        },
        120000));
    {
        CriticalSectionLock held(Probe::CanvasLock(*m_canvas));
        Probe::OweAReadyingStep(*m_canvas);
        ASSERT_EQ(S_OK, DeliverFrame(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    }
    ShowsOnceDrawn(m_window->Handle(), 320, 240, 0x00FF00);
    ExpectColor(Testing::Screenshot::OfClientArea(m_window->Handle()), 320, 240, 0x00FF00);
    EXPECT_FALSE(Probe::FrameWaiting(*m_canvas));
    m_window->PaintThrough(nullptr);
}

// A flip of a frozen view shows at once on the frozen frame, since no frame comes to show it;
// the frames kept meanwhile stay unseen, and the first frame after the freeze keeps the flips.
TEST_F(DrawDeviceFrameTest, AFlipOfAFrozenViewShowsAtOnce)
{
    const auto mirrored = [](D2D1_POINT_2F s) { return D2D1::Point2F(2 * kCentre.x - s.x, s.y); };
    const auto upsideDown = [](D2D1_POINT_2F s) { return D2D1::Point2F(2 * kCentre.x - s.x, 2 * kCentre.y - s.y); };
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFFFFFF), 320));
    m_canvas->SetFlipHorizontal(TRUE);
    EXPECT_GT(ExpectGridThroughView(Shot(L"canvas_frozen_flipped.png"), mirrored), 200);
    m_canvas->SetFlipVertical(TRUE);
    EXPECT_GT(ExpectGridThroughView(Shot(), upsideDown), 200);
    m_canvas->SetFreeze(false);
    ASSERT_EQ(S_OK, Draw(*m_canvas, m_grid, 320));
    EXPECT_GT(ExpectGridThroughView(Shot(), upsideDown), 200);
}

// Registers a window class of the process with the procedure (a registration again of the same
// name fails, and the first stands); the class's name.
const wchar_t* RegisteredClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
    return name;
}

// The canvas as the preview pane holds it: in a child window of the main window that repaints
// through the canvas, set up on the pane's start-up thread, with frames from a streaming thread.
class DrawDeviceChildWindowTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        m_top = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        m_child = CreateWindowExW(0, RegisteredClass(L"QuillmarkCanvasPaneWindow", Procedure), nullptr,
                                  WS_CHILD | WS_VISIBLE, 40, 30, 320, 180, m_top, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
        ASSERT_NE(nullptr, m_child);
        SetWindowLongPtrW(m_child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_canvas));
        Testing::PumpMessagesFor(200);
    }

    void TearDown() override
    {
        DestroyWindow(m_top);
        ComFixture::TearDown();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* canvas = reinterpret_cast<DrawDevice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT) {
            ValidateRect(window, nullptr);
            canvas->Redraw();
            return 0;
        }
        if (message == WM_MOUSEMOVE) {
            ++s_movesTaken;
            canvas->OnMouseMove(static_cast<float>(static_cast<short>(LOWORD(lParam))),
                                static_cast<float>(static_cast<short>(HIWORD(lParam))));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    DrawDevice m_canvas;
    HWND m_top = nullptr;
    HWND m_child = nullptr;
    // The pointer moves the window took.
    static inline int s_movesTaken = 0;
};

TEST_F(DrawDeviceChildWindowTest, FramesFromAnotherThreadShowInTheChildWindow)
{
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_canvas.CreateDeviceResources(m_child);
        CoUninitialize();
    }).join();
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    m_canvas.SetActive(true, &black, false);
    ASSERT_EQ(S_OK, m_canvas.SetFrameSize(320, 180));
    // The first repaint on the window's thread makes what the other thread could not.
    ASSERT_EQ(S_OK, m_canvas.Redraw());
    ASSERT_NE(nullptr, Probe::WindowTarget(m_canvas));
    const std::vector<uint32_t> grid = GridFrame(320, 180, 4, 4);
    HRESULT drawn = E_FAIL;
    std::thread([&] { drawn = Draw(m_canvas, grid, 320); }).join();
    ASSERT_EQ(S_OK, drawn);
    // The window's thread draws it; Wine presents a draw a moment after it ends.
    ShowsOnceDrawn(m_child, 40, 22, kPalette[0]);
    const Testing::Screenshot shot = Testing::Screenshot::OfClientArea(m_child);
    shot.SavePng(L"canvas_child_window.png");
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            ExpectColor(shot, 40 + 80 * column, 22 + 45 * row, kPalette[row * 4 + column], 12);
        }
    }
}

// The threads on which the canvas made the bitmaps of frames, one entry a bitmap.
// The presenter may make them while the test reads the list.
struct FrameBitmapThreads {
    static inline std::mutex lock;
    static inline std::vector<DWORD> threads;

    static HRESULT CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            threads.push_back(GetCurrentThreadId());
        }
        return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
    }

    static std::vector<DWORD> Made()
    {
        const std::lock_guard<std::mutex> held(lock);
        return threads;
    }
};

// Under Wine two threads drawing on targets of one factory corrupt each other's drawing, so a
// streaming thread only hands its frames and layouts over: the window's thread or the presenter
// lays them out and draws them on the target the window's thread made, whichever paints first.
TEST_F(DrawDeviceChildWindowTest, AStreamingThreadOnlyHandsItsLayoutAndFramesOver)
{
    ASSERT_EQ(S_OK, m_canvas.CreateDeviceResources(m_child));
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    m_canvas.SetActive(true, &black, false);
    ASSERT_EQ(S_OK, m_canvas.SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, m_canvas.Redraw());
    CanvasServices services = SystemCanvasServices();
    services.createFrameBitmap = FrameBitmapThreads::CreateBitmap;
    Probe::SetServices(m_canvas, services);
    {
        const std::lock_guard<std::mutex> held(FrameBitmapThreads::lock);
        FrameBitmapThreads::threads.clear();
    }

    // A camera that changed its format: a layout, then frames of the new size, the last green.
    std::vector<HRESULT> results;
    DWORD streaming = 0;
    std::thread([&] {
        streaming = GetCurrentThreadId();
        m_canvas.SetFrameSize(640, 360);
        for (int i = 0; i < 10; ++i) {
            results.push_back(Draw(m_canvas, SolidFrame(640, 360, i == 9 ? 0x00FF00 : 0xFF0000), 640));
        }
    }).join();
    EXPECT_EQ(std::vector<HRESULT>(10, S_OK), results);
    // The sizes are there at once for whoever asks.
    EXPECT_EQ(640u, Probe::DrawingSize(m_canvas).width);
    EXPECT_EQ(360u, Probe::DrawingSize(m_canvas).height);

    ShowsOnceDrawn(m_child, 160, 90, 0x00FF00);
    const std::vector<DWORD> made = FrameBitmapThreads::Made();
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(std::count(made.begin(), made.end(), streaming), 0);
    const Testing::Screenshot shot = Testing::Screenshot::OfClientArea(m_child);
    shot.SavePng(L"canvas_streamed_frames.png");
    ExpectColor(shot, 160, 90, 0x00FF00);
    ExpectColor(shot, 20, 20, 0x00FF00);
}

// A 1080p camera at 60 frames a second while the pointer draws a stroke: every move reaches the
// canvas, in order, and the newest frame shows. How busy the window's thread is meanwhile depends
// on the machine's renderer; live_view_benchmark measures it.
TEST_F(DrawDeviceChildWindowTest, PointerMovesGoFirstWhileAStreamingThreadDeliversFrames)
{
    ASSERT_EQ(S_OK, m_canvas.CreateDeviceResources(m_child));
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    m_canvas.SetActive(true, &black, false);
    ASSERT_EQ(S_OK, m_canvas.SetFrameSize(1920, 1080));
    ASSERT_EQ(S_OK, m_canvas.Redraw());
    ASSERT_EQ(S_OK, m_canvas.SetTool(ShapeKindFreehand));
    ASSERT_EQ(S_OK, m_canvas.OnLeftButtonDown(10.0f, 90.0f));
    const std::vector<uint32_t> frames[] = {GridFrame(1920, 1080, 4, 4), SolidFrame(1920, 1080, 0x0000FF),
                                            SolidFrame(1920, 1080, 0xFF0000)};

    constexpr int kFrames = 300;
    constexpr int kMoves = 200;
    std::atomic<int> running{2};
    std::thread camera([&] {
        const auto period = std::chrono::microseconds(1000000 / 60);
        auto due = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            Draw(m_canvas, frames[frame == kFrames - 1 ? 2 : frame % 2], 1920);
            due += period;
            std::this_thread::sleep_until(due);
        }
        --running;
    });
    std::thread pointer([&] {
        for (int move = 0; move < kMoves; ++move) {
            PostMessageW(m_child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11 + move, 80 + (move % 2) * 20));
            Sleep(25);
        }
        --running;
    });
    s_movesTaken = 0;
    Testing::PumpMessagesUntil([&] { return running == 0 && s_movesTaken == kMoves; }, 60000);
    camera.join();
    pointer.join();
    ASSERT_EQ(S_OK, m_canvas.OnLeftButtonUp(210.0f, 90.0f));
    Probe::TakeWaitingInput(m_canvas);

    ASSERT_EQ(1u, Probe::DoneCount(m_canvas));
    const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Done(m_canvas, 0));
    // The press gives the first point twice, then one point a move.
    ASSERT_EQ(static_cast<size_t>(2 + kMoves), points.size());
    const float scale = Probe::Scale(m_canvas);
    for (int move = 0; move < kMoves; ++move) {
        EXPECT_NEAR((11.0f + move - Probe::VideoRect(m_canvas).left) * scale, points[2 + move].x, 0.01f) << move;
    }
    // The newest frame shows.
    ShowsOnceDrawn(m_child, 290, 20, 0xFF0000);
    const Testing::Screenshot shot = Testing::Screenshot::OfClientArea(m_child);
    shot.SavePng(L"canvas_streamed_1080p.png");
    ExpectColor(shot, 290, 20, 0xFF0000, 12);
}

// The canvas as the preview pane shows the board: a child window of a top-level window, whose new
// size and paints the canvas's presenter lays out and draws (DrawDevice::ShowAtWindowSize), with
// no frames coming to draw it again.
class DrawDevicePaneTest : public ComFixture {
protected:
    static constexpr uint32_t kPage = 0x00C000;
    static constexpr uint32_t kMarker = 0xFF00FF;
    static constexpr UINT kSized = WM_APP + 1;

    void SetUp() override
    {
        ComFixture::SetUp();
        m_main = CreateWindowExW(0, RegisteredClass(L"QuillmarkCanvasMainWindow", DefWindowProcW), nullptr,
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 400, 360, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        m_pane = CreateWindowExW(0, RegisteredClass(L"QuillmarkCanvasShownPane", Procedure), nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 40, 30, 320, 180, m_main, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_pane);
        Testing::PumpMessagesFor(200);
        ASSERT_EQ(S_OK, m_canvas.CreateDeviceResources(m_pane));
        m_canvas.SetBackgroundColor(((kBackground >> 16) & 0xFF) / 255.0f, ((kBackground >> 8) & 0xFF) / 255.0f,
                                    (kBackground & 0xFF) / 255.0f, 1.0f);
        const D2D1_COLOR_F page = Rgb(kPage);
        m_canvas.SetActive(true, &page, false);
        SetWindowLongPtrW(m_pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_canvas));
        m_canvas.ShowAtWindowSize();
        // The 16:9 board fills the 320 x 180 pane.
        ShowsOnceDrawn(m_pane, 160, 20, kPage);
    }

    void TearDown() override
    {
        DestroyWindow(m_main);
        ComFixture::TearDown();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* canvas = reinterpret_cast<DrawDevice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (canvas != nullptr && message == WM_PAINT) {
            PAINTSTRUCT paint{};
            BeginPaint(window, &paint);
            canvas->ShowAtWindowSize();
            EndPaint(window, &paint);
            return 0;
        }
        // The pane tells the canvas of a new size right after the main window's layout.
        if (message == WM_SIZE) {
            PostMessageW(window, kSized, 0, 0);
            return 0;
        }
        if (canvas != nullptr && message == kSized) {
            canvas->ShowAtWindowSize();
            return 0;
        }
        if (message == WM_ERASEBKGND) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static void DispatchWaiting()
    {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    DrawDevice m_canvas;
    HWND m_main = nullptr;
    HWND m_pane = nullptr;
};

// The window's thread tells the canvas of its window's new size and goes back to waiting for
// messages before the presenter has laid the canvas out and drawn it, and nothing else comes to
// wake it, as on a board after a restore: the new layout reaches the screen all the same.
TEST_F(DrawDevicePaneTest, ANewSizeDrawnAfterTheWindowsThreadWentBackToWaitingShowsWithNothingElseToWakeIt)
{
    const KernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const KernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    POINT marker{10, 10};
    ClientToScreen(m_main, &marker);
    bool waitSeen = false;
    bool layoutSeen = false;
    std::string shown;
    // Keeps the presenter from the canvas until the window's thread waits for messages: the marker
    // it drew on the main window just before reaches the screen with that wait.
    std::thread other([&] {
        CriticalSection& canvasLock = Probe::CanvasLock(m_canvas);
        canvasLock.Enter();
        SetEvent(held.Get());
        const auto markerShows = [&] {
            const RECT point{marker.x, marker.y, marker.x + 1, marker.y + 1};
            return Testing::ColorNear(kMarker, Testing::Screenshot::OfScreen(point).Pixel(0, 0), 12);
        };
        for (const DWORD start = GetTickCount(); !waitSeen && GetTickCount() - start < 30000; Sleep(10)) {
            waitSeen = markerShows();
        }
        canvasLock.Leave();
        // At 320 x 300 the page lies from y 60 to 240, the background above and below it.
        const auto laidOut = [&] {
            const Testing::Screenshot pane = Testing::Screenshot::OfClientArea(m_pane);
            shown = Testing::ColorText(pane.Pixel(160, 20)) + " above the page, " +
                    Testing::ColorText(pane.Pixel(160, 150)) + " in its middle, " +
                    Testing::ColorText(pane.Pixel(160, 280)) + " below it";
            return Testing::ColorNear(kBackground, pane.Pixel(160, 20), 12) &&
                   Testing::ColorNear(kPage, pane.Pixel(160, 150), 12) &&
                   Testing::ColorNear(kBackground, pane.Pixel(160, 280), 12);
        };
        for (const DWORD start = GetTickCount(); waitSeen && !layoutSeen && GetTickCount() - start < 10000; Sleep(10)) {
            layoutSeen = laidOut();
        }
        SetEvent(done.Get());
    });
    // The presenter's paint under way, if any, comes first.
    WaitForSingleObject(held.Get(), INFINITE);
    SetWindowPos(m_pane, nullptr, 0, 0, 320, 300, SWP_NOMOVE | SWP_NOZORDER);
    DispatchWaiting();
    const HDC mainDc = GetDC(m_main);
    const RECT markerRect{5, 5, 15, 15};
    HBRUSH brush = CreateSolidBrush(RGB((kMarker >> 16) & 0xFF, (kMarker >> 8) & 0xFF, kMarker & 0xFF));
    FillRect(mainDc, &markerRect, brush);
    DeleteObject(brush);
    ReleaseDC(m_main, mainDc);
    // The program's message loop waits so, until a message comes.
    const HANDLE ended = done.Get();
    while (MsgWaitForMultipleObjects(1, &ended, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        DispatchWaiting();
    }
    other.join();
    ASSERT_TRUE(waitSeen) << "the window's thread's wait did not show what the thread drew before it";
    EXPECT_TRUE(layoutSeen) << "the new size laid out and drawn by the presenter did not show: " << shown;
}

// A new size told to the canvas is drawn whole by the presenter: the window asks for no paint of its
// own after it, which would draw the whole window once more.
TEST_F(DrawDevicePaneTest, ANewSizeIsDrawnByOnePaint)
{
    SetWindowPos(m_pane, nullptr, 0, 0, 320, 300, SWP_NOMOVE | SWP_NOZORDER);
    MSG sized{};
    ASSERT_TRUE(PeekMessageW(&sized, m_pane, kSized, kSized, PM_REMOVE)) << "the pane was not told of its new size";
    DispatchMessageW(&sized);
    RECT asked{};
    EXPECT_FALSE(GetUpdateRect(m_pane, &asked, FALSE))
        << "the window asks to be painted from (" << asked.left << ", " << asked.top << ") to (" << asked.right << ", "
        << asked.bottom << ")";
    ShowsOnceDrawn(m_pane, 160, 20, kBackground);
    const Testing::Screenshot pane = Testing::Screenshot::OfClientArea(m_pane);
    ExpectColor(pane, 160, 20, kBackground, 12);
    ExpectColor(pane, 160, 150, kPage, 12);
    ExpectColor(pane, 160, 280, kBackground, 12);
}

// A resize that takes the nearest source pixel and, like the real one, writes three bytes of
// each pixel, and Direct2D that may refuse the window's bitmap of a frame.
struct InjectedResize {
    static inline bool refuseBitmaps = false;
    static inline int resizes = 0;
    static inline int32_t resizeStatus = 0;
    static inline double xFactor = 0;
    static inline double yFactor = 0;
    static inline int32_t sourceStep = 0;
    static inline ResizeImageRegion destination{};

    static HRESULT CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
    {
        if (refuseBitmaps) {
            return E_OUTOFMEMORY;
        }
        return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
    }

    static int32_t BufferSize(int32_t width, int32_t height, int32_t, int32_t, int32_t* size)
    {
        *size = (width + height) * 4 + 16;
        return 0;
    }

    static int32_t Resize(const uint8_t* source, ResizeImageSize, int32_t step, ResizeImageRegion,
                          uint8_t* destinationPixels, int32_t destinationStep, ResizeImageRegion region, double xf,
                          double yf, double, double, int32_t interpolation, uint8_t* work)
    {
        ++resizes;
        xFactor = xf;
        yFactor = yf;
        sourceStep = step;
        destination = region;
        if (resizeStatus < 0 || interpolation != 2 || work == nullptr) {
            return resizeStatus < 0 ? resizeStatus : -22;
        }
        for (int32_t y = 0; y < region.height; ++y) {
            for (int32_t x = 0; x < region.width; ++x) {
                const uint8_t* from = source + static_cast<size_t>(y / yf) * step + static_cast<size_t>(x / xf) * 4;
                std::memcpy(destinationPixels + static_cast<size_t>(y) * destinationStep + x * 4, from, 3);
            }
        }
        return 0;
    }

    static CanvasServices Services()
    {
        CanvasServices services = SystemCanvasServices();
        services.createFrameBitmap = CreateBitmap;
        services.resizeBufferSize = BufferSize;
        services.resize = Resize;
        return services;
    }
};

// The window shows a frame scaled by the canvas's resize to the pixels the window gives it.
class DrawDeviceScaledFrameTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        InjectedResize::refuseBitmaps = false;
        InjectedResize::resizes = 0;
        InjectedResize::resizeStatus = 0;
        // Over a white page any alpha but an opaque one would show.
        const D2D1_COLOR_F white = Rgb(0xFFFFFF);
        m_canvas->SetActive(true, &white, false);
        // 2560 x 1440 shows in the 640 x 360 band of the 640 x 480 window.
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(2560, 1440));
        Probe::SetServices(*m_canvas, InjectedResize::Services());
    }
};

TEST_F(DrawDeviceScaledFrameTest, FrameIsShownScaledThroughTheResizeToTheBand)
{
    const std::vector<uint32_t> frame = GridFrame(2560, 1440, 4, 4);
    ASSERT_EQ(S_OK, Draw(*m_canvas, frame, 2560));
    // Opaque: one resize writes the colours, the canvas the alpha.
    EXPECT_EQ(1, InjectedResize::resizes);
    EXPECT_DOUBLE_EQ(0.25, InjectedResize::xFactor);
    EXPECT_DOUBLE_EQ(0.25, InjectedResize::yFactor);
    EXPECT_EQ(2560 * 4, InjectedResize::sourceStep);
    EXPECT_EQ(640, InjectedResize::destination.width);
    EXPECT_EQ(360, InjectedResize::destination.height);
    EXPECT_GT(ExpectGridThroughView(Shot(L"canvas_scaled_frame.png"), Unchanged), 200);
    // The kept frame, which snapshots and recordings use, is the whole frame.
    UINT32 width = 0;
    UINT32 height = 0;
    EXPECT_EQ(frame, Probe::KeptFrame(*m_canvas, &width, &height));
}

TEST_F(DrawDeviceScaledFrameTest, FrameIsShownScaledThroughTheImageLibrarysResize)
{
    Probe::SetServices(*m_canvas, SystemCanvasServices());
    ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(2560, 1440, 4, 4), 2560));
    EXPECT_EQ(0, InjectedResize::resizes);
    EXPECT_GT(ExpectGridThroughView(Shot(L"canvas_library_scaled_frame.png"), Unchanged), 200);
}

// A frame whose fourth byte is not 255, in a buffer that ends right before memory that cannot
// be touched: the image library scales it for the window reading nothing past it.
TEST_F(DrawDeviceScaledFrameTest, FrameWithAlphaThatEndsWhereMemoryEndsIsShown)
{
    Probe::SetServices(*m_canvas, SystemCanvasServices());
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    const std::vector<uint32_t> grid = GridFrame(1280, 720, 4, 4, 254);
    const size_t bytes = grid.size() * 4;
    GuardPageBuffer memory(bytes);
    uint8_t* frame = memory.Place(bytes, 0);
    std::memcpy(frame, grid.data(), bytes);
    ASSERT_EQ(S_OK, m_canvas->DrawFrame(frame, bytes, 1280 * 4));
    EXPECT_GT(ExpectGridThroughView(Shot(L"canvas_alpha_frame.png"), Unchanged), 200);
}

TEST_F(DrawDeviceScaledFrameTest, FrameIsSkippedWhenItCannotBeScaledOrHeld)
{
    const std::vector<uint32_t> red = SolidFrame(2560, 1440, 0xFF0000);
    ASSERT_EQ(S_OK, Draw(*m_canvas, red, 2560));
    const std::vector<uint32_t> green = SolidFrame(2560, 1440, 0x00FF00);
    InjectedResize::resizeStatus = -6;
    EXPECT_TRUE(FAILED(Draw(*m_canvas, green, 2560)));
    ExpectColor(Shot(), 320, 240, 0xFF0000);

    // Without a resize at all the frame is skipped too.
    CanvasServices services = InjectedResize::Services();
    services.resize = nullptr;
    Probe::SetServices(*m_canvas, services);
    EXPECT_EQ(E_NOTIMPL, Draw(*m_canvas, green, 2560));
    ExpectColor(Shot(), 320, 240, 0xFF0000);

    // A bitmap of another size that Direct2D cannot hold: the frame is not shown.
    InjectedResize::resizeStatus = 0;
    InjectedResize::refuseBitmaps = true;
    Probe::SetServices(*m_canvas, InjectedResize::Services());
    ASSERT_EQ(S_OK, m_canvas->SetZoom(2.0f));
    // The zoom's redraw, which may wait in the canvas's queue, before the frame: done first inside
    // the frame's draw, it would take the frame and leave the draw nothing to fail on.
    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_EQ(E_OUTOFMEMORY, Draw(*m_canvas, green, 2560));
    ExpectColor(Shot(), 320, 240, 0xFF0000);
}

} // namespace

} // namespace QuillmarkTest

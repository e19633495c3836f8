// Pointer input at a screen DPI other than 96. The window framework hands the canvas mouse
// positions in device-independent units; the canvas must compare them with a video rectangle
// in the same units. The DPI is read once per process from the registry, so the parent test
// sets it and runs the checks in a child copy of this program.
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "framework/WindowMessageHandler.h"
#include "testing/ChildProcess.h"
#include "testing/ScreenDpi.h"

namespace QuillmarkTest {

namespace {

constexpr wchar_t kChildVariable[] = L"QUILLMARK_CANVAS_HIGH_DPI_CHILD";

TEST(DrawDeviceHighDpiTest, PointerInputAt144DpiLandsWhereTheWindowShowsIt)
{
    Testing::ScreenDpi dpi(144);
    const auto exitCode = Testing::RunTestsInChildProcess(L"DrawDeviceHighDpiChild.*", {{kChildVariable, L"1"}});
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(0u, *exitCode) << "the child's checks failed; its output is above";
}

// A 1280 x 720 source in the 640 x 480 pixel window: the band from pixel 60 to 420, two drawing
// pixels to a window pixel, whatever the DPI.
class DrawDeviceHighDpiChild : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        if (!Testing::IsChildProcess(kChildVariable)) {
            GTEST_SKIP() << "runs as the child of PointerInputAt144DpiLandsWhereTheWindowShowsIt";
        }
        DrawDeviceTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        Probe::SetPen(*m_canvas, 2.0f, Rgb(kLine));
        Probe::SetFill(*m_canvas, Rgb(kFill));
        ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(1280, 720, 0x00FF00), 1280));
    }

    // What the framework hands on for a mouse message at the window pixel.
    static D2D1_POINT_2F At(int x, int y) { return WindowApiHelpers::PixelToDip(MAKELPARAM(x, y)); }

    void Drag(POINT from, POINT to)
    {
        const D2D1_POINT_2F start = At(from.x, from.y);
        const D2D1_POINT_2F middle = At((from.x + to.x) / 2, (from.y + to.y) / 2);
        const D2D1_POINT_2F end = At(to.x, to.y);
        EXPECT_EQ(S_OK, m_canvas->OnLeftButtonDown(start.x, start.y));
        EXPECT_EQ(S_OK, m_canvas->OnMouseMove(middle.x, middle.y));
        EXPECT_EQ(S_OK, m_canvas->OnMouseMove(end.x, end.y));
        EXPECT_EQ(S_OK, m_canvas->OnLeftButtonUp(end.x, end.y));
        Probe::TakeWaitingInput(*m_canvas);
    }
};

TEST_F(DrawDeviceHighDpiChild, ShapesFollowThePointerAndTheBandClampsIt)
{
    ASSERT_FLOAT_EQ(96.0f, At(144, 0).x) << "the screen is not at 144 DPI";
    struct Case {
        const char* name;
        POINT from;
        POINT to;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
    };
    const Case cases[] = {
        {"inside the band", {150, 150}, {300, 300}, {300, 180}, {600, 480}},
        // Below the band's bottom at pixel 420 the press and the moves are held on it.
        {"below the band", {400, 450}, {500, 470}, {800, 720}, {1000, 720}},
        {"left of the band", {-30, 200}, {100, 250}, {0, 280}, {200, 380}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseTool(ShapeKindRectangle);
        Drag(c.from, c.to);
        const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(c.first.x, points.front().x, 0.01f);
        EXPECT_NEAR(c.first.y, points.front().y, 0.01f);
        EXPECT_NEAR(c.last.x, points.back().x, 0.01f);
        EXPECT_NEAR(c.last.y, points.back().y, 0.01f);
    }

    // The last rectangle, still being edited, and the first, finished, show where they were
    // drawn: the window's pixels match the pointer's.
    const Testing::Screenshot shot = Shot(L"canvas_high_dpi.png");
    ExpectColor(shot, 225, 225, kFill);
    ExpectColor(shot, 140, 140, 0x00FF00);
    ExpectColor(shot, 320, 320, 0x00FF00);
    ExpectColor(shot, 50, 225, kFill);
    ExpectColor(shot, 320, 30, kBackground);
    // The opaque frame hides the page, so only the rows outside the band get the background:
    // the band's first and last rows show the frame.
    ExpectColor(shot, 600, 59, kBackground);
    ExpectColor(shot, 600, 60, 0x00FF00);
    ExpectColor(shot, 600, 419, 0x00FF00);
    ExpectColor(shot, 600, 420, kBackground);

    // A press on the current rectangle's body, in the same units, takes it.
    const D2D1_POINT_2F body = At(50, 225);
    ASSERT_EQ(S_OK, m_canvas->OnLeftButtonDown(body.x, body.y));
    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_EQ(1, Probe::EditState(*m_canvas));
    ASSERT_EQ(S_OK, m_canvas->OnLeftButtonUp(body.x, body.y));
}

} // namespace

} // namespace QuillmarkTest

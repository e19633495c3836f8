// The recording frame of a canvas on a real window: the latest frame with the view as set and
// the finished annotations, at the recording size, read back from the canvas's buffer.
#include <vector>

#include "DrawDeviceTestSupport.h"

namespace QuillmarkTest {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// A recorded frame as 0xAARRGGBB words.
struct Recorded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A 320 x 180 source, drawn at 320 x 180 in the 640 x 480 window, over a white page.
class DrawDeviceRecordingTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        const D2D1_COLOR_F white = Rgb(kWhite);
        m_canvas->SetActive(true, &white, false);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    }

    Recorded Compose()
    {
        Recorded recorded;
        const auto* words =
            reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&recorded.width, &recorded.height));
        if (words != nullptr) {
            recorded.pixels.assign(words, words + static_cast<size_t>(recorded.width) * recorded.height);
        }
        return recorded;
    }

    void ExpectAt(const Recorded& frame, int x, int y, uint32_t rgb, const char* where)
    {
        ExpectNear(rgb, frame.At(x, y), 4, where);
        EXPECT_EQ(0xFFu, frame.At(x, y) >> 24) << where;
    }
};

TEST_F(DrawDeviceRecordingTest, FrameAndFinishedAnnotationsAtTheRecordingSize)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(160, 90));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 60}, {200, 120}, kBlue, kBlue).Get());
    // Still being edited: left out.
    const ComPtr<IImageOperation> edited = MakeShape(ShapeKindRectangle, {20, 20}, {60, 60}, kGreen, kGreen);
    Probe::SetCurrent(*m_canvas, edited.Get(), ShapeKindRectangle);
    const Recorded frame = Compose();
    ASSERT_EQ(160, frame.width);
    ASSERT_EQ(90, frame.height);
    ExpectAt(frame, 75, 45, kBlue, "the finished rectangle at half its drawing position");
    ExpectAt(frame, 20, 20, kRed, "the frame under the shape being edited");
    ExpectAt(frame, 140, 80, kRed, "the frame");
}

TEST_F(DrawDeviceRecordingTest, QuarterTurnLeavesThePageInTheCorners)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    m_canvas->SetRotation(90.0f);
    // The turned frame covers x from 70 to 250 over the whole height.
    const Recorded frame = Compose();
    ExpectAt(frame, 5, 5, kWhite, "top-left corner");
    ExpectAt(frame, 314, 174, kWhite, "bottom-right corner");
    ExpectAt(frame, 160, 5, kRed, "top middle");
    ExpectAt(frame, 160, 90, kRed, "centre");
}

TEST_F(DrawDeviceRecordingTest, FrozenViewDoesNotFreezeTheRecording)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kGreen), 320));
    ExpectAt(Compose(), 160, 90, kGreen, "recorded");
    ExpectColor(Shot(), 320, 240, kRed);
}

TEST_F(DrawDeviceRecordingTest, LayoutDuringARecordingKeepsItsFrameSize)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 60}, {200, 120}, kBlue, kBlue).Get());
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(640, 360));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(640, 360, kGreen), 640));
    const Recorded frame = Compose();
    ASSERT_EQ(320, frame.width);
    ASSERT_EQ(180, frame.height);
    ExpectAt(frame, 300, 170, kGreen, "the new frame, scaled");
    // The annotations follow the drawing, which doubled, and stay where they were recorded.
    ExpectAt(frame, 150, 90, kBlue, "the rectangle");
    // The next recording asks for the new drawing size.
    EXPECT_EQ(640u, Probe::RecordingSize(*m_canvas).width);
}

TEST_F(DrawDeviceRecordingTest, FrameBeforeAnySurfaceShowsThePage)
{
    const Recorded frame = Compose();
    ASSERT_EQ(320, frame.width);
    ASSERT_EQ(180, frame.height);
    ExpectAt(frame, 0, 0, kWhite, "first pixel");
    ExpectAt(frame, 319, 179, kWhite, "last pixel");
}

TEST_F(DrawDeviceRecordingTest, ComposingKeepsTheWindowsAnnotations)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(160, 90));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 60}, {200, 120}, kBlue, kBlue).Get());
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    Compose();
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    // Drawing (150, 90) is window (300, 240) at half a drawing pixel per unit.
    ExpectColor(Shot(), 300, 240, kBlue);
}

} // namespace

} // namespace QuillmarkTest

// The recording frame of a canvas on a real window: the latest frame with the view as set and
// the finished annotations, at the recording size, read back from the canvas's buffer.
#include <vector>

#include <mfapi.h>
#include <mferror.h>

#include "DrawDeviceTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

// Drives a canvas through a recording and checks single pixels of what comes back. The tests set a
// recording size, draw a source frame, add annotations and compose, so that a colour at a chosen
// point shows where scaling, rotation or freezing put things. A second fixture composes a shape
// while it is unfinished and again once it is finished, and compares the two. The sample tests set
// a video type, ask for its stride and only then pass Media Foundation buffers to DrawSample,
// reading the result from the frame the canvas kept, the output buffer or the window.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// A recorded frame as 0xAARRGGBB words.
struct Recorded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Row-major and unchecked: x and y must lie inside the frame, and pixels must not be empty.
    // The cast comes before the multiplication, so the index is worked out in size_t.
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
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // drawing of 320 x 180.
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    }

    // Copies the words out of the canvas's buffer, so a frame already taken does not change when
    // the canvas composes again. When the canvas returns null, pixels stays empty, whatever the
    // size says.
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
        // Alpha is compared exactly and apart from the colour: a recorded pixel has to be fully
        // opaque.
        EXPECT_EQ(0xFFu, frame.At(x, y) >> 24) << where;
    }
};

TEST_F(DrawDeviceRecordingTest, FrameAndAnnotationsAtTheRecordingSize)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(160, 90));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    // At half size the corners become (50, 30) and (100, 60), so the point (75, 45) tested below
    // is the rectangle's centre.
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 60}, {200, 120}, kBlue, kBlue).Get());
    // Still being edited, and shown.
    const ComPtr<IImageOperation> edited = MakeShape(ShapeKindRectangle, {20, 20}, {60, 60}, kGreen, kGreen);
    // Set as the current shape, not added to the finished ones. Its corners land at (10, 10) and
    // (30, 30) in the recording, with (20, 20) in the middle.
    Probe::SetCurrent(*m_canvas, edited.Get(), ShapeKindRectangle);
    const Recorded frame = Compose();
    ASSERT_EQ(160, frame.width);
    ASSERT_EQ(90, frame.height);
    ExpectAt(frame, 75, 45, kBlue, "the finished rectangle at half its drawing position");
    ExpectAt(frame, 20, 20, kGreen, "the shape being edited");
    // This is (280, 160) in the drawing, outside both rectangles.
    ExpectAt(frame, 140, 80, kRed, "the frame");
}

TEST_F(DrawDeviceRecordingTest, QuarterTurnLeavesThePageInTheCorners)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kRed), 320));
    // Turned about the centre (160, 90), the frame is 180 wide and 320 high: x runs from 160 - 90
    // to 160 + 90, and the height overflows the 180 rows. That leaves page only at the left and
    // right.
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
    // The second frame arrives while the view is frozen. Its different colour tells the two
    // outputs apart: green in the recording, still red in the window.
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kGreen), 320));
    ExpectAt(Compose(), 160, 90, kGreen, "recorded");
    ExpectColor(Shot(), 320, 240, kRed);
}

TEST_F(DrawDeviceRecordingTest, LayoutDuringARecordingKeepsItsFrameSize)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 60}, {200, 120}, kBlue, kBlue).Get());
    // The layout changes after the recording size was set, which is the case under test: composing
    // must go on giving 320 x 180.
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(640, 360));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(640, 360, kGreen), 640));
    const Recorded frame = Compose();
    ASSERT_EQ(320, frame.width);
    ASSERT_EQ(180, frame.height);
    // Recording (300, 170) is (600, 340) in the new drawing, well away from the rectangle.
    ExpectAt(frame, 300, 170, kGreen, "the new frame, scaled");
    // The annotations follow the drawing, which doubled, and stay where they were recorded.
    ExpectAt(frame, 150, 90, kBlue, "the rectangle");
    // The next recording asks for the new drawing size.
    EXPECT_EQ(640u, Probe::RecordingSize(*m_canvas).width);
}

// Nothing is drawn and no recording size is set, so the size expected here is the drawing size
// from SetUp.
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
    // The pixels are dropped; what counts is what composing at another scale leaves behind for the
    // window's next redraw.
    Compose();
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    // Drawing (150, 90) is window (300, 240) at half a drawing pixel per unit.
    ExpectColor(Shot(), 300, 240, kBlue);
}

TEST_F(DrawDeviceRecordingTest, RecordingFramesOfATextShapeAddNoLogLine)
{
    Testing::TemporaryFolder temp;
    // Declared after the folder, so it is destroyed first and the redirection ends while the
    // folder object still exists.
    Testing::TemporaryFolderRedirect redirect(temp.Path());
    const std::wstring log = temp.Path() + L"\\QuillmarkSoftLog.txt";
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(160, 90));
    const ComPtr<IImageOperation> text = MakeShape(ShapeKindText, {40, 40}, {200, 120}, kBlue, kBlue);
    ASSERT_EQ(S_OK, ShapeOf(text.Get())->SetFont(ArialFont(20.0f)));
    ShapeOf(text.Get())->SetText(L"Quillmark");
    Probe::AddDone(*m_canvas, text.Get());
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    // Read after the first redraw, so that anything logged by drawing the text for the first time
    // is part of the baseline.
    const std::string before = Testing::ReadFileBytes(log);
    // Thirty frames at half size between two window redraws: a line logged for each frame, or for
    // each change of scale, would make the log differ.
    for (int frame = 0; frame < 30; ++frame) {
        Compose();
    }
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    EXPECT_EQ(before, Testing::ReadFileBytes(log));
}

// Recording frames while a person draws: 1280 x 720 frames of grey recorded at half that size.
class DrawDeviceRecordingWhileDrawingTest : public DrawDevicePointerTest {
protected:
    void SetUp() override
    {
        DrawDevicePointerTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(640, 360));
        ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(1280, 720, kGreyFrame), 1280));
    }

    std::vector<uint32_t> Compose()
    {
        int width = 0;
        int height = 0;
        const auto* words = reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&width, &height));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(640, width);
        EXPECT_EQ(360, height);
        return words == nullptr ? std::vector<uint32_t>()
                                : std::vector<uint32_t>(words, words + static_cast<size_t>(width) * height);
    }
};

TEST_F(DrawDeviceRecordingWhileDrawingTest, RecordingHoldsTheShapeStillBeingDrawnAsItWillShowOnceFinished)
{
    for (const Unfinished shape : kUnfinished) {
        SCOPED_TRACE(Described(shape));
        LeaveUnfinished(shape);
        ASSERT_NE(nullptr, Probe::Current(*m_canvas));
        const std::vector<uint32_t> drawing = Compose();
        // Choosing no tool finishes the current shape, which the count of one finished annotation
        // confirms.
        ChooseTool(ShapeKindNone);
        ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
        const std::vector<uint32_t> finished = Compose();
        // Without this, two frames that both lack the shape would pass the comparison below. The
        // place is given at 0.5 because the recording is half the drawing's size.
        EXPECT_GT(PixelsOtherThan(finished, 640, PlaceInDrawing(shape, 0.5f), kGreyFrame), 250);
        // The same frame: the shape, and no handles, box, frame or caret.
        EXPECT_EQ("", PixelDifferences(drawing, finished, 640, 2));
        // Takes the finished shape away again; otherwise the count of one would fail for the next
        // shape.
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    }
}

// A media type of the subtype and size, with a default stride when one is given.
ComPtr<IMFMediaType> VideoType(const GUID& subtype, UINT32 width, UINT32 height, const LONG* stride = nullptr)
{
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(S_OK, MFCreateMediaType(&type));
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    if (width != 0) {
        MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, width, height);
    }
    if (stride != nullptr) {
        // The attribute is a UINT32 that carries a signed stride, so -1280 is stored as 0xFFFFFB00
        // and has to be read back as a LONG.
        type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(*stride));
    }
    return type;
}

// A plain media buffer holding the bytes.
ComPtr<IMFMediaBuffer> BufferOf(const std::vector<BYTE>& bytes, DWORD capacity = 0)
{
    ComPtr<IMFMediaBuffer> buffer;
    EXPECT_EQ(S_OK, MFCreateMemoryBuffer(std::max<DWORD>(capacity, static_cast<DWORD>(bytes.size())), &buffer));
    BYTE* data = nullptr;
    EXPECT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
    std::copy(bytes.begin(), bytes.end(), data);
    buffer->Unlock();
    // A new memory buffer has a length of 0 whatever was copied into it, so the length must be set
    // for a reader to see the bytes.
    buffer->SetCurrentLength(static_cast<DWORD>(bytes.size()));
    return buffer;
}

// Studio-range YUY2 rows: the left half white, the right half black.
std::vector<BYTE> HalfWhiteYuy2(UINT32 width, UINT32 height)
{
    std::vector<BYTE> bytes(static_cast<size_t>(width) * 2 * height);
    for (UINT32 y = 0; y < height; ++y) {
        for (UINT32 pair = 0; pair < width / 2; ++pair) {
            // Studio range puts white at 235 and black at 16, and chroma of 128 is neutral. For a
            // width of 320, pairs 0 to 79 are white, which is pixels 0 to 159.
            const BYTE luma = pair * 2 < width / 2 ? 235 : 16;
            BYTE* p = bytes.data() + (static_cast<size_t>(y) * width + pair * 2) * 2;
            p[0] = luma;
            p[1] = 128;
            p[2] = luma;
            p[3] = 128;
        }
    }
    return bytes;
}

// Uses the kept frame's own width as the row length, so it works for every source size. at()
// throws when no such pixel was kept, which fails the test instead of reading past the end.
uint32_t KeptPixel(const DrawDevice& canvas, UINT32 x, UINT32 y)
{
    UINT32 width = 0;
    UINT32 height = 0;
    const std::vector<uint32_t> kept = Probe::KeptFrame(canvas, &width, &height);
    return kept.at(static_cast<size_t>(y) * width + x);
}

TEST_F(DrawDeviceRecordingTest, SampleWaitsForAFrameFormat)
{
    // Both buffers are large enough for a 320 x 180 frame of four-byte pixels, so the refusal
    // comes from the missing format and not from their size.
    const ComPtr<IMFMediaBuffer> input = BufferOf(std::vector<BYTE>(320 * 180 * 4));
    const ComPtr<IMFMediaBuffer> output = BufferOf(std::vector<BYTE>(320 * 180 * 4));
    EXPECT_EQ(MF_E_INVALIDREQUEST, m_canvas->DrawSample(input.Get(), output.Get()));
    ASSERT_EQ(MF_E_INVALID_FORMAT, m_canvas->SetVideoType(VideoType(MFVideoFormat_H264, 320, 180).Get()));
    // A rejected type does not count as a format: the sample is still refused.
    EXPECT_EQ(MF_E_INVALIDREQUEST, m_canvas->DrawSample(input.Get(), output.Get()));
}

TEST_F(DrawDeviceRecordingTest, VideoTypeChoosesTheFormatAndTheSourceSize)
{
    // The cases run in order on one canvas. A null converter does not by itself mean failure,
    // since RGB32 is accepted with none; the result tells them apart.
    struct Case {
        const char* name;
        GUID subtype;
        UINT32 width;
        UINT32 height;
        HRESULT result;
        FrameConverter converter;
    };
    const Case cases[] = {
        {"NV12", MFVideoFormat_NV12, 640, 480, S_OK, ConvertNv12ToRgb32},
        {"MJPG as YUY2", MFVideoFormat_MJPG, 800, 600, S_OK, ConvertYuy2ToRgb32},
        {"RGB32", MFVideoFormat_RGB32, 352, 288, S_OK, nullptr},
        {"no frame size", MFVideoFormat_YUY2, 0, 0, MF_E_ATTRIBUTENOTFOUND, nullptr},
        {"unlisted", MFVideoFormat_H264, 1280, 720, MF_E_INVALID_FORMAT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, m_canvas->SetVideoType(VideoType(c.subtype, c.width, c.height).Get()));
        EXPECT_EQ(c.converter, Probe::Converter(*m_canvas));
        // After a refused type the drawing size is not checked.
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(c.width, Probe::DrawingSize(*m_canvas).width);
            EXPECT_EQ(c.height, Probe::DrawingSize(*m_canvas).height);
        }
    }
}

TEST_F(DrawDeviceRecordingTest, DefaultStrideComesFromTheTypeOrItsFormat)
{
    const LONG bottomUp = -1280;
    EXPECT_EQ(-1280, m_canvas->GetDefaultStride(VideoType(MFVideoFormat_RGB32, 320, 180, &bottomUp).Get()));
    // Without one, the stride of the subtype's rows is worked out and stored on the type.
    const ComPtr<IMFMediaType> yuy2 = VideoType(MFVideoFormat_YUY2, 320, 180);
    // Two bytes per pixel: 320 * 2 = 640.
    EXPECT_EQ(640, m_canvas->GetDefaultStride(yuy2.Get()));
    UINT32 stored = 0;
    ASSERT_EQ(S_OK, yuy2->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored));
    EXPECT_EQ(640u, stored);
    // Without a frame size no stride can be worked out, and the answer is 0 and not an error code.
    EXPECT_EQ(0, m_canvas->GetDefaultStride(VideoType(MFVideoFormat_NV12, 0, 0).Get()));
}

TEST_F(DrawDeviceRecordingTest, Yuy2SampleIsConvertedIntoTheOutputAndDrawn)
{
    const ComPtr<IMFMediaType> type = VideoType(MFVideoFormat_YUY2, 320, 180);
    ASSERT_EQ(S_OK, m_canvas->SetVideoType(type.Get()));
    ASSERT_EQ(640, m_canvas->GetDefaultStride(type.Get()));
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    const ComPtr<IMFMediaBuffer> input = BufferOf(HalfWhiteYuy2(320, 180));
    const ComPtr<IMFMediaBuffer> output = BufferOf({}, 320 * 180 * 4);
    ASSERT_EQ(S_OK, m_canvas->DrawSample(input.Get(), output.Get()));

    EXPECT_EQ(0xFFFFFFFFu, KeptPixel(*m_canvas, 10, 10));
    // x = 300 lies in the black half, which begins at 160.
    EXPECT_EQ(0xFF000000u, KeptPixel(*m_canvas, 300, 170));
    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, output->Lock(&data, nullptr, nullptr));
    const auto* words = reinterpret_cast<const uint32_t*>(data);
    EXPECT_EQ(0xFFFFFFFFu, words[10]);
    // A pixel in the last row shows that the output was filled to its end. The output has the
    // recording size, so its rows are 320 words.
    EXPECT_EQ(0xFF000000u, words[179 * 320 + 300]);
    output->Unlock();
    // What the window shows: the white half left of the centre of the band.
    ExpectColor(Shot(), 100, 240, kWhite);
}

TEST_F(DrawDeviceRecordingTest, BottomUpRgb32SampleIsDrawnUpright)
{
    const LONG bottomUp = -320 * 4;
    const ComPtr<IMFMediaType> type = VideoType(MFVideoFormat_RGB32, 320, 180, &bottomUp);
    ASSERT_EQ(S_OK, m_canvas->SetVideoType(type.Get()));
    ASSERT_EQ(bottomUp, m_canvas->GetDefaultStride(type.Get()));
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    // In memory the bottom row comes first: blue below, red on top.
    std::vector<uint32_t> memory(320 * 180, 0xFF000000u | kBlue);
    // The last ten rows in memory are the top ten of the picture, so an upright result has red at
    // y = 0 and blue at y = 179.
    std::fill(memory.end() - 320 * 10, memory.end(), 0xFF000000u | kRed);
    const auto* bytes = reinterpret_cast<const BYTE*>(memory.data());
    const ComPtr<IMFMediaBuffer> input = BufferOf(std::vector<BYTE>(bytes, bytes + memory.size() * 4));
    const ComPtr<IMFMediaBuffer> output = BufferOf({}, 320 * 180 * 4);
    ASSERT_EQ(S_OK, m_canvas->DrawSample(input.Get(), output.Get()));
    EXPECT_EQ(0xFF000000u | kRed, KeptPixel(*m_canvas, 5, 0));
    EXPECT_EQ(0xFF000000u | kBlue, KeptPixel(*m_canvas, 5, 179));
}

TEST_F(DrawDeviceRecordingTest, SampleThatDoesNotHoldItsFrameIsRefused)
{
    const ComPtr<IMFMediaType> type = VideoType(MFVideoFormat_YUY2, 320, 180);
    ASSERT_EQ(S_OK, m_canvas->SetVideoType(type.Get()));
    m_canvas->GetDefaultStride(type.Get());
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    // Puts a known frame in place first, so that the last check can tell whether the refused
    // sample overwrote it.
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, kGreen), 320));
    std::vector<BYTE> frame = HalfWhiteYuy2(320, 180);
    // One byte short of 320 * 180 * 2 = 115200, the smallest shortage there can be.
    frame.resize(frame.size() - 1);
    const ComPtr<IMFMediaBuffer> output = BufferOf({}, 320 * 180 * 4);
    EXPECT_EQ(MF_E_BUFFERTOOSMALL, m_canvas->DrawSample(BufferOf(frame).Get(), output.Get()));
    EXPECT_EQ(0xFF000000u | kGreen, KeptPixel(*m_canvas, 10, 10));
}

TEST_F(DrawDeviceRecordingTest, Yuy2SamplesLargerThanTheRecordingAreDrawn)
{
    struct Case {
        UINT32 width;
        UINT32 height;
        // 0 x 0: no recording runs, and the recording size is the drawing size.
        UINT32 recordingWidth;
        UINT32 recordingHeight;
    };
    // The order matters: the largest frame comes first, and the later cases run on the same canvas
    // with the buffer it left.
    const Case cases[] = {
        {2592, 1944, 0, 0},
        {1920, 1080, 1280, 720},
        // A smaller frame after a larger one is converted into the larger buffer.
        {640, 360, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const ComPtr<IMFMediaType> type = VideoType(MFVideoFormat_YUY2, c.width, c.height);
        ASSERT_EQ(S_OK, m_canvas->SetVideoType(type.Get()));
        ASSERT_EQ(static_cast<LONG>(c.width * 2), m_canvas->GetDefaultStride(type.Get()));
        if (c.recordingWidth != 0) {
            ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(c.recordingWidth, c.recordingHeight));
        }
        const D2D1_SIZE_U recording = Probe::RecordingSize(*m_canvas);
        // Sized from what the canvas reports, so the first case gets room for the whole source and
        // the others for 1280 x 720.
        const ComPtr<IMFMediaBuffer> output = BufferOf({}, recording.width * recording.height * 4);
        ASSERT_EQ(S_OK, m_canvas->DrawSample(BufferOf(HalfWhiteYuy2(c.width, c.height)).Get(), output.Get()));
        UINT32 width = 0;
        UINT32 height = 0;
        Probe::KeptFrame(*m_canvas, &width, &height);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        // The same figure in every case: the buffer grows to 20155392 bytes for the first frame
        // and does not shrink for the smaller ones.
        EXPECT_EQ(2592u * 1944u * 4u, Probe::SampleBufferSize(*m_canvas));
        // The last row is where a wrong stride or a conversion that stopped early would show.
        EXPECT_EQ(0xFFFFFFFFu, KeptPixel(*m_canvas, 10, c.height - 1));
        EXPECT_EQ(0xFF000000u, KeptPixel(*m_canvas, c.width - 1, c.height - 1));
        // The window's 640 x 480 shows the frame in the band; white on the left, black right.
        const Testing::Screenshot shot = Shot();
        // The 4:3 frame fills the window and the 16:9 ones cover rows 60 to 420, so row 240 is
        // inside each of them; 100 and 540 lie on either side of the middle at 320.
        ExpectColor(shot, 100, 240, kWhite);
        ExpectColor(shot, 540, 240, 0x000000);
    }
}

} // namespace

} // namespace QuillmarkTest

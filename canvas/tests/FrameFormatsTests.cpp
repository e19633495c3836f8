// The frame-format table, its pixel converters and the locking of Media Foundation buffers.
#include <array>
#include <cstdint>
#include <vector>

#include <mfapi.h>
#include <mferror.h>

#include "DrawDeviceTestSupport.h"
#include "canvas/FrameBufferLock.h"
#include "canvas/FrameFormats.h"
#include "common/UniqueHandle.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

// B, G, R, A of one pixel.
using Pixel = std::array<BYTE, 4>;

// Nothing is checked against the vector's size. The stride must be that of a top-down picture, and
// x may reach into the row's padding.
Pixel PixelAt(const std::vector<BYTE>& pixels, LONG stride, UINT32 x, UINT32 y)
{
    const BYTE* p = pixels.data() + static_cast<size_t>(y) * stride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(FrameFormatsTest, StudioRangeWhiteAndBlackAreFullRangeAndOpaque)
{
    struct Case {
        BYTE y;
        BYTE u;
        BYTE v;
        Pixel expected;
    };
    // Y runs from 16 to 235 and 128 is neutral chroma. For red, {81, 90, 240} gives about 1.164 x
    // 65 + 1.596 x 112 = 254 for R, while G and B fall just below 0 and are clamped.
    const Case cases[] = {
        {235, 128, 128, {255, 255, 255, 255}},
        {16, 128, 128, {0, 0, 0, 0xFF}},
        // Below black and above white are clamped.
        {0, 128, 128, {0, 0, 0, 0xFF}},
        {255, 128, 128, {255, 255, 255, 255}},
        // BT.601 red, green and blue.
        {81, 90, 240, {0, 0, 255, 255}},
        {145, 54, 34, {0, 255, 0, 255}},
        {41, 240, 110, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << " " << int(c.u) << " " << int(c.v));
        Pixel pixel{};
        ConvertYuvToRgb(c.y, c.u, c.v, pixel.data());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.expected[i], pixel[i], 2) << "byte " << i;
        }
        EXPECT_EQ(0xFF, pixel[3]);
    }
}

// Source bytes run Y, U, Y, V, four for two pixels, so three pixels take 8 bytes and the other 4
// of the 12-byte stride are padding. Taking 0xEE for a pixel or writing the unused half of the
// last pair would spoil one of the checks.
TEST(FrameFormatsTest, Yuy2PairsShareTheirChromaAndRowsFollowTheirStrides)
{
    // Two rows of three pixels (the last pair half used), a padded source and destination.
    const LONG sourceStride = 12;
    const std::vector<BYTE> source = {
        235, 128, 16, 128, 235, 128, 16, 128, 0xEE, 0xEE, 0xEE, 0xEE,
        16, 128, 235, 128, 16, 128, 235, 128, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    const LONG stride = 16;
    std::vector<BYTE> destination(static_cast<size_t>(stride) * 2, 0x11);
    ConvertYuy2ToRgb32(destination.data(), stride, source.data(), sourceStride, 3, 2);
    EXPECT_EQ((Pixel{255, 255, 255, 255}), PixelAt(destination, stride, 0, 0));
    EXPECT_EQ((Pixel{0, 0, 0, 255}), PixelAt(destination, stride, 1, 0));
    EXPECT_EQ((Pixel{255, 255, 255, 255}), PixelAt(destination, stride, 2, 0));
    EXPECT_EQ((Pixel{0x11, 0x11, 0x11, 0x11}), PixelAt(destination, stride, 3, 0)) << "padding is left alone";
    EXPECT_EQ((Pixel{0, 0, 0, 255}), PixelAt(destination, stride, 0, 1));
    EXPECT_EQ((Pixel{255, 255, 255, 255}), PixelAt(destination, stride, 1, 1));
}

TEST(FrameFormatsTest, Nv12BlocksShareTheChromaPairOfTheirColumnPair)
{
    // 4 x 3 luma (an odd last row), then two rows of chroma pairs.
    const LONG stride = 4;
    // The chroma follows the luma at stride x height = 12. Luma row y uses chroma row y / 2, so
    // row 2 finds its pairs at 12 + 4 = 16, and the odd height needs (3 + 1) / 2 = 2 chroma rows,
    // 20 bytes in all.
    const std::vector<BYTE> source = {
        235, 16, 235, 16,   //
        16, 235, 16, 235,   //
        235, 235, 16, 16,   //
        128, 128, 240, 110, // rows 0 and 1: neutral, then blue's chroma
        90, 240, 128, 128,  // row 2: red's chroma, then neutral
    };
    std::vector<BYTE> destination(4 * 4 * 3);
    ConvertNv12ToRgb32(destination.data(), 16, source.data(), stride, 4, 3);
    EXPECT_EQ((Pixel{255, 255, 255, 255}), PixelAt(destination, 16, 0, 0));
    EXPECT_EQ((Pixel{0, 0, 0, 255}), PixelAt(destination, 16, 1, 0));
    EXPECT_EQ((Pixel{0, 0, 0, 255}), PixelAt(destination, 16, 0, 1));
    // Blue's chroma on white luma comes out bluish white, on black luma dark blue.
    const Pixel blueOnWhite = PixelAt(destination, 16, 2, 0);
    EXPECT_GT(blueOnWhite[0], blueOnWhite[2]);
    const Pixel blueOnBlack = PixelAt(destination, 16, 2, 1);
    EXPECT_GT(blueOnBlack[0], blueOnBlack[2]);
    const Pixel redRow = PixelAt(destination, 16, 0, 2);
    EXPECT_GT(redRow[2], redRow[0]);
    EXPECT_EQ((Pixel{0, 0, 0, 255}), PixelAt(destination, 16, 3, 2));
    for (size_t i = 3; i < destination.size(); i += 4) {
        EXPECT_EQ(0xFF, destination[i]);
    }
}

TEST(FrameFormatsTest, Rgb24GetsOpaqueAlpha)
{
    // Each source row is 6 bytes of pixels and 2 of padding, so pixel (1, 1) starts at 8 + 3 = 11.
    // The byte order stays as it is.
    const std::vector<BYTE> source = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    std::vector<BYTE> destination(16);
    ConvertRgb24Frame(destination.data(), 8, source.data(), 8, 2, 2);
    EXPECT_EQ((Pixel{1, 2, 3, 255}), PixelAt(destination, 8, 0, 0));
    EXPECT_EQ((Pixel{4, 5, 6, 255}), PixelAt(destination, 8, 1, 0));
    EXPECT_EQ((Pixel{10, 11, 12, 255}), PixelAt(destination, 8, 1, 1));
}

TEST(FrameFormatsTest, TableListsFourSubtypesAndMotionJpegIsTakenAsYuy2)
{
    DrawDevice canvas;
    const GUID subtypes[] = {MFVideoFormat_RGB32, MFVideoFormat_RGB24, MFVideoFormat_YUY2, MFVideoFormat_NV12};
    for (DWORD index = 0; index < 4; ++index) {
        GUID subtype{};
        ASSERT_EQ(S_OK, canvas.GetFrameFormat(index, &subtype));
        EXPECT_EQ(subtypes[index], subtype);
        EXPECT_TRUE(canvas.IsFrameFormatSupported(subtype));
    }
    GUID subtype{};
    EXPECT_EQ(MF_E_NO_MORE_TYPES, canvas.GetFrameFormat(4, &subtype));
    EXPECT_FALSE(canvas.IsFrameFormatSupported(MFVideoFormat_MJPG));

    // Motion JPEG can be set although it was just reported as unsupported, so
    // IsFrameFormatSupported does not foretell everything SetFrameFormat accepts.
    EXPECT_EQ(S_OK, canvas.SetFrameFormat(MFVideoFormat_MJPG));
    EXPECT_EQ(&ConvertYuy2ToRgb32, Probe::Converter(canvas));
    EXPECT_EQ(S_OK, canvas.SetFrameFormat(MFVideoFormat_NV12));
    EXPECT_EQ(&ConvertNv12ToRgb32, Probe::Converter(canvas));
    // A refused subtype clears the NV12 converter set before. RGB32 is accepted with a null
    // converter too, so the returned HRESULT, not the converter, tells a refusal.
    EXPECT_EQ(MF_E_INVALID_FORMAT, canvas.SetFrameFormat(MFVideoFormat_H264));
    EXPECT_EQ(nullptr, Probe::Converter(canvas));
    EXPECT_EQ(S_OK, canvas.SetFrameFormat(MFVideoFormat_RGB32));
    EXPECT_EQ(nullptr, Probe::Converter(canvas));
}

TEST(FrameBufferLockTest, PlainBufferWithANegativeStrideStartsAtItsLastRow)
{
    Quillmark::ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreateMemoryBuffer(2560 * 720, &buffer));
    // The address is compared after the unlock, which relies on a memory buffer keeping its bytes
    // in one place from lock to lock.
    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
    ASSERT_EQ(S_OK, buffer->Unlock());
    {
        FrameBufferLock lock(buffer.Get());
        BYTE* first = nullptr;
        LONG stride = 0;
        ASSERT_EQ(S_OK, lock.LockBuffer(-2560, 720, &first, &stride));
        EXPECT_EQ(-2560, stride);
        // With a negative stride the picture's top row is the last in memory, 2560 x 719 = 1840320
        // bytes in, with one row left before the buffer's end at 1843200.
        EXPECT_EQ(data + 2560 * 719, first);
    }
    {
        FrameBufferLock lock(buffer.Get());
        BYTE* first = nullptr;
        LONG stride = 0;
        ASSERT_EQ(S_OK, lock.LockBuffer(2560, 720, &first, &stride));
        EXPECT_EQ(data, first);
    }
}

TEST(FrameBufferLockTest, TwoDimensionalBufferGivesItsOwnRowsAndIsUnlockedAtTheEnd)
{
    Quillmark::ComPtr<IMFMediaBuffer> buffer;
    ASSERT_EQ(S_OK, MFCreate2DMediaBuffer(64, 16, MFVideoFormat_RGB32.Data1, FALSE, &buffer));
    Quillmark::ComPtr<IMF2DBuffer> twoD;
    ASSERT_EQ(S_OK, buffer->QueryInterface(IID_PPV_ARGS(&twoD)));
    {
        FrameBufferLock lock(buffer.Get());
        BYTE* first = nullptr;
        LONG stride = 0;
        // The stride passed in, -1, could not hold a row, so a result of at least 64 x 4 = 256 has
        // to be the buffer's own pitch.
        ASSERT_EQ(S_OK, lock.LockBuffer(-1, 16, &first, &stride));
        EXPECT_GE(stride, 64 * 4);
        EXPECT_NE(nullptr, first);
    }
    // The lock's end unlocked the buffer once: it is unlocked now.
    BYTE* first = nullptr;
    LONG stride = 0;
    ASSERT_EQ(S_OK, twoD->Lock2D(&first, &stride));
    EXPECT_EQ(S_OK, twoD->Unlock2D());
    // Each unlock needs a lock to match. Had the object above left its lock in place, this second
    // unlock would have succeeded.
    EXPECT_TRUE(FAILED(twoD->Unlock2D()));
}

// The count is the stride's magnitude times (rows - 1) plus the bytes the last row uses, so
// padding after the last row is not counted: 1300 + 320 x 4 = 2580 for padded RGB32. YUY2 rounds 3
// pixels up to 2 pairs, 8 bytes; NV12 has 3 luma and 2 chroma rows, 5 x 4 = 20. A result of 0
// means that the values describe no frame.
TEST(FrameFormatsTest, FrameByteCountReachesTheEndOfTheLastRow)
{
    struct Case {
        const char* name;
        GUID subtype;
        LONG stride;
        UINT32 width;
        UINT32 height;
        size_t bytes;
    };
    const Case cases[] = {
        {"RGB32", MFVideoFormat_RGB32, 1280, 320, 180, 1280 * 179 + 1280},
        {"RGB32 padded rows", MFVideoFormat_RGB32, 1300, 320, 2, 1300 + 1280},
        {"RGB32 bottom-up", MFVideoFormat_RGB32, -1280, 320, 180, 1280 * 180},
        {"RGB24", MFVideoFormat_RGB24, 960, 320, 2, 960 * 2},
        {"YUY2 odd width", MFVideoFormat_YUY2, 8, 3, 2, 8 + 8},
        {"NV12 odd height", MFVideoFormat_NV12, 4, 4, 3, 4 * 4 + 4},
        {"stride shorter than a row", MFVideoFormat_RGB32, 1000, 320, 180, 0},
        {"unlisted subtype", MFVideoFormat_H264, 1280, 320, 180, 0},
        {"no rows", MFVideoFormat_RGB32, 1280, 320, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, FrameByteCount(c.subtype, c.stride, c.width, c.height)) << c.name;
    }
}

// A pixel aspect above 1 widens the picture, 720 x 32 / 27 = 853 with the fraction dropped, and
// one below 1 makes it taller, 576 x 9 / 8 = 648, so neither side shrinks. The result starts at
// (0, 0) wherever the source did: {10, 20, 730, 500} counts as 720 x 480. A zero numerator leaves
// the size alone.
TEST(FrameFormatsTest, NonSquarePixelsWidenOrHeightenThePicture)
{
    struct Case {
        RECT source;
        MFRatio aspect;
        RECT expected;
    };
    const Case cases[] = {
        {{0, 0, 720, 480}, {1, 1}, {0, 0, 720, 480}},
        {{0, 0, 720, 480}, {32, 27}, {0, 0, 853, 480}},
        {{0, 0, 720, 576}, {8, 9}, {0, 0, 720, 648}},
        {{10, 20, 730, 500}, {2, 1}, {0, 0, 1440, 480}},
        {{0, 0, 640, 480}, {0, 1}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const RECT shown = CorrectAspectRatio(c.source, c.aspect);
        EXPECT_EQ(c.expected.left, shown.left);
        EXPECT_EQ(c.expected.top, shown.top);
        EXPECT_EQ(c.expected.right, shown.right) << c.aspect.Numerator << ":" << c.aspect.Denominator;
        EXPECT_EQ(c.expected.bottom, shown.bottom) << c.aspect.Numerator << ":" << c.aspect.Denominator;
    }
}

class FrameFileTest : public ComFixture {};

TEST_F(FrameFileTest, DumpedFrameIsABottomUpBitmapOfTheSamePixels)
{
    constexpr UINT32 kWidth = 5;
    constexpr UINT32 kHeight = 3;
    // Each row's 20 bytes of pixels are followed by 8 of 0xEE, which would show up as wrong pixels
    // if the dump took the rows as packed.
    constexpr LONG kStride = kWidth * 4 + 8;
    std::vector<BYTE> frame(static_cast<size_t>(kStride) * kHeight, 0xEE);
    for (UINT32 y = 0; y < kHeight; ++y) {
        for (UINT32 x = 0; x < kWidth; ++x) {
            BYTE* p = frame.data() + static_cast<size_t>(y) * kStride + x * 4;
            p[0] = static_cast<BYTE>(x * 40);
            p[1] = static_cast<BYTE>(y * 80);
            p[2] = 0x33;
            p[3] = 0xFF;
        }
    }
    const Testing::TemporaryFolder folder;
    const std::wstring path = folder.Path() + L"\\frame.bmp";
    ASSERT_EQ(S_OK, DumpFrameBitmap(path, frame.data(), kStride, kWidth, kHeight));

    const DecodedImage image = DecodeImage(path);
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    for (UINT32 y = 0; y < kHeight; ++y) {
        for (UINT32 x = 0; x < kWidth; ++x) {
            // Blue depends on x and green on y, so a mirrored or flipped picture fails: pixel (4,
            // 2) must be 0x33A0A0. The mask leaves the fourth byte out of the comparison.
            const uint32_t expected = (0x33u << 16) | ((y * 80u) << 8) | (x * 40u);
            EXPECT_EQ(expected, image.At(x, y) & 0xFFFFFFu) << x << ", " << y;
        }
    }
    // The header's positive height says the rows are stored bottom-up.
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Decoding turns the rows upright and hides how they are stored, so the raw header is read. As
    // only reading is shared, the open also fails if the dump still holds the file for writing.
    ASSERT_TRUE(file);
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file.Get(), &header, sizeof(header), &read, nullptr));
    ASSERT_TRUE(ReadFile(file.Get(), &info, sizeof(info), &read, nullptr));
    EXPECT_EQ(static_cast<LONG>(kHeight), info.biHeight);
    EXPECT_EQ(32, info.biBitCount);
}

TEST_F(FrameFileTest, DumpRefusesWhatIsNoFrameAndAnUnwritablePath)
{
    // One row of 4 pixels, exactly 16 bytes. A stride of 8 is shorter than that row and is refused
    // like a null frame; the last call has valid pixels, so its failure comes from the path.
    const std::vector<BYTE> frame(16);
    EXPECT_EQ(E_INVALIDARG, DumpFrameBitmap(L"frame.bmp", nullptr, 16, 4, 1));
    EXPECT_EQ(E_INVALIDARG, DumpFrameBitmap(L"frame.bmp", frame.data(), 8, 4, 1));
    EXPECT_TRUE(FAILED(DumpFrameBitmap(L"Q:\\no\\such\\folder\\frame.bmp", frame.data(), 16, 4, 1)));
}

} // namespace

} // namespace QuillmarkTest

/*
 * Tests the scaling of frames with 4-byte pixels in two ways. The fixture's tests put a resize
 * that records its arguments into CanvasServices, to check what is asked of the image library, how
 * often, and who fills the fourth byte, which that resize does not write as alpha. The recording
 * lives in static members shared between tests, so the fixture resets the statuses and the call
 * count before each one. The last two tests use the system's own services: one compares exact
 * interpolated values, the other places frames right before a guard page and compares the result
 * with direct resizes.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/FrameScaling.h"
#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

using Quillmark::CanvasServices;
using Quillmark::ResizeImageRegion;
using Quillmark::ResizeImageSize;

// A resize that records its arguments and copies the first three bytes of each source pixel
// into the destination pixel at the same place.
struct RecordingResize {
    // The functions below are static and have no object to keep state in, so answers and
    // recordings outlive a test. The fixture sets the first four afresh; the others are
    // overwritten by each Resize and mean nothing before the first call.
    static inline int32_t sizeStatus = 0;
    static inline int32_t reportedSize = 64;
    static inline int32_t resizeStatus = 0;
    static inline int calls = 0;
    static inline ResizeImageSize sourceSize{};
    static inline int32_t sourceStep = 0;
    static inline ResizeImageRegion sourceRegion{};
    static inline int32_t destinationStep = 0;
    static inline ResizeImageRegion destinationRegion{};
    static inline double factors[4] = {};
    static inline int32_t interpolation = 0;
    static inline bool hadWork = false;

    static int32_t BufferSize(int32_t, int32_t, int32_t channels, int32_t mode, int32_t* size)
    {
        EXPECT_EQ(4, channels);
        EXPECT_EQ(2, mode);
        *size = reportedSize;
        // The size is filled in even with a failing status, so a caller that looked at the size
        // alone would miss the failure.
        return sizeStatus;
    }

    static int32_t Resize(const uint8_t* source, ResizeImageSize size, int32_t step, ResizeImageRegion region,
                          uint8_t* destination, int32_t outStep, ResizeImageRegion outRegion, double xFactor,
                          double yFactor, double xShift, double yShift, int32_t mode, uint8_t* work)
    {
        ++calls;
        sourceSize = size;
        sourceStep = step;
        sourceRegion = region;
        destinationStep = outStep;
        destinationRegion = outRegion;
        factors[0] = xFactor;
        factors[1] = yFactor;
        factors[2] = xShift;
        factors[3] = yShift;
        interpolation = mode;
        hadWork = work != nullptr;
        // A negative status returns after the arguments are recorded but before a byte is written,
        // so a test can look for an untouched destination.
        if (resizeStatus < 0) {
            return resizeStatus;
        }
        for (int32_t y = 0; y < outRegion.height && y < size.height; ++y) {
            for (int32_t x = 0; x < outRegion.width && x < size.width; ++x) {
                // Nothing is really scaled: destination (x, y) is source (x, y), which is why the
                // tests compare equal coordinates.
                std::memcpy(destination + y * outStep + x * 4, source + y * step + x * 4, 3);
            }
        }
        return resizeStatus;
    }
};

class FrameScalingTest : public testing::Test {
protected:
    void SetUp() override
    {
        RecordingResize::sizeStatus = 0;
        RecordingResize::reportedSize = 64;
        RecordingResize::resizeStatus = 0;
        RecordingResize::calls = 0;
        m_services.resizeBufferSize = RecordingResize::BufferSize;
        m_services.resize = RecordingResize::Resize;
    }

    // A source row is 8 x 4 = 32 bytes of pixels and 8 of padding. No stride is passed for the
    // destination: its rows are packed, 4 x 4 = 16 bytes each.
    HRESULT Scale()
    {
        return Quillmark::ScaleFrameOpaque(m_services, m_source.data(), D2D1::SizeU(8, 4), 40, m_destination.data(),
                                           D2D1::SizeU(4, 2));
    }

    CanvasServices m_services{};
    // 8 x 4 pixels, 40 bytes a row, every byte its own value and alpha 0.
    std::vector<uint8_t> m_source = [] {
        std::vector<uint8_t> bytes(40 * 4);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i);
        }
        return bytes;
    }();
    std::vector<uint8_t> m_destination = std::vector<uint8_t>(4 * 2 * 4, 0x11);
};

TEST_F(FrameScalingTest, ScaledPixelsAreOpaqueAndKeepTheirColour)
{
    ASSERT_EQ(S_OK, Scale());
    for (size_t pixel = 0; pixel < 8; ++pixel) {
        EXPECT_EQ(0xFF, m_destination[pixel * 4 + 3]);
    }
    // Pixel (1, 1): byte 40 + 4 = 44 of the source against 16 + 4 = 20 of the destination. A pixel
    // of the second row also shows up a wrong stride.
    EXPECT_EQ(m_source[40 + 4], m_destination[16 + 4]);
    EXPECT_EQ(m_source[40 + 6], m_destination[16 + 6]);
}

TEST_F(FrameScalingTest, ResizeIsAskedForTheWholeFrameAtTheDestinationSize)
{
    ASSERT_EQ(S_OK, Scale());
    EXPECT_EQ(1, RecordingResize::calls);
    EXPECT_EQ(8, RecordingResize::sourceSize.width);
    EXPECT_EQ(4, RecordingResize::sourceSize.height);
    EXPECT_EQ(40, RecordingResize::sourceStep);
    EXPECT_EQ(8, RecordingResize::sourceRegion.width);
    EXPECT_EQ(4, RecordingResize::sourceRegion.height);
    EXPECT_EQ(16, RecordingResize::destinationStep);
    EXPECT_EQ(4, RecordingResize::destinationRegion.width);
    EXPECT_EQ(2, RecordingResize::destinationRegion.height);
    EXPECT_DOUBLE_EQ(0.5, RecordingResize::factors[0]);
    EXPECT_DOUBLE_EQ(0.5, RecordingResize::factors[1]);
    EXPECT_DOUBLE_EQ(0.0, RecordingResize::factors[2]);
    EXPECT_DOUBLE_EQ(0.0, RecordingResize::factors[3]);
    EXPECT_EQ(2, RecordingResize::interpolation);
    EXPECT_TRUE(RecordingResize::hadWork);
}

TEST_F(FrameScalingTest, EveryFailureIsReported)
{
    RecordingResize::sizeStatus = -6;
    EXPECT_EQ(E_FAIL, Scale());
    RecordingResize::sizeStatus = 0;
    RecordingResize::reportedSize = 0;
    EXPECT_EQ(E_FAIL, Scale());
    // More work buffer than the process can have.
    RecordingResize::reportedSize = INT32_MAX;
    // Either outcome is right, as the memory may or may not be there; an exception leaving the
    // call would fail the test.
    const HRESULT huge = Scale();
    EXPECT_TRUE(huge == S_OK || huge == E_OUTOFMEMORY);
    RecordingResize::reportedSize = 64;
    RecordingResize::resizeStatus = -23;
    // The call before may have succeeded and written pixels, so the fill is restored. Byte 3 still
    // being 0x11 then shows that a failed resize is not followed by writing the alpha.
    m_destination.assign(m_destination.size(), 0x11);
    EXPECT_EQ(E_FAIL, Scale());
    EXPECT_EQ(0x11, m_destination[3]);
    m_services.resize = nullptr;
    EXPECT_EQ(E_NOTIMPL, Scale());
}

// The window's frames keep their fourth byte, premultiplied alpha, as a bitmap of the whole
// frame would: scaled like the colours, or 255 throughout for an opaque frame.
TEST_F(FrameScalingTest, ScaledFramesKeepTheirAlpha)
{
    struct Case {
        const char* name;
        uint8_t alpha;
        int resizes;
    };
    const Case cases[] = {
        {"opaque: one resize, 255 written", 0xFF, 1},
        {"transparent: the same value throughout, written", 0x00, 1},
        {"half: the same", 0x80, 1},
        {"alpha of its own in every pixel: a resize of the alpha first", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingResize::calls = 0;
        const bool varying = c.resizes == 2;
        // Varying, the fourth byte of the pixel at (x, y) is 16 x + y + 1.
        for (size_t i = 3; i < m_source.size(); i += 4) {
            // i % 40 / 4 is x and i / 40 is y: byte 47 belongs to pixel (1, 1) and gets 16 + 1 + 1
            // = 18. The largest value, in the padding, is 16 x 9 + 3 + 1 = 148, so nothing wraps.
            m_source[i] = varying ? static_cast<uint8_t>(16 * (i % 40 / 4) + i / 40 + 1) : c.alpha;
        }
        m_destination.assign(m_destination.size(), 0x11);
        // Starts as the opposite of the expected answer, so a call that leaves it unset fails.
        bool opaque = c.alpha != 0xFF;
        ASSERT_EQ(S_OK, Quillmark::ScaleFrame(m_services, m_source.data(), D2D1::SizeU(8, 4), 40,
                                              m_destination.data(), D2D1::SizeU(4, 2), &opaque));
        EXPECT_EQ(c.resizes, RecordingResize::calls);
        EXPECT_EQ(c.alpha == 0xFF && !varying, opaque);
        for (size_t pixel = 0; pixel < 8; ++pixel) {
            const uint8_t alpha = varying ? static_cast<uint8_t>(16 * (pixel % 4) + pixel / 4 + 1) : c.alpha;
            EXPECT_EQ(alpha, m_destination[pixel * 4 + 3]) << pixel;
        }
        EXPECT_EQ(m_source[40 + 4], m_destination[16 + 4]);
        EXPECT_EQ(m_source[40 + 5], m_destination[16 + 5]);
        EXPECT_EQ(m_source[40 + 6], m_destination[16 + 6]);
    }
}

// The canvas's own services scale with the image library: a 2 x 2 frame enlarged to 4 x 4.
TEST(FrameScaling, SystemServicesResizeLinearly)
{
    const uint8_t frame[16] = {0, 7, 7, 0, 100, 7, 7, 0, 200, 7, 7, 0, 40, 7, 7, 0};
    std::vector<uint8_t> scaled(4 * 16, 0x11);
    ASSERT_EQ(S_OK, Quillmark::ScaleFrameOpaque(Quillmark::SystemCanvasServices(), frame, D2D1::SizeU(2, 2), 8,
                                                scaled.data(), D2D1::SizeU(4, 4)));
    // The enlarged row's pixel centres fall at -0.25, 0.25, 0.75 and 1.25 of the source, and those
    // outside take the edge value: 0, 25, 75, 100. Pixel (1, 1) mixes 25 from the upper row with
    // 160 from the lower: 0.75 x 25 + 0.25 x 160 = 58.75, rounded to 59.
    const int expected[16] = {0, 25, 75, 100, 50, 59, 76, 85, 150, 126, 79, 55, 200, 160, 80, 40};
    for (size_t pixel = 0; pixel < 16; ++pixel) {
        EXPECT_EQ(expected[pixel], scaled[4 * pixel]) << pixel;
        EXPECT_EQ(7, scaled[4 * pixel + 1]) << pixel;
        EXPECT_EQ(0xFF, scaled[4 * pixel + 3]) << pixel;
    }
}

// Frames scaled by the image library in buffers that end right before memory that cannot be
// touched, as the canvas's delivering threads scale them: no byte past the frame is read and
// none past the scaled frame written, whatever the frame's fourth byte. Each scaled byte is the
// library's linear resize of that byte of the frame's pixels (a resize of bytes 1 to 3 of each
// pixel on copies with room for it gives the fourth).
TEST(FrameScaling, ScalingTouchesNothingPastTheFrameOrTheScaledFrame)
{
    struct Sizes {
        D2D1_SIZE_U frame;
        D2D1_SIZE_U scaled;
    };
    const Sizes sizes[] = {
        {{1920, 1080}, {640, 360}},
        {{1920, 1080}, {960, 540}},
        {{1920, 1080}, {1280, 720}},
        {{1280, 720}, {640, 360}},
    };
    // 0 to 255, or a value of each pixel's own.
    constexpr int kVarying = -1;
    // 254 is uniform but not opaque, so it catches a check for opaque that is off by one.
    const int alphas[] = {0, 254, 255, kVarying};
    const CanvasServices& services = Quillmark::SystemCanvasServices();
    for (const Sizes& size : sizes) {
        const size_t frameBytes = size_t{4} * size.frame.width * size.frame.height;
        const size_t scaledBytes = size_t{4} * size.scaled.width * size.scaled.height;
        GuardPageBuffer frameMemory(frameBytes);
        GuardPageBuffer scaledMemory(scaledBytes);
        // Whole 16-byte groups: at offset 0 each buffer ends where the guard page begins.
        ASSERT_EQ(0u, frameBytes % 16);
        ASSERT_EQ(0u, scaledBytes % 16);
        for (const int alpha : alphas) {
            SCOPED_TRACE(testing::Message() << size.frame.width << "x" << size.frame.height << " to "
                                            << size.scaled.width << "x" << size.scaled.height << ", alpha " << alpha);
            uint8_t* frame = frameMemory.Place(frameBytes, 0);
            for (UINT32 y = 0; y < size.frame.height; ++y) {
                for (UINT32 x = 0; x < size.frame.width; ++x) {
                    uint8_t* pixel = frame + (static_cast<size_t>(y) * size.frame.width + x) * 4;
                    pixel[0] = static_cast<uint8_t>(x);
                    pixel[1] = static_cast<uint8_t>(y);
                    pixel[2] = static_cast<uint8_t>(x ^ y);
                    // The varying sum wraps at 256, so some pixels do get 255, and still the frame
                    // must not be reported as opaque.
                    pixel[3] = static_cast<uint8_t>(alpha == kVarying ? x * 7 + y * 3 : alpha);
                }
            }
            uint8_t* scaled = scaledMemory.Place(scaledBytes, 0);
            bool opaque = false;
            ASSERT_EQ(S_OK, Quillmark::ScaleFrame(services, frame, size.frame, size.frame.width * 4, scaled,
                                                  size.scaled, &opaque));
            EXPECT_EQ(alpha == 255, opaque);

            std::vector<uint8_t> source(frame, frame + frameBytes);
            // The second resize below starts one byte in, so its last group of four ends one byte
            // past the frame; source and result each get a spare byte for it.
            source.push_back(0);
            std::vector<uint8_t> expected(scaledBytes + 1);
            int32_t workSize = 0;
            const auto width = static_cast<int32_t>(size.scaled.width);
            const auto height = static_cast<int32_t>(size.scaled.height);
            ASSERT_EQ(0, services.resizeBufferSize(width, height, 4, 2, &workSize));
            std::vector<uint8_t> work(static_cast<size_t>(workSize));
            const ResizeImageSize frameSize{static_cast<int32_t>(size.frame.width),
                                            static_cast<int32_t>(size.frame.height)};
            // The first pass gives bytes 0 to 2 of each pixel. The second takes bytes 1 to 3 as
            // its three colours, so it repeats bytes 1 and 2 and adds the fourth. This works only
            // while resize leaves the last byte of a group alone, since in the second pass that is
            // the next pixel's first byte.
            for (const size_t first : {size_t{0}, size_t{1}}) {
                // The factors are divided as float and only then widened, so 640 / 1920 arrives as
                // float's nearest value to one third. Dividing as double would pass a slightly
                // different number, which could change bytes in the exact comparison below.
                ASSERT_EQ(0, services.resize(source.data() + first, frameSize, frameSize.width * 4,
                                             ResizeImageRegion{0, 0, frameSize.width, frameSize.height},
                                             expected.data() + first, width * 4, ResizeImageRegion{0, 0, width, height},
                                             static_cast<float>(width) / static_cast<float>(frameSize.width),
                                             static_cast<float>(height) / static_cast<float>(frameSize.height), 0.0,
                                             0.0, 2, work.data()));
            }
            // The comparison runs over the whole of expected, so with the spare byte still there
            // it would read one byte past scaled, in the guard page.
            expected.pop_back();
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), scaled));
        }
    }
}

} // namespace QuillmarkTest

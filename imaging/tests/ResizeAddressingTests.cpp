#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/tests/ResizeModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

TEST(ResizeAddressing, SourcesReachableWithThirtyTwoBitOffsets)
{
    struct Case {
        ImageSize size;
        std::int32_t step;
        ResizePixelLayout layout;
        bool addressable;
    };
    const ResizePixelLayout bytes{ResizeElementType::U8, 4, 3, false};
    const ResizePixelLayout floats{ResizeElementType::F32, 4, 4, false};
    const Case cases[] = {
        // The last row starts 2^31 - 2^16 - 2^16 bytes in and ends just inside.
        {{16384, 32767}, 65536, bytes, true},
        {{16384, 32767}, -65536, bytes, true},
        // One more row ends past 2^31 - 1.
        {{16384, 32768}, 65536, bytes, false},
        {{16384, 32768}, -65536, bytes, false},
        // The case of the review: rows 29000 and on of a 20000 x 30000 image of 4-byte pixels.
        {{20000, 30000}, 80000, bytes, false},
        // A single row whose pixels alone pass the limit.
        {{536870912, 1}, 0, bytes, false},
        {{134217727, 1}, 0, floats, true},
        {{134217728, 1}, 0, floats, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.addressable, ResizeSourceAddressable(c.size, c.step, c.layout))
            << c.size.width << "x" << c.size.height << " step " << c.step;
    }
}

// Such a source is refused before anything is read or written, on every path: the pointer here
// leads to a few bytes only, which AddressSanitizer would catch a read beyond.
TEST(ResizeAddressing, ResizesOfSourcesBeyondTheOffsetsAreRefused)
{
    const std::vector<std::uint8_t> source(64, 9);
    std::vector<std::uint8_t> destination(4 * 100 * 50, 0x3C);
    std::vector<std::uint8_t> work(1 << 20, 0xC3);
    for (const ResizeInterpolation mode : {kResizeLinear, kResizeLinear | kResizeAntialias,
                                           kResizeLanczos | kResizeAntialias, kResizeLinear | kResizeSmoothEdges}) {
        EXPECT_EQ(kStatusBadSize,
                  ResizeU8Ch3Of4(source.data(), {20000, 30000}, 80000, {0, 29000, 20000, 1000}, destination.data(), 400,
                                 {0, 0, 100, 50}, 0.005, 0.05, 0, -1450, mode, work.data()))
            << mode;
        EXPECT_EQ(std::vector<std::uint8_t>(destination.size(), 0x3C), destination) << mode;
    }
    ResizeGeometry geometry{};
    ASSERT_EQ(kStatusOk,
              ValidateResizeGeometry(source.data(), {20000, 30000}, {0, 26000, 20000, 4000}, destination.data(),
                                     {0, 0, 100, 50}, 0.005, 0.0125, 0, -325, kResizeLinear, work.data(), &geometry));
    const ResizePixelLayout wide{ResizeElementType::U16, 4, 4, false};
    EXPECT_EQ(kStatusBadSize, ResizeCore(source.data(), {20000, 30000}, 160000, destination.data(), 800, geometry,
                                         work.data(), wide, ResizeKernelTable));
    EXPECT_EQ(kStatusBadSize, ResizeAntialiased(source.data(), {20000, 30000}, 160000, destination.data(), 800,
                                                geometry, work.data(), wide));
    EXPECT_EQ(std::vector<std::uint8_t>(destination.size(), 0x3C), destination);
    EXPECT_EQ(std::vector<std::uint8_t>(work.size(), 0xC3), work);
}

#ifndef _WIN32

// The largest source that the offsets reach, mapped without being backed: its last rows, whose
// offsets come closest to the limit, are resized from where they lie.
TEST(ResizeAddressing, TheLastRowsOfTheLargestSourceAreRead)
{
    constexpr int kWidth = 16384;
    constexpr int kHeight = 32767;
    constexpr std::ptrdiff_t kStep = 65536;
    const std::size_t bytes = std::size_t(kStep) * kHeight;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, mapping);
    auto* source = static_cast<std::uint8_t*>(mapping);
    std::uint32_t state = 29000;
    for (int y = kHeight - 12; y < kHeight; ++y) {
        for (int x = 0; x < 64; ++x) {
            state = state * 1664525u + 1013904223u;
            std::memcpy(source + y * kStep + x * 4, &state, 4);
        }
    }
    const ImageRegion region{0, kHeight - 8, 16, 8};
    const ImageRegion target{0, 0, 32, 16};
    std::vector<std::uint8_t> destination(4 * 32 * 16, 0x11);
    std::vector<std::uint8_t> expected = destination;
    ASSERT_EQ(kStatusOk, ModelLinearResize({source, kStep, 4}, {kWidth, kHeight}, region, expected.data(), 4 * 32,
                                           target, 2, 2, 0, -2.0 * (kHeight - 8), 3));
    std::int32_t workSize = 0;
    ASSERT_EQ(kStatusOk, GetResizeBufferSize(32, 16, 3, kResizeLinear, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    EXPECT_EQ(kStatusOk, ResizeU8Ch3Of4(source, {kWidth, kHeight}, kStep, region, destination.data(), 4 * 32, target, 2,
                                        2, 0, -2.0 * (kHeight - 8), kResizeLinear, work.data()));
    EXPECT_EQ(expected, destination);
    munmap(mapping, bytes);
}

#endif

} // namespace QuillmarkTest

// The one-pass block average of whole ratios 2 and 4 against the whole-ratio drivers that it
// stands in for, on random sizes with source and destination at every offset from a 16-byte
// boundary, and the cases it leaves to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "imaging/AlignedMemory.h"
#include "imaging/ResizeBoxAverage.h"
#include "imaging/ResizeSuperSampleIntRatio.h"
#include "imaging/tests/GuardedBuffer.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

struct BoxLayout {
    int channels;
    // Counted in elements, not bytes: {3, 4} averages three elements out of every four.
    int pixelStride;
};

constexpr BoxLayout kBoxLayouts[] = {{1, 1}, {3, 3}, {3, 4}, {4, 4}};

// Returns what the one-pass routine returns: true when it took the block, false when it left the
// work to the drivers. Steps are in bytes, width and height in destination pixels, and the four
// zeros ask for no copies of edge rows or columns.
template <class Element>
bool RunFused(const Element* src, Element* dst, int srcStep, int dstStep, int width, int height, int xR, int yR,
              const BoxLayout& layout)
{
    // The areas 4, 8 and 16 are powers of two, so the scale is exact (0.25, 0.125 or 0.0625), as
    // the one-pass routine requires. RunDrivers forms it by the same expression.
    const double area = 1.0 / (xR * yR);
    // The branch not taken is discarded at compile time; its call would not accept pointers to
    // this Element.
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        return BoxAverageU8(src, dst, srcStep, dstStep, width, height, 0, 0, 0, 0, xR, yR, area, layout.channels,
                            layout.pixelStride);
    } else {
        return BoxAverageU16(src, dst, srcStep, dstStep, width, height, 0, 0, 0, 0, xR, yR, area, layout.channels,
                             layout.pixelStride);
    }
}

// The whole-ratio drivers, as the core calls them for these blocks.
template <class Element>
void RunDrivers(const Element* src, Element* dst, int srcStep, int dstStep, int srcColumns, int width, int height,
                int xR, int yR, const BoxLayout& layout, void* work)
{
    const double area = 1.0 / (xR * yR);
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        // Only the three-channel driver is told the pixel stride, because its pixels may lie three
        // or four elements apart.
        if (layout.channels == 1) {
            SuperSampleIntRatioU8Ch1(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                     work);
        } else if (layout.channels == 4) {
            SuperSampleIntRatioU8Ch4(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                     work);
        } else {
            SuperSampleIntRatioU8Ch3(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                     layout.pixelStride, work);
        }
    } else {
        if (layout.channels == 1) {
            SuperSampleIntRatioU16Ch1(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                      work);
        } else if (layout.channels == 4) {
            SuperSampleIntRatioU16Ch4(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                      work);
        } else {
            SuperSampleIntRatioU16Ch3(src, dst, srcStep, dstStep, srcColumns, width, height, 0, 0, 0, 0, xR, yR, area,
                                      layout.pixelStride, work);
        }
    }
}

template <class Element>
class ResizeBoxAverage : public ::testing::Test {};

using BoxElements = ::testing::Types<std::uint8_t, std::uint16_t>;
TYPED_TEST_SUITE(ResizeBoxAverage, BoxElements);

} // namespace

// Random sizes of every layout and block, source and destination at each element offset from a
// 16-byte boundary: the drivers' bytes, nothing written outside the destination rows' pixels and
// element 3 of three-channel pixels kept. Samples near full scale as often as any, so that the
// largest totals occur.
TYPED_TEST(ResizeBoxAverage, GivesTheWholeRatioDriversBytesAtEveryOffset)
{
    using Element = TypeParam;
    constexpr int kSize = static_cast<int>(sizeof(Element));
    // Offsets move in whole elements, 16 of them for bytes and 8 for 16-bit elements, so a moved
    // pointer is still aligned for its own type.
    constexpr int kOffsets = 16 / kSize;
    // The seed depends on the element size alone, so a failing case comes back on every run.
    std::mt19937 random(41 + kSize);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::uint8_t> work;
    int cases = 0;
    for (const BoxLayout& layout : kBoxLayouts) {
        for (const int xR : {2, 4}) {
            for (const int yR : {2, 4}) {
                for (int offset = 0; offset < kOffsets; ++offset) {
                    const int width = 1 + pick(pick(4) == 0 ? 70 : 20);
                    const int height = 1 + pick(4);
                    // Up to two columns follow the last whole block, and each step adds up to
                    // eight spare elements, so a row need not start where the one before it ends.
                    const int srcColumns = width * xR + pick(3);
                    const int srcStep = (srcColumns * layout.pixelStride + pick(9)) * kSize;
                    const int dstStep = (width * layout.pixelStride + pick(9)) * kSize;
                    // Runs against the destination's offset: for bytes, 0 pairs with 15 and 1 with
                    // 14. The two add up to 15 or 7, both odd, so source and destination never lie
                    // equally far from a boundary.
                    const int srcOffset = kOffsets - 1 - offset;
                    // One 16 allows for the move up to the boundary, the other for srcOffset,
                    // which is at most 15 bytes.
                    std::vector<std::uint8_t> source(static_cast<std::size_t>(srcStep) * height * yR + 16 + 16);
                    const auto* src =
                        reinterpret_cast<const Element*>(AlignPointer(source.data(), 16)) + srcOffset;
                    // Filling starts at the aligned address, not at the vector's first byte, so it
                    // stops 16 elements short to stay inside.
                    for (std::size_t e = 0; e < source.size() / kSize - 16; ++e) {
                        const int full = std::is_same_v<Element, std::uint8_t> ? 255 : 65535;
                        // Half the samples lie within 2 of full scale. A 4 x 4 block can total 16
                        // * 255 = 4080 for bytes and 16 * 65535 = 1048560 for 16-bit elements, far
                        // more than 16 bits hold.
                        const Element value =
                            static_cast<Element>(pick(2) == 0 ? full - pick(3) : pick(full + 1));
                        std::memcpy(static_cast<std::uint8_t*>(AlignPointer(source.data(), 16)) + e * kSize, &value,
                                    kSize);
                    }
                    // Includes the spare elements after each row, so the comparison below covers
                    // them too.
                    const std::size_t dstBytes = static_cast<std::size_t>(dstStep) * height;
                    GuardedBuffer fused(dstBytes, static_cast<std::size_t>(offset * kSize));
                    GuardedBuffer general(dstBytes, static_cast<std::size_t>(offset * kSize));
                    // Both buffers start from the same random bytes: an element that neither side
                    // writes compares equal, and a stray write by one side almost surely shows.
                    for (std::size_t b = 0; b < dstBytes; ++b) {
                        fused.data()[b] = general.data()[b] = static_cast<std::uint8_t>(random());
                    }
                    // Zeroed again for each case; the 16 extra bytes allow for aligning its start.
                    work.assign(static_cast<std::size_t>(SuperSampleIntRatioWorkBytes(
                                    srcColumns, srcColumns, layout.pixelStride)) + 16, 0);
                    // A refusal would leave nothing to compare, so it ends the test here.
                    ASSERT_TRUE(RunFused(src, reinterpret_cast<Element*>(fused.data()), srcStep, dstStep, width,
                                         height, xR, yR, layout));
                    RunDrivers(src, reinterpret_cast<Element*>(general.data()), srcStep, dstStep, srcColumns, width,
                               height, xR, yR, layout, AlignPointer(work.data(), 16));
                    // The guards answer for writes outside the buffer, the comparison for every
                    // byte within it.
                    ASSERT_TRUE(fused.GuardsIntact());
                    ASSERT_EQ(0, std::memcmp(fused.data(), general.data(), dstBytes))
                        << layout.channels << " channels in " << layout.pixelStride << ", " << xR << "x" << yR
                        << " blocks, " << width << "x" << height << ", offset " << offset;
                    ++cases;
                }
            }
        }
    }
    // 256 cases for bytes and 128 for 16-bit elements.
    EXPECT_EQ(4 * 2 * 2 * kOffsets, cases);
}

// Blocks of other sizes, a scale that is not exactly 1 / area and copies of edge rows or columns
// stay with the whole-ratio drivers: nothing is written.
TYPED_TEST(ResizeBoxAverage, LeavesOtherBlocksToTheDrivers)
{
    using Element = TypeParam;
    // Any average of this source is 7, so one written pixel would stand out among the 3s. The 64 x
    // 16 elements cover the largest needs of a 4 x 2 result: 32 columns for 8 x 2 blocks and 8
    // rows for 4 x 4.
    std::vector<Element> source(64 * 16, Element(7));
    std::vector<Element> destination(64, Element(3));
    struct Case {
        int xR;
        int yR;
        double area;
        int pads[4];
    };
    // The block 8 x 2 has the same scale as the accepted 4 x 4, so the scale alone cannot decide.
    // 0.25000001 would round to 0.25 in float, so it is told apart only in double. The last four
    // cases are accepted blocks with one edge count set, each a different one.
    const Case cases[] = {
        {3, 3, 1.0 / 9, {0, 0, 0, 0}},     {8, 2, 1.0 / 16, {0, 0, 0, 0}},   {1, 2, 0.5, {0, 0, 0, 0}},
        {2, 2, 0.25000001, {0, 0, 0, 0}}, {2, 2, 0.25, {1, 0, 0, 0}},       {2, 4, 0.125, {0, 1, 0, 0}},
        {4, 2, 0.125, {0, 0, 1, 0}},      {4, 4, 1.0 / 16, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        bool made = false;
        if constexpr (std::is_same_v<Element, std::uint8_t>) {
            made = BoxAverageU8(source.data(), destination.data(), 64, 16, 4, 2, c.pads[0], c.pads[1], c.pads[2],
                                c.pads[3], c.xR, c.yR, c.area, 1, 1);
        } else {
            // Steps are in bytes, hence twice those of the 8-bit call for the same 64 and 16
            // elements a row.
            made = BoxAverageU16(source.data(), destination.data(), 128, 32, 4, 2, c.pads[0], c.pads[1], c.pads[2],
                                 c.pads[3], c.xR, c.yR, c.area, 1, 1);
        }
        // Does not stop at a failure, so every case runs before the destination is checked once at
        // the end.
        EXPECT_FALSE(made) << c.xR << "x" << c.yR;
    }
    EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](Element e) { return e == 3; }));
}

} // namespace QuillmarkTest

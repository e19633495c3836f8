/*
 * Checks the clamped six-tap resize kernels, the row ring that drives them and CopyInt32 against
 * values worked out here. For the kernels, a table slot fills a random destination, then a scalar
 * model clamps the source row, takes the horizontal value, weights it and hands the expected
 * element to the buffers for comparison. The model copies the order of the float additions, since
 * regrouping changes low bits. The ring is tested without pixels: its callbacks store row numbers,
 * so a log shows what was filtered, copied and held. The random test ends in a fixed digest, which
 * makes the seed and loop order part of its expectation.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeClampedRowRing.h"
#include "imaging/ResizeInteriorLanczosClamped.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/CubicRowKernelsModel.h"
#include "imaging/tests/KernelSlotHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The horizontal value of channel c of destination column j on source row y, by the column's
// case: the outside weights folded onto the edge pixel, or the six inside taps paired as
// ((t0 + t1) + (t2 + t3)) + (t4 + t5).
template <class Element>
float ClampedHorizontal(const SlotGeometry& g, const Element* src, const float* w, int y, int j, int c, int m)
{
    // x is the source pixel under tap 2, so the taps span x - 2 to x + 3. The branches for the
    // left edge come first and also fix the order of the sum, so they are not interchangeable with
    // the general form at the end.
    const int x = g.columns[std::size_t(j)];
    // Index of the last source pixel; taps that fall to its right take its value.
    const int e = g.sourceWidth - 1;
    const auto p = [&](int k) { return float(SourceAt(g, src, y, k, c)); };
    // Taps -2, -1 and 0 all land on pixel 0, so their three weights are added before the single
    // multiplication.
    if (m == 0 && x == 0) {
        return ((w[0] + w[1]) + w[2]) * p(0) + ((p(1) * w[3] + p(2) * w[4]) + p(3) * w[5]);
    }
    // Here the first tap is -1, one pixel outside, and tap 1 is pixel 0 itself, so just two
    // weights fold.
    if (m == 0 && x == 1) {
        return (w[0] + w[1]) * p(0) + (((p(1) * w[2] + p(2) * w[3]) + p(3) * w[4]) + p(4) * w[5]);
    }
    // One pixel to the left is readable, so tap -2 folds onto pixel -1. Column 1 needs no such
    // case with this margin, because its first tap is already -1.
    if (m == 1 && x == 0) {
        return (w[0] + w[1]) * p(-1) + (((p(0) * w[2] + p(1) * w[3]) + p(2) * w[4]) + p(3) * w[5]);
    }
    // Tap 5 is e + 1 and folds onto e. With margin 0 the inside products start from the one at e -
    // 1; with other margins they run in tap order, which can round differently.
    if (x == e - 2) {
        const float outside = (w[4] + w[5]) * p(e);
        return m == 0 ? outside + (((p(e - 1) * w[3] + p(e - 4) * w[0]) + p(e - 3) * w[1]) + p(e - 2) * w[2])
                      : outside + (((p(e - 4) * w[0] + p(e - 3) * w[1]) + p(e - 2) * w[2]) + p(e - 1) * w[3]);
    }
    // Taps 4 and 5 lie past the edge and join tap 3 on pixel e. The two margins again differ only
    // in which inside product comes first.
    if (x == e - 1) {
        const float outside = ((w[3] + w[4]) + w[5]) * p(e);
        return m == 0 ? outside + ((p(e - 1) * w[2] + p(e - 3) * w[0]) + p(e - 2) * w[1])
                      : outside + ((p(e - 3) * w[0] + p(e - 2) * w[1]) + p(e - 1) * w[2]);
    }
    // Four of the six weights sit on the edge pixel, leaving two inside taps, and both margins
    // share one order.
    if (x == e) {
        return (((w[2] + w[3]) + w[4]) + w[5]) * p(e) + (p(e - 2) * w[0] + p(e - 1) * w[1]);
    }
    float t[6];
    for (int k = 0; k < 6; ++k) {
        t[k] = w[k] * p(x + k - 2);
    }
    return ((t[0] + t[1]) + (t[2] + t[3])) + (t[4] + t[5]);
}

// Runs one clamped slot on a random geometry and compares its destination with the model. Element
// selects the slot and the rounding; the layout selects the one-channel or interleaved variant.
template <class Element>
void ExpectClampedSlotMatchesModel(RowRandom& random, SlotLayout layout, int leftMargin, int topMargin, bool oneRowStep)
{
    constexpr bool isFloat = std::is_floating_point_v<Element>;
    const int type = isFloat ? 2 : (sizeof(Element) == 2 ? 1 : 0);
    const bool oneChannel = layout.values == 1;
    // Slots 49 to 51 are the interleaved kernels for 8-bit, 16-bit and float elements, and 52 to
    // 54 the one-channel ones: a one-channel uint16_t gives 49 + 1 + 3 = 53.
    const std::size_t slot = std::size_t(49 + type + (oneChannel ? 3 : 0));
    const int high = sizeof(Element) == 1 ? 255 : 65535;

    // The memory holds the pixels and rows the margins make available, no more than two.
    const SlotGeometry g = RandomClampedGeometry(random, layout, leftMargin, topMargin, oneRowStep);
    const int above = g.top;
    // Six work rows, one per vertical tap, hold floats for integer elements too, hence
    // sizeof(float) and not sizeof(Element).
    SlotBuffers<Element> buffers(g, 6, sizeof(float) * std::size_t(g.width * g.values), random);
    std::vector<float> rowWeights(std::size_t(6 * g.height));
    std::vector<float> colWeights(std::size_t(6 * g.width));
    // Weights run from -0.2 to 0.6 and are not normalized, so sums can leave the integer range at
    // both ends and reach the saturation.
    for (float& w : rowWeights) {
        w = float(int(random.Below(2049)) - 512) / 1024.0f * 0.4f;
    }
    for (float& w : colWeights) {
        w = float(int(random.Below(2049)) - 512) / 1024.0f * 0.4f;
    }
    const Element* src = buffers.Source() + g.Origin();
    const auto rowOffsets = g.RowOffsets();
    const auto colOffsets = g.ColumnOffsets();
    // std::get throws if the slot holds another kernel type, so a misplaced table entry fails
    // here. One-channel slots are passed 0 for the pixel stride and the channel count.
    std::get<ResizeClampedLanczosKernel*>(ResizeKernelTable[slot])(
        src, buffers.Destination(), std::int32_t(g.Step()), std::int32_t(g.DestinationStep()), g.width, g.height,
        rowOffsets.data(), colOffsets.data(), rowWeights.data(), colWeights.data(), buffers.Work(0), buffers.Work(1),
        buffers.Work(2), buffers.Work(3), buffers.Work(4), buffers.Work(5), leftMargin, topMargin, g.sourceWidth,
        g.sourceHeight, oneRowStep ? 1 : 0, oneChannel ? 0 : g.pixelStride, oneChannel ? 0 : g.values);

    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        const int y = g.rows[std::size_t(i)];
        const float* w = rowWeights.data() + 6 * i;
        float v = 0.0f;
        for (int k = 0; k < 6; ++k) {
            // Rows clamp to the ones readable above and to the last source row below. With above =
            // 1, y = 0 and at least four rows, the taps read rows -1, -1, 0, 1, 2, 3.
            const int row = std::max(-above, std::min(y - 2 + k, g.sourceHeight - 1));
            const float h = ClampedHorizontal(g, src, colWeights.data() + 6 * j, row, j, c, leftMargin);
            // The six rows are summed in tap order, one at a time, starting from positive zero.
            v = v + w[k] * h;
        }
        if constexpr (isFloat) {
            buffers.Expect(g, i, e, v);
        } else {
            // The negated comparison sends NaN to 0 along with negative values, and the test
            // against high comes before the cast, so int(r) stays within range.
            const float r = v + CubicModel::FloatOfBits(0x3F000002);
            buffers.Expect(g, i, e, !(r > 0.0f) ? 0 : (r >= float(high) ? high : int(r)));
        }
    });
    buffers.Check(g, "slot " + std::to_string(slot) + " left " + std::to_string(leftMargin) + " top " +
                         std::to_string(topMargin) + (oneRowStep ? " one-row step" : ""));
}

} // namespace

TEST(KernelSlotsClamped, EverySlotMatchesTheModel)
{
    StartSlotDigest();
    RowRandom random(0x4954);
    for (const SlotLayout layout : kSlotLayouts) {
        for (const int margin : {0, 1, 2, 5}) {
            for (const bool oneRowStep : {false, true}) {
                for (int n = 0; n < 4; ++n) {
                    const int top = int(random.Below(4));
                    // A draw of 3 becomes a top margin of 5 for 8-bit and float, while 16-bit
                    // keeps 3, so margins beyond the two rows the taps can use are covered with
                    // different values.
                    ExpectClampedSlotMatchesModel<std::uint8_t>(random, layout, margin, top == 3 ? 5 : top, oneRowStep);
                    ExpectClampedSlotMatchesModel<std::uint16_t>(random, layout, margin, top, oneRowStep);
                    ExpectClampedSlotMatchesModel<float>(random, layout, margin, top == 3 ? 5 : top, oneRowStep);
                }
            }
        }
    }
    // The constant belongs to this seed and this order of draws. Adding a layout, margin or
    // element type shifts the later cases and calls for a new constant.
    EXPECT_EQ(0x11716512465c7f18ull, SlotDigest()) << std::hex << SlotDigest();
}

// W = 5 with left margin 0: pixels 0 .. 4 are cases 1, 2, 5, 7 and 8, the outside weights folded
// onto the edge pixels, nothing to the inside kernel; with margin 2 the column on pixel 0 is
// inside.
TEST(KernelSlotsClamped, FoldedWeightsGoToTheEdgePixels)
{
    // Pixels 0 to 4 are 1, 10, 100, 1000 and 10000, after two zeros standing to the left, so the
    // decimal digits of a result show which weight met which pixel.
    const float row[7] = {0, 0, 1, 10, 100, 1000, 10000};
    const std::int32_t offsets[5] = {0, 1, 2, 3, 4};
    float weights[30];
    for (int j = 0; j < 5; ++j) {
        for (int k = 0; k < 6; ++k) {
            weights[6 * j + k] = float(k + 1);
        }
    }
    alignas(16) float work[8] = {};
    InterpolateRowLanczosClampedF32Ch1(row + 2, offsets, weights, work, 5, 0, 5);
    // Column 0 is (1 + 2 + 3) x 1 + 4 x 10 + 5 x 100 + 6 x 1000 = 6546. Column 4 is (3 + 4 + 5 +
    // 6) x 10000 + 1 x 100 + 2 x 1000 = 182100.
    EXPECT_EQ((std::vector<float>{6546, 65433, 114321, 153210, 182100}), std::vector<float>(work, work + 5));
    // Margin 1: pixel 0 folds w0 + w1 onto pixel -1 (0 here); pixel 1 is inside.
    InterpolateRowLanczosClampedF32Ch1(row + 2, offsets, weights, work, 2, 1, 5);
    // Pixel -1 is 0, so the folded 1 + 2 vanishes and 3 x 1 + 4 x 10 + 5 x 100 + 6 x 1000 remains.
    EXPECT_EQ(6543.0f, work[0]);
    EXPECT_EQ(65432.0f, work[1]);
    // Width 0 writes nothing.
    work[0] = -1;
    InterpolateRowLanczosClampedF32Ch1(row + 2, offsets, weights, work, 0, 0, 5);
    EXPECT_EQ(-1, work[0]);
}

namespace {

// The clamped ring with recording kernels: each filter call's source row, each copy as "copy".
struct ClampedLog {
    std::vector<std::vector<std::string>> calls; // the priming, then one entry per destination row
    std::vector<std::vector<int>> windows;       // rows held at each blend, top to bottom
};

// Runs the ring with int cells in place of pixel rows, each holding the number of the source row
// it was filled from. A negative step gives negative offsets, from which the ring has to recover
// the same row numbers.
ClampedLog RecordClamped(std::int32_t step, const std::vector<int>& rows, std::int32_t topMargin,
                         std::int32_t sourceHeight, bool oneRowStep)
{
    // -99 is no row number used here, so a cell blended before it was filled shows up in the
    // window.
    int contents[6] = {-99, -99, -99, -99, -99, -99};
    int* ring[6] = {&contents[0], &contents[1], &contents[2], &contents[3], &contents[4], &contents[5]};
    std::vector<std::int32_t> offsets;
    for (const int y : rows) {
        offsets.push_back(y * step);
    }
    ClampedLog log;
    log.calls.resize(rows.size() + 1);
    std::size_t current = 0;
    RunClampedRowRing(
        step, std::int32_t(rows.size()), offsets.data(), topMargin, sourceHeight, oneRowStep, ring,
        [&](std::int64_t row, int* out) {
            *out = int(row);
            log.calls[current].push_back(std::to_string(row));
        },
        [&](const int* from, int* to) {
            *to = *from;
            log.calls[current].push_back("copy");
        },
        [&](std::int32_t i, int* const* window) {
            // The cells are read at the moment of the blend, because later rows reuse them.
            std::vector<int> held;
            for (int k = 0; k < 6; ++k) {
                held.push_back(*window[k]);
            }
            log.windows.push_back(held);
            // What follows blend i is work for row i + 1, so it goes to the next entry; the entry
            // after the last blend stays spare.
            current = std::size_t(i) + 1;
        });
    // Calls before the first blend were the priming's and row 0's: the priming makes five.
    auto& first = log.calls[0];
    // Row 0's calls are copied out before the resize drops them. The insertion below then shifts
    // the later rows by one, and the spare last entry is removed.
    const std::vector<std::string> rowZero(first.begin() + 5, first.end());
    first.resize(5);
    log.calls.insert(log.calls.begin() + 1, rowZero);
    log.calls.pop_back();
    return log;
}

using Calls = std::vector<std::string>;

} // namespace

TEST(KernelSlotsClamped, RingFiltersAndCopiesWhereTheWindowLeavesTheSource)
{
    for (const std::int32_t step : {40, -40}) {
        // Flag clear, rows 12 then 17 with H = 20: 19, 19, 18, 17, 16 filtered, 15 kept.
        const ClampedLog jump = RecordClamped(step, {12, 17}, 2, 20, false);
        // Row 17 needs rows 15 to 20, and 20 clamps to 19. Filling goes from the bottom up and
        // stops at 15, which row 12 already held; with the flag clear the repeated 19 is filtered
        // again, not copied.
        EXPECT_EQ((Calls{"19", "19", "18", "17", "16"}), jump.calls[2]) << step;
        EXPECT_EQ((std::vector<int>{15, 16, 17, 18, 19, 19}), jump.windows[1]);
        // Rows 10 then 12: 15 first, then 14; 10 .. 13 stay.
        const ClampedLog two = RecordClamped(step, {10, 12}, 2, 40, false);
        EXPECT_EQ((Calls{"15", "14"}), two.calls[2]);

        // Flag set, H = 8, rows 0 .. 7: 3 .. 7 filtered as they enter, then copies of row 7.
        const ClampedLog steps = RecordClamped(step, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 8, true);
        EXPECT_EQ((Calls{"0", "1", "2", "copy", "copy"}), steps.calls[0]);
        // From row 5 on the lowest tap is past row 7, so the ring copies the row it has instead of
        // filtering it again.
        const Calls expected[8] = {{"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"copy"}, {"copy"}, {"copy"}};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(expected[i], steps.calls[std::size_t(i) + 1]) << "row " << i;
            std::vector<int> window;
            for (int k = -2; k <= 3; ++k) {
                window.push_back(std::max(0, std::min(i + k, 7)));
            }
            EXPECT_EQ(window, steps.windows[std::size_t(i)]) << "row " << i;
        }

        // A source of one row: filtered once; row 0 then adds a copy (flag set) or filters row 0
        // again (flag clear); repeated rows cost nothing.
        const ClampedLog single = RecordClamped(step, {0, 0, 0}, 0, 1, true);
        EXPECT_EQ((Calls{"0", "copy", "copy", "copy", "copy"}), single.calls[0]);
        EXPECT_EQ((Calls{"copy"}), single.calls[1]);
        EXPECT_TRUE(single.calls[2].empty() && single.calls[3].empty());
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0}), single.windows[2]);
        const ClampedLog refiltered = RecordClamped(step, {0, 0}, 0, 1, false);
        EXPECT_EQ((Calls{"0"}), refiltered.calls[1]);

        // Two rows, margin 0: taps 0, 0, 0, 1, 1, 1; margin 1: -1, -1, 0, 1, 2, 3; margin 2 and
        // more: -2, -1, 0, 1, 2, 3.
        EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 1}), RecordClamped(step, {0}, 0, 2, false).windows[0]);
        const ClampedLog one = RecordClamped(step, {0}, 1, 9, false);
        // Rows 0 to 2 are primed before the ones above. Row -1 is readable with margin 1, and tap
        // -2 clamps to it, hence the copy.
        EXPECT_EQ((Calls{"0", "1", "2", "-1", "copy"}), one.calls[0]);
        EXPECT_EQ((std::vector<int>{-1, -1, 0, 1, 2, 3}), one.windows[0]);
        EXPECT_EQ((std::vector<int>{-2, -1, 0, 1, 2, 3}), RecordClamped(step, {0}, 5, 9, true).windows[0]);
    }
}

TEST(KernelSlotsClamped, CopyInt32Statuses)
{
    std::uint8_t from[100];
    std::uint8_t to[100];
    for (int b = 0; b < 100; ++b) {
        from[b] = std::uint8_t(b);
        to[b] = 0xEE;
    }
    // The null check comes before the size check: a null source with count 0 reports the pointer,
    // not the size.
    EXPECT_EQ(kStatusNullPointer, CopyInt32(nullptr, to, 0));
    EXPECT_EQ(kStatusNullPointer, CopyInt32(from, nullptr, 4));
    EXPECT_EQ(kStatusBadSize, CopyInt32(from, to, -1));
    EXPECT_EQ(kStatusBadSize, CopyInt32(from, to, 0));
    EXPECT_EQ(0xEE, to[0]);
    // The count is in 32-bit values, so 24 copies 96 bytes and the last four keep their 0xEE fill.
    EXPECT_EQ(kStatusOk, CopyInt32(from, to, 24));
    for (int b = 0; b < 100; ++b) {
        EXPECT_EQ(b < 96 ? b : 0xEE, to[b]) << b;
    }
}

} // namespace QuillmarkTest

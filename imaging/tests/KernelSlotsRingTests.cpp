#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeRowRing.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// One filter call of a ring: the source row offset and the work row (0 .. Rows - 1) it went to.
struct RingCall {
    std::int64_t offset;
    int workRow;
    bool operator==(const RingCall& other) const
    {
        return offset == other.offset && workRow == other.workRow;
    }
};

struct RingLog {
    std::vector<std::vector<RingCall>> calls; // per destination row; the preload before row 0
    std::vector<std::vector<int>> windows;    // per destination row, the work rows top to bottom
};

template <int Rows, int Above>
RingLog RecordRing(std::int32_t step, const std::vector<std::int32_t>& offsets)
{
    int names[Rows];
    int* ring[Rows];
    for (int k = 0; k < Rows; ++k) {
        names[k] = k;
        ring[k] = &names[k];
    }
    RingLog log;
    log.calls.resize(offsets.size() + 1);
    std::size_t current = 0;
    RunRowRing<Rows, Above>(
        step, std::int32_t(offsets.size()), offsets.data(), ring,
        [&](std::int64_t offset, int* row) {
            log.calls[current].push_back({offset, *row});
        },
        [&](std::int32_t i, int* const* window) {
            std::vector<int> order;
            for (int k = 0; k < Rows; ++k) {
                order.push_back(*window[k]);
            }
            log.windows.push_back(order);
            current = std::size_t(i) + 2;
        });
    // Calls before the first blend belong to the preload (index 0) or to row 0 (index 1): the
    // preload makes Rows - 1 of them.
    auto& first = log.calls[0];
    log.calls[1].assign(first.begin() + (Rows - 1), first.end());
    first.resize(Rows - 1);
    return log;
}

} // namespace

// An advance of k source rows filters min(k, Rows) rows, farthest first, each into the work row
// then at the top of the window, the rows between moving up one place; a repeated row filters
// nothing. So the linear ring exchanges its rows and fills the lower, then the upper one; the
// four- and six-row rings move their work rows as the slots' drivers do step by step.
TEST(KernelSlotRings, NewRowsGoIntoTheOldestWorkRowsFarthestFirst)
{
    // Four rows, step 10: preload 40, 50, 60 into work rows 1-3; 50 adds 70 into work row 0; 70
    // advances by two: 90 into work row 1 (top after one move), then 80 into work row 2.
    const RingLog cubic = RecordRing<4, 1>(10, {50, 70, 70});
    EXPECT_EQ((std::vector<RingCall>{{40, 1}, {50, 2}, {60, 3}}), cubic.calls[0]);
    EXPECT_EQ((std::vector<RingCall>{{70, 0}}), cubic.calls[1]);
    EXPECT_EQ((std::vector<RingCall>{{90, 1}, {80, 2}}), cubic.calls[2]);
    EXPECT_TRUE(cubic.calls[3].empty());
    EXPECT_EQ((std::vector<int>{3, 0, 2, 1}), cubic.windows[1]);
    EXPECT_EQ(cubic.windows[1], cubic.windows[2]);

    // Two rows: a jump exchanges the rows, the lower takes v + s, the upper v.
    const RingLog linear = RecordRing<2, 0>(-7, {-14, -35});
    EXPECT_EQ((std::vector<RingCall>{{-14, 1}}), linear.calls[0]);
    EXPECT_EQ((std::vector<RingCall>{{-21, 0}}), linear.calls[1]);
    EXPECT_EQ((std::vector<RingCall>{{-42, 1}, {-35, 0}}), linear.calls[2]);
    EXPECT_EQ((std::vector<int>{0, 1}), linear.windows[1]);

    // Six rows, an advance of six and more refills every row, v + 3s first into the top work row.
    const RingLog lanczos = RecordRing<6, 2>(1, {10, 17});
    EXPECT_EQ((std::vector<RingCall>{{20, 1}, {19, 2}, {18, 3}, {17, 4}, {16, 5}, {15, 0}}), lanczos.calls[2]);
    EXPECT_EQ((std::vector<int>{0, 5, 4, 3, 2, 1}), lanczos.windows[1]);
}

// Advances of 0 to 7 rows filter 0 .. 6, 6 rows in six-row rings and 0 .. 4, 4, 4, 4 in four-row
// ones, for either sign of the step, and every row then holds its window.
TEST(KernelSlotRings, AdvancesFilterAtMostTheWholeWindow)
{
    const int six[8] = {0, 1, 2, 3, 4, 5, 6, 6};
    const int four[8] = {0, 1, 2, 3, 4, 4, 4, 4};
    for (const std::int32_t step : {5, -5}) {
        for (int advance = 0; advance <= 7; ++advance) {
            const std::vector<std::int32_t> offsets = {20 * step, (20 + advance) * step};
            EXPECT_EQ(std::size_t(six[advance]), (RecordRing<6, 2>(step, offsets).calls[2].size()))
                << "advance " << advance << ", step " << step;
            EXPECT_EQ(std::size_t(four[advance]), (RecordRing<4, 1>(step, offsets).calls[2].size()))
                << "advance " << advance << ", step " << step;
        }
    }
}

} // namespace QuillmarkTest

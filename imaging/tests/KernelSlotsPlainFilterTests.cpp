#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/tests/PlainFilterCalls.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
using namespace PlainFilterCalls;

namespace {

template <class Element>
void ExpectFamilyMatchesModel(Family family, std::uint64_t seed, int calls)
{
    RowRandom random(seed);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < calls; ++n) {
            RandomCall<Element>(random, family, layout).Check(random);
        }
    }
}

template <class Element>
void ExpectFamilyAtRound(RowRandom& random, Family family, std::size_t round)
{
    for (const SlotLayout layout : kSlotLayouts) {
        RandomCall<Element>(random, family, layout).Check(random, round);
    }
}

} // namespace

// Every plain driver on random geometries (both row orders, rows advancing by 0 to 7, all four
// layouts; for the clamped set every margin, narrow sources and both step settings) against the
// model, bit for bit, with nothing written outside the destination's elements and the work rows.
TEST(KernelSlotsPlain, CubicFamilyDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Cubic, 0x4301, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Cubic, 0x4302, 10);
    ExpectFamilyMatchesModel<float>(Family::Cubic, 0x4303, 10);
    ExpectFamilyMatchesModel<std::int16_t>(Family::Cubic, 0x4304, 10);
    EXPECT_EQ(0x4a0d46c6ddd37338ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, NewtonDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Newton, 0x3601, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Newton, 0x3602, 10);
    ExpectFamilyMatchesModel<float>(Family::Newton, 0x3603, 10);
    EXPECT_EQ(0xd3115314a7d00837ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, LanczosDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Lanczos, 0x5901, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Lanczos, 0x5902, 10);
    ExpectFamilyMatchesModel<float>(Family::Lanczos, 0x5903, 10);
    ExpectFamilyMatchesModel<std::int16_t>(Family::Lanczos, 0x5904, 10);
    EXPECT_EQ(0x193cbceffffba053ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, ClampedDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Clamped, 0x5201, 24);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Clamped, 0x5202, 24);
    ExpectFamilyMatchesModel<float>(Family::Clamped, 0x5203, 24);
    EXPECT_EQ(0x85ec1e24727fa779ull, SlotDigest()) << std::hex << SlotDigest();
}

// Every plain driver with its source, destination, work rows and tables each right before an
// inaccessible page, over 16 rounds at every element offset from a 16-byte boundary: the model's
// result, and nothing read or written outside any of them.
TEST(KernelSlotsPlain, DriversKeepToTheirBuffersAtEveryOffset)
{
    RowRandom random(0x2616);
    for (std::size_t round = 0; round < 16; ++round) {
        for (const Family family : {Family::Cubic, Family::Newton, Family::Lanczos, Family::Clamped}) {
            ExpectFamilyAtRound<std::uint8_t>(random, family, round);
            ExpectFamilyAtRound<std::uint16_t>(random, family, round);
            ExpectFamilyAtRound<float>(random, family, round);
            if (family != Family::Newton && family != Family::Clamped) {
                ExpectFamilyAtRound<std::int16_t>(random, family, round);
            }
        }
    }
}

} // namespace QuillmarkTest

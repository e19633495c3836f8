#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/RowFills.h"
#include "imaging/tests/RowFillsModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The sweep's lengths and those around one and two blocks and two blocks and a vector of both
// block sizes, 48 and 64.
std::vector<int> FillLengths()
{
    std::vector<int> lengths = SweepLengths();
    lengths.insert(lengths.end(), {111, 112, 113, 144, 145});
    return lengths;
}

// Byte lengths of every value, whole multiples of the width or not (those are filled by phase from
// the start), with ordinary and non-temporal block stores as variants. Arguments: the range, the
// pattern run of exactly the bytes the routine may read.
template <class T>
RowRoutine Fill(std::string name, void (*routine)(const T*, T*, std::int32_t, std::int32_t), std::size_t width,
                std::size_t runBytes)
{
    const RowArgument run = Fixed(runBytes, [width](std::uint8_t* data, std::size_t size, int, RowRandom& random) {
        random.Fill(data, width);
        for (std::size_t b = width; b < size; ++b) {
            data[b] = data[b - width];
        }
    });
    std::vector<RowCall> variants;
    for (std::int32_t nonTemporal : {0, 1}) {
        variants.push_back([routine, nonTemporal](std::uint8_t* const* a, int n) {
            routine(As<const T>(a[1]), As<T>(a[0]), n, nonTemporal);
        });
    }
    return {std::move(name), {Elements(1), run}, variants,
            [width](std::uint8_t* const* a, int n) { FillModel::Fill(a[1], a[0], n, width); }, FillLengths()};
}

} // namespace

std::vector<RowRoutine> FillRoutines()
{
    return {
        Fill("SetRowU8Ch1", &SetRowU8Ch1, 1, 16),   Fill("SetRowU16Ch1", &SetRowU16Ch1, 2, 31),
        Fill("SetRowU8Ch3", &SetRowU8Ch3, 3, 63),   Fill("SetRowU8Ch4", &SetRowU8Ch4, 4, 31),
        Fill("SetRowU16Ch3", &SetRowU16Ch3, 6, 63), Fill("SetRowU16Ch4", &SetRowU16Ch4, 8, 31),
        Fill("SetRowU32Ch3", &SetRowU32Ch3, 12, 63), Fill("SetRowU32Ch4", &SetRowU32Ch4, 16, 31),
    };
}

TEST(RowFills, EveryByteTakesItsPhaseOfTheValueAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(FillRoutines());
}

// Pattern runs of exactly the size each routine may read, and the ranges, end at an inaccessible
// page.
TEST(RowFills, NothingIsReadPastThePatternRunOrWrittenPastTheRange)
{
    ExpectEveryRoutineStaysInsideItsArguments(FillRoutines());
}

TEST(RowFills, ALengthOfOneValueWritesExactlyThatValue)
{
    const std::uint32_t run[8] = {0x11111111, 0x22222222, 0x33333333, 0x11111111,
                                  0x22222222, 0x33333333, 0x11111111, 0x22222222};
    std::uint32_t row[5] = {9, 9, 9, 9, 9};
    SetRowU32Ch3(run, row + 1, 12, 1);
    const std::uint32_t expected[5] = {9, 0x11111111, 0x22222222, 0x33333333, 9};
    EXPECT_TRUE(std::equal(row, row + 5, expected));
    SetRowU32Ch3(run, row, 0, 0);
    SetRowU32Ch3(run, row, -12, 0);
    EXPECT_TRUE(std::equal(row, row + 5, expected));
}

} // namespace QuillmarkTest

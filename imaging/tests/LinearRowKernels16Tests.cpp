/*
 * Tests 16-bit linear interpolation in two passes: horizontal kernels turn a source row into a
 * work row, and blends mix two work rows into a destination row. Weights are Q14, so 16384 stands
 * for one. Wrapper templates pair a kernel with its reference formula in a RowRoutine that also
 * describes the buffers and how to fill them. The shared harness runs that list twice, once for
 * results and once for accesses outside the buffers. The remaining tests pin values worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/LinearRowKernels16.h"
#include "imaging/tests/LinearRowKernels16Model.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Q14 fractions: the ends, the half, anything.
std::int32_t Fraction(RowRandom& random)
{
    // The array is built in full on each call, so two numbers are drawn whichever entry is picked.
    // Listing the ends separately makes them frequent; a plain draw from 0 to 16384 would hardly
    // ever hit them.
    const std::int32_t picks[] = {0, 16384, 8192, static_cast<std::int32_t>(random.Below(16385))};
    return picks[random.Below(4)];
}

// Writes pairs of 16-bit weights, left pixel first, that sum to exactly 16384: a fraction of 4096
// gives 12288 and 4096. No weight exceeds 16384, so the same bits read alike as signed or unsigned
// and one filler serves both element types.
void FillWeights(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::int32_t f = Fraction(random);
        Write(data + i, 0, static_cast<std::uint16_t>(16384 - f));
        Write(data + i, 1, static_cast<std::uint16_t>(f));
    }
}

void FillRowWeight(std::uint8_t* data, std::size_t, int, RowRandom& random)
{
    Write(data, 0, Fraction(random));
}

// Column offsets to left pixels chosen from the source row's pixels that have a right neighbour:
// the source row holds length + 3 pixels of `stride` elements.
RowArgument Offsets(std::int32_t stride)
{
    // Below(length + 2) yields 0 to length + 1, so the right neighbour is at most pixel length +
    // 2, the last in the row. With stride 4 and length 5 the offsets are multiples of 4 up to 24,
    // and the furthest neighbour starts at element 28 of 32. Offsets count elements, not pixels.
    RowArgument offsets = Elements(4, 1, 0, [stride](std::uint8_t* data, std::size_t size, int length, RowRandom& random) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            Write(data + i, 0, stride * static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(length) + 2)));
        }
    });
    offsets.alignment = 4;
    return offsets;
}

// Arguments: the source row, the work row, the offsets, the weights.
template <class T>
RowRoutine Horizontal(std::string name, std::int32_t stride, std::size_t channels,
                      std::function<void(const T*, std::int32_t, const std::int32_t*, const T*, T*)> routine)
{
    // One element further for one channel, one pixel further otherwise.
    const std::ptrdiff_t neighbour = channels == 1 ? 1 : stride;
    return {std::move(name),
            {Elements(sizeof(T), static_cast<std::size_t>(stride), 3 * static_cast<std::size_t>(stride)),
             Elements(sizeof(T), channels), Offsets(stride), Elements(4, 1, 0, FillWeights)},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<const T>(a[0]), n, As<const std::int32_t>(a[2]), As<const T>(a[3]), As<T>(a[1]));
            }},
            [neighbour, channels](std::uint8_t* const* a, int n) {
                LinearModel::Interpolate<T>(a[0], n, a[2], a[3], a[1], neighbour, static_cast<std::ptrdiff_t>(channels));
            },
            {}};
}

// Arguments: the destination, the upper and the lower work row, the row weight. Three-of-four
// blends read one value past the last pixel's three.
template <class T>
RowRoutine Blend(std::string name, bool threeOfFour, void (*routine)(T*, std::int32_t, std::int32_t, const T*, const T*))
{
    // For 5 pixels a three-of-four blend gets work rows of 3 * 5 + 1 = 16 elements and a
    // destination of 20. Without the extra element the kernel's last read would fall outside the
    // buffer.
    const RowArgument work = threeOfFour ? Elements(sizeof(T), 3, 1) : Elements(sizeof(T));
    return {std::move(name),
            {Elements(sizeof(T), threeOfFour ? 4 : 1), work, work, Fixed(4, FillRowWeight)},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<T>(a[0]), n, Read<std::int32_t>(a[3]), As<const T>(a[1]), As<const T>(a[2]));
            }},
            [threeOfFour](std::uint8_t* const* a, int n) {
                LinearModel::Blend<T>(a[0], n, Read<std::int32_t>(a[3]), a[1], a[2], threeOfFour);
            },
            {}};
}

// Runs the three-channel kernel for one destination pixel at offset 0, so the source needs at
// least stride + 3 elements. Returning a vector lets a single EXPECT_EQ compare and print the
// three channels together.
std::vector<std::int64_t> InterpolateOne(std::int32_t stride, std::vector<std::int16_t> source, std::int16_t f)
{
    const std::int32_t offset = 0;
    const std::int16_t weights[2] = {static_cast<std::int16_t>(16384 - f), f};
    std::int16_t work[3] = {};
    InterpolateRowLinearS16Ch3(source.data(), 1, stride, &offset, weights, work);
    return {work[0], work[1], work[2]};
}

// One destination column between two source elements a and b at fraction f.
template <class T>
int InterpolateTwo(void (*routine)(const T*, std::int32_t, const std::int32_t*, const T*, T*), int a, int b,
                   std::int32_t f)
{
    const T source[2] = {static_cast<T>(a), static_cast<T>(b)};
    const std::int32_t offset = 0;
    // f has to stay within 0 to 16384; beyond that one of the weights turns negative, which an
    // unsigned T cannot hold.
    const T weights[2] = {static_cast<T>(16384 - f), static_cast<T>(f)};
    T value = 0;
    routine(source, 1, &offset, weights, &value);
    return value;
}

} // namespace

std::vector<RowRoutine> LinearKernel16Routines()
{
    // The three-channel kernel takes its stride as a parameter, so lambdas bind it to 3 and to 4
    // to cover both pixel layouts. A kernel added to this list is picked up by both harness tests
    // below.
    return {
        Horizontal<std::uint16_t>("InterpolateRowLinearU16Ch1", 1, 1, &InterpolateRowLinearU16Ch1),
        Horizontal<std::int16_t>("InterpolateRowLinearS16Ch1", 1, 1, &InterpolateRowLinearS16Ch1),
        Horizontal<std::uint16_t>("InterpolateRowLinearU16Ch4", 4, 4, &InterpolateRowLinearU16Ch4),
        Horizontal<std::int16_t>("InterpolateRowLinearS16Ch4", 4, 4, &InterpolateRowLinearS16Ch4),
        Horizontal<std::int16_t>("InterpolateRowLinearS16Ch3 of 3-element pixels", 3, 3,
                                 [](const std::int16_t* s, std::int32_t n, const std::int32_t* o, const std::int16_t* w,
                                    std::int16_t* out) { InterpolateRowLinearS16Ch3(s, n, 3, o, w, out); }),
        Horizontal<std::int16_t>("InterpolateRowLinearS16Ch3 of 4-element pixels", 4, 3,
                                 [](const std::int16_t* s, std::int32_t n, const std::int32_t* o, const std::int16_t* w,
                                    std::int16_t* out) { InterpolateRowLinearS16Ch3(s, n, 4, o, w, out); }),
        Blend<std::uint16_t>("BlendRowsLinearU16", false, &BlendRowsLinearU16),
        Blend<std::int16_t>("BlendRowsLinearS16", false, &BlendRowsLinearS16),
        Blend<std::uint16_t>("BlendRowsLinearU16Ch3Of4", true, &BlendRowsLinearU16Ch3Of4),
        Blend<std::int16_t>("BlendRowsLinearS16Ch3Of4", true, &BlendRowsLinearS16Ch3Of4),
    };
}

TEST(LinearRowKernels16, EveryKernelMatchesTheFormulaAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(LinearKernel16Routines());
}

// Source rows, work rows (three-of-four blends: their one extra value included) and tables end at
// an inaccessible page.
TEST(LinearRowKernels16, NothingIsReadOrWrittenPastTheRows)
{
    ExpectEveryRoutineStaysInsideItsArguments(LinearKernel16Routines());
}

TEST(LinearRowKernels16, WeightsAndRounding)
{
    const auto u16 = [](int a, int b, std::int32_t f) { return InterpolateTwo<std::uint16_t>(&InterpolateRowLinearU16Ch1, a, b, f); };
    const auto s16 = [](int a, int b, std::int32_t f) { return InterpolateTwo<std::int16_t>(&InterpolateRowLinearS16Ch1, a, b, f); };
    EXPECT_EQ(1234, u16(1234, 60000, 0));
    EXPECT_EQ(60000, u16(1234, 60000, 16384));
    // Halves round up, not away from zero: (1 + 2) * 8192 + 8192 = 32768, and shifted right by 14
    // that is 2. In the same way -2.5 becomes -2 and -0.5 becomes 0.
    EXPECT_EQ(2, u16(1, 2, 8192));
    EXPECT_EQ(-2, s16(-3, -2, 8192));
    EXPECT_EQ(0, s16(-1, 0, 8192));
    // The two weights sum to 16384, so equal neighbours must come back unchanged at any fraction.
    // Using the limits of each type would expose an intermediate overflow or a weight pair that
    // loses a unit.
    for (std::int32_t f : {0, 1, 8191, 8192, 12345, 16383, 16384}) {
        EXPECT_EQ(65535, u16(65535, 65535, f)) << f;
        EXPECT_EQ(-32768, s16(-32768, -32768, f)) << f;
        EXPECT_EQ(32767, s16(32767, 32767, f)) << f;
    }
    // Rows: w = 0 gives the upper row, 16384 the lower one.
    const std::int16_t upper[8] = {-5, 7, 32767, -32768, 0, 1, 2, 3};
    const std::int16_t lower[8] = {9, -9, 0, 0, 100, 200, 300, 400};
    std::int16_t out[8];
    BlendRowsLinearS16(out, 8, 0, upper, lower);
    EXPECT_TRUE(std::equal(out, out + 8, upper));
    BlendRowsLinearS16(out, 8, 16384, upper, lower);
    EXPECT_TRUE(std::equal(out, out + 8, lower));
}

// Upper source pixels 0 and 1, lower 0 and 0, halfway both ways: the upper work value rounds
// 0.5 up to 1 and the blend 0.5 up again, where the exact bilinear value is 0.25.
TEST(LinearRowKernels16, EachPassRoundsOnItsOwn)
{
    const std::uint16_t upperSource[2] = {0, 1};
    const std::uint16_t lowerSource[2] = {0, 0};
    const std::int32_t offset = 0;
    const std::uint16_t weights[2] = {8192, 8192};
    alignas(16) std::uint16_t upperWork[8] = {};
    alignas(16) std::uint16_t lowerWork[8] = {};
    InterpolateRowLinearU16Ch1(upperSource, 1, &offset, weights, upperWork);
    InterpolateRowLinearU16Ch1(lowerSource, 1, &offset, weights, lowerWork);
    EXPECT_EQ(1, upperWork[0]);
    std::uint16_t value = 0;
    BlendRowsLinearU16(&value, 1, 8192, upperWork, lowerWork);
    EXPECT_EQ(1, value);
}

TEST(LinearRowKernels16, TheFourthElementOfASourcePixelTakesNoPart)
{
    // The two rows differ only at indices 3 and 7. Fractions 0 and 16384 weigh one pixel alone,
    // the others mix both, so a leak from either fourth element can show.
    const std::vector<std::int16_t> a = {100, -200, 300, 32767, -400, 500, -600, -32768};
    const std::vector<std::int16_t> b = {100, -200, 300, -1, -400, 500, -600, 0};
    for (std::int16_t f : {0, 5000, 8192, 16384}) {
        EXPECT_EQ(InterpolateOne(4, a, f), InterpolateOne(4, b, f)) << f;
    }
    // A count of 0 writes nothing.
    std::int16_t work[3] = {7, 7, 7};
    const std::int32_t offset = 0;
    const std::int16_t weights[2] = {16384, 0};
    InterpolateRowLinearS16Ch3(a.data(), 0, 4, &offset, weights, work);
    // One check after both calls is enough, since a 7 overwritten by the first would not be put
    // back by the second.
    BlendRowsLinearS16Ch3Of4(work, 0, 0, a.data(), a.data());
    EXPECT_EQ(7, work[0]);
}

} // namespace QuillmarkTest

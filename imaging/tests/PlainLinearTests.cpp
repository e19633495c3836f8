#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeInteriorLinearPlain.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/KernelSlotHarness.h"
#include "imaging/tests/PlainKernelHarness.h"
#include "imaging/tests/PlainLinearModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
using PlainLinearModel::Family;

namespace {

// 2^-18: how far a single-precision vector kernel may stray from the double-precision model,
// relative to the sums of the weights' magnitudes times the largest tap.
constexpr double kVectorTolerance = 1.0 / 262144.0;

// The fractions a caller passes: mostly arbitrary, some exactly 0, 1 or a half.
float RandomFraction(RowRandom& random)
{
    switch (random.Below(8)) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return 0.5f;
    default:
        return float(random.Below(1000001)) / 1000000.0f;
    }
}

std::uint32_t RandomQ14(RowRandom& random)
{
    switch (random.Below(8)) {
    case 0:
        return 0;
    case 1:
        return 16384;
    case 2:
        return 8192;
    default:
        return random.Below(16385);
    }
}

template <class Element>
double AsDouble(const std::vector<Element>& values, std::ptrdiff_t index)
{
    return double(values[std::size_t(index)]);
}

// One linear slot on a random geometry: the plain table's kernel, every buffer at its element offset
// of the round before a guard page, writes the model's destination bit for bit; the vector table's
// kernel on the same inputs writes the same bytes where the arithmetic is exact (Q14 and 64-bit
// floats), elsewhere floats within the tolerance and 16-bit values one apart at most, and only
// where the model's value lies within the tolerance of a rounding threshold.
template <class Element, class Weight, class Work>
void ExpectLinearSlot(RowRandom& random, std::size_t round, std::size_t slot, Family family, SlotLayout layout)
{
    constexpr bool q14 = std::is_integral_v<Weight>;
    const bool oneChannel = layout.values == 1;
    const bool exact = q14 || family == Family::F64;
    const SlotGeometry g = RandomInteriorGeometry(random, layout, 0, 1);
    std::vector<Element> source(static_cast<std::size_t>(g.SourceElements()));
    FillRandom(random, source.data(), g.SourceElements());
    std::vector<Element> destination(static_cast<std::size_t>(g.DestinationStep() * g.height));
    random.Fill(reinterpret_cast<std::uint8_t*>(destination.data()), destination.size() * sizeof(Element));
    std::vector<Weight> rowWeights(std::size_t(g.height));
    std::vector<Weight> colWeights(std::size_t(g.width) * (q14 ? 2 : 1));
    for (Weight& w : rowWeights) {
        w = q14 ? Weight(RandomQ14(random)) : Weight(RandomFraction(random));
    }
    for (int j = 0; j < g.width; ++j) {
        if constexpr (q14) {
            const std::uint32_t f = RandomQ14(random);
            colWeights[2 * std::size_t(j)] = Weight(16384 - f);
            colWeights[2 * std::size_t(j) + 1] = Weight(f);
        } else {
            colWeights[std::size_t(j)] = Weight(RandomFraction(random));
        }
    }
    const std::size_t workValues = std::size_t(g.width) * std::size_t(g.values);
    const auto rowOffsets = g.RowOffsets();
    const auto colOffsets = g.ColumnOffsets();
    const std::int32_t stride = oneChannel ? 0 : g.pixelStride;
    const std::int32_t channels = oneChannel ? 0 : g.values;
    const std::string what = "slot " + std::to_string(slot) + "; " + g.Describe();

    std::vector<Element> plain;
    {
        PlacedBuffers buffers(round);
        std::vector<Work> work(workValues);
        random.Fill(reinterpret_cast<std::uint8_t*>(work.data()), work.size() * sizeof(Work));
        const Element* src = buffers.Place(source) + g.Origin();
        Element* dst = buffers.Place(destination);
        std::get<ResizeLinearKernel*>(PlainResizeKernelTable[slot])(
            src, dst, std::int32_t(g.Step()), std::int32_t(g.DestinationStep()), g.width, g.height,
            buffers.Place(rowOffsets), buffers.Place(colOffsets),
            buffers.Place(rowWeights), buffers.Place(colWeights),
            buffers.Place(work), buffers.Place(work), stride, channels);
        plain.assign(dst, dst + destination.size());
        EXPECT_TRUE(buffers.Intact()) << what;
    }
    // The vector kernels need aligned work rows, one spare value for the 16-bit three-of-four
    // blends, and aligned tables; the allocator's blocks start on 16-byte boundaries.
    std::vector<Element> vector = destination;
    {
        std::vector<Work> workP(workValues + 1);
        std::vector<Work> workQ(workValues + 1);
        std::get<ResizeLinearKernel*>(ResizeKernelTable[slot])(
            source.data() + g.Origin(), vector.data(), std::int32_t(g.Step()), std::int32_t(g.DestinationStep()),
            g.width, g.height, rowOffsets.data(), colOffsets.data(), rowWeights.data(), colWeights.data(),
            workP.data(), workQ.data(), stride, channels);
    }

    std::vector<Element> expected = destination;
    std::vector<bool> written(destination.size(), false);
    const Element* src = source.data() + g.Origin();
    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        const int y = g.rows[std::size_t(i)];
        const int x = g.columns[std::size_t(j)];
        const PlainLinearModel::Taps taps{double(SourceAt(g, src, y, x, c)), double(SourceAt(g, src, y, x + 1, c)),
                                          double(SourceAt(g, src, y + 1, x, c)),
                                          double(SourceAt(g, src, y + 1, x + 1, c))};
        std::int64_t w0 = 0;
        std::int64_t w1 = 0;
        std::int64_t w = 0;
        double f = 0;
        double rw = 0;
        if constexpr (q14) {
            // The 8-bit and U16 kernels read their weights as unsigned, the S16 ones as signed.
            using Read = std::conditional_t<std::is_signed_v<Element>, std::int16_t, std::uint16_t>;
            w0 = Read(colWeights[2 * std::size_t(j)]);
            w1 = Read(colWeights[2 * std::size_t(j) + 1]);
            w = Read(rowWeights[std::size_t(i)]);
        } else {
            f = double(colWeights[std::size_t(j)]);
            rw = double(rowWeights[std::size_t(i)]);
        }
        const std::ptrdiff_t index = i * g.DestinationStep() + e;
        const double model = PlainLinearModel::Element(family, taps, w0, w1, w, f, rw);
        expected[std::size_t(index)] = Element(model);
        written[std::size_t(index)] = true;
        if (exact) {
            return;
        }
        const double largest = std::max(std::max(std::fabs(taps.a0), std::fabs(taps.a1)),
                                        std::max(std::fabs(taps.b0), std::fabs(taps.b1)));
        const double rowSum = std::fabs(1 - rw) + std::fabs(rw);
        const double columnSum = std::fabs(1 - f) + std::fabs(f);
        const double bound = kVectorTolerance * rowSum * columnSum * largest;
        const double difference = std::fabs(AsDouble(vector, index) - model);
        if (family == Family::FloatU16 || family == Family::FloatS16) {
            const double x = PlainLinearModel::Unrounded(taps, f, rw);
            const auto rounded = family == Family::FloatU16 ? PlainLinearModel::RoundU16 : PlainLinearModel::RoundS16;
            const bool nearThreshold = rounded(x - bound) != rounded(x + bound);
            EXPECT_TRUE(difference == 0 || (difference == 1 && nearThreshold))
                << what << ": row " << i << " element " << e << " vector " << AsDouble(vector, index) << " model "
                << model << " (" << x << ")";
        } else {
            EXPECT_LE(difference, bound) << what << ": row " << i << " element " << e;
        }
    });
    EXPECT_EQ(0, std::memcmp(expected.data(), plain.data(), plain.size() * sizeof(Element))) << what;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        if (exact || !written[k]) {
            ASSERT_EQ(0, std::memcmp(&plain[k], &vector[k], sizeof(Element))) << what << ": element " << k;
        }
    }
    FoldIntoSlotDigest(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size() * sizeof(Element));
}

template <class Element, class Weight, class Work>
void ExpectFamily(RowRandom& random, std::size_t round, std::size_t interleavedSlot, std::size_t planeSlot,
                  Family family)
{
    for (const SlotLayout layout : kSlotLayouts) {
        ExpectLinearSlot<Element, Weight, Work>(random, round, layout.values == 1 ? planeSlot : interleavedSlot,
                                                family, layout);
    }
}

} // namespace

TEST(PlainLinear, EverySlotMatchesTheModelAndTheVectorTable)
{
    StartSlotDigest();
    RowRandom random(0x2611);
    for (std::size_t n = 0; n < 16; ++n) {
        ExpectFamily<std::uint8_t, std::int16_t, std::int16_t>(random, n, 15, 19, Family::U8);
        ExpectFamily<std::uint8_t, std::int16_t, std::int16_t>(random, n, 23, 27, Family::U8);
        ExpectFamily<std::uint16_t, std::uint16_t, std::uint16_t>(random, n, 16, 20, Family::WeightedU16);
        ExpectFamily<float, float, float>(random, n, 17, 21, Family::WeightedF32);
        ExpectFamily<std::int16_t, std::int16_t, std::int16_t>(random, n, 18, 22, Family::WeightedS16);
        ExpectFamily<std::uint16_t, float, float>(random, n, 24, 28, Family::FloatU16);
        ExpectFamily<float, float, float>(random, n, 25, 29, Family::F32);
        ExpectFamily<std::int16_t, float, float>(random, n, 26, 30, Family::FloatS16);
        ExpectFamily<double, double, double>(random, n, 32, 31, Family::F64);
    }
    EXPECT_EQ(0xb6dc62e451dcd49bull, SlotDigest()) << std::hex << SlotDigest();
}

namespace {

// The element a one-channel slot writes from a 2 x 2 source: upper row u0, u1, lower row l0, l1.
template <class Element, class Weight, class Work = Weight>
Element PlainElement(std::size_t slot, Element u0, Element u1, Element l0, Element l1, std::vector<Weight> colWeights,
                     Weight rowWeight)
{
    const Element src[4] = {u0, u1, l0, l1};
    const std::int32_t rowOffset = 0;
    const std::int32_t colOffset = 0;
    Work work[2] = {};
    Element out = 0;
    std::get<ResizeLinearKernel*>(PlainResizeKernelTable[slot])(src, &out, 2, 1, 1, 1, &rowOffset, &colOffset,
                                                                &rowWeight, colWeights.data(), &work[0], &work[1], 0,
                                                                0);
    return out;
}

// What the 16-bit blends through float store for the value x in the upper work row, at row weight 0.
std::int32_t BlendedU16(float x)
{
    const float lower = 0.0f;
    std::uint16_t out = 0;
    BlendRowsLinearFloatU16Plain(&out, 1, 0.0f, &x, &lower);
    return out;
}

std::int32_t BlendedS16(float x)
{
    const float lower = 0.0f;
    std::int16_t out = 0;
    BlendRowsLinearFloatS16Plain(&out, 1, 0.0f, &x, &lower);
    return out;
}

} // namespace

// The worked values of the plain linear kernels: Q14 work rows and blends at the ends of the
// range, halves in every family, the clamps, and NaN weights, which truncate to the lower bound.
TEST(PlainLinear, WorkedValues)
{
    for (const std::int16_t w1 : {0, 1, 8192, 16383, 16384}) {
        const std::uint8_t row[2] = {255, 255};
        const std::int32_t offset = 0;
        const std::int16_t weights[2] = {std::int16_t(16384 - w1), w1};
        std::int16_t work = 0;
        InterpolateRowLinearU8Ch1Plain(row, 1, &offset, weights, &work);
        EXPECT_EQ(16320, work) << w1;
        const std::int16_t full = 16320;
        std::uint8_t out = 0;
        BlendRowsLinearU8Plain(&out, 1, w1, &full, &full);
        EXPECT_EQ(255, out) << w1;
        const std::vector<std::int16_t> pair = {weights[0], weights[1]};
        EXPECT_EQ(255, (PlainElement<std::uint8_t, std::int16_t>(27, 255, 255, 255, 255, pair, w1)));
        EXPECT_EQ(0, (PlainElement<std::uint8_t, std::int16_t>(19, 0, 0, 0, 0, pair, w1)));
    }
    // Q14 halves go up for either sign.
    EXPECT_EQ(3, (PlainElement<std::uint16_t, std::uint16_t>(20, 2, 2, 3, 3, {16384, 0}, 8192)));
    EXPECT_EQ(-2, (PlainElement<std::int16_t, std::int16_t>(22, -3, -3, -2, -2, {16384, 0}, 8192)));
    EXPECT_EQ(3, (PlainElement<std::uint16_t, std::uint16_t>(20, 2, 3, 2, 3, {8192, 8192}, 0)));
    // Through float: halves up for U16, away from zero for S16.
    EXPECT_EQ(3, (PlainElement<std::uint16_t, float>(28, 2, 2, 3, 3, {0.0f}, 0.5f)));
    EXPECT_EQ(-3, (PlainElement<std::int16_t, float>(30, -3, -3, -2, -2, {0.0f}, 0.5f)));
    EXPECT_EQ(3, (PlainElement<std::uint16_t, float>(28, 2, 3, 0, 0, {0.5f}, 0.0f)));
    const struct {
        float x;
        std::int32_t u16;
        std::int32_t s16;
    } conversions[] = {
        {0.0f, 0, 0},           {-2.5f, 0, -3},         {-0.5f, 0, -1},         {-0.49999979f, 0, 0},
        {32766.5f, 32767, 32767}, {32767.6f, 32768, 32767}, {-32768.6f, 0, -32768}, {65535.6f, 65535, 32767},
        {2.4999998f, 2, 2},     {2.5f, 3, 3},           {-1.6f, 0, -2},         {1e10f, 0, -32768},
    };
    for (const auto& c : conversions) {
        EXPECT_EQ(c.u16, BlendedU16(c.x)) << c.x;
        EXPECT_EQ(c.s16, BlendedS16(c.x)) << c.x;
    }
    // NaN in a row or a column weight: the value truncates to -2147483648, the lower bound.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, (PlainElement<std::uint16_t, float>(28, 7, 8, 9, 10, {0.25f}, nan)));
    EXPECT_EQ(-32768, (PlainElement<std::int16_t, float>(30, 7, 8, 9, 10, {0.25f}, nan)));
    EXPECT_EQ(0, (PlainElement<std::uint16_t, float>(28, 7, 8, 9, 10, {nan}, 0.25f)));
    EXPECT_EQ(-32768, (PlainElement<std::int16_t, float>(30, 7, 8, 9, 10, {nan}, 0.25f)));
    // The weighted float blend gives either row exactly at the ends; the difference form does not
    // always give the lower one.
    EXPECT_EQ(0.1f, (PlainElement<float, float>(21, 0.1f, 0.1f, 1e30f, 1e30f, {0.0f}, 0.0f)));
    EXPECT_EQ(1e30f, (PlainElement<float, float>(21, 0.1f, 0.1f, 1e30f, 1e30f, {0.0f}, 1.0f)));
    EXPECT_EQ(0.0f, (PlainElement<float, float>(29, 1e16f, 1e16f, 1.0f, 1.0f, {0.0f}, 1.0f)));
}

} // namespace QuillmarkTest

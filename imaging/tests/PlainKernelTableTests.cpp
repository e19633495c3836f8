/*
 * Checks the plain resize kernel table in three ways: which kernel each slot holds, what the
 * nearest-neighbour slots copy, and how double results become destination elements. The nearest
 * test draws geometries and pixels from one seeded generator, runs the plain and the vector kernel
 * on equal inputs, and compares the plain output with the vector output and with a copy made here.
 * Each plain output is also folded into a running digest that is compared with a constant at the
 * end, so the order of draws and calls is part of the expected value.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeKernelEntries.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/ResizeNearest.h"
#include "imaging/ResizePlainRounding.h"
#include "imaging/tests/KernelSlotHarness.h"
#include "imaging/tests/PlainKernelHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Each test relies on the earlier ones having returned, so a bound is the last slot of its group:
// slot 33 fails the first two and is the first cubic slot, 49 to 54 are the clamped Lanczos slots,
// and what remains from 55 on is Lanczos.
bool HoldsGroupKernel(std::size_t slot, const ResizeKernel& kernel)
{
    if (slot <= 14) {
        return std::holds_alternative<ResizeNearestKernel*>(kernel);
    }
    if (slot <= 32) {
        return std::holds_alternative<ResizeLinearKernel*>(kernel);
    }
    if (slot <= 48) {
        return std::holds_alternative<ResizeCubicKernel*>(kernel);
    }
    if (slot <= 54) {
        return std::holds_alternative<ResizeClampedLanczosKernel*>(kernel);
    }
    return std::holds_alternative<ResizeLanczosKernel*>(kernel);
}

} // namespace

// Every slot holds a kernel of its group's argument list; slots 0-3 hold the vector table's very
// entries, the other nearest slots kernels of their own; a kernel that serves two slots is one
// entry; the 64-bit float slots hold the plain members of their families.
TEST(PlainKernelTable, EverySlotHoldsItsGroupsKernel)
{
    for (std::size_t slot = 0; slot < kResizeKernelSlots; ++slot) {
        const ResizeKernel& kernel = PlainResizeKernelTable[slot];
        EXPECT_TRUE(HoldsGroupKernel(slot, kernel)) << "slot " << slot << " holds alternative " << kernel.index();
        if (slot <= 3) {
            // Comparing two variants compares the alternative first and then the function pointer,
            // so equality here means the same function.
            EXPECT_EQ(ResizeKernelTable[slot], kernel) << "slot " << slot;
        } else {
            EXPECT_NE(ResizeKernelTable[slot], kernel) << "slot " << slot;
        }
    }
    // Nearest slots 1 and 3, 5 and 7, 9 and 11 are run below as unsigned and signed 16-bit; a copy
    // moves the same two bytes for both, so one entry can serve the pair.
    for (const auto& [first, second] : {std::pair{15, 23}, {19, 27}, {1, 3}, {5, 7}, {9, 11}}) {
        EXPECT_EQ(PlainResizeKernelTable[std::size_t(first)], PlainResizeKernelTable[std::size_t(second)])
            << first << " and " << second;
    }
    using namespace KernelEntries;
    // The kernel is a template argument of the entry, so the expected address names both the
    // adapter and the kernel behind it. Nearest has one kernel for each channel count, while the
    // filters below share one between three and four channels.
    EXPECT_EQ(ResizeKernel(&NearestPackedEntry<double, &ResizeNearestF64Ch1Plain>), PlainResizeKernelTable[12]);
    EXPECT_EQ(ResizeKernel(&NearestEntry<double, &ResizeNearestF64Ch3Plain>), PlainResizeKernelTable[13]);
    EXPECT_EQ(ResizeKernel(&NearestPackedEntry<double, &ResizeNearestF64Ch4Plain>), PlainResizeKernelTable[14]);
    EXPECT_EQ(ResizeKernel(&LinearPlaneEntry<double, double, double, &ResizeInteriorLinearF64Ch1Plain>),
              PlainResizeKernelTable[31]);
    EXPECT_EQ(ResizeKernel(&LinearEntry<double, double, double, &ResizeInteriorLinearF64Ch3Or4Plain>),
              PlainResizeKernelTable[32]);
    EXPECT_EQ(ResizeKernel(&CubicPlaneEntry<double, double, &ResizeInteriorCubicF64Ch1Plain>),
              PlainResizeKernelTable[47]);
    EXPECT_EQ(ResizeKernel(&CubicEntry<double, double, &ResizeInteriorCubicF64Ch3Or4Plain>),
              PlainResizeKernelTable[48]);
    EXPECT_EQ(ResizeKernel(&LanczosPlaneEntry<double, double, &ResizeInteriorLanczosF64Ch1Plain>),
              PlainResizeKernelTable[63]);
    EXPECT_EQ(ResizeKernel(&LanczosEntry<double, double, &ResizeInteriorLanczosF64Ch3Or4Plain>),
              PlainResizeKernelTable[64]);
}

namespace {

// Random values, with a quarter of the floats raw bit patterns (NaN payloads, infinities, -0,
// denormals), which a copy must keep.
template <class Element>
std::vector<Element> RandomValues(RowRandom& random, std::ptrdiff_t count)
{
    // Every element gets an ordinary random value first; the loop then overwrites some of the
    // floating-point ones. Integers skip the loop and draw nothing more from the generator.
    std::vector<Element> values(static_cast<std::size_t>(count));
    FillRandom(random, values.data(), count);
    if constexpr (std::is_floating_point_v<Element>) {
        for (Element& value : values) {
            if (random.Below(4) == 0) {
                // A draw has 64 bits for either type; a float takes only four of its bytes, a
                // double all eight.
                const std::uint64_t bits = random.Next();
                std::memcpy(&value, &bits, sizeof(value));
            }
        }
    }
    return values;
}

// A nearest-neighbour slot on a random geometry: the plain table's kernel writes what the model
// and the vector table's kernel write, every buffer at its own offset of the round before a guard
// page.
template <class Element>
void ExpectNearestSlot(RowRandom& random, std::size_t round, std::size_t slot, SlotLayout layout)
{
    // Nearest reads no neighbours of the chosen pixel, hence no margin before or after it.
    const SlotGeometry g = RandomInteriorGeometry(random, layout, 0, 0);
    const std::vector<Element> source = RandomValues<Element>(random, g.SourceElements());
    std::vector<Element> destination(std::size_t(g.DestinationStep() * g.height));
    random.Fill(reinterpret_cast<std::uint8_t*>(destination.data()), destination.size() * sizeof(Element));
    // Starting from the same random fill makes the comparison cover elements that are not
    // destination pixels too: the kernel must leave those as they were.
    std::vector<Element> expected = destination;
    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        // Offsets count elements: with origin 0, row 2, step 20, column 3, stride 4 and channel 1
        // the source element is 40 + 12 + 1 = 53. Copying bytes keeps NaN payloads.
        std::memcpy(&expected[std::size_t(i * g.DestinationStep() + e)],
                    &source[std::size_t(g.Origin() + g.rows[std::size_t(i)] * g.Step() +
                                        g.columns[std::size_t(j)] * g.DestinationStride() + c)],
                    sizeof(Element));
    });
    // The eighth argument is read by the three-channel slots only.
    const bool threeChannels = layout.values == 3;
    // Drawn once, outside the lambda, so that both tables get the same value; where the argument
    // is not read, a random one shows that it has no effect.
    const std::int32_t eighth = threeChannels ? g.pixelStride : std::int32_t(random.Next());

    const auto run = [&](const ResizeKernels& table, std::vector<Element>& out) {
        // Fresh buffers of the same round give both tables the same alignments, provided the order
        // of the Place calls stays. In round 14 with 16-bit elements the source starts 14 elements
        // on, which is 28 and so 12 bytes past a boundary, and the destination (14 + 3) mod 16 = 1
        // element, or 2 bytes.
        PlacedBuffers buffers(round);
        const Element* src = buffers.Place(source) + g.Origin();
        Element* dst = buffers.Place(destination);
        const std::int32_t* rows = buffers.Place(g.RowOffsets());
        const std::int32_t* columns = buffers.Place(g.ColumnOffsets());
        std::get<ResizeNearestKernel*>(table[slot])(src, dst, std::int32_t(g.DestinationStep()), g.width, g.height,
                                                     rows, columns, eighth);
        // The placed memory belongs to buffers and goes when the lambda returns, so the output is
        // copied out first.
        out.assign(dst, dst + destination.size());
        EXPECT_TRUE(buffers.Intact()) << "slot " << slot << "; " << g.Describe();
    };
    std::vector<Element> plain;
    std::vector<Element> vector;
    run(PlainResizeKernelTable, plain);
    run(ResizeKernelTable, vector);
    const std::size_t bytes = destination.size() * sizeof(Element);
    // Bytes are compared because a NaN never equals itself and -0 equals 0, which would hide or
    // invent differences.
    EXPECT_EQ(0, std::memcmp(expected.data(), plain.data(), bytes)) << "slot " << slot << "; " << g.Describe();
    EXPECT_EQ(0, std::memcmp(vector.data(), plain.data(), bytes)) << "slot " << slot << "; " << g.Describe();
    FoldIntoSlotDigest(reinterpret_cast<const std::uint8_t*>(plain.data()), bytes);
}

} // namespace

TEST(PlainNearest, EverySlotCopiesLikeTheModelAndTheVectorTable)
{
    // Must come before the first slot runs, as each call below adds its output to the digest.
    StartSlotDigest();
    RowRandom random(0x2610);
    for (std::size_t n = 0; n < 16; ++n) {
        for (const SlotLayout layout : {SlotLayout{3, 3}, SlotLayout{3, 4}}) {
            // All nearest slots share one function type, so the compiler does not check that the
            // element type fits the slot number; a wrong pair would still build.
            ExpectNearestSlot<std::uint8_t>(random, n, 0, layout);
            ExpectNearestSlot<std::uint16_t>(random, n, 1, layout);
            ExpectNearestSlot<float>(random, n, 2, layout);
            ExpectNearestSlot<std::int16_t>(random, n, 3, layout);
            ExpectNearestSlot<double>(random, n, 13, layout);
        }
        ExpectNearestSlot<std::uint8_t>(random, n, 4, {1, 1});
        ExpectNearestSlot<std::uint16_t>(random, n, 5, {1, 1});
        ExpectNearestSlot<float>(random, n, 6, {1, 1});
        ExpectNearestSlot<std::int16_t>(random, n, 7, {1, 1});
        ExpectNearestSlot<double>(random, n, 12, {1, 1});
        ExpectNearestSlot<std::uint8_t>(random, n, 8, {4, 4});
        ExpectNearestSlot<std::uint16_t>(random, n, 9, {4, 4});
        ExpectNearestSlot<float>(random, n, 10, {4, 4});
        ExpectNearestSlot<std::int16_t>(random, n, 11, {4, 4});
        ExpectNearestSlot<double>(random, n, 14, {4, 4});
    }
    // Covers 16 rounds of 20 calls, 320 outputs in order. Changing the seed, a draw, the order of
    // calls or the number of rounds changes this value even when every kernel is right.
    EXPECT_EQ(0x6dfdd54a23f86cb7ull, SlotDigest()) << std::hex << SlotDigest();
}

// The conversions of the plain kernels' double results: unsigned types from + 0.5000001, signed
// 16-bit halves away from zero with the small excess on both sides; NaN and values beyond 32 bits
// truncate to -2147483648 and so end at the lower bound, whatever their sign.
TEST(PlainRounding, GivesTheTabledElements)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The rows sit close to the edges: 0.49999991 + 0.5000001 passes 1 and gives 1, while
    // 0.49999988 + 0.5000001 stays below 1 and gives 0. 2147483646 still fits 32 bits after the
    // addition and ends at the upper bounds, but 2147483648 does not and ends at the lower ones.
    const struct {
        double value;
        int u8;
        int u16;
        int s16;
    } cases[] = {
        {0.49999991, 1, 1, 1},       {0.49999988, 0, 0, 0},        {-1.6, 0, 0, -2},
        {300.0, 255, 300, 300},      {-2.5, 0, 0, -3},             {-0.5, 0, 0, -1},
        {-0.49999979, 0, 0, 0},      {32766.5, 255, 32767, 32767}, {2.5, 3, 3, 3},
        {0.0, 0, 0, 0},              {-0.0, 0, 0, 0},              {65535.6, 255, 65535, 32767},
        {-32768.6, 0, 0, -32768},    {-32769.6, 0, 0, -32768},     {2147483646.0, 255, 65535, 32767},
        {2147483648.0, 0, 0, -32768}, {1e16, 0, 0, -32768},        {-1e16, 0, 0, -32768},
        {nan, 0, 0, -32768},         {infinity, 0, 0, -32768},     {-infinity, 0, 0, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.u8, RoundPlain<std::uint8_t>(c.value)) << c.value;
        EXPECT_EQ(c.u16, RoundPlain<std::uint16_t>(c.value)) << c.value;
        EXPECT_EQ(c.s16, RoundPlain<std::int16_t>(c.value)) << c.value;
    }
    // A float result is only narrowed, with no half added: the double 0.1 becomes the nearest
    // float.
    EXPECT_EQ(0.1f, RoundPlain<float>(0.1));
}

} // namespace QuillmarkTest

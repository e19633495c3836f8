#include <cstdint>
#include <utility>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorLinearWeighted.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/KernelSlotHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Q14: (a x w0 + b x w1 + 8192) >> 14 with an arithmetic shift, so halves go up for either sign.
std::int64_t Q14(std::int64_t a, std::int64_t w0, std::int64_t b, std::int64_t w1)
{
    const std::int64_t sum = a * w0 + b * w1 + 8192;
    return sum >= 0 ? sum / 16384 : -((-sum + 16383) / 16384);
}

// A Weighted slot, 16 .. 18 and 20 .. 22, on a random geometry, against the formulas.
template <class Element>
void ExpectWeightedSlotMatchesModel(RowRandom& random, SlotLayout layout)
{
    constexpr bool isFloat = std::is_floating_point_v<Element>;
    using Weight = std::conditional_t<isFloat, float, Element>;
    const int type = isFloat ? 2 : (std::is_signed_v<Element> ? 3 : 1);
    const bool oneChannel = layout.values == 1;
    const std::size_t slot = std::size_t(15 + type + (oneChannel ? 4 : 0));

    const SlotGeometry g = RandomInteriorGeometry(random, layout, 0, 1);
    // The 16-bit three-of-four blends read one value past the last pixel's three.
    const int spare = !isFloat && layout.values != layout.pixelStride ? 1 : 0;
    SlotBuffers<Element> buffers(g, 2, sizeof(Element) * std::size_t(g.width * g.values + spare), random);
    std::vector<Weight> rowWeights(std::size_t(g.height));
    std::vector<Weight> colWeights(std::size_t(g.width * (isFloat ? 1 : 2)));
    for (int i = 0; i < g.height; ++i) {
        rowWeights[std::size_t(i)] =
            isFloat ? Weight(float(random.Below(1025)) / 1024.0f * 0.999f) : Weight(random.Below(16385));
    }
    for (int j = 0; j < g.width; ++j) {
        if constexpr (isFloat) {
            colWeights[std::size_t(j)] = float(random.Below(1001)) / 1000.0f;
        } else {
            const std::uint32_t f = random.Below(16385);
            colWeights[2 * std::size_t(j)] = Weight(16384 - f);
            colWeights[2 * std::size_t(j) + 1] = Weight(f);
        }
    }
    const Element* src = buffers.Source() + g.Origin();
    const auto rowOffsets = g.RowOffsets();
    const auto colOffsets = g.ColumnOffsets();
    std::get<ResizeLinearKernel*>(ResizeKernelTable[slot])(
        src, buffers.Destination(), std::int32_t(g.Step()), std::int32_t(g.DestinationStep()), g.width, g.height,
        rowOffsets.data(), colOffsets.data(), rowWeights.data(), colWeights.data(), buffers.Work(0), buffers.Work(1),
        oneChannel ? 0 : g.pixelStride, oneChannel ? 0 : g.values);

    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        const int y = g.rows[std::size_t(i)];
        const int x = g.columns[std::size_t(j)];
        if constexpr (isFloat) {
            const auto horizontal = [&](int row) {
                const float a = SourceAt(g, src, row, x, c);
                const float b = SourceAt(g, src, row, x + 1, c);
                return a + (b - a) * colWeights[std::size_t(j)];
            };
            const float w = rowWeights[std::size_t(i)];
            buffers.Expect(g, i, e, horizontal(y) * (1.0f - w) + horizontal(y + 1) * w);
        } else {
            // The column weights are read as the element type: unsigned for U16, signed for S16.
            const std::int64_t w0 = colWeights[2 * std::size_t(j)];
            const std::int64_t w1 = colWeights[2 * std::size_t(j) + 1];
            const std::int64_t u = Q14(SourceAt(g, src, y, x, c), w0, SourceAt(g, src, y, x + 1, c), w1);
            const std::int64_t l = Q14(SourceAt(g, src, y + 1, x, c), w0, SourceAt(g, src, y + 1, x + 1, c), w1);
            const std::int64_t w = rowWeights[std::size_t(i)];
            buffers.Expect(g, i, e, Q14(u, 16384 - w, l, w));
        }
    });
    buffers.Check(g, "slot " + std::to_string(slot));
}

} // namespace

TEST(KernelSlotsWeighted, EverySlotMatchesTheModel)
{
    StartSlotDigest();
    RowRandom random(0x1522);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < 30; ++n) {
            ExpectWeightedSlotMatchesModel<std::uint16_t>(random, layout);
            ExpectWeightedSlotMatchesModel<std::int16_t>(random, layout);
            ExpectWeightedSlotMatchesModel<float>(random, layout);
        }
    }
    EXPECT_EQ(0xbc9720b7fe56eb8cull, SlotDigest()) << std::hex << SlotDigest();
}

namespace {

// One destination element from a 2 x 2 one-channel source through slot 20, 21 or 22: upper row
// u, u and lower row l, l, the left pixel's whole weight, row weight w.
template <class Element, class Weight = Element>
Element OneElement(std::size_t slot, Element u, Element l, Weight w)
{
    const Element src[4] = {u, u, l, l};
    const std::int32_t rowOffset = 0;
    const std::int32_t colOffset = 0;
    const Weight colWeights[2] = {std::is_floating_point_v<Weight> ? Weight(0) : Weight(16384), Weight(0)};
    alignas(16) Element work[2][8] = {};
    Element out = 0;
    std::get<ResizeLinearKernel*>(ResizeKernelTable[slot])(src, &out, 2, 1, 1, 1, &rowOffset, &colOffset, &w,
                                                           colWeights, work[0], work[1], 0, 0);
    return out;
}

} // namespace

// Both passes round halves up, signed data too; equal rows stay themselves at every weight; the
// float blend gives the upper row at 0 and the lower one at 1.
TEST(KernelSlotsWeighted, RoundingAndWeights)
{
    EXPECT_EQ(3, OneElement<std::uint16_t>(20, 2, 3, 8192));
    EXPECT_EQ(-2, OneElement<std::int16_t>(22, -3, -2, 8192));
    for (const std::uint16_t w : {0, 1, 8191, 8192, 16383, 16384}) {
        EXPECT_EQ(65535, OneElement<std::uint16_t>(20, 65535, 65535, w)) << w;
    }
    EXPECT_EQ(1000, OneElement<std::uint16_t>(20, 1000, 2000, 0));
    EXPECT_EQ(2000, OneElement<std::uint16_t>(20, 1000, 2000, 16384));
    EXPECT_EQ(0.1f, OneElement<float>(21, 0.1f, 1e30f, 0.0f));
    EXPECT_EQ(1e30f, OneElement<float>(21, 0.1f, 1e30f, 1.0f));
    // (1 - w) x u + w x l, not u + (l - u) x w: 0.3 x 0.7 + 0.7 x 0.1 rounds differently.
    const float u = 0.3f;
    const float l = 0.1f;
    const float w = 0.7f;
    EXPECT_EQ(u * (1.0f - w) + l * w, (OneElement<float>(21, u, l, w)));
}

// Every slot of the tables of each instruction set holds a kernel of its group's argument list;
// the 8-bit linear kernels sit in two slots each, the 16-bit nearest ones serve U16 and S16; only
// the 8-bit interleaved linear kernel differs between the tables.
TEST(KernelSlotTable, EverySlotHoldsItsGroupsKernel)
{
    for (const ResizeKernels* table : {&ResizeKernelTable, &ResizeKernelTableSsse3, &ResizeKernelTableAvx2}) {
        for (std::size_t slot = 0; slot < kResizeKernelSlots; ++slot) {
            const ResizeKernel& kernel = (*table)[slot];
            bool expected = false;
            if (slot <= 14) {
                expected = std::holds_alternative<ResizeNearestKernel*>(kernel);
            } else if (slot <= 32) {
                expected = std::holds_alternative<ResizeLinearKernel*>(kernel);
            } else if (slot <= 48) {
                expected = std::holds_alternative<ResizeCubicKernel*>(kernel);
            } else if (slot <= 54) {
                expected = std::holds_alternative<ResizeClampedLanczosKernel*>(kernel);
            } else {
                expected = std::holds_alternative<ResizeLanczosKernel*>(kernel);
            }
            EXPECT_TRUE(expected) << "slot " << slot << " holds alternative " << kernel.index();
            if (slot != 15 && slot != 23) {
                EXPECT_EQ(ResizeKernelTable[slot], (*table)[slot]) << "slot " << slot;
            }
        }
        for (const auto& [first, second] : {std::pair{15, 23}, {19, 27}, {1, 3}, {5, 7}, {9, 11}}) {
            EXPECT_EQ((*table)[std::size_t(first)], (*table)[std::size_t(second)]) << first << " and " << second;
        }
    }
}

} // namespace QuillmarkTest

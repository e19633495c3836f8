/*
 * Checks the cubic kernels that evaluate their polynomial through Newton's forward differences.
 * These kernels handle values in blocks of four and the rest one by one, and the two paths round
 * differently, so the model must first decide which path a value takes. It filters four source
 * rows horizontally, then combines them vertically, choosing a formula in each direction by
 * element type, layout and position. A second test calls the blends and one row filter directly
 * with small values that can be followed by hand.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorCubicNewton.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/CubicRowKernelsModel.h"
#include "imaging/tests/KernelSlotHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The remainder form: g by a true division, D3 grouped per direction, the sum left to right.
float Remainder(float q0, float q1, float q2, float q3, float t, bool horizontal)
{
    // With nodes at -1, 0, 1 and 2, a, h and g are the factors of the first, second and third
    // differences. For 0, 0, 255, 255 at t = 0.5, h = 0.375, g = -0.0625, d2 = 255 and d3 = -510,
    // giving 95.625 + 31.875 = 127.5.
    const float a = t + 1.0f;
    const float h = (t * 0.5f) * a;
    const float g = ((t - 1.0f) * h) / 3.0f;
    const float d1 = q1 - q0;
    const float d2 = (q2 - q1) - d1;
    // Both groupings equal q3 - 3 x q2 + 3 x q1 - q0 in exact arithmetic but can round
    // differently, so the direction has to match the kernel's.
    const float d3 = horizontal ? (q3 - ((q2 - q1) + q2)) - d2 : (((q3 - q2) - q2) + q1) - d2;
    return ((q0 + a * d1) + h * d2) + g * d3;
}

// The float one-channel block kernel forms g as (t - 1) x (h x third).
float FloatBlockHorizontal(float q0, float q1, float q2, float q3, float t)
{
    // Multiplying by this constant can differ in the last bit from the division by 3 in Remainder,
    // so the two forms must not be merged.
    const float third = CubicModel::FloatOfBits(0x3EAAAAAA);
    const float a = t + 1.0f;
    const float h = (t * 0.5f) * a;
    const float g = (t - 1.0f) * (h * third);
    const float d1 = q1 - q0;
    const float d2 = (q2 - q1) - d1;
    const float d3 = ((q3 - q2) - q2) + (q1 - d2);
    // Two pairs are added and then joined, unlike the left-to-right sum of the remainder.
    return (q0 + a * d1) + (h * d2 + g * d3);
}

// Blend of float rows into three of four elements. It serves the whole row, with no split into
// block and remainder, and has its own order for d2, d3 and the final sum.
float FloatThreeOfFour(float q0, float q1, float q2, float q3, float t)
{
    const float a = t + 1.0f;
    const float h = (t * 0.5f) * a;
    const float g = ((t - 1.0f) * h) / 3.0f;
    const float d1 = q1 - q0;
    const float d2 = (q2 - d1) - q1;
    const float d3 = (((q3 - d2) - q2) - q2) + q1;
    return ((a * d1 + h * d2) + q0) + g * d3;
}

// The remainder's conversion: widened to double, + 0.5000001, truncated, clamped.
std::int32_t RemainderRounded(float v, std::int32_t high)
{
    // Adding in double avoids a second float rounding. For example 286.875 becomes 287.375, which
    // is 287 in 16 bits and 255 in 8 bits.
    const double r = double(v) + 0.5000001;
    // NaN and negative values are settled before the cast, which would be undefined for NaN or for
    // values beyond the integer's range.
    if (std::isnan(r) || r < 0) {
        return 0;
    }
    return r >= high ? high : std::int32_t(r);
}

// True for the leading values that fill complete groups of four: with a count of 5, indexes 0 to
// 3; with a count of 3, none.
bool InBlock(std::int64_t index, std::int64_t count)
{
    return index < count - count % 4;
}

// Runs one Newton slot on a random geometry and compares it with the model built from the formulas
// above.
template <class Element>
void ExpectNewtonSlotMatchesModel(RowRandom& random, SlotLayout layout)
{
    constexpr bool isFloat = std::is_floating_point_v<Element>;
    const int type = isFloat ? 2 : (sizeof(Element) == 2 ? 1 : 0);
    const bool oneChannel = layout.values == 1;
    // Slots 33 to 35 are interleaved 8-bit, 16-bit and float, and 36 to 38 the one-channel ones,
    // so one-channel float is 33 + 2 + 3 = 38.
    const std::size_t slot = std::size_t(33 + type + (oneChannel ? 3 : 0));
    [[maybe_unused]] const std::int32_t high = sizeof(Element) == 1 ? 255 : 65535;

    // The taps reach one position before the base and two after it.
    const SlotGeometry g = RandomInteriorGeometry(random, layout, 1, 2);
    SlotBuffers<Element> buffers(g, 4, sizeof(float) * std::size_t(g.width * g.values), random);
    // One fraction per row and per column: the kernel derives its factors from t, so there are no
    // weights per tap.
    std::vector<float> rowFractions(std::size_t(g.height));
    std::vector<float> colFractions(std::size_t(g.width));
    for (float& t : rowFractions) {
        t = float(random.Below(1024)) / (random.Below(2) == 0 ? 1024.0f : 1000.0f);
    }
    for (float& t : colFractions) {
        t = float(random.Below(1024)) / (random.Below(2) == 0 ? 1024.0f : 1000.0f);
    }
    const Element* src = buffers.Source() + g.Origin();
    const auto rowOffsets = g.RowOffsets();
    const auto colOffsets = g.ColumnOffsets();
    std::get<ResizeCubicKernel*>(ResizeKernelTable[slot])(
        src, buffers.Destination(), std::int32_t(g.Step()), std::int32_t(g.DestinationStep()), g.width, g.height,
        rowOffsets.data(), colOffsets.data(), rowFractions.data(), colFractions.data(), buffers.Work(0),
        buffers.Work(1), buffers.Work(2), buffers.Work(3), oneChannel ? 0 : g.pixelStride, oneChannel ? 0 : g.values);

    const bool allElements = g.pixelStride == g.values;
    const std::int64_t values = std::int64_t(g.width) * g.values;
    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        const int x = g.columns[std::size_t(j)];
        const float tx = colFractions[std::size_t(j)];
        const auto horizontal = [&](int y) {
            float q[4];
            for (int k = 0; k < 4; ++k) {
                q[k] = float(SourceAt(g, src, y, x + k - 1, c));
            }
            // Interleaved rows use the block formula at all columns; the split by column applies
            // to one-channel rows.
            if (!oneChannel) {
                return CubicModel::Evaluate(q[0], q[1], q[2], q[3], tx, true);
            }
            if (!InBlock(j, g.width)) {
                return Remainder(q[0], q[1], q[2], q[3], tx, true);
            }
            return isFloat ? FloatBlockHorizontal(q[0], q[1], q[2], q[3], tx)
                           : CubicModel::Evaluate(q[0], q[1], q[2], q[3], tx, true);
        };
        const int y = g.rows[std::size_t(i)];
        const float r[4] = {horizontal(y - 1), horizontal(y), horizontal(y + 1), horizontal(y + 2)};
        const float ty = rowFractions[std::size_t(i)];
        // The index of the value among the row's work values, which decides block or remainder.
        const std::int64_t k = std::int64_t(j) * g.values + c;
        // Float pixels with a skipped element are the one case in which the position in the row
        // does not matter.
        if (isFloat && !allElements) {
            buffers.Expect(g, i, e, FloatThreeOfFour(r[0], r[1], r[2], r[3], ty));
        } else if (InBlock(k, values)) {
            const float v = CubicModel::Evaluate(r[0], r[1], r[2], r[3], ty, false);
            if constexpr (isFloat) {
                buffers.Expect(g, i, e, v);
            } else {
                buffers.Expect(g, i, e, CubicModel::Rounded(v, high));
            }
        } else {
            const float v = Remainder(r[0], r[1], r[2], r[3], ty, false);
            if constexpr (isFloat) {
                buffers.Expect(g, i, e, v);
            } else {
                // The remainder also converts to integers in its own way, so Rounded from the
                // block path cannot stand in here.
                buffers.Expect(g, i, e, RemainderRounded(v, high));
            }
        }
    });
    buffers.Check(g, "slot " + std::to_string(slot));
}

} // namespace

TEST(KernelSlotsNewton, EverySlotMatchesTheModel)
{
    StartSlotDigest();
    RowRandom random(0x3338);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < 30; ++n) {
            ExpectNewtonSlotMatchesModel<std::uint8_t>(random, layout);
            ExpectNewtonSlotMatchesModel<std::uint16_t>(random, layout);
            ExpectNewtonSlotMatchesModel<float>(random, layout);
        }
    }
    // The constant depends on the seed and on the order of the draws, so a new case in the loops
    // requires a new value.
    EXPECT_EQ(0xa13d9ed01546e009ull, SlotDigest()) << std::hex << SlotDigest();
}

// The worked values: 0, 0, 255, 255 give 128, 60 and 195 in a block and in the remainder alike;
// overshoot saturates, floats keep it; a width of 5 splits 4 + 1; t = 0 returns the sample at 0.
TEST(KernelSlotsNewton, WorkedValuesInBlocksAndRemainders)
{
    // Twelve values per row cover the largest use below, four pixels of three channels.
    alignas(16) float rows[4][12];
    const auto fill = [&](float a, float b, float c, float d) {
        for (int k = 0; k < 12; ++k) {
            rows[0][k] = a;
            rows[1][k] = b;
            rows[2][k] = c;
            rows[3][k] = d;
        }
    };
    struct Case {
        float q[4];
        float t;
        int u8;
        int u16;
        float f32;
    };
    const Case cases[] = {
        {{0, 0, 255, 255}, 0.5f, 128, 128, 127.5f},       {{0, 0, 255, 255}, 0.25f, 60, 60, 59.765625f},
        {{0, 0, 255, 255}, 0.75f, 195, 195, 195.234375f}, {{0, 255, 255, 0}, 0.5f, 255, 287, 286.875f},
        {{255, 0, 0, 255}, 0.5f, 0, 0, -31.875f},         {{0, 65535, 65535, 0}, 0.5f, 255, 65535, 73726.875f},
    };
    // The last case shows the saturation per type: 1.125 x 65535 = 73726.875 is kept by float,
    // held at 65535 in 16 bits and at 255 in 8 bits.
    for (const Case& c : cases) {
        fill(c.q[0], c.q[1], c.q[2], c.q[3]);
        // Five elements: four in a block, the fifth in the remainder; three: all remainder.
        for (const int count : {5, 3}) {
            std::uint8_t u8[5] = {};
            std::uint16_t u16[5] = {};
            float f32[5] = {};
            BlendRowsCubicNewtonU8(u8, count, c.t, rows[0], rows[1], rows[2], rows[3]);
            BlendRowsCubicNewtonU16(u16, count, c.t, rows[0], rows[1], rows[2], rows[3]);
            BlendRowsCubicNewtonF32(f32, count, c.t, rows[0], rows[1], rows[2], rows[3]);
            for (int k = 0; k < count; ++k) {
                EXPECT_EQ(c.u8, u8[k]) << c.t << " element " << k << " of " << count;
                EXPECT_EQ(c.u16, u16[k]) << c.t << " element " << k << " of " << count;
                // Near 73726 neighbouring floats are about 0.008 apart, so the tolerance asks for
                // the exact value there and allows small rounding in the smaller cases.
                EXPECT_NEAR(c.f32, f32[k], 1e-4) << c.t << " element " << k << " of " << count;
            }
        }
        // Three of four: width 1 goes through the remainder, width 4 through three blocks.
        for (const int width : {1, 4}) {
            std::uint8_t pixels[16];
            // 77 is none of the expected 8-bit results, so a write to the fourth element of a
            // pixel is noticed.
            for (int e = 0; e < 16; ++e) {
                pixels[e] = 77;
            }
            BlendRowsCubicNewtonU8Ch3Of4(pixels, width, c.t, rows[0], rows[1], rows[2], rows[3]);
            for (int e = 0; e < 4 * width; ++e) {
                EXPECT_EQ(e % 4 == 3 ? 77 : c.u8, pixels[e]) << c.t << " element " << e;
            }
        }
    }

    // A fraction of 0 returns the sample at 0; a width of 5 puts column 4 in the remainder.
    const std::uint8_t samples[8] = {10, 20, 40, 80, 10, 20, 40, 80};
    // Column 4 has base 5, and its taps 4 to 7 repeat the values of samples 0 to 3, so both paths
    // see 10, 20, 40, 80.
    const std::int32_t offsets[5] = {1, 1, 1, 1, 5};
    alignas(16) const float fractions[8] = {0, 0.5f, 0.25f, 0.75f, 0};
    alignas(16) float work[8];
    InterpolateRowCubicNewtonU8Ch1(samples, 5, offsets, fractions, work);
    // At t = 0 the factors h and g vanish and a is 1, leaving 10 + (20 - 10) = 20, here from the
    // block.
    EXPECT_EQ(20.0f, work[0]);
    // The same value from the remainder path.
    EXPECT_EQ(20.0f, work[4]);
}

} // namespace QuillmarkTest

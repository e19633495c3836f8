/*
 * Tests the linear resize from its smallest parts upwards: the interior pass and its row blends,
 * the border bands, the kernel table, and finally ResizeCore working on a validated geometry.
 * Small cases state their numbers directly; random ones compare with the two-stage formula written
 * out here or with the shared model. Interior drivers and kernel tables for instruction sets
 * beyond the baseline run only if the processor has them. Buffers start with known or random
 * bytes, and guards or whole-buffer comparisons reveal writes outside the pixels a pass owns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/Resize.h"
#include "imaging/ResizeBorderLinear.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeInteriorLinearU8.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/GuardedBuffer.h"
#include "imaging/tests/ResizeModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// A failed feature query counts as not having SSSE3, so the tests then fall back to the other
// variants.
bool HasSsse3()
{
    std::uint64_t features = 0;
    return QueryCpuFeatures(&features, nullptr) == kStatusOk && (features & kFeatureSsse3) != 0;
}

using InteriorDriver = decltype(&ResizeInteriorLinearU8Ch3Or4);

// The interleaved drivers of the instruction sets that this processor has.
std::vector<InteriorDriver> InteriorDriversOfThisProcessor()
{
    // The baseline driver needs no check. The others are added only after one, since running
    // instructions that the processor lacks would end the whole test program.
    std::vector<InteriorDriver> drivers = {&ResizeInteriorLinearU8Ch3Or4};
    if (HasSsse3()) {
        drivers.push_back(&Ssse3::ResizeInteriorLinearU8Ch3Or4);
    }
    if (HasUsableAvx2()) {
        drivers.push_back(&Avx2::ResizeInteriorLinearU8Ch3Or4);
    }
    return drivers;
}

// The kernel tables chosen by the same checks as the drivers, baseline first, so that the core is
// tested once per table that can run here.
std::vector<const ResizeKernels*> KernelTablesOfThisProcessor()
{
    std::vector<const ResizeKernels*> tables = {&ResizeKernelTable};
    if (HasSsse3()) {
        tables.push_back(&ResizeKernelTableSsse3);
    }
    if (HasUsableAvx2()) {
        tables.push_back(&ResizeKernelTableAvx2);
    }
    return tables;
}

// Clamps to the range of a byte. With weights from 0 to 16384 the formula stays inside it: the
// largest filtered value, 16320, blends to 255.
int Saturate(int value)
{
    return std::min(255, std::max(0, value));
}

// Pixels of pixelStride bytes of which channels are computed; pixelStride 1 runs the one-channel
// driver.
struct InteriorLayout {
    int pixelStride;
    int channels;
};

// Source rows for an interior pass: width x height pixels, rows exactly width x stride bytes
// apart, stored top-down or bottom-up, so that reading past the image is caught.
struct InteriorCase {
    InteriorLayout layout;
    int sourceWidth;
    int sourceHeight;
    // When set, the first image row is the last one in memory and the step between rows is
    // negative.
    bool bottomUp;
    // Index of the upper row of each pair; the lower one is the next, so the largest index is
    // sourceHeight - 2. Column indices follow the same rule.
    std::vector<std::int32_t> rowIndices;
    std::vector<std::int32_t> columnIndices;
    // Share of the lower row, from 0 to 16384 standing for 0 to 1; the upper row gets 16384 minus
    // it.
    std::vector<std::int16_t> rowWeights;
    std::vector<std::int16_t> columnWeights; // pairs
};

InteriorCase RandomInteriorCase(InteriorLayout layout, std::mt19937& random)
{
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    const auto weight = [&]() {
        // One weight in six is exactly 0 and one exactly 16384, the ends at which a single row or
        // column counts alone.
        const int kind = uniform(0, 5);
        return std::int16_t(kind == 0 ? 0 : (kind == 1 ? 16384 : uniform(0, 16384)));
    };
    // Source sides start at 2 because each interior pixel reads two neighbouring columns and two
    // neighbouring rows.
    InteriorCase c{layout, uniform(2, 50), uniform(2, 30), uniform(0, 1) == 1, {}, {}, {}, {}};
    const int width = uniform(1, 40);
    const int height = uniform(1, 14);
    // Rows repeat, advance by one or jump, never past the last pair of source rows.
    int row = uniform(0, c.sourceHeight - 2);
    for (int k = 0; k < height; ++k) {
        c.rowIndices.push_back(row);
        c.rowWeights.push_back(weight());
        row = std::min(c.sourceHeight - 2, row + uniform(0, 3));
    }
    for (int j = 0; j < width; ++j) {
        // Columns 3, 10, 17 and so on use the last pair of source columns, so reads right up to
        // the end of a row occur in each case wider than three. The remaining columns come in no
        // order.
        c.columnIndices.push_back(j % 7 == 3 ? c.sourceWidth - 2 : uniform(0, c.sourceWidth - 2));
        const std::int16_t f = weight();
        // The two weights of a pair add up to 16384; the second belongs to the right-hand pixel.
        c.columnWeights.push_back(std::int16_t(16384 - f));
        c.columnWeights.push_back(f);
    }
    return c;
}

// Runs the interior driver of the layout over the case and compares every destination byte
// with the two-stage formula; bytes the pass must not write keep their value.
void ExpectInterior(const InteriorCase& c, std::mt19937& random)
{
    const int stride = c.layout.pixelStride;
    const int width = int(c.columnIndices.size());
    const int height = int(c.rowIndices.size());
    const int sourceStep = c.sourceWidth * stride;
    std::vector<std::uint8_t> source(std::size_t(sourceStep) * c.sourceHeight);
    for (auto& byte : source) {
        byte = std::uint8_t(random());
    }
    // With 10 x 4 pixels of 3 bytes stored bottom-up, the origin is byte 120 - 30 = 90 and the
    // step -30, so row 3 is at byte 0.
    const std::uint8_t* origin = c.bottomUp ? source.data() + source.size() - sourceStep : source.data();
    const int step = c.bottomUp ? -sourceStep : sourceStep;
    // The drivers take byte offsets from the origin instead of indices; the row offsets are
    // negative for a bottom-up image.
    std::vector<std::int32_t> rowOffsets;
    std::vector<std::int32_t> columnOffsets;
    for (const int i : c.rowIndices) {
        rowOffsets.push_back(i * step);
    }
    for (const int i : c.columnIndices) {
        columnOffsets.push_back(i * stride);
    }
    // Five spare bytes per row, filled at random like the rest, show whether a pass writes past
    // the end of its row.
    const int destinationStep = width * stride + 5;
    std::vector<std::uint8_t> destination(std::size_t(destinationStep) * height);
    for (auto& byte : destination) {
        byte = std::uint8_t(random());
    }
    const std::vector<std::uint8_t> original = destination;
    std::vector<std::uint8_t> expected = destination;
    for (int k = 0; k < height; ++k) {
        const std::uint8_t* upper = origin + rowOffsets[k];
        const std::uint8_t* lower = upper + step;
        for (int j = 0; j < width; ++j) {
            const int w0 = c.columnWeights[2 * j];
            const int w1 = c.columnWeights[2 * j + 1];
            for (int ch = 0; ch < c.layout.channels; ++ch) {
                const int o = columnOffsets[j] + ch;
                // A byte times a 14-bit weight, shifted by 8 with rounding, keeps 6 fractional
                // bits: a constant 200 gives 200 x 64 = 12800. This rounded value, not the exact
                // one, enters the vertical stage.
                const int u = (upper[o] * w0 + upper[o + stride] * w1 + 128) >> 8;
                const int l = (lower[o] * w0 + lower[o + stride] * w1 + 128) >> 8;
                const int w = c.rowWeights[k];
                // The second weight brings the fraction to 6 + 14 = 20 bits, and 524288 is half a
                // unit there: (12800 x 16384 + 524288) >> 20 gives 200 again. Only `channels`
                // bytes per pixel are set; the rest keep their random start.
                expected[std::size_t(k) * destinationStep + j * stride + ch] =
                    std::uint8_t(Saturate((u * (16384 - w) + l * w + 524288) >> 20));
            }
        }
    }
    // A work row holds one 16-bit filtered value per computed channel, so 10 pixels of 3 channels
    // need 60 bytes.
    const std::size_t rowBytes = 2 * std::size_t(width) * c.layout.channels;
    const std::string name = std::to_string(c.layout.channels) + " of " + std::to_string(stride) + ", " +
                             std::to_string(width) + "x" + std::to_string(height) + (c.bottomUp ? " bottom-up" : "");
    for (const InteriorDriver driver : InteriorDriversOfThisProcessor()) {
        // Each driver starts from the same bytes; otherwise the correct output of one could hide
        // pixels that the next one misses.
        destination = original;
        GuardedBuffer work1(rowBytes, 0);
        GuardedBuffer work2(rowBytes, 16);
        auto* row1 = reinterpret_cast<std::int16_t*>(work1.data());
        auto* row2 = reinterpret_cast<std::int16_t*>(work2.data());
        // The one-channel routine has its own signature, without stride and channel count, and is
        // not in the list of drivers.
        if (stride == 1) {
            ResizeInteriorLinearU8Ch1(origin, destination.data(), step, destinationStep, width, height,
                                      rowOffsets.data(), columnOffsets.data(), c.rowWeights.data(),
                                      c.columnWeights.data(), row1, row2);
        } else {
            driver(origin, destination.data(), step, destinationStep, width, height, rowOffsets.data(),
                   columnOffsets.data(), c.rowWeights.data(), c.columnWeights.data(), row1, row2, stride,
                   c.layout.channels);
        }
        // Comparing inside EXPECT_TRUE keeps a failure message down to the layout and size instead
        // of printing both images.
        EXPECT_TRUE(expected == destination) << name;
        EXPECT_TRUE(work1.GuardsIntact()) << name;
        EXPECT_TRUE(work2.GuardsIntact()) << name;
    }
}

} // namespace

TEST(ResizeInteriorLinear, MatchesTheTwoStageFormulaOnEveryLayout)
{
    std::mt19937 random(17);
    for (const InteriorLayout layout : {InteriorLayout{1, 1}, {3, 3}, {4, 3}, {4, 4}}) {
        for (int trial = 0; trial < 300; ++trial) {
            ExpectInterior(RandomInteriorCase(layout, random), random);
            // The helper reports with EXPECT, which is not fatal, so this asks for any failure
            // rather than a fatal one.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Filtering rounds to 1/64 before the vertical blend: taps 0 and 1 with weights (8320, 8064)
// give 32, and the blend gives 1 where a single rounding would give 0.
TEST(ResizeInteriorLinear, RoundsTwice)
{
    const std::uint8_t source[4] = {0, 1, 0, 1};
    const std::int32_t rowOffsets[1] = {0};
    const std::int32_t columnOffsets[1] = {0};
    const std::int16_t rowWeights[1] = {0};
    // The first stage gives (1 x 8064 + 128) >> 8 = 32. The second gives (32 x 16384 + 524288) >>
    // 20 = 1, although 8064 / 16384 is only about 0.49.
    const std::int16_t columnWeights[2] = {8320, 8064};
    alignas(16) std::int16_t work1[8] = {};
    alignas(16) std::int16_t work2[8] = {};
    std::uint8_t destination[1] = {77};
    ResizeInteriorLinearU8Ch1(source, destination, 2, 1, 1, 1, rowOffsets, columnOffsets, rowWeights, columnWeights,
                              work1, work2);
    EXPECT_EQ(1, destination[0]);
    // The filtered row stays in the work buffer, which lets the test look at the intermediate
    // value too.
    EXPECT_EQ(32, work1[0]);

    // The border pass on the same taps rounds once and gives 0, so a pixel's value can depend on
    // which of the two passes computes it.
    std::uint8_t border[1] = {77};
    ResizeBorderLinearU8Ch1(source, border, 2, 1, 2, 2, 1, 1, rowOffsets, columnOffsets, rowWeights, columnWeights, 1,
                            0, 0, 0);
    EXPECT_EQ(0, border[0]);
}

// Equal source pixels must come out unchanged whatever the weights, and the fourth byte of each
// destination pixel must survive a three-channel pass.
TEST(ResizeInteriorLinear, KeepsConstantsAndByteThree)
{
    std::vector<std::uint8_t> source(4 * 9 * 4, 200);
    // Offsets of rows 0, 1, 1 and 2 with a step of 36, or 9 pixels of 4 bytes; the fourth source
    // row serves as the lower neighbour of row 2.
    std::vector<std::int32_t> rowOffsets = {0, 36, 36, 72};
    std::vector<std::int32_t> columnOffsets;
    std::vector<std::int16_t> columnWeights;
    for (int j = 0; j < 11; ++j) {
        // j % 8 stops at column 7, whose right neighbour is the last column, 8. The weights below
        // reach 14890 at j = 10, still under 16384.
        columnOffsets.push_back(4 * (j % 8));
        columnWeights.push_back(std::int16_t(16384 - 1489 * j));
        columnWeights.push_back(std::int16_t(1489 * j));
    }
    const std::vector<std::int16_t> rowWeights = {0, 16384, 5000, 9999};
    alignas(16) std::int16_t work1[48] = {};
    alignas(16) std::int16_t work2[48] = {};
    std::vector<std::uint8_t> destination(4 * 11 * 4, 0x5E);
    ResizeInteriorLinearU8Ch3Or4(source.data(), destination.data(), 36, 44, 11, 4, rowOffsets.data(),
                                 columnOffsets.data(), rowWeights.data(), columnWeights.data(), work1, work2, 4, 3);
    for (std::size_t i = 0; i < destination.size(); ++i) {
        EXPECT_EQ(i % 4 == 3 ? 0x5E : 200, destination[i]) << i;
    }
    // 200 in units of 1/64 is 200 x 64 = 12800.
    EXPECT_EQ(12800, work1[0]);
}

// Rows of 3-byte pixels are written exactly, however the blend groups its stores.
TEST(ResizeInteriorLinear, BlendsWriteExactlyTheirRow)
{
    // Widths from 1 to 24 give rows of 3 to 72 bytes, so rows end at many different places within
    // a group of bytes stored at once.
    for (int width = 1; width <= 24; ++width) {
        GuardedBuffer upper(6 * std::size_t(width), 0);
        GuardedBuffer lower(6 * std::size_t(width), 0);
        for (int i = 0; i < 3 * width; ++i) {
            // Filtered values are in units of 1/64: 64 x i stands for the byte i, and 16320 stands
            // for 255. The two rows thus show which of them a blend took.
            reinterpret_cast<std::int16_t*>(upper.data())[i] = std::int16_t(64 * i);
            reinterpret_cast<std::int16_t*>(lower.data())[i] = std::int16_t(16320);
        }
        for (std::size_t alignment : {0, 1, 3}) {
            GuardedBuffer packed(3 * std::size_t(width), alignment);
            // Weight 0 takes the upper row alone, so byte i must equal i.
            BlendRowsLinearU8(packed.data(), 3 * width, 0, reinterpret_cast<std::int16_t*>(upper.data()),
                              reinterpret_cast<std::int16_t*>(lower.data()));
            EXPECT_TRUE(packed.GuardsIntact()) << width;
            for (int i = 0; i < 3 * width; ++i) {
                ASSERT_EQ(std::min(i, 255), packed.data()[i]) << width;
            }
            GuardedBuffer pixels(4 * std::size_t(width), alignment);
            std::fill(pixels.data(), pixels.data() + 4 * width, std::uint8_t(0x81));
            // Weight 16384 takes the lower row alone: three bytes of each pixel become 255 and the
            // fourth keeps 0x81.
            BlendRowsLinearU8Ch3Of4(pixels.data(), width, 16384, reinterpret_cast<std::int16_t*>(upper.data()),
                                    reinterpret_cast<std::int16_t*>(lower.data()));
            EXPECT_TRUE(pixels.GuardsIntact()) << width;
            for (int i = 0; i < 4 * width; ++i) {
                ASSERT_EQ(i % 4 == 3 ? 0x81 : 255, pixels.data()[i]) << width;
            }
        }
    }
}

// The border pass writes only the bands it is given. With four zero counts the destination stays
// as it was, even though the offsets and weights are usable.
TEST(ResizeBorderLinear, WritesNothingWithoutBorderCounts)
{
    const std::uint8_t source[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::int32_t rowOffsets[2] = {0, 8};
    const std::int32_t columnOffsets[2] = {0, 4};
    const std::int16_t rowWeights[2] = {100, 200};
    const std::int16_t columnWeights[4] = {16000, 384, 384, 16000};
    std::uint8_t destination[16];
    std::fill(std::begin(destination), std::end(destination), std::uint8_t(0xAB));
    ResizeBorderLinearU8Ch3Or4(source, destination, 8, 8, 2, 2, 2, 2, rowOffsets, columnOffsets, rowWeights,
                               columnWeights, 0, 0, 0, 0, 4, 4);
    for (const std::uint8_t byte : destination) {
        EXPECT_EQ(0xAB, byte);
    }
}

// The bands of a 2 x 2 destination whose every pixel is a border one: the top band reads row 0
// horizontally whatever its row weight, the bottom band the last row, corners copy the source.
TEST(ResizeBorderLinear, BandsInterpolateAlongTheirEdge)
{
    // Three columns of 4-byte pixels, two rows; channel c of column x, row y is 10 x (x + 3 y) + c.
    std::vector<std::uint8_t> source(2 * 12);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 4; ++c) {
                source[12 * y + 4 * x + c] = std::uint8_t(10 * (x + 3 * y) + c);
            }
        }
    }
    // The first row and column offsets lie before the image, and the last ones name its final row
    // and column, which have no further neighbour. The bands must clamp to the image instead of
    // reading there.
    const std::int32_t rowOffsets[3] = {-12, 0, 12};
    const std::int32_t columnOffsets[3] = {-4, 0, 8};
    const std::int16_t rowWeights[3] = {12000, 8192, 3};
    const std::int16_t columnWeights[6] = {5, 16379, 8192, 8192, 16384, 0};
    std::vector<std::uint8_t> destination(3 * 12, 0xCD);
    // The source is 3 x 2 and the destination 3 x 3, with a band of one pixel on each side, so
    // only the middle pixel belongs to no band and keeps 0xCD. Halfway values are plain means: (0
    // + 10) / 2 = 5 along the top, (0 + 30) / 2 = 15 down the left side.
    ResizeBorderLinearU8Ch3Or4(source.data(), destination.data(), 12, 12, 3, 2, 3, 3, rowOffsets, columnOffsets,
                               rowWeights, columnWeights, 1, 1, 1, 1, 4, 3);
    const std::vector<int> expected = {
        0, 1, 2, 0xCD, 5, 6, 7, 0xCD, 20, 21, 22, 0xCD,      // row 0 clamped left, halfway, clamped right
        15, 16, 17, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 35, 36, 37, 0xCD, // columns 0 and 2 halfway down
        30, 31, 32, 0xCD, 35, 36, 37, 0xCD, 50, 51, 52, 0xCD, // the last row
    };
    EXPECT_EQ(expected, std::vector<int>(destination.begin(), destination.end()));
}

TEST(ResizeBorderLinear, RoundsEachElementTypeAsSpecified)
{
    const std::int32_t rowOffsets[1] = {0};
    const std::int32_t columnOffsets[1] = {0};
    // The 16-bit and float passes take one fraction per row or column, the share of the second
    // tap, instead of the pairs of integer weights used for bytes.
    const float half[1] = {0.5f};
    const float quarter[1] = {0.25f};
    const std::uint16_t wide[2] = {0, 65535};
    std::uint16_t wideOut[1] = {};
    // The mean 32767.5 rounds up to 32768. The 1 among the last four arguments asks for a top
    // band, which interpolates horizontally.
    ResizeBorderLinearU16Ch1(wide, wideOut, 2, 1, 2, 1, 1, 1, rowOffsets, columnOffsets, half, half, 1, 0, 0, 0);
    EXPECT_EQ(32768, wideOut[0]);

    struct Signed {
        std::int16_t a, b;
        int expected;
    };
    // Halves go away from zero for signed values: -2.5 becomes -3, 2.5 becomes 3 and -0.5 becomes
    // -1. Pairs of equal extremes check that the ends of the range come back unchanged.
    for (const Signed s : {Signed{-3, -2, -3}, Signed{2, 3, 3}, Signed{0, 0, 0}, Signed{-32768, 32767, -1},
                           Signed{32767, 32767, 32767}, Signed{-32768, -32768, -32768}}) {
        const std::int16_t taps[2] = {s.a, s.b};
        std::int16_t out[1] = {99};
        ResizeBorderLinearS16Ch1(taps, out, 2, 1, 2, 1, 1, 1, rowOffsets, columnOffsets, half, half, 1, 0, 0, 0);
        EXPECT_EQ(s.expected, out[0]) << s.a << " " << s.b;
    }

    const float floats[2] = {1.0f, 2.0f};
    float floatOut[1] = {};
    // 1 + 0.25 x (2 - 1) = 1.25, which float holds exactly, so the comparison needs no tolerance.
    ResizeBorderLinearF32Ch1(floats, floatOut, 2, 1, 2, 1, 1, 1, rowOffsets, columnOffsets, quarter, quarter, 1, 0,
                             0, 0);
    EXPECT_EQ(1.25f, floatOut[0]);

    // A left band reads the column vertically, with the row's fraction.
    const float column[2] = {-4.0f, 8.0f};
    const std::int32_t middleRow[1] = {0};
    // The 1 has moved to the third count, the left band. The row fraction gives -4 + 0.25 x 12 =
    // -1; using the column's 0.5 instead would give 2.
    ResizeBorderLinearF32Ch1(column, floatOut, 1, 1, 1, 2, 1, 1, middleRow, columnOffsets, quarter, half, 0, 0, 1, 0);
    EXPECT_EQ(-1.0f, floatOut[0]);
}

// The three-channel passes of 16-bit and float pixels leave the fourth element alone.
TEST(ResizeBorderLinear, WidePixelsKeepTheirFourthElement)
{
    const std::uint16_t source[8] = {100, 200, 300, 400, 500, 600, 700, 800};
    const std::int32_t rowOffsets[1] = {0};
    const std::int32_t columnOffsets[1] = {0};
    const float fractions[1] = {0.5f};
    std::uint16_t out[4] = {9, 9, 9, 9};
    // The last two arguments are the elements per pixel and the channels computed. Halfway between
    // the two pixels the first channel is (100 + 500) / 2 = 300, and the fourth element keeps its
    // 9.
    ResizeBorderLinearU16Ch3Or4(source, out, 8, 4, 2, 1, 1, 1, rowOffsets, columnOffsets, fractions, fractions, 1, 0,
                                0, 0, 4, 3);
    EXPECT_EQ((std::vector<int>{300, 400, 500, 9}), std::vector<int>(out, out + 4));
    // With four channels the fourth element is computed as well: (400 + 800) / 2 = 600.
    ResizeBorderLinearU16Ch3Or4(source, out, 8, 4, 2, 1, 1, 1, rowOffsets, columnOffsets, fractions, fractions, 1, 0,
                                0, 0, 4, 4);
    EXPECT_EQ((std::vector<int>{300, 400, 500, 600}), std::vector<int>(out, out + 4));

    const std::int16_t negative[8] = {-100, -200, -300, -400, -500, -600, -700, -800};
    std::int16_t signedOut[4] = {9, 9, 9, 9};
    ResizeBorderLinearS16Ch3Or4(negative, signedOut, 8, 4, 2, 1, 1, 1, rowOffsets, columnOffsets, fractions,
                                fractions, 1, 0, 0, 0, 4, 3);
    EXPECT_EQ((std::vector<int>{-300, -400, -500, 9}), std::vector<int>(signedOut, signedOut + 4));

    const float floats[6] = {1, 2, 3, 5, 6, 7};
    float floatOut[3] = {};
    // Packed three-element pixels have no spare element, so stride and channels are both 3.
    ResizeBorderLinearF32Ch3Or4(floats, floatOut, 6, 3, 2, 1, 1, 1, rowOffsets, columnOffsets, fractions, fractions,
                                1, 0, 0, 0, 3, 3);
    EXPECT_EQ((std::vector<float>{3, 4, 5}), std::vector<float>(floatOut, floatOut + 3));
}

// Fixes the slot numbers, because the table is indexed by them and a shifted layout would pick
// another kernel. The Nearest values fit blocks of four slots, with the types in the order U8,
// U16, F32, S16: 5 = 4 + 1, 10 = 8 + 2, 11 = 8 + 3.
TEST(ResizeKernelTable, SlotsFollowTheGroupLayout)
{
    EXPECT_EQ(0u, ResizeKernelSlot(ResizeKernelGroup::Nearest, ResizeElementType::U8, false, false));
    EXPECT_EQ(5u, ResizeKernelSlot(ResizeKernelGroup::Nearest, ResizeElementType::U16, true, false));
    EXPECT_EQ(10u, ResizeKernelSlot(ResizeKernelGroup::Nearest, ResizeElementType::F32, false, true));
    EXPECT_EQ(11u, ResizeKernelSlot(ResizeKernelGroup::Nearest, ResizeElementType::S16, false, true));
    EXPECT_EQ(23u, ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, false, true));
    EXPECT_EQ(30u, ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::S16, true, false));
    EXPECT_EQ(41u, ResizeKernelSlot(ResizeKernelGroup::Cubic, ResizeElementType::F32, false, false));
    EXPECT_EQ(59u, ResizeKernelSlot(ResizeKernelGroup::Lanczos, ResizeElementType::U8, true, false));

    // The 8-bit linear kernels sit in two slots each.
    ASSERT_TRUE(std::holds_alternative<ResizeLinearKernel*>(ResizeKernelTable[23]));
    // Two empty slots would compare equal as well, so the test first makes sure that slots 23 and
    // 27 hold kernels. They must also differ from each other, which shows that the two pairs do
    // not share one kernel.
    ASSERT_TRUE(std::holds_alternative<ResizeLinearKernel*>(ResizeKernelTable[27]));
    EXPECT_EQ(ResizeKernelTable[15], ResizeKernelTable[23]);
    EXPECT_EQ(ResizeKernelTable[19], ResizeKernelTable[27]);
    EXPECT_NE(ResizeKernelTable[23], ResizeKernelTable[27]);
}

namespace {

// A resize through the core of an image of the layout against the model, plane by plane or
// channel by channel.
void ExpectCoreMatchesModel(const ResizePixelLayout& layout, const ResizeKernels& kernels, std::mt19937& random)
{
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    const ImageSize sourceSize{uniform(1, 40), uniform(1, 40)};
    const ImageSize destinationSize{uniform(1, 40), uniform(1, 40)};
    // Factors range from about 0.14 to 7.4; together with shifts of up to 5 pixels they also
    // produce geometries that move much of the image out of the destination.
    const double xFactor = std::exp(std::uniform_real_distribution<double>(-2, 2)(random));
    const double yFactor = std::exp(std::uniform_real_distribution<double>(-2, 2)(random));
    const double xShift = std::uniform_real_distribution<double>(-5, 5)(random);
    const double yShift = std::uniform_real_distribution<double>(-5, 5)(random);
    const ImageRegion sourceRegion{0, 0, sourceSize.width, sourceSize.height};
    const ImageRegion destinationRegion{0, 0, destinationSize.width, destinationSize.height};
    // A plane has one byte per pixel whatever the layout's pixelStride says; the planar layouts
    // below set it to 0.
    const int stride = layout.planar ? 1 : layout.pixelStride;
    const int planes = layout.planar ? (layout.channels == 4 ? 4 : 3) : 1;
    const int sourceStep = sourceSize.width * stride;
    const int destinationStep = destinationSize.width * stride + 3;
    std::vector<std::vector<std::uint8_t>> sources(planes);
    std::vector<std::vector<std::uint8_t>> destinations(planes);
    std::vector<std::vector<std::uint8_t>> expected(planes);
    std::vector<const void*> sourcePlanes;
    std::vector<void*> destinationPlanes;
    PrimitiveStatus modelStatus = 0;
    for (int p = 0; p < planes; ++p) {
        sources[p].resize(std::size_t(sourceStep) * sourceSize.height);
        destinations[p].resize(std::size_t(destinationStep) * destinationSize.height);
        for (auto& byte : sources[p]) {
            byte = std::uint8_t(random());
        }
        for (auto& byte : destinations[p]) {
            byte = std::uint8_t(random());
        }
        expected[p] = destinations[p];
        // The model writes straight into the expected copy, one plane at a time. Each plane has
        // the same geometry, so the status kept from the last one stands for them all.
        modelStatus = ModelLinearResize({sources[p].data(), sourceStep, stride}, sourceSize, sourceRegion,
                                        expected[p].data(), destinationStep, destinationRegion, xFactor, yFactor,
                                        xShift, yShift, layout.planar ? 1 : layout.channels);
        sourcePlanes.push_back(sources[p].data());
        destinationPlanes.push_back(destinations[p].data());
    }
    std::int32_t workSize = 0;
    ASSERT_EQ(kStatusOk, GetResizeBufferSize(destinationSize.width, destinationSize.height, layout.channels,
                                             kResizeLinear, &workSize));
    // A block one byte past a 16-byte boundary leaves the least room for the tables.
    GuardPageBuffer workMemory{std::size_t(workSize)};
    std::uint8_t* work = workMemory.Place(std::size_t(workSize), 1);
    ResizeGeometry geometry{};
    const PrimitiveStatus status =
        ValidateResizeGeometry(sources[0].data(), sourceSize, sourceRegion, destinations[0].data(), destinationRegion,
                               xFactor, yFactor, xShift, yShift, kResizeLinear, work, &geometry);
    // Validation must agree with the model before the core runs, since the core works only from
    // the geometry that validation filled in.
    ASSERT_EQ(modelStatus, status);
    if (status == kStatusOk) {
        // A planar image is passed as an array of plane pointers, an interleaved one as the
        // pointer to its pixels; both go through the same void pointer, and the layout tells the
        // core which it is.
        const void* source = layout.planar ? static_cast<const void*>(sourcePlanes.data()) : sources[0].data();
        void* destination = layout.planar ? static_cast<void*>(destinationPlanes.data()) : destinations[0].data();
        ASSERT_EQ(kStatusOk,
                  ResizeCore(source, sourceSize, sourceStep, destination, destinationStep, geometry, work, layout,
                             kernels));
        EXPECT_TRUE(workMemory.TailIntact());
    }
    // This runs after a refused geometry too, and then checks that the model left the destination
    // alone, as the core was not called.
    for (int p = 0; p < planes; ++p) {
        ASSERT_TRUE(expected[p] == destinations[p])
            << layout.channels << " of " << layout.pixelStride << (layout.planar ? " planar" : "") << ", "
            << sourceSize.width << "x" << sourceSize.height << " to " << destinationSize.width << "x"
            << destinationSize.height << ", plane " << p;
    }
}

} // namespace

TEST(ResizeCore, ResizesEveryEightBitLayoutLikeTheModel)
{
    std::mt19937 random(23);
    // The fields are element type, bytes from pixel to pixel, channels computed, and whether the
    // channels lie in separate planes.
    const ResizePixelLayout layouts[] = {
        {ResizeElementType::U8, 1, 1, false}, {ResizeElementType::U8, 3, 3, false},
        {ResizeElementType::U8, 4, 3, false}, {ResizeElementType::U8, 4, 4, false},
        {ResizeElementType::U8, 0, 3, true},  {ResizeElementType::U8, 0, 4, true},
    };
    for (const ResizeKernels* kernels : KernelTablesOfThisProcessor()) {
        for (const ResizePixelLayout& layout : layouts) {
            for (int trial = 0; trial < 200; ++trial) {
                ExpectCoreMatchesModel(layout, *kernels, random);
                if (testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Modes and element types whose kernels are not in the library are refused before anything is
// written.
TEST(ResizeCore, RefusesWhatItHasNoKernelFor)
{
    // Sixteen bytes per pixel is enough for four floats, the widest pixel tried below.
    std::vector<std::uint8_t> source(4 * 4 * 16, 7);
    std::vector<std::uint8_t> destination(4 * 8 * 16, 0x42);
    std::vector<std::uint8_t> work(4096, 0x24);
    ResizeGeometry geometry{};
    // The geometry is valid and linear, so a refusal by the core comes from the missing kernel and
    // not from the arguments.
    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(source.data(), {4, 4}, {0, 0, 4, 4}, destination.data(),
                                                {0, 0, 8, 8}, 2, 2, 0, 0, kResizeLinear, work.data(), &geometry));
    for (const ResizeElementType type : {ResizeElementType::U16, ResizeElementType::F32, ResizeElementType::S16}) {
        for (const bool oneChannel : {false, true}) {
            const bool empty = std::holds_alternative<std::monostate>(
                ResizeKernelTable[ResizeKernelSlot(ResizeKernelGroup::Linear, type, oneChannel, false)]);
            // Slots that do hold a kernel are passed over, so the test follows the table's actual
            // contents instead of a fixed list of types.
            if (!empty) {
                continue;
            }
            EXPECT_EQ(kStatusBadInterpolation,
                      ResizeCore(source.data(), {4, 4}, 4 * 16, destination.data(), 8 * 16, geometry, work.data(),
                                 {type, oneChannel ? 1 : 4, oneChannel ? 1 : 3, false}, ResizeKernelTable));
        }
    }
    // The work buffer is compared as well as the destination: the core must look up its kernel
    // before it builds anything in either of them.
    EXPECT_EQ(std::vector<std::uint8_t>(destination.size(), 0x42), destination);
    EXPECT_EQ(std::vector<std::uint8_t>(work.size(), 0x24), work);
}

} // namespace QuillmarkTest

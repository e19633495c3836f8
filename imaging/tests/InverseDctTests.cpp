/*
 * Checks the two inverse DCT entry points, one that dequantises first and one that takes
 * dequantised values and a level and limits. Argument checks, flat blocks, wrapping and narrow
 * steps are tested with small hand-made inputs. Larger runs compare every byte with ModelIdct, on
 * random blocks and on every DC value, and a last test bounds the distance from a floating-point
 * transform. The first half of the big random run swaps in a fake processor, so that code chosen
 * by processor features is covered both ways.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/InverseDct.h"
#include "imaging/tests/FakeCpuid.h"
#include "imaging/tests/IdctModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Coefficients as JPEG data gives them: most zero, low frequencies large, the DC term up
// to the 8-bit range.
void RandomJpegBlock(std::mt19937& random, std::int16_t block[64])
{
    for (int i = 0; i < 64; ++i) {
        const int u = i % 8;
        const int v = i / 8;
        // The limit falls with frequency: 1023 for DC, 200 for position 9 (u = v = 1) and 40 for
        // position 63. DC is always drawn, each other coefficient with one chance in four.
        const int limit = i == 0 ? 1023 : 600 / (1 + u + v);
        const bool present = i == 0 || std::uniform_int_distribution<int>(0, 3)(random) == 0;
        block[i] = static_cast<std::int16_t>(present ? std::uniform_int_distribution<int>(-limit, limit)(random) : 0);
    }
}

std::vector<std::uint8_t> Transform(const std::int16_t* coefficients, const std::uint16_t* table)
{
    std::vector<std::uint8_t> samples(64);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return the samples.
    EXPECT_EQ(kStatusOk, DequantizeIdct8x8U8(coefficients, samples.data(), 8, table));
    return samples;
}

} // namespace

TEST(InverseDct, ArgumentChecksComeInOrderAndWriteNothing)
{
    std::int16_t block[64] = {};
    std::uint16_t table[64] = {};
    std::uint8_t samples[64];
    std::memset(samples, 0xEE, sizeof(samples));
    // Each call breaks several rules at once, and the status shows which is checked first: a null
    // source or destination, then the step, then the table. So a zero step with a null table
    // reports the step.
    EXPECT_EQ(kStatusNullPointer, DequantizeIdct8x8U8(nullptr, samples, 0, nullptr));
    EXPECT_EQ(kStatusNullPointer, DequantizeIdct8x8U8(block, nullptr, 0, nullptr));
    EXPECT_EQ(kStatusBadStep, DequantizeIdct8x8U8(block, samples, 0, nullptr));
    EXPECT_EQ(kStatusBadStep, DequantizeIdct8x8U8(block, samples, -8, table));
    EXPECT_EQ(kStatusNullPointer, DequantizeIdct8x8U8(block, samples, 8, nullptr));
    EXPECT_EQ(kStatusNullPointer, Idct8x8LevelShiftU8(nullptr, samples, 8, 128, 0, 255));
    EXPECT_EQ(kStatusBadStep, Idct8x8LevelShiftU8(block, samples, 0, 128, 0, 255));
    for (std::uint8_t sample : samples) {
        EXPECT_EQ(0xEE, sample);
    }
}

TEST(InverseDct, FlatBlocks)
{
    std::uint16_t ones[64];
    std::fill(ones, ones + 64, std::uint16_t{1});
    struct Case {
        std::int16_t dc;
        int sample;
    };
    // A lone DC value d adds d / 8 to 128: 80 gives 138, 1016 gives 255 and -1024 gives 0.
    for (const Case& c : {Case{0, 128}, Case{8, 129}, Case{80, 138}, Case{1016, 255}, Case{-1024, 0}}) {
        std::int16_t block[64] = {};
        block[0] = c.dc;
        for (std::uint8_t sample : Transform(block, ones)) {
            EXPECT_EQ(c.sample, sample) << c.dc;
        }
    }
    // A zero quantisation table gives 128 whatever the coefficients.
    std::int16_t busy[64];
    std::fill(busy, busy + 64, std::int16_t{77});
    const std::uint16_t zeros[64] = {};
    for (std::uint8_t sample : Transform(busy, zeros)) {
        EXPECT_EQ(128, sample);
    }
    // Half a step mixes 128 and 129.
    std::int16_t half[64] = {};
    // In the model's arithmetic, row 0 becomes (65536 + 65536) >> 11 = 64, and the rounders leave
    // 1 in rows 1 and 2. The column sums come to 63 in sample rows 3 and 4 and to 64 or more in
    // the others, so the shift by 6 gives 0 or 1: samples of 128 or 129.
    half[0] = 4;
    const std::vector<std::uint8_t> mixed = Transform(half, ones);
    EXPECT_NE(mixed.end(), std::find(mixed.begin(), mixed.end(), 128));
    EXPECT_NE(mixed.end(), std::find(mixed.begin(), mixed.end(), 129));
    for (std::uint8_t sample : mixed) {
        EXPECT_TRUE(sample == 128 || sample == 129);
    }
}

TEST(InverseDct, DequantisedValuesWrapToSixteenBits)
{
    std::int16_t coefficients[64] = {};
    coefficients[0] = 300;
    std::uint16_t table[64];
    std::fill(table, table + 64, std::uint16_t{255});
    std::int16_t wrapped[64] = {};
    wrapped[0] = 10964; // 300 x 255 = 76500 = 65536 + 10964
    std::uint8_t expected[64];
    // This entry point does no dequantising, so it shows what the wrapped value alone should give.
    ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(wrapped, expected, 8, 128, 0, 255));
    const std::vector<std::uint8_t> samples = Transform(coefficients, table);
    EXPECT_EQ(0, std::memcmp(expected, samples.data(), 64));
}

TEST(InverseDct, RowsOfANarrowStepOverlap)
{
    std::int16_t block[64] = {};
    for (int row = 0; row < 8; ++row) {
        // Only the first coefficient of each row is set, so samples are equal along a row and vary
        // from row to row.
        block[8 * row] = static_cast<std::int16_t>(row * 40);
    }
    std::uint8_t wide[8 * 8];
    ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(block, wide, 8, 128, 0, 255));
    // Seven steps of 4 plus a full last row: 36 bytes. Row 6 starts at 24 and row 7 at 28, so
    // bytes 24 to 27 are all that stays of row 6.
    std::vector<std::uint8_t> narrow(7 * 4 + 8, 0xEE);
    ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(block, narrow.data(), 4, 128, 0, 255));
    // Row 7 is written last, in full; of row 6 only the part that row 7 did not cover stays.
    EXPECT_EQ(0, std::memcmp(wide + 56, narrow.data() + 28, 8));
    EXPECT_EQ(0, std::memcmp(wide + 48, narrow.data() + 24, 4));
}

TEST(InverseDct, OtherLimitsClampAfterSaturation)
{
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
        std::int16_t block[64];
        RandomJpegBlock(random, block);
        const std::uint8_t minimum = static_cast<std::uint8_t>(random() % 100);
        const std::uint8_t maximum = static_cast<std::uint8_t>(150 + random() % 100);
        // Levels run from -128 to 383. The cast to int comes before the subtraction because the
        // generator's values are unsigned.
        const std::int16_t level = static_cast<std::int16_t>(static_cast<int>(random() % 512) - 128);
        std::uint8_t ours[64];
        std::uint8_t model[64];
        ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(block, ours, 8, level, minimum, maximum));
        ModelIdct(block, model, 8, level, minimum, maximum);
        ASSERT_EQ(0, std::memcmp(model, ours, 64)) << i;
        for (std::uint8_t sample : ours) {
            ASSERT_GE(sample, minimum);
            ASSERT_LE(sample, maximum);
        }
    }
}

namespace {

// Block i of the random suite: a JPEG-like one for even i, any 16-bit values otherwise.
void Block(std::mt19937& random, int i)
{
    std::int16_t coefficients[64];
    std::uint16_t table[64];
    if (i % 2 == 0) {
        RandomJpegBlock(random, coefficients);
        std::fill(table, table + 64, std::uint16_t{1});
    } else {
        for (int k = 0; k < 64; ++k) {
            coefficients[k] = static_cast<std::int16_t>(random());
            // Blocks with i % 4 == 1 keep the raw coefficients; those with i % 4 == 3 multiply by
            // 1 to 255.
            table[k] = static_cast<std::uint16_t>(i % 4 == 1 ? 1 : 1 + random() % 255);
        }
    }
    std::int16_t dequantised[64];
    for (int k = 0; k < 64; ++k) {
        // Keeps the low 16 bits of the product, as the code under test has to: 20000 x 4 = 80000
        // becomes 14464.
        dequantised[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(coefficients[k] * table[k]));
    }
    const std::int32_t step = 8 + (i % 5) * 3;
    // The size ends with the last sample of row 7. Steps run from 8 to 20 and both buffers start
    // as zeros, so comparing them whole also catches a write into the gaps between rows.
    std::vector<std::uint8_t> ours(static_cast<std::size_t>(7 * step + 8), 0);
    std::vector<std::uint8_t> model(ours.size(), 0);
    ASSERT_EQ(kStatusOk, DequantizeIdct8x8U8(coefficients, ours.data(), step, table));
    ModelIdct(dequantised, model.data(), step, 128, 0, 255);
    ASSERT_EQ(model, ours) << "block " << i;
}

} // namespace

TEST(InverseDct, BitExactWithTheModelOnRandomBlocks)
{
    // 100,000 blocks on a processor without AVX2 and 100,000 on this one: JPEG-like ones, and
    // blocks of any 16-bit values that drive every saturation; the quantisation table sometimes
    // wraps the products.
    std::mt19937 random(1234);
    const auto blocks = [&random](int first) {
        for (int i = first; i < first + 100000; ++i) {
            Block(random, i);
            // A failed ASSERT in Block returns from Block only, so the loop has to ask whether one
            // happened.
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    };
    {
        const FakeCpuid withoutAvx2;
        // The fake sets no leaves, so its feature bits read as zeros. It is declared before this
        // guard because the guard hands out its address and must be destroyed first. Leaving the
        // scope brings the real processor back for the second half.
        const ScopedCpuid processor(withoutAvx2);
        blocks(0);
    }
    blocks(100000);
}

// Blocks whose dequantised values are zero but for the DC term take a reduced transform: it
// gives the full transform's bytes for every DC value, also where an AC product wraps to zero,
// and under other levels and limits.
TEST(InverseDct, DcOnlyBlocksMatchTheModelForEveryDcValue)
{
    std::uint16_t table[64];
    std::fill(table, table + 64, std::uint16_t{16});
    table[0] = 1;
    // The counter is wider than 16 bits so that it can pass 32767 and end the loop.
    for (std::int32_t dc = -32768; dc <= 32767; ++dc) {
        std::int16_t coefficients[64] = {};
        coefficients[0] = static_cast<std::int16_t>(dc);
        // 4096 x 16 wraps to 0 after dequantisation.
        coefficients[1 + (dc & 31)] = static_cast<std::int16_t>((dc & 64) != 0 ? 4096 : 0);
        std::int16_t dequantised[64] = {};
        dequantised[0] = static_cast<std::int16_t>(dc);
        std::uint8_t model[64];
        ModelIdct(dequantised, model, 8, 128, 0, 255);
        ASSERT_EQ(std::vector<std::uint8_t>(model, model + 64), Transform(coefficients, table)) << "DC " << dc;
        // Other limits and another level are tried on every 97th value only, to keep the run
        // short.
        if (dc % 97 == 0) {
            std::uint8_t ours[64];
            ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(dequantised, ours, 8, 100, 20, 230));
            ModelIdct(dequantised, model, 8, 100, 20, 230);
            ASSERT_EQ(std::vector<std::uint8_t>(model, model + 64), std::vector<std::uint8_t>(ours, ours + 64))
                << "DC " << dc;
        }
    }
}

TEST(InverseDct, WithinOneOfTheExactTransform)
{
    std::mt19937 random(77);
    std::uint16_t ones[64];
    std::fill(ones, ones + 64, std::uint16_t{1});
    double cosines[8][8];
    for (int x = 0; x < 8; ++x) {
        for (int u = 0; u < 8; ++u) {
            // The factor for u = 0 is sqrt(0.5) in each direction, so with the division by 4 below
            // a DC value counts for an eighth, as in FlatBlocks.
            cosines[x][u] = (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
        }
    }
    int largestError = 0;
    for (int i = 0; i < 100000; ++i) {
        std::int16_t block[64];
        RandomJpegBlock(random, block);
        const std::vector<std::uint8_t> ours = Transform(block, ones);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v) {
                    for (int u = 0; u < 8; ++u) {
                        sum += cosines[y][v] * cosines[x][u] * block[8 * v + u];
                    }
                }
                // The level is added before rounding and the result clamped to 0 to 255, so
                // samples out of range are compared after the same limiting as the integer code's.
                const int exact = std::clamp(static_cast<int>(std::lround(sum / 4 + 128)), 0, 255);
                const int error = std::abs(exact - ours[static_cast<std::size_t>(8 * y + x)]);
                largestError = std::max(largestError, error);
                ASSERT_LE(error, 1) << "block " << i << " sample " << x << "," << y;
            }
        }
    }
    EXPECT_LE(largestError, 1);
}

} // namespace QuillmarkTest

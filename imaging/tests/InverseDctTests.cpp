#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/InverseDct.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The transform's arithmetic written out value by value, as a model for the vector code.
std::int32_t Saturate16(std::int32_t value)
{
    return std::clamp(value, -32768, 32767);
}

std::int32_t Add16(std::int32_t a, std::int32_t b)
{
    return Saturate16(a + b);
}

std::int32_t Sub16(std::int32_t a, std::int32_t b)
{
    return Saturate16(a - b);
}

std::int32_t Hi16(std::int32_t a, std::int32_t b)
{
    return (a * b) >> 16;
}

void ModelIdct(const std::int16_t block[64], std::uint8_t* destination, std::int32_t step, std::int16_t level,
               std::uint8_t minimum, std::uint8_t maximum)
{
    static const std::int32_t constants[4][7] = {
        {16384, 21407, 8867, 22725, 19266, 12873, 4520},  // rows 0, 4
        {22725, 29692, 12299, 31521, 26722, 17855, 6270}, // rows 1, 7
        {21407, 27969, 11585, 29692, 25172, 16819, 5906}, // rows 2, 6
        {19266, 25172, 10426, 26722, 22654, 15137, 5315}, // rows 3, 5
    };
    static const int pairOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    static const std::int32_t rounders[8] = {65536, 2901, 2260, 1704, 1024, 455, 512, 373};
    std::int32_t rows[8][8];
    for (int r = 0; r < 8; ++r) {
        const std::int32_t* c = constants[pairOfRow[r]];
        const std::uint32_t c4 = static_cast<std::uint32_t>(c[0]), c2 = static_cast<std::uint32_t>(c[1]),
                            c6 = static_cast<std::uint32_t>(c[2]), c1 = static_cast<std::uint32_t>(c[3]),
                            c3 = static_cast<std::uint32_t>(c[4]), c5 = static_cast<std::uint32_t>(c[5]),
                            c7 = static_cast<std::uint32_t>(c[6]);
        std::uint32_t x[8];
        for (int i = 0; i < 8; ++i) {
            x[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(block[8 * r + i]));
        }
        // 32-bit sums that wrap modulo 2^32.
        const std::uint32_t rounder = static_cast<std::uint32_t>(rounders[r]);
        const std::uint32_t a0 = c4 * x[0] + c2 * x[2] + c4 * x[4] + c6 * x[6] + rounder;
        const std::uint32_t a1 = c4 * x[0] + c6 * x[2] - c4 * x[4] - c2 * x[6] + rounder;
        const std::uint32_t a2 = c4 * x[0] - c6 * x[2] - c4 * x[4] + c2 * x[6] + rounder;
        const std::uint32_t a3 = c4 * x[0] - c2 * x[2] + c4 * x[4] - c6 * x[6] + rounder;
        const std::uint32_t b0 = c1 * x[1] + c3 * x[3] + c5 * x[5] + c7 * x[7];
        const std::uint32_t b1 = c3 * x[1] - c7 * x[3] - c1 * x[5] - c5 * x[7];
        const std::uint32_t b2 = c5 * x[1] - c1 * x[3] + c7 * x[5] + c3 * x[7];
        const std::uint32_t b3 = c7 * x[1] - c5 * x[3] + c3 * x[5] - c1 * x[7];
        const auto out = [](std::uint32_t sum) { return Saturate16(static_cast<std::int32_t>(sum) >> 11); };
        rows[r][0] = out(a0 + b0);
        rows[r][7] = out(a0 - b0);
        rows[r][1] = out(a1 + b1);
        rows[r][6] = out(a1 - b1);
        rows[r][2] = out(a2 + b2);
        rows[r][5] = out(a2 - b2);
        rows[r][3] = out(a3 + b3);
        rows[r][4] = out(a3 - b3);
    }
    const std::int32_t t1 = 13036, t2 = 27146, t3 = -21746, k4 = -19195;
    for (int column = 0; column < 8; ++column) {
        std::int32_t x[8];
        for (int i = 0; i < 8; ++i) {
            x[i] = rows[i][column];
        }
        const std::int32_t u = Add16(Add16(Hi16(x[5], t3), x[5]), x[3]);
        const std::int32_t v = Sub16(x[5], Add16(Hi16(x[3], t3), x[3]));
        const std::int32_t z = Add16(Hi16(x[7], t1), x[1]);
        const std::int32_t w = Sub16(Hi16(x[1], t1), x[7]);
        const std::int32_t b0 = Add16(u, z), d1 = Sub16(z, u), b3 = Add16(w, v), d2 = Sub16(w, v);
        const std::int32_t e = Add16(d1, d2), f = Sub16(d1, d2);
        const std::int32_t b1 = Add16(Hi16(k4, e), e), b2 = Add16(Hi16(k4, f), f);
        const std::int32_t p = Add16(Hi16(x[6], t2), x[2]), q = Sub16(Hi16(x[2], t2), x[6]);
        const std::int32_t s = Add16(x[4], x[0]), d = Sub16(x[0], x[4]);
        const std::int32_t a0 = Add16(s, p), a3 = Sub16(s, p), a1 = Add16(d, q), a2 = Sub16(d, q);
        const std::int32_t outputs[8] = {Add16(a0, b0) >> 6, Add16(a1, b1) >> 6, Add16(a2, b2) >> 6, Add16(a3, b3) >> 6,
                                         Sub16(a3, b3) >> 6, Sub16(a2, b2) >> 6, Sub16(a1, b1) >> 6, Sub16(a0, b0) >> 6};
        for (int r = 0; r < 8; ++r) {
            std::int32_t sample = std::clamp(Add16(outputs[r], level), 0, 255);
            sample = std::clamp(sample, static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum));
            destination[r * step + column] = static_cast<std::uint8_t>(sample);
        }
    }
}

// Coefficients as JPEG data gives them: most zero, low frequencies large, the DC term up
// to the 8-bit range.
void RandomJpegBlock(std::mt19937& random, std::int16_t block[64])
{
    for (int i = 0; i < 64; ++i) {
        const int u = i % 8;
        const int v = i / 8;
        const int limit = i == 0 ? 1023 : 600 / (1 + u + v);
        const bool present = i == 0 || std::uniform_int_distribution<int>(0, 3)(random) == 0;
        block[i] = static_cast<std::int16_t>(present ? std::uniform_int_distribution<int>(-limit, limit)(random) : 0);
    }
}

std::vector<std::uint8_t> Transform(const std::int16_t* coefficients, const std::uint16_t* table)
{
    std::vector<std::uint8_t> samples(64);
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
    ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(wrapped, expected, 8, 128, 0, 255));
    const std::vector<std::uint8_t> samples = Transform(coefficients, table);
    EXPECT_EQ(0, std::memcmp(expected, samples.data(), 64));
}

TEST(InverseDct, RowsOfANarrowStepOverlap)
{
    std::int16_t block[64] = {};
    for (int row = 0; row < 8; ++row) {
        block[8 * row] = static_cast<std::int16_t>(row * 40);
    }
    std::uint8_t wide[8 * 8];
    ASSERT_EQ(kStatusOk, Idct8x8LevelShiftU8(block, wide, 8, 128, 0, 255));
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

TEST(InverseDct, BitExactWithTheModelOnRandomBlocks)
{
    // 100,000 blocks: JPEG-like ones, and blocks of any 16-bit values that drive every
    // saturation; the quantisation table sometimes wraps the products.
    std::mt19937 random(1234);
    for (int i = 0; i < 100000; ++i) {
        std::int16_t coefficients[64];
        std::uint16_t table[64];
        if (i % 2 == 0) {
            RandomJpegBlock(random, coefficients);
            std::fill(table, table + 64, std::uint16_t{1});
        } else {
            for (int k = 0; k < 64; ++k) {
                coefficients[k] = static_cast<std::int16_t>(random());
                table[k] = static_cast<std::uint16_t>(i % 4 == 1 ? 1 : 1 + random() % 255);
            }
        }
        std::int16_t dequantised[64];
        for (int k = 0; k < 64; ++k) {
            dequantised[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(coefficients[k] * table[k]));
        }
        const std::int32_t step = 8 + (i % 5) * 3;
        std::vector<std::uint8_t> ours(static_cast<std::size_t>(7 * step + 8), 0);
        std::vector<std::uint8_t> model(ours.size(), 0);
        ASSERT_EQ(kStatusOk, DequantizeIdct8x8U8(coefficients, ours.data(), step, table));
        ModelIdct(dequantised, model.data(), step, 128, 0, 255);
        ASSERT_EQ(model, ours) << "block " << i;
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

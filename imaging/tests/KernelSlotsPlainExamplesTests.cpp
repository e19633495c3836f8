#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorCubicNewtonPlain.h"
#include "imaging/ResizeInteriorCubicPlain.h"
#include "imaging/ResizeInteriorLanczosClampedPlain.h"
#include "imaging/ResizeInteriorLanczosPlain.h"
#include "imaging/tests/GuardedBuffer.h"
#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One work value through the all-element and the three-of-four blends of the cubic-family and
// Lanczos sets, weighted 1 on the source row and 0 elsewhere; every result must be the same.
template <class Element>
std::vector<Element> BlendedAlone(float value, float weight = 1.0f)
{
    const float zero[3] = {0, 0, 0};
    const float r[3] = {value, value, value};
    const float cubicWeights[4] = {0, weight, 0, 0};
    const float lanczosWeights[6] = {0, 0, weight, 0, 0, 0};
    Element all[2] = {};
    Element pixel[4] = {};
    std::vector<Element> results;
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        BlendRowsCubicWeightedU8Plain(all, 1, cubicWeights, zero, r, zero, zero);
        BlendRowsCubicWeightedU8Ch3Of4Plain(pixel, 1, cubicWeights, zero, r, zero, zero);
        results = {all[0], pixel[0], pixel[2]};
        BlendRowsLanczosU8Plain(all, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
        BlendRowsLanczosU8Ch3Of4Plain(pixel, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        BlendRowsCubicWeightedU16Plain(all, 1, cubicWeights, zero, r, zero, zero);
        BlendRowsCubicWeightedU16Ch3Of4Plain(pixel, 1, cubicWeights, zero, r, zero, zero);
        results = {all[0], pixel[0], pixel[2]};
        BlendRowsLanczosU16Plain(all, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
        BlendRowsLanczosU16Ch3Of4Plain(pixel, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
    } else {
        BlendRowsCubicWeightedS16Plain(all, 1, cubicWeights, zero, r, zero, zero);
        BlendRowsCubicWeightedS16Ch3Of4Plain(pixel, 1, cubicWeights, zero, r, zero, zero);
        results = {all[0], pixel[0], pixel[2]};
        BlendRowsLanczosS16Plain(all, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
        BlendRowsLanczosS16Ch3Of4Plain(pixel, 1, lanczosWeights, zero, zero, r, zero, zero, zero);
    }
    results.insert(results.end(), {all[0], pixel[0], pixel[2]});
    return results;
}

template <class Element>
void ExpectRounding(float value, int expected, float weight = 1.0f)
{
    EXPECT_EQ(std::vector<Element>(6, Element(expected)), BlendedAlone<Element>(value, weight))
        << "value " << value << " weight " << weight;
}

} // namespace

// A non-negative value rounds up from a fraction of 0.4999999; 16-bit signed values round halves
// away from zero with the same bias on each side; all saturate.
TEST(KernelSlotsPlainExamples, BlendsRoundWithTheBias)
{
    struct Case {
        float value;
        int expected;
    };
    for (const Case c : {Case{0.5f, 1}, Case{0.49999991f, 1}, Case{0.49999988f, 0}, Case{2.5f, 3}, Case{254.5f, 255},
                         Case{-1.6f, 0}, Case{300.0f, 255}, Case{0.0f, 0}}) {
        ExpectRounding<std::uint8_t>(c.value, c.expected);
    }
    for (const Case c : {Case{0.49999988f, 0}, Case{1.5f, 2}, Case{65534.5f, 65535}, Case{70000.0f, 65535},
                         Case{-3.0f, 0}}) {
        ExpectRounding<std::uint16_t>(c.value, c.expected);
    }
    for (const Case c : {Case{2.5f, 3}, Case{-2.5f, -3}, Case{-0.5f, -1}, Case{-1.3f, -1}, Case{-0.49999979f, 0},
                         Case{0.0f, 0}, Case{32766.5f, 32767}, Case{-32768.7f, -32768}, Case{0.49999988f, 0}}) {
        ExpectRounding<std::int16_t>(c.value, c.expected);
    }
}

// A value that is NaN or lies outside 32 bits truncates to -2147483648: the lower bound, however
// large the value.
TEST(KernelSlotsPlainExamples, NaNAndHugeValuesGiveTheLowerBound)
{
    for (const float weight : {kNaN, 1e10f, -1e10f}) {
        ExpectRounding<std::uint8_t>(1.0f, 0, weight);
        ExpectRounding<std::uint16_t>(1.0f, 0, weight);
        ExpectRounding<std::int16_t>(1.0f, -32768, weight);
    }
    ExpectRounding<std::uint8_t>(3e9f, 0);
    ExpectRounding<std::int16_t>(2147483000.0f, 32767);

    std::uint8_t newton[2] = {7, 7};
    const float r[1] = {1.0f};
    BlendRowsCubicNewtonU8Plain(newton, 1, kNaN, r, r, r, r);
    BlendRowsCubicNewtonU8Ch3Of4Plain(newton, 0, kNaN, r, r, r, r);
    EXPECT_EQ(0, newton[0]);
    EXPECT_EQ(7, newton[1]);
    const float huge[1] = {3e9f};
    std::uint16_t newton16 = 7;
    BlendRowsCubicNewtonU16Plain(&newton16, 1, 0.0f, huge, huge, huge, huge);
    EXPECT_EQ(0, newton16);
}

// The order of the terms shows where they cancel: 1e17 - 1e17 + 1 is 1 when the 1 comes last
// and 0 when it comes first. The 16-bit signed blends add the first row's term last; the others
// add it first.
TEST(KernelSlotsPlainExamples, SignedBlendsAddTheFirstRowLast)
{
    const float first[1] = {1.0f};
    const float big[1] = {1e17f};
    const float minusBig[1] = {-1e17f};
    const float zero[1] = {0.0f};
    const float ones[6] = {1, 1, 1, 1, 1, 1};
    std::int16_t s16 = -7;
    BlendRowsCubicWeightedS16Plain(&s16, 1, ones, first, big, minusBig, zero);
    EXPECT_EQ(1, s16);
    BlendRowsLanczosS16Plain(&s16, 1, ones, first, big, minusBig, zero, zero, zero);
    EXPECT_EQ(1, s16);
    std::int16_t pixel[4] = {-7, -7, -7, 42};
    const float first3[3] = {1, 1, 1};
    const float big3[3] = {1e17f, 1e17f, 1e17f};
    const float minusBig3[3] = {-1e17f, -1e17f, -1e17f};
    const float zero3[3] = {0, 0, 0};
    BlendRowsLanczosS16Ch3Of4Plain(pixel, 1, ones, first3, big3, minusBig3, zero3, zero3, zero3);
    EXPECT_EQ((std::vector<std::int16_t>{1, 1, 1, 42}), std::vector<std::int16_t>(pixel, pixel + 4));
    BlendRowsCubicWeightedS16Ch3Of4Plain(pixel, 1, ones, first3, big3, minusBig3, zero3);
    EXPECT_EQ((std::vector<std::int16_t>{1, 1, 1, 42}), std::vector<std::int16_t>(pixel, pixel + 4));

    std::uint8_t u8 = 7;
    BlendRowsCubicWeightedU8Plain(&u8, 1, ones, first, big, minusBig, zero);
    EXPECT_EQ(0, u8);
    float f32 = -7;
    BlendRowsLanczosF32Plain(&f32, 1, ones, first, big, minusBig, zero, zero, zero);
    EXPECT_EQ(0.0f, f32);
    // The horizontal sums run in tap order: 1e17, 1, -1e17, 1 gives 1.
    const float samples[6] = {1e17f, 1.0f, -1e17f, 1.0f, 0.0f, 0.0f};
    const std::int32_t cubicOffset = 1;
    const std::int32_t lanczosOffset = 2;
    float work = -7;
    InterpolateRowCubicWeightedF32Ch1Plain(samples, 1, &cubicOffset, ones, &work);
    EXPECT_EQ(1.0f, work);
    InterpolateRowLanczosF32Ch1Plain(samples, &lanczosOffset, ones, &work, 1);
    EXPECT_EQ(1.0f, work);
}

// The worked values of the Newton form: 0, 0, 255, 255 at t = 0.5, 0.25 and 0.75, the overshoots
// at the ends, the sample itself at t = 0, and the three-of-four blends leave element 3 alone.
TEST(KernelSlotsPlainExamples, NewtonFormWorkedValues)
{
    struct Case {
        float r[4];
        float t;
        int expected;
    };
    for (const Case c : {Case{{0, 0, 255, 255}, 0.5f, 128}, Case{{0, 0, 255, 255}, 0.25f, 60},
                         Case{{0, 0, 255, 255}, 0.75f, 195}, Case{{0, 255, 255, 0}, 0.5f, 255},
                         Case{{255, 0, 0, 255}, 0.5f, 0}}) {
        std::uint8_t all = 7;
        BlendRowsCubicNewtonU8Plain(&all, 1, c.t, &c.r[0], &c.r[1], &c.r[2], &c.r[3]);
        EXPECT_EQ(c.expected, all) << c.t;
        const float r0[3] = {c.r[0], c.r[0], c.r[0]};
        const float r1[3] = {c.r[1], c.r[1], c.r[1]};
        const float r2[3] = {c.r[2], c.r[2], c.r[2]};
        const float r3[3] = {c.r[3], c.r[3], c.r[3]};
        std::uint8_t pixel[4] = {7, 7, 7, 42};
        BlendRowsCubicNewtonU8Ch3Of4Plain(pixel, 1, c.t, r0, r1, r2, r3);
        EXPECT_EQ((std::vector<std::uint8_t>{std::uint8_t(c.expected), std::uint8_t(c.expected),
                                             std::uint8_t(c.expected), 42}),
                  std::vector<std::uint8_t>(pixel, pixel + 4));
    }

    // Samples 10, 20, 40, 80 at t = 0 give 20 in every horizontal kernel, the three-channel one
    // with pixels 5 elements apart.
    const std::uint8_t row[4] = {10, 20, 40, 80};
    const std::int32_t one = 1;
    const float t0 = 0.0f;
    float work[4] = {-1, -1, -1, -1};
    InterpolateRowCubicNewtonU8Ch1Plain(row, 1, &one, &t0, work);
    EXPECT_EQ(20.0f, work[0]);
    std::uint16_t wide[20];
    for (int k = 0; k < 20; ++k) {
        wide[k] = std::uint16_t(10 * (1 << (k / 5)) + k % 5);
    }
    const std::int32_t five = 5;
    InterpolateRowCubicU16Ch3Plain(wide, 1, 5, &five, &t0, work);
    EXPECT_EQ((std::vector<float>{20, 21, 22, -1}), std::vector<float>(work, work + 4));

    // Every column takes the same path: the fifth of eight columns equals the only one of one.
    const float fractions[8] = {0.1f, 0.9f, 0.3f, 0.7f, 0.37f, 0.5f, 0.25f, 0.63f};
    const float samples[12] = {0.3f, 1e-3f, 7.77f, -2.1f, 100.5f, 3.25f, 1.0f / 3.0f, 9.0f, -0.5f, 2.0f, 0.1f, 4.0f};
    std::int32_t offsets[8];
    for (int j = 0; j < 8; ++j) {
        offsets[j] = 1 + j;
    }
    float eight[8];
    InterpolateRowCubicNewtonF32Ch1Plain(samples, 8, offsets, fractions, eight);
    float alone = 0;
    InterpolateRowCubicNewtonF32Ch1Plain(samples, 1, offsets + 4, fractions + 4, &alone);
    EXPECT_EQ(eight[4], alone);

    // A count of zero writes nothing.
    float untouched = -5;
    InterpolateRowCubicNewtonF32Ch1Plain(samples, 0, offsets, fractions, &untouched);
    BlendRowsCubicNewtonF32Plain(&untouched, 0, 0.5f, samples, samples, samples, samples);
    EXPECT_EQ(-5.0f, untouched);
}

// The worked values of the clamped kernels: the outside weights go to the edge pixel, a constant
// row keeps its value times the weights' sum, and the walk stops at a pixel of no phase.
TEST(KernelSlotsPlainExamples, ClampedEdgesAndThePhaseWalk)
{
    const float w[6] = {0.125f, 0.125f, 0.25f, 0.25f, 0.125f, 0.125f};
    const std::int32_t zero = 0;
    float work[3] = {-1, -1, -1};

    // Left edge, margin 0: 8 x 0.5 + 16 x 0.25 + 32 x 0.125 + 64 x 0.125.
    const std::uint8_t left[6] = {8, 16, 32, 64, 0, 0};
    InterpolateRowLanczosClampedU8Ch1Plain(left, &zero, w, work, 1, 0, 6);
    EXPECT_EQ(20.0f, work[0]);

    // Right edge: only pixels W - 3 .. W - 1 are read; the row ends at an inaccessible page and
    // the pixels before are NaN.
    GuardPageBuffer page(64);
    float* right = reinterpret_cast<float*>(page.Place(12 * sizeof(float), 0));
    for (int k = 0; k < 9; ++k) {
        right[k] = kNaN;
    }
    right[9] = 8;
    right[10] = 16;
    right[11] = 32;
    const std::int32_t last = 11;
    InterpolateRowLanczosClampedF32Ch1Plain(right, &last, w, work, 1, 0, 12);
    EXPECT_EQ(27.0f, work[0]);

    // W = 12, offsets 0, 11, 12: pixels 0 and 1 are written, pixel 2 fits no phase and the walk
    // stops there.
    std::uint8_t row[16];
    for (int k = 0; k < 16; ++k) {
        row[k] = std::uint8_t(10 * k);
    }
    const std::int32_t offsets[4] = {0, 11, 12, 12};
    std::vector<float> weights(24);
    for (int j = 0; j < 4; ++j) {
        std::copy(w, w + 6, weights.begin() + 6 * j);
    }
    float stop[4] = {-1, -1, -1, -1};
    InterpolateRowLanczosClampedU8Ch1Plain(row, offsets, weights.data(), stop, 4, 0, 12);
    EXPECT_EQ(0.0f * 0.5f + 10 * 0.25f + 20 * 0.125f + 30 * 0.125f, stop[0]);
    EXPECT_EQ(110 * 0.75f + (90 * 0.125f + 100 * 0.125f), stop[1]);
    EXPECT_EQ(-1.0f, stop[2]);
    EXPECT_EQ(-1.0f, stop[3]);

    // A constant row keeps V x the sum of the weights at every pixel, edges included, for every
    // margin; with margin 1 pixel 0 reads pixel -1 for both outside taps, with 2, 5 and -1 the
    // pixels -2 and -1 as they are.
    const float sum = 1.0f;
    std::uint16_t constant[3 * 14];
    for (std::uint16_t& v : constant) {
        v = 1000;
    }
    const std::uint16_t* origin = constant + 3 * 2;
    for (const std::int32_t margin : {0, 1, 2}) {
        std::vector<std::int32_t> columns;
        for (int x = 0; x < 12; ++x) {
            columns.push_back(3 * x);
        }
        std::vector<float> all(6 * columns.size());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            std::copy(w, w + 6, all.begin() + std::ptrdiff_t(6 * j));
        }
        std::vector<float> out(3 * columns.size(), -1);
        InterpolateRowLanczosClampedU16Ch3Plain(origin, 3, columns.data(), all.data(), out.data(),
                                                std::int32_t(columns.size()), margin, 12);
        EXPECT_EQ(std::vector<float>(out.size(), 1000 * sum), out) << "margin " << margin;
    }
    std::uint8_t marked[8] = {1, 2, 100, 100, 100, 100, 100, 100};
    for (const std::int32_t margin : {1, 2, 5, -1}) {
        InterpolateRowLanczosClampedU8Ch1Plain(marked + 2, &zero, w, work, 1, margin, 6);
        const float expected = margin == 1 ? 2 * 0.25f + 100 * 0.75f : 1 * 0.125f + 2 * 0.125f + 100 * 0.75f;
        EXPECT_EQ(expected, work[0]) << "margin " << margin;
    }

    // A width of 0 writes nothing.
    work[0] = -3;
    InterpolateRowLanczosClampedU8Ch4Plain(left, &zero, w, work, 0, 0, 6);
    EXPECT_EQ(-3.0f, work[0]);
}

// The copies: statuses in their order, memmove's result for every distance and count, nothing
// written outside the destination.
TEST(KernelSlotsPlainExamples, CopyInt32StatusesAndCounts)
{
    std::int32_t from[24];
    std::int32_t to[25];
    for (int k = 0; k < 24; ++k) {
        from[k] = 1000 + k;
        to[k] = -1;
    }
    to[24] = -1;
    EXPECT_EQ(kStatusNullPointer, CopyInt32Plain(nullptr, to, 0));
    EXPECT_EQ(kStatusNullPointer, CopyInt32Plain(from, nullptr, -1));
    EXPECT_EQ(kStatusBadSize, CopyInt32Plain(from, to, -1));
    EXPECT_EQ(kStatusBadSize, CopyInt32Plain(from, to, 0));
    EXPECT_EQ(std::vector<std::int32_t>(25, -1), std::vector<std::int32_t>(to, to + 25));
    EXPECT_EQ(kStatusOk, CopyInt32Plain(from, to, 24));
    EXPECT_EQ(std::vector<std::int32_t>(from, from + 24), std::vector<std::int32_t>(to, to + 24));
    EXPECT_EQ(-1, to[24]);
}

// 2^29 + 3 elements are 2 GiB and 12 bytes, more than a 32-bit byte count holds: every byte
// arrives and the bytes up to the inaccessible page after the destination keep their fill. It
// needs 4 GiB of memory, so it runs only with QUILLMARK_LONG_SWEEP=1.
TEST(KernelSlotsPlainExamples, CopyInt32CountsBytesBeyond32Bits)
{
    const char* longSweep = std::getenv("QUILLMARK_LONG_SWEEP");
    if (longSweep == nullptr || *longSweep == '\0' || *longSweep == '0') {
        GTEST_SKIP() << "set QUILLMARK_LONG_SWEEP=1 to copy 2 GiB";
    }
    constexpr std::int32_t kCount = (std::int32_t(1) << 29) + 3;
    constexpr std::size_t kBytes = 4 * std::size_t(kCount);
    GuardPageBuffer sourcePage(kBytes);
    GuardPageBuffer destinationPage(kBytes);
    auto* source = reinterpret_cast<std::int32_t*>(sourcePage.Place(kBytes, 0));
    auto* destination = reinterpret_cast<std::int32_t*>(destinationPage.Place(kBytes, 0));
    for (std::int32_t k = 0; k < kCount; ++k) {
        source[k] = k;
    }
    ASSERT_EQ(kStatusOk, CopyInt32Plain(source, destination, kCount));
    EXPECT_EQ(0, std::memcmp(source, destination, kBytes));
    EXPECT_TRUE(destinationPage.OutsideIntact());
}

TEST(KernelSlotsPlainExamples, CopyBytesMovesLikeMemmove)
{
    constexpr std::size_t kArena = 800;
    GuardedBuffer arena(kArena, 0);
    std::vector<std::uint8_t> initial(kArena);
    for (std::size_t k = 0; k < kArena; ++k) {
        initial[k] = std::uint8_t(k * 7 + k / 251);
    }
    std::vector<std::uint8_t> expected(kArena);
    for (int distance = -200; distance <= 200; ++distance) {
        for (int count = 0; count <= 300; ++count) {
            std::copy(initial.begin(), initial.end(), arena.data());
            expected = initial;
            const std::size_t from = 250;
            const std::size_t to = std::size_t(std::ptrdiff_t(from) + distance);
            std::memmove(expected.data() + to, expected.data() + from, std::size_t(count));
            void* result = CopyBytesPlain(arena.data() + from, arena.data() + to, count);
            ASSERT_EQ(static_cast<void*>(arena.data() + to), result);
            ASSERT_EQ(0, std::memcmp(expected.data(), arena.data(), kArena))
                << "distance " << distance << " count " << count;
        }
        ASSERT_TRUE(arena.GuardsIntact()) << "distance " << distance;
    }
    std::uint8_t byte = 9;
    CopyBytesPlain(initial.data(), &byte, -5);
    EXPECT_EQ(9, byte);
}

} // namespace QuillmarkTest

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "imaging/CubicRowKernels.h"
#include "imaging/tests/CubicRowKernelsModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Fractions in [0, 1): 0, a half, a quarter, the largest below 1, anything on a 2^-24 grid.
float Fraction(RowRandom& random)
{
    const float picks[] = {0.0f, 0.5f, 0.25f, CubicModel::FloatOfBits(0x3F7FFFFF),
                           static_cast<float>(random.Below(1u << 24)) / 16777216.0f};
    return picks[random.Below(5)];
}

void FillFractions(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        Write(data + i, 0, Fraction(random));
    }
}

// A float between low and high with every mantissa bit in use, so that the order of the
// operations shows in the results.
float Spread(RowRandom& random, float low, float high)
{
    return low + static_cast<float>(random.Below(1u << 24)) * ((high - low) / 16777216.0f);
}

// Finite float samples of both signs.
void FillFloatSamples(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        Write(data + i, 0, Spread(random, -70000.0f, 70000.0f));
    }
}

// Work-row values around the destination range (so that both clamps occur): on quarters, so that
// halves occur, or with every mantissa bit in use, and now and then any bit pattern: huge,
// infinite or NaN.
std::function<void(std::uint8_t*, std::size_t, int, RowRandom&)> FillWorkValues(std::int32_t high)
{
    return [high](std::uint8_t* data, std::size_t size, int, RowRandom& random) {
        const auto span = static_cast<std::uint32_t>(4 * (high + high / 4 + 100));
        const float low = -static_cast<float>(high / 8 + 50);
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            float value = 0;
            switch (random.Below(8)) {
            case 0:
                value = CubicModel::FloatOfBits(static_cast<std::uint32_t>(random.Next()));
                break;
            case 1:
            case 2:
            case 3:
                value = low + static_cast<float>(random.Below(span)) / 4.0f;
                break;
            default:
                value = Spread(random, low, low + static_cast<float>(span) / 4.0f);
            }
            Write(data + i, 0, value);
        }
    };
}

// Offsets of P1 with P0 before it and P2, P3 after it inside a source row of length + 4 pixels of
// `stride` elements (one channel: of length + 8 elements).
RowArgument Offsets(std::int32_t stride, bool oneChannel)
{
    RowArgument offsets = Elements(4, 1, 0, [=](std::uint8_t* data, std::size_t size, int length, RowRandom& random) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            const auto choices = static_cast<std::uint32_t>(length) + (oneChannel ? 5 : 1);
            Write(data + i, 0, stride * (1 + static_cast<std::int32_t>(random.Below(choices))));
        }
    });
    offsets.alignment = 4;
    return offsets;
}

template <class T>
using Horizontal = std::function<void(const T*, std::int32_t, const std::int32_t*, const float*, float*)>;

// Arguments: the source row, the work row, the offsets, the fractions.
template <class T>
RowRoutine HorizontalPass(std::string name, std::int32_t stride, std::size_t channels, Horizontal<T> routine)
{
    const bool oneChannel = channels == 1;
    RowArgument source = oneChannel ? Elements(sizeof(T), 1, 8) : Elements(sizeof(T), stride, 4 * stride);
    if constexpr (std::is_same_v<T, float>) {
        source.fill = FillFloatSamples;
    }
    RowArgument fractions = Elements(4, 1, 0, FillFractions);
    fractions.alignment = 4;
    const std::ptrdiff_t step = oneChannel ? 1 : stride;
    return {std::move(name),
            {source, Elements(4, channels), Offsets(stride, oneChannel), fractions},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<const T>(a[0]), n, As<const std::int32_t>(a[2]), As<const float>(a[3]), As<float>(a[1]));
            }},
            [step, channels](std::uint8_t* const* a, int n) {
                CubicModel::Interpolate<T>(a[0], n, a[2], a[3], a[1], step, static_cast<std::ptrdiff_t>(channels));
            },
            {}};
}

using Vertical = void (*)(std::uint8_t*, std::int32_t, float, const float*, const float*, const float*, const float*);

// Arguments: the destination, the work rows R0 to R3, the row fraction.
template <class T>
RowRoutine VerticalPass(std::string name, bool threeOfFour,
                        void (*routine)(T*, std::int32_t, float, const float*, const float*, const float*, const float*))
{
    constexpr std::int32_t high = sizeof(T) == 1 ? 255 : 65535;
    const RowArgument destination =
        threeOfFour ? RowArgument{[](int n) { return sizeof(T) * 4 * static_cast<std::size_t>((n + 2) / 3); }, {}, 1}
                    : Elements(sizeof(T));
    const RowArgument row = Elements(4, 1, 0, FillWorkValues(high));
    return {std::move(name),
            {destination, row, row, row, row, Fixed(4, FillFractions)},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<T>(a[0]), n, Read<float>(a[5]), As<const float>(a[1]), As<const float>(a[2]),
                        As<const float>(a[3]), As<const float>(a[4]));
            }},
            [threeOfFour](std::uint8_t* const* a, int n) {
                const std::uint8_t* rows[4] = {a[1], a[2], a[3], a[4]};
                CubicModel::Blend<T>(a[0], n, Read<float>(a[5]), rows, threeOfFour, high);
            },
            {}};
}

template <class T>
Horizontal<T> WithStride(std::int32_t stride,
                         void (*routine)(const T*, std::int32_t, std::int32_t, const std::int32_t*, const float*, float*))
{
    return [stride, routine](const T* s, std::int32_t n, const std::int32_t* o, const float* f, float* w) {
        routine(s, n, stride, o, f, w);
    };
}

// The vertical pass of one value from four samples.
int BlendU8(float q0, float q1, float q2, float q3, float t)
{
    alignas(16) float rows[4][4];
    for (int k = 0; k < 4; ++k) {
        rows[0][k] = q0;
        rows[1][k] = q1;
        rows[2][k] = q2;
        rows[3][k] = q3;
    }
    std::uint8_t out[4] = {};
    BlendRowsCubicU8(out, 4, t, rows[0], rows[1], rows[2], rows[3]);
    return out[0];
}

} // namespace

std::vector<RowRoutine> CubicKernelRoutines()
{
    return {
        HorizontalPass<std::uint8_t>("InterpolateRowCubicU8Ch1", 1, 1, &InterpolateRowCubicU8Ch1),
        HorizontalPass<std::uint16_t>("InterpolateRowCubicU16Ch1", 1, 1, &InterpolateRowCubicU16Ch1),
        HorizontalPass<std::uint8_t>("InterpolateRowCubicU8Ch3 of 3-byte pixels", 3, 3,
                                     WithStride<std::uint8_t>(3, &InterpolateRowCubicU8Ch3)),
        HorizontalPass<std::uint8_t>("InterpolateRowCubicU8Ch3 of 4-byte pixels", 4, 3,
                                     WithStride<std::uint8_t>(4, &InterpolateRowCubicU8Ch3)),
        HorizontalPass<std::uint16_t>("InterpolateRowCubicU16Ch3 of 3-element pixels", 3, 3,
                                      WithStride<std::uint16_t>(3, &InterpolateRowCubicU16Ch3)),
        HorizontalPass<std::uint16_t>("InterpolateRowCubicU16Ch3 of 4-element pixels", 4, 3,
                                      WithStride<std::uint16_t>(4, &InterpolateRowCubicU16Ch3)),
        HorizontalPass<float>("InterpolateRowCubicF32Ch3 of 3-element pixels", 3, 3,
                              WithStride<float>(3, &InterpolateRowCubicF32Ch3)),
        HorizontalPass<float>("InterpolateRowCubicF32Ch3 of 4-element pixels", 4, 3,
                              WithStride<float>(4, &InterpolateRowCubicF32Ch3)),
        HorizontalPass<std::uint8_t>("InterpolateRowCubicU8Ch4", 4, 4, &InterpolateRowCubicU8Ch4),
        HorizontalPass<std::uint16_t>("InterpolateRowCubicU16Ch4", 4, 4, &InterpolateRowCubicU16Ch4),
        HorizontalPass<float>("InterpolateRowCubicF32Ch4", 4, 4, &InterpolateRowCubicF32Ch4),
        VerticalPass<std::uint8_t>("BlendRowsCubicU8", false, &BlendRowsCubicU8),
        VerticalPass<std::uint16_t>("BlendRowsCubicU16", false, &BlendRowsCubicU16),
        VerticalPass<std::uint8_t>("BlendRowsCubicU8Ch3Of4", true, &BlendRowsCubicU8Ch3Of4),
        VerticalPass<std::uint16_t>("BlendRowsCubicU16Ch3Of4", true, &BlendRowsCubicU16Ch3Of4),
    };
}

TEST(CubicRowKernels, EveryKernelMatchesTheFormulasAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(CubicKernelRoutines());
}

TEST(CubicRowKernels, NothingIsReadOrWrittenPastTheRows)
{
    ExpectEveryRoutineStaysInsideItsArguments(CubicKernelRoutines());
}

TEST(CubicRowKernels, Examples)
{
    EXPECT_EQ(1, BlendU8(0, 0, 1, 1, 0.5f));
    EXPECT_EQ(128, BlendU8(0, 0, 255, 255, 0.5f));
    EXPECT_EQ(23, BlendU8(10, 20, 30, 40, 0.25f));
    EXPECT_EQ(255, BlendU8(0, 255, 255, 0, 0.5f));
    EXPECT_EQ(0, BlendU8(255, 0, 0, 255, 0.5f));
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(77, BlendU8(77, 77, 77, 77, t)) << t;
    }
    EXPECT_EQ(200, BlendU8(3, 200, 9, 250, 0.0f));
    // The rounding constant lies above a half: a value just under 0.5 already gives 1.
    EXPECT_EQ(1, BlendU8(0, 0.49999997f, 0, 0, 0.0f));
    // The vertical pass groups its third difference as (Q3 - D2) + ((Q1 - Q2) - Q2): here the
    // horizontal grouping would give 205.5 and 206.
    EXPECT_EQ(205, BlendU8(118.460274f, 82.2903519f, 212.770309f, 12.8703222f, 0.888925791f));
    EXPECT_EQ(83, BlendU8(52.8007278f, 114.870064f, 47.9206848f, 9.62083054f, 0.555702031f));
    // NaN and values past the 32-bit range end at 0.
    EXPECT_EQ(0, BlendU8(0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f));
    EXPECT_EQ(0, BlendU8(0, 3e9f, 0, 0, 0.0f));

    // 16-bit: 65535.5 and above give 65535.
    alignas(16) const float high[4] = {65535.5f, 65534.49f, 70000.0f, -0.6f};
    std::uint16_t words[4] = {};
    BlendRowsCubicU16(words, 4, 0.0f, high, high, high, high);
    EXPECT_EQ(65535, words[0]);
    EXPECT_EQ(65534, words[1]);
    EXPECT_EQ(65535, words[2]);
    EXPECT_EQ(0, words[3]);

    // A float pass returns the evaluation unrounded: the overshoot of 0, 255, 255, 0.
    const float pixels[16] = {0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0};
    const std::int32_t offset = 4;
    const float half = 0.5f;
    float work[4] = {};
    InterpolateRowCubicF32Ch4(pixels, 1, &offset, &half, work);
    EXPECT_EQ(286.875f, work[0]);
    EXPECT_EQ(286.875f, work[3]);
}

TEST(CubicRowKernels, TheFourthElementsOfPixelsTakeNoPartAndAreNotWritten)
{
    // Four-byte source pixels: whatever their fourth bytes hold, the work row is the same.
    std::uint8_t a[16];
    std::uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<std::uint8_t>(17 * i);
        b[i] = i % 4 == 3 ? static_cast<std::uint8_t>(255 - a[i]) : a[i];
    }
    const std::int32_t offset = 4;
    const float t = 0.3f;
    float workA[3] = {};
    float workB[3] = {};
    InterpolateRowCubicU8Ch3(a, 1, 4, &offset, &t, workA);
    InterpolateRowCubicU8Ch3(b, 1, 4, &offset, &t, workB);
    EXPECT_EQ(0, std::memcmp(workA, workB, sizeof(workA)));

    // Count 4 of a three-of-four pass: the three channels of pixel 0 and the first of pixel 1.
    alignas(16) const float row[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BlendRowsCubicU8Ch3Of4(pixels, 4, 0.0f, row, row, row, row);
    const std::uint8_t expected[8] = {10, 20, 30, 4, 40, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(expected, pixels, 8));
}

} // namespace QuillmarkTest

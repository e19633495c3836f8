/*
 * Checks a six-tap Lanczos resize stage by stage, mostly against a separate reference
 * implementation on random input, with a few hand-worked values. The window table and weight
 * records come first, then the row kernels that turn source pixels into float work rows, then the
 * blends that combine six work rows into output elements, and last the border drivers, which
 * handle pixels whose taps leave the source. Kernel tests take their weights from
 * BuildLanczosWeights, so a fault there can show up in them too, while border tests use the
 * reference's weights. Tests with random data seed one generator with a constant and pass it on by
 * reference, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/ResizeBorderLanczos.h"
#include "imaging/ResizeLanczosKernels.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/GuardedBuffer.h"
#include "imaging/tests/ResizeReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

std::vector<float> Weights(const std::vector<float>& fractions)
{
    // A record is six floats, one per tap, so the record of fraction i starts at 6 * i.
    std::vector<float> records(6 * fractions.size());
    BuildLanczosWeights(fractions.data(), static_cast<std::int32_t>(fractions.size()), records.data(),
                        LanczosWindowTable);
    return records;
}

// Floats stay within 300 of zero, negative values included, which keeps sums far from overflow.
template <class Element>
Element RandomSample(std::mt19937& random)
{
    if constexpr (std::is_same_v<Element, float>) {
        return std::uniform_real_distribution<float>(-300, 300)(random);
    } else {
        // The cast keeps the low bits of a 32-bit draw, so the whole range of the integer type can
        // occur, its extremes and negative values included.
        return static_cast<Element>(random());
    }
}

} // namespace

TEST(ResizeLanczosWeights, WindowTableSamplesTheKernel)
{
    EXPECT_EQ(1.0f, LanczosWindowTable[0]);
    // Entries are 0.01 apart, so these are the distances 1, 2 and 3, where the kernel crosses or
    // reaches zero, and one entry past its end. They must be exactly zero, not the tiny residue
    // that a computed sine leaves.
    for (const int k : {100, 200, 300, 301}) {
        EXPECT_EQ(0.0f, LanczosWindowTable[k]) << k;
    }
    const auto& reference = Reference::LanczosWindow();
    for (int k = 0; k <= 300; ++k) {
        // Two separate demands: the same float as the reference table, and closeness to the kernel
        // evaluated directly, where entry 150 stands for distance 1.5.
        EXPECT_EQ(reference[k], LanczosWindowTable[k]) << k;
        EXPECT_NEAR(Reference::LanczosKernel(k / 100.0), LanczosWindowTable[k], 1e-7) << k;
    }
}

TEST(ResizeLanczosWeights, HalfwayRecordIsSymmetric)
{
    // At fraction 0.5 the taps lie 2.5, 1.5, 0.5, 0.5, 1.5 and 2.5 pixels away, so mirrored taps
    // must get identical floats, not just close ones.
    const std::vector<float> half = Weights({0.5f});
    EXPECT_EQ(half[0], half[5]);
    EXPECT_EQ(half[1], half[4]);
    EXPECT_EQ(half[2], half[3]);
    // The first operand is widened to double, which makes every addition double and keeps the
    // check from adding single-precision error of its own.
    EXPECT_NEAR(1.0, double(half[0]) + half[1] + half[2] + half[3] + half[4] + half[5], 1e-6);
}

TEST(ResizeLanczosWeights, MatchTheReferenceBitForBit)
{
    std::mt19937 random(106);
    // The list covers both ends of the range: exactly 0, a value barely above it, and the largest
    // float below 1. A fraction of 1 itself belongs to the next base pixel.
    std::vector<float> fractions = {0.0f, 1e-8f, 0.01f, 0.125f, 0.25f, 0.5f, 0.75f, 0.99f, std::nextafter(1.0f, 0.0f)};
    for (int i = 0; i < 2000; ++i) {
        fractions.push_back(std::uniform_real_distribution<float>(0, 1)(random));
    }
    const std::vector<float> records = Weights(fractions);
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        const std::array<float, 6> expected = Reference::LanczosWeights(fractions[i]);
        // Comparing bytes is stricter than comparing floats, since it also tells 0 from -0.
        ASSERT_EQ(0, std::memcmp(expected.data(), &records[6 * i], sizeof(expected))) << fractions[i];
    }
}

namespace {

// A source row of width pixels of stride elements that ends at a guard page, with the offsets
// and weights of count columns whose six taps all lie inside it; the reference's values of each
// column, and the kernel's, bit for bit; nothing written past the work row.
template <class Element>
void ExpectRowKernel(
    const std::string& name, int channels, int stride,
    const std::function<void(const Element*, const std::int32_t*, const float*, float*, std::int32_t)>& kernel,
    std::mt19937& random)
{
    // Widths run from 6 to 35. Six is the least that holds all taps, and the tap choice below
    // relies on it, because width - 5 must be at least 1.
    const int width = 6 + int(random() % 30);
    const int count = 1 + int(random() % 24);
    GuardPageBuffer memory(std::size_t(width) * stride * sizeof(Element));
    auto* row = reinterpret_cast<Element*>(memory.Place(std::size_t(width) * stride * sizeof(Element), 0));
    for (int i = 0; i < width * stride; ++i) {
        row[i] = RandomSample<Element>(random);
    }
    std::vector<std::int32_t> offsets;
    std::vector<float> fractions;
    for (int j = 0; j < count; ++j) {
        // The last possible tap position is taken often, so that the last tap ends the row.
        const int i = j % 3 == 0 ? width - 4 : 2 + int(random() % unsigned(width - 5));
        // An offset is the element index of tap 2, the base pixel. Taps run from i - 2 to i + 3,
        // so i may range from 2 to width - 4; at width 6 only i = 2 remains, with taps 0 to 5.
        offsets.push_back(i * stride);
        fractions.push_back(std::uniform_real_distribution<float>(0, 1)(random));
    }
    const std::vector<float> weights = Weights(fractions);
    const int values = count * channels;
    // The buffer holds exactly count * channels floats, so a kernel that stores a full vector for
    // its last column disturbs a guard.
    GuardedBuffer out(std::size_t(values) * sizeof(float), 0);
    kernel(row, offsets.data(), weights.data(), reinterpret_cast<float*>(out.data()), count);
    ASSERT_TRUE(out.GuardsIntact()) << name;
    for (int j = 0; j < count; ++j) {
        for (int c = 0; c < channels; ++c) {
            float s[6];
            for (int k = 0; k < 6; ++k) {
                // Tap k sits k - 2 pixels from the base. At stride 4 with three channels, c never
                // reaches the fourth element, so that element must not influence the result.
                s[k] = static_cast<float>(row[offsets[j] + (k - 2) * stride + c]);
            }
            const float expected = Reference::LanczosRowSum(s, &weights[6 * j]);
            float actual;
            std::memcpy(&actual, out.data() + (std::size_t(j) * channels + c) * sizeof(float), sizeof(float));
            ASSERT_EQ(expected, actual) << name << " column " << j << " channel " << c;
        }
    }
}

template <class Element>
void ExpectRowKernelsOfType(
    const std::function<void(const Element*, const std::int32_t*, const float*, float*, std::int32_t)>& ch1,
    const std::function<void(const Element*, std::int32_t, const std::int32_t*, const float*, float*, std::int32_t)>&
        ch3,
    const std::function<void(const Element*, const std::int32_t*, const float*, float*, std::int32_t)>& ch4,
    const std::string& type, std::mt19937& random)
{
    for (int trial = 0; trial < 100; ++trial) {
        ExpectRowKernel<Element>(type + "Ch1", 1, 1, ch1, random);
        // Stride 3 is the harder case for memory: loading four elements at the last pixel would
        // cross the end of the row into the guard page, while at stride 4 the same load stays
        // inside.
        for (const int stride : {3, 4}) {
            ExpectRowKernel<Element>(
                type + "Ch3 stride " + std::to_string(stride), 3, stride,
                [&](const Element* row, const std::int32_t* offsets, const float* weights, float* out,
                    std::int32_t count) { ch3(row, stride, offsets, weights, out, count); },
                random);
        }
        ExpectRowKernel<Element>(type + "Ch4", 4, 4, ch4, random);
    }
}

} // namespace

TEST(ResizeLanczosKernels, RowKernelsMatchTheReference)
{
    std::mt19937 random(6106);
    ExpectRowKernelsOfType<std::uint8_t>(InterpolateRowLanczosU8Ch1, InterpolateRowLanczosU8Ch3,
                                         InterpolateRowLanczosU8Ch4, "U8", random);
    ExpectRowKernelsOfType<std::uint16_t>(InterpolateRowLanczosU16Ch1, InterpolateRowLanczosU16Ch3,
                                          InterpolateRowLanczosU16Ch4, "U16", random);
    ExpectRowKernelsOfType<std::int16_t>(InterpolateRowLanczosS16Ch1, InterpolateRowLanczosS16Ch3,
                                         InterpolateRowLanczosS16Ch4, "S16", random);
    ExpectRowKernelsOfType<float>(InterpolateRowLanczosF32Ch1, InterpolateRowLanczosF32Ch3, InterpolateRowLanczosF32Ch4,
                                  "F32", random);
}

namespace {

// The parameters are destination, count, six weights and six work rows. The count means values for
// the all-element kernels but pixels for the three-of-four kernels, which read 3 * count floats
// from each row.
template <class Element>
using BlendKernel = void (*)(Element*, std::int32_t, const float*, const float*, const float*, const float*,
                             const float*, const float*, const float*);

// One blended value v (work row 0 holding v, weight 1 on it) through a kernel.
template <class Element>
Element BlendOne(BlendKernel<Element> kernel, float v)
{
    // Each row pointer passed below has just one float behind it, so the count must stay 1.
    const float rows[6] = {v, 0, 0, 0, 0, 0};
    const float weights[6] = {1, 0, 0, 0, 0, 0};
    Element out[1] = {};
    kernel(out, 1, weights, rows, rows + 1, rows + 2, rows + 3, rows + 4, rows + 5);
    return out[0];
}

// Blends of count values (all-element kernels) or pixels (three of four) of random work rows
// with random weights against the reference, bit for bit; element 3 of every pixel and every
// byte past the row keep their values.
template <class Element>
void ExpectBlend(BlendKernel<Element> kernel, bool threeOfFour, const std::string& name, std::mt19937& random)
{
    // Running through all lengths from 1 to 21 covers lengths that are multiples of 4, 8 or 16 as
    // well as the remainders between them.
    for (int count = 1; count <= 21; ++count) {
        const int values = threeOfFour ? 3 * count : count;
        std::vector<std::vector<float>> rows(6, std::vector<float>(values));
        for (auto& row : rows) {
            for (float& v : row) {
                // The range goes below zero and above 65535, so the integer kernels have to clamp.
                // About a quarter of the inputs are then moved to exact halves, which a float can
                // hold at this size.
                v = std::uniform_real_distribution<float>(-400, 70000)(random);
                if (random() % 4 == 0) {
                    v = std::round(v) + 0.5f;
                }
            }
        }
        const std::vector<float> weights = Weights({std::uniform_real_distribution<float>(0, 1)(random)});
        const int elements = threeOfFour ? 4 * count : count;
        GuardedBuffer out(std::size_t(elements) * sizeof(Element), 0);
        std::vector<Element> expected(elements);
        for (Element& e : expected) {
            e = RandomSample<Element>(random);
        }
        // Output and expectation start with the same random content, and only blended elements are
        // replaced in the expectation. A stray write to a fourth element therefore shows up in the
        // comparison.
        std::memcpy(out.data(), expected.data(), expected.size() * sizeof(Element));
        for (int e = 0; e < values; ++e) {
            const float r[6] = {rows[0][e], rows[1][e], rows[2][e], rows[3][e], rows[4][e], rows[5][e]};
            // Work rows are packed by three, the destination by four. Value 5 is channel 2 of
            // pixel 1 and lands in element 1 * 4 + 2 = 6, while elements 3 and 7 are skipped.
            expected[threeOfFour ? e / 3 * 4 + e % 3 : e] =
                Reference::BlendedElement<Element>(Reference::LanczosColumnSum(r, weights.data()));
        }
        kernel(reinterpret_cast<Element*>(out.data()), count, weights.data(), rows[0].data(), rows[1].data(),
               rows[2].data(), rows[3].data(), rows[4].data(), rows[5].data());
        ASSERT_EQ(0, std::memcmp(expected.data(), out.data(), expected.size() * sizeof(Element)))
            << name << " count " << count;
        ASSERT_TRUE(out.GuardsIntact()) << name << " count " << count;
    }
}

} // namespace

TEST(ResizeLanczosKernels, BlendsRoundAndSaturate)
{
    // 255.6 rounds to 256, which does not fit in eight bits; it has to clamp to 255 and not wrap
    // to 0.
    EXPECT_EQ(255, BlendOne<std::uint8_t>(BlendRowsLanczosU8, 255.6f));
    EXPECT_EQ(0, BlendOne<std::uint8_t>(BlendRowsLanczosU8, -3.2f));
    EXPECT_EQ(128, BlendOne<std::uint8_t>(BlendRowsLanczosU8, 127.5f));
    EXPECT_EQ(-1, BlendOne<std::int16_t>(BlendRowsLanczosS16, -1.2f));
    // This value tells the rounding modes apart: rounding halves to even would give 2. The 127.5
    // above cannot show that, since 128 is even.
    EXPECT_EQ(3, BlendOne<std::int16_t>(BlendRowsLanczosS16, 2.5f));
    EXPECT_EQ(-32768, BlendOne<std::int16_t>(BlendRowsLanczosS16, -40000.0f));
    EXPECT_EQ(32767, BlendOne<std::int16_t>(BlendRowsLanczosS16, 40000.0f));
    EXPECT_EQ(0, BlendOne<std::uint16_t>(BlendRowsLanczosU16, -0.7f));
    EXPECT_EQ(65535, BlendOne<std::uint16_t>(BlendRowsLanczosU16, 70000.0f));
    // Float output is neither rounded nor clamped.
    EXPECT_EQ(-1e9f, BlendOne<float>(BlendRowsLanczosF32, -1e9f));
}

TEST(ResizeLanczosKernels, BlendsMatchTheReference)
{
    std::mt19937 random(61060);
    for (int trial = 0; trial < 20; ++trial) {
        ExpectBlend<std::uint8_t>(BlendRowsLanczosU8, false, "BlendRowsLanczosU8", random);
        ExpectBlend<std::uint16_t>(BlendRowsLanczosU16, false, "BlendRowsLanczosU16", random);
        ExpectBlend<std::int16_t>(BlendRowsLanczosS16, false, "BlendRowsLanczosS16", random);
        ExpectBlend<float>(BlendRowsLanczosF32, false, "BlendRowsLanczosF32", random);
        ExpectBlend<std::uint8_t>(BlendRowsLanczosU8Ch3Of4, true, "BlendRowsLanczosU8Ch3Of4", random);
        ExpectBlend<std::uint16_t>(BlendRowsLanczosU16Ch3Of4, true, "BlendRowsLanczosU16Ch3Of4", random);
        ExpectBlend<std::int16_t>(BlendRowsLanczosS16Ch3Of4, true, "BlendRowsLanczosS16Ch3Of4", random);
        ExpectBlend<float>(BlendRowsLanczosF32Ch3Of4, true, "BlendRowsLanczosF32Ch3Of4", random);
    }
}

namespace {

// The offsets, weights and border counts of a Lanczos resize along one axis of a source of size
// pixels, as the resize core builds them: destination positions that stay within half a pixel of
// the source, taps counted by position against 0, 1, 2 and size - 1, - 2, - 3.
struct LanczosAxis {
    // Floor of each position, so it can be -1 at the left edge; each base has six consecutive
    // floats in weights.
    std::vector<int> bases;
    std::vector<float> weights;
    int low[3] = {};  // positions below 0, 1, 2
    int high[3] = {}; // positions at or beyond size - 1, size - 2, size - 3
};

// Positions must rise with x, which a positive inverse factor ensures. Only then do the counts
// describe unbroken runs at the two ends of the span, which is how ExpectBorder reads them.
LanczosAxis MakeAxis(int size, int first, int count, double inverseFactor, double offset)
{
    LanczosAxis axis;
    std::vector<float> fractions;
    for (int x = first; x < first + count; ++x) {
        const double p = Reference::CorePosition(x, inverseFactor, offset);
        const double base = std::floor(p);
        axis.bases.push_back(static_cast<int>(base));
        fractions.push_back(static_cast<float>(p - base));
        // The counts nest: a position below 0 is also below 1 and 2. For size 6 and p = 0.4,
        // low[1] and low[2] grow but low[0] does not. A position counted in neither low[2] nor
        // high[2] has its base between 2 and size - 4, so all six taps lie inside the source.
        for (int k = 0; k < 3; ++k) {
            axis.low[k] += p < k ? 1 : 0;
            axis.high[k] += p >= size - 1 - k ? 1 : 0;
        }
    }
    for (const float t : fractions) {
        const std::array<float, 6> w = Reference::LanczosWeights(t);
        axis.weights.insert(axis.weights.end(), w.begin(), w.end());
    }
    return axis;
}

// The destination span [first, first + count) whose centres the source of size pixels covers
// when mapped with factor and shift, clipped to [0, limit).
bool CoveredSpan(int size, double factor, double shift, int limit, int& first, int& count)
{
    const double left = std::max(shift, 0.0);
    const double right = std::min(size * factor + shift, double(limit));
    // The constants just under and just over one half make a centre lying exactly on an edge count
    // as covered. A left edge of 0.5 gives first = 0, and 2.75 gives 3, since centre 2.5 lies
    // outside. A right edge of 5.5 gives end = 6, which keeps pixel 5.
    first = static_cast<int>(std::trunc(left + 0.4999999999));
    const int end = static_cast<int>(std::trunc(right + 0.5000000001));
    count = end - first;
    // A strong reduction can leave nothing: size 6, factor 0.11 and shift -0.3 put the right edge
    // at 0.36, so end is 0. The outputs are set even then, so callers must test the result first.
    return count > 0;
}

template <class Element>
using LanczosBorder = void (*)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const std::int32_t*, const std::int32_t*, const float*,
                               const float*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t);

// Whether value lies so close to a point where an integer result changes that a different order
// of single-precision additions may round it the other way.
bool NearRoundingPoint(double value, double tolerance)
{
    // Both forms come close to an integer when value is close to a half: 2.5 gives about 3 and 2,
    // while 2.4 gives about 2.9 and 1.9 and is not near. The first is the nudge for rounding up,
    // the second for rounding down.
    for (const double nudged : {value + 0.5000001, (value - 0.0000001) - 0.5}) {
        if (std::fabs(nudged - std::round(nudged)) < tolerance) {
            return true;
        }
    }
    return false;
}

struct BorderCase {
    int sourceWidth;
    int sourceHeight;
    double xFactor;
    double yFactor;
    double xShift;
    double yShift;
    // Elements from one pixel to the next, against the number of them the driver may write. With 4
    // and 3 the fourth element has to survive.
    int pixelStride;
    int channels;
    bool bottomUp;
};

// Runs a border driver on the case and checks every pixel: border pixels against the clamped
// reference (a few units in the last place for floats; integers exact unless the value lies
// within rounding distance of a rounding point, and then within 1), interior pixels and the
// fourth element of three-channel pixels untouched. Returns the number of border pixels.
template <class Element>
int ExpectBorder(LanczosBorder<Element> driver, const BorderCase& c, std::mt19937& random, bool constant = false)
{
    int firstColumn = 0;
    int width = 0;
    int firstRow = 0;
    int height = 0;
    // The destination is limited to 64 pixels per axis. A large enlargement is cut off there and
    // may then have no border on the right or at the bottom. An empty span counts as zero border
    // pixels, not as a failure.
    if (!CoveredSpan(c.sourceWidth, c.xFactor, c.xShift, 64, firstColumn, width) ||
        !CoveredSpan(c.sourceHeight, c.yFactor, c.yShift, 64, firstRow, height)) {
        return 0;
    }
    const LanczosAxis columns = MakeAxis(c.sourceWidth, firstColumn, width, 1 / c.xFactor, -c.xShift / c.xFactor);
    const LanczosAxis rows = MakeAxis(c.sourceHeight, firstRow, height, 1 / c.yFactor, -c.yShift / c.yFactor);
    const int stride = c.pixelStride;
    // Two spare elements per row make the step differ from the row's length, so a driver that
    // derives one from the other reads wrong samples.
    const int sourceStep = c.sourceWidth * stride + 2;
    std::vector<Element> source(std::size_t(sourceStep) * c.sourceHeight);
    const Element level = RandomSample<Element>(random);
    for (Element& e : source) {
        e = constant ? level : RandomSample<Element>(random);
    }
    // For a bottom-up image the origin is the start of the last row in memory and the step is
    // negative, so row y is at origin + y * step in both layouts.
    const Element* origin = c.bottomUp ? source.data() + source.size() - sourceStep : source.data();
    const int step = c.bottomUp ? -sourceStep : sourceStep;
    std::vector<std::int32_t> rowOffsets;
    std::vector<std::int32_t> columnOffsets;
    // Offsets are counted in elements and are not clamped. A base of -1 yields -step, which points
    // outside the source, so the driver must use the border counts to decide which taps to
    // replace.
    for (const int i : rows.bases) {
        rowOffsets.push_back(i * step);
    }
    for (const int j : columns.bases) {
        columnOffsets.push_back(j * stride);
    }
    const int destinationStep = width * stride + 1;
    std::vector<Element> destination(std::size_t(destinationStep) * height);
    for (Element& e : destination) {
        e = RandomSample<Element>(random);
    }
    const std::vector<Element> before = destination;
    // Mind the argument order: row offsets come before column offsets, but column weights before
    // row weights. The counts follow in three groups, for depths 0, 1 and 2, each with rows low,
    // rows high, columns low, columns high.
    driver(origin, destination.data(), step, destinationStep, c.sourceWidth, c.sourceHeight, width, height,
           rowOffsets.data(), columnOffsets.data(), columns.weights.data(), rows.weights.data(), rows.low[0],
           rows.high[0], columns.low[0], columns.high[0], rows.low[1], rows.high[1], columns.low[1], columns.high[1],
           rows.low[2], rows.high[2], columns.low[2], columns.high[2], stride, c.channels);

    int borderPixels = 0;
    for (int r = 0; r < height; ++r) {
        for (int col = 0; col < width; ++col) {
            // The depth 2 counts include the other two, so they alone mark the frame in which at
            // least one tap falls outside the source.
            const bool border =
                r < rows.low[2] || r >= height - rows.high[2] || col < columns.low[2] || col >= width - columns.high[2];
            borderPixels += border ? 1 : 0;
            for (int k = 0; k < stride; ++k) {
                const std::size_t at = std::size_t(r) * destinationStep + std::size_t(col) * stride + k;
                const std::string where = "pixel " + std::to_string(col) + "," + std::to_string(r) + " element " +
                                          std::to_string(k) + " of " + std::to_string(width) + "x" +
                                          std::to_string(height);
                if (!border || k >= c.channels) {
                    // The explicit return stops at the first bad pixel, since ADD_FAILURE lets
                    // execution go on and the ASSERT macros cannot be used in a function that
                    // returns a value.
                    if (std::memcmp(&before[at], &destination[at], sizeof(Element)) != 0) {
                        ADD_FAILURE() << "touched " << where;
                        return borderPixels;
                    }
                    continue;
                }
                // The sampler does no range check, so x and y must already be clamped to the
                // source. The casts keep the product with a negative step signed and wide.
                const auto sample = [&](int x, int y) {
                    return origin[std::ptrdiff_t(y) * step + std::ptrdiff_t(x) * stride + k];
                };
                const Reference::ClampedSum sum =
                    Reference::LanczosClamped(sample, c.sourceWidth, c.sourceHeight, columns.bases[col],
                                              &columns.weights[6 * col], rows.bases[r], &rows.weights[6 * r]);
                // The tolerance grows with the magnitude of the sum, not with its value, because
                // large terms may cancel. A magnitude of 300 allows about 0.0003; FLT_MIN keeps
                // the limit above zero when the magnitude is zero.
                const double tolerance = 8 * FLT_EPSILON * sum.magnitude + FLT_MIN;
                if constexpr (std::is_same_v<Element, float>) {
                    // Written as a negated comparison so that a NaN result fails as well.
                    if (!(std::fabs(double(destination[at]) - sum.value) <= tolerance)) {
                        ADD_FAILURE() << where << ": " << destination[at] << " against " << sum.value;
                        return borderPixels;
                    }
                } else {
                    const int expected = Reference::BorderElement<Element>(sum.value);
                    const int actual = destination[at];
                    // For 16-bit samples the tolerance can exceed the floor of 1e-4: a magnitude
                    // of 60000 gives about 0.06. Only inside that distance of a half is a result
                    // off by one accepted.
                    const bool closeToRounding = NearRoundingPoint(sum.value, std::max(1e-4, tolerance));
                    if (!(actual == expected || (closeToRounding && std::abs(actual - expected) == 1))) {
                        ADD_FAILURE() << where << ": " << actual << " against " << expected << " (" << sum.value << ")";
                        return borderPixels;
                    }
                }
            }
        }
    }
    return borderPixels;
}

BorderCase RandomBorderCase(std::mt19937& random)
{
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    // Factors run from about 0.11 to 9 and are uniform in the exponent, so reductions and
    // enlargements are equally likely.
    const auto factor = [&random]() { return std::exp(std::uniform_real_distribution<double>(-2.2, 2.2)(random)); };
    const auto shift = [&random]() {
        const double shifts[] = {0.0, 0.3, -0.3, 2.75};
        return shifts[random() % 4];
    };
    // Layout 0 is three packed channels, 1 is three channels in four elements, and 2 is four full
    // channels.
    const int layout = uniform(0, 2);
    // Members of a braced list are evaluated from left to right, so the order of the draws is
    // fixed and a seed gives the same cases again. Both sizes are at least 6, the least that six
    // taps fit into.
    return {uniform(6, 24),      uniform(6, 24),      factor(),          factor(), shift(), shift(),
            layout == 0 ? 3 : 4, layout == 2 ? 4 : 3, uniform(0, 1) == 1};
}

} // namespace

TEST(ResizeBorderLanczos, EveryDriverMatchesTheClampedReference)
{
    std::mt19937 random(6121);
    for (int trial = 0; trial < 120; ++trial) {
        const BorderCase c = RandomBorderCase(random);
        ExpectBorder<std::uint16_t>(ResizeBorderLanczosU16Ch3Or4, c, random);
        ExpectBorder<std::int16_t>(ResizeBorderLanczosS16Ch3Or4, c, random);
        ExpectBorder<float>(ResizeBorderLanczosF32Ch3Or4, c, random);
        // Stops after the first failing trial, so that one defect does not fill the log with up to
        // 120 trials of messages.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// A source 6 pixels wide enlarged four times: columns 0-1 take base -1, 2-5 base 0, 6-9 base 1,
// 10-13 are interior, then 14-17, 18-21 and 22-23 the three bases at the right; the driver
// writes every border pixel and leaves the 4 x 4 interior alone. Reduced eight times, a source
// of 48 has no border, and the driver writes nothing.
TEST(ResizeBorderLanczos, CountsOfTheWorkedExamples)
{
    const LanczosAxis enlarged = MakeAxis(6, 0, 24, 0.25, 0);
    EXPECT_EQ((std::vector<int>{2, 6, 10}), std::vector<int>(enlarged.low, enlarged.low + 3));
    EXPECT_EQ((std::vector<int>{2, 6, 10}), std::vector<int>(enlarged.high, enlarged.high + 3));
    std::mt19937 random(4);
    // The interior is columns and rows 10 to 13, which leaves 576 - 16 = 560 border pixels.
    EXPECT_EQ(24 * 24 - 16,
              ExpectBorder<std::uint16_t>(ResizeBorderLanczosU16Ch3Or4, {6, 6, 4, 4, 0, 0, 4, 3, false}, random));

    // Reduced four times, 16 pixels map to positions 1.5, 5.5, 9.5 and 13.5. Only 1.5 lies below 2
    // and only 13.5 reaches 16 - 3 = 13, so just the deepest count is 1 on either side.
    const LanczosAxis quarter = MakeAxis(16, 0, 4, 4, 0);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), std::vector<int>(quarter.low, quarter.low + 3));
    EXPECT_EQ((std::vector<int>{0, 0, 1}), std::vector<int>(quarter.high, quarter.high + 3));
    // At a factor of 0.125 the positions run from 3.5 to 43.5, inside the limits 2 and 45, so
    // every pixel must be left as it was.
    EXPECT_EQ(0, ExpectBorder<float>(ResizeBorderLanczosF32Ch3Or4, {48, 48, 0.125, 0.125, 0, 0, 4, 4, true}, random));
}

// Every record sums to 1, so a constant source gives its value back; the last place may differ
// for floats.
TEST(ResizeBorderLanczos, ConstantSourcesStayConstant)
{
    std::mt19937 random(61210);
    for (int trial = 0; trial < 20; ++trial) {
        const BorderCase c = RandomBorderCase(random);
        // The final argument fills the whole source with one random level. The comparison is still
        // made against the clamped reference sum, not against the level itself.
        ExpectBorder<std::uint16_t>(ResizeBorderLanczosU16Ch3Or4, c, random, true);
        ExpectBorder<std::int16_t>(ResizeBorderLanczosS16Ch3Or4, c, random, true);
        ExpectBorder<float>(ResizeBorderLanczosF32Ch3Or4, c, random, true);
    }
}

// Results outside the element's range saturate, and halves round up (signed: away from zero):
// one pixel of the top band over a constant source, with weights that sum to the scale wanted.
TEST(ResizeBorderLanczos, StoresRoundAndSaturate)
{
    struct Case {
        double value;
        float columnSum;
        int expected;
    };
    // The element type follows from the type of value, so callers must cast the sample to the type
    // that the driver expects.
    const auto run = [](auto driver, auto value, float columnSum) {
        using Element = decltype(value);
        std::vector<Element> source(6 * 6 * 3, value);
        // The source step is 6 * 3 = 18 elements, so -18 is base row -1. That row lies above the
        // source at all three depths, which is why each of the row's low counts passed below is 1.
        const std::int32_t rowOffset[1] = {-18};
        const std::int32_t columnOffset[1] = {0};
        // With all the weight on tap 2 and a constant source, the result before storing is simply
        // value * columnSum.
        const float columnWeights[6] = {0, 0, columnSum, 0, 0, 0};
        const float rowWeights[6] = {0, 0, 1, 0, 0, 0};
        Element out[3] = {};
        driver(source.data(), out, 18, 3, 6, 6, 1, 1, rowOffset, columnOffset, columnWeights, rowWeights, 1, 0, 0, 0, 1,
               0, 0, 0, 1, 0, 0, 0, 3, 3);
        return out[0];
    };
    // The products are 2.5, -40, 80000 and 1.5: a half rounded up, a clamp at each end of the
    // range, and another half.
    for (const Case c : {Case{5, 0.5f, 3}, Case{40, -1, 0}, Case{40000, 2, 65535}, Case{3, 0.5f, 2}}) {
        EXPECT_EQ(c.expected, run(ResizeBorderLanczosU16Ch3Or4, std::uint16_t(c.value), c.columnSum))
            << c.value << " x " << c.columnSum;
    }
    // The signed pair 2.5 and -2.5 must give 3 and -3, so negative halves move down, not up. The
    // products -60000 and 60000 clamp to the two ends of the range.
    for (const Case c :
         {Case{5, 0.5f, 3}, Case{-5, 0.5f, -3}, Case{-30000, 2, -32768}, Case{30000, 2, 32767}, Case{0, 1, 0}}) {
        EXPECT_EQ(c.expected, run(ResizeBorderLanczosS16Ch3Or4, std::int16_t(c.value), c.columnSum))
            << c.value << " x " << c.columnSum;
    }
    EXPECT_EQ(-600.0f, run(ResizeBorderLanczosF32Ch3Or4, -300.0f, 2.0f));
}

} // namespace QuillmarkTest

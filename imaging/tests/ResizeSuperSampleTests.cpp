// Super-sampling (area average): the drivers' worked examples, the whole resize against the
// plain reference for every element type and layout, the starts and ratios a hair off a
// boundary against the exact area average, relations that must hold between resizes, the work
// buffer that the size query reports, and a digest of a fixed suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeEdgeReplication.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/ResizePowerOfTwoBoxes.h"
#include "imaging/ResizeSuperSample.h"
#include "imaging/ResizeSuperSampleIntRatio.h"
#include "imaging/tests/ResizeAreaReference.h"
#include "imaging/tests/ResizeModesHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Work areas for the drivers called directly: 16-byte aligned, ample.
struct alignas(16) WorkArea {
    std::int64_t slots[4096];
};

template <class Element>
std::vector<Element> Column(std::initializer_list<long long> values)
{
    std::vector<Element> v;
    for (long long x : values) {
        v.push_back(static_cast<Element>(x));
    }
    return v;
}

} // namespace

// Whole-ratio blocks of the stated totals: each block of xR x yR samples holds its total in its
// first sample and 0 elsewhere, so that the output shows the rounding of total x areaScale.
TEST(ResizeSuperSampleExamples, WholeRatioBlocksRoundTheirTotals)
{
    struct Case {
        const char* name;
        int xR, yR;
        double areaScale;
        std::vector<long long> totals;
        std::vector<long long> expected;
    };
    // Totals that do not fit one sample are spread over the block's samples.
    const auto run = [](auto element, const Case& c) {
        using Element = decltype(element);
        const int n = int(c.totals.size());
        const int width = n * c.xR;
        std::vector<Element> source(std::size_t(width) * c.yR, Element(0));
        for (int b = 0; b < n; ++b) {
            long long rest = c.totals[b];
            for (int s = 0; s < c.xR * c.yR && rest != 0; ++s) {
                const long long limit = std::is_signed_v<Element> ? (rest < 0 ? -32768 : 32767)
                                                                  : (long long)std::numeric_limits<Element>::max();
                const long long take = rest < 0 ? std::max(rest, limit) : std::min(rest, limit);
                source[std::size_t(s / c.xR) * width + b * c.xR + s % c.xR] = static_cast<Element>(take);
                rest -= take;
            }
        }
        std::vector<Element> destination(std::size_t(n), Element(99));
        WorkArea work;
        const auto step = std::int32_t(width * sizeof(Element));
        if constexpr (std::is_same_v<Element, std::uint8_t>) {
            SuperSampleIntRatioU8Ch1(source.data(), destination.data(), step, 0, width, n, 1, 0, 0, 0, 0, c.xR, c.yR,
                                     c.areaScale, &work);
        } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
            SuperSampleIntRatioU16Ch1(source.data(), destination.data(), step, 0, width, n, 1, 0, 0, 0, 0, c.xR, c.yR,
                                      c.areaScale, &work);
        } else {
            SuperSampleIntRatioS16Ch1(source.data(), destination.data(), step, 0, width, n, 1, 0, 0, 0, 0, c.xR, c.yR,
                                      c.areaScale, &work);
        }
        for (int b = 0; b < n; ++b) {
            EXPECT_EQ(c.expected[b], destination[b]) << c.name << ", total " << c.totals[b];
        }
    };
    run(std::uint8_t{}, {"8-bit 2x2", 2, 2, 0.25, {1, 2, 3, 5, 6, 1020}, {0, 1, 1, 1, 2, 255}});
    run(std::uint8_t{}, {"8-bit 3x1", 3, 1, 1.0 / 3, {1, 2, 3, 4, 5, 765}, {0, 1, 1, 1, 2, 255}});
    run(std::uint16_t{}, {"16-bit 2x2", 2, 2, 0.25, {1, 2, 3, 5, 6, 262140}, {0, 1, 1, 1, 2, 65535}});
    run(std::int16_t{}, {"signed 2x2", 2, 2, 0.25, {2, -2, 6, -6, 1, -1}, {1, -1, 2, -2, 0, 0}});
}

// Copies of edge rows and columns in whole-ratio blocks: which source rows (columns) each
// destination row (column) totals, as counts per source index. Rows are tried on a one-column
// source, columns on a one-row source; samples are powers of two so that every mix-up shows.
TEST(ResizeSuperSampleExamples, WholeRatioCopiesTakeTheEdgeRowsAndColumns)
{
    struct Case {
        const char* name;
        bool rows;
        int ratio, sourceSize, before, after, outputs;
        std::vector<std::vector<int>> counts; // per output, per source index
    };
    const Case cases[] = {
        {"ratio 4, one row above", true, 4, 7, 1, 0, 2, {{2, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1}}},
        {"ratio 4, two rows below", true, 4, 6, 0, 2, 2, {{1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 1, 3}}},
        {"one row, ratio 5, one above and two below", true, 5, 2, 1, 2, 1, {{2, 3}}},
        {"ratio 3, one column left", false, 3, 5, 1, 0, 2, {{2, 1, 0, 0, 0}, {0, 0, 1, 1, 1}}},
        {"ratio 4, two columns each side", false, 4, 4, 2, 2, 2, {{3, 1, 0, 0}, {0, 0, 1, 3}}},
        {"ratio 2, one column each side", false, 2, 3, 1, 1, 2, {{2, 0, 0}, {0, 1, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> source(std::size_t(c.sourceSize));
        for (int s = 0; s < c.sourceSize; ++s) {
            source[s] = static_cast<std::uint16_t>(1 << (2 * s));
        }
        std::vector<std::uint16_t> destination(std::size_t(c.outputs), 7);
        WorkArea work;
        const std::int32_t sampleStep = 2;
        if (c.rows) {
            SuperSampleIntRatioU16Ch1(source.data(), destination.data(), sampleStep, sampleStep, 1, 1, c.outputs,
                                      c.before, c.after, 0, 0, 1, c.ratio, 1.0, &work);
        } else {
            SuperSampleIntRatioU16Ch1(source.data(), destination.data(), 0, 0, c.sourceSize, c.outputs,
                                      1, 0, 0, c.before, c.after, c.ratio, 1, 1.0, &work);
        }
        for (int o = 0; o < c.outputs; ++o) {
            long long expected = 0;
            for (int s = 0; s < c.sourceSize; ++s) {
                expected += static_cast<long long>(c.counts[o][s]) * source[s];
            }
            EXPECT_EQ(expected, destination[o]) << c.name << ", output " << o;
        }
    }
}

// The widening of accumulator rows: copies of the first and last pixel, element 3 of
// 4-element pixels left alone, nothing widened without pads.
TEST(ResizeSuperSampleExamples, RowsWidenByCopiesOfTheirEdgePixels)
{
    std::vector<float> one = {5, -1, -1, -1, -1, -1};
    PadRowByReplicationCh1(one.data(), 1, 3, 2);
    EXPECT_EQ(std::vector<float>(6, 5.0f), one);

    struct Case {
        std::int32_t left, right;
        std::vector<std::int32_t> pixels; // first slot of each position afterwards; 0 = untouched
    };
    const Case cases[] = {{2, 1, {1, 1, 1, 2, 3, 3}}, {1, 0, {1, 1, 2, 3, 0, 0}}, {0, 0, {1, 2, 3, 0, 0, 0}},
                          {0, 2, {1, 2, 3, 3, 3, 0}}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> row(24, 0);
        for (int p = 0; p < 3; ++p) {
            for (int s = 0; s < 4; ++s) {
                row[p * 4 + s] = (p + 1) + 10 * s;
            }
        }
        std::vector<float> floats(24, -7.0f);
        for (int p = 0; p < 3; ++p) {
            for (int s = 0; s < 3; ++s) {
                floats[p * 4 + s] = float((p + 1) + 10 * s);
            }
        }
        ReplicateAccumulatorEdgesCh4(row.data(), 3, c.left, c.right);
        PadRowByReplicationCh3(floats.data(), 3, c.left, c.right, 4);
        for (int p = 0; p < 6; ++p) {
            const bool untouched = c.pixels[p] == 0;
            for (int s = 0; s < 4; ++s) {
                EXPECT_EQ(untouched ? 0 : c.pixels[p] + 10 * s, row[p * 4 + s]) << c.left << "/" << c.right;
            }
            EXPECT_EQ(-7.0f, floats[p * 4 + 3]) << "element 3 of pixel " << p;
            if (!untouched) {
                EXPECT_EQ(float(c.pixels[p]), floats[p * 4]) << c.left << "/" << c.right << " pixel " << p;
            }
        }
    }
}

// The float block averages: the table's order of slots, the square routines' grouping (which
// cancels large values before small ones can count), and an unequal block's plain sum.
TEST(ResizeSuperSampleExamples, PowerOfTwoBlocksKeepTheirGroupings)
{
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(x * 4 + y, 4 * PowerOfTwoRatioCode[2 << x] + PowerOfTwoRatioCode[2 << y]);
        }
    }
    EXPECT_EQ(-1, PowerOfTwoRatioCode[3]);
    EXPECT_EQ(&SuperSampleF32Ch1X2Y2, PowerOfTwoBoxTable[0]);
    EXPECT_EQ(&SuperSampleF32Ch1X16Y16, PowerOfTwoBoxTable[15]);

    float work[64];
    float out[4] = {-1, -1, -1, -1};
    const float cancel2[] = {1e8f, -1e8f, 1.0f, 1.0f};
    PowerOfTwoBoxTable[0](cancel2, out, 8, 4, 2, 1, 0.25, work);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(-1.0f, out[1]);

    std::vector<float> four(12 * 4, 0.0f);
    const float column[] = {1e8f, 1.0f, -1e8f, 1.0f};
    for (int r = 0; r < 4; ++r) {
        four[r * 12 + 0] = column[r];
        four[r * 12 + 8] = column[r];
    }
    PowerOfTwoBoxTable[5](four.data(), out, 48, 12, 12, 1, 0.0625, work);
    EXPECT_EQ(0.0f, out[0]); // rows paired: (1e8 + 1) + (-1e8 + 1)
    EXPECT_EQ(0.0625f, out[2]); // the block after the last group of eight: rows one by one

    const float x4y2[] = {1, 2, 3, 4, 5, 6, 7, 8};
    out[1] = -1;
    PowerOfTwoBoxTable[4](x4y2, out, 16, 4, 4, 1, 0.125, work);
    EXPECT_EQ(4.5f, out[0]);
    EXPECT_EQ(-1.0f, out[1]);
}

// Fractional blocks: the shared column of a 1.5 ratio counts half in each block, a full-scale
// image stays full scale, single-precision column sums past 2^24 saturate instead of wrapping,
// and the signed rounding goes away from zero.
TEST(ResizeSuperSampleExamples, FractionalBlocksWeighTheirSharedColumns)
{
    WorkArea work;
    const float p[] = {1, 2, 4, 8, 16};
    float out[3] = {};
    SuperSampleF32Ch1(p, out, 20, 12, 5, 3, 1, 0, 0, 0, 0, 0, 0, 1.5, 1.0, 0.5, reinterpret_cast<float*>(&work));
    EXPECT_EQ(0.5f * (1 + 0.5f * 2), out[0]);
    EXPECT_EQ(0.5f * (0.5f * 2 + 4), out[1]);
    EXPECT_EQ(0.5f * (8 + 0.5f * 16), out[2]);

    const std::vector<std::uint16_t> white(9, 65535);
    std::uint16_t whiteOut[4] = {};
    SuperSampleU16Ch1(white.data(), whiteOut, 6, 4, 3, 2, 2, 0, 0, 0, 0, 0, 0, 1.5, 1.5, 1 / 2.25,
                      reinterpret_cast<float*>(&work));
    EXPECT_EQ((std::vector<std::uint16_t>{65535, 65535, 65535, 65535}), std::vector<std::uint16_t>(whiteOut, whiteOut + 4));

    // One column of many full-scale rows: the float sum rounds up past the range.
    for (const int rows : {512, 1024, 4097}) {
        const std::vector<std::uint16_t> tall(std::size_t(rows), 65535);
        std::uint16_t mean = 0;
        SuperSampleU16Ch1(tall.data(), &mean, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, rows, 1.0 / rows,
                          reinterpret_cast<float*>(&work));
        EXPECT_EQ(65535, mean) << rows << " rows";
        const std::vector<std::int16_t> signedTall(std::size_t(rows) * 3, 32767);
        std::int16_t signedMean[3] = {};
        SuperSampleS16Ch3(signedTall.data(), signedMean, 6, 6, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, rows, 1.0 / rows, 3,
                          reinterpret_cast<float*>(&work));
        EXPECT_EQ(32767, signedMean[0]) << rows << " rows";
    }

    const struct {
        std::int16_t sample;
        double scale;
        std::int16_t expected;
    } signedCases[] = {{1, 1.5, 2},   {1, -1.5, -2}, {1, -0.5, -1}, {1, 0.49, 0},           {1, -0.49, 0},
                       {1, 2.5, 3},   {1, -2.5, -3}, {1, -0.4, 0},  {32767, 32767.4 / 32767, 32767}, {0, 1, 0}};
    for (const auto& c : signedCases) {
        std::int16_t result = 77;
        SuperSampleS16Ch1(&c.sample, &result, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, c.scale,
                          reinterpret_cast<float*>(&work));
        EXPECT_EQ(c.expected, result) << c.sample << " x " << c.scale;
    }
}

// Whole-ratio blocks too large for 32-bit totals: full-scale 256 x 257 blocks stay full scale.
TEST(ResizeSuperSampleExamples, LargeWholeBlocksDoNotWrap)
{
    static WorkArea work;
    const int xR = 256;
    const int yR = 257;
    const std::vector<std::uint16_t> white(std::size_t(xR) * yR, 65535);
    std::uint16_t whiteOut = 0;
    SuperSampleIntRatioU16Ch1(white.data(), &whiteOut, xR * 2, 2, xR, 1, 1, 0, 0, 0, 0, xR, yR, 1.0 / (xR * yR),
                              &work);
    EXPECT_EQ(65535, whiteOut);
    const std::vector<std::int16_t> black(std::size_t(xR) * 4 * yR, -32768);
    std::int16_t blackOut[4] = {};
    SuperSampleIntRatioS16Ch4(black.data(), blackOut, xR * 8, 8, xR, 1, 1, 0, 0, 0, 0, xR, yR, 1.0 / (xR * yR),
                              &work);
    EXPECT_EQ((std::vector<std::int16_t>(4, -32768)), std::vector<std::int16_t>(blackOut, blackOut + 4));
    // A band taller than one 32-bit slice of row sums, without and with copies below it.
    const int tall = 70000;
    const std::vector<std::uint16_t> column(std::size_t(tall), 65535);
    std::uint16_t columnOut = 0;
    SuperSampleIntRatioU16Ch1(column.data(), &columnOut, 2, 2, 1, 1, 1, 0, 0, 0, 0, 1, tall, 1.0 / tall, &work);
    EXPECT_EQ(65535, columnOut);
    columnOut = 0;
    SuperSampleIntRatioU16Ch1(column.data(), &columnOut, 2, 2, 1, 1, 1, 0, 5, 0, 0, 1, tall + 5, 1.0 / (tall + 5),
                              &work);
    EXPECT_EQ(65535, columnOut);
}

namespace {

template <class Element>
TestImage<Element> FilledImage(const ModeCase& c, Quillmark::Imaging::ImageSize size, bool bottomUp,
                               std::mt19937& random)
{
    TestImage<Element> image(c.Planes(), size.width, size.height, c.Stride(), 3 * c.Stride(), bottomUp);
    for (auto& plane : image.planes) {
        for (Element& e : plane) {
            e = RandomElement<Element>(random);
        }
    }
    return image;
}

// A case of the sweep: sides 1 to 64, ratios 1 to 300 (whole, a hair off whole, or any),
// shifts 0, +-0.3, a start 5e-8 below a boundary or at -1, and a destination larger than the
// mapped source so that the region is clipped at the edges, or cut inside it.
ModeCase AreaSweepCase(Layout layout, std::mt19937& random)
{
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto ratio = [&]() {
        switch (pick(4)) {
        case 0: {
            const double whole[] = {1, 2, 3, 4, 5, 8, 16, 17};
            return whole[pick(8)];
        }
        case 1: {
            const double nearly[] = {2.99999995, 3.00000005, 1.00000005, 1.99999999};
            return nearly[pick(4)];
        }
        default:
            return std::exp(std::uniform_real_distribution<double>(0.0, std::log(300.0))(random));
        }
    };
    const auto side = [&]() { return pick(3) == 0 ? 1 + pick(8) : 1 + pick(64); };
    ModeCase c{};
    c.mode = kResizeSuperSample;
    c.pixelStride = layout.pixelStride;
    c.channels = layout.channels;
    c.source = {side(), side()};
    const double rx = ratio();
    const double ry = ratio();
    c.xFactor = 1 / rx;
    c.yFactor = 1 / ry;
    const auto shift = [&](double r) {
        switch (pick(6)) {
        case 0:
            return 0.3;
        case 1:
            return -0.3;
        case 2:
            return 5e-8 / r; // the start 5e-8 below column 0
        case 3:
            return 1 / r; // a start at -1
        case 4:
            return -(1 - 5e-8) / r; // the start 5e-8 below column 1
        default:
            return 0.0;
        }
    };
    c.xShift = shift(rx);
    c.yShift = shift(ry);
    const int width = int(std::ceil(c.source.width / rx + 1.5));
    const int height = int(std::ceil(c.source.height / ry + 1.5));
    c.destinationRegion = {0, 0, width, height};
    if (pick(3) == 0 && width > 2 && height > 2) {
        c.destinationRegion = {1, 1, width - 2, height - 1};
    }
    c.bottomUp = pick(2) == 0;
    return c;
}

// Runs the case through the core with a work buffer of exactly the reported size at offset, and
// returns whether the written planes are those of the reference bit for bit, everything outside
// the region and element 3 left as it was.
template <class Element>
bool MatchesReference(const ModeCase& c, int offset, std::mt19937& random)
{
    const TestImage<Element> source = FilledImage<Element>(c, c.source, c.bottomUp, random);
    TestImage<Element> destination(c.Planes(), c.DestinationSize().width, c.DestinationSize().height, c.Stride(), 0,
                                   false);
    for (auto& plane : destination.planes) {
        std::fill(plane.begin(), plane.end(), Element(33));
    }
    TestImage<Element> expected = destination;
    ResizeGeometry geometry{};
    bool intact = false;
    const PrimitiveStatus status = RunCore(c, source, destination, offset, ResizeKernelTable, geometry, &intact);
    if (status == kStatusNothingToWrite) {
        return true;
    }
    if (status != kStatusOk || !intact) {
        ADD_FAILURE() << c.Describe() << ": status " << status << (intact ? "" : ", wrote past its work buffer");
        return false;
    }
    AreaReference(c, geometry, source, expected);
    if (SameElements(expected, destination)) {
        return true;
    }
    for (int p = 0; p < c.Planes(); ++p) {
        for (int y = 0; y < destination.height; ++y) {
            for (int x = 0; x < destination.width; ++x) {
                for (int k = 0; k < c.Stride(); ++k) {
                    if (std::memcmp(&expected.At(p, x, y, k), &destination.At(p, x, y, k), sizeof(Element)) != 0) {
                        ADD_FAILURE() << c.Describe() << ": plane " << p << " (" << x << ", " << y << ") element " << k
                                      << " is " << +destination.At(p, x, y, k) << ", expected "
                                      << +expected.At(p, x, y, k);
                        return false;
                    }
                }
            }
        }
    }
    return false;
}

int SweepCount(int normal)
{
    return std::getenv("QUILLMARK_LONG_SWEEP") != nullptr ? normal * 50 : normal;
}

template <class Element>
class ResizeSuperSampleSweep : public ::testing::Test {};

using AreaElements = ::testing::Types<std::uint8_t, std::uint16_t, std::int16_t, float>;
TYPED_TEST_SUITE(ResizeSuperSampleSweep, AreaElements);

} // namespace

// Every layout, sizes 1 to 64, ratios 1 to 300: bit for bit the reference.
TYPED_TEST(ResizeSuperSampleSweep, MatchesTheReference)
{
    std::mt19937 random(2023 + sizeof(TypeParam));
    for (const Layout layout : kLayouts) {
        for (int n = 0; n < SweepCount(40); ++n) {
            const ModeCase c = AreaSweepCase(layout, random);
            if (!MatchesReference<TypeParam>(c, n % 16, random)) {
                return;
            }
        }
    }
}

// Starts a hair below a boundary or at -1, and ratios a hair off a whole number: within a unit
// (1e-5 of the range for floats) of the exact area average with repeated edges, so that no
// block begins a row or column early and no shared row counts twice.
TYPED_TEST(ResizeSuperSampleSweep, StartsAndRatiosOffABoundaryKeepTheExactAverage)
{
    using Element = TypeParam;
    const double ratios[] = {2.99999995, 3.00000005, 2, 0.5 * 3, 1.99999999, 4};
    const double starts[] = {-5e-8, 1 - 5e-8, -1, 0, -0.5};
    std::mt19937 random(77);
    for (const double r : ratios) {
        for (const double start : starts) {
            for (const Layout layout : {kLayouts[0], kLayouts[3]}) {
                ModeCase c{kResizeSuperSample, layout.pixelStride, layout.channels, {23, 19}, {0, 0, 14, 14},
                           1 / r, 1 / r, -start / r, -start / r, false};
                const TestImage<Element> source = FilledImage<Element>(c, c.source, false, random);
                TestImage<Element> destination(c.Planes(), 14, 14, c.Stride(), 0, false);
                ResizeGeometry g{};
                ASSERT_EQ(kStatusOk, RunCore(c, source, destination, 0, ResizeKernelTable, g)) << c.Describe();
                auto& s = const_cast<TestImage<Element>&>(source);
                for (int i = 0; i < g.height; ++i) {
                    for (int j = 0; j < g.width; ++j) {
                        for (int k = 0; k < c.channels; ++k) {
                            const double exact = ExactAreaAverage(g, s, 0, i, j, k);
                            const double got = destination.At(0, g.firstColumn + j, g.firstRow + i, k);
                            const double tolerance = std::is_same_v<Element, float> ? 1e-5 * 300 : 1.0;
                            ASSERT_NEAR(exact, got, tolerance)
                                << c.Describe() << " at (" << j << ", " << i << ") channel " << k;
                        }
                    }
                }
            }
        }
    }
}

// Constant images stay constant, whatever the ratio, shift and layout.
TEST(ResizeSuperSample, ConstantImagesStayConstant)
{
    std::mt19937 random(5);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        for (const Layout layout : kLayouts) {
            for (int n = 0; n < 12; ++n) {
                ModeCase c = AreaSweepCase(layout, random);
                const double value = std::is_same_v<Element, std::uint8_t>
                    ? 255.0
                    : (std::is_same_v<Element, std::uint16_t> ? 65535.0 : (n % 2 == 0 ? -32768.0 : -1234.0));
                TestImage<Element> source(c.Planes(), c.source.width, c.source.height, c.Stride(), 0, c.bottomUp);
                for (auto& plane : source.planes) {
                    std::fill(plane.begin(), plane.end(), static_cast<Element>(value));
                }
                TestImage<Element> destination(c.Planes(), c.DestinationSize().width, c.DestinationSize().height,
                                               c.Stride(), 0, false);
                ResizeGeometry g{};
                const PrimitiveStatus status = RunCore(c, source, destination, 0, ResizeKernelTable, g);
                ASSERT_TRUE(status == kStatusOk || status == kStatusNothingToWrite) << c.Describe();
                if (status != kStatusOk) {
                    continue;
                }
                for (int p = 0; p < c.Planes(); ++p) {
                    for (int i = 0; i < g.height; ++i) {
                        for (int j = 0; j < g.width; ++j) {
                            for (int k = 0; k < (c.Planar() ? 1 : c.channels); ++k) {
                                const double got = destination.At(p, g.firstColumn + j, g.firstRow + i, k);
                                const double tolerance = std::is_same_v<Element, float> ? 1e-4 * std::abs(value) : 0;
                                ASSERT_NEAR(value, got, tolerance) << c.Describe();
                            }
                        }
                    }
                }
            }
        }
    });
}

// Factor 1 copies the source; bottom-up rows give the same pixels as top-down; four tiles give
// the whole at whole ratios; planar images give each plane as one channel.
TEST(ResizeSuperSample, CopiesRowOrdersTilesAndPlanesAgree)
{
    std::mt19937 random(9);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        for (const Layout layout : kLayouts) {
            ModeCase copy{kResizeSuperSample, layout.pixelStride, layout.channels, {13, 9}, {0, 0, 13, 9}, 1, 1, 0, 0,
                          false};
            const TestImage<Element> source = FilledImage<Element>(copy, copy.source, false, random);
            TestImage<Element> destination(copy.Planes(), 13, 9, copy.Stride(), 0, false);
            ResizeGeometry g{};
            ASSERT_EQ(kStatusOk, RunCore(copy, source, destination, 0, ResizeKernelTable, g));
            for (int p = 0; p < copy.Planes(); ++p) {
                for (int y = 0; y < 9; ++y) {
                    for (int x = 0; x < 13; ++x) {
                        for (int k = 0; k < (copy.Planar() ? 1 : copy.channels); ++k) {
                            auto& s = const_cast<TestImage<Element>&>(source);
                            ASSERT_EQ(s.At(p, x, y, k), destination.At(p, x, y, k)) << copy.Describe();
                        }
                    }
                }
            }

            for (const double ratio : {3.0, 2.5}) {
                const double shift = ratio == 3.0 ? 0.0 : 0.2;
                ModeCase whole{kResizeSuperSample, layout.pixelStride, layout.channels, {37, 29}, {0, 0, 16, 12},
                               1 / ratio, 1 / ratio, shift, shift / 2, false};
                TestImage<Element> topDown(whole.Planes(), 37, 29, whole.Stride(), 0, false);
                for (auto& plane : topDown.planes) {
                    for (Element& e : plane) {
                        e = RandomElement<Element>(random);
                    }
                }
                TestImage<Element> bottomUp(whole.Planes(), 37, 29, whole.Stride(), 0, true);
                for (int p = 0; p < whole.Planes(); ++p) {
                    for (int y = 0; y < 29; ++y) {
                        for (int x = 0; x < 37; ++x) {
                            for (int k = 0; k < whole.Stride(); ++k) {
                                bottomUp.At(p, x, y, k) = topDown.At(p, x, y, k);
                            }
                        }
                    }
                }
                TestImage<Element> a(whole.Planes(), 16, 12, whole.Stride(), 0, false);
                TestImage<Element> b = a;
                TestImage<Element> tiled = a;
                ASSERT_EQ(kStatusOk, RunCore(whole, topDown, a, 0, ResizeKernelTable, g));
                ModeCase flipped = whole;
                flipped.bottomUp = true;
                ASSERT_EQ(kStatusOk, RunCore(flipped, bottomUp, b, 0, ResizeKernelTable, g));
                EXPECT_TRUE(SameElements(a, b)) << whole.Describe() << ": bottom-up";
                for (const ImageRegion tile : {ImageRegion{0, 0, 7, 5}, ImageRegion{7, 0, 9, 5}, ImageRegion{0, 5, 7, 7},
                                               ImageRegion{7, 5, 9, 7}}) {
                    ModeCase part = whole;
                    part.destinationRegion = tile;
                    ASSERT_EQ(kStatusOk, RunCore(part, topDown, tiled, 0, ResizeKernelTable, g));
                }
                // Tiles give other single-precision sums at fractional ratios; whole ratios are exact
                // only for integers, whose totals are exact.
                if (ratio == 3.0 && !std::is_same_v<Element, float>) {
                    EXPECT_TRUE(SameElements(a, tiled)) << whole.Describe() << ": tiles";
                }
                if (whole.Planar()) {
                    for (int p = 0; p < whole.Planes(); ++p) {
                        ModeCase single = whole;
                        single.pixelStride = 1;
                        single.channels = 1;
                        TestImage<Element> plane(1, 37, 29, 1, 0, false);
                        plane.planes[0] = topDown.planes[p];
                        TestImage<Element> out(1, 16, 12, 1, 0, false);
                        ASSERT_EQ(kStatusOk, RunCore(single, plane, out, 0, ResizeKernelTable, g));
                        EXPECT_EQ(out.planes[0], a.planes[p]) << whole.Describe() << ": plane " << p;
                    }
                }
            }
        }
    });
}

// A float image resized whole at shift 0 keeps its mass: the destination's sum times the block
// area equals the source's sum, so that a row or column counted twice or missed shows at once.
TEST(ResizeSuperSample, WholeImagesKeepTheirMass)
{
    std::mt19937 random(11);
    for (const Layout layout : {kLayouts[0], kLayouts[3]}) {
        for (int n = 0; n < 60; ++n) {
            const int dw = 1 + int(random() % 40);
            const int dh = 1 + int(random() % 40);
            const double rx = n % 3 == 0 ? 2.99999995 : std::exp(std::uniform_real_distribution<double>(0, 4)(random));
            const double ry = n % 3 == 1 ? 1.5 : std::exp(std::uniform_real_distribution<double>(0, 4)(random));
            const int sw = std::max(1, int(std::lround(dw * rx)));
            const int sh = std::max(1, int(std::lround(dh * ry)));
            ModeCase c{kResizeSuperSample, layout.pixelStride, layout.channels, {sw, sh}, {0, 0, dw, dh},
                       double(dw) / sw, double(dh) / sh, 0, 0, false};
            TestImage<float> source(1, sw, sh, c.Stride(), 0, false);
            for (float& e : source.planes[0]) {
                e = std::uniform_real_distribution<float>(0, 1)(random);
            }
            TestImage<float> destination(1, dw, dh, c.Stride(), 0, false);
            ResizeGeometry g{};
            ASSERT_EQ(kStatusOk, RunCore(c, source, destination, 0, ResizeKernelTable, g)) << c.Describe();
            ASSERT_EQ(dw, g.width);
            ASSERT_EQ(dh, g.height);
            for (int k = 0; k < c.channels; ++k) {
                double sourceSum = 0;
                double destinationSum = 0;
                for (int y = 0; y < sh; ++y) {
                    for (int x = 0; x < sw; ++x) {
                        sourceSum += source.At(0, x, y, k);
                    }
                }
                for (int y = 0; y < dh; ++y) {
                    for (int x = 0; x < dw; ++x) {
                        destinationSum += destination.At(0, x, y, k);
                    }
                }
                EXPECT_NEAR(sourceSum, destinationSum / (g.areaFactor), 1e-5 * sourceSum + 1e-3) << c.Describe();
            }
        }
    }
}

// The sixteen block averages of one-channel floats agree with the general whole-ratio path,
// which four-channel pixels of four equal samples take, within a few units in the last place of
// the block's magnitude.
TEST(ResizeSuperSample, PowerOfTwoSlotsAgreeWithTheGeneralPath)
{
    std::mt19937 random(17);
    for (const int xR : {2, 4, 8, 16}) {
        for (const int yR : {2, 4, 8, 16}) {
            const int width = 3;
            const int height = 2;
            const int sw = xR * width + 1; // a column past the last block, which no block reads
            const int sh = yR * height;
            std::vector<float> plane(std::size_t(sw) * sh);
            std::vector<float> pixels(plane.size() * 4);
            for (std::size_t e = 0; e < plane.size(); ++e) {
                plane[e] = std::uniform_real_distribution<float>(-100, 100)(random);
                std::fill_n(pixels.begin() + std::ptrdiff_t(4 * e), 4, plane[e]);
            }
            const double area = 1.0 / (xR * yR);
            static WorkArea work;
            std::vector<float> fromTable(std::size_t(width) * height, -1.0f);
            std::vector<float> general(fromTable.size() * 4, -1.0f);
            SuperSampleIntRatioF32Ch1(plane.data(), fromTable.data(), sw * 4, width * 4, xR * width, width, height, 0,
                                      0, 0, 0, xR, yR, area, &work);
            SuperSampleIntRatioF32Ch4(pixels.data(), general.data(), sw * 16, width * 16, xR * width, width, height, 0,
                                      0, 0, 0, xR, yR, area, &work);
            for (std::size_t o = 0; o < fromTable.size(); ++o) {
                EXPECT_EQ(general[4 * o], general[4 * o + 3]);
                EXPECT_NEAR(general[4 * o], fromTable[o], 4 * 100 * 1.2e-7) << xR << "x" << yR << " output " << o;
            }
        }
    }
}

// The library's entry runs super-sampling with a work buffer of the size that its query
// reports, as the core does for the same pixels, and ignores the antialiasing flag with +46.
TEST(ResizeSuperSample, TheEntryResizesWithTheQueriedBuffer)
{
    std::mt19937 random(19);
    const ImageSize size{101, 77};
    std::vector<std::uint8_t> source(std::size_t(4) * size.width * size.height);
    for (auto& b : source) {
        b = static_cast<std::uint8_t>(random());
    }
    const ImageRegion region{0, 0, 40, 30};
    const double xFactor = 40.0 / 101;
    const double yFactor = 30.0 / 77;
    std::int32_t workSize = 0;
    ASSERT_EQ(kStatusOk, GetResizeSuperSampleBufferSize(size.width, region.width, 4, xFactor, &workSize));
    for (const ResizeInterpolation flags : {0, kResizeAntialias}) {
        GuardPageBuffer workMemory{std::size_t(workSize)};
        std::uint8_t* work = workMemory.Place(std::size_t(workSize), 5);
        std::vector<std::uint8_t> viaEntry(std::size_t(4) * 40 * 30, 0xEE);
        std::vector<std::uint8_t> viaCore = viaEntry;
        EXPECT_EQ(flags == 0 ? kStatusOk : kStatusAntialiasingIgnored,
                  ResizeU8Ch3Of4(source.data(), size, 4 * size.width, {0, 0, size.width, size.height}, viaEntry.data(),
                                 4 * 40, region, xFactor, yFactor, 0, 0, kResizeSuperSample | flags, work));
        ResizeGeometry g{};
        ASSERT_EQ(kStatusOk, ValidateResizeGeometry(source.data(), size, {0, 0, size.width, size.height},
                                                    viaCore.data(), region, xFactor, yFactor, 0, 0,
                                                    kResizeSuperSample, work, &g));
        ASSERT_EQ(kStatusOk, ResizeCore(source.data(), size, 4 * size.width, viaCore.data(), 4 * 40, g, work,
                                        {ResizeElementType::U8, 4, 3, false}, ResizeKernelTable));
        EXPECT_EQ(viaCore, viaEntry);
        for (std::size_t p = 3; p < viaEntry.size(); p += 4) {
            ASSERT_EQ(0xEE, viaEntry[p]) << "byte 3 of pixel " << p / 4;
        }
    }
}

// The size query: its checks in order, and every driver within a work buffer of exactly its
// size, at every offset from a 16-byte boundary, ending at a guard page.
TEST(ResizeSuperSample, StaysInsideTheQueriedWorkBuffer)
{
    std::int32_t size = 3;
    EXPECT_EQ(kStatusNullPointer, GetResizeSuperSampleBufferSize(0, 10, 2, 0, nullptr));
    EXPECT_EQ(kStatusBadSize, GetResizeSuperSampleBufferSize(0, 10, 2, 0, &size));
    EXPECT_EQ(kStatusBadSize, GetResizeSuperSampleBufferSize(10, -1, 4, 0.5, &size));
    EXPECT_EQ(kStatusBadChannelCount, GetResizeSuperSampleBufferSize(10, 10, 2, 0, &size));
    EXPECT_EQ(kStatusBadFactor, GetResizeSuperSampleBufferSize(10, 10, 4, 0, &size));
    EXPECT_EQ(kStatusBadFactor, GetResizeSuperSampleBufferSize(10, 10, 4, 1.5, &size));
    EXPECT_EQ(kStatusBadSize, GetResizeSuperSampleBufferSize(1 << 30, 1 << 20, 4, 1e-3, &size));
    EXPECT_EQ(3, size);

    std::mt19937 random(13);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        for (const Layout layout : kLayouts) {
            for (int n = 0; n < 16; ++n) {
                ModeCase c = AreaSweepCase(layout, random);
                ASSERT_TRUE(MatchesReference<Element>(c, n, random));
            }
        }
    });
}

// A factor of 2^-31 or less makes boxes of 2^31 source pixels or more, which no 32-bit count
// holds: the resize refuses it with -23 and writes nothing, also for a caller that gave a work
// buffer of its own without asking the size query (which refuses such a factor as well). A shift
// of half a pixel on the shrunk axis makes the one destination pixel covered.
TEST(ResizeSuperSample, BoxesBeyond32BitCountsAreRefusedUnasked)
{
    const double tiny = std::ldexp(1.0, -31);
    struct Case {
        const char* name;
        double xFactor;
        double yFactor;
    };
    const Case cases[] = {
        {"x by 2^-31, a whole ratio", tiny, 0.5},
        {"y by 2^-31, a whole ratio", 0.5, tiny},
        {"x by a hair less than 2^-31, fractional", tiny * (1 - 1e-9), 0.5},
        {"x by 2^-40", std::ldexp(1.0, -40), 0.25},
        {"both by the least double", std::numeric_limits<double>::denorm_min(),
         std::numeric_limits<double>::denorm_min()},
    };
    const std::vector<std::uint8_t> source(8 * 8 * 4, 0x40);
    alignas(16) std::uint8_t work[4096] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const double xShift = c.xFactor < 0.5 ? 0.5 : 0;
        const double yShift = c.yFactor < 0.5 ? 0.5 : 0;
        EXPECT_EQ(kStatusBadFactor, ResizeU8Ch3Of4(source.data(), {8, 8}, 8 * 4, {0, 0, 8, 8}, destination, 4,
                                                   {0, 0, 1, 1}, c.xFactor, c.yFactor, xShift, yShift,
                                                   kResizeSuperSample, work));
        EXPECT_EQ((std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}),
                  std::vector<std::uint8_t>(destination, destination + 4));
        if (c.xFactor < 0.5) {
            std::int32_t size = 0;
            EXPECT_NE(kStatusOk, GetResizeSuperSampleBufferSize(8, 1, 4, c.xFactor, &size));
        }
    }
}

// A fixed suite of every element type and layout, fractional and whole ratios with shifts and
// both row orders, hashed over every destination byte: natively and under Wine alike.
TEST(ResizeSuperSample, FixedSuiteGivesTheCommittedDigest)
{
    SuiteGenerator generator;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const Layout layout : kLayouts) {
        ForEachElementType([&](auto element) {
            using Element = decltype(element);
            for (const ModeCase& c : {
                     ModeCase{kResizeSuperSample, layout.pixelStride, layout.channels, {57, 43}, {0, 0, 21, 17},
                              21.0 / 57, 17.0 / 43, 0.3, 0, false},
                     ModeCase{kResizeSuperSample, layout.pixelStride, layout.channels, {64, 48}, {1, 2, 30, 20}, 0.5,
                              0.25, 0.5, -0.5, true},
                     ModeCase{kResizeSuperSample, layout.pixelStride, layout.channels, {40, 33}, {0, 0, 9, 9},
                              1 / 4.5, 1 / 3.0, 0, 0, false},
                 }) {
                hash = DigestCoreResize<Element>(hash, c, generator, 7);
            }
        });
    }
    EXPECT_EQ(0x83f5b7822271d823ull, hash) << std::hex << hash;
}

} // namespace QuillmarkTest

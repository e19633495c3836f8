// The worked examples of the resize's passes, bit for bit, and the rings of work rows that their
// interior passes keep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeCubicTaps.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeInteriorCubic.h"
#include "imaging/ResizeInteriorLinear.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/ResizeNearest.h"
#include "imaging/ResizeRowRing.h"
#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

using Builder = void (*)(const float*, std::int32_t, float*);

std::vector<double> Taps(Builder builder, float t)
{
    float taps[4] = {9, 9, 9, 9};
    builder(&t, 1, taps);
    return {taps[0], taps[1], taps[2], taps[3]};
}

std::vector<double> Floats(std::initializer_list<double> values)
{
    std::vector<double> out;
    for (const double v : values) {
        out.push_back(static_cast<float>(v));
    }
    return out;
}

// Destination elements of a cubic blend of one work row with taps (1, 0, 0, 0): the row itself,
// converted.
template <class Element>
std::vector<double> CubicBlendOf(void (*blend)(Element*, std::int32_t, const float*, const float*, const float*,
                                               const float*, const float*),
                                 std::vector<float> values)
{
    values.resize(8, 0.0f);
    alignas(16) float row[8];
    alignas(16) const float zeros[8] = {};
    std::memcpy(row, values.data(), sizeof(row));
    const float taps[4] = {1, 0, 0, 0};
    Element out[8] = {};
    blend(out, 4, taps, row, zeros, zeros, zeros);
    return {double(out[0]), double(out[1]), double(out[2]), double(out[3])};
}

// Destination elements of a linear blend at fraction 0: the upper row, converted.
template <class Element>
std::vector<double> LinearBlendOf(void (*blend)(Element*, std::int32_t, float, const float*, const float*),
                                  std::vector<float> values)
{
    const std::size_t count = values.size();
    std::vector<float> lower(count, 12345.0f);
    std::vector<Element> out(count);
    blend(out.data(), std::int32_t(count), 0.0f, values.data(), lower.data());
    return std::vector<double>(out.begin(), out.end());
}

// What an interior pass was called with, recorded by the stand-ins below.
struct InteriorCall {
    int calls = 0;
    std::ptrdiff_t destinationOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
InteriorCall g_interior;
const void* g_destination = nullptr;

void RecordCubic(const void*, void* destination, std::int32_t, std::int32_t, std::int32_t width, std::int32_t height,
                 const std::int32_t*, const std::int32_t*, const void*, const void*, void*, void*, void*, void*,
                 std::int32_t, std::int32_t)
{
    g_interior = {g_interior.calls + 1,
                  static_cast<const std::uint8_t*>(destination) - static_cast<const std::uint8_t*>(g_destination),
                  width, height};
}

void RecordLanczos(const void*, void* destination, std::int32_t, std::int32_t, std::int32_t width, std::int32_t height,
                   const std::int32_t*, const std::int32_t*, const void*, const void*, void*, void*, void*, void*,
                   void*, void*, std::int32_t, std::int32_t)
{
    g_interior = {g_interior.calls + 1,
                  static_cast<const std::uint8_t*>(destination) - static_cast<const std::uint8_t*>(g_destination),
                  width, height};
}

// Resizes an 8-bit one-channel source with the interior passes of the mode recorded, not run:
// the pixels the border leaves as they were (0xEE), and the interior call.
std::vector<double> BorderAndInterior(int mode, int sourceSize, int destinationSize, double factor)
{
    ResizeKernels kernels = ResizeKernelTable;
    kernels[ResizeKernelSlot(ResizeKernelGroup::Cubic, ResizeElementType::U8, true, false)] = &RecordCubic;
    kernels[ResizeKernelSlot(ResizeKernelGroup::Lanczos, ResizeElementType::U8, true, false)] = &RecordLanczos;
    std::vector<std::uint8_t> source(std::size_t(sourceSize) * sourceSize, 100);
    std::vector<std::uint8_t> destination(std::size_t(destinationSize) * destinationSize, 0xEE);
    std::int32_t workSize = 0;
    EXPECT_EQ(kStatusOk, GetResizeBufferSize(destinationSize, destinationSize, 1, mode, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    ResizeGeometry geometry{};
    EXPECT_EQ(kStatusOk,
              ValidateResizeGeometry(source.data(), {sourceSize, sourceSize}, {0, 0, sourceSize, sourceSize},
                                     destination.data(), {0, 0, destinationSize, destinationSize}, factor, factor, 0, 0,
                                     mode, work.data(), &geometry));
    g_interior = {};
    g_destination = destination.data();
    EXPECT_EQ(kStatusOk,
              ResizeCore(source.data(), {sourceSize, sourceSize}, sourceSize, destination.data(), destinationSize,
                         geometry, work.data(), {ResizeElementType::U8, 1, 1, false}, kernels));
    std::vector<double> untouched;
    for (int i = 0; i < destinationSize * destinationSize; ++i) {
        if (destination[i] == 0xEE) {
            untouched.push_back(i);
        }
    }
    // The call: its first pixel's row and column, width and height.
    untouched.push_back(double(g_interior.destinationOffset / destinationSize));
    untouched.push_back(double(g_interior.destinationOffset % destinationSize));
    untouched.push_back(g_interior.width);
    untouched.push_back(g_interior.height);
    return untouched;
}

struct Example {
    const char* name;
    std::vector<double> expected;
    std::function<std::vector<double>()> actual;
};

} // namespace

TEST(ResizePassExamples, GiveTheirWorkedResultsBitForBit)
{
    const double e = std::ldexp(1.0, -53);
    const Example examples[] = {
        {"Lagrange taps at 0", Floats({e, 1, e, 0}), [] { return Taps(BuildLagrangeCubicWeights, 0.0f); }},
        {"B-spline taps at 0", Floats({1.0 / 6, 2.0 / 3, 1.0 / 6, 0}), [] { return Taps(BuildBSplineWeights, 0.0f); }},
        {"Catmull-Rom taps at 0", Floats({0, 1, 0, 0}), [] { return Taps(BuildCatmullRomWeights, 0.0f); }},
        {"mode 7 taps at 0", Floats({1.0 / 12, 5.0 / 6, 1.0 / 12, 0}),
         [] { return Taps(BuildCubicMode7Weights, 0.0f); }},
        {"Lagrange taps at 0.5", Floats({-0.0625, 0.5625, 0.5625, -0.0625}),
         [] { return Taps(BuildLagrangeCubicWeights, 0.5f); }},
        {"B-spline taps at 0.5", Floats({1.0 / 48, 23.0 / 48, 23.0 / 48, 1.0 / 48}),
         [] { return Taps(BuildBSplineWeights, 0.5f); }},
        {"Catmull-Rom taps at 0.5", Floats({-0.0625, 0.5625, 0.5625, -0.0625}),
         [] { return Taps(BuildCatmullRomWeights, 0.5f); }},
        {"mode 7 taps at 0.5",
         Floats({-0.027083333333333334, 0.5270833333333333, 0.5270833333333333, -0.027083333333333334}),
         [] { return Taps(BuildCubicMode7Weights, 0.5f); }},
        {"Lagrange taps at 0.25", Floats({-0.0546875, 0.8203125, 0.2734375, -0.0390625}),
         [] { return Taps(BuildLagrangeCubicWeights, 0.25f); }},
        {"Lagrange taps at 1.0", Floats({0, e, 1, e}), [] { return Taps(BuildLagrangeCubicWeights, 1.0f); }},
        {"B-spline taps at 1.0", Floats({0, 1.0 / 6, 2.0 / 3, 1.0 / 6}),
         [] { return Taps(BuildBSplineWeights, 1.0f); }},
        {"Catmull-Rom taps at 1.0", Floats({0, 0, 1, 0}), [] { return Taps(BuildCatmullRomWeights, 1.0f); }},
        {"mode 7 taps at 1.0", Floats({0, 1.0 / 12, 5.0 / 6, 1.0 / 12}),
         [] { return Taps(BuildCubicMode7Weights, 1.0f); }},
        {"cubic interior, 8-bit",
         {2, 4, 0, 255},
         [] {
             return CubicBlendOf(BlendRowsCubicTapsU8, {2.5f, 3.5f, -0.6f, 255.5f});
         }},
        {"cubic interior, 16-bit signed",
         {-32768, 32767, -2, 2},
         [] {
             return CubicBlendOf(BlendRowsCubicTapsS16, {-40000.0f, 40000.0f, -2.5f, 1.5f});
         }},
        {"linear interior, 16-bit signed",
         {3, -3, 0, 0, -32768, 32767},
         [] {
             return LinearBlendOf(BlendRowsLinearF32ToS16, {2.5f, -2.5f, -0.4f, 0.0f, -40000.0f, 40000.0f});
         }},
        {"linear interior, 16-bit unsigned",
         {2, 3, 0, 65535},
         [] {
             return LinearBlendOf(BlendRowsLinearF32ToU16, {2.4999f, 2.5f, -0.7f, 70000.0f});
         }},
        // Border pixels everywhere but rows and columns 3 and 4; the interior pass gets them.
        {"4x4 enlarged twice, cubic", {27, 28, 35, 36, 3, 3, 2, 2}, [] { return BorderAndInterior(6, 4, 8, 2); }},
        // Column and row 2 lie at exactly 2.0: interior.
        {"Lanczos at 2.0",
         {18, 19, 20, 26, 27, 28, 34, 35, 36, 2, 2, 3, 3},
         [] { return BorderAndInterior(16, 8, 8, 1); }},
    };
    for (const Example& example : examples) {
        const std::vector<double> actual = example.actual();
        EXPECT_EQ(example.expected, actual) << example.name;
    }
}

// The cubic interior rounds to nearest with ties to even whatever rounding mode the thread has.
TEST(ResizePassExamples, CubicInteriorRoundsAlikeInEveryRoundingMode)
{
    const unsigned saved = _MM_GET_ROUNDING_MODE();
    for (const unsigned mode : {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
        _MM_SET_ROUNDING_MODE(mode);
        const std::vector<double> bytes = CubicBlendOf(BlendRowsCubicTapsU8, {2.5f, 3.5f, 2.7f, 254.4f});
        const std::vector<double> words = CubicBlendOf(BlendRowsCubicTapsU16, {0.5f, 1.5f, -3.5f, 65535.5f});
        _MM_SET_ROUNDING_MODE(saved);
        EXPECT_EQ((std::vector<double>{2, 4, 3, 254}), bytes) << mode;
        EXPECT_EQ((std::vector<double>{0, 2, 0, 65535}), words) << mode;
    }
}

// Nearest neighbour copies float bit patterns (a NaN's payload and -0 included) and 16-bit signed
// values through the 16-bit kernel, repeats table entries, and leaves the fourth element of
// 4-element pixels alone.
TEST(ResizePassExamples, NearestNeighbourCopiesBitsAndLeavesElementThree)
{
    const std::uint32_t nan = 0x7FA12345u;
    float source[8];
    std::memcpy(&source[0], &nan, 4);
    source[1] = -0.0f;
    source[2] = 1e-40f;
    source[3] = 7;
    source[4] = -3.5f;
    source[5] = 2;
    source[6] = 1;
    source[7] = 9;
    float destination[12];
    std::fill(destination, destination + 12, 42.0f);
    const std::int32_t rows[1] = {0};
    const std::int32_t columns[3] = {0, 4, 0};
    ResizeNearestF32Ch3(source, destination, 12, 3, 1, rows, columns, 4);
    const float expected[12] = {source[0], -0.0f, 1e-40f, 42, -3.5f, 2, 1, 42, source[0], -0.0f, 1e-40f, 42};
    EXPECT_EQ(0, std::memcmp(expected, destination, sizeof(expected)));

    const std::int16_t signedSource[4] = {-32768, -1, 32767, 5};
    std::int16_t signedDestination[3] = {};
    const std::int32_t signedColumns[3] = {3, 0, 1};
    ResizeNearest16BitCh1(reinterpret_cast<const std::uint16_t*>(signedSource),
                          reinterpret_cast<std::uint16_t*>(signedDestination), 3, 3, 1, rows, signedColumns);
    EXPECT_EQ((std::vector<int>{5, -32768, -1}), std::vector<int>(signedDestination, signedDestination + 3));
}

// A destination column whose centre lies a hair past the source's right edge, as the geometry
// lets through when shrinking (the hair grows with the inverse factor): nearest neighbour copies
// the last column, not the one past it. The source ends right before a guard page.
TEST(ResizePassExamples, NearestNeighbourStaysInsideTheSource)
{
    const int width = 10;
    GuardPageBuffer memory(width);
    std::uint8_t* source = memory.Place(width, 0);
    for (int x = 0; x < width; ++x) {
        source[x] = std::uint8_t(10 + x);
    }
    std::uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    std::uint8_t work[256];
    ResizeGeometry geometry{};
    ASSERT_EQ(kStatusOk,
              ValidateResizeGeometry(source, {width, 1}, {0, 0, width, 1}, destination, {0, 0, 4, 1}, 0.01, 1,
                                     0.39999999995, 0, kResizeNearest, work, &geometry));
    ASSERT_EQ(1, geometry.width);
    ASSERT_EQ(kStatusOk,
              ResizeCore(source, {width, 1}, width, destination, 4, geometry, work,
                         {ResizeElementType::U8, 1, 1, false}, ResizeKernelTable));
    EXPECT_EQ(19, destination[0]);
    EXPECT_EQ(0xEE, destination[1]);
}

namespace {

// Runs the ring of Rows work rows over the row offsets: which source row each filter call put
// into which work row, in order, and for each destination row the filter calls it made. Checks at
// every blend that the window holds the rows it must, top to bottom.
template <int Rows, int Above>
std::vector<std::vector<std::int64_t>> RingFilters(std::int32_t step, const std::vector<std::int32_t>& offsets,
                                                   std::vector<std::int64_t>* preload = nullptr)
{
    std::int64_t contents[Rows];
    std::int64_t* ring[Rows];
    for (int k = 0; k < Rows; ++k) {
        ring[k] = &contents[k];
        contents[k] = -999999;
    }
    std::vector<std::vector<std::int64_t>> filtered(offsets.size());
    std::size_t current = 0;
    RunRowRing<Rows, Above>(
        step, std::int32_t(offsets.size()), offsets.data(), ring,
        [&](std::int64_t offset, std::int64_t* row) {
            *row = offset;
            filtered[current].push_back(offset);
            filtered[current].push_back(row - contents);
        },
        [&](std::int32_t i, std::int64_t* const* window) {
            for (int k = 0; k < Rows; ++k) {
                EXPECT_EQ(offsets[i] + std::int64_t(k - Above) * step, *window[k]) << "row " << i << " place " << k;
            }
            current = std::size_t(i) + 1;
        });
    // The first Rows - 1 calls, before any row, are the preload.
    const auto preloaded = filtered[0].begin() + 2 * (Rows - 1);
    if (preload != nullptr) {
        preload->assign(filtered[0].begin(), preloaded);
    }
    filtered[0].erase(filtered[0].begin(), preloaded);
    return filtered;
}

// Only the source rows of the calls, in order.
std::vector<std::int64_t> SourceRows(const std::vector<std::int64_t>& calls)
{
    std::vector<std::int64_t> rows;
    for (std::size_t i = 0; i < calls.size(); i += 2) {
        rows.push_back(calls[i]);
    }
    return rows;
}

} // namespace

// The preload fills work rows 1 .. Rows - 1 with the window above the first row; the first row
// then filters only the last row of its window into work row 0.
TEST(ResizeRowRing, PreloadsAllButTheLastRowOfTheFirstWindow)
{
    std::vector<std::int64_t> preload;
    const auto cubic = RingFilters<4, 1>(10, {50, 60}, &preload);
    EXPECT_EQ((std::vector<std::int64_t>{40, 1, 50, 2, 60, 3}), preload);
    EXPECT_EQ((std::vector<std::int64_t>{70, 0}), cubic[0]);
    const auto lanczos = RingFilters<6, 2>(-10, {50}, &preload);
    EXPECT_EQ((std::vector<std::int64_t>{70, 1, 60, 2, 50, 3, 40, 4, 30, 5}), preload);
    EXPECT_EQ((std::vector<std::int64_t>{20, 0}), lanczos[0]);
    const auto linear = RingFilters<2, 0>(7, {21}, &preload);
    EXPECT_EQ((std::vector<std::int64_t>{21, 1}), preload);
    EXPECT_EQ((std::vector<std::int64_t>{28, 0}), linear[0]);
}

// An advance of k source rows filters the last min(k, Rows) rows of the new window, bottom first;
// rows that stay keep their work rows; repeated offsets filter nothing; so no source row is
// filtered twice while the offsets move one way, for either sign of the step.
TEST(ResizeRowRing, RefiltersOnlyTheRowsThatEnterTheWindow)
{
    for (const std::int32_t step : {9, -9}) {
        std::vector<std::int32_t> offsets;
        std::int32_t row = 3;
        // Enlarging (repeats), then advances of 1 to 8 rows.
        for (const int advance : {0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1}) {
            row += advance;
            offsets.push_back(row * step);
        }
        const auto check = [&](const auto& filters, int rows, int above) {
            std::set<std::int64_t> seen;
            for (std::size_t i = 1; i < offsets.size(); ++i) {
                const std::int64_t advance = (std::int64_t(offsets[i]) - offsets[i - 1]) / step;
                std::vector<std::int64_t> expected;
                for (std::int64_t m = 0; m < std::min<std::int64_t>(advance, rows); ++m) {
                    expected.push_back(offsets[i] + (rows - 1 - m - above) * std::int64_t(step));
                }
                EXPECT_EQ(expected, SourceRows(filters[i])) << rows << " rows, step " << step << ", row " << i;
            }
            for (const auto& calls : filters) {
                for (const std::int64_t source : SourceRows(calls)) {
                    EXPECT_TRUE(seen.insert(source).second) << rows << " rows filter " << source << " twice";
                }
            }
        };
        check(RingFilters<2, 0>(step, offsets), 2, 0);
        check(RingFilters<4, 1>(step, offsets), 4, 1);
        check(RingFilters<6, 2>(step, offsets), 6, 2);
    }
}

// With a step of 0 every offset is the same: the first row counts as an advance of the whole
// window and later rows filter nothing.
TEST(ResizeRowRing, AZeroStepFiltersTheWindowOnce)
{
    const auto filters = RingFilters<6, 2>(0, {40, 40, 40});
    EXPECT_EQ((std::vector<std::int64_t>{40, 40, 40, 40, 40, 40}), SourceRows(filters[0]));
    EXPECT_TRUE(filters[1].empty());
    EXPECT_TRUE(filters[2].empty());
}

} // namespace QuillmarkTest

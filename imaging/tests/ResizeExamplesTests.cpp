// The worked examples of the resize's edge passes, row sums, Lanczos filter and antialiased
// taps, in one table: each row computes its values with the library and states
// the values expected.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiasTaps.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeEdges.h"
#include "imaging/ResizeLanczosKernels.h"
#include "imaging/ResizeRowSums.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

using Values = std::vector<double>;

// A 12 x 8 image of 4-byte pixels filled with `old`, whose rectangle (x0, y0, w, h) holds
// `inside`; runs an edge pass over the rectangle and returns channel 0 of the pixels asked for.
Values EdgePass(bool smooth, std::uint8_t old, int x0, int y0, int w, int h, double left, double right, double top,
                double bottom, const std::vector<std::pair<int, int>>& pixels)
{
    constexpr int kStep = 48;
    std::vector<std::uint8_t> image(kStep * 8, old);
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            // Only channel 0 gets the inside value, as only channel 0 is read back.
            image[y * kStep + x * 4] = 200;
        }
    }
    (smooth ? SmoothResizeEdges : WeightResizeEdges)(image.data() + y0 * kStep + x0 * 4, kStep, w, h, left, right, top,
                                                     bottom);
    Values values;
    // Pixels are given as (column, row).
    for (const auto& [x, y] : pixels) {
        values.push_back(image[y * kStep + x * 4]);
    }
    return values;
}

// Every pixel of the ring around a 7 x 3 rectangle at (2, 2) with whole-number edges, except a
// right edge given: all keep their old value 33.
Values WholeEdgeRing(double right)
{
    // The rectangle covers columns 2 to 8 and rows 2 to 4. Its ring has 2 x 9 pixels above and
    // below and 2 x 3 at the sides, 24 in total; both passes together return the 48 values that
    // the table expects.
    std::vector<std::pair<int, int>> ring;
    for (int x = 1; x <= 9; ++x) {
        ring.push_back({x, 1});
        ring.push_back({x, 5});
    }
    for (int y = 2; y <= 4; ++y) {
        ring.push_back({1, y});
        ring.push_back({9, y});
    }
    Values values = EdgePass(true, 33, 2, 2, 7, 3, 2.0, right, 2.0, 5.0, ring);
    const Values weighted = EdgePass(false, 33, 2, 2, 7, 3, 2.0, right, 2.0, 5.0, ring);
    values.insert(values.end(), weighted.begin(), weighted.end());
    return values;
}

// Runs a row-sum routine over `rows` identical copies of `row`, stored without padding, and
// returns one total per column. The row may have at most eight elements, the size of `totals`.
template <class Total, class Element>
Values Sums(void (*routine)(const Element*, std::int32_t, std::int32_t, std::int32_t, Total*), std::vector<Element> row,
            int rows)
{
    std::vector<Element> source;
    for (int r = 0; r < rows; ++r) {
        source.insert(source.end(), row.begin(), row.end());
    }
    alignas(16) Total totals[8] = {};
    const int count = int(row.size());
    // The step is in bytes but the width in elements: two 16-bit values give a step of 4 and a
    // width of 2.
    routine(source.data(), count * std::int32_t(sizeof(Element)), count, rows, totals);
    return Values(totals, totals + count);
}

// Passes one value through a six-row blend with weight 1 on the first row and 0 on the others, so
// the result shows only how the kernel rounds and converts.
template <class Element>
double Blended(void (*kernel)(Element*, std::int32_t, const float*, const float*, const float*, const float*,
                              const float*, const float*, const float*),
               float v)
{
    // One array serves as six rows of one element each; the kernel gets a pointer to each entry.
    const float rows[6] = {v, 0, 0, 0, 0, 0};
    const float weights[6] = {1, 0, 0, 0, 0, 0};
    Element out[1] = {};
    kernel(out, 1, weights, rows, rows + 1, rows + 2, rows + 3, rows + 4, rows + 5);
    return out[0];
}

// The tap count of an axis shrunk or enlarged by inverseFactor, from the work-buffer size of a
// 1 x 1 rectangle of one channel over one source row: four areas of taps entries, 8 bytes more.
double Taps(ResizeInterpolation mode, double inverseFactor)
{
    std::int32_t bytes = 0;
    ResizeAntialiasedBufferSize(1, 1, 1, inverseFactor, inverseFactor, mode, {ResizeElementType::F32, 1, 1, false},
                                &bytes);
    // Each tap takes 4 bytes in each of four areas, hence 16. Three taps need 48 + 8 + 96 = 152
    // bytes, and (152 - 104) / 16 gives 3 again. The 96 is the same remainder that the 640 x 480
    // example expects.
    return (bytes - 96 - 8) / 16.0;
}

// The (index, weight) slots of destination column first, with a pixel stride of 1.
Values AntialiasSlots(ResizeInterpolation mode, double inverseFactor, int first, int sourceSize, int taps)
{
    const double radius = mode == kResizeLinear ? 1 : (mode == kResizeLanczos ? 3 : 2);
    // Shrinking widens the filter and lowers its weights by the same factor: linear with an
    // inverse factor of 2 has radius 2 and scale 1/2. Enlarging keeps the plain radius and scale
    // 1.
    const AntialiasAxis columns{inverseFactor,
                                0,
                                first,
                                1,
                                sourceSize,
                                taps,
                                radius * std::max(inverseFactor, 1.0),
                                inverseFactor >= 1 ? 1 / inverseFactor : 1};
    // Only column slots are read back; the row axis and its one-element arrays fill the remaining
    // arguments.
    const AntialiasAxis none{1, 0, 0, 0, 1, 1, 1, 1};
    std::vector<std::int32_t> indices(taps);
    std::vector<float> weights(taps);
    std::int32_t rowIndex[1] = {};
    float rowWeight[1] = {};
    BuildAntialiasTaps(columns, none, mode, 1, false, indices.data(), rowIndex, weights.data(), rowWeight);
    Values slots;
    // Index and weight alternate. For column 3 at inverse factor 2 the filter centres on source
    // column 7, and (1 - d / 2) / 2 gives 1/2 at distance 0, 1/4 at 1 and 0 at 2.
    for (int t = 0; t < taps; ++t) {
        slots.push_back(indices[t]);
        slots.push_back(weights[t]);
    }
    return slots;
}

// Work-buffer size for a linear halving on both axes. The factors here are forward ones, 0.5,
// whereas Taps and AntialiasSlots take the inverse.
std::int32_t AntialiasedSize(std::int32_t sourceHeight, std::int32_t width, std::int32_t height)
{
    std::int32_t size = 0;
    GetResizeAntialiasedBufferSize(sourceHeight, width, height, 0.5, 0.5, kResizeLinear, &size);
    return size;
}

} // namespace

TEST(ResizeExamples, EveryWorkedExampleHolds)
{
    // The values are computed by a function run in the loop, so each result is compared under its
    // own name.
    struct Example {
        const char* name;
        std::function<Values()> actual;
        Values expected;
    };
    const Example examples[] = {
        {"smoothing: coverage 0.75 blends old 0 towards inside 200",
         [] {
             // The top edge 2.25 covers 3 - 2.25 = 0.75 of row 2: 0 x 0.25 + 200 x 0.75 = 150.
             return EdgePass(true, 0, 2, 3, 6, 3, 2.0, 8.0, 2.25, 6.0, {{4, 2}});
         },
         {150}},
        {"weighting: coverage 0.75 scales inside 200, whatever was there",
         [] {
             // Smoothing would mix in the old 77 and give about 169; weighting gives 200 x 0.75
             // alone.
             return EdgePass(false, 77, 2, 3, 6, 3, 2.0, 8.0, 2.25, 6.0, {{4, 2}});
         },
         {150}},
        {"weighting: left 4.5 and top 2.5 cover the corner a quarter, the sides a half",
         [] {
             // The corner multiplies both coverages: 200 x 0.5 x 0.5 = 50.
             return EdgePass(false, 0, 5, 3, 4, 3, 4.5, 9.0, 2.5, 6.0, {{4, 2}, {4, 3}, {6, 2}});
         },
         {50, 100, 100}},
        {"whole-number edges write nothing", [] { return WholeEdgeRing(9.0); }, Values(48, 33)},
        {"a right edge of 9.99999999995 has no ring column", [] { return WholeEdgeRing(9.99999999995); },
         Values(48, 33)},
        {"SumRowsU8Ch1 over 3 rows of [255, 1]",
         [] {
             // 3 x 255 = 765 no longer fits the element type, so the totals have to be wider than
             // the elements.
             return Sums(SumRowsU8Ch1, std::vector<std::uint8_t>{255, 1}, 3);
         },
         {765, 3}},
        {"SumRowsS16Ch1 over 2 rows of [-1, 32767]",
         [] {
             return Sums(SumRowsS16Ch1, std::vector<std::int16_t>{-1, 32767}, 2);
         },
         {-2, 65534}},
        {"Lanczos weights at t = 0",
         [] {
             const float t = 0;
             float record[6];
             BuildLanczosWeights(&t, 1, record, LanczosWindowTable);
             return Values(record, record + 6);
         },
         {0, 0, 1, 0, 0, 0}},
        {"Lanczos 8-bit blend of 255.49999, 16-bit signed blend of -2.5",
         [] {
             // 255.49999 rounds down to 255, and the half in -2.5 goes to -3 rather than to the
             // even -2.
             return Values{Blended(BlendRowsLanczosU8, 255.49999f), Blended(BlendRowsLanczosS16, -2.5f)};
         },
         {255, -3}},
        {"antialiased taps enlarging: 3, 5, 7 for linear, cubic, Lanczos",
         [] {
             // Enlarging keeps the radii 1, 2 and 3, and the count is 2 x radius + 1.
             return Values{Taps(kResizeLinear, 0.5), Taps(kResizeCubic, 0.5), Taps(kResizeLanczos, 0.5)};
         },
         {3, 5, 7}},
        {"antialiased linear taps at a half and a quarter",
         [] {
             // Shrinking scales the linear radius to 2 and 4, which gives 2 x 2 + 1 = 5 and 2 x 4
             // + 1 = 9 taps.
             return Values{Taps(kResizeLinear, 2), Taps(kResizeLinear, 4)};
         },
         {5, 9}},
        {"640 x 480 to 320 x 240: Tx = Ty = 5",
         [] {
             // The areas add up to 2485120 bytes, the last one, with a row for each of the 480
             // source rows, being by far the largest.
             const std::int32_t areas =
                 4 * 5 * 320 + 4 * 5 * 240 + 4 * 5 * 320 + 4 * 5 * 240 + 4 * 320 * 4 + 4 * 480 * 320 * 4;
             return Values{double(AntialiasedSize(480, 320, 240) - areas)};
         },
         {96}},
        {"halving: weights 0, 1/4, 1/2, 1/4, 0 on source columns 2x - 1 .. 2x + 3",
         [] { return AntialiasSlots(kResizeLinear, 2, 3, 16, 5); },
         {5, 0, 6, 0.25, 7, 0.5, 8, 0.25, 9, 0}},
    };
    for (const Example& example : examples) {
        // The comparison is exact, without a tolerance, so expected values must be exactly
        // representable, as 0.25 and 0.5 are.
        EXPECT_EQ(example.expected, example.actual()) << example.name;
    }
}

} // namespace QuillmarkTest

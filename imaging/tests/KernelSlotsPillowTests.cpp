// The clamped Lanczos-3 slots against Pillow's LANCZOS, and the plain cubic-family slots with
// Catmull-Rom taps against its BICUBIC (a = -0.5), on float ('F') enlargements. Pillow maps pixel
// centres, uses the exact window in double precision and renormalises its taps at the edges, so
// only destination pixels whose taps all lie inside compare; the slots get the exact window's
// weights rounded to float: within 1e-5 relative for the clamped slots, which work in single
// precision, and 2e-5 for the plain ones, whose work rows are floats; within 1e-7 of the largest
// sample where the lobes cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/PillowResize.h"
#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

double Lanczos3(double x)
{
    const double pi = 3.14159265358979323846;
    if (x == 0) {
        return 1;
    }
    if (std::abs(x) >= 3) {
        return 0;
    }
    return 3 * std::sin(pi * x) * std::sin(pi * x / 3) / (pi * pi * x * x);
}

// Catmull-Rom: the cubic convolution kernel with a = -0.5.
double CatmullRom(double x)
{
    const double t = std::abs(x);
    if (t < 1) {
        return (1.5 * t - 2.5) * t * t + 1;
    }
    if (t < 2) {
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    }
    return 0;
}

// The interior positions of an enlargement from size to target: the first destination index
// whose taps (before the source pixel at or left of the position and taps - 1 - before from it
// on) lie inside, how many follow, and per index its source pixel and weights.
struct Axis {
    int first = -1;
    int count = 0;
    std::vector<int> pixels;
    std::vector<float> weights;
};

Axis InteriorAxis(int size, int target, int taps = 6, double (*kernel)(double) = Lanczos3)
{
    const int before = taps / 2 - 1;
    Axis axis;
    for (int x = 0; x < target; ++x) {
        const double p = (x + 0.5) * double(size) / target - 0.5;
        const int floor = int(std::floor(p));
        if (floor < before || floor > size - taps + before) {
            continue;
        }
        if (axis.first < 0) {
            axis.first = x;
        }
        ++axis.count;
        axis.pixels.push_back(floor);
        double w[6];
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            w[k] = kernel(floor + k - before - p);
            sum += w[k];
        }
        for (int k = 0; k < taps; ++k) {
            axis.weights.push_back(float(w[k] / sum));
        }
    }
    return axis;
}

// Runs a slot over the interior of an enlargement: the one-channel slot (plane) or the
// three-of-four one, the source pointer on the first interior row's source row top of an image of
// height rows.
using InteriorRun = std::function<void(bool plane, const float* src, float* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, const std::vector<std::int32_t>& rowOffsets,
                                       const std::vector<std::int32_t>& colOffsets, const Axis& rows,
                                       const Axis& columns, int top, int height)>;

// Enlargements of random float planes by Pillow's filter and by the slots (the three-of-four
// slot on the three planes interleaved in 4-element pixels), compared on the interior; element 3
// of every destination pixel stays untouched.
void ExpectSlotsMatchPillow(const char* filter, int taps, double (*kernel)(double), std::uint64_t seed,
                            float relative, const InteriorRun& run, const std::string& slots)
{
    RowRandom random(seed);
    const int sizes[][4] = {{23, 17, 71, 40}, {40, 31, 97, 96}, {12, 12, 37, 30}};
    for (const auto& size : sizes) {
        const int width = size[0];
        const int height = size[1];
        const int targetWidth = size[2];
        const int targetHeight = size[3];
        std::vector<PillowResize> resizes;
        std::vector<std::vector<float>> planes(3);
        for (auto& plane : planes) {
            for (int i = 0; i < width * height; ++i) {
                plane.push_back(float(int(random.Below(20001)) - 10000) / 64.0f);
            }
            resizes.push_back({"F", width, height, targetWidth, targetHeight, filter, PillowBytes(plane), {}});
        }
        RunPillowResizes(resizes);

        const Axis columns = InteriorAxis(width, targetWidth, taps, kernel);
        const Axis rows = InteriorAxis(height, targetHeight, taps, kernel);
        ASSERT_GT(columns.count, 0);
        ASSERT_GT(rows.count, 0);
        const int top = rows.pixels[0];
        std::vector<std::int32_t> colOffsets1;
        std::vector<std::int32_t> colOffsets4;
        for (const int x : columns.pixels) {
            colOffsets1.push_back(x);
            colOffsets4.push_back(4 * x);
        }
        std::vector<std::int32_t> rowOffsets1;
        std::vector<std::int32_t> rowOffsets4;
        for (const int y : rows.pixels) {
            rowOffsets1.push_back((y - top) * width);
            rowOffsets4.push_back((y - top) * 4 * width);
        }
        std::vector<float> interleaved(std::size_t(4) * width * height, 0.0f);
        for (int i = 0; i < width * height; ++i) {
            for (int c = 0; c < 3; ++c) {
                interleaved[std::size_t(4) * i + c] = planes[std::size_t(c)][std::size_t(i)];
            }
        }
        std::vector<float> plane(std::size_t(columns.count) * rows.count);
        std::vector<float> pixels(std::size_t(4) * columns.count * rows.count, -1.0f);
        run(true, planes[0].data() + std::size_t(top) * width, plane.data(), width, columns.count, rowOffsets1,
            colOffsets1, rows, columns, top, height);
        run(false, interleaved.data() + std::size_t(top) * 4 * width, pixels.data(), 4 * width, 4 * columns.count,
            rowOffsets4, colOffsets4, rows, columns, top, height);

        for (int c = 0; c < 3; ++c) {
            const std::vector<float> expected = PillowFloats(resizes[std::size_t(c)].result);
            float largest = 0;
            for (const float v : planes[std::size_t(c)]) {
                largest = std::max(largest, std::abs(v));
            }
            for (int i = 0; i < rows.count; ++i) {
                for (int j = 0; j < columns.count; ++j) {
                    const float pillow =
                        expected[std::size_t(rows.first + i) * targetWidth + std::size_t(columns.first + j)];
                    const float tolerance = std::max(relative * std::abs(pillow), 1e-7f * largest);
                    const float interleavedValue = pixels[std::size_t(4) * (std::size_t(i) * columns.count + j) + c];
                    EXPECT_NEAR(pillow, interleavedValue, tolerance)
                        << slots << ": three of four, channel " << c << " at " << j << ", " << i;
                    if (c == 0) {
                        EXPECT_NEAR(pillow, plane[std::size_t(i) * columns.count + j], tolerance)
                            << slots << ": one channel at " << j << ", " << i;
                    }
                }
            }
        }
        for (std::size_t e = 3; e < pixels.size(); e += 4) {
            ASSERT_EQ(-1.0f, pixels[e]);
        }
    }
}

} // namespace

TEST(KernelSlotsPillow, ClampedLanczosMatchesPillowOnEnlargementInteriors)
{
    ExpectSlotsMatchPillow(
        "LANCZOS", 6, Lanczos3, 0x5154, 1e-5f,
        [](bool plane, const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
           const std::vector<std::int32_t>& rowOffsets, const std::vector<std::int32_t>& colOffsets, const Axis& rows,
           const Axis& columns, int top, int height) {
            std::vector<std::vector<float>> ring(6, std::vector<float>(std::size_t(4) * columns.count + 4));
            std::get<ResizeClampedLanczosKernel*>(ResizeKernelTable[plane ? 54 : 51])(
                src, dst, srcStep, dstStep, columns.count, rows.count, rowOffsets.data(), colOffsets.data(),
                rows.weights.data(), columns.weights.data(), ring[0].data(), ring[1].data(), ring[2].data(),
                ring[3].data(), ring[4].data(), ring[5].data(), 0, top, std::int32_t(srcStep / (plane ? 1 : 4)),
                height - top, 0, plane ? 0 : 4, plane ? 0 : 3);
        },
        "slots 54 and 51");
}

TEST(KernelSlotsPillow, PlainCubicSlotsMatchPillowsBicubicOnEnlargementInteriors)
{
    ExpectSlotsMatchPillow(
        "BICUBIC", 4, CatmullRom, 0x4145, 2e-5f,
        [](bool plane, const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
           const std::vector<std::int32_t>& rowOffsets, const std::vector<std::int32_t>& colOffsets, const Axis& rows,
           const Axis& columns, int, int) {
            std::vector<std::vector<float>> ring(4, std::vector<float>(std::size_t(4) * columns.count));
            std::get<ResizeCubicKernel*>(PlainResizeKernelTable[plane ? 45 : 41])(
                src, dst, srcStep, dstStep, columns.count, rows.count, rowOffsets.data(), colOffsets.data(),
                rows.weights.data(), columns.weights.data(), ring[0].data(), ring[1].data(), ring[2].data(),
                ring[3].data(), plane ? 0 : 4, plane ? 0 : 3);
        },
        "plain slots 45 and 41");
}

} // namespace QuillmarkTest

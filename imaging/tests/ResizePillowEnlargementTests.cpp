// Enlargements of float images against Pillow's ('F' images), whose BICUBIC filter is Catmull-Rom
// and whose LANCZOS filter is Lanczos-3 with the exact window, both mapping pixel centres as the
// resize does and working in double precision. Pillow drops the taps beyond the edges where the
// resize repeats the edge pixels, so only the interiors compare: Catmull-Rom within 1e-5 of the
// values' range, Lanczos within 1e-4 of it (the resize samples its window every 0.01).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/PillowResize.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

std::vector<float> CoreResize(const std::vector<float>& image, int width, int height, int targetWidth, int targetHeight,
                              ResizeInterpolation mode)
{
    std::vector<float> result(std::size_t(targetWidth) * targetHeight);
    std::int32_t workSize = 0;
    EXPECT_EQ(kStatusOk, GetResizeBufferSize(targetWidth, targetHeight, 1, mode, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    ResizeGeometry geometry{};
    EXPECT_EQ(kStatusOk,
              ValidateResizeGeometry(image.data(), {width, height}, {0, 0, width, height}, result.data(),
                                     {0, 0, targetWidth, targetHeight}, double(targetWidth) / width,
                                     double(targetHeight) / height, 0, 0, mode, work.data(), &geometry));
    EXPECT_EQ(kStatusOk,
              ResizeCore(image.data(), {width, height}, 4 * width, result.data(), 4 * targetWidth, geometry,
                         work.data(), {ResizeElementType::F32, 1, 1, false}, ResizeKernelTable));
    return result;
}

// Whether destination column (or row) x of an enlargement from size to target has all its taps
// inside: positions from reach to size - 1 - reach.
bool Interior(int x, int size, int target, int reach)
{
    const double p = (x + 0.5) * (double(size) / target) - 0.5;
    return p >= reach && p < size - 1 - reach;
}

} // namespace

TEST(ResizePillow, EnlargementsMatchTheInteriors)
{
    struct Filter {
        const char* name;
        ResizeInterpolation mode;
        int reach;
        double tolerance;
    };
    const Filter filters[] = {{"BICUBIC", kResizeCatmullRom, 1, 1e-5}, {"LANCZOS", kResizeLanczos, 2, 1e-4}};
    std::mt19937 random(16);
    std::uniform_real_distribution<float> values(-100.0f, 100.0f);
    const double range = 200;
    std::vector<PillowResize> jobs;
    for (const Filter& filter : filters) {
        for (const auto& [width, height, targetWidth, targetHeight] :
             {std::array<int, 4>{37, 29, 100, 83}, std::array<int, 4>{24, 16, 48, 32},
              std::array<int, 4>{9, 7, 64, 50}}) {
            std::vector<float> image(std::size_t(width) * height);
            for (float& v : image) {
                v = values(random);
            }
            jobs.push_back({"F", width, height, targetWidth, targetHeight, filter.name, PillowBytes(image), {}});
        }
    }
    RunPillowResizes(jobs);
    for (const PillowResize& job : jobs) {
        const Filter& filter = job.filter == filters[0].name ? filters[0] : filters[1];
        const std::vector<float> ours =
            CoreResize(PillowFloats(job.image), job.width, job.height, job.targetWidth, job.targetHeight, filter.mode);
        const std::vector<float> theirs = PillowFloats(job.result);
        ASSERT_EQ(ours.size(), theirs.size());
        double largest = 0;
        int compared = 0;
        for (int y = 0; y < job.targetHeight; ++y) {
            for (int x = 0; x < job.targetWidth; ++x) {
                if (Interior(x, job.width, job.targetWidth, filter.reach) &&
                    Interior(y, job.height, job.targetHeight, filter.reach)) {
                    const std::size_t at = std::size_t(y) * job.targetWidth + x;
                    largest = std::max(largest, std::fabs(double(ours[at]) - theirs[at]) / range);
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 0);
        EXPECT_LE(largest, filter.tolerance) << filter.name << " " << job.width << "x" << job.height << " to "
                                             << job.targetWidth << "x" << job.targetHeight;
    }
}

} // namespace QuillmarkTest

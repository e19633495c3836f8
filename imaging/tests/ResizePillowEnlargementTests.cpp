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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// One enlargement of a one-channel float image by Pillow.
struct PillowJob {
    std::vector<float> image;
    int width, height, targetWidth, targetHeight;
    const char* filter;
    std::vector<float> result;
};

// Runs the jobs in one run of the system's Python.
void RunPillow(std::vector<PillowJob>& jobs)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillmark-pillow-enlarge-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string arguments;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const PillowJob& job = jobs[j];
        const std::filesystem::path input = folder / std::to_string(j);
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(job.image.data()), std::streamsize(job.image.size() * sizeof(float)));
        arguments += " " + std::to_string(job.width) + " " + std::to_string(job.height) + " " +
            std::to_string(job.targetWidth) + " " + std::to_string(job.targetHeight) + " " + job.filter + " " +
            input.string();
    }
    const std::string command = std::string(QUILLMARK_PYTHON3) +
        " -c \"from PIL import Image; import sys; a = sys.argv[1:]\n"
        "for j in range(0, len(a), 6):\n"
        "    w, h, tw, th, f, i = a[j:j + 6]\n"
        "    image = Image.frombytes('F', (int(w), int(h)), open(i, 'rb').read())\n"
        "    resized = image.resize((int(tw), int(th)), getattr(Image.Resampling, f))\n"
        "    open(i + '.out', 'wb').write(resized.tobytes())\"" +
        arguments;
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        PillowJob& job = jobs[j];
        job.result.resize(std::size_t(job.targetWidth) * job.targetHeight);
        std::ifstream(folder / (std::to_string(j) + ".out"), std::ios::binary)
            .read(reinterpret_cast<char*>(job.result.data()), std::streamsize(job.result.size() * sizeof(float)));
    }
    std::filesystem::remove_all(folder);
}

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
    std::vector<PillowJob> jobs;
    for (const Filter& filter : filters) {
        for (const auto& [width, height, targetWidth, targetHeight] :
             {std::array<int, 4>{37, 29, 100, 83}, std::array<int, 4>{24, 16, 48, 32},
              std::array<int, 4>{9, 7, 64, 50}}) {
            std::vector<float> image(std::size_t(width) * height);
            for (float& v : image) {
                v = values(random);
            }
            jobs.push_back({image, width, height, targetWidth, targetHeight, filter.name, {}});
        }
    }
    RunPillow(jobs);
    for (const PillowJob& job : jobs) {
        const Filter& filter = std::string(job.filter) == filters[0].name ? filters[0] : filters[1];
        const std::vector<float> ours =
            CoreResize(job.image, job.width, job.height, job.targetWidth, job.targetHeight, filter.mode);
        double largest = 0;
        int compared = 0;
        for (int y = 0; y < job.targetHeight; ++y) {
            for (int x = 0; x < job.targetWidth; ++x) {
                if (Interior(x, job.width, job.targetWidth, filter.reach) &&
                    Interior(y, job.height, job.targetHeight, filter.reach)) {
                    const std::size_t at = std::size_t(y) * job.targetWidth + x;
                    largest = std::max(largest, std::fabs(double(ours[at]) - job.result[at]) / range);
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

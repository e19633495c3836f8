// The antialiased resize against Pillow's reductions, which filter with the same kernels
// stretched by the ratio and map pixel centres the same way, except that Pillow samples the
// source at pixel centres: a shift of half the factor makes up for that. Pillow leaves out taps
// beyond the edges where the resize repeats the edge pixels, and its 8-bit path works in fixed
// point and rounds its intermediate image, so the comparison takes the pixels whose taps stay
// inside, within 1 for 8-bit data, and for floats within 1e-5 relative (and near zero, where
// the lobes cancel, within a unit in the last place of the largest source values).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeGeometry.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Checks the antialiased resize against Pillow by starting Python itself. Each test builds its
// pictures from a fixed seed, RunPillow exchanges them with a generated script through files in a
// temporary folder, and the library's result for each size and filter is then compared pixel by
// pixel. The jobs hold the bytes sent and received, the sources the same pictures in the library's
// layout. RunPillow must come after the jobs are filled and before their results are read. Jobs,
// sources and kReductions share one index, and a job's results follow the order of kFilters.
struct PillowFilter {
    const char* name;
    ResizeInterpolation mode;
    double radius;
};

// The names are attributes of Image.Resampling in the script and also the endings of the result
// files, so they must be spelt as Pillow spells them and differ from each other, or one result
// would overwrite another.
constexpr PillowFilter kFilters[] = {
    {"BILINEAR", kResizeLinear, 1},
    {"BICUBIC", kResizeCatmullRom, 2},
    {"LANCZOS", kResizeLanczos, 3},
};

// Pillow's resizes of raw images (mode 'RGB' or 'F'), all in one run of Python: for every
// reduction the image, and for every filter of kFilters its result, raw.
struct PillowJob {
    // Rows are packed without padding, at 3 bytes a pixel for 'RGB' and 4 for 'F': 640 x 480 takes
    // 921600 or 1228800 bytes.
    std::vector<char> input;
    int width, height, targetWidth, targetHeight;
    // Empty until RunPillow appends to it, so a job is meant for one run: a second would add its
    // results behind the first ones.
    std::vector<std::vector<char>> results; // by filter
};

// Writes the inputs, a manifest and the script, runs Python once over the manifest, and reads the
// results back into the jobs. It returns void because ASSERT_EQ leaves a function with a plain
// return.
void RunPillow(std::vector<PillowJob>& jobs, const char* mode)
{
    // The process id keeps test processes that run at the same time apart. The path goes unquoted
    // into the manifest and the command line, so it must contain no spaces.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillmark-pillow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream manifest(folder / "jobs");
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const std::filesystem::path input = folder / std::to_string(j);
        // The temporary stream closes at the end of the statement, so the whole input is written
        // out before Python starts.
        std::ofstream(input, std::ios::binary).write(jobs[j].input.data(), std::streamsize(jobs[j].input.size()));
        for (const PillowFilter& filter : kFilters) {
            // Eight fields in the order in which the script unpacks them. Job 2 with Lanczos gives
            // RGB 120 90 37 41 LANCZOS, then the paths of the files 2 and 2LANCZOS.
            manifest << mode << " " << jobs[j].width << " " << jobs[j].height << " " << jobs[j].targetWidth << " "
                     << jobs[j].targetHeight << " " << filter.name << " " << input.string() << " "
                     << (folder / (std::to_string(j) + filter.name)).string() << "\n";
        }
    }
    // The stream lives until the function returns, so without closing it here the script could
    // miss lines still in the buffer.
    manifest.close();
    // Each manifest line is one resize, and tobytes writes the result packed like the input. A
    // line without exactly eight fields, or a filter name unknown to Pillow, raises an exception
    // and gives Python a non-zero exit status.
    const std::string script =
        "from PIL import Image; import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    m, w, h, tw, th, f, i, o = line.split()\n"
        "    image = Image.frombytes(m, (int(w), int(h)), open(i, 'rb').read())\n"
        "    open(o, 'wb').write(image.resize((int(tw), int(th)), getattr(Image.Resampling, f)).tobytes())\n";
    std::ofstream(folder / "resize.py") << script;
    const std::string command =
        std::string(QUILLMARK_PYTHON3) + " " + (folder / "resize.py").string() + " " + (folder / "jobs").string();
    // Waits for Python to end, so the result files are complete when they are read. On a non-zero
    // status the function ends here and the folder stays.
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (const PillowFilter& filter : kFilters) {
            // A file that cannot be opened reads as an empty result, which the size checks in the
            // tests reject.
            std::ifstream result(folder / (std::to_string(j) + filter.name), std::ios::binary);
            jobs[j].results.emplace_back(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
        }
    }
    std::filesystem::remove_all(folder);
}

// Whether every tap of destination column (or row) x lies inside a source of size pixels.
bool TapsInside(int x, int size, int targetSize, double radius)
{
    // From 120 to 37 the ratio is about 3.243, which is also the bilinear support. Column 0 has
    // its centre at 1.12 and reaches below 0, column 1 at 4.36 stays inside, and column 35 at
    // 114.64 is the last one to end before pixel 119.
    const double inverse = double(size) / targetSize;
    const double centre = (x + 0.5) * inverse - 0.5;
    const double support = radius * std::max(inverse, 1.0);
    return centre - support >= 0 && centre + support <= size - 1;
}

struct Reduction {
    int width, height, targetWidth, targetHeight;
};

// Both tests make one job for each entry, so a size added here is covered by both. The first
// halves both sides exactly; the others have uneven ratios that differ between width and height,
// such as 120 to 37 and 90 to 41.
constexpr Reduction kReductions[] = {{640, 480, 320, 240}, {97, 61, 40, 25}, {120, 90, 37, 41}, {64, 64, 21, 9}};

// A picture with smooth areas, hard edges where the filters' lobes overshoot, and noise; it keeps
// clear of 0 and 255, because Pillow's 8-bit path clips its intermediate image there.
float Picture(int x, int y, int c, std::mt19937& random)
{
    // The product of sine and cosine stays within -1 and 1, so this lies between 40 and 160, and
    // the highest value with blocks and noise is 160 + 40 + 15 = 215.
    const double smooth = 100 + 60 * std::sin(x * 0.07 + c) * std::cos(y * 0.05);
    const double blocks = ((x / 9 + y / 7) % 2) * 40.0;
    // Draws one random number a call, so changing the order of the loops in a test changes its
    // pictures.
    return float(smooth + blocks + double(random() % 16));
}

} // namespace

TEST(ResizePillow, EightBitReductionsMatchWithinOne)
{
    std::mt19937 random(29);
    std::vector<PillowJob> jobs;
    std::vector<std::vector<std::uint8_t>> sources;
    for (const Reduction& r : kReductions) {
        PillowJob job{{}, r.width, r.height, r.targetWidth, r.targetHeight, {}};
        // Four bytes a pixel, of which the loops fill three; the fourth keeps the filler and takes
        // no part in the comparison.
        std::vector<std::uint8_t> source(std::size_t(4) * r.width * r.height, 0x77);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const auto v = std::uint8_t(Picture(x, y, c, random));
                    job.input.push_back(char(v));
                    // Pixel (1, 2) of a row 640 wide starts at (2 * 640 + 1) * 4 = 5124 here, but
                    // at 3843 in the packed input.
                    source[(std::size_t(y) * r.width + x) * 4 + c] = v;
                }
            }
        }
        jobs.push_back(job);
        sources.push_back(source);
    }
    RunPillow(jobs, "RGB");
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const Reduction& r = kReductions[j];
        const std::vector<std::uint8_t>& source = sources[j];
        const double xFactor = double(r.targetWidth) / r.width;
        const double yFactor = double(r.targetHeight) / r.height;
        for (std::size_t f = 0; f < std::size(kFilters); ++f) {
            const PillowFilter& filter = kFilters[f];
            const std::vector<char>& expected = jobs[j].results[f];
            // Stops the test before the loops index a result that is short or empty.
            ASSERT_EQ(std::size_t(3) * r.targetWidth * r.targetHeight, expected.size());
            std::int32_t workSize = 0;
            // The size depends on both factors and on the filter's mode, so each combination gets
            // its own work buffer.
            ASSERT_EQ(kStatusOk, GetResizeAntialiasedBufferSize(r.height, r.targetWidth, r.targetHeight, xFactor,
                                                                yFactor, filter.mode, &workSize));
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            std::vector<std::uint8_t> destination(std::size_t(4) * r.targetWidth * r.targetHeight);
            // The source and destination rectangles cover the whole images. The two shifts, half a
            // source pixel in destination units, line the resize up with Pillow; without them the
            // pictures would be offset against each other.
            ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(source.data(), {r.width, r.height}, 4 * r.width,
                                                {0, 0, r.width, r.height}, destination.data(), 4 * r.targetWidth,
                                                {0, 0, r.targetWidth, r.targetHeight}, xFactor, yFactor, 0.5 * xFactor,
                                                0.5 * yFactor, filter.mode | kResizeAntialias, work.data()));
            int compared = 0;
            for (int y = 0; y < r.targetHeight; ++y) {
                for (int x = 0; x < r.targetWidth; ++x) {
                    if (!TapsInside(x, r.width, r.targetWidth, filter.radius) ||
                        !TapsInside(y, r.height, r.targetHeight, filter.radius)) {
                        continue;
                    }
                    ++compared;
                    for (int c = 0; c < 3; ++c) {
                        const int ours = destination[(std::size_t(y) * r.targetWidth + x) * 4 + c];
                        // The cast restores values above 127 where char is signed, and the factor
                        // 3 follows Pillow's packed pixels against 4 in destination.
                        const int theirs = std::uint8_t(expected[(std::size_t(y) * r.targetWidth + x) * 3 + c]);
                        ASSERT_LE(std::abs(ours - theirs), 1)
                            << filter.name << " " << r.width << "x" << r.height << " to " << r.targetWidth << "x"
                            << r.targetHeight << " at " << x << "," << y << " channel " << c;
                    }
                }
            }
            // Fails if a size is too small for the filter, as then no pixel would have been
            // checked.
            EXPECT_GT(compared, 0) << filter.name << " " << r.width << "x" << r.height;
        }
    }
}

TEST(ResizePillow, FloatReductionsMatchWithinRounding)
{
    std::mt19937 random(31);
    std::vector<PillowJob> jobs;
    std::vector<std::vector<float>> sources;
    for (const Reduction& r : kReductions) {
        std::vector<float> source(std::size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                // The scale and offset give fractional values from -10 to 1258.75, some of them
                // near zero, where a purely relative tolerance would be too tight.
                source[std::size_t(y) * r.width + x] = Picture(x, y, 0, random) * 7.25f - 300;
            }
        }
        // Copies the floats byte for byte, in the machine's own order, from the first element to
        // one past the last.
        jobs.push_back({std::vector<char>(reinterpret_cast<const char*>(source.data()),
                                          reinterpret_cast<const char*>(source.data() + source.size())),
                        r.width,
                        r.height,
                        r.targetWidth,
                        r.targetHeight,
                        {}});
        sources.push_back(source);
    }
    RunPillow(jobs, "F");
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const Reduction& r = kReductions[j];
        const std::vector<float>& source = sources[j];
        // Finds the value of greatest magnitude, whatever its sign, as the scale of the absolute
        // tolerance below.
        const double largest = std::fabs(*std::max_element(
            source.begin(), source.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        const double xFactor = double(r.targetWidth) / r.width;
        const double yFactor = double(r.targetHeight) / r.height;
        // One float a pixel, which is why the steps below are 4 * width bytes; the buffer size and
        // the resize must get the same layout.
        const ResizePixelLayout layout{ResizeElementType::F32, 1, 1, false};
        for (std::size_t f = 0; f < std::size(kFilters); ++f) {
            const PillowFilter& filter = kFilters[f];
            const std::vector<char>& expectedBytes = jobs[j].results[f];
            ASSERT_EQ(sizeof(float) * r.targetWidth * r.targetHeight, expectedBytes.size());
            std::vector<float> expected(std::size_t(r.targetWidth) * r.targetHeight);
            // The bytes are copied into real floats rather than read through a cast pointer, and
            // the check above ensures that they fill expected exactly.
            std::memcpy(expected.data(), expectedBytes.data(), expectedBytes.size());
            std::int32_t workSize = 0;
            // Expects the inverse factors, unlike GetResizeAntialiasedBufferSize in the 8-bit
            // test.
            ASSERT_EQ(kStatusOk, ResizeAntialiasedBufferSize(r.height, r.targetWidth, r.targetHeight, 1 / xFactor,
                                                             1 / yFactor, filter.mode, layout, &workSize));
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            std::vector<float> destination(expected.size());
            ResizeGeometry geometry{};
            // Fills geometry, which the resize below takes in place of rectangles, factors and
            // shifts, so the order of the two calls matters.
            ASSERT_EQ(kStatusOk, ValidateResizeGeometry(source.data(), {r.width, r.height}, {0, 0, r.width, r.height},
                                                        destination.data(), {0, 0, r.targetWidth, r.targetHeight},
                                                        xFactor, yFactor, 0.5 * xFactor, 0.5 * yFactor,
                                                        filter.mode | kResizeAntialias, work.data(), &geometry));
            ASSERT_EQ(kStatusOk, ResizeAntialiased(source.data(), {r.width, r.height}, 4 * r.width, destination.data(),
                                                   4 * r.targetWidth, geometry, work.data(), layout));
            for (int y = 0; y < r.targetHeight; ++y) {
                for (int x = 0; x < r.targetWidth; ++x) {
                    if (!TapsInside(x, r.width, r.targetWidth, filter.radius) ||
                        !TapsInside(y, r.height, r.targetHeight, filter.radius)) {
                        continue;
                    }
                    const float theirs = expected[std::size_t(y) * r.targetWidth + x];
                    const float ours = destination[std::size_t(y) * r.targetWidth + x];
                    // The larger bound applies: with largest at 1000, the absolute 0.0001 takes
                    // over for values under 10, where 1e-5 of the value would be less.
                    ASSERT_NEAR(theirs, ours, std::max(1e-5 * std::fabs(theirs), 1e-7 * largest))
                        << filter.name << " " << r.width << "x" << r.height << " at " << x << "," << y;
                }
            }
        }
    }
}

} // namespace QuillmarkTest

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
#include <iterator>
#include <random>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/tests/PillowResize.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Builds pictures from a fixed seed, has Pillow reduce each one with every filter of the table,
// and compares the library's reductions of the same pictures with them pixel by pixel. Both tests
// first collect all their images, fetch the Pillow results in one batch, and then run the resize
// for each image and filter. Images, sources, results and the table of reductions share one index,
// so they must be filled in the table's order. The 8-bit test calls ResizeU8Ch3Of4 on four-byte
// pixels, while the float test validates a geometry itself and hands it to ResizeAntialiased.
struct PillowFilter {
    const char* name;
    ResizeInterpolation mode;
    double radius;
};

// The place in this table is the filter index of PillowReductions' results and of both tests. The
// radius is the kernel's half-width before it is stretched; too small a value would let TapsInside
// admit pixels for which Pillow drops outer taps.
constexpr PillowFilter kFilters[] = {
    {"BILINEAR", kResizeLinear, 1},
    {"BICUBIC", kResizeCatmullRom, 2},
    {"LANCZOS", kResizeLanczos, 3},
};

// Whether every tap of destination column (or row) x lies inside a source of size pixels.
bool TapsInside(int x, int size, int targetSize, double radius)
{
    const double inverse = double(size) / targetSize;
    // The -0.5 turns a position measured from the source's edge into a pixel index, with pixel 0
    // centred at 0. From 640 to 320, inverse is 2 and column 3 has its centre at 3.5 * 2 - 0.5 =
    // 6.5.
    const double centre = (x + 0.5) * inverse - 0.5;
    // A reduction widens the kernel by the ratio, an enlargement keeps its own radius. Lanczos
    // from 640 to 320 reaches 3 * 2 = 6 pixels, so column 3 is inside (6.5 - 6 = 0.5) and column 2
    // is not (4.5 - 6 = -1.5).
    const double support = radius * std::max(inverse, 1.0);
    return centre - support >= 0 && centre + support <= size - 1;
}

struct Reduction {
    int width, height, targetWidth, targetHeight;
};

// The ratios run from exactly 2 to about 7.1 (64 to 9). A new size must leave an interior for the
// widest filter: Lanczos from 64 to 9 has just rows 3 to 5 inside.
constexpr Reduction kReductions[] = {{640, 480, 320, 240}, {97, 61, 40, 25}, {120, 90, 37, 41}, {64, 64, 21, 9}};

// Every filter's reduction of each image of kReductions, by Pillow: the results by image, then
// by filter.
std::vector<std::vector<std::vector<char>>> PillowReductions(const std::vector<std::vector<char>>& images,
                                                             const char* mode)
{
    std::vector<PillowResize> resizes;
    for (std::size_t j = 0; j < images.size(); ++j) {
        // The sizes come from the table, so images must follow its order and be no longer than it.
        const Reduction& r = kReductions[j];
        for (const PillowFilter& filter : kFilters) {
            resizes.push_back({mode, r.width, r.height, r.targetWidth, r.targetHeight, filter.name, images[j], {}});
        }
    }
    RunPillowResizes(resizes);
    std::vector<std::vector<std::vector<char>>> results(images.size());
    for (std::size_t i = 0; i < resizes.size(); ++i) {
        // The filters vary fastest in resizes, so the quotient is the image and the order of
        // pushing gives the filter: entry 7 becomes the second result, BICUBIC, of image 2.
        results[i / std::size(kFilters)].push_back(std::move(resizes[i].result));
    }
    return results;
}

// A picture with smooth areas, hard edges where the filters' lobes overshoot, and noise; it keeps
// clear of 0 and 255, because Pillow's 8-bit path clips its intermediate image there.
float Picture(int x, int y, int c, std::mt19937& random)
{
    // This part stays between 40 and 160; the blocks add 0 or 40 and the noise 0 to 15, so a value
    // lies between 40 and 215. The channel shifts the sine's phase, which makes the channels
    // differ.
    const double smooth = 100 + 60 * std::sin(x * 0.07 + c) * std::cos(y * 0.05);
    // Integer division gives a chequerboard of cells 9 wide and 7 high: (8, 0) adds 0, (9, 0) adds
    // 40 and (9, 7) adds 0 again.
    const double blocks = ((x / 9 + y / 7) % 2) * 40.0;
    return float(smooth + blocks + double(random() % 16));
}

} // namespace

TEST(ResizePillow, EightBitReductionsMatchWithinOne)
{
    std::mt19937 random(29);
    std::vector<std::vector<char>> images;
    std::vector<std::vector<std::uint8_t>> sources;
    for (const Reduction& r : kReductions) {
        std::vector<char> image;
        // The fourth byte of each pixel keeps 0x77 and is not compared; Pillow receives the three
        // colour bytes alone.
        std::vector<std::uint8_t> source(std::size_t(4) * r.width * r.height, 0x77);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Truncated once and stored in both layouts, so that both sides filter
                    // identical bytes.
                    const auto v = std::uint8_t(Picture(x, y, c, random));
                    image.push_back(char(v));
                    source[(std::size_t(y) * r.width + x) * 4 + c] = v;
                }
            }
        }
        images.push_back(image);
        sources.push_back(source);
    }
    const std::vector<std::vector<std::vector<char>>> results = PillowReductions(images, "RGB");
    for (std::size_t j = 0; j < images.size(); ++j) {
        const Reduction& r = kReductions[j];
        const std::vector<std::uint8_t>& source = sources[j];
        const double xFactor = double(r.targetWidth) / r.width;
        const double yFactor = double(r.targetHeight) / r.height;
        for (std::size_t f = 0; f < std::size(kFilters); ++f) {
            const PillowFilter& filter = kFilters[f];
            const std::vector<char>& expected = results[j][f];
            ASSERT_EQ(std::size_t(3) * r.targetWidth * r.targetHeight, expected.size());
            std::int32_t workSize = 0;
            // The mode goes in here without the antialias flag, which is added for the resize call
            // below.
            ASSERT_EQ(kStatusOk, GetResizeAntialiasedBufferSize(r.height, r.targetWidth, r.targetHeight, xFactor,
                                                                yFactor, filter.mode, &workSize));
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            std::vector<std::uint8_t> destination(std::size_t(4) * r.targetWidth * r.targetHeight);
            // The steps count bytes, 4 per pixel. Half a source pixel is 0.5 * xFactor destination
            // pixels, so the shift is 0.25 from 640 to 320.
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
                        // A char may be signed: without the cast a value of 200 could read as -56
                        // and differ by 256.
                        const int theirs = std::uint8_t(expected[(std::size_t(y) * r.targetWidth + x) * 3 + c]);
                        ASSERT_LE(std::abs(ours - theirs), 1)
                            << filter.name << " " << r.width << "x" << r.height << " to " << r.targetWidth << "x"
                            << r.targetHeight << " at " << x << "," << y << " channel " << c;
                    }
                }
            }
            // Without this the test would pass with nothing compared if TapsInside turned every
            // pixel away.
            EXPECT_GT(compared, 0) << filter.name << " " << r.width << "x" << r.height;
        }
    }
}

TEST(ResizePillow, FloatReductionsMatchWithinRounding)
{
    std::mt19937 random(31);
    std::vector<std::vector<char>> images;
    std::vector<std::vector<float>> sources;
    for (const Reduction& r : kReductions) {
        std::vector<float> source(std::size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                // Spreads the values from 40 to 215 over -10 to 1258.75, so the floats also go
                // below zero and beyond the range of 8 bits.
                source[std::size_t(y) * r.width + x] = Picture(x, y, 0, random) * 7.25f - 300;
            }
        }
        images.push_back(PillowBytes(source));
        sources.push_back(source);
    }
    const std::vector<std::vector<std::vector<char>>> results = PillowReductions(images, "F");
    for (std::size_t j = 0; j < images.size(); ++j) {
        const Reduction& r = kReductions[j];
        const std::vector<float>& source = sources[j];
        // The comparison is by magnitude, but max_element returns the signed element, hence the
        // outer fabs.
        const double largest = std::fabs(*std::max_element(
            source.begin(), source.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        const double xFactor = double(r.targetWidth) / r.width;
        const double yFactor = double(r.targetHeight) / r.height;
        const ResizePixelLayout layout{ResizeElementType::F32, 1, 1, false};
        for (std::size_t f = 0; f < std::size(kFilters); ++f) {
            const PillowFilter& filter = kFilters[f];
            const std::vector<float> expected = PillowFloats(results[j][f]);
            ASSERT_EQ(std::size_t(r.targetWidth) * r.targetHeight, expected.size());
            std::int32_t workSize = 0;
            // Takes source pixels per destination pixel, where the validation below takes the
            // factors themselves: 2 against 0.5 from 640 to 320.
            ASSERT_EQ(kStatusOk, ResizeAntialiasedBufferSize(r.height, r.targetWidth, r.targetHeight, 1 / xFactor,
                                                             1 / yFactor, filter.mode, layout, &workSize));
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            std::vector<float> destination(expected.size());
            ResizeGeometry geometry{};
            // Must come before ResizeAntialiased, which gets the factors and shifts through
            // geometry alone.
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
                    // The relative bound rules above a hundredth of largest. With largest at 1200,
                    // a value of 500 may differ by 0.005, and one of 2 by 0.00012 instead of
                    // 0.00002.
                    ASSERT_NEAR(theirs, ours, std::max(1e-5 * std::fabs(theirs), 1e-7 * largest))
                        << filter.name << " " << r.width << "x" << r.height << " at " << x << "," << y;
                }
            }
        }
    }
}

} // namespace QuillmarkTest

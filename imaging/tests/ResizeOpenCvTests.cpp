// The resize against OpenCV's bilinear resize, which maps pixel centres the same way and repeats
// the edge pixels: the two differ only in their fixed-point rounding, by at most one. And the
// super-sampling resize against OpenCV's area resize of whole images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <type_traits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/ResizeModesHarness.h"
#include "imaging/tests/ResizeModesReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The largest difference in channels 0 to 2 between the library's and OpenCV's resize of a
// random 4-channel frame of the given size to the other, with the canvas's factors.
int LargestDifference(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                      std::mt19937& random)
{
    cv::Mat source(sourceHeight, sourceWidth, CV_8UC4);
    for (int y = 0; y < sourceHeight; ++y) {
        for (int x = 0; x < 4 * sourceWidth; ++x) {
            source.ptr<std::uint8_t>(y)[x] = static_cast<std::uint8_t>(random());
        }
    }
    cv::Mat reference;
    cv::resize(source, reference, cv::Size(destinationWidth, destinationHeight), 0, 0, cv::INTER_LINEAR);
    std::vector<std::uint8_t> destination(std::size_t(4) * destinationWidth * destinationHeight);
    std::int32_t workSize = 0;
    EXPECT_EQ(kStatusOk, GetResizeBufferSize(destinationWidth, destinationHeight, 4, kResizeLinear, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    EXPECT_EQ(kStatusOk,
              ResizeU8Ch3Of4(source.data, {sourceWidth, sourceHeight}, int(source.step),
                             {0, 0, sourceWidth, sourceHeight}, destination.data(), 4 * destinationWidth,
                             {0, 0, destinationWidth, destinationHeight},
                             double(float(destinationWidth) / float(sourceWidth)),
                             double(float(destinationHeight) / float(sourceHeight)), 0, 0, kResizeLinear,
                             work.data()));
    int largest = 0;
    for (int y = 0; y < destinationHeight; ++y) {
        const std::uint8_t* expected = reference.ptr<std::uint8_t>(y);
        const std::uint8_t* actual = destination.data() + std::size_t(4) * destinationWidth * y;
        for (int x = 0; x < destinationWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(int(expected[4 * x + c]) - int(actual[4 * x + c])));
            }
        }
    }
    return largest;
}

class ResizeOpenCv : public testing::Test {
protected:
    void SetUp() override
    {
        cv::setNumThreads(1);
    }
};

} // namespace

TEST_F(ResizeOpenCv, AgreesWithinOneOnTheCanvasSizes)
{
    std::mt19937 random(31);
    EXPECT_LE(LargestDifference(1920, 1080, 1000, 562, random), 1);
    EXPECT_LE(LargestDifference(640, 480, 1800, 1350, random), 1);
    EXPECT_LE(LargestDifference(2592, 1944, 1000, 750, random), 1);
}

TEST_F(ResizeOpenCv, AgreesWithinOneOnRandomSizes)
{
    std::mt19937 random(32);
    for (int trial = 0; trial < 400; ++trial) {
        const int sourceWidth = 1 + int(random() % 64);
        const int sourceHeight = 1 + int(random() % 64);
        const int destinationWidth = 1 + int(random() % 64);
        const int destinationHeight = 1 + int(random() % 64);
        ASSERT_LE(LargestDifference(sourceWidth, sourceHeight, destinationWidth, destinationHeight, random), 1)
            << sourceWidth << "x" << sourceHeight << " to " << destinationWidth << "x" << destinationHeight;
    }
}

namespace {

template <class Element>
constexpr int CvDepth()
{
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        return CV_8U;
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        return CV_16U;
    } else if constexpr (std::is_same_v<Element, std::int16_t>) {
        return CV_16S;
    } else {
        return CV_32F;
    }
}

// The library's linear resize of the whole image through the core, as its entry points run it.
template <class Element>
cv::Mat LinearResize(const cv::Mat& source, int width, int height)
{
    const int channels = source.channels();
    cv::Mat destination(height, width, source.type(), cv::Scalar::all(0));
    std::int32_t workSize = 0;
    EXPECT_EQ(kStatusOk, GetResizeBufferSize(width, height, channels, kResizeLinear, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    ResizeGeometry geometry{};
    EXPECT_EQ(kStatusOk,
              ValidateResizeGeometry(source.data, {source.cols, source.rows}, {0, 0, source.cols, source.rows},
                                     destination.data, {0, 0, width, height}, double(width) / source.cols,
                                     double(height) / source.rows, 0, 0, kResizeLinear, work.data(), &geometry));
    EXPECT_EQ(kStatusOk, ResizeCore(source.data, {source.cols, source.rows}, int(source.step), destination.data,
                                    int(destination.step), geometry, work.data(),
                                    {ElementTypeOf<Element>(), channels, channels, false}, ResizeKernelTable));
    return destination;
}

// A picture of slow waves over the element's range, or noise over it.
template <class Element>
cv::Mat Picture(int width, int height, int channels, bool smooth, std::mt19937& random)
{
    cv::Mat picture(height, width, CV_MAKETYPE(CvDepth<Element>(), channels));
    const double low = std::is_same_v<Element, std::uint16_t> ? 0 : -30000;
    const double high = 30000;
    const double scale = std::is_same_v<Element, float> ? 1.0 / 64 : 1.0;
    std::vector<double> across(std::size_t(width) * channels);
    for (std::size_t x = 0; x < across.size(); ++x) {
        across[x] = 0.5 + 0.25 * std::sin(double(x / channels) / (37.0 + double(x % channels)));
    }
    for (int y = 0; y < height; ++y) {
        auto* row = picture.ptr<Element>(y);
        const double down = 0.25 * std::cos(y / 23.0);
        for (std::size_t x = 0; x < across.size(); ++x) {
            const double unit = smooth ? across[x] + down : double(random() & 0xFFFF) / 65535.0;
            row[x] = static_cast<Element>(std::round((low + (high - low) * unit) * scale * 16) / 16);
        }
    }
    return picture;
}

// The largest difference between our resize and OpenCV's of the source: units for integers,
// relative to the source's largest magnitude for floats.
template <class Element>
double LargestDifferenceFromOpenCv(const cv::Mat& source, const cv::Mat& reference, const cv::Mat& ours)
{
    double lowest = 0;
    double highest = 0;
    cv::minMaxIdx(source.reshape(1), &lowest, &highest);
    const double range = std::max({highest, -lowest, 1.0});
    double largest = 0;
    for (int y = 0; y < reference.rows; ++y) {
        const Element* expected = reference.ptr<Element>(y);
        const Element* actual = ours.ptr<Element>(y);
        for (int x = 0; x < reference.cols * source.channels(); ++x) {
            const double difference = std::fabs(double(expected[x]) - double(actual[x]));
            largest = std::max(largest, std::is_same_v<Element, float> ? difference / range : difference);
        }
    }
    return largest;
}

// The largest difference from OpenCV's INTER_LINEAR.
template <class Element>
double LargestLinearDifference(const cv::Mat& source, int width, int height)
{
    cv::Mat reference;
    cv::resize(source, reference, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return LargestDifferenceFromOpenCv<Element>(source, reference, LinearResize<Element>(source, width, height));
}

// Each element type a test of its own, so that the large frames spread over the test runner's
// jobs and time limits.
template <class Element>
class ResizeOpenCvLinear : public ResizeOpenCv {
protected:
    // The largest difference allowed: units for 16-bit elements, else the given relative one.
    static double Limit(double relative)
    {
        return std::is_same_v<Element, float> ? relative : 1.0;
    }
};

using LinearElementTypes = testing::Types<std::uint16_t, std::int16_t, float>;
TYPED_TEST_SUITE(ResizeOpenCvLinear, LinearElementTypes);

} // namespace

// Where OpenCV's single-precision source positions are exact (halving, doubling, quartering),
// the two agree within 1 on 16-bit elements and 1e-5 relative on floats, noise included.
TYPED_TEST(ResizeOpenCvLinear, AgreesWhereThePositionsAreExact)
{
    using Element = TypeParam;
    std::mt19937 random(41);
    const double limit = this->Limit(1e-5);
    for (const int channels : {1, 4}) {
        const cv::Mat hd = Picture<Element>(1920, 1080, channels, false, random);
        EXPECT_LE(LargestLinearDifference<Element>(hd, 960, 540), limit) << channels << " channels, halved";
        EXPECT_LE(LargestLinearDifference<Element>(hd, 3840, 2160), limit) << channels << " channels, doubled";
        const cv::Mat vga = Picture<Element>(640, 480, channels, false, random);
        EXPECT_LE(LargestLinearDifference<Element>(vga, 160, 120), limit) << channels << " channels, quartered";
    }
}

// At the canvas's sizes the positions differ in their last bits; on a smooth picture that moves
// the results by at most 1 (16-bit) or 1e-4 relative (floats).
TYPED_TEST(ResizeOpenCvLinear, AgreesOnSmoothPicturesAtTheCanvasSizes)
{
    using Element = TypeParam;
    std::mt19937 random(42);
    const double limit = this->Limit(1e-4);
    for (const int channels : {1, 4}) {
        const cv::Mat hd = Picture<Element>(1920, 1080, channels, true, random);
        EXPECT_LE(LargestLinearDifference<Element>(hd, 1000, 562), limit) << channels << " channels, shrunk";
        EXPECT_LE(LargestLinearDifference<Element>(hd, 2880, 1620), limit) << channels << " channels, enlarged";
    }
}

// Noise at the canvas's sizes, where the positions' last bits matter, against the reference.
TYPED_TEST(ResizeOpenCvLinear, NoiseAtTheCanvasSizesMatchesTheReference)
{
    using Element = TypeParam;
    std::mt19937 random(43);
    const cv::Mat hd = Picture<Element>(1920, 1080, 4, false, random);
    for (const cv::Size size : {cv::Size(1000, 562), cv::Size(2880, 1620)}) {
        const cv::Mat ours = LinearResize<Element>(hd, size.width, size.height);
        // The factors the library got, inverted as it inverts them.
        const Reference::Mapping exact{kResizeLinear, 1 / (double(size.width) / 1920), 0,
                                       1 / (double(size.height) / 1080), 0, 0, 0, false};
        for (int y = 0; y < size.height; y += 7) {
            for (int x = 0; x < size.width; ++x) {
                for (int k = 0; k < 4; ++k) {
                    const Reference::Plane<Element> plane{hd.ptr<Element>(0), std::ptrdiff_t(hd.step / sizeof(Element)),
                                                          4, k, 1920, 1080};
                    const auto expected = Reference::ExpectedElement(plane, exact, x, y);
                    const Element actual = ours.ptr<Element>(y)[4 * x + k];
                    ASSERT_TRUE(Reference::Agrees(expected, actual)) << x << "," << y << " " << k;
                }
            }
        }
    }
}

namespace {

// The library's super-sampling of the whole image through the core, with a work buffer of the
// size that its query reports.
template <class Element>
cv::Mat AreaResize(const cv::Mat& source, int width, int height)
{
    const int channels = source.channels();
    cv::Mat destination(height, width, source.type(), cv::Scalar::all(0));
    const double xFactor = double(width) / source.cols;
    std::int32_t workSize = 0;
    EXPECT_EQ(kStatusOk, GetResizeSuperSampleBufferSize(source.cols, width, channels, xFactor, &workSize));
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    ResizeGeometry geometry{};
    EXPECT_EQ(kStatusOk, ValidateResizeGeometry(source.data, {source.cols, source.rows},
                                                {0, 0, source.cols, source.rows}, destination.data,
                                                {0, 0, width, height}, xFactor, double(height) / source.rows, 0, 0,
                                                kResizeSuperSample, work.data(), &geometry));
    EXPECT_EQ(kStatusOk, ResizeCore(source.data, {source.cols, source.rows}, int(source.step), destination.data,
                                    int(destination.step), geometry, work.data(),
                                    {ElementTypeOf<Element>(), channels, channels, false}, ResizeKernelTable));
    return destination;
}

// Noise over the element's whole range (floats: +-1000).
template <class Element>
cv::Mat Noise(int width, int height, int channels, std::mt19937& random)
{
    cv::Mat noise(height, width, CV_MAKETYPE(CvDepth<Element>(), channels));
    for (int y = 0; y < height; ++y) {
        auto* row = noise.ptr<Element>(y);
        for (int x = 0; x < width * channels; ++x) {
            if constexpr (std::is_same_v<Element, float>) {
                row[x] = std::uniform_real_distribution<float>(-1000, 1000)(random);
            } else {
                row[x] = static_cast<Element>(random());
            }
        }
    }
    return noise;
}

// The largest difference from OpenCV's INTER_AREA.
template <class Element>
double LargestAreaDifference(const cv::Mat& source, int width, int height)
{
    cv::Mat reference;
    cv::resize(source, reference, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return LargestDifferenceFromOpenCv<Element>(source, reference, AreaResize<Element>(source, width, height));
}

template <class Element>
class ResizeOpenCvArea : public ResizeOpenCv {
protected:
    static double Limit()
    {
        return std::is_same_v<Element, float> ? 1e-5 : 1.0;
    }
};

using AreaElementTypes = testing::Types<std::uint8_t, std::uint16_t, std::int16_t, float>;
TYPED_TEST_SUITE(ResizeOpenCvArea, AreaElementTypes);

} // namespace

// The camera frames shrunk to the canvas's sizes and halved, noise in every channel.
TYPED_TEST(ResizeOpenCvArea, AgreesOnWholeFramesAtTheCanvasSizes)
{
    using Element = TypeParam;
    std::mt19937 random(51);
    for (const int channels : {1, 3, 4}) {
        const cv::Mat hd = Noise<Element>(1920, 1080, channels, random);
        EXPECT_LE(LargestAreaDifference<Element>(hd, 1000, 562), this->Limit()) << channels << " channels";
        EXPECT_LE(LargestAreaDifference<Element>(hd, 960, 540), this->Limit()) << channels << " channels, halved";
    }
    const cv::Mat still = Noise<Element>(2592, 1944, 4, random);
    EXPECT_LE(LargestAreaDifference<Element>(still, 1000, 750), this->Limit());
}

TYPED_TEST(ResizeOpenCvArea, AgreesOnRandomShrinks)
{
    using Element = TypeParam;
    std::mt19937 random(52);
    for (int trial = 0; trial < 150; ++trial) {
        const int sourceWidth = 1 + int(random() % 300);
        const int sourceHeight = 1 + int(random() % 300);
        const int width = 1 + int(random() % unsigned(sourceWidth));
        const int height = 1 + int(random() % unsigned(sourceHeight));
        const int channels = 1 + int(random() % 4);
        const cv::Mat source = Noise<Element>(sourceWidth, sourceHeight, channels == 2 ? 3 : channels, random);
        ASSERT_LE(LargestAreaDifference<Element>(source, width, height), this->Limit())
            << sourceWidth << "x" << sourceHeight << " to " << width << "x" << height << ", " << source.channels()
            << " channels";
    }
}

} // namespace QuillmarkTest

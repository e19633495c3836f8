// The resize against OpenCV's bilinear resize, which maps pixel centres the same way and repeats
// the edge pixels: the two differ only in their fixed-point rounding, by at most one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/Resize.h"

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

} // namespace QuillmarkTest

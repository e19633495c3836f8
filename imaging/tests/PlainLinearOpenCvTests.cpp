// The plain float linear slots against OpenCV's bilinear resize of 32-bit float pictures, which
// maps pixel centres the same way, on the destination pixels whose four taps lie inside the source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/PlainResizeKernelTable.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The source position of a destination pixel as OpenCV computes it, split into the left (upper)
// tap and the fraction.
struct Tap {
    // Can be -1 or the last source row or column for pixels near an edge; callers drop those.
    int index;
    float fraction;
};

// For 23 source and 71 destination columns the scale is about 0.324. Destination 0 maps to -0.338,
// giving index -1 and fraction 0.662; destination 2 maps to 0.310, giving index 0 and fraction
// 0.310.
Tap SourceTap(int destination, double scale)
{
    const float position = float((destination + 0.5) * scale - 0.5);
    // Floor, not a cast: truncating -0.338 would give index 0 with a negative fraction, and the
    // pixel would pass for an interior one.
    const int index = int(std::floor(position));
    return {index, position - float(index)};
}

// Resizes source (channels per pixel, pixelStride elements apart) with the plain slot, and returns
// the largest difference from OpenCV relative to OpenCV's value, over the interior pixels. Element 3
// of 4-element pixels is expected untouched when three channels are processed.
double LargestRelativeDifference(int sourceWidth, int sourceHeight, int width, int height, int channels,
                                 int pixelStride, std::mt19937& random)
{
    cv::Mat source(sourceHeight, sourceWidth, CV_32FC(pixelStride));
    // Samples of at least 1 keep every interpolated value away from zero, so the relative
    // difference below can divide by it.
    std::uniform_real_distribution<float> sample(1.0f, 255.0f);
    for (int y = 0; y < sourceHeight; ++y) {
        for (int x = 0; x < sourceWidth * pixelStride; ++x) {
            source.ptr<float>(y)[x] = sample(random);
        }
    }
    cv::Mat reference;
    cv::resize(source, reference, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);

    const double scaleX = double(sourceWidth) / width;
    const double scaleY = double(sourceHeight) / height;
    std::vector<std::int32_t> rowOffsets;
    std::vector<float> rowFractions;
    int firstRow = -1;
    // OpenCV gives the row step in bytes; the kernel's steps and offsets count elements.
    const std::int32_t sourceStep = std::int32_t(source.step / sizeof(float));
    for (int i = 0; i < height; ++i) {
        const Tap tap = SourceTap(i, scaleY);
        // Both taps must exist. The index never decreases with i, so the kept rows are contiguous
        // and firstRow with their count describes them: 17 rows enlarged to 40 keep rows 1 to 38.
        if (tap.index >= 0 && tap.index + 1 < sourceHeight) {
            firstRow = firstRow < 0 ? i : firstRow;
            rowOffsets.push_back(tap.index * sourceStep);
            rowFractions.push_back(tap.fraction);
        }
    }
    std::vector<std::int32_t> colOffsets;
    std::vector<float> colFractions;
    int firstColumn = -1;
    for (int j = 0; j < width; ++j) {
        const Tap tap = SourceTap(j, scaleX);
        if (tap.index >= 0 && tap.index + 1 < sourceWidth) {
            firstColumn = firstColumn < 0 ? j : firstColumn;
            colOffsets.push_back(tap.index * (channels == 1 ? 1 : pixelStride));
            colFractions.push_back(tap.fraction);
        }
    }
    const std::int32_t interiorWidth = std::int32_t(colOffsets.size());
    const std::int32_t interiorHeight = std::int32_t(rowOffsets.size());
    // Blends of samples from 1 to 255 cannot give -1, so an element still holding it was not
    // written.
    const float untouched = -1.0f;
    std::vector<float> destination(std::size_t(width) * height * pixelStride, untouched);
    // Work rows are packed by channels, not by pixelStride, so three of four channels need three
    // values per pixel.
    std::vector<float> workP(std::size_t(interiorWidth) * channels);
    std::vector<float> workQ(workP.size());
    const std::size_t slot = channels == 1 ? 29 : 25;
    // The destination starts at the first interior pixel but steps by the full picture width, so
    // kernel row 0 lands in row firstRow. The offset and fraction tables hold interior entries
    // only, and their order matches that shift.
    std::get<ResizeLinearKernel*>(PlainResizeKernelTable[slot])(
        source.ptr<float>(0), destination.data() + (std::size_t(firstRow) * width + firstColumn) * pixelStride,
        sourceStep, width * pixelStride, interiorWidth, interiorHeight, rowOffsets.data(), colOffsets.data(),
        rowFractions.data(), colFractions.data(), workP.data(), workQ.data(), channels == 1 ? 0 : pixelStride,
        channels == 1 ? 0 : channels);

    double largest = 0;
    for (int i = firstRow; i < firstRow + interiorHeight; ++i) {
        for (int j = firstColumn; j < firstColumn + interiorWidth; ++j) {
            for (int c = 0; c < pixelStride; ++c) {
                const float ours = destination[(std::size_t(i) * width + j) * pixelStride + c];
                if (c >= channels) {
                    EXPECT_EQ(untouched, ours);
                    continue;
                }
                const float expected = reference.ptr<float>(i)[j * pixelStride + c];
                largest = std::max(largest, std::fabs(double(ours) - expected) / std::fabs(double(expected)));
            }
        }
    }
    // With no interior pixels the loops compare nothing and the result of 0 would meet any
    // tolerance.
    EXPECT_GT(interiorWidth, 0);
    EXPECT_GT(interiorHeight, 0);
    return largest;
}

} // namespace

TEST(PlainLinearOpenCv, FloatSlotsMatchOnEnlargementInteriors)
{
    cv::setNumThreads(1);
    // One generator runs through all cases, so adding or reordering cases changes the samples of
    // the later ones.
    std::mt19937 random(26);
    const struct {
        int sourceWidth, sourceHeight, width, height;
    } sizes[] = {{23, 17, 71, 40}, {40, 31, 97, 96}, {12, 12, 37, 30}, {64, 48, 100, 75}};
    for (const auto& size : sizes) {
        for (const auto& [channels, pixelStride] : {std::pair{1, 1}, {3, 3}, {3, 4}, {4, 4}}) {
            // The bound is relative: at an expected value of 100 it allows a difference of 0.002.
            EXPECT_LE(LargestRelativeDifference(size.sourceWidth, size.sourceHeight, size.width, size.height,
                                                channels, pixelStride, random),
                      2e-5)
                << size.sourceWidth << "x" << size.sourceHeight << " -> " << size.width << "x" << size.height << ", "
                << channels << " of " << pixelStride;
        }
    }
}

} // namespace QuillmarkTest

// The library's linear resize against OpenCV's bilinear resize (one thread) on the same frames,
// side by side in one run: the median processor time of each over interleaved repetitions, and their ratio
// (below 1 where the library is faster). First the canvas's resize of 8-bit 4-channel frames
// through its entry point, linear and super-sampled, then 16-bit and float frames of 4 channels and 1 through the resize
// core, as the library's other entry points would run it; last the super-sampling resize beside
// OpenCV's area resize (INTER_AREA).
#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/CodeLine.h"
#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"

namespace {

using namespace Quillmark::Imaging;

// Brace-initialised in main, so the field order is part of the contract: {1920, 1080, 1000, 562}
// means 1920x1080 reduced to 1000x562.
struct Sizes {
    int sourceWidth;
    int sourceHeight;
    int destinationWidth;
    int destinationHeight;
};

// Processor time of the process, which other programs on a busy machine do not add to.
template <class Run>
double MillisecondsOf(Run run)
{
    // std::clock adds up the time of all threads in the process, so a resize spread over several
    // threads would show their sum, not the elapsed time.
    const std::clock_t start = std::clock();
    run();
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must not be empty. With
// 101 values it returns index 50, the exact middle; an even count would give the upper of the two
// middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Compare(const Sizes& s, int repetitions, ResizeInterpolation mode = kResizeLinear)
{
    cv::Mat source(s.sourceHeight, s.sourceWidth, CV_8UC4);
    // The upper bound of randu is exclusive for integers, so 256 yields the full range 0 to 255.
    cv::randu(source, cv::Scalar::all(0), cv::Scalar::all(256));
    // Already has the size and type cv::resize will produce, so the timed call reuses this buffer
    // instead of allocating one.
    cv::Mat reference(s.destinationHeight, s.destinationWidth, CV_8UC4);
    // Starting with size_t(4) carries the whole product out in size_t rather than int.
    std::vector<std::uint8_t> destination(std::size_t(4) * s.destinationWidth * s.destinationHeight);
    // The factors as the canvas computes them.
    const double xFactor = static_cast<float>(s.destinationWidth) / static_cast<float>(s.sourceWidth);
    // The division is done in float and only then widened to double, so the factor carries float
    // rounding; CompareCore divides in double instead.
    const double yFactor = static_cast<float>(s.destinationHeight) / static_cast<float>(s.sourceHeight);
    std::int32_t workSize = 0;
    // Super-sampling sizes its work buffer from both widths and the horizontal factor, while the
    // other modes need only the destination size and the mode.
    if (mode == kResizeSuperSample) {
        GetResizeSuperSampleBufferSize(s.sourceWidth, s.destinationWidth, 4, xFactor, &workSize);
    } else {
        GetResizeBufferSize(s.destinationWidth, s.destinationHeight, 4, mode, &workSize);
    }
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    // Rows are passed as tightly packed, 4 bytes a pixel: 1920 pixels make a step of 7680 bytes.
    // That holds for the source because a freshly allocated cv::Mat is continuous.
    const auto ours = [&] {
        ResizeU8Ch3Of4(source.data, {s.sourceWidth, s.sourceHeight}, 4 * s.sourceWidth,
                       {0, 0, s.sourceWidth, s.sourceHeight}, destination.data(), 4 * s.destinationWidth,
                       {0, 0, s.destinationWidth, s.destinationHeight}, xFactor, yFactor, 0, 0, mode, work.data());
    };
    const bool area = mode == kResizeSuperSample;
    const int theirMode = area ? cv::INTER_AREA : cv::INTER_LINEAR;
    const auto theirs = [&] { cv::resize(source, reference, reference.size(), 0, 0, theirMode); };
    // One untimed run of each first, so the cost of touching the buffers for the first time stays
    // out of the samples.
    ours();
    theirs();
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    // Alternating the two spreads a slow change in processor speed or load over both lists instead
    // of favouring one.
    for (int i = 0; i < repetitions; ++i) {
        ourTimes.push_back(MillisecondsOf(ours));
        theirTimes.push_back(MillisecondsOf(theirs));
    }
    const double ourMedian = Median(ourTimes);
    const double theirMedian = Median(theirTimes);
    std::printf("code line %d, %dx%d to %dx%d: ResizeU8Ch3Of4 %s %.3f ms, OpenCV %s %.3f ms, ratio %.2f\n",
                static_cast<int>(CpuDispatchIndex.load()), s.sourceWidth, s.sourceHeight, s.destinationWidth,
                s.destinationHeight, area ? "area" : "linear", ourMedian, area ? "INTER_AREA" : "INTER_LINEAR",
                theirMedian, ourMedian / theirMedian);
}

// Anything other than the two integer types falls through to CV_32F, whereas the type choice in
// CompareCore falls through to U16. A further element type needs a branch in both, or the matrix
// and the core would disagree on the format.
template <class Element>
constexpr int CvDepth()
{
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        return CV_8U;
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        return CV_16U;
    } else {
        return CV_32F;
    }
}

template <class Element>
void CompareCore(const Sizes& s, int channels, int repetitions, ResizeInterpolation mode = kResizeLinear)
{
    const ResizeElementType type = std::is_same_v<Element, float>
        ? ResizeElementType::F32
        : (std::is_same_v<Element, std::uint8_t> ? ResizeElementType::U8 : ResizeElementType::U16);
    cv::Mat source(s.sourceHeight, s.sourceWidth, CV_MAKETYPE(CvDepth<Element>(), channels));
    // The bound is exclusive for integers, so 16-bit samples run from 0 to 65534; float frames use
    // the same range rather than 0 to 1.
    cv::randu(source, cv::Scalar::all(0), cv::Scalar::all(std::is_same_v<Element, std::uint8_t> ? 256 : 65535));
    cv::Mat reference(s.destinationHeight, s.destinationWidth, source.type());
    cv::Mat destination(s.destinationHeight, s.destinationWidth, source.type());
    const double xFactor = double(s.destinationWidth) / s.sourceWidth;
    const double yFactor = double(s.destinationHeight) / s.sourceHeight;
    std::int32_t workSize = 0;
    if (mode == kResizeSuperSample) {
        GetResizeSuperSampleBufferSize(s.sourceWidth, s.destinationWidth, channels, xFactor, &workSize);
    } else {
        GetResizeBufferSize(s.destinationWidth, s.destinationHeight, channels, mode, &workSize);
    }
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    const auto ours = [&] {
        // The geometry is worked out anew inside the timed call, so its cost counts towards the
        // library's time on each repetition. It must precede ResizeCore, which reads it.
        ResizeGeometry geometry{};
        ValidateResizeGeometry(source.data, {s.sourceWidth, s.sourceHeight}, {0, 0, s.sourceWidth, s.sourceHeight},
                               destination.data, {0, 0, s.destinationWidth, s.destinationHeight}, xFactor, yFactor, 0,
                               0, mode, work.data(), &geometry);
        // The steps are cv::Mat row strides in bytes, so they stay right for each element size and
        // channel count.
        ResizeCore(source.data, {s.sourceWidth, s.sourceHeight}, int(source.step), destination.data,
                   int(destination.step), geometry, work.data(), {type, channels, channels, false}, ResizeKernelTable);
    };
    const int theirMode = mode == kResizeSuperSample ? cv::INTER_AREA : cv::INTER_LINEAR;
    const auto theirs = [&] { cv::resize(source, reference, reference.size(), 0, 0, theirMode); };
    ours();
    theirs();
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (int i = 0; i < repetitions; ++i) {
        ourTimes.push_back(MillisecondsOf(ours));
        theirTimes.push_back(MillisecondsOf(theirs));
    }
    const double ourMedian = Median(ourTimes);
    const double theirMedian = Median(theirTimes);
    const bool area = mode == kResizeSuperSample;
    std::printf("%s %d channel%s, %dx%d to %dx%d: %s %.3f ms, OpenCV %s %.3f ms, ratio %.2f\n",
                std::is_same_v<Element, float> ? "float" : (std::is_same_v<Element, std::uint8_t> ? "8-bit" : "16-bit"),
                channels, channels == 1 ? "" : "s", s.sourceWidth, s.sourceHeight, s.destinationWidth,
                s.destinationHeight, area ? "area" : "linear", ourMedian, area ? "INTER_AREA" : "INTER_LINEAR",
                theirMedian, ourMedian / theirMedian);
}

} // namespace

// The baseline line, which the canvas runs until the JPEG decoder first chooses one, then the
// line chosen for this processor.
int main()
{
    // Keeps OpenCV to one thread, which the comparison assumes.
    cv::setNumThreads(1);
    std::printf("OpenCV %s\n", CV_VERSION);
    // The baseline pass has to come first, because nothing in the loop goes back to it after
    // DetectCodeLine.
    for (const bool detected : {false, true}) {
        if (detected) {
            DetectCodeLine();
        }
        Compare({1920, 1080, 1000, 562}, 101);
        Compare({1920, 1080, 2880, 1620}, 41);
        Compare({1920, 1080, 1000, 562}, 41, kResizeSuperSample);
        // Exactly half in both directions, so each destination pixel covers a whole 2x2 source
        // block; at 1000 wide it covers 1.92 source columns and blocks straddle pixels.
        Compare({1920, 1080, 960, 540}, 101, kResizeSuperSample);
    }
    // Runs after the loop above, hence with the detected code line in force. The two sizes cover a
    // reduction to about 0.52 and an enlargement by 1.5.
    for (const Sizes& sizes : {Sizes{1920, 1080, 1000, 562}, Sizes{1920, 1080, 2880, 1620}}) {
        for (const int channels : {4, 1}) {
            CompareCore<std::uint16_t>(sizes, channels, 41);
            CompareCore<float>(sizes, channels, 41);
        }
    }
    // Both sizes are reductions, the case where averaging over source areas applies.
    for (const Sizes& sizes : {Sizes{1920, 1080, 1000, 562}, Sizes{1920, 1080, 960, 540}}) {
        for (const int channels : {4, 1}) {
            CompareCore<std::uint8_t>(sizes, channels, 41, kResizeSuperSample);
            CompareCore<std::uint16_t>(sizes, channels, 41, kResizeSuperSample);
        }
        CompareCore<float>(sizes, 1, 41, kResizeSuperSample);
    }
    return 0;
}

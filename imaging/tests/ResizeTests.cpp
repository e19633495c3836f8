/*
 * Checks a bilinear and filtered image resize on 4-byte pixels, of which bytes 0 to 2 are resized
 * and byte 3 is left alone. The tests move from the work buffer size, through the validation that
 * turns regions, factors and shifts into a clipped geometry, to the resize itself. Results are
 * held against values worked out by hand or against a reference model that starts from the same
 * destination bytes. Images come from seeded generators, so a failing case repeats on the next
 * run. Tests that step through the code lines change the global CpuDispatchIndex and hand back the
 * saved value at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/Resize.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/tests/FakeCpuid.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/ResizeModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Takes the low 8 bits of one draw per byte. The generator is passed by reference and moves on by
// count draws, so the order of calls decides what each buffer holds.
std::vector<std::uint8_t> RandomBytes(std::size_t count, std::mt19937& random)
{
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A refused query is recorded as a test failure but does not stop the caller, which then goes on
// with a size of 0. The channel count defaults to 4; tests that want the smaller buffer of a
// three-channel resize pass 3.
std::int32_t BufferSize(std::int32_t width, std::int32_t height, std::int32_t channels = 4,
                        ResizeInterpolation interpolation = kResizeLinear)
{
    std::int32_t size = 0;
    EXPECT_EQ(kStatusOk, GetResizeBufferSize(width, height, channels, interpolation, &size));
    return size;
}

// One resize of 4-byte pixels, as the library and as the model do it, from the same destination
// content.
struct ResizeCase {
    ImageSize sourceSize;
    ImageRegion sourceRegion;
    ImageSize destinationSize;
    ImageRegion destinationRegion;
    // Factors are destination size over source size, so 2 enlarges and 0.5 shrinks.
    double xFactor;
    double yFactor;
    // Shifts count in destination pixels: at factor 1, a shift of 0.3 moves the mapped source from
    // 0..10 to 0.3..10.3.
    double xShift = 0;
    double yShift = 0;
    bool bottomUp = false;

    // Goes into assertion messages to identify the failing geometry. The size of the destination
    // image is not in the text, only its region.
    std::string Describe() const
    {
        return std::to_string(sourceSize.width) + "x" + std::to_string(sourceSize.height) + " region " +
               std::to_string(sourceRegion.x) + "," + std::to_string(sourceRegion.y) + " " +
               std::to_string(sourceRegion.width) + "x" + std::to_string(sourceRegion.height) + " to " +
               std::to_string(destinationRegion.x) + "," + std::to_string(destinationRegion.y) + " " +
               std::to_string(destinationRegion.width) + "x" + std::to_string(destinationRegion.height) +
               " factors " + std::to_string(xFactor) + " " + std::to_string(yFactor) + " shifts " +
               std::to_string(xShift) + " " + std::to_string(yShift) + (bottomUp ? " bottom-up" : "");
    }
};

// Runs the case through ResizeU8Ch3Of4 with a work buffer of exactly the reported size placed by
// the caller, and through the model; both results, with the statuses.
struct Outcome {
    PrimitiveStatus status;
    PrimitiveStatus modelStatus;
    std::vector<std::uint8_t> destination;
    std::vector<std::uint8_t> expected;
};

// Draws the source first and the destination second from the shared generator, then runs library
// and model on separate copies of that destination. The caller owns workBuffer and has to size it
// for the destination region. Statuses are returned unchecked, so refused or uncovered cases can
// be compared as well.
Outcome RunCase(const ResizeCase& c, std::uint8_t* workBuffer, std::mt19937& random)
{
    // Rows are 4 bytes longer than their pixels here and 8 bytes longer in the destination, for
    // example 152 for a width of 37 and 252 for a width of 61. A resize that mixed up step and
    // width, or the two steps, would land on the wrong bytes.
    const std::int32_t sourceStep = 4 * c.sourceSize.width + 4;
    const std::int32_t destinationStep = 4 * c.destinationSize.width + 8;
    const std::vector<std::uint8_t> source = RandomBytes(std::size_t(sourceStep) * c.sourceSize.height, random);
    Outcome outcome;
    outcome.destination = RandomBytes(std::size_t(destinationStep) * c.destinationSize.height, random);
    // The copy has to be taken before the resize runs. Both results then start from equal bytes,
    // so comparing whole buffers also covers row gaps, byte 3 and pixels outside the region.
    outcome.expected = outcome.destination;
    // A bottom-up source starts at its last row in memory and steps backwards.
    const std::uint8_t* origin = c.bottomUp ? source.data() + std::size_t(sourceStep) * (c.sourceSize.height - 1)
                                            : source.data();
    // The sign belongs to the step alone: the region still counts its rows from origin, which for
    // a bottom-up image is the last row in memory.
    const std::int32_t step = c.bottomUp ? -sourceStep : sourceStep;
    outcome.status = ResizeU8Ch3Of4(origin, c.sourceSize, step, c.sourceRegion, outcome.destination.data(),
                                    destinationStep, c.destinationRegion, c.xFactor, c.yFactor, c.xShift, c.yShift,
                                    kResizeLinear, workBuffer);
    outcome.modelStatus = ModelLinearResize({origin, step, 4}, c.sourceSize, c.sourceRegion, outcome.expected.data(),
                                            destinationStep, c.destinationRegion, c.xFactor, c.yFactor, c.xShift,
                                            c.yShift, 3);
    return outcome;
}

// Compares the statuses before the pixels, so a case that both sides report as having nothing to
// write passes when neither changed the destination. The ASSERT macros return from this function
// only; a caller that must stop at the first mismatch has to ask for a fatal failure itself.
void ExpectModelResult(const ResizeCase& c, std::mt19937& random)
{
    // The work buffer depends on the destination region, not on the size of the destination image
    // or of the source.
    std::vector<std::uint8_t> work(std::size_t(BufferSize(c.destinationRegion.width, c.destinationRegion.height)));
    const Outcome outcome = RunCase(c, work.data(), random);
    ASSERT_EQ(outcome.modelStatus, outcome.status) << c.Describe();
    ASSERT_TRUE(outcome.expected == outcome.destination) << c.Describe();
}

// The factors as the canvas computes them: single-precision quotients widened to double.
ResizeCase WholeImage(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // The division happens in float, so for 1000 / 1920 the widened factor differs slightly from
    // the double quotient. Positions near a pixel limit can depend on that difference, which is
    // why the cast must stay around the quotient and not around its operands. The shifts and
    // bottomUp keep their defaults.
    return {{sourceWidth, sourceHeight},
            {0, 0, sourceWidth, sourceHeight},
            {destinationWidth, destinationHeight},
            {0, 0, destinationWidth, destinationHeight},
            double(float(destinationWidth) / float(sourceWidth)),
            double(float(destinationHeight) / float(sourceHeight))};
}

// Channel 0 of a resize of 4-byte pixels whose channel 0 is given, the other channels constant.
std::vector<int> ResizeChannel0(const std::vector<int>& channel0, int sourceWidth, int sourceHeight,
                                int destinationWidth, int destinationHeight, double xFactor, double yFactor)
{
    // The given values land in byte 0 of each pixel and the other three bytes hold 9. The number
    // of values has to equal sourceWidth times sourceHeight, because the resize is told to read
    // rows of 4 * sourceWidth bytes.
    std::vector<std::uint8_t> source(4 * channel0.size(), 9);
    for (std::size_t i = 0; i < channel0.size(); ++i) {
        source[4 * i] = std::uint8_t(channel0[i]);
    }
    // 0xEE differs from the constant 9 of the source, which lets the loop below tell an untouched
    // byte 3 from a copied one.
    std::vector<std::uint8_t> destination(std::size_t(4) * destinationWidth * destinationHeight, 0xEE);
    std::vector<std::uint8_t> work(std::size_t(BufferSize(destinationWidth, destinationHeight)));
    EXPECT_EQ(kStatusOk, ResizeU8Ch3Of4(source.data(), {sourceWidth, sourceHeight}, 4 * sourceWidth,
                                        {0, 0, sourceWidth, sourceHeight}, destination.data(), 4 * destinationWidth,
                                        {0, 0, destinationWidth, destinationHeight}, xFactor, yFactor, 0, 0,
                                        kResizeLinear, work.data()));
    std::vector<int> result;
    for (std::size_t i = 0; i < destination.size(); i += 4) {
        result.push_back(destination[i]);
        // Interpolating between equal values must give that value back, so channel 1 stays 9
        // whatever channel 0 does. Byte 3 keeps the 0xEE it had before the call.
        EXPECT_EQ(9, destination[i + 1]);
        EXPECT_EQ(0xEE, destination[i + 3]) << "byte 3 of pixel " << i / 4;
    }
    return result;
}

} // namespace

// Several of these calls break two rules at once, and the status shows which is looked at first:
// pointer, then size, then channel count, then interpolation. A width of 0 with 2 channels, for
// example, is a bad size. The 77 at the end shows that a refused query leaves the output alone.
TEST(ResizeBufferSize, ChecksComeInOrder)
{
    std::int32_t size = 77;
    EXPECT_EQ(kStatusNullPointer, GetResizeBufferSize(0, 10, 4, kResizeLinear, nullptr));
    EXPECT_EQ(kStatusBadSize, GetResizeBufferSize(0, 10, 2, kResizeLinear, &size));
    EXPECT_EQ(kStatusBadSize, GetResizeBufferSize(10, -1, 4, 3, &size));
    EXPECT_EQ(kStatusBadChannelCount, GetResizeBufferSize(10, 10, 2, 3, &size));
    EXPECT_EQ(kStatusBadChannelCount, GetResizeBufferSize(10, 10, 0, kResizeLinear, &size));
    EXPECT_EQ(kStatusBadInterpolation, GetResizeBufferSize(10, 10, 4, 3, &size));
    EXPECT_EQ(kStatusBadInterpolation, GetResizeBufferSize(10, 10, 4, kResizeLinear | kResizeAntialias, &size));
    // What super-sampling uses grows with the source width, which this query does not take.
    EXPECT_EQ(kStatusBadInterpolation, GetResizeBufferSize(640, 480, 4, kResizeSuperSample, &size));
    EXPECT_EQ(77, size);
}

// Pins the sizes as sums, so that a change in one part of the layout shows up. The first case
// comes to 16 + 6464 + 40448 = 46928 bytes.
TEST(ResizeBufferSize, FollowsTheSizesOfEachMode)
{
    struct Case {
        std::int32_t width, height, channels;
        ResizeInterpolation interpolation;
        std::int32_t size;
    };
    // The sums round up: 1008 and 608 are the next multiples of 16 after 1000 and 600, 1024 and
    // 640 the next multiples of 64. The same start is written folded in later rows, where 144 is
    // 16 + 4 * (16 + 16) and 720 is 16 + 4 * (112 + 64). Only the last term grows with the channel
    // count.
    const Case cases[] = {
        {1000, 600, 4, kResizeLinear, 16 + 4 * (1008 + 608) + 4 * (1024 + 640 + 2112 * 4)},
        {1, 1, 1, kResizeNearest, 16 + 4 * (16 + 16)},
        {1, 1, 1, kResizeLinear, 144 + 4 * (64 + 64 + 128)},
        {100, 50, 3, kResizeCubicBSpline, 720 + 4 * (128 + 64 + 512 + 320 + 640 * 3)},
        {100, 50, 1, kResizeLanczos, 720 + 4 * (128 + 64 + 768 + 480 + 768)},
    };
    for (const Case& c : cases) {
        std::int32_t size = 0;
        EXPECT_EQ(kStatusOk, GetResizeBufferSize(c.width, c.height, c.channels, c.interpolation, &size));
        EXPECT_EQ(c.size, size) << c.width << "x" << c.height << " mode " << c.interpolation;
    }
}

// The size is a 32-bit count; destinations whose work buffer would pass it are refused.
TEST(ResizeBufferSize, SizesPast32BitsAreRefused)
{
    // In the nearest mode, 400000000 each way needs more than 4 * 800000000 = 3200000000 bytes,
    // past the limit of 2147483647, although either side alone would still fit. The sum therefore
    // has to be checked and not just each term. The 5 must survive both refusals.
    std::int32_t size = 5;
    EXPECT_EQ(kStatusBadSize, GetResizeBufferSize(std::numeric_limits<std::int32_t>::max(), 1, 4, kResizeLinear, &size));
    EXPECT_EQ(kStatusBadSize, GetResizeBufferSize(400000000, 400000000, 1, kResizeNearest, &size));
    EXPECT_EQ(5, size);
}

TEST(ResizeGeometry, ChecksComeInOrder)
{
    // The buffers hold a single pixel while the sizes speak of 10 x 10 images. That works only as
    // long as validation compares addresses and never reads or writes through them.
    const std::uint8_t pixel[4] = {};
    std::uint8_t target[4] = {};
    std::uint8_t work[4] = {};
    struct Case {
        const char* name;
        const void* source;
        ImageSize sourceSize;
        ImageRegion sourceRegion;
        ImageRegion destinationRegion;
        double xFactor, yFactor;
        ResizeInterpolation interpolation;
        const void* work;
        PrimitiveStatus status;
    };
    const ImageSize size{10, 10};
    const ImageRegion whole{0, 0, 10, 10};
    // As with the buffer size, many rows carry a second or third mistake to fix the order:
    // pointers, then sizes and regions, then factors, then interpolation. The row "x factor" has
    // mode 3 as well and still reports the factor. In "destination past 32 bits" each number is
    // valid, but 2 plus the largest 32-bit width is not. A region starting at column 10 of a 10
    // wide source shares no pixel with it.
    const Case cases[] = {
        {"null work", pixel, size, whole, whole, -1, 1, 3, nullptr, kStatusNullPointer},
        {"null source", nullptr, {0, 0}, whole, whole, 1, 1, kResizeLinear, work, kStatusNullPointer},
        {"source height", pixel, {10, 0}, whole, {-1, 0, 10, 10}, -1, 1, 3, work, kStatusBadSize},
        {"source region x", pixel, size, {-1, 0, 10, 10}, whole, 1, 1, kResizeLinear, work, kStatusBadSize},
        {"source region height", pixel, size, {0, 0, 10, 0}, whole, 1, 1, kResizeLinear, work, kStatusBadSize},
        {"destination y", pixel, size, whole, {0, -1, 10, 10}, -1, 1, 3, work, kStatusBadSize},
        {"destination width", pixel, size, whole, {0, 0, 0, 10}, 1, 1, kResizeLinear, work, kStatusBadSize},
        {"destination past 32 bits", pixel, size, whole, {2, 0, std::numeric_limits<std::int32_t>::max(), 10}, 1, 1,
         kResizeLinear, work, kStatusBadSize},
        {"x factor", pixel, size, whole, whole, 0, 1, 3, work, kStatusBadFactor},
        {"y factor", pixel, size, whole, whole, 1, -2, kResizeLinear, work, kStatusBadFactor},
        {"mode 3", pixel, size, whole, whole, 1, 1, 3, work, kStatusBadInterpolation},
        {"mode 0", pixel, size, whole, whole, 1, 1, 0, work, kStatusBadInterpolation},
        {"two flags", pixel, size, whole, whole, 1, 1, kResizeLinear | kResizeSmoothEdges | kResizeAntialias, work,
         kStatusBadInterpolation},
        {"three flags", pixel, size, whole, whole, 1, 1,
         kResizeLinear | kResizeSmoothEdges | kResizeWeightEdges | kResizeAntialias, work, kStatusBadInterpolation},
        {"super-sampling enlarges", pixel, size, whole, whole, 1.01, 1, kResizeSuperSample, work, kStatusBadFactor},
        {"source region outside", pixel, size, {10, 0, 5, 5}, whole, 1, 1, kResizeLinear, work,
         kStatusSourceOutside},
        {"source region below", pixel, size, {0, 12, 5, 5}, whole, 1, 1, kResizeLinear, work, kStatusSourceOutside},
    };
    for (const Case& c : cases) {
        ResizeGeometry geometry{};
        EXPECT_EQ(c.status, ValidateResizeGeometry(c.source, c.sourceSize, c.sourceRegion, target,
                                                   c.destinationRegion, c.xFactor, c.yFactor, 0, 0, c.interpolation,
                                                   c.work, &geometry))
            << c.name;
    }
    // The table always passes a destination, so a null one is tried here on otherwise valid
    // arguments.
    ResizeGeometry geometry{};
    EXPECT_EQ(kStatusNullPointer, ValidateResizeGeometry(pixel, size, whole, nullptr, whole, 1, 1, 0, 0,
                                                         kResizeLinear, work, &geometry));
}

// A filter is replaced when either side of the source is shorter than its reach. Lanczos needs 6
// pixels and falls to cubic at 5; the cubic modes need 4 and fall to linear at 3. Lanczos at 3
// goes straight to linear. Nearest, linear and super-sampling stay as they are at the small sizes
// tried here.
TEST(ResizeGeometry, SmallSourcesLowerTheFilter)
{
    struct Case {
        ImageSize size;
        ResizeInterpolation requested;
        ResizeInterpolation effective;
    };
    const Case cases[] = {
        {{5, 100}, kResizeLanczos, kResizeCubic},   {{100, 5}, kResizeLanczos, kResizeCubic},
        {{6, 6}, kResizeLanczos, kResizeLanczos},    {{3, 100}, kResizeLanczos, kResizeLinear},
        {{3, 100}, kResizeCatmullRom, kResizeLinear}, {{100, 3}, kResizeCubicHalfB, kResizeLinear},
        {{4, 4}, kResizeCubicBSpline, kResizeCubicBSpline}, {{1, 1}, kResizeNearest, kResizeNearest},
        {{2, 2}, kResizeSuperSample, kResizeSuperSample},   {{1, 1}, kResizeLinear, kResizeLinear},
    };
    const std::uint8_t pixel[4] = {};
    std::uint8_t target[4] = {};
    for (const Case& c : cases) {
        ResizeGeometry geometry{};
        // Super-sampling refuses factors above 1, so it gets one that shrinks; the others enlarge.
        const double factor = c.requested == kResizeSuperSample ? 0.5 : 2.0;
        ASSERT_EQ(kStatusOk, ValidateResizeGeometry(pixel, c.size, {0, 0, c.size.width, c.size.height}, target,
                                                    {0, 0, 400, 400}, factor, factor, 0, 0,
                                                    c.requested | kResizeWeightEdges, target, &geometry));
        EXPECT_EQ(c.effective, geometry.interpolation) << c.size.width << "x" << c.size.height;
        // The edge flag was combined with the mode on the way in. It comes out in a field of its
        // own, which leaves interpolation as the bare mode that the line above can compare.
        EXPECT_NE(0, geometry.weightingFlag);
        EXPECT_EQ(0, geometry.smoothingFlag);
        EXPECT_EQ(0, geometry.antialiasingFlag);
    }
}

TEST(ResizeGeometry, ClipsTheDestinationToTheMappedSource)
{
    // The same geometry object is reused for each call below, so the expectations after a call
    // rely on that call having filled the fields they read.
    const std::uint8_t pixel[4] = {};
    std::uint8_t target[4] = {};
    ResizeGeometry g{};
    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(pixel, {100, 100}, {0, 0, 100, 100}, target, {0, 0, 50, 50}, 0.5,
                                                0.5, 0, 0, kResizeLinear, target, &g));
    EXPECT_EQ(0.0, g.leftEdge);
    EXPECT_EQ(0.0, g.topEdge);
    EXPECT_EQ(50.0, g.rightEdge);
    EXPECT_EQ(50.0, g.bottomEdge);
    EXPECT_EQ(0, g.firstColumn);
    EXPECT_EQ(0, g.firstRow);
    EXPECT_EQ(50, g.width);
    EXPECT_EQ(50, g.height);
    // The inverse factor leads from destination to source: one destination pixel spans 1 / 0.5 = 2
    // source pixels.
    EXPECT_EQ(2.0, g.inverseXFactor);
    EXPECT_EQ(0.0, g.areaFactor);

    // Centres inside the mapped region are written; with the edge flags only whole pixels.
    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {0, 0, 20, 20}, 1, 1, 0.3,
                                                0, kResizeLinear, target, &g));
    // Ten source columns at factor 1 and shift 0.3 cover 0.3 to 10.3. The centre of column 0 at
    // 0.5 lies inside and that of column 10 at 10.5 outside, which leaves columns 0 to 9. The
    // offset has the opposite sign because it leads back to the source.
    EXPECT_DOUBLE_EQ(0.3, g.leftEdge);
    EXPECT_DOUBLE_EQ(10.3, g.rightEdge);
    EXPECT_EQ(0, g.firstColumn);
    EXPECT_EQ(10, g.width);
    EXPECT_DOUBLE_EQ(-0.3, g.xOffset);
    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {0, 0, 20, 20}, 1, 1, 0.3,
                                                0, kResizeLinear | kResizeSmoothEdges, target, &g));
    // Column 0 starts at 0 and so lies partly left of 0.3, and column 10 ends at 11, past 10.3.
    // Only columns 1 to 9 are covered whole.
    EXPECT_EQ(1, g.firstColumn);
    EXPECT_EQ(9, g.width);

    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {0, 0, 20, 20}, 1, 0.5, 0,
                                                0, kResizeSuperSample, target, &g));
    // In super-sampling the area factor is the product of both factors, here 1 * 0.5; the linear
    // case above left it at 0.
    EXPECT_EQ(0.5, g.areaFactor);
}

TEST(ResizeGeometry, AnUncoveredDestinationIsAWarning)
{
    const std::uint8_t pixel[4] = {};
    std::uint8_t target[4] = {};
    ResizeGeometry g{};
    // The mapped source ends at 5.4: the centre of column 5 is not covered.
    EXPECT_EQ(kStatusNothingToWrite, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {5, 0, 1, 10},
                                                            1, 1, -4.6, 0, kResizeLinear, target, &g));
    // A vertical shift of 40 maps the source to rows 40 to 50, all below the 10 rows of the
    // destination region.
    EXPECT_EQ(kStatusNothingToWrite, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {0, 0, 10, 10},
                                                            1, 1, 0, 40, kResizeLinear, target, &g));
    // Shifts that are no number, and factors too large for the edges, cover nothing.
    EXPECT_EQ(kStatusNothingToWrite, ValidateResizeGeometry(pixel, {10, 10}, {0, 0, 10, 10}, target, {0, 0, 10, 10},
                                                            1, 1, std::nan(""), 0, kResizeLinear, target, &g));
    // The source region starts at column 3 because 3 times infinity is infinity, while a start of
    // 0 would bring in 0 times infinity, which is a NaN and thus the case above again.
    EXPECT_EQ(kStatusNothingToWrite, ValidateResizeGeometry(pixel, {10, 10}, {3, 0, 7, 10}, target, {0, 0, 10, 10},
                                                            std::numeric_limits<double>::infinity(), 1, 0, 0, kResizeLinear, target, &g));
}

TEST(Resize, EnlargesTwoByTwoAsWorkedOut)
{
    // Pixel centres map by (d + 0.5) / 2 - 0.5, so columns 0 to 3 fall at -0.25, 0.25, 0.75 and
    // 1.25, and positions outside 0..1 take the edge pixel. The first row is therefore 0, 25, 75,
    // 100 and the last 200, 160, 80, 40. Row 1 mixes them 3 to 1: its second value is 0.75 * 25 +
    // 0.25 * 160 = 58.75, rounded to 59.
    const std::vector<int> expected = {0, 25, 75, 100, 50, 59, 76, 85, 150, 126, 79, 55, 200, 160, 80, 40};
    EXPECT_EQ(expected, ResizeChannel0({0, 100, 200, 40}, 2, 2, 4, 4, 2.0, 2.0));
}

TEST(Resize, ShrinksThreeByThreeAsWorkedOut)
{
    // The centres map to 0.5 * 1.5 - 0.5 = 0.25 and 1.5 * 1.5 - 0.5 = 1.75. The first value is 10
    // + 0.25 * 10 + 0.25 * 30 = 20, the last 10 + 1.75 * 10 + 1.75 * 30 = 80. Shrinking in linear
    // mode blends the neighbours of one position and does not average everything the pixel covers.
    const std::vector<int> expected = {20, 35, 65, 80};
    EXPECT_EQ(expected, ResizeChannel0({10, 20, 30, 40, 50, 60, 70, 80, 90}, 3, 3, 2, 2, 2.0 / 3.0, 2.0 / 3.0));
}

// Weights that did not add up to one after rounding would show here as values off by one, most
// easily at 255. 35 is 7 x 5 pixels, and neither quotient is a whole number, so many different
// weights occur.
TEST(Resize, UniformImagesStayUniform)
{
    for (const int value : {0, 1, 200, 255}) {
        const std::vector<int> result = ResizeChannel0(std::vector<int>(35, value), 7, 5, 19, 13, 19.0 / 7, 13.0 / 5);
        EXPECT_EQ(std::vector<int>(19 * 13, value), result) << value;
    }
}

// A source of one row puts every destination row in a border band: each is the row interpolated
// horizontally. A source of one column copies its corners and interpolates it vertically.
TEST(Resize, OneRowAndOneColumnSourcesUseOnlyTheBorder)
{
    // Rows 1 to 3 are compared with row 0, so the test fixes that they agree and leaves the
    // horizontal values to the model comparison below.
    const std::vector<int> row = ResizeChannel0({0, 255, 16}, 3, 1, 7, 4, 7.0 / 3, 4.0);
    for (int y = 1; y < 4; ++y) {
        EXPECT_TRUE(std::equal(row.begin(), row.begin() + 7, row.begin() + 7 * y)) << y;
    }
    // Two destination columns from a single source column have to be equal in each row. Row 0 maps
    // to 0.5 * 3 / 7 - 0.5, about -0.29, and row 6 to about 2.29; both lie past the outer source
    // rows and so give exactly 0 and 16, the latter at index 2 * 6 = 12.
    const std::vector<int> column = ResizeChannel0({0, 255, 16}, 1, 3, 2, 7, 2.0, 7.0 / 3);
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(column[2 * y], column[2 * y + 1]) << y;
    }
    EXPECT_EQ(0, column[0]);
    EXPECT_EQ(16, column[12]);
    std::mt19937 random(3);
    // Repeats the narrow shapes with random pixels in all channels, down to a single source pixel,
    // which leaves no neighbour to blend in either direction.
    ExpectModelResult(WholeImage(1, 9, 5, 30), random);
    ExpectModelResult(WholeImage(9, 1, 30, 5), random);
    ExpectModelResult(WholeImage(1, 1, 3, 4), random);
}

// At factor 1 every position is a whole number; the last row and column sit exactly on the last
// source row and column and belong to the border, which reads nothing past them.
TEST(Resize, FactorOneReproducesTheSource)
{
    std::mt19937 random(8);
    const std::vector<std::uint8_t> source = RandomBytes(4 * 13 * 9, random);
    std::vector<std::uint8_t> destination(source.size(), 0x77);
    std::vector<std::uint8_t> work(std::size_t(BufferSize(13, 9)));
    ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(source.data(), {13, 9}, 52, {0, 0, 13, 9}, destination.data(), 52,
                                        {0, 0, 13, 9}, 1, 1, 0, 0, kResizeLinear, work.data()));
    // Byte 3 keeps the 0x77 of the destination; the other bytes must equal the source exactly, so
    // a fraction of zero may not change a value. The step of 52 is 4 * 13, with no gap between
    // rows.
    for (std::size_t i = 0; i < source.size(); ++i) {
        ASSERT_EQ(i % 4 == 3 ? 0x77 : source[i], destination[i]) << i;
    }
}

// Enlarging 4 x 4 to 16 x 16 puts two columns and rows on each side in the border; a
// rectangle whose every column maps left of the first source column is all border.
TEST(Resize, SplitsBorderAndInteriorWhereTheSourceEnds)
{
    std::mt19937 random(12);
    // Columns 0 and 1 map to -0.375 and -0.125, left of the first source column, and column 2 to
    // 0.125. On the other side column 13 maps to 2.875 and column 14 to 3.125, past the last
    // source column 3.
    ExpectModelResult(WholeImage(4, 4, 16, 16), random);
    // Column 7, the rightmost, maps to 7.5 / 16 - 0.5 = -0.03125, so no column reaches the
    // interior, while the 64 rows run over the full height of the source.
    ExpectModelResult({{4, 4}, {0, 0, 4, 4}, {8, 64}, {0, 0, 8, 64}, 16, 16}, random);
}

// Each trial draws a geometry and then lets ExpectModelResult draw the pixels from the same
// generator. An added or removed draw therefore changes all later trials.
TEST(Resize, MatchesTheModelOnRandomGeometry)
{
    std::mt19937 random(2024);
    // Both ends are included, and low must not exceed high: for 1 and 64 the result is 1 plus a
    // remainder of 0 to 63.
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    for (int trial = 0; trial < 1500; ++trial) {
        ResizeCase c{};
        c.sourceSize = {uniform(1, 64), uniform(1, 64)};
        c.destinationSize = {uniform(1, 64), uniform(1, 64)};
        c.sourceRegion = {0, 0, c.sourceSize.width, c.sourceSize.height};
        c.destinationRegion = {0, 0, c.destinationSize.width, c.destinationSize.height};
        c.xFactor = double(c.destinationSize.width) / c.sourceSize.width;
        c.yFactor = double(c.destinationSize.height) / c.sourceSize.height;
        // One trial in three resizes the whole image with the matching factors; the others take
        // free regions, factors and shifts.
        if (trial % 3 != 0) {
            // The region starts inside the source, so it shares at least one pixel with it, but
            // its size of up to 70 may run past the source's edges, where it has to be cut.
            c.sourceRegion = {uniform(0, c.sourceSize.width - 1), uniform(0, c.sourceSize.height - 1),
                              uniform(1, 70), uniform(1, 70)};
            c.destinationRegion.x = uniform(0, c.destinationSize.width - 1);
            c.destinationRegion.y = uniform(0, c.destinationSize.height - 1);
            // The destination region must end inside the image, because the resize is given only a
            // region and a step and cannot know where the destination buffer ends.
            c.destinationRegion.width = uniform(1, c.destinationSize.width - c.destinationRegion.x);
            c.destinationRegion.height = uniform(1, c.destinationSize.height - c.destinationRegion.y);
            // Drawing the logarithm makes shrinking and enlarging equally likely, with factors
            // from about 0.08 to about 12.2.
            c.xFactor = std::exp(std::uniform_real_distribution<double>(-2.5, 2.5)(random));
            c.yFactor = std::exp(std::uniform_real_distribution<double>(-2.5, 2.5)(random));
            // Images are at most 64 pixels wide, so shifts of up to 20 often cut the covered part
            // and sometimes leave nothing to write; then the statuses have to agree as well.
            c.xShift = std::uniform_real_distribution<double>(-20, 20)(random);
            c.yShift = std::uniform_real_distribution<double>(-20, 20)(random);
        }
        // The cycle of 4 runs across the cycle of 3 above, so bottom-up sources meet whole images
        // (trial 9) as well as free regions (trial 1).
        c.bottomUp = trial % 4 == 1;
        ExpectModelResult(c, random);
        // A failed ASSERT in the helper ends only the helper. Without this check the remaining
        // trials would go on and bury the first mismatch.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(Resize, MatchesTheModelOnTheCanvasSizes)
{
    std::mt19937 random(7);
    // The exact height would be 562.5, so the vertical factor 562 / 1080 is a little smaller than
    // the horizontal 1000 / 1920. The two sizes below keep the proportions of their sources.
    ExpectModelResult(WholeImage(1920, 1080, 1000, 562), random);
    ExpectModelResult(WholeImage(640, 480, 1800, 1350), random);
    ExpectModelResult(WholeImage(2592, 1944, 1000, 750), random);
}

// Lines 2 to 5 need SSSE3. Every line takes the kernels of the newest instruction set that the
// processor has: a processor without SSSE3 and one with SSSE3 but without AVX2 stand in for the
// kernels of the older ones.
TEST(Resize, EveryCodeLineResizesAlike)
{
    const FakeCpuid withoutSsse3;
    FakeCpuid ssse3Only;
    ssse3Only.SetFeatures(1u << 9, (1u << 23) | (1u << 25) | (1u << 26));
    // The null entry stands for the processor the test runs on, with no fake in place.
    const FakeCpuid* const processors[] = {&withoutSsse3, &ssse3Only, nullptr};
    for (const FakeCpuid* fake : processors) {
        std::optional<ScopedCpuid> processor;
        if (fake != nullptr) {
            processor.emplace(*fake);
        }
        std::uint64_t features = 0;
        const bool ssse3 = QueryCpuFeatures(&features, nullptr) == kStatusOk && (features & kFeatureSsse3) != 0;
        // The index is shared by the whole process. A line left in it would decide the kernels for
        // later tests, so it is put back after the loop; a failing ExpectModelResult returns only
        // from itself and does not skip that.
        const std::int32_t saved = CpuDispatchIndex.load();
        for (std::int32_t line = 0; line < (ssse3 ? 6 : 2); ++line) {
            CpuDispatchIndex.store(line);
            // Seeding again for each line gives all lines the same pixels, so a failure on one
            // line points at its kernels and not at its data.
            std::mt19937 random(99);
            ExpectModelResult(WholeImage(37, 23, 61, 17), random);
            ExpectModelResult(WholeImage(64, 48, 13, 40), random);
            ExpectModelResult(WholeImage(1920, 1080, 1000, 562), random);
            std::int32_t size = 0;
            EXPECT_EQ(kStatusOk, GetResizeBufferSize(1000, 600, 4, kResizeLinear, &size));
            // The reported size may not depend on the code line or the processor: it is the same
            // 46928 bytes as in the table of buffer sizes.
            EXPECT_EQ(16 + 4 * (1008 + 608) + 4 * (1024 + 640 + 2112 * 4), size);
        }
        CpuDispatchIndex.store(saved);
    }
}

// The work buffer of exactly the reported size, at every start within 16 bytes, ends right
// before memory that cannot be touched; the source and the destination end there too.
TEST(Resize, StaysInsideItsBuffers)
{
    const ResizeCase cases[] = {
        WholeImage(97, 61, 160, 90),
        WholeImage(160, 90, 97, 61),
        WholeImage(33, 7, 5, 40),
        {{40, 30}, {5, 3, 20, 20}, {64, 64}, {2, 2, 60, 59}, 2.5, 1.7, -3.25, 0.5, true},
    };
    for (const ResizeCase& c : cases) {
        // Asks for 3 channels, the number the resize writes, where the default of 4 would report a
        // larger buffer and could hide a use past the end.
        const std::int32_t workSize = BufferSize(c.destinationRegion.width, c.destinationRegion.height, 3);
        const std::size_t sourceBytes = std::size_t(4) * c.sourceSize.width * c.sourceSize.height;
        const std::size_t destinationBytes = std::size_t(4) * c.destinationSize.width * c.destinationSize.height;
        // The braces matter: with parentheses the line would declare a function taking a parameter
        // named workSize instead of an object.
        GuardPageBuffer workMemory{std::size_t(workSize)};
        GuardPageBuffer sourceMemory(sourceBytes);
        GuardPageBuffer destinationMemory(destinationBytes);
        std::uint8_t* source = sourceMemory.Place(sourceBytes, 0);
        std::uint8_t* destination = destinationMemory.Place(destinationBytes, 0);
        std::mt19937 random(5);
        const std::vector<std::uint8_t> pixels = RandomBytes(sourceBytes, random);
        std::copy(pixels.begin(), pixels.end(), source);
        const std::int32_t step = c.bottomUp ? -4 * c.sourceSize.width : 4 * c.sourceSize.width;
        // For a bottom-up case this is the start of the last row in memory, which is the first row
        // of the image when stepping backwards.
        const std::uint8_t* origin = c.bottomUp ? source + sourceBytes - 4 * c.sourceSize.width : source;
        std::vector<std::uint8_t> expected(destinationBytes, GuardPageBuffer::kFill);
        // Computed once per case, since the result must be the same wherever the work buffer
        // starts. It begins from the same fill value as the destination, so pixels outside the
        // covered part compare equal too.
        ASSERT_EQ(kStatusOk, ModelLinearResize({origin, step, 4}, c.sourceSize, c.sourceRegion, expected.data(),
                                               4 * c.destinationSize.width, c.destinationRegion, c.xFactor, c.yFactor,
                                               c.xShift, c.yShift, 3));
        for (std::size_t start = 0; start < 16; ++start) {
            std::uint8_t* work = workMemory.Place(std::size_t(workSize), start);
            // Cleared before each start; otherwise the pixels of the previous round would let a
            // call that wrote too little pass.
            std::fill(destination, destination + destinationBytes, GuardPageBuffer::kFill);
            ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(origin, c.sourceSize, step, c.sourceRegion, destination,
                                                4 * c.destinationSize.width, c.destinationRegion, c.xFactor,
                                                c.yFactor, c.xShift, c.yShift, kResizeLinear, work))
                << c.Describe();
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), destination)) << c.Describe() << " at " << start;
            EXPECT_TRUE(workMemory.TailIntact()) << c.Describe() << " at " << start;
        }
    }
}

// An image of 4-byte pixels whose last row ends right before memory that cannot be touched, its
// rows padding bytes further apart than its pixels need, in memory of its own that holds it at
// every padding up to 63 bytes.
class ImageAtTheEndOfMemory {
public:
    // Paddings 0 to 63 are 64 different values, one for each offset from a 64-byte boundary.
    static constexpr std::int32_t kMostPadding = 63;

    // Reserves for the largest padding, so Place can be called again with smaller ones without new
    // memory. The height must be at least 1, as Bytes counts one gap fewer than rows.
    explicit ImageAtTheEndOfMemory(ImageSize size) : m_size(size), m_memory(Bytes(size, kMostPadding)) {}

    // Places the image with that padding, every byte of the memory set to GuardPageBuffer::kFill,
    // and returns its first byte.
    std::uint8_t* Place(std::int32_t padding)
    {
        m_step = 4 * m_size.width + padding;
        // For 38 x 24 pixels and a padding of 1 this is 153 * 23 + 152 = 3671 bytes, which is 7
        // more than a multiple of 16. The offset becomes 9, and 9 + 3671 = 3680 ends on a multiple
        // of 16 again.
        const std::size_t bytes = Bytes(m_size, padding);
        // At the 16-byte offset that leaves no byte between the image and the guard page.
        m_first = m_memory.Place(bytes, (16 - bytes % 16) % 16);
        m_bytes = bytes;
        return m_first;
    }

    // Step, ByteCount and Offset describe the latest call of Place and mean nothing before the
    // first one. Another Place also overwrites the image of the one before.
    std::int32_t Step() const { return m_step; }
    std::size_t ByteCount() const { return m_bytes; }
    // How far the first byte lies past a 64-byte boundary.
    std::size_t Offset() const { return reinterpret_cast<std::uintptr_t>(m_first) % 64; }
    bool OutsideIntact() const { return m_memory.OutsideIntact(); }

private:
    static std::size_t Bytes(ImageSize size, std::int32_t padding)
    {
        // The last row has no padding after it. Its pixels thus end the image, and the padding
        // counts once per row gap, height - 1 times.
        return std::size_t(4 * size.width + padding) * std::size_t(size.height - 1) + std::size_t(4) * size.width;
    }

    ImageSize m_size;
    GuardPageBuffer m_memory;
    std::uint8_t* m_first = nullptr;
    std::int32_t m_step = 0;
    std::size_t m_bytes = 0;
};

// The resize takes pointers that start a pixel on no boundary at all. At each of the 64 offsets
// from a 64-byte boundary, in every mode and on every code line, it reads nothing past the
// source's last pixel and writes nothing but bytes 0 to 2 of the pixels of the destination
// region: both images end right before memory that cannot be touched, and the bytes between
// the destination's rows, around the region and in byte 3 of its pixels keep their value. Each
// image has an odd number of row gaps, so the paddings of 0 to 63 bytes put its first byte at
// every offset in turn; the result is the same at each.
TEST(Resize, StaysInsideItsImagesAtEveryPointerOffset)
{
    struct Case {
        ImageSize source;
        ImageSize destination;
        ImageRegion region;
    };
    // All heights are even, which makes the number of gaps odd. Each byte of padding moves the
    // start by that odd number of bytes, and 64 successive multiples of an odd number have 64
    // different remainders by 64. With 13 gaps, for example, a padding of 5 moves it by 65 bytes,
    // an offset change of 1. A new case with an odd height would miss offsets.
    const Case cases[] = {
        {{38, 24}, {21, 14}, {0, 0, 21, 14}},
        {{38, 24}, {61, 18}, {0, 0, 61, 18}},
        {{38, 24}, {29, 20}, {3, 2, 26, 18}},
        {{17, 2}, {40, 6}, {5, 1, 35, 5}},
    };
    const ResizeInterpolation modes[] = {kResizeNearest,
                                         kResizeLinear,
                                         kResizeCubic,
                                         kResizeCubicBSpline,
                                         kResizeCatmullRom,
                                         kResizeCubicHalfB,
                                         kResizeLanczos,
                                         kResizeSuperSample,
                                         kResizeLinear | kResizeAntialias,
                                         kResizeLanczos | kResizeAntialias,
                                         kResizeLinear | kResizeSmoothEdges,
                                         kResizeCubic | kResizeWeightEdges};
    std::uint64_t features = 0;
    const bool ssse3 = QueryCpuFeatures(&features, nullptr) == kStatusOk && (features & kFeatureSsse3) != 0;
    const std::int32_t saved = CpuDispatchIndex.load();
    for (const Case& c : cases) {
        const double xFactor = double(c.region.width) / c.source.width;
        const double yFactor = double(c.region.height) / c.source.height;
        const ImageRegion whole{0, 0, c.source.width, c.source.height};
        ImageAtTheEndOfMemory sourceMemory(c.source);
        ImageAtTheEndOfMemory destinationMemory(c.destination);
        for (const ResizeInterpolation word : modes) {
            // The word holds the mode together with its flags; the choice of buffer query and the
            // super-sampling check need the bare mode.
            const ResizeInterpolation mode = word & kResizeModeMask;
            // Super-sampling is refused when either factor exceeds 1, as with the widths 38 to 61.
            if (mode == kResizeSuperSample && (xFactor > 1 || yFactor > 1)) {
                continue;
            }
            std::int32_t workSize = 0;
            // Each family has its own size query: antialiasing needs the factors and the source
            // height, super-sampling the source width, and the plain query knows only the
            // destination. The plain one gets the mode without its edge flags.
            if ((word & kResizeAntialias) != 0) {
                ASSERT_EQ(kStatusOk, GetResizeAntialiasedBufferSize(c.source.height, c.region.width, c.region.height,
                                                                    xFactor, yFactor, word, &workSize));
            } else if (mode == kResizeSuperSample) {
                ASSERT_EQ(kStatusOk,
                          GetResizeSuperSampleBufferSize(c.source.width, c.region.width, 3, xFactor, &workSize));
            } else {
                workSize = BufferSize(c.region.width, c.region.height, 3, mode);
            }
            // Shared by all code lines and paddings of a mode, so it still holds what the previous
            // call left there. The result may not depend on that.
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            for (std::int32_t line = 0; line < (ssse3 ? 6 : 2); ++line) {
                CpuDispatchIndex.store(line);
                // Starts anew for each code line, so results are compared across offsets within a
                // line and not between lines.
                std::vector<std::uint8_t> firstResult;
                for (std::int32_t padding = 0; padding <= ImageAtTheEndOfMemory::kMostPadding; ++padding) {
                    std::uint8_t* source = sourceMemory.Place(padding);
                    std::uint8_t* destination = destinationMemory.Place(padding);
                    // The same seed at each padding gives the same pixels. The loops below draw
                    // for pixel bytes only and skip the row gaps, so the number of draws does not
                    // change with the padding.
                    std::mt19937 random(7);
                    for (std::int32_t y = 0; y < c.source.height; ++y) {
                        for (std::int32_t x = 0; x < 4 * c.source.width; ++x) {
                            source[std::size_t(y) * sourceMemory.Step() + x] = std::uint8_t(random());
                        }
                    }
                    for (std::int32_t y = 0; y < c.destination.height; ++y) {
                        for (std::int32_t x = 0; x < 4 * c.destination.width; ++x) {
                            destination[std::size_t(y) * destinationMemory.Step() + x] = std::uint8_t(random());
                        }
                    }
                    // Taken after the destination is filled and before the resize runs. It spans
                    // the row gaps too, which are checked against it below.
                    const std::vector<std::uint8_t> before(destination, destination + destinationMemory.ByteCount());
                    const std::string what = "mode " + std::to_string(word) + " line " + std::to_string(line) +
                                             ", source at " + std::to_string(sourceMemory.Offset()) +
                                             ", destination at " + std::to_string(destinationMemory.Offset()) +
                                             ", " + std::to_string(c.destination.width) + "x" +
                                             std::to_string(c.destination.height);
                    ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(source, c.source, sourceMemory.Step(), whole, destination,
                                                        destinationMemory.Step(), c.region, xFactor, yFactor, 0, 0,
                                                        word, work.data()))
                        << what;
                    ASSERT_TRUE(destinationMemory.OutsideIntact()) << what;
                    std::vector<std::uint8_t> result;
                    for (std::size_t i = 0; i < before.size(); ++i) {
                        const std::int32_t y = std::int32_t(i / destinationMemory.Step());
                        const std::int32_t x = std::int32_t(i % destinationMemory.Step());
                        // Marks the bytes the resize is allowed to write, not those it must. With
                        // the region at column 3 and a width of 26, the mapped source ends at
                        // column 26, so the region's last columns can keep their random bytes.
                        // These go into result as well and are equal at each padding because of
                        // the fixed seed.
                        const bool written = y >= c.region.y && y < c.region.y + c.region.height &&
                                             x >= 4 * c.region.x && x < 4 * (c.region.x + c.region.width) && x % 4 < 3;
                        if (written) {
                            result.push_back(destination[i]);
                        } else {
                            ASSERT_EQ(before[i], destination[i]) << what << ": byte " << x << " of row " << y;
                        }
                    }
                    // Padding 0 supplies the reference. Later ones differ from it only in step and
                    // address, so any difference comes from alignment.
                    if (padding == 0) {
                        firstResult = result;
                    }
                    ASSERT_EQ(firstResult, result) << what;
                }
            }
        }
    }
    CpuDispatchIndex.store(saved);
}

// Destination and work buffer are filled with different marker bytes before each call and have to
// be unchanged after it. This holds for refused arguments and also for a valid call that covers
// nothing, so no check may come after the first write.
TEST(Resize, RefusedCallsWriteNothing)
{
    const std::vector<std::uint8_t> source(4 * 8 * 8, 100);
    struct Case {
        const char* name;
        const std::uint8_t* source;
        ImageSize sourceSize;
        ImageRegion sourceRegion;
        bool nullDestination;
        ImageRegion destinationRegion;
        double xFactor, yFactor;
        ResizeInterpolation interpolation;
        bool nullWork;
        PrimitiveStatus status;
    };
    const ImageSize size{8, 8};
    const ImageRegion whole{0, 0, 8, 8};
    const ImageRegion target{0, 0, 16, 16};
    // Each row changes a single argument of a valid call, in contrast to the order tests above. In
    // "nothing covered" the 8 source columns at factor 2 end at 16, while the region starts at
    // column 20.
    const Case cases[] = {
        {"null source", nullptr, size, whole, false, target, 2, 2, kResizeLinear, false, kStatusNullPointer},
        {"null destination", source.data(), size, whole, true, target, 2, 2, kResizeLinear, false, kStatusNullPointer},
        {"null work buffer", source.data(), size, whole, false, target, 2, 2, kResizeLinear, true, kStatusNullPointer},
        {"source width", source.data(), {0, 8}, whole, false, target, 2, 2, kResizeLinear, false, kStatusBadSize},
        {"source region", source.data(), size, {0, -1, 8, 8}, false, target, 2, 2, kResizeLinear, false,
         kStatusBadSize},
        {"destination region", source.data(), size, whole, false, {0, 0, 16, 0}, 2, 2, kResizeLinear, false,
         kStatusBadSize},
        {"factor", source.data(), size, whole, false, target, 2, 0, kResizeLinear, false, kStatusBadFactor},
        {"mode", source.data(), size, whole, false, target, 2, 2, 9, false, kStatusBadInterpolation},
        {"flags", source.data(), size, whole, false, target, 2, 2, kResizeLinear | kResizeWeightEdges | kResizeAntialias,
         false, kStatusBadInterpolation},
        {"source region outside", source.data(), size, {8, 0, 8, 8}, false, target, 2, 2, kResizeLinear, false,
         kStatusSourceOutside},
        {"nothing covered", source.data(), size, whole, false, {20, 0, 16, 16}, 2, 2, kResizeLinear, false,
         kStatusNothingToWrite},
    };
    const std::int32_t workSize = BufferSize(16, 16);
    for (const Case& c : cases) {
        // 40 columns leave room for the region that starts at 20 and ends at 36, so even a call
        // that wrongly wrote there would stay inside the buffer and be seen by the comparison.
        std::vector<std::uint8_t> destination(4 * 40 * 16, 0x3C);
        std::vector<std::uint8_t> work(std::size_t(workSize), 0xC3);
        EXPECT_EQ(c.status, ResizeU8Ch3Of4(c.source, c.sourceSize, 4 * 8, c.sourceRegion,
                                           c.nullDestination ? nullptr : destination.data(), 4 * 40,
                                           c.destinationRegion, c.xFactor, c.yFactor, 0, 0, c.interpolation,
                                           c.nullWork ? nullptr : work.data()))
            << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(destination.size(), 0x3C), destination) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(work.size(), 0xC3), work) << c.name;
    }
}

// A cubic mode on a source too small for it resizes linearly.
TEST(Resize, SmallSourcesResizeLinearlyWhateverCubicModeIsAsked)
{
    // A width of 3 is below the 4 pixels a cubic filter needs, and one short side is enough to
    // fall back although the height is 5.
    std::vector<std::uint8_t> source(4 * 3 * 5);
    std::mt19937 random(4);
    for (auto& byte : source) {
        byte = std::uint8_t(random());
    }
    std::vector<std::uint8_t> linear(4 * 7 * 11, 1);
    std::vector<std::uint8_t> cubic(4 * 7 * 11, 1);
    // The size is asked for the requested Lanczos mode. The query is not told the source size, so
    // a caller cannot learn from it that a smaller linear buffer would do. The linear call uses
    // the same buffer.
    std::vector<std::uint8_t> work(std::size_t(BufferSize(7, 11, 3, kResizeLanczos)));
    ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(source.data(), {3, 5}, 12, {0, 0, 3, 5}, linear.data(), 28, {0, 0, 7, 11},
                                        7.0 / 3, 11.0 / 5, 0, 0, kResizeLinear, work.data()));
    ASSERT_EQ(kStatusOk, ResizeU8Ch3Of4(source.data(), {3, 5}, 12, {0, 0, 3, 5}, cubic.data(), 28, {0, 0, 7, 11},
                                        7.0 / 3, 11.0 / 5, 0, 0, kResizeLanczos, work.data()));
    // Both destinations start filled with 1, so comparing the whole buffers also includes byte 3
    // of each pixel.
    EXPECT_EQ(linear, cubic);
}

} // namespace QuillmarkTest

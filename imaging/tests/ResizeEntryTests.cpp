// The canvas's entry point with every mode and every flag, end to end against the plain
// references: the mode's own path on the rectangle, the edge ring after it, and the status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "imaging/Resize.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/Sine.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/ResizeAreaReference.h"
#include "imaging/tests/ResizeEntryHarness.h"
#include "imaging/tests/ResizeModel.h"
#include "imaging/tests/ResizeModesHarness.h"
#include "imaging/tests/ResizeModesReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr ResizeInterpolation kEntryModes[] = {kResizeNearest,    kResizeLinear,      kResizeCubic,
                                               kResizeCubicBSpline, kResizeCatmullRom, kResizeCubicHalfB,
                                               kResizeSuperSample,  kResizeLanczos};
constexpr ResizeInterpolation kEntryFlags[] = {0, kResizeSmoothEdges, kResizeWeightEdges, kResizeAntialias};

double LibrarySine(double x)
{
    return Sine(x);
}

std::string Describe(ResizeInterpolation word, const ModeCase& c)
{
    const char* flag = (word & kResizeSmoothEdges) != 0 ? " smoothing"
        : (word & kResizeWeightEdges) != 0               ? " weighting"
        : (word & kResizeAntialias) != 0                 ? " antialiased"
                                                         : "";
    return c.Describe() + flag;
}

// One call with a random geometry: sources from 1 to 24 pixels a side (so that the modes are
// lowered too), factors from 0.2 to 4.5 (super-sampling only shrinks), shifts, a source region,
// both row orders, rows padded or not; the destination region inside a larger image.
void ExpectEntryMatchesTheReferences(ResizeInterpolation word, std::mt19937& random)
{
    const ResizeInterpolation mode = word & kResizeModeMask;
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    const auto real = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const double largest = mode == kResizeSuperSample ? 0 : 1.5;
    ModeCase c{mode,
               4,
               3,
               {uniform(1, 24), uniform(1, 24)},
               {uniform(0, 1), uniform(0, 1), uniform(1, 31), uniform(1, 31)},
               std::exp(real(-1.6, largest)),
               std::exp(real(-1.6, largest)),
               real(-1.5, 1.5),
               real(-1.5, 1.5),
               uniform(0, 1) == 1};
    // The whole source, or a region of it.
    const int left = uniform(0, 1) * uniform(0, c.source.width - 1);
    const int top = uniform(0, 1) * uniform(0, c.source.height - 1);
    const ImageRegion sourceRegion{left, top, uniform(1, c.source.width - left), uniform(1, c.source.height - top)};
    TestImage<std::uint8_t> source(1, c.source.width, c.source.height, 4, 4 * uniform(0, 1), c.bottomUp);
    const ImageSize destinationSize = c.DestinationSize();
    TestImage<std::uint8_t> destination(1, destinationSize.width + 1, destinationSize.height + 1, 4, 4, false);
    for (auto* image : {&source, &destination}) {
        for (std::uint8_t& byte : image->planes[0]) {
            byte = std::uint8_t(random());
        }
    }
    const std::string what = Describe(word, c);

    std::int32_t workSize = 0;
    ASSERT_EQ(kStatusOk, EntryBufferSize(c.source, c.destinationRegion, c.xFactor, c.yFactor, word, &workSize));
    GuardPageBuffer workMemory{std::size_t(workSize)};
    std::uint8_t* work = workMemory.Place(std::size_t(workSize), random() % 16);
    ResizeGeometry g{};
    const PrimitiveStatus checked =
        ValidateResizeGeometry(source.Origin(0), c.source, sourceRegion, destination.Origin(0), c.destinationRegion,
                               c.xFactor, c.yFactor, c.xShift, c.yShift, word, work, &g);
    const TestImage<std::uint8_t> before = destination;
    const PrimitiveStatus status =
        ResizeU8Ch3Of4(source.Origin(0), c.source, source.SignedStep(), sourceRegion, destination.Origin(0),
                       destination.SignedStep(), c.destinationRegion, c.xFactor, c.yFactor, c.xShift, c.yShift, word,
                       work);
    EXPECT_TRUE(workMemory.TailIntact()) << what;
    if (checked != kStatusOk) {
        ASSERT_EQ(checked, status) << what;
        ASSERT_TRUE(SameElements(before, destination)) << what;
        return;
    }
    const bool ignored = g.antialiasingFlag != 0 &&
        (g.interpolation == kResizeNearest || g.interpolation == kResizeSuperSample);
    ASSERT_EQ(ignored ? kStatusAntialiasingIgnored : kStatusOk, status) << what;

    // The rectangle from the reference of the path that the word takes.
    TestImage<std::uint8_t> expected = before;
    if (g.interpolation == kResizeSuperSample) {
        AreaReference(c, g, source, expected);
    }
    const Reference::Mapping mapping{g.interpolation, g.inverseXFactor, g.xOffset, g.inverseYFactor, g.yOffset, 0, 0,
                                     false};
    for (int y = g.firstRow; y < g.firstRow + g.height && g.interpolation != kResizeSuperSample; ++y) {
        for (int x = g.firstColumn; x < g.firstColumn + g.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                const auto channel = [&](int sx, int sy) { return source.At(0, sx, sy, k); };
                std::uint8_t& value = expected.At(0, x, y, k);
                if (g.antialiasingFlag != 0 && !ignored) {
                    const auto rows = Reference::AntialiasEntry<float>(g.interpolation, y, g.inverseYFactor,
                                                                       g.yOffset, c.source.height, &LibrarySine);
                    const auto columns = Reference::AntialiasEntry<float>(g.interpolation, x, g.inverseXFactor,
                                                                          g.xOffset, c.source.width, &LibrarySine);
                    value = Reference::AntialiasValue<std::uint8_t>(channel, columns, rows);
                } else if (g.interpolation == kResizeLinear) {
                    // 8-bit linear resizes in Q14, as the canvas's model has it.
                    value = std::uint8_t(ModelLinearValue(channel, c.source.width, c.source.height,
                                                          ModelSourceTap(x, c.xFactor, c.xShift),
                                                          ModelSourceTap(y, c.yFactor, c.yShift)));
                } else {
                    const Reference::Plane<std::uint8_t> plane{source.Origin(0), source.SignedStep(), 4, k,
                                                               c.source.width,   c.source.height};
                    const Reference::Expected<std::uint8_t> reference = Reference::ExpectedElement(plane, mapping, x, y);
                    const std::uint8_t written = destination.At(0, x, y, k);
                    ASSERT_TRUE(Reference::Agrees(reference, written))
                        << what << ": pixel " << x << "," << y << " channel " << k << ": " << +written
                        << " against " << +reference.value << " (" << reference.reference << ")";
                    // Where the border's order of additions leaves the last unit open, the ring
                    // follows what was written.
                    value = written;
                }
            }
        }
    }
    if (g.smoothingFlag != 0 || g.weightingFlag != 0) {
        Reference::EdgeRing(&expected.At(0, 0, 0, 0), expected.SignedStep(), g.firstColumn, g.firstRow,
                            g.firstColumn + g.width, g.firstRow + g.height, g.leftEdge, g.rightEdge, g.topEdge,
                            g.bottomEdge, g.smoothingFlag != 0);
    }
    const int step = destination.step;
    for (std::size_t i = 0; i < expected.planes[0].size(); ++i) {
        ASSERT_EQ(+expected.planes[0][i], +destination.planes[0][i])
            << what << ": pixel " << (i % step) / 4 << "," << i / step << " byte " << i % 4;
    }
}

} // namespace

// Every mode with no flag, each edge pass and antialiasing: the status is 0 (+46 where
// antialiasing does not apply), the rectangle equals the reference of the path the word takes
// (bit for bit; on the cubic and Lanczos borders within their rounding), the ring equals the edge
// passes' reference, nothing else is written, and the work buffer of exactly the size the header
// names, at any start before a guard page, suffices.
TEST(ResizeEntry, EveryModeAndFlagMatchesTheReferences)
{
    std::mt19937 random(6101);
    for (const ResizeInterpolation mode : kEntryModes) {
        for (const ResizeInterpolation flag : kEntryFlags) {
            for (int trial = 0; trial < 60; ++trial) {
                ExpectEntryMatchesTheReferences(mode | flag, random);
                if (testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

} // namespace QuillmarkTest

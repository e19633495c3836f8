/*
 * Tests the passes that fill the one-pixel ring around a resized rectangle where its fractional
 * edges partly cover pixels. The first test calls the smoothing and weighting passes directly on
 * random images; the second goes through the entry point, where the resize writes the rectangle
 * first and the ring follows from it. Both start the expected image as a copy of the destination,
 * apply the reference to it and compare whole buffers, so a stray write shows up too. Each test
 * draws from one seeded generator, so adding or reordering draws changes the later cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeEdges.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/ResizeModel.h"
#include "imaging/tests/ResizeReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The largest rectangle drawn ends at column 5 + 5 = 10 and row 3 + 3 = 6, both exclusive, so its
// ring lies in column 10 and row 6 and still fits 12 x 8.
constexpr int kStep = 48; // 12 pixels of 4 bytes
constexpr int kHeight = 8;

} // namespace

// Random rectangles and edges: both passes equal the reference over the whole image, byte 3 and
// everything beyond the ring untouched.
TEST(ResizeEdges, MatchTheReference)
{
    std::mt19937 random(6104);
    // Both ends are included: uniform(1, 5) adds a remainder of 0 to 4 to 1.
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    for (int trial = 0; trial < 2000; ++trial) {
        const int x0 = uniform(1, 5);
        const int y0 = uniform(1, 3);
        const int x1 = x0 + uniform(1, 5);
        const int y1 = y0 + uniform(1, 3);
        // Places an edge less than one pixel outside the rectangle. With f = 0.25, a left edge
        // before column 3 is 2.25 and covers 0.75 of column 2, while a right edge after column 3
        // is 3.25 and covers 0.25. With f = 0 the edge stays on the whole number on either side,
        // since whole - 1 would move it a full pixel out.
        const auto edge = [&](int whole, bool before) {
            // 1e-11 and 0.99999999995 sit just beside whole numbers, where a pass has to decide
            // whether there is a ring pixel at all.
            const double kinds[] = {0.0, 1e-11, 0.5, 0.25, 0.999, 0.99999999995, 0.3};
            const double f = kinds[random() % 7];
            return before ? (f == 0 ? whole : whole - 1 + f) : whole + f;
        };
        const double left = edge(x0, true);
        const double top = edge(y0, true);
        const double right = edge(x1, false);
        const double bottom = edge(y1, false);
        const bool smooth = trial % 2 == 0;
        std::vector<std::uint8_t> image(kStep * kHeight);
        for (auto& byte : image) {
            byte = std::uint8_t(random());
        }
        std::vector<std::uint8_t> expected = image;
        Reference::EdgeRing(expected.data(), kStep, x0, y0, x1, y1, left, right, top, bottom, smooth);
        // The passes get the rectangle's first pixel and its size, while the reference gets the
        // image and exclusive corners. The ring lies at negative offsets from this pointer, so x0
        // and y0 start at 1.
        std::uint8_t* rectangle = image.data() + y0 * kStep + x0 * 4;
        (smooth ? SmoothResizeEdges : WeightResizeEdges)(rectangle, kStep, x1 - x0, y1 - y0, left, right, top, bottom);
        ASSERT_EQ(expected, image) << left << " " << right << " " << top << " " << bottom
                                   << (smooth ? " smoothing" : " weighting");
    }
}

namespace {

// Through the entry point with a flag: the linear model on the rectangle of wholly covered
// pixels, then the ring as the reference has it; byte 3 and everything else untouched; the
// work buffer of exactly the reported size ends at a guard page.
void ExpectEntryWithEdgeFlag(ResizeInterpolation flag, std::mt19937& random)
{
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    const ImageSize sourceSize{uniform(2, 20), uniform(2, 20)};
    const ImageSize destinationSize{uniform(3, 30), uniform(3, 30)};
    // The exponent makes shrinking and enlarging equally likely, with factors from about 0.22 to
    // 4.48.
    const double xFactor = std::exp(std::uniform_real_distribution<double>(-1.5, 1.5)(random));
    const double yFactor = std::exp(std::uniform_real_distribution<double>(-1.5, 1.5)(random));
    const double xShift = std::uniform_real_distribution<double>(-2, 4)(random);
    const double yShift = std::uniform_real_distribution<double>(-2, 4)(random);
    // The region starts inside the source, but its size is drawn independently and may run past
    // the right or bottom side.
    const ImageRegion sourceRegion{uniform(0, sourceSize.width - 1), uniform(0, sourceSize.height - 1), uniform(1, 20),
                                   uniform(1, 20)};
    // One free pixel on each side leaves room for the ring; the smallest destination of 3 still
    // gives a region of 1.
    const ImageRegion destinationRegion{1, 1, destinationSize.width - 2, destinationSize.height - 2};
    const int sourceStep = 4 * sourceSize.width;
    const int destinationStep = 4 * destinationSize.width + 4;
    std::vector<std::uint8_t> source(std::size_t(sourceStep) * sourceSize.height);
    std::vector<std::uint8_t> destination(std::size_t(destinationStep) * destinationSize.height);
    for (auto& byte : source) {
        byte = std::uint8_t(random());
    }
    for (auto& byte : destination) {
        byte = std::uint8_t(random());
    }
    std::int32_t workSize = 0;
    ASSERT_EQ(kStatusOk,
              GetResizeBufferSize(destinationRegion.width, destinationRegion.height, 3, kResizeLinear, &workSize));
    GuardPageBuffer workMemory{std::size_t(workSize)};
    std::uint8_t* work = workMemory.Place(std::size_t(workSize), random() % 16);
    ResizeGeometry geometry{};
    const PrimitiveStatus checked =
        ValidateResizeGeometry(source.data(), sourceSize, sourceRegion, destination.data(), destinationRegion, xFactor,
                               yFactor, xShift, yShift, kResizeLinear | flag, work, &geometry);
    // If validation refuses the geometry, this copy stays unchanged, so the entry point must
    // return the same status and write nothing.
    std::vector<std::uint8_t> expected = destination;
    if (checked == kStatusOk) {
        for (int y = geometry.firstRow; y < geometry.firstRow + geometry.height; ++y) {
            const ModelTap row = ModelSourceTap(y, yFactor, yShift);
            for (int x = geometry.firstColumn; x < geometry.firstColumn + geometry.width; ++x) {
                const ModelTap column = ModelSourceTap(x, xFactor, xShift);
                for (int c = 0; c < 3; ++c) {
                    const auto sample = [&](int sx, int sy) { return int(source[sy * sourceStep + sx * 4 + c]); };
                    expected[std::size_t(y) * destinationStep + x * 4 + c] =
                        std::uint8_t(ModelLinearValue(sample, sourceSize.width, sourceSize.height, column, row));
                }
            }
        }
        // The ring comes last because its values derive from the finished pixels of the rectangle
        // next to it.
        Reference::EdgeRing(expected.data(), destinationStep, geometry.firstColumn, geometry.firstRow,
                            geometry.firstColumn + geometry.width, geometry.firstRow + geometry.height,
                            geometry.leftEdge, geometry.rightEdge, geometry.topEdge, geometry.bottomEdge,
                            flag == kResizeSmoothEdges);
    }
    EXPECT_EQ(checked,
              ResizeU8Ch3Of4(source.data(), sourceSize, sourceStep, sourceRegion, destination.data(), destinationStep,
                             destinationRegion, xFactor, yFactor, xShift, yShift, kResizeLinear | flag, work));
    ASSERT_EQ(expected, destination) << sourceSize.width << "x" << sourceSize.height << " factors " << xFactor << " "
                                     << yFactor << " shifts " << xShift << " " << yShift;
    EXPECT_TRUE(workMemory.TailIntact());
}

} // namespace

TEST(ResizeEdges, TheEntryPointRunsThemAfterTheResize)
{
    std::mt19937 random(61040);
    for (int trial = 0; trial < 300; ++trial) {
        ExpectEntryWithEdgeFlag(trial % 2 == 0 ? kResizeSmoothEdges : kResizeWeightEdges, random);
        // A failed ASSERT returns only from the helper, so the loop has to stop itself.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace QuillmarkTest

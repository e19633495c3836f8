// The resize's modes end to end through the core, for every element type and layout, against the
// plain reference; their worked examples; relations that must hold between resizes; the work
// buffer's bounds; and a digest of a fixed suite that every platform must reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/ResizeModel.h"
#include "imaging/tests/ResizeModesHarness.h"
#include "imaging/tests/ResizeModesReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr int kModes[] = {kResizeNearest, kResizeLinear, kResizeCubic, kResizeCubicBSpline,
                          kResizeCatmullRom, kResizeCubicHalfB, kResizeLanczos};

// Pixel stride (1 one channel, 0 planar) and channel count of every layout.
struct Layout {
    int pixelStride;
    int channels;
};
constexpr Layout kLayouts[] = {{1, 1}, {3, 3}, {4, 3}, {4, 4}, {0, 3}, {0, 4}};

// The mode that the geometry check leaves for a source of that size.
int EffectiveMode(int mode, Quillmark::Imaging::ImageSize source)
{
    const int smaller = std::min(source.width, source.height);
    if (mode == kResizeLanczos && smaller < 6) {
        mode = kResizeCubic;
    }
    if (mode >= kResizeCubic && mode <= kResizeLanczos && mode != kResizeSuperSample && smaller < 4) {
        mode = kResizeLinear;
    }
    return mode;
}

template <class Element>
TestImage<Element> RandomImage(const ModeCase& c, Quillmark::Imaging::ImageSize size, int padding, bool bottomUp,
                               std::mt19937& random)
{
    TestImage<Element> image(c.Planes(), size.width, size.height, c.Stride(), padding, bottomUp);
    for (auto& plane : image.planes) {
        for (Element& e : plane) {
            e = RandomElement<Element>(random);
        }
    }
    return image;
}

// Checks every element of the destination: the written rectangle's channels against the
// reference, everything else untouched. Returns false after the first failure it reports.
template <class Element>
bool ExpectReference(const ModeCase& c, const TestImage<Element>& source, const TestImage<Element>& before,
                     const TestImage<Element>& after)
{
    const ModelRectangle r = ModelLinearRectangle(c.source, {0, 0, c.source.width, c.source.height},
                                                  c.destinationRegion, c.xFactor, c.yFactor, c.xShift, c.yShift);
    Reference::Mapping m{EffectiveMode(c.mode, c.source), 1 / c.xFactor, -c.xShift / c.xFactor, 1 / c.yFactor,
                         -c.yShift / c.yFactor, 0, 0, c.Planar() || c.channels == 1};
    for (int x = r.firstColumn; x < r.endColumn; ++x) {
        if (Reference::Inside(m.mode, Reference::CorePosition(x, m.inverseX, m.offsetX), c.source.width)) {
            m.interiorFirstColumn = m.interiorColumns == 0 ? x : m.interiorFirstColumn;
            ++m.interiorColumns;
        }
    }
    const int written = c.Planar() ? 1 : c.channels;
    const Quillmark::Imaging::ImageSize size = c.DestinationSize();
    for (int p = 0; p < c.Planes(); ++p) {
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                for (int k = 0; k < c.Stride(); ++k) {
                    const Element actual = const_cast<TestImage<Element>&>(after).At(p, x, y, k);
                    const Element old = const_cast<TestImage<Element>&>(before).At(p, x, y, k);
                    const bool inside = x >= r.firstColumn && x < r.endColumn && y >= r.firstRow && y < r.endRow;
                    const std::string where = c.Describe() + ": plane " + std::to_string(p) + " pixel " +
                                              std::to_string(x) + "," + std::to_string(y) + " element " +
                                              std::to_string(k);
                    if (!inside || k >= written) {
                        if (std::memcmp(&actual, &old, sizeof(Element)) != 0) {
                            ADD_FAILURE() << where << " was touched";
                            return false;
                        }
                        continue;
                    }
                    const Reference::Plane<Element> plane{source.Origin(p), source.SignedStep(), c.Stride(), k,
                                                          c.source.width, c.source.height};
                    Reference::Expected<Element> expected{};
                    if (std::is_same_v<Element, std::uint8_t> && m.mode == kResizeLinear) {
                        // 8-bit linear resizes in Q14, as the canvas's model has it.
                        const auto sample = [&](int sx, int sy) { return int(plane.Raw(sx, sy)); };
                        expected.value = Element(ModelLinearValue(sample, c.source.width, c.source.height,
                                                                  ModelSourceTap(x, c.xFactor, c.xShift),
                                                                  ModelSourceTap(y, c.yFactor, c.yShift)));
                        expected.exact = true;
                    } else {
                        expected = Reference::ExpectedElement(plane, m, x, y);
                    }
                    if (!Reference::Agrees(expected, actual)) {
                        ADD_FAILURE() << where << ": " << +actual << " against " << +expected.value << " ("
                                      << expected.reference << (expected.exact ? ", exact)" : ")");
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

// Resizes a random image of the case and checks it against the reference.
template <class Element>
bool ExpectCaseMatchesReference(const ModeCase& c, int padding, std::mt19937& random,
                                const ResizeKernels& kernels = ResizeKernelTable)
{
    const TestImage<Element> source = RandomImage<Element>(c, c.source, padding, c.bottomUp, random);
    TestImage<Element> destination = RandomImage<Element>(c, c.DestinationSize(), 2, false, random);
    const TestImage<Element> before = destination;
    ResizeGeometry geometry{};
    bool intact = true;
    const PrimitiveStatus status = RunCore(c, source, destination, int(random() % 16), kernels, geometry, &intact);
    if (status != kStatusOk && status != kStatusNothingToWrite) {
        ADD_FAILURE() << c.Describe() << ": status " << status;
        return false;
    }
    if (!intact) {
        ADD_FAILURE() << c.Describe() << ": wrote past its work buffer";
        return false;
    }
    return ExpectReference(c, source, before, destination);
}

template <class Run>
void ForEachElementType(Run run)
{
    run(std::uint8_t{});
    run(std::uint16_t{});
    run(std::int16_t{});
    run(float{});
}

// A case of the sweep: source sides of 1 to 7, 13 and 64 pixels, factors from 0.1 to 8 (shrinking
// by more than 6 moves the rings by more than their rows), shifts of 0 and +-0.3, a destination
// region cut to at most 40 pixels a side, at the image's corner or inside it.
ModeCase SweepCase(int mode, Layout layout, std::mt19937& random)
{
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 13, 64};
    const double factors[] = {0.1, 0.14, 0.2, 0.27, 0.5, 0.8, 1.0, 1.3, 2.0, 3.7, 8.0};
    const double shifts[] = {0.0, 0.3, -0.3};
    const auto pick = [&random](const auto& values) { return values[random() % std::size(values)]; };
    ModeCase c{mode, layout.pixelStride, layout.channels, {pick(sizes), pick(sizes)}, {}, pick(factors),
               pick(factors), pick(shifts), pick(shifts), random() % 2 == 0};
    const auto extent = [&](int size, double factor, double shift) {
        return std::clamp(int(std::ceil(size * factor + shift)), 1, 40);
    };
    const int corner = int(random() % 3);
    c.destinationRegion = {corner, corner, extent(c.source.width, c.xFactor, c.xShift),
                           extent(c.source.height, c.yFactor, c.yShift)};
    return c;
}

int SweepCasesPerCombination()
{
    const char* longSweep = std::getenv("QUILLMARK_LONG_SWEEP");
    return longSweep != nullptr && *longSweep != '\0' && *longSweep != '0' ? 400 : 6;
}

} // namespace

// Every mode, element type and layout, both row orders: the reference bit for bit where it is
// exact, within its tolerance on the cubic and Lanczos borders. QUILLMARK_LONG_SWEEP=1 runs many
// more cases.
TEST(ResizeModes, MatchTheReferenceOnTheSweep)
{
    std::mt19937 random(2202);
    const int cases = SweepCasesPerCombination();
    for (const int mode : kModes) {
        for (const Layout layout : kLayouts) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                for (int i = 0; i < cases && !testing::Test::HasFailure(); ++i) {
                    ExpectCaseMatchesReference<Element>(SweepCase(mode, layout, random), int(random() % 2) * 3,
                                                        random);
                }
            });
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

} // namespace QuillmarkTest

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

constexpr int kModes[] = {kResizeNearest,    kResizeLinear,     kResizeCubic,  kResizeCubicBSpline,
                          kResizeCatmullRom, kResizeCubicHalfB, kResizeLanczos};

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
    Reference::Mapping m{EffectiveMode(c.mode, c.source),
                         1 / c.xFactor,
                         -c.xShift / c.xFactor,
                         1 / c.yFactor,
                         -c.yShift / c.yFactor,
                         0,
                         0,
                         c.Planar() || c.channels == 1};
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
                        std::to_string(x) + "," + std::to_string(y) + " element " + std::to_string(k);
                    if (!inside || k >= written) {
                        if (std::memcmp(&actual, &old, sizeof(Element)) != 0) {
                            ADD_FAILURE() << where << " was touched";
                            return false;
                        }
                        continue;
                    }
                    const Reference::Plane<Element> plane{source.Origin(p), source.SignedStep(), c.Stride(), k,
                                                          c.source.width,   c.source.height};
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

// A case of the sweep: source sides of 1 to 7, 13 and 64 pixels, factors from 0.1 to 8 (shrinking
// by more than 6 moves the rings by more than their rows), shifts of 0 and +-0.3, a destination
// region cut to at most 40 pixels a side, at the image's corner or inside it.
ModeCase SweepCase(int mode, Layout layout, std::mt19937& random)
{
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 13, 64};
    const double factors[] = {0.1, 0.14, 0.2, 0.27, 0.5, 0.8, 1.0, 1.3, 2.0, 3.7, 8.0};
    const double shifts[] = {0.0, 0.3, -0.3};
    const auto pick = [&random](const auto& values) { return values[random() % std::size(values)]; };
    ModeCase c{mode,          layout.pixelStride, layout.channels, {pick(sizes), pick(sizes)}, {}, pick(factors),
               pick(factors), pick(shifts),       pick(shifts),    random() % 2 == 0};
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

// Every mode (a test each), element type and layout, both row orders: the reference bit for bit
// where it is exact, within its tolerance on the cubic and Lanczos borders.
// QUILLMARK_LONG_SWEEP=1 runs many more cases.
class ResizeModeSweep : public testing::TestWithParam<int> {};

TEST_P(ResizeModeSweep, MatchesTheReference)
{
    const int mode = GetParam();
    std::mt19937 random(2202 + mode);
    const int cases = SweepCasesPerCombination();
    for (const Layout layout : kLayouts) {
        ForEachElementType([&](auto element) {
            using Element = decltype(element);
            for (int i = 0; i < cases && !testing::Test::HasFailure(); ++i) {
                ExpectCaseMatchesReference<Element>(SweepCase(mode, layout, random), int(random() % 2) * 3, random);
            }
        });
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ResizeModes, ResizeModeSweep, testing::ValuesIn(kModes));

namespace {

// Fills every element of every plane with value.
template <class Element>
TestImage<Element> ConstantImage(const ModeCase& c, Quillmark::Imaging::ImageSize size, Element value, bool bottomUp)
{
    TestImage<Element> image(c.Planes(), size.width, size.height, c.Stride(), 1, bottomUp);
    for (auto& plane : image.planes) {
        std::fill(plane.begin(), plane.end(), value);
    }
    return image;
}

template <class Element>
TestImage<Element> Resized(const ModeCase& c, const TestImage<Element>& source, TestImage<Element> destination)
{
    ResizeGeometry geometry{};
    const PrimitiveStatus status = RunCore(c, source, destination, 0, ResizeKernelTable, geometry);
    EXPECT_TRUE(status == kStatusOk || status == kStatusNothingToWrite) << c.Describe() << ": " << status;
    return destination;
}

} // namespace

// A constant source gives its value back in every written element and leaves the fourth element
// of 4-element pixels alone, whatever the mode, element type and layout; floats may move in the
// last place where the cubic taps do not sum to exactly 1.
TEST(ResizeModes, ConstantImagesStayConstant)
{
    std::mt19937 random(7);
    for (const int mode : kModes) {
        for (const Layout layout : kLayouts) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                const Element level = std::is_same_v<Element, std::uint8_t>
                    ? Element(201)
                    : Element(std::is_signed_v<Element> ? -1234 : 1234);
                for (int i = 0; i < 3; ++i) {
                    ModeCase c = SweepCase(mode, layout, random);
                    c.source = {std::max(c.source.width, 6), std::max(c.source.height, 6)};
                    const TestImage<Element> source = ConstantImage(c, c.source, level, c.bottomUp);
                    const Element untouched = Element(77);
                    const TestImage<Element> result =
                        Resized(c, source, ConstantImage(c, c.DestinationSize(), untouched, false));
                    const ModelRectangle r =
                        ModelLinearRectangle(c.source, {0, 0, c.source.width, c.source.height}, c.destinationRegion,
                                             c.xFactor, c.yFactor, c.xShift, c.yShift);
                    for (int p = 0; p < c.Planes(); ++p) {
                        for (int y = r.firstRow; y < r.endRow; ++y) {
                            for (int x = r.firstColumn; x < r.endColumn; ++x) {
                                for (int k = 0; k < c.Stride(); ++k) {
                                    const Element v = const_cast<TestImage<Element>&>(result).At(p, x, y, k);
                                    const bool written = c.Planar() || k < c.channels;
                                    const bool ok = !written ? v == untouched
                                        : std::is_same_v<Element, float>
                                        ? std::fabs(double(v) - level) <= 1e-6 * std::fabs(double(level))
                                        : v == level;
                                    ASSERT_TRUE(ok)
                                        << c.Describe() << " pixel " << x << "," << y << " element " << k << ": " << +v;
                                }
                            }
                        }
                    }
                }
            });
        }
    }
}

// Factor 1 without a shift copies the source for nearest neighbour, linear, Catmull-Rom and
// Lanczos; the Lagrange taps of a whole position are 2^-53 off, which integers round away.
TEST(ResizeModes, FactorOneReproducesTheSource)
{
    std::mt19937 random(11);
    for (const int mode : {kResizeNearest, kResizeLinear, kResizeCatmullRom, kResizeLanczos, kResizeCubic}) {
        for (const Layout layout : kLayouts) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                if (mode == kResizeCubic && std::is_same_v<Element, float>) {
                    return;
                }
                ModeCase c{mode, layout.pixelStride, layout.channels, {13, 9}, {0, 0, 13, 9}, 1, 1, 0, 0, false};
                const TestImage<Element> source = RandomImage<Element>(c, c.source, 0, false, random);
                TestImage<Element> destination = RandomImage<Element>(c, c.source, 0, false, random);
                for (int p = 0; p < c.Planes(); ++p) {
                    for (int y = 0; y < 9; ++y) {
                        for (int x = 0; x < 13; ++x) {
                            for (int k = c.Planar() ? 0 : c.channels; k < c.Stride(); ++k) {
                                // The elements that are not written keep the source's own value.
                                destination.At(p, x, y, k) = const_cast<TestImage<Element>&>(source).At(p, x, y, k);
                            }
                        }
                    }
                }
                EXPECT_TRUE(SameElements(source, Resized(c, source, destination))) << c.Describe();
            });
        }
    }
}

// The same image stored bottom-up (a negative step) resizes to the same pixels; so does a
// destination cut into tiles resized one by one, and a planar image plane by plane as one
// channel each. One-channel cubic interiors sum their columns in groups of four from the tile's
// first interior column, so there the tiles agree within the border's tolerance.
TEST(ResizeModes, RowOrderTilesAndPlanesDoNotChangeThePixels)
{
    std::mt19937 random(13);
    for (const int mode : kModes) {
        for (const Layout layout : kLayouts) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                ModeCase c{mode,
                           layout.pixelStride,
                           layout.channels,
                           {21, 17},
                           {0, 0, 37, 29},
                           37.0 / 21,
                           29.0 / 17,
                           0.3,
                           -0.3,
                           false};
                const TestImage<Element> topDown = RandomImage<Element>(c, c.source, 1, false, random);
                TestImage<Element> bottomUp(c.Planes(), 21, 17, c.Stride(), 1, true);
                for (int p = 0; p < c.Planes(); ++p) {
                    for (int y = 0; y < 17; ++y) {
                        for (int x = 0; x < 21 * c.Stride(); ++x) {
                            bottomUp.At(p, 0, y, x) = const_cast<TestImage<Element>&>(topDown).At(p, 0, y, x);
                        }
                    }
                }
                const TestImage<Element> blank = RandomImage<Element>(c, c.DestinationSize(), 1, false, random);
                const TestImage<Element> whole = Resized(c, topDown, blank);
                ModeCase upsideDown = c;
                upsideDown.bottomUp = true;
                EXPECT_TRUE(SameElements(whole, Resized(upsideDown, bottomUp, blank))) << c.Describe();

                TestImage<Element> tiled = blank;
                for (const ImageRegion tile : {ImageRegion{0, 0, 11, 10}, ImageRegion{11, 0, 26, 10},
                                               ImageRegion{0, 10, 20, 19}, ImageRegion{20, 10, 17, 19}}) {
                    ModeCase part = c;
                    part.destinationRegion = tile;
                    tiled = Resized(part, topDown, tiled);
                }
                const bool grouped =
                    (c.Planar() || c.channels == 1) && mode >= kResizeCubic && mode <= kResizeCubicHalfB;
                if (!grouped) {
                    EXPECT_TRUE(SameElements(whole, tiled)) << c.Describe() << " in tiles";
                } else {
                    for (int p = 0; p < c.Planes(); ++p) {
                        for (std::size_t i = 0; i < whole.planes[p].size(); ++i) {
                            const double a = whole.planes[p][i];
                            const double b = tiled.planes[p][i];
                            ASSERT_LE(std::fabs(a - b), (std::is_same_v<Element, float> ? 1e-3 : 1.0)) << c.Describe();
                        }
                    }
                }

                if (c.Planar()) {
                    for (int p = 0; p < c.Planes(); ++p) {
                        ModeCase single = c;
                        single.pixelStride = 1;
                        single.channels = 1;
                        TestImage<Element> plane(1, 21, 17, 1, 1, false);
                        plane.planes[0] = topDown.planes[p];
                        TestImage<Element> out(1, 37, 29, 1, 1, false);
                        out.planes[0] = blank.planes[p];
                        EXPECT_EQ(whole.planes[p], Resized(single, plane, out).planes[0])
                            << c.Describe() << " plane " << p;
                    }
                }
            });
        }
    }
}

// With a work buffer of exactly the reported size for 1, 3 and 4 channels, at every start within
// 16 bytes and ending right before memory that cannot be touched, each mode stays inside it and
// gives the same pixels; the source ends at its last pixel.
TEST(ResizeModes, StayInsideTheReportedWorkBuffer)
{
    std::mt19937 random(17);
    for (const int mode : kModes) {
        for (const Layout layout : {Layout{1, 1}, Layout{3, 3}, Layout{4, 3}, Layout{4, 4}, Layout{0, 4}}) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                for (const ModeCase& c : {
                         ModeCase{mode,
                                  layout.pixelStride,
                                  layout.channels,
                                  {23, 19},
                                  {0, 0, 41, 33},
                                  41.0 / 23,
                                  33.0 / 19,
                                  0,
                                  0,
                                  false},
                         ModeCase{mode,
                                  layout.pixelStride,
                                  layout.channels,
                                  {64, 48},
                                  {1, 2, 13, 11},
                                  0.2,
                                  0.23,
                                  0.3,
                                  -0.3,
                                  true},
                     }) {
                    const TestImage<Element> source = RandomImage<Element>(c, c.source, 0, c.bottomUp, random);
                    const TestImage<Element> blank = RandomImage<Element>(c, c.DestinationSize(), 0, false, random);
                    TestImage<Element> first = blank;
                    ResizeGeometry geometry{};
                    ASSERT_EQ(kStatusOk, RunCore(c, source, first, 0, ResizeKernelTable, geometry));
                    for (int offset = 1; offset < 16; ++offset) {
                        TestImage<Element> again = blank;
                        bool intact = false;
                        ASSERT_EQ(kStatusOk, RunCore(c, source, again, offset, ResizeKernelTable, geometry, &intact));
                        EXPECT_TRUE(intact) << c.Describe() << " at " << offset;
                        ASSERT_TRUE(SameElements(first, again)) << c.Describe() << " at " << offset;
                    }
                }
            });
        }
    }
}

// A fixed suite of every mode, element type and layout, enlarging and shrinking with shifts and
// both row orders, hashed over every destination byte: the digest is committed, and every build
// (natively and under Wine) must reproduce it.
TEST(ResizeModes, FixedSuiteGivesTheCommittedDigest)
{
    SuiteGenerator generator;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const int mode : kModes) {
        for (const Layout layout : kLayouts) {
            ForEachElementType([&](auto element) {
                using Element = decltype(element);
                for (const ModeCase& c : {
                         ModeCase{mode,
                                  layout.pixelStride,
                                  layout.channels,
                                  {19, 14},
                                  {0, 0, 45, 31},
                                  45.0 / 19,
                                  31.0 / 14,
                                  0.3,
                                  0,
                                  false},
                         ModeCase{mode,
                                  layout.pixelStride,
                                  layout.channels,
                                  {57, 43},
                                  {2, 1, 9, 12},
                                  0.15,
                                  0.29,
                                  -0.3,
                                  0.3,
                                  true},
                     }) {
                    hash = DigestCoreResize<Element>(hash, c, generator, 3);
                }
            });
        }
    }
    EXPECT_EQ(0x88d5d1b758e06a8bull, hash) << std::hex << hash;
}

} // namespace QuillmarkTest

/*
 * Tests the antialiased resize from its parts up to whole pictures: the sine, the tap tables, the
 * flush of an accumulator row, the work-buffer size and the resize itself. A slow reference
 * computes the expected values, and since it is given the library's own sine, results are compared
 * bit for bit. A whole resize follows a fixed order: size the work buffer, validate the geometry,
 * then run. TestImage supplies the pictures, with random content in their padding too, so a
 * comparison of whole planes also catches stray writes. Further tests check properties that need
 * no reference, such as constant pictures, tiles and matching layouts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiasFlush.h"
#include "imaging/ResizeAntialiasTaps.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/Sine.h"
#include "imaging/tests/GuardPage.h"
#include "imaging/tests/ResizeReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// MatchTheReference picks a mode with trial % 6, so the number of entries here and that 6 must
// change together.
constexpr ResizeInterpolation kAntialiasModes[] = {kResizeLinear,     kResizeCubic,      kResizeCubicBSpline,
                                                   kResizeCatmullRom, kResizeCubicHalfB, kResizeLanczos};

double LibrarySine(double x)
{
    return Sine(x);
}

// std::sin is overloaded; this wrapper fixes the double version so that its address can be passed
// like that of LibrarySine.
double RuntimeSine(double x)
{
    return std::sin(x);
}

// The tap count of an axis, read back from the work-buffer size of a 1 x 1 rectangle of one
// channel over a source of one row: four areas of taps entries of 4 bytes, and 8 bytes more.
int TapsOf(ResizeInterpolation mode, double inverseFactor)
{
    std::int32_t bytes = 0;
    EXPECT_EQ(kStatusOk, ResizeAntialiasedBufferSize(1, 1, 1, inverseFactor, inverseFactor, mode,
                                                     {ResizeElementType::F32, 1, 1, false}, &bytes));
    // The 8 bytes are one accumulator value and one intermediate value of 4 bytes each, and 96 is
    // the fixed extra of the size formula. Three taps give 3 * 16 + 8 + 96 = 152, and (152 - 104)
    // / 16 is 3 again.
    return (bytes - 96 - 8) / 16;
}

// The tables of one axis through the library's builder, as (index, weight) slots.
template <class Real>
std::vector<std::pair<int, Real>> LibraryEntries(ResizeInterpolation mode, double inverseFactor, double offset,
                                                 int first, int count, int sourceSize, int taps, int indexStride)
{
    // The kernel reaches 1, 2 or 3 source pixels each way, and reducing widens it by the inverse
    // factor: Lanczos at inverse 3 has support 9. Enlarging keeps the plain reach, hence the max
    // with 1.
    const double support =
        (mode == kResizeLinear ? 1 : (mode == kResizeLanczos ? 3 : 2)) * std::max(inverseFactor, 1.0);
    // The last field is the counterpart of the widened support: 0.5 for an inverse factor of 2,
    // and 1 when enlarging.
    const AntialiasAxis axis{inverseFactor, offset, first,   count,
                             sourceSize,    taps,   support, inverseFactor >= 1 ? 1 / inverseFactor : 1};
    // The tables hold taps slots per column, one column after another, so slot t of column i is at
    // i * taps + t.
    std::vector<std::int32_t> columnIndices(std::size_t(taps) * count);
    std::vector<Real> columnWeights(std::size_t(taps) * count);
    std::int32_t rowIndex[1] = {};
    Real rowWeight[1] = {};
    // The builder takes both axes at once. This one has a count of 0, so there are no rows to
    // fill, and the one-element arrays merely give it valid pointers.
    const AntialiasAxis none{1, 0, 0, 0, 1, 1, 1, 1};
    // The branch must be chosen at compile time: the two builders take different weight pointers,
    // so the branch not taken would not compile.
    if constexpr (std::is_same_v<Real, double>) {
        BuildAntialiasTapsF64(axis, none, mode, indexStride, false, columnIndices.data(), rowIndex,
                              columnWeights.data(), rowWeight);
    } else {
        BuildAntialiasTaps(axis, none, mode, indexStride, false, columnIndices.data(), rowIndex, columnWeights.data(),
                           rowWeight);
    }
    std::vector<std::pair<int, Real>> slots;
    for (std::size_t i = 0; i < columnIndices.size(); ++i) {
        slots.push_back({columnIndices[i], columnWeights[i]});
    }
    return slots;
}

} // namespace

// The Windows runtime's own sine is off by far more near multiples of pi, which is why the
// library has a sine of its own: the check runs against glibc's, which is accurate; the digest
// suite shows that the Windows build computes the same bits.
#ifndef _WIN32
TEST(ResizeSine, AgreesWithTheRuntimeWithinOneUnitInTheLastPlace)
{
    std::mt19937_64 random(112);
    // Both zeros, a tiny number, and pi, 2 pi and 3 pi as doubles, where the sine nearly vanishes
    // and an error in the argument's reduction shows most.
    std::vector<double> arguments = {0.0, -0.0, 1e-300, 0.5, 3.141592653589793, 6.283185307179586, 9.42477796076938};
    for (int i = 0; i < 200000; ++i) {
        arguments.push_back(std::uniform_real_distribution<double>(-40, 40)(random));
    }
    // The arguments of the Lanczos weights: pi d and (d / 3) pi for distances d below 3.
    for (int k = 0; k < 30000; ++k) {
        // The distances run from 0 to 2.9999. The two products keep their own order of operations,
        // because another grouping could round to a different double.
        const double d = k / 10000.0;
        arguments.push_back(3.141592653589793 * d);
        arguments.push_back((d / 3) * 3.141592653589793);
    }
    for (const double x : arguments) {
        const double expected = std::sin(x);
        // The allowed error is the gap between the expected magnitude and the next larger double,
        // so it shrinks with the result. Near pi the sine is about 1.2e-16 and the gap about
        // 2.5e-32, so an absolute bound would prove little there.
        const double ulp = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
        ASSERT_LE(std::fabs(Sine(x) - expected), ulp) << x;
    }
    // Neither infinity nor NaN has a sine, and the result must be NaN rather than some finite
    // number.
    EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::quiet_NaN())));
}
#endif

TEST(ResizeAntialiasTaps, WorkedExamples)
{
    // A factor of exactly 1 keeps the plain kernel, as enlarging does; Lanczos to a third spans 9
    // source pixels each way.
    EXPECT_EQ(3, TapsOf(kResizeLinear, 1.0));
    // In these examples the count is twice the support plus one: 2 * 2 + 1 = 5 for the cubic, 2 *
    // 3 + 1 = 7 for Lanczos, and 2 * 9 + 1 = 19 for Lanczos to a third.
    EXPECT_EQ(5, TapsOf(kResizeCatmullRom, 1.0));
    EXPECT_EQ(7, TapsOf(kResizeLanczos, 1.0));
    EXPECT_EQ(19, TapsOf(kResizeLanczos, 3));

    using Slots = std::vector<std::pair<int, float>>;
    // Linear at factor 1: column 0 starts at -1 (weight 0 on index 0), columns between halve
    // their two taps, the last takes the edge sample twice.
    EXPECT_EQ((Slots{{0, 0.0f}, {0, 0.5f}, {1, 0.5f}}), LibraryEntries<float>(kResizeLinear, 1, 0, 0, 1, 8, 3, 1));
    // The centre of column x is (x + 0.5) * inverse + offset, here 4.5, halfway between samples 4
    // and 5. Two taps cover the support, and the slot left over is filled with index 0 and weight
    // 0.
    EXPECT_EQ((Slots{{4, 0.5f}, {5, 0.5f}, {0, 0.0f}}), LibraryEntries<float>(kResizeLinear, 1, 0, 4, 1, 8, 3, 1));
    // The centre is 7.5, so the second tap would be sample 8 of a row that ends at 7. Its index is
    // clamped, its weight kept, and the weights still add up to 1.
    EXPECT_EQ((Slots{{7, 0.5f}, {7, 0.5f}, {0, 0.0f}}), LibraryEntries<float>(kResizeLinear, 1, 0, 7, 1, 8, 3, 1));
    // Enlarging with a centre on a sample: 0, 1, 0 around it.
    EXPECT_EQ((Slots{{0, 0.0f}, {1, 1.0f}, {2, 0.0f}}), LibraryEntries<float>(kResizeLinear, 0.5, 0.25, 1, 1, 8, 3, 1));
    // Halving: 0, 1/4, 1/2, 1/4, 0 on source columns 2x - 1 .. 2x + 3, times the pixel stride.
    EXPECT_EQ((Slots{{0, 0.0f}, {0, 0.25f}, {4, 0.5f}, {8, 0.25f}, {12, 0.0f}}),
              LibraryEntries<float>(kResizeLinear, 2, 0, 0, 1, 8, 5, 4));
    // The centre is 3.5 * 2 = 7, so the taps are samples 5 to 9, times the stride of 4. They lie
    // inside the 16 samples and none is clamped.
    EXPECT_EQ((Slots{{20, 0.0f}, {24, 0.25f}, {28, 0.5f}, {32, 0.25f}, {36, 0.0f}}),
              LibraryEntries<float>(kResizeLinear, 2, 0, 3, 1, 16, 5, 4));
    // Lanczos with a centre on sample 5: weight 1 there, below 1e-16 one and two away, 0 three
    // away.
    const std::vector<std::pair<int, double>> lanczos =
        LibraryEntries<double>(kResizeLanczos, 0.5, 0.25, 9, 1, 12, 7, 1);
    // The centre is 9.5 * 0.5 + 0.25 = 5, so the seven taps are samples 2 to 8 and slot 3 is the
    // centre.
    ASSERT_EQ(7u, lanczos.size());
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(2 + t, lanczos[t].first);
        const double w = lanczos[t].second;
        if (t == 3) {
            EXPECT_EQ(1.0, w);
        } else if (t == 0 || t == 6) {
            // Samples 2 and 8 lie exactly at the support of 3, where the weight is a true zero and
            // not a rounding remainder.
            EXPECT_EQ(0.0, w);
        } else {
            // The sine of pi and 2 pi is zero in theory, but those multiples are rounded as
            // doubles, which leaves a tiny weight.
            EXPECT_LT(std::fabs(w), 1e-16) << t;
        }
    }
}

// Every mode, both precisions, random axes: the library's tables equal the reference's slot for
// slot, bit for bit, with the library's sine.
TEST(ResizeAntialiasTaps, MatchTheReference)
{
    std::mt19937 random(6112);
    for (int trial = 0; trial < 400; ++trial) {
        const ResizeInterpolation mode = kAntialiasModes[trial % 6];
        // The exponential spreads factors evenly around 1, from about 0.08 to about 12, so
        // enlarging and reducing are drawn equally often.
        const double inverse = std::exp(std::uniform_real_distribution<double>(-2.5, 2.5)(random));
        // Centres at or after the source's start, as the geometry check leaves them.
        const double offset = std::uniform_real_distribution<double>(0, 3)(random);
        // The source may be a single sample, while the columns run as far as 38. Many centres thus
        // lie past the source, which exercises the clamping of indices.
        const int size = 1 + int(random() % 40);
        const int first = int(random() % 20);
        const int count = 1 + int(random() % 20);
        const int stride = 1 + int(random() % 4);
        const int taps = Reference::AntialiasFilterOf(mode, inverse).taps;
        const auto single = LibraryEntries<float>(mode, inverse, offset, first, count, size, taps, stride);
        const auto wide = LibraryEntries<double>(mode, inverse, offset, first, count, size, taps, stride);
        for (int i = 0; i < count; ++i) {
            auto expectedSingle =
                Reference::AntialiasEntry<float>(mode, first + i, inverse, offset, size, &LibrarySine);
            auto expectedWide = Reference::AntialiasEntry<double>(mode, first + i, inverse, offset, size, &LibrarySine);
            for (int t = 0; t < taps; ++t) {
                // The reference returns plain sample indices, while the library's are already
                // multiplied by the stride.
                expectedSingle[t].first *= stride;
                expectedWide[t].first *= stride;
                ASSERT_EQ(expectedSingle[t], single[std::size_t(i) * taps + t])
                    << "mode " << mode << " column " << first + i << " slot " << t;
                ASSERT_EQ(expectedWide[t], wide[std::size_t(i) * taps + t])
                    << "mode " << mode << " column " << first + i << " slot " << t;
            }
        }
    }
}

// With the runtime's sine the Lanczos weights change only in their last places.
TEST(ResizeAntialiasTaps, LanczosWeightsHardlyDependOnTheSine)
{
    // One factor that enlarges, one that keeps the size and one that reduces.
    for (const double inverse : {0.37, 1.0, 2.9}) {
        for (int x = 0; x < 30; ++x) {
            const auto library = Reference::AntialiasEntry<double>(16, x, inverse, 0.1, 40, &LibrarySine);
            const auto runtime = Reference::AntialiasEntry<double>(16, x, inverse, 0.1, 40, &RuntimeSine);
            for (std::size_t t = 0; t < library.size(); ++t) {
                EXPECT_NEAR(runtime[t].second, library[t].second, 4e-16) << x << " " << t;
            }
        }
    }
}

namespace {

// Runs a flush function over a single value. Both types are deduced from the function pointer, and
// the value must have exactly the accumulator's type. The flush must also set the accumulator back
// to 0, ready for the next row to be summed, and that is checked here for each value passed
// through.
template <class Element, class Accumulator>
Element FlushOne(void (*flush)(Accumulator*, Element*, std::int32_t), Accumulator value)
{
    Accumulator accumulator[1] = {value};
    Element out[1] = {};
    flush(accumulator, out, 1);
    EXPECT_EQ(Accumulator(0), accumulator[0]);
    return out[0];
}

} // namespace

TEST(ResizeAntialiasFlush, RoundsSaturatesAndClears)
{
    // One accumulated value with the result expected in each of the three integer types.
    struct Case {
        float value;
        int u8;
        int u16;
        int s16;
    };
    // Negative values tell the types apart: -2.5 becomes -3 as a signed number and 0 in both
    // unsigned types. At the upper end 40000 fits 16 unsigned bits but saturates to 255 and 32767
    // in the other two. The pair 0.4999998 and 0.4999999 marks where rounding up begins, which is
    // slightly below one half.
    const Case cases[] = {
        {127.5f, 128, 128, 128},
        {127.4999f, 127, 127, 127},
        {254.4999f, 254, 254, 254},
        {0.4999998f, 0, 0, 0},
        {0.4999999f, 1, 1, 1},
        {-0.7f, 0, 0, -1},
        {300.2f, 255, 300, 300},
        {2.5f, 3, 3, 3},
        {-2.5f, 0, 0, -3},
        {-0.4f, 0, 0, 0},
        {-2.4999999f, 0, 0, -3},
        {0.0f, 0, 0, 0},
        {40000.0f, 255, 40000, 32767},
        {-40000.0f, 0, 0, -32768},
        {65535.2f, 255, 65535, 32767},
        {70000.0f, 255, 65535, 32767},
        {-1.0f, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.u8, FlushOne(FlushAntialiasRowU8Ch1, c.value)) << c.value;
        EXPECT_EQ(c.u16, FlushOne(FlushAntialiasRowU16Ch1, c.value)) << c.value;
        EXPECT_EQ(c.s16, FlushOne(FlushAntialiasRowS16Ch1, c.value)) << c.value;
    }
    // Floats and doubles pass bit for bit, overshoot, negative zero and NaN included.
    for (const float f : {-0.0f, 1e30f, -3.75f, std::numeric_limits<float>::quiet_NaN()}) {
        const float out = FlushOne(FlushAntialiasRowF32Ch1, f);
        // Compared as bytes, because NaN is unequal to itself and -0.0 equals 0.0, so an ordinary
        // comparison would fail on the first and miss a change of the second.
        EXPECT_EQ(0, std::memcmp(&f, &out, sizeof(f)));
        const double d = f;
        const double wide = FlushOne(FlushAntialiasRowF64Ch1, d);
        EXPECT_EQ(0, std::memcmp(&d, &wide, sizeof(d)));
    }
    // Three channels of four: element 3 of the row and of the accumulator stay; a count of 0
    // does nothing.
    float accumulator[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Nines instead of zeros, so that an element left alone can be told from one that was written
    // as 0.
    std::uint8_t row[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    FlushAntialiasRowU8Ch3(accumulator, row, 0, 4);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}), std::vector<float>(accumulator, accumulator + 8));
    FlushAntialiasRowU8Ch3(accumulator, row, 2, 4);
    // Two pixels of four elements: channels 0 to 2 are written, while elements 3 and 7 keep their
    // 9.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 9, 5, 6, 7, 9}), std::vector<int>(row, row + 8));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 4, 0, 0, 0, 8}), std::vector<float>(accumulator, accumulator + 8));
    double wide[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double wideRow[8] = {};
    // Four channels fill the pixel, so this flush takes no stride, and its count of 2 pixels
    // covers eight doubles.
    FlushAntialiasRowF64Ch4(wide, wideRow, 2);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}), std::vector<double>(wideRow, wideRow + 8));
    EXPECT_EQ(std::vector<double>(8, 0.0), std::vector<double>(wide, wide + 8));
}

TEST(ResizeAntialiasBufferSize, SizesTheSixAreas)
{
    // 640 x 480 to 320 x 240 with linear interpolation: 5 taps each way, an intermediate image of
    // 480 rows of 320 x 4 floats.
    std::int32_t size = 0;
    ASSERT_EQ(kStatusOk, GetResizeAntialiasedBufferSize(480, 320, 240, 0.5, 0.5, kResizeLinear, &size));
    // Two index tables and two weight tables, one accumulator row and the intermediate image. The
    // tables come to 22400 bytes, the row to 5120 and the image to 2457600, 2485120 together. The
    // image grows with the source height, which is why the query asks for it.
    const std::int32_t areas = 4 * 5 * 320 + 4 * 5 * 240 + 4 * 5 * 320 + 4 * 5 * 240 + 4 * 320 * 4 + 4 * 480 * 320 * 4;
    EXPECT_EQ(areas + 96, size);
    // The plain query reports far less, which would not do for this path.
    std::int32_t plain = 0;
    ASSERT_EQ(kStatusOk, GetResizeBufferSize(320, 240, 4, kResizeLinear, &plain));
    // A caller that used the plain query's size would have less than a tenth of the buffer this
    // path needs.
    EXPECT_LT(plain * 10, size);
    // The flag may come with the mode.
    std::int32_t flagged = 0;
    EXPECT_EQ(kStatusOk,
              GetResizeAntialiasedBufferSize(480, 320, 240, 0.5, 0.5, kResizeLinear | kResizeAntialias, &flagged));
    // The antialias flag does not count as an unknown flag and leaves the size as it is.
    EXPECT_EQ(size, flagged);

    struct Refusal {
        const char* name;
        std::int32_t sourceHeight, width, height;
        double xFactor, yFactor;
        ResizeInterpolation mode;
        bool nullSize;
        PrimitiveStatus status;
    };
    // The first case has zero sizes as well, so it shows that the pointer is checked before them;
    // the others have one thing wrong. In the case past 32 bits the intermediate image alone takes
    // 2^20 * 4096 * 4 * 4 = 2^36 bytes. A factor of 1e-300 asks for a tap count far beyond any
    // 32-bit size.
    const Refusal refusals[] = {
        {"null size", 0, 0, 0, 1, 1, kResizeLinear, true, kStatusNullPointer},
        {"source height", 0, 10, 10, 1, 1, kResizeLinear, false, kStatusBadSize},
        {"width", 10, 0, 10, 1, 1, kResizeLinear, false, kStatusBadSize},
        {"factor", 10, 10, 10, 1, 0, kResizeLinear, false, kStatusBadFactor},
        {"factor not a number", 10, 10, 10, std::nan(""), 1, kResizeLinear, false, kStatusBadFactor},
        {"nearest neighbour", 10, 10, 10, 1, 1, kResizeNearest, false, kStatusBadInterpolation},
        {"super-sampling", 10, 10, 10, 0.5, 0.5, kResizeSuperSample, false, kStatusBadInterpolation},
        {"other flag", 10, 10, 10, 1, 1, kResizeLinear | kResizeSmoothEdges, false, kStatusBadInterpolation},
        {"past 32 bits", 1 << 20, 4096, 10, 1, 1, kResizeLanczos, false, kStatusBadSize},
        {"taps past 32 bits", 10, 10, 10, 1e-300, 1, kResizeLinear, false, kStatusBadSize},
    };
    for (const Refusal& r : refusals) {
        // A refused query must not write its result, so the -1 has to survive.
        std::int32_t out = -1;
        EXPECT_EQ(r.status, GetResizeAntialiasedBufferSize(r.sourceHeight, r.width, r.height, r.xFactor, r.yFactor,
                                                           r.mode, r.nullSize ? nullptr : &out))
            << r.name;
        EXPECT_EQ(-1, out) << r.name;
    }
}

namespace {

// A pixel layout of the antialiased path, with the name the failures show.
struct Layout {
    const char* name;
    // 0 for planar layouts, whose samples lie side by side within a plane; TestImage then uses a
    // stride of 1.
    int pixelStride;
    int channels;
    bool planar;
};

// The order matters: ThreeOfFourAreTheFirstThreeOfFour picks the layouts with three and with four
// channels of four by the indices 2 and 3.
constexpr Layout kLayouts[] = {
    {"1 channel", 1, 1, false}, {"3 of 3", 3, 3, false},  {"3 of 4", 4, 3, false},
    {"4 of 4", 4, 4, false},    {"3 planes", 0, 3, true}, {"4 planes", 0, 4, true},
};

template <class Element>
Element RandomElement(std::mt19937& random)
{
    if constexpr (std::is_floating_point_v<Element>) {
        // Floats stay finite and moderate, since random bits would include infinities and NaNs.
        // Integers take the low bits of the draw and so cover their full range.
        return static_cast<Element>(std::uniform_real_distribution<double>(-500, 500)(random));
    } else {
        return static_cast<Element>(random());
    }
}

// The planes (one for interleaved data) of an image with rows step bytes apart, stored
// top-down or bottom-up.
template <class Element>
struct TestImage {
    int width;
    int height;
    int stride; // elements per pixel within a plane
    int step;   // bytes, negative when bottom-up
    // The planes own the data. The origins point into them at the first pixel of the top row, so
    // they are good only for this object and until a plane reallocates.
    std::vector<std::vector<Element>> planes;
    std::vector<Element*> origins;

    TestImage(int w, int h, const Layout& layout, bool bottomUp, std::mt19937& random)
        : width(w)
        , height(h)
        , stride(layout.planar ? 1 : layout.pixelStride)
    {
        // Three spare elements end each row. They are filled at random like the pixels, and
        // comparing whole planes shows when a resize writes to them.
        const int rowElements = width * stride + 3;
        // The step is negative for bottom-up data: the next row of the picture is then the
        // previous one in memory.
        step = rowElements * int(sizeof(Element)) * (bottomUp ? -1 : 1);
        planes.resize(layout.planar ? (layout.channels == 4 ? 4 : 3) : 1);
        for (auto& plane : planes) {
            plane.resize(std::size_t(rowElements) * height);
            for (Element& e : plane) {
                e = RandomElement<Element>(random);
            }
        }
        // Must come after the planes have their final size, since resizing a vector can move its
        // storage.
        Locate();
    }

    // A default copy would take over the other image's origins, and writes to the copy would land
    // in the original. The copy finds its own instead.
    TestImage(const TestImage& other)
        : width(other.width)
        , height(other.height)
        , stride(other.stride)
        , step(other.step)
        , planes(other.planes)
    {
        Locate();
    }

    // Assignment would need the same care with the origins. Images are copied by construction,
    // which also serves returning one from a function by value.
    TestImage& operator=(const TestImage&) = delete;

    // Steps in bytes, because the row distance is given in bytes and may be negative. The offsets
    // are signed and pointer-sized before they are multiplied, so a negative step is not turned
    // into a huge unsigned number. In a planar image c is 0.
    Element& At(int plane, int x, int y, int c)
    {
        return *reinterpret_cast<Element*>(reinterpret_cast<std::uint8_t*>(origins[plane]) + std::ptrdiff_t(y) * step +
                                           (std::ptrdiff_t(x) * stride + c) * std::ptrdiff_t(sizeof(Element)));
    }

    // What the resize takes: the first pixel, or the array of plane pointers.
    void* Argument(bool planar)
    {
        // The plane array belongs to the image, so the image must outlive the call that gets this
        // pointer.
        return planar ? static_cast<void*>(origins.data()) : static_cast<void*>(origins[0]);
    }

private:
    void Locate()
    {
        origins.clear();
        const std::size_t rowElements = std::size_t(step < 0 ? -step : step) / sizeof(Element);
        for (auto& plane : planes) {
            // A bottom-up picture begins with the last row in memory. With 20 elements per row and
            // 13 rows, its top row starts at element 240.
            origins.push_back(step < 0 ? plane.data() + plane.size() - rowElements : plane.data());
        }
    }
};

// Any type other than the four compared here ends up as F64, so a new element type needs its own
// line.
template <class Element>
constexpr ResizeElementType kTypeOf = std::is_same_v<Element, std::uint8_t>    ? ResizeElementType::U8
                                      : std::is_same_v<Element, std::uint16_t> ? ResizeElementType::U16
                                      : std::is_same_v<Element, std::int16_t>  ? ResizeElementType::S16
                                      : std::is_same_v<Element, float>         ? ResizeElementType::F32
                                                                               : ResizeElementType::F64;

// One antialiased resize of a random geometry: the destination equals the reference inside the
// rectangle and its old content everywhere else (the fourth element of three-channel pixels
// included), with a work buffer of exactly the reported size, workOffset bytes past a 16-byte
// boundary and ending at a guard page. 8-bit three-of-four data goes through the entry point.
template <class Element>
void ExpectAntialiasedResize(const Layout& layout, ResizeInterpolation mode, std::size_t workOffset,
                             std::mt19937& random)
{
    using Real = std::conditional_t<std::is_same_v<Element, double>, double, float>;
    // Both ends are included, so uniform(0, 1) is a coin toss.
    const auto uniform = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    const bool bottomUp = uniform(0, 1) == 1;
    TestImage<Element> source(uniform(1, 24), uniform(1, 24), layout, bottomUp, random);
    TestImage<Element> destination(uniform(1, 24), uniform(1, 24), layout, false, random);
    // The factors run from about 0.1 to about 4.5, and the two axes are drawn separately, so one
    // may shrink while the other grows.
    const double xFactor = std::exp(std::uniform_real_distribution<double>(-2.3, 1.5)(random));
    const double yFactor = std::exp(std::uniform_real_distribution<double>(-2.3, 1.5)(random));
    const double xShift = std::uniform_real_distribution<double>(-3, 3)(random);
    const double yShift = std::uniform_real_distribution<double>(-3, 3)(random);
    const ImageSize sourceSize{source.width, source.height};
    // The region starts inside the source but may run past its right or lower edge, which the
    // geometry validation has to cope with.
    const ImageRegion sourceRegion{uniform(0, source.width - 1), uniform(0, source.height - 1), uniform(1, 24),
                                   uniform(1, 24)};
    // The region starts up to 3 pixels in and is 3 smaller than the destination, so it fits
    // inside. Destinations 3 or fewer pixels wide or high leave nothing, and the trial ends.
    const ImageRegion destinationRegion{uniform(0, 3), uniform(0, 3), destination.width - 3, destination.height - 3};
    if (destinationRegion.width <= 0 || destinationRegion.height <= 0) {
        return;
    }
    const ResizePixelLayout pixels{kTypeOf<Element>, layout.pixelStride, layout.channels, layout.planar};
    std::int32_t workSize = 0;
    // The buffer query takes the inverse factors, source pixels per destination pixel, while the
    // validation below takes the factors themselves.
    ASSERT_EQ(kStatusOk, ResizeAntialiasedBufferSize(source.height, destinationRegion.width, destinationRegion.height,
                                                     1 / xFactor, 1 / yFactor, mode, pixels, &workSize));
    // The buffer has exactly the reported size and ends at the guard page, so a resize that runs
    // beyond the reported bytes faults at once.
    GuardPageBuffer workMemory{std::size_t(workSize)};
    std::uint8_t* work = workMemory.Place(std::size_t(workSize), workOffset);
    ResizeGeometry geometry{};
    const PrimitiveStatus checked =
        ValidateResizeGeometry(source.origins[0], sourceSize, sourceRegion, destination.origins[0], destinationRegion,
                               xFactor, yFactor, xShift, yShift, mode | kResizeAntialias, work, &geometry);
    // Some random geometries are turned down, and there is then nothing to compare. The work
    // buffer is already placed because the validation takes its address too.
    if (checked != kStatusOk) {
        return;
    }
    // Starts as a copy of the destination, so what the reference does not fill in below is
    // expected to keep its random old content.
    TestImage<Element> expected = destination;
    // The reference follows the interpolation that the validated geometry carries, not the mode
    // passed in.
    const int effective = geometry.interpolation;
    const int channels = layout.planar ? 1 : layout.channels;
    for (int y = 0; y < geometry.height; ++y) {
        // The position is the absolute destination row, and the clamping limit is the height of
        // the whole source, so taps may reach samples outside the source region.
        const auto rows = Reference::AntialiasEntry<Real>(effective, geometry.firstRow + y, geometry.inverseYFactor,
                                                          geometry.yOffset, source.height, &LibrarySine);
        for (int x = 0; x < geometry.width; ++x) {
            const auto columns =
                Reference::AntialiasEntry<Real>(effective, geometry.firstColumn + x, geometry.inverseXFactor,
                                                geometry.xOffset, source.width, &LibrarySine);
            for (std::size_t p = 0; p < source.planes.size(); ++p) {
                for (int c = 0; c < channels; ++c) {
                    // Gives the reference one channel of one plane as a function of position,
                    // which hides the layout and the storage order from it.
                    const auto sample = [&](int sx, int sy) { return source.At(int(p), sx, sy, c); };
                    expected.At(int(p), geometry.firstColumn + x, geometry.firstRow + y, c) =
                        Reference::AntialiasValue<Element>(sample, columns, rows);
                }
            }
        }
    }
    PrimitiveStatus status = kStatusOk;
    // An ordinary if, so both branches are compiled for each element type, hence the casts. The
    // entry point takes regions and factors instead of the geometry validated above.
    if (std::is_same_v<Element, std::uint8_t> && layout.pixelStride == 4 && layout.channels == 3) {
        status = ResizeU8Ch3Of4(reinterpret_cast<const std::uint8_t*>(source.origins[0]), sourceSize, source.step,
                                sourceRegion, reinterpret_cast<std::uint8_t*>(destination.origins[0]), destination.step,
                                destinationRegion, xFactor, yFactor, xShift, yShift, mode | kResizeAntialias, work);
    } else {
        status = ResizeAntialiased(source.Argument(layout.planar), sourceSize, source.step,
                                   destination.Argument(layout.planar), destination.step, geometry, work, pixels);
    }
    ASSERT_EQ(kStatusOk, status);
    for (std::size_t p = 0; p < source.planes.size(); ++p) {
        // Compares whole planes as bytes: padding, pixels outside the rectangle and the unused
        // fourth element count too, and floats must agree in their bits.
        ASSERT_EQ(0, std::memcmp(expected.planes[p].data(), destination.planes[p].data(),
                                 expected.planes[p].size() * sizeof(Element)))
            << layout.name << " mode " << mode << ", " << source.width << "x" << source.height << " into "
            << geometry.width << "x" << geometry.height << " at " << geometry.firstColumn << "," << geometry.firstRow
            << (bottomUp ? " bottom-up" : "") << ", plane " << p;
    }
}

template <class Element>
void ExpectEveryLayoutAndMode(std::mt19937& random, int trials)
{
    for (const Layout& layout : kLayouts) {
        for (const ResizeInterpolation mode : kAntialiasModes) {
            for (int trial = 0; trial < trials; ++trial) {
                // With 16 trials the work buffer takes each offset from 0 to 15 past the boundary
                // once.
                ExpectAntialiasedResize<Element>(layout, mode, trial % 16, random);
                // A failed ASSERT leaves just the function it stands in, so without this check the
                // loops would go on and report the same defect over and over.
                if (testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

} // namespace

TEST(ResizeAntialiased, MatchesTheReferenceForEveryTypeLayoutAndMode)
{
    // The five runs share one generator. Adding a run or changing a trial count alters the data of
    // the runs after it.
    std::mt19937 random(6111);
    ExpectEveryLayoutAndMode<std::uint8_t>(random, 16);
    ExpectEveryLayoutAndMode<std::uint16_t>(random, 16);
    ExpectEveryLayoutAndMode<std::int16_t>(random, 16);
    ExpectEveryLayoutAndMode<float>(random, 16);
    ExpectEveryLayoutAndMode<double>(random, 16);
}

namespace {

// Runs the antialiased path over the destination region into `into`, from source; the status.
template <class Element>
PrimitiveStatus Antialias(TestImage<Element>& source, TestImage<Element>& into, const Layout& layout,
                          ImageRegion destinationRegion, double xFactor, double yFactor, double xShift, double yShift,
                          ResizeInterpolation mode)
{
    // Goes through the steps in the order they depend on each other: the size for the buffer, the
    // buffer's address for the validation, the geometry for the resize. The first failure is
    // handed back, which lets a caller accept kStatusNothingToWrite.
    const ResizePixelLayout pixels{kTypeOf<Element>, layout.pixelStride, layout.channels, layout.planar};
    std::int32_t workSize = 0;
    const PrimitiveStatus sized =
        ResizeAntialiasedBufferSize(source.height, destinationRegion.width, destinationRegion.height, 1 / xFactor,
                                    1 / yFactor, mode, pixels, &workSize);
    if (sized != kStatusOk) {
        return sized;
    }
    std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
    ResizeGeometry geometry{};
    // The whole source is the source region; callers vary the destination region.
    const PrimitiveStatus checked = ValidateResizeGeometry(
        source.origins[0], {source.width, source.height}, {0, 0, source.width, source.height}, into.origins[0],
        destinationRegion, xFactor, yFactor, xShift, yShift, mode | kResizeAntialias, work.data(), &geometry);
    if (checked != kStatusOk) {
        return checked;
    }
    return ResizeAntialiased(source.Argument(layout.planar), {source.width, source.height}, source.step,
                             into.Argument(layout.planar), into.step, geometry, work.data(), pixels);
}

// Calls check with a value of every element type of the antialiased path.
template <class Check>
void ForEachElementType(Check check)
{
    // The value itself is never used by the callers below; they take its type with decltype. An
    // ASSERT that fails in the callback ends that type's run, and the next type still gets its
    // turn.
    check(std::uint8_t{});
    check(std::uint16_t{});
    check(std::int16_t{});
    check(float{});
    check(double{});
}

struct Scaling {
    double xFactor, yFactor, xShift, yShift;
};

// The first reduces both axes, the second enlarges x and keeps y at 1, and the third reduces x
// while it enlarges y.
constexpr Scaling kScalings[] = {{0.3, 0.45, 0.2, -0.7}, {2.5, 1.0, -1.25, 0.5}, {0.7, 3.1, 0, 0}};

} // namespace

// Every record's weights add up to 1, so a constant source gives its value back: exactly for
// integers, within rounding for floats.
TEST(ResizeAntialiased, ConstantSourcesStayConstant)
{
    std::mt19937 random(61130);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        // Unsigned types use a value near their top, 252 for 8 bits, where overshoot would show or
        // saturate. The signed and floating types use -1234.75, which becomes -1234 in 16 bits.
        const Element level =
            std::is_unsigned_v<Element> ? Element(std::numeric_limits<Element>::max() - 3) : Element(-1234.75);
        for (const Layout& layout : kLayouts) {
            for (const ResizeInterpolation mode : kAntialiasModes) {
                for (const Scaling& s : kScalings) {
                    TestImage<Element> source(19, 14, layout, false, random);
                    for (auto& plane : source.planes) {
                        // Fills the padding as well, since the whole plane is set.
                        std::fill(plane.begin(), plane.end(), level);
                    }
                    TestImage<Element> destination(24, 24, layout, false, random);
                    const TestImage<Element> before = destination;
                    ASSERT_EQ(kStatusOk, Antialias(source, destination, layout, {0, 0, 24, 24}, s.xFactor, s.yFactor,
                                                   s.xShift, s.yShift, mode));
                    for (std::size_t p = 0; p < destination.planes.size(); ++p) {
                        for (std::size_t i = 0; i < destination.planes[p].size(); ++i) {
                            const Element v = destination.planes[p][i];
                            // Padding, the fourth element of three-channel pixels and destination
                            // pixels that the scaled source does not reach keep their old value,
                            // so unchanged elements are passed over.
                            if (v == before.planes[p][i]) {
                                continue;
                            }
                            // The spacing of floats near 1234 is about 1.2e-4, so 2e-4 lets a
                            // float be one step off and no more. Integers get no tolerance, since
                            // rounding must bring them back exactly.
                            ASSERT_NEAR(double(level), double(v), std::is_integral_v<Element> ? 0.0 : 2e-4)
                                << layout.name << " mode " << mode << " element " << i;
                        }
                    }
                }
            }
        }
    });
}

// The same pixels stored bottom-up give the same result; so do the four quarters of the
// destination region resized one by one, and a planar image resized plane by plane as images
// of one channel. Bit for bit: every value depends only on absolute positions.
TEST(ResizeAntialiased, LayoutsAndTilesDoNotChangeTheResult)
{
    std::mt19937 random(61131);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        for (const Layout& layout : kLayouts) {
            for (const ResizeInterpolation mode : kAntialiasModes) {
                // One of the three scalings at random, which keeps the number of resizes down
                // across the types, layouts and modes.
                const Scaling& s = kScalings[random() % 3];
                TestImage<Element> source(17, 13, layout, false, random);
                TestImage<Element> upsideDown(17, 13, layout, true, random);
                for (std::size_t p = 0; p < source.planes.size(); ++p) {
                    for (int y = 0; y < 13; ++y) {
                        for (int x = 0; x < 17; ++x) {
                            // Copies the full stride, so the fourth element of three-channel
                            // pixels matches as well.
                            for (int c = 0; c < upsideDown.stride; ++c) {
                                upsideDown.At(int(p), x, y, c) = source.At(int(p), x, y, c);
                            }
                        }
                    }
                }
                TestImage<Element> whole(26, 22, layout, false, random);
                // The copies carry the same random content as the first image, so the planes can
                // be compared whole, unwritten elements included.
                TestImage<Element> fromBottomUp = whole;
                TestImage<Element> tiled = whole;
                ASSERT_EQ(kStatusOk, Antialias(source, whole, layout, {1, 2, 24, 19}, s.xFactor, s.yFactor, s.xShift,
                                               s.yShift, mode));
                ASSERT_EQ(kStatusOk, Antialias(upsideDown, fromBottomUp, layout, {1, 2, 24, 19}, s.xFactor, s.yFactor,
                                               s.xShift, s.yShift, mode));
                // The tiles meet at column 11 and row 9 and cover the region exactly: widths 10
                // and 14 make 24, heights 7 and 12 make 19.
                for (const ImageRegion tile : {ImageRegion{1, 2, 10, 7}, ImageRegion{11, 2, 14, 7},
                                               ImageRegion{1, 9, 10, 12}, ImageRegion{11, 9, 14, 12}}) {
                    const PrimitiveStatus status =
                        Antialias(source, tiled, layout, tile, s.xFactor, s.yFactor, s.xShift, s.yShift, mode);
                    // A tile may lie wholly beyond the scaled source. At a factor of 0.3, 17
                    // columns shrink to about 5, so the tiles that start at column 11 get nothing.
                    ASSERT_TRUE(status == kStatusOk || status == kStatusNothingToWrite) << status;
                }
                EXPECT_TRUE(whole.planes == fromBottomUp.planes) << layout.name << " mode " << mode << " bottom-up";
                EXPECT_TRUE(whole.planes == tiled.planes) << layout.name << " mode " << mode << " tiles";
                if (!layout.planar) {
                    continue;
                }
                // Rows of a plane and of a one-channel image lie the same distance apart.
                const Layout one{"1 channel", 1, 1, false};
                // Takes its image by value and hands back a cleared copy. Two images made
                // separately have different random content, so they are cleared before the resize
                // to make unwritten elements agree.
                const auto zeroed = [](TestImage<Element> image) {
                    for (auto& plane : image.planes) {
                        std::fill(plane.begin(), plane.end(), Element(0));
                    }
                    return image;
                };
                TestImage<Element> planarOut = zeroed(TestImage<Element>(26, 22, layout, false, random));
                ASSERT_EQ(kStatusOk, Antialias(source, planarOut, layout, {1, 2, 24, 19}, s.xFactor, s.yFactor,
                                               s.xShift, s.yShift, mode));
                for (std::size_t p = 0; p < source.planes.size(); ++p) {
                    TestImage<Element> plane(17, 13, one, false, random);
                    // The origin of this image was found when it was built. Both planes have the
                    // same size, so the assignment reuses the storage and that pointer still
                    // holds.
                    plane.planes[0] = source.planes[p];
                    TestImage<Element> alone = zeroed(TestImage<Element>(26, 22, one, false, random));
                    ASSERT_EQ(kStatusOk, Antialias(plane, alone, one, {1, 2, 24, 19}, s.xFactor, s.yFactor, s.xShift,
                                                   s.yShift, mode));
                    EXPECT_TRUE(alone.planes[0] == planarOut.planes[p])
                        << layout.name << " mode " << mode << " plane " << p;
                }
            }
        }
    });
}

// Three channels of 4-element pixels are channels 0 to 2 of the four-channel resize, and keep
// their fourth element.
TEST(ResizeAntialiased, ThreeOfFourAreTheFirstThreeOfFour)
{
    std::mt19937 random(61132);
    ForEachElementType([&](auto element) {
        using Element = decltype(element);
        // Both layouts have a stride of 4, so the same source and destination shapes serve either
        // call.
        const Layout threeOfFour = kLayouts[2];
        const Layout four = kLayouts[3];
        for (const ResizeInterpolation mode : kAntialiasModes) {
            for (const Scaling& s : kScalings) {
                TestImage<Element> source(15, 11, four, false, random);
                TestImage<Element> three(20, 20, threeOfFour, false, random);
                // All the images start from the same content, so pixels that neither resize writes
                // agree from the outset.
                TestImage<Element> all = three;
                TestImage<Element> before = three;
                ASSERT_EQ(kStatusOk, Antialias(source, three, threeOfFour, {0, 0, 20, 20}, s.xFactor, s.yFactor,
                                               s.xShift, s.yShift, mode));
                ASSERT_EQ(kStatusOk,
                          Antialias(source, all, four, {0, 0, 20, 20}, s.xFactor, s.yFactor, s.xShift, s.yShift, mode));
                TestImage<Element> expected = before;
                for (int y = 0; y < 20; ++y) {
                    for (int x = 0; x < 20; ++x) {
                        for (int c = 0; c < 3; ++c) {
                            // Copies channels 0 to 2 for the whole picture and leaves the fourth
                            // element as it was before, which is what the three-channel resize
                            // must produce.
                            expected.At(0, x, y, c) = all.At(0, x, y, c);
                        }
                    }
                }
                ASSERT_EQ(0, std::memcmp(expected.planes[0].data(), three.planes[0].data(),
                                         expected.planes[0].size() * sizeof(Element)))
                    << "mode " << mode;
            }
        }
    });
}

TEST(ResizeAntialiased, RefusalsWriteNothing)
{
    std::vector<std::uint8_t> source(4 * 16 * 16, 9);
    std::vector<std::uint8_t> destination(4 * 8 * 8, 0x3C);
    std::vector<std::uint8_t> work(1 << 16, 0xC3);
    ResizeGeometry geometry{};
    // A valid geometry comes first, so that the calls below are refused for the one thing changed
    // in each.
    ASSERT_EQ(kStatusOk, ValidateResizeGeometry(source.data(), {16, 16}, {0, 0, 16, 16}, destination.data(),
                                                {0, 0, 8, 8}, 0.5, 0.5, 0, 0, kResizeLinear, work.data(), &geometry));
    const ResizePixelLayout layout{ResizeElementType::U8, 4, 4, false};
    // A null work buffer fails the first fill.
    EXPECT_EQ(kStatusNullPointer,
              ResizeAntialiased(source.data(), {16, 16}, 64, destination.data(), 32, geometry, nullptr, layout));
    // The geometry is altered after its validation, which shows that the resize checks the
    // interpolation again for itself.
    geometry.interpolation = kResizeNearest;
    EXPECT_EQ(kStatusBadInterpolation,
              ResizeAntialiased(source.data(), {16, 16}, 64, destination.data(), 32, geometry, work.data(), layout));
    // The resize core has no passes for 64-bit floats.
    geometry.interpolation = kResizeLinear;
    EXPECT_EQ(kStatusBadInterpolation,
              ResizeCore(source.data(), {16, 16}, 64, destination.data(), 32, geometry, work.data(),
                         {ResizeElementType::F64, 1, 1, false}, ResizeKernelTable));
    EXPECT_EQ(std::vector<std::uint8_t>(destination.size(), 0x3C), destination);
    // The work buffer is untouched as well, so the refusals that were given it came before any
    // table was built in it.
    EXPECT_EQ(std::vector<std::uint8_t>(work.size(), 0xC3), work);
}

} // namespace QuillmarkTest

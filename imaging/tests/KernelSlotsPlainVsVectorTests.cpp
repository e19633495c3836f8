/*
 * Runs the same random calls through the plain and the vector kernel tables and compares what they
 * leave behind. Twin buffers seeded alike give both sides equal sources and destination patterns.
 * One group of tests bounds the difference by the weights and the largest sample, another uses
 * weights that make the arithmetic exact and compares the work rows and destinations byte for byte
 * after every prefix of destination rows. The double slots are called directly through their
 * variant types, since the tests give them their own weight tables. Two final cases fix the order
 * of summation where cancellation makes it visible.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/PlainFilterCalls.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
using namespace PlainFilterCalls;

namespace {

// Far wider than the rounding error of one float operation, which is at most 2^-24 of its result,
// so it leaves room for the errors that add up over two passes.
constexpr double kRelativeBound = 1.0 / 262144.0; // 2^-18

// The magnitudes of the four Lagrange weights that the Newton form applies at fraction t.
double NewtonWeightMagnitudes(float tf)
{
    // The weights interpolate between samples at -1, 0, 1 and 2. At t = 0.5 they are -0.0625,
    // 0.5625, 0.5625 and -0.0625: they sum to 1, but their magnitudes sum to 1.25, which is the
    // factor by which the bound has to grow.
    const double t = tf;
    const double w[4] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
                         (t + 1) * t * (t - 1) / 6};
    double sum = 0;
    for (const double v : w) {
        sum += v < 0 ? -v : v;
    }
    return sum;
}

// Converting before negating matters for int16_t, where the magnitude of -32768 doesn't fit the
// type.
template <class Element>
double Magnitude(Element v)
{
    const double d = double(v);
    return d < 0 ? -d : d;
}

// Weight magnitudes of destination row i or column j.
template <class Element>
double WeightMagnitudes(const PlainCall<Element>& call, const std::vector<float>& taps, int index)
{
    // A Newton table has one fraction per index and the others have n weights per index, so index
    // 2 of a four-tap table covers entries 8 to 11.
    if (call.family == Family::Newton) {
        return NewtonWeightMagnitudes(taps[std::size_t(index)]);
    }
    const int n = TapsOf(call.family);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        sum += Magnitude(taps[std::size_t(n * index + k)]);
    }
    return sum;
}

// Two calls' buffers with the same source and the same destination pattern.
template <class Element>
struct TwinBuffers {
    TwinBuffers(const SlotGeometry& g, int rows, std::size_t workBytes, std::uint64_t seed)
        : plain(g, rows, workBytes, Random(seed)), vector(g, rows, workBytes, Random(seed))
    {
    }
    // Gives the buffers a generator that is reseeded on each call. Both members are built from the
    // same seed and so get the same contents. The returned reference is always to the one static
    // object, so a later call resets what an earlier caller holds; this works because plain is
    // complete before vector's argument is evaluated.
    static RowRandom& Random(std::uint64_t seed)
    {
        static RowRandom random(0);
        random = RowRandom(seed);
        return random;
    }
    SlotBuffers<Element> plain;
    SlotBuffers<Element> vector;
};

// The plain slot against the vector slot on the same call: floats within 2^-18 x the row and
// column weight magnitudes x the largest sample; integers equal, or one apart where the model's
// value lies within that bound of a rounding threshold.
template <class Element>
void ExpectSlotCloseToVector(RowRandom& random, Family family, SlotLayout layout)
{
    const PlainCall<Element> call = RandomCall<Element>(random, family, layout);
    const SlotGeometry& g = call.g;
    // One work row holds a float for each value of each destination pixel.
    const std::size_t workBytes = sizeof(float) * std::size_t(g.width) * std::size_t(g.values);
    TwinBuffers<Element> twins(g, TapsOf(family), workBytes, random.Next());
    call.Run(PlainResizeKernelTable, twins.plain, g.height);
    call.Run(ResizeKernelTable, twins.vector, g.height);
    // The largest magnitude is taken over the whole source, including samples that no tap reads,
    // which keeps the bound simple and never too small. Both twins hold the same source, so the
    // plain one's is enough.
    double largest = 0;
    const Element* all = twins.plain.Source();
    for (std::ptrdiff_t k = 0; k < g.SourceElements(); ++k) {
        largest = std::max(largest, Magnitude(all[k]));
    }
    const Element* src = twins.plain.Source() + g.Origin();
    int failures = 0;
    // The bound is the product of both passes' weight magnitudes and the largest sample. With
    // magnitudes of 1.25 in each direction and samples up to 255 it is 1.25 * 1.25 * 255 / 262144,
    // about 0.0015.
    ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
        const std::ptrdiff_t at = std::ptrdiff_t(i) * g.DestinationStep() + e;
        const double p = double(twins.plain.Destination()[at]);
        const double v = double(twins.vector.Destination()[at]);
        const double bound = kRelativeBound * WeightMagnitudes(call, call.rowTaps, i) *
                             WeightMagnitudes(call, call.colTaps, j) * largest;
        bool close = false;
        if constexpr (std::is_same_v<Element, float>) {
            // Written as two comparisons that must both hold, so a NaN on either side counts as a
            // failure.
            close = (p - v <= bound) && (v - p <= bound);
        } else {
            // Integers may differ by one where the exact value is so near a half that both
            // roundings are defensible. The cast truncates, so 1 is subtracted first for negative
            // values: 2.7 gives below 2 and half 0.2, and -2.3 gives below -3 and half 0.2. A
            // model value of 7.4995 gives half -0.0005, so 7 against 8 passes with the bound of
            // 0.0015 above, while at 7.4 it fails.
            const double model = call.Value(src, i, j, c);
            const double below = double(std::int64_t(model < 0 ? model - 1 : model));
            const double half = model - (below + 0.5);
            close = p == v || ((p - v == 1 || v - p == 1) && half <= bound && -half <= bound);
        }
        // Reports the first mismatch of a call and just counts the rest, so one bad slot doesn't
        // flood the log.
        if (!close && failures++ == 0) {
            ADD_FAILURE() << NameOf(family) << " slot " << call.Slot() << " row " << i << " element " << e
                          << ": plain " << p << ", vector " << v << ", bound " << bound << "; " << g.Describe();
        }
    });
}

// One generator runs through all layouts and calls, so a failing call can be repeated only by
// replaying the ones before it.
template <class Element>
void ExpectFamilyCloseToVector(Family family, std::uint64_t seed)
{
    RowRandom random(seed);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < 8; ++n) {
            ExpectSlotCloseToVector<Element>(random, family, layout);
        }
    }
}

// Weights 1 on one tap: both tables' kernels compute exact integers, so the work rows and the
// destination hold the same bytes exactly when the same source rows went into the same work rows.
template <class Element>
void MakeExact(PlainCall<Element>& call)
{
    // The chosen tap is index 1 of four or index 2 of six, the one at the offset's own pixel. A
    // Newton fraction of 0 has the same effect: its second weight is 1 and the other three are 0.
    const int taps = TapsOf(call.family);
    for (std::vector<float>* table : {&call.rowTaps, &call.colTaps}) {
        for (std::size_t k = 0; k < table->size(); ++k) {
            (*table)[k] =
                call.family == Family::Newton ? 0.0f : (int(k % std::size_t(taps)) == taps / 2 - 1 ? 1.0f : 0.0f);
        }
    }
}

// The plain driver's ring against its vector twin's after every destination row: the same source
// rows in the same work rows, row by row, for both step signs, repeated rows, jumps of 1 to 7,
// both one-row-step settings and, for the clamped set, source heights 1 to 8.
template <class Element>
void ExpectSameRingSteps(RowRandom& random, Family family, SlotLayout layout, int n)
{
    PlainCall<Element> call = RandomCall<Element>(random, family, layout);
    SlotGeometry& g = call.g;
    // The first 16 clamped calls go through source heights 1 to 8 twice, so windows are cut at the
    // top, the bottom or both. Row indexes are limited to the new last row, which keeps them valid
    // and in order. Later calls keep their random height. g refers to the call's own geometry, so
    // the change reaches Run.
    if (family == Family::Clamped && n < 16) {
        g.sourceHeight = 1 + n % 8;
        for (int& y : g.rows) {
            y = std::min(y, g.sourceHeight - 1);
        }
    }
    MakeExact(call);
    const std::size_t workBytes = sizeof(float) * std::size_t(g.width) * std::size_t(g.values);
    // Drawn once, before the loop, so all prefixes of a call start from equal buffers. As nothing
    // is drawn from random after this, a failed assertion doesn't shift the inputs of later calls.
    const std::uint64_t seed = random.Next();
    // The work rows can be inspected only after a driver returns, so the call is repeated from
    // fresh buffers for 0, 1, 2 and more rows up to the full height. The first height that fails
    // is the step at which the two drivers part.
    for (int height = 0; height <= g.height; ++height) {
        TwinBuffers<Element> twins(g, TapsOf(family), workBytes, seed);
        for (SlotBuffers<Element>* b : {&twins.plain, &twins.vector}) {
            Element* source = b->Source();
            for (std::ptrdiff_t k = 0; k < g.SourceElements(); ++k) {
                // Small integers that fit all element types: at most 96 + 120 = 216. The first
                // term depends on the row in memory (row 3 gives 111 % 97 = 14) and repeats only
                // after 97 rows, so loading a wrong nearby row shows up in the bytes.
                source[k] = Element((k / g.MemoryRowElements()) * 37 % 97 + (k % g.MemoryRowElements()) % 61 * 2);
            }
        }
        call.Run(PlainResizeKernelTable, twins.plain, height);
        call.Run(ResizeKernelTable, twins.vector, height);
        for (std::size_t k = 0; k < twins.plain.work.size(); ++k) {
            // A failed assertion leaves just this function, so the caller goes on with its next
            // call.
            ASSERT_EQ(0, std::memcmp(twins.plain.work[k].data(), twins.vector.work[k].data(), workBytes))
                << NameOf(family) << " slot " << call.Slot() << " work row " << k << " after " << height
                << " rows; " << g.Describe() << (call.oneRowStep ? ", one-row step" : "") << ", source height "
                << g.sourceHeight;
        }
        // Compares the whole buffer, including bytes around and between the rows, which the twins
        // filled alike. A stray write on one side therefore also shows.
        ASSERT_EQ(0, std::memcmp(twins.plain.destination.data(), twins.vector.destination.data(),
                                 twins.plain.destination.size()))
            << NameOf(family) << " slot " << call.Slot() << " after " << height << " rows; " << g.Describe();
    }
}

// The call number n picks the clamped source heights, so a clamped test needs at least 8 calls to
// meet all of them and more than 16 to include random heights.
template <class Element>
void ExpectFamilyRingSteps(Family family, std::uint64_t seed, int calls)
{
    RowRandom random(seed);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < calls; ++n) {
            ExpectSameRingSteps<Element>(random, family, layout, n);
        }
    }
}

} // namespace

TEST(KernelSlotsPlainVsVector, CubicFamilySlotsAgreeWithinTheBound)
{
    ExpectFamilyCloseToVector<std::uint8_t>(Family::Cubic, 0x39);
    ExpectFamilyCloseToVector<std::uint16_t>(Family::Cubic, 0x40);
    ExpectFamilyCloseToVector<float>(Family::Cubic, 0x41);
    ExpectFamilyCloseToVector<std::int16_t>(Family::Cubic, 0x42);
}

TEST(KernelSlotsPlainVsVector, NewtonSlotsAgreeWithinTheBound)
{
    ExpectFamilyCloseToVector<std::uint8_t>(Family::Newton, 0x33);
    ExpectFamilyCloseToVector<std::uint16_t>(Family::Newton, 0x34);
    ExpectFamilyCloseToVector<float>(Family::Newton, 0x35);
}

TEST(KernelSlotsPlainVsVector, LanczosSlotsAgreeWithinTheBound)
{
    ExpectFamilyCloseToVector<std::uint8_t>(Family::Lanczos, 0x55);
    ExpectFamilyCloseToVector<std::uint16_t>(Family::Lanczos, 0x56);
    ExpectFamilyCloseToVector<float>(Family::Lanczos, 0x57);
    ExpectFamilyCloseToVector<std::int16_t>(Family::Lanczos, 0x58);
}

TEST(KernelSlotsPlainVsVector, ClampedSlotsAgreeWithinTheBound)
{
    ExpectFamilyCloseToVector<std::uint8_t>(Family::Clamped, 0x49);
    ExpectFamilyCloseToVector<std::uint16_t>(Family::Clamped, 0x50);
    ExpectFamilyCloseToVector<float>(Family::Clamped, 0x51);
}

TEST(KernelSlotsPlainVsVector, RingDriversMakeTheVectorDriversSteps)
{
    for (const Family family : {Family::Cubic, Family::Newton, Family::Lanczos}) {
        // Adding the family's value to the seed gives each family its own sequence of geometries.
        ExpectFamilyRingSteps<std::uint8_t>(family, 0x700 + std::uint64_t(family), 6);
        ExpectFamilyRingSteps<float>(family, 0x710 + std::uint64_t(family), 3);
    }
    ExpectFamilyRingSteps<std::int16_t>(Family::Cubic, 0x720, 3);
    ExpectFamilyRingSteps<std::int16_t>(Family::Lanczos, 0x721, 3);
    ExpectFamilyRingSteps<std::uint16_t>(Family::Lanczos, 0x722, 3);
    // 24 calls per layout cover heights 1 to 8 twice and then eight random ones; the 8 calls of
    // the next two tests cover each small height once.
    ExpectFamilyRingSteps<std::uint8_t>(Family::Clamped, 0x730, 24);
    ExpectFamilyRingSteps<std::uint16_t>(Family::Clamped, 0x731, 8);
    ExpectFamilyRingSteps<float>(Family::Clamped, 0x732, 8);
}

// The 64-bit float slots: the same bytes in the three-of-four layout, where both forms sum in tap
// order; elsewhere within the bound.
TEST(KernelSlotsPlainVsVector, F64SlotsAgreeAndMatchInThreeOfFour)
{
    RowRandom random(0xF64);
    for (const int taps : {4, 6}) {
        for (const SlotLayout layout : kSlotLayouts) {
            for (int n = 0; n < 8; ++n) {
                const int before = taps == 4 ? 1 : 2;
                // The last two arguments are the taps before and after the offset's pixel: 1 and 2
                // for four taps, 2 and 3 for six.
                const SlotGeometry g = RandomInteriorGeometry(random, layout, before, taps - 1 - before);
                const std::size_t workBytes = sizeof(double) * std::size_t(g.width) * std::size_t(g.values);
                TwinBuffers<double> twins(g, taps, workBytes, random.Next());
                std::vector<double> rowWeights(std::size_t(taps * g.height));
                std::vector<double> colWeights(std::size_t(taps * g.width));
                for (double& w : rowWeights) {
                    w = double(RandomTap(random, false));
                }
                for (double& w : colWeights) {
                    w = double(RandomTap(random, false));
                }
                const bool plane = g.values == 1;
                // A single-element layout uses slot 47 or 63, the other layouts use the slot after
                // it, 48 or 64.
                const std::size_t slot = std::size_t((taps == 4 ? 47 : 63) + (plane ? 0 : 1));
                const auto ro = g.RowOffsets();
                const auto co = g.ColumnOffsets();
                for (const bool plain : {true, false}) {
                    SlotBuffers<double>& b = plain ? twins.plain : twins.vector;
                    // std::get throws if the slot holds another kernel type than the one named
                    // below, so a table entry in the wrong place fails the test instead of being
                    // called with wrong arguments.
                    const ResizeKernel& kernel = (plain ? PlainResizeKernelTable : ResizeKernelTable)[slot];
                    const double* src = b.Source() + g.Origin();
                    const auto s = std::int32_t(g.Step());
                    const auto d = std::int32_t(g.DestinationStep());
                    if (taps == 4) {
                        // Single-element calls pass 0 for both the pixel stride and the value
                        // count. The same convention holds for the six-tap call below.
                        std::get<ResizeCubicKernel*>(kernel)(src, b.Destination(), s, d, g.width, g.height, ro.data(),
                                                             co.data(), rowWeights.data(), colWeights.data(), b.Work(0),
                                                             b.Work(1), b.Work(2), b.Work(3), plane ? 0 : g.pixelStride,
                                                             plane ? 0 : g.values);
                    } else {
                        std::get<ResizeLanczosKernel*>(kernel)(
                            src, b.Destination(), s, d, g.width, g.height, ro.data(), co.data(), rowWeights.data(),
                            colWeights.data(), b.Work(0), b.Work(1), b.Work(2), b.Work(3), b.Work(4), b.Work(5),
                            plane ? 0 : g.pixelStride, plane ? 0 : g.values);
                    }
                }
                if (g.values == 3 && g.pixelStride == 4) {
                    EXPECT_EQ(0, std::memcmp(twins.plain.destination.data(), twins.vector.destination.data(),
                                             twins.plain.destination.size()))
                        << "slot " << slot << "; " << g.Describe();
                    // Equal bytes are a stronger result than the bound, so the check below is
                    // skipped.
                    continue;
                }
                double largest = 0;
                for (std::ptrdiff_t k = 0; k < g.SourceElements(); ++k) {
                    largest = std::max(largest, Magnitude(twins.plain.Source()[k]));
                }
                ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int, int j) {
                    // The double tables aren't part of a PlainCall, so the weight magnitudes are
                    // summed here, by the same rule as in WeightMagnitudes.
                    double rows = 0;
                    double columns = 0;
                    for (int k = 0; k < taps; ++k) {
                        rows += Magnitude(rowWeights[std::size_t(taps * i + k)]);
                        columns += Magnitude(colWeights[std::size_t(taps * j + k)]);
                    }
                    const std::ptrdiff_t at = std::ptrdiff_t(i) * g.DestinationStep() + e;
                    const double difference = twins.plain.Destination()[at] - twins.vector.Destination()[at];
                    const double bound = kRelativeBound * rows * columns * largest;
                    EXPECT_TRUE(difference <= bound && -difference <= bound) << "slot " << slot << "; " << g.Describe();
                });
            }
        }
    }
}

// Taps 1e16, 1, -1e16, 1 with weights 1 give 1 on the plain side, where the vector side's even and
// odd sums give 2 horizontally and its pairs 0 vertically.
TEST(KernelSlotsPlainVsVector, F64CancellationGivesOneOnThePlainSide)
{
    // Doubles near 1e16 are 2 apart, so adding 1 to 1e16 rounds back to 1e16. In tap order the sum
    // goes 1e16, 1e16, 0, 1. Even and odd taps added apart give 0 + 2 = 2, and pairs such as (1e16
    // + 1) + (-1e16 + 1) lose both ones and give 0.
    const double values[4] = {1e16, 1.0, -1e16, 1.0};
    for (const int taps : {4, 6}) {
        const int before = taps == 4 ? 1 : 2;
        const std::size_t slot = taps == 4 ? 47 : 63;
        for (const bool vertical : {false, true}) {
            // A 6 x 6 source whose row (horizontal) or column (vertical) runs through the values.
            double source[36] = {};
            // The values take taps 0 to 3 of the window that starts at row and column 0. With six
            // taps the last two meet zeros, which leave the sums unchanged.
            for (int k = 0; k < 4; ++k) {
                (vertical ? source[6 * k + before] : source[6 * before + k]) = values[k];
            }
            std::vector<double> ones(std::size_t(taps), 1.0);
            // The direction that isn't being tested gets weight 1 on the offset's own row or
            // column and 0 elsewhere, so it passes the sum through without rounding.
            std::vector<double> pick(std::size_t(taps), 0.0);
            pick[std::size_t(before)] = 1.0;
            const std::int32_t rowOffset = 6 * before;
            const std::int32_t colOffset = before;
            const double* rowWeights = vertical ? ones.data() : pick.data();
            const double* colWeights = vertical ? pick.data() : ones.data();
            for (const bool plain : {true, false}) {
                // Two doubles per work row, though one is used, make each row 16 bytes long, so
                // all six begin on a 16-byte boundary.
                alignas(16) double work[6][2] = {};
                // None of the expected results is -7, so a kernel that writes nothing fails.
                double out = -7;
                const ResizeKernel& kernel = (plain ? PlainResizeKernelTable : ResizeKernelTable)[slot];
                if (taps == 4) {
                    std::get<ResizeCubicKernel*>(kernel)(source, &out, 6, 1, 1, 1, &rowOffset, &colOffset, rowWeights,
                                                         colWeights, work[0], work[1], work[2], work[3], 0, 0);
                } else {
                    std::get<ResizeLanczosKernel*>(kernel)(source, &out, 6, 1, 1, 1, &rowOffset, &colOffset,
                                                           rowWeights, colWeights, work[0], work[1], work[2], work[3],
                                                           work[4], work[5], 0, 0);
                }
                // The vector side's 2 and 0 are asserted as well, so changing its summation order
                // fails this test even if the new result is closer to the exact one.
                EXPECT_EQ(plain ? 1.0 : (vertical ? 0.0 : 2.0), out)
                    << "slot " << slot << (plain ? " plain" : " vector") << (vertical ? " vertical" : " horizontal");
            }
        }
    }
}

} // namespace QuillmarkTest

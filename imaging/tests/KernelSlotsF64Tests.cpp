/*
 * Checks the double-precision interior kernels (linear, cubic, Lanczos) and the nearest-neighbour
 * copies, both through ResizeKernelTable and through their Plain twins. For the interpolating
 * kernels a family record drives everything: it sizes the margins, weights and work rows, picks
 * the driver and tells the model how many taps to sum. Slot and Plain kernels add the same
 * products in different orders, so the model takes a flag and picks the matching grouping. Random
 * runs end in a fixed digest, and a last test pins the groupings with values for which the order
 * changes the answer.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/ResizeNearest.h"
#include "imaging/tests/KernelSlotHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The 64-bit float interior kernels: linear (two taps, a + (b - a) x f), cubic (four, from one
// before) and Lanczos (six, from two before).
struct F64Family {
    // Used in the message of a failed comparison.
    const char* name;
    // Number of taps in both directions, and also the number of work rows the driver needs.
    int taps;
    // Taps that precede the base position; the remaining taps - 1 - before follow it, so Lanczos
    // covers -2 to +3.
    int before;
    // Table index of the one-channel kernel.
    std::size_t planeSlot;
    // Table index of the kernel that takes a pixel stride and a channel count, for three or four
    // values per pixel.
    std::size_t interleavedSlot;
};
constexpr F64Family kLinear{"linear", 2, 0, 31, 32};
constexpr F64Family kCubic{"cubic", 4, 1, 47, 48};
constexpr F64Family kLanczos{"Lanczos", 6, 2, 63, 64};

// Sum of products in the given order: tap order, or with the even and odd taps summed apart
// (one-channel horizontal), or in pairs (all-element vertical).
enum class Sum { TapOrder, EvenOdd, Pairs };

// Adds the products in one of the three orders. The two grouped orders read t[k + 1], so t must
// hold an even number of values, as the four and six taps do.
double Combine(const std::vector<double>& t, Sum sum)
{
    switch (sum) {
    // Two running sums, joined at the end. For 1e16, 1, -1e16, 1 the large values cancel in one
    // sum and the ones survive in the other, giving 2.
    case Sum::EvenOdd: {
        double even = t[0];
        double odd = t[1];
        for (std::size_t k = 2; k < t.size(); k += 2) {
            even = even + t[k];
            odd = odd + t[k + 1];
        }
        return even + odd;
    }
    // Neighbours are added first. In the same example both ones are lost next to 1e16 before the
    // large values cancel, giving 0.
    case Sum::Pairs: {
        double total = t[0] + t[1];
        for (std::size_t k = 2; k < t.size(); k += 2) {
            total = total + (t[k] + t[k + 1]);
        }
        return total;
    }
    case Sum::TapOrder:
        break;
    }
    // One running sum: the first 1 is lost against 1e16, the second is added after the
    // cancellation, giving 1.
    double total = t[0];
    for (std::size_t k = 1; k < t.size(); ++k) {
        total = total + t[k];
    }
    return total;
}

// Destination element (i, pixel j, channel c) from the formulas.
double ModelF64(const F64Family& family, const SlotGeometry& g, const double* src,
                const std::vector<double>& rowWeights, const std::vector<double>& colWeights, int i, int j, int c,
                bool plain)
{
    // Filters one source row at column j. The vertical step below calls it once per tap row, so
    // the model needs no ring or work rows.
    const auto horizontal = [&](int y) {
        const int x = g.columns[std::size_t(j)];
        // Linear has one fraction per column, not one weight per tap, so colWeights is indexed by
        // j alone.
        if (family.taps == 2) {
            const double a = SourceAt(g, src, y, x, c);
            const double b = SourceAt(g, src, y, x + 1, c);
            return a + (b - a) * colWeights[std::size_t(j)];
        }
        std::vector<double> t;
        for (int k = 0; k < family.taps; ++k) {
            t.push_back(colWeights[std::size_t(family.taps * j + k)] * SourceAt(g, src, y, x + k - family.before, c));
        }
        // Among the slot kernels, the one-channel ones keep even and odd taps apart; the
        // interleaved ones and the Plain twins sum in tap order.
        return Combine(t, g.values == 1 && !plain ? Sum::EvenOdd : Sum::TapOrder);
    };
    const int y = g.rows[std::size_t(i)];
    if (family.taps == 2) {
        const double u = horizontal(y);
        // Reads row y + 1 even for a fraction of 0, so the geometry has to leave one row below the
        // base row.
        const double l = horizontal(y + 1);
        return u + (l - u) * rowWeights[std::size_t(i)];
    }
    std::vector<double> u;
    for (int k = 0; k < family.taps; ++k) {
        u.push_back(rowWeights[std::size_t(family.taps * i + k)] * horizontal(y + k - family.before));
    }
    // True when pixels have no skipped element. Three values in a four-element pixel sum in row
    // order even in the slot kernel, because the fourth element has to be stepped over.
    const bool allElements = g.pixelStride == g.values;
    return Combine(u, allElements && !plain ? Sum::Pairs : Sum::TapOrder);
}

using F64Driver = std::function<void(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                     double* const* work, std::int32_t pixelStride, std::int32_t channels)>;

// The slot of the table, called with its group's list, or the Plain driver of the same family.
F64Driver DriverOf(const F64Family& family, bool oneChannel, bool plain)
{
    // Three and four channels share the interleaved slot; the channel count passed at the call
    // tells them apart.
    const std::size_t slot = oneChannel ? family.planeSlot : family.interleavedSlot;
    if (!plain) {
        return [slot](const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                      std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                      const double* rowWeights, const double* colWeights, double* const* w, std::int32_t pixelStride,
                      std::int32_t channels) {
            const ResizeKernel& kernel = ResizeKernelTable[slot];
            // The alternative held by the table entry decides the argument list, which differs in
            // the number of work rows: two, four or six.
            if (const auto linear = std::get_if<ResizeLinearKernel*>(&kernel)) {
                (*linear)(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                          w[0], w[1], pixelStride, channels);
            } else if (const auto cubic = std::get_if<ResizeCubicKernel*>(&kernel)) {
                (*cubic)(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                         w[0], w[1], w[2], w[3], pixelStride, channels);
            } else if (const auto lanczos = std::get_if<ResizeLanczosKernel*>(&kernel)) {
                (*lanczos)(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                           w[0], w[1], w[2], w[3], w[4], w[5], pixelStride, channels);
            } else {
                // Reports a failure without calling anything, so the destination keeps its earlier
                // content.
                ADD_FAILURE() << "slot " << slot << " holds no interior kernel";
            }
        };
    }
    // The family is captured by reference, so it must outlive the returned driver; the three
    // families are constants at namespace scope and do.
    return [&family, oneChannel](const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                 double* const* w, std::int32_t pixelStride, std::int32_t channels) {
        // The Plain drivers are not looked up in the table, so the tap count selects them. Their
        // one-channel forms take no stride or channel count, and those two arguments are dropped.
        if (family.taps == 2) {
            if (oneChannel) {
                ResizeInteriorLinearF64Ch1Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, w[0], w[1]);
            } else {
                ResizeInteriorLinearF64Ch3Or4Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                   rowWeights, colWeights, w[0], w[1], pixelStride, channels);
            }
        } else if (family.taps == 4) {
            if (oneChannel) {
                ResizeInteriorCubicF64Ch1Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                               rowWeights, colWeights, w[0], w[1], w[2], w[3]);
            } else {
                ResizeInteriorCubicF64Ch3Or4Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                  rowWeights, colWeights, w[0], w[1], w[2], w[3], pixelStride,
                                                  channels);
            }
        } else if (oneChannel) {
            ResizeInteriorLanczosF64Ch1Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                             rowWeights, colWeights, w[0], w[1], w[2], w[3], w[4], w[5]);
        } else {
            ResizeInteriorLanczosF64Ch3Or4Plain(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, w[0], w[1], w[2], w[3], w[4], w[5], pixelStride,
                                                channels);
        }
    };
}

// Weights of either sign and fractions in [0, 1], exact in binary or not.
double RandomWeight(RowRandom& random, bool fraction)
{
    // Weights span -512 to 1536 units, so about a quarter are negative. Drawing the units and the
    // divisor in separate statements fixes their order, on which the digest relies.
    const double units = fraction ? double(random.Below(1025)) : double(random.Below(2049)) - 512.0;
    // Dividing by 1024 is exact in binary, while dividing by 1000 mostly is not, so both
    // rounding-free and rounded products occur.
    return units / (random.Below(2) == 0 ? 1024.0 : 1000.0);
}

// Runs one family over the layouts with 24 random geometries each. The plain flag goes to both the
// driver and the model, which have to agree on the order of the sums.
void ExpectFamilyMatchesModel(const F64Family& family, bool plain, std::uint64_t seed)
{
    RowRandom random(seed);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < 24; ++n) {
            // The margins keep the taps inside the source: 0 before and 1 after for linear, 1 and
            // 2 for cubic, 2 and 3 for Lanczos.
            const SlotGeometry g =
                RandomInteriorGeometry(random, layout, family.before, family.taps - 1 - family.before);
            const int ringRows = family.taps;
            SlotBuffers<double> buffers(g, ringRows, sizeof(double) * std::size_t(g.width * g.values), random);
            // Linear stores a single fraction per row or column; the others store one weight per
            // tap, so entry j starts at taps x j.
            const int weightsPerEntry = family.taps == 2 ? 1 : family.taps;
            std::vector<double> rowWeights(std::size_t(weightsPerEntry * g.height));
            std::vector<double> colWeights(std::size_t(weightsPerEntry * g.width));
            for (double& w : rowWeights) {
                w = RandomWeight(random, family.taps == 2);
            }
            for (double& w : colWeights) {
                w = RandomWeight(random, family.taps == 2);
            }
            // The tap before column 0 or row 0 is reached by negative indexes from src, which is
            // why the pointer starts at Origin and not at the buffer's start.
            const double* src = buffers.Source() + g.Origin();
            const auto rowOffsets = g.RowOffsets();
            const auto colOffsets = g.ColumnOffsets();
            // The driver signature takes the work rows as an array, so one call form serves
            // families with two, four and six of them.
            std::vector<double*> work;
            for (int k = 0; k < ringRows; ++k) {
                work.push_back(static_cast<double*>(buffers.Work(k)));
            }
            const bool oneChannel = g.values == 1;
            // One-channel kernels are passed 0 for stride and channels; the geometry keeps the
            // real values for the model.
            DriverOf(family, oneChannel, plain)(src, buffers.Destination(), std::int32_t(g.Step()),
                                                std::int32_t(g.DestinationStep()), g.width, g.height, rowOffsets.data(),
                                                colOffsets.data(), rowWeights.data(), colWeights.data(), work.data(),
                                                oneChannel ? 0 : g.pixelStride, oneChannel ? 0 : g.values);
            // Expected values are filled in after the kernel has run, and Check then compares the
            // buffers.
            ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
                buffers.Expect(g, i, e, ModelF64(family, g, src, rowWeights, colWeights, i, j, c, plain));
            });
            buffers.Check(g, std::string(family.name) + (plain ? " plain" : " slot"));
        }
    }
}

} // namespace

TEST(KernelSlotsF64, InteriorSlotsMatchTheModel)
{
    StartSlotDigest();
    for (const F64Family* family : {&kLinear, &kCubic, &kLanczos}) {
        // Adding the tap count to the seed gives each family its own random sequence.
        ExpectFamilyMatchesModel(*family, false, 0xF64 + family->taps);
    }
    EXPECT_EQ(0xaa7eae6764b4f1d2ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsF64, PlainDriversMatchTheModel)
{
    // The digest differs from the slot test's because the seeds differ, and so do the groupings
    // used for cubic and Lanczos.
    StartSlotDigest();
    for (const F64Family* family : {&kLinear, &kCubic, &kLanczos}) {
        ExpectFamilyMatchesModel(*family, true, 0xF640 + family->taps);
    }
    EXPECT_EQ(0x753379bd6719baddull, SlotDigest()) << std::hex << SlotDigest();
}

// Slots 12 to 14 and their Plain twins copy every bit pattern, the three-channel ones elements 0
// to 2 of pixels pixelStride apart.
TEST(KernelSlotsF64, NearestCopiesEveryBitPattern)
{
    StartSlotDigest();
    RowRandom random(0x12);
    for (const SlotLayout layout : kSlotLayouts) {
        for (const bool plain : {false, true}) {
            for (int n = 0; n < 16; ++n) {
                // Nearest reads just the base pixel, so no margin is needed on either side.
                SlotGeometry g = RandomInteriorGeometry(random, layout, 0, 0);
                // The rows are replaced before the buffers and offsets are built from the
                // geometry; doing it later would leave the offsets pointing at the old rows.
                g.rows = RandomPositions(random, g.height, 0, g.sourceHeight - 1, 3);
                // No work rows: the kernels copy straight from source to destination.
                SlotBuffers<double> buffers(g, 0, 0, random);
                // Raw bit patterns: NaNs, infinities and negative zeros among them.
                random.Fill(buffers.source.data(), buffers.source.size());
                // The source must have its final bits by now, since the kernel and the expectation
                // below both read it.
                const double* src = buffers.Source() + g.Origin();
                const auto rowOffsets = g.RowOffsets();
                const auto colOffsets = g.ColumnOffsets();
                const std::int32_t dstStep = std::int32_t(g.DestinationStep());
                double* dst = buffers.Destination();
                // Three channels have a slot of their own, 13, and its kernel needs the pixel
                // stride because the pixels may be three or four elements apart.
                const std::size_t slot = g.values == 1 ? 12 : (g.values == 3 ? 13 : 14);
                if (!plain) {
                    // No source step is passed; the row offsets already include it.
                    std::get<ResizeNearestKernel*>(ResizeKernelTable[slot])(
                        src, dst, dstStep, g.width, g.height, rowOffsets.data(), colOffsets.data(), g.pixelStride);
                } else if (g.values == 1) {
                    ResizeNearestF64Ch1Plain(src, dst, dstStep, g.width, g.height, rowOffsets.data(),
                                             colOffsets.data());
                } else if (g.values == 3) {
                    ResizeNearestF64Ch3Plain(src, dst, dstStep, g.width, g.height, rowOffsets.data(), colOffsets.data(),
                                             g.pixelStride);
                } else {
                    ResizeNearestF64Ch4Plain(src, dst, dstStep, g.width, g.height, rowOffsets.data(),
                                             colOffsets.data());
                }
                ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
                    // Offsets count elements from the origin, so row, column and channel simply
                    // add up.
                    const double* from = src + rowOffsets[std::size_t(i)] + colOffsets[std::size_t(j)] + c;
                    // The bytes are copied with memcpy, so a NaN keeps its payload and its
                    // signalling bit. The step and e count doubles, hence the factor 8.
                    std::memcpy(buffers.expected.data() + (i * g.DestinationStep() + e) * 8, from, 8);
                });
                buffers.Check(g, plain ? "nearest plain" : "nearest slot");
            }
        }
    }
    EXPECT_EQ(0x8be351ee095ebf77ull, SlotDigest()) << std::hex << SlotDigest();
}

// The difference form and the groupings of the sums, with values where the order shows.
TEST(KernelSlotsF64, DifferenceFormAndGroupings)
{
    // Offset of the base sample: 0 for linear, and 2 for Lanczos, whose first tap is then sample
    // 0.
    const std::int32_t zero = 0;
    const std::int32_t two = 2;
    const double one = 1.0;
    alignas(16) double work[2];

    // a + (b - a) x 1 with a = 1e16, b = 1 is 0, not b.
    const double pair[2] = {1e16, 1.0};
    // 1 - 1e16 rounds to -1e16, because doubles near 1e16 are two apart, so adding it back to 1e16
    // leaves 0. A form such as a x (1 - f) + b x f would give 1.
    InterpolateRowLinearF64Ch1(pair, 1, &zero, &one, work);
    EXPECT_EQ(0.0, work[0]);
    InterpolateRowLinearF64Ch1Plain(pair, 1, &zero, &one, work);
    EXPECT_EQ(0.0, work[0]);
    const double upper = 1e16;
    const double lower = 1.0;
    // The vertical blend uses the same difference form, here with a fraction of 1 and one-element
    // rows.
    BlendRowsLinearF64(work, 1, 1.0, &upper, &lower);
    EXPECT_EQ(0.0, work[0]);
    BlendRowsLinearF64Plain(work, 1, 1.0, &upper, &lower);
    EXPECT_EQ(0.0, work[0]);

    // Taps 1e16, 1, -1e16, 1 (cubic from -1) and 1e16, 1, -1e16, 1, 0, 0 (Lanczos from -2), all
    // weights 1: even and odd taps apart give 2, tap order 1; the vertical pairs give 0.
    const double samples[6] = {1e16, 1.0, -1e16, 1.0, 0.0, 0.0};
    alignas(16) const double ones[6] = {1, 1, 1, 1, 1, 1};
    // With base 1 the cubic taps are samples 0 to 3.
    const std::int32_t cubicOffset = 1;
    InterpolateRowCubicWeightedF64Ch1(samples, 1, &cubicOffset, ones, work);
    EXPECT_EQ(2.0, work[0]);
    InterpolateRowCubicWeightedF64Ch1Plain(samples, 1, &cubicOffset, ones, work);
    EXPECT_EQ(1.0, work[0]);
    InterpolateRowLanczosF64Ch1(samples, &two, ones, work, 1);
    EXPECT_EQ(2.0, work[0]);
    InterpolateRowLanczosF64Ch1Plain(samples, &two, ones, work, 1);
    EXPECT_EQ(1.0, work[0]);

    // For the vertical kernels each sample acts as a row of its own, one element long, so r to r +
    // 5 are the six rows.
    const double* r = samples;
    // -7 is none of the possible sums, so a kernel that writes nothing fails the first check.
    double out = -7;
    BlendRowsCubicWeightedF64(&out, 1, ones, r, r + 1, r + 2, r + 3);
    EXPECT_EQ(0.0, out);
    BlendRowsCubicWeightedF64Plain(&out, 1, ones, r, r + 1, r + 2, r + 3);
    EXPECT_EQ(1.0, out);
    BlendRowsLanczosF64(&out, 1, ones, r, r + 1, r + 2, r + 3, r + 4, r + 5);
    // The extra pair of zeros adds nothing, so Lanczos gives the same 0 in pairs and 1 in tap
    // order as cubic.
    EXPECT_EQ(0.0, out);
    BlendRowsLanczosF64Plain(&out, 1, ones, r, r + 1, r + 2, r + 3, r + 4, r + 5);
    EXPECT_EQ(1.0, out);

    // The three-of-four blends sum in row order on both sides: 1, and element 3 is kept.
    const double rows[6][3] = {{1e16, 1e16, 1e16}, {1, 1, 1}, {-1e16, -1e16, -1e16}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
    // The work rows hold three packed values, while the destination pixel has four elements; 42
    // marks the one that has to survive.
    double pixel[4] = {-7, -7, -7, 42};
    BlendRowsCubicWeightedF64Ch3Of4(pixel, 1, ones, rows[0], rows[1], rows[2], rows[3]);
    EXPECT_EQ((std::vector<double>{1, 1, 1, 42}), std::vector<double>(pixel, pixel + 4));
    BlendRowsLanczosF64Ch3Of4(pixel, 1, ones, rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]);
    EXPECT_EQ((std::vector<double>{1, 1, 1, 42}), std::vector<double>(pixel, pixel + 4));
}

} // namespace QuillmarkTest

// One digest over a fixed suite of resize calls and of the routines under them, the same with
// every compiler and runtime: the Windows build under Wine must give the digest that the native
// build gives. Inputs come from a fixed generator, factors are exact decimal constants, and no
// transcendental function of a runtime takes part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/Resize.h"
#include "imaging/ResizeAntialiased.h"
#include "imaging/ResizeBorderLanczos.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeLanczosKernels.h"
#include "imaging/ResizeRowSums.h"
#include "imaging/Sine.h"
#include "imaging/tests/ResizeEntryHarness.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// 64-bit FNV-1a over everything added, and a linear congruential source of test data.
class Digest {
public:
    // Hashes the bytes as they lie in memory, so floating-point results count by their bits: 0.0
    // and -0.0 give different digests. T must have no padding, whose bytes would be arbitrary.
    template <class T>
    void Add(const T* data, std::size_t count)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < count * sizeof(T); ++i) {
            // The exclusive or comes before the multiplication, and the product wraps modulo 2^64.
            // Each step builds on the last, so the order of additions matters as much as the
            // values.
            m_hash = (m_hash ^ bytes[i]) * 0x100000001b3ull;
        }
    }

    // The number of elements is not hashed: two vectors added in turn give the same digest as one
    // that joins them.
    template <class T>
    void Add(const std::vector<T>& values)
    {
        Add(values.data(), values.size());
    }

    void Add(std::int32_t value)
    {
        Add(&value, 1);
    }

    std::uint64_t Value() const
    {
        return m_hash;
    }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

// Every draw moves one shared state on. A draw added, dropped or moved changes all the data after
// it, and with it the digest.
class Generator {
public:
    std::uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the upper 31 bits, since the low bits of such a generator repeat after short
        // periods.
        return static_cast<std::uint32_t>(m_state >> 33);
    }

    template <class Element>
    std::vector<Element> Values(std::size_t count)
    {
        std::vector<Element> values(count);
        for (Element& v : values) {
            if constexpr (std::is_floating_point_v<Element>) {
                // Multiples of 1/64 from -1562.5 to 1562.5, which float holds exactly, so the
                // input carries no rounding. The cast to signed has to come before the
                // subtraction, which would wrap in unsigned arithmetic.
                v = static_cast<Element>(static_cast<std::int32_t>(Next() % 200001) - 100000) / Element(64);
            } else {
                // Keeps the low bits, so signed elements take both signs: 40000 becomes -25536 in
                // 16 bits.
                v = static_cast<Element>(Next());
            }
        }
        return values;
    }

private:
    std::uint64_t m_state = 20240229;
};

// Runs one routine for the 13 counts from 0 to 36 with 1 to 4 rows: count 3 takes 4 rows, count 6
// takes 3. Routine is a template parameter so that plain functions and the lambdas for three
// channels both fit.
template <class Element, class Total, class Routine>
void AddRowSums(Digest& digest, Generator& generator, Routine routine)
{
    for (int count = 0; count <= 37; count += 3) {
        const int rows = 1 + count % 4;
        // The four extra elements keep the source from being empty at count 0.
        const std::vector<Element> source = generator.Values<Element>(std::size_t(count) * 4 * rows + 4);
        // The totals start at 7 and are hashed whole, so an entry that the routine leaves alone,
        // or one written beyond its count, also bears on the digest.
        std::vector<Total> totals(std::size_t(count) * 4 + 4, Total(7));
        // Rows of count x 4 elements, which every layout's count fits in.
        routine(source.data(), count * 4 * static_cast<std::int32_t>(sizeof(Element)), count, rows, totals.data());
        digest.Add(totals);
    }
}

// Runs the row interpolators on one row with one set of weights: ch1 at stride 1, ch3 at strides 3
// and 4, ch4 at stride 4 only.
template <class Element>
void AddLanczosRows(Digest& digest, Generator& generator,
                    void (*ch1)(const Element*, const std::int32_t*, const float*, float*, std::int32_t),
                    void (*ch3)(const Element*, std::int32_t, const std::int32_t*, const float*, float*, std::int32_t),
                    void (*ch4)(const Element*, const std::int32_t*, const float*, float*, std::int32_t))
{
    const std::vector<Element> row = generator.Values<Element>(4 * 40);
    std::vector<float> fractions;
    std::vector<std::int32_t> columns;
    for (int j = 0; j < 21; ++j) {
        // Fractions are multiples of 1/1024 below 1, exact in float. Columns run from 2 to 33 in a
        // row of 40 pixels at the widest stride, which leaves two pixels before and six after for
        // the neighbours that the six weights apply to.
        fractions.push_back(float(generator.Next() % 1024) / 1024.0f);
        columns.push_back(2 + int(generator.Next() % 32));
    }
    std::vector<float> weights(6 * fractions.size());
    BuildLanczosWeights(fractions.data(), std::int32_t(fractions.size()), weights.data(), LanczosWindowTable);
    // Hashed on their own as well, since a small difference in a weight could round away in the
    // interpolated values.
    digest.Add(weights);
    for (const int stride : {1, 3, 4}) {
        std::vector<std::int32_t> offsets;
        for (const std::int32_t c : columns) {
            // Offsets count elements: column 5 becomes 15 at stride 3 and 20 at stride 4.
            offsets.push_back(c * stride);
        }
        std::vector<float> out(4 * columns.size(), -1.0f);
        if (stride == 1) {
            ch1(row.data(), offsets.data(), weights.data(), out.data(), std::int32_t(columns.size()));
        } else {
            ch3(row.data(), stride, offsets.data(), weights.data(), out.data(), std::int32_t(columns.size()));
        }
        // Has to come before the ch4 call below, which writes into the same buffer.
        digest.Add(out);
        if (stride == 4) {
            ch4(row.data(), offsets.data(), weights.data(), out.data(), std::int32_t(columns.size()));
            digest.Add(out);
        }
    }
}

// Blends the same six rows twice into one buffer, first as 39 separate elements, then as 13 pixels
// of three floats, again 39 from each row, spread over 13 * 4 = 52 elements.
template <class Element>
void AddLanczosBlends(Digest& digest, Generator& generator,
                      void (*all)(Element*, std::int32_t, const float*, const float*, const float*, const float*,
                                  const float*, const float*, const float*),
                      void (*threeOfFour)(Element*, std::int32_t, const float*, const float*, const float*,
                                          const float*, const float*, const float*, const float*))
{
    std::vector<std::vector<float>> rows;
    for (int k = 0; k < 6; ++k) {
        rows.push_back(generator.Values<float>(39));
    }
    const float fraction[1] = {float(generator.Next() % 1024) / 1024.0f};
    float weights[6];
    BuildLanczosWeights(fraction, 1, weights, LanczosWindowTable);
    std::vector<Element> out = generator.Values<Element>(52);
    all(out.data(), 39, weights, rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data(),
        rows[5].data());
    // Runs over the output of the first blend. An element it leaves alone keeps that blend's value
    // up to index 38 and the generator's from 39 on.
    threeOfFour(out.data(), 13, weights, rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data(),
                rows[5].data());
    digest.Add(out);
}

// A source of type Element with pixels of stride elements (1 for planes), three planes when
// planar; the resize runs through the antialiased path.
template <class Element>
void AddAntialiased(Digest& digest, Generator& generator, const ResizePixelLayout& layout)
{
    const ImageSize sourceSize{17, 13};
    const ImageRegion sourceRegion{1, 0, 15, 13};
    // The planar layouts of this suite carry a stride of 0, which would make the rows almost
    // empty, so a plane counts as stride 1.
    const int stride = layout.planar ? 1 : layout.pixelStride;
    const int planes = layout.planar ? (layout.channels == 4 ? 4 : 3) : 1;
    // One spare element ends each row: 17 pixels at stride 3 take 52 elements, not 51.
    const int sourceStep = (sourceSize.width * stride + 1) * int(sizeof(Element));
    struct Target {
        ImageRegion region;
        double xFactor, yFactor, xShift, yShift;
    };
    // One target shrinks and one enlarges. At 1.75 the 15 source columns scale to 26.25, fewer
    // than the 30 of the region, so the region reaches beyond the scaled image.
    for (const Target& target :
         {Target{{0, 0, 7, 9}, 0.375, 0.625, 0.25, -0.5}, Target{{2, 1, 30, 20}, 1.75, 1.25, 0, 0.3}}) {
        for (const ResizeInterpolation mode :
             {kResizeLinear, kResizeCubic, kResizeCubicBSpline, kResizeCatmullRom, kResizeCubicHalfB, kResizeLanczos}) {
            // Rows of 34 pixels, 24 of them, hold the larger region, which ends at column 32 and
            // row 21.
            const int destinationStep = (34 * stride + 2) * int(sizeof(Element));
            std::vector<std::vector<Element>> sources;
            std::vector<std::vector<Element>> destinations;
            std::vector<const void*> sourcePlanes;
            std::vector<void*> destinationPlanes;
            for (int p = 0; p < planes; ++p) {
                sources.push_back(generator.Values<Element>(std::size_t(sourceStep) / sizeof(Element) * 13));
                destinations.push_back(generator.Values<Element>(std::size_t(destinationStep) / sizeof(Element) * 24));
                // Stays valid while the outer vector grows, because moving an inner vector hands
                // over its storage without copying the elements.
                sourcePlanes.push_back(sources.back().data());
                destinationPlanes.push_back(destinations.back().data());
            }
            std::int32_t workSize = 0;
            // The size query takes source pixels per destination pixel, about 2.67 for the factor
            // 0.375, whereas the validation below takes the factors themselves. A failure here
            // leaves this function, not the whole test.
            ASSERT_EQ(kStatusOk,
                      ResizeAntialiasedBufferSize(sourceSize.height, target.region.width, target.region.height,
                                                  1 / target.xFactor, 1 / target.yFactor, mode, layout, &workSize));
            std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
            ResizeGeometry geometry{};
            // Fills the geometry that the resize reads, so it has to run first and succeed. Of
            // planar data it is given the first plane only.
            PrimitiveStatus status = ValidateResizeGeometry(
                sources[0].data(), sourceSize, sourceRegion, destinations[0].data(), target.region, target.xFactor,
                target.yFactor, target.xShift, target.yShift, mode | kResizeAntialias, work.data(), &geometry);
            if (status == kStatusOk) {
                // Planar data goes in as an array of plane pointers, packed data as the pixels
                // themselves.
                status = ResizeAntialiased(
                    layout.planar ? static_cast<const void*>(sourcePlanes.data()) : sources[0].data(), sourceSize,
                    sourceStep, layout.planar ? static_cast<void*>(destinationPlanes.data()) : destinations[0].data(),
                    destinationStep, geometry, work.data(), layout);
            }
            // A refusal counts as a result: its status is hashed, followed by destinations that
            // still hold the generator's values.
            digest.Add(status);
            for (const auto& destination : destinations) {
                digest.Add(destination);
            }
        }
    }
}

} // namespace

TEST(ResizeDigest, FixedSuiteGivesTheCommittedDigest)
{
    Digest digest;
    Generator generator;

    AddRowSums<std::uint8_t, std::int32_t>(digest, generator, SumRowsU8Ch1);
    AddRowSums<std::uint16_t, std::int32_t>(digest, generator, SumRowsU16Ch1);
    AddRowSums<std::int16_t, std::int32_t>(digest, generator, SumRowsS16Ch1);
    AddRowSums<float, float>(digest, generator, SumRowsF32Ch1);
    AddRowSums<std::uint8_t, std::int32_t>(digest, generator, SumRowsU8Ch4);
    AddRowSums<std::uint16_t, std::int32_t>(digest, generator, SumRowsU16Ch4);
    AddRowSums<std::int16_t, std::int32_t>(digest, generator, SumRowsS16Ch4);
    AddRowSums<float, float>(digest, generator, SumRowsF32Ch4);
    for (const std::int32_t stride : {3, 4}) {
        // Binds the stride, the sixth argument of the three-channel routines, so that they fit the
        // five-argument call in AddRowSums.
        const auto three = [stride](auto routine) {
            return [routine, stride](auto src, std::int32_t step, std::int32_t count, std::int32_t rows, auto totals) {
                routine(src, step, count, rows, totals, stride);
            };
        };
        AddRowSums<std::uint8_t, std::int32_t>(digest, generator, three(SumRowsU8Ch3));
        AddRowSums<std::uint16_t, std::int32_t>(digest, generator, three(SumRowsU16Ch3));
        AddRowSums<std::int16_t, std::int32_t>(digest, generator, three(SumRowsS16Ch3));
        AddRowSums<float, float>(digest, generator, three(SumRowsF32Ch3));
    }

    // The library's sine at the arguments of the Lanczos weights.
    for (int k = 0; k <= 3000; ++k) {
        // Divided afresh for each k, not summed up, so no rounding error builds over the 3001
        // steps.
        const double d = k / 1000.0;
        // The arguments reach 3 pi and pi. d / 3 is rounded before the multiplication; grouping
        // the product otherwise could change its last bit, and so the digest.
        const double values[2] = {Sine(3.141592653589793 * d), Sine((d / 3) * 3.141592653589793)};
        digest.Add(values, 2);
    }

    AddLanczosRows<std::uint8_t>(digest, generator, InterpolateRowLanczosU8Ch1, InterpolateRowLanczosU8Ch3,
                                 InterpolateRowLanczosU8Ch4);
    AddLanczosRows<std::uint16_t>(digest, generator, InterpolateRowLanczosU16Ch1, InterpolateRowLanczosU16Ch3,
                                  InterpolateRowLanczosU16Ch4);
    AddLanczosRows<std::int16_t>(digest, generator, InterpolateRowLanczosS16Ch1, InterpolateRowLanczosS16Ch3,
                                 InterpolateRowLanczosS16Ch4);
    AddLanczosRows<float>(digest, generator, InterpolateRowLanczosF32Ch1, InterpolateRowLanczosF32Ch3,
                          InterpolateRowLanczosF32Ch4);
    AddLanczosBlends<std::uint8_t>(digest, generator, BlendRowsLanczosU8, BlendRowsLanczosU8Ch3Of4);
    AddLanczosBlends<std::uint16_t>(digest, generator, BlendRowsLanczosU16, BlendRowsLanczosU16Ch3Of4);
    AddLanczosBlends<std::int16_t>(digest, generator, BlendRowsLanczosS16, BlendRowsLanczosS16Ch3Of4);
    AddLanczosBlends<float>(digest, generator, BlendRowsLanczosF32, BlendRowsLanczosF32Ch3Of4);

    // The border drivers on a 9 x 7 source enlarged to 20 x 15 (every pixel a border one at
    // either side) and shrunk to 4 x 3.
    for (const bool enlarge : {true, false}) {
        const int w = enlarge ? 20 : 4;
        const int h = enlarge ? 15 : 3;
        std::vector<std::int32_t> rowOffsets;
        std::vector<std::int32_t> colOffsets;
        std::vector<float> rowFractions;
        std::vector<float> colFractions;
        std::int32_t counts[12] = {};
        // Maps the centre of destination pixel x into the source and splits it into a base pixel
        // and a fraction. From 9 to 20 columns, x = 0 gives 0.5 * 9 / 20 - 0.5 = -0.275, hence
        // base -1 and fraction 0.725; x = 19 gives 8.275, hence base 8 and fraction 0.275.
        const auto axis = [](int x, int size, int count, std::vector<std::int32_t>& offsets,
                             std::vector<float>& fractions, std::int32_t distance, std::int32_t* low,
                             std::int32_t* high) {
            const double p = (x + 0.5) * size / count - 0.5;
            // int() cuts towards zero and would turn -0.275 into base 0 with a negative fraction.
            // p stays above -0.5, so -1 is the floor of every negative p.
            const double base = p < 0 ? -1 : double(int(p));
            offsets.push_back(std::int32_t(base) * distance);
            fractions.push_back(float(p - base));
            // low[k] counts the positions whose sample base - k lies before the first source
            // pixel, high[k] those whose sample base + 1 + k lies past the last. From 9 to 20
            // columns both come to 1, 3 and 6.
            for (int k = 0; k < 3; ++k) {
                low[k] += p < k ? 1 : 0;
                high[k] += p >= size - 1 - k ? 1 : 0;
            }
        };
        std::int32_t top[3] = {}, bottom[3] = {}, left[3] = {}, right[3] = {};
        for (int y = 0; y < h; ++y) {
            // A source row is 9 pixels of 4 elements and one spare, 37 in all, so base -1 becomes
            // the offset -37.
            axis(y, 7, h, rowOffsets, rowFractions, 9 * 4 + 1, top, bottom);
        }
        for (int x = 0; x < w; ++x) {
            axis(x, 9, w, colOffsets, colFractions, 4, left, right);
        }
        // Interleaves the counts into the order in which run passes them: top, bottom, left and
        // right for k = 0, then for k = 1 and k = 2.
        for (int k = 0; k < 3; ++k) {
            counts[4 * k] = top[k];
            counts[4 * k + 1] = bottom[k];
            counts[4 * k + 2] = left[k];
            counts[4 * k + 3] = right[k];
        }
        std::vector<float> rowWeights(6 * h);
        std::vector<float> colWeights(6 * w);
        BuildLanczosWeights(rowFractions.data(), h, rowWeights.data(), LanczosWindowTable);
        BuildLanczosWeights(colFractions.data(), w, colWeights.data(), LanczosWindowTable);
        // The element argument only carries a type. Steps and offsets are in elements here, the
        // same 37 and 4 * w for each type, unlike the byte steps of the row sums.
        const auto run = [&](auto driver, auto element, int channels) {
            using Element = decltype(element);
            const std::vector<Element> source = generator.Values<Element>(37 * 7);
            std::vector<Element> destination = generator.Values<Element>(std::size_t(4 * w) * h);
            driver(source.data(), destination.data(), 37, 4 * w, 9, 7, w, h, rowOffsets.data(), colOffsets.data(),
                   colWeights.data(), rowWeights.data(), counts[0], counts[1], counts[2], counts[3], counts[4],
                   counts[5], counts[6], counts[7], counts[8], counts[9], counts[10], counts[11], 4, channels);
            // Hashed whole, so pixels that a driver leaves alone count with the generator's
            // values.
            digest.Add(destination);
        };
        for (const int channels : {3, 4}) {
            run(ResizeBorderLanczosU16Ch3Or4, std::uint16_t{}, channels);
            run(ResizeBorderLanczosS16Ch3Or4, std::int16_t{}, channels);
            run(ResizeBorderLanczosF32Ch3Or4, float{}, channels);
        }
    }

    // The entry point with every mode, alone and with each flag; super-sampling only shrinks.
    for (const ResizeInterpolation mode : {kResizeNearest, kResizeLinear, kResizeCubic, kResizeCubicBSpline,
                                           kResizeCatmullRom, kResizeCubicHalfB, kResizeSuperSample, kResizeLanczos}) {
        // 0 runs the mode alone. Eight modes, four flags and two factors make 64 calls.
        for (const ResizeInterpolation flag : {0, kResizeSmoothEdges, kResizeWeightEdges, kResizeAntialias}) {
            const std::vector<std::uint8_t> source = generator.Values<std::uint8_t>(4 * 23 * 19);
            // The vertical factor is 1.125 times this one: 0.8125 gives 0.9140625, still below 1
            // as super-sampling needs. These products are exact in binary.
            for (const double factor : {0.4375, mode == kResizeSuperSample ? 0.8125 : 2.25}) {
                std::vector<std::uint8_t> destination = generator.Values<std::uint8_t>(4 * 60 * 50);
                // Larger than the scaled source region, which is at most 21 * 2.25 = 47.25 by 16 *
                // 2.53125 = 40.5 pixels, so part of it lies beyond the image.
                const ImageRegion region{1, 1, 58, 48};
                std::int32_t workSize = 0;
                // The size query has to succeed for every pair of mode and flag. The resize itself
                // may return any status, which is hashed along with the destination.
                ASSERT_EQ(kStatusOk, EntryBufferSize({23, 19}, region, factor, factor * 1.125, mode | flag, &workSize));
                std::vector<std::uint8_t> work(static_cast<std::size_t>(workSize));
                digest.Add(ResizeU8Ch3Of4(source.data(), {23, 19}, 4 * 23, {1, 2, 21, 16}, destination.data(), 4 * 60,
                                          region, factor, factor * 1.125, 0.3, -0.7, mode | flag, work.data()));
                digest.Add(destination);
            }
        }
    }

    // The antialiased path for every element type and layout.
    const ResizePixelLayout layouts[] = {{ResizeElementType::U8, 1, 1, false}, {ResizeElementType::U8, 3, 3, false},
                                         {ResizeElementType::U8, 4, 3, false}, {ResizeElementType::U8, 4, 4, false},
                                         {ResizeElementType::U8, 0, 3, true},  {ResizeElementType::U8, 0, 4, true}};
    // Taken by value because elementType changes for each call. It has to agree with the template
    // argument, which sizes the buffers that the resize then reads by elementType.
    for (ResizePixelLayout layout : layouts) {
        AddAntialiased<std::uint8_t>(digest, generator, layout);
        layout.elementType = ResizeElementType::U16;
        AddAntialiased<std::uint16_t>(digest, generator, layout);
        layout.elementType = ResizeElementType::S16;
        AddAntialiased<std::int16_t>(digest, generator, layout);
        layout.elementType = ResizeElementType::F32;
        AddAntialiased<float>(digest, generator, layout);
        layout.elementType = ResizeElementType::F64;
        AddAntialiased<double>(digest, generator, layout);
    }

    // This value also changes when a case is added, dropped or moved, even if every routine gives
    // the same results. On a mismatch the message ends with the digest found, in hexadecimal.
    EXPECT_EQ(0x1aac40fe34816c57ull, digest.Value()) << std::hex << digest.Value();
}

} // namespace QuillmarkTest

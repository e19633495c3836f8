/*
 * Compares the channel copies, extractions, insertion and plane interleaving with the plain loops
 * of ChannelModel. Builder templates wrap each routine in a RowRoutine: a name, the byte size of
 * each argument for a length n, the variants to call, the model and, for interleaving, its own
 * list of widths. ChannelRoutines gathers these, and two tests pass them to shared checkers, one
 * for results and one for bounds. The last two tests use hand-written numbers and do not rely on
 * the model.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ChannelCopies.h"
#include "imaging/tests/ChannelCopiesModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The length counts elements, not pixels, and an incomplete last pixel is left alone: n = 7 copies
// elements 0 to 2 only. Both buffers still span all n elements, so the fourth element of each
// pixel belongs to the destination being compared.
template <class T>
RowRoutine ThreeOfFour(std::string name, void (*routine)(const T*, T*, std::int32_t))
{
    return {std::move(name),
            {Elements(sizeof(T)), Elements(sizeof(T))},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[0]), As<T>(a[1]), n); }},
            [](std::uint8_t* const* a, int n) { ChannelModel::CopyThreeOfFour(a[0], a[1], n, sizeof(T)); },
            {}};
}

// The source reaches from the chosen channel of pixel 0 to that channel of the last pixel, no
// further; the ordinary form and its Streaming twin are variants.
template <class T>
RowRoutine Extract(std::string name, std::size_t channels, void (*ordinary)(const T*, T*, std::int32_t),
                   void (*streaming)(const T*, T*, std::int32_t))
{
    // For ten 16-bit elements from three channels this is 2 x (3 x 9 + 1) = 56 bytes, so reading
    // the whole last pixel would leave the source. The zero case is separate because n - 1 would
    // wrap in the unsigned product.
    const RowArgument source{[channels](int n) { return n == 0 ? 0 : sizeof(T) * (channels * (n - 1) + 1); }, {}, 1};
    std::vector<RowCall> variants;
    for (auto* routine : {ordinary, streaming}) {
        // A routine with no streaming twin passes nullptr and gets one variant.
        if (routine != nullptr) {
            variants.push_back([routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[0]), As<T>(a[1]), n); });
        }
    }
    return {std::move(name),
            {source, Elements(sizeof(T))},
            variants,
            [channels](std::uint8_t* const* a, int n) { ChannelModel::Extract(a[0], a[1], n, channels, sizeof(T)); },
            {}};
}

// Widths past every alignment lead-in and group of eight pixels (several rows make a sweep of
// widths to 80 costly).
std::vector<int> InterleaveWidths()
{
    std::vector<int> widths;
    for (int width = 0; width <= 40; ++width) {
        widths.push_back(width);
    }
    widths.insert(widths.end(), {63, 64, 65, 129, 257});
    return widths;
}

struct InterleaveShape {
    int height;
    // Padding is in bytes and may be odd, so a row need not start at a multiple of the element
    // size.
    std::ptrdiff_t planePad;
    std::ptrdiff_t imagePad;
    bool upward;
};

// Planes and image of height rows of the sweep's width, rows padded apart; upward shapes start at
// the last row in memory and step back. Arguments: plane 0, the image, planes 1 to N - 1.
template <class T, std::size_t N>
RowRoutine Interleave(std::string name, InterleaveShape shape,
                      void (*routine)(const T* const*, std::int32_t, T*, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t))
{
    const auto planeStep = [shape](int width) { return static_cast<std::ptrdiff_t>(sizeof(T)) * width + shape.planePad; };
    const auto imageStep = [shape](int width) {
        return static_cast<std::ptrdiff_t>(N * sizeof(T)) * width + shape.imagePad;
    };
    // Padding after the last row is left out. Three rows of ten 16-bit elements padded by 5 have a
    // step of 25 and an extent of 2 x 25 + 20 = 70 bytes, not 75.
    const auto extent = [shape](std::ptrdiff_t step, std::ptrdiff_t row) {
        return static_cast<std::size_t>((shape.height - 1) * step + row);
    };
    const RowArgument plane{[=](int n) { return n == 0 ? 0 : extent(planeStep(n), sizeof(T) * n); }, {}, 1};
    const RowArgument image{[=](int n) { return n == 0 ? 0 : extent(imageStep(n), N * sizeof(T) * n); }, {}, 1};
    std::vector<RowArgument> arguments = {plane, image};
    for (std::size_t k = 1; k < N; ++k) {
        arguments.push_back(plane);
    }
    // The first row's start and the signed steps of a call of width n.
    struct Layout {
        const std::uint8_t* planes[N];
        std::uint8_t* image;
        std::ptrdiff_t planeStep;
        std::ptrdiff_t imageStep;
    };
    // Everything is captured by value because the calls built from this lambda outlive the
    // function. For two upward rows of ten 16-bit elements padded by 3, each plane starts 23 bytes
    // into its buffer and has a step of -23, so the second row lands on the buffer's start.
    const auto layout = [=](std::uint8_t* const* a, int n) {
        Layout l{};
        const std::ptrdiff_t sign = shape.upward ? -1 : 1;
        const std::ptrdiff_t last = shape.upward ? shape.height - 1 : 0;
        l.planeStep = sign * planeStep(n);
        l.imageStep = sign * imageStep(n);
        for (std::size_t k = 0; k < N; ++k) {
            // Argument 1 is the image, as the destination is in the other builders, so plane 1 is
            // found at a[2].
            l.planes[k] = a[k == 0 ? 0 : k + 1] + last * planeStep(n);
        }
        l.image = a[1] + last * imageStep(n);
        return l;
    };
    std::vector<RowCall> variants;
    for (std::int32_t nonTemporal : {0, 1}) {
        variants.push_back([=](std::uint8_t* const* a, int n) {
            // Width 0 comes with null pointers but a nonzero height, so the routine must return
            // before it reads the plane list.
            if (n == 0) {
                routine(nullptr, 0, nullptr, 0, 0, shape.height, nonTemporal);
                return;
            }
            const Layout l = layout(a, n);
            const T* planes[N];
            for (std::size_t k = 0; k < N; ++k) {
                planes[k] = reinterpret_cast<const T*>(l.planes[k]);
            }
            routine(planes, static_cast<std::int32_t>(l.planeStep), reinterpret_cast<T*>(l.image),
                    static_cast<std::int32_t>(l.imageStep), n, shape.height, nonTemporal);
        });
    }
    return {std::move(name), arguments, variants,
            [=](std::uint8_t* const* a, int n) {
                // The buffers are empty at width 0, yet the padding alone would make an upward
                // layout point past their start.
                if (n == 0) {
                    return;
                }
                const Layout l = layout(a, n);
                ChannelModel::Interleave(l.planes, l.planeStep, l.image, l.imageStep, n, shape.height, N, sizeof(T));
            },
            InterleaveWidths()};
}

template <class T, std::size_t N>
std::vector<RowRoutine> InterleaveShapes(const std::string& name,
                                         void (*routine)(const T* const*, std::int32_t, T*, std::int32_t,
                                                         std::int32_t, std::int32_t, std::int32_t))
{
    return {Interleave<T, N>(name + " down 3 rows", {3, 5, 7, false}, routine),
            Interleave<T, N>(name + " up 2 rows", {2, 3, 16, true}, routine)};
}

} // namespace

std::vector<RowRoutine> ChannelRoutines()
{
    // The insertion's destination ends at the last byte written, 4(n - 1), hence 4n - 3 bytes: 5
    // for n = 2. Zero is handled apart, since -3 would convert to a huge size.
    std::vector<RowRoutine> routines = {
        ThreeOfFour("CopyRowU8Ch3Of4", &CopyRowU8Ch3Of4),
        ThreeOfFour("CopyRowU16Ch3Of4", &CopyRowU16Ch3Of4),
        {"InsertChannelU8Ch4",
         {Elements(1), {[](int n) { return n == 0 ? std::size_t{0} : std::size_t(4 * n - 3); }, {}, 1}},
         {[](std::uint8_t* const* a, int n) { InsertChannelU8Ch4(a[0], a[1], n); }},
         [](std::uint8_t* const* a, int n) { ChannelModel::Insert(a[0], a[1], n); },
         {}},
        Extract<std::uint8_t>("ExtractChannelU8Ch4", 4, &ExtractChannelU8Ch4, nullptr),
        Extract<std::uint16_t>("ExtractChannelU16Ch3 and Streaming", 3, &ExtractChannelU16Ch3,
                               &ExtractChannelU16Ch3Streaming),
        Extract<std::uint16_t>("ExtractChannelU16Ch4 and Streaming", 4, &ExtractChannelU16Ch4,
                               &ExtractChannelU16Ch4Streaming),
        Extract<std::uint32_t>("ExtractChannelU32Ch3 and Streaming", 3, &ExtractChannelU32Ch3,
                               &ExtractChannelU32Ch3Streaming),
        Extract<std::uint32_t>("ExtractChannelU32Ch4 and Streaming", 4, &ExtractChannelU32Ch4,
                               &ExtractChannelU32Ch4Streaming),
    };
    // The channel count appears in no parameter type of the routines, so it cannot be deduced and
    // must match the routine named beside it.
    for (auto shapes : {InterleaveShapes<std::uint16_t, 3>("InterleavePlanesU16Ch3", &InterleavePlanesU16Ch3),
                        InterleaveShapes<std::uint16_t, 4>("InterleavePlanesU16Ch4", &InterleavePlanesU16Ch4),
                        InterleaveShapes<std::uint32_t, 3>("InterleavePlanesU32Ch3", &InterleavePlanesU32Ch3),
                        InterleaveShapes<std::uint32_t, 4>("InterleavePlanesU32Ch4", &InterleavePlanesU32Ch4)}) {
        routines.insert(routines.end(), shapes.begin(), shapes.end());
    }
    return routines;
}

TEST(ChannelCopies, EveryRoutineMatchesTheModelAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(ChannelRoutines());
}

TEST(ChannelCopies, NothingIsReadOrWrittenPastTheRows)
{
    ExpectEveryRoutineStaysInsideItsArguments(ChannelRoutines());
}

TEST(ChannelCopies, TheChosenChannelIsMoved)
{
    // Channel 2 of a three-channel row: elements 2, 5, 8 and so on.
    std::uint16_t row[30];
    // Each value tells its own index: the last one extracted, 1029, comes from row[29], the end of
    // the array.
    for (int i = 0; i < 30; ++i) {
        row[i] = static_cast<std::uint16_t>(1000 + i);
    }
    std::uint16_t channel[10] = {};
    ExtractChannelU16Ch3(row + 2, channel, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(1002 + 3 * i, channel[i]);
    }
    // Insertion writes only its channel; a count of 4 makes a three-of-four copy write elements
    // 0 to 2 of one pixel.
    std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t values[2] = {90, 91};
    // The caller picks the channel by offsetting the pointer: from pixels + 1, the two values land
    // at indexes 1 and 5.
    InsertChannelU8Ch4(values, pixels + 1, 2);
    const std::uint8_t inserted[8] = {1, 90, 3, 4, 5, 91, 7, 8};
    EXPECT_TRUE(std::equal(pixels, pixels + 8, inserted));
    const std::uint8_t source[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    CopyRowU8Ch3Of4(source, pixels, 4);
    const std::uint8_t copied[8] = {10, 11, 12, 4, 5, 91, 7, 8};
    EXPECT_TRUE(std::equal(pixels, pixels + 8, copied));
}

// Height 1 reads only the first row of each plane: the rows after it may be anything, or absent.
TEST(ChannelCopies, InterleavingOneRowReadsOnlyTheFirstRowOfEachPlane)
{
    std::uint32_t a[5] = {1, 2, 3, 4, 5};
    std::uint32_t b[5] = {6, 7, 8, 9, 10};
    std::uint32_t c[5] = {11, 12, 13, 14, 15};
    const std::uint32_t* planes[3] = {a, b, c};
    // Five pixels of three elements fill 15 places; the sixteenth keeps its filler and shows a
    // write past the row.
    std::uint32_t image[16];
    std::fill(image, image + 16, 0xDDDDDDDDu);
    // A step far past the planes' ends: any read of a second row would leave the arrays.
    InterleavePlanesU32Ch3(planes, 1 << 30, image, 1 << 30, 5, 1, 0);
    const std::uint32_t expected[16] = {1, 6, 11, 2, 7, 12, 3, 8, 13, 4, 9, 14, 5, 10, 15, 0xDDDDDDDDu};
    EXPECT_TRUE(std::equal(image, image + 16, expected));
}

} // namespace QuillmarkTest

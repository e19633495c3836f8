/*
 * Checks the plain row kernels one by one, outside any driver, against a model computed in double.
 * PlainRows gives the kernels of an element type common names, AddRoutines wraps them in lambdas
 * of one shared signature, and HorizontalRoutine and VerticalRoutine turn a wrapped call into a
 * RowRoutine: row lengths, arguments with random fillers, the kernel call and the model. The order
 * in which a routine adds its arguments is the index order that both its call and its model rely
 * on, so the three must change together. The finished list is built once and shared by the three
 * tests.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorCubicNewtonPlain.h"
#include "imaging/ResizeInteriorCubicPlain.h"
#include "imaging/ResizeInteriorLanczosClampedPlain.h"
#include "imaging/ResizeInteriorLanczosPlain.h"
#include "imaging/tests/KernelSlotHarness.h"
#include "imaging/tests/PlainFilterModel.h"
#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
namespace Model = PlainFilterModel;

namespace {

// The plain row kernels of one element type.
template <class Element>
struct PlainRows;

template <>
struct PlainRows<std::uint8_t> {
    static constexpr auto CubicOne = &InterpolateRowCubicWeightedU8Ch1Plain;
    static constexpr auto CubicThree = &InterpolateRowCubicWeightedU8Ch3Plain;
    static constexpr auto CubicFour = &InterpolateRowCubicWeightedU8Ch4Plain;
    static constexpr auto CubicAll = &BlendRowsCubicWeightedU8Plain;
    static constexpr auto CubicThreeOfFour = &BlendRowsCubicWeightedU8Ch3Of4Plain;
    static constexpr auto LanczosOne = &InterpolateRowLanczosU8Ch1Plain;
    static constexpr auto LanczosThree = &InterpolateRowLanczosU8Ch3Plain;
    static constexpr auto LanczosFour = &InterpolateRowLanczosU8Ch4Plain;
    static constexpr auto LanczosAll = &BlendRowsLanczosU8Plain;
    static constexpr auto LanczosThreeOfFour = &BlendRowsLanczosU8Ch3Of4Plain;
    // The one-element Newton kernel follows another naming pattern than the three- and
    // four-element ones below it. The model makes the same split: HorizontalRoutine passes
    // shape.values == 1 to NewtonHorizontal.
    static constexpr auto NewtonOne = &InterpolateRowCubicNewtonU8Ch1Plain;
    static constexpr auto NewtonThree = &InterpolateRowCubicU8Ch3Plain;
    static constexpr auto NewtonFour = &InterpolateRowCubicU8Ch4Plain;
    static constexpr auto NewtonAll = &BlendRowsCubicNewtonU8Plain;
    static constexpr auto NewtonThreeOfFour = &BlendRowsCubicNewtonU8Ch3Of4Plain;
    // The clamped set has horizontal kernels here and no row blends, so AddRoutines builds no
    // vertical routine for it.
    static constexpr auto ClampedOne = &InterpolateRowLanczosClampedU8Ch1Plain;
    static constexpr auto ClampedThree = &InterpolateRowLanczosClampedU8Ch3Plain;
    static constexpr auto ClampedFour = &InterpolateRowLanczosClampedU8Ch4Plain;
};

template <>
struct PlainRows<std::uint16_t> {
    static constexpr auto CubicOne = &InterpolateRowCubicWeightedU16Ch1Plain;
    static constexpr auto CubicThree = &InterpolateRowCubicWeightedU16Ch3Plain;
    static constexpr auto CubicFour = &InterpolateRowCubicWeightedU16Ch4Plain;
    static constexpr auto CubicAll = &BlendRowsCubicWeightedU16Plain;
    static constexpr auto CubicThreeOfFour = &BlendRowsCubicWeightedU16Ch3Of4Plain;
    static constexpr auto LanczosOne = &InterpolateRowLanczosU16Ch1Plain;
    static constexpr auto LanczosThree = &InterpolateRowLanczosU16Ch3Plain;
    static constexpr auto LanczosFour = &InterpolateRowLanczosU16Ch4Plain;
    static constexpr auto LanczosAll = &BlendRowsLanczosU16Plain;
    static constexpr auto LanczosThreeOfFour = &BlendRowsLanczosU16Ch3Of4Plain;
    static constexpr auto NewtonOne = &InterpolateRowCubicNewtonU16Ch1Plain;
    static constexpr auto NewtonThree = &InterpolateRowCubicU16Ch3Plain;
    static constexpr auto NewtonFour = &InterpolateRowCubicU16Ch4Plain;
    static constexpr auto NewtonAll = &BlendRowsCubicNewtonU16Plain;
    static constexpr auto NewtonThreeOfFour = &BlendRowsCubicNewtonU16Ch3Of4Plain;
    static constexpr auto ClampedOne = &InterpolateRowLanczosClampedU16Ch1Plain;
    static constexpr auto ClampedThree = &InterpolateRowLanczosClampedU16Ch3Plain;
    static constexpr auto ClampedFour = &InterpolateRowLanczosClampedU16Ch4Plain;
};

template <>
struct PlainRows<float> {
    static constexpr auto CubicOne = &InterpolateRowCubicWeightedF32Ch1Plain;
    static constexpr auto CubicThree = &InterpolateRowCubicWeightedF32Ch3Plain;
    static constexpr auto CubicFour = &InterpolateRowCubicWeightedF32Ch4Plain;
    static constexpr auto CubicAll = &BlendRowsCubicWeightedF32Plain;
    static constexpr auto CubicThreeOfFour = &BlendRowsCubicWeightedF32Ch3Of4Plain;
    static constexpr auto LanczosOne = &InterpolateRowLanczosF32Ch1Plain;
    static constexpr auto LanczosThree = &InterpolateRowLanczosF32Ch3Plain;
    static constexpr auto LanczosFour = &InterpolateRowLanczosF32Ch4Plain;
    static constexpr auto LanczosAll = &BlendRowsLanczosF32Plain;
    static constexpr auto LanczosThreeOfFour = &BlendRowsLanczosF32Ch3Of4Plain;
    static constexpr auto NewtonOne = &InterpolateRowCubicNewtonF32Ch1Plain;
    static constexpr auto NewtonThree = &InterpolateRowCubicF32Ch3Plain;
    static constexpr auto NewtonFour = &InterpolateRowCubicF32Ch4Plain;
    static constexpr auto NewtonAll = &BlendRowsCubicNewtonF32Plain;
    static constexpr auto NewtonThreeOfFour = &BlendRowsCubicNewtonF32Ch3Of4Plain;
    static constexpr auto ClampedOne = &InterpolateRowLanczosClampedF32Ch1Plain;
    static constexpr auto ClampedThree = &InterpolateRowLanczosClampedF32Ch3Plain;
    static constexpr auto ClampedFour = &InterpolateRowLanczosClampedF32Ch4Plain;
};

// There are no Newton or clamped members for this type, so AddRoutines must name them inside its
// if constexpr. With a plain if, that code would still be compiled for int16_t and fail to find
// them.
template <>
struct PlainRows<std::int16_t> {
    static constexpr auto CubicOne = &InterpolateRowCubicWeightedS16Ch1Plain;
    static constexpr auto CubicThree = &InterpolateRowCubicWeightedS16Ch3Plain;
    static constexpr auto CubicFour = &InterpolateRowCubicWeightedS16Ch4Plain;
    static constexpr auto CubicAll = &BlendRowsCubicWeightedS16Plain;
    static constexpr auto CubicThreeOfFour = &BlendRowsCubicWeightedS16Ch3Of4Plain;
    static constexpr auto LanczosOne = &InterpolateRowLanczosS16Ch1Plain;
    static constexpr auto LanczosThree = &InterpolateRowLanczosS16Ch3Plain;
    static constexpr auto LanczosFour = &InterpolateRowLanczosS16Ch4Plain;
    static constexpr auto LanczosAll = &BlendRowsLanczosS16Plain;
    static constexpr auto LanczosThreeOfFour = &BlendRowsLanczosS16Ch3Of4Plain;
};
// The row kernels' sets: taps per pixel and before the offset's pixel, and weights per entry.
enum class Set { Cubic, Newton, Lanczos, Clamped };

// Also the number of work rows that a vertical kernel blends. The arrays of 6 in the routines
// below are sized for the largest result this can give.
int TapsOf(Set set)
{
    return set == Set::Cubic || set == Set::Newton ? 4 : 6;
}

// A Newton entry is a single fraction from which the four weights follow, so entry j of its table
// starts at j. For the other sets entry j starts at taps * j.
int WeightsPerEntry(Set set)
{
    return set == Set::Newton ? 1 : TapsOf(set);
}

// Length 0 is a real call: offsets, weights and output are empty while the source still has
// pixels. Lengths 3, 4 and 5 surround a group of four, so kernels meet a full group, a short one
// and one with a remainder. The lengths also shape the inputs, so changing them changes the digest
// expected below.
const std::vector<int>& RowLengths()
{
    static const std::vector<int> lengths = {0, 1, 2, 3, 4, 5, 7, 9, 16};
    return lengths;
}

// The unnamed int is the row length, which the filler signature carries and this filler doesn't
// need. Bytes after the last whole element are left as they were.
template <class Element>
void FillSamples(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    for (std::size_t i = 0; i + sizeof(Element) <= size; i += sizeof(Element)) {
        Write(data, i / sizeof(Element), RandomElement<Element>(random));
    }
}

// Weights of either sign; fractions in [0, 1] for the Newton form.
void FillWeights(Set set, std::uint8_t* data, std::size_t size, RowRandom& random)
{
    // The units are drawn in a statement of their own, before the divisor is chosen, which fixes
    // the order of the two draws and with it the sequence that a seed produces. For the sets other
    // than Newton the units run from -512 to 1536, so dividing by 1024 and halving gives -0.25 to
    // 0.75. Quotients by 1024 are exact in binary, while most by 1000 are rounded, so both kinds
    // of weight occur.
    for (std::size_t i = 0; i < size / 4; ++i) {
        const float units = set == Set::Newton ? float(random.Below(1025)) : float(int(random.Below(2049)) - 512);
        Write(data, i, units / (random.Below(2) == 0 ? 1024.0f : 1000.0f) * (set == Set::Newton ? 1.0f : 0.5f));
    }
}

// Values from -100 to 500 in steps of 0.001. They lie on both sides of the 8-bit range, so a blend
// can also produce results below 0 or above 255 that have to be stored.
void FillWorkValues(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    for (std::size_t i = 0; i < size / 4; ++i) {
        Write(data, i, float(int(random.Below(600001)) - 100000) / 1000.0f);
    }
}

// A horizontal kernel's source: sourcePixels(length) pixels of stride elements, the last one cut
// after its values elements so that no element past the ones read exists; the row pointer lies
// left pixels in (the clamped kernels' margin).
struct HorizontalShape {
    Set set;
    // Elements read from a source pixel, and floats written for it. The output is packed, whatever
    // the stride.
    int values;
    // Elements from one pixel to the next. Values 3 with stride 4 reads three elements and steps
    // over the fourth.
    int stride;
    // The margin told to the clamped kernels and their model. It may be larger than the number of
    // pixels that the buffer really holds there, see Left().
    int leftMargin = 0;

    // Pixels that exist before the row pointer. A clamped offset is at least 0 and its taps begin
    // two pixels earlier, so no more than 2 are ever needed: margin 1 gives 1, margin 5 gives 2.
    // Allocating all 5 would let a read too far to the left go unnoticed.
    int Left() const
    {
        return set == Set::Clamped ? std::min(std::max(leftMargin, 0), 2) : 0;
    }
    // The six extra pixels leave room for a full set of taps at every length. At length 1 the
    // width is 7, which gives the offsets 7 - 6 + 1 = 2 positions with six taps and 4 positions
    // with four.
    int SourceWidth(int length) const
    {
        return length + 6;
    }
    // For a cubic row of length 4 with values 3 and stride 4 this is (0 + 10 - 1) * 4 + 3 = 39
    // elements, one less than ten whole pixels.
    std::size_t SourceElements(int length) const
    {
        return std::size_t((Left() + SourceWidth(length) - 1) * stride + values);
    }
};

// The kernels' calls, type-erased so that each routine and its model are compiled once per element
// type, not once per kernel: instantiated for every kernel, the models made this file the slowest
// of the build to compile under the sanitizers.
template <class Element>
using HorizontalCall = std::function<void(const Element* source, int length, const std::int32_t* offsets,
                                          const float* weights, float* out, int sourceWidth)>;
template <class Element>
using VerticalCall =
    std::function<void(Element* destination, int length, const float* weights, const float* const* rows)>;

// Describes a horizontal kernel. The arguments are a[0] source, a[1] offsets, a[2] weights and
// a[3] output floats, and the lambdas below index them by these numbers.
template <class Element>
RowRoutine HorizontalRoutine(const std::string& name, HorizontalShape shape, HorizontalCall<Element> call)
{
    const int taps = TapsOf(shape.set);
    const int before = taps == 4 ? 1 : 2;
    RowRoutine routine;
    routine.name = name;
    routine.lengths = RowLengths();
    routine.arguments.push_back(Elements(sizeof(Element), 0, 0, FillSamples<Element>));
    // The source size is no plain multiple of the length, as it has extra pixels and a shortened
    // last one, so the size function is set here from the shape.
    routine.arguments.back().bytes = [shape](int length) { return sizeof(Element) * shape.SourceElements(length); };
    routine.arguments.back().alignment = sizeof(Element);
    // Clamped offsets never decrease and reach every pixel; the others lie where every tap exists.
    routine.arguments.push_back(
        Elements(4, 1, 0, [shape, before, taps](std::uint8_t* data, std::size_t size, int length, RowRandom& random) {
            // For the sets that don't clamp, a cubic row of length 4 has width 10, so x is 1 + (0
            // to 6) = 1 to 7 and its taps x - 1 to x + 2 cover pixels 0 to 9. With six taps x is 2
            // to 6 and x - 2 to x + 3 covers the same range.
            const int width = shape.SourceWidth(length);
            std::vector<std::int32_t> pixels;
            for (std::size_t j = 0; j < size / 4; ++j) {
                pixels.push_back(shape.set == Set::Clamped
                                     ? std::int32_t(random.Below(std::uint32_t(width)))
                                     : std::int32_t(before + random.Below(std::uint32_t(width - taps + 1))));
            }
            // Sorting gives the non-decreasing order that the clamped kernels are called with.
            // Repeated offsets remain possible.
            if (shape.set == Set::Clamped) {
                std::sort(pixels.begin(), pixels.end());
            }
            // Offsets are counted in elements, not pixels, so pixel 5 at stride 4 is stored as 20.
            for (std::size_t j = 0; j < pixels.size(); ++j) {
                Write(data, j, pixels[j] * shape.stride);
            }
        }));
    routine.arguments.back().alignment = 4;
    routine.arguments.push_back(Elements(4, std::size_t(WeightsPerEntry(shape.set)), 0,
                                         [shape](std::uint8_t* data, std::size_t size, int, RowRandom& random) {
                                             FillWeights(shape.set, data, size, random);
                                         }));
    routine.arguments.back().alignment = 4;
    routine.arguments.push_back(Elements(4, std::size_t(shape.values)));
    routine.arguments.back().alignment = 4;
    // The row pointer starts Left() pixels into the buffer, so pixel indexes down to -Left() are
    // valid. The source width goes to every call, though only the wrappers of the clamped kernels
    // pass it on.
    routine.variants.push_back([shape, call](std::uint8_t* const* a, int length) {
        call(As<const Element>(a[0]) + shape.Left() * shape.stride, length, As<const std::int32_t>(a[1]),
             As<const float>(a[2]), As<float>(a[3]), shape.SourceWidth(length));
    });
    routine.model = [shape, taps, before](std::uint8_t* const* a, int length) {
        const int perEntry = WeightsPerEntry(shape.set);
        for (int j = 0; j < length; ++j) {
            // The division is exact, since the filler stored whole multiples of the stride, and
            // gives back the pixel index.
            const int x = Read<std::int32_t>(a[1], std::size_t(j)) / shape.stride;
            float weights[6];
            for (int k = 0; k < perEntry; ++k) {
                weights[k] = Read<float>(a[2], std::size_t(perEntry * j + k));
            }
            for (int c = 0; c < shape.values; ++c) {
                // Element c of pixel k, counted from the row pointer as the kernel does, so k may
                // be negative down to -Left(). All arithmetic from here on is in double and is
                // rounded to float once, when the result is written.
                const auto p = [&](int k) {
                    return double(Read<Element>(a[0], std::size_t((shape.Left() + k) * shape.stride + c)));
                };
                double value = 0;
                if (shape.set == Set::Newton) {
                    value = Model::NewtonHorizontal(p(x - 1), p(x), p(x + 1), p(x + 2),
                                                    Model::NewtonOf(weights[0], false), shape.values == 1);
                } else if (shape.set == Set::Clamped) {
                    // The nominal margin is passed, not Left(), because the kernel was given the
                    // same number. With margin 5 both are told of five pixels although two exist,
                    // and the taps don't reach the other three.
                    value = Model::ClampedHorizontal(p, weights, x, shape.leftMargin, shape.SourceWidth(length));
                } else {
                    // The products are kept apart in tap order and added by Model::Sum, so the
                    // order of summation, which affects rounding, is decided in one place.
                    double terms[6] = {};
                    for (int k = 0; k < taps; ++k) {
                        terms[k] = p(x + k - before) * double(weights[k]);
                    }
                    value = Model::Sum(terms, taps);
                }
                Write(a[3], std::size_t(shape.values * j + c), float(value));
            }
        }
    };
    return routine;
}

// A vertical kernel: the destination (count elements, or width 4-element pixels), the weights (or
// the Newton form's fraction), and the work rows.
template <class Element>
RowRoutine VerticalRoutine(const std::string& name, Set set, bool threeOfFour, VerticalCall<Element> call)
{
    // The arguments are a[0] destination, a[1] weights and a[2 + r] work row r, so the number of
    // arguments depends on the set: 6 with four rows, 8 with six.
    const int rows = TapsOf(set);
    RowRoutine routine;
    routine.name = name;
    routine.lengths = RowLengths();
    routine.arguments.push_back(Elements(sizeof(Element), threeOfFour ? 4 : 1));
    routine.arguments.back().alignment = sizeof(Element);
    // One set of weights serves the whole row, so its size doesn't grow with the length: 16 bytes
    // for cubic, 24 for Lanczos and 4 for the single Newton fraction.
    routine.arguments.push_back(Fixed(
        std::size_t(4 * WeightsPerEntry(set)),
        [set](std::uint8_t* data, std::size_t size, int, RowRandom& random) { FillWeights(set, data, size, random); }));
    routine.arguments.back().alignment = 4;
    for (int r = 0; r < rows; ++r) {
        // Work rows are packed: three floats per pixel even where the destination pixel has four
        // elements.
        routine.arguments.push_back(Elements(4, threeOfFour ? 3 : 1, 0, FillWorkValues));
        routine.arguments.back().alignment = 4;
    }
    routine.variants.push_back([rows, call](std::uint8_t* const* a, int length) {
        // Entries past the set's row count stay null. blend4 and the Newton wrapper pass on r[0]
        // to r[3], and blend6 passes all six.
        const float* r[6] = {};
        for (int k = 0; k < rows; ++k) {
            r[k] = As<const float>(a[2 + k]);
        }
        call(As<Element>(a[0]), length, As<const float>(a[1]), r);
    });
    routine.model = [set, rows, threeOfFour](std::uint8_t* const* a, int length) {
        const int values = threeOfFour ? 3 * length : length;
        for (int k = 0; k < values; ++k) {
            // Maps a packed work value to its place in the destination. In the three-of-four form
            // k = 5 goes to element 4 * 1 + 2 = 6, and elements 3, 7, 11 and so on are not written
            // by the model, so a kernel has to leave them alone too.
            const std::size_t element = threeOfFour ? std::size_t(4 * (k / 3) + k % 3) : std::size_t(k);
            const auto r = [&](int m) { return double(Read<float>(a[2 + m], std::size_t(k))); };
            double v = 0;
            if (set == Set::Newton) {
                // The vertical Newton model takes the fraction in two ways: unrounded just for the
                // float kernel that blends all elements, rounded for the integer kernels and for
                // float three-of-four. The horizontal model above always passes false.
                const bool rounded = !std::is_same_v<Element, float> || threeOfFour;
                v = Model::NewtonVertical(r(0), r(1), r(2), r(3), Model::NewtonOf(Read<float>(a[1]), rounded),
                                          threeOfFour);
            } else {
                double terms[6] = {};
                for (int m = 0; m < rows; ++m) {
                    terms[m] = double(Read<float>(a[1], std::size_t(m))) * r(m);
                }
                // The last argument is true for int16_t alone, so that type is summed by another
                // rule than the others. The horizontal model leaves the argument at its default
                // for all types.
                v = Model::Sum(terms, rows, std::is_same_v<Element, std::int16_t>);
            }
            Write(a[0], element, Model::Store<Element>(v));
        }
    };
    return routine;
}

// Every plain row kernel of one element type.
template <class Element>
void AddRoutines(const std::string& type, std::vector<RowRoutine>& routines)
{
    using Rows = PlainRows<Element>;
    using Out = float*;
    using Offsets = const std::int32_t*;
    using Weights = const float*;
    // The Lanczos kernels take the width last, the others second.
    const auto one = [](auto kernel) {
        // Adapts a kernel without a stride argument to HorizontalCall. The unnamed last parameter
        // is the source width, which these kernels don't take.
        return [kernel](const Element* s, int n, Offsets o, Weights w, Out out, int) {
            // The two argument orders are told apart by type: an int variable doesn't convert to a
            // pointer, so just one order can be called, and the branch that doesn't fit is
            // discarded before it could fail to compile.
            if constexpr (std::is_invocable_v<decltype(kernel), const Element*, Offsets, Weights, Out, std::int32_t>) {
                kernel(s, o, w, out, n);
            } else {
                kernel(s, n, o, w, out);
            }
        };
    };
    const auto three = [](auto kernel, int stride) {
        return [kernel, stride](const Element* s, int n, Offsets o, Weights w, Out out, int) {
            if constexpr (std::is_invocable_v<decltype(kernel), const Element*, std::int32_t, Offsets, Weights, Out,
                                              std::int32_t>) {
                kernel(s, stride, o, w, out, n);
            } else {
                // The length and the stride are neighbouring ints here, so swapping them would
                // still compile. The branch test can't catch that, as it sees just the types.
                kernel(s, n, stride, o, w, out);
            }
        };
    };
    const auto blend4 = [](auto kernel) {
        return
            [kernel](Element* d, int n, Weights w, const float* const* r) { kernel(d, n, w, r[0], r[1], r[2], r[3]); };
    };
    const auto blend6 = [](auto kernel) {
        return [kernel](Element* d, int n, Weights w, const float* const* r) {
            kernel(d, n, w, r[0], r[1], r[2], r[3], r[4], r[5]);
        };
    };
    // Since type is a std::string, the sum is a new string and not pointer arithmetic. For U8 it
    // gives "cubic one U8", and the loops below append the stride or margin so that a failure
    // names its exact case.
    const auto name = [&type](const char* what) { return what + type; };
    routines.push_back(HorizontalRoutine<Element>(name("cubic one "), {Set::Cubic, 1, 1}, one(Rows::CubicOne)));
    routines.push_back(HorizontalRoutine<Element>(name("cubic four "), {Set::Cubic, 4, 4}, one(Rows::CubicFour)));
    // The three-element kernels take the stride at run time, so they are run both on packed pixels
    // and on pixels with a fourth element to skip. The four-element kernels have a fixed layout
    // and need one routine.
    for (const int stride : {3, 4}) {
        routines.push_back(HorizontalRoutine<Element>(name("cubic three ") + " of " + std::to_string(stride),
                                                      {Set::Cubic, 3, stride}, three(Rows::CubicThree, stride)));
        routines.push_back(HorizontalRoutine<Element>(name("Lanczos three ") + " of " + std::to_string(stride),
                                                      {Set::Lanczos, 3, stride}, three(Rows::LanczosThree, stride)));
    }
    routines.push_back(HorizontalRoutine<Element>(name("Lanczos one "), {Set::Lanczos, 1, 1}, one(Rows::LanczosOne)));
    routines.push_back(
        HorizontalRoutine<Element>(name("Lanczos four "), {Set::Lanczos, 4, 4}, one(Rows::LanczosFour)));
    routines.push_back(VerticalRoutine<Element>(name("cubic all "), Set::Cubic, false, blend4(Rows::CubicAll)));
    routines.push_back(
        VerticalRoutine<Element>(name("cubic three of four "), Set::Cubic, true, blend4(Rows::CubicThreeOfFour)));
    routines.push_back(VerticalRoutine<Element>(name("Lanczos all "), Set::Lanczos, false, blend6(Rows::LanczosAll)));
    routines.push_back(
        VerticalRoutine<Element>(name("Lanczos three of four "), Set::Lanczos, true, blend6(Rows::LanczosThreeOfFour)));
    // Must stay if constexpr, because PlainRows<std::int16_t> lacks the members used in this
    // block.
    if constexpr (!std::is_same_v<Element, std::int16_t>) {
        routines.push_back(
            HorizontalRoutine<Element>(name("Newton one "), {Set::Newton, 1, 1}, one(Rows::NewtonOne)));
        routines.push_back(
            HorizontalRoutine<Element>(name("Newton four "), {Set::Newton, 4, 4}, one(Rows::NewtonFour)));
        // Stride 5 is tried for this kernel in addition to 3 and 4, so its step between pixels
        // can't be tied to the two usual layouts.
        for (const int stride : {3, 4, 5}) {
            routines.push_back(HorizontalRoutine<Element>(name("Newton three ") + " of " + std::to_string(stride),
                                                          {Set::Newton, 3, stride}, three(Rows::NewtonThree, stride)));
        }
        // The Newton blends take the fraction by value where the others take a pointer to weights,
        // so it is read from the one-float weights argument here. That read happens at length 0
        // too, which the fixed size of the argument allows.
        const auto newton = [](auto kernel) {
            return [kernel](Element* d, int n, Weights t, const float* const* r) {
                kernel(d, n, *t, r[0], r[1], r[2], r[3]);
            };
        };
        routines.push_back(VerticalRoutine<Element>(name("Newton all "), Set::Newton, false, newton(Rows::NewtonAll)));
        routines.push_back(VerticalRoutine<Element>(name("Newton three of four "), Set::Newton, true,
                                                    newton(Rows::NewtonThreeOfFour)));
        // Margins 0, 1 and 2 give the left taps none, one or both of the pixels they may need.
        // Margin 5 stands for a row that begins well inside its image.
        for (const int margin : {0, 1, 2, 5}) {
            const std::string m = " margin " + std::to_string(margin);
            const auto clamped = [margin](auto kernel) {
                return [kernel, margin](const Element* s, int n, Offsets o, Weights w, Out out, int sourceWidth) {
                    kernel(s, o, w, out, n, margin, sourceWidth);
                };
            };
            routines.push_back(HorizontalRoutine<Element>(name("clamped one ") + m, {Set::Clamped, 1, 1, margin},
                                                          clamped(Rows::ClampedOne)));
            routines.push_back(HorizontalRoutine<Element>(name("clamped four ") + m, {Set::Clamped, 4, 4, margin},
                                                          clamped(Rows::ClampedFour)));
            for (const int stride : {3, 4}) {
                // ClampedThree takes the stride as its second argument, for which the clamped
                // wrapper above has no place, so it gets a lambda of its own.
                routines.push_back(HorizontalRoutine<Element>(
                    name("clamped three ") + m + " of " + std::to_string(stride), {Set::Clamped, 3, stride, margin},
                    [stride, margin](const Element* s, int n, Offsets o, Weights w, Out out, int sourceWidth) {
                        Rows::ClampedThree(s, stride, o, w, out, n, margin, sourceWidth);
                    }));
            }
        }
    }
}

// Built on first use and then shared by the three tests. The order of the types, and of the
// routines within a type, is part of the digest test's input, so a new or moved routine changes
// the expected digest.
const std::vector<RowRoutine>& PlainRowRoutines()
{
    static const std::vector<RowRoutine> routines = [] {
        std::vector<RowRoutine> all;
        AddRoutines<std::uint8_t>("U8", all);
        AddRoutines<std::uint16_t>("U16", all);
        AddRoutines<float>("F32", all);
        AddRoutines<std::int16_t>("S16", all);
        return all;
    }();
    return routines;
}

} // namespace

// Every plain row kernel against the model at every start offset 0 to 15 of its source, tables,
// work rows and destination, with nothing written outside its elements.
TEST(KernelSlotsPlainRows, EveryKernelMatchesTheModelAtEveryOffset)
{
    ExpectEveryRoutineMatchesItsModel(PlainRowRoutines());
}

// With every argument ending where an inaccessible page begins: no read or write past any of
// them, the three-channel kernels' sources ending at element 2 of their last pixel.
TEST(KernelSlotsPlainRows, NoKernelReadsPastItsArguments)
{
    // Uses the same routines as the test above, so the source sizes from SourceElements matter
    // here: rounding them up to whole pixels would hide a read of the unused last element.
    ExpectEveryRoutineStaysInsideItsArguments(PlainRowRoutines());
}

// The digest of a fixed suite over every plain row kernel: the same natively and under Wine.
TEST(KernelSlotsPlainRows, DigestOfAFixedSuite)
{
    std::uint64_t digest = 0xCBF29CE484222325ull;
    // The digest so far is handed to the next routine, so the final number covers all routines in
    // list order. A mismatch tells that some output changed but not which one; the model
    // comparison above names the routine.
    for (const RowRoutine& routine : PlainRowRoutines()) {
        digest = DigestOf(routine, digest);
    }
    EXPECT_EQ(0xc4dd3a83a47cbfedull, digest) << std::hex << digest;
}

} // namespace QuillmarkTest

/*
 * Linear resize of interior pixels in plain scalar code, for 8-bit, 16-bit and float images. A
 * horizontal pass mixes two neighbouring source pixels per column into a work row, and a vertical
 * pass mixes two work rows into a destination row. The templates hold the arithmetic, named
 * kernels fix their channel count, shift and element type, and small structs group the kernels
 * that the drivers at the end pass to RunLinearRing. Both work rows must be filled, by a
 * horizontal pass of the same group, before a vertical pass reads them, because their scale and
 * packing differ between groups. No mutable state lives outside the caller's buffers.
 */
#include "imaging/ResizeInteriorLinearPlain.h"

#include <cstddef>
#include <type_traits>

#include "imaging/ResizeInteriorLinearWeighted.h"
#include "imaging/ResizeLinearRing.h"
#include "imaging/ResizePlainRounding.h"

namespace Quillmark::Imaging {

namespace {

// Fixed-point sums in 32 bits: unsigned for unsigned samples, so the 8-bit and U16 products of up
// to 65535 x 16384 never overflow; signed for signed samples, whose right shift is arithmetic and
// so rounds halves toward plus infinity, as the vector kernels' shifts do.
template <class Element>
using FixedPoint = std::conditional_t<std::is_signed_v<Element>, std::int32_t, std::uint32_t>;

// A 16-bit weight or work value in the arithmetic of Element's kernels: read as unsigned for
// unsigned samples (the 8-bit tables hold their weights and work values in signed 16-bit
// elements), sign-extended for signed ones.
template <class Element, class Value>
FixedPoint<Element> Widen(Value value)
{
    // The sample type picks the branch, not the type of the value: the 8-bit kernels pair unsigned
    // samples with signed 16-bit weights, and those must take the unsigned path.
    if constexpr (std::is_signed_v<Element>) {
        return static_cast<std::int32_t>(value);
    } else {
        // The value becomes unsigned at its own width before it is widened. A 16-bit pattern of
        // all ones thus reads as 65535; widened directly from std::int16_t it would be
        // sign-extended to 4294967295.
        return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Value>>(value));
    }
}

// (p0 x w0 + p1 x w1 + half) >> Shift for channels 0 .. Channels - 1 of each pixel, the right
// neighbour distance elements after the left one; the low bits of the result are stored.
template <int Channels, int Shift, class Element, class Weight, class Work>
void InterpolateFixed(const Element* srcRow, std::int32_t count, std::ptrdiff_t distance,
                      const std::int32_t* colOffsets, const Weight* colWeights, Work* work)
{
    using Sum = FixedPoint<Element>;
    // Half of the divisor 2^Shift, which turns the truncating shift into rounding to nearest: 128
    // for a shift of 8, 8192 for a shift of 14.
    constexpr Sum half = Sum(1) << (Shift - 1);
    for (std::int32_t j = 0; j < count; ++j) {
        // Offsets count elements, not pixels, so pixel 5 of a 4-element layout has offset 20. The
        // right neighbour is read even when its weight is zero, so it has to lie inside the source
        // for every column passed in.
        const Element* left = srcRow + colOffsets[j];
        const Element* right = left + distance;
        // Weights come in pairs, left then right, so column 3 uses entries 6 and 7. The index is
        // widened before it is doubled, which keeps the product out of 32-bit arithmetic where
        // std::ptrdiff_t is wider.
        const Sum w0 = Widen<Element>(colWeights[2 * static_cast<std::ptrdiff_t>(j)]);
        const Sum w1 = Widen<Element>(colWeights[2 * static_cast<std::ptrdiff_t>(j) + 1]);
        // Work pixels are packed at Channels elements whatever the source stride, so three
        // channels of a 4-element pixel take three work values.
        Work* out = work + static_cast<std::ptrdiff_t>(j) * Channels;
        for (int c = 0; c < Channels; ++c) {
            // The cast keeps the low bits and does not saturate, so the result relies on
            // non-negative weights that sum to 16384, which hold it between the two samples. With
            // samples 100 and 200 and weights 4096 and 12288 the sum is 2867200: a shift of 8
            // gives 11200, which is 175 x 64, and a shift of 14 gives 175.
            out[c] = static_cast<Work>((Sum(left[c]) * w0 + Sum(right[c]) * w1 + half) >> Shift);
        }
    }
}

// (u x (16384 - w) + l x w + half) >> Shift: Values work values of each of count pixels into
// elements 0 .. Values - 1 of destination pixels Stride elements apart.
template <int Values, int Stride, int Shift, class Element, class Work>
void BlendFixed(Element* dstRow, std::int32_t count, std::int32_t w, const Work* upper, const Work* lower)
{
    using Sum = FixedPoint<Element>;
    // 524288 for the 8-bit shift of 20, 8192 for the 16-bit shift of 14.
    constexpr Sum half = Sum(1) << (Shift - 1);
    const Sum lowerWeight = static_cast<Sum>(w);
    // Deriving the upper weight makes the pair sum to exactly 16384, so equal work values blend to
    // themselves. With w from 0 to 16384 neither weight is negative and the result stays between
    // the rows; w = 0 yields the upper row, w = 16384 the lower.
    const Sum upperWeight = Sum(16384) - lowerWeight;
    for (std::int32_t j = 0; j < count; ++j) {
        for (int c = 0; c < Values; ++c) {
            // Work rows advance by Values and the destination by Stride. With 3 and 4, pixel 2
            // reads work values 6 to 8 and writes elements 8 to 10, leaving element 11 as it was.
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j) * Values + c;
            const Sum u = Widen<Element>(upper[k]);
            const Sum l = Widen<Element>(lower[k]);
            // An 8-bit trace: work values 11200 (175 x 64) and 6400 (100 x 64) with w = 4096 sum
            // to 163840000, and adding 524288 and shifting by 20 gives 156, the rounded 156.25.
            // For signed samples, halfway between -1 and 0 gives (-8192 + 8192) >> 14 = 0, while
            // halfway between 1 and 0 gives 1.
            dstRow[static_cast<std::ptrdiff_t>(j) * Stride + c] =
                static_cast<Element>((u * upperWeight + l * lowerWeight + half) >> Shift);
        }
    }
}

// p0 + (p1 - p0) x f in double precision, rounded once to a float work value. The difference of
// two 16-bit samples is exact in double, as if formed in integers.
template <int Channels, class Element>
void InterpolateFloat(const Element* srcRow, std::int32_t count, std::ptrdiff_t distance,
                      const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    // A count of zero or less runs no iteration and leaves the work row untouched.
    for (std::int32_t j = 0; j < count; ++j) {
        const Element* left = srcRow + colOffsets[j];
        const Element* right = left + distance;
        // Taking the fraction as double makes the whole expression double. A 16-bit sample
        // difference needs at most 16 bits and a float fraction 24, so their product is exact in
        // the 53 bits of a double.
        const double f = colFractions[j];
        float* out = work + static_cast<std::ptrdiff_t>(j) * Channels;
        for (int c = 0; c < Channels; ++c) {
            // Both samples are loaded as double before they are subtracted, so an unsigned
            // difference can go negative: 200 to 100 at f = 0.25 is 200 + (-100) x 0.25 = 175.
            const double p0 = left[c];
            const double p1 = right[c];
            // The cast to float is the step that brings the result down to the precision of the
            // work row. Fractional parts are kept here, unlike in the fixed-point 16-bit pass,
            // which rounds to whole sample values.
            out[c] = static_cast<float>(p0 + (p1 - p0) * f);
        }
    }
}

// The vertical forms in double precision: u + (l - u) x w, and the weighted u x (1 - w) + l x w.
struct DifferenceForm {
    // Weight of the lower row. The braces used to build this type accept a float because widening
    // to double is not a narrowing conversion.
    double w;

    double operator()(double u, double l) const
    {
        // u = 175 and l = 100 with w = 0.25 give 175 - 18.75 = 156.25. For finite inputs w = 0
        // returns u exactly, while w = 1 can miss l when the two differ widely in magnitude.
        return u + (l - u) * w;
    }
};

// Algebraically the same blend as DifferenceForm, but the two round differently, so swapping one
// for the other can change float results.
struct WeightedForm {
    // The upper weight is formed in double and once per row, not once per element. It is computed
    // from the parameter and not from the member w, so the order in which the members are
    // initialised does not matter.
    explicit WeightedForm(float weight)
        : v(1.0 - static_cast<double>(weight)),
          w(weight)
    {
    }

    double operator()(double u, double l) const
    {
        // With u = 1e30, l = 1 and w = 1 this gives 0 + 1 = 1. The difference form gives 0 there,
        // since 1 - 1e30 rounds to -1e30 and cancels u.
        return u * v + l * w;
    }

    // Weight of the upper row, 1 - w.
    double v;
    double w;
};

// Values work values of each of count pixels, blended by form and rounded once to the element,
// into elements 0 .. Values - 1 of destination pixels Stride elements apart.
template <int Values, int Stride, class Element, class Form>
void BlendFloat(Element* dstRow, std::int32_t count, Form form, const float* upper, const float* lower)
{
    // The form is a template parameter, so one loop serves both blends and the layout rules stay
    // the same for them.
    for (std::int32_t j = 0; j < count; ++j) {
        for (int c = 0; c < Values; ++c) {
            // The same packing as in BlendFixed: the work index steps by Values, the destination
            // index by Stride.
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j) * Values + c;
            // Work values widen to double without loss, so the blend starts from exactly what the
            // horizontal pass stored. RoundPlain is given the destination type and makes the one
            // conversion to it.
            dstRow[static_cast<std::ptrdiff_t>(j) * Stride + c] =
                RoundPlain<Element>(form(static_cast<double>(upper[k]), static_cast<double>(lower[k])));
        }
    }
}

} // namespace

// A shift of 8 removes 8 of the 14 weight bits, so work values keep 6 fractional bits. The
// largest, 255 x 64 = 16320, still fits a signed 16-bit element.
void InterpolateRowLinearU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<1, 8>(srcRow, count, 1, colOffsets, colWeights, work);
}

// The caller gives the distance because three channels may sit in pixels of 3 or 4 elements. With
// 4, the fourth element is skipped and never read.
void InterpolateRowLinearU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t count, std::int32_t distance,
                                    const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<3, 8>(srcRow, count, distance, colOffsets, colWeights, work);
}

// Four channels fill their pixel, so the right neighbour is a fixed 4 elements away.
void InterpolateRowLinearU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<4, 8>(srcRow, count, 4, colOffsets, colWeights, work);
}

// A shift of 14 brings the sum back to sample scale. Samples up to 65535 already fill the 16-bit
// work element, so no fractional bits are kept and a result is rounded here and again in the
// vertical pass.
void InterpolateRowLinearU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::uint16_t* colWeights, std::uint16_t* work)
{
    InterpolateFixed<1, 14>(srcRow, count, 1, colOffsets, colWeights, work);
}

// Work values are at sample scale, as in the one-channel pass, four per pixel.
void InterpolateRowLinearU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::uint16_t* colWeights, std::uint16_t* work)
{
    InterpolateFixed<4, 14>(srcRow, count, 4, colOffsets, colWeights, work);
}

// Signed samples select 32-bit signed sums. The extreme product, -32768 x 16384 = -536870912,
// stays well within range.
void InterpolateRowLinearS16Ch1Plain(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<1, 14>(srcRow, count, 1, colOffsets, colWeights, work);
}

// Takes pixels of 3 or 4 elements through distance and packs three signed work values per pixel in
// either case.
void InterpolateRowLinearS16Ch3Plain(const std::int16_t* srcRow, std::int32_t count, std::int32_t distance,
                                     const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<3, 14>(srcRow, count, distance, colOffsets, colWeights, work);
}

// The weight pair of a column is shared by its four channels, so colWeights holds two entries per
// pixel, not per element.
void InterpolateRowLinearS16Ch4Plain(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::int16_t* colWeights, std::int16_t* work)
{
    InterpolateFixed<4, 14>(srcRow, count, 4, colOffsets, colWeights, work);
}

// Takes one fraction per column, the share of the right sample, where the fixed-point passes take
// a pair of weights. The two kinds of table are not interchangeable.
void InterpolateRowLinearFloatU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<1>(srcRow, count, 1, colOffsets, colFractions, work);
}

// Writes count x 3 floats, whether distance is 3 or 4.
void InterpolateRowLinearFloatU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t count, std::int32_t distance,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<3>(srcRow, count, distance, colOffsets, colFractions, work);
}

// Writes count x 4 floats; the fourth channel is filtered like the others.
void InterpolateRowLinearFloatU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<4>(srcRow, count, 4, colOffsets, colFractions, work);
}

// Signedness affects just the load into double here; from there on the arithmetic is that of the
// unsigned pass.
void InterpolateRowLinearFloatS16Ch1Plain(const std::int16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<1>(srcRow, count, 1, colOffsets, colFractions, work);
}

void InterpolateRowLinearFloatS16Ch3Plain(const std::int16_t* srcRow, std::int32_t count, std::int32_t distance,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<3>(srcRow, count, distance, colOffsets, colFractions, work);
}

void InterpolateRowLinearFloatS16Ch4Plain(const std::int16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<4>(srcRow, count, 4, colOffsets, colFractions, work);
}

// Float samples can differ so much in magnitude that their difference rounds even in double, so
// the exactness that holds for 16-bit samples does not carry over.
void InterpolateRowLinearF32Ch1Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work)
{
    InterpolateFloat<1>(srcRow, count, 1, colOffsets, colFractions, work);
}

// Serves both float groups below, WeightedF32 and LinearF32, so a change here affects the results
// of both.
void InterpolateRowLinearF32Ch3Plain(const float* srcRow, std::int32_t count, std::int32_t distance,
                                     const std::int32_t* colOffsets, const float* colFractions, float* work)
{
    InterpolateFloat<3>(srcRow, count, distance, colOffsets, colFractions, work);
}

void InterpolateRowLinearF32Ch4Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work)
{
    InterpolateFloat<4>(srcRow, count, 4, colOffsets, colFractions, work);
}

// The shift of 20 removes the 14 bits of the row weight and the 6 fractional bits left by the
// horizontal pass. It is tied to that pass's shift of 8: the two add up to 28, twice the 14 weight
// bits. Here count is in elements, so a 4-channel row needs width x 4.
void BlendRowsLinearU8Plain(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                            const std::int16_t* lower)
{
    BlendFixed<1, 1, 20>(dstRow, count, w, upper, lower);
}

// Here count is in pixels, unlike in the kernel above. The fourth destination element keeps its
// earlier value.
void BlendRowsLinearU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                                  const std::int16_t* lower)
{
    BlendFixed<3, 4, 20>(dstRow, count, w, upper, lower);
}

// The largest sum, 65535 x 16384 + 8192 = 1073733632, fits in 32 bits. The shift is 14 because the
// work values carry no fractional bits.
void BlendRowsLinearU16Plain(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                             const std::uint16_t* lower)
{
    BlendFixed<1, 1, 14>(dstRow, count, w, upper, lower);
}

// Steps through packed triples of work values while the destination moves four elements per pixel,
// so the two rows have different lengths.
void BlendRowsLinearU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t count, std::int32_t w,
                                   const std::uint16_t* upper, const std::uint16_t* lower)
{
    BlendFixed<3, 4, 14>(dstRow, count, w, upper, lower);
}

// Halves go toward plus infinity, while the 8-bit and U16 blends round non-negative sums, where
// that is simply upward.
void BlendRowsLinearS16Plain(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                             const std::int16_t* lower)
{
    BlendFixed<1, 1, 14>(dstRow, count, w, upper, lower);
}

void BlendRowsLinearS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                                   const std::int16_t* lower)
{
    BlendFixed<3, 4, 14>(dstRow, count, w, upper, lower);
}

// The work rows are floats with their fractions intact, so rounding to the 16-bit sample happens
// once, at the end, in RoundPlain.
void BlendRowsLinearFloatU16Plain(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper,
                                  const float* lower)
{
    BlendFloat<1, 1>(dstRow, count, DifferenceForm{w}, upper, lower);
}

// Here count is in pixels; three floats are read and three samples written for each.
void BlendRowsLinearFloatU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper,
                                        const float* lower)
{
    BlendFloat<3, 4>(dstRow, count, DifferenceForm{w}, upper, lower);
}

void BlendRowsLinearFloatS16Plain(std::int16_t* dstRow, std::int32_t count, float w, const float* upper,
                                  const float* lower)
{
    BlendFloat<1, 1>(dstRow, count, DifferenceForm{w}, upper, lower);
}

void BlendRowsLinearFloatS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t count, float w, const float* upper,
                                        const float* lower)
{
    BlendFloat<3, 4>(dstRow, count, DifferenceForm{w}, upper, lower);
}

// With a float destination, the final step goes from the double result to float.
void BlendRowsLinearF32Plain(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendFloat<1, 1>(dstRow, count, DifferenceForm{w}, upper, lower);
}

void BlendRowsLinearF32Ch3Of4Plain(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendFloat<3, 4>(dstRow, count, DifferenceForm{w}, upper, lower);
}

// Differs from BlendRowsLinearF32Plain in the form alone; layout, count and work rows are the
// same, so the choice between them affects rounding and not memory access.
void BlendRowsLinearWeightedF32Plain(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    BlendFloat<1, 1>(dstRow, count, WeightedForm(w), upper, lower);
}

// Reads the same packed triples as the difference version and leaves the fourth destination
// element alone.
void BlendRowsLinearWeightedF32Ch3Of4Plain(float* dstRow, std::int32_t count, float w, const float* upper,
                                           const float* lower)
{
    BlendFloat<3, 4>(dstRow, count, WeightedForm(w), upper, lower);
}

namespace {

// The row kernels of each driver, in the roles of the vector drivers' kernels of the same slot.
struct LinearU8 {
    // These three horizontal passes differ in the channels they write per pixel: one, three or
    // four.
    static constexpr auto One = &InterpolateRowLinearU8Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearU8Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearU8Ch4Plain;
    // Blends a run of consecutive elements, so it suits any layout whose work and destination rows
    // are packed alike: one channel, 3-element pixels or four channels.
    static constexpr auto All = &BlendRowsLinearU8Plain;
    // Needed where three channels go into 4-element pixels, since a consecutive run would write
    // over the fourth element.
    static constexpr auto ThreeOfFour = &BlendRowsLinearU8Ch3Of4Plain;
};

// The vector set's three-channel 16-bit pass already works one pixel at a time on integers.
struct WeightedU16 {
    static constexpr auto One = &InterpolateRowLinearU16Ch1Plain;
    // The plain U16 blends below read the work row this pass fills, so it has to hold three packed
    // values per pixel at sample scale, as the plain passes of this group do.
    static constexpr auto Three = &InterpolateRowLinearU16Ch3;
    static constexpr auto Four = &InterpolateRowLinearU16Ch4Plain;
    static constexpr auto All = &BlendRowsLinearU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearU16Ch3Of4Plain;
};

// Both directions shift by 14 in signed arithmetic. Pairing these passes with the 8-bit blends
// would break the scale, since those expect 6 fractional bits.
struct WeightedS16 {
    static constexpr auto One = &InterpolateRowLinearS16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearS16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearS16Ch4Plain;
    static constexpr auto All = &BlendRowsLinearS16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearS16Ch3Of4Plain;
};

// The horizontal passes use the difference form and are shared with LinearF32; the weighted form
// appears in the two blends alone.
struct WeightedF32 {
    static constexpr auto One = &InterpolateRowLinearF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearF32Ch4Plain;
    static constexpr auto All = &BlendRowsLinearWeightedF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearWeightedF32Ch3Of4Plain;
};

// Takes the same samples as WeightedU16 but float fractions and float work rows, so it does not
// round to whole values between the passes.
struct LinearU16 {
    static constexpr auto One = &InterpolateRowLinearFloatU16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearFloatU16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearFloatU16Ch4Plain;
    static constexpr auto All = &BlendRowsLinearFloatU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearFloatU16Ch3Of4Plain;
};

// The signed counterpart of LinearU16; its kernels differ from those in the sample type alone.
struct LinearS16 {
    static constexpr auto One = &InterpolateRowLinearFloatS16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearFloatS16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearFloatS16Ch4Plain;
    static constexpr auto All = &BlendRowsLinearFloatS16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearFloatS16Ch3Of4Plain;
};

// Differs from WeightedF32 in its two blends, which use the difference form.
struct LinearF32 {
    static constexpr auto One = &InterpolateRowLinearF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowLinearF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowLinearF32Ch4Plain;
    static constexpr auto All = &BlendRowsLinearF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLinearF32Ch3Of4Plain;
};

} // namespace

// The work rows hold 16-bit values scaled by 64, not samples, and colWeights holds two entries per
// column. For three channels a work row needs width x 3 elements even when pixelStride is 4.
void ResizeInteriorLinearU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                       std::int16_t* workRowP, std::int16_t* workRowQ, std::int32_t pixelStride,
                                       std::int32_t channels)
{
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRowP, workRowQ, pixelStride, channels);
}

// One channel has no pixel stride or channel count to give, so both are passed as 0, as the other
// one-channel drivers do.
void ResizeInteriorLinearU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                    std::int16_t* workRowP, std::int16_t* workRowQ)
{
    RunLinearRing<LinearU8>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                            workRowP, workRowQ, 0, 0);
}

// Row and column weights are unsigned 16-bit here and signed in the 8-bit driver, matching the
// tables their kernels read.
void ResizeInteriorLinearWeightedU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                                std::uint16_t* workRowP, std::uint16_t* workRowQ,
                                                std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<WeightedU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, pixelStride, channels);
}

void ResizeInteriorLinearWeightedS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                                std::int16_t* workRowP, std::int16_t* workRowQ,
                                                std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<WeightedS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, pixelStride, channels);
}

// Weights are floats here: colWeights holds one fraction per column, not the pairs of the 16-bit
// weighted drivers.
void ResizeInteriorLinearWeightedF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const float* rowWeights, const float* colWeights, float* workRowP,
                                                float* workRowQ, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<WeightedF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, pixelStride, channels);
}

void ResizeInteriorLinearWeightedU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                             std::uint16_t* workRowP, std::uint16_t* workRowQ)
{
    RunLinearRing<WeightedU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, 0, 0);
}

void ResizeInteriorLinearWeightedS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                             std::int16_t* workRowP, std::int16_t* workRowQ)
{
    RunLinearRing<WeightedS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, 0, 0);
}

// Combines the difference form across columns with the weighted form across rows.
void ResizeInteriorLinearWeightedF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowWeights,
                                             const float* colWeights, float* workRowP, float* workRowQ)
{
    RunLinearRing<WeightedF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                               colWeights, workRowP, workRowQ, 0, 0);
}

// Despite their names, rowWeights and colWeights are float fractions in this driver, and the work
// rows are floats although source and destination are 16-bit.
void ResizeInteriorLinearU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRowP,
                                        float* workRowQ, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, pixelStride, channels);
}

void ResizeInteriorLinearS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRowP,
                                        float* workRowQ, std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, pixelStride, channels);
}

void ResizeInteriorLinearF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowWeights,
                                        const float* colWeights, float* workRowP, float* workRowQ,
                                        std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<LinearF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, pixelStride, channels);
}

// Needs float work rows of at least width elements, one value per column.
void ResizeInteriorLinearU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowWeights, const float* colWeights, float* workRowP, float* workRowQ)
{
    RunLinearRing<LinearU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, 0, 0);
}

void ResizeInteriorLinearS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowWeights, const float* colWeights, float* workRowP, float* workRowQ)
{
    RunLinearRing<LinearS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, 0, 0);
}

// Takes the same arguments as the weighted one-channel float driver, so a caller can switch
// between them without changing tables or buffers; results may differ in rounding.
void ResizeInteriorLinearF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                     float* workRowP, float* workRowQ)
{
    RunLinearRing<LinearF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights,
                             workRowP, workRowQ, 0, 0);
}

} // namespace Quillmark::Imaging

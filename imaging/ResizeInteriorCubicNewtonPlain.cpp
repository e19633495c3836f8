/*
 * Resizes image rows by a separable cubic in scalar arithmetic: source pixels are filtered
 * horizontally into float work rows, and four work rows are blended vertically into one
 * destination row. The kernels are thin entry points that fix element type, channel count and
 * stride over three shared templates, which in turn call one polynomial per direction or layout.
 * The drivers pass those kernels, grouped per element type, to a shared ring driver together with
 * the caller's work rows. Nothing is stored between calls, so the work rows and the destination
 * are the state the passes share.
 */
#include "imaging/ResizeInteriorCubicNewtonPlain.h"

#include <cstddef>

#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizePlainRounding.h"

namespace Quillmark::Imaging {

namespace {

// The coefficients of one fraction, in double precision or rounded to float.
struct NewtonCoefficients {
    // The declaration order a, h, g is the initialisation order, and the constructor from t
    // depends on it: h reads a, and g reads h. Moving a field would make one of them read an
    // uninitialised value.
    double a;
    double h;
    double g;

    // For t = 0.5 this gives a = 1.5, h = 0.25 x 1.5 = 0.375 and g = (-0.5 x 0.375) / 3 = -0.0625.
    // At t = 0 both h and g vanish and a is 1, so the cubic yields p1; at t = 1 it has a = 2, h =
    // 1, g = 0 and yields p2. The fraction is widened before the first operation, so no step runs
    // in single precision.
    explicit NewtonCoefficients(float t)
        : a(1.0 + static_cast<double>(t)), h((0.5 * static_cast<double>(t)) * a),
          g(((static_cast<double>(t) - 1.0) * h) / 3.0)
    {
    }
    // Takes finished coefficients, for Rounded. In the initialisers the name in brackets is the
    // parameter and the one before it the field.
    NewtonCoefficients(double a, double h, double g) : a(a), h(h), g(g)
    {
    }

    // Rounds after all three are computed, so g still comes from the unrounded h; rounding a or h
    // earlier could change the last bits of g. The rounded values are held as doubles again, so
    // the blend arithmetic itself stays in double precision.
    NewtonCoefficients Rounded() const
    {
        return {static_cast<float>(a), static_cast<float>(h), static_cast<float>(g)};
    }
};

// Values 1 (one channel) rounds the p2 - p1 of D3 to float.
template <int Values>
double Horizontal(double p0, double p1, double p2, double p3, const NewtonCoefficients& c)
{
    // Taps 10, 20, 40, 80 at t = 0.5: d1 = 10, d2 = 20 - 10 = 10, d3 = (80 - (20 + 40)) - 10 = 10,
    // and the result is ((10 + 15) + 3.75) - 0.625 = 28.125.
    const double d1 = p1 - p0;
    const double d2 = (p2 - p1) - d1;
    // The rounding matters for float samples: with p1 = 2^-30 and p2 = 1 the difference is just
    // below 1 in double precision but becomes 1 here, while d2 above keeps the exact one.
    // Differences of 16-bit samples reach at most 65535 in size and fit a float exactly.
    const double step = Values == 1 ? static_cast<double>(static_cast<float>(p2 - p1)) : p2 - p1;
    const double d3 = (p3 - (step + p2)) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

// Algebraically d3 is p3 - 3 p2 + 3 p1 - p0, as in Horizontal, but the terms are grouped
// differently. The grouping decides the last bits, so the two functions are not interchangeable.
double Vertical(double p0, double p1, double p2, double p3, const NewtonCoefficients& c)
{
    const double d1 = p1 - p0;
    const double d2 = (p2 - p1) - d1;
    const double d3 = (((p3 - p2) - p2) + p1) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

// The same cubic as Vertical with p0 added after the first two products and d2 reused inside d3.
// The taps 10, 20, 40, 80 at t = 0.5 give ((15 + 3.75) + 10) - 0.625 = 28.125 here too; with less
// even values the last bits may differ.
double VerticalThreeOfFour(double p0, double p1, double p2, double p3, const NewtonCoefficients& c)
{
    const double d1 = p1 - p0;
    const double d2 = (p2 - d1) - p1;
    const double d3 = (((p3 - d2) - p2) - p2) + p1;
    return ((c.a * d1 + c.h * d2) + p0) + c.g * d3;
}

// Values channels of pixel j from the pixels stride elements apart around colOffsets[j].
template <int Values, class Element>
void NewtonRowPlain(const Element* srcRow, std::int32_t width, std::ptrdiff_t stride, const std::int32_t* colOffsets,
                    const float* colFractions, float* out)
{
    // A width of 0 or less skips the loop. For each column, elements from colOffsets[j] - stride
    // to colOffsets[j] + 2 x stride + Values - 1 must be readable, because the taps are not
    // clamped at the row's ends.
    for (std::int32_t j = 0; j < width; ++j) {
        const Element* p = srcRow + colOffsets[j];
        // One set of coefficients serves all channels of the pixel. It stays unrounded here,
        // unlike in most of the vertical passes.
        const NewtonCoefficients c(colFractions[j]);
        for (int ch = 0; ch < Values; ++ch) {
            // The output is packed by Values whatever the stride: with Values 3 and stride 4,
            // pixel 2, channel 1 reads p[-3], p[1], p[5] and p[9] and writes out[7]. The index is
            // widened before multiplying so that a wide row cannot overflow 32 bits. The result is
            // not clamped: taps 0, 255, 255, 0 at t = 0.5 store 286.875, and the overshoot reaches
            // the vertical pass.
            out[Values * static_cast<std::ptrdiff_t>(j) + ch] = static_cast<float>(Horizontal<Values>(
                static_cast<double>(p[ch - stride]), static_cast<double>(p[ch]), static_cast<double>(p[ch + stride]),
                static_cast<double>(p[ch + 2 * stride]), c));
        }
    }
}

// The count is in elements, not pixels, so a row of packed pixels is blended as one flat run.
// Saturation happens here, after both directions, which lets overshoots from the horizontal pass
// cancel between rows before they are cut off.
template <class Element>
void NewtonBlendPlain(Element* dstRow, std::int32_t count, const NewtonCoefficients& c, const float* r0,
                      const float* r1, const float* r2, const float* r3)
{
    for (std::int32_t k = 0; k < count; ++k) {
        dstRow[k] = RoundPlain<Element>(Vertical(r0[k], r1[k], r2[k], r3[k], c));
    }
}

template <class Element>
void NewtonThreeOfFourPlain(Element* dstRow, std::int32_t width, const NewtonCoefficients& c, const float* r0,
                            const float* r1, const float* r2, const float* r3)
{
    for (std::int32_t j = 0; j < width; ++j) {
        for (int ch = 0; ch < 3; ++ch) {
            // Work rows hold three values per pixel and the destination four: pixel 2 reads values
            // 6, 7 and 8 and writes elements 8, 9 and 10. Element 11 is neither read nor written,
            // so the destination's previous content stays there.
            const std::ptrdiff_t k = 3 * static_cast<std::ptrdiff_t>(j) + ch;
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + ch] =
                RoundPlain<Element>(VerticalThreeOfFour(r0[k], r1[k], r2[k], r3[k], c));
        }
    }
}

} // namespace

// The four channels are adjacent, so the stride equals the channel count and offsets must point at
// a pixel's first element.
void InterpolateRowCubicU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colFractions, float* out)
{
    NewtonRowPlain<4>(srcRow, width, 4, colOffsets, colFractions, out);
}

// The stride is separate from the three values produced: 3 reads packed pixels, and 4 skips the
// fourth element of each while the work row stays packed by three.
void InterpolateRowCubicU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    NewtonRowPlain<3>(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

// The template argument 1 does more than set the channel count: it also selects the float rounding
// of one difference in Horizontal.
void InterpolateRowCubicNewtonU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                         const float* colFractions, float* out)
{
    NewtonRowPlain<1>(srcRow, count, 1, colOffsets, colFractions, out);
}

// One t covers the whole row, so the coefficients are computed and rounded once, before the loop.
void BlendRowsCubicNewtonU8Plain(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                 const float* r2, const float* r3)
{
    NewtonBlendPlain(dstRow, count, NewtonCoefficients(t).Rounded(), r0, r1, r2, r3);
}

// Each work row must hold 3 x width values, and the last element written is 4 x width - 2.
void BlendRowsCubicNewtonU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, float t, const float* r0,
                                       const float* r1, const float* r2, const float* r3)
{
    NewtonThreeOfFourPlain(dstRow, width, NewtonCoefficients(t).Rounded(), r0, r1, r2, r3);
}

// A 16-bit result from 32768 up to 65536 is stored in the float work row in steps of 1/256, so the
// vertical pass starts from coarser fractions than with 8-bit samples.
void InterpolateRowCubicU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                    const float* colFractions, float* out)
{
    NewtonRowPlain<4>(srcRow, width, 4, colOffsets, colFractions, out);
}

void InterpolateRowCubicU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                    const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    NewtonRowPlain<3>(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

void InterpolateRowCubicNewtonU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    NewtonRowPlain<1>(srcRow, count, 1, colOffsets, colFractions, out);
}

void BlendRowsCubicNewtonU16Plain(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3)
{
    NewtonBlendPlain(dstRow, count, NewtonCoefficients(t).Rounded(), r0, r1, r2, r3);
}

// The width is in pixels here, while the count of BlendRowsCubicNewtonU16Plain is in elements.
void BlendRowsCubicNewtonU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, float t, const float* r0,
                                        const float* r1, const float* r2, const float* r3)
{
    NewtonThreeOfFourPlain(dstRow, width, NewtonCoefficients(t).Rounded(), r0, r1, r2, r3);
}

void InterpolateRowCubicF32Ch4Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                    const float* colFractions, float* out)
{
    NewtonRowPlain<4>(srcRow, width, 4, colOffsets, colFractions, out);
}

void InterpolateRowCubicF32Ch3Plain(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                    const std::int32_t* colOffsets, const float* colFractions, float* out)
{
    NewtonRowPlain<3>(srcRow, width, pixelStride, colOffsets, colFractions, out);
}

void InterpolateRowCubicNewtonF32Ch1Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                          const float* colFractions, float* out)
{
    NewtonRowPlain<1>(srcRow, count, 1, colOffsets, colFractions, out);
}

// The coefficients are passed on without Rounded, unlike in the other blends. A fraction of 2^-30
// therefore keeps a = 1 + 2^-30, where rounding would give 1.
void BlendRowsCubicNewtonF32Plain(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3)
{
    NewtonBlendPlain(dstRow, count, NewtonCoefficients(t), r0, r1, r2, r3);
}

// Rounds its coefficients, so the same t and work values can give slightly different floats here
// and in BlendRowsCubicNewtonF32Plain.
void BlendRowsCubicNewtonF32Ch3Of4Plain(float* dstRow, std::int32_t width, float t, const float* r0, const float* r1,
                                        const float* r2, const float* r3)
{
    NewtonThreeOfFourPlain(dstRow, width, NewtonCoefficients(t).Rounded(), r0, r1, r2, r3);
}


namespace {

// The row kernels of one element type, for the shared driver steps.
template <class Element>
struct NewtonPlainKernels;

// The general template has no definition, so an element type without a specialisation fails to
// compile. The specialisations share the same five member names because the driver receives the
// struct as a type.
template <>
struct NewtonPlainKernels<std::uint8_t> {
    // One and Four have the same signature, whereas Three takes an extra pixel stride. Exchanging
    // One and Four would still compile but filter the wrong number of channels.
    static constexpr auto One = &InterpolateRowCubicNewtonU8Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicU8Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicU8Ch4Plain;
    // All and ThreeOfFour also share a signature, but All counts elements and ThreeOfFour counts
    // pixels.
    static constexpr auto All = &BlendRowsCubicNewtonU8Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonU8Ch3Of4Plain;
};

template <>
struct NewtonPlainKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowCubicNewtonU16Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicU16Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicU16Ch4Plain;
    static constexpr auto All = &BlendRowsCubicNewtonU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonU16Ch3Of4Plain;
};

// The entry behind All is the one blend in the three sets that works with unrounded coefficients.
template <>
struct NewtonPlainKernels<float> {
    static constexpr auto One = &InterpolateRowCubicNewtonF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicF32Ch4Plain;
    static constexpr auto All = &BlendRowsCubicNewtonF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonF32Ch3Of4Plain;
};

} // namespace

void ResizeInteriorCubicNewtonU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                            std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                            const float* rowFractions, const float* colFractions, float* workRow0,
                                            float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                            std::int32_t channels)
{
    // The array gathers the caller's buffers for the ring, and its length matches the driver's
    // argument 4. The four must not overlap, since a blend reads four filtered rows at once. Each
    // needs room for width x 3 or width x 4 floats, depending on channels.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonPlainKernels<std::uint8_t>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                             colOffsets, rowFractions, colFractions, workRows,
                                                             pixelStride, channels);
}

void ResizeInteriorCubicNewtonU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const float* rowFractions, const float* colFractions, float* workRow0,
                                             float* workRow1, float* workRow2, float* workRow3,
                                             std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonPlainKernels<std::uint16_t>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                              colOffsets, rowFractions, colFractions, workRows,
                                                              pixelStride, channels);
}

void ResizeInteriorCubicNewtonF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowFractions,
                                             const float* colFractions, float* workRow0, float* workRow1,
                                             float* workRow2, float* workRow3, std::int32_t pixelStride,
                                             std::int32_t channels)
{
    // When the source offset moves from row 5 to row 6, the taps go from rows 4 to 7 to rows 5 to
    // 8, so three filtered rows are still valid and row 8 is the new one. The buffers must
    // therefore be left alone until the call returns.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonPlainKernels<float>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                      rowFractions, colFractions, workRows, pixelStride, channels);
}

void ResizeInteriorCubicNewtonU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowFractions, const float* colFractions, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    // The two zeros take the positions of pixelStride and channels, which the one-channel drivers
    // do not receive.
    RunRingDriver<NewtonPlainKernels<std::uint8_t>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                             colOffsets, rowFractions, colFractions, workRows, 0, 0);
}

void ResizeInteriorCubicNewtonU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                          std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                          const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                          const float* rowFractions, const float* colFractions, float* workRow0,
                                          float* workRow1, float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonPlainKernels<std::uint16_t>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                              colOffsets, rowFractions, colFractions, workRows, 0, 0);
}

void ResizeInteriorCubicNewtonF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                          std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                          const std::int32_t* colOffsets, const float* rowFractions,
                                          const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                          float* workRow3)
{
    // Here a work row needs width floats, one per destination column.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonPlainKernels<float>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                      rowFractions, colFractions, workRows, 0, 0);
}
} // namespace Quillmark::Imaging

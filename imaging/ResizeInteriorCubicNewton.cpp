/*
 * Resizes pixels by fitting a cubic through four neighbouring samples and evaluating it in
 * Newton's forward-difference form. The resize entry points all go through RunNewton, which
 * selects kernels by element type and hands them, with four float work rows, to the ring driver. A
 * horizontal kernel turns a source row into a work row, and a vertical kernel combines four work
 * rows into a destination row, so integer rounding waits until that last step. The Newton wrappers
 * mostly give the largest multiple of four values to a block kernel and finish with scalar code.
 * The polynomial is written with several operation orders, which can differ in the last bit and so
 * must not be unified.
 */
#include "imaging/ResizeInteriorCubicNewton.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "imaging/CubicRowKernels.h"
#include "imaging/ResizeElementRounding.h"
#include "imaging/ResizeInteriorDrivers.h"

namespace Quillmark::Imaging {

namespace {

// The float just below one third, 0x3EAAAAAA, by which the block form divides by three.
float Third()
{
    // Written as bits because 1.0f / 3.0f rounds up to 0x3EAAAAAB, one step higher, which would
    // change low bits of the block results. The memcpy reinterprets the bits without breaking the
    // aliasing rules.
    const std::uint32_t bits = 0x3EAAAAAAu;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The coefficients of the remainder and three-of-four forms: g by a true division by three.
struct Coefficients {
    // The declaration order matters: members are initialised in this order, h reads a, and g reads
    // h.
    float a;
    float h;
    float g;

    // With t measured from the second sample, the Newton factors are t + 1, (t + 1)t / 2 and (t +
    // 1)t(t - 1) / 6. For t = 0.5 they are a = 1.5, h = 0.375 and g = (-0.5 x 0.375) / 3 =
    // -0.0625. For t = 0, h and g vanish and a is 1, which leaves p0 + (p1 - p0), the second
    // sample up to rounding.
    explicit Coefficients(float t) : a(t + 1.0f), h((t * 0.5f) * a), g(((t - 1.0f) * h) / 3.0f)
    {
    }
};

// Evaluates one column from its first, second and third differences. Samples 0, 1, 8, 27 at t =
// 0.5 give d1 = 1, d2 = 6, d3 = (27 - 15) - 6 = 6, and the sum 1.5 + 2.25 - 0.375 = 3.375, which
// is 1.5 cubed: a cubic is reproduced. With 8- and 16-bit samples the differences are exact in
// float, so the grouping inside d2 and d3 can matter only for float samples.
float RemainderHorizontal(float p0, float p1, float p2, float p3, const Coefficients& c)
{
    const float d1 = p1 - p0;
    const float d2 = (p2 - p1) - d1;
    const float d3 = (p3 - ((p2 - p1) + p2)) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

// Same polynomial as RemainderHorizontal, but d3 subtracts p2 twice in turn instead of subtracting
// a combined term. Work values usually carry fractions, so the two groupings can round
// differently; keep this one for vertical passes.
float RemainderVertical(float p0, float p1, float p2, float p3, const Coefficients& c)
{
    const float d1 = p1 - p0;
    const float d2 = (p2 - p1) - d1;
    const float d3 = (((p3 - p2) - p2) + p1) - d2;
    return ((p0 + c.a * d1) + c.h * d2) + c.g * d3;
}

// Differs from RemainderVertical in the grouping of d2 and d3 and in adding p0 after the first two
// products. It serves only the float blend into 4-element pixels.
float ThreeOfFourVertical(float p0, float p1, float p2, float p3, const Coefficients& c)
{
    const float d1 = p1 - p0;
    const float d2 = (p2 - d1) - p1;
    const float d3 = (((p3 - d2) - p2) - p2) + p1;
    return ((c.a * d1 + c.h * d2) + p0) + c.g * d3;
}

// The block form's sum (Q0 + a x D1) + (h x D2 + g x D3) with its horizontal or vertical D3.
__m128 BlockValue(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 a, __m128 h, __m128 g, bool horizontal)
{
    // Each vector holds one sample position for four independent results, so p0 is the first
    // sample of four columns, or four neighbouring values of the first work row. No arithmetic
    // crosses lanes.
    const __m128 d1 = _mm_sub_ps(p1, p0);
    const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
    // Both branches equal p3 - 3 p2 + 3 p1 - p0 in exact arithmetic and differ only in where
    // rounding falls. Callers pass a literal for horizontal, so the choice is fixed for each pass.
    const __m128 d3 = horizontal ? _mm_add_ps(_mm_sub_ps(_mm_sub_ps(p3, p2), p2), _mm_sub_ps(p1, d2))
                                 : _mm_add_ps(_mm_sub_ps(p3, d2), _mm_sub_ps(_mm_sub_ps(p1, p2), p2));
    // The two halves are summed separately and then joined, whereas the scalar forms accumulate
    // from left to right. A float value can therefore differ in its last bit depending on whether
    // it falls in a block or in the remainder.
    return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(a, d1)), _mm_add_ps(_mm_mul_ps(h, d2), _mm_mul_ps(g, d3)));
}

// The remainder of a whole-row horizontal pass: columns first .. count - 1.
template <class Element>
void HorizontalRemainder(const Element* srcRow, std::int32_t first, std::int32_t count, const std::int32_t* colOffsets,
                         const float* colFractions, float* work)
{
    // j indexes the full column tables and the full work row, so callers pass unshifted pointers.
    // Nothing happens when first equals count, as it does for widths divisible by four.
    for (std::int32_t j = first; j < count; ++j) {
        // The offset points at the second of the four samples, so one element before it and two
        // after it must be readable.
        const Element* p = srcRow + colOffsets[j];
        work[j] = RemainderHorizontal(static_cast<float>(p[-1]), static_cast<float>(p[0]), static_cast<float>(p[1]),
                                      static_cast<float>(p[2]), Coefficients(colFractions[j]));
    }
}

template <class Element>
Element RemainderElement(float value)
{
    // Float destinations keep the computed value with no rounding or clamping; the integer types
    // go through ToElement. The constexpr test keeps ToElement from being instantiated for float.
    if constexpr (std::is_same_v<Element, float>) {
        return value;
    } else {
        return ToElement<Element>(value);
    }
}

// A whole-row vertical pass over count work values: blocks, then the remainder, whose values go
// to elements 0 to 2 of 4-element pixels when threeOfFour is set.
template <class Element,
          void (*Block)(Element*, std::int32_t, float, const float*, const float*, const float*, const float*)>
void BlendWholeRow(Element* dstRow, std::int32_t count, float t, const float* r0, const float* r1, const float* r2,
                   const float* r3, bool threeOfFour)
{
    // count is in work values, not pixels. For count 15 the block kernel gets 12 values and the
    // loop does 12 to 14; below four the loop does everything, and the test keeps the block kernel
    // from being called with zero.
    const std::int32_t blocks = count - count % 4;
    if (blocks >= 4) {
        Block(dstRow, blocks, t, r0, r1, r2, r3);
    }
    const Coefficients c(t);
    for (std::int32_t k = blocks; k < count; ++k) {
        // Work rows pack three values per pixel while the destination has four elements per pixel.
        // Value 14 is channel 2 of pixel 4 and lands on element 4 x 4 + 2 = 18, so element 19 is
        // skipped. The cast comes before the multiplication so that the index is formed at pointer
        // width.
        const std::ptrdiff_t element = threeOfFour ? 4 * static_cast<std::ptrdiff_t>(k / 3) + k % 3 : k;
        dstRow[element] = RemainderElement<Element>(RemainderVertical(r0[k], r1[k], r2[k], r3[k], c));
    }
}

// The kernels of one element type.
template <class Element>
struct NewtonKernels;

// RunNewton passes this struct to the ring driver as a template argument, so the member names are
// part of that contract. One, All and ThreeOfFour are the wrappers below that also finish the
// remainder; Three and Four name the interleaved row kernels directly.
template <>
struct NewtonKernels<std::uint8_t> {
    static constexpr auto One = &InterpolateRowCubicNewtonU8Ch1;
    static constexpr auto Three = &InterpolateRowCubicU8Ch3;
    static constexpr auto Four = &InterpolateRowCubicU8Ch4;
    static constexpr auto All = &BlendRowsCubicNewtonU8;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonU8Ch3Of4;
};

template <>
struct NewtonKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowCubicNewtonU16Ch1;
    static constexpr auto Three = &InterpolateRowCubicU16Ch3;
    static constexpr auto Four = &InterpolateRowCubicU16Ch4;
    static constexpr auto All = &BlendRowsCubicNewtonU16;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonU16Ch3Of4;
};

// The primary template has no definition, so using RunNewton with an element type other than these
// three fails to compile instead of picking a wrong kernel.
template <>
struct NewtonKernels<float> {
    static constexpr auto One = &InterpolateRowCubicNewtonF32Ch1;
    static constexpr auto Three = &InterpolateRowCubicF32Ch3;
    static constexpr auto Four = &InterpolateRowCubicF32Ch4;
    static constexpr auto All = &BlendRowsCubicNewtonF32;
    static constexpr auto ThreeOfFour = &BlendRowsCubicNewtonF32Ch3Of4;
};

// The ring of four work rows: source rows y - 1 .. y + 2 around the destination row's offset.
// Channels 0 marks one channel or a plane.
template <class Element>
void RunNewton(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
               std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
               const float* rowFractions, const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
               float* workRow3, std::int32_t pixelStride, std::int32_t channels)
{
    // The array length must match the driver's first numeric argument, 4: one work row for each
    // sample of the vertical cubic. The rows must be distinct, since a blend reads all four
    // together.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<NewtonKernels<Element>, 4, 1, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                   rowFractions, colFractions, workRows, pixelStride, channels);
}

} // namespace

// Handles whole groups of four columns only. The last count mod 4 work values are left unwritten,
// and InterpolateRowCubicNewtonF32Ch1 fills them.
void InterpolateRowCubicF32Ch1(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work)
{
    const __m128 third = _mm_set1_ps(Third());
    const __m128 one = _mm_set1_ps(1.0f);
    for (std::int32_t j = 0; j + 4 <= count; j += 4) {
        // Each load fetches all four samples of one column, starting one before its offset. Column
        // offsets follow no alignment, hence the unaligned loads.
        __m128 p0 = _mm_loadu_ps(srcRow + colOffsets[j] - 1);
        __m128 p1 = _mm_loadu_ps(srcRow + colOffsets[j + 1] - 1);
        __m128 p2 = _mm_loadu_ps(srcRow + colOffsets[j + 2] - 1);
        __m128 p3 = _mm_loadu_ps(srcRow + colOffsets[j + 3] - 1);
        // Turns four columns of four samples into four sample positions across the columns, as
        // BlockValue expects. The macro overwrites its arguments, which is why they are not const.
        _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
        const __m128 t = _mm_loadu_ps(colFractions + j);
        const __m128 a = _mm_add_ps(t, one);
        const __m128 h = _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), a);
        // Here h is multiplied by the third first, while BlendRowsCubicF32 multiplies t - 1 by it
        // first. The products can round differently, so the two expressions are not
        // interchangeable.
        const __m128 g = _mm_mul_ps(_mm_sub_ps(t, one), _mm_mul_ps(h, third));
        _mm_storeu_ps(work + j, BlockValue(p0, p1, p2, p3, a, h, g, true));
    }
}

// One fraction applies to the entire row, so the factors are computed once as scalars and
// broadcast. Up to three trailing values stay unwritten for the caller to finish.
void BlendRowsCubicF32(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1, const float* r2,
                       const float* r3)
{
    const float a = t + 1.0f;
    const float h = (t * 0.5f) * a;
    const float g = ((t - 1.0f) * Third()) * h;
    for (std::int32_t k = 0; k + 4 <= count; k += 4) {
        _mm_storeu_ps(dstRow + k,
                      BlockValue(_mm_loadu_ps(r0 + k), _mm_loadu_ps(r1 + k), _mm_loadu_ps(r2 + k), _mm_loadu_ps(r3 + k),
                                 _mm_set1_ps(a), _mm_set1_ps(h), _mm_set1_ps(g), false));
    }
}

// For count 10 the block kernel fills columns 0 to 7 and the scalar remainder fills 8 and 9. The
// remainder gets the original pointers because it starts at an absolute column.
void InterpolateRowCubicNewtonU8Ch1(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const float* colFractions, float* work)
{
    const std::int32_t blocks = count - count % 4;
    if (blocks >= 4) {
        InterpolateRowCubicU8Ch1(srcRow, blocks, colOffsets, colFractions, work);
    }
    HorizontalRemainder(srcRow, blocks, count, colOffsets, colFractions, work);
}

void InterpolateRowCubicNewtonU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work)
{
    const std::int32_t blocks = count - count % 4;
    if (blocks >= 4) {
        InterpolateRowCubicU16Ch1(srcRow, blocks, colOffsets, colFractions, work);
    }
    HorizontalRemainder(srcRow, blocks, count, colOffsets, colFractions, work);
}

void InterpolateRowCubicNewtonF32Ch1(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work)
{
    const std::int32_t blocks = count - count % 4;
    if (blocks >= 4) {
        InterpolateRowCubicF32Ch1(srcRow, blocks, colOffsets, colFractions, work);
    }
    HorizontalRemainder(srcRow, blocks, count, colOffsets, colFractions, work);
}

// count is the number of consecutive elements, so for interleaved pixels it is width times
// channels.
void BlendRowsCubicNewtonU8(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                            const float* r2, const float* r3)
{
    BlendWholeRow<std::uint8_t, &BlendRowsCubicU8>(dstRow, count, t, r0, r1, r2, r3, false);
}

void BlendRowsCubicNewtonU16(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3)
{
    BlendWholeRow<std::uint16_t, &BlendRowsCubicU16>(dstRow, count, t, r0, r1, r2, r3, false);
}

void BlendRowsCubicNewtonF32(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3)
{
    BlendWholeRow<float, &BlendRowsCubicF32>(dstRow, count, t, r0, r1, r2, r3, false);
}

// count is in pixels here but in work values inside BlendWholeRow, hence the factor of three. The
// split at a multiple of four may fall inside a pixel: 3 pixels make 9 values, 8 for the block
// kernel and the ninth, channel 2 of pixel 2, for the remainder at element 10.
void BlendRowsCubicNewtonU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                  const float* r2, const float* r3)
{
    BlendWholeRow<std::uint8_t, &BlendRowsCubicU8Ch3Of4>(dstRow, 3 * count, t, r0, r1, r2, r3, true);
}

void BlendRowsCubicNewtonU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                   const float* r2, const float* r3)
{
    BlendWholeRow<std::uint16_t, &BlendRowsCubicU16Ch3Of4>(dstRow, 3 * count, t, r0, r1, r2, r3, true);
}

// Unlike its integer counterparts this pass has no block part, so every pixel goes through
// ThreeOfFourVertical and the rounding does not depend on the position in the row.
void BlendRowsCubicNewtonF32Ch3Of4(float* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                                   const float* r2, const float* r3)
{
    const Coefficients c(t);
    for (std::int32_t j = 0; j < count; ++j) {
        for (int ch = 0; ch < 3; ++ch) {
            const std::ptrdiff_t k = 3 * static_cast<std::ptrdiff_t>(j) + ch;
            // Element 3 of each destination pixel keeps its previous content. For j = 2 and ch =
            // 1, work value 7 goes to element 9.
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + ch] = ThreeOfFourVertical(r0[k], r1[k], r2[k], r3[k], c);
        }
    }
}

// The element type deduced from src and dst selects the NewtonKernels specialisation, so the
// overload-like entry points differ only in their pointer types.
void ResizeInteriorCubicNewtonU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowFractions, const float* colFractions, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, pixelStride, channels);
}

void ResizeInteriorCubicNewtonU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowFractions, const float* colFractions, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                        std::int32_t channels)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, pixelStride, channels);
}

void ResizeInteriorCubicNewtonF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowFractions,
                                        const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                        float* workRow3, std::int32_t pixelStride, std::int32_t channels)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, pixelStride, channels);
}

// The one-channel entry points take no stride or channel count and pass 0 for both, the value by
// which RunNewton's callers mark single-channel data.
void ResizeInteriorCubicNewtonU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowFractions, const float* colFractions, float* workRow0,
                                    float* workRow1, float* workRow2, float* workRow3)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, 0, 0);
}

void ResizeInteriorCubicNewtonU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowFractions, const float* colFractions, float* workRow0,
                                     float* workRow1, float* workRow2, float* workRow3)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, 0, 0);
}

void ResizeInteriorCubicNewtonF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const float* rowFractions,
                                     const float* colFractions, float* workRow0, float* workRow1, float* workRow2,
                                     float* workRow3)
{
    RunNewton(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowFractions, colFractions, workRow0,
              workRow1, workRow2, workRow3, 0, 0);
}

} // namespace Quillmark::Imaging

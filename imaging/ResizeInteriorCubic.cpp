/*
 * Computes the cubic resize where the sixteen taps of a pixel stay inside the source, in two
 * passes. A horizontal kernel filters a source row into a row of floats, and a vertical one blends
 * four such rows and converts the result to the destination's element type. The exported drivers
 * bundle the four work rows with the kernel set of their element type and leave the row loop to
 * RunRingDriver. Tap tables and work rows must start on 16-byte boundaries, because aligned loads
 * and stores are used on them. Column offsets count elements and must leave one source pixel
 * before and two after.
 */
#include "imaging/ResizeInteriorCubic.h"

#include <cstddef>

#include <emmintrin.h>

#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizeVectorConversions.h"

namespace Quillmark::Imaging {

namespace {

__m128 Splat(const float* w, int k)
{
    return _mm_set1_ps(w[k]);
}

// One channel: the four columns from j as four lanes, each (s0 w0 + s1 w1) + (s2 w2 + s3 w3).
template <class Element>
__m128 FourColumns(const Element* srcRow, const std::int32_t* colOffsets, const float* colTaps, std::int32_t j)
{
    // The offset names the second of the four samples: with colOffsets[j] = 10, samples 9 to 12
    // are read and meet the taps from colTaps + 4 * j in the same order. The aligned load holds
    // for every column, since each one's taps fill 16 bytes.
    __m128 p0 = _mm_mul_ps(LoadFour(srcRow + colOffsets[j] - 1), _mm_load_ps(colTaps + 4 * j));
    __m128 p1 = _mm_mul_ps(LoadFour(srcRow + colOffsets[j + 1] - 1), _mm_load_ps(colTaps + 4 * j + 4));
    __m128 p2 = _mm_mul_ps(LoadFour(srcRow + colOffsets[j + 2] - 1), _mm_load_ps(colTaps + 4 * j + 8));
    __m128 p3 = _mm_mul_ps(LoadFour(srcRow + colOffsets[j + 3] - 1), _mm_load_ps(colTaps + 4 * j + 12));
    // Lane k of pm is product k of column j + m; transposed, vector k holds product k of the four
    // columns.
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    // The grouping matters: single-precision sums round differently when their terms are paired
    // another way.
    return _mm_add_ps(_mm_add_ps(p0, p1), _mm_add_ps(p2, p3));
}

// One channel, one column: (s0 w0 + s2 w2) + (s1 w1 + s3 w3) in lane 0.
template <class Element>
__m128 OneColumn(const Element* srcRow, const std::int32_t* colOffsets, const float* colTaps, std::int32_t j)
{
    const __m128 p = _mm_mul_ps(LoadFour(srcRow + colOffsets[j] - 1), _mm_load_ps(colTaps + 4 * j));
    // The upper two products are added onto the lower two, then lane 1 onto lane 0. Samples 10,
    // 20, 30, 40 with taps -0.0625, 0.5625, 0.5625, -0.0625 give 16.25 and 8.75, together 25.
    const __m128 pairs = _mm_add_ps(p, _mm_movehl_ps(p, p));
    // Lanes 1 to 3 keep partial sums and mean nothing to the caller.
    return _mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)));
}

// A width of 7 sends columns 0 to 3 through the vector path and 4 to 6 through the single one. The
// two paths group their additions differently, so the last bits of a value can depend on which
// path its column takes; changing the group size or the starting column can change the output.
template <class Element>
void InterpolateOne(const Element* srcRow, std::int32_t width, const std::int32_t* colOffsets, const float* colTaps,
                    float* out)
{
    std::int32_t j = 0;
    for (; j + 4 <= width; j += 4) {
        // The aligned store needs out on a 16-byte boundary; j stays a multiple of 4 here.
        _mm_store_ps(out + j, FourColumns(srcRow, colOffsets, colTaps, j));
    }
    for (; j < width; ++j) {
        _mm_store_ss(out + j, OneColumn(srcRow, colOffsets, colTaps, j));
    }
}

// Pixels q0 .. q3 from first on, stride elements apart, channels in the lanes:
// (q0 w0 + q3 w3) + (q1 w1 + q2 w2).
template <class Element, bool LastThree>
__m128 FilterPixel(const Element* first, std::ptrdiff_t stride, const float* w)
{
    // With 3-element pixels, loading four elements also picks up the first element of the next
    // pixel; that lane is computed along with the others and later dropped.
    const __m128 q0 = _mm_mul_ps(LoadFour(first), Splat(w, 0));
    const __m128 q1 = _mm_mul_ps(LoadFour(first + stride), Splat(w, 1));
    const __m128 q2 = _mm_mul_ps(LoadFour(first + 2 * stride), Splat(w, 2));
    // For 3-element pixels a four-element load at q3 would reach one element past the last pixel
    // the taps need, which may be the end of the source, so only three are read. The pixels q0 to
    // q2 have a next pixel to spill into.
    const __m128 q3 = _mm_mul_ps(LastThree ? LoadThree(first + 3 * stride) : LoadFour(first + 3 * stride), Splat(w, 3));
    // The outer pair and the inner pair are summed separately, a grouping unlike those of the
    // one-channel kernels.
    return _mm_add_ps(_mm_add_ps(q0, q3), _mm_add_ps(q1, q2));
}

// Writes three packed floats per pixel for either stride, so the fourth element of a 4-element
// pixel is dropped here and the work row holds 3 x width floats.
template <class Element>
void InterpolateThree(const Element* srcRow, std::int32_t width, std::int32_t pixelStride,
                      const std::int32_t* colOffsets, const float* colTaps, float* out)
{
    // Each pixel stores four floats, the fourth covered by the next pixel; the last stores three.
    const auto store = [out, width](std::int32_t j, __m128 v) {
        // Pixels must be stored in ascending order: with width 2, pixel 0 fills floats 0 to 3 and
        // pixel 1 then replaces float 3 on its way to 5. The store is unaligned because 3 * j need
        // not be a multiple of 4.
        if (j + 1 < width) {
            _mm_storeu_ps(out + 3 * j, v);
        } else {
            // A full store here would also write float 3 * width, one past the row's values.
            StoreFew(out + 3 * j, v, 3);
        }
    };
    if (pixelStride == 3) {
        for (std::int32_t j = 0; j < width; ++j) {
            // Pixel 10 has offset 30: its taps start at element 27, and the last pixel read is
            // elements 36 to 38.
            store(j, FilterPixel<Element, true>(srcRow + colOffsets[j] - 3, 3, colTaps + 4 * j));
        }
    } else {
        const std::ptrdiff_t stride = pixelStride;
        for (std::int32_t j = 0; j < width; ++j) {
            // With 4-element pixels a full load never leaves the pixel it starts in, so the last
            // tap needs no short load.
            store(j, FilterPixel<Element, false>(srcRow + colOffsets[j] - stride, stride, colTaps + 4 * j));
        }
    }
}

template <class Element>
void InterpolateFour(const Element* srcRow, std::int32_t width, const std::int32_t* colOffsets, const float* colTaps,
                     float* out)
{
    for (std::int32_t j = 0; j < width; ++j) {
        // Each pixel fills exactly one 16-byte vector, so an aligned out stays aligned for every j
        // and the last store ends where the row's values end.
        _mm_store_ps(out + 4 * j, FilterPixel<Element, false>(srcRow + colOffsets[j] - 4, 4, colTaps + 4 * j));
    }
}

// (a w0 + b w1) + (c w2 + d w3) of the work-row values e .. e + n - 1.
struct CubicBlend {
    // Borrowed, not copied. Row k is paired with weight k, so rows passed in the wrong order give
    // a wrong picture and no error.
    const float* rows[4];
    // Spread once in the constructor, so a whole row is blended without reloading the taps.
    __m128 w[4];

    CubicBlend(const float* taps, const float* a, const float* b, const float* c, const float* d)
        : rows{a, b, c, d}
        , w{Splat(taps, 0), Splat(taps, 1), Splat(taps, 2), Splat(taps, 3)}
    {
    }

    // Both arguments count floats, not pixels. With n = 4 the rows are loaded aligned, so e must
    // then be a multiple of 4; a smaller n goes through LoadFew, for the end of a row.
    __m128 operator()(std::int32_t e, std::int32_t n) const
    {
        __m128 v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = _mm_mul_ps(n == 4 ? _mm_load_ps(rows[k] + e) : LoadFew(rows[k] + e, n), w[k]);
        }
        return _mm_add_ps(_mm_add_ps(v[0], v[1]), _mm_add_ps(v[2], v[3]));
    }
};

template <class Element>
void BlendAll(Element* dstRow, std::int32_t count, const float* taps, const float* a, const float* b, const float* c,
              const float* d)
{
    // The floats arrive unclamped. Negative taps can overshoot: samples 0, 255, 255, 0 with taps
    // -0.0625, 0.5625, 0.5625, -0.0625 give 286.875, more than a byte holds, so narrowing waits
    // for this last step, after the vertical sum.
    WriteConverted(dstRow, count, CubicBlend(taps, a, b, c, d), NearestEvenIntegers<Element>);
}

template <class Element>
void BlendThreeOfFour(Element* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                      const float* c, const float* d)
{
    // For destinations of 4-element pixels whose work rows hold three floats per pixel, so that
    // positions in the two advance at different rates.
    WriteConvertedThreeOfFour(dstRow, count, CubicBlend(taps, a, b, c, d), NearestEvenIntegers<Element>);
}

// The row kernels of one element type, for the shared driver steps.
template <class Element>
struct CubicTapKernels {
    // The driver receives the struct as a type and reaches the kernels by member name, so these
    // names and signatures have to agree with what it expects.
    static constexpr auto One = &InterpolateOne<Element>;
    static constexpr auto Three = &InterpolateThree<Element>;
    static constexpr auto Four = &InterpolateFour<Element>;
    static constexpr auto All = &BlendAll<Element>;
    static constexpr auto ThreeOfFour = &BlendThreeOfFour<Element>;
};

} // namespace

// The templates above have internal linkage, so other files reach the row kernels through named
// functions like this one. The source pointer's type selects the element type; the arithmetic is
// the template's.
void InterpolateRowCubicTapsU8Ch1(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                  const float* colTaps, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colTaps, out);
}

// The stride counts elements of the source only; the output is packed by threes whether it is 3 or
// 4.
void InterpolateRowCubicTapsU8Ch3(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                  const std::int32_t* colOffsets, const float* colTaps, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsU8Ch4(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                  const float* colTaps, float* out)
{
    InterpolateFour(srcRow, width, colOffsets, colTaps, out);
}

void BlendRowsCubicTapsU8(std::uint8_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                          const float* c, const float* d)
{
    BlendAll(dstRow, count, taps, a, b, c, d);
}

void BlendRowsCubicTapsU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                const float* b, const float* c, const float* d)
{
    BlendThreeOfFour(dstRow, count, taps, a, b, c, d);
}

// Every 16-bit sample is exact in single precision, so rounding starts only with the products.
void InterpolateRowCubicTapsU16Ch1(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsU16Ch3(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsU16Ch4(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateFour(srcRow, width, colOffsets, colTaps, out);
}

void BlendRowsCubicTapsU16(std::uint16_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d)
{
    BlendAll(dstRow, count, taps, a, b, c, d);
}

void BlendRowsCubicTapsU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                 const float* b, const float* c, const float* d)
{
    BlendThreeOfFour(dstRow, count, taps, a, b, c, d);
}

// Source floats are used as they are, so an infinity or NaN reaches every result whose taps touch
// it, even through a tap of 0.
void InterpolateRowCubicTapsF32Ch1(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsF32Ch3(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsF32Ch4(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateFour(srcRow, width, colOffsets, colTaps, out);
}

void BlendRowsCubicTapsF32(float* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d)
{
    BlendAll(dstRow, count, taps, a, b, c, d);
}

void BlendRowsCubicTapsF32Ch3Of4(float* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                                 const float* c, const float* d)
{
    BlendThreeOfFour(dstRow, count, taps, a, b, c, d);
}

// Signed samples need no bias: negative values stay negative through the float sums until the
// blend converts them.
void InterpolateRowCubicTapsS16Ch1(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateOne(srcRow, width, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsS16Ch3(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                   const std::int32_t* colOffsets, const float* colTaps, float* out)
{
    InterpolateThree(srcRow, width, pixelStride, colOffsets, colTaps, out);
}

void InterpolateRowCubicTapsS16Ch4(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                   const float* colTaps, float* out)
{
    InterpolateFour(srcRow, width, colOffsets, colTaps, out);
}

void BlendRowsCubicTapsS16(std::int16_t* dstRow, std::int32_t count, const float* taps, const float* a, const float* b,
                           const float* c, const float* d)
{
    BlendAll(dstRow, count, taps, a, b, c, d);
}

void BlendRowsCubicTapsS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, const float* taps, const float* a,
                                 const float* b, const float* c, const float* d)
{
    BlendThreeOfFour(dstRow, count, taps, a, b, c, d);
}

// One driver serves the layouts of 3 of 3, 3 of 4 and 4 of 4 channels; pixelStride and channels
// are passed on to tell them apart.
void ResizeInteriorCubicU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                                 float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                 std::int32_t pixelStride, std::int32_t channels)
{
    // Four rows, because each destination row blends four filtered source rows. The array lives
    // for this call; the rows it points to belong to the caller.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::uint8_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                          colOffsets, rowTaps, colTaps, workRows, pixelStride,
                                                          channels);
}

void ResizeInteriorCubicU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                  const float* colTaps, float* workRow0, float* workRow1, float* workRow2,
                                  float* workRow3, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::uint16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                           colOffsets, rowTaps, colTaps, workRows, pixelStride,
                                                           channels);
}

void ResizeInteriorCubicF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                                  float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<float>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                   rowTaps, colTaps, workRows, pixelStride, channels);
}

void ResizeInteriorCubicS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowTaps,
                                  const float* colTaps, float* workRow0, float* workRow1, float* workRow2,
                                  float* workRow3, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::int16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                          colOffsets, rowTaps, colTaps, workRows, pixelStride,
                                                          channels);
}

// The last two parameters give this function the same signature as the multi-channel driver, but
// their values are not read: RunRingDriver gets 0 for both.
void ResizeInteriorCubicU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                              const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                              float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                              std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::uint8_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                          colOffsets, rowTaps, colTaps, workRows, 0, 0);
}

void ResizeInteriorCubicU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::uint16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                           colOffsets, rowTaps, colTaps, workRows, 0, 0);
}

void ResizeInteriorCubicF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<float>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                   rowTaps, colTaps, workRows, 0, 0);
}

// As in the other one-channel drivers, the caller's stride and channel count have no effect here.
void ResizeInteriorCubicS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                               float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                               std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicTapKernels<std::int16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                          colOffsets, rowTaps, colTaps, workRows, 0, 0);
}

} // namespace Quillmark::Imaging

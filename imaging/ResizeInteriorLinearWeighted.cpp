/*
 * Linear resizing of unsigned 16-bit, signed 16-bit and float images, with the pixel types
 * differing in their row passes and sharing one driver template. Each public resize function hands
 * its arguments unchanged to RunLinearRing, together with a struct naming the horizontal and
 * vertical passes for its element type. The unsigned three-channel horizontal pass and the two
 * float vertical passes are defined here. Work rows come from the caller and have the element type
 * of the pixels. No state is kept between calls.
 */
#include "imaging/ResizeInteriorLinearWeighted.h"

#include <cstddef>

#include <emmintrin.h>

#include "imaging/LinearRowKernels16.h"
#include "imaging/ResizeInteriorLinear.h"
#include "imaging/ResizeLinearRing.h"

namespace Quillmark::Imaging {

namespace {

// Pass table for unsigned 16-bit pixels, given to RunLinearRing as a type, so the functions are
// constants at compile time. The three tables use the same five member names and must keep them in
// step for one template to accept each. As auto takes its type from the address, an overload added
// to one of these functions would stop the table compiling.
struct WeightedU16 {
    static constexpr auto One = &InterpolateRowLinearU16Ch1;
    static constexpr auto Three = &InterpolateRowLinearU16Ch3;
    static constexpr auto Four = &InterpolateRowLinearU16Ch4;
    static constexpr auto All = &BlendRowsLinearU16;
    static constexpr auto ThreeOfFour = &BlendRowsLinearU16Ch3Of4;
};

struct WeightedS16 {
    static constexpr auto One = &InterpolateRowLinearS16Ch1;
    static constexpr auto Three = &InterpolateRowLinearS16Ch3;
    static constexpr auto Four = &InterpolateRowLinearS16Ch4;
    static constexpr auto All = &BlendRowsLinearS16;
    static constexpr auto ThreeOfFour = &BlendRowsLinearS16Ch3Of4;
};

// The two vertical float passes count differently: All is given single values, ThreeOfFour whole
// pixels.
struct WeightedF32 {
    static constexpr auto One = &InterpolateRowLinearF32Ch1;
    static constexpr auto Three = &InterpolateRowLinearF32Ch3;
    static constexpr auto Four = &InterpolateRowLinearF32Ch4;
    static constexpr auto All = &BlendRowsLinearWeightedF32;
    static constexpr auto ThreeOfFour = &BlendRowsLinearWeightedF32Ch3Of4;
};

// With v = 1 - w, finite u and w = 1 this gives exactly l. The shorter u + (l - u) x w would not:
// for u = 1e8 and l = 1 the float difference rounds to -1e8 and the result is 0.
__m128 WeightedSum(__m128 u, __m128 l, __m128 v, __m128 w)
{
    return _mm_add_ps(_mm_mul_ps(u, v), _mm_mul_ps(l, w));
}

} // namespace

// Offsets and pixelStride count 16-bit elements, not bytes. With a stride of 4 the fourth element
// of a pixel is neither read nor given a place in work, which is packed three values per column.
void InterpolateRowLinearU16Ch3(const std::uint16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const std::uint16_t* colWeights, std::uint16_t* work)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t* a = srcRow + colOffsets[i];
        const std::uint16_t* b = a + pixelStride;
        // Weights lie in pairs, left then right, and are used as stored. They must not add up to
        // more than 16384: with a sum of 16385 two taps of 65535 would give 65539, which the cast
        // wraps to 3.
        const std::uint32_t w0 = colWeights[2 * static_cast<std::ptrdiff_t>(i)];
        const std::uint32_t w1 = colWeights[2 * static_cast<std::ptrdiff_t>(i) + 1];
        for (int c = 0; c < 3; ++c) {
            // Rounds to nearest and returns to the source scale: taps 100 and 200 with weights
            // 12288 and 4096 give (2048000 + 8192) >> 14 = 125. The largest sum, 65535 x 16384 +
            // 8192, still fits in 32 unsigned bits.
            work[3 * static_cast<std::ptrdiff_t>(i) + c] =
                static_cast<std::uint16_t>((a[c] * w0 + b[c] * w1 + 8192u) >> 14);
        }
    }
}

// Here count is the number of floats, channels included. Both work rows must start on 16-byte
// boundaries because they are read with aligned loads; dstRow may start anywhere. A weight of 0
// still multiplies lower, so an infinity or NaN there reaches the result as NaN.
void BlendRowsLinearWeightedF32(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower)
{
    const float complement = 1.0f - w;
    const __m128 v = _mm_set1_ps(complement);
    const __m128 weight = _mm_set1_ps(w);
    std::int32_t k = 0;
    // Steps of 8 and 4 floats keep the work-row addresses on 16-byte boundaries. A count of 15 is
    // done as 8, then 4, then 3 single values.
    for (; k + 8 <= count; k += 8) {
        _mm_storeu_ps(dstRow + k, WeightedSum(_mm_load_ps(upper + k), _mm_load_ps(lower + k), v, weight));
        _mm_storeu_ps(dstRow + k + 4, WeightedSum(_mm_load_ps(upper + k + 4), _mm_load_ps(lower + k + 4), v, weight));
    }
    // Fewer than 8 values remain, so one block of four is the most that can fit.
    if (k + 4 <= count) {
        _mm_storeu_ps(dstRow + k, WeightedSum(_mm_load_ps(upper + k), _mm_load_ps(lower + k), v, weight));
        k += 4;
    }
    // The same two products as WeightedSum for the last 0 to 3 values, so nothing past count is
    // read or written.
    for (; k < count; ++k) {
        dstRow[k] = upper[k] * complement + lower[k] * w;
    }
}

// Here count is the number of pixels: the work rows advance by three floats per pixel and the
// destination by four. The fourth float of each destination pixel is not written and keeps its
// value, so whole-vector stores could not simply replace the inner loop. The work rows need no
// alignment for this pass.
void BlendRowsLinearWeightedF32Ch3Of4(float* dstRow, std::int32_t count, float w, const float* upper,
                                      const float* lower)
{
    const float complement = 1.0f - w;
    for (std::int32_t j = 0; j < count; ++j) {
        for (int c = 0; c < 3; ++c) {
            // Widened before multiplying, so that where pointers have 64 bits the index cannot
            // overflow 32 bits in a long row.
            const std::ptrdiff_t k = 3 * static_cast<std::ptrdiff_t>(j) + c;
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + c] = upper[k] * complement + lower[k] * w;
        }
    }
}

// Pixels, weights and work rows are all unsigned 16-bit; the work rows hold values already rounded
// to the source scale, not wider intermediates.
void ResizeInteriorLinearWeightedU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                           std::uint16_t* workRowP, std::uint16_t* workRowQ, std::int32_t pixelStride,
                                           std::int32_t channels)
{
    RunLinearRing<WeightedU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, pixelStride, channels);
}

void ResizeInteriorLinearWeightedS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                           std::int16_t* workRowP, std::int16_t* workRowQ, std::int32_t pixelStride,
                                           std::int32_t channels)
{
    RunLinearRing<WeightedS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, pixelStride, channels);
}

// Weights are plain fractions here, with no fixed-point scale: the vertical passes take 1 - w as
// the weight of the upper row. Results are neither rounded to integers nor clamped.
void ResizeInteriorLinearWeightedF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                           std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                           const std::int32_t* colOffsets, const float* rowWeights,
                                           const float* colWeights, float* workRowP, float* workRowQ,
                                           std::int32_t pixelStride, std::int32_t channels)
{
    RunLinearRing<WeightedF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, pixelStride, channels);
}

// One channel needs no pixel layout, so the two zeros fill the driver's pixelStride and channels
// arguments. The other single-channel functions do the same.
void ResizeInteriorLinearWeightedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                        std::uint16_t* workRowP, std::uint16_t* workRowQ)
{
    RunLinearRing<WeightedU16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, 0, 0);
}

void ResizeInteriorLinearWeightedS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                        std::int16_t* workRowP, std::int16_t* workRowQ)
{
    RunLinearRing<WeightedS16>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, 0, 0);
}

void ResizeInteriorLinearWeightedF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowWeights,
                                        const float* colWeights, float* workRowP, float* workRowQ)
{
    RunLinearRing<WeightedF32>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
        colWeights, workRowP, workRowQ, 0, 0);
}

} // namespace Quillmark::Imaging

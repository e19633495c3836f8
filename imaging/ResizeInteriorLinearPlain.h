#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The linear interior drivers of the plain kernel table and their row kernels: the jobs of the
// linear drivers of ResizeKernelTable (slots 23-30) and of its Weighted set (slots 15-22), with
// the same arguments, tables and ring of two work rows (ResizeLinearRing.h), so each driver makes
// the row-kernel calls of the vector driver in its slot, in the same order. The row kernels use
// integer arithmetic and the scalar floating-point unit only, one element or pixel per step, and
// need no alignment of any buffer.
//
// Arithmetic: the 8-bit kernels and the 16-bit Weighted ones compute in Q14 fixed point exactly as
// the vector kernels (8-bit: (p0 w0 + p1 w1 + 128) >> 8 into work rows at 64 times the sample
// scale, (u (16384 - w) + l w + 0x80000) >> 20; 16-bit: (sum + 8192) >> 14 in both passes, signed
// data with an arithmetic shift), so their results are the vector kernels' own. The float kernels
// and the 16-bit kernels through float form p0 + (p1 - p0) f and u + (l - u) w (Weighted float
// blends u (1 - w) + l w, 1 - w formed once a call) in double precision and round once, to a float
// work value or to the destination element (ResizePlainRounding.h); their results can differ from
// the single-precision vector kernels' in the last place, or next to a halfway point by one unit.
//
// Arguments as for the vector drivers: steps and offsets in elements (srcStep may be negative or
// zero); per destination row the offset of the upper source row, per destination column the first
// element of the left pixel; the right neighbour one element further for one channel, the pixel
// stride for three channels, 4 for four. Column weights: Q14 pairs (left, right) for the 8-bit and
// Weighted 16-bit drivers (read as unsigned, as signed by the S16 ones), float fractions of the
// right pixel otherwise; row weights the lower row's Q14 weight or float fraction. Interleaved
// drivers take (channels, pixelStride) of (3, 3), (3, 4) or (4, 4); with (3, 4) element 3 of every
// destination pixel keeps its value. Nothing is checked and nothing kept: any thread may run them
// on buffers of its own.

void ResizeInteriorLinearU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                       std::int16_t* workRowP, std::int16_t* workRowQ, std::int32_t pixelStride,
                                       std::int32_t channels);
void ResizeInteriorLinearU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                    std::int16_t* workRowP, std::int16_t* workRowQ);

void ResizeInteriorLinearWeightedU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                                std::uint16_t* workRowP, std::uint16_t* workRowQ,
                                                std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearWeightedS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                                std::int16_t* workRowP, std::int16_t* workRowQ,
                                                std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearWeightedF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const float* rowWeights, const float* colWeights, float* workRowP,
                                                float* workRowQ, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearWeightedU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                             std::uint16_t* workRowP, std::uint16_t* workRowQ);
void ResizeInteriorLinearWeightedS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                             std::int16_t* workRowP, std::int16_t* workRowQ);
void ResizeInteriorLinearWeightedF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowWeights,
                                             const float* colWeights, float* workRowP, float* workRowQ);

void ResizeInteriorLinearU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowFractions, const float* colFractions, float* workRowP,
                                        float* workRowQ, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowFractions, const float* colFractions, float* workRowP,
                                        float* workRowQ, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowFractions,
                                        const float* colFractions, float* workRowP, float* workRowQ,
                                        std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowFractions, const float* colFractions, float* workRowP,
                                     float* workRowQ);
void ResizeInteriorLinearS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowFractions, const float* colFractions, float* workRowP,
                                     float* workRowQ);
void ResizeInteriorLinearF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const float* rowFractions,
                                     const float* colFractions, float* workRowP, float* workRowQ);

// Horizontal passes. One channel and four channels: (source row, count of outputs or pixels, column
// offsets, column weights or fractions, work row); three channels: (source row, count of pixels,
// neighbour distance, column offsets, column weights or fractions, work row), three values a pixel.
void InterpolateRowLinearU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const std::int16_t* colWeights, std::int16_t* work);
void InterpolateRowLinearU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t count, std::int32_t distance,
                                    const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                    std::int16_t* work);
void InterpolateRowLinearU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                    const std::int16_t* colWeights, std::int16_t* work);
void InterpolateRowLinearU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::uint16_t* colWeights, std::uint16_t* work);
void InterpolateRowLinearU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::uint16_t* colWeights, std::uint16_t* work);
void InterpolateRowLinearS16Ch1Plain(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::int16_t* colWeights, std::int16_t* work);
void InterpolateRowLinearS16Ch3Plain(const std::int16_t* srcRow, std::int32_t count, std::int32_t distance,
                                     const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                     std::int16_t* work);
void InterpolateRowLinearS16Ch4Plain(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const std::int16_t* colWeights, std::int16_t* work);
void InterpolateRowLinearFloatU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearFloatU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t count, std::int32_t distance,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearFloatU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearFloatS16Ch1Plain(const std::int16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearFloatS16Ch3Plain(const std::int16_t* srcRow, std::int32_t count, std::int32_t distance,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearFloatS16Ch4Plain(const std::int16_t* srcRow, std::int32_t count,
                                          const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearF32Ch1Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work);
void InterpolateRowLinearF32Ch3Plain(const float* srcRow, std::int32_t count, std::int32_t distance,
                                     const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowLinearF32Ch4Plain(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                     const float* colFractions, float* work);

// Vertical passes: (destination row, count, row weight, upper work row, lower work row); count
// elements, or for the three-of-four kernels count 4-element pixels, whose elements 0 to 2 take
// three work values each and whose element 3 is not touched.
void BlendRowsLinearU8Plain(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                            const std::int16_t* lower);
void BlendRowsLinearU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                                  const std::int16_t* lower);
void BlendRowsLinearU16Plain(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                             const std::uint16_t* lower);
void BlendRowsLinearU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t count, std::int32_t w,
                                   const std::uint16_t* upper, const std::uint16_t* lower);
void BlendRowsLinearS16Plain(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                             const std::int16_t* lower);
void BlendRowsLinearS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t count, std::int32_t w,
                                   const std::int16_t* upper, const std::int16_t* lower);
void BlendRowsLinearFloatU16Plain(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper,
                                  const float* lower);
void BlendRowsLinearFloatU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper,
                                        const float* lower);
void BlendRowsLinearFloatS16Plain(std::int16_t* dstRow, std::int32_t count, float w, const float* upper,
                                  const float* lower);
void BlendRowsLinearFloatS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t count, float w, const float* upper,
                                        const float* lower);
void BlendRowsLinearF32Plain(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower);
void BlendRowsLinearF32Ch3Of4Plain(float* dstRow, std::int32_t count, float w, const float* upper,
                                   const float* lower);
void BlendRowsLinearWeightedF32Plain(float* dstRow, std::int32_t count, float w, const float* upper,
                                     const float* lower);
void BlendRowsLinearWeightedF32Ch3Of4Plain(float* dstRow, std::int32_t count, float w, const float* upper,
                                           const float* lower);

} // namespace Quillmark::Imaging

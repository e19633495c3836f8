#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a resize in one of the four cubic modes, in scalar double precision: the twins
// of the kernels of ResizeInteriorCubic.h with the same arguments, the same tables and the same
// steps, whose results can differ from theirs in the last bits. Every sample is converted exactly
// and every product and sum is formed in double precision in tap order,
// ((t0 + t1) + t2) + t3; a work value is rounded to float once, when it is stored. A blended value
// for an 8- or 16-bit destination gets + 0.5000001 and is truncated toward zero, then saturated;
// 16-bit signed values add the term of the first row last and round halves away from zero with
// the same bias (ResizePlainRounding.h); floats are rounded once. A value to truncate that is NaN
// or outside 32 bits gives the lower bound of the type. No alignment is needed anywhere; a width
// or count of 0 or less writes nothing. Nothing is checked and nothing kept: any thread may run
// them on buffers of its own.
//
// Horizontal passes: for destination pixel i, with o = colOffsets[i] and the four weights
// colWeights[4i ..], the pixels at o - s, o, o + s, o + 2s (s = 1 for one channel, pixelStride
// for three channels, of which elements 0 to 2 are read, 4 for four channels) give work values
// values x i + channel. Vertical passes: the four work rows r0 .. r3 (source rows y - 1 .. y + 2)
// weighted by the destination row's four weights, for count elements, or for elements 0 to 2 of
// width 4-element pixels from work values 3j .. 3j + 2, element 3 left as it was.
//
// Drivers: the arguments of ResizeInteriorCubic.h's (the one-channel ones without pixel stride
// and channel count), running its steps (ResizeInteriorDrivers.h) with these row kernels.
void InterpolateRowCubicWeightedU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t width,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t width,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out);
void BlendRowsCubicWeightedU8Plain(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                   const float* r1, const float* r2, const float* r3);
void BlendRowsCubicWeightedU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, const float* rowWeights,
                                         const float* r0, const float* r1, const float* r2, const float* r3);
void InterpolateRowCubicWeightedU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void BlendRowsCubicWeightedU16Plain(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3);
void BlendRowsCubicWeightedU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, const float* rowWeights,
                                          const float* r0, const float* r1, const float* r2, const float* r3);
void InterpolateRowCubicWeightedF32Ch4Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const float* colWeights, float* out);
void InterpolateRowCubicWeightedF32Ch3Plain(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedF32Ch1Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const float* colWeights, float* out);
void BlendRowsCubicWeightedF32Plain(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3);
void BlendRowsCubicWeightedF32Ch3Of4Plain(float* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                          const float* r1, const float* r2, const float* r3);
void InterpolateRowCubicWeightedS16Ch4Plain(const std::int16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedS16Ch3Plain(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void InterpolateRowCubicWeightedS16Ch1Plain(const std::int16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out);
void BlendRowsCubicWeightedS16Plain(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3);
void BlendRowsCubicWeightedS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t width, const float* rowWeights,
                                          const float* r0, const float* r1, const float* r2, const float* r3);

void ResizeInteriorCubicU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                      std::int32_t channels);
void ResizeInteriorCubicU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels);
void ResizeInteriorCubicF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                       const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                       float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                       std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorCubicS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels);
void ResizeInteriorCubicU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                   float* workRow2, float* workRow3);
void ResizeInteriorCubicU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                    float* workRow2, float* workRow3);
void ResizeInteriorCubicF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                    float* workRow0, float* workRow1, float* workRow2, float* workRow3);
void ResizeInteriorCubicS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                    float* workRow2, float* workRow3);
} // namespace Quillmark::Imaging

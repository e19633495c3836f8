#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a Lanczos-3 resize in scalar double precision: the twins of the kernels of
// ResizeInteriorLanczos.h and ResizeLanczosKernels.h with the same arguments, the same tables and
// the same steps, whose results can differ from theirs in the last bits (those group the six
// products in pairs or by even and odd taps and sum in single precision). Every sample is
// converted exactly and every product and sum is formed in double precision in tap order,
// ((((t0 + t1) + t2) + t3) + t4) + t5; a work value is rounded to float once, when it is stored.
// A blended value for an 8- or 16-bit destination gets + 0.5000001 and is truncated toward zero,
// then saturated; 16-bit signed values add the term of the first row last and round halves away
// from zero with the same bias (ResizePlainRounding.h); floats are rounded once. A value to
// truncate that is NaN or outside 32 bits gives the lower bound of the type. No alignment is
// needed anywhere; a width or count of 0 or less writes nothing. Nothing is checked and nothing
// kept: any thread may run them on buffers of its own.
//
// Horizontal passes (the width last): for destination pixel i, with o = colOffsets[i] and the six
// weights colWeights[6i ..], the pixels at o - 2s .. o + 3s (s = 1 for one channel, pixelStride
// for three channels, of which elements 0 to 2 are read, 4 for four channels) give work values
// values x i + channel. Vertical passes: the six work rows r0 .. r5 (source rows y - 2 .. y + 3)
// weighted by the destination row's six weights, for count elements, or for elements 0 to 2 of
// width 4-element pixels from work values 3j .. 3j + 2, element 3 left as it was. The U8, U16 and
// F32 vertical passes also serve the plain clamped drivers.
//
// Drivers: the arguments of ResizeInteriorLanczos.h's (the one-channel ones without pixel stride
// and channel count), running its steps (ResizeInteriorDrivers.h) with these row kernels.
void InterpolateRowLanczosU8Ch4Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                     const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colWeights, float* out,
                                     std::int32_t width);
void InterpolateRowLanczosU8Ch1Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                     const float* colWeights, float* out, std::int32_t width);
void BlendRowsLanczosU8Plain(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                             const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                   const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void InterpolateRowLanczosU16Ch4Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                      const std::int32_t* colOffsets, const float* colWeights, float* out,
                                      std::int32_t width);
void InterpolateRowLanczosU16Ch1Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width);
void BlendRowsLanczosU16Plain(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4,
                                    const float* r5);
void InterpolateRowLanczosF32Ch4Plain(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                      float* out, std::int32_t width);
void InterpolateRowLanczosF32Ch3Plain(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosF32Ch1Plain(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                      float* out, std::int32_t width);
void BlendRowsLanczosF32Plain(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosF32Ch3Of4Plain(float* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4,
                                    const float* r5);
void InterpolateRowLanczosS16Ch4Plain(const std::int16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width);
void InterpolateRowLanczosS16Ch3Plain(const std::int16_t* srcRow, std::int32_t pixelStride,
                                      const std::int32_t* colOffsets, const float* colWeights, float* out,
                                      std::int32_t width);
void InterpolateRowLanczosS16Ch1Plain(const std::int16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width);
void BlendRowsLanczosS16Plain(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5);
void BlendRowsLanczosS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4,
                                    const float* r5);

void ResizeInteriorLanczosU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                        float* workRow5, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowWeights, const float* colWeights, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                         float* workRow5, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                         const std::int32_t* colOffsets, const float* rowWeights,
                                         const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                         float* workRow3, float* workRow4, float* workRow5, std::int32_t pixelStride,
                                         std::int32_t channels);
void ResizeInteriorLanczosS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowWeights, const float* colWeights, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                         float* workRow5, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                     float* workRow2, float* workRow3, float* workRow4, float* workRow5);
void ResizeInteriorLanczosU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                      float* workRow5);
void ResizeInteriorLanczosF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                      const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                      float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                      float* workRow4, float* workRow5);
void ResizeInteriorLanczosS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                      float* workRow5);
} // namespace Quillmark::Imaging

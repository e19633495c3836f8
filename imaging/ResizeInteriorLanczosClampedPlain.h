#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// The clamped set of Lanczos-3 passes in scalar double precision: the twins of the kernels of
// ResizeInteriorLanczosClamped.h with the same arguments, the same tables and the same steps,
// whose results can differ from theirs in the last bits. No alignment is needed anywhere. Nothing
// is checked (but by the copies) and nothing kept: any thread may run them on buffers of its own.
//
// Horizontal kernels: for each destination pixel j in order, i = colOffsets[j] / s (s = 1, the
// pixel stride, or 4) is the third of the six taps i - 2 .. i + 3 with the weights
// colWeights[6j ..]; pixels -L .. W - 1 exist (W the source width, L = 0 or 1 for a left margin
// of 0 or 1; any other margin has no tap on the left replaced). A tap outside takes the nearest
// pixel that exists, its weight added to that pixel's. With x(k) a channel of pixel k, in double
// precision, the weights of the replaced taps summed first in tap order:
//   all taps inside:   ((((x(i-2) w0 + x(i-1) w1) + x(i) w2) + x(i+1) w3) + x(i+2) w4) + x(i+3) w5
//   L = 0, i = 0:      x(0) ((w0 + w1) + w2) + ((x(1) w3 + x(2) w4) + x(3) w5)
//   L = 0, i = 1:      x(0) (w0 + w1) + (((x(1) w2 + x(2) w3) + x(3) w4) + x(4) w5)
//   L = 1, i = 0:      x(-1) (w0 + w1) + (((x(0) w2 + x(1) w3) + x(2) w4) + x(3) w5)
//   i = W - 3:         x(W-1) (w4 + w5) + the four inside products, from the left, except with
//                      L = 0, where x(W-2) w3 comes first
//   i = W - 2:         x(W-1) ((w3 + w4) + w5) + the three inside products, likewise
//   i = W - 1:         x(W-1) (((w2 + w3) + w4) + w5) + (x(W-3) w0 + x(W-2) w1)
// each rounded to float once, when stored as work value values x j + channel. The pixels are
// walked in phases: with L = 0 those on pixel 0, then on pixel 1; with L = 1 those on pixel 0;
// then those whose taps all exist (i < W - 3); then those on pixels W - 3, W - 2 and W - 1. A
// phase ends at the first pixel that is not its own, and the walk at the first pixel that fits
// none of the phases left: that pixel and those after it are not written.
//
// Drivers: the arguments of ResizeInteriorLanczosClamped.h's, running its steps
// (ResizeInteriorDrivers.h) with these row kernels, the plain Lanczos blends
// (ResizeInteriorLanczosPlain.h) and CopyInt32Plain.

// Copies count 32-bit elements: kStatusNullPointer when either pointer is null (the source
// tested first, both before the count), kStatusBadSize when count is 0 or less, else the 4 x count
// bytes, counted in 64 bits, through CopyBytesPlain.
PrimitiveStatus CopyInt32Plain(const void* source, void* destination, std::int32_t count);

// Copies count bytes as memmove does, overlapping ranges included, and returns the destination;
// a count of 0 or less copies nothing. Up to 96 bytes, and ranges that overlap, go byte by byte
// (from the last byte when the destination starts inside the source); longer separate ranges go
// to the C library's memcpy. Overlap is judged on the whole 64-bit distance between the pointers.
void* CopyBytesPlain(const void* source, void* destination, std::ptrdiff_t count);

void InterpolateRowLanczosClampedU8Ch1Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                            const float* colWeights, float* work, std::int32_t width,
                                            std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* work,
                                            std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU8Ch4Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                            const float* colWeights, float* work, std::int32_t width,
                                            std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch1Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                             const std::int32_t* colOffsets, const float* colWeights, float* work,
                                             std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch4Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch1Plain(const float* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch3Plain(const float* srcRow, std::int32_t pixelStride,
                                             const std::int32_t* colOffsets, const float* colWeights, float* work,
                                             std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch4Plain(const float* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth);

void ResizeInteriorLanczosClampedU8Ch3Or4Plain(
    const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
    std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowWeights,
    const float* colWeights, float* workRow0, float* workRow1, float* workRow2, float* workRow3, float* workRow4,
    float* workRow5, std::int32_t leftMargin, std::int32_t topMargin, std::int32_t sourceWidth,
    std::int32_t sourceHeight, std::int32_t oneRowStep, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosClampedU16Ch3Or4Plain(
    const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
    std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets, const float* rowWeights,
    const float* colWeights, float* workRow0, float* workRow1, float* workRow2, float* workRow3, float* workRow4,
    float* workRow5, std::int32_t leftMargin, std::int32_t topMargin, std::int32_t sourceWidth,
    std::int32_t sourceHeight, std::int32_t oneRowStep, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosClampedF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const float* rowWeights, const float* colWeights, float* workRow0,
                                                float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                                float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                                std::int32_t oneRowStep, std::int32_t pixelStride,
                                                std::int32_t channels);
void ResizeInteriorLanczosClampedU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                            std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                            const float* rowWeights, const float* colWeights, float* workRow0,
                                            float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                            float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                            std::int32_t sourceWidth, std::int32_t sourceHeight,
                                            std::int32_t oneRowStep);
void ResizeInteriorLanczosClampedU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const float* rowWeights, const float* colWeights, float* workRow0,
                                             float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                             float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                             std::int32_t sourceWidth, std::int32_t sourceHeight,
                                             std::int32_t oneRowStep);
void ResizeInteriorLanczosClampedF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowWeights,
                                             const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                             float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                             std::int32_t topMargin, std::int32_t sourceWidth,
                                             std::int32_t sourceHeight, std::int32_t oneRowStep);
} // namespace Quillmark::Imaging

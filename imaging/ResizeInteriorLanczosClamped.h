#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// The clamped set of Lanczos-3 passes, which compute the border too: a tap left of the first or
// right of the last available source pixel, above the first or below the last available source
// row, takes that edge pixel or row instead. Single precision throughout, as the core's Lanczos
// kernels (ResizeLanczosKernels.h), whose six-tap row kernels compute every column whose taps all
// lie inside and whose vertical kernels blend the six work rows.
//
// Horizontal kernels: one float work row value per channel processed (1, 3 or 4) and destination
// column. Column j has the source pixel x = colOffsets[j] / P (P the pixel stride: 1, 3 or 4, the
// Ch3 kernels take 3 or 4) and the six weights colWeights[6j ..] of pixels x - 2 .. x + 3. Pixels
// -min(leftMargin, 2) .. sourceWidth - 1 exist; offsets never decrease and lie in 0 ..
// P x (sourceWidth - 1); sourceWidth is at least 5 with a left margin of 0, 4 with 1, 1 with 2 or
// more. The columns are scanned once, in runs: with margin 0 those on pixel 0 (the three outside
// weights summed onto pixel 0, then ((p1 w3 + p2 w4) + p3 w5) added) and on pixel 1; with margin 1
// those on pixel 0; then the columns whose taps all exist, in one call of the inside kernel; then
// those on pixels W - 3, W - 2 and W - 1, whose outside weights are summed onto pixel W - 1. The
// inside products are added in tap order, except with margin 0 on pixels W - 3 and W - 2, where
// the last inside tap comes first. A width of 0 or less writes nothing. The Ch4 work row starts on
// a 16-byte boundary.
void InterpolateRowLanczosClampedU8Ch1(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                       const float* colWeights, float* work, std::int32_t width,
                                       std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch1(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch1(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                        float* work, std::int32_t width, std::int32_t leftMargin,
                                        std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU8Ch3(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                       const std::int32_t* colOffsets, const float* colWeights, float* work,
                                       std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch3(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                        const std::int32_t* colOffsets, const float* colWeights, float* work,
                                        std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch3(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU8Ch4(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                       const float* colWeights, float* work, std::int32_t width,
                                       std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedU16Ch4(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                        const float* colWeights, float* work, std::int32_t width,
                                        std::int32_t leftMargin, std::int32_t sourceWidth);
void InterpolateRowLanczosClampedF32Ch4(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                        float* work, std::int32_t width, std::int32_t leftMargin,
                                        std::int32_t sourceWidth);

// Drivers: the Lanczos list (six float weights per destination row and column), then the left
// margin and source width (for the horizontal kernels), the top margin (rows above row 0: 0, 1,
// or 2 and more) and the source height (rows 0 .. sourceHeight - 1 exist), the one-row-step flag,
// and for the interleaved drivers pixel stride and channel count ((3, 3), (3, 4), (4, 4)).
// Destination row i takes source row y = rowOffsets[i] / srcStep as its third tap; y starts at 0,
// never decreases and, with the flag set, advances by at most one row. Six float work rows on
// 16-byte boundaries, of width x channels values (width for one channel). Rows beyond the source
// are the edge rows: the ring is primed with copies where the source is shorter than the window,
// and with the flag set a row below the last is a copy of the last one; without the flag each row
// that enters the window is filtered, farthest first, the edge row again if need be. Of the work
// rows that leave the window, the one at its top takes the farthest new row. Every destination
// pixel is written (element 3 kept for three channels of 4-element pixels). Nothing is checked and
// nothing kept: any thread may run them on buffers of its own.
void ResizeInteriorLanczosClampedU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                          std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                          const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                          const float* rowWeights, const float* colWeights, float* workRow0,
                                          float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                          float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                          std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                                          std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosClampedU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const float* rowWeights, const float* colWeights, float* workRow0,
                                           float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                           float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                           std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                                           std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosClampedF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                           std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                           const std::int32_t* colOffsets, const float* rowWeights,
                                           const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                           float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                           std::int32_t topMargin, std::int32_t sourceWidth, std::int32_t sourceHeight,
                                           std::int32_t oneRowStep, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosClampedU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                       float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                       std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep);
void ResizeInteriorLanczosClampedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                        float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                        std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep);
void ResizeInteriorLanczosClampedF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowWeights,
                                        const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                        float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                        std::int32_t topMargin, std::int32_t sourceWidth, std::int32_t sourceHeight,
                                        std::int32_t oneRowStep);

// Copies count 32-bit elements (4 x count bytes, counted in size_t) with CopyBytesCacheAware:
// -8 for a null source or destination (the source tested first), -6 for a count of 0 or less.
PrimitiveStatus CopyInt32(const void* source, void* destination, std::int32_t count);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a linear resize of 8-bit images: the destination pixels whose two source
// columns and two source rows all lie inside the source. A source row is filtered horizontally
// once into a work row of 16-bit values at 64 times the 8-bit scale, (s0 x w0 + s1 x w1 + 128)
// >> 8 with Q14 column weights (w0 + w1 = 16384); two work rows are blended into a destination
// row, (u x (16384 - w) + l x w + 524288) >> 20 saturated, w the Q14 weight of the lower row.
// Work rows start on 16-byte boundaries. Nothing is checked and nothing kept: any thread may run
// them on buffers of its own.

// The interior block of width x height pixels from its first pixel dst: rowOffsets and
// colOffsets (elements from src, the source origin; the right and lower taps one pixel and one
// srcStep further) and the weights are those of the block's own rows and columns; srcStep may be
// negative. Each source row is filtered once while consecutive destination rows use it. With 3
// channels in 4-byte pixels byte 3 of every destination pixel keeps its value.
void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels);
void ResizeInteriorLinearU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                               std::int32_t dstStep, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                               const std::int16_t* rowWeights, const std::int16_t* colWeights,
                               std::int16_t* workRow1, std::int16_t* workRow2);

// Horizontal passes: one value per column for one channel; three for channels 0 to 2 of pixels
// pixelStride (3 or 4) bytes apart, reading nothing past the two taps' pixels; four for 4-byte
// pixels.
void InterpolateRowLinearU8Ch1(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                               const std::int16_t* colWeights, std::int16_t* out);
void InterpolateRowLinearU8Ch3(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* out);
void InterpolateRowLinearU8Ch4(const std::uint8_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                               const std::int16_t* colWeights, std::int16_t* out);

// Vertical passes: count consecutive bytes, or bytes 0 to 2 of width 4-byte pixels from three
// work-row values per pixel, byte 3 keeping its value.
void BlendRowsLinearU8(std::uint8_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                       const std::int16_t* lower);
void BlendRowsLinearU8Ch3Of4(std::uint8_t* dstRow, std::int32_t width, std::int32_t w, const std::int16_t* upper,
                             const std::int16_t* lower);

namespace Ssse3 {

// The interior driver of the SSSE3 code line, for processors with SSSE3: the results of the
// baseline's, with the row passes of three channels of 4-byte pixels on byte shuffles.
void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels);

} // namespace Ssse3

namespace Avx2 {

// The same for processors with AVX2, whose horizontal passes of three channels of 4-byte pixels
// take 16 pixels at a time in 256-bit vectors.
void ResizeInteriorLinearU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                  const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                  std::int16_t* workRow1, std::int16_t* workRow2, std::int32_t pixelStride,
                                  std::int32_t channels);

} // namespace Avx2

} // namespace Quillmark::Imaging

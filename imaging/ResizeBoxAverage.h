#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The whole-ratio super-sampling of 8-bit and 16-bit unsigned pixels for blocks of 2 or 4
// columns by 2 or 4 rows, in one pass over the source rows: each destination element is the
// block's total rounded half up, (T + area / 2) >> log2(area), which is what the whole-ratio
// drivers (ResizeSuperSampleIntRatio.h) give for these blocks when the area scale is exactly
// 1 / area, their totals then being exact and the product T x 2^-k + 0.5 exact in double.
//
// Arguments as the whole-ratio drivers take them; channels 1, 3 or 4 in pixels of pixelStride
// elements (1, 3 or 4; element 3 of a three-channel 4-element pixel is neither read nor
// changed). False, with nothing written, where the blocks are of another size, the scale is
// not exactly 1 / area or a block holds copies of an edge row or column: the whole-ratio drivers
// then make the destination. Nothing is kept: any thread.
bool BoxAverageU8(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                  std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                  std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                  std::int32_t channels, std::int32_t pixelStride);
bool BoxAverageU16(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                   std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                   std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                   std::int32_t channels, std::int32_t pixelStride);

} // namespace Quillmark::Imaging

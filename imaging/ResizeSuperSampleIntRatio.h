#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The super-sampling drivers for whole shrink ratios whose first block starts on a pixel
// boundary: every destination pixel is the mean of a block of xR x yR source pixels (xR, yR the
// floors of xRatio and yRatio), block rows and columns outside the source being copies of its
// edge rows and columns. The arguments are those of the fractional drivers (ResizeSuperSample.h)
// without the first covers.
//
// Per destination row the block's rows are summed column by column into the accumulator row
// at work (SumRows* for a block without copies, row by row otherwise), widened by padLeft and
// padRight copies of its first and last column, and each block's xR columns added in place.
// Integer totals are exact: 32-bit where no block total can pass 2^31, otherwise 64-bit, with
// the band summed in slices that the 32-bit row sums hold exactly. They round half up (16-bit
// signed: away from zero) and saturate. Float rows are summed in single precision and the
// result is the total times areaScale rounded to float; one-channel float data without copies
// and ratios of 2, 4, 8 or 16 go to PowerOfTwoBoxTable.
//
// work: 16-byte aligned, room for SuperSampleIntRatioWorkBytes. Nothing is checked and nothing
// kept: any thread, with a work area of its own.

// The work-area bytes that a whole-ratio driver uses from its 16-byte aligned work pointer:
// padded columns (padLeft + srcColumns + padRight) x slots per column (1, pixelStride or 4).
std::int64_t SuperSampleIntRatioWorkBytes(std::int64_t paddedColumns, std::int64_t srcColumns, std::int32_t slots);

void SuperSampleIntRatioU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                              std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                              std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);
void SuperSampleIntRatioU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                              std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                              std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                              std::int32_t pixelStride, void* work);
void SuperSampleIntRatioU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                              std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                              std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                              std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);

void SuperSampleIntRatioU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                               std::int32_t dstStep, std::int32_t srcColumns, std::int32_t dstWidth,
                               std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                               std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio,
                               double areaScale, void* work);
void SuperSampleIntRatioU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                               std::int32_t dstStep, std::int32_t srcColumns, std::int32_t dstWidth,
                               std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                               std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio,
                               double areaScale, std::int32_t pixelStride, void* work);
void SuperSampleIntRatioU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                               std::int32_t dstStep, std::int32_t srcColumns, std::int32_t dstWidth,
                               std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                               std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio,
                               double areaScale, void* work);

void SuperSampleIntRatioS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);
void SuperSampleIntRatioS16Ch3(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                               std::int32_t pixelStride, void* work);
void SuperSampleIntRatioS16Ch4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);

void SuperSampleIntRatioF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);
void SuperSampleIntRatioF32Ch3(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                               std::int32_t pixelStride, void* work);
void SuperSampleIntRatioF32Ch4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight,
                               std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                               std::int32_t padRight, double xRatio, double yRatio, double areaScale, void* work);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The super-sampling drivers for any shrink ratio: every destination pixel becomes the sum of
// the source samples under its footprint, partly covered rows and columns weighted by the part
// covered, times areaScale. The resize core derives the arguments from the region and hands the
// whole region to one driver (one per plane of planar data):
//
// - src: the first source pixel that the first block reaches inside the source; dst: the
//   region's first pixel; srcStep, dstStep: bytes between rows, either sign.
// - srcColumns: pixels read from every source row, from src on; dstWidth x dstHeight: pixels
//   written.
// - padTop, padBottom, padLeft, padRight: rows and columns of the first and last blocks that lie
//   outside the source and repeat its edge rows and columns (only ever inside those blocks).
// - xFirstCover, yFirstCover: the weight of the first column and row that the first block
//   touches, at most 1e-7 when it starts on a boundary; xRatio, yRatio (>= 1): source columns
//   and rows per destination pixel; areaScale: the reciprocal of a footprint's area.
// - pixelStride (three channels): 3 or 4 elements per pixel in source, destination and
//   accumulator; element 3 of 4-element destination pixels is left as it was.
// - work: 16-byte aligned, room for SuperSampleWorkBytes: the accumulator row, then the
//   column blocks, which are the same in every row and are weighed once per call.
//
// Rows are added into a float accumulator row in order, a weighted sample as the double product
// rounded to float, a whole one as its float value; the row is widened by its edge copies; each
// block's whole columns are added with a fixed grouping (eight running sums for one channel, two
// per channel otherwise), so that every build gives the same bits. Integers round half up (16-bit
// signed: away from zero) and saturate; floats are stored as computed. Nothing is checked and
// nothing kept: any thread, with a work area of its own.

// The work-area bytes that a fractional driver uses from its work pointer: padded columns
// (padLeft + srcColumns + padRight) x slots per column (1, pixelStride or 4) floats, then 32
// bytes per destination column on an 8-byte boundary.
std::int64_t SuperSampleWorkBytes(std::int64_t paddedColumns, std::int32_t slots, std::int64_t dstWidth);

void SuperSampleU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                      std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                      std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                      double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);
void SuperSampleU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                      std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                      std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                      double yFirstCover, double xRatio, double yRatio, double areaScale, std::int32_t pixelStride,
                      float* work);
void SuperSampleU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                      std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                      std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                      double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);

void SuperSampleU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);
void SuperSampleU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, std::int32_t pixelStride,
                       float* work);
void SuperSampleU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);

void SuperSampleS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);
void SuperSampleS16Ch3(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, std::int32_t pixelStride,
                       float* work);
void SuperSampleS16Ch4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);

void SuperSampleF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);
void SuperSampleF32Ch3(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, std::int32_t pixelStride,
                       float* work);
void SuperSampleF32Ch4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                       std::int32_t srcColumns, std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop,
                       std::int32_t padBottom, std::int32_t padLeft, std::int32_t padRight, double xFirstCover,
                       double yFirstCover, double xRatio, double yRatio, double areaScale, float* work);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a linear resize of 16-bit and float images: the destination pixels whose two
// source columns and two source rows lie inside the source. A source row is filtered once into a
// float work row, (b - a) x f + a per channel with the column's fraction f; two work rows are
// blended into a destination row, u + (l - u) x w with the row's fraction w, all in single
// precision in that order. 16-bit results take v + 0.5000001 truncated (signed: v - 0.5000001
// below zero, so halves go away from zero), saturated; floats are stored as computed. Work rows
// start on 16-byte boundaries. Nothing is checked and nothing kept: any thread may run them on
// buffers of its own.

// The interior block of width x height pixels from its first pixel dst: rowOffsets and
// colOffsets (elements from src, the source origin; the right and lower taps one pixel and one
// srcStep further) and the fractions are those of the block's own rows and columns; srcStep may
// be negative or zero. Each source row is filtered once while consecutive destination rows use
// it. The interleaved passes take 3 channels of pixels pixelStride (3 or 4) elements apart, whose
// fourth element they never touch, or 4 channels of 4-element pixels.
void ResizeInteriorLinearU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowFractions, const float* colFractions, float* workRowA,
                                   float* workRowB, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowFractions, const float* colFractions, float* workRowA,
                                   float* workRowB, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                   std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                   const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                   float* workRowA, float* workRowB, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                const float* rowFractions, const float* colFractions, float* workRowA, float* workRowB);
void ResizeInteriorLinearS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                float* workRowA, float* workRowB);
void ResizeInteriorLinearF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowFractions, const float* colFractions,
                                float* workRowA, float* workRowB);

// Horizontal passes into a work row: one float per column for one channel, three for channels 0
// to 2 of pixels pixelStride (3 or 4) elements apart (pixels of 3 elements are read no further
// than their own three), four for 4-element pixels.
void InterpolateRowLinearU16ToF32Ch1(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out);
void InterpolateRowLinearU16ToF32Ch3(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowLinearU16ToF32Ch4(const std::uint16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out);
void InterpolateRowLinearS16ToF32Ch1(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out);
void InterpolateRowLinearS16ToF32Ch3(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowLinearS16ToF32Ch4(const std::int16_t* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const float* colFractions, float* out);
void InterpolateRowLinearF32Ch1(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const float* colFractions, float* out);
void InterpolateRowLinearF32Ch3(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const float* colFractions, float* out);
void InterpolateRowLinearF32Ch4(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const float* colFractions, float* out);

// Vertical passes: count consecutive elements, or elements 0 to 2 of width 4-element pixels from
// three work-row values per pixel, element 3 never touched.
void BlendRowsLinearF32ToU16(std::uint16_t* dstRow, std::int32_t count, float w, const float* upper,
                             const float* lower);
void BlendRowsLinearF32ToU16Ch3Of4(std::uint16_t* dstRow, std::int32_t width, float w, const float* upper,
                                   const float* lower);
void BlendRowsLinearF32ToS16(std::int16_t* dstRow, std::int32_t count, float w, const float* upper, const float* lower);
void BlendRowsLinearF32ToS16Ch3Of4(std::int16_t* dstRow, std::int32_t width, float w, const float* upper,
                                   const float* lower);
void BlendRowsLinearF32(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower);
void BlendRowsLinearF32Ch3Of4(float* dstRow, std::int32_t width, float w, const float* upper, const float* lower);

} // namespace Quillmark::Imaging

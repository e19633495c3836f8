#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The Weighted set of linear interior passes: the neighbours are summed with complementary
// weights where the linear passes of the core interpolate as a + (b - a) x f. The 16-bit drivers
// work in Q14 fixed point throughout (LinearRowKernels16.h: two weights per column, one per row,
// 16-bit work rows at the elements' own scale, (sum + 8192) >> 14 in both passes); the float
// drivers filter rows as the core's float pass does and blend u x (1 - w) + l x w in single
// precision. The 8-bit members of the set are the core's own (ResizeInteriorLinearU8.h).
//
// Arguments as for the core's linear passes: steps and offsets in elements (srcStep may be
// negative or zero); rowOffsets per destination row the offset of the upper source row, the lower
// one srcStep further; colOffsets per destination column the first element of the left pixel, the
// right one a pixel further. Column weights: 16-bit pairs (left, right) summing to 16384 for the
// 16-bit drivers, read as unsigned by U16 and signed by S16 (the S16 one-channel table on a
// 16-byte boundary); float fractions of the right pixel for the float drivers. Row weights: the
// lower row's Q14 weight, 0 .. 16384, or its float fraction. Work rows P and Q start on 16-byte
// boundaries and hold one filtered row (1, 3 or 4 values per destination pixel) plus one element,
// which the 16-bit three-of-four blends read. The first source row is filtered into Q even for a
// height of 0. Interleaved drivers take (channels, pixelStride) of (3, 3), (3, 4) or (4, 4); with
// (3, 4) element 3 of every destination pixel keeps its value. Nothing is checked and nothing
// kept: any thread may run them on buffers of its own.
void ResizeInteriorLinearWeightedU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                           std::uint16_t* workRowP, std::uint16_t* workRowQ, std::int32_t pixelStride,
                                           std::int32_t channels);
void ResizeInteriorLinearWeightedS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                           std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                           const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                           const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                           std::int16_t* workRowP, std::int16_t* workRowQ, std::int32_t pixelStride,
                                           std::int32_t channels);
void ResizeInteriorLinearWeightedF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                           std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                           const std::int32_t* colOffsets, const float* rowWeights,
                                           const float* colWeights, float* workRowP, float* workRowQ,
                                           std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLinearWeightedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const std::uint16_t* rowWeights, const std::uint16_t* colWeights,
                                        std::uint16_t* workRowP, std::uint16_t* workRowQ);
void ResizeInteriorLinearWeightedS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const std::int16_t* rowWeights, const std::int16_t* colWeights,
                                        std::int16_t* workRowP, std::int16_t* workRowQ);
void ResizeInteriorLinearWeightedF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const float* rowWeights,
                                        const float* colWeights, float* workRowP, float* workRowQ);

// Channels 0 to 2 of count pixels, pixelStride elements apart (the right neighbour one pixel on),
// (a x w0 + b x w1 + 8192) >> 14 in unsigned 32-bit arithmetic, one pixel at a time; three
// values per pixel, no alignment needed; the fourth element of a 4-element pixel is not read.
void InterpolateRowLinearU16Ch3(const std::uint16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const std::uint16_t* colWeights, std::uint16_t* work);

// u x (1 - w) + l x w in single precision, 1 - w formed once: count elements, or elements 0 to 2
// of count 4-element pixels from three work-row values each (element 3 never touched).
void BlendRowsLinearWeightedF32(float* dstRow, std::int32_t count, float w, const float* upper, const float* lower);
void BlendRowsLinearWeightedF32Ch3Of4(float* dstRow, std::int32_t count, float w, const float* upper,
                                      const float* lower);

} // namespace Quillmark::Imaging

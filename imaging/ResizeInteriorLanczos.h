#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The interior of a Lanczos-3 resize: the destination pixels whose 6 x 6 source samples, rows
// and columns floor(p) - 2 .. floor(p) + 3, all lie inside the source. Each source row is
// filtered once into a float work row with the Lanczos row kernels while consecutive destination
// rows need it; six work rows are blended into a destination row with the row's six weights by
// the Lanczos blend kernels, which round and saturate integers (v + 0.5000001 truncated, signed
// halves away from zero) and store floats as computed.
//
// The interior block of width x height pixels from its first pixel dst: rowOffsets, colOffsets
// (elements from src, the source origin: floor(p) x srcStep, floor(p) x pixelStride) and the
// weight records (six floats per row and per column) are those of the block's own rows and
// columns; srcStep may be negative or zero. The six work rows are distinct and start on 16-byte
// boundaries. The interleaved passes take 3 channels of pixels pixelStride (3 or 4) elements
// apart, whose fourth element they never touch, or 4 channels of 4-element pixels; the
// one-channel passes ignore pixelStride and channels. Nothing is checked and nothing kept: any
// thread may run them on buffers of its own.
void ResizeInteriorLanczosU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                   float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                   std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                    float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                    std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                    float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                    float* workRow6, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                    float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                    std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                float* workRow6, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                 const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                 float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                 std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                 float* workRow6, std::int32_t pixelStride, std::int32_t channels);
void ResizeInteriorLanczosS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                 float* workRow6, std::int32_t pixelStride, std::int32_t channels);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The passes of the antialiased resize, one per element type and layout, over tap tables built
// by BuildAntialiasTaps. A horizontal phase filters every row of the whole source, r = 0 ..
// sourceHeight - 1 from src + r x srcStep, into the intermediate image: for destination column i
// and channel c, the sum over all colTaps slots of element x weight in double precision, rounded
// once to a real at (r x width + i) x Q + c. A vertical phase then forms each destination row in
// the accumulator row, slot by slot of its row entry: accumulator[i x Q + c] += intermediate
// value x weight, each product and sum rounded to a real; the row flush of the type converts the
// accumulator into the row and clears it. Q is 1 for one channel (pixel stride 1, or a plane of
// planar data), pixelStride for three channels (values past the third of a column neither
// written nor read), 4 for four channels. Reals are floats, doubles for 64-bit float data.
//
// Steps are in elements (srcStep may be negative); dst is the destination rectangle's first
// pixel; the accumulator row holds zeros on entry and on return. Only channels 0 .. 2 of
// three-channel pixels are written. Nothing is checked and nothing kept: any thread may run
// them on buffers of its own.

void AntialiasPassU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                        std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                        const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                        std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                        const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                        float* intermediate, float* accumulator);
void AntialiasPassU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                        std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                        std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                        const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                         std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                         const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                         float* intermediate, float* accumulator);
void AntialiasPassU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassS16Ch3(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride,
                         std::int32_t colTaps, std::int32_t rowTaps, const std::int32_t* colIndices,
                         const std::int32_t* rowIndices, const float* colWeights, const float* rowWeights,
                         float* intermediate, float* accumulator);
void AntialiasPassS16Ch4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const float* colWeights,
                         const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassF32Ch3(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const float* colWeights, const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassF32Ch4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const float* colWeights,
                         const float* rowWeights, float* intermediate, float* accumulator);
void AntialiasPassF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const double* colWeights,
                         const double* rowWeights, double* intermediate, double* accumulator);
void AntialiasPassF64Ch3(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t pixelStride, std::int32_t colTaps,
                         std::int32_t rowTaps, const std::int32_t* colIndices, const std::int32_t* rowIndices,
                         const double* colWeights, const double* rowWeights, double* intermediate, double* accumulator);
void AntialiasPassF64Ch4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                         std::int32_t height, std::int32_t sourceHeight, std::int32_t colTaps, std::int32_t rowTaps,
                         const std::int32_t* colIndices, const std::int32_t* rowIndices, const double* colWeights,
                         const double* rowWeights, double* intermediate, double* accumulator);

} // namespace Quillmark::Imaging

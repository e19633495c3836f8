#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The nearest-neighbour kernels of the resize: destination pixel (j, i) of the width x height
// block from dst copies the source pixel at src + rowTable[i] + columnTable[j] (element offsets:
// source row x source step, source column x pixel stride, or the column alone for one channel).
// Values are copied bit for bit, floats as their 32-bit patterns (NaN and -0 kept); 16-bit
// signed data goes through the 16-bit kernels. dstStep counts elements. The three-channel
// kernels write elements 0 to 2 of pixels pixelStride (3 or 4) elements apart and never touch a
// fourth; the four-channel kernels write 4-element pixels. A width or height of 0 or less writes
// nothing. Nothing is checked and nothing kept: any thread may run them on buffers of its own.

void ResizeNearestU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                        std::int32_t pixelStride);
void ResizeNearestU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                        std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);

void ResizeNearest16BitCh1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearest16BitCh3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                           std::int32_t pixelStride);
void ResizeNearest16BitCh4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                           std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);

void ResizeNearestF32Ch1(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestF32Ch3(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                         std::int32_t pixelStride);
void ResizeNearestF32Ch4(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);

// The kernels of the plain table for one and four channels: one element at a time, loaded and
// stored as an integer of its size, so floats move as their bit patterns too.
void ResizeNearestU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                             std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestU8Ch4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstStep, std::int32_t dstWidth,
                             std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearest16BitCh1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep,
                                std::int32_t dstWidth, std::int32_t dstHeight, const std::int32_t* rowTable,
                                const std::int32_t* columnTable);
void ResizeNearest16BitCh4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t dstStep,
                                std::int32_t dstWidth, std::int32_t dstHeight, const std::int32_t* rowTable,
                                const std::int32_t* columnTable);
void ResizeNearestF32Ch1Plain(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestF32Ch4Plain(const float* src, float* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);

// 64-bit floats: the kernels copy the 8 bytes of each element; the Plain ones load and store each
// element as a double, one at a time, which on SSE2 keeps every bit pattern too.
void ResizeNearestF64Ch1(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestF64Ch3(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                         std::int32_t pixelStride);
void ResizeNearestF64Ch4(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                         std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestF64Ch1Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);
void ResizeNearestF64Ch3Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable,
                              std::int32_t pixelStride);
void ResizeNearestF64Ch4Plain(const double* src, double* dst, std::int32_t dstStep, std::int32_t dstWidth,
                              std::int32_t dstHeight, const std::int32_t* rowTable, const std::int32_t* columnTable);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Column totals over a band of source rows, the first step of the whole-ratio super-sampling
// drivers: totals[e] = the sum of element e over rows rows (at least 1) that lie srcStep bytes
// apart from src on, added in row order. count is in elements for one channel and in pixels for
// three and four channels; a count of 0 writes nothing. Integer data is summed in 32-bit
// integers (16-bit signed values sign-extended), exact while rows x the largest magnitude stays
// below 2^31; float data in single precision from 0, except the last count mod 16 elements of
// SumRowsF32Ch1, which are summed in double and rounded once. totals starts on a 16-byte
// boundary: blocks of totals go out with aligned stores.
//
// Three channels: with pixelStride 4 the totals have the source's layout, four per pixel, and
// the fourth total of every pixel is never written; with any other pixelStride the pixels are
// 3 elements apart in the source and their totals packed 3 apart.
//
// Nothing is checked and nothing kept: any thread may run them on buffers of its own.

void SumRowsU8Ch1(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals);
void SumRowsU16Ch1(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals);
void SumRowsS16Ch1(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals);
void SumRowsF32Ch1(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals);

void SumRowsU8Ch3(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals, std::int32_t pixelStride);
void SumRowsU16Ch3(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals, std::int32_t pixelStride);
void SumRowsS16Ch3(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals, std::int32_t pixelStride);
void SumRowsF32Ch3(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals,
                   std::int32_t pixelStride);

void SumRowsU8Ch4(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals);
void SumRowsU16Ch4(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals);
void SumRowsS16Ch4(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals);
void SumRowsF32Ch4(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals);

} // namespace Quillmark::Imaging

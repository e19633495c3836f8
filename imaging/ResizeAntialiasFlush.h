#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The row flushes of the antialiased resize: each converts a row of accumulated values to the
// destination element type, writes it, and sets every accumulator value it read back to zero,
// so that the next row starts from an empty accumulator. 8-bit and 16-bit unsigned elements take
// the value widened to double plus 0.5000001, truncated and saturated; 16-bit signed ones round
// halves away from zero with the same small excess on both sides, (v - 1e-7) - 0.5 below zero;
// float and double values are copied bit for bit. Ch1 rows hold count elements, Ch4 rows count
// pixels of four, Ch3 rows count pixels pixelStride elements apart in both rows, of which
// elements 0 to 2 are read, written and cleared and the rest left alone. A count of 0 or less
// does nothing. Nothing is checked and nothing kept: any thread may run them on rows of its own.

void FlushAntialiasRowU8Ch1(float* accumulator, std::uint8_t* destination, std::int32_t count);
void FlushAntialiasRowU8Ch3(float* accumulator, std::uint8_t* destination, std::int32_t count,
                            std::int32_t pixelStride);
void FlushAntialiasRowU8Ch4(float* accumulator, std::uint8_t* destination, std::int32_t count);
void FlushAntialiasRowU16Ch1(float* accumulator, std::uint16_t* destination, std::int32_t count);
void FlushAntialiasRowU16Ch3(float* accumulator, std::uint16_t* destination, std::int32_t count,
                             std::int32_t pixelStride);
void FlushAntialiasRowU16Ch4(float* accumulator, std::uint16_t* destination, std::int32_t count);
void FlushAntialiasRowS16Ch1(float* accumulator, std::int16_t* destination, std::int32_t count);
void FlushAntialiasRowS16Ch3(float* accumulator, std::int16_t* destination, std::int32_t count,
                             std::int32_t pixelStride);
void FlushAntialiasRowS16Ch4(float* accumulator, std::int16_t* destination, std::int32_t count);
void FlushAntialiasRowF32Ch1(float* accumulator, float* destination, std::int32_t count);
void FlushAntialiasRowF32Ch3(float* accumulator, float* destination, std::int32_t count, std::int32_t pixelStride);
void FlushAntialiasRowF32Ch4(float* accumulator, float* destination, std::int32_t count);
void FlushAntialiasRowF64Ch1(double* accumulator, double* destination, std::int32_t count);
void FlushAntialiasRowF64Ch3(double* accumulator, double* destination, std::int32_t count, std::int32_t pixelStride);
void FlushAntialiasRowF64Ch4(double* accumulator, double* destination, std::int32_t count);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Row conversions between element types: 8- and 16-bit integers to 32-bit floats, 8-bit
// integers to 32-bit integers, and back. Contiguous forms convert element i to element i for
// i < len. Ch3Of4 forms take len elements, four a pixel (len / 4 pixels; a last partial pixel is
// left alone), convert elements 0 to 2 of every pixel and leave element 3 of each destination
// pixel as it was, bit for bit; element 3 of a source pixel has no effect on anything written.
// Internal routines: they check nothing and return nothing; a len of 0 or less writes nothing.
// Rows may start at any byte and no result depends on alignment. They keep no state: any thread
// may run them on rows of its own, except that a Ch3Of4 conversion reads and stores back whole
// destination pixels, element 3 with the value it had, so no other thread may write element 3
// of the destination row while it runs.
//
// Widening is exact (zero extension of unsigned, sign extension of signed elements). With
// nonTemporal nonzero the contiguous widening forms write their vector blocks with non-temporal
// stores and end with a store fence; the values are the same either way.
//
// Narrowing from float clamps first and then rounds: the value becomes hi unless it is below hi
// (so NaN gives hi), then lo unless it is above lo, and the result is rounded to an integer in
// the processor's current SSE rounding mode, which is neither set nor restored (ties to even in
// the default mode; 255.5 gives 255, never 256). Narrowing from 32-bit integers saturates.
// Ranges: U8 0 .. 255, S8 -128 .. 127, U16 0 .. 65535, S16 -32768 .. 32767.

void ConvertU8F32(const std::uint8_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertU8F32Ch3Of4(const std::uint8_t* src, float* dst, std::int32_t len);
void ConvertS8F32(const std::int8_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertS8F32Ch3Of4(const std::int8_t* src, float* dst, std::int32_t len);
void ConvertU16F32(const std::uint16_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertU16F32Ch3Of4(const std::uint16_t* src, float* dst, std::int32_t len);
void ConvertS16F32(const std::int16_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertS16F32Ch3Of4(const std::int16_t* src, float* dst, std::int32_t len);
void ConvertU8S32(const std::uint8_t* src, std::int32_t* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertU8S32Ch3Of4(const std::uint8_t* src, std::int32_t* dst, std::int32_t len);
void ConvertS8S32(const std::int8_t* src, std::int32_t* dst, std::int32_t len, std::int32_t nonTemporal);
void ConvertS8S32Ch3Of4(const std::int8_t* src, std::int32_t* dst, std::int32_t len);

void ConvertF32U8(const float* src, std::uint8_t* dst, std::int32_t len);
void ConvertF32U8Ch3Of4(const float* src, std::uint8_t* dst, std::int32_t len);
void ConvertF32S8(const float* src, std::int8_t* dst, std::int32_t len);
void ConvertF32S8Ch3Of4(const float* src, std::int8_t* dst, std::int32_t len);
void ConvertF32U16(const float* src, std::uint16_t* dst, std::int32_t len);
void ConvertF32U16Ch3Of4(const float* src, std::uint16_t* dst, std::int32_t len);
void ConvertF32S16(const float* src, std::int16_t* dst, std::int32_t len);
void ConvertF32S16Ch3Of4(const float* src, std::int16_t* dst, std::int32_t len);
void ConvertS32U8(const std::int32_t* src, std::uint8_t* dst, std::int32_t len);
void ConvertS32U8Ch3Of4(const std::int32_t* src, std::uint8_t* dst, std::int32_t len);
void ConvertS32S8(const std::int32_t* src, std::int8_t* dst, std::int32_t len);
void ConvertS32S8Ch3Of4(const std::int32_t* src, std::int8_t* dst, std::int32_t len);

} // namespace Quillmark::Imaging

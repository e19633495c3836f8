#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// JPEG colour rows and 8 x 8 block routines. Internal routines: they check nothing, return
// nothing and keep no state, so any thread may run them on memory of its own. The half-width
// upsampling row is UpsampleRowH2V1U8 (PlanePrimitives.h).

// Planar Y, Cb, Cr rows to R, G, B rows in 14-bit fixed point: R = Y + (22970 Cr - 2932015)
// >> 14, G = Y - (5638 Cb + 11700 Cr - 2211182) >> 14, B = Y + (29032 Cb - 3708561) >> 14
// (arithmetic shifts), each clamped to 0 .. 255. The Cmy form stores 255 - R, 255 - G and
// 255 - B (so the Y, Cb, Cr planes of a YCCK image become C, M and Y). Only the first
// count - count mod 4 pixels are read and written; the caller converts the rest itself.
void YCbCrToRgbRowPlanarU8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* r,
                           std::uint8_t* g, std::uint8_t* b, std::int32_t count);
void YCbCrToCmyRowPlanarU8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                           std::uint8_t* cyan, std::uint8_t* magenta, std::uint8_t* yellow, std::int32_t count);

// block[i] becomes the low 16 bits of block[i] x table[i], for the 64 values: products wrap.
void MultiplyBlock8x8S16InPlace(std::int16_t* block, const std::int16_t* table);

// dst[8r + c] = src[r x srcStep + c] + v modulo 2^16, v the low 16 bits of value as a signed
// number (-128 gives the level shift of JPEG encoding); srcStep may be negative.
void AddConstantBlock8x8U8S16(const std::uint8_t* src, std::int32_t srcStep, std::int16_t* dst, std::int32_t value);

} // namespace Quillmark::Imaging

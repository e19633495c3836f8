#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Row kernels of a cubic resize that evaluate the four-point Lagrange cubic through the samples
// Q0 .. Q3 at -1, 0, 1 and 2 directly from the fraction t (0 <= t < 1), in Newton's forward-
// difference form and single precision, with the operations in this order:
//   c1 = t + 1, c2 = (t x 0.5) x c1, c3 = ((t - 1) x 0.33333331) x c2,
//   D1 = Q1 - Q0, D2 = (Q2 - Q1) - D1, and D3 = ((Q3 - Q2) - Q2) + (Q1 - D2) in the horizontal
//   passes but D3 = (Q3 - D2) + ((Q1 - Q2) - Q2) in the vertical ones,
//   v = (Q0 + c1 x D1) + (c2 x D2 + c3 x D3).
// The order is part of the result: the library is built without contracted multiply-adds.
//
// Horizontal passes turn one source row into a float work row: per destination column (or
// pixel) the column offset is the element index of the first element of pixel P1, at or just
// left of the sampling position; pixels P0 (one before) and P2, P3 (one and two after) are read
// too, and all four lie inside the row. Vertical passes combine the work rows R0 .. R3 of the
// source rows one above, at, one below and two below the destination row's offset: each value
// v + 0.50000012 is truncated toward zero by the SSE conversion (NaN and values out of the 32-bit
// range give INT_MIN, so they end at 0) and clamped to the destination range.
//
// Internal routines: they check nothing, return nothing and keep no state, so calls on different
// rows may run at once. The single-channel horizontal passes and the vertical passes handle
// count / 4 groups of four values and leave a remainder of count mod 4 values to the caller; the
// three- and four-channel horizontal passes take every pixel. A count of 0 or less writes
// nothing.

// One value per destination column.
void InterpolateRowCubicU8Ch1(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                              const float* colFractions, float* work);
void InterpolateRowCubicU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work);

// Three values per destination pixel, packed, from the first three elements of source pixels of
// pixelStride elements (4 selects 4-element pixels, any other value 3-element pixels); the fourth
// element of a 4-element pixel never takes part.
void InterpolateRowCubicU8Ch3(const std::uint8_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                              const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowCubicU16Ch3(const std::uint16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const float* colFractions, float* work);
void InterpolateRowCubicF32Ch3(const float* srcRow, std::int32_t count, std::int32_t pixelStride,
                               const std::int32_t* colOffsets, const float* colFractions, float* work);

// Four values per destination pixel of 4-element source pixels.
void InterpolateRowCubicU8Ch4(const std::uint8_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                              const float* colFractions, float* work);
void InterpolateRowCubicU16Ch4(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work);
void InterpolateRowCubicF32Ch4(const float* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                               const float* colFractions, float* work);

// count consecutive elements, clamped to 0 .. 255 or 0 .. 65535.
void BlendRowsCubicU8(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                      const float* r2, const float* r3);
void BlendRowsCubicU16(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                       const float* r2, const float* r3);

// count values of work rows holding three per pixel: value j goes to element j mod 3 of
// destination pixel j / 3. The fourth element of a destination pixel is never read or written.
void BlendRowsCubicU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                            const float* r2, const float* r3);
void BlendRowsCubicU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, float t, const float* r0, const float* r1,
                             const float* r2, const float* r3);

} // namespace Quillmark::Imaging

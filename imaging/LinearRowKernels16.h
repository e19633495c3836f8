#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Row kernels of a linear resize of 16-bit unsigned and signed data with Q14 integer weights
// and 16-bit work rows at the elements' own scale: a horizontal pass turns one source row into a
// work row at destination width, a vertical blend combines an upper and a lower work row into one
// destination row. Every value is (x0 x w0 + x1 x w1 + 8192) >> 14 in 32-bit integers (unsigned
// products for U16, signed for S16, an arithmetic shift, rounding halves toward plus infinity),
// stored as its low 16 bits without clamping; with weights that sum to 16384 it always lies in
// the element's range. Each destination value is rounded twice, once after each pass. The 8-bit
// members of the set are the kernels of ResizeInteriorLinearU8.h.
//
// Column offsets: per destination column or pixel, the element index in the source row of the
// left pixel's first element; the right pixel follows it (one element further for one channel,
// one pixel further otherwise), and both lie inside the row. Column weights: per column or pixel
// the pair 16384 - f, f (0 <= f <= 16384), 16-bit values read as unsigned by the U16 kernels and
// as signed by the S16 ones. Row weight w (0 <= w <= 16384): the upper row weighs 16384 - w, the
// lower one w. Work rows start on 16-byte boundaries. Internal routines: they check nothing,
// return nothing and keep no state, and a count of 0 or less writes nothing; calls on different
// rows may run on different threads at once, within the limit of the Ch3Of4 blends below.

// One value per destination column.
void InterpolateRowLinearU16Ch1(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::uint16_t* colWeights, std::uint16_t* work);
void InterpolateRowLinearS16Ch1(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::int16_t* colWeights, std::int16_t* work);

// Four values per destination pixel of 4-element source pixels.
void InterpolateRowLinearU16Ch4(const std::uint16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::uint16_t* colWeights, std::uint16_t* work);
void InterpolateRowLinearS16Ch4(const std::int16_t* srcRow, std::int32_t count, const std::int32_t* colOffsets,
                                const std::int16_t* colWeights, std::int16_t* work);

// Three values per destination pixel, packed, from the first three elements of source pixels of
// pixelStride elements (4 selects 4-element pixels, any other value 3-element pixels); the fourth
// element of a 4-element pixel never takes part.
void InterpolateRowLinearS16Ch3(const std::int16_t* srcRow, std::int32_t count, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const std::int16_t* colWeights, std::int16_t* work);

// count consecutive elements.
void BlendRowsLinearU16(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                        const std::uint16_t* lower);
void BlendRowsLinearS16(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                        const std::int16_t* lower);

// Elements 0 to 2 of count 4-element destination pixels from three work-row values per pixel;
// each work row is read one value past its last pixel's three. Every destination pixel is read
// and stored back whole, element 3 with the value it had: no other thread may write element 3 of
// the destination row while a blend runs on it.
void BlendRowsLinearU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, std::int32_t w, const std::uint16_t* upper,
                              const std::uint16_t* lower);
void BlendRowsLinearS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, std::int32_t w, const std::int16_t* upper,
                              const std::int16_t* lower);

} // namespace Quillmark::Imaging

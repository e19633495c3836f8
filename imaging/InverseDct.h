#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Any thread may run these; they keep no state and allocate nothing.
//
// Dequantises one 8 x 8 block of coefficients (natural order; each product keeps its low
// 16 bits) and writes its inverse DCT, level-shifted by 128 and clamped to 0..255, as 8 rows
// of 8 bytes, destinationStep bytes apart. Checks: coefficients null -8, destination null -8,
// step <= 0 -14, table null -8. No argument needs any alignment.
PrimitiveStatus DequantizeIdct8x8U8(const std::int16_t coefficients[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, const std::uint16_t quantisationTable[64]);

// The fixed-point inverse DCT of one block plus level, saturated to 0..255 and then clamped
// to minimum..maximum. Checks: block or destination null -8, step <= 0 -14.
PrimitiveStatus Idct8x8LevelShiftU8(const std::int16_t block[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, std::int16_t level, std::uint8_t minimum,
                                    std::uint8_t maximum);

} // namespace Quillmark::Imaging

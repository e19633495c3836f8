#pragma once

#include <cstdint>

namespace Quillmark::Imaging::Avx2 {

// DequantizeIdct8x8U8 (level 128, no clamping beyond the bytes) with the row pass on two rows at
// once in 256-bit vectors, the rows that share their constants (0 and 4, 1 and 7, 2 and 6, 3 and
// 5) side by side: every lane does what the baseline's lanes do, so the bytes are the baseline's.
// The arguments are the entry point's, already checked. Only for processors with AVX2 (see
// HasUsableAvx2); its file is the only one built for them, so nothing of it may be shared with
// the baseline's files.
void DequantizeTransformU8(const std::int16_t coefficients[64], std::uint8_t* destination,
                           std::int32_t destinationStep, const std::uint16_t quantisationTable[64]);

} // namespace Quillmark::Imaging::Avx2

#pragma once

#include <cstdint>

namespace Quillmark::Imaging::Avx2 {

// The horizontal pass of the linear 8-bit resize of three channels of 4-byte pixels for whole
// groups of 16 pixels in 256-bit vectors, the channels sorted with byte shuffles; the results are
// those of the baseline's InterpolateRowLinearU8Ch3. Does the largest multiple of 16 pixels that
// does not pass width and returns it. Only for processors with AVX2 (see HasUsableAvx2); its file
// is the only one built for them, so nothing of it may be shared with the baseline's files.
std::int32_t InterpolateRowLinearU8Ch3Of4(const std::uint8_t* srcRow, std::int32_t width,
                                          const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                          std::int16_t* out);

} // namespace Quillmark::Imaging::Avx2

#pragma once

#include <cstdint>

namespace Quillmark::Imaging::Ssse3 {

// The row passes of the linear 8-bit resize of three channels of 4-byte pixels for whole groups
// of 8 pixels, the channels sorted with byte shuffles; the results are those of the baseline's
// InterpolateRowLinearU8Ch3 and BlendRowsLinearU8Ch3Of4. Each does the largest multiple of 8
// pixels that does not pass width and returns it. Only for processors with SSSE3; its file is the
// only one built for them, so nothing of it may be shared with the baseline's files.
std::int32_t InterpolateRowLinearU8Ch3Of4(const std::uint8_t* srcRow, std::int32_t width,
                                          const std::int32_t* colOffsets, const std::int16_t* colWeights,
                                          std::int16_t* out);
std::int32_t BlendRowsLinearU8Ch3Of4(std::uint8_t* dstRow, std::int32_t width, std::int32_t w,
                                     const std::int16_t* upper, const std::int16_t* lower);

} // namespace Quillmark::Imaging::Ssse3

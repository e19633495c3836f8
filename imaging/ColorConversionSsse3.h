#pragma once

#include <cstdint>

namespace Quillmark::Imaging::Ssse3 {

// The vector formula of the JFIF conversion for whole groups of 16 pixels, the three colour
// bytes interleaved with byte shuffles. Converts the largest multiple of 16 pixels that
// does not pass count and returns it. Only for processors with SSSE3; its file is the only
// one built for them, so nothing of it may be shared with the baseline's files.
std::int32_t YCbCrRowBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                         std::int32_t count);
std::int32_t YCbCrRowRgb(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                         std::int32_t count);

} // namespace Quillmark::Imaging::Ssse3

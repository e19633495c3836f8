#pragma once

#include <cstdint>

namespace Quillmark::Imaging::Avx2 {

// The JFIF conversion to B, G, R bytes of rows whose chroma has half the width, doubled inside
// the conversion, 32 pixels at a time in 256-bit vectors: the lanes do what the baseline's
// 16-bit lanes do, so the bytes are the baseline's. Each converts the largest multiple of 32
// pixels that does not pass count and returns it. Only for processors with AVX2 (see
// HasUsableAvx2); its file is the only one built for them, so nothing of it may be shared with
// the baseline's files.

// One output row from the chroma row doubled horizontally (near[-1] to near[count / 2] read).
std::int32_t DoubledRowBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                           std::int32_t count);

// Output rows 2j and 2j + 1 from chroma rows j - 1, j and j + 1 (in that order in cb and cr),
// doubled both ways.
std::int32_t DoubledRowPairBgr(const std::uint8_t* yUpper, const std::uint8_t* yLower,
                               const std::uint8_t* const cb[3], const std::uint8_t* const cr[3],
                               std::uint8_t* outUpper, std::uint8_t* outLower, std::int32_t count);

} // namespace Quillmark::Imaging::Avx2

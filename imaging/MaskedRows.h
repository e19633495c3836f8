#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Masked copies and sets of one row of pixels of one or three 8-, 16- or 32-bit elements, moved
// bit for bit (so the 16-bit routines serve signed data and the 32-bit ones integers and floats
// alike). Mask byte i governs the whole of pixel i: any nonzero byte selects it, 0 leaves the
// destination pixel as it was (and, for a copy, the source pixel unread). Arguments: the source
// row (copies) or the value run (sets), the destination row, the length in pixels, the mask row.
// Internal routines: they check nothing and return nothing; a length of 0 or less writes nothing.
// Rows may start at any byte.
//
// A set reads its value as a run of identical copies laid end to end, of a fixed size per
// routine (below): the single-pixel steps read the first copy, the group steps the whole run.
//
// Threads: the routines keep no state, so different rows may be written at once. But the rows go
// in groups of 16, 8 or 4 pixels, and a group with selected and unselected pixels is read and
// stored back whole, unselected pixels with the bytes they had, by every routine except
// CopyMaskedU16Ch3 and SetMaskedU16Ch3 (which store only the selected bytes): no other thread may
// write any pixel of the same destination row while one of those runs. The 16- and 32-bit
// routines write fully selected groups with non-temporal stores and end with a store fence.

void CopyMaskedU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask);
void CopyMaskedU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask);
void CopyMaskedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask);
void CopyMaskedU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask);
void CopyMaskedU32Ch1(const std::uint32_t* src, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask);
void CopyMaskedU32Ch3(const std::uint32_t* src, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask);

// Value runs: 16 copies (16 bytes), 8 copies (24 bytes), 4 copies (8 bytes), 1 copy (6 bytes),
// 1 copy (4 bytes) and 2 copies (24 bytes), in the order below.
void SetMaskedU8Ch1(const std::uint8_t* value, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask);
void SetMaskedU8Ch3(const std::uint8_t* value, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask);
void SetMaskedU16Ch1(const std::uint16_t* value, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask);
void SetMaskedU16Ch3(const std::uint16_t* value, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask);
void SetMaskedU32Ch1(const std::uint32_t* value, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask);
void SetMaskedU32Ch3(const std::uint32_t* value, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Element-wise AND, OR and XOR of vectors of 8-, 16- and 32-bit elements with a constant or a
// second vector, and shifts by a constant count. Internal routines: they check nothing and return
// nothing; a length of 0 or less writes nothing. Any byte address is accepted for every pointer
// and no result depends on alignment. The destination (or the in-place vector) is written at its
// first length elements and nowhere else; a destination equal to a source gives the in-place
// result, one that overlaps a source partly gives an unspecified one. They keep no state: any
// thread may run them on vectors of its own.
//
// A shift count is unsigned and used whole, never reduced modulo the element width: a left
// shift or an unsigned right shift by the width or more gives 0, a signed right shift by the
// width or more gives the sign fill (0 or -1). No bit passes between elements.

void AndConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length);
void AndConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length);
void AndConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length);
void OrConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length);
void OrConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length);
void OrConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length);
void XorConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length);
void XorConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length);
void XorConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length);

void AndConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length);
void AndConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length);
void AndConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length);
void OrConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length);
void OrConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length);
void OrConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length);
void XorConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length);
void XorConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length);
void XorConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length);

void AndU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length);
void AndU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length);
void OrU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length);
void OrU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length);
void XorU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length);
void XorU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length);

void AndU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length);
void AndU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length);
void OrU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length);
void OrU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length);
void XorU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length);
void XorU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length);

// The 16-bit in-place left shift is ShiftLeftS16InPlace (MemoryPrimitives.h), a checked entry.
void ShiftLeftConstU8InPlace(std::uint32_t count, std::uint8_t* srcDst, std::int32_t length);
void ShiftLeftConstS32InPlace(std::uint32_t count, std::int32_t* srcDst, std::int32_t length);
void ShiftRightConstU8InPlace(std::uint32_t count, std::uint8_t* srcDst, std::int32_t length);
void ShiftRightConstU16InPlace(std::uint32_t count, std::uint16_t* srcDst, std::int32_t length);
void ShiftRightConstS16InPlace(std::uint32_t count, std::int16_t* srcDst, std::int32_t length);
void ShiftRightConstS32InPlace(std::uint32_t count, std::int32_t* srcDst, std::int32_t length);

void ShiftLeftConstU8(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst, std::int32_t length);
void ShiftLeftConstS16(const std::int16_t* src, std::uint32_t count, std::int16_t* dst, std::int32_t length);
void ShiftLeftConstS32(const std::int32_t* src, std::uint32_t count, std::int32_t* dst, std::int32_t length);
void ShiftRightConstU8(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst, std::int32_t length);
void ShiftRightConstU16(const std::uint16_t* src, std::uint32_t count, std::uint16_t* dst, std::int32_t length);
void ShiftRightConstS16(const std::int16_t* src, std::uint32_t count, std::int16_t* dst, std::int32_t length);
void ShiftRightConstS32(const std::int32_t* src, std::uint32_t count, std::int32_t* dst, std::int32_t length);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Fills of a byte range with one value of w bytes (1, 2, 3, 4, 6, 8, 12 or 16) repeated end to
// end, moved bit for bit whatever the element type. Arguments: the pattern run, the destination,
// the length in bytes, nonTemporal. The caller passes the value already repeated: byte j of the
// run is byte j mod w of the value. Each routine reads at most the run bytes named below.
// After the call byte j of the destination (0 <= j < length) is byte j mod w of the value; a
// length that is not a multiple of w is filled the same way, by phase from the start, and
// nothing before or after the range is written. A length of 0 or less writes nothing.
// With nonTemporal nonzero the 16-byte aligned blocks of the main loop go out with non-temporal
// stores followed by a store fence; the bytes are the same either way. Internal routines: they
// check nothing and keep no state, so different rows may be filled at once; inside its range a
// routine may store a byte more than once, each time with its final value.

// Run bytes read: 16.
void SetRowU8Ch1(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 31.
void SetRowU16Ch1(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 63.
void SetRowU8Ch3(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 31.
void SetRowU8Ch4(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 63.
void SetRowU16Ch3(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 31.
void SetRowU16Ch4(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 63.
void SetRowU32Ch3(const std::uint32_t* run, std::uint32_t* dst, std::int32_t length, std::int32_t nonTemporal);
// Run bytes read: 31.
void SetRowU32Ch4(const std::uint32_t* run, std::uint32_t* dst, std::int32_t length, std::int32_t nonTemporal);

} // namespace Quillmark::Imaging

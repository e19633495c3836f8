#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Moves of channels between pixel layouts, bit for bit (the 16-bit routines serve signed data,
// the 32-bit ones integers and floats alike). Internal routines: they check nothing and return
// nothing; a count, width or height of 0 or less writes nothing. Rows may start at any byte.
// They keep no state: different rows or images may be processed at once, within the limits
// that each comment names.

// The first three elements of count / 4 four-element pixels (count counts elements, four a
// pixel); element 3 of every destination pixel keeps its value. Inside vector groups a whole
// destination pixel is read and stored back, element 3 with the value it had: no other thread
// may write element 3 of the destination row while one of these runs.
void CopyRowU8Ch3Of4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count);
void CopyRowU16Ch3Of4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count);

// Byte 4i of dst = src[i], for count pixels: dst points at the chosen channel of pixel 0. The
// other bytes of the pixels are neither read nor written.
void InsertChannelU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count);

// dst[i] = element i x N of src, for count pixels: src points at the chosen channel of pixel 0
// of a row of N-element pixels, and nothing past that channel of the last pixel is read. The
// Streaming forms give the same elements with non-temporal stores and end with a store fence.
void ExtractChannelU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count);
void ExtractChannelU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count);
void ExtractChannelU16Ch3Streaming(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count);
void ExtractChannelU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count);
void ExtractChannelU16Ch4Streaming(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count);
void ExtractChannelU32Ch3(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count);
void ExtractChannelU32Ch3Streaming(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count);
void ExtractChannelU32Ch4(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count);
void ExtractChannelU32Ch4Streaming(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count);

// Planes to N-element pixels, row by row: row r of plane k starts planeStep x r bytes after
// planes[k], row r of the image dstStep x r bytes after dst (either step may be negative), and
// element x x N + k of the row takes element x of plane k's row. Bytes after each row's
// width x N elements are not written. With nonTemporal nonzero the vector stores are
// non-temporal and one store fence follows the last row; the bytes are the same either way.
void InterleavePlanesU16Ch3(const std::uint16_t* const planes[3], std::int32_t planeStep, std::uint16_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal);
void InterleavePlanesU16Ch4(const std::uint16_t* const planes[4], std::int32_t planeStep, std::uint16_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal);
void InterleavePlanesU32Ch3(const std::uint32_t* const planes[3], std::int32_t planeStep, std::uint32_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal);
void InterleavePlanesU32Ch4(const std::uint32_t* const planes[4], std::int32_t planeStep, std::uint32_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal);

} // namespace Quillmark::Imaging

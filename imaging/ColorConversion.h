#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Colour conversions between planes and interleaved pixels. Images are a pointer to the first
// pixel, a step in bytes between rows and a size in pixels; plane sets are arrays of plane
// pointers with one shared step (three steps for the 4:2:0 conversions). They keep no state:
// any thread may run them on images of its own.

// JFIF Y, Cb, Cr planes to 3-byte pixels, B, G, R or R, G, B. The first width - width mod 4
// pixels of a row take the 14-bit vector formula, the last one to three the 16.16 table
// formula; the two differ by one for a few inputs. Checks: plane array, destination or a plane
// null -8, a step < 1 -14, width <= 0 -6, height <= 0 -6.
PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height);
PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// Y rows with Cb and Cr rows of half the width, doubled horizontally as UpsampleH2V1U8 doubles
// them and converted to B, G, R pixels as YCbCrToBgrU8 converts: the same bytes, without
// full-width chroma planes. Chroma row r belongs to output row r; the sample before the first
// and the one after the last used are read (the caller provides them). Checks: a pointer null
// -8, a step <= 0 -14, width or height <= 0 -6.
PrimitiveStatus YCbCrH2V1ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// The same with chroma of half the height too, doubled both ways as UpsampleH2V2U8 doubles it:
// output row r takes chroma row r / 2 and the row above it (even r) or below it (odd r); the
// rows above the first and below the last are read (the caller provides them).
PrimitiveStatus YCbCrH2V2ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// Y, Cb, Cr, K planes (Adobe YCCK) to 4-byte C, M, Y, K pixels: 255 - R, 255 - G, 255 - B, K.
PrimitiveStatus YcckToCmykU8(const std::uint8_t* const planes[4], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// Analog Y, U, V planes to R, G, B pixels (13-bit fixed point, rounded down).
PrimitiveStatus YuvToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                           std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// R, G, B pixels to Y, U, V planes with one U and V per 2 x 2 block; an odd width or height
// leaves the last column or row out and returns +35.
PrimitiveStatus RgbToYuv420U8(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* const planes[3],
                              const std::int32_t planeSteps[3], std::int32_t width, std::int32_t height);

// Y, U, V planes with 2 x 2 chroma to B, G, R pixels; +35 for an odd width or height.
PrimitiveStatus Yuv420ToBgrU8(const std::uint8_t* const planes[3], const std::int32_t planeSteps[3],
                              std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                              std::int32_t height);

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Upsampling, interleaving and copies of 8-bit planes. Images are a pointer to the first
// element, a step in bytes between rows and a size in pixels; none of these operations checks
// a step that its comment does not name. They keep no state: any thread may run them on images
// of its own.

// Doubles a plane horizontally with the triangle filter: output 2k = (s[k-1] + 3 s[k] + 1) >> 2,
// 2k + 1 = (3 s[k] + s[k+1] + 2) >> 2. The caller provides s[-1] and the sample after the
// last one used. The destination size decides what is produced. Checks: source null -8,
// source step <= 0 -14, source size <= 0 -6, then the same for the destination.
PrimitiveStatus UpsampleH2V1U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight);

// Doubles a plane both ways with the triangle filter; the caller provides the rows above the
// first and below the last and one sample on each side of every row.
PrimitiveStatus UpsampleH2V2U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight);

// Planes to 3-byte pixels (p0, p1, p2) and 4-byte pixels (p0, p1, p2, p3). Checks: plane
// array, destination or a plane null -8, width or height <= 0 -6.
PrimitiveStatus InterleavePlanesU8Ch3(const std::uint8_t* const planes[3], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height);
PrimitiveStatus InterleavePlanesU8Ch4(const std::uint8_t* const planes[4], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height);

// Copies width bytes of every row: source or destination null -8, width or height <= 0 -6.
PrimitiveStatus CopyU8Ch1(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                          std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// 16-bit samples to bytes with saturation: null -8, size <= 0 -6, a step <= 0 -14.
PrimitiveStatus ConvertS16ToU8(const std::int16_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                               std::int32_t destinationStep, std::int32_t width, std::int32_t height);

// Mirrors 3-byte pixels in place: axis 0 top to bottom, 1 left to right, 2 both. Checks: null
// -8, size <= 0 -6, axis 0 or 2 with height < 2 and axis 1 or 2 with width < 2 -6, another
// axis -21.
PrimitiveStatus MirrorU8Ch3InPlace(std::uint8_t* image, std::int32_t step, std::int32_t width, std::int32_t height,
                                   std::int32_t axis);

// One row of half-width samples doubled: d[0] = s[0], d[2n - 1] = s[n - 1], and in between the
// triangle filter of UpsampleH2V1U8 from the row's own samples, d[1] = (3 s[0] + s[1] + 2) >> 2
// and d[2n - 2] = (3 s[n - 1] + s[n - 2] + 1) >> 2. n counts source samples; 1 gives two copies
// of s[0], 0 or less writes nothing. An internal routine: nothing is checked and nothing kept.
void UpsampleRowH2V1U8(const std::uint8_t* src, std::int32_t n, std::uint8_t* dst);

namespace Baseline {

// Whether a write of that many bytes goes out with streaming stores.
bool CopyU8Ch1Streams(std::int64_t bytes);
bool InterleaveCh4Streams(std::int64_t eightTimesPixels);

} // namespace Baseline

} // namespace Quillmark::Imaging

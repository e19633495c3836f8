/*
 * Defines the status codes that the image primitives return, as plain integers that callers can
 * compare or test by sign. A test against kStatusOk stops on warnings as well as errors, which
 * suits code that must go on only after complete success.
 */
#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// The result of every image primitive: 0 success, negative an error (nothing was written),
// positive a warning.
using PrimitiveStatus = std::int32_t;

inline constexpr PrimitiveStatus kStatusOk = 0;

// Errors.
inline constexpr PrimitiveStatus kStatusInternal = -2;
inline constexpr PrimitiveStatus kStatusBadArgument = -5;
// Also the answer when a computed work-buffer size does not fit in 32 bits, although width and
// height were positive.
inline constexpr PrimitiveStatus kStatusBadSize = -6;
inline constexpr PrimitiveStatus kStatusNullPointer = -8;
inline constexpr PrimitiveStatus kStatusBadStep = -14;
inline constexpr PrimitiveStatus kStatusBadMirrorAxis = -21;
inline constexpr PrimitiveStatus kStatusBadInterpolation = -22;
inline constexpr PrimitiveStatus kStatusBadFactor = -23;
inline constexpr PrimitiveStatus kStatusNegativeShift = -32;
inline constexpr PrimitiveStatus kStatusBadChannelCount = -53;
inline constexpr PrimitiveStatus kStatusDataEnded = -62;
inline constexpr PrimitiveStatus kStatusBadCode = -63;
inline constexpr PrimitiveStatus kStatusBadHuffmanTable = -64;

// Warnings.
inline constexpr PrimitiveStatus kStatusNothingToWrite = 1;
inline constexpr PrimitiveStatus kStatusNotGenuineIntel = 20;
inline constexpr PrimitiveStatus kStatusUnknownProcessorCode = 21;
inline constexpr PrimitiveStatus kStatusSourceOutside = 29;
inline constexpr PrimitiveStatus kStatusOddSize = 35;
inline constexpr PrimitiveStatus kStatusProcessorNotSupported = 36;
inline constexpr PrimitiveStatus kStatusNoCacheSize = 37;
// Returned after the pixels have been written, unlike kStatusNothingToWrite, so a positive status
// alone does not say whether the destination changed.
inline constexpr PrimitiveStatus kStatusAntialiasingIgnored = 46;

} // namespace Quillmark::Imaging

#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Fills and moves of arrays of elements, which the resize applies to its tables. Code-line
// entry points: pointers are checked before the length (-8 for a null pointer, whatever the
// length, then -6 for a length <= 0) and nothing is written on failure. They keep no state:
// any thread may run them on memory of its own.

// Writes len copies of value from destination on (FillFloat32 and FillFloat64 bit for bit).
PrimitiveStatus FillInt32(std::int32_t value, std::int32_t* destination, std::int32_t len);
PrimitiveStatus FillFloat32(float value, float* destination, std::int32_t len);
PrimitiveStatus FillFloat64(double value, double* destination, std::int32_t len);

// Moves len elements; the two areas may overlap, the result is that of a copy through a
// temporary.
PrimitiveStatus MoveInt32(const std::int32_t* source, std::int32_t* destination, std::int32_t len);
PrimitiveStatus MoveInt16(const std::int16_t* source, std::int16_t* destination, std::int32_t len);

namespace Baseline {

// The bodies, which check nothing and need count >= 1: count elements of 4, 8 or 16 bytes
// (low first) at any address. Fills of more than 1 MiB that reach past the processor's largest
// cache go out with streaming stores. They return destination.
void* FillPattern32(std::uint32_t pattern, void* destination, std::int32_t count);
void* FillPattern64(std::uint64_t pattern, void* destination, std::int32_t count);
void* FillPattern128(std::uint64_t low, std::uint64_t high, void* destination, std::int32_t count);

// Moves count bytes (at least 1) between areas that may overlap.
void MoveBytes(const void* source, void* destination, std::int32_t count);

} // namespace Baseline

} // namespace Quillmark::Imaging

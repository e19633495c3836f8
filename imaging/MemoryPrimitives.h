#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Code-line entry points on plain memory. Lengths count bytes, counts 16-bit elements. They
// keep no state: any thread may run them on memory of its own.

// Clears length bytes: -8 for a null destination (whatever the length), -6 for length <= 0.
// Runs of more than 512 KiB at least as large as the processor's largest cache are written
// with streaming stores.
PrimitiveStatus ZeroBytes(void* destination, std::int32_t length);

// Copies length bytes with CopyBytesCacheAware: -8 for a null pointer (whatever the length),
// -6 for length <= 0.
PrimitiveStatus CopyBytes(const void* source, void* destination, std::int32_t length);

// Shifts count samples left by shift, keeping the low 16 bits. A shift above 15 clears them
// (ZeroS16); otherwise -8 for null data, -6 for count <= 0, -32 for a negative shift.
PrimitiveStatus ShiftLeftS16InPlace(std::int32_t shift, std::int16_t* data, std::int32_t count);

// Sets count samples to 0: -8 for null data, -6 for count <= 0.
PrimitiveStatus ZeroS16(std::int16_t* data, std::int32_t count);

namespace Baseline {

// Whether the fill writes remaining bytes (left after aligning the destination) with
// streaming stores.
bool FillStreams(std::uint64_t remaining);

} // namespace Baseline

} // namespace Quillmark::Imaging

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Quillmark::Imaging {

// The library's heap blocks, aligned to 32 bytes: null for a size of 0, for a size whose
// block with its bookkeeping would not fit in size_t, and when the heap is exhausted.
void* AlignedAlloc(std::size_t size);

// Releases a block of AlignedAlloc; null does nothing.
void AlignedFree(void* block);

// pointer rounded up to the next multiple of alignment (a power of two).
void* AlignPointer(void* pointer, std::int32_t alignment);

// The product of sizes taken from a file (widths, heights, counts, element sizes) in 64-bit
// arithmetic, or 0 when a factor is negative or the product passes limit, so that a size that
// would wrap in 32 bits fails cleanly at the allocation instead.
std::size_t CheckedByteCount(std::initializer_list<std::int64_t> factors,
                             std::int64_t limit = INT32_MAX);

} // namespace Quillmark::Imaging

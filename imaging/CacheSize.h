#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// The caches of at least 512 KiB that CPUID leaf 2 can report, largest first: rows of a
// descriptor byte and a size code m << 4 | e for m x 2^(e + 18) bytes, ended by a zero byte.
// The bulk fills and copies read it to decide on streaming stores.
inline constexpr std::size_t kCacheDescriptorRows = 43;
extern const std::array<std::uint8_t, 2 * kCacheDescriptorRows + 1> CacheDescriptorTable;

// The size of the largest cache of CacheDescriptorTable among the descriptors of the four
// leaf-2 words (EAX, EBX, ECX, EDX), or none.
std::optional<std::uint32_t> LookupDescriptorCacheSize(std::uint32_t word0, std::uint32_t word1,
                                                       std::uint32_t word2, std::uint32_t word3);

// The wider list of the largest-cache query: descriptor and size in bytes, largest first,
// down to 128 KiB, ended by a zero descriptor.
struct CacheDescriptorSize {
    std::uint32_t descriptor;
    std::uint32_t size;
};
inline constexpr std::size_t kCacheDescriptorSizes = 55;
extern const std::array<CacheDescriptorSize, kCacheDescriptorSizes + 1> CacheDescriptorSizeTable;

// The size of the first entry of table whose descriptor the processor reports through CPUID
// leaf 2, or -1.
std::int64_t FindCacheDescriptorSize(const CacheDescriptorSize* table);

// The size of the processor's largest data cache, determined once per process (two threads
// that ask first both compute it; the status and size are published as one atomic word): 0 with the
// size, +36 (no CPUID, highest leaf below 2, or not "GenuineIntel") or +37 (no cache size
// found) with 0; -8 for a null pointer.
PrimitiveStatus QueryLargestCacheSize(std::int32_t* size);

// The cache size that decides on streaming stores for a large write, looked up afresh: on a
// "GenuineIntel" processor, the CacheDescriptorTable size of its leaf-2 descriptors.
std::optional<std::uint32_t> StreamingCacheSize();

// Whether a copy of count bytes (left after aligning the destination) uses streaming stores.
bool CopyStreams(std::size_t count);

// Copies count bytes (at least 1; the blocks must not overlap) and returns destination. Copies
// of more than 128 KiB that are at least half the processor's largest cache bypass the cache
// with streaming stores.
void* CopyBytesCacheAware(const void* source, void* destination, std::size_t count);

// Copies fewer than 64 bytes with stores that never reach outside the destination block.
void CopyTail(const std::uint8_t* source, std::uint8_t* destination, std::size_t count);

} // namespace Quillmark::Imaging

/*
 * Over-allocates with malloc, rounds the address up and keeps malloc's own pointer in the bytes
 * just before the returned block, where AlignedFree picks it up, so only null or a block from
 * AlignedAlloc may be passed to AlignedFree.
 */
#include "imaging/AlignedMemory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quillmark::Imaging {

namespace {

constexpr std::size_t kAlignment = 32;
// Room for the allocator's whole address in front of the block, and for the rounding.
constexpr std::size_t kOverhead = sizeof(void*) + kAlignment - 1;

} // namespace

void* AlignedAlloc(std::size_t size)
{
    if (size == 0 || size > std::numeric_limits<std::size_t>::max() - kOverhead) {
        return nullptr;
    }
    void* allocation = std::malloc(size + kOverhead);
    if (allocation == nullptr) {
        return nullptr;
    }
    // Rounding starts one pointer past the allocation, so the stored address always fits: with
    // 8-byte pointers, an allocation at 0x1010 gives first 0x1018 and a block at 0x1020.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(allocation) + sizeof(void*);
    const std::uintptr_t aligned = (first + kAlignment - 1) & ~std::uintptr_t{kAlignment - 1};
    auto* block = static_cast<unsigned char*>(allocation) + (aligned - reinterpret_cast<std::uintptr_t>(allocation));
    std::memcpy(block - sizeof(void*), &allocation, sizeof(void*));
    return block;
}

void AlignedFree(void* block)
{
    if (block == nullptr) {
        return;
    }
    void* allocation = nullptr;
    std::memcpy(&allocation, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
    std::free(allocation);
}

void* AlignPointer(void* pointer, std::int32_t alignment)
{
    const auto mask = static_cast<std::uintptr_t>(alignment) - 1;
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    return static_cast<unsigned char*>(pointer) + ((0 - address) & mask);
}

std::size_t CheckedByteCount(std::initializer_list<std::int64_t> factors, std::int64_t limit)
{
    std::int64_t product = 1;
    for (const std::int64_t factor : factors) {
        if (factor < 0) {
            return 0;
        }
        // Dividing the limit tests the product before it is formed, so the multiplication cannot
        // overflow: 65536 times 32768 fails under INT32_MAX because 65536 exceeds 65535.
        if (factor != 0 && product > limit / factor) {
            return 0;
        }
        product *= factor;
    }
    return product > limit ? 0 : static_cast<std::size_t>(product);
}

} // namespace Quillmark::Imaging

/*
 * Finds cache sizes through CPUID and uses them to choose how a memory block is copied. Leaf 2
 * yields descriptor bytes that are looked up in one of two tables, while leaf 4, where present,
 * gives the geometry from which the largest cache is computed and then remembered.
 * CopyBytesCacheAware aligns the destination first, then either streams past the cache or stores
 * normally, and leaves the last bytes to CopyTail. The streaming decision depends on the leaf 2
 * lookup alone, not on the remembered size.
 */
#include "imaging/CacheSize.h"

#include <cstring>

#include <emmintrin.h>

#include "imaging/Processor.h"

namespace Quillmark::Imaging {

// Pairs of descriptor and size code, ended by a zero descriptor. The high digit of a code is
// multiplied by a power of two given by the low digit: 0x34 is 3 << (4 + 18), or 12 MiB. Rows must
// stay in descending order of size, because the lookup stops at the first match and must find the
// largest cache.
const std::array<std::uint8_t, 2 * kCacheDescriptorRows + 1> CacheDescriptorTable = {
    0xEC, 0xC3,                                                                     // 24 MiB
    0xEB, 0x93,                                                                     // 18 MiB
    0x4D, 0x16,                                                                     // 16 MiB
    0xEA, 0x34, 0x4C, 0x34,                                                         // 12 MiB
    0xE4, 0x15, 0xDE, 0x15, 0x4B, 0x15, 0x47, 0x15,                                 // 8 MiB
    0x4E, 0x33, 0x4A, 0x33,                                                         // 6 MiB
    0xE3, 0x14, 0xDD, 0x14, 0xD8, 0x14, 0x49, 0x14, 0x29, 0x14, 0x46, 0x14,         // 4 MiB
    0x48, 0x32,                                                                     // 3 MiB
    0xE2, 0x13, 0xDC, 0x13, 0xD7, 0x13, 0xD2, 0x13, 0x25, 0x13, 0x7D, 0x13, 0x85, 0x13,
    0x45, 0x13,                                                                     // 2 MiB
    0xD6, 0x12, 0xD1, 0x12, 0x23, 0x12, 0x87, 0x12, 0x7C, 0x12, 0x78, 0x12, 0x84, 0x12,
    0x44, 0x12,                                                                     // 1 MiB
    0xD0, 0x11, 0x22, 0x11, 0x7B, 0x11, 0x80, 0x11, 0x86, 0x11, 0x3E, 0x11, 0x7F, 0x11,
    0x83, 0x11, 0x43, 0x11,                                                         // 512 KiB
    0x00,
};

namespace {

constexpr std::uint32_t KiB = 1024;
constexpr std::uint32_t MiB = 1024 * KiB;

} // namespace

// Plain sizes instead of codes, reaching down to 128 KiB where the coded table stops at 512 KiB.
// The descending order and the closing zero entry matter here too, since FindCacheDescriptorSize
// returns the first match and has no other bound.
const std::array<CacheDescriptorSize, kCacheDescriptorSizes + 1> CacheDescriptorSizeTable = {{
    {0xEC, 24 * MiB}, {0xEB, 18 * MiB}, {0x4D, 16 * MiB}, {0xEA, 12 * MiB}, {0x4C, 12 * MiB},
    {0xE4, 8 * MiB}, {0xDE, 8 * MiB}, {0x4B, 8 * MiB}, {0x47, 8 * MiB},
    {0x4E, 6 * MiB}, {0x4A, 6 * MiB},
    {0xE3, 4 * MiB}, {0xDD, 4 * MiB}, {0xD8, 4 * MiB}, {0x49, 4 * MiB}, {0x29, 4 * MiB}, {0x46, 4 * MiB},
    {0x48, 3 * MiB},
    {0xE2, 2 * MiB}, {0xDC, 2 * MiB}, {0xD7, 2 * MiB}, {0xD2, 2 * MiB}, {0x25, 2 * MiB}, {0x7D, 2 * MiB},
    {0x85, 2 * MiB}, {0x45, 2 * MiB},
    {0xD6, 1 * MiB}, {0xD1, 1 * MiB}, {0x23, 1 * MiB}, {0x87, 1 * MiB}, {0x7C, 1 * MiB}, {0x78, 1 * MiB},
    {0x84, 1 * MiB}, {0x44, 1 * MiB},
    {0xD0, 512 * KiB}, {0x22, 512 * KiB}, {0x7B, 512 * KiB}, {0x80, 512 * KiB}, {0x86, 512 * KiB},
    {0x3E, 512 * KiB}, {0x7F, 512 * KiB}, {0x83, 512 * KiB}, {0x43, 512 * KiB},
    {0x3D, 384 * KiB},
    {0x21, 256 * KiB}, {0x7A, 256 * KiB}, {0x82, 256 * KiB}, {0x3C, 256 * KiB}, {0x3F, 256 * KiB},
    {0x42, 256 * KiB},
    {0x3A, 192 * KiB},
    {0x79, 128 * KiB}, {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB},
    {0x00, 0},
}};

namespace {

// Copies up to this size never stream, and CopyStreams rejects them before any CPUID query is
// made.
constexpr std::size_t kStreamingCopyMinimum = 128 * KiB;
// A multiple of 16, so the destination stays aligned from one chunk to the next.
constexpr std::size_t kStreamingChunk = 256 * KiB;

// The descriptor bytes of CPUID leaf 2: every byte of each register whose bit 31 is clear,
// except the query count in the low byte of EAX; none when that count is not 1. Zero bytes
// stand for nothing and never match a table entry, which ends on zero.
struct Leaf2Descriptors {
    std::array<std::uint8_t, 16> bytes{};
    bool valid = false;

    bool Contains(std::uint32_t descriptor) const
    {
        // Registers that were dropped leave zero bytes behind, so a search for 0 would otherwise
        // succeed.
        if (!valid || descriptor == 0) {
            return false;
        }
        for (const std::uint8_t byte : bytes) {
            if (byte == descriptor) {
                return true;
            }
        }
        return false;
    }
};

Leaf2Descriptors DescriptorsOf(const std::uint32_t words[4])
{
    Leaf2Descriptors descriptors;
    // The count is tested on the raw word, before bit 31 can blank the register.
    if ((words[0] & 0xFF) != 1) {
        return descriptors;
    }
    descriptors.valid = true;
    for (int w = 0; w < 4; ++w) {
        const std::uint32_t word = (words[w] & 0x80000000u) != 0 ? 0 : words[w];
        for (int b = 0; b < 4; ++b) {
            descriptors.bytes[static_cast<std::size_t>(4 * w + b)] = static_cast<std::uint8_t>(word >> (8 * b));
        }
    }
    // The query count is no descriptor.
    descriptors.bytes[0] = 0;
    return descriptors;
}

Leaf2Descriptors ProcessorDescriptors()
{
    std::uint32_t words[4];
    ReadCpuid(words, 2, 0);
    return DescriptorsOf(words);
}

// Holds the status in the upper 32 bits and the size in the lower 32, so both are stored and
// loaded as one value.
ProcessorQueryCache g_largestCache;

struct LargestCache {
    PrimitiveStatus status;
    std::uint32_t size;
};

// Tries leaf 4 first in effect: descriptors serve only processors whose highest leaf is 2 or 3. A
// size of 0 accompanies each failure status.
LargestCache DetermineLargestCache()
{
    if (HasCpuidInstruction() == 0 || GetMaxCpuidLeaf() < 2 || IsGenuineIntel() == 0) {
        return {kStatusProcessorNotSupported, 0};
    }
    if (GetMaxCpuidLeaf() < 4) {
        const std::int64_t size = FindCacheDescriptorSize(CacheDescriptorSizeTable.data());
        if (size < 0) {
            return {kStatusNoCacheSize, 0};
        }
        return {kStatusOk, static_cast<std::uint32_t>(size)};
    }
    std::uint64_t largest = 0;
    // Each subleaf describes one cache and type 0 ends the list; the bound of 32 ends the loop
    // even if no such entry comes.
    for (std::uint32_t subLeaf = 0; subLeaf < 32; ++subLeaf) {
        std::uint32_t r[4];
        ReadCpuid(r, 4, subLeaf);
        const std::uint32_t type = r[0] & 31;
        if (type == 0) {
            break;
        }
        // Type 2 is an instruction cache, which says nothing about room for data.
        if (type == 2) {
            continue;
        }
        // The fields hold each value minus one. With 63, 8191, 0 and 15 for line size, sets,
        // partitions and ways, the size is 64 * 8192 * 1 * 16, or 8 MiB.
        const std::uint64_t lineSize = (r[1] & 0xFFF) + 1;
        const std::uint64_t sets = std::uint64_t{r[2]} + 1;
        const std::uint64_t partitions = ((r[1] >> 12) & 0x3FF) + 1;
        const std::uint64_t ways = (r[1] >> 22) + 1;
        const std::uint64_t size = lineSize * sets * partitions * ways;
        if (size > largest) {
            largest = size;
        }
    }
    if (largest == 0) {
        return {kStatusNoCacheSize, 0};
    }
    // The size is reported in 32 bits; a cache past that is reported as the largest value.
    return {kStatusOk, largest > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<std::uint32_t>(largest)};
}

void Copy16(const std::uint8_t* source, std::uint8_t* destination)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
}

// Reads one byte of every 32 so that the source is in the cache before it is streamed out.
void TouchSource(const std::uint8_t* source, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; i += 32) {
        // The volatile read keeps the loads from being optimized away, as their sum is not used.
        sum += static_cast<const volatile std::uint8_t*>(source)[i];
    }
    static_cast<void>(sum);
}

// The destination must be 16-byte aligned and count a multiple of 16, or the last store would run
// past the end. These stores are weakly ordered, so the caller has to issue a fence afterwards.
void StreamBlocks(const std::uint8_t* source, std::uint8_t* destination, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    }
}

} // namespace

std::optional<std::uint32_t> LookupDescriptorCacheSize(std::uint32_t word0, std::uint32_t word1,
                                                       std::uint32_t word2, std::uint32_t word3)
{
    const std::uint32_t words[4] = {word0, word1, word2, word3};
    const Leaf2Descriptors descriptors = DescriptorsOf(words);
    // The table drives the search, so the largest size wins wherever its descriptor sits in the
    // registers.
    for (std::size_t row = 0; CacheDescriptorTable[2 * row] != 0; ++row) {
        if (descriptors.Contains(CacheDescriptorTable[2 * row])) {
            const std::uint32_t code = CacheDescriptorTable[2 * row + 1];
            return (code >> 4) << ((code & 15) + 18);
        }
    }
    return std::nullopt;
}

// Returns -1 when no entry matches, which the 64-bit result keeps apart from every 32-bit size.
std::int64_t FindCacheDescriptorSize(const CacheDescriptorSize* table)
{
    const Leaf2Descriptors descriptors = ProcessorDescriptors();
    for (const CacheDescriptorSize* entry = table; entry->descriptor != 0; ++entry) {
        if (descriptors.Contains(entry->descriptor)) {
            return entry->size;
        }
    }
    return -1;
}

PrimitiveStatus QueryLargestCacheSize(std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    LargestCache result{};
    if (const std::optional<std::uint64_t> cached = g_largestCache.Load()) {
        result = {static_cast<PrimitiveStatus>(*cached >> 32), static_cast<std::uint32_t>(*cached)};
    } else {
        result = DetermineLargestCache();
        // Failures are stored as well, so an unsupported processor is not examined again.
        g_largestCache.Store((static_cast<std::uint64_t>(result.status) << 32) | result.size);
    }
    *size = static_cast<std::int32_t>(result.size);
    return result.status;
}

std::optional<std::uint32_t> StreamingCacheSize()
{
    if (IsGenuineIntel() == 0) {
        return std::nullopt;
    }
    std::uint32_t words[4];
    ReadCpuid(words, 2, 0);
    return LookupDescriptorCacheSize(words[0], words[1], words[2], words[3]);
}

bool CopyStreams(std::size_t count)
{
    if (count <= kStreamingCopyMinimum) {
        return false;
    }
    const std::optional<std::uint32_t> cacheSize = StreamingCacheSize();
    // With an 8 MiB cache, streaming starts at 4 MiB. The smallest size in the coded table is 512
    // KiB, so a copy that streams has at least 256 KiB, one full chunk. An unknown size means no
    // streaming.
    return cacheSize && count >= *cacheSize / 2;
}

// Covers any length with overlapping words instead of a byte loop. Bytes written twice get the
// same value as long as source and destination do not overlap.
void CopyTail(const std::uint8_t* source, std::uint8_t* destination, std::size_t count)
{
    if (count < 4) {
        while (count > 0) {
            --count;
            destination[count] = source[count];
        }
        return;
    }
    const auto copy4 = [source, destination](std::size_t offset) {
        std::memcpy(destination + offset, source + offset, 4);
    };
    // Takes the bytes above the aligned point. For a destination at 1 modulo 4 and count 10, this
    // copies bytes 6 to 9, offset becomes 7, the loop copies 3 to 6, and the final word copies 0
    // to 3.
    copy4(count - 4);
    // Words downwards from the last 4-aligned point of the destination, then the first word.
    std::size_t offset = count - ((reinterpret_cast<std::uintptr_t>(destination) + count) & 3);
    // On leaving the loop offset is 1 to 4, so the word at 0 covers all that remains.
    while (offset > 4) {
        offset -= 4;
        copy4(offset);
    }
    copy4(0);
}

void* CopyBytesCacheAware(const void* source, void* destination, std::size_t count)
{
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(destination);
    if (count < 64) {
        CopyTail(from, to, count);
        return destination;
    }
    // Only the destination is aligned, because the streaming and aligned stores below fault on
    // other addresses; the source is read with unaligned loads throughout.
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(to) & 15;
    if (misalignment != 0) {
        Copy16(from, to);
        // With a misalignment of 5 the pointers advance by 11, and bytes 11 to 15 are written
        // again by the next step. At least 64 bytes remain here, so the full 16-byte copy stays in
        // range.
        const std::size_t advance = 16 - misalignment;
        from += advance;
        to += advance;
        count -= advance;
        if (count < 64) {
            CopyTail(from, to, count);
            return destination;
        }
    }
    if (CopyStreams(count)) {
        while (count >= kStreamingChunk) {
            // Reading ahead one chunk at a time limits how much source has to stay cached until it
            // is streamed.
            TouchSource(from, kStreamingChunk);
            StreamBlocks(from, to, kStreamingChunk);
            from += kStreamingChunk;
            to += kStreamingChunk;
            count -= kStreamingChunk;
        }
        TouchSource(from, count);
        // A remainder of 100 bytes streams 96 and leaves 4 to CopyTail.
        const std::size_t blocks = count & ~std::size_t{15};
        StreamBlocks(from, to, blocks);
        // Makes the streamed data visible before any later store, so another thread that is told
        // the copy is done does not see old bytes.
        _mm_sfence();
        CopyTail(from + blocks, to + blocks, count - blocks);
        return destination;
    }
    while (count >= 64) {
        for (int i = 0; i < 64; i += 16) {
            _mm_store_si128(reinterpret_cast<__m128i*>(to + i),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
        from += 64;
        to += 64;
        count -= 64;
    }
    while (count >= 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        from += 16;
        to += 16;
        count -= 16;
    }
    CopyTail(from, to, count);
    return destination;
}

} // namespace Quillmark::Imaging

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace Quillmark::Imaging {

// Element access at any byte address for the row routines, whose rows may start at any byte:
// scalar reads and writes go through memcpy, vectors through unaligned loads, and a vector store
// streams only where the address allows it. Compiled into each file that includes it, with
// internal linkage, because files built for newer processors must not lend the baseline's files
// code of theirs.
namespace {

template <class T>
T LoadAt(const std::uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void StoreAt(std::uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

inline std::uintptr_t Address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

inline __m128i LoadVector(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void StoreVector(std::uint8_t* p, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

// A non-temporal store when asked for and the address is 16-byte aligned, else an ordinary one:
// the bytes are the same either way.
inline void StoreVector(std::uint8_t* p, __m128i value, bool nonTemporal)
{
    if (nonTemporal && (Address(p) & 15) == 0) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), value);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
    }
}

// How many items of size bytes, taken one at a time from p, bring p to a multiple of alignment
// (a power of two): 0 when p is aligned already or never gets there in whole items.
inline std::int32_t ItemsToAlign(const void* p, std::size_t size, std::size_t alignment)
{
    std::uintptr_t address = Address(p);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(alignment); ++k) {
        if ((address & (alignment - 1)) == 0) {
            return k;
        }
        address += size;
    }
    return 0;
}

} // namespace

} // namespace Quillmark::Imaging

/*
 * Fills memory with a repeated 4-, 8- or 16-byte pattern and moves rows that may overlap, with
 * SSE2 loads and stores. The outer functions call through a table to the Baseline functions of the
 * same name, which check pointers and length, return a status and pass valid calls on. Fills then
 * reach FillPattern, which chooses by address and size between single elements, non-temporal
 * stores and ordinary aligned stores. Moves go through MoveInPieces to MoveBytes, and both pick
 * the direction that reads each byte before it is overwritten. FillPattern and MoveBytes check
 * nothing themselves.
 */
#include "imaging/ElementPrimitives.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include <emmintrin.h>

#include "imaging/CacheSize.h"
#include "imaging/CodeLine.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

// In bytes. A fill of exactly this size, such as 262144 four-byte elements, still takes the
// ordinary path; only a larger one asks for the cache size.
constexpr std::size_t kOrdinaryFillLimit = 1024 * 1024;

// Gives the vector in memory order, so that memcpy can store any leading part of it at any
// address.
std::array<std::uint8_t, 16> BytesOf(__m128i vector)
{
    std::array<std::uint8_t, 16> bytes;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), vector);
    return bytes;
}

// The vector moved down by Shift bytes, the bytes that fall out coming back at the top.
template <int Shift>
__m128i RotateBytes(__m128i vector)
{
    // Because a pattern repeats every E bytes, rotating by E / 2 swaps the halves of every
    // element: a b c d becomes c d a b.
    return _mm_or_si128(_mm_srli_si128(vector, Shift), _mm_slli_si128(vector, 16 - Shift));
}

// The last 0, 4, 8 or 12 bytes of a fill; 12 bytes go as two overlapping 8-byte stores, which
// only 4-byte elements have.
void FillTail(std::uint8_t* p, std::size_t bytes, __m128i pattern)
{
    // The pattern must be in phase with p, that is, its first byte belongs at p. A size of 0
    // writes nothing.
    const std::array<std::uint8_t, 16> b = BytesOf(pattern);
    if (bytes == 4) {
        std::memcpy(p, b.data(), 4);
    } else if (bytes == 8) {
        std::memcpy(p, b.data(), 8);
    } else if (bytes == 12) {
        std::memcpy(p, b.data(), 8);
        std::memcpy(p + 4, b.data(), 8);
    }
}

// From a start that is a whole number of elements: one unaligned head store, then aligned
// stores from the next 16-byte boundary; the head already covers what the jump skips.
void FillOrdinary(std::uint8_t* p, std::size_t bytes, __m128i pattern)
{
    // The 16-byte head store would run past the end of so short a fill.
    if (bytes < 16) {
        FillTail(p, bytes, pattern);
        return;
    }
    std::uint8_t* const end = p + bytes;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pattern);
    // Moves 1 to 16 bytes, never more than the head has written. As p and the boundary are both
    // whole elements, the pattern stays in phase. For 100 bytes from an address 4 past a boundary,
    // the jump is 12, and the remaining 88 bytes go as 64, 16 and a tail of 8.
    p += 16 - (reinterpret_cast<std::uintptr_t>(p) & 15);
    while (end - p >= 64) {
        for (int i = 0; i < 64; i += 16) {
            _mm_store_si128(reinterpret_cast<__m128i*>(p + i), pattern);
        }
        p += 64;
    }
    while (end - p >= 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), pattern);
        p += 16;
    }
    FillTail(p, static_cast<std::size_t>(end - p), pattern);
}

// pattern holds the element repeated over 16 bytes.
template <std::size_t E>
void* FillPattern(__m128i pattern, void* destination, std::int32_t count)
{
    auto* p = static_cast<std::uint8_t*>(destination);
    // count must be at least 1: the half-element case below writes both ends before it looks at n.
    auto n = static_cast<std::size_t>(count);
    const auto storeElement = [](std::uint8_t* at, __m128i vector) {
        std::memcpy(at, BytesOf(vector).data(), E);
    };
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    if (address % E != 0) {
        // No 16-byte boundary falls on an element or half-element edge, so aligned stores of a
        // whole pattern would be out of phase. Each element is stored separately instead.
        if (address % (E / 2) != 0) {
            for (std::size_t i = 0; i < n; ++i) {
                storeElement(p + i * E, pattern);
            }
            return destination;
        }
        // Half an element off: the first half-element and the last one are stored apart, and
        // the rest is filled from the aligned address in between with the halves swapped.
        const std::array<std::uint8_t, 16> b = BytesOf(pattern);
        // With E = 4, bytes a b c d, and 3 elements, a b goes to offsets 0 and 1 and c d to 10 and
        // 11. Offsets 2 to 9 are then filled with c d a b twice, which joins up to three whole
        // elements.
        std::memcpy(p, b.data(), E / 2);
        std::memcpy(p + n * E - E / 2, b.data() + E / 2, E / 2);
        pattern = RotateBytes<E / 2>(pattern);
        p += E / 2;
        // The two halves together make one element, so n - 1 remain in between; a single element
        // is already complete.
        if (--n == 0) {
            return destination;
        }
    }
    if (n * E > kOrdinaryFillLimit) {
        // Non-temporal stores need a 16-byte aligned address. p is a multiple of E here, so at
        // most 16 / E - 1 elements are stored, and the fill is far too large for n to run out.
        while ((reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
            storeElement(p, pattern);
            p += E;
            --n;
        }
        const std::optional<std::uint32_t> cacheSize = StreamingCacheSize();
        // Without a known cache size, or when the fill fits in it, ordinary stores are used.
        // Non-temporal stores bypass the cache, so a fill larger than the cache does not push out
        // everything else. Dividing the cache size compares element counts.
        if (cacheSize && n > *cacheSize / E) {
            const std::size_t bytes = n * E;
            const std::size_t blocks = bytes / 16;
            for (std::size_t i = 0; i < blocks; ++i) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16 * i), pattern);
            }
            // Orders the weakly ordered non-temporal stores before the tail and whatever the
            // caller stores next.
            _mm_sfence();
            FillTail(p + 16 * blocks, bytes - 16 * blocks, pattern);
            return destination;
        }
    }
    // p and n already reflect elements stored above, while the returned pointer is still the
    // original destination.
    FillOrdinary(p, n * E, pattern);
    return destination;
}

// One block of size bytes, loaded whole before it is stored, so that it may overlap its own
// source.
void MovePiece(const std::uint8_t* source, std::uint8_t* destination, std::size_t size)
{
    // size is at most 32. Going through the block also avoids a direct memcpy between overlapping
    // ranges, which is undefined.
    std::array<std::uint8_t, 32> block;
    std::memcpy(block.data(), source, size);
    std::memcpy(destination, block.data(), size);
}

// Fewer than 64 bytes in blocks of 32, 16, 8, 4 and 1, from the start upward or from the end
// downward.
void MoveShort(const std::uint8_t* source, std::uint8_t* destination, std::size_t count, bool downward)
{
    // Going down, offset is the end of what is left and is lowered before each block; going up, it
    // is the start and is raised afterwards.
    std::size_t offset = downward ? count : 0;
    const auto move = [&](std::size_t size) {
        if (downward) {
            offset -= size;
        }
        MovePiece(source + offset, destination + offset, size);
        if (!downward) {
            offset += size;
        }
    };
    // Each set bit of count gives one block, and the low two bits give single bytes. A count of 45
    // goes as 32, 8, 4 and 1; downward, those blocks start at offsets 13, 5, 1 and 0.
    for (std::size_t size = 32; size >= 4; size /= 2) {
        if ((count & size) != 0) {
            move(size);
        }
    }
    for (std::size_t i = 0; i < (count & 3); ++i) {
        move(1);
    }
}

} // namespace

// Takes raw bits, so integers and floats share it.
void* FillPattern32(std::uint32_t pattern, void* destination, std::int32_t count)
{
    return FillPattern<4>(_mm_set1_epi32(static_cast<std::int32_t>(pattern)), destination, count);
}

void* FillPattern64(std::uint64_t pattern, void* destination, std::int32_t count)
{
    return FillPattern<8>(_mm_set1_epi64x(static_cast<std::int64_t>(pattern)), destination, count);
}

// low fills the first eight bytes in memory and high the next eight.
void* FillPattern128(std::uint64_t low, std::uint64_t high, void* destination, std::int32_t count)
{
    return FillPattern<16>(_mm_set_epi64x(static_cast<std::int64_t>(high), static_cast<std::int64_t>(low)),
                           destination, count);
}

void MoveBytes(const void* source, void* destination, std::int32_t count)
{
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(destination);
    if (from == to) {
        return;
    }
    // Moving to a higher address goes from the end, so that no byte is overwritten before it
    // has been read.
    const bool downward = reinterpret_cast<std::uintptr_t>(to) > reinterpret_cast<std::uintptr_t>(from);
    // count must not be negative, since the conversion would make it enormous.
    auto n = static_cast<std::size_t>(count);
    if (n < 64) {
        MoveShort(from, to, n, downward);
        return;
    }
    if (!downward) {
        // Aligns the destination, as the stores below require; the source may stay unaligned. From
        // an address 3 past a boundary the pieces are 1, 4 and 8 bytes. At most 15 bytes go here,
        // so n stays above 32.
        while ((reinterpret_cast<std::uintptr_t>(to) & 15) != 0) {
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(to);
            const std::size_t piece = (address & 3) != 0 ? 1 : ((address & 7) != 0 ? 4 : 8);
            MovePiece(from, to, piece);
            from += piece;
            to += piece;
            n -= piece;
        }
        while (n >= 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
            _mm_store_si128(reinterpret_cast<__m128i*>(to), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + 16), b);
            from += 32;
            to += 32;
            n -= 32;
        }
        MoveShort(from, to, n, false);
        return;
    }
    // The mirror image of the upward case: here the end of the destination is aligned. An end 7
    // past a boundary takes three single bytes and then 4.
    while (((reinterpret_cast<std::uintptr_t>(to) + n) & 15) != 0) {
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) + n;
        const std::size_t piece = (end & 3) != 0 ? 1 : ((end & 7) != 0 ? 4 : 8);
        n -= piece;
        MovePiece(from + n, to + n, piece);
    }
    while (n >= 32) {
        n -= 32;
        // Both halves must be loaded before either is stored. The destination is higher than the
        // source, so storing the lower half may overwrite the source of the upper one.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n + 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(to + n), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + n + 16), b);
    }
    MoveShort(from, to, n, true);
}

namespace {

// The pointer is tested first, so a null pointer with a bad length reports the null pointer.
PrimitiveStatus CheckFill(const void* destination, std::int32_t len)
{
    if (destination == nullptr) {
        return kStatusNullPointer;
    }
    return len <= 0 ? kStatusBadSize : kStatusOk;
}

// A move whose byte count may pass the body's 32-bit count goes in pieces that it takes, in
// the order that keeps an overlapping move correct.
void MoveInPieces(const void* source, void* destination, std::size_t bytes)
{
    // 2^30 bytes, which fits a signed 32-bit count. The longest 32-bit row, 2147483647 elements,
    // takes seven full pieces and one of 1073741820 bytes.
    constexpr std::size_t kPiece = 0x40000000;
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(destination);
    const bool downward = reinterpret_cast<std::uintptr_t>(to) > reinterpret_cast<std::uintptr_t>(from);
    std::size_t done = 0;
    while (done < bytes) {
        const std::size_t piece = bytes - done < kPiece ? bytes - done : kPiece;
        // Going down, the highest piece moves first. For 2^30 + 100 bytes the offsets are 100 and
        // then 0; the other order would overwrite source bytes not yet moved.
        const std::size_t offset = downward ? bytes - done - piece : done;
        MoveBytes(from + offset, to + offset, static_cast<std::int32_t>(piece));
        done += piece;
    }
}

// A length of 0 is reported as a bad size, not as a successful empty move.
PrimitiveStatus CheckMove(const void* source, const void* destination, std::int32_t len)
{
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    return len <= 0 ? kStatusBadSize : kStatusOk;
}

} // namespace

PrimitiveStatus FillInt32(std::int32_t value, std::int32_t* destination, std::int32_t len)
{
    const PrimitiveStatus status = CheckFill(destination, len);
    if (status == kStatusOk) {
        FillPattern32(static_cast<std::uint32_t>(value), destination, len);
    }
    return status;
}

PrimitiveStatus FillFloat32(float value, float* destination, std::int32_t len)
{
    const PrimitiveStatus status = CheckFill(destination, len);
    if (status == kStatusOk) {
        // Copying the bits keeps the representation exact, so -0.0 is stored with its sign bit.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        FillPattern32(bits, destination, len);
    }
    return status;
}

PrimitiveStatus FillFloat64(double value, double* destination, std::int32_t len)
{
    const PrimitiveStatus status = CheckFill(destination, len);
    if (status == kStatusOk) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        // A destination 4 bytes off an 8-byte boundary is handled by the half-element case of
        // FillPattern.
        FillPattern64(bits, destination, len);
    }
    return status;
}

PrimitiveStatus MoveInt32(const std::int32_t* source, std::int32_t* destination, std::int32_t len)
{
    const PrimitiveStatus status = CheckMove(source, destination, len);
    if (status == kStatusOk) {
        // The length is widened before it is multiplied; in 32-bit signed arithmetic the product
        // would overflow from 536870912 elements on.
        MoveInPieces(source, destination, 4 * static_cast<std::size_t>(len));
    }
    return status;
}

PrimitiveStatus MoveInt16(const std::int16_t* source, std::int16_t* destination, std::int32_t len)
{
    const PrimitiveStatus status = CheckMove(source, destination, len);
    if (status == kStatusOk) {
        // Two bytes an element can also pass the signed 32-bit range, so this row goes in pieces
        // too.
        MoveInPieces(source, destination, 2 * static_cast<std::size_t>(len));
    }
    return status;
}

} // namespace Baseline

PrimitiveStatus FillInt32(std::int32_t value, std::int32_t* destination, std::int32_t len)
{
    // The table is a compile-time constant made from the Baseline function alone, so calls share
    // it without any initialization at run time. Arguments and status pass through unchanged.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::FillInt32);
    return CurrentImplementation(kTable)(value, destination, len);
}

PrimitiveStatus FillFloat32(float value, float* destination, std::int32_t len)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::FillFloat32);
    return CurrentImplementation(kTable)(value, destination, len);
}

PrimitiveStatus FillFloat64(double value, double* destination, std::int32_t len)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::FillFloat64);
    return CurrentImplementation(kTable)(value, destination, len);
}

PrimitiveStatus MoveInt32(const std::int32_t* source, std::int32_t* destination, std::int32_t len)
{
    // Overlapping source and destination are allowed here as well, since the Baseline function
    // picks the direction.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::MoveInt32);
    return CurrentImplementation(kTable)(source, destination, len);
}

PrimitiveStatus MoveInt16(const std::int16_t* source, std::int16_t* destination, std::int32_t len)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::MoveInt16);
    return CurrentImplementation(kTable)(source, destination, len);
}

} // namespace Quillmark::Imaging

/*
 * Zeroes, copies and left-shifts runs of plain memory, with bad arguments reported through a
 * status before a byte is written. ZeroBytes, CopyBytes and ShiftLeftS16InPlace look up an
 * implementation in a compile-time table and pass their arguments on unchecked; the Baseline
 * function behind them tests the arguments and does the work. ZeroS16 has no table: it checks its
 * own arguments and feeds ZeroBytes in pieces, and a shift above 15 ends up there too.
 */
#include "imaging/MemoryPrimitives.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include <emmintrin.h>

#include "imaging/CacheSize.h"
#include "imaging/CodeLine.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

constexpr std::uint64_t kStreamingFillMinimum = 512 * 1024;

// Fewer than 16 bytes, with stores that stay inside p .. p + n.
void FillShort(std::uint8_t* p, std::size_t n)
{
    static constexpr std::uint64_t kZero = 0;
    // Two stores that may overlap cover the lengths between powers of two: n = 11 clears bytes 0-7
    // and 3-10, n = 5 clears 0-3 and 1-4. At n = 8 or 4 the last store covers the whole run, so
    // the first is skipped.
    if (n >= 8) {
        if (n > 8) {
            std::memcpy(p, &kZero, 8);
        }
        std::memcpy(p + n - 8, &kZero, 8);
    } else if (n >= 4) {
        if (n > 4) {
            std::memcpy(p, &kZero, 4);
        }
        std::memcpy(p + n - 4, &kZero, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = 0;
        }
    }
}

// Fewer than 64 bytes from a 16-byte aligned p.
void FillAlignedRest(std::uint8_t* p, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    while (n >= 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), zero);
        p += 16;
        n -= 16;
    }
    FillShort(p, n);
}

void Fill(std::uint8_t* p, std::size_t n)
{
    if (n < 16) {
        FillShort(p, n);
        return;
    }
    static constexpr std::uint64_t kZero = 0;
    // Bytes up to the next 16-byte boundary, which the wide stores below need. It is at most 15
    // and n is at least 16, so the lead fits. An address ending in hex 5 gives 11 = 1 + 2 + 8,
    // written as those three pieces.
    const std::size_t lead = (16 - (reinterpret_cast<std::uintptr_t>(p) & 15)) & 15;
    for (std::size_t piece = 1; piece <= 8; piece <<= 1) {
        if ((lead & piece) != 0) {
            std::memcpy(p, &kZero, piece);
            p += piece;
        }
    }
    n -= lead;
    if (n == 0) {
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    if (FillStreams(n)) {
        while (n >= 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), zero);
            p += 16;
            n -= 16;
        }
        // Streaming stores are weakly ordered; the fence puts them ahead of later stores, so a
        // thread that sees a flag set afterwards also sees the zeros.
        _mm_sfence();
        FillShort(p, n);
        return;
    }
    while (n >= 64) {
        for (int i = 0; i < 64; i += 16) {
            _mm_store_si128(reinterpret_cast<__m128i*>(p + i), zero);
        }
        p += 64;
        n -= 64;
    }
    FillAlignedRest(p, n);
}

} // namespace

bool FillStreams(std::uint64_t remaining)
{
    if (remaining <= kStreamingFillMinimum) {
        return false;
    }
    // Without a known cache size the fill stays with ordinary stores.
    const std::optional<std::uint32_t> cacheSize = StreamingCacheSize();
    return cacheSize && remaining >= *cacheSize;
}

PrimitiveStatus ZeroBytes(void* destination, std::int32_t length)
{
    if (destination == nullptr) {
        return kStatusNullPointer;
    }
    if (length <= 0) {
        return kStatusBadSize;
    }
    Fill(static_cast<std::uint8_t*>(destination), static_cast<std::size_t>(length));
    return kStatusOk;
}

PrimitiveStatus CopyBytes(const void* source, void* destination, std::int32_t length)
{
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (length <= 0) {
        return kStatusBadSize;
    }
    CopyBytesCacheAware(source, destination, static_cast<std::size_t>(length));
    return kStatusOk;
}

PrimitiveStatus ShiftLeftS16InPlace(std::int32_t shift, std::int16_t* data, std::int32_t count)
{
    // Tested before the other arguments, so a shift of 16 on null data gets its status from
    // ZeroS16, which makes the same null and count checks in the same order.
    if (shift > 15) {
        return Imaging::ZeroS16(data, count);
    }
    if (data == nullptr) {
        return kStatusNullPointer;
    }
    if (count <= 0) {
        return kStatusBadSize;
    }
    if (shift < 0) {
        return kStatusNegativeShift;
    }
    if (shift == 0) {
        return kStatusOk;
    }
    const auto shiftLeft = [shift](std::int16_t value) {
        // Shifting the unsigned pattern avoids a left shift of a negative value. 0x4001 shifted by
        // 2 gives 0x10004, kept as 0x0004.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(value) << shift);
    };
    std::size_t i = 0;
    const auto total = static_cast<std::size_t>(count);
    // Steps of two bytes reach a 16-byte boundary only from an even address, after 7 samples at
    // most. Data at an odd address goes to the last loop whole, where memcpy allows the misaligned
    // access.
    if ((reinterpret_cast<std::uintptr_t>(data) & 1) == 0) {
        while (i < total && (reinterpret_cast<std::uintptr_t>(data + i) & 15) != 0) {
            data[i] = shiftLeft(data[i]);
            ++i;
        }
        const __m128i bits = _mm_cvtsi32_si128(shift);
        for (; i + 8 <= total; i += 8) {
            auto* vector = reinterpret_cast<__m128i*>(data + i);
            _mm_store_si128(vector, _mm_sll_epi16(_mm_load_si128(vector), bits));
        }
    }
    for (; i < total; ++i) {
        std::int16_t value = 0;
        std::memcpy(&value, data + i, sizeof(value));
        value = shiftLeft(value);
        std::memcpy(data + i, &value, sizeof(value));
    }
    return kStatusOk;
}

} // namespace Baseline

PrimitiveStatus ZeroBytes(void* destination, std::int32_t length)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ZeroBytes);
    return CurrentImplementation(kTable)(destination, length);
}

PrimitiveStatus CopyBytes(const void* source, void* destination, std::int32_t length)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::CopyBytes);
    return CurrentImplementation(kTable)(source, destination, length);
}

PrimitiveStatus ShiftLeftS16InPlace(std::int32_t shift, std::int16_t* data, std::int32_t count)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ShiftLeftS16InPlace);
    return CurrentImplementation(kTable)(shift, data, count);
}

PrimitiveStatus ZeroS16(std::int16_t* data, std::int32_t count)
{
    if (data == nullptr) {
        return kStatusNullPointer;
    }
    if (count <= 0) {
        return kStatusBadSize;
    }
    // 2 x count may pass the fill's 32-bit length; the fill goes in pieces that it takes.
    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    std::int64_t remaining = 2 * std::int64_t{count};
    while (remaining > 0) {
        // 2147483647 samples make 4294967294 bytes: three pieces of 0x40000000 and one of
        // 1073741822.
        const auto piece = static_cast<std::int32_t>(remaining > 0x40000000 ? 0x40000000 : remaining);
        ZeroBytes(bytes, piece);
        bytes += piece;
        remaining -= piece;
    }
    return kStatusOk;
}

} // namespace Quillmark::Imaging

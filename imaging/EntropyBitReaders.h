#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "imaging/EntropyDecoding.h"
#include "imaging/ForceInline.h"
#include "imaging/JpegTables.h"
#include "imaging/PrimitiveStatus.h"

// The bit readers of the general and fast entropy-decoding paths (baseline, progressive and
// lossless), the symbol and value reads built on them, and the helpers those paths share.
// Internal linkage, so that files built for newer processors lend the baseline's files no code.
namespace Quillmark::Imaging::Baseline {

namespace {

inline constexpr std::uint16_t kNoCodes = 0xFFFF;
// Returned inside the entropy decoders only: a fast path met something that the general path
// handles.
inline constexpr PrimitiveStatus kGiveUp = -1000;

// The part of a bit-reader state that one call works on, committed by the caller. Threads:
// the calling thread's own, for one call.
struct BitCursor {
    const std::uint8_t* data;
    std::int32_t size;
    std::int32_t position;
    std::int32_t* pendingMarker;
    std::uint64_t accumulator;
    std::int32_t count;

    BitCursor(const std::uint8_t* bytes, std::int32_t length, std::int32_t start, std::int32_t* marker,
              const BitReaderState& state)
        : data(bytes), size(length), position(start), pendingMarker(marker), accumulator(state.accumulator),
          count(state.bitCount < 0 ? 0 : (state.bitCount > 64 ? 64 : state.bitCount))
    {
    }

    // The next n (1 to 16) bits; at least n must be held.
    std::uint32_t Peek(int n) const
    {
        return static_cast<std::uint32_t>(accumulator >> (count - n)) & ((1u << n) - 1);
    }

    std::uint32_t Take(int n)
    {
        const std::uint32_t bits = Peek(n);
        count -= n;
        return bits;
    }

    void Append(std::uint8_t byte)
    {
        accumulator = (accumulator << 8) | byte;
        count += 8;
    }

    void Commit(std::int32_t* start, BitReaderState& state) const
    {
        *start = position;
        state.accumulator = accumulator;
        state.bitCount = count;
    }

    // After 0xFF: 0x00 makes 0xFF a data byte, further 0xFF bytes are fill, any other byte is
    // a marker, which becomes pending with the position after it.
    enum class AfterFf { DataByte, Marker, DataEnded };
    AfterFf ReadAfterFf()
    {
        for (;;) {
            if (position >= size) {
                return AfterFf::DataEnded;
            }
            const std::uint8_t next = data[position++];
            if (next == 0x00) {
                return AfterFf::DataByte;
            }
            if (next != 0xFF) {
                *pendingMarker = next;
                return AfterFf::Marker;
            }
        }
    }

    // True when none of the next eight bytes (which must exist) is 0xFF.
    bool NextEightHaveNoFf() const
    {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + position));
        const __m128i ff = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(BlockDecodeTables.MarkerScanMask));
        return (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ff)) & 0xFF) == 0;
    }

    // As many of the next eight bytes as fit into the 64-bit accumulator.
    int AppendWholeBytes()
    {
        const int bytes = (64 - count) / 8;
        if (bytes == 0) {
            return 0;
        }
        std::uint64_t next = 0;
        for (int i = 0; i < 8; ++i) {
            next = (next << 8) | data[position + i];
        }
        const int bits = 8 * bytes;
        accumulator = bits == 64 ? next : (accumulator << bits) | (next >> (64 - bits));
        count += bits;
        position += bytes;
        return bytes;
    }

    // Reads until limit bits are held, the data ends or a marker is met (which returns 0, the
    // caller seeing how many bits it got); with bulk, eight bytes at once where none is 0xFF.
    // Where needed bits are not there: -62 at the end of the data, -63 after a marker.
    PrimitiveStatus FillUntil(int needed, int limit, bool bulk)
    {
        if (*pendingMarker != 0) {
            return count >= needed ? kStatusOk : kStatusBadCode;
        }
        while (count < limit) {
            if (bulk && size - position >= 8 && NextEightHaveNoFf()) {
                AppendWholeBytes();
                continue;
            }
            if (position >= size) {
                return count >= needed ? kStatusOk : kStatusDataEnded;
            }
            const std::uint8_t byte = data[position++];
            if (byte == 0xFF) {
                // Data that ends in a lone 0xFF ends there: what is held stays usable, as
                // at any other end, so that the result never depends on how far ahead the
                // reader had filled.
                const AfterFf after = ReadAfterFf();
                if (after == AfterFf::DataEnded) {
                    return count >= needed ? kStatusOk : kStatusDataEnded;
                }
                if (after == AfterFf::Marker) {
                    return kStatusOk;
                }
            }
            Append(byte);
        }
        return kStatusOk;
    }
};

// Readers that stop at markers: the general paths' fills byte by byte while fewer than 25
// bits are held; the progressive AC passes' fills the 64-bit accumulator, eight bytes at a
// time where none of them is 0xFF.
template <int kLimit, bool kBulk>
class MarkerStoppingReader : public BitCursor {
public:
    using BitCursor::BitCursor;
    static constexpr bool kGivesUp = false;

    PrimitiveStatus Fill(int needed)
    {
        return FillUntil(needed, kLimit, kBulk);
    }
};
using GeneralReader = MarkerStoppingReader<25, false>;
using WideReader = MarkerStoppingReader<57, true>;

// The fast paths' reader: fills like WideReader, but gives up (and the general path takes over)
// at a marker and where fewer than eight bytes remain for a refill. It remembers which of
// the bytes it took were stuffed 0xFF 0x00 pairs, so that bytes can be handed back.
class FastReader : public BitCursor {
public:
    using BitCursor::BitCursor;
    static constexpr bool kGivesUp = true;

    QUILLMARK_ALWAYS_INLINE PrimitiveStatus Fill(int)
    {
        while (count <= 56) {
            if (size - position < 8) {
                return kGiveUp;
            }
            if (NextEightHaveNoFf()) {
                const int bytes = AppendWholeBytes();
                m_stuffed <<= bytes;
                m_taken += bytes;
                continue;
            }
            const std::uint8_t byte = data[position++];
            bool stuffed = false;
            if (byte == 0xFF) {
                if (data[position] != 0x00) {
                    return kGiveUp;
                }
                ++position;
                stuffed = true;
            }
            Append(byte);
            m_stuffed = (m_stuffed << 1) | (stuffed ? 1u : 0u);
            ++m_taken;
        }
        return kStatusOk;
    }

    // Keeps at most 32 bits by moving the position back over whole bytes. False when those
    // bytes were not taken by this reader.
    bool HandBackBeyond32Bits()
    {
        if (count <= 32) {
            return true;
        }
        const int bytes = (count - 32 + 7) / 8;
        if (bytes > m_taken) {
            return false;
        }
        for (int i = 0; i < bytes; ++i) {
            position -= 1 + static_cast<std::int32_t>(m_stuffed & 1);
            m_stuffed >>= 1;
        }
        accumulator >>= 8 * bytes;
        count -= 8 * bytes;
        return true;
    }

private:
    std::uint32_t m_stuffed = 0;
    int m_taken = 0;
};

template <class Reader>
QUILLMARK_ALWAYS_INLINE PrimitiveStatus Ensure(Reader& reader, int bits)
{
    if (reader.count >= bits) {
        return kStatusOk;
    }
    const PrimitiveStatus status = reader.Fill(bits);
    if (status != kStatusOk) {
        return status;
    }
    // Filling stopped at a marker.
    return reader.count >= bits ? kStatusOk : kStatusBadCode;
}

// T.81 Figure F.16 from the given length on, with the code's first length - 1 bits known to
// match no shorter code.
template <class Reader>
PrimitiveStatus DecodeLongCode(Reader& reader, const HuffmanDecodeTable& table, int firstLength, std::int32_t& symbol)
{
    for (int length = firstLength; length <= 16; ++length) {
        const PrimitiveStatus status = Ensure(reader, length);
        if (status != kStatusOk) {
            return status;
        }
        const std::uint32_t code = reader.Peek(length);
        const std::uint32_t largest = table.maxCode[length];
        if (largest == kNoCodes || code > largest || code < table.minCode[length]) {
            continue;
        }
        // A table whose long codes overflow decodes, but must not index outside its values.
        const std::uint32_t index = table.firstIndex[length] + code - table.minCode[length];
        if (index < 256) {
            reader.count -= length;
            symbol = table.values[index];
            return kStatusOk;
        }
    }
    symbol = 0;
    return Reader::kGivesUp ? kGiveUp : kStatusBadCode;
}

template <class Reader>
QUILLMARK_ALWAYS_INLINE PrimitiveStatus DecodeSymbol(Reader& reader, const HuffmanDecodeTable& table, std::int32_t& symbol)
{
    if (reader.count < 8) {
        const PrimitiveStatus status = reader.Fill(0);
        if (status != kStatusOk) {
            return status;
        }
    }
    if (reader.count < 8) {
        return DecodeLongCode(reader, table, 1, symbol);
    }
    const std::uint32_t entry = table.lookahead[reader.Peek(8)];
    if (entry != 0) {
        reader.count -= static_cast<int>(entry >> 16);
        symbol = static_cast<std::int32_t>(entry & 0xFFFF);
        return kStatusOk;
    }
    return DecodeLongCode(reader, table, 9, symbol);
}

// s raw bits (1 to 15) made signed by T.81 EXTEND.
template <class Reader>
QUILLMARK_ALWAYS_INLINE PrimitiveStatus Receive(Reader& reader, int s, std::int32_t& value)
{
    const PrimitiveStatus status = Ensure(reader, s);
    if (status != kStatusOk) {
        return status;
    }
    const auto bits = static_cast<std::int32_t>(reader.Take(s));
    value = bits < (1 << (s - 1)) ? bits + BlockDecodeTables.ExtendOffsets[s] : bits;
    return kStatusOk;
}

inline std::int16_t Wrap16(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

inline std::int16_t ShiftLeft16(std::int32_t value, std::int32_t shift)
{
    return Wrap16(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << shift));
}

// A read position outside the data would read outside it.
inline bool ValidPosition(std::int32_t size, const std::int32_t* position)
{
    return *position >= 0 && *position <= size;
}

} // namespace

} // namespace Quillmark::Imaging::Baseline

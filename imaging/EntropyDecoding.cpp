#include "imaging/EntropyDecoding.h"

#include <cstring>

#include <emmintrin.h>

#include "imaging/CodeLine.h"
#include "imaging/ForceInline.h"
#include "imaging/JpegTables.h"


namespace Quillmark::Imaging {

namespace Baseline {

namespace {

constexpr std::uint16_t kNoCodes = 0xFFFF;
// Returned inside this file only: a fast path met something that the general path handles.
constexpr PrimitiveStatus kGiveUp = -1000;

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

std::int16_t Wrap16(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::int16_t ShiftLeft16(std::int32_t value, std::int32_t shift)
{
    return Wrap16(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << shift));
}

// The natural index of zig-zag position k of a progressive band; positions up to eight past
// the end stand for coefficient 63, like the guard entries of the order tables.
bool NaturalIndexOfBandPosition(std::int32_t k, std::int32_t& natural)
{
    const std::int32_t j = 63 - k;
    if (j >= 0) {
        natural = ProgressiveBlockDecodeTables.ReversedNaturalOrder[j];
        return true;
    }
    if (j >= -8) {
        natural = ProgressiveBlockDecodeTables.orderGuard[8 + j];
        return true;
    }
    return false;
}

template <class Reader>
PrimitiveStatus DecodeBaselineBlock(Reader& reader, std::int16_t* block, std::int16_t& dcPredictor,
                                    const HuffmanDecodeTable& dcTable, const HuffmanDecodeTable& acTable)
{
    std::memset(block, 0, 64 * sizeof(std::int16_t));
    std::int32_t symbol = 0;
    PrimitiveStatus status = DecodeSymbol(reader, dcTable, symbol);
    if (status != kStatusOk) {
        return status;
    }
    const int dcSize = symbol & 15;
    if (dcSize != 0) {
        std::int32_t difference = 0;
        status = Receive(reader, dcSize, difference);
        if (status != kStatusOk) {
            return status;
        }
        dcPredictor = Wrap16(dcPredictor + difference);
    }
    block[0] = dcPredictor;

    for (std::int32_t k = 1; k <= 63;) {
        status = DecodeSymbol(reader, acTable, symbol);
        if (status != kStatusOk) {
            return status;
        }
        const int run = (symbol >> 4) & 15;
        const int s = symbol & 15;
        if (s == 0) {
            if (run != 15) {
                break;
            }
            k += 16;
            continue;
        }
        k += run;
        std::int32_t value = 0;
        status = Receive(reader, s, value);
        if (status != kStatusOk) {
            return status;
        }
        if (k >= static_cast<std::int32_t>(JpegNaturalOrder.size())) {
            return kStatusInternal;
        }
        block[JpegNaturalOrder[static_cast<std::size_t>(k)]] = Wrap16(value);
        if (k >= 63) {
            break;
        }
        ++k;
    }
    return kStatusOk;
}

std::uint64_t LoadBigEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
#if defined(_MSC_VER)
    return _byteswap_uint64(value);
#else
    return __builtin_bswap64(value);
#endif
}

// True when a byte of the word is 0xFF.
bool HasFfByte(std::uint64_t word)
{
    const std::uint64_t inverted = ~word;
    return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
}

// The fast block decoder's reader. The unread bits stand at the top of a 64-bit word, so
// that the next code is always its top byte and taking bits is one shift. It refills to more
// than 56 bits, eight bytes at once where none of them is 0xFF, and gives up (the general
// path then takes over from the last committed state) at a marker and where fewer than eight
// bytes remain. It never reads past a marker, so that the bits it holds (up to 64, which it
// keeps when it stores its state) all belong to the data before the position.
class TopReader {
public:
    TopReader(const std::uint8_t* data, std::int32_t size, std::int32_t position, const BitReaderState& state)
        : m_data(data), m_size(size), m_position(position),
          m_bits(state.bitCount < 0 ? 0 : (state.bitCount > 64 ? 64 : state.bitCount)),
          m_word(m_bits == 0 ? 0 : state.accumulator << (64 - m_bits))
    {
    }

    int Bits() const
    {
        return m_bits;
    }

    std::uint64_t Word() const
    {
        return m_word;
    }

    // The next 8 bits.
    std::uint32_t Top8() const
    {
        return static_cast<std::uint32_t>(m_word >> 56);
    }

    // The next kShortcutBits bits.
    std::uint32_t TopShortcutBits() const
    {
        return static_cast<std::uint32_t>(m_word >> (64 - kShortcutBits));
    }

    // The next length (1 to 16) bits.
    std::uint32_t Top(int length) const
    {
        return static_cast<std::uint32_t>(m_word >> (64 - length));
    }

    void Skip(int count)
    {
        m_word <<= count;
        m_bits -= count;
    }

    // Skips the bit count in the low 6 bits of entry, whose bits 6 and 7 are clear: the shift
    // takes the entry as it stands.
    void SkipByEntry(std::int32_t entry)
    {
        m_word <<= (entry & 63);
        m_bits -= entry & 63;
    }

    // s (0 to 15) bits made signed by T.81 EXTEND (0 for s = 0), without a branch: the
    // leading bit of half the values is 0, and whether a DC difference has bits at all, in no
    // order a predictor sees.
    std::int32_t TakeValue(int s)
    {
        const auto bits = static_cast<std::int32_t>((m_word >> 1) >> (63 - s));
        Skip(s);
        const std::int32_t leadingBit = (bits << 1) >> s;
        return bits + (BlockDecodeTables.ExtendOffsets[s] & (leadingBit - 1));
    }

    // More than 56 bits held afterwards, or false to give up.
    QUILLMARK_ALWAYS_INLINE bool Refill()
    {
        while (m_bits <= 56) {
            if (m_size - m_position < 8) {
                return false;
            }
            const std::uint64_t next = LoadBigEndian64(m_data + m_position);
            if (!HasFfByte(next)) {
                const int bytes = (64 - m_bits) >> 3;
                m_word |= (next & (~std::uint64_t{0} << (64 - 8 * bytes))) >> m_bits;
                m_bits += 8 * bytes;
                m_position += bytes;
                continue;
            }
            const std::uint8_t byte = m_data[m_position++];
            if (byte == 0xFF) {
                if (m_data[m_position] != 0x00) {
                    return false;
                }
                ++m_position;
            }
            m_word |= std::uint64_t{byte} << (56 - m_bits);
            m_bits += 8;
        }
        return true;
    }

    void Commit(std::int32_t* position, BitReaderState& state) const
    {
        *position = m_position;
        state.accumulator = m_bits == 0 ? 0 : m_word >> (64 - m_bits);
        state.bitCount = m_bits;
    }

private:
    const std::uint8_t* m_data;
    std::int32_t m_size;
    std::int32_t m_position;
    int m_bits;
    std::uint64_t m_word;
};

// Codes longer than 8 bits are rare; kept out of line, they leave the block loop its
// registers (the reader is handed over as its word, so that it never has to live in memory).
// (length << 16) | symbol of the code at the top of the word (at least 16 bits held), or -1
// where no code matches.
QUILLMARK_NEVER_INLINE std::int32_t TopLongCode(std::uint64_t word, const HuffmanDecodeTable& table)
{
    for (int length = 9; length <= 16; ++length) {
        const auto code = static_cast<std::uint32_t>(word >> (64 - length));
        const std::uint32_t largest = table.maxCode[length];
        if (largest == kNoCodes || code > largest || code < table.minCode[length]) {
            continue;
        }
        const std::uint32_t index = table.firstIndex[length] + code - table.minCode[length];
        if (index < 256) {
            return (length << 16) | table.values[index];
        }
    }
    return -1;
}

// The symbol of the next code, or -1 where none matches.
QUILLMARK_ALWAYS_INLINE std::int32_t TopSymbol(TopReader& reader, const HuffmanDecodeTable& table)
{
    std::int32_t entry = static_cast<std::int32_t>(table.lookahead[reader.Top8()]);
    if (entry == 0) {
        entry = TopLongCode(reader.Word(), table);
        if (entry < 0) {
            return -1;
        }
    }
    reader.Skip(entry >> 16);
    return entry & 0xFFFF;
}

QUILLMARK_ALWAYS_INLINE void ZeroBlock(std::int16_t* block)
{
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), zero);
    }
}

// The baseline block from a reader that refills whenever fewer than 32 bits are held, which
// is enough for any symbol and its value. False to give up (the caller restores the reader
// and the predictor) at a marker, near the end of the data, on a code longer than 16 bits
// and on a zero run past the end of the block.
QUILLMARK_ALWAYS_INLINE bool DecodeBaselineBlockFast(TopReader& reader, std::int16_t* block,
                                                     std::int16_t& dcPredictor, const HuffmanDecodeTable& dcTable,
                                                     const HuffmanDecodeTable& acTable)
{
    ZeroBlock(block);
    if (reader.Bits() < 32 && !reader.Refill()) {
        return false;
    }
    std::int32_t symbol = TopSymbol(reader, dcTable);
    if (symbol < 0) {
        return false;
    }
    dcPredictor = Wrap16(dcPredictor + reader.TakeValue(symbol & 15));
    block[0] = dcPredictor;
    // The hot path, laid out straight: a refill now and then, a coefficient from the shortcut.
    for (std::int32_t k = 1; k <= 63;) {
        if (reader.Bits() < 32) [[unlikely]] {
            if (!reader.Refill()) {
                return false;
            }
        }
        const std::int32_t shortcut = acTable.shortcut[reader.TopShortcutBits()];
        if (shortcut != 0) [[likely]] {
            k += (shortcut >> 8) & 15;
            if (k > 63) [[unlikely]] {
                return false;
            }
            reader.SkipByEntry(shortcut);
            block[JpegNaturalOrder[static_cast<std::size_t>(k)]] = static_cast<std::int16_t>(shortcut >> 16);
            ++k;
            continue;
        }
        symbol = TopSymbol(reader, acTable);
        if (symbol < 0) {
            return false;
        }
        const int run = (symbol >> 4) & 15;
        const int s = symbol & 15;
        if (s == 0) {
            if (run != 15) {
                break;
            }
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) {
            return false;
        }
        block[JpegNaturalOrder[static_cast<std::size_t>(k)]] = Wrap16(reader.TakeValue(s));
        ++k;
    }
    return true;
}

bool ValidProgressiveAl(std::int32_t al)
{
    return al >= 0 && al <= 13;
}

bool ValidBand(std::int32_t ss, std::int32_t se, std::int32_t al)
{
    return ss >= 1 && ss <= 63 && se >= ss && se <= 63 && ValidProgressiveAl(al);
}

// A read position outside the data would read outside it.
bool ValidPosition(std::int32_t size, const std::int32_t* position)
{
    return *position >= 0 && *position <= size;
}

PrimitiveStatus CheckBaseline(const std::uint8_t* data, std::int32_t size, const std::int32_t* position,
                              const std::int16_t* block, const std::int16_t* dcPredictor,
                              const std::int32_t* pendingMarker, const HuffmanDecodeTable* dcTable,
                              const HuffmanDecodeTable* acTable, const BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || dcPredictor == nullptr ||
        pendingMarker == nullptr || dcTable == nullptr || acTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size < 0 || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

PrimitiveStatus CheckBand(const std::uint8_t* data, std::int32_t size, const std::int32_t* position,
                          const std::int16_t* block, const std::int32_t* pendingMarker, std::int32_t ss,
                          std::int32_t se, std::int32_t al, const HuffmanDecodeTable* acTable,
                          const BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || pendingMarker == nullptr ||
        acTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidBand(ss, se, al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

PrimitiveStatus CheckLossless(const std::uint8_t* data, std::int32_t size, const std::int32_t* position,
                              const std::int16_t* difference, const std::int32_t* pendingMarker,
                              const HuffmanDecodeTable* dcTable, const BitReaderState* state)
{
    if (data == nullptr || position == nullptr || difference == nullptr || pendingMarker == nullptr ||
        dcTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

} // namespace

PrimitiveStatus HuffmanDecodeTableSize(std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    *size = static_cast<std::int32_t>(sizeof(HuffmanDecodeTable));
    return kStatusOk;
}

PrimitiveStatus BuildHuffmanDecodeTable(const std::uint8_t counts[16], const std::uint8_t values[256],
                                        HuffmanDecodeTable* table)
{
    if (counts == nullptr || values == nullptr || table == nullptr) {
        return kStatusNullPointer;
    }
    std::memset(table, 0, sizeof(*table));
    std::int32_t total = 0;
    for (int i = 0; i < 16; ++i) {
        total += counts[i];
        if (total > 256) {
            return kStatusBadHuffmanTable;
        }
    }
    // Canonical codes (T.81 Figures C.1 and C.2), kept as generated.
    std::uint32_t code = 0;
    std::int32_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        if (count == 0) {
            table->maxCode[length] = kNoCodes;
        } else {
            table->firstIndex[length] = static_cast<std::uint16_t>(index);
            table->minCode[length] = static_cast<std::uint16_t>(code);
            table->maxCode[length] = static_cast<std::uint16_t>(code + static_cast<std::uint32_t>(count) - 1);
            for (int i = 0; i < count; ++i, ++index, ++code) {
                table->values[index] = values[index];
                if (length <= 8) {
                    const std::uint32_t first = code << (8 - length);
                    const std::uint32_t entries = 1u << (8 - length);
                    if (first + entries > 256) {
                        return kStatusBadHuffmanTable;
                    }
                    for (std::uint32_t e = 0; e < entries; ++e) {
                        table->lookahead[first + e] = (static_cast<std::uint32_t>(length) << 16) | values[index];
                    }
                }
            }
        }
        code <<= 1;
    }
    table->maxCode[17] = kNoCodes;
    for (std::uint32_t bits = 0; bits < kShortcutEntries; ++bits) {
        // The code at the top of these bits, if one of kShortcutBits bits or fewer.
        for (int length = 1; length <= kShortcutBits; ++length) {
            const std::uint32_t prefix = bits >> (kShortcutBits - length);
            if (table->maxCode[length] == kNoCodes || prefix > table->maxCode[length] ||
                prefix < table->minCode[length]) {
                continue;
            }
            const std::uint32_t index = table->firstIndex[length] + prefix - table->minCode[length];
            const int symbol = index < 256 ? table->values[index] : 0;
            const int run = (symbol >> 4) & 15;
            const int s = symbol & 15;
            if (s != 0 && length + s <= kShortcutBits) {
                const auto raw = static_cast<std::int32_t>(bits >> (kShortcutBits - length - s)) & ((1 << s) - 1);
                const std::int32_t value = raw < (1 << (s - 1)) ? raw + BlockDecodeTables.ExtendOffsets[s] : raw;
                table->shortcut[bits] = value * 65536 + (run << 8) + length + s;
            }
            break;
        }
    }
    return kStatusOk;
}

PrimitiveStatus BitReaderStateSize(std::int32_t* size)
{
    if (size == nullptr) {
        return kStatusNullPointer;
    }
    *size = static_cast<std::int32_t>(sizeof(BitReaderState));
    return kStatusOk;
}

PrimitiveStatus ResetBitReaderState(BitReaderState* state)
{
    if (state == nullptr) {
        return kStatusNullPointer;
    }
    state->accumulator = 0;
    state->bitCount = 0;
    state->endOfBandRun = 0;
    state->reserved[0] = 0;
    return kStatusOk;
}

PrimitiveStatus DecodeBlockBaselineGeneral(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                           std::int16_t* block, std::int16_t* dcPredictor,
                                           std::int32_t* pendingMarker, const HuffmanDecodeTable* dcTable,
                                           const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    const PrimitiveStatus checked =
        CheckBaseline(data, size, position, block, dcPredictor, pendingMarker, dcTable, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    const PrimitiveStatus status = DecodeBaselineBlock(reader, block, *dcPredictor, *dcTable, *acTable);
    reader.Commit(position, *state);
    return status;
}

PrimitiveStatus DecodeMcuBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                  std::int16_t* blocks, const BaselineMcuBlocks* layout, std::int32_t* pendingMarker,
                                  BitReaderState* state, std::int32_t* blocksDecoded)
{
    if (layout == nullptr || blocksDecoded == nullptr) {
        return kStatusNullPointer;
    }
    if (layout->count < 1 || layout->count > kMaxBlocksPerMcu) {
        return kStatusBadArgument;
    }
    for (std::int32_t b = 0; b < layout->count; ++b) {
        if (layout->predictors[b] == nullptr || layout->dcTables[b] == nullptr || layout->acTables[b] == nullptr) {
            return kStatusNullPointer;
        }
    }
    const PrimitiveStatus checked = CheckBaseline(data, size, position, blocks, layout->predictors[0], pendingMarker,
                                                  layout->dcTables[0], layout->acTables[0], state);
    if (checked != kStatusOk) {
        return checked;
    }
    std::int32_t b = 0;
    *blocksDecoded = 0;
    while (b < layout->count) {
        // One reader for as many blocks as the fast path takes; a block it gives up on is
        // decoded again by the general path from the state before it.
        if (*pendingMarker == 0 && size - *position >= 24) {
            TopReader reader(data, size, *position, *state);
            for (; b < layout->count; ++b) {
                const TopReader before = reader;
                std::int16_t predictor = *layout->predictors[b];
                if (!DecodeBaselineBlockFast(reader, blocks + 64 * b, predictor, *layout->dcTables[b],
                                             *layout->acTables[b])) {
                    reader = before;
                    break;
                }
                *layout->predictors[b] = predictor;
            }
            reader.Commit(position, *state);
            if (b == layout->count) {
                break;
            }
        }
        const PrimitiveStatus status =
            DecodeBlockBaselineGeneral(data, size, position, blocks + 64 * b, layout->predictors[b], pendingMarker,
                                       layout->dcTables[b], layout->acTables[b], state);
        if (status != kStatusOk) {
            *blocksDecoded = b;
            return status;
        }
        ++b;
    }
    *blocksDecoded = layout->count;
    return kStatusOk;
}

PrimitiveStatus DecodeBlockBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                    const HuffmanDecodeTable* dcTable, const HuffmanDecodeTable* acTable,
                                    BitReaderState* state)
{
    const PrimitiveStatus checked =
        CheckBaseline(data, size, position, block, dcPredictor, pendingMarker, dcTable, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    const BaselineMcuBlocks one = {1, {dcTable}, {acTable}, {dcPredictor}};
    std::int32_t decoded = 0;
    return Baseline::DecodeMcuBaseline(data, size, position, block, &one, pendingMarker, state, &decoded);
}

PrimitiveStatus DecodeBlockDcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                   std::int32_t al, const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || dcPredictor == nullptr ||
        pendingMarker == nullptr || dcTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidProgressiveAl(al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    std::int32_t symbol = 0;
    PrimitiveStatus status = DecodeSymbol(reader, *dcTable, symbol);
    const int s = symbol & 15;
    if (status == kStatusOk && s != 0) {
        std::int32_t difference = 0;
        status = Receive(reader, s, difference);
        if (status == kStatusOk) {
            *dcPredictor = Wrap16(*dcPredictor + difference);
        }
    }
    if (status == kStatusOk) {
        block[0] = ShiftLeft16(*dcPredictor, al);
    }
    reader.Commit(position, *state);
    return status;
}

PrimitiveStatus DecodeBlockDcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t al,
                                    BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || pendingMarker == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidProgressiveAl(al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    const PrimitiveStatus status = Ensure(reader, 1);
    if (status == kStatusOk && reader.Take(1) != 0) {
        block[0] = Wrap16(block[0] | (1 << al));
    }
    reader.Commit(position, *state);
    return status;
}

PrimitiveStatus DecodeBlockAcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                   std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckBand(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    if (state->endOfBandRun > 0) {
        --state->endOfBandRun;
        return kStatusOk;
    }
    WideReader reader(data, size, *position, pendingMarker, *state);
    PrimitiveStatus status = kStatusOk;
    for (std::int32_t k = ss; k <= se;) {
        std::int32_t symbol = 0;
        status = DecodeSymbol(reader, *acTable, symbol);
        if (status != kStatusOk) {
            break;
        }
        const int run = (symbol >> 4) & 15;
        const int s = symbol & 15;
        if (s == 0) {
            if (run == 15) {
                k += 16;
                continue;
            }
            std::int32_t eobRun = (1 << run) - 1;
            if (run != 0) {
                status = Ensure(reader, run);
                if (status != kStatusOk) {
                    break;
                }
                eobRun += static_cast<std::int32_t>(reader.Take(run));
            }
            state->endOfBandRun = eobRun;
            break;
        }
        k += run;
        std::int32_t value = 0;
        status = Receive(reader, s, value);
        if (status != kStatusOk) {
            break;
        }
        std::int32_t natural = 0;
        if (!NaturalIndexOfBandPosition(k, natural)) {
            status = kStatusInternal;
            break;
        }
        block[natural] = ShiftLeft16(value, al);
        if (k >= se) {
            break;
        }
        ++k;
    }
    reader.Commit(position, *state);
    return status;
}

PrimitiveStatus DecodeBlockAcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                    std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckBand(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    const std::int32_t plusOne = 1 << al;
    const std::int32_t minusOne = -plusOne;
    WideReader reader(data, size, *position, pendingMarker, *state);

    // A correction bit for a coefficient that is already non-zero.
    const auto correct = [&](std::int16_t& coefficient) -> PrimitiveStatus {
        const PrimitiveStatus bitStatus = Ensure(reader, 1);
        if (bitStatus != kStatusOk) {
            return bitStatus;
        }
        if (reader.Take(1) != 0 && (coefficient & plusOne) == 0) {
            coefficient = Wrap16(coefficient + (coefficient >= 0 ? plusOne : minusOne));
        }
        return kStatusOk;
    };
    const auto coefficientAt = [block](std::int32_t k) -> std::int16_t& {
        return block[ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[63 - k] / 2];
    };

    PrimitiveStatus status = kStatusOk;
    std::int32_t k = ss;
    if (state->endOfBandRun == 0) {
        for (; k <= se; ++k) {
            std::int32_t symbol = 0;
            status = DecodeSymbol(reader, *acTable, symbol);
            if (status != kStatusOk) {
                reader.Commit(position, *state);
                return status;
            }
            std::int32_t run = (symbol >> 4) & 15;
            std::int32_t value = 0;
            if ((symbol & 15) != 0) {
                // Any non-zero size places a coefficient of one unit, its sign from one bit.
                status = Ensure(reader, 1);
                if (status != kStatusOk) {
                    reader.Commit(position, *state);
                    return status;
                }
                value = reader.Take(1) != 0 ? plusOne : minusOne;
            } else if (run != 15) {
                std::int32_t eobRun = 1 << run;
                if (run != 0) {
                    status = Ensure(reader, run);
                    if (status != kStatusOk) {
                        reader.Commit(position, *state);
                        return status;
                    }
                    eobRun += static_cast<std::int32_t>(reader.Take(run));
                }
                state->endOfBandRun = eobRun;
                break;
            }
            // Step over non-zero coefficients (correcting them) and run + 1 zero ones.
            for (; k <= se; ++k) {
                std::int16_t& coefficient = coefficientAt(k);
                if (coefficient != 0) {
                    status = correct(coefficient);
                    if (status != kStatusOk) {
                        reader.Commit(position, *state);
                        return status;
                    }
                } else if (--run < 0) {
                    break;
                }
            }
            if (value != 0) {
                std::int32_t natural = 0;
                if (!NaturalIndexOfBandPosition(k, natural)) {
                    reader.Commit(position, *state);
                    return kStatusInternal;
                }
                block[natural] = Wrap16(value);
            }
        }
    }
    if (state->endOfBandRun > 0) {
        for (; k <= se; ++k) {
            std::int16_t& coefficient = coefficientAt(k);
            if (coefficient != 0) {
                status = correct(coefficient);
                if (status != kStatusOk) {
                    reader.Commit(position, *state);
                    return status;
                }
            }
        }
        --state->endOfBandRun;
    }
    reader.Commit(position, *state);
    return kStatusOk;
}

namespace {

template <class Reader>
PrimitiveStatus DecodeDifference(Reader& reader, const HuffmanDecodeTable& dcTable, std::int16_t& difference)
{
    std::int32_t symbol = 0;
    PrimitiveStatus status = DecodeSymbol(reader, dcTable, symbol);
    if (status != kStatusOk) {
        return status;
    }
    if (symbol == 0) {
        difference = 0;
    } else if (symbol >= 16) {
        difference = Wrap16(32768);
    } else {
        std::int32_t value = 0;
        status = Receive(reader, symbol, value);
        if (status != kStatusOk) {
            return status;
        }
        difference = Wrap16(value);
    }
    return kStatusOk;
}

} // namespace

PrimitiveStatus DecodeLosslessDifferenceGeneral(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                                std::int16_t* difference, std::int32_t* pendingMarker,
                                                const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckLossless(data, size, position, difference, pendingMarker, dcTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    const PrimitiveStatus status = DecodeDifference(reader, *dcTable, *difference);
    reader.Commit(position, *state);
    return status;
}

PrimitiveStatus DecodeLosslessDifference(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                         std::int16_t* difference, std::int32_t* pendingMarker,
                                         const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckLossless(data, size, position, difference, pendingMarker, dcTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    if (*pendingMarker == 0 && size - *position >= 8) {
        FastReader reader(data, size, *position, pendingMarker, *state);
        std::int16_t value = 0;
        if (DecodeDifference(reader, *dcTable, value) == kStatusOk && reader.HandBackBeyond32Bits()) {
            *difference = value;
            reader.Commit(position, *state);
            return kStatusOk;
        }
    }
    return DecodeLosslessDifferenceGeneral(data, size, position, difference, pendingMarker, dcTable, state);
}

PrimitiveStatus ReconstructLosslessFirstRow(const std::int16_t* differences, std::int16_t* row, std::int32_t width,
                                            std::int32_t precision, std::int32_t pointTransform)
{
    if (differences == nullptr || row == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0) {
        return kStatusBadSize;
    }
    if (precision < 2 || precision > 16 || pointTransform < 0 || pointTransform > precision - 1) {
        return kStatusBadArgument;
    }
    row[0] = Wrap16((1 << (precision - pointTransform - 1)) + differences[0]);
    for (std::int32_t i = 1; i < width; ++i) {
        row[i] = Wrap16(row[i - 1] + differences[i]);
    }
    return kStatusOk;
}

PrimitiveStatus ReconstructLosslessRow(const std::int16_t* differences, const std::int16_t* previousRow,
                                       std::int16_t* row, std::int32_t width, std::int32_t predictor)
{
    if (differences == nullptr || previousRow == nullptr || row == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0) {
        return kStatusBadSize;
    }
    if (predictor < 1 || predictor > 7) {
        return kStatusBadArgument;
    }
    row[0] = Wrap16(previousRow[0] + differences[0]);
    for (std::int32_t i = 1; i < width; ++i) {
        const std::int32_t ra = row[i - 1];
        const std::int32_t rb = previousRow[i];
        const std::int32_t rc = previousRow[i - 1];
        std::int32_t prediction = 0;
        switch (predictor) {
        case 1: prediction = ra; break;
        case 2: prediction = rb; break;
        case 3: prediction = rc; break;
        case 4: prediction = ra + rb - rc; break;
        case 5: prediction = ra + ((rb - rc) >> 1); break;
        case 6: prediction = rb + ((ra - rc) >> 1); break;
        default: prediction = (ra + rb) >> 1; break;
        }
        row[i] = Wrap16(prediction + differences[i]);
    }
    return kStatusOk;
}

namespace {

template <class Entry>
PrimitiveStatus ZigZagToNatural(const Entry* raw, std::uint16_t* table)
{
    if (raw == nullptr || table == nullptr) {
        return kStatusNullPointer;
    }
    for (std::size_t k = 0; k < 64; ++k) {
        table[JpegNaturalOrder[k]] = raw[k];
    }
    return kStatusOk;
}

} // namespace

PrimitiveStatus BuildDequantTable(const std::uint8_t raw[64], std::uint16_t table[64])
{
    return ZigZagToNatural(raw, table);
}

PrimitiveStatus BuildDequantTableU16(const std::uint16_t raw[64], std::uint16_t table[64])
{
    return ZigZagToNatural(raw, table);
}

} // namespace Baseline

PrimitiveStatus HuffmanDecodeTableSize(std::int32_t* size)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::HuffmanDecodeTableSize);
    return CurrentImplementation(kTable)(size);
}

PrimitiveStatus BuildHuffmanDecodeTable(const std::uint8_t counts[16], const std::uint8_t values[256],
                                        HuffmanDecodeTable* table)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::BuildHuffmanDecodeTable);
    return CurrentImplementation(kTable)(counts, values, table);
}

PrimitiveStatus BitReaderStateSize(std::int32_t* size)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::BitReaderStateSize);
    return CurrentImplementation(kTable)(size);
}

PrimitiveStatus ResetBitReaderState(BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ResetBitReaderState);
    return CurrentImplementation(kTable)(state);
}

PrimitiveStatus DecodeBlockBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                    const HuffmanDecodeTable* dcTable, const HuffmanDecodeTable* acTable,
                                    BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockBaseline);
    return CurrentImplementation(kTable)(data, size, position, block, dcPredictor, pendingMarker, dcTable, acTable,
                                         state);
}

PrimitiveStatus DecodeMcuBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                  std::int16_t* blocks, const BaselineMcuBlocks* layout, std::int32_t* pendingMarker,
                                  BitReaderState* state, std::int32_t* blocksDecoded)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeMcuBaseline);
    return CurrentImplementation(kTable)(data, size, position, blocks, layout, pendingMarker, state, blocksDecoded);
}

PrimitiveStatus DecodeBlockDcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                   std::int32_t al, const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockDcFirst);
    return CurrentImplementation(kTable)(data, size, position, block, dcPredictor, pendingMarker, al, dcTable, state);
}

PrimitiveStatus DecodeBlockDcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t al,
                                    BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockDcRefine);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, al, state);
}

PrimitiveStatus DecodeBlockAcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                   std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockAcFirst);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
}

PrimitiveStatus DecodeBlockAcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                    std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockAcRefine);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
}

PrimitiveStatus DecodeLosslessDifference(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                         std::int16_t* difference, std::int32_t* pendingMarker,
                                         const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeLosslessDifference);
    return CurrentImplementation(kTable)(data, size, position, difference, pendingMarker, dcTable, state);
}

PrimitiveStatus ReconstructLosslessFirstRow(const std::int16_t* differences, std::int16_t* row, std::int32_t width,
                                            std::int32_t precision, std::int32_t pointTransform)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ReconstructLosslessFirstRow);
    return CurrentImplementation(kTable)(differences, row, width, precision, pointTransform);
}

PrimitiveStatus ReconstructLosslessRow(const std::int16_t* differences, const std::int16_t* previousRow,
                                       std::int16_t* row, std::int32_t width, std::int32_t predictor)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ReconstructLosslessRow);
    return CurrentImplementation(kTable)(differences, previousRow, row, width, predictor);
}

PrimitiveStatus BuildDequantTable(const std::uint8_t raw[64], std::uint16_t table[64])
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::BuildDequantTable);
    return CurrentImplementation(kTable)(raw, table);
}

PrimitiveStatus BuildDequantTableU16(const std::uint16_t raw[64], std::uint16_t table[64])
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::BuildDequantTableU16);
    return CurrentImplementation(kTable)(raw, table);
}

} // namespace Quillmark::Imaging

#include "imaging/EntropyDecoding.h"

#include <cstring>

#include <emmintrin.h>

#include "imaging/CodeLine.h"
#include "imaging/EntropyBitReaders.h"
#include "imaging/ForceInline.h"
#include "imaging/JpegTables.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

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

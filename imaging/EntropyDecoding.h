#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Decoding of Huffman-coded JPEG data (T.81 annexes C, F.2, G.1.2 and H.1.2): decode tables,
// the bit reader, one 8 x 8 block (baseline, or one pass of a progressive scan) or one
// lossless difference per call, the lossless row reconstruction and the dequantisation
// tables. Entropy-coded data is read most significant bit first; 0xFF 0x00 is a data byte
// 0xFF, further 0xFF bytes are fill, 0xFF and any other byte is a marker. A marker met in the
// data is stored in the caller's pending-marker word and stops all reading until the caller
// clears it; bits already read stay usable.
//
// Threads: no shared state. Tables and bit-reader states belong to the caller; the constant
// tables are read-only.

inline constexpr int kShortcutBits = 10;
inline constexpr std::uint32_t kShortcutEntries = 1u << kShortcutBits;

// One DC or AC table, built from the 16 counts and the values of a DHT segment.
struct HuffmanDecodeTable {
    // The DHT values in code order.
    std::uint16_t values[256];
    // Indexed by the next 8 bits: (code length << 16) | symbol for codes of 1 to 8 bits,
    // 0 where those bits begin no such code.
    std::uint32_t lookahead[256];
    // Per code length (index 1 to 16): the smallest code, the largest (0xFFFF for a length
    // without codes, and at index 17 as the end mark), the index of the first value.
    std::uint16_t minCode[18];
    std::uint16_t maxCode[18];
    std::uint16_t firstIndex[18];
    // Indexed by the next kShortcutBits bits where they hold a whole code of a symbol with a
    // non-zero size and all its value bits: (value << 16) | (run << 8) | bits used, 0
    // elsewhere. Most AC coefficients of a block take one look-up with it; the bits used stand
    // alone in the low byte so that the entry itself is the count of a 64-bit shift.
    std::int32_t shortcut[kShortcutEntries];
};

struct BitReaderState {
    // The unread bits are the lowest bitCount bits.
    std::uint64_t accumulator;
    std::int32_t bitCount;
    // Further blocks that the current progressive AC pass skips.
    std::int32_t endOfBandRun;
    std::int32_t reserved[2];
};

PrimitiveStatus HuffmanDecodeTableSize(std::int32_t* size);

// -64 when the counts total above 256 or the codes of 8 bits or fewer overflow their space.
PrimitiveStatus BuildHuffmanDecodeTable(const std::uint8_t counts[16], const std::uint8_t values[256],
                                        HuffmanDecodeTable* table);

PrimitiveStatus BitReaderStateSize(std::int32_t* size);

// Discards the buffered bits and the end-of-band run: at the start of a scan and at every
// restart point.
PrimitiveStatus ResetBitReaderState(BitReaderState* state);

// Decodes one baseline block into 64 coefficients in natural order, adding the DC difference
// to *dcPredictor. -5 for a negative size; -62 when the data ends and -63 when a marker or no
// valid code stands where bits are needed; -2 for a zero run that leaves the block. On an
// error the coefficients decoded so far stay in the block.
PrimitiveStatus DecodeBlockBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                    const HuffmanDecodeTable* dcTable, const HuffmanDecodeTable* acTable,
                                    BitReaderState* state);

// The blocks of one baseline MCU in decoding order: for each, the tables and the DC predictor
// of its component.
inline constexpr std::int32_t kMaxBlocksPerMcu = 10;
struct BaselineMcuBlocks {
    std::int32_t count;
    const HuffmanDecodeTable* dcTables[kMaxBlocksPerMcu];
    const HuffmanDecodeTable* acTables[kMaxBlocksPerMcu];
    std::int16_t* predictors[kMaxBlocksPerMcu];
};

// Decodes the blocks of one MCU into consecutive blocks of 64 coefficients as DecodeBlockBaseline
// would one by one, with one bit reader for all of them. The status is that of the first block
// that fails (its coefficients decoded so far stay in it), 0 when every block decoded;
// *blocksDecoded receives the count of blocks completed before it. -5 for a block count
// outside 1 to kMaxBlocksPerMcu.
PrimitiveStatus DecodeMcuBaseline(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                  std::int16_t* blocks, const BaselineMcuBlocks* layout, std::int32_t* pendingMarker,
                                  BitReaderState* state, std::int32_t* blocksDecoded);

// Progressive passes (T.81 G.1.2): -6 for a size that is not positive, -5 for Al outside 0 to
// 13 or a band outside 1 <= Ss <= Se <= 63.
PrimitiveStatus DecodeBlockDcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                   std::int32_t al, const HuffmanDecodeTable* dcTable, BitReaderState* state);
PrimitiveStatus DecodeBlockDcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t al,
                                    BitReaderState* state);
PrimitiveStatus DecodeBlockAcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                   std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state);
PrimitiveStatus DecodeBlockAcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                    std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state);

// One lossless difference (T.81 H.1.2.2); a size category of 16 gives 32768 (0x8000).
PrimitiveStatus DecodeLosslessDifference(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                         std::int16_t* difference, std::int32_t* pendingMarker,
                                         const HuffmanDecodeTable* dcTable, BitReaderState* state);

// The first row of a lossless scan: 2^(P - Pt - 1) + difference 0, then predictor 1.
// -6 for a width that is not positive, -5 for P outside 2 to 16 or a negative Pt.
PrimitiveStatus ReconstructLosslessFirstRow(const std::int16_t* differences, std::int16_t* row, std::int32_t width,
                                            std::int32_t precision, std::int32_t pointTransform);

// A later row with predictor 1 to 7 (T.81 Table H.1); -5 for other predictors. Samples are
// kept modulo 2^16 and read as signed numbers by predictors 5 to 7.
PrimitiveStatus ReconstructLosslessRow(const std::int16_t* differences, const std::int16_t* previousRow,
                                       std::int16_t* row, std::int32_t width, std::int32_t predictor);

// The 64 16-bit dequantisation values in natural order from the 64 bytes of a DQT table in
// zig-zag order.
PrimitiveStatus BuildDequantTable(const std::uint8_t raw[64], std::uint16_t table[64]);

// The same from the 64 16-bit entries of a DQT table of 16-bit precision.
PrimitiveStatus BuildDequantTableU16(const std::uint16_t raw[64], std::uint16_t table[64]);

namespace Baseline {

// The general paths alone, without the fast path that the entry points try first; the
// results of the two are the same, which the tests hold them to.
PrimitiveStatus DecodeBlockBaselineGeneral(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                           std::int16_t* block, std::int16_t* dcPredictor,
                                           std::int32_t* pendingMarker, const HuffmanDecodeTable* dcTable,
                                           const HuffmanDecodeTable* acTable, BitReaderState* state);
PrimitiveStatus DecodeLosslessDifferenceGeneral(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                                std::int16_t* difference, std::int32_t* pendingMarker,
                                                const HuffmanDecodeTable* dcTable, BitReaderState* state);

} // namespace Baseline

} // namespace Quillmark::Imaging

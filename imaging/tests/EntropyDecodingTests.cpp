/*
 * Checks the Huffman table builder, the baseline, progressive and lossless entropy decoders, and
 * the lossless row reconstruction. Most decoding tests build a DhtTable, write codes and magnitude
 * bits with a BitWriter, and decode the bytes with tables built from the same specification. Read
 * position, pending marker, bit state and, for DC, the predictor pass from one call to the next,
 * so blocks must be decoded in the order they were written. The remaining tests compare tables,
 * statuses and reconstructed samples with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/EntropyDecoding.h"
#include "imaging/JpegTables.h"
#include "imaging/tests/JpegBitWriter.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Every symbol below count: all but the last with codes of length bits, the last one longer.
DhtTable EverySymbol(int count, int length)
{
    DhtTable table;
    // counts[n - 1] holds the number of codes of n bits. For 256 symbols at length 8 this gives
    // 255 codes of 8 bits and one of 9, so the count still fits a byte and one 8-bit prefix
    // remains for the longer code. Tests can therefore write 8 as the length of any AC symbol but
    // 0xFF, and 4 for any DC symbol but 15.
    table.counts[static_cast<std::size_t>(length - 1)] = static_cast<std::uint8_t>(count - 1);
    table.counts[static_cast<std::size_t>(length)] = 1;
    for (int i = 0; i < count; ++i) {
        table.values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    return table;
}

// Every DC size category 0 to 15, and every byte as an AC symbol.
DhtTable EveryDcSymbol()
{
    return EverySymbol(16, 4);
}

DhtTable EveryAcSymbol()
{
    return EverySymbol(256, 8);
}

// Ends a block's data and adds enough bytes after it that the fast path is tried first.
void PadForTheFastPath(BitWriter& writer)
{
    writer.Flush();
    for (int i = 0; i < 40; ++i) {
        // Repeated 0x5A holds no eight one bits in a row at any bit offset, so the padding cannot
        // look like a marker.
        writer.Put(0x5A, 8);
    }
}

// Writes one baseline block (coefficients in natural order, DC as a difference).
void WriteBlock(BitWriter& writer, const DhtTable& dc, const DhtTable& ac, int dcDifference,
                const std::int16_t* natural)
{
    // Codes are looked up by symbol and give the code bits first, then their length. at() throws
    // if the table lacks a symbol the block needs.
    const auto dcCodes = dc.Codes();
    const auto acCodes = ac.Codes();
    const int dcSize = SizeCategory(dcDifference);
    writer.Put(dcCodes.at(dcSize).first, dcCodes.at(dcSize).second);
    writer.Put(MagnitudeBits(dcDifference, dcSize), dcSize);
    // run counts the zeros since the last coefficient written, in zig-zag order, although the
    // input is in natural order.
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int value = natural[JpegNaturalOrder[static_cast<std::size_t>(k)]];
        if (value == 0) {
            ++run;
            continue;
        }
        // A symbol has four bits for the run, so longer runs are split. With 20 zeros, one 0xF0
        // stands for 16 and the remaining 4 go into the next symbol. This happens only ahead of a
        // non-zero value; trailing zeros never need it.
        while (run > 15) {
            writer.Put(acCodes.at(0xF0).first, acCodes.at(0xF0).second);
            run -= 16;
        }
        const int s = SizeCategory(value);
        // The run goes in the high four bits and the size in the low four: two zeros before -3,
        // which has size 2, give 0x22.
        const int symbol = (run << 4) | s;
        writer.Put(acCodes.at(symbol).first, acCodes.at(symbol).second);
        writer.Put(MagnitudeBits(value, s), s);
        run = 0;
    }
    // The end-of-block code is written only if zeros remain. A block whose last zig-zag
    // coefficient is non-zero ends without one, and the decoder must stop by position.
    if (run > 0) {
        writer.Put(acCodes.at(0x00).first, acCodes.at(0x00).second);
    }
}

// Keeps what a baseline decode carries between blocks, so that repeated calls to Next walk through
// one stream. It owns copies of the bytes and the built tables, and does not depend on the writer
// afterwards.
struct Decoder {
    Decoder(const std::vector<std::uint8_t>& bytes, const DhtTable& dcTable, const DhtTable& acTable)
        : data(bytes), dc(dcTable.Build()), ac(acTable.Build())
    {
    }

    std::vector<std::uint8_t> data;
    std::int32_t position = 0;
    // Stays 0 until the decoder meets a marker, then holds the marker's code byte, such as 0xD0.
    // Nothing here resets it.
    std::int32_t marker = 0;
    // The DC value of the last decoded block, to which the next difference is added.
    std::int16_t predictor = 0;
    BitReaderState state{};
    // Next does not clear this between calls. The round-trip test compares all 64 values each
    // time, so it also relies on the decoder removing the previous block's coefficients.
    alignas(16) std::int16_t block[64] = {};
    HuffmanDecodeTable dc;
    HuffmanDecodeTable ac;

    PrimitiveStatus Next()
    {
        return DecodeBlockBaseline(data.data(), static_cast<std::int32_t>(data.size()), &position, block, &predictor,
                                   &marker, &dc, &ac, &state);
    }
};

} // namespace

TEST(EntropyDecoding, SizesAndNullPointers)
{
    std::int32_t size = 0;
    EXPECT_EQ(kStatusOk, HuffmanDecodeTableSize(&size));
    EXPECT_EQ(static_cast<std::int32_t>(sizeof(HuffmanDecodeTable)), size);
    EXPECT_EQ(kStatusOk, BitReaderStateSize(&size));
    EXPECT_EQ(static_cast<std::int32_t>(sizeof(BitReaderState)), size);
    EXPECT_EQ(kStatusNullPointer, HuffmanDecodeTableSize(nullptr));
    EXPECT_EQ(kStatusNullPointer, BitReaderStateSize(nullptr));
    EXPECT_EQ(kStatusNullPointer, ResetBitReaderState(nullptr));

    // Every listed field starts non-zero, so the zeros checked below can only come from the reset.
    BitReaderState state{0x1234, 7, 3, {5, 6}};
    EXPECT_EQ(kStatusOk, ResetBitReaderState(&state));
    EXPECT_EQ(0u, state.accumulator);
    EXPECT_EQ(0, state.bitCount);
    EXPECT_EQ(0, state.endOfBandRun);
    EXPECT_EQ(0, state.reserved[0]);

    const std::uint8_t data[4] = {};
    std::int32_t position = 0;
    std::int32_t marker = 0;
    std::int16_t predictor = 0;
    std::int16_t block[64] = {};
    const HuffmanDecodeTable table = EveryDcSymbol().Build();
    EXPECT_EQ(kStatusNullPointer, DecodeBlockBaseline(nullptr, 4, &position, block, &predictor, &marker, &table, &table, &state));
    EXPECT_EQ(kStatusNullPointer, DecodeBlockBaseline(data, 4, &position, block, &predictor, &marker, &table, nullptr, &state));
    // A negative length is a bad argument, while the zero lengths passed to the other decoders
    // below report a bad size.
    EXPECT_EQ(kStatusBadArgument, DecodeBlockBaseline(data, -1, &position, block, &predictor, &marker, &table, &table, &state));
    EXPECT_EQ(kStatusBadSize, DecodeBlockDcFirst(data, 0, &position, block, &predictor, &marker, 0, &table, &state));
    EXPECT_EQ(kStatusBadArgument, DecodeBlockDcFirst(data, 4, &position, block, &predictor, &marker, 14, &table, &state));
    EXPECT_EQ(kStatusBadArgument, DecodeBlockDcRefine(data, 4, &position, block, &marker, -1, &state));
    EXPECT_EQ(kStatusBadSize, DecodeBlockAcFirst(data, 0, &position, block, &marker, 1, 63, 0, &table, &state));
    // Each entry is a band start, a band end and a bit shift, with one rule broken: a start at the
    // DC coefficient, a start past 63, an end before the start, an end past 63, and shifts of 14
    // and -1. Both AC passes must refuse all six.
    for (const auto& band : {std::array<int, 3>{0, 5, 0}, {64, 64, 0}, {6, 5, 0}, {1, 64, 0}, {1, 63, 14}, {1, 63, -1}}) {
        EXPECT_EQ(kStatusBadArgument, DecodeBlockAcFirst(data, 4, &position, block, &marker, band[0], band[1], band[2], &table, &state));
        EXPECT_EQ(kStatusBadArgument, DecodeBlockAcRefine(data, 4, &position, block, &marker, band[0], band[1], band[2], &table, &state));
    }
    BaselineMcuBlocks layout{2, {&table, &table}, {&table, &table}, {&predictor, &predictor}};
    std::int32_t decoded = 0;
    std::int16_t blocks[2 * 64] = {};
    EXPECT_EQ(kStatusNullPointer, DecodeMcuBaseline(data, 4, &position, blocks, nullptr, &marker, &state, &decoded));
    EXPECT_EQ(kStatusNullPointer, DecodeMcuBaseline(data, 4, &position, blocks, &layout, &marker, &state, nullptr));
    // The second block's table is null while the first is valid, so the check has to cover each
    // block that count includes.
    layout.acTables[1] = nullptr;
    EXPECT_EQ(kStatusNullPointer, DecodeMcuBaseline(data, 4, &position, blocks, &layout, &marker, &state, &decoded));
    for (const std::int32_t count : {0, kMaxBlocksPerMcu + 1}) {
        // acTables[1] is still null here, so the bad argument status for the oversized count shows
        // that the count is judged before that pointer.
        layout.count = count;
        EXPECT_EQ(kStatusBadArgument, DecodeMcuBaseline(data, 4, &position, blocks, &layout, &marker, &state, &decoded));
    }
    std::int16_t difference = 0;
    EXPECT_EQ(kStatusBadSize, DecodeLosslessDifference(data, 0, &position, &difference, &marker, &table, &state));
    EXPECT_EQ(kStatusNullPointer, DecodeLosslessDifference(data, 4, &position, nullptr, &marker, &table, &state));
    // A read position outside the data is refused rather than followed.
    position = 5;
    EXPECT_EQ(kStatusBadArgument, DecodeBlockBaseline(data, 4, &position, block, &predictor, &marker, &table, &table, &state));
    position = -1;
    EXPECT_EQ(kStatusBadArgument, DecodeLosslessDifference(data, 4, &position, &difference, &marker, &table, &state));
}

TEST(EntropyDecoding, OverfullTablesAreRefused)
{
    // 255 codes of 16 bits and 2 of 15 bits would fit the code space, but make 257 symbols where a
    // byte can name only 256.
    DhtTable tooMany;
    tooMany.counts[15] = 255;
    tooMany.counts[14] = 2;
    DhtTable threeOfLengthOne;
    // One bit can tell only two codes apart.
    threeOfLengthOne.counts[0] = 3;
    DhtTable lookaheadOverflow;
    lookaheadOverflow.counts[0] = 1;
    // The 1-bit code takes half of the 256 possible 8-bit prefixes and leaves 128, so 129 codes of
    // 8 bits are one too many. The next table uses exactly 128 and is accepted, although its last
    // code is then all ones.
    lookaheadOverflow.counts[7] = 129;
    DhtTable justFits;
    justFits.counts[0] = 1;
    justFits.counts[7] = 128;
    HuffmanDecodeTable table{};
    EXPECT_EQ(kStatusBadHuffmanTable, BuildHuffmanDecodeTable(tooMany.counts.data(), tooMany.values.data(), &table));
    EXPECT_EQ(kStatusBadHuffmanTable, BuildHuffmanDecodeTable(threeOfLengthOne.counts.data(), threeOfLengthOne.values.data(), &table));
    EXPECT_EQ(kStatusBadHuffmanTable, BuildHuffmanDecodeTable(lookaheadOverflow.counts.data(), lookaheadOverflow.values.data(), &table));
    EXPECT_EQ(kStatusOk, BuildHuffmanDecodeTable(justFits.counts.data(), justFits.values.data(), &table));
    EXPECT_EQ(kStatusNullPointer, BuildHuffmanDecodeTable(nullptr, justFits.values.data(), &table));
    EXPECT_EQ(kStatusNullPointer, BuildHuffmanDecodeTable(justFits.counts.data(), justFits.values.data(), nullptr));
}

TEST(EntropyDecoding, DecodeTableLaysOutTheCodes)
{
    // The typical luminance DC table: one code of 2 bits, five of 3, then one each of 4 to 9.
    DhtTable spec;
    const std::uint8_t counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(spec.counts.data(), counts, 16);
    for (int i = 0; i < 12; ++i) {
        // Values run down from 11 to 0, so a value can't be mistaken for its index in the table.
        spec.values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(11 - i);
    }
    const HuffmanDecodeTable table = spec.Build();
    // lookahead is indexed by the next 8 bits and holds the code length above bit 16 with the
    // symbol below it. The 2-bit code 00 fills every index from 0x00 to 0x3F, and the 3-bit code
    // 010 starts at 0x40.
    EXPECT_EQ((2u << 16) | 11, table.lookahead[0x00]);
    EXPECT_EQ((2u << 16) | 11, table.lookahead[0x3F]);
    EXPECT_EQ((3u << 16) | 10, table.lookahead[0x40]);
    EXPECT_EQ((8u << 16) | 1, table.lookahead[0xFE]);
    // The prefix 0xFF belongs to the 9-bit code. Zero marks it as unresolved, and can't be
    // confused with a real entry, whose length is at least 1.
    EXPECT_EQ(0u, table.lookahead[0xFF]);
    // 0xFFFF marks a length that has no codes; the same value stands at index 17, past the longest
    // length of 16.
    EXPECT_EQ(0xFFFF, table.maxCode[1]);
    // The five 3-bit codes run from 2 to 6 and their symbols start at index 1. Code 4 is thus 2
    // past the minimum and selects values[3].
    EXPECT_EQ(2, table.minCode[3]);
    EXPECT_EQ(6, table.maxCode[3]);
    EXPECT_EQ(1, table.firstIndex[3]);
    EXPECT_EQ(0x1FE, table.minCode[9]);
    EXPECT_EQ(11, table.firstIndex[9]);
    EXPECT_EQ(0xFFFF, table.maxCode[10]);
    EXPECT_EQ(0xFFFF, table.maxCode[17]);
    EXPECT_EQ(11, table.values[0]);
}

TEST(EntropyDecoding, ConstantTables)
{
    // Entry 63 - k holds the natural index of zig-zag position k, so the table is read by how many
    // coefficients are left. Position 2 is entry 61 and gives 8.
    EXPECT_EQ(0, BlockDecodeTables.ReversedNaturalOrder[63]);
    EXPECT_EQ(1, BlockDecodeTables.ReversedNaturalOrder[62]);
    EXPECT_EQ(8, BlockDecodeTables.ReversedNaturalOrder[61]);
    EXPECT_EQ(16, BlockDecodeTables.ReversedNaturalOrder[60]);
    EXPECT_EQ(63, BlockDecodeTables.ReversedNaturalOrder[0]);
    EXPECT_EQ(62, BlockDecodeTables.ReversedNaturalOrder[1]);
    EXPECT_EQ(55, BlockDecodeTables.ReversedNaturalOrder[2]);
    // The progressive offsets are the same indices doubled, that is, byte offsets into an array of
    // 16-bit coefficients: natural index 8 becomes 16.
    EXPECT_EQ(2, ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[62]);
    EXPECT_EQ(16, ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[61]);
    EXPECT_EQ(126, ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[0]);
    EXPECT_EQ(63, ProgressiveBlockDecodeTables.orderGuard[7]);
    EXPECT_EQ(126, ProgressiveBlockDecodeTables.offsetGuard[7]);
    // For size s the offset is 1 - 2^s, added when the leading magnitude bit is 0. With size 3,
    // the bits 010 are 2, and 2 - 7 gives -5.
    EXPECT_EQ(0, BlockDecodeTables.ExtendOffsets[0]);
    EXPECT_EQ(-1, BlockDecodeTables.ExtendOffsets[1]);
    EXPECT_EQ(-7, BlockDecodeTables.ExtendOffsets[3]);
    EXPECT_EQ(-32767, BlockDecodeTables.ExtendOffsets[15]);
    EXPECT_EQ(0, std::memcmp(BlockDecodeTables.ExtendOffsets, ProgressiveBlockDecodeTables.ExtendOffsets, 64));
    for (std::uint8_t byte : BlockDecodeTables.MarkerScanMask) {
        EXPECT_EQ(0xFF, byte);
    }
    // Every natural index once, then the eight entries of 63.
    std::vector<int> seen(64, 0);
    for (int k = 0; k < 64; ++k) {
        ++seen[JpegNaturalOrder[static_cast<std::size_t>(k)]];
    }
    EXPECT_EQ(std::vector<int>(64, 1), seen);
    // These extra entries let a run that goes slightly past the block still resolve to coefficient
    // 63. ZeroRunsPastTheEnd reaches them at 64 and 67.
    for (int k = 64; k < 72; ++k) {
        EXPECT_EQ(63, JpegNaturalOrder[static_cast<std::size_t>(k)]);
    }
}

// Raw entry k (zig-zag position k) lands at the natural index of k, 8-bit entries and 16-bit
// ones with their whole value.
TEST(EntropyDecoding, DequantTableIsInNaturalOrder)
{
    // Takes the builder and a function that makes its raw entries. The entry type follows from
    // that function's return type, so one body serves the 8-bit and 16-bit builders.
    const auto check = [](auto build, auto entryOf) {
        using Entry = decltype(entryOf(0));
        Entry raw[64];
        for (int i = 0; i < 64; ++i) {
            raw[i] = entryOf(i);
        }
        std::uint16_t table[64] = {};
        ASSERT_EQ(kStatusOk, build(raw, table));
        EXPECT_EQ(raw[0], table[0]);
        EXPECT_EQ(raw[1], table[1]);
        EXPECT_EQ(raw[2], table[8]);
        EXPECT_EQ(raw[63], table[63]);
        EXPECT_EQ(kStatusNullPointer, build(nullptr, table));
        EXPECT_EQ(kStatusNullPointer, build(raw, nullptr));
    };
    check(&BuildDequantTable, [](int i) { return static_cast<std::uint8_t>(i + 1); });
    // Each 16-bit entry has 0xFF as its low byte and its index as the high byte, so losing the
    // high byte would turn them all into 255.
    check(&BuildDequantTableU16, [](int i) { return static_cast<std::uint16_t>(256 * i + 255); });
}

TEST(EntropyDecoding, BaselineBlocksRoundTrip)
{
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    std::mt19937 random(7);
    std::vector<std::vector<std::int16_t>> blocks;
    BitWriter writer;
    int predictor = 0;
    for (int b = 0; b < 200; ++b) {
        std::vector<std::int16_t> block(64, 0);
        // An AC coefficient is non-zero with a chance of density in 5. Density 0 leaves only the
        // DC value, and low densities give runs longer than 15; DC itself is never zero.
        const int density = b % 5;
        for (int i = 0; i < 64; ++i) {
            if (i == 0 || std::uniform_int_distribution<int>(0, 4)(random) < density) {
                // Every third block uses magnitudes up to 1023, which need up to 10 bits. The DC
                // difference between two such blocks can reach 2046 and need 11.
                const int magnitude = std::uniform_int_distribution<int>(1, b % 3 == 0 ? 1023 : 7)(random);
                block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(random() % 2 != 0 ? magnitude : -magnitude);
            }
        }
        if (b % 7 == 0) {
            // Index 63 is last in both orders, so WriteBlock ends with no run pending.
            block[63] = 5; // no end-of-block symbol after it
        }
        // The stream stores differences, so the writer keeps its own predictor in step with the
        // one in Decoder, both starting from 0.
        WriteBlock(writer, dc, ac, block[0] - predictor, block.data());
        predictor = block[0];
        blocks.push_back(block);
    }
    writer.Flush();

    Decoder decoder(writer.bytes, dc, ac);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(kStatusOk, decoder.Next()) << "block " << b;
        ASSERT_EQ(0, std::memcmp(blocks[b].data(), decoder.block, sizeof(decoder.block))) << "block " << b;
    }
    EXPECT_EQ(0, decoder.marker);
    // Only the fill bits of the last byte may remain. Together with the position at the end of the
    // data, this shows that no whole byte was skipped or left over.
    EXPECT_LT(decoder.state.bitCount, 8);
    EXPECT_EQ(static_cast<std::int32_t>(decoder.data.size()), decoder.position);
}

TEST(EntropyDecoding, DataMayEndRightAfterTheLastBlock)
{
    // Few bytes, so the general path decodes the codes bit by bit from what is held.
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    BitWriter writer;
    std::int16_t natural[64] = {};
    natural[0] = 3;
    natural[1] = -1;
    // This takes 23 bits: 4 and 2 for DC, 8 and 1 for the -1, and 8 for the end of block. Three
    // bytes therefore leave one fill bit, too few for the next DC code.
    WriteBlock(writer, dc, ac, 3, natural);
    writer.Flush();
    Decoder decoder(writer.bytes, dc, ac);
    ASSERT_EQ(kStatusOk, decoder.Next());
    EXPECT_EQ(3, decoder.block[0]);
    EXPECT_EQ(-1, decoder.block[1]);
    EXPECT_EQ(3, decoder.predictor);
    // The next block finds only the fill bits.
    EXPECT_EQ(kStatusDataEnded, decoder.Next());
}

TEST(EntropyDecoding, DataEndingInALoneFfEndsThere)
{
    // A cut stream whose last byte is 0xFF without its stuffed 0x00: the bits before it decode
    // (however far ahead the reader had filled), and only bits past it are missing.
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    BitWriter writer;
    std::int16_t natural[64] = {};
    natural[0] = 2;
    WriteBlock(writer, dc, ac, 2, natural);
    writer.Flush();
    // Appended to the vector directly, so that no 0x00 follows it.
    writer.bytes.push_back(0xFF);
    Decoder decoder(writer.bytes, dc, ac);
    ASSERT_EQ(kStatusOk, decoder.Next());
    EXPECT_EQ(2, decoder.block[0]);
    EXPECT_EQ(kStatusDataEnded, decoder.Next());
    // With no byte after the 0xFF there is no marker code to report, so the shortage counts as
    // ended data.
    EXPECT_EQ(0, decoder.marker);
}

TEST(EntropyDecoding, ARestartMarkerInsideABlockStopsIt)
{
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    const auto acCodes = ac.Codes();
    BitWriter writer;
    // Size 0 means a DC difference of 0 and has no magnitude bits. Together with the AC
    // coefficient below, the block stops after 13 bits, before its end-of-block code.
    writer.Put(dc.Codes().at(0).first, 4);
    writer.Put(acCodes.at(0x01).first, 8);
    writer.Put(1, 1);
    writer.Marker(0xD0);
    PadForTheFastPath(writer);
    Decoder decoder(writer.bytes, dc, ac);
    // Running into a marker gives a different status from running out of bytes. The coefficient
    // decoded before it stays in the block, as the checks below show.
    EXPECT_EQ(kStatusBadCode, decoder.Next());
    EXPECT_EQ(0xD0, decoder.marker);
    EXPECT_EQ(1, decoder.block[1]);
    // Nothing is read while the marker is pending.
    const std::int32_t position = decoder.position;
    EXPECT_EQ(kStatusBadCode, decoder.Next());
    EXPECT_EQ(position, decoder.position);
}

TEST(EntropyDecoding, ZeroRunsPastTheEnd)
{
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    const auto acCodes = ac.Codes();
    {
        // Three runs of 16 take the block to position 49; a run of 15 then reaches 64, which
        // stands for coefficient 63 and ends the block.
        BitWriter writer;
        writer.Put(dc.Codes().at(0).first, 4);
        for (int i = 0; i < 3; ++i) {
            writer.Put(acCodes.at(0xF0).first, 8);
        }
        writer.Put(acCodes.at(0xF1).first, 8);
        writer.Put(1, 1);
        PadForTheFastPath(writer);
        Decoder decoder(writer.bytes, dc, ac);
        ASSERT_EQ(kStatusOk, decoder.Next());
        EXPECT_EQ(1, decoder.block[63]);
    }
    // From position 57 a run of 10 reaches 67, which stands for coefficient 63 and ends the
    // block; from position 62 a run of 15 reaches 77, outside the order table.
    struct Case {
        // Despite its name, this is the number of coefficients of value 1 written first, each with
        // a run of 0. With 56 of them at positions 1 to 56, the next symbol starts at 57.
        int zerosBefore;
        int run;
        PrimitiveStatus status;
    };
    for (const Case& c : {Case{56, 10, kStatusOk}, Case{61, 15, kStatusInternal}}) {
        BitWriter writer;
        writer.Put(dc.Codes().at(0).first, 4);
        for (int k = 1; k <= c.zerosBefore; ++k) {
            writer.Put(acCodes.at(0x01).first, 8);
            writer.Put(1, 1);
        }
        writer.Put(acCodes.at((c.run << 4) | 1).first, 8);
        // A magnitude bit of 0 with size 1 means -1, which sets this coefficient apart from the
        // ones written before it.
        writer.Put(0, 1);
        PadForTheFastPath(writer);
        Decoder decoder(writer.bytes, dc, ac);
        EXPECT_EQ(c.status, decoder.Next()) << c.zerosBefore;
        if (c.status == kStatusOk) {
            EXPECT_EQ(-1, decoder.block[63]);
        }
    }
}

TEST(EntropyDecoding, ProgressivePassesAndTheEndOfBandRun)
{
    const DhtTable dc = EveryDcSymbol();
    const DhtTable ac = EveryAcSymbol();
    const HuffmanDecodeTable dcTable = dc.Build();
    const HuffmanDecodeTable acTable = ac.Build();
    const auto acCodes = ac.Codes();
    BitWriter writer;
    // AC first pass, Ss 1, Se 5, Al 1: coefficient 1 = 3 << 1, then an end-of-band run of
    // 2^2 - 1 + 2 = 5 further blocks.
    writer.Put(acCodes.at(0x02).first, 8);
    // Two magnitude bits of 11 give 3, and the shift by Al stores 6.
    writer.Put(3, 2);
    writer.Put(acCodes.at(0x20).first, 8);
    // Symbol 0x20 has size 0 and run 2, so two more bits follow. They hold 2, and 4 + 2 makes 6
    // blocks: this one and the 5 left in endOfBandRun.
    writer.Put(2, 2);
    // Then a block with coefficient 2 (zig-zag position 2 = natural 8) = -1 << 1.
    writer.Put(acCodes.at(0x11).first, 8);
    writer.Put(0, 1);
    writer.Put(acCodes.at(0x00).first, 8);
    writer.Flush();
    const std::vector<std::uint8_t> data = writer.bytes;

    BitReaderState state{};
    std::int32_t position = 0;
    std::int32_t marker = 0;
    std::int16_t block[64] = {};
    const auto size = static_cast<std::int32_t>(data.size());
    ASSERT_EQ(kStatusOk, DecodeBlockAcFirst(data.data(), size, &position, block, &marker, 1, 5, 1, &acTable, &state));
    EXPECT_EQ(6, block[1]);
    EXPECT_EQ(5, state.endOfBandRun);
    // While the run lasts, a call uses up one block of it without reading, so the position must
    // not move. After five calls the run is used up and the next call reads codes again.
    for (int skipped = 0; skipped < 5; ++skipped) {
        const std::int32_t before = position;
        std::int16_t untouched[64] = {};
        ASSERT_EQ(kStatusOk, DecodeBlockAcFirst(data.data(), size, &position, untouched, &marker, 1, 5, 1, &acTable, &state));
        EXPECT_EQ(before, position);
        EXPECT_EQ(0, untouched[1]);
    }
    std::int16_t last[64] = {};
    ASSERT_EQ(kStatusOk, DecodeBlockAcFirst(data.data(), size, &position, last, &marker, 1, 5, 1, &acTable, &state));
    EXPECT_EQ(-2, last[8]);

    // DC first (Al 2) then a refinement bit of weight 2.
    BitWriter dcWriter;
    dcWriter.Put(dc.Codes().at(3).first, 4);
    // The difference -5 takes the predictor from 10 to 5. The predictor stays unshifted, while the
    // block receives 5 << 2 = 20.
    dcWriter.Put(MagnitudeBits(-5, 3), 3);
    dcWriter.Put(1, 1);
    dcWriter.Flush();
    BitReaderState dcState{};
    std::int32_t dcPosition = 0;
    std::int16_t predictor = 10;
    std::int16_t dcBlock[64] = {};
    const auto dcSize = static_cast<std::int32_t>(dcWriter.bytes.size());
    ASSERT_EQ(kStatusOk, DecodeBlockDcFirst(dcWriter.bytes.data(), dcSize, &dcPosition, dcBlock, &predictor, &marker, 2, &dcTable, &dcState));
    EXPECT_EQ(5, predictor);
    EXPECT_EQ(20, dcBlock[0]);
    // Continues in the same stream and bit state, right after the first pass. The bit read is 1,
    // so 1 << 1 is added to 20.
    ASSERT_EQ(kStatusOk, DecodeBlockDcRefine(dcWriter.bytes.data(), dcSize, &dcPosition, dcBlock, &marker, 1, &dcState));
    EXPECT_EQ(22, dcBlock[0]);
}

TEST(EntropyDecoding, AcRefinementCorrectsAndPlaces)
{
    const DhtTable ac = EveryAcSymbol();
    const HuffmanDecodeTable acTable = ac.Build();
    const auto acCodes = ac.Codes();
    // Band 1 to 5, Al 0, with positions 1 (natural 1) = 4 and 3 (natural 16) = -2 already
    // non-zero. Symbol run 2 size 1 with sign bit 1: correction bits for positions 1 (4 -> 5)
    // and 3 (-2 -> -3) on the way, zeros at positions 2 and 4 counted by the run, +1 placed
    // at position 5 (natural 2), which ends the band.
    BitWriter writer;
    writer.Put(acCodes.at(0x21).first, 8);
    writer.Put(1, 1); // sign of the new coefficient
    writer.Put(1, 1); // correction of position 1
    writer.Put(1, 1); // correction of position 3
    // The coefficient placed at position 5 has already completed the band, so this code lies
    // beyond the block's own data.
    writer.Put(acCodes.at(0x00).first, 8);
    writer.Flush();
    std::int16_t block[64] = {};
    // Values left by earlier passes decide how the bits are read: a non-zero position takes a
    // correction bit and is not counted in the run, while a zero position is counted. A correction
    // moves the value away from zero, so -2 becomes -3.
    block[1] = 4;
    block[16] = -2;
    BitReaderState state{};
    std::int32_t position = 0;
    std::int32_t marker = 0;
    ASSERT_EQ(kStatusOk, DecodeBlockAcRefine(writer.bytes.data(), static_cast<std::int32_t>(writer.bytes.size()),
                                             &position, block, &marker, 1, 5, 0, &acTable, &state));
    EXPECT_EQ(5, block[1]);
    EXPECT_EQ(0, block[8]);
    EXPECT_EQ(-3, block[16]);
    EXPECT_EQ(0, block[9]);
    EXPECT_EQ(1, block[2]);
    EXPECT_EQ(0, state.endOfBandRun);
}

TEST(EntropyDecoding, LosslessDifferences)
{
    const DhtTable dc = EveryDcSymbol();
    DhtTable withSixteen = dc;
    // Adds a second 5-bit code beside the one for symbol 15. Values are stored in code order, so
    // symbol 16 goes at index 16, right after it.
    withSixteen.counts[4] = 2;
    withSixteen.values[16] = 16;
    const HuffmanDecodeTable table = withSixteen.Build();
    const auto codes = withSixteen.Codes();
    BitWriter writer;
    // Size 16 has no magnitude bits: the difference is 32768, which reads as -32768 in 16 bits.
    writer.Put(codes.at(16).first, codes.at(16).second);
    writer.Put(codes.at(0).first, codes.at(0).second);
    writer.Put(codes.at(2).first, codes.at(2).second);
    writer.Put(MagnitudeBits(-3, 2), 2);
    writer.Put(codes.at(15).first, codes.at(15).second);
    // Twenty bits come before these fifteen ones, so the fourth byte of the stream is 0xFF and the
    // reader must also get past a stuffed byte.
    writer.Put(MagnitudeBits(32767, 15), 15);
    writer.Flush();
    BitReaderState state{};
    std::int32_t position = 0;
    std::int32_t marker = 0;
    const auto size = static_cast<std::int32_t>(writer.bytes.size());
    std::int16_t difference = 0;
    ASSERT_EQ(kStatusOk, DecodeLosslessDifference(writer.bytes.data(), size, &position, &difference, &marker, &table, &state));
    EXPECT_EQ(-32768, difference);
    for (const int expected : {0, -3, 32767}) {
        ASSERT_EQ(kStatusOk, DecodeLosslessDifference(writer.bytes.data(), size, &position, &difference, &marker, &table, &state));
        EXPECT_EQ(expected, difference);
    }
}

TEST(EntropyDecoding, LosslessRowReconstruction)
{
    const std::int16_t differences[4] = {1, 2, -3, 4};
    std::int16_t first[4] = {};
    ASSERT_EQ(kStatusOk, ReconstructLosslessFirstRow(differences, first, 4, 8, 1));
    // With precision 8 and a shift of 1, the starting prediction is 2^(8 - 1 - 1) = 64. Each
    // sample then adds its difference to the one on its left: 65, 67, 64, 68.
    EXPECT_EQ((std::vector<std::int16_t>{65, 67, 64, 68}), std::vector<std::int16_t>(first, first + 4));
    EXPECT_EQ(kStatusBadSize, ReconstructLosslessFirstRow(differences, first, 0, 8, 0));
    // Precisions 1 and 17 lie just outside the accepted range. A shift of 8 at precision 8 would
    // leave no whole starting prediction.
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessFirstRow(differences, first, 4, 1, 0));
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessFirstRow(differences, first, 4, 17, 0));
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessFirstRow(differences, first, 4, 8, -1));
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessFirstRow(differences, first, 4, 8, 8));
    EXPECT_EQ(kStatusNullPointer, ReconstructLosslessFirstRow(nullptr, first, 4, 8, 0));

    const std::int16_t previous[4] = {10, 20, 30, -40};
    const std::int16_t zero[4] = {0, 0, 0, 0};
    // Predictions for sample 1 with Ra = 10 (sample 0), Rb = 20, Rc = 10; sample 3 with
    // Rb = -40, Rc = 30 shows the signed reading.
    struct Case {
        int predictor;
        std::int16_t expected[4];
    };
    // The first sample has no left neighbour and takes the one above, 10, for every predictor.
    // Predictor 5 is Ra + ((Rb - Rc) >> 1): 10 + 5 = 15, then 15 + 5 = 20, then 20 - 35 = -15.
    // Predictor 7 averages Ra and Rb, and (15 + 30) >> 1 rounds down to 22.
    const Case cases[] = {
        {1, {10, 10, 10, 10}}, {2, {10, 20, 30, -40}}, {3, {10, 10, 20, 30}},
        {4, {10, 20, 30, -40}}, {5, {10, 15, 20, -15}}, {6, {10, 20, 30, -40}},
        {7, {10, 15, 22, -9}},
    };
    for (const Case& c : cases) {
        std::int16_t row[4] = {};
        // Zero differences make the row equal to its predictions. Ra is the sample just rebuilt,
        // not one from the row above, so an error would carry on to the right.
        ASSERT_EQ(kStatusOk, ReconstructLosslessRow(zero, previous, row, 4, c.predictor));
        EXPECT_EQ(std::vector<std::int16_t>(c.expected, c.expected + 4), std::vector<std::int16_t>(row, row + 4))
            << "predictor " << c.predictor;
    }
    std::int16_t row[4] = {};
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessRow(zero, previous, row, 4, 0));
    EXPECT_EQ(kStatusBadArgument, ReconstructLosslessRow(zero, previous, row, 4, 8));
    EXPECT_EQ(kStatusBadSize, ReconstructLosslessRow(zero, previous, row, 0, 1));
    // Modulo 2^16.
    const std::int16_t big[1] = {32767};
    const std::int16_t one[1] = {1};
    // A row of one sample is predicted from the sample above even with predictor 1, so 32767 + 1
    // wraps to -32768.
    ASSERT_EQ(kStatusOk, ReconstructLosslessRow(one, big, row, 1, 1));
    EXPECT_EQ(-32768, row[0]);
}

} // namespace QuillmarkTest

// The entry points try a fast path before the general one; on any data, valid or not, the
// two must give the same coefficients, statuses and stream state. Random tables, random
// symbol streams with stuffed bytes, markers, garbage and truncation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/EntropyDecoding.h"
#include "imaging/tests/JpegBitWriter.h"
#include "imaging/tests/PathComparison.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

using Codes = std::map<int, std::pair<std::uint32_t, int>>;

// The code maps come from the two tables and give each symbol its code bits and their length, so a
// table and its map have to be replaced together.
struct Stream {
    DhtTable dc;
    DhtTable ac;
    Codes dcCodes;
    Codes acCodes;
    std::vector<std::uint8_t> data;
};

std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int v = first; v <= last; ++v) {
        values.push_back(v);
    }
    return values;
}

// Writes the code of a symbol drawn evenly from the table, then as many random bits as the
// symbol's low four bits say: 5 after 0x35, none after 0xF0. It keeps no block position, so in
// styles 0 to 3 of RandomStream runs can pass the end of a block.
void PutRandomSymbol(std::mt19937& random, BitWriter& writer, const DhtTable& spec, const Codes& codes)
{
    const int total = spec.Total();
    if (total == 0) {
        return;
    }
    const int symbol = spec.values[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, total - 1)(random))];
    const auto& code = codes.at(symbol);
    writer.Put(code.first, code.second);
    const int s = symbol & 15;
    if (s != 0) {
        writer.Put(static_cast<std::uint32_t>(random()), s);
    }
}

// The symbol must be in the table that codes came from, as at throws otherwise.
void PutSymbol(std::mt19937& random, BitWriter& writer, const Codes& codes, int symbol)
{
    const auto& code = codes.at(symbol);
    writer.Put(code.first, code.second);
    const int s = symbol & 15;
    if (s != 0) {
        writer.Put(static_cast<std::uint32_t>(random()), s);
    }
}

// A block as an encoder writes it: no run past the last position, mostly ended by an
// end-of-block symbol when the table has one.
void PutWellFormedBlock(std::mt19937& random, BitWriter& writer, const Stream& stream)
{
    PutRandomSymbol(random, writer, stream.dc, stream.dcCodes);
    const int total = stream.ac.Total();
    bool hasEndOfBlock = false;
    for (int i = 0; i < total; ++i) {
        hasEndOfBlock = hasEndOfBlock || stream.ac.values[static_cast<std::size_t>(i)] == 0;
    }
    // k is the next coefficient position to fill. When the table has an end-of-block symbol, each
    // step has one chance in six of ending the block there.
    for (int k = 1; k <= 63;) {
        if (hasEndOfBlock && random() % 6 == 0) {
            PutSymbol(random, writer, stream.acCodes, 0);
            return;
        }
        std::vector<int> fitting;
        for (int i = 0; i < total; ++i) {
            const int symbol = stream.ac.values[static_cast<std::size_t>(i)];
            const int run = symbol >> 4;
            // A coefficient fits when its run leaves it at position 63 or before: at k = 60, 0x31
            // lands on 63 and is taken, 0x41 would land on 64. A run of sixteen zeros must leave a
            // position after it.
            if (((symbol & 15) != 0 && k + run <= 63) || (symbol == 0xF0 && k + 16 <= 63)) {
                fitting.push_back(symbol);
            }
        }
        // With a small table nothing may fit; the block then stops short without an end-of-block
        // symbol. The modulo below also needs a list that is not empty.
        if (fitting.empty()) {
            return;
        }
        const int symbol = fitting[random() % fitting.size()];
        PutSymbol(random, writer, stream.acCodes, symbol);
        // 0x31 at k = 10 skips 10 to 12, fills 13 and moves k to 14.
        k += (symbol & 15) != 0 ? (symbol >> 4) + 1 : 16;
    }
}

Stream RandomStream(std::mt19937& random)
{
    Stream stream;
    std::vector<int> dcSymbols = Range(0, 15);
    // The cut keeps DC symbols 0 to n - 1, whereas the AC list is shuffled before its cut and can
    // end up as any subset of the 256 symbols.
    dcSymbols.resize(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 16)(random)));
    stream.dc = RandomDhtTable(random, dcSymbols);
    std::vector<int> acSymbols = Range(0, 255);
    std::shuffle(acSymbols.begin(), acSymbols.end(), random);
    acSymbols.resize(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 256)(random)));
    stream.ac = RandomDhtTable(random, acSymbols);
    stream.dcCodes = stream.dc.Codes();
    stream.acCodes = stream.ac.Codes();

    BitWriter writer;
    const int units = std::uniform_int_distribution<int>(1, 2000)(random);
    // Style 4 writes well-formed blocks. The others write loose symbols, and styles 1, 2 and 3
    // each mix in one kind of damage of their own.
    const int style = static_cast<int>(random() % 5);
    for (int u = 0; u < units; ++u) {
        if (style == 4) {
            PutWellFormedBlock(random, writer, stream);
            if (random() % 500 == 0) {
                writer.Marker(static_cast<std::uint8_t>(0xD0 + random() % 8));
            }
            continue;
        }
        // Of 1000 values, 3 give a restart marker and the style's damage takes those up to its
        // limit, such as 3 to 19 in style 2. What remains below 150 gives a DC symbol, the rest an
        // AC one.
        const int event = static_cast<int>(random() % 1000);
        if (event < 3) {
            writer.Marker(static_cast<std::uint8_t>(0xD0 + random() % 8));
        } else if (event < 5 && style == 1) {
            // Fill bytes before a marker, or a stray 0xFF 0xFF 0x00.
            writer.Flush();
            writer.bytes.push_back(0xFF);
            writer.bytes.push_back(0xFF);
            writer.bytes.push_back(random() % 2 != 0 ? 0x00 : 0xD3);
        } else if (event < 20 && style == 2) {
            writer.Put(static_cast<std::uint32_t>(random()), static_cast<int>(random() % 16) + 1);
        } else if (event < 30 && style == 3) {
            writer.Put(0xFF, 8);
        } else if (event < 150) {
            PutRandomSymbol(random, writer, stream.dc, stream.dcCodes);
        } else {
            PutRandomSymbol(random, writer, stream.ac, stream.acCodes);
        }
    }
    writer.Flush();
    stream.data = writer.bytes;
    // One stream in three is cut to a random shorter length, so that input can end inside a code.
    // The length may be zero, which is why the check below puts one byte back.
    if (random() % 3 == 0 && !stream.data.empty()) {
        stream.data.resize(std::uniform_int_distribution<std::size_t>(0, stream.data.size() - 1)(random));
    }
    if (stream.data.empty()) {
        stream.data.push_back(0);
    }
    return stream;
}

} // namespace

TEST(EntropyDifferential, BaselineFastAndGeneralPathsAgree)
{
    // With a fixed seed, a failing iteration number leads back to the same stream under the same
    // standard library.
    std::mt19937 random(20240611);
    int fastDecodes = 0;
    for (int iteration = 0; iteration < 1000; ++iteration) {
        const Stream stream = RandomStream(random);
        const PathComparison comparison =
            ComparePaths(ComparedDecoder::Baseline, stream.data, stream.dc.Build(), stream.ac.Build(), 4000);
        ASSERT_EQ("", comparison.difference) << "iteration " << iteration;
        // Summed because two runs that both took the general path would agree and prove nothing.
        fastDecodes += comparison.fastDecodes;
    }
    // The fast path did take part.
    EXPECT_GT(fastDecodes, 1000);
}

// One reader for all the blocks of an MCU gives what the general path gives block by block,
// for the MCU layouts the decoder uses (one component, 4:4:4, 4:2:2, 4:2:0, four components).
TEST(EntropyDifferential, McuDecoderAndGeneralPathAgree)
{
    // Each number is the component of one block: {0, 0, 0, 0, 1, 2} is four blocks of component 0,
    // then one each of 1 and 2.
    const std::vector<std::vector<int>> layouts = {
        {0}, {0, 1, 2}, {0, 0, 1, 2}, {0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}};
    std::mt19937 random(7117);
    int fastDecodes = 0;
    for (int iteration = 0; iteration < 500; ++iteration) {
        const Stream stream = RandomStream(random);
        const std::vector<int>& layout = layouts[static_cast<std::size_t>(iteration) % layouts.size()];
        const PathComparison comparison =
            CompareMcuPaths(stream.data, stream.dc.Build(), stream.ac.Build(), layout, 2000);
        ASSERT_EQ("", comparison.difference) << "iteration " << iteration << ", " << layout.size() << " blocks";
        fastDecodes += comparison.fastDecodes;
    }
    EXPECT_GT(fastDecodes, 200);
}

TEST(EntropyDifferential, LosslessFastAndGeneralPathsAgree)
{
    std::mt19937 random(99);
    for (int iteration = 0; iteration < 500; ++iteration) {
        const Stream stream = RandomStream(random);
        // This table is passed twice and the AC table is not used, so data written with AC codes
        // reaches the decoder as arbitrary bits.
        const HuffmanDecodeTable dc = stream.dc.Build();
        const PathComparison comparison = ComparePaths(ComparedDecoder::Lossless, stream.data, dc, dc, 20000);
        ASSERT_EQ("", comparison.difference) << "iteration " << iteration;
    }
}

} // namespace QuillmarkTest

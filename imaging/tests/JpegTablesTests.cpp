#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/JpegTables.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// The zig-zag sequence as T.81 draws it: the anti-diagonals r + c = s in turn, odd ones walked
// down-left (row rising), even ones up-right (row falling); entry k is the natural index 8r + c of
// zig-zag position k.
std::vector<int> ZigZag()
{
    std::vector<int> order;
    for (int s = 0; s <= 14; ++s) {
        const int first = s < 8 ? 0 : s - 7;
        const int last = s < 8 ? s : 7;
        for (int i = 0; i <= last - first; ++i) {
            const int r = s % 2 == 1 ? first + i : last - i;
            order.push_back(8 * r + (s - r));
        }
    }
    return order;
}

template <class Table>
const std::uint8_t* BytesOf(const Table& table)
{
    return reinterpret_cast<const std::uint8_t*>(&table);
}

} // namespace

TEST(JpegTables, EveryEntryFollowsTheZigZagWalkAtItsByteOffset)
{
    const std::vector<int> zigZag = ZigZag();
    ASSERT_EQ(64u, zigZag.size());
    const std::uint8_t* block = BytesOf(BlockDecodeTables);
    const std::uint8_t* progressive = BytesOf(ProgressiveBlockDecodeTables);
    ASSERT_EQ(136u, sizeof(BlockDecodeTables));
    ASSERT_EQ(208u, sizeof(ProgressiveBlockDecodeTables));
    EXPECT_EQ(0u, offsetof(BlockDecodeTablesLayout, ReversedNaturalOrder));
    EXPECT_EQ(64u, offsetof(BlockDecodeTablesLayout, ExtendOffsets));
    EXPECT_EQ(128u, offsetof(BlockDecodeTablesLayout, MarkerScanMask));
    EXPECT_EQ(8u, offsetof(ProgressiveBlockDecodeTablesLayout, ReversedNaturalOrderOffsets));
    EXPECT_EQ(80u, offsetof(ProgressiveBlockDecodeTablesLayout, ReversedNaturalOrder));
    EXPECT_EQ(144u, offsetof(ProgressiveBlockDecodeTablesLayout, ExtendOffsets));
    for (int j = 0; j < 64; ++j) {
        const int natural = zigZag[static_cast<std::size_t>(63 - j)];
        EXPECT_EQ(natural, block[j]) << j;
        EXPECT_EQ(natural, progressive[80 + j]) << j;
        EXPECT_EQ(2 * natural, progressive[8 + j]) << j;
    }
    for (int s = 0; s < 16; ++s) {
        std::int32_t fromBlock = 0;
        std::int32_t fromProgressive = 0;
        std::memcpy(&fromBlock, block + 64 + 4 * s, 4);
        std::memcpy(&fromProgressive, progressive + 144 + 4 * s, 4);
        EXPECT_EQ(1 - (1 << s), fromBlock) << s;
        EXPECT_EQ(1 - (1 << s), fromProgressive) << s;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0xFF, block[128 + i]);
        EXPECT_EQ(126, progressive[i]);
        EXPECT_EQ(63, progressive[72 + i]);
    }
}

TEST(JpegTables, Examples)
{
    const auto& order = BlockDecodeTables.ReversedNaturalOrder;
    EXPECT_EQ(0, order[63]);
    EXPECT_EQ(1, order[62]);
    EXPECT_EQ(8, order[61]);
    EXPECT_EQ(16, order[60]);
    EXPECT_EQ(63, order[0]);
    EXPECT_EQ(2, ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[62]);
    EXPECT_EQ(16, ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[61]);
    // Category 1: raw bit 0 is -1, raw bit 1 is 1; category 15: raw bits 0 are -32767.
    EXPECT_EQ(-1, 0 + BlockDecodeTables.ExtendOffsets[1]);
    EXPECT_EQ(-32767, 0 + BlockDecodeTables.ExtendOffsets[15]);
    // In the progressive group the byte before each 64-entry table belongs to coefficient 63.
    const std::uint8_t* progressive = BytesOf(ProgressiveBlockDecodeTables);
    EXPECT_EQ(63, progressive[offsetof(ProgressiveBlockDecodeTablesLayout, ReversedNaturalOrder) - 1]);
    EXPECT_EQ(126, progressive[offsetof(ProgressiveBlockDecodeTablesLayout, ReversedNaturalOrderOffsets) - 1]);
}

} // namespace QuillmarkTest

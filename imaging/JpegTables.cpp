/*
 * Lists the JPEG zigzag order and derives from it, with sign-extension offsets and padding, the
 * two constant tables for block decoding.
 */
#include "imaging/JpegTables.h"

namespace Quillmark::Imaging {

// Maps a zigzag index to 8 x row + column: index 2 gives 8, so row 1, column 0. The eight extra
// 63s keep an index up to 71 inside the array.
const std::array<std::uint8_t, 72> JpegNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
};

namespace {

constexpr BlockDecodeTablesLayout MakeBlockDecodeTables()
{
    BlockDecodeTablesLayout tables{};
    for (int j = 0; j < 64; ++j) {
        tables.ReversedNaturalOrder[j] = JpegNaturalOrder[static_cast<std::size_t>(63 - j)];
    }
    // An s-bit JPEG value with a leading 0 bit stands for itself plus this offset: for s = 3 that
    // is -7, so bits 010 mean 2 - 7 = -5.
    for (int s = 0; s < 16; ++s) {
        tables.ExtendOffsets[s] = 1 - (1 << s);
    }
    for (std::uint8_t& byte : tables.MarkerScanMask) {
        byte = 0xFF;
    }
    return tables;
}

constexpr ProgressiveBlockDecodeTablesLayout MakeProgressiveBlockDecodeTables()
{
    ProgressiveBlockDecodeTablesLayout tables{};
    for (int j = 0; j < 64; ++j) {
        const std::uint8_t natural = JpegNaturalOrder[static_cast<std::size_t>(63 - j)];
        tables.ReversedNaturalOrder[j] = natural;
        // Byte offset of a 16-bit coefficient; the largest, 2 x 63 = 126, still fits the byte.
        tables.ReversedNaturalOrderOffsets[j] = static_cast<std::uint8_t>(2 * natural);
    }
    for (int i = 0; i < 8; ++i) {
        tables.offsetGuard[i] = 126;
        tables.orderGuard[i] = 63;
    }
    for (int s = 0; s < 16; ++s) {
        tables.ExtendOffsets[s] = 1 - (1 << s);
    }
    return tables;
}

} // namespace

const BlockDecodeTablesLayout BlockDecodeTables = MakeBlockDecodeTables();
const ProgressiveBlockDecodeTablesLayout ProgressiveBlockDecodeTables = MakeProgressiveBlockDecodeTables();

} // namespace Quillmark::Imaging

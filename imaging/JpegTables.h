#pragma once

#include <array>
#include <cstdint>

namespace Quillmark::Imaging {

// Zig-zag position to natural (row-major 8 x 8) index, followed by eight entries of 63 so
// that a zero run past the last position still lands inside the block.
extern const std::array<std::uint8_t, 72> JpegNaturalOrder;

// The baseline block decoder's constants, one contiguous block.
struct BlockDecodeTablesLayout {
    // Entry j: the natural index of zig-zag position 63 - j.
    std::uint8_t ReversedNaturalOrder[64];
    // Entry s: 1 - 2^s, added to s raw bits whose leading bit is 0 (T.81 EXTEND).
    std::int32_t ExtendOffsets[16];
    // Compared with eight bytes of entropy-coded data to find 0xFF bytes at once.
    std::uint8_t MarkerScanMask[8];
};
static_assert(sizeof(BlockDecodeTablesLayout) == 136);
extern const BlockDecodeTablesLayout BlockDecodeTables;

// The progressive AC decoders' constants. Each 64-entry table is preceded by eight copies of
// its entry for coefficient 63, so that a down-counter that a zero run carries to -1 .. -8
// selects coefficient 63.
struct ProgressiveBlockDecodeTablesLayout {
    std::uint8_t offsetGuard[8];
    // Entry j: 2 x the natural index of zig-zag position 63 - j, a byte offset into a block
    // of 16-bit coefficients.
    std::uint8_t ReversedNaturalOrderOffsets[64];
    std::uint8_t orderGuard[8];
    std::uint8_t ReversedNaturalOrder[64];
    std::int32_t ExtendOffsets[16];
};
static_assert(sizeof(ProgressiveBlockDecodeTablesLayout) == 208);
extern const ProgressiveBlockDecodeTablesLayout ProgressiveBlockDecodeTables;

} // namespace Quillmark::Imaging

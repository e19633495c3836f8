#pragma once

#include <cstdint>

#include "jpeg/JpegDecoderState.h"

namespace Quillmark::Jpeg {

// Output formats of JpegDecode.
inline constexpr int kJpegFormatPlanar420 = 2;     // buffer of width x height x 3 / 2 bytes
inline constexpr int kJpegFormatPlanar420Wide = 4; // the same layout in width x height x 2 bytes
inline constexpr int kJpegFormatBgr = 1;           // and every other value: width x height x 3 bytes

// Decodes one JPEG image held in memory. With the 24-bit format the output is B, G, R pixels,
// rows top-down and packed width x 3 bytes apart; the planar formats hold Y (width x height),
// then U and V (width / 2 x height / 2 each, from width x height and width x height x 5 / 4 on).
// Returns 0 when the image was decoded into out, 1 on any failure. Width and height receive
// the frame header's size once the headers are read (0 and 0 when they cannot be), also when
// decoding fails later; nothing is written to out unless outSize is exactly the size of the
// image in the asked format. Every buffer the state acquired is released before the call
// returns. The state must be zero-filled before its first use.
//
// Threads: any, one call at a time per state. The first call with a fresh state sets the
// process-wide code line of the image primitives (always to the same value on one machine).
int JpegDecode(int jpegSize, const std::uint8_t* jpeg, std::uint8_t* out, int outSize, int* width, int* height,
               int outFormat, JpegDecoderState* state);

// One Huffman table handed to SetJpegHuffmanTables: the low nibble of classAndId is the
// identifier, any higher bit marks an AC table.
struct JpegHuffmanTableSpec {
    std::int32_t classAndId;
    std::uint8_t counts[16];
    std::uint8_t values[256];
};

// A zero-filled state with the typical tables of T.81 Annex K fixed in it (DC and AC
// luminance as table 0, chrominance as table 1): frames decoded with it keep those tables
// whatever DHT segments they carry. 1 on success (also when the tables could not be
// installed: they then stay unfixed), 0 for a null out pointer or a failed allocation.
int CreateJpegDecoder(JpegDecoderState** state);

// A zero-filled state without fixed tables, ready for JpegDecode, for callers that cannot keep
// one of their own. 1 on success, 0 for a null out pointer or a failed allocation (the out
// pointer then holds null). FreeJpegDecoder releases it.
int AllocJpegDecoderState(JpegDecoderState** state);

// Releases a state of CreateJpegDecoder or AllocJpegDecoderState with its fixed tables; null
// does nothing.
void FreeJpegDecoder(JpegDecoderState* state);

// Fixes Huffman tables in a state once: null tables with count 0 install the standard ones;
// otherwise 4 to 8 tables, at most four of each class, identifiers 0 to 3. 0 on success and
// when tables are fixed already (nothing changes), 1 on any failure (tables released).
int SetJpegHuffmanTables(const JpegHuffmanTableSpec* tables, int count, std::int32_t vendorCode,
                         JpegDecoderState* state);

} // namespace Quillmark::Jpeg

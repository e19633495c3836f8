#pragma once

#include <cstdint>

namespace Quillmark {

// Pixel conversions of played and captured frames. Only ConvertRgb24ToRgb32 is on the
// player's path (motion-JPEG frames decoded to 24 bits, widened for the canvas); the others
// convert YUY2 camera frames and 16-bit rows for paths the program does not take.
//
// Threads: pure functions on the caller's buffers, any thread.

// Copies count pixels of three bytes, in the same order, into four-byte pixels whose fourth
// byte is 255. False, with nothing written, when either pointer is null.
bool ConvertRgb24ToRgb32(const std::uint8_t* source, std::uint8_t* destination, int count);

// A colour component clamped to 0..255.
std::uint8_t ClampComponent(int value);

// YUY2 (Y0 U Y1 V per two pixels, rows width x 2 bytes apart, top-down) to 24-bit B, G, R rows
// packed width x 3 bytes apart, the first source row written as the last output row (the
// bottom-up layout of a DIB). The integer rule: C = 298 Y - 4768, D = V - 128, E = U - 128,
// B = (C + 516 E + 128) >> 8, G = (C - 100 E - 208 D + 128) >> 8, R = (C + 409 D + 128) >> 8,
// each clamped. An odd width leaves its last column unwritten. False on null pointers or a
// size below 1.
bool ConvertYuy2ToBgr24BottomUp(const std::uint8_t* yuy2, std::uint8_t* bgr, int width, int height);

// Each of the width x 2 bytes of every row inverted (255 - value), rows sourceStride and
// destinationStride bytes apart. False on null pointers.
bool InvertRows16(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride,
                  int width, int height);

// Each 16-bit element becomes its low byte with bit 15 set. False on null pointers.
bool WidenLowBytesTo16(const std::uint16_t* source, std::uint16_t* destination, int count);

// The fixed-point tables (16 fraction bits) of the table-driven YUV to RGB conversion, and a
// clamp table reaching 384 entries below 0 and above 255.
struct YuvTables {
    std::int32_t vToRed[256];     // (i - 128) x 104597
    std::int32_t uToBlue[256];    // (i - 128) x 132201
    std::int32_t uToGreen[256];   // (i - 128) x 25675
    std::int32_t vToGreen[256];   // (i - 128) x 53279
    std::int32_t luma[256];       // i x 76309 - 1220944
    std::uint8_t clamp[384 + 256 + 384];
};

void BuildYuvTables(YuvTables& tables);

// One pixel through the tables: B, G, R into bgr[0..2].
void YuvToRgbByTables(const YuvTables& tables, std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* bgr);

// pixelCount / 2 YUY2 pairs to pixels B, G, R, 255 through the tables. False on null pointers.
bool ConvertYuy2ToBgra32ByTables(const YuvTables* tables, const std::uint8_t* yuy2, std::uint8_t* bgra,
                                 int pixelCount);

} // namespace Quillmark

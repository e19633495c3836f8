/*
 * Converts pixel rows between layouts; buffer lengths are not passed, so callers must provide the
 * room. Two routes lead from YUY2 to RGB: one computes each pixel in integers with 8 fraction
 * bits, the other adds table entries with 16 fraction bits. BuildYuvTables must have filled the
 * tables before YuvToRgbByTables or ConvertYuy2ToBgra32ByTables reads them, and ClampComponent
 * bounds the results of both routes, directly or through the clamp table.
 */
#include "capture/FramePixelRoutines.h"

#include <cstddef>
#include <initializer_list>

namespace Quillmark {

namespace {

// Where value 0 sits in the clamp table.
constexpr int kClampOffset = 384;

} // namespace

// Each step reads three bytes and writes four, so converting in place would overwrite pixels not
// yet read. A count of 0 or below writes nothing and answers true.
bool ConvertRgb24ToRgb32(const std::uint8_t* source, std::uint8_t* destination, int count)
{
    if (source == nullptr || destination == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        destination[0] = source[0];
        destination[1] = source[1];
        destination[2] = source[2];
        destination[3] = 255;
        source += 3;
        destination += 4;
    }
    return true;
}

std::uint8_t ClampComponent(int value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

bool ConvertYuy2ToBgr24BottomUp(const std::uint8_t* yuy2, std::uint8_t* bgr, int width, int height)
{
    if (yuy2 == nullptr || bgr == nullptr || width < 1 || height < 1) {
        return false;
    }
    const std::size_t sourceStride = static_cast<std::size_t>(width) * 2;
    const std::size_t destinationStride = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = yuy2 + sourceStride * row;
        // With a height of 480, source row 0 lands in output row 479.
        std::uint8_t* out = bgr + destinationStride * (height - 1 - row);
        // A width of 5 converts x = 0 and x = 2; the fifth column has no partner, though both
        // strides still count it.
        for (int x = 0; x + 1 < width; x += 2) {
            const int d = in[3] - 128;
            const int e = in[1] - 128;
            for (const int y : {in[0], in[2]}) {
                // With U and V at 128, Y 16 gives c = 0 and black, and Y 235 gives c = 65262,
                // which (65262 + 128) >> 8 turns into 255.
                const int c = 298 * y - 4768;
                out[0] = ClampComponent((c + 516 * e + 128) >> 8);
                out[1] = ClampComponent((c - 100 * e - 208 * d + 128) >> 8);
                out[2] = ClampComponent((c + 409 * d + 128) >> 8);
                out += 3;
            }
            in += 4;
        }
    }
    return true;
}

bool InvertRows16(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride,
                  int width, int height)
{
    if (source == nullptr || destination == nullptr) {
        return false;
    }
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * 2;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(sourceStride) * row;
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(destinationStride) * row;
        for (std::ptrdiff_t i = 0; i < rowBytes; ++i) {
            // Inverting both bytes inverts the 16-bit value as well: 0x1234 becomes 0xEDCB.
            out[i] = static_cast<std::uint8_t>(255 - in[i]);
        }
    }
    return true;
}

bool WidenLowBytesTo16(const std::uint16_t* source, std::uint16_t* destination, int count)
{
    if (source == nullptr || destination == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // The old high byte is lost: 0x1234 becomes 0x8034.
        destination[i] = static_cast<std::uint16_t>((source[i] & 0xFF) | 0x8000);
    }
    return true;
}

void BuildYuvTables(YuvTables& tables)
{
    for (int i = 0; i < 256; ++i) {
        tables.vToRed[i] = (i - 128) * 104597;
        tables.uToBlue[i] = (i - 128) * 132201;
        tables.uToGreen[i] = (i - 128) * 25675;
        tables.vToGreen[i] = (i - 128) * 53279;
        // 1220944 is 16 x 76309, so a luma of 16 maps to 0.
        tables.luma[i] = i * 76309 - 1220944;
    }
    for (int i = 0; i < kClampOffset + 256 + 384; ++i) {
        tables.clamp[i] = ClampComponent(i - kClampOffset);
    }
}

void YuvToRgbByTables(const YuvTables& tables, std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t* bgr)
{
    const std::int32_t luma = tables.luma[y];
    // The shifted sums run from -277 to 534, so the index stays between 107 and 918, inside the
    // 1024 entries, without a check. The shift drops the fraction: Y 235 with U and V at 128 gives
    // 254.
    bgr[0] = tables.clamp[kClampOffset + ((luma + tables.uToBlue[u]) >> 16)];
    bgr[1] = tables.clamp[kClampOffset + ((luma - tables.uToGreen[u] - tables.vToGreen[v]) >> 16)];
    bgr[2] = tables.clamp[kClampOffset + ((luma + tables.vToRed[v]) >> 16)];
}

bool ConvertYuy2ToBgra32ByTables(const YuvTables* tables, const std::uint8_t* yuy2, std::uint8_t* bgra,
                                 int pixelCount)
{
    if (tables == nullptr || yuy2 == nullptr || bgra == nullptr) {
        return false;
    }
    // An odd count leaves its last pixel unwritten: 5 pixels make 2 pairs.
    for (int pair = 0; pair < pixelCount / 2; ++pair) {
        YuvToRgbByTables(*tables, yuy2[0], yuy2[1], yuy2[3], bgra);
        bgra[3] = 255;
        YuvToRgbByTables(*tables, yuy2[2], yuy2[1], yuy2[3], bgra + 4);
        bgra[7] = 255;
        yuy2 += 4;
        bgra += 8;
    }
    return true;
}

} // namespace Quillmark

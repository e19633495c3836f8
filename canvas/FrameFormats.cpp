#include "canvas/FrameFormats.h"

#include <algorithm>

#include <mfapi.h>

namespace Quillmark {

const std::array<FrameFormat, 4> FrameFormatTable{{
    {MFVideoFormat_RGB32, nullptr},
    {MFVideoFormat_RGB24, ConvertRgb24Frame},
    {MFVideoFormat_YUY2, ConvertYuy2ToRgb32},
    {MFVideoFormat_NV12, ConvertNv12ToRgb32},
}};

namespace {

// Canvases read every fourth byte as premultiplied alpha.
constexpr BYTE kOpaque = 0xFF;

BYTE ClampToByte(int value)
{
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

BYTE* RowAt(BYTE* first, LONG stride, UINT32 row)
{
    return first + static_cast<ptrdiff_t>(stride) * row;
}

const BYTE* RowAt(const BYTE* first, LONG stride, UINT32 row)
{
    return first + static_cast<ptrdiff_t>(stride) * row;
}

} // namespace

void ConvertYuvToRgb(BYTE y, BYTE u, BYTE v, BYTE* pixel)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    // The shifts of negative sums round toward minus infinity, as the formula asks.
    pixel[0] = ClampToByte((298 * c + 516 * d + 128) >> 8);
    pixel[1] = ClampToByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    pixel[2] = ClampToByte((298 * c + 409 * e + 128) >> 8);
    pixel[3] = kOpaque;
}

void ConvertRgb24Frame(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride, UINT32 width,
                       UINT32 height)
{
    for (UINT32 row = 0; row < height; ++row) {
        const BYTE* from = RowAt(source, sourceStride, row);
        BYTE* to = RowAt(destination, destinationStride, row);
        for (UINT32 x = 0; x < width; ++x) {
            to[x * 4] = from[x * 3];
            to[x * 4 + 1] = from[x * 3 + 1];
            to[x * 4 + 2] = from[x * 3 + 2];
            to[x * 4 + 3] = kOpaque;
        }
    }
}

void ConvertYuy2ToRgb32(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                        UINT32 width, UINT32 height)
{
    for (UINT32 row = 0; row < height; ++row) {
        const BYTE* from = RowAt(source, sourceStride, row);
        BYTE* to = RowAt(destination, destinationStride, row);
        for (UINT32 x = 0; x < width; x += 2) {
            const BYTE* pair = from + x * 2;
            ConvertYuvToRgb(pair[0], pair[1], pair[3], to + x * 4);
            if (x + 1 < width) {
                ConvertYuvToRgb(pair[2], pair[1], pair[3], to + (x + 1) * 4);
            }
        }
    }
}

void ConvertNv12ToRgb32(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                        UINT32 width, UINT32 height)
{
    const BYTE* chroma = RowAt(source, sourceStride, height);
    for (UINT32 row = 0; row < height; ++row) {
        const BYTE* luma = RowAt(source, sourceStride, row);
        const BYTE* pairs = RowAt(chroma, sourceStride, row / 2);
        BYTE* to = RowAt(destination, destinationStride, row);
        for (UINT32 x = 0; x < width; ++x) {
            const BYTE* pair = pairs + (x / 2) * 2;
            ConvertYuvToRgb(luma[x], pair[0], pair[1], to + x * 4);
        }
    }
}

} // namespace Quillmark

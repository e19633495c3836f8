/*
 * Turns video frames of several pixel layouts into 32-bit pixels, with a table that pairs each
 * media subtype with its converter. The converters walk a frame row by row from a first-row
 * pointer and a signed stride, and the two YUV ones hand every pixel to one shared colour formula.
 * Around them stand helpers that measure a frame in bytes, stretch its size for pixels that are
 * not square and write a 32-bit frame to a bitmap file.
 */
#include "canvas/FrameFormats.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <mfapi.h>

#include "common/UniqueHandle.h"

namespace Quillmark {

// RGB32 has no converter, so a null must be tested for before the entry is called.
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
    // Widening the stride first keeps its sign in a 64-bit build; LONG times UINT32 is unsigned,
    // and a negative stride would land far past the frame.
    return first + static_cast<ptrdiff_t>(stride) * row;
}

const BYTE* RowAt(const BYTE* first, LONG stride, UINT32 row)
{
    return first + static_cast<ptrdiff_t>(stride) * row;
}

} // namespace

// Integer arithmetic scaled by 256, where adding 128 rounds to nearest. White at y = 235, u = v =
// 128 gives 298 * 219 + 128 = 65390, and shifted by 8 that is 255; y = 255 gives 278, which is why
// the sums are clamped. Bytes are stored blue, green, red, alpha.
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
            // Four bytes hold two pixels as luma, u, luma, v, so both share one colour sample.
            const BYTE* pair = from + x * 2;
            ConvertYuvToRgb(pair[0], pair[1], pair[3], to + x * 4);
            // An odd width ends in half a pair; without this test a width of 5 would write a sixth
            // pixel past the row.
            if (x + 1 < width) {
                ConvertYuvToRgb(pair[2], pair[1], pair[3], to + (x + 1) * 4);
            }
        }
    }
}

void ConvertNv12ToRgb32(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                        UINT32 width, UINT32 height)
{
    // The colour plane starts right after the luma rows and uses the same stride.
    const BYTE* chroma = RowAt(source, sourceStride, height);
    for (UINT32 row = 0; row < height; ++row) {
        const BYTE* luma = RowAt(source, sourceStride, row);
        const BYTE* pairs = RowAt(chroma, sourceStride, row / 2);
        BYTE* to = RowAt(destination, destinationStride, row);
        for (UINT32 x = 0; x < width; ++x) {
            // Each u, v pair serves a block of two by two pixels: columns 6 and 7 both read bytes
            // 6 and 7, as rows 4 and 5 both read colour row 2.
            const BYTE* pair = pairs + (x / 2) * 2;
            ConvertYuvToRgb(luma[x], pair[0], pair[1], to + x * 4);
        }
    }
}

void CopyRgb32Frame(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride, UINT32 width,
                    UINT32 height)
{
    MFCopyImage(destination, destinationStride, source, sourceStride, width * 4, height);
}

// Counts up to the last pixel of the last row, leaving out the padding after it: RGB24 at 638 by
// 480 with stride 1916 gives 1916 * 479 + 1914 = 919678. Zero means an unlisted subtype, an empty
// frame or a stride shorter than a row.
size_t FrameByteCount(const GUID& subtype, LONG stride, UINT32 width, UINT32 height)
{
    size_t rowBytes = 0;
    size_t rows = height;
    if (subtype == MFVideoFormat_RGB32) {
        rowBytes = static_cast<size_t>(width) * 4;
    } else if (subtype == MFVideoFormat_RGB24) {
        rowBytes = static_cast<size_t>(width) * 3;
    } else if (subtype == MFVideoFormat_YUY2) {
        // An odd width still takes a whole last pair, so 5 pixels need 12 bytes.
        rowBytes = (static_cast<size_t>(width) + 1) / 2 * 4;
    } else if (subtype == MFVideoFormat_NV12) {
        // The chroma plane follows the luma rows: half as many rows, each as long.
        rowBytes = width;
        rows += (static_cast<size_t>(height) + 1) / 2;
    }
    const size_t step = static_cast<size_t>(std::labs(stride));
    if (rowBytes == 0 || rows == 0 || step < rowBytes) {
        return 0;
    }
    return step * (rows - 1) + rowBytes;
}

RECT CorrectAspectRatio(const RECT& source, const MFRatio& pixelAspect)
{
    LONG width = source.right - source.left;
    LONG height = source.bottom - source.top;
    const auto n = static_cast<LONG>(pixelAspect.Numerator);
    const auto d = static_cast<LONG>(pixelAspect.Denominator);
    // Only one side is stretched and neither shrinks: 1440 by 1080 at 4:3 becomes 1920 by 1080,
    // and 720 by 480 at 8:9 becomes 720 by 540. A zero term leaves the size as it is.
    if (n > 0 && d > 0 && n != d) {
        if (d < n) {
            width = MulDiv(width, n, d);
        } else {
            height = MulDiv(height, d, n);
        }
    }
    return RECT{0, 0, width, height};
}

HRESULT DumpFrameBitmap(const std::wstring& path, const BYTE* frame, LONG stride, UINT32 width, UINT32 height)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t imageBytes = rowBytes * height;
    // The file header keeps the total size in a DWORD, so pixels and both headers must fit in one
    // together.
    if (frame == nullptr || width == 0 || height == 0 || static_cast<size_t>(std::labs(stride)) < rowBytes ||
        imageBytes > MAXDWORD - sizeof(BITMAPFILEHEADER) - sizeof(BITMAPINFOHEADER) ||
        width > static_cast<UINT32>(MAXLONG) || height > static_cast<UINT32>(MAXLONG)) {
        return E_INVALIDARG;
    }
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = static_cast<LONG>(width);
    // A positive height is what makes the rows bottom-up.
    info.biHeight = static_cast<LONG>(height);
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(imageBytes);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof(header) + sizeof(info);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(imageBytes);

    std::vector<BYTE> pixels(imageBytes);
    for (UINT32 row = 0; row < height; ++row) {
        // Rows are taken from the last upward: of 480, file row 0 is frame row 479.
        const BYTE* from = frame + static_cast<ptrdiff_t>(stride) * (height - 1 - row);
        std::copy(from, from + rowBytes, pixels.data() + rowBytes * row);
    }

    const KernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    const auto write = [&](const void* data, size_t bytes) {
        DWORD written = 0;
        // A short write counts as a failure too.
        return WriteFile(file.Get(), data, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes;
    };
    if (!write(&header, sizeof(header)) || !write(&info, sizeof(info)) || !write(pixels.data(), pixels.size())) {
        return E_FAIL;
    }
    return S_OK;
}

} // namespace Quillmark

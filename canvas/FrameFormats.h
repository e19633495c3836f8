#pragma once

#include <array>
#include <string>

#include <windows.h>

#include <mfobjects.h>

// The Media Foundation video subtypes a canvas can take, and the converters that turn their
// pixels into 32-bit B, G, R, A pixels with opaque alpha.
//
// Threads: the table is filled before the program's entry point and only read afterwards; the
// converters are pure and callable from any thread.
namespace Quillmark {

// Writes height rows of width 4-byte pixels at the destination; each row of either side
// advances by its own stride in bytes.
using FrameConverter = void (*)(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                                UINT32 width, UINT32 height);

struct FrameFormat {
    GUID subtype;
    FrameConverter converter; // null: the pixels are 32-bit already
};

// RGB32 (no converter), RGB24, YUY2 and NV12, in that order.
extern const std::array<FrameFormat, 4> FrameFormatTable;

// 3-byte B, G, R pixels.
void ConvertRgb24Frame(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride, UINT32 width,
                       UINT32 height);

// Y0, U, Y1, V for each pair of pixels; an odd last pixel takes the first half of its pair.
void ConvertYuy2ToRgb32(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                        UINT32 width, UINT32 height);

// A plane of height rows of Y followed, at source + sourceStride x height, by a plane of
// interleaved U, V pairs at half the resolution both ways, rows of the same stride.
void ConvertNv12ToRgb32(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
                        UINT32 width, UINT32 height);

// One pixel of studio-range BT.601 Y, U, V as B, G, R and alpha 255, in memory order.
void ConvertYuvToRgb(BYTE y, BYTE u, BYTE v, BYTE* pixel);

// 4-byte pixels copied as they are, width x 4 bytes a row; either stride may be negative.
void CopyRgb32Frame(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride, UINT32 width,
                    UINT32 height);

// The bytes a frame of the subtype takes from its first row to the end of its last, rows
// |stride| apart; 0 for a subtype outside the table or a stride shorter than a row.
size_t FrameByteCount(const GUID& subtype, LONG stride, UINT32 width, UINT32 height);

// The size a picture of non-square pixels shows at with square ones: the wider pixels widen
// it, the taller ones heighten it. The result starts at (0, 0).
RECT CorrectAspectRatio(const RECT& source, const MFRatio& pixelAspect);

// Writes height rows of width 4-byte pixels, stride bytes apart, as a 32-bit bottom-up BMP
// file, for looking at a frame while debugging.
HRESULT DumpFrameBitmap(const std::wstring& path, const BYTE* frame, LONG stride, UINT32 width, UINT32 height);

} // namespace Quillmark

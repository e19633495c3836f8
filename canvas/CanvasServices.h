#pragma once

#include <cstdint>

#include <windows.h>

#include <d2d1.h>
#include <wincodec.h>

namespace Quillmark {

// A size and a region of an image in pixels, as the image-resize primitive takes them.
struct ResizeImageSize {
    int32_t width;
    int32_t height;
};

struct ResizeImageRegion {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// What a canvas takes from outside itself: the local time that names its snapshots, the
// milliseconds that time the snapshot's thumbnail, the making of a frame's Direct2D bitmap, the
// two calls of the image-resize primitive that scale a frame when Direct2D cannot hold it at its
// own size, and the decoding of picture files. The system services are the platform's and the
// image library's; tests give a canvas their own.
//
// Threads: the functions are called under the canvas lock, on whichever thread draws.
struct CanvasServices {
    void (*localTime)(SYSTEMTIME* time);
    // Milliseconds since the system started.
    ULONGLONG (*tickCount)();

    HRESULT (*createFrameBitmap)(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                 const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap);

    // The bytes of work buffer that a resize into width x height needs: 0 on success, a
    // negative status on error.
    int32_t (*resizeBufferSize)(int32_t width, int32_t height, int32_t channels, int32_t interpolation,
                                int32_t* size);

    // Scales the source region of 4-byte pixels into the destination region by the factors,
    // writing bytes 0 to 2 of every destination pixel and leaving byte 3 as it was: 0 on
    // success, a negative status (nothing written) on error.
    int32_t (*resize)(const uint8_t* source, ResizeImageSize sourceSize, int32_t sourceStep,
                      ResizeImageRegion sourceRegion, uint8_t* destination, int32_t destinationStep,
                      ResizeImageRegion destinationRegion, double xFactor, double yFactor, double xShift,
                      double yShift, int32_t interpolation, uint8_t* workBuffer);

    // A picture file's first frame as premultiplied 32-bit pixels in memory.
    HRESULT (*decodePicture)(IWICImagingFactory* factory, const wchar_t* path, IWICBitmap** picture);
};

// The platform's clock and Direct2D, and the image library's resize. A call left null is not
// available: a frame that needs it is skipped.
const CanvasServices& SystemCanvasServices();

} // namespace Quillmark

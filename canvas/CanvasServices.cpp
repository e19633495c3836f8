/*
 * Gathers what a canvas takes from outside itself into one table of function pointers, built on
 * first use and shared by every caller. Functions whose signatures already fit go in directly; the
 * bitmap and resize calls go through small adapters.
 */
#include "canvas/CanvasServices.h"

#include "canvas/ImageFiles.h"
#include "imaging/Resize.h"

namespace Quillmark {

namespace {

// CreateBitmap is a COM method with overloads, so a free function gives the table a plain pointer
// to it.
HRESULT CreateBitmapOnTarget(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                             const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
{
    return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
}

int32_t ResizeFrame(const uint8_t* source, ResizeImageSize sourceSize, int32_t sourceStep, ResizeImageRegion sourceRegion,
                    uint8_t* destination, int32_t destinationStep, ResizeImageRegion destinationRegion, double xFactor,
                    double yFactor, double xShift, double yShift, int32_t interpolation, uint8_t* workBuffer)
{
    return Imaging::ResizeU8Ch3Of4(
        source, {sourceSize.width, sourceSize.height}, sourceStep,
        {sourceRegion.x, sourceRegion.y, sourceRegion.width, sourceRegion.height}, destination, destinationStep,
        {destinationRegion.x, destinationRegion.y, destinationRegion.width, destinationRegion.height}, xFactor,
        yFactor, xShift, yShift, interpolation, workBuffer);
}

} // namespace

const CanvasServices& SystemCanvasServices()
{
    // Filled by position: the order here must follow the order of the fields in CanvasServices.
    static const CanvasServices services{GetLocalTime, GetTickCount64, CreateBitmapOnTarget,
                                         Imaging::GetResizeBufferSize, ResizeFrame, ImageFiles::DecodePicture};
    return services;
}

} // namespace Quillmark

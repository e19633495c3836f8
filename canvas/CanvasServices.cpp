#include "canvas/CanvasServices.h"

namespace Quillmark {

namespace {

HRESULT CreateBitmapOnTarget(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                             const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
{
    return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
}

} // namespace

const CanvasServices& SystemCanvasServices()
{
    static const CanvasServices services{GetLocalTime, CreateBitmapOnTarget, nullptr, nullptr};
    return services;
}

} // namespace Quillmark

/*
 * Makes in-memory bitmaps that Direct2D draws on in software, and supplies the pixel format and
 * extent needed to draw with them.
 */
#include "canvas/CanvasSurfaces.h"

#include <d2derr.h>

#include "framework/ComPtr.h"

namespace Quillmark::CanvasSurfaces {

D2D1_BITMAP_PROPERTIES PremultipliedBitmap(float dpiX, float dpiY)
{
    return D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
                                  dpiY);
}

HRESULT CreateSurface(IWICImagingFactory* wic, ID2D1Factory* d2d, UINT width, UINT height, IWICBitmap** bitmap,
                      ID2D1RenderTarget** target)
{
    if (wic == nullptr || d2d == nullptr) {
        return D2DERR_NOT_INITIALIZED;
    }
    ComPtr<IWICBitmap> created;
    HRESULT hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &created);
    if (SUCCEEDED(hr)) {
        // Unknown format and alpha mode make the target take both from the bitmap.
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN),
            kSurfaceDpi, kSurfaceDpi);
        hr = d2d->CreateWicBitmapRenderTarget(created.Get(), &properties, target);
    }
    // Handed over only once the target exists too; on failure the bitmap is released here and the
    // caller's pointer is left untouched.
    if (SUCCEEDED(hr)) {
        *bitmap = created.Detach();
    }
    return hr;
}

D2D1_RECT_F WholeTarget(ID2D1RenderTarget* target)
{
    // GetSize answers in units, not pixels: 800 pixels at 192 DPI give 400.
    const D2D1_SIZE_F size = target->GetSize();
    return D2D1::RectF(0.0f, 0.0f, size.width, size.height);
}

} // namespace Quillmark::CanvasSurfaces

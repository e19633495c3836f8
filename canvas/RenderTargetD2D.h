#pragma once

#include <vector>

#include "canvas/RenderTarget.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The text renderer on a Direct2D render target. One brush, recoloured for every effect, paints
// every run; images are drawn from device bitmaps made once per image.
//
// Threads: no lock of its own (see RenderTarget).
class RenderTargetD2D : public RenderTarget {
public:
    // A renderer with a window render target of its own for the window.
    static HRESULT Create(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, HWND window,
                          RenderTargetD2D** renderer);

    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) noexcept override;
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                           DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                           IUnknown* effect) noexcept override;

    void BeginDraw() override;
    HRESULT EndDraw() override;
    void Clear(UINT32 color) override;
    void Resize(UINT width, UINT height) override;
    void UpdateMonitor() override;
    HRESULT SetTransform(const DWRITE_MATRIX& transform) override;
    HRESULT GetTransform(DWRITE_MATRIX* transform) override;
    void SetAntialiasing(bool on) override;
    void PushClip(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode) override;
    void PopClip() override;
    void DrawImage(IWICBitmapSource* image, const D2D1_RECT_F* source, const D2D1_RECT_F& destination) override;
    void FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect) override;

    // The device bitmap made from the image on this renderer's target, made on first use and
    // kept for as long as the target; null when it cannot be made.
    ID2D1Bitmap* CachedBitmap(IWICBitmapSource* image);

protected:
    RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target, HWND window);

    HRESULT CreateWhiteBrush();

private:
    struct ImageCacheEntry {
        ComPtr<IWICBitmapSource> image;
        ComPtr<ID2D1Bitmap> bitmap;
    };

    HRESULT MakeWindowTarget();
    ID2D1SolidColorBrush* BrushForEffect(DrawingEffect* effect);
    HRESULT FillLine(void* context, float x, float y, float width, float thickness, float offset,
                     IUnknown* effect) override;

    ComPtr<IDWriteFactory> m_pDWriteFactory;
    ComPtr<ID2D1Factory> m_pD2DFactory;
    ComPtr<ID2D1RenderTarget> m_pTarget;
    ComPtr<ID2D1SolidColorBrush> m_pBrush;
    std::vector<ImageCacheEntry> m_imageCache;
    HWND m_hwnd;
    HMONITOR m_monitor = nullptr;
};

} // namespace Quillmark

#pragma once

#include <vector>

#include "canvas/RenderTarget.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The text renderer that draws with GDI: into a DirectWrite bitmap render target the size of
// the window's client area, copied to the window at the end of drawing. It has no antialiasing
// and no clipping; fills are drawn only for nearly opaque effects, since GDI cannot blend them.
//
// Threads: no lock of its own (see RenderTarget).
class RenderTargetDW final : public RenderTarget {
public:
    static HRESULT Create(IDWriteFactory* dwriteFactory, HWND window, RenderTargetDW** renderer);

    ~RenderTargetDW() override;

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

    // The memory device context that everything is drawn into.
    HDC GetMemoryDC() const { return m_pTarget->GetMemoryDC(); }

private:
    struct ImageCacheEntry {
        ComPtr<IWICBitmapSource> image;
        HBITMAP bitmap;
    };

    RenderTargetDW(IDWriteFactory* dwriteFactory, HWND window);
    HRESULT CreateTarget();
    HBITMAP CachedBitmap(IWICBitmapSource* image);
    HRESULT FillLine(void* context, float x, float y, float width, float thickness, float offset,
                     IUnknown* effect) override;
    void FillOpaque(const RECT& rect, COLORREF color);

    ComPtr<IDWriteFactory> m_pDWriteFactory;
    ComPtr<IDWriteBitmapRenderTarget> m_pTarget;
    ComPtr<IDWriteRenderingParams> m_pRenderingParams;
    std::vector<ImageCacheEntry> m_imageCache;
    HWND m_hwnd;
    HMONITOR m_monitor = nullptr;
};

} // namespace Quillmark

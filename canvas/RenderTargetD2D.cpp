/*
 * Draws glyph runs, lines, rectangles and images through a Direct2D target bound to a window.
 * Create leads to MakeWindowTarget, which sets up the target, its brush and the monitor's text
 * settings; drawing then goes between BeginDraw and EndDraw. Glyph runs and fills take their
 * colour from one shared brush, which BrushForEffect recolours before each use. When EndDraw
 * learns that the target is lost, it drops what was tied to it and runs MakeWindowTarget again.
 */
#include "canvas/RenderTargetD2D.h"

#include <new>

namespace Quillmark {

RenderTargetD2D::RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                                 HWND window)
    : m_pDWriteFactory(dwriteFactory), m_pD2DFactory(d2dFactory), m_pTarget(target), m_hwnd(window)
{
}

HRESULT RenderTargetD2D::Create(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, HWND window,
                                RenderTargetD2D** renderer)
{
    if (renderer == nullptr) {
        return E_POINTER;
    }
    *renderer = nullptr;
    ComPtr<RenderTargetD2D> created(new (std::nothrow) RenderTargetD2D(d2dFactory, dwriteFactory, nullptr, window));
    if (!created) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->MakeWindowTarget();
    if (SUCCEEDED(hr)) {
        *renderer = created.Detach();
    }
    return hr;
}

HRESULT RenderTargetD2D::MakeWindowTarget()
{
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(client.right - client.left),
                                         static_cast<UINT32>(client.bottom - client.top));
    ComPtr<ID2D1HwndRenderTarget> target;
    HRESULT hr = m_pD2DFactory->CreateHwndRenderTarget(D2D1::RenderTargetProperties(),
                                                       D2D1::HwndRenderTargetProperties(m_hwnd, size), &target);
    if (SUCCEEDED(hr)) {
        m_pTarget = target;
        // Text is laid out in pixels, so the target must not scale it again.
        m_pTarget->SetDpi(96.0f, 96.0f);
        // A brush can be used only with the target that made it, so a replaced target needs a new
        // brush too.
        hr = CreateWhiteBrush();
    }
    if (SUCCEEDED(hr)) {
        // m_monitor is null here, both on first creation and after EndDraw has reset it, so this
        // call gives the new target its text rendering parameters.
        UpdateMonitor();
    }
    return hr;
}

HRESULT RenderTargetD2D::CreateWhiteBrush()
{
    ComPtr<ID2D1SolidColorBrush> brush;
    // White is only a starting value, since BrushForEffect sets the colour before handing the
    // brush out.
    const HRESULT hr = m_pTarget->CreateSolidColorBrush(D2D1::ColorF(0xFFFFFF, 1.0f), &brush);
    if (SUCCEEDED(hr)) {
        m_pBrush = brush;
    }
    return hr;
}

// Returns a borrowed pointer to the one shared brush, so the next call changes the colour of a
// brush obtained earlier. Draw with it before asking for another.
ID2D1SolidColorBrush* RenderTargetD2D::BrushForEffect(DrawingEffect* effect)
{
    if (effect == nullptr || !m_pBrush) {
        return nullptr;
    }
    const UINT32 color = effect->GetColor();
    // The top byte is alpha and the lower three are RGB: 0x80FF0000 becomes red 0xFF0000 with
    // opacity 128 / 255, about 0.5.
    m_pBrush->SetColor(D2D1::ColorF(color & 0xFFFFFF, static_cast<float>(color >> 24) / 255.0f));
    return m_pBrush.Get();
}

HRESULT RenderTargetD2D::GetCurrentTransform(void*, DWRITE_MATRIX* transform) noexcept
{
    // Both matrix types are six floats in the same order, so the target can write straight into
    // the DirectWrite one.
    m_pTarget->GetTransform(reinterpret_cast<D2D1_MATRIX_3X2_F*>(transform));
    return S_OK;
}

HRESULT RenderTargetD2D::DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                      DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                      const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) noexcept
{
    ID2D1SolidColorBrush* brush = BrushForEffect(EffectOf(context, effect));
    if (brush == nullptr) {
        return E_FAIL;
    }
    m_pTarget->DrawGlyphRun(D2D1::Point2F(baselineOriginX, baselineOriginY), glyphRun, brush, measuringMode);
    // Direct2D drawing calls return no result; an error in them comes out of EndDraw, so S_OK here
    // means only that the call was issued.
    return S_OK;
}

HRESULT RenderTargetD2D::FillLine(void* context, float x, float y, float width, float thickness, float offset,
                                  IUnknown* effect)
{
    ID2D1SolidColorBrush* brush = BrushForEffect(EffectOf(context, effect));
    if (brush == nullptr) {
        return E_FAIL;
    }
    // The offset moves the line from the baseline y, downwards when positive: y 100, offset 2 and
    // thickness 1 fill the band from 102 to 103.
    m_pTarget->FillRectangle(D2D1::RectF(x, y + offset, x + width, y + offset + thickness), brush);
    return S_OK;
}

void RenderTargetD2D::BeginDraw()
{
    m_pTarget->BeginDraw();
    // The target keeps its transform from one frame to the next, so each frame starts from a known
    // one.
    m_pTarget->SetTransform(D2D1::Matrix3x2F::Identity());
}

HRESULT RenderTargetD2D::EndDraw()
{
    const HRESULT hr = m_pTarget->EndDraw();
    // Any other result, success or failure, goes back unchanged and the target stays in use.
    if (hr != static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        return hr;
    }
    // The cached bitmaps belong to the lost target and cannot be drawn on its successor;
    // CachedBitmap makes them again on demand.
    m_imageCache.clear();
    // Without this UpdateMonitor would return early on an unchanged monitor, leaving the new
    // target without its rendering parameters and the window without the repaint that replaces the
    // lost frame.
    m_monitor = nullptr;
    return MakeWindowTarget();
}

void RenderTargetD2D::Clear(UINT32 color)
{
    m_pTarget->Clear(D2D1::ColorF(color, 1.0f));
}

void RenderTargetD2D::Resize(UINT, UINT) {}

void RenderTargetD2D::UpdateMonitor()
{
    HMONITOR monitor = MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST);
    if (monitor == m_monitor) {
        return;
    }
    ComPtr<IDWriteRenderingParams> params;
    if (SUCCEEDED(m_pDWriteFactory->CreateMonitorRenderingParams(monitor, &params))) {
        m_pTarget->SetTextRenderingParams(params.Get());
    }
    m_monitor = monitor;
    // Text already on screen was drawn with the previous parameters, so the whole window is
    // repainted, without erasing its background first.
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

HRESULT RenderTargetD2D::SetTransform(const DWRITE_MATRIX& transform)
{
    m_pTarget->SetTransform(reinterpret_cast<const D2D1_MATRIX_3X2_F&>(transform));
    return S_OK;
}

HRESULT RenderTargetD2D::GetTransform(DWRITE_MATRIX* transform)
{
    m_pTarget->GetTransform(reinterpret_cast<D2D1_MATRIX_3X2_F*>(transform));
    return S_OK;
}

void RenderTargetD2D::SetAntialiasing(bool on)
{
    // This governs the edges of shapes; Direct2D has a separate mode for text.
    m_pTarget->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

void RenderTargetD2D::PushClip(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode)
{
    // Direct2D requires each pushed clip to be popped before EndDraw, in reverse order.
    m_pTarget->PushAxisAlignedClip(clip, mode);
}

void RenderTargetD2D::PopClip()
{
    m_pTarget->PopAxisAlignedClip();
}

void RenderTargetD2D::DrawImage(IWICBitmapSource* image, const D2D1_RECT_F* source, const D2D1_RECT_F& destination)
{
    // To DrawBitmap a null source would mean the whole image; here it means that nothing is drawn.
    if (source == nullptr || IsEmpty(*source) || IsEmpty(destination)) {
        return;
    }
    ID2D1Bitmap* bitmap = CachedBitmap(image);
    if (bitmap != nullptr) {
        m_pTarget->DrawBitmap(bitmap, destination, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, source);
    }
}

void RenderTargetD2D::FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect)
{
    ID2D1SolidColorBrush* brush = BrushForEffect(effect);
    if (brush != nullptr) {
        m_pTarget->FillRectangle(rect, brush);
    }
}

ID2D1Bitmap* RenderTargetD2D::CachedBitmap(IWICBitmapSource* image)
{
    if (image == nullptr) {
        return nullptr;
    }
    for (const ImageCacheEntry& entry : m_imageCache) {
        // Images are matched by address, not by content. The entry holds a reference to its image,
        // so the address cannot pass to another image while the entry exists.
        if (entry.image.Get() == image) {
            return entry.bitmap.Get();
        }
    }
    ComPtr<ID2D1Bitmap> bitmap;
    if (FAILED(m_pTarget->CreateBitmapFromWicBitmap(image, nullptr, &bitmap))) {
        return nullptr;
    }
    try {
        m_imageCache.push_back(ImageCacheEntry{image, bitmap});
    } catch (const std::bad_alloc&) {
        // Without a cache entry the local ComPtr holds the bitmap, which would be released on
        // return, so no pointer to it may be handed out.
        return nullptr;
    }
    return bitmap.Get();
}

} // namespace Quillmark

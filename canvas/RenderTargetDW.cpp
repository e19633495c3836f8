/*
 * Draws with GDI and DirectWrite into an off-screen bitmap, which EndDraw copies to the window.
 * Glyph runs go through the bitmap target, while fills and images go through its memory device
 * context, so SetTransform has to keep the transforms of both in step. Lines, rectangles and Clear
 * all end in FillOpaque. BeginDraw must come before SetTransform, because it puts the device
 * context into the mode that world transforms need. Images are converted once and kept until the
 * renderer is destroyed.
 */
#include "canvas/RenderTargetDW.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Quillmark {

namespace {

// GDI draws only what it can draw opaque; fainter fills (selections, the box background) are
// left out rather than painted solid.
constexpr UINT32 kMinimumFillAlpha = 0xE0;

XFORM ToXform(const DWRITE_MATRIX& m)
{
    return XFORM{m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
}

} // namespace

RenderTargetDW::RenderTargetDW(IDWriteFactory* dwriteFactory, HWND window)
    : m_pDWriteFactory(dwriteFactory), m_hwnd(window)
{
}

RenderTargetDW::~RenderTargetDW()
{
    // The bitmaps are plain GDI handles that nothing else frees; the image references release
    // themselves.
    for (const ImageCacheEntry& entry : m_imageCache) {
        DeleteObject(entry.bitmap);
    }
}

HRESULT RenderTargetDW::Create(IDWriteFactory* dwriteFactory, HWND window, RenderTargetDW** renderer)
{
    if (renderer == nullptr) {
        return E_POINTER;
    }
    *renderer = nullptr;
    ComPtr<RenderTargetDW> created(new (std::nothrow) RenderTargetDW(dwriteFactory, window));
    if (!created) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->CreateTarget();
    if (SUCCEEDED(hr)) {
        *renderer = created.Detach();
    }
    return hr;
}

HRESULT RenderTargetDW::CreateTarget()
{
    ComPtr<IDWriteGdiInterop> interop;
    HRESULT hr = m_pDWriteFactory->GetGdiInterop(&interop);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    if (SUCCEEDED(hr)) {
        hr = interop->CreateBitmapRenderTarget(nullptr, static_cast<UINT32>(client.right - client.left),
                                               static_cast<UINT32>(client.bottom - client.top), &m_pTarget);
    }
    if (SUCCEEDED(hr)) {
        // One pixel per DIP makes text coordinates pixels, the same unit the GDI fills and images
        // use.
        hr = m_pTarget->SetPixelsPerDip(1.0f);
    }
    if (SUCCEEDED(hr)) {
        // The first call finds m_monitor null and so fetches the rendering parameters that
        // DrawGlyphRun passes on.
        UpdateMonitor();
    }
    return hr;
}

HRESULT RenderTargetDW::GetCurrentTransform(void*, DWRITE_MATRIX* transform) noexcept
{
    return m_pTarget->GetCurrentTransform(transform);
}

HRESULT RenderTargetDW::DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                     DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                     const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) noexcept
{
    DrawingEffect* drawingEffect = EffectOf(context, effect);
    if (drawingEffect == nullptr) {
        return E_FAIL;
    }
    // A COLORREF carries no alpha, so text is drawn in the effect's full colour even where the
    // effect is translucent.
    return m_pTarget->DrawGlyphRun(baselineOriginX, baselineOriginY, measuringMode, glyphRun,
                                   m_pRenderingParams.Get(), drawingEffect->GetColorRef(), nullptr);
}

HRESULT RenderTargetDW::FillLine(void* context, float x, float y, float width, float thickness, float offset,
                                 IUnknown* effect)
{
    DrawingEffect* drawingEffect = EffectOf(context, effect);
    if (drawingEffect == nullptr) {
        return E_FAIL;
    }
    // The bottom is the rounded top plus the rounded height, so equal lines are equally thick
    // wherever they fall. With y + offset 10.4 and thickness 1.4 the line covers 10 to 11;
    // rounding the bottom edge, 11.8, by itself would make it two pixels thick.
    const LONG top = std::lround(y + offset);
    // A line thinner than a pixel would vanish in GDI.
    const LONG height = std::max(1L, std::lround(thickness));
    FillOpaque(RECT{std::lround(x), top, std::lround(x + width), top + height}, drawingEffect->GetColorRef());
    return S_OK;
}

void RenderTargetDW::FillOpaque(const RECT& rect, COLORREF color)
{
    HDC dc = GetMemoryDC();
    SetBkColor(dc, color);
    // With ETO_OPAQUE and no text, this call just fills the rectangle with the background colour,
    // so no brush has to be created and freed. The rectangle still goes through the device
    // context's world transform.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void RenderTargetDW::BeginDraw()
{
    HDC dc = GetMemoryDC();
    // Sets a left-to-right layout and keeps bitmaps from being mirrored when they are copied.
    SetLayout(dc, LAYOUT_BITMAPORIENTATIONPRESERVED);
    // SetWorldTransform fails unless the device context is in advanced graphics mode, so this has
    // to precede SetTransform.
    SetGraphicsMode(dc, GM_ADVANCED);
}

HRESULT RenderTargetDW::EndDraw()
{
    SIZE size{};
    HRESULT hr = m_pTarget->GetSize(&size);
    if (FAILED(hr)) {
        return hr;
    }
    HDC windowDC = GetDC(m_hwnd);
    if (windowDC == nullptr) {
        return E_FAIL;
    }
    // NOMIRRORBITMAP keeps the picture the right way round on a window with a right-to-left
    // layout.
    if (!BitBlt(windowDC, 0, 0, size.cx, size.cy, GetMemoryDC(), 0, 0, SRCCOPY | NOMIRRORBITMAP)) {
        hr = E_FAIL;
    }
    // The window's device context is released whether or not the copy succeeded.
    ReleaseDC(m_hwnd, windowDC);
    return hr;
}

void RenderTargetDW::Clear(UINT32 color)
{
    // Starts at zero, so if GetSize fails the fill below covers nothing.
    SIZE size{};
    m_pTarget->GetSize(&size);
    HDC dc = GetMemoryDC();
    // The whole bitmap, whatever transform is set.
    XFORM saved{};
    GetWorldTransform(dc, &saved);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    // The colour arrives as 0xRRGGBB, while a COLORREF holds red in its lowest byte: 0x336699
    // becomes 0x00996633.
    FillOpaque(RECT{0, 0, size.cx, size.cy}, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    // Puts back the transform that SetTransform gave the device context, so later fills and images
    // still line up with the glyph runs.
    SetWorldTransform(dc, &saved);
}

void RenderTargetDW::Resize(UINT width, UINT height)
{
    m_pTarget->Resize(width, height);
}

void RenderTargetDW::UpdateMonitor()
{
    HMONITOR monitor = MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST);
    if (monitor == m_monitor) {
        return;
    }
    ComPtr<IDWriteRenderingParams> params;
    if (SUCCEEDED(m_pDWriteFactory->CreateMonitorRenderingParams(monitor, &params))) {
        // Kept here because DrawGlyphRun hands the parameters over with every run. If they cannot
        // be made, the previous ones stay in use.
        m_pRenderingParams = params;
    }
    m_monitor = monitor;
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

HRESULT RenderTargetDW::SetTransform(const DWRITE_MATRIX& transform)
{
    // Glyph runs follow the bitmap target's transform, fills and images the device context's.
    const XFORM xform = ToXform(transform);
    // The device context goes first: if it refuses the matrix, the bitmap target has not changed
    // and the two still agree.
    if (!SetWorldTransform(GetMemoryDC(), &xform)) {
        return E_FAIL;
    }
    return m_pTarget->SetCurrentTransform(&transform);
}

HRESULT RenderTargetDW::GetTransform(DWRITE_MATRIX* transform)
{
    // Reading one of the two transforms is enough, since SetTransform gives both the same matrix.
    return m_pTarget->GetCurrentTransform(transform);
}

void RenderTargetDW::SetAntialiasing(bool) {}

void RenderTargetDW::PushClip(const D2D1_RECT_F&, D2D1_ANTIALIAS_MODE) {}

void RenderTargetDW::PopClip() {}

void RenderTargetDW::DrawImage(IWICBitmapSource* image, const D2D1_RECT_F* source, const D2D1_RECT_F& destination)
{
    if (source == nullptr || IsEmpty(*source) || IsEmpty(destination)) {
        return;
    }
    HBITMAP bitmap = CachedBitmap(image);
    if (bitmap == nullptr) {
        return;
    }
    HDC dc = GetMemoryDC();
    // AlphaBlend reads from a device context, not from a bitmap, so the cached bitmap is selected
    // into a temporary one.
    HDC imageDC = CreateCompatibleDC(dc);
    if (imageDC == nullptr) {
        return;
    }
    HGDIOBJ previous = SelectObject(imageDC, bitmap);
    // The constant alpha of 255 leaves opacity to the pixels' own alpha, and AC_SRC_ALPHA expects
    // their colours to be premultiplied by it.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Widths and heights are rounded from the differences, so an image keeps its size wherever it
    // lies: left 10.4 and right 20.6 give position 10 and width 10. Differing source and
    // destination sizes stretch the image.
    AlphaBlend(dc, std::lround(destination.left), std::lround(destination.top),
               std::lround(destination.right - destination.left), std::lround(destination.bottom - destination.top),
               imageDC, std::lround(source->left), std::lround(source->top), std::lround(source->right - source->left),
               std::lround(source->bottom - source->top), blend);
    // The bitmap must leave this device context before the next use, as GDI allows a bitmap to be
    // selected into only one at a time and will not delete a selected one.
    SelectObject(imageDC, previous);
    DeleteDC(imageDC);
}

void RenderTargetDW::FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect)
{
    // An alpha of 0xE0 (224) is still filled, and then fully opaque; 0xDF (223) is skipped.
    if (effect == nullptr || (effect->GetColor() >> 24) < kMinimumFillAlpha) {
        return;
    }
    // Each edge is rounded by itself, so rectangles that share an edge at 10.5 both place it at 11
    // and leave neither gap nor overlap.
    FillOpaque(RECT{std::lround(rect.left), std::lround(rect.top), std::lround(rect.right), std::lround(rect.bottom)},
               effect->GetColorRef());
}

// A bitmap of the image's premultiplied pixels that the memory device context can blend from.
HBITMAP RenderTargetDW::CachedBitmap(IWICBitmapSource* image)
{
    if (image == nullptr) {
        return nullptr;
    }
    for (const ImageCacheEntry& entry : m_imageCache) {
        if (entry.image.Get() == image) {
            return entry.bitmap;
        }
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(image->GetSize(&width, &height)) || width == 0 || height == 0) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height stores the rows from the top down, the order in which CopyPixels delivers
    // them.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(GetMemoryDC(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // Four bytes a pixel keep every row on the four-byte boundary a DIB needs, without padding: a
    // width of 3 gives 12. CopyPixels converts nothing, so the image must already be in a 32-bit
    // premultiplied format with the DIB's blue, green, red, alpha byte order.
    const UINT stride = width * 4;
    if (FAILED(image->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    try {
        m_imageCache.push_back(ImageCacheEntry{image, bitmap});
    } catch (const std::bad_alloc&) {
        // The cache did not take the handle, so it has to be freed here or it would leak.
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

} // namespace Quillmark

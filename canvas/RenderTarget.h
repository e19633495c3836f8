#pragma once

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "canvas/DrawingEffect.h"
#include "framework/ComBase.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_CLASS_ID(Quillmark, RenderTarget, "4327AC14-3172-4807-BF40-02C7475A2520",
                           0x4327ac14, 0x3172, 0x4807, 0xbf, 0x40, 0x02, 0xc7, 0x47, 0x5a, 0x25, 0x20)

namespace Quillmark {

// What a renderer gives DirectWrite to hand back with every run: the renderer itself and the
// effect of runs that carry none of their own.
struct TextDrawContext {
    RenderTarget* renderer;
    DrawingEffect* defaultEffect;
};

// The program's text renderers: DirectWrite calls them back for every glyph run, underline,
// strikethrough and inline object of a layout, and the text box draws its fills, clips and
// images through them. Each run is painted in the colour of its range's DrawingEffect.
//
// Threads: a renderer takes no lock; it is used by one thread at a time, under the lock of
// whoever draws through it.
class RenderTarget : public ComBase<QiListSelf<RenderTarget, QiList<IDWriteTextRenderer, QiListNil>>> {
public:
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void* context, BOOL* disabled) noexcept override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) noexcept override;
    // Underlines and strikethroughs are filled rectangles below or through the baseline.
    HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                            const DWRITE_UNDERLINE* underline, IUnknown* effect) noexcept override;
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                                const DWRITE_STRIKETHROUGH* strikethrough,
                                                IUnknown* effect) noexcept override;
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                               IDWriteInlineObject* inlineObject, BOOL isSideways,
                                               BOOL isRightToLeft, IUnknown* effect) noexcept override;

    virtual void BeginDraw() = 0;
    virtual HRESULT EndDraw() = 0;
    // 0xRRGGBB, drawn opaque.
    virtual void Clear(UINT32 color) = 0;
    virtual void Resize(UINT width, UINT height) = 0;
    // Takes the text rendering settings of the monitor the window is on, when it changed.
    virtual void UpdateMonitor() = 0;
    virtual HRESULT SetTransform(const DWRITE_MATRIX& transform) = 0;
    virtual HRESULT GetTransform(DWRITE_MATRIX* transform) = 0;
    virtual void SetAntialiasing(bool on) = 0;
    virtual void PushClip(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode) = 0;
    virtual void PopClip() = 0;
    virtual void DrawTextLayout(IDWriteTextLayout* layout, D2D1_POINT_2F origin);
    // Draws the source rectangle of the image into the destination rectangle; nothing when
    // either is empty.
    virtual void DrawImage(IWICBitmapSource* image, const D2D1_RECT_F* source, const D2D1_RECT_F& destination) = 0;
    virtual void FillRectangle(const D2D1_RECT_F& rect, DrawingEffect* effect) = 0;

protected:
    // Fills the line from (x, y + offset) to (x + width, y + offset + thickness) in the colour
    // of the run's effect; E_FAIL when there is no effect.
    virtual HRESULT FillLine(void* context, float x, float y, float width, float thickness, float offset,
                             IUnknown* effect) = 0;

    // The effect passed with a run, else the context's default effect.
    static DrawingEffect* EffectOf(void* context, IUnknown* effect) noexcept;

    static bool IsEmpty(const D2D1_RECT_F& rect) noexcept { return !(rect.right > rect.left) || !(rect.bottom > rect.top); }
};

} // namespace Quillmark

/*
 * Holds the DirectWrite callbacks that need no drawing surface of their own, and starts the
 * drawing of a layout. DrawTextLayout hands a TextDrawContext to the layout, which passes it back
 * with each callback; both kinds of line go on to FillLine, which the derived renderer supplies.
 */
#include "canvas/RenderTarget.h"

namespace Quillmark {

// FALSE leaves snapping on, so DirectWrite aligns baselines to whole pixels.
HRESULT RenderTarget::IsPixelSnappingDisabled(void*, BOOL* disabled) noexcept
{
    *disabled = FALSE;
    return S_OK;
}

// One unit is one pixel here, matching that snapping.
HRESULT RenderTarget::GetPixelsPerDip(void*, FLOAT* pixelsPerDip) noexcept
{
    *pixelsPerDip = 1.0f;
    return S_OK;
}

HRESULT RenderTarget::DrawUnderline(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                    const DWRITE_UNDERLINE* underline, IUnknown* effect) noexcept
{
    return FillLine(context, baselineOriginX, baselineOriginY, underline->width, underline->thickness,
                    underline->offset, effect);
}

HRESULT RenderTarget::DrawStrikethrough(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                        const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) noexcept
{
    return FillLine(context, baselineOriginX, baselineOriginY, strikethrough->width, strikethrough->thickness,
                    strikethrough->offset, effect);
}

HRESULT RenderTarget::DrawInlineObject(void* context, FLOAT originX, FLOAT originY, IDWriteInlineObject* inlineObject,
                                       BOOL, BOOL, IUnknown* effect) noexcept
{
    // A copy, so the object's effect becomes the default for its own content only, and text after
    // it keeps the outer default.
    TextDrawContext inner = context != nullptr ? *static_cast<TextDrawContext*>(context) : TextDrawContext{this, nullptr};
    if (effect != nullptr) {
        inner.defaultEffect = DrawingEffect::FromUnknown(effect);
    }
    inlineObject->Draw(&inner, this, originX, originY, FALSE, FALSE, effect);
    return S_OK;
}

void RenderTarget::DrawTextLayout(IDWriteTextLayout* layout, D2D1_POINT_2F origin)
{
    if (layout == nullptr) {
        return;
    }
    TextDrawContext context{this, nullptr};
    layout->Draw(&context, this, origin.x, origin.y);
}

// Null when neither the run nor the context has an effect.
DrawingEffect* RenderTarget::EffectOf(void* context, IUnknown* effect) noexcept
{
    if (effect != nullptr) {
        return DrawingEffect::FromUnknown(effect);
    }
    return context != nullptr ? static_cast<TextDrawContext*>(context)->defaultEffect : nullptr;
}

} // namespace Quillmark

/*
 * Makes a renderer in two steps, a constructor that only passes its arguments to the base class
 * and then the brush, whose failure Create can report as a result.
 */
#include "canvas/TextRenderTarget.h"

#include <new>

namespace Quillmark {

TextRenderTarget::TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                                   HWND window)
    : RenderTargetD2D(d2dFactory, dwriteFactory, target, window)
{
}

HRESULT TextRenderTarget::Create(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                                 HWND window, TextRenderTarget** renderer)
{
    if (renderer == nullptr) {
        return E_POINTER;
    }
    *renderer = nullptr;
    // A failed allocation gives null here instead of throwing, so the check below can return it as
    // a result.
    ComPtr<TextRenderTarget> created(new (std::nothrow) TextRenderTarget(d2dFactory, dwriteFactory, target, window));
    if (!created) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->CreateWhiteBrush();
    if (SUCCEEDED(hr)) {
        created->UpdateMonitor();
    }
    *renderer = created.Detach();
    // On a failed brush the caller still owns a renderer to release.
    return hr;
}

} // namespace Quillmark

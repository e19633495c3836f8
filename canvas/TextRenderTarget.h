#pragma once

#include "canvas/RenderTargetD2D.h"

namespace Quillmark {

// The text renderer that draws into a render target the canvas owns (its annotation layer),
// so the text box is part of that layer. The canvas begins and ends drawing on that target
// itself and makes a new renderer at every layout.
//
// Threads: see RenderTarget; used under the canvas lock and the text box's lock.
class TextRenderTarget final : public RenderTargetD2D {
public:
    // Hands out the new renderer even when its brush cannot be made, with that failure as the
    // result; E_OUTOFMEMORY when it cannot be allocated.
    static HRESULT Create(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                          HWND window, TextRenderTarget** renderer);

    ~TextRenderTarget() override = default;

private:
    TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target, HWND window);
};

} // namespace Quillmark

#pragma once

#include <windows.h>

#include <dwrite.h>

namespace Quillmark {

// A font as the preview pane hands it to the canvas and the canvas to its text shapes and its
// text box. The size is in points, except where the text box is given one already turned into
// drawing pixels.
struct FontFormat {
    wchar_t family[100];
    wchar_t locale[85];
    float size;
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STRETCH stretch;
    DWRITE_FONT_STYLE style;
    UINT32 color; // 0xAARRGGBB
    BOOL underline;
    BOOL strikethrough;
};

} // namespace Quillmark

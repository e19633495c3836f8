#pragma once

#include <windows.h>

#include <dwrite.h>

#include "framework/ComBase.h"

namespace Quillmark {

// The colour of a range of text. DirectWrite keeps it on the range as an IUnknown and hands it
// back to the text renderers with every run of that range.
//
// Threads: immutable after construction; any thread may read it.
class DrawingEffect : public ComBase<QiList<IUnknown, QiListNil>> {
public:
    explicit DrawingEffect(UINT32 color) noexcept : m_color(color) {}

    // 0xAARRGGBB.
    UINT32 GetColor() const noexcept { return m_color; }

    // The colour as GDI wants it, 0x00BBGGRR; the alpha is dropped.
    COLORREF GetColorRef() const noexcept
    {
        return RGB((m_color >> 16) & 0xFF, (m_color >> 8) & 0xFF, m_color & 0xFF);
    }

    // A DirectWrite range holds effects as IUnknown; every effect the program attaches is a
    // DrawingEffect, so the pointer is taken back without asking QueryInterface.
    static DrawingEffect* FromUnknown(IUnknown* effect) noexcept { return static_cast<DrawingEffect*>(effect); }

private:
    const UINT32 m_color;
};

// The range from the position to the end of any text.
inline DWRITE_TEXT_RANGE TextRangeFrom(UINT32 position) noexcept
{
    return DWRITE_TEXT_RANGE{position, 0xFFFFFFFFu - position};
}

} // namespace Quillmark

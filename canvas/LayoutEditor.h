#pragma once

#include <string>

#include <windows.h>

#include <dwrite.h>

#include "canvas/FontFormat.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// Keeps a DirectWrite layout in step with a text that changes. A layout cannot change its text,
// so every edit makes a new layout of the whole text and carries the formatting of the old one
// over, range by range. The font format last applied is re-applied to the whole text by every
// insertion, so the text keeps one uniform formatting; so is the text colour, once one is
// given, by every operation.
//
// Every operation takes the holder of the layout, whose layout it replaces, and the text;
// positions and lengths are in UTF-16 units.
//
// Threads: a plain member of the text box, used under the box's lock.
class LayoutEditor {
public:
    explicit LayoutEditor(IDWriteFactory* factory) : m_pFactory(factory) {}

    // Stores the format, rebuilds the layout and gives the whole text that format (not its
    // colour: the text colour, or without one that of the text's drawing effect). The result
    // is the rebuild's; when it fails the old layout takes the format.
    HRESULT ApplyFormat(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text, const FontFormat& format);

    // Inserts at the position, or at the end when it lies beyond; then applies the stored
    // format. A failed allocation leaves the text unchanged; the layout is rebuilt anyway.
    HRESULT InsertText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text, UINT32 position, const wchar_t* units,
                       UINT32 count);

    // Removes the units and keeps the formatting of what remains, each run moved to its new
    // place. Nothing changes when the position lies beyond the end.
    HRESULT RemoveText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text, UINT32 position, UINT32 count);

    // A new layout of the text with the given maximum size and the same formatting.
    HRESULT ResizeLayout(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text, float width, float height);

    HRESULT ClearText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text);

    // The colour (0xAARRGGBB) of the whole text, now and after every later operation, whatever
    // text is removed or typed. E_OUTOFMEMORY, with nothing changed, when it cannot be kept.
    HRESULT SetTextColor(IDWriteTextLayout* layout, UINT32 color);

    const FontFormat& Format() const { return m_format; }

private:
    HRESULT RebuildLayout(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text);
    void CopyRangeFormat(IDWriteTextLayout* oldLayout, UINT32 oldPosition, IDWriteTextLayout* newLayout,
                         UINT32 newPosition, UINT32 length, const FontFormat* format);
    static UINT32 FormatRunLength(IDWriteTextLayout* layout, UINT32 position);
    void CopyFormatRuns(IDWriteTextLayout* oldLayout, UINT32 start, UINT32 end, UINT32 shift,
                        IDWriteTextLayout* newLayout, bool backward);
    static void CopyLayoutSettings(IDWriteTextLayout* oldLayout, IDWriteTextLayout* newLayout);
    void ApplyTextColor(IDWriteTextLayout* layout) const;

    ComPtr<IDWriteFactory> m_pFactory;
    FontFormat m_format{};
    // Null until a text colour is given.
    ComPtr<IUnknown> m_textColor;
};

// The exception being handled, as an HRESULT: E_OUTOFMEMORY for a failed allocation, E_FAIL
// for anything else. Call only inside a catch block.
HRESULT HResultFromException() noexcept;

// Releases the held pointer and stores the new one, taking over the caller's reference.
template <class I>
void ReplaceInterface(ComPtr<I>& held, I* replacement) noexcept
{
    held.Attach(replacement);
}

} // namespace Quillmark

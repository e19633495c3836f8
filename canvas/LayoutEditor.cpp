/*
 * Carries each change of a text into a fresh DirectWrite layout in a fixed order: change the
 * string, create the layout with the old one as its format, copy formats from old to new, and lay
 * the text colour on last. Operations that copy formats hold their own reference to the old
 * layout, because replacing the caller's pointer would otherwise release it while it is still
 * being read. Removing and resizing copy run by run, whereas inserting goes through ApplyFormat,
 * which spreads the one stored format over everything.
 */
#include "canvas/LayoutEditor.h"

#include <algorithm>
#include <new>

#include "canvas/DrawingEffect.h"

namespace Quillmark {

namespace {

// Buffer sizes in wchar_t, terminator included. A name that does not fit makes its getter fail,
// and CopyRangeFormat then leaves the name the new layout already has.
constexpr UINT32 kFamilyNameLength = 100;
constexpr UINT32 kLocaleNameLength = 85;
constexpr UINT32 kOpaqueBlack = 0xFF000000;

UINT32 Length(const std::wstring& text)
{
    return static_cast<UINT32>(text.size());
}

} // namespace

// Rethrows the current exception so that the handlers can sort it by type. With no exception being
// handled, the bare throw would end the program through std::terminate.
HRESULT HResultFromException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT LayoutEditor::RebuildLayout(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text)
{
    // The old layout serves as the text format, so the new one starts with its overall format.
    IDWriteTextLayout* created = nullptr;
    const HRESULT hr = m_pFactory->CreateTextLayout(text.c_str(), Length(text), layout.Get(), layout->GetMaxWidth(),
                                                    layout->GetMaxHeight(), &created);
    // The holder takes over the reference that CreateTextLayout returned. On failure it keeps the
    // old layout, so it is never left empty.
    if (SUCCEEDED(hr)) {
        ReplaceInterface(layout, created);
    }
    return hr;
}

// Reads each property at oldPosition alone and sets it over the whole new range, so a caller
// copying runs must pass a stretch of equal formatting. A given format replaces the font
// properties only; font collection, drawing effect, inline object and typography still come from
// the old layout.
void LayoutEditor::CopyRangeFormat(IDWriteTextLayout* oldLayout, UINT32 oldPosition, IDWriteTextLayout* newLayout,
                                   UINT32 newPosition, UINT32 length, const FontFormat* format)
{
    // Keeps start plus length within 32 bits: position 5 with length 0xFFFFFFFF is cut to
    // 0xFFFFFFFA.
    const DWRITE_TEXT_RANGE range{newPosition, std::min(length, 0xFFFFFFFFu - newPosition)};

    ComPtr<IDWriteFontCollection> collection;
    oldLayout->GetFontCollection(oldPosition, &collection, nullptr);
    newLayout->SetFontCollection(collection.Get(), range);

    if (format != nullptr) {
        newLayout->SetFontFamilyName(format->family, range);
        newLayout->SetLocaleName(format->locale, range);
        newLayout->SetFontWeight(format->weight, range);
        newLayout->SetFontStyle(format->style, range);
        newLayout->SetFontStretch(format->stretch, range);
        newLayout->SetFontSize(format->size, range);
        newLayout->SetUnderline(format->underline, range);
        newLayout->SetStrikethrough(format->strikethrough, range);
    } else {
        wchar_t family[kFamilyNameLength] = {};
        if (SUCCEEDED(oldLayout->GetFontFamilyName(oldPosition, family, kFamilyNameLength, nullptr))) {
            newLayout->SetFontFamilyName(family, range);
        }
        // These starting values are what the new range gets when a getter fails without writing.
        DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
        DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
        DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
        float size = 12.0f;
        BOOL underline = FALSE;
        BOOL strikethrough = FALSE;
        oldLayout->GetFontWeight(oldPosition, &weight, nullptr);
        oldLayout->GetFontStyle(oldPosition, &style, nullptr);
        oldLayout->GetFontStretch(oldPosition, &stretch, nullptr);
        oldLayout->GetFontSize(oldPosition, &size, nullptr);
        oldLayout->GetUnderline(oldPosition, &underline, nullptr);
        oldLayout->GetStrikethrough(oldPosition, &strikethrough, nullptr);
        newLayout->SetFontWeight(weight, range);
        newLayout->SetFontStyle(style, range);
        newLayout->SetFontStretch(stretch, range);
        newLayout->SetFontSize(size, range);
        newLayout->SetUnderline(underline, range);
        newLayout->SetStrikethrough(strikethrough, range);
        wchar_t locale[kLocaleNameLength] = {};
        if (SUCCEEDED(oldLayout->GetLocaleName(oldPosition, locale, kLocaleNameLength, nullptr))) {
            newLayout->SetLocaleName(locale, range);
        }
    }

    ComPtr<IUnknown> effect;
    oldLayout->GetDrawingEffect(oldPosition, &effect, nullptr);
    // Text without a drawing effect gets an opaque black one, so that its colour is explicit in
    // the new layout.
    if (!effect) {
        effect = static_cast<IUnknown*>(new (std::nothrow) DrawingEffect(kOpaqueBlack));
    }
    newLayout->SetDrawingEffect(effect.Get(), range);

    ComPtr<IDWriteInlineObject> inlineObject;
    oldLayout->GetInlineObject(oldPosition, &inlineObject, nullptr);
    newLayout->SetInlineObject(inlineObject.Get(), range);

    ComPtr<IDWriteTypography> typography;
    oldLayout->GetTypography(oldPosition, &typography, nullptr);
    newLayout->SetTypography(typography.Get(), range);
}

// The number of units from the position to the end of the run of its font weight.
UINT32 LayoutEditor::FormatRunLength(IDWriteTextLayout* layout, UINT32 position)
{
    // GetFontWeight reports the whole stretch formatted like the position, not by weight alone,
    // and that stretch may begin earlier. What lies before the position is taken off: a run from
    // 10 of length 10, asked at 14, leaves 6.
    DWRITE_TEXT_RANGE range{position, 1};
    DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
    layout->GetFontWeight(position, &weight, &range);
    return range.length - (position - range.startPosition);
}

// Walks the old positions from start up to end. The shift is unsigned, so backward selects
// subtraction and then needs start to be at least shift.
void LayoutEditor::CopyFormatRuns(IDWriteTextLayout* oldLayout, UINT32 start, UINT32 end, UINT32 shift,
                                  IDWriteTextLayout* newLayout, bool backward)
{
    UINT32 position = start;
    while (position < end) {
        // A run that crosses end is cut there: 8 units left at position 2 with end 4 give 2.
        UINT32 length = std::min(FormatRunLength(oldLayout, position), end - position);
        // A layout that reports an empty run would stop the walk; take the rest as one run.
        if (length == 0) {
            length = end - position;
        }
        const UINT32 newPosition = backward ? position - shift : position + shift;
        CopyRangeFormat(oldLayout, position, newLayout, newPosition, length, nullptr);
        position += length;
    }
}

void LayoutEditor::CopyLayoutSettings(IDWriteTextLayout* oldLayout, IDWriteTextLayout* newLayout)
{
    newLayout->SetTextAlignment(oldLayout->GetTextAlignment());
    newLayout->SetParagraphAlignment(oldLayout->GetParagraphAlignment());
    newLayout->SetWordWrapping(oldLayout->GetWordWrapping());
    newLayout->SetReadingDirection(oldLayout->GetReadingDirection());
    newLayout->SetFlowDirection(oldLayout->GetFlowDirection());
    newLayout->SetIncrementalTabStop(oldLayout->GetIncrementalTabStop());

    // Trimming and line spacing come from getters that can fail; the new layout then keeps what it
    // was created with.
    DWRITE_TRIMMING trimming{};
    ComPtr<IDWriteInlineObject> trimmingSign;
    if (SUCCEEDED(oldLayout->GetTrimming(&trimming, &trimmingSign))) {
        newLayout->SetTrimming(&trimming, trimmingSign.Get());
    }

    DWRITE_LINE_SPACING_METHOD method = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    float spacing = 0.0f;
    float baseline = 0.0f;
    if (SUCCEEDED(oldLayout->GetLineSpacing(&method, &spacing, &baseline))) {
        newLayout->SetLineSpacing(method, spacing, baseline);
    }
}

HRESULT LayoutEditor::ApplyFormat(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text, const FontFormat& format)
{
    // Stored before the rebuild, so later insertions use it whatever the rebuild returns.
    // InsertText passes m_format itself, which makes this a self-assignment.
    m_format = format;
    const ComPtr<IDWriteTextLayout> oldLayout = layout;
    const HRESULT hr = RebuildLayout(layout, text);
    CopyRangeFormat(oldLayout.Get(), 0, layout.Get(), 0, Length(text), &m_format);
    // Must follow the copy, which sets the old text's drawing effect and would otherwise cover the
    // text colour.
    ApplyTextColor(layout.Get());
    return hr;
}

HRESULT LayoutEditor::SetTextColor(IDWriteTextLayout* layout, UINT32 color)
{
    const ComPtr<DrawingEffect> effect(new (std::nothrow) DrawingEffect(color));
    if (!effect) {
        return E_OUTOFMEMORY;
    }
    // The effect object is kept, not just the colour, so every later layout is given the same one.
    m_textColor = static_cast<IUnknown*>(effect.Get());
    ApplyTextColor(layout);
    return S_OK;
}

void LayoutEditor::ApplyTextColor(IDWriteTextLayout* layout) const
{
    // Past the end too: a text removed whole and typed again keeps the colour.
    if (m_textColor && layout != nullptr) {
        layout->SetDrawingEffect(m_textColor.Get(), TextRangeFrom(0));
    }
}

HRESULT LayoutEditor::InsertText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text, UINT32 position,
                                 const wchar_t* units, UINT32 count)
{
    // std::wstring::insert throws for a position beyond the end; position 9 in a text of 5 units
    // becomes 5.
    const size_t at = std::min<size_t>(position, text.size());
    try {
        text.insert(at, units, count);
    } catch (...) {
        // The text stays as it was; its layout is still rebuilt below.
        HResultFromException();
    }
    // The whole text takes one format, so no run has to be moved to make room for the new units.
    ApplyFormat(layout, text, m_format);
    return S_OK;
}

HRESULT LayoutEditor::RemoveText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text, UINT32 position, UINT32 count)
{
    const ComPtr<IDWriteTextLayout> oldLayout = layout;
    // Taken before the erase, because the runs are still read at their old positions.
    const UINT32 oldLength = Length(text);
    // A position equal to the length passes and removes nothing; one beyond it would make erase
    // throw.
    if (position > oldLength) {
        return S_OK;
    }
    text.erase(position, count);
    if (FAILED(RebuildLayout(layout, text))) {
        return S_OK;
    }
    CopyLayoutSettings(oldLayout.Get(), layout.Get());
    // The count is limited before the position is added, so a huge count cannot overflow. With
    // length 10, position 3 and count 4, end is 7 and removed is 4; with count 0xFFFFFFFF, end is
    // 10.
    const UINT32 end = std::min(oldLength - position, count) + position;
    const UINT32 removed = end - position;
    // Units before the gap keep their place, and those after it move down by the removed count:
    // old 7 to 10 become 3 to 6 in the same example.
    CopyFormatRuns(oldLayout.Get(), 0, position, 0, layout.Get(), false);
    CopyFormatRuns(oldLayout.Get(), end, oldLength, removed, layout.Get(), true);
    // What was formatted at the old end carries on after the new end.
    CopyRangeFormat(oldLayout.Get(), oldLength, layout.Get(), Length(text), 0xFFFFFFFFu, nullptr);
    ApplyTextColor(layout.Get());
    return S_OK;
}

HRESULT LayoutEditor::ResizeLayout(ComPtr<IDWriteTextLayout>& layout, const std::wstring& text, float width, float height)
{
    IDWriteTextLayout* created = nullptr;
    // Creates the layout directly because RebuildLayout would take over the old maximum size. On
    // failure the holder still has the old layout.
    if (FAILED(m_pFactory->CreateTextLayout(text.c_str(), Length(text), layout.Get(), width, height, &created))) {
        return S_OK;
    }
    // This reference has to be taken before ReplaceInterface, which releases the holder's.
    const ComPtr<IDWriteTextLayout> oldLayout = layout;
    ReplaceInterface(layout, created);
    CopyLayoutSettings(oldLayout.Get(), layout.Get());
    CopyFormatRuns(oldLayout.Get(), 0, Length(text), 0, layout.Get(), false);
    ApplyTextColor(layout.Get());
    return S_OK;
}

HRESULT LayoutEditor::ClearText(ComPtr<IDWriteTextLayout>& layout, std::wstring& text)
{
    text.clear();
    // No runs are left to copy: the empty layout starts with the old overall format, and the next
    // insertion applies the stored format again.
    const HRESULT hr = RebuildLayout(layout, text);
    ApplyTextColor(layout.Get());
    return hr;
}

} // namespace Quillmark

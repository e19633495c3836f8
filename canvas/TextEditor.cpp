/*
 * Edits a text inside a box: keeps the string, its DirectWrite layout, a caret and a selection,
 * draws them, and keeps the input method's composition window by the caret. Keys, characters,
 * mouse and edit commands end in MoveCaret or in an insertion or removal through m_layoutSync,
 * which is handed layout and string together. The caret is the sum of m_caretIndex and
 * m_caretTrailing, and the selection runs from m_selectionAnchor to it. Methods that take m_lock
 * call one another while holding it, so the same thread must be able to take it again.
 */
#include "canvas/TextEditor.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>
#include <vector>

#include <imm.h>

#include "canvas/ClipboardText.h"
#include "canvas/TextHitTest.h"

namespace Quillmark {

namespace {

constexpr wchar_t kDefaultText[] = L"Text";
constexpr UINT32 kBoxFill = 0x88FFFFFF;
constexpr UINT32 kSelectionFill = 0xFF87CEFA;
constexpr UINT32 kObjectSelectionFill = 0x8087CEFA;
constexpr UINT32 kCaretFill = 0xFF000000;
// These two are the buffer lengths that ReadCaretFormat passes for the family and locale arrays of
// FontFormat, so neither may exceed its array.
constexpr UINT32 kFamilyNameLength = 100;
constexpr UINT32 kLocaleNameLength = 85;
constexpr DWORD kDefaultCaretWidth = 2;
// Bits of m_mouseFlags, one for each button, since both can be down at once.
constexpr BYTE kLeftDrag = 0x01;
constexpr BYTE kMiddleDrag = 0x02;

// UTF-16 writes a character beyond U+FFFF as two units, a high one from this range followed by a
// low one; deleting one alone would leave a broken half.
bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool ReadLines(IDWriteTextLayout* layout, std::vector<DWRITE_LINE_METRICS>& lines)
{
    // An empty list counts as failure, so callers can index the lines without another check.
    return SUCCEEDED(TextHitTest::ReadLineMetrics(layout, &lines)) && !lines.empty();
}

bool ReadClusters(IDWriteTextLayout* layout, std::vector<DWRITE_CLUSTER_METRICS>& clusters)
{
    return SUCCEEDED(TextHitTest::ReadClusterMetrics(layout, &clusters));
}

// The line that holds the position (the first whose end lies beyond it, else the last) and
// where that line starts.
size_t LineOf(const std::vector<DWRITE_LINE_METRICS>& lines, UINT32 position, UINT32* lineStart)
{
    UINT32 start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // With lines of 5 and 3 units, position 4 is on the first line, position 5 on the second,
        // which starts at 5, and position 8 or more still gives the second.
        if (start + lines[i].length > position || i + 1 == lines.size()) {
            *lineStart = start;
            return i;
        }
        start += lines[i].length;
    }
    *lineStart = 0;
    // Reached only with no lines at all.
    return 0;
}

} // namespace

ModifierKeys HeldModifierKeys()
{
    // The high bit: held down.
    return ModifierKeys{(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0};
}

bool AngleNearQuarterTurn(float angleDegrees)
{
    // True from 45 up to but not including 135 degrees, and again half a turn on: 44 gives 89, 45
    // gives 90, 90 gives 135, while 135 gives 180, which wraps to 0. The sign of the angle makes
    // no difference.
    return std::fmod(std::fabs(angleDegrees) + 45.0f, 180.0f) >= 90.0f;
}

TextEditor::TextEditor(IDWriteFactory* factory) : m_layoutSync(factory) {}

HRESULT TextEditor::Create(HWND window, const wchar_t* defaultText, IDWriteTextFormat* format, IDWriteFactory* factory,
                           TextEditor** editor)
{
    if (editor == nullptr) {
        return E_POINTER;
    }
    *editor = nullptr;
    if (factory == nullptr || format == nullptr || defaultText == nullptr) {
        return E_INVALIDARG;
    }
    // The new editor stays with created until Initialize has succeeded, so on failure the caller's
    // pointer remains null; Detach then hands the reference over.
    ComPtr<TextEditor> created(new (std::nothrow) TextEditor(factory));
    if (!created) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->Initialize(window, defaultText, format, factory);
    if (SUCCEEDED(hr)) {
        *editor = created.Detach();
    }
    return hr;
}

HRESULT TextEditor::Initialize(HWND window, const wchar_t* defaultText, IDWriteTextFormat* format,
                               IDWriteFactory* factory)
{
    // Copying the string can throw; the exception is turned into an HRESULT here, so Create
    // reports it like its other failures.
    try {
        m_text = defaultText;
    } catch (...) {
        return HResultFromException();
    }
    // The box starts 1 x 1; the canvas gives it its real size.
    const HRESULT hr = factory->CreateTextLayout(m_text.c_str(), TextLength(), format, 1.0f, 1.0f, &m_pLayout);
    if (FAILED(hr)) {
        return hr;
    }
    m_boxWidth = 1.0f;
    m_boxHeight = 1.0f;
    // Needs the layout just made: it gives m_typingFormat its first values from the format the
    // text was laid out with.
    ReadCaretFormat();

    m_boxFillEffect = new (std::nothrow) DrawingEffect(kBoxFill);
    m_selectionFillEffect = new (std::nothrow) DrawingEffect(kSelectionFill);
    m_objectSelectionEffect = new (std::nothrow) DrawingEffect(kObjectSelectionFill);
    m_caretEffect = new (std::nothrow) DrawingEffect(kCaretFill);
    if (!m_boxFillEffect || !m_selectionFillEffect || !m_objectSelectionEffect || !m_caretEffect) {
        return E_OUTOFMEMORY;
    }
    // Serves both as the window whose input context is moved and as the clipboard's owner.
    m_imeWindow = window;
    return S_OK;
}

void TextEditor::AttachRenderer(RenderTarget* renderer)
{
    CriticalSectionLock lock(m_lock);
    // Null is allowed: Draw does nothing without a renderer.
    m_pRenderer = renderer;
}

HRESULT TextEditor::ResetText()
{
    CriticalSectionLock lock(m_lock);
    m_selectionAnchor = 0;
    m_caretIndex = 0;
    m_caretTrailing = 0;
    m_text = kDefaultText;
    // The position is kept and the size drops to nothing. The string is replaced beforehand,
    // because SetBox passes it on with the layout.
    SetBox(m_boxX, m_boxY, 0.0f, 0.0f);
    MoveCaret(CaretMove::ToLeadingEdge, 0, false, true);
    // One past the end, so the whole text is selected and the first key typed replaces it.
    MoveCaret(CaretMove::ToLeadingEdge, TextLength() + 1, true, true);
    return S_OK;
}

HRESULT TextEditor::ClearText()
{
    CriticalSectionLock lock(m_lock);
    const HRESULT hr = m_layoutSync.ClearText(m_pLayout, m_text);
    m_selectionAnchor = 0;
    m_caretIndex = 0;
    m_caretTrailing = 0;
    // The fields are already 0, so MoveCaret finds nothing changed and returns before reading a
    // format: m_typingFormat outlives the cleared text.
    MoveCaret(CaretMove::ToLeadingEdge, 0, false, true);
    return hr;
}

HRESULT TextEditor::SetFontFormat(const FontFormat& format)
{
    CriticalSectionLock lock(m_lock);
    m_layoutSync.ApplyFormat(m_pLayout, m_text, format);
    // Kept apart from the layout so that GetCaretFormat reports this format until a caret move
    // with refresh reads another.
    m_typingFormat = format;
    return S_OK;
}

HRESULT TextEditor::SetTextColor(UINT32 color)
{
    CriticalSectionLock lock(m_lock);
    return m_layoutSync.SetTextColor(m_pLayout.Get(), color);
}

float TextEditor::TextHeight() const
{
    CriticalSectionLock lock(m_lock);
    DWRITE_TEXT_METRICS metrics{};
    // The height of the laid out text, not of the box; 0 without a layout or when the metrics
    // cannot be read.
    return m_pLayout && SUCCEEDED(m_pLayout->GetMetrics(&metrics)) ? metrics.height : 0.0f;
}

HRESULT TextEditor::SetBox(float x, float y, float width, float height)
{
    CriticalSectionLock lock(m_lock);
    m_boxX = x;
    m_boxY = y;
    m_boxWidth = width;
    m_boxHeight = height;
    // The layout learns only the size. Its coordinates start at the box's corner, so drawing adds
    // m_boxX and m_boxY, and mouse points have them taken off.
    return m_layoutSync.ResizeLayout(m_pLayout, m_text, width, height);
}

void TextEditor::SetDrawingScale(float scale)
{
    CriticalSectionLock lock(m_lock);
    // PlaceCompositionWindow divides by the scale, so it must not be 0.
    m_scale = scale;
}

void TextEditor::SetOffset(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    m_offsetX = x;
    // Goes into the composition window's place, not into drawing or hit testing.
    m_offsetY = y;
}

IDWriteTextLayout* TextEditor::GetLayout() const
{
    CriticalSectionLock lock(m_lock);
    // Lent to the caller without a reference of its own; the lock covers only the reading of the
    // pointer.
    return m_pLayout.Get();
}

HRESULT TextEditor::GetText(std::wstring* text)
{
    if (text == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    try {
        *text = m_text;
    } catch (...) {
        return HResultFromException();
    }
    return S_OK;
}

bool TextEditor::ContainsPoint(float x, float y) const
{
    CriticalSectionLock lock(m_lock);
    // The edges themselves do not count, so a box without width or height contains no point.
    return x > m_boxX && x < m_boxX + m_boxWidth && y > m_boxY && y < m_boxY + m_boxHeight;
}

UINT32 TextEditor::GetCaretPosition() const
{
    CriticalSectionLock lock(m_lock);
    return m_caretIndex + m_caretTrailing;
}

DWRITE_TEXT_RANGE TextEditor::GetSelectionRange() const
{
    CriticalSectionLock lock(m_lock);
    const UINT32 caret = m_caretIndex + m_caretTrailing;
    // Anchor and caret may stand in either order, and the caret may lie past the end: after
    // ResetText the anchor is 0 and the caret 5 in a text of 4 units, which gives start 0 and
    // length 4.
    const UINT32 start = std::min(std::min(m_selectionAnchor, caret), TextLength());
    const UINT32 end = std::min(std::max(m_selectionAnchor, caret), TextLength());
    return DWRITE_TEXT_RANGE{start, end - start};
}

FontFormat TextEditor::GetCaretFormat() const
{
    CriticalSectionLock lock(m_lock);
    return m_typingFormat;
}

// Moves the caret to an edge of the cluster that holds m_caretIndex. If the hit test reports a
// cluster at 3 with length 2 for index 4, the caret becomes 3 + 0, or 3 + 2 on the trailing side.
// A failed hit test leaves the caret as it was.
void TextEditor::SnapCaret(bool trailing, bool skipZeroWidth)
{
    float x = 0.0f;
    float y = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (FAILED(TextHitTest::TextPosition(m_pLayout.Get(), m_caretIndex, FALSE, &x, &y, &metrics))) {
        return;
    }
    m_caretIndex = metrics.textPosition;
    m_caretTrailing = trailing ? metrics.length : 0;
    // A cluster drawn with no width (a line break) is stepped over rather than stood beside.
    if (skipZeroWidth && metrics.width == 0.0f) {
        // Folding the trailing part into the index leaves the sum unchanged; the caret now stands
        // on the leading side of what follows.
        m_caretIndex += m_caretTrailing;
        m_caretTrailing = 0;
    }
}

bool TextEditor::IsCrLfBefore(UINT32 position) const
{
    // Whether the position falls between the two units of a line break: in "a\r\nb" that is
    // position 2 only. The bounds keep both reads inside the string.
    return position > 0 && position < TextLength() && m_text[position - 1] == L'\r' && m_text[position] == L'\n';
}

// Each case sets the index and trailing pair; the shared end then pulls the anchor along unless
// extend is set. The count is used only by the character and edge moves. Callers pass refresh as
// false after typing, so that m_typingFormat survives the step. The result tells whether caret or
// anchor changed.
bool TextEditor::MoveCaret(CaretMove move, UINT32 count, bool extend, bool refresh)
{
    CriticalSectionLock lock(m_lock);
    const UINT32 oldCaret = m_caretIndex + m_caretTrailing;
    const UINT32 oldAnchor = m_selectionAnchor;

    switch (move) {
    case CaretMove::PrevCluster:
        // Makes the caret's full position the index, so that one unit back from it lies in the
        // cluster before the caret.
        m_caretIndex += m_caretTrailing;
        m_caretTrailing = 0;
        if (m_caretIndex > 0) {
            --m_caretIndex;
            SnapCaret(false, true);
        }
        // From position 3 in "a\r\nb" the step back lands on 2, between the two units, so one more
        // step puts the caret at 1, before the whole break.
        if (IsCrLfBefore(m_caretIndex + m_caretTrailing)) {
            m_caretIndex = m_caretIndex + m_caretTrailing - 1;
            SnapCaret(false, true);
        }
        break;
    case CaretMove::NextCluster:
        m_caretIndex = oldCaret;
        SnapCaret(true, true);
        // The same rule forwards: from 1 the step lands on 2 and goes on to 3.
        if (IsCrLfBefore(m_caretIndex + m_caretTrailing)) {
            m_caretIndex = m_caretIndex + m_caretTrailing + 1;
            SnapCaret(false, true);
        }
        break;
    case CaretMove::LineUp:
    case CaretMove::LineDown:
        MoveVertically(move == CaretMove::LineDown);
        break;
    case CaretMove::BackChars:
        // Limited to the old position, as the unsigned subtraction would otherwise wrap below 0.
        m_caretIndex = oldCaret - std::min(count, oldCaret);
        m_caretTrailing = 0;
        break;
    case CaretMove::ForwardChars: {
        // The limit keeps the sum from wrapping past the largest UINT32.
        m_caretIndex = oldCaret + std::min(count, 0xFFFFFFFFu - oldCaret);
        m_caretTrailing = 0;
        float x = 0.0f;
        float y = 0.0f;
        DWRITE_HIT_TEST_METRICS metrics{};
        if (SUCCEEDED(TextHitTest::TextPosition(m_pLayout.Get(), m_caretIndex, FALSE, &x, &y, &metrics))) {
            // Past the end the hit test reports the last cluster, whose end brings the caret back
            // to the end of the text. Inside the text the smaller value is the position itself.
            m_caretIndex = std::min(m_caretIndex, metrics.textPosition + metrics.length);
        }
        break;
    }
    case CaretMove::WordStart:
        MoveToWordStart(oldCaret);
        break;
    case CaretMove::WordEnd:
        MoveToWordEnd(oldCaret);
        break;
    case CaretMove::LineStart:
    case CaretMove::LineEnd:
        MoveToLineEdge(move == CaretMove::LineEnd);
        break;
    case CaretMove::TextStart:
        m_caretIndex = 0;
        m_caretTrailing = 0;
        break;
    case CaretMove::SelectAll:
        // The anchor goes to the start and extend is forced on, so the shared end of the function
        // does not pull the anchor to the caret.
        m_selectionAnchor = 0;
        extend = true;
        [[fallthrough]];
    case CaretMove::TextEnd:
        // Lies beyond any text, so the hit test reports the last cluster and its trailing side is
        // the end of the text.
        m_caretIndex = 0xFFFFFFFF;
        m_caretTrailing = 0;
        SnapCaret(true, false);
        break;
    case CaretMove::ToLeadingEdge:
        // Taken as given, without a limit; ResetText relies on this to go one past the end.
        m_caretIndex = count;
        m_caretTrailing = 0;
        break;
    case CaretMove::ToTrailingEdge:
        m_caretIndex = count;
        SnapCaret(true, false);
        break;
    default:
        return false;
    }

    const UINT32 caret = m_caretIndex + m_caretTrailing;
    if (!extend) {
        m_selectionAnchor = caret;
    }
    // The anchor counts as well: with text selected up to the end, the End key leaves the caret in
    // place but drops the selection.
    const bool moved = caret != oldCaret || m_selectionAnchor != oldAnchor;
    if (moved) {
        if (refresh) {
            ReadCaretFormat();
        }
        // Called for its side effect, moving the composition window to the new caret; the
        // rectangle is not needed here.
        CaretRect();
    }
    return moved;
}

// Finds the last place before the given position where a line may wrap, or 0. In "one two", with a
// wrap allowed after the space at 4, position 6 goes to 4 and position 4 goes to 0.
void TextEditor::MoveToWordStart(UINT32 from)
{
    std::vector<DWRITE_CLUSTER_METRICS> clusters;
    if (!ReadClusters(m_pLayout.Get(), clusters)) {
        return;
    }
    // Changed only once the clusters are read, so a failure leaves the caret alone.
    m_caretIndex = 0;
    m_caretTrailing = 0;
    UINT32 position = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : clusters) {
        position += cluster.length;
        if (cluster.canWrapLineAfter) {
            if (position >= from) {
                break;
            }
            m_caretIndex = position;
        }
    }
}

void TextEditor::MoveToWordEnd(UINT32 from)
{
    std::vector<DWRITE_CLUSTER_METRICS> clusters;
    if (!ReadClusters(m_pLayout.Get(), clusters)) {
        return;
    }
    UINT32 position = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : clusters) {
        // The caret follows each cluster's trailing side and stops at the first one, starting at
        // or after the given position, that a line may wrap behind. From 0 in "one two" that is
        // the space, 3 + 1 = 4; without such a cluster the caret ends behind the last one.
        m_caretIndex = position;
        m_caretTrailing = cluster.length;
        if (position >= from && cluster.canWrapLineAfter) {
            break;
        }
        position += cluster.length;
    }
}

void TextEditor::MoveToLineEdge(bool end)
{
    std::vector<DWRITE_LINE_METRICS> lines;
    if (!ReadLines(m_pLayout.Get(), lines)) {
        return;
    }
    UINT32 lineStart = 0;
    // Looked up by m_caretIndex alone, not by the sum: behind the last cluster of a wrapped line
    // the sum is already the next line's start, and the caret would jump a line.
    const DWRITE_LINE_METRICS& line = lines[LineOf(lines, m_caretIndex, &lineStart)];
    m_caretIndex = lineStart;
    m_caretTrailing = 0;
    if (end) {
        // The last unit before the line break, then the trailing side of its cluster.
        const UINT32 drawn = line.length - line.newlineLength;
        // A line that starts at 10 with 7 units, 2 of them its break, has 5 drawn; the index
        // becomes 10 + 5 - 1 = 14. Taking 0 for a line with nothing drawn keeps the subtraction
        // below from wrapping.
        m_caretTrailing = drawn > 0 ? 1 : 0;
        m_caretIndex += drawn - m_caretTrailing;
        SnapCaret(true, false);
    }
}

void TextEditor::MoveVertically(bool down)
{
    std::vector<DWRITE_LINE_METRICS> lines;
    if (!ReadLines(m_pLayout.Get(), lines)) {
        return;
    }
    UINT32 lineStart = 0;
    const size_t line = LineOf(lines, m_caretIndex, &lineStart);
    // No line to go to on that side: the caret stays where it is.
    if (down ? line + 1 >= lines.size() : line == 0) {
        return;
    }
    UINT32 targetStart = lineStart;
    if (down) {
        targetStart = lineStart + lines[line].length;
    } else {
        // Line lengths include the break, so the line above starts exactly its own length earlier:
        // with lines of 5 and 3 units, 5 - 5 = 0.
        targetStart = lineStart - lines[line - 1].length;
    }

    float caretX = 0.0f;
    float caretY = 0.0f;
    float lineX = 0.0f;
    float lineY = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    // The first call supplies the caret's x, the second the target line's y; metrics from both are
    // overwritten by the hit test below.
    if (FAILED(TextHitTest::TextPosition(m_pLayout.Get(), m_caretIndex, m_caretTrailing > 0, &caretX, &caretY,
                                         &metrics)) ||
        FAILED(TextHitTest::TextPosition(m_pLayout.Get(), targetStart, FALSE, &lineX, &lineY, &metrics))) {
        return;
    }
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    // The x is that of the caret as it stands, not one remembered across moves, so passing a short
    // line can shift the column for the lines after it.
    if (FAILED(TextHitTest::Point(m_pLayout.Get(), caretX, lineY, &trailing, &inside, &metrics))) {
        return;
    }
    m_caretIndex = metrics.textPosition;
    // The whole cluster, so the caret never stands inside a surrogate pair.
    m_caretTrailing = trailing && metrics.length > 0 ? metrics.length : 0;
}

void TextEditor::ReadCaretFormat()
{
    // Takes the unit before the caret, so typing goes on in the style of the text to its left; at
    // the start of the text it is the first unit.
    UINT32 position = m_caretIndex + m_caretTrailing;
    if (position > 0) {
        --position;
    }
    IDWriteTextLayout* layout = m_pLayout.Get();
    FontFormat& format = m_typingFormat;
    layout->GetFontFamilyName(position, format.family, kFamilyNameLength, nullptr);
    layout->GetLocaleName(position, format.locale, kLocaleNameLength, nullptr);
    layout->GetFontWeight(position, &format.weight, nullptr);
    layout->GetFontStyle(position, &format.style, nullptr);
    layout->GetFontStretch(position, &format.stretch, nullptr);
    layout->GetFontSize(position, &format.size, nullptr);
    layout->GetUnderline(position, &format.underline, nullptr);
    layout->GetStrikethrough(position, &format.strikethrough, nullptr);
    ComPtr<IUnknown> effect;
    layout->GetDrawingEffect(position, &effect, nullptr);
    // Text without a drawing effect reports colour 0.
    format.color = effect ? DrawingEffect::FromUnknown(effect.Get())->GetColor() : 0;
}

D2D1_RECT_F TextEditor::CaretRect()
{
    CriticalSectionLock lock(m_lock);
    D2D1_RECT_F rect{};
    if (!m_pLayout) {
        return rect;
    }
    float caretX = 0.0f;
    float caretY = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    TextHitTest::TextPosition(m_pLayout.Get(), m_caretIndex, m_caretTrailing > 0, &caretX, &caretY, &metrics);
    const float height = metrics.height;
    // With a selection the top comes from a range of length 0 at m_caretIndex, while x and height
    // stay as the first hit test gave them.
    if (GetSelectionRange().length > 0) {
        std::vector<DWRITE_HIT_TEST_METRICS> range;
        if (SUCCEEDED(TextHitTest::TextRange(m_pLayout.Get(), m_caretIndex, 0, 0.0f, 0.0f, &range)) &&
            !range.empty()) {
            caretY = range.front().top;
        }
    }
    DWORD caretWidth = kDefaultCaretWidth;
    if (!SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caretWidth, 0)) {
        // Set again because a failed call need not have left the default in place.
        caretWidth = kDefaultCaretWidth;
    }
    const float width = static_cast<float>(caretWidth);
    // For a caret at x = 10 in a box at 100, with width 2 and scale 1, left is 10 - 1 + 100 - 0.5
    // = 108.5 and right is 108.5 + 2 + 0.5 = 111. Only the width on the right side is scaled.
    rect.left = caretX - width / 2.0f + m_boxX - 0.5f;
    rect.right = rect.left + width * m_scale + 0.5f;
    rect.top = caretY + m_boxY;
    rect.bottom = caretY + height + m_boxY;
    // Every call moves the composition window, including the one made while drawing.
    PlaceCompositionWindow(caretX, rect.bottom);
    return rect;
}

void TextEditor::PlaceCompositionWindow(float caretX, float bottom)
{
    HIMC context = ImmGetContext(m_imeWindow);
    if (context == nullptr) {
        return;
    }
    // The composition window is placed in window units, the caret is in drawing pixels.
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    // caretX is still relative to the layout and needs m_boxX added, whereas bottom already
    // includes m_boxY and takes only the offset.
    form.ptCurrentPos.x = static_cast<LONG>((caretX + m_boxX + m_offsetX) / m_scale);
    form.ptCurrentPos.y = static_cast<LONG>((bottom + m_offsetY) / m_scale);
    ImmSetCompositionWindow(context, &form);
    // Each context obtained from ImmGetContext has to be released for the same window.
    ImmReleaseContext(m_imeWindow, context);
}

void TextEditor::Draw()
{
    CriticalSectionLock lock(m_lock);
    if (!m_visible || !m_pRenderer) {
        return;
    }
    RenderTarget* renderer = m_pRenderer.Get();
    // The box's own view transform is the identity, so drawing keeps the target's transform.
    DWRITE_MATRIX saved{};
    renderer->GetTransform(&saved);
    renderer->SetTransform(saved);

    const D2D1_RECT_F page = D2D1::RectF(m_boxX, m_boxY, m_boxX + m_boxWidth, m_boxY + m_boxHeight);
    renderer->FillRectangle(page, m_boxFillEffect.Get());
    // Paired with PopClip at the end; nothing in between may return early, or the clip would stay
    // on the target.
    renderer->PushClip(page, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length > 0) {
        std::vector<DWRITE_HIT_TEST_METRICS> pieces;
        // Asked for with origin 0, 0, so the pieces are relative to the layout and the box's
        // corner is added to each.
        if (SUCCEEDED(TextHitTest::TextRange(m_pLayout.Get(), selection.startPosition, selection.length, 0.0f, 0.0f,
                                             &pieces))) {
            // Without antialiasing, pieces that meet at a fraction of a pixel show no blended seam
            // between them.
            renderer->SetAntialiasing(false);
            for (const DWRITE_HIT_TEST_METRICS& piece : pieces) {
                renderer->FillRectangle(D2D1::RectF(piece.left + m_boxX, piece.top + m_boxY,
                                                    piece.left + piece.width + m_boxX,
                                                    piece.top + piece.height + m_boxY),
                                        m_selectionFillEffect.Get());
            }
        }
    }
    renderer->SetAntialiasing(false);
    renderer->FillRectangle(CaretRect(), m_caretEffect.Get());
    // The target is the canvas's, whose shapes are drawn antialiased.
    renderer->SetAntialiasing(true);

    // Drawn last, so the letters lie on top of the selection and the caret.
    renderer->DrawTextLayout(m_pLayout.Get(), D2D1::Point2F(m_boxX, m_boxY));
    renderer->SetTransform(saved);
    renderer->PopClip();
}

void TextEditor::EraseSelection()
{
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length == 0) {
        return;
    }
    // The range is read before the removal and its start reused after it: that position is not
    // shifted by the removal, whereas the old caret may lie beyond the shortened text.
    m_layoutSync.RemoveText(m_pLayout, m_text, selection.startPosition, selection.length);
    MoveCaret(CaretMove::ToLeadingEdge, selection.startPosition, false, true);
}

void TextEditor::InsertAtCaret(const wchar_t* units, UINT32 count)
{
    // Leaves the caret where it was. Callers erase the selection first and move the caret past the
    // new units afterwards.
    m_layoutSync.InsertText(m_pLayout, m_text, m_caretIndex + m_caretTrailing, units, count);
}

void TextEditor::OnKey(UINT virtualKey, ModifierKeys held)
{
    CriticalSectionLock lock(m_lock);
    const bool shift = held.shift;
    const bool control = held.control;
    switch (virtualKey) {
    case VK_BACK:
        Backspace();
        break;
    case VK_RETURN: {
        EraseSelection();
        // Read after the selection is erased, since erasing moves the caret. Passing refresh as
        // false below keeps the typing format across the new line.
        const UINT32 caret = m_caretIndex + m_caretTrailing;
        InsertAtCaret(L"\r\n", 2);
        MoveCaret(CaretMove::ToLeadingEdge, caret + 2, false, false);
        break;
    }
    case VK_END:
        MoveCaret(control ? CaretMove::TextEnd : CaretMove::LineEnd, 0, shift, true);
        break;
    case VK_HOME:
        MoveCaret(control ? CaretMove::TextStart : CaretMove::LineStart, 0, shift, true);
        break;
    case VK_LEFT:
        MoveCaret(control ? CaretMove::WordStart : CaretMove::PrevCluster, 1, shift, true);
        break;
    case VK_UP:
        MoveCaret(CaretMove::LineUp, 1, shift, true);
        break;
    case VK_RIGHT:
        MoveCaret(control ? CaretMove::WordEnd : CaretMove::NextCluster, 1, shift, true);
        break;
    case VK_DOWN:
        MoveCaret(CaretMove::LineDown, 1, shift, true);
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes; with both held, copying wins.
        if (control) {
            Copy();
        } else if (shift) {
            Paste();
        }
        break;
    case VK_DELETE:
        DeleteForward();
        break;
    // Without Ctrl the letter keys do nothing here; typed letters arrive through OnCharacter.
    case 'A':
        if (control) {
            MoveCaret(CaretMove::SelectAll, 0, true, true);
        }
        break;
    case 'C':
        if (control) {
            Copy();
        }
        break;
    case 'V':
        if (control) {
            Paste();
        }
        break;
    case 'X':
        if (control) {
            Cut();
        }
        break;
    default:
        break;
    }
}

void TextEditor::Backspace()
{
    if (GetSelectionRange().length > 0) {
        EraseSelection();
        return;
    }
    const UINT32 caret = m_caretIndex + m_caretTrailing;
    if (caret == 0) {
        return;
    }
    UINT32 count = 1;
    // The bounds keep both reads inside the string. In "a\r\n" with the caret at 3 the count is 2
    // and the caret goes to 1. Other units go one at a time, so a combining mark is removed and
    // its base letter stays.
    if (caret >= 2 && caret <= TextLength()) {
        const wchar_t before = m_text[caret - 1];
        const wchar_t twoBefore = m_text[caret - 2];
        if ((IsLowSurrogate(before) && IsHighSurrogate(twoBefore)) || (before == L'\n' && twoBefore == L'\r')) {
            count = 2;
        }
    }
    // Must come before the removal, which starts at the new m_caretIndex. The typing format is
    // also read while the unit is still there, so deleting the only character keeps its format.
    MoveCaret(CaretMove::BackChars, count, false, true);
    m_layoutSync.RemoveText(m_pLayout, m_text, m_caretIndex, count);
}

void TextEditor::DeleteForward()
{
    if (GetSelectionRange().length > 0) {
        EraseSelection();
        return;
    }
    const UINT32 caret = m_caretIndex + m_caretTrailing;
    // Past the end the hit test reports the last cluster, which lies before the caret.
    if (caret >= TextLength()) {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (FAILED(TextHitTest::TextPosition(m_pLayout.Get(), caret, FALSE, &x, &y, &metrics))) {
        return;
    }
    // Removes the whole cluster at the caret, unlike Backspace, which takes single units except
    // for pairs.
    UINT32 count = metrics.length;
    // A line break goes as a whole, as it does under Backspace.
    if (IsCrLfBefore(metrics.textPosition + 1) && metrics.length == 1) {
        // Needed only when the hit test reports the first unit of the break alone; a break
        // reported as one cluster already has length 2.
        count = 2;
    }
    m_layoutSync.RemoveText(m_pLayout, m_text, metrics.textPosition, count);
    MoveCaret(CaretMove::ToLeadingEdge, metrics.textPosition, false, true);
}

void TextEditor::OnCharacter(UINT32 character)
{
    constexpr UINT32 kTab = 9;
    // Control characters other than the tab are dropped here; Enter and Backspace are handled as
    // keys in OnKey.
    if (character < 32 && character != kTab) {
        return;
    }
    CriticalSectionLock lock(m_lock);
    EraseSelection();
    wchar_t units[2] = {};
    UINT32 count = 1;
    if (character > 0xFFFF) {
        // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogate pairs leave out.
        // For U+1F600 the shift gives 0x7D and the units are 0xD83D and 0xDE00.
        units[0] = static_cast<wchar_t>((character >> 10) + 0xD7C0);
        units[1] = static_cast<wchar_t>((character & 0x3FF) | 0xDC00);
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(character);
    }
    InsertAtCaret(units, count);
    // Steps by a cluster, so both halves of a pair are passed at once, and does not refresh, so
    // that the next character keeps the typing format.
    MoveCaret(CaretMove::NextCluster, count, false, false);
}

std::wstring TextEditor::SelectedText() const
{
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    // GetSelectionRange limits the start to the text's length, so substr cannot throw for its
    // position.
    return m_text.substr(selection.startPosition, selection.length);
}

void TextEditor::Copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (GetSelectionRange().length > 0) {
        ClipboardText::Put(m_imeWindow, SelectedText());
    }
}

void TextEditor::Paste()
{
    EraseSelection();
    UINT32 pasted = 0;
    if (OpenClipboard(m_imeWindow)) {
        if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
            HANDLE data = GetClipboardData(CF_UNICODETEXT);
            const auto* units = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
            if (units != nullptr) {
                // The search for the terminating null stops at the end of the memory block: a
                // block of 12 bytes yields at most 6 units even without a null.
                pasted = static_cast<UINT32>(wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
                InsertAtCaret(units, pasted);
                // Only after the insertion, which reads straight from the locked memory.
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    // Moves by units rather than clusters, as pasted counts units; it is 0 when nothing could be
    // read.
    MoveCaret(CaretMove::ForwardChars, pasted, false, true);
}

void TextEditor::Cut()
{
    // The text is erased only once the clipboard holds it.
    if (GetSelectionRange().length > 0 && ClipboardText::PutNow(m_imeWindow, SelectedText())) {
        EraseSelection();
    }
}

HRESULT TextEditor::OnEditCommand(UINT command)
{
    CriticalSectionLock lock(m_lock);
    switch (command) {
    case TextEditCopy:
        Copy();
        break;
    case TextEditPaste:
        Paste();
        break;
    case TextEditCut:
        Cut();
        break;
    default:
        // An unknown command changes nothing and still reports success.
        break;
    }
    return S_OK;
}

void TextEditor::SetSelectionFromPoint(float x, float y, bool extend)
{
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics{};
    if (FAILED(TextHitTest::Point(m_pLayout.Get(), x - m_boxX, y - m_boxY, &trailing, &inside, &metrics))) {
        return;
    }
    // The trailing flag tells which half of the cluster was hit, so the caret goes to the nearer
    // side. The inside flag is not looked at: a point outside the text moves the caret too.
    MoveCaret(trailing ? CaretMove::ToTrailingEdge : CaretMove::ToLeadingEdge, metrics.textPosition, extend, true);
}

void TextEditor::OnMouseDown(UINT message, float x, float y, ModifierKeys held)
{
    CriticalSectionLock lock(m_lock);
    if (message == WM_LBUTTONDOWN) {
        m_mouseFlags |= kLeftDrag;
        // Shift keeps the old anchor and extends the selection; otherwise the anchor moves here,
        // and the following drag extends from it.
        SetSelectionFromPoint(x, y, held.shift);
    } else if (message == WM_MBUTTONDOWN) {
        m_lastMouseX = x;
        m_lastMouseY = y;
        m_mouseFlags |= kMiddleDrag;
    }
}

void TextEditor::OnMouseMove(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    if ((m_mouseFlags & kLeftDrag) != 0) {
        // Extends whatever keys are held, so the anchor set at the press stays fixed.
        SetSelectionFromPoint(x, y, true);
    }
}

void TextEditor::OnMouseUp(UINT message, float, float)
{
    CriticalSectionLock lock(m_lock);
    if (message == WM_LBUTTONUP) {
        // Clears this button's bit alone, so a drag with the other button goes on. The cast is
        // needed because ~ works on an int.
        m_mouseFlags &= static_cast<BYTE>(~kLeftDrag);
    } else if (message == WM_MBUTTONUP) {
        m_mouseFlags &= static_cast<BYTE>(~kMiddleDrag);
    }
}

void TextEditor::SetVisible(bool visible)
{
    CriticalSectionLock lock(m_lock);
    // Affects Draw only; keys and mouse still edit a hidden text.
    m_visible = visible;
}

} // namespace Quillmark

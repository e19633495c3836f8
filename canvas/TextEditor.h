#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include "canvas/CriticalSection.h"
#include "canvas/DrawingEffect.h"
#include "canvas/FontFormat.h"
#include "canvas/LayoutEditor.h"
#include "canvas/RenderTarget.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The context-menu commands of the text box.
enum TextEditCommand : UINT {
    TextEditCopy = 32771,
    TextEditPaste = 32772,
    TextEditCut = 32773,
};

// The ways the caret moves.
enum class CaretMove : int32_t {
    PrevCluster = 0,    // one cluster back; CR LF counts as one step
    NextCluster = 1,    // to the trailing side of the cluster at the caret; CR LF counts as one
    LineUp = 2,         // straight up, on the previous line
    LineDown = 3,       // straight down, on the next line
    BackChars = 4,      // count units back
    ForwardChars = 5,   // count units forward
    WordStart = 6,      // back to the previous word boundary
    WordEnd = 7,        // forward to the next word boundary
    LineStart = 8,      // start of the caret's line
    LineEnd = 9,        // end of the caret's line, before its line break
    TextStart = 10,     // start of the text
    TextEnd = 11,       // end of the text
    ToLeadingEdge = 12, // to position count
    ToTrailingEdge = 13, // to the trailing side of the cluster at position count
    SelectAll = 14,     // everything, caret at the end
};

// The modifier keys held with a key or a press.
struct ModifierKeys {
    bool shift = false;
    bool control = false;
};

// The modifier keys as the calling thread's key state shows them. On the window's thread that is
// as they were when the input it is handling came, not as they are now: input kept to be handled
// later takes them with it.
ModifierKeys HeldModifierKeys();

// The editable text box of the text tool. The canvas draws it into its annotation layer
// through a text renderer; the user types into it, moves the caret by cluster, word, line and
// whole text, selects with Shift or by dragging, and copies, cuts and pastes plain text. All of
// its text has one formatting, the canvas's text font. The box also places the input-method
// composition window of the canvas window at the caret. Positions are in drawing pixels of the
// canvas; text positions in UTF-16 units, line breaks being CR LF.
//
// Threads: every operation but Draw runs on the user-interface thread; Draw runs under the
// canvas lock on the user-interface thread or on the recording thread. m_lock is taken by
// Draw and by every operation that changes or reads the text, its layout or the caret, so an
// edit never replaces the layout while it is being drawn. It is the innermost lock: nothing
// else is locked while it is held.
class TextEditor final : public ComBase<QiList<IUnknown, QiListNil>> {
public:
    // The new box holds the default text, laid out with the format in a 1 x 1 box; on failure
    // nothing is handed out.
    static HRESULT Create(HWND window, const wchar_t* defaultText, IDWriteTextFormat* format, IDWriteFactory* factory,
                          TextEditor** editor);

    void AttachRenderer(RenderTarget* renderer);
    // "Text", selected whole, in a box of size 0 at the last origin.
    HRESULT ResetText();
    // No text, the caret at the start, in the box as it is.
    HRESULT ClearText();
    // The size is in drawing pixels. The text's colour stays that of its drawing effect, or
    // the text colour once one is given.
    HRESULT SetFontFormat(const FontFormat& format);
    // The colour (0xAARRGGBB) of all the text, kept through every later edit.
    HRESULT SetTextColor(UINT32 color);
    // How tall the lines of the text are, in drawing pixels, however many the box holds.
    float TextHeight() const;
    HRESULT SetBox(float x, float y, float width, float height);
    void SetDrawingScale(float scale);
    void SetOffset(float x, float y);
    // No reference is added.
    IDWriteTextLayout* GetLayout() const;
    HRESULT GetText(std::wstring* text);
    void Draw();
    // Strictly inside the box rectangle.
    bool ContainsPoint(float x, float y) const;
    // The key with the modifier keys that were held with it.
    void OnKey(UINT virtualKey, ModifierKeys held);
    void OnCharacter(UINT32 character);
    HRESULT OnEditCommand(UINT command);
    // A left-button press with Shift held extends the selection to the point.
    void OnMouseDown(UINT message, float x, float y, ModifierKeys held);
    void OnMouseMove(float x, float y);
    void OnMouseUp(UINT message, float x, float y);
    void SetVisible(bool visible);

    // Returns whether the caret or the anchor moved. With extend the anchor stays where it is;
    // with refresh the caret's format is read again.
    bool MoveCaret(CaretMove move, UINT32 count, bool extend, bool refresh);

    // The absolute caret: its position plus its offset to the trailing side of a cluster.
    UINT32 GetCaretPosition() const;
    // From the smaller to the larger of anchor and caret, each limited to the text length.
    DWRITE_TEXT_RANGE GetSelectionRange() const;
    // The formatting at the caret.
    FontFormat GetCaretFormat() const;
    // The caret in canvas drawing coordinates; computing it places the composition window.
    D2D1_RECT_F CaretRect();

private:
    explicit TextEditor(IDWriteFactory* factory);
    ~TextEditor() override = default;

    HRESULT Initialize(HWND window, const wchar_t* defaultText, IDWriteTextFormat* format, IDWriteFactory* factory);
    void SnapCaret(bool trailing, bool skipZeroWidth);
    bool IsCrLfBefore(UINT32 position) const;
    void MoveToWordStart(UINT32 from);
    void MoveToWordEnd(UINT32 from);
    void MoveToLineEdge(bool end);
    void MoveVertically(bool down);
    void ReadCaretFormat();
    void PlaceCompositionWindow(float caretX, float bottom);
    void EraseSelection();
    void InsertAtCaret(const wchar_t* units, UINT32 count);
    void Backspace();
    void DeleteForward();
    // The selection reaches the clipboard even when another program holds it open a moment
    // (ClipboardText); a cut erases it only once the clipboard holds it.
    void Copy();
    void Paste();
    void Cut();
    std::wstring SelectedText() const;
    void SetSelectionFromPoint(float x, float y, bool extend);
    UINT32 TextLength() const { return static_cast<UINT32>(m_text.size()); }

    HWND m_imeWindow = nullptr;
    ComPtr<RenderTarget> m_pRenderer;
    ComPtr<DrawingEffect> m_boxFillEffect;
    ComPtr<DrawingEffect> m_selectionFillEffect;
    ComPtr<DrawingEffect> m_objectSelectionEffect;
    ComPtr<DrawingEffect> m_caretEffect;
    ComPtr<IDWriteTextLayout> m_pLayout;
    LayoutEditor m_layoutSync;
    FontFormat m_typingFormat{};
    UINT32 m_selectionAnchor = 0;
    UINT32 m_caretIndex = 0;
    UINT32 m_caretTrailing = 0;
    std::wstring m_text;
    float m_boxX = 0.0f;
    float m_boxY = 0.0f;
    float m_boxWidth = 1.0f;
    float m_boxHeight = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    mutable CriticalSection m_lock;
    BYTE m_mouseFlags = 0;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    bool m_visible = true;
    float m_scale = 1.0f;
};

// Whether an angle in degrees lies nearer a quarter turn than a half turn, so that a view
// turned by it has its width and height exchanged.
bool AngleNearQuarterTurn(float angleDegrees);

} // namespace Quillmark

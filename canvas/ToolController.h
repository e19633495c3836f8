#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "canvas/AnnotationDocument.h"
#include "canvas/CanvasLayout.h"
#include "canvas/CanvasServices.h"
#include "canvas/FontFormat.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/OffscreenCompositor.h"
#include "canvas/ShapeKind.h"
#include "canvas/TextEditor.h"
#include "canvas/TextRenderTarget.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The colour of the text font until the font chooser gives it one: opaque black. Text is drawn
// in the ink colour.
inline constexpr UINT32 kTextBoxTextColor = 0xFF000000;

// What the pointer is doing with the current shape.
enum class EditState : int32_t {
    // Nothing: a press starts a new shape.
    None = 0,
    // Moving the current shape by its body, or resizing it by a handle.
    Moving = 1,
    // Drawing a new shape; kept after the release while that shape stays current.
    Drawing = 2,
    // A press inside the text box of the current text shape.
    TextPress = 3,
};

// What the tools work on, as its canvas's layout leaves it; the canvas hands it to every
// operation.
struct ToolSurface {
    HWND window = nullptr;
    // The annotation layer; its units are drawing pixels.
    ID2D1BitmapRenderTarget* layer = nullptr;
    // Drawing pixels per window unit.
    float scale = 1.0f;
    // The video rectangle in window units, the units positions come in.
    D2D1_RECT_F videoRect{};
    // The font of new text shapes, in points.
    const FontFormat* font = nullptr;
    // What the text box is made with.
    ID2D1Factory* d2dFactory = nullptr;
    IDWriteFactory* dwriteFactory = nullptr;
    IDWriteTextFormat* textFormat = nullptr;
};

// The pointer and keyboard side of a canvas: the drawing tools and their pen, the state machine
// that turns presses, moves and releases into new shapes and moves or resizes the current one,
// the text box that typing goes to, the cursors, erasing, and the copies, duplicates and
// cut-outs of a selected region. Finished shapes go to the annotation document.
//
// Threads: the user-interface thread, under the canvas lock; the frame and recording threads
// read the pointer state and the handle points, under the same lock, for the window's
// previews.
class ToolController {
public:
    using Notifier = AnnotationDocument::Notifier;
    using Redrawer = std::function<HRESULT()>;

    // redraw asks for what the window shows to be drawn again after a change, redrawGrown after a
    // move that only added points to the shape being drawn, redrawMarks after a move that only
    // moved the tool's marks over the shapes.
    ToolController(AnnotationDocument& document, OffscreenCompositor& compositor, const CanvasServices& services,
                   Notifier notify, Redrawer redraw, Redrawer redrawGrown, Redrawer redrawMarks);

    // The pen of new shapes from the settings; a missing value keeps its default.
    void ReadSettings();

    // Pointer and keyboard input, positions in window units, with the modifier keys held when it
    // came. The thread's capture of the pointer is its window's to take and let go as the input
    // comes: input handed over later, a release among it, leaves it as it is.
    void Enter();
    void Leave();
    void Press(const ToolSurface& surface, float x, float y, ModifierKeys held);
    // A move to (x, y), after the positions passed since the last move, oldest first: while a
    // button is down each of them reaches the shape being drawn or moved.
    void Move(const ToolSurface& surface, const std::vector<D2D1_POINT_2F>& passed, float x, float y);
    // The result of the selection copy when the release ended a selection drag, else S_OK.
    HRESULT Release(const ToolSurface& surface, float x, float y);
    // Whether the position, held in the video rectangle, lies in the text box of the current
    // text shape, where the text menu is offered.
    bool TextMenuAt(const ToolSurface& surface, float x, float y);
    HRESULT EditCommand(const ToolSurface& surface, UINT command);
    void Character(const ToolSurface& surface, UINT character);
    void Key(const ToolSurface& surface, UINT virtualKey, ModifierKeys held);
    void SetTool(const ToolSurface& surface, ShapeKind tool);
    // The cursor while no button is down, at a point in drawing pixels.
    void UpdateHoverCursor(const ToolSurface& surface, D2D1_POINT_2F point);

    // The pen: stored in the settings, given to the current shape, kept for new shapes.
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    HRESULT SetOperationText(const std::wstring& text);

    // The newest change of the drawing undone, or the last undone one redone; E_FAIL, with
    // nothing changed, when there is none. Afterwards no shape on the lists is current.
    HRESULT Undo();
    HRESULT Redo();

    // Erasing, and the copies of a selected region.
    HRESULT EraseAll(const ToolSurface& surface);
    void DuplicateSelection(const ToolSurface& surface);
    void CutSelection(const ToolSurface& surface);
    HRESULT CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region, ID2D1Bitmap* source);
    HRESULT CopySelectionOffscreen(ID2D1Bitmap** region);
    void SaveSelectionToFile(const std::wstring& path);
    // The selected region of the finished shapes as pixels in memory, at its size in drawing
    // pixels; S_FALSE, with nothing made, without a selected region's copy.
    HRESULT RenderSelectionPicture(IWICBitmap** picture, UINT* width, UINT* height);

    // A picture made a shape, current and editable, between the corners, once the shape that
    // was current is finished; only while the import tool is chosen.
    void PlaceImportedPicture(const ToolSurface& surface, IWICBitmapSource* picture,
                              const CanvasLayout::Corners& corners);
    // An import that brings no picture gives the tool back and leaves the drawing as it was.
    void CancelImport();

    // After a new drawing size (fx and fy the old size over the new): the shapes on the new
    // layer, the current shape with the pen and font.
    void RescaleShapes(const ToolSurface& surface, float fx, float fy);
    // The text box after a layout: made when missing, given a renderer on a new layer, the
    // scale, the offset of the drawing in the window and the font.
    void UpdateTextBox(const ToolSurface& surface, bool layoutChanged, D2D1_SIZE_F window, D2D1_SIZE_U drawing);
    // A new font for the text box and the current shape; the result of the redraw that shows
    // the shape with it.
    HRESULT SetTextFont(const ToolSurface& surface);
    // The text box while the text tool is chosen, else null.
    TextEditor* TextBoxToDraw() const;
    // The current shape while a press drags it out and the window's layer follows it move by
    // move, else null.
    IImageOperation* ShapeBeingDrawn() const;
    // The text typed into the box of the current text shape while the box shows; none else.
    std::optional<std::wstring> TypedText() const;

    // What the window's previews show.
    ShapeKind Tool() const { return m_tool; }
    D2D1_POINT_2F CursorPoint() const { return m_cursorPoint; }
    D2D1_COLOR_F LineColor() const { return m_lineColor; }
    float StrokeWidth() const { return m_strokeWidth; }
    const std::vector<D2D1_POINT_2F>& HandlePoints() const { return m_handlePoints; }
    // A selection dragged out and still shown.
    bool SelectionPending() const;
    // A press was taken and its release has not come yet.
    bool Dragging() const { return m_buttonDown; }

private:
    // The tests set up and read back the pointer state through it.
    friend class DrawDeviceProbe;

    using PenColorSetter = HRESULT (STDMETHODCALLTYPE IDrawGeometryOperation::*)(const D2D1_COLOR_F&);

    D2D1_POINT_2F DrawingPoint(const ToolSurface& surface, float x, float y) const;
    // The position held in the video rectangle, kept as the cursor point, in drawing pixels.
    D2D1_POINT_2F ClampedDrawingPoint(const ToolSurface& surface, float x, float y);
    // The current shape finished as a press elsewhere finishes it: deselected, its text taken
    // out of the box, and put on the done list when it changed the drawing. It stays current
    // until the caller puts another shape, or none, in its place.
    void FinishCurrentShape();
    // The current shape deselected and no longer current.
    void LetGoOfCurrentShape();
    bool CurrentShapeIsNewest() const;
    // The undo of the current shape while it is the newest change of the drawing: drawn out,
    // not only clicked, or placed as a picture or a copy, and not on the done list yet; a
    // selection frame changes nothing. It is finished as a press elsewhere would finish it and
    // goes to the redo list. True when it did.
    bool TakeBackCurrentShape();
    HRESULT StepHistory(HRESULT (AnnotationDocument::*step)());
    // One position of a drag, in drawing pixels, to the shape being drawn, moved or typed into.
    void Drag(const ToolSurface& surface, const D2D1_POINT_2F& point);
    void StartShape(const ToolSurface& surface, const D2D1_POINT_2F& point);
    // The text of the box to the shape, and the box starts again; whether the box held any.
    bool CommitText(IDrawGeometryOperation* shape);
    // Whether the text box holds no text.
    bool TextBoxEmpty() const;
    // A text shape that was only clicked, not dragged, made a box to type into at the click.
    void OpenClickedTextBox(const ToolSurface& surface, IDrawGeometryOperation* shape);
    // Makes the text box when there is none and gives it a renderer on the annotation layer.
    void PrepareTextBox(const ToolSurface& surface);
    // The text box inside the current text shape's handles.
    void PlaceTextBox(const ToolSurface& surface);
    // The current text shape grown down, with its box, to hold every line of the box's text.
    void FitTextShapeToText(const ToolSurface& surface);
    FontFormat TextBoxFont(const ToolSurface& surface) const;
    HRESULT MakeSelectionCopies(const ToolSurface& surface);
    // A new shape of the kind with the pen and the scale.
    HRESULT NewImageShape(const ToolSurface& surface, ShapeKind kind, IImageOperation** operation);
    // The picture of a copy into a new file of the working folder.
    void WriteSelectionFile(IWICBitmap* picture, UINT width, UINT height);
    void FloatSelectionCopy(const ToolSurface& surface, IDrawGeometryOperation* copy);
    // Both ends of the stroke points moved 20 window units right and down, as a copy's corners.
    void OffsetStrokeEnds(const ToolSurface& surface);
    void AddStrokeEnds(const ToolSurface& surface, IDrawGeometryOperation* shape);
    HRESULT SetPenColor(const D2D1_COLOR_F* color, D2D1_COLOR_F* member, const wchar_t* setting,
                        PenColorSetter apply);

    AnnotationDocument& m_document;
    OffscreenCompositor& m_compositor;
    const CanvasServices& m_services;
    Notifier m_notify;
    Redrawer m_redraw;
    Redrawer m_redrawGrown;
    Redrawer m_redrawMarks;

    // The tool and the pointer state.
    ShapeKind m_tool = ShapeKindNone;
    // The last tool other than cut, duplicate and import; it chooses the hover cursor.
    ShapeKind m_lastDrawingTool = ShapeKindNone;
    // The kind of the current shape: the tool that made it.
    ShapeKind m_editKind = ShapeKindNone;
    EditState m_editState = EditState::None;
    bool m_buttonDown = false;
    // 0 while a new selection has not been copied; 1 after a duplicate; each cut adds 1.
    int32_t m_pendingImageOp = 0;
    // The pointer in the window, held in the video rectangle, times the scale.
    D2D1_POINT_2F m_cursorPoint{};
    // Drawing pixels from here on.
    D2D1_POINT_2F m_lastPoint{};
    D2D1_POINT_2F m_dragStart{};
    D2D1_POINT_2F m_dragEnd{};
    std::vector<D2D1_POINT_2F> m_strokePoints;
    // The current shape's 8 handles; the first and the fifth are opposite corners.
    std::vector<D2D1_POINT_2F> m_handlePoints;
    std::vector<D2D1_POINT_2F> m_selectionPoints;
    // The selected region of the window's layer, and of the finished shapes off-screen.
    ComPtr<ID2D1Bitmap> m_pSelectionBitmap;
    ComPtr<ID2D1Bitmap> m_pSelectionWicBitmap;

    // The pen of new shapes.
    D2D1_COLOR_F m_lineColor{0.0f, 0.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_fillColor{1.0f, 0xB6 / 255.0f, 0xC1 / 255.0f, 1.0f};
    float m_strokeWidth = 15.0f;

    ComPtr<TextEditor> m_pTextEditor;
    ComPtr<TextRenderTarget> m_pTextRenderTarget;
};

} // namespace Quillmark

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>

#include "canvas/IDrawGeometryOperation.h"
#include "canvas/IImageOperation.h"
#include "canvas/TextEditor.h"
#include "common/CommandId.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The annotations of one canvas: the finished shapes in drawing order (the done list), the
// undone ones (the redo list, the last to be redone last), the shape being drawn or edited,
// which is on neither list until it is finished, and the scratch list of off-screen renders.
// Undo and redo move shapes between the lists and never copy or change them. The document also
// draws its shapes: onto the window's annotation layer and onto off-screen targets.
//
// Threads: the pointer, tool and edit operations change it on the user-interface thread;
// repaints draw it (the user-interface thread, or a frame thread recovering a lost target) and
// the recorder's writer thread draws the done list. The canvas calls every operation under its
// lock.
class AnnotationDocument {
public:
    using Notifier = std::function<void(NotifyCode code, LPARAM value)>;
    using Shapes = std::vector<ComPtr<IImageOperation>>;

    // Undo and redo report the lists' availability through notify.
    explicit AnnotationDocument(Notifier notify);

    IImageOperation* Current() const { return m_currentOperation.Get(); }
    // The current shape's operations; null without a current shape.
    ComPtr<IDrawGeometryOperation> CurrentShape() const;
    void SetCurrent(IImageOperation* operation) { m_currentOperation = operation; }
    const Shapes& Done() const { return m_doneOperations; }
    bool HasUndone() const { return !m_undoneOperations.empty(); }

    // Puts the shape at the end of the done list, unless it is there already: false then.
    bool AddDone(IImageOperation* operation);
    void ClearRedo() { m_undoneOperations.clear(); }
    bool IsDone(IImageOperation* operation) const;
    // On the done or the redo list.
    bool IsListed(IImageOperation* operation) const;
    // E_FAIL, with nothing changed or posted, when the list to take from is empty.
    HRESULT Undo();
    HRESULT Redo();
    // A shape that was never on the done list put at the end of the redo list, as the undo of
    // it: the redo brings it back as done.
    void TakeBack(IImageOperation* operation);

    // Every shape of both lists and the current one lets go of what it made for particular
    // targets.
    void ReleaseDeviceResources();
    // After a new drawing size: every shape is rescaled on the new layer (fx and fy are the old
    // drawing size over the new one). points gets the points of each shape in turn, the current
    // one last.
    void Rescale(ID2D1RenderTarget* layer, float scale, float fx, float fy, std::vector<D2D1_POINT_2F>* points);
    // Makes what the done shapes need of the target ahead of their first draw on it.
    HRESULT BindOperations(ID2D1RenderTarget* target);

    // The render list at the scale about the origin, cleared to transparent first; the layer is
    // the target's bitmap.
    HRESULT RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale);
    // The same with the render list refilled from the done list.
    HRESULT RenderDoneShapes(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale);
    // The done shapes and the current one as it will show once finished, without its handles or
    // a text box's frame, at the scale: every shape the window shows. A current text shape shows
    // the typed text, when there is one, in place of its own.
    HRESULT RenderShownShapes(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale,
                              const std::optional<std::wstring>& typedText);
    // The done shapes, the current shape and, when one is given, the text box.
    HRESULT RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, TextEditor* textBox);

    // The done shapes that no edit can change any more: all of them, but where the current shape
    // is on the done list too (a tool switch puts it there and may leave it current for a cut or a
    // duplicate), those before it. Only the current shape is ever edited, and a shape never becomes
    // current again once it is on a list.
    size_t SettledCount() const;
    // Draw over what the target holds, between the caller's BeginDraw and EndDraw: the done shapes
    // from first up to last; and the done shapes from first on, the current shape and, when one is
    // given, the text box, as the annotation layer shows them. Each shape is drawn once, the current
    // one last, whatever lists it is on.
    void DrawDone(ID2D1RenderTarget* target, size_t first, size_t last) const;
    void DrawLayerShapes(ID2D1RenderTarget* target, size_t first, TextEditor* textBox) const;

private:
    // The tests set up and read back the lists through it.
    friend class DrawDeviceProbe;

    // The last shape of one list to the end of the other.
    HRESULT MoveLast(Shapes& from, Shapes& to);
    // Posts what a move of one shape between the lists changed of their availability.
    void ReportMove(const Shapes& to);
    void DrawRenderList(ID2D1RenderTarget* target) const;
    // What draw draws at the scale about the origin, cleared to transparent first.
    HRESULT RenderScaled(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale,
                         const std::function<void()>& draw);

    Notifier m_notify;
    ComPtr<IImageOperation> m_currentOperation;
    Shapes m_doneOperations;
    Shapes m_undoneOperations;
    // Filled by the caller of an off-screen render and left filled until the next.
    Shapes m_renderList;
};

} // namespace Quillmark

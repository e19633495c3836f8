/*
 * Moves shapes between two stacks on undo and redo, and draws the done stack together with the
 * current shape. The lists hold counted pointers and compare them by address, so a shape stays one
 * object wherever it is listed. Scaled renders go through m_renderList, while the annotation layer
 * is drawn straight from the done list at the target's own transform. Drawing methods that take an
 * ID2D1BitmapRenderTarget begin and end the drawing themselves; those that take an
 * ID2D1RenderTarget need a drawing that the caller has begun.
 */
#include "canvas/AnnotationDocument.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// An operation for which ShapeOf gives null is passed over without an error.
void DrawShape(IImageOperation* operation, ID2D1RenderTarget* target)
{
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation)) {
        shape->Draw(target, WholeTarget(target), nullptr);
    }
}

bool Holds(const AnnotationDocument::Shapes& list, IImageOperation* operation)
{
    const auto same = [&](const ComPtr<IImageOperation>& listed) { return listed.Get() == operation; };
    return std::any_of(list.begin(), list.end(), same);
}

} // namespace

AnnotationDocument::AnnotationDocument(Notifier notify) : m_notify(std::move(notify)) {}

ComPtr<IDrawGeometryOperation> AnnotationDocument::CurrentShape() const
{
    return ShapeOf(m_currentOperation.Get());
}

bool AnnotationDocument::IsDone(IImageOperation* operation) const
{
    return Holds(m_doneOperations, operation);
}

bool AnnotationDocument::IsListed(IImageOperation* operation) const
{
    return operation != nullptr && (Holds(m_doneOperations, operation) || Holds(m_undoneOperations, operation));
}

bool AnnotationDocument::AddDone(IImageOperation* operation)
{
    // A shape that a tool switch already put on the list is not put there twice.
    if (operation == nullptr || IsDone(operation)) {
        return false;
    }
    m_doneOperations.emplace_back(operation);
    return true;
}

HRESULT AnnotationDocument::Undo()
{
    return MoveLast(m_doneOperations, m_undoneOperations);
}

HRESULT AnnotationDocument::Redo()
{
    return MoveLast(m_undoneOperations, m_doneOperations);
}

// Leaves the done list alone; if that is empty, ReportMove posts its 0 once more.
void AnnotationDocument::TakeBack(IImageOperation* operation)
{
    if (operation == nullptr) {
        return;
    }
    m_undoneOperations.emplace_back(operation);
    ReportMove(m_undoneOperations);
}

// Taking from the end makes redo the reverse of undo: with A, B, C done, two undos leave C, B on
// the redo list, and the next redo brings back B.
HRESULT AnnotationDocument::MoveLast(Shapes& from, Shapes& to)
{
    if (from.empty()) {
        return E_FAIL;
    }
    // Copied before the pop, so a reference is held throughout and the shape cannot be destroyed
    // between the two steps.
    to.push_back(from.back());
    from.pop_back();
    // Must follow both changes, since the report is worked out from the final sizes.
    ReportMove(to);
    return S_OK;
}

// Undoing the only done shape with nothing undone posts redo 1, then undo 0. An undo that takes
// the lists from 3 and 1 shapes to 2 and 2 posts nothing.
void AnnotationDocument::ReportMove(const Shapes& to)
{
    // A list that became empty turns its button off, the list that got its first shape turns
    // its button on; the redo button hears first.
    const auto report = [&](const Shapes& list, NotifyCode code) {
        if (list.empty()) {
            m_notify(code, 0);
        } else if (&list == &to && list.size() == 1) {
            m_notify(code, 1);
        }
    };
    report(m_undoneOperations, NotifyRedoAvailable);
    report(m_doneOperations, NotifyUndoAvailable);
}

void AnnotationDocument::ReleaseDeviceResources()
{
    // Undone shapes are included because a redo can bring them back to be drawn.
    for (const Shapes* list : {&m_doneOperations, &m_undoneOperations}) {
        for (const ComPtr<IImageOperation>& operation : *list) {
            if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation.Get())) {
                shape->ReleaseDeviceResources();
            }
        }
    }
    if (const ComPtr<IDrawGeometryOperation> shape = CurrentShape()) {
        shape->ReleaseDeviceResources();
    }
}

void AnnotationDocument::Rescale(ID2D1RenderTarget* layer, float scale, float fx, float fy,
                                 std::vector<D2D1_POINT_2F>* points)
{
    const auto rescale = [&](IImageOperation* operation) {
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation)) {
            shape->Rescale(layer, scale, fx, fy);
            // Read after the rescale, so the points are those of the new size.
            shape->GetPoints(points);
        }
    };
    for (const Shapes* list : {&m_doneOperations, &m_undoneOperations}) {
        for (const ComPtr<IImageOperation>& operation : *list) {
            rescale(operation.Get());
        }
    }
    rescale(m_currentOperation.Get());
}

HRESULT AnnotationDocument::BindOperations(ID2D1RenderTarget* target)
{
    for (const ComPtr<IImageOperation>& operation : m_doneOperations) {
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation.Get())) {
            shape->AttachRenderTarget(target);
        }
    }
    return S_OK;
}

void AnnotationDocument::DrawRenderList(ID2D1RenderTarget* target) const
{
    for (const ComPtr<IImageOperation>& operation : m_renderList) {
        DrawShape(operation.Get(), target);
    }
}

// Runs draw at once, inside its own BeginDraw and EndDraw, so draw must call neither and may
// capture locals by reference. When EndDraw fails, that result is returned and layer is not
// written.
HRESULT AnnotationDocument::RenderScaled(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale,
                                         const std::function<void()>& draw)
{
    target->BeginDraw();
    target->Clear(kTransparent);
    D2D1_MATRIX_3X2_F previous{};
    target->GetTransform(&previous);
    // Direct2D multiplies row vectors, so the left factor acts first: the target's own transform,
    // then the scale.
    target->SetTransform(*D2D1::Matrix3x2F::ReinterpretBaseType(&previous) *
                         D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(0.0f, 0.0f)));
    draw();
    // A target keeps its transform from one drawing to the next; without this the scale would
    // build up with every render.
    target->SetTransform(previous);
    HRESULT hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        hr = target->GetBitmap(layer);
    }
    return hr;
}

HRESULT AnnotationDocument::RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale)
{
    return RenderScaled(target, layer, scale, [&] { DrawRenderList(target); });
}

HRESULT AnnotationDocument::RenderDoneShapes(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale)
{
    // Copies the pointers, not the shapes; the references keep these shapes alive until the list
    // is next filled.
    m_renderList = m_doneOperations;
    return RenderOperationList(target, layer, scale);
}

HRESULT AnnotationDocument::RenderShownShapes(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale,
                                              const std::optional<std::wstring>& typedText)
{
    // A current shape that is on the done list too is drawn once, as the current one.
    m_renderList.clear();
    // Without a current shape Current() is null, which matches no listed shape, so the whole done
    // list is copied.
    std::copy_if(m_doneOperations.begin(), m_doneOperations.end(), std::back_inserter(m_renderList),
                 [&](const ComPtr<IImageOperation>& done) { return done.Get() != Current(); });
    return RenderScaled(target, layer, scale, [&] {
        DrawRenderList(target);
        if (const ComPtr<IDrawGeometryOperation> shape = CurrentShape()) {
            shape->DrawFinished(target, typedText ? &*typedText : nullptr);
        }
    });
}

HRESULT AnnotationDocument::RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer,
                                                  TextEditor* textBox)
{
    target->BeginDraw();
    target->Clear(kTransparent);
    DrawLayerShapes(target, 0, textBox);
    HRESULT hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        hr = target->GetBitmap(layer);
    }
    return hr;
}

// With A, B, C done and B current the count is 1. When the current shape is null or not listed,
// the search ends at end() and the count is the whole list.
size_t AnnotationDocument::SettledCount() const
{
    const auto current = std::find_if(m_doneOperations.begin(), m_doneOperations.end(),
                                      [&](const ComPtr<IImageOperation>& done) { return done.Get() == Current(); });
    return static_cast<size_t>(current - m_doneOperations.begin());
}

// The range leaves out last, and a last beyond the list stops at its end.
void AnnotationDocument::DrawDone(ID2D1RenderTarget* target, size_t first, size_t last) const
{
    for (size_t index = first; index < last && index < m_doneOperations.size(); ++index) {
        DrawShape(m_doneOperations[index].Get(), target);
    }
}

// Continues where DrawDone stopped when first is SettledCount(): with A, B, C done and B current,
// DrawDone from 0 to 1 draws A, and this draws C and then B.
void AnnotationDocument::DrawLayerShapes(ID2D1RenderTarget* target, size_t first, TextEditor* textBox) const
{
    // A current shape that is on the done list too is drawn once, as the current one: drawn twice,
    // a translucent shape would show darker.
    for (size_t index = first; index < m_doneOperations.size(); ++index) {
        if (m_doneOperations[index].Get() != Current()) {
            DrawShape(m_doneOperations[index].Get(), target);
        }
    }
    DrawShape(m_currentOperation.Get(), target);
    if (textBox != nullptr) {
        textBox->Draw();
    }
}

} // namespace Quillmark

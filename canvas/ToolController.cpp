#include "canvas/ToolController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/CanvasCursor.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/LiveShapeLayer.h"
#include "canvas/ShapeMath.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"

namespace Quillmark {

namespace {

constexpr wchar_t kTextBoxText[] = L"Text";
constexpr float kPointsPerInch = 72.0f;
// The width of a text box made by a click, in window units; a box with less room than a
// quarter of it right of the click reaches left of it instead.
constexpr float kClickedTextBoxWidth = 300.0f;

// Whether the first and last points differ: a shape that was dragged, not only clicked.
bool Dragged(const std::vector<D2D1_POINT_2F>& points)
{
    return !points.empty() && !ShapeMath::SamePoint(points.front(), points.back());
}

// 0xAARRGGBB, as the text box takes its colour.
UINT32 TextColor(const D2D1_COLOR_F& color)
{
    const auto channel = [](float value, int shift) {
        return static_cast<UINT32>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)) << shift;
    };
    return channel(color.a, 24) | channel(color.r, 16) | channel(color.g, 8) | channel(color.b, 0);
}

float ClampToRange(float value, float low, float high)
{
    if (value >= high) {
        return high;
    }
    if (value <= low) {
        return low;
    }
    return value;
}

CanvasCursor HoverCursor(ShapeKind tool)
{
    switch (tool) {
    case ShapeKindFreehand:
        return CanvasCursor::PencilTool;
    case ShapeKindArrow:
        return CanvasCursor::ArrowTool;
    case ShapeKindEraser:
        return CanvasCursor::EraserTool;
    case ShapeKindLine:
        return CanvasCursor::LineTool;
    case ShapeKindRectangle:
        return CanvasCursor::RectangleTool;
    case ShapeKindEllipse:
        return CanvasCursor::EllipseTool;
    case ShapeKindText:
        return CanvasCursor::TextTool;
    case ShapeKindSelection:
        return CanvasCursor::SelectionTool;
    default:
        return CanvasCursor::Arrow;
    }
}

CanvasCursor PressCursor(ShapeKind tool)
{
    switch (tool) {
    case ShapeKindFreehand:
        return CanvasCursor::PencilTool;
    case ShapeKindEraser:
        return CanvasCursor::EraserTool;
    default:
        return CanvasCursor::OverHandle;
    }
}

bool IsStroke(ShapeKind kind)
{
    return kind == ShapeKindFreehand || kind == ShapeKindEraser;
}

// A selection frame only marks a region for a cut, a duplicate or an erase: it changes nothing
// of the drawing and is no step of its history.
bool MarksOnly(IDrawGeometryOperation* shape)
{
    return KindOf(shape) == ShapeKindSelection;
}

} // namespace

ToolController::ToolController(AnnotationDocument& document, OffscreenCompositor& compositor,
                               const CanvasServices& services, Notifier notify, Redrawer redraw,
                               Redrawer redrawGrown, Redrawer redrawMarks)
    : m_document(document), m_compositor(compositor), m_services(services), m_notify(std::move(notify)),
      m_redraw(std::move(redraw)), m_redrawGrown(std::move(redrawGrown)), m_redrawMarks(std::move(redrawMarks))
{
}

void ToolController::ReadSettings()
{
    DWORD strokeWidth = 0;
    if (ReadRegistryDword(Settings::kStrokeWidth.name, strokeWidth) == ERROR_SUCCESS) {
        m_strokeWidth = static_cast<float>(strokeWidth);
    }
    ReadRegistryColor(Settings::kFillColor.name, m_fillColor);
    ReadRegistryColor(Settings::kLineColor.name, m_lineColor);
}

D2D1_POINT_2F ToolController::DrawingPoint(const ToolSurface& surface, float x, float y) const
{
    return D2D1::Point2F((x - surface.videoRect.left) * surface.scale, (y - surface.videoRect.top) * surface.scale);
}

D2D1_POINT_2F ToolController::ClampedDrawingPoint(const ToolSurface& surface, float x, float y)
{
    const float clampedX = ClampToRange(x, surface.videoRect.left, surface.videoRect.right);
    const float clampedY = ClampToRange(y, surface.videoRect.top, surface.videoRect.bottom);
    m_cursorPoint = D2D1::Point2F(clampedX * surface.scale, clampedY * surface.scale);
    return DrawingPoint(surface, clampedX, clampedY);
}

void ToolController::Enter()
{
    SetCanvasCursor(HoverCursor(m_lastDrawingTool));
}

void ToolController::Leave()
{
    SetCanvasCursor(CanvasCursor::Arrow);
}

void ToolController::Press(const ToolSurface& surface, float x, float y, ModifierKeys held)
{
    if (m_buttonDown) {
        return;
    }
    const D2D1_POINT_2F point = ClampedDrawingPoint(surface, x, y);
    if (!m_document.Current()) {
        // A mode change may have dropped the shape that was being edited.
        m_editState = EditState::None;
    } else if (surface.layer != nullptr) {
        const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
        if (shape && shape->HitTest(surface.layer, point.x, point.y, TRUE)) {
            m_editState = EditState::Moving;
        } else if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
            m_editState = EditState::TextPress;
            m_pTextEditor->OnMouseDown(WM_LBUTTONDOWN, point.x, point.y, held);
        } else {
            FinishCurrentShape();
            SetCanvasCursor(CanvasCursor::OverHandle);
        }
    }
    m_lastPoint = point;
    if (m_tool != ShapeKindNone && m_tool != ShapeKindCutArea && m_tool != ShapeKindDuplicateImage &&
        m_editState == EditState::None) {
        StartShape(surface, point);
    }
    m_redraw();
    m_buttonDown = true;
}

void ToolController::FinishCurrentShape()
{
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    m_strokePoints.clear();
    if (shape) {
        shape->SetSelected(FALSE);
        shape->GetPoints(&m_strokePoints);
    }
    m_editState = EditState::None;
    // A click that drew nothing is dropped, and so is a copy made while the pencil or the eraser
    // is the tool, a text box left empty and a selection frame; an imported picture is always kept.
    bool keep = !MarksOnly(shape.Get()) &&
                (m_editKind == ShapeKindImportedImage || (!IsStroke(m_tool) && Dragged(m_strokePoints)));
    if (m_editKind == ShapeKindText && shape) {
        keep = CommitText(shape.Get()) && keep;
    }
    if (keep && m_document.AddDone(m_document.Current())) {
        m_document.ClearRedo();
    }
    m_notify(NotifyCutAvailable, 0);
    m_notify(NotifyCreateAvailable, 0);
}

void ToolController::LetGoOfCurrentShape()
{
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetSelected(FALSE);
    }
    m_document.SetCurrent(nullptr);
    m_editState = EditState::None;
    m_notify(NotifyCutAvailable, 0);
    m_notify(NotifyCreateAvailable, 0);
}

bool ToolController::CurrentShapeIsNewest() const
{
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (!shape || m_document.IsDone(m_document.Current())) {
        return false;
    }
    const int32_t kind = KindOf(shape.Get());
    if (kind == ShapeKindImportedImage) {
        return true;
    }
    if (kind == ShapeKindText && TextBoxEmpty()) {
        return false;
    }
    std::vector<D2D1_POINT_2F> points;
    shape->GetPoints(&points);
    return !MarksOnly(shape.Get()) && Dragged(points);
}

bool ToolController::TextBoxEmpty() const
{
    std::wstring text;
    return m_pTextEditor && SUCCEEDED(m_pTextEditor->GetText(&text)) && text.empty();
}

bool ToolController::TakeBackCurrentShape()
{
    if (!CurrentShapeIsNewest()) {
        return false;
    }
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    shape->SetSelected(FALSE);
    if (m_editKind == ShapeKindText) {
        CommitText(shape.Get());
    }
    m_document.TakeBack(m_document.Current());
    LetGoOfCurrentShape();
    return true;
}

HRESULT ToolController::Undo()
{
    // The shape still selected after its drawing is the newest change, though not yet done.
    if (TakeBackCurrentShape()) {
        return S_OK;
    }
    return StepHistory(&AnnotationDocument::Undo);
}

HRESULT ToolController::Redo()
{
    return StepHistory(&AnnotationDocument::Redo);
}

HRESULT ToolController::StepHistory(HRESULT (AnnotationDocument::*step)())
{
    const HRESULT hr = (m_document.*step)();
    // A current shape that the step moved from one list to the other shows as that list has it,
    // and a press elsewhere does not put it back.
    if (SUCCEEDED(hr) && m_document.IsListed(m_document.Current())) {
        LetGoOfCurrentShape();
    }
    return hr;
}

void ToolController::StartShape(const ToolSurface& surface, const D2D1_POINT_2F& point)
{
    ComPtr<IImageOperation> operation;
    CreateDrawGeometryOperation(&operation);
    m_document.SetCurrent(operation.Get());
    SetCanvasCursor(PressCursor(m_tool));
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation.Get())) {
        shape->SetKind(m_tool);
        shape->SetLineColor(m_lineColor);
        shape->SetFillColor(m_fillColor);
        shape->SetScale(surface.scale);
        shape->SetStrokeWidth(m_strokeWidth);
        shape->SetFont(*surface.font);
        // Two equal points: a click alone makes a shape.
        if (surface.layer != nullptr) {
            shape->AddPoint(surface.layer, point);
            shape->AddPoint(surface.layer, point);
        }
        m_handlePoints.clear();
        shape->GetHandlePoints(&m_handlePoints);
    }
    if (m_pTextEditor) {
        m_pTextEditor->SetFontFormat(TextBoxFont(surface));
        // What is typed shows in the colour the shape will draw it in.
        m_pTextEditor->SetTextColor(TextColor(m_lineColor));
    }
    m_editState = EditState::Drawing;
    if (m_tool == ShapeKindSelection) {
        m_dragStart = point;
        m_dragEnd = point;
        m_pendingImageOp = 0;
    }
    m_editKind = m_tool;
}

void ToolController::Move(const ToolSurface& surface, const std::vector<D2D1_POINT_2F>& passed, float x, float y)
{
    if (!m_buttonDown) {
        const D2D1_POINT_2F point = ClampedDrawingPoint(surface, x, y);
        // The pencil's circle and the eraser's square follow the pointer.
        if (IsStroke(m_tool)) {
            m_redrawMarks();
        }
        if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
            SetCanvasCursor(CanvasCursor::IBeam);
        } else {
            UpdateHoverCursor(surface, point);
        }
        return;
    }

    for (const D2D1_POINT_2F& position : passed) {
        Drag(surface, ClampedDrawingPoint(surface, position.x, position.y));
    }
    Drag(surface, ClampedDrawingPoint(surface, x, y));
    if (m_editState == EditState::Drawing && m_document.Current() != nullptr &&
        (m_tool == ShapeKindRectangle || m_tool == ShapeKindEllipse || m_tool == ShapeKindSelection)) {
        m_notify(NotifyCutAvailable, 1);
        m_notify(NotifyCreateAvailable, 1);
    }
    if (m_editKind == ShapeKindText) {
        PlaceTextBox(surface);
    }
    if (ShapeBeingDrawn() != nullptr) {
        m_redrawGrown();
    } else {
        m_redraw();
    }
}

void ToolController::Drag(const ToolSurface& surface, const D2D1_POINT_2F& point)
{
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (m_editState == EditState::Drawing && shape) {
        // Every position is kept; all shapes but freehand strokes use the first and the last.
        if (surface.layer != nullptr) {
            shape->AddPoint(surface.layer, point);
        }
        shape->GetHandlePoints(&m_handlePoints);
        if (m_tool == ShapeKindSelection) {
            m_dragEnd = point;
        }
    } else if (m_editState == EditState::Moving && shape && surface.layer != nullptr) {
        shape->MoveBy(surface.layer, point.x - m_lastPoint.x, point.y - m_lastPoint.y);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
        m_lastPoint = point;
    } else if (m_editState == EditState::TextPress && m_pTextEditor) {
        m_pTextEditor->OnMouseMove(point.x, point.y);
    }
}

HRESULT ToolController::Release(const ToolSurface& surface, float x, float y)
{
    const D2D1_POINT_2F point = DrawingPoint(surface, x, y);
    HRESULT result = S_OK;
    if (m_buttonDown) {
        const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
        if (m_editState != EditState::None && shape) {
            if (m_editState == EditState::Drawing && m_editKind == ShapeKindText) {
                OpenClickedTextBox(surface, shape.Get());
            }
            shape->GetPoints(&m_strokePoints);
            shape->GetPoints(&m_selectionPoints);
            shape->GetHandlePoints(&m_handlePoints);
            if (KindOf(shape.Get()) == ShapeKindSelection && !ShapeMath::SamePoint(m_dragEnd, m_dragStart)) {
                result = MakeSelectionCopies(surface);
            }
        }
        const bool stroke = IsStroke(m_editKind);
        if (m_document.Current() != nullptr && stroke) {
            m_document.AddDone(m_document.Current());
            m_document.ClearRedo();
        }
        if (m_editState == EditState::Drawing) {
            const bool changed = CurrentShapeIsNewest();
            if (!m_document.Done().empty() || changed) {
                m_notify(NotifyUndoAvailable, 1);
            }
            // Only a change of the drawing ends what can be redone: a click that drew nothing
            // and a selection frame leave it.
            if (changed) {
                m_document.ClearRedo();
            }
            if (!m_document.HasUndone()) {
                m_notify(NotifyRedoAvailable, 0);
            }
        }
        // Strokes are finished at once; other shapes stay current, with their handles, until a
        // press misses them or the tool changes.
        if (m_editState == EditState::None || stroke) {
            m_document.SetCurrent(nullptr);
            m_editState = EditState::None;
        }
        m_buttonDown = false;
        m_redraw();
    }
    if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
        SetCanvasCursor(CanvasCursor::IBeam);
    } else {
        UpdateHoverCursor(surface, point);
    }
    return result;
}

void ToolController::UpdateHoverCursor(const ToolSurface& surface, D2D1_POINT_2F point)
{
    if (!m_document.Current() || surface.layer == nullptr) {
        return;
    }
    // Over the shape, the shape has set its own cursor.
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (shape && shape->HitTest(surface.layer, point.x, point.y, FALSE)) {
        return;
    }
    SetCanvasCursor(HoverCursor(m_lastDrawingTool));
}

bool ToolController::TextMenuAt(const ToolSurface& surface, float x, float y)
{
    const D2D1_POINT_2F point = ClampedDrawingPoint(surface, x, y);
    return m_document.Current() != nullptr && surface.layer != nullptr && m_editKind == ShapeKindText &&
           m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y);
}

HRESULT ToolController::EditCommand(const ToolSurface& surface, UINT command)
{
    if (!m_pTextEditor) {
        return S_OK;
    }
    const HRESULT hr = m_pTextEditor->OnEditCommand(command);
    // A paste or a cut changes the text shown.
    FitTextShapeToText(surface);
    m_redraw();
    return hr;
}

void ToolController::Character(const ToolSurface& surface, UINT character)
{
    if (m_document.Current() != nullptr && m_editKind == ShapeKindText && m_pTextEditor) {
        m_pTextEditor->OnCharacter(character);
        FitTextShapeToText(surface);
    }
    m_redraw();
}

void ToolController::Key(const ToolSurface& surface, UINT virtualKey, ModifierKeys held)
{
    if (m_document.Current() != nullptr && m_editKind == ShapeKindText && m_pTextEditor) {
        m_pTextEditor->OnKey(virtualKey, held);
        FitTextShapeToText(surface);
    }
    m_redraw();
}

void ToolController::SetTool(const ToolSurface& surface, ShapeKind tool)
{
    // The import finishes the current shape once it places its picture: an import that brings
    // none leaves the drawing, and the shape being edited, as they were.
    if (tool == ShapeKindImportedImage) {
        m_tool = tool;
        return;
    }
    m_editState = EditState::None;
    bool emptyText = false;
    if (m_tool == ShapeKindText && m_pTextEditor) {
        if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
            emptyText = !CommitText(shape.Get()) && m_editKind == ShapeKindText;
            m_redraw();
        }
    }
    // Cut keeps the shape off the list: what it cuts out goes. A text box left empty goes too.
    if (tool != ShapeKindCutArea && Dragged(m_strokePoints) && m_document.Current() != nullptr && !emptyText &&
        !MarksOnly(m_document.CurrentShape().Get())) {
        m_document.AddDone(m_document.Current());
    }
    // Cut and duplicate work on the current shape, which stays current for them.
    if (tool != ShapeKindCutArea && tool != ShapeKindDuplicateImage) {
        m_lastDrawingTool = tool;
        if (m_document.Current() != nullptr) {
            if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
                shape->SetSelected(FALSE);
            }
            m_document.SetCurrent(nullptr);
            m_redraw();
        }
        m_notify(NotifyCutAvailable, 0);
        m_notify(NotifyCreateAvailable, 0);
    }
    if (tool == ShapeKindText && !m_pTextEditor) {
        PrepareTextBox(surface);
        m_redraw();
    }
    // The pencil's circle and the eraser's square show for their own tool only.
    if (tool != m_tool && (IsStroke(tool) || IsStroke(m_tool))) {
        m_redrawMarks();
    }
    m_tool = tool;
}

bool ToolController::CommitText(IDrawGeometryOperation* shape)
{
    if (!m_pTextEditor) {
        return false;
    }
    std::wstring text;
    if (SUCCEEDED(m_pTextEditor->GetText(&text))) {
        shape->SetText(text);
    }
    m_pTextEditor->ResetText();
    return !text.empty();
}

void ToolController::OpenClickedTextBox(const ToolSurface& surface, IDrawGeometryOperation* shape)
{
    std::vector<D2D1_POINT_2F> points;
    shape->GetPoints(&points);
    if (!m_pTextEditor || surface.layer == nullptr || points.empty() || Dragged(points)) {
        return;
    }
    // A click gives an empty box of a set width, one line high, which grows down as it is typed
    // into; it stays inside the drawing.
    const D2D1_POINT_2F click = points.front();
    const float width = kClickedTextBoxWidth * surface.scale;
    const float right = surface.layer->GetSize().width;
    const float edge =
        right - click.x >= width / 4.0f ? std::min(click.x + width, right) : std::max(click.x - width, 0.0f);
    shape->AddPoint(surface.layer, D2D1::Point2F(edge, click.y));
    shape->GetHandlePoints(&m_handlePoints);
    PlaceTextBox(surface);
    // One line of the text the box holds until it is typed into.
    FitTextShapeToText(surface);
    m_pTextEditor->ClearText();
}

HRESULT ToolController::SetLineColor(const D2D1_COLOR_F* color)
{
    // The text being typed shows in the colour it will keep.
    if (color != nullptr && m_pTextEditor) {
        m_pTextEditor->SetTextColor(TextColor(*color));
    }
    return SetPenColor(color, &m_lineColor, Settings::kLineColor.name, &IDrawGeometryOperation::SetLineColor);
}

HRESULT ToolController::SetFillColor(const D2D1_COLOR_F* color)
{
    return SetPenColor(color, &m_fillColor, Settings::kFillColor.name, &IDrawGeometryOperation::SetFillColor);
}

HRESULT ToolController::SetPenColor(const D2D1_COLOR_F* color, D2D1_COLOR_F* member, const wchar_t* setting,
                                    PenColorSetter apply)
{
    if (color == nullptr) {
        return E_POINTER;
    }
    *member = *color;
    // A value that cannot be stored is only not remembered.
    WriteRegistryColor(setting, *member);
    // Shapes on the lists keep the colours they were made with.
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        (shape.Get()->*apply)(*member);
        m_redraw();
    }
    return S_OK;
}

HRESULT ToolController::SetStrokeWidth(float width)
{
    m_strokeWidth = width;
    // Stored as a whole number, truncated.
    HRESULT hr = HRESULT_FROM_WIN32(
        WriteRegistryDword(Settings::kStrokeWidth.name, static_cast<DWORD>(static_cast<int32_t>(width))));
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetStrokeWidth(m_strokeWidth);
        hr = m_redraw();
    }
    return hr;
}

HRESULT ToolController::SetOperationText(const std::wstring& text)
{
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetText(text);
    }
    return m_redraw();
}

void ToolController::PlaceImportedPicture(const ToolSurface& surface, IWICBitmapSource* picture,
                                          const CanvasLayout::Corners& corners)
{
    if (m_tool != ShapeKindImportedImage) {
        return;
    }
    ComPtr<IImageOperation> operation;
    if (FAILED(NewImageShape(surface, ShapeKindImportedImage, &operation))) {
        CancelImport();
        return;
    }
    // The shape that was current is finished as a press elsewhere finishes it.
    if (m_document.Current() != nullptr) {
        FinishCurrentShape();
    }
    m_document.SetCurrent(operation.Get());
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation.Get())) {
        shape->SetPicture(picture);
        shape->AddPoint(surface.layer, corners.first);
        shape->AddPoint(surface.layer, corners.last);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
    }
    m_document.ClearRedo();
    m_notify(NotifyRedoAvailable, 0);
    // The picture itself can be undone at once.
    m_notify(NotifyUndoAvailable, 1);
    m_notify(NotifyCutAvailable, 1);
    m_notify(NotifyCreateAvailable, 1);
    m_editKind = ShapeKindImportedImage;
    m_tool = m_lastDrawingTool;
    m_editState = EditState::Drawing;
    m_redraw();
}

void ToolController::CancelImport()
{
    if (m_tool == ShapeKindImportedImage) {
        m_tool = m_lastDrawingTool;
    }
}

void ToolController::RescaleShapes(const ToolSurface& surface, float fx, float fy)
{
    m_document.Rescale(surface.layer, surface.scale, fx, fy, &m_strokePoints);
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetStrokeWidth(m_strokeWidth);
        shape->SetFont(*surface.font);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
    }
}

void ToolController::UpdateTextBox(const ToolSurface& surface, bool layoutChanged, D2D1_SIZE_F window,
                                   D2D1_SIZE_U drawing)
{
    if (layoutChanged) {
        PrepareTextBox(surface);
        if (m_document.Current() != nullptr && m_editKind == ShapeKindText) {
            PlaceTextBox(surface);
        }
    }
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetScale(surface.scale);
        shape->SetFont(*surface.font);
    }
    if (m_pTextEditor) {
        m_pTextEditor->SetDrawingScale(surface.scale);
        m_pTextEditor->SetOffset((window.width * surface.scale - static_cast<float>(drawing.width)) / 2.0f,
                                 (window.height * surface.scale - static_cast<float>(drawing.height)) / 2.0f);
        m_pTextEditor->SetFontFormat(TextBoxFont(surface));
    }
}

HRESULT ToolController::SetTextFont(const ToolSurface& surface)
{
    if (m_pTextEditor) {
        m_pTextEditor->SetFontFormat(TextBoxFont(surface));
    }
    if (!m_document.Current()) {
        return S_OK;
    }
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetFont(*surface.font);
    }
    FitTextShapeToText(surface);
    return m_redraw();
}

TextEditor* ToolController::TextBoxToDraw() const
{
    return m_pTextEditor && m_pTextRenderTarget && m_tool == ShapeKindText ? m_pTextEditor.Get() : nullptr;
}

IImageOperation* ToolController::ShapeBeingDrawn() const
{
    return m_buttonDown && m_editState == EditState::Drawing && LiveShapeLayer::Follows(m_editKind)
               ? m_document.Current()
               : nullptr;
}

std::optional<std::wstring> ToolController::TypedText() const
{
    TextEditor* textBox = TextBoxToDraw();
    std::wstring text;
    if (textBox == nullptr || m_editKind != ShapeKindText || KindOf(m_document.CurrentShape().Get()) != ShapeKindText ||
        FAILED(textBox->GetText(&text))) {
        return std::nullopt;
    }
    return text;
}

void ToolController::PrepareTextBox(const ToolSurface& surface)
{
    bool made = false;
    if (!m_pTextEditor) {
        if (FAILED(TextEditor::Create(surface.window, kTextBoxText, surface.textFormat, surface.dwriteFactory,
                                      &m_pTextEditor))) {
            return;
        }
        made = true;
    }
    if (surface.layer != nullptr) {
        m_pTextRenderTarget = nullptr;
        TextRenderTarget::Create(surface.d2dFactory, surface.dwriteFactory, surface.layer, surface.window,
                                 &m_pTextRenderTarget);
        if (m_pTextRenderTarget) {
            m_pTextEditor->AttachRenderer(m_pTextRenderTarget.Get());
        }
        m_pTextEditor->SetFontFormat(TextBoxFont(surface));
    }
    if (made) {
        m_pTextEditor->ResetText();
    }
}

void ToolController::PlaceTextBox(const ToolSurface& surface)
{
    if (!m_pTextEditor || m_handlePoints.size() < 5) {
        return;
    }
    // Handles 0 and 4 are opposite corners. The box lies where the shape will draw the text
    // once it is finished.
    const D2D1_RECT_F area = ShapeMath::TextArea(m_handlePoints[0], m_handlePoints[4], surface.scale);
    m_pTextEditor->SetBox(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void ToolController::FitTextShapeToText(const ToolSurface& surface)
{
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (!shape || !m_pTextEditor || m_editKind != ShapeKindText || surface.layer == nullptr ||
        m_handlePoints.size() < 5) {
        return;
    }
    // Whole pixels, as the handles lie a whole number of pixels apart.
    const float height = std::ceil(m_pTextEditor->TextHeight() + 2.0f * ShapeMath::kTextMargin * surface.scale);
    if (std::fabs(m_handlePoints[4].y - m_handlePoints[0].y) >= height) {
        return;
    }
    shape->GrowToHeight(surface.layer, height);
    shape->GetPoints(&m_strokePoints);
    shape->GetHandlePoints(&m_handlePoints);
    PlaceTextBox(surface);
}

FontFormat ToolController::TextBoxFont(const ToolSurface& surface) const
{
    FontFormat font = *surface.font;
    HDC dc = GetDC(surface.window);
    const int dotsPerInch = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) {
        ReleaseDC(surface.window, dc);
    }
    font.size = font.size * surface.scale * static_cast<float>(dotsPerInch) / kPointsPerInch;
    return font;
}

} // namespace Quillmark

// The pointer, keyboard and tool side of a canvas, its done and redo lists, erasing, and the
// copies, duplicates and cut-outs of a selection.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cmath>

#include "canvas/CanvasCursor.h"
#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/ImageFiles.h"
#include "canvas/ShapeKind.h"
#include "common/Folders.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "common/TemporaryFiles.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// A duplicate or a cut-out floats this many window units right of and below its original.
constexpr float kCopyOffset = 20.0f;
constexpr wchar_t kCopyExtension[] = L".png";

bool SamePoint(D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether the first and last points differ: a shape that was dragged, not only clicked.
bool Dragged(const std::vector<D2D1_POINT_2F>& points)
{
    return !points.empty() && !SamePoint(points.front(), points.back());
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

CanvasCursor HoverCursor(int32_t tool)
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

CanvasCursor PressCursor(int32_t tool)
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

bool IsFrameShape(int32_t kind)
{
    return kind == ShapeKindRectangle || kind == ShapeKindEllipse || kind == ShapeKindImportedImage;
}

int32_t KindOf(IDrawGeometryOperation* shape)
{
    int32_t kind = ShapeKindNone;
    if (shape != nullptr) {
        shape->GetKind(&kind);
    }
    return kind;
}

} // namespace

D2D1_POINT_2F DrawDevice::DrawingPoint(float x, float y) const
{
    return D2D1::Point2F((x - m_videoRect.left) * m_scale, (y - m_videoRect.top) * m_scale);
}

D2D1_POINT_2F DrawDevice::ClampedDrawingPoint(float x, float y)
{
    const float clampedX = ClampToRange(x, m_videoRect.left, m_videoRect.right);
    const float clampedY = ClampToRange(y, m_videoRect.top, m_videoRect.bottom);
    m_cursorPoint = D2D1::Point2F(clampedX * m_scale, clampedY * m_scale);
    return DrawingPoint(clampedX, clampedY);
}

HRESULT DrawDevice::OnMouseEnter(float, float)
{
    CriticalSectionLock lock(m_lock);
    m_mouseInside = TRUE;
    SetCanvasCursor(HoverCursor(m_lastDrawingTool));
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::OnMouseLeave()
{
    CriticalSectionLock lock(m_lock);
    SetCanvasCursor(CanvasCursor::Arrow);
    m_mouseInside = FALSE;
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::OnLeftButtonDown(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    if (m_buttonDown) {
        return S_OK;
    }
    const D2D1_POINT_2F point = ClampedDrawingPoint(x, y);
    if (!m_document.Current()) {
        // A mode change may have dropped the shape that was being edited.
        m_editState = 0;
    } else if (m_pHwndCRT) {
        const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
        if (shape && shape->HitTest(m_pHwndCRT.Get(), point.x, point.y, TRUE)) {
            m_editState = 1;
        } else if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
            m_editState = 3;
            m_pTextEditor->OnMouseDown(WM_LBUTTONDOWN, point.x, point.y);
        } else {
            DeselectMissedShape();
        }
    }
    m_lastPoint = point;
    if (m_tool != ShapeKindNone && m_tool != ShapeKindCutArea && m_tool != ShapeKindDuplicateImage &&
        m_editState == 0) {
        StartShape(point);
    }
    Redraw();
    m_buttonDown = TRUE;
    return S_OK;
}

void DrawDevice::DeselectMissedShape()
{
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    m_strokePoints.clear();
    if (shape) {
        shape->SetSelected(FALSE);
        shape->GetPoints(&m_strokePoints);
    }
    m_editState = 0;
    // A click that drew nothing is dropped, and so is a copy made while the pencil or the eraser
    // is the tool; an imported picture is always kept.
    const bool keep = m_editKind == ShapeKindImportedImage ||
                      (m_tool != ShapeKindFreehand && m_tool != ShapeKindEraser && Dragged(m_strokePoints));
    if (keep && m_document.AddDone(m_document.Current())) {
        m_document.ClearRedo();
    }
    if (m_editKind == ShapeKindText && shape) {
        CommitText(shape.Get());
    }
    Notify(NotifyCutAvailable, 0);
    Notify(NotifyCreateAvailable, 0);
    SetCanvasCursor(CanvasCursor::OverHandle);
}

void DrawDevice::StartShape(const D2D1_POINT_2F& point)
{
    ComPtr<IImageOperation> operation;
    CreateDrawGeometryOperation(&operation);
    m_document.SetCurrent(operation.Get());
    SetCanvasCursor(PressCursor(m_tool));
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetKind(m_tool);
        shape->SetLineColor(m_lineColor);
        shape->SetFillColor(m_fillColor);
        shape->SetScale(m_scale);
        shape->SetStrokeWidth(m_strokeWidth);
        shape->SetFont(m_fontFormat);
        // Two equal points: a click alone makes a shape.
        if (m_pHwndCRT) {
            shape->AddPoint(m_pHwndCRT.Get(), point);
            shape->AddPoint(m_pHwndCRT.Get(), point);
        }
        m_handlePoints.clear();
        shape->GetHandlePoints(&m_handlePoints);
    }
    if (m_pTextEditor) {
        m_pTextEditor->SetFontFormat(TextBoxFont());
    }
    m_editState = 2;
    if (m_tool == ShapeKindSelection) {
        m_dragStart = point;
        m_dragEnd = point;
        m_pendingImageOp = 0;
    }
    m_editKind = m_tool;
}

HRESULT DrawDevice::OnMouseMove(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    const D2D1_POINT_2F point = ClampedDrawingPoint(x, y);
    if (!m_buttonDown) {
        // The pencil's circle and the eraser's square follow the pointer.
        if (m_tool == ShapeKindFreehand || m_tool == ShapeKindEraser) {
            Redraw();
        }
        if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
            SetCanvasCursor(CanvasCursor::IBeam);
        } else {
            UpdateHoverCursor(point);
        }
        return S_OK;
    }

    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (m_editState == 2 && shape) {
        // Every position is kept; all shapes but freehand strokes use the first and the last.
        if (m_pHwndCRT) {
            shape->AddPoint(m_pHwndCRT.Get(), point);
        }
        shape->GetHandlePoints(&m_handlePoints);
        if (m_tool == ShapeKindSelection) {
            m_dragEnd = point;
        }
        if (m_tool == ShapeKindRectangle || m_tool == ShapeKindEllipse || m_tool == ShapeKindSelection) {
            Notify(NotifyCutAvailable, 1);
            Notify(NotifyCreateAvailable, 1);
        }
    } else if (m_editState == 1 && shape && m_pHwndCRT) {
        shape->MoveBy(m_pHwndCRT.Get(), point.x - m_lastPoint.x, point.y - m_lastPoint.y);
        shape->GetPoints(&m_strokePoints);
        shape->GetHandlePoints(&m_handlePoints);
        m_lastPoint = point;
    } else if (m_editState == 3 && m_pTextEditor) {
        m_pTextEditor->OnMouseMove(point.x, point.y);
    }
    if (m_editKind == ShapeKindText) {
        PlaceTextBox();
    }
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::OnLeftButtonUp(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    ReleaseCapture();
    const D2D1_POINT_2F point = DrawingPoint(x, y);
    HRESULT result = S_OK;
    if (m_buttonDown) {
        const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
        if (m_editState != 0 && shape) {
            shape->GetPoints(&m_strokePoints);
            shape->GetPoints(&m_selectionPoints);
            shape->GetHandlePoints(&m_handlePoints);
            if (KindOf(shape.Get()) == ShapeKindSelection && !SamePoint(m_dragEnd, m_dragStart)) {
                result = MakeSelectionCopies();
            }
        }
        const bool stroke = m_editKind == ShapeKindFreehand || m_editKind == ShapeKindEraser;
        if (m_document.Current() != nullptr && stroke) {
            m_document.AddDone(m_document.Current());
            m_document.ClearRedo();
        }
        if (m_editState == 2) {
            if (!m_document.Done().empty()) {
                Notify(NotifyUndoAvailable, 1);
            }
            m_document.ClearRedo();
            Notify(NotifyRedoAvailable, 0);
        }
        // Strokes are finished at once; other shapes stay current, with their handles, until a
        // press misses them or the tool changes.
        if (m_editState == 0 || stroke) {
            m_document.SetCurrent(nullptr);
            m_editState = 0;
        }
        m_buttonDown = FALSE;
        Redraw();
    }
    if (m_editKind == ShapeKindText && m_pTextEditor && m_pTextEditor->ContainsPoint(point.x, point.y)) {
        SetCanvasCursor(CanvasCursor::IBeam);
    } else {
        UpdateHoverCursor(point);
    }
    return result;
}

void DrawDevice::UpdateHoverCursor(D2D1_POINT_2F point)
{
    CriticalSectionLock lock(m_lock);
    if (!m_document.Current() || !m_pHwndCRT) {
        return;
    }
    // Over the shape, the shape has set its own cursor.
    const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape();
    if (shape && shape->HitTest(m_pHwndCRT.Get(), point.x, point.y, FALSE)) {
        return;
    }
    SetCanvasCursor(HoverCursor(m_lastDrawingTool));
}

BOOL DrawDevice::OnContextMenu(float screenX, float screenY)
{
    const POINT screen{static_cast<LONG>(screenX), static_cast<LONG>(screenY)};
    HWND owner = nullptr;
    {
        CriticalSectionLock lock(m_lock);
        POINT client = screen;
        ScreenToClient(m_hwnd, &client);
        const D2D1_POINT_2F window = PixelToWindowUnits(client);
        const D2D1_POINT_2F point = ClampedDrawingPoint(window.x, window.y);
        if (!m_document.Current() || !m_pHwndCRT || m_editKind != ShapeKindText || !m_pTextEditor ||
            !m_pTextEditor->ContainsPoint(point.x, point.y)) {
            return FALSE;
        }
        owner = m_hwnd;
    }
    // The menu's own message loop runs without the canvas lock, so frames go on meanwhile. A
    // choice comes back as a command to the canvas window.
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return FALSE;
    }
    const struct {
        UINT command;
        const wchar_t* key;
    } items[] = {
        {TextEditCopy, L"lqW-xM-9jm.title"},
        {TextEditPaste, L"zlr-uF-yTw.title"},
        {TextEditCut, L"LVH-vr-clz.title"},
    };
    for (const auto& item : items) {
        AppendMenuW(menu.Get(), MF_STRING, item.command, Localize(item.key).c_str());
    }
    TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
    return TRUE;
}

HRESULT DrawDevice::OnEditCommand(UINT command)
{
    CriticalSectionLock lock(m_lock);
    if (!m_pTextEditor) {
        return S_OK;
    }
    const HRESULT hr = m_pTextEditor->OnEditCommand(command);
    // A paste or a cut changes the text shown.
    Redraw();
    return hr;
}

HRESULT DrawDevice::OnChar(UINT character)
{
    CriticalSectionLock lock(m_lock);
    if (m_document.Current() != nullptr && m_editKind == ShapeKindText && m_pTextEditor) {
        m_pTextEditor->OnCharacter(character);
    }
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::OnKeyDown(UINT virtualKey)
{
    CriticalSectionLock lock(m_lock);
    if (m_document.Current() != nullptr && m_editKind == ShapeKindText && m_pTextEditor) {
        m_pTextEditor->OnKey(virtualKey);
    }
    Redraw();
    return S_OK;
}

HRESULT DrawDevice::SetTool(int32_t tool)
{
    CriticalSectionLock lock(m_lock);
    m_editState = 0;
    // Cut keeps the shape off the list: what it cuts out goes.
    if (tool != ShapeKindCutArea && Dragged(m_strokePoints) && m_document.Current() != nullptr) {
        m_document.AddDone(m_document.Current());
    }
    if (m_tool == ShapeKindText && m_document.Current() != nullptr && m_pTextEditor) {
        if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
            CommitText(shape.Get());
        }
        Redraw();
    }
    // Cut, duplicate and import work on the current shape, which stays current for them.
    if (tool != ShapeKindCutArea && tool != ShapeKindDuplicateImage && tool != ShapeKindImportedImage) {
        m_lastDrawingTool = tool;
        if (m_document.Current() != nullptr) {
            if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
                shape->SetSelected(FALSE);
            }
            m_document.SetCurrent(nullptr);
            Redraw();
        }
        Notify(NotifyCutAvailable, 0);
        Notify(NotifyCreateAvailable, 0);
    }
    if (tool == ShapeKindText && !m_pTextEditor) {
        PrepareTextBox();
        Redraw();
    }
    m_tool = tool;
    return S_OK;
}

void DrawDevice::CommitText(IDrawGeometryOperation* shape)
{
    if (!m_pTextEditor) {
        return;
    }
    std::wstring text;
    if (SUCCEEDED(m_pTextEditor->GetText(&text))) {
        shape->SetText(text);
    }
    m_pTextEditor->ResetText();
}

HRESULT DrawDevice::SetLineColor(const D2D1_COLOR_F* color)
{
    return SetPenColor(color, &m_lineColor, Settings::kLineColor.name, &IDrawGeometryOperation::SetLineColor);
}

HRESULT DrawDevice::SetFillColor(const D2D1_COLOR_F* color)
{
    return SetPenColor(color, &m_fillColor, Settings::kFillColor.name, &IDrawGeometryOperation::SetFillColor);
}

HRESULT DrawDevice::SetPenColor(const D2D1_COLOR_F* color, D2D1_COLOR_F* member, const wchar_t* setting,
                                PenColorSetter apply)
{
    if (color == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    *member = *color;
    // A value that cannot be stored is only not remembered.
    WriteRegistryColor(setting, *member);
    // Shapes on the lists keep the colours they were made with.
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        (shape.Get()->*apply)(*member);
        Redraw();
    }
    return S_OK;
}

HRESULT DrawDevice::SetStrokeWidth(float width)
{
    CriticalSectionLock lock(m_lock);
    m_strokeWidth = width;
    // Stored as a whole number, truncated.
    HRESULT hr = HRESULT_FROM_WIN32(
        WriteRegistryDword(Settings::kStrokeWidth.name, static_cast<DWORD>(static_cast<int32_t>(width))));
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetStrokeWidth(m_strokeWidth);
        hr = Redraw();
    }
    return hr;
}

HRESULT DrawDevice::SetOperationText(const std::wstring& text)
{
    CriticalSectionLock lock(m_lock);
    if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
        shape->SetText(text);
    }
    return Redraw();
}

HRESULT DrawDevice::Undo()
{
    CriticalSectionLock lock(m_lock);
    const HRESULT hr = m_document.Undo();
    if (SUCCEEDED(hr)) {
        Redraw();
    }
    return hr;
}

HRESULT DrawDevice::Redo()
{
    CriticalSectionLock lock(m_lock);
    const HRESULT hr = m_document.Redo();
    if (SUCCEEDED(hr)) {
        Redraw();
    }
    return hr;
}

HRESULT DrawDevice::EraseAll()
{
    CriticalSectionLock lock(m_lock);
    if (!m_pHwndCRT) {
        return S_OK;
    }
    const D2D1_SIZE_F layer = m_pHwndCRT->GetSize();
    ComPtr<IImageOperation> area;
    const HRESULT hr = CreateDrawGeometryOperation(&area);
    const ComPtr<IDrawGeometryOperation> shape = ShapeOf(area.Get());
    if (!shape) {
        return hr;
    }
    shape->SetKind(ShapeKindEraseArea);
    shape->SetScale(m_scale);
    // With a selection shown only the selected region goes; the selection stays current.
    if (m_tool == ShapeKindSelection && m_editState != 0 && !SamePoint(m_dragEnd, m_dragStart) &&
        !m_strokePoints.empty()) {
        shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.front());
        shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.back());
    } else {
        shape->AddPoint(m_pHwndCRT.Get(), D2D1::Point2F(0.0f, 0.0f));
        shape->AddPoint(m_pHwndCRT.Get(), D2D1::Point2F(layer.width, layer.height));
    }
    m_document.AddDone(area.Get());
    m_document.ClearRedo();
    Notify(NotifyUndoAvailable, 1);
    Notify(NotifyRedoAvailable, 0);
    Redraw();
    return hr;
}

HRESULT DrawDevice::NewImageShape(int32_t kind, IImageOperation** operation)
{
    const HRESULT hr = CreateDrawGeometryOperation(operation);
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(SUCCEEDED(hr) ? *operation : nullptr)) {
        shape->SetKind(kind);
        shape->SetLineColor(m_lineColor);
        shape->SetFillColor(m_fillColor);
        shape->SetScale(m_scale);
        shape->SetStrokeWidth(m_strokeWidth);
    }
    return hr;
}

void DrawDevice::OffsetStrokeEnds()
{
    // In place, so a second copy of the same selection lands one more step away.
    const float offset = kCopyOffset * m_scale;
    m_strokePoints.front().x += offset;
    m_strokePoints.front().y += offset;
    if (m_strokePoints.size() > 1) {
        m_strokePoints.back().x += offset;
        m_strokePoints.back().y += offset;
    }
}

bool DrawDevice::NewSelectionFile(std::wstring* path)
{
    TemporaryPath folder{};
    if (!MakeTemporaryPath(kWorkingFolderName, folder)) {
        return false;
    }
    const std::wstring folderPath(folder.data());
    if (!EnsureDirectory(folderPath)) {
        return false;
    }
    // Each copy claims a file of its own, also within one second, so that no copy's file is
    // written over by a later copy.
    SYSTEMTIME now{};
    m_services.localTime(&now);
    std::wstring name;
    if (FAILED(ImageFiles::CreateTimeStampedFile(folderPath, now, kCopyExtension, &name))) {
        return false;
    }
    *path = folderPath + L"\\" + name;
    return true;
}

void DrawDevice::FloatSelectionCopy(IDrawGeometryOperation* copy)
{
    // The copy shows the region's pixels, which it keeps in memory; the working folder gets a
    // file of them when it can.
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(RenderSelectionPicture(&picture, &width, &height))) {
        copy->SetPicture(picture.Get());
        std::wstring file;
        if (NewSelectionFile(&file)) {
            ImageFiles::WriteImageFile(m_pWicFactory.Get(), picture.Get(), file, width, height);
        }
    }
    if (m_pHwndCRT && !m_strokePoints.empty()) {
        OffsetStrokeEnds();
        copy->AddPoint(m_pHwndCRT.Get(), m_strokePoints.front());
        copy->AddPoint(m_pHwndCRT.Get(), m_strokePoints.back());
    }
    copy->GetHandlePoints(&m_handlePoints);
}

void DrawDevice::DuplicateSelection()
{
    CriticalSectionLock lock(m_lock);
    if (m_tool == ShapeKindDuplicateImage && m_document.Current() != nullptr && m_editKind == ShapeKindSelection) {
        m_pendingImageOp = 1;
        ComPtr<IImageOperation> copy;
        NewImageShape(ShapeKindDuplicateImage, &copy);
        m_document.SetCurrent(copy.Get());
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
            FloatSelectionCopy(shape.Get());
        }
        m_document.ClearRedo();
        Notify(NotifyRedoAvailable, 0);
        if (!m_document.Done().empty()) {
            Notify(NotifyUndoAvailable, 1);
        }
        m_tool = m_lastDrawingTool;
        // The copy stays current with the selection's frame around it; m_editKind stays that of
        // the selection.
        m_editState = m_pSelectionBitmap ? 2 : 0;
        Redraw();
    } else if (m_tool == ShapeKindDuplicateImage && m_document.Current() != nullptr && IsFrameShape(m_editKind)) {
        // The copy takes the canvas's colours and width, not those of the shape it copies, and
        // shares the picture of an imported one.
        ComPtr<IWICBitmapSource> picture;
        if (const ComPtr<IDrawGeometryOperation> original = m_document.CurrentShape()) {
            original->SetSelected(FALSE);
            original->GetPicture(&picture);
        }
        ComPtr<IImageOperation> copy;
        NewImageShape(m_editKind, &copy);
        m_document.SetCurrent(copy.Get());
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
            shape->SetPicture(picture.Get());
            if (m_pHwndCRT && !m_strokePoints.empty()) {
                OffsetStrokeEnds();
                shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.front());
                shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.back());
            }
            shape->GetHandlePoints(&m_handlePoints);
        }
        m_tool = m_lastDrawingTool;
        m_document.ClearRedo();
        Notify(NotifyRedoAvailable, 0);
        if (!m_document.Done().empty()) {
            Notify(NotifyUndoAvailable, 1);
        }
        Redraw();
    } else {
        m_tool = m_lastDrawingTool;
    }
}

void DrawDevice::CutSelection()
{
    CriticalSectionLock lock(m_lock);
    if (m_tool == ShapeKindCutArea && m_document.Current() != nullptr && m_editKind == ShapeKindSelection) {
        if (m_pendingImageOp == 0) {
            // The region is cleared where it was, on later renders too...
            ComPtr<IImageOperation> area;
            NewImageShape(ShapeKindCutArea, &area);
            m_document.SetCurrent(area.Get());
            if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(area.Get())) {
                if (m_pHwndCRT && !m_strokePoints.empty()) {
                    shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.front());
                    shape->AddPoint(m_pHwndCRT.Get(), m_strokePoints.back());
                }
                shape->GetHandlePoints(&m_handlePoints);
            }
            if (area) {
                m_document.AddDone(area.Get());
            }
            // ...and floats, as a copy, beside it.
            ComPtr<IImageOperation> copy;
            NewImageShape(ShapeKindDuplicateImage, &copy);
            m_document.SetCurrent(copy.Get());
            if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
                FloatSelectionCopy(shape.Get());
            }
            m_tool = m_lastDrawingTool;
            m_editState = m_pSelectionBitmap ? 2 : 0;
            m_document.ClearRedo();
            Notify(NotifyRedoAvailable, 0);
            Redraw();
            m_pendingImageOp += 1;
        } else {
            // The selection was used already: the floating copy goes.
            m_document.SetCurrent(nullptr);
            m_tool = m_lastDrawingTool;
            m_editState = 0;
            Notify(NotifyCutAvailable, 0);
            Notify(NotifyCreateAvailable, 0);
            m_document.ClearRedo();
            Notify(NotifyRedoAvailable, 0);
            Redraw();
        }
    } else if (m_tool == ShapeKindCutArea && m_document.Current() != nullptr && IsFrameShape(m_editKind)) {
        // Never on the done list, the shape goes without an undo entry.
        m_document.SetCurrent(nullptr);
        m_tool = m_lastDrawingTool;
        m_document.ClearRedo();
        Notify(NotifyRedoAvailable, 0);
        Notify(NotifyCutAvailable, 0);
        Notify(NotifyCreateAvailable, 0);
        Redraw();
    } else {
        m_tool = m_lastDrawingTool;
    }
}

HRESULT DrawDevice::MakeSelectionCopies()
{
    if (m_pHwndCRT) {
        CopyRegionToBitmap(m_pHwndCRT.Get(), &m_pSelectionBitmap, nullptr);
    }
    return CopySelectionOffscreen(&m_pSelectionWicBitmap);
}

HRESULT DrawDevice::CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region, ID2D1Bitmap* source)
{
    CriticalSectionLock lock(m_lock);
    if (target == nullptr || region == nullptr || m_selectionPoints.empty()) {
        return S_OK;
    }
    const D2D1_POINT_2F a = m_selectionPoints.front();
    const D2D1_POINT_2F b = m_selectionPoints.back();
    const auto width = static_cast<UINT32>(std::fabs(b.x - a.x));
    const auto height = static_cast<UINT32>(std::fabs(b.y - a.y));
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    if (FAILED(target->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, DesktopBitmapProperties(), region))) {
        return S_OK;
    }
    // Copying from the target's own bitmap is what copying from the target gives once its draw
    // has ended, and works where copies from a render target do not.
    ComPtr<ID2D1Bitmap> from(source);
    if (!from) {
        target->GetBitmap(&from);
    }
    // A region that a move took off the layer is left empty.
    if (from && left >= 0.0f && top >= 0.0f) {
        const auto x = static_cast<UINT32>(left);
        const auto y = static_cast<UINT32>(top);
        const D2D1_SIZE_U size = from->GetPixelSize();
        if (x + width <= size.width && y + height <= size.height) {
            const D2D1_POINT_2U at = D2D1::Point2U(0, 0);
            const D2D1_RECT_U rect = D2D1::RectU(x, y, x + width, y + height);
            (*region)->CopyFromBitmap(&at, from.Get(), &rect);
        }
    }
    return S_OK;
}

HRESULT DrawDevice::CopySelectionOffscreen(ID2D1Bitmap** region)
{
    CriticalSectionLock lock(m_lock);
    HRESULT hr = S_OK;
    if (m_pWicCRT) {
        // The done shapes, not the current one, rendered once at drawing size; an empty drawing
        // gives a transparent region rather than the region of an earlier selection.
        ComPtr<ID2D1Bitmap> rendering;
        hr = m_document.RenderDoneShapes(m_pWicCRT.Get(), &rendering, 1.0f);
        const ComPtr<IDrawGeometryOperation> current = m_document.CurrentShape();
        if (SUCCEEDED(hr) && KindOf(current.Get()) == ShapeKindSelection) {
            current->GetPoints(&m_selectionPoints);
            hr = CopyRegionToBitmap(m_pWicCRT.Get(), region, rendering.Get());
        }
    }
    return hr;
}

void DrawDevice::SaveSelectionToFile(const std::wstring& path)
{
    CriticalSectionLock lock(m_lock);
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(RenderSelectionPicture(&picture, &width, &height))) {
        // A file that cannot be written leaves only the working folder without it.
        ImageFiles::WriteImageFile(m_pWicFactory.Get(), picture.Get(), path, width, height);
    }
}

HRESULT DrawDevice::RenderSelectionPicture(IWICBitmap** picture, UINT* width, UINT* height)
{
    if (m_editKind != ShapeKindSelection || SamePoint(m_dragEnd, m_dragStart) || !m_pSelectionWicBitmap ||
        m_strokePoints.empty()) {
        return E_UNEXPECTED;
    }
    *width = static_cast<UINT>(std::fabs(m_strokePoints.back().x - m_strokePoints.front().x));
    *height = static_cast<UINT>(std::fabs(m_strokePoints.back().y - m_strokePoints.front().y));
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), *width, *height, &bitmap, &target);
    if (FAILED(hr)) {
        return hr;
    }
    target->BeginDraw();
    target->Clear(kTransparent);
    target->DrawBitmap(m_pSelectionWicBitmap.Get(), WholeTarget(target.Get()), 1.0f,
                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        *picture = bitmap.Detach();
    }
    return hr;
}

} // namespace Quillmark

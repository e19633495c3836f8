// The tool controller's erasing and the copies, duplicates and cut-outs of a selected region.
#include "canvas/ToolController.h"

#include <algorithm>
#include <cmath>

#include "canvas/CanvasSurfaces.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/ImageFiles.h"
#include "canvas/ShapeMath.h"
#include "common/Folders.h"
#include "common/TemporaryFiles.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// A duplicate or a cut-out floats this many window units right of and below its original.
constexpr float kCopyOffset = 20.0f;
constexpr wchar_t kCopyExtension[] = L".png";

bool IsFrameShape(ShapeKind kind)
{
    return kind == ShapeKindRectangle || kind == ShapeKindEllipse || kind == ShapeKindImportedImage;
}

} // namespace

HRESULT ToolController::EraseAll(const ToolSurface& surface)
{
    if (surface.layer == nullptr) {
        return S_OK;
    }
    const D2D1_SIZE_F layer = surface.layer->GetSize();
    ComPtr<IImageOperation> area;
    const HRESULT hr = CreateDrawGeometryOperation(&area);
    const ComPtr<IDrawGeometryOperation> shape = ShapeOf(area.Get());
    if (!shape) {
        return hr;
    }
    shape->SetKind(ShapeKindEraseArea);
    shape->SetScale(surface.scale);
    // With a selection shown only the selected region goes; the selection stays current.
    if (m_tool == ShapeKindSelection && m_editState != EditState::None && !ShapeMath::SamePoint(m_dragEnd, m_dragStart) &&
        !m_strokePoints.empty()) {
        shape->AddPoint(surface.layer, m_strokePoints.front());
        shape->AddPoint(surface.layer, m_strokePoints.back());
    } else {
        // The shape being drawn or edited is finished first, as a press elsewhere finishes it,
        // so that it goes with the others and one undo brings them all back.
        if (m_document.Current() != nullptr) {
            FinishCurrentShape();
            m_document.SetCurrent(nullptr);
        }
        shape->AddPoint(surface.layer, D2D1::Point2F(0.0f, 0.0f));
        shape->AddPoint(surface.layer, D2D1::Point2F(layer.width, layer.height));
    }
    m_document.AddDone(area.Get());
    m_document.ClearRedo();
    m_notify(NotifyUndoAvailable, 1);
    m_notify(NotifyRedoAvailable, 0);
    m_redraw();
    return hr;
}

HRESULT ToolController::NewImageShape(const ToolSurface& surface, ShapeKind kind, IImageOperation** operation)
{
    const HRESULT hr = CreateDrawGeometryOperation(operation);
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(SUCCEEDED(hr) ? *operation : nullptr)) {
        shape->SetKind(kind);
        shape->SetLineColor(m_lineColor);
        shape->SetFillColor(m_fillColor);
        shape->SetScale(surface.scale);
        shape->SetStrokeWidth(m_strokeWidth);
    }
    return hr;
}

void ToolController::OffsetStrokeEnds(const ToolSurface& surface)
{
    // In place, so a second copy of the same selection lands one more step away.
    const float offset = kCopyOffset * surface.scale;
    m_strokePoints.front().x += offset;
    m_strokePoints.front().y += offset;
    if (m_strokePoints.size() > 1) {
        m_strokePoints.back().x += offset;
        m_strokePoints.back().y += offset;
    }
}

void ToolController::AddStrokeEnds(const ToolSurface& surface, IDrawGeometryOperation* shape)
{
    if (surface.layer != nullptr && !m_strokePoints.empty()) {
        shape->AddPoint(surface.layer, m_strokePoints.front());
        shape->AddPoint(surface.layer, m_strokePoints.back());
    }
}

void ToolController::WriteSelectionFile(IWICBitmap* picture, UINT width, UINT height)
{
    TemporaryPath folder{};
    if (!MakeTemporaryPath(kWorkingFolderName, folder)) {
        return;
    }
    const std::wstring folderPath(folder.data());
    if (!EnsureDirectory(folderPath)) {
        return;
    }
    // Each copy claims a file of its own, also within one second, so that no copy's file is
    // written over by a later copy. A file that cannot be written leaves only the working
    // folder without it.
    SYSTEMTIME now{};
    m_services.localTime(&now);
    std::wstring name;
    ImageFiles::WriteTimeStampedImageFile(m_compositor.WicFactory(), picture, folderPath, now, kCopyExtension, width,
                                          height, &name);
}

void ToolController::FloatSelectionCopy(const ToolSurface& surface, IDrawGeometryOperation* copy)
{
    // The copy shows the region's pixels, which it keeps in memory; the working folder gets a
    // file of them when it can.
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    if (RenderSelectionPicture(&picture, &width, &height) == S_OK) {
        copy->SetPicture(picture.Get());
        WriteSelectionFile(picture.Get(), width, height);
    }
    if (surface.layer != nullptr && !m_strokePoints.empty()) {
        OffsetStrokeEnds(surface);
        AddStrokeEnds(surface, copy);
    }
    copy->GetHandlePoints(&m_handlePoints);
}

void ToolController::DuplicateSelection(const ToolSurface& surface)
{
    if (m_tool == ShapeKindDuplicateImage && m_document.Current() != nullptr && m_editKind == ShapeKindSelection) {
        m_pendingImageOp = 1;
        ComPtr<IImageOperation> copy;
        NewImageShape(surface, ShapeKindDuplicateImage, &copy);
        m_document.SetCurrent(copy.Get());
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
            FloatSelectionCopy(surface, shape.Get());
        }
        m_document.ClearRedo();
        m_notify(NotifyRedoAvailable, 0);
        if (!m_document.Done().empty()) {
            m_notify(NotifyUndoAvailable, 1);
        }
        m_tool = m_lastDrawingTool;
        // The copy stays current with the selection's frame around it; m_editKind stays that of
        // the selection.
        m_editState = m_pSelectionBitmap ? EditState::Drawing : EditState::None;
        m_redraw();
    } else if (m_tool == ShapeKindDuplicateImage && m_document.Current() != nullptr && IsFrameShape(m_editKind)) {
        // The copy takes the canvas's colours and width, not those of the shape it copies, and
        // shares the picture of an imported one.
        ComPtr<IWICBitmapSource> picture;
        if (const ComPtr<IDrawGeometryOperation> original = m_document.CurrentShape()) {
            original->SetSelected(FALSE);
            original->GetPicture(&picture);
        }
        ComPtr<IImageOperation> copy;
        NewImageShape(surface, m_editKind, &copy);
        m_document.SetCurrent(copy.Get());
        if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
            shape->SetPicture(picture.Get());
            if (surface.layer != nullptr && !m_strokePoints.empty()) {
                OffsetStrokeEnds(surface);
                AddStrokeEnds(surface, shape.Get());
            }
            shape->GetHandlePoints(&m_handlePoints);
        }
        m_tool = m_lastDrawingTool;
        m_document.ClearRedo();
        m_notify(NotifyRedoAvailable, 0);
        if (!m_document.Done().empty()) {
            m_notify(NotifyUndoAvailable, 1);
        }
        m_redraw();
    } else {
        m_tool = m_lastDrawingTool;
    }
}

void ToolController::CutSelection(const ToolSurface& surface)
{
    if (m_tool == ShapeKindCutArea && m_document.Current() != nullptr && m_editKind == ShapeKindSelection) {
        if (m_pendingImageOp == 0) {
            // The region is cleared where it was, on later renders too...
            ComPtr<IImageOperation> area;
            NewImageShape(surface, ShapeKindCutArea, &area);
            m_document.SetCurrent(area.Get());
            if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(area.Get())) {
                AddStrokeEnds(surface, shape.Get());
                shape->GetHandlePoints(&m_handlePoints);
            }
            m_document.AddDone(area.Get());
            // ...and floats, as a copy, beside it.
            ComPtr<IImageOperation> copy;
            NewImageShape(surface, ShapeKindDuplicateImage, &copy);
            m_document.SetCurrent(copy.Get());
            if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(copy.Get())) {
                FloatSelectionCopy(surface, shape.Get());
            }
            m_tool = m_lastDrawingTool;
            m_editState = m_pSelectionBitmap ? EditState::Drawing : EditState::None;
            m_document.ClearRedo();
            m_notify(NotifyRedoAvailable, 0);
            m_redraw();
            m_pendingImageOp += 1;
        } else {
            // The selection was used already: the floating copy goes.
            m_document.SetCurrent(nullptr);
            m_tool = m_lastDrawingTool;
            m_editState = EditState::None;
            m_notify(NotifyCutAvailable, 0);
            m_notify(NotifyCreateAvailable, 0);
            m_document.ClearRedo();
            m_notify(NotifyRedoAvailable, 0);
            m_redraw();
        }
    } else if (m_tool == ShapeKindCutArea && m_document.Current() != nullptr && IsFrameShape(m_editKind)) {
        // Never on the done list, the shape goes without an undo entry.
        m_document.SetCurrent(nullptr);
        m_tool = m_lastDrawingTool;
        m_document.ClearRedo();
        m_notify(NotifyRedoAvailable, 0);
        m_notify(NotifyCutAvailable, 0);
        m_notify(NotifyCreateAvailable, 0);
        m_redraw();
    } else {
        m_tool = m_lastDrawingTool;
    }
}

HRESULT ToolController::MakeSelectionCopies(const ToolSurface& surface)
{
    if (surface.layer != nullptr) {
        CopyRegionToBitmap(surface.layer, &m_pSelectionBitmap, nullptr);
    }
    return CopySelectionOffscreen(&m_pSelectionWicBitmap);
}

HRESULT ToolController::CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region,
                                           ID2D1Bitmap* source)
{
    if (target == nullptr || region == nullptr || m_selectionPoints.empty()) {
        return S_OK;
    }
    const D2D1_POINT_2F a = m_selectionPoints.front();
    const D2D1_POINT_2F b = m_selectionPoints.back();
    const auto width = static_cast<UINT32>(std::fabs(b.x - a.x));
    const auto height = static_cast<UINT32>(std::fabs(b.y - a.y));
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    // The layers have one unit to a pixel.
    if (FAILED(target->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0,
                                    PremultipliedBitmap(kSurfaceDpi, kSurfaceDpi), region))) {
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

HRESULT ToolController::CopySelectionOffscreen(ID2D1Bitmap** region)
{
    HRESULT hr = S_OK;
    if (ID2D1BitmapRenderTarget* layer = m_compositor.OffscreenLayer()) {
        // The done shapes, not the current one, rendered once at drawing size; an empty drawing
        // gives a transparent region rather than the region of an earlier selection.
        ComPtr<ID2D1Bitmap> rendering;
        hr = m_compositor.RenderDoneShapes(&rendering);
        const ComPtr<IDrawGeometryOperation> current = m_document.CurrentShape();
        if (SUCCEEDED(hr) && KindOf(current.Get()) == ShapeKindSelection) {
            current->GetPoints(&m_selectionPoints);
            hr = CopyRegionToBitmap(layer, region, rendering.Get());
        }
    }
    return hr;
}

void ToolController::SaveSelectionToFile(const std::wstring& path)
{
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    if (RenderSelectionPicture(&picture, &width, &height) == S_OK) {
        // A file that cannot be written leaves only the working folder without it.
        m_compositor.WritePicture(picture.Get(), path, width, height);
    }
}

HRESULT ToolController::RenderSelectionPicture(IWICBitmap** picture, UINT* width, UINT* height)
{
    if (m_editKind != ShapeKindSelection || ShapeMath::SamePoint(m_dragEnd, m_dragStart) || !m_pSelectionWicBitmap ||
        m_strokePoints.empty()) {
        return S_FALSE;
    }
    *width = static_cast<UINT>(std::fabs(m_strokePoints.back().x - m_strokePoints.front().x));
    *height = static_cast<UINT>(std::fabs(m_strokePoints.back().y - m_strokePoints.front().y));
    return m_compositor.RenderRegion(m_pSelectionWicBitmap.Get(), *width, *height, picture);
}

bool ToolController::SelectionPending() const
{
    return m_editKind == ShapeKindSelection && m_editState != EditState::None && !ShapeMath::SamePoint(m_dragEnd, m_dragStart);
}

} // namespace Quillmark

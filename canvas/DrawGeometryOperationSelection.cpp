// Which shape the pointer is over and what of it: hit tests of a shape's body and handles, the
// selection they set, and the moves and resizes by the body or the handle taken; with a text
// box's growth to the height of its text.
//
// Threads: the user-interface thread, under the canvas lock; a hit test also takes the shape's
// own lock, as it may build a freehand stroke's figure.
#include "canvas/DrawGeometryOperation.h"

#include <algorithm>
#include <cmath>

#include "canvas/CanvasCursor.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"

namespace Quillmark {

namespace {

// A line or a text frame is grabbed this much wider than it is drawn, in window units.
constexpr float kStrokeHitAllowance = 10.0f;

} // namespace

HRESULT DrawGeometryOperation::SetSelected(BOOL selected)
{
    m_selectionState = selected ? Selected : NotSelected;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetHandlePoints(std::vector<D2D1_POINT_2F>* points)
{
    if (points == nullptr) {
        return E_POINTER;
    }
    if (!m_handlePoints.empty()) {
        *points = m_handlePoints;
    }
    return S_OK;
}

BOOL DrawGeometryOperation::HitTest(ID2D1RenderTarget* target, float x, float y, BOOL take)
{
    if (target == nullptr) {
        return FALSE;
    }
    CriticalSectionLock lock(m_lock);
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);
    const D2D1_POINT_2F point = D2D1::Point2F(x, y);

    if (m_kind == ShapeKindFreehand && !m_pGeometry && !m_points.empty()) {
        ComPtr<ID2D1Factory> factory;
        target->GetFactory(&factory);
        if (factory) {
            BuildFreehand(factory.Get());
        }
    }
    bool hit = false;
    if (m_pGeometry && BodyContains(transform, point)) {
        hit = true;
        if (take) {
            m_selectionState = BodyGrabbed;
            SetCanvasCursor(CanvasCursor::GrabBody);
        } else {
            SetCanvasCursor(CanvasCursor::OverBody);
        }
    }

    D2D1_POINT_2F local;
    if (ShapeMath::UntransformPoint(transform, point, &local)) {
        for (const auto& [key, square] : m_handleGeometries) {
            D2D1_RECT_F rect;
            square->GetRect(&rect);
            if (ShapeMath::RectangleContains(rect, local)) {
                m_selectionState = HandleGrabbed;
                m_grabbedHandle = key;
                SetCanvasCursor(CanvasCursor::OverHandle);
                hit = true;
                break;
            }
        }
    }
    return hit ? TRUE : FALSE;
}

// Lines, rectangles and ellipses are tested from the points their geometry was built from:
// that gives what the geometry's own stroke and fill tests give, which this platform does not
// all provide. Arrows and freehand strokes ask their path geometry.
bool DrawGeometryOperation::BodyContains(const D2D1_MATRIX_3X2_F& transform, D2D1_POINT_2F point)
{
    const bool pointsUsable = !m_points.empty();
    D2D1_POINT_2F local;
    const bool invertible = ShapeMath::UntransformPoint(transform, point, &local);
    switch (m_kind) {
    case ShapeKindLine:
        return pointsUsable && invertible &&
               ShapeMath::SegmentStrokeContains(m_points.front(), m_points.back(),
                                                (m_strokeWidth + kStrokeHitAllowance) * m_scale, local);
    case ShapeKindText:
        // A text box is grabbed by its frame, not by its inside.
        return pointsUsable && invertible &&
               ShapeMath::RectangleStrokeContains(RectFromCorners(m_points.front(), m_points.back()),
                                                  (m_strokeWidth + kStrokeHitAllowance) * m_scale, local);
    case ShapeKindEllipse: {
        if (!pointsUsable || !invertible) {
            return false;
        }
        const D2D1_POINT_2F first = m_points.front();
        const D2D1_POINT_2F last = m_points.back();
        const D2D1_ELLIPSE ellipse = D2D1::Ellipse(D2D1::Point2F((first.x + last.x) / 2.0f, (first.y + last.y) / 2.0f),
                                                   std::fabs(last.x - first.x) / 2.0f, std::fabs(last.y - first.y) / 2.0f);
        return ShapeMath::EllipseContains(ellipse, local);
    }
    case ShapeKindRectangle:
    case ShapeKindSelection:
    case ShapeKindCutArea:
    case ShapeKindDuplicateImage:
    case ShapeKindImportedImage:
        return pointsUsable && invertible &&
               ShapeMath::RectangleContains(RectFromCorners(m_points.front(), m_points.back()), local);
    default: {
        BOOL contains = FALSE;
        if (FAILED(m_pGeometry->FillContainsPoint(point, transform, &contains))) {
            return false;
        }
        return contains != FALSE;
    }
    }
}

HRESULT DrawGeometryOperation::MoveBy(ID2D1RenderTarget* target, float dx, float dy)
{
    if (m_selectionState == BodyGrabbed) {
        for (D2D1_POINT_2F& p : m_points) {
            p.x += dx;
            p.y += dy;
        }
        if (HasHandlePoints()) {
            ComputeHandlePoints();
        }
    } else if (m_selectionState == HandleGrabbed && !m_points.empty()) {
        if (IsRectangleLike()) {
            D2D1_POINT_2F& first = m_points.front();
            D2D1_POINT_2F& last = m_points.back();
            switch (m_grabbedHandle) {
            case 0:
                first.x += dx;
                first.y += dy;
                break;
            case 1:
                first.y += dy;
                break;
            case 2:
                last.x += dx;
                first.y += dy;
                break;
            case 3:
                last.x += dx;
                break;
            case 4:
                last.x += dx;
                last.y += dy;
                break;
            case 5:
                last.y += dy;
                break;
            case 6:
                first.x += dx;
                last.y += dy;
                break;
            case 7:
                first.x += dx;
                break;
            default:
                break;
            }
            ComputeHandlePoints();
        } else if (m_grabbedHandle >= 0 && static_cast<size_t>(m_grabbedHandle) < m_points.size()) {
            D2D1_POINT_2F& grabbed = m_points[static_cast<size_t>(m_grabbedHandle)];
            grabbed.x += dx;
            grabbed.y += dy;
        }
    }
    return Rebuild(target);
}

HRESULT DrawGeometryOperation::GrowToHeight(ID2D1RenderTarget* target, float height)
{
    if (!IsRectangleLike() || m_points.size() < 2) {
        return S_OK;
    }
    // Whichever way the shape was dragged, the corner lower on the screen moves.
    D2D1_POINT_2F& first = m_points.front();
    D2D1_POINT_2F& last = m_points.back();
    D2D1_POINT_2F& lower = last.y >= first.y ? last : first;
    const float top = std::min(first.y, last.y);
    if (lower.y - top >= height) {
        return S_OK;
    }
    lower.y = top + height;
    ComputeHandlePoints();
    return Rebuild(target);
}

} // namespace Quillmark

#include "canvas/DrawGeometryOperation.h"

#include <cmath>
#include <cstddef>
#include <cwchar>

#include "canvas/CanvasCursor.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"
#include "common/Log.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

namespace {

D2D1_RECT_F RectFromCorners(D2D1_POINT_2F first, D2D1_POINT_2F last)
{
    return D2D1::RectF(first.x, first.y, last.x, last.y);
}

// Half the side of a handle square, in canvas window units.
constexpr float kHandleHalfSize = 5.0f;
constexpr float kTextHandleHalfSize = 3.0f;
// Drawing pixels beyond a stroke's edge that its antialiasing may touch.
constexpr float kAntialiasMargin = 1.0f;
// Device-independent pixels per inch.
constexpr float kUnitsPerInch = 96.0f;
// A line or a text frame is grabbed this much wider than it is drawn, in window units.
constexpr float kStrokeHitAllowance = 10.0f;
// The text box's frame and the arrow's outline, in window units whatever the stroke width.
constexpr float kTextFrameWidth = 5.0f;
constexpr float kArrowOutlineWidth = 1.0f;

// Whether a text format made with the first font at the first size serves the second at the
// second: the same family, locale, weight, style, stretch and size.
bool SameFont(const FontFormat& made, float madeSize, const FontFormat& font, float size)
{
    return madeSize == size && made.weight == font.weight && made.style == font.style &&
           made.stretch == font.stretch && std::wcscmp(made.family, font.family) == 0 &&
           std::wcscmp(made.locale, font.locale) == 0;
}

} // namespace

DrawGeometryOperation::DrawGeometryOperation()
{
    GraphicsApiHelpers::GetDWriteFactory(&m_pDWriteFactory);
}

HRESULT DrawGeometryOperation::Draw(ID2D1RenderTarget* target, const D2D1_RECT_F&, ID2D1Bitmap*)
{
    return DrawOn(target, true, nullptr);
}

HRESULT DrawGeometryOperation::DrawFinished(ID2D1RenderTarget* target, const std::wstring* text)
{
    return DrawOn(target, false, text);
}

HRESULT DrawGeometryOperation::DrawOn(ID2D1RenderTarget* target, bool marks, const std::wstring* text)
{
    if (target == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    TargetResources& resources = m_targetResources.For(target);
    const HRESULT hr = CreateDrawingResources(target, resources);
    if (FAILED(hr)) {
        return hr;
    }

    const float width = DrawnWidth();
    switch (m_kind) {
    case ShapeKindRectangle:
        // The outline lies over the filling, each laid once.
        if (m_pGeometry) {
            target->FillGeometry(m_pGeometry.Get(), resources.fillBrush.Get());
            if (SUCCEEDED(MakeInk(target, width))) {
                target->FillGeometry(m_pInk.Get(), resources.lineBrush.Get());
            }
        }
        DrawHandles(target, resources, marks);
        break;
    case ShapeKindEllipse:
        // Wine's Direct2D lays an ellipse's outline once all round.
        if (m_pGeometry) {
            target->FillGeometry(m_pGeometry.Get(), resources.fillBrush.Get());
            target->DrawGeometry(m_pGeometry.Get(), resources.lineBrush.Get(), width, m_pSolidStroke.Get());
        }
        DrawHandles(target, resources, marks);
        break;
    case ShapeKindFreehand:
        return DrawFreehand(target, resources);
    case ShapeKindLine:
        if (m_pGeometry) {
            target->DrawGeometry(m_pGeometry.Get(), resources.lineBrush.Get(), width, m_pRoundStroke.Get());
        }
        DrawHandles(target, resources, marks);
        break;
    case ShapeKindArrow:
        if (m_pGeometry) {
            // The head's size follows the drawn width, which changes with the shape's scale.
            if (m_arrowWidth != width) {
                Rebuild(target);
            }
            if (m_pGeometry && SUCCEEDED(MakeInk(target, kArrowOutlineWidth * m_scale))) {
                target->FillGeometry(m_pInk.Get(), resources.lineBrush.Get());
            }
        }
        DrawHandles(target, resources, marks);
        break;
    case ShapeKindEraser:
        // Along the way between the positions too, however far apart they came. Wine's Direct2D
        // ignores the copy blend that would clear the way's outline at once, so squares do.
        for (const D2D1_POINT_2F& p : ShapeMath::EraserSquares(m_points, width)) {
            ClearRectangle(target, D2D1::RectF(p.x - width, p.y - width, p.x + width, p.y + width),
                           D2D1_ANTIALIAS_MODE_ALIASED);
        }
        break;
    case ShapeKindEraseArea:
    case ShapeKindCutArea:
        if (!m_points.empty()) {
            ClearRectangle(target, RectFromCorners(m_points.front(), m_points.back()), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        }
        break;
    case ShapeKindDuplicateImage:
        DrawPicture(target, resources);
        break;
    case ShapeKindImportedImage:
        DrawPicture(target, resources);
        DrawHandles(target, resources, marks);
        break;
    case ShapeKindText:
        DrawTextBox(target, resources, marks, text != nullptr ? *text : m_text);
        break;
    default:
        // A selection's frame is drawn by the canvas while it is being made.
        break;
    }
    return hr;
}

HRESULT DrawGeometryOperation::CreateDrawingResources(ID2D1RenderTarget* target, TargetResources& resources)
{
    ComPtr<ID2D1Factory> factory;
    target->GetFactory(&factory);
    HRESULT hr = factory ? S_OK : E_FAIL;
    if (SUCCEEDED(hr) && !m_pSolidStroke) {
        hr = factory->CreateStrokeStyle(
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                        D2D1_LINE_JOIN_MITER, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f),
            nullptr, 0, &m_pSolidStroke);
    }
    if (SUCCEEDED(hr) && !m_pRoundStroke) {
        hr = factory->CreateStrokeStyle(
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                        D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f),
            nullptr, 0, &m_pRoundStroke);
    }
    if (SUCCEEDED(hr) && !resources.lineBrush) {
        hr = target->CreateSolidColorBrush(m_lineColor, &resources.lineBrush);
    }
    if (SUCCEEDED(hr) && !resources.fillBrush) {
        hr = target->CreateSolidColorBrush(m_fillColor, &resources.fillBrush);
    }
    if (SUCCEEDED(hr) && !resources.handleBrush) {
        hr = target->CreateSolidColorBrush(D2D1::ColorF(0x8B0000, 1.0f), &resources.handleBrush);
    }
    if (SUCCEEDED(hr) && !resources.textFrameBrush) {
        hr = target->CreateSolidColorBrush(D2D1::ColorF(0xFFA500, 1.0f), &resources.textFrameBrush);
    }
    // A picture that cannot be made into a bitmap of this target is not drawn on it.
    if (SUCCEEDED(hr) && m_picture && !resources.picture) {
        target->CreateBitmapFromWicBitmap(m_picture.Get(), &resources.picture);
    }
    return hr;
}

HRESULT DrawGeometryOperation::MakeInk(ID2D1RenderTarget* target, float outlineWidth)
{
    if (m_pInk && m_inkWidth == outlineWidth) {
        return S_OK;
    }
    ComPtr<ID2D1Factory> factory;
    target->GetFactory(&factory);
    if (!factory || m_points.empty()) {
        return E_FAIL;
    }
    ComPtr<ID2D1PathGeometry> ink;
    const HRESULT hr =
        m_kind == ShapeKindArrow
            ? ShapeGeometry::CreateOutlinedArrowPath(factory.Get(), Arrow(), outlineWidth, &ink)
            : ShapeGeometry::CreateRectangleFramePath(factory.Get(), RectFromCorners(m_points.front(), m_points.back()),
                                                      outlineWidth, &ink);
    if (SUCCEEDED(hr)) {
        m_pInk = ink;
        m_inkWidth = outlineWidth;
    }
    return hr;
}

HRESULT DrawGeometryOperation::DrawFreehand(ID2D1RenderTarget* target, const TargetResources& resources)
{
    const float width = DrawnWidth();
    if (m_points.empty() || m_lineColor.a <= 0.0f) {
        return S_OK;
    }
    if (!m_pieces.segments || m_piecesWidth != width) {
        ComPtr<ID2D1Factory> factory;
        target->GetFactory(&factory);
        const HRESULT hr = factory ? ShapeGeometry::CreateFreehandPieces(factory.Get(), m_points, 0,
                                                                         m_points.size() - 1, width, &m_pieces)
                                   : E_FAIL;
        if (FAILED(hr)) {
            return hr;
        }
        m_piecesWidth = width;
    }
    if (m_lineColor.a < 1.0f) {
        return DrawTranslucentFreehand(target);
    }
    ShapeGeometry::DrawFreehandPieces(target, m_pieces, width, resources.lineBrush.Get());
    return S_OK;
}

HRESULT DrawGeometryOperation::DrawTranslucentFreehand(ID2D1RenderTarget* target)
{
    // The surface covers the stroke's pixels on the target, whatever the target's transform, and
    // lies on the target's pixel grid, so the stroke is drawn on it where it would be drawn on the
    // target and laid on pixel for pixel.
    D2D1_MATRIX_3X2_F transform{};
    target->GetTransform(&transform);
    D2D1_POINT_2F dpi{};
    target->GetDpi(&dpi.x, &dpi.y);
    const D2D1_RECT_F stroke = ShapeMath::Inflated(ShapeMath::FreehandBounds(m_points, 0, m_points.size() - 1),
                                                   m_piecesWidth / 2.0f + kAntialiasMargin);
    const D2D1_RECT_F shown = ShapeMath::TransformedBounds(stroke, transform);
    const D2D1_SIZE_U targetPixels = target->GetPixelSize();
    const D2D1_RECT_U pixels = ShapeMath::PixelsCovering(
        D2D1::RectF(shown.left * dpi.x / kUnitsPerInch, shown.top * dpi.y / kUnitsPerInch,
                    shown.right * dpi.x / kUnitsPerInch, shown.bottom * dpi.y / kUnitsPerInch),
        targetPixels);
    if (pixels.right <= pixels.left || pixels.bottom <= pixels.top) {
        return S_OK;
    }
    const D2D1_SIZE_U size = D2D1::SizeU(pixels.right - pixels.left, pixels.bottom - pixels.top);
    const D2D1_RECT_F place = D2D1::RectF(
        pixels.left * kUnitsPerInch / dpi.x, pixels.top * kUnitsPerInch / dpi.y,
        pixels.right * kUnitsPerInch / dpi.x, pixels.bottom * kUnitsPerInch / dpi.y);
    ComPtr<ID2D1BitmapRenderTarget> surface;
    HRESULT hr = target->CreateCompatibleRenderTarget(D2D1::SizeF(place.right - place.left, place.bottom - place.top),
                                                      size, &surface);
    ComPtr<ID2D1SolidColorBrush> opaque;
    if (SUCCEEDED(hr)) {
        hr = surface->CreateSolidColorBrush(D2D1::ColorF(m_lineColor.r, m_lineColor.g, m_lineColor.b, 1.0f), &opaque);
    }
    if (SUCCEEDED(hr)) {
        surface->BeginDraw();
        surface->Clear(D2D1::ColorF(0, 0.0f));
        surface->SetTransform(*D2D1::Matrix3x2F::ReinterpretBaseType(&transform) *
                              D2D1::Matrix3x2F::Translation(-place.left, -place.top));
        ShapeGeometry::DrawFreehandPieces(surface.Get(), m_pieces, m_piecesWidth, opaque.Get());
        hr = surface->EndDraw();
    }
    ComPtr<ID2D1Bitmap> ink;
    if (SUCCEEDED(hr)) {
        hr = surface->GetBitmap(&ink);
    }
    if (SUCCEEDED(hr)) {
        target->SetTransform(D2D1::Matrix3x2F::Identity());
        target->DrawBitmap(ink.Get(), place, m_lineColor.a, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
        target->SetTransform(transform);
    }
    return hr;
}

void DrawGeometryOperation::DrawPicture(ID2D1RenderTarget* target, TargetResources& resources)
{
    if (resources.picture && !m_points.empty()) {
        target->DrawBitmap(resources.picture.Get(), RectFromCorners(m_points.front(), m_points.back()), 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
}

void DrawGeometryOperation::DrawHandles(ID2D1RenderTarget* target, const TargetResources& resources, bool marks)
{
    if (!marks || m_selectionState == NotSelected) {
        return;
    }
    for (const auto& [key, square] : m_handleGeometries) {
        target->FillGeometry(square.Get(), resources.handleBrush.Get());
    }
}

void DrawGeometryOperation::DrawTextBox(ID2D1RenderTarget* target, const TargetResources& resources, bool marks,
                                        const std::wstring& text)
{
    if (m_points.size() < 2) {
        return;
    }
    const float s = m_scale;
    if (marks && !m_handleGeometries.empty() && m_selectionState != NotSelected) {
        if (m_pGeometry) {
            target->DrawGeometry(m_pGeometry.Get(), resources.textFrameBrush.Get(), kTextFrameWidth * s,
                                 m_pSolidStroke.Get());
        }
        DrawHandles(target, resources, marks);
    }

    // Where the text box that was edited showed the text, so it wraps and clips as it did there.
    const bool handles = m_handlePoints.size() > 4;
    const D2D1_RECT_F rect = ShapeMath::TextArea(handles ? m_handlePoints[0] : m_points.front(),
                                                 handles ? m_handlePoints[4] : m_points.back(), s);
    target->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    if (m_pTextFormat && resources.lineBrush) {
        target->DrawText(text.c_str(), static_cast<UINT32>(text.size()), m_pTextFormat.Get(), rect,
                         resources.lineBrush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
    }
    target->PopAxisAlignedClip();
}

void DrawGeometryOperation::ClearRectangle(ID2D1RenderTarget* target, const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode)
{
    target->PushAxisAlignedClip(rect, mode);
    target->Clear(D2D1::ColorF(0, 0.0f));
    target->PopAxisAlignedClip();
}

HRESULT DrawGeometryOperation::ReleaseBrushes()
{
    m_targetResources.ForEach([](TargetResources& resources) {
        resources.lineBrush = nullptr;
        resources.fillBrush = nullptr;
    });
    return S_OK;
}

HRESULT DrawGeometryOperation::AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point)
{
    m_points.push_back(point);
    if (HasHandlePoints()) {
        ComputeHandlePoints();
    }
    return Rebuild(target);
}

HRESULT DrawGeometryOperation::SetLineColor(const D2D1_COLOR_F& color)
{
    m_targetResources.ForEach([](TargetResources& resources) { resources.lineBrush = nullptr; });
    m_lineColor = color;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetFillColor(const D2D1_COLOR_F& color)
{
    m_targetResources.ForEach([](TargetResources& resources) { resources.fillBrush = nullptr; });
    m_fillColor = color;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetStrokeWidth(float width)
{
    m_strokeWidth = width;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetScale(float scale)
{
    m_scale = scale;
    m_initialScale = scale;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetInitialScale(float* scale)
{
    if (scale == nullptr) {
        return E_POINTER;
    }
    if (m_initialScale != 0.0f) {
        *scale = m_initialScale;
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::Rescale(ID2D1RenderTarget* target, float newScale, float fx, float fy)
{
    if (newScale != m_scale) {
        for (D2D1_POINT_2F& p : m_points) {
            p.x /= fx;
            p.y /= fy;
        }
        ComputeHandlePoints();
        m_scale = newScale;
    }
    return Rebuild(target);
}

HRESULT DrawGeometryOperation::AttachRenderTarget(ID2D1RenderTarget* target)
{
    if (target == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    return CreateDrawingResources(target, m_targetResources.For(target));
}

HRESULT DrawGeometryOperation::SetKind(int32_t kind)
{
    m_kind = kind;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetKind(int32_t* kind)
{
    if (kind == nullptr) {
        return E_POINTER;
    }
    *kind = m_kind;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetPicture(IWICBitmapSource* picture)
{
    m_picture = picture;
    m_targetResources.ForEach([](TargetResources& resources) { resources.picture = nullptr; });
    return S_OK;
}

HRESULT DrawGeometryOperation::GetPicture(IWICBitmapSource** picture)
{
    if (picture == nullptr) {
        return E_POINTER;
    }
    *picture = m_picture.Get();
    if (*picture != nullptr) {
        (*picture)->AddRef();
    }
    return S_OK;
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

HRESULT DrawGeometryOperation::GetPoints(std::vector<D2D1_POINT_2F>* points)
{
    if (points == nullptr) {
        return E_POINTER;
    }
    if (!m_points.empty()) {
        *points = m_points;
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::GetPointsFrom(size_t first, std::vector<D2D1_POINT_2F>* points)
{
    if (points == nullptr) {
        return E_POINTER;
    }
    if (first < m_points.size()) {
        points->insert(points->end(), m_points.begin() + static_cast<std::ptrdiff_t>(first), m_points.end());
    }
    return S_OK;
}

HRESULT DrawGeometryOperation::SetText(const std::wstring& text)
{
    m_text = text;
    return S_OK;
}

HRESULT DrawGeometryOperation::OnChar(wchar_t character, int32_t repeat)
{
    constexpr wchar_t kBackspace = 8;
    constexpr wchar_t kTab = 9;
    constexpr wchar_t kEscape = 27;
    const int32_t count = repeat & 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
        if (character == kBackspace) {
            if (!m_text.empty()) {
                m_text.pop_back();
            }
        } else if (character != kTab && character != kEscape) {
            m_text.push_back(character);
        }
    }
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

HRESULT DrawGeometryOperation::SetSelected(BOOL selected)
{
    m_selectionState = selected ? Selected : NotSelected;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetFont(FontFormat font)
{
    m_font = font;
    ComPtr<ID2D1Factory> d2d;
    HRESULT hr = GraphicsApiHelpers::GetD2DFactory(&d2d);
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    if (SUCCEEDED(hr)) {
        d2d->GetDesktopDpi(&dpiX, &dpiY);
        hr = m_pDWriteFactory ? S_OK : E_FAIL;
    }
    // The text follows the drawing scale, so a larger drawing shows the same text larger.
    const float size = font.size * m_scale * dpiX / 72.0f;
    // Every build of a text box asks for its font again; only a different font is made, and
    // logged. What the format was made with is kept: the format's own account of its font need
    // not repeat it (under Wine it does not for the default font).
    if (SUCCEEDED(hr) && m_pTextFormat && SameFont(m_formatFont, m_formatSize, font, size)) {
        return S_OK;
    }
    ComPtr<IDWriteTextFormat> format;
    if (SUCCEEDED(hr)) {
        hr = m_pDWriteFactory->CreateTextFormat(font.family, nullptr, font.weight, font.style, font.stretch, size,
                                                font.locale, &format);
    }
    if (SUCCEEDED(hr)) {
        m_pTextFormat = format;
        m_formatFont = font;
        m_formatSize = size;
        WriteLog("%s:%d:Text fontSize = %f", "DrawGeometryOperation", __LINE__, size);
    }
    return hr;
}

HRESULT DrawGeometryOperation::ReleaseDeviceResources()
{
    m_targetResources.Clear();
    return S_OK;
}

bool DrawGeometryOperation::HasHandlePoints() const
{
    switch (m_kind) {
    case ShapeKindArrow:
    case ShapeKindLine:
        return true;
    default:
        return IsRectangleLike();
    }
}

bool DrawGeometryOperation::IsRectangleLike() const
{
    switch (m_kind) {
    case ShapeKindRectangle:
    case ShapeKindEllipse:
    case ShapeKindText:
    case ShapeKindSelection:
    case ShapeKindCutArea:
    case ShapeKindDuplicateImage:
    case ShapeKindImportedImage:
        return true;
    default:
        return false;
    }
}

void DrawGeometryOperation::ComputeHandlePoints()
{
    m_handlePoints.clear();
    if (m_points.empty()) {
        return;
    }
    const auto handles = ShapeMath::HandlePoints(m_points.front(), m_points.back());
    m_handlePoints.assign(handles.begin(), handles.end());
}

HRESULT DrawGeometryOperation::Rebuild(ID2D1RenderTarget* target)
{
    if (m_points.empty()) {
        return S_OK;
    }
    if (target == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    ComPtr<ID2D1Factory> factory;
    target->GetFactory(&factory);
    m_pGeometry = nullptr;
    m_pInk = nullptr;
    if (!factory) {
        return E_FAIL;
    }
    switch (m_kind) {
    case ShapeKindFreehand:
        // A stroke being drawn gains a point at every move: its figure is made when it is next
        // drawn or hit, not at each point, so a move costs the same however long the stroke.
        m_pieces = {};
        return S_OK;
    case ShapeKindLine:
        return BuildLine(factory.Get());
    case ShapeKindArrow:
        return BuildArrow(factory.Get());
    case ShapeKindRectangle:
    case ShapeKindText:
    case ShapeKindSelection:
    case ShapeKindCutArea:
    case ShapeKindDuplicateImage:
    case ShapeKindImportedImage:
        return BuildRectangleLike(factory.Get());
    case ShapeKindEllipse:
        return BuildEllipse(factory.Get());
    default:
        // Erasers and erase areas clear pixels and have no geometry.
        return S_OK;
    }
}

HRESULT DrawGeometryOperation::BuildFreehand(ID2D1Factory* factory)
{
    ComPtr<ID2D1PathGeometry> path;
    const HRESULT hr = ShapeGeometry::CreateFreehandPath(factory, m_points, &path);
    if (SUCCEEDED(hr)) {
        m_pGeometry = path;
    }
    return hr;
}

HRESULT DrawGeometryOperation::BuildLine(ID2D1Factory* factory)
{
    const D2D1_POINT_2F first = m_points.front();
    const D2D1_POINT_2F last = m_points.back();
    if (ShapeMath::SamePoint(first, last)) {
        return S_OK;
    }
    ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = ShapeGeometry::CreateLinePath(factory, first, last, &path);
    if (SUCCEEDED(hr)) {
        m_pGeometry = path;
        m_handleGeometries.clear();
        const float half = kHandleHalfSize * m_scale;
        hr = AddHandleSquare(factory, 0, first, half);
        if (SUCCEEDED(hr)) {
            hr = AddHandleSquare(factory, static_cast<int32_t>(m_points.size() - 1), last, half);
        }
    }
    return hr;
}

HRESULT DrawGeometryOperation::BuildArrow(ID2D1Factory* factory)
{
    const D2D1_POINT_2F tail = m_points.front();
    const D2D1_POINT_2F tip = m_points.back();
    if (ShapeMath::SamePoint(tail, tip)) {
        return S_OK;
    }
    m_handleGeometries.clear();
    const float half = kHandleHalfSize * m_scale;
    HRESULT hr = AddHandleSquare(factory, 0, tail, half);
    if (SUCCEEDED(hr)) {
        hr = AddHandleSquare(factory, static_cast<int32_t>(m_points.size() - 1), tip, half);
    }

    m_arrowWidth = DrawnWidth();
    const ShapeMath::ArrowOutline arrow = Arrow();
    m_arrowBase = arrow.base;
    m_arrowTip = tip;

    ComPtr<ID2D1PathGeometry> path;
    if (SUCCEEDED(hr)) {
        hr = ShapeGeometry::CreateArrowPath(factory, arrow, &path);
    }
    if (SUCCEEDED(hr)) {
        m_pGeometry = path;
    }
    return hr;
}

ShapeMath::ArrowOutline DrawGeometryOperation::Arrow() const
{
    return ShapeMath::MakeArrow(m_points.front(), m_points.back(), m_arrowWidth * 3.0f / 2.0f);
}

HRESULT DrawGeometryOperation::BuildRectangleLike(ID2D1Factory* factory)
{
    const D2D1_POINT_2F first = m_points.front();
    const D2D1_POINT_2F last = m_points.back();
    if (ShapeMath::SamePoint(first, last)) {
        return S_OK;
    }
    m_handleGeometries.clear();
    const float half = (m_kind == ShapeKindText ? kTextHandleHalfSize : kHandleHalfSize) * m_scale;
    HRESULT hr = S_OK;
    for (size_t i = 0; i < m_handlePoints.size() && SUCCEEDED(hr); ++i) {
        hr = AddHandleSquare(factory, static_cast<int32_t>(i), m_handlePoints[i], half);
    }

    if (m_kind == ShapeKindText) {
        // The text format follows the current scale.
        SetFont(FontFormat(m_font));
    }

    ComPtr<ID2D1RectangleGeometry> rectangle;
    hr = factory->CreateRectangleGeometry(RectFromCorners(first, last), &rectangle);
    if (SUCCEEDED(hr)) {
        m_pGeometry = rectangle;
    }
    return hr;
}

HRESULT DrawGeometryOperation::BuildEllipse(ID2D1Factory* factory)
{
    const D2D1_POINT_2F first = m_points.front();
    const D2D1_POINT_2F last = m_points.back();
    if (ShapeMath::SamePoint(first, last)) {
        return S_OK;
    }
    m_handleGeometries.clear();
    const float half = kHandleHalfSize * m_scale;
    HRESULT hr = S_OK;
    for (size_t i = 0; i < m_handlePoints.size() && SUCCEEDED(hr); ++i) {
        hr = AddHandleSquare(factory, static_cast<int32_t>(i), m_handlePoints[i], half);
    }
    ComPtr<ID2D1EllipseGeometry> ellipse;
    hr = factory->CreateEllipseGeometry(
        D2D1::Ellipse(D2D1::Point2F((first.x + last.x) / 2.0f, (first.y + last.y) / 2.0f),
                      std::fabs(last.x - first.x) / 2.0f, std::fabs(last.y - first.y) / 2.0f),
        &ellipse);
    if (SUCCEEDED(hr)) {
        m_pGeometry = ellipse;
    }
    return hr;
}

HRESULT DrawGeometryOperation::AddHandleSquare(ID2D1Factory* factory, int32_t key, D2D1_POINT_2F center, float halfSize)
{
    ComPtr<ID2D1RectangleGeometry> square;
    const HRESULT hr = factory->CreateRectangleGeometry(
        D2D1::RectF(center.x - halfSize, center.y - halfSize, center.x + halfSize, center.y + halfSize), &square);
    if (SUCCEEDED(hr)) {
        m_handleGeometries[key] = square;
    }
    return hr;
}

HRESULT CreateDrawGeometryOperation(IImageOperation** operation)
{
    return SharedObject<DrawGeometryOperation>::Create(operation);
}

ComPtr<IDrawGeometryOperation> ShapeOf(IImageOperation* operation)
{
    ComPtr<IDrawGeometryOperation> shape;
    if (operation != nullptr) {
        operation->QueryInterface(IID_PPV_ARGS(&shape));
    }
    return shape;
}

int32_t KindOf(IDrawGeometryOperation* shape)
{
    int32_t kind = ShapeKindNone;
    if (shape != nullptr) {
        shape->GetKind(&kind);
    }
    return kind;
}

} // namespace Quillmark

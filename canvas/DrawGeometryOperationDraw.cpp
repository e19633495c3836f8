// How a shape draws itself on a render target: the brushes, bitmaps and stroke styles each
// target needs, made at the shape's first draw there and kept; each kind's ink, fill and
// handles; a translucent stroke laid through a surface of its own; the text box; and the
// cleared pixels of an eraser or an erased area.
//
// Threads: whichever thread draws the canvas (its presenter, the recorder's writer thread, the
// snapshot worker or the user-interface thread), under the canvas lock; a draw and the making
// of a target's resources also take the shape's own lock.
#include "canvas/DrawGeometryOperation.h"

#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"

namespace Quillmark {

namespace {

// Drawing pixels beyond a stroke's edge that its antialiasing may touch.
constexpr float kAntialiasMargin = 1.0f;
// Device-independent pixels per inch.
constexpr float kUnitsPerInch = 96.0f;
// The text box's frame and the arrow's outline, in window units whatever the stroke width.
constexpr float kTextFrameWidth = 5.0f;
constexpr float kArrowOutlineWidth = 1.0f;

} // namespace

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

HRESULT DrawGeometryOperation::AttachRenderTarget(ID2D1RenderTarget* target)
{
    if (target == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    return CreateDrawingResources(target, m_targetResources.For(target));
}

HRESULT DrawGeometryOperation::ReleaseDeviceResources()
{
    m_targetResources.Clear();
    return S_OK;
}

} // namespace Quillmark

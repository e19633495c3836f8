// A shape's own state, what the canvas sets and reads of it (its kind, colours, width, scale,
// points, picture, text and font), and the Direct2D geometry and handle squares built from its
// points whenever they or its scale change; with the entry points that make a shape and find
// one behind an annotation. The drawing is in DrawGeometryOperationDraw.cpp, the hit tests and
// the moves by the body or a handle in DrawGeometryOperationSelection.cpp.
//
// Threads: the user-interface thread as the tools change the shape, and whichever thread lays
// the canvas out for a rescale, under the canvas lock; the geometry build also takes the
// shape's own lock, and re-enters it when a draw rebuilds an arrow.
#include "canvas/DrawGeometryOperation.h"

#include <cmath>
#include <cstddef>
#include <cwchar>

#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"
#include "common/Log.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

namespace {

// Half the side of a handle square, in canvas window units.
constexpr float kHandleHalfSize = 5.0f;
constexpr float kTextHandleHalfSize = 3.0f;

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

D2D1_RECT_F DrawGeometryOperation::RectFromCorners(D2D1_POINT_2F first, D2D1_POINT_2F last)
{
    return D2D1::RectF(first.x, first.y, last.x, last.y);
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

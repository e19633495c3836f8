/*
 * Draws a button whose face is a colour swatch, laid over black and white so that a translucent
 * fill shows its transparency. Each draw in DrawWidget first runs CreateDeviceResources, which
 * renews the fill brush and both path geometries, then Render, which writes the triangles and
 * paints. Render depends on that order, since it uses the brushes and geometries unchecked.
 */
#include "widgets/ColorButton.h"

namespace Quillmark {

namespace {

// One closed, filled triangle written into a fresh path geometry.
HRESULT WriteTriangle(ID2D1PathGeometry* geometry, D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c)
{
    ComPtr<ID2D1GeometrySink> sink;
    // A path geometry can be opened only once, so a second call on the same geometry fails here.
    HRESULT hr = geometry->Open(&sink);
    if (SUCCEEDED(hr)) {
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
        const D2D1_POINT_2F rest[] = {b, c};
        sink->AddLines(rest, 2);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // Close also reports errors from the sink calls above, which return nothing themselves.
        hr = sink->Close();
    }
    return hr;
}

} // namespace

HRESULT ColorButton::CreateDeviceResources()
{
    // The base goes first: MakeBrush fails without the render target it ensures.
    HRESULT hr = Button::CreateDeviceResources();
    // Made anew for every draw, so that the fill colour set last shows.
    if (SUCCEEDED(hr)) {
        hr = MakeBrush(m_fillColor, &m_fillBrush);
    }
    if (SUCCEEDED(hr)) {
        hr = m_d2dFactory->CreatePathGeometry(&m_upperLeft);
    }
    if (SUCCEEDED(hr)) {
        hr = m_d2dFactory->CreatePathGeometry(&m_lowerRight);
    }
    if (SUCCEEDED(hr) && !m_blackBrush) {
        hr = MakeBrush(D2D1::ColorF(D2D1::ColorF::Black), &m_blackBrush);
    }
    if (SUCCEEDED(hr) && !m_whiteBrush) {
        hr = MakeBrush(D2D1::ColorF(D2D1::ColorF::White), &m_whiteBrush);
    }
    if (SUCCEEDED(hr) && !m_greyBrush) {
        hr = MakeBrush(D2D1::ColorF(0.5f, 0.5f, 0.5f, 1.0f), &m_greyBrush);
    }
    return hr;
}

HRESULT ColorButton::DiscardDeviceResources()
{
    // Brushes belong to the render target that the base releases; the geometries come from the
    // factory and may outlive it.
    m_fillBrush = nullptr;
    m_blackBrush = nullptr;
    m_whiteBrush = nullptr;
    m_greyBrush = nullptr;
    return Button::DiscardDeviceResources();
}

void ColorButton::Render()
{
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    const float x = m_labelOrigin.x;
    const float y = m_labelOrigin.y;
    const float w = size.width;
    const float h = size.height;

    m_renderTarget->Clear(m_backgroundColor);
    if (m_borderBrush && m_borderVisible) {
        m_renderTarget->DrawRectangle(D2D1::RectF(0.0f, 0.0f, w, h), m_borderBrush.Get(), 1.0f);
    }
    // With inset 6 in a 40 by 30 target, black covers (6,6), (34,6), (6,24) and white the other
    // half across the shared diagonal.
    if (SUCCEEDED(WriteTriangle(m_upperLeft.Get(), D2D1::Point2F(x, y), D2D1::Point2F(w - x, y),
                                D2D1::Point2F(x, h - y)))) {
        m_renderTarget->FillGeometry(m_upperLeft.Get(), m_blackBrush.Get());
    }
    if (SUCCEEDED(WriteTriangle(m_lowerRight.Get(), D2D1::Point2F(w - x, y), D2D1::Point2F(w - x, h - y),
                                D2D1::Point2F(x, h - y)))) {
        m_renderTarget->FillGeometry(m_lowerRight.Get(), m_whiteBrush.Get());
    }
    // The frame lies 3 units outside the swatch: 3 to 37 across in that example.
    m_renderTarget->DrawRectangle(D2D1::RectF(x - 3.0f, y - 3.0f, w - x + 3.0f, h - y + 3.0f), m_greyBrush.Get(),
                                  1.0f);
    // Painted last, since an opaque fill must hide both triangles.
    m_renderTarget->FillRectangle(D2D1::RectF(x, y, w - x, h - y), m_fillBrush.Get());
}

} // namespace Quillmark

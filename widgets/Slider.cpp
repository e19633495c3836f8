/*
 * Draws a horizontal slider with Direct2D and turns mouse input into an integer value that is
 * reported to the parent window. Geometry flows one way: the icon's right edge, the margins and
 * the render target's width give a travel, the travel gives the thumb point, and Render draws from
 * that point. SetValue computes the point from a value, while the mouse handlers set the point
 * first and let UpdateValueFromPoint derive, snap, store and report the value. Hit tests use the
 * thumb geometry left by the last Render, so a press is tested against what was last drawn.
 * Setters called before the resources are ready only store their input, and OnResourcesReady
 * applies it.
 */
#include "widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "common/ScaleMath.h"
#include "common/ScreenScale.h"

namespace Quillmark {

namespace {

constexpr char kSourceFile[] = "Slider.cpp";

// This and the sizes down to kReleaseSnapDistance are divided by the screen scale where they are
// used; the two line widths after them go to Direct2D as they are.
constexpr float kMargin = 8.0f;
constexpr float kCaptionWidth = 90.0f;
constexpr float kCaptionHeight = 40.0f;
constexpr float kCaptionTop = 5.0f;
constexpr float kThumbRadius = 7.0f;
constexpr float kThumbHitStroke = 12.0f;
constexpr float kReleaseSnapDistance = 6.0f;
constexpr float kTrackWidth = 3.0f;
constexpr float kOutlineWidth = 2.0f;

// Snapping to ticks: within kSnapIn of a tick the thumb snaps to it; moved further away than
// kFreeFrom it moves freely until it comes within kSnapAgain of a tick.
constexpr float kSnapIn = 0.3f;
// Compared with the fraction of the way from the lower tick to the upper one, so above 0.7 means
// within 0.3 of the upper tick. It has to stay 1 - kSnapIn for both sides of a tick to pull
// equally.
constexpr float kFreeFrom = 0.7f;
constexpr float kSnapAgain = 0.1f;

// Bounds first, as positions are: a window narrower than its margins has lo above hi, and
// then everything lands on hi.
float Clamp(float value, float lo, float hi)
{
    // Clamp(5, 56, 30) gives 30. std::clamp is no substitute, as its behaviour is undefined when
    // lo is above hi.
    return std::min(std::max(value, lo), hi);
}

} // namespace

Slider::Slider()
    : DrawnWidget(D2D1_RENDER_TARGET_TYPE_DEFAULT, true),
      m_backgroundColor(D2D1::ColorF(0.925f, 0.925f, 0.925f, 1.0f)),
      m_margin(kMargin / GetScreenScale())
{
}

HRESULT Slider::OnResourcesReady()
{
    // When the resource thread has already made the render target, this call finds it, reports
    // nothing new and skips the icon, which is why the icon is loaded separately below.
    CreateDeviceResources();
    // What callers set before there was a render target. The thumb goes to the stored value
    // even when that is 0, which is not the start of the travel when the minimum is negative.
    ReloadIcon();
    if (!m_caption.empty()) {
        // The copy keeps the argument from being a reference to m_caption, which SetText assigns.
        SetText(std::wstring(m_caption));
    }
    // Comes last because the start of the travel depends on the icon's right edge, known only once
    // the icon is loaded.
    return SetValue(m_value);
}

HRESULT Slider::SetIconId(UINT resourceId)
{
    m_iconId = resourceId;
    // LoadBitmapIfMissing keeps a bitmap that is already held, so the old one has to go first. An
    // image path, if set, still wins over the id whenever ReloadIcon runs.
    m_sliderIcon = nullptr;
    return IsReady() ? LoadIconFromResource() : S_OK;
}

HRESULT Slider::SetText(const std::wstring& text)
{
    // An empty text does not clear the caption; the previous one stays.
    if (text.empty()) {
        return S_OK;
    }
    m_caption = text;
    if (!IsReady()) {
        return S_OK;
    }
    const float scale = GetScreenScale();
    const HRESULT hr = MakeTextLayout(m_caption, kCaptionWidth / scale, kCaptionHeight / scale, &m_captionLayout);
    if (SUCCEEDED(hr)) {
        PlaceCaption();
    }
    return hr;
}

// Needs both the layout and the target's width, which can arrive in either order, so SetText and
// CreateDeviceResources both call it and the later one does the work. In a target 240 wide, a text
// 60 wide starts at 90.
void Slider::PlaceCaption()
{
    if (!m_renderTarget || !m_captionLayout) {
        return;
    }
    // Centred in the target's device-independent pixels, the unit of the text's metrics.
    const float width = m_renderTarget->GetSize().width;
    DWRITE_TEXT_METRICS metrics{};
    if (SUCCEEDED(m_captionLayout->GetMetrics(&metrics))) {
        m_captionOrigin.x = (width - metrics.width) / 2.0f;
    } else {
        m_captionOrigin.x = width / 2.0f;
    }
    m_captionOrigin.y = kCaptionTop / GetScreenScale();
}

HRESULT Slider::SetImagePath(const std::wstring& path)
{
    m_imagePath = path;
    m_sliderIcon = nullptr;
    return IsReady() ? LoadIconFromFile() : S_OK;
}

// Only stores the bound. The thumb point is not recomputed until the next SetValue, so callers set
// the range before the value.
HRESULT Slider::SetMinimum(int minimum)
{
    m_minimum = minimum;
    return S_OK;
}

HRESULT Slider::SetMaximum(int maximum)
{
    m_maximum = maximum;
    return S_OK;
}

HRESULT Slider::SetValue(int value)
{
    m_value = value;
    if (!IsReady()) {
        return S_OK;
    }
    const Travel travel = MeasureTravel();
    if (m_maximum <= m_minimum || value > m_maximum) {
        m_thumbPoint.x = travel.start;
    } else {
        // Adding 0.5 before truncating rounds the offset to a whole unit. With a start of 56 and a
        // step of 1.68, value 50 of 0 to 100 gives trunc(84.5) + 56 = 140.
        m_thumbPoint.x = std::trunc(static_cast<float>(value - m_minimum) * travel.step + 0.5f) + travel.start;
    }
    DrawClientArea();
    return S_OK;
}

HRESULT Slider::GetValue(int* value)
{
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_value;
    return S_OK;
}

HRESULT Slider::SetTicks(bool show, int count)
{
    m_ticksShown = show;
    m_tickCount = count;
    return S_OK;
}

HRESULT Slider::LoadIconFromResource()
{
    const HRESULT hr = LoadBitmapIfMissing(m_iconId, m_sliderIcon);
    // Loading succeeds without a bitmap when no id is set, and PlaceIcon dereferences the bitmap.
    if (SUCCEEDED(hr) && m_sliderIcon) {
        PlaceIcon();
    }
    return hr;
}

HRESULT Slider::LoadIconFromFile()
{
    // With these two cases excluded, a successful load below leaves a bitmap for PlaceIcon.
    if (!m_renderTarget || m_imagePath.empty()) {
        return S_OK;
    }
    // Every call reads the file again.
    m_sliderIcon = nullptr;
    const HRESULT hr = LoadBitmapIfMissing(m_imagePath, m_sliderIcon);
    if (SUCCEEDED(hr)) {
        PlaceIcon();
    }
    return hr;
}

// The image path takes precedence; the resource id is used only when there is no path.
void Slider::ReloadIcon()
{
    m_sliderIcon = nullptr;
    if (!m_imagePath.empty()) {
        LoadIconFromFile();
    } else {
        LoadIconFromResource();
    }
}

// At the icon's own pixel size divided by the screen scale, one margin from the top-left
// corner.
void Slider::PlaceIcon()
{
    // A bitmap 48 pixels wide at scale 1.5 takes 32 units.
    const D2D1_SIZE_U pixels = m_sliderIcon->GetPixelSize();
    const float scale = GetScreenScale();
    m_iconRect = D2D1::RectF(m_margin, m_margin, m_margin + static_cast<float>(pixels.width) / scale,
                             m_margin + static_cast<float>(pixels.height) / scale);
}

// Measured afresh at each use, since the icon, the range and the render target can all change.
// With a margin of 8, an icon ending at 40, a width of 240 and a range of 0 to 100, the thumb
// travels from 56 to 224 in steps of 1.68. Two margins stay free at each end, and an empty range
// gives a step of 0 instead of a division by zero.
Slider::Travel Slider::MeasureTravel() const
{
    Travel travel{};
    travel.iconRight = m_iconRect.right;
    if (m_renderTarget) {
        const D2D1_SIZE_F size = m_renderTarget->GetSize();
        travel.width = size.width;
        travel.height = size.height;
    }
    travel.start = travel.iconRight + 2.0f * m_margin;
    travel.end = travel.width - 2.0f * m_margin;
    travel.step = m_maximum != m_minimum
                      ? (travel.width - travel.iconRight - 4.0f * m_margin) / static_cast<float>(m_maximum - m_minimum)
                      : 0.0f;
    return travel;
}

// Requires a render target, which it dereferences. Before the first draw there is no geometry and
// nothing is hit. With ticks the filled pointer shape is tested, otherwise a widened outline of
// the round thumb.
bool Slider::HitsThumb(D2D1_POINT_2F point) const
{
    D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
    m_renderTarget->GetTransform(&transform);
    BOOL hit = FALSE;
    if (m_ticksShown) {
        if (m_pointerGeometry) {
            m_pointerGeometry->FillContainsPoint(point, transform, &hit);
        }
    } else if (m_thumbGeometry) {
        const float strokeWidth = kThumbHitStroke / GetScreenScale();
        if (FAILED(m_thumbGeometry->StrokeContainsPoint(point, strokeWidth, nullptr, transform, &hit))) {
            hit = RoundOutlineContains(point, strokeWidth, transform) ? TRUE : FALSE;
        }
    }
    return hit != FALSE;
}

// The outline of the round thumb, widened to the stroke, as the geometry would answer it.
// Wine's ellipse geometries cannot answer it.
bool Slider::RoundOutlineContains(D2D1_POINT_2F point, float strokeWidth, const D2D1_MATRIX_3X2_F& transform) const
{
    D2D1_ELLIPSE thumb{};
    m_thumbGeometry->GetEllipse(&thumb);
    // The geometry is tested as the target would draw it, so the point is taken back through the
    // inverse transform; a transform without an inverse hits nothing.
    D2D1::Matrix3x2F toThumb = *D2D1::Matrix3x2F::ReinterpretBaseType(&transform);
    if (!toThumb.Invert()) {
        return false;
    }
    const D2D1_POINT_2F local = toThumb.TransformPoint(point);
    const float distance = std::hypot(local.x - thumb.point.x, local.y - thumb.point.y);
    // At scale 1 the radius is 7 and the stroke 12, so points from 1 to 13 units from the centre
    // count as on the outline.
    return std::fabs(distance - thumb.radiusX) <= strokeWidth / 2.0f;
}

HRESULT Slider::OnLeftButtonDown(D2D1_POINT_2F position)
{
    // A second press during a drag is ignored, and the hit test below needs the render target.
    if (m_dragging || !m_renderTarget) {
        return S_OK;
    }
    const Travel travel = MeasureTravel();
    // A press on the icon, or within one margin right of it, is no press on the track; any other
    // press, up to either end of the window, moves the thumb there, to the nearest end of its
    // travel: a person aims at the ends of the track, where the thumb stands half beyond them.
    if (travel.iconRight > 0.0f && position.x <= travel.iconRight + m_margin) {
        // With the icon ending at 40 and a margin of 8, a press at 48 is ignored and one at 49
        // moves the thumb to 56. Without an icon the right edge is 0 and no press is excluded.
        return S_OK;
    }
    // The y of the press is kept for the hit test only; Render takes just x from this point.
    m_thumbPoint = D2D1::Point2F(Clamp(position.x, travel.start, travel.end), position.y);
    // The thumb jumps to the press either way; only a press on the thumb keeps the mouse.
    if (HitsThumb(m_thumbPoint)) {
        m_window->SetCapture();
    }
    // Has to follow the hit test: it can redraw, which replaces the geometry with one already
    // moved under the press.
    UpdateValueFromPoint(SliderPhase::Press);
    m_dragging = true;
    return S_OK;
}

HRESULT Slider::OnMouseMove(D2D1_POINT_2F position)
{
    // Dragging does not depend on the mouse being captured; a press beside the thumb also starts
    // it, but then moves outside the window are not delivered.
    if (m_dragging) {
        const Travel travel = MeasureTravel();
        m_thumbPoint = D2D1::Point2F(Clamp(position.x, travel.start, travel.end), position.y);
        UpdateValueFromPoint(SliderPhase::Drag);
    }
    return S_OK;
}

HRESULT Slider::OnLeftButtonUp(D2D1_POINT_2F position)
{
    m_window->ReleaseCapture();
    const Travel travel = MeasureTravel();
    const float x = Clamp(position.x, travel.start, travel.end);
    const float scale = GetScreenScale();
    // Being strictly between the two ends also means the travel has a positive length, so the step
    // divided by below is positive.
    if (x > travel.start && x < travel.end && std::fabs(position.y - travel.height / 2.0f) <= kReleaseSnapDistance / scale &&
        m_maximum > m_minimum) {
        // Settles the thumb on the nearest whole value. With a start of 56 and a step of 1.68, a
        // release at 100 gives k = 26 and puts the thumb at 99.68.
        const int k = RoundToInt((x - travel.start) / travel.step);
        m_thumbPoint.x = static_cast<float>(k) * travel.step + travel.start;
    }
    if (m_dragging) {
        UpdateValueFromPoint(SliderPhase::Release);
    }
    m_dragging = false;
    return S_OK;
}

// Derives the value from m_thumbPoint.x, which callers have already clamped to the travel, and may
// move the point onto a tick. A reversed range or a target without width changes and reports
// nothing; when both bounds are equal the value is the minimum.
void Slider::UpdateValueFromPoint(SliderPhase phase)
{
    const Travel travel = MeasureTravel();
    if (m_maximum < m_minimum || travel.width <= 0.0f) {
        return;
    }
    const float offset = travel.step > 0.0f ? (m_thumbPoint.x - travel.start) / travel.step : 0.0f;
    float value = static_cast<float>(m_minimum) + offset;

    // Fewer than two ticks give no span between ticks; such a slider moves freely.
    if (m_ticksShown && m_tickCount >= 2 && m_maximum > m_minimum) {
        // Ticks are counted from 0 at the minimum. For 0 to 100 with 5 ticks the span is 25, so an
        // offset of 20 gives t = 0.8, which snaps to tick 1 and value 25.
        const float tickSpan = static_cast<float>(m_maximum - m_minimum) / static_cast<float>(m_tickCount - 1);
        const float t = offset / tickSpan;
        const float fraction = t - std::trunc(t);
        // m_freeDrag persists between calls, which keeps the thumb from jumping as it leaves a
        // tick. After t = 1.5 has set it, t = 1.8 still moves freely, and only t = 1.92 clears it
        // and snaps to tick 2.
        if (fraction < kSnapAgain || fraction > 1.0f - kSnapAgain) {
            m_freeDrag = false;
        }
        int tick = -1;
        if (!m_freeDrag && fraction > kFreeFrom) {
            tick = static_cast<int>(std::trunc(t)) + 1;
        } else if (!m_freeDrag && fraction < kSnapIn) {
            tick = static_cast<int>(std::trunc(t));
        } else {
            m_freeDrag = true;
        }
        if (tick >= 0) {
            value = static_cast<float>(m_minimum) + static_cast<float>(tick) * tickSpan;
            m_thumbPoint.x = static_cast<float>(tick) * tickSpan * travel.step + travel.start;
        }
    }
    if (value > static_cast<float>(m_maximum)) {
        return;
    }
    DrawClientArea();
    // Stored before the parent is told, so that a handler calling GetValue gets the value it was
    // notified of. The draw above does not need it, as Render reads the thumb point.
    m_value = RoundToInt(value);
    // The value is cut to 16 bits: -5 travels as 65531, so a receiver has to read the high word as
    // signed if the range goes below zero.
    NotifyParent(MAKEWPARAM(static_cast<WORD>(phase), static_cast<WORD>(m_value)));
}

HRESULT Slider::OnMouseEnter(D2D1_POINT_2F)
{
    SetArrowCursor();
    DrawClientArea();
    return S_OK;
}

HRESULT Slider::OnMouseLeave()
{
    return S_OK;
}

HRESULT Slider::OnSize(unsigned int, unsigned int)
{
    // The render target keeps the size it was made with.
    return S_OK;
}

HRESULT Slider::DrawClientArea()
{
    return DrawWidget();
}

// Each brush is made only when missing, so repeated calls are cheap and one that failed halfway is
// completed by the next.
HRESULT Slider::CreateDeviceResources()
{
    bool created = false;
    HRESULT hr = EnsureRenderTarget(&created);
    if (SUCCEEDED(hr) && !m_captionBrush) {
        hr = MakeBrush(D2D1::ColorF(D2D1::ColorF::Black), &m_captionBrush);
    }
    if (SUCCEEDED(hr) && !m_filledBrush) {
        hr = MakeBrush(D2D1::ColorF(30 / 255.0f, 144 / 255.0f, 255 / 255.0f, 1.0f), &m_filledBrush);
    }
    if (SUCCEEDED(hr) && !m_greyBrush) {
        hr = MakeBrush(D2D1::ColorF(0.7f, 0.7f, 0.7f, 1.0f), &m_greyBrush);
    }
    if (SUCCEEDED(hr) && !m_thumbBrush) {
        hr = MakeBrush(D2D1::ColorF(D2D1::ColorF::White), &m_thumbBrush);
    }
    // A missing icon is logged at each draw; it does not fail the draw.
    if (SUCCEEDED(hr) && created) {
        // The bitmap belongs to the render target it was made with, and the caption is centred on
        // the target's width, so both are redone for a new target.
        ReloadIcon();
        PlaceCaption();
    }
    return hr;
}

// Drops what was made with the render target. The caption layout and the thumb geometries come
// from the factories, do not depend on the target and stay.
HRESULT Slider::DiscardDeviceResources()
{
    m_renderTarget.Reset();
    m_captionBrush = nullptr;
    m_filledBrush = nullptr;
    m_greyBrush = nullptr;
    m_thumbBrush = nullptr;
    m_sliderIcon = nullptr;
    return S_OK;
}

void Slider::Render()
{
    const Travel travel = MeasureTravel();
    const float w = travel.width;
    const float h = travel.height;
    const float m = m_margin;
    const float r = travel.iconRight;
    const bool hasCaption = static_cast<bool>(m_captionLayout);
    const float thumbX = Clamp(m_thumbPoint.x, travel.start, travel.end);

    // Ticks or a caption take the upper part of the window and push the track down: at a height of
    // 40 it lies at 30 instead of 20.
    const float trackY = m_ticksShown || hasCaption ? 3.0f * h / 4.0f : h / 2.0f;
    D2D1_POINT_2F trackStart = D2D1::Point2F(r + m, trackY);
    D2D1_POINT_2F trackEnd = D2D1::Point2F(w - m, trackY);
    if (hasCaption) {
        // With a caption the track ends where the thumb's travel ends; without one it runs a
        // margin further on both sides.
        trackStart.x = travel.start;
        trackEnd.x = travel.end;
    }
    const D2D1_POINT_2F thumbCentre = D2D1::Point2F(thumbX, trackY);
    const D2D1_POINT_2F roundCentre = D2D1::Point2F(thumbX, hasCaption ? 3.0f * h / 4.0f : h / 2.0f);

    m_renderTarget->Clear(m_backgroundColor);
    if (m_sliderIcon) {
        m_renderTarget->DrawBitmap(m_sliderIcon.Get(), m_iconRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else {
        WriteLog("%s:%d:DrawClientArea m_sliderIcon is NULL!", kSourceFile, __LINE__);
    }
    m_renderTarget->DrawLine(trackStart, thumbCentre, m_filledBrush.Get(), kTrackWidth);
    m_renderTarget->DrawLine(thumbCentre, trackEnd, m_greyBrush.Get(), kTrackWidth);

    const float radius = kThumbRadius / GetScreenScale();
    // Made in both modes and kept after the draw, because HitsThumb tests against it.
    m_d2dFactory->CreateEllipseGeometry(D2D1::Ellipse(roundCentre, radius, radius), &m_thumbGeometry);

    if (!m_ticksShown) {
        if (hasCaption) {
            m_renderTarget->DrawTextLayout(m_captionOrigin, m_captionLayout.Get(), m_captionBrush.Get());
        }
        if (m_thumbGeometry) {
            m_renderTarget->DrawGeometry(m_thumbGeometry.Get(), m_greyBrush.Get(), kOutlineWidth);
            // Filling after outlining covers the inner half of the stroke, leaving a thin rim.
            m_renderTarget->FillGeometry(m_thumbGeometry.Get(), m_thumbBrush.Get());
        }
        return;
    }

    ComPtr<ID2D1GeometrySink> sink;
    // A path geometry can be opened only once, so each draw makes a new one; it too is kept for
    // HitsThumb.
    HRESULT hr = m_d2dFactory->CreatePathGeometry(&m_pointerGeometry);
    if (SUCCEEDED(hr)) {
        hr = m_pointerGeometry->Open(&sink);
    }
    if (SUCCEEDED(hr)) {
        const float y = trackY;
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        sink->BeginFigure(D2D1::Point2F(thumbX - m, y - m / 2.0f), D2D1_FIGURE_BEGIN_FILLED);
        const D2D1_POINT_2F outline[] = {
            D2D1::Point2F(thumbX - m, y + m / 2.0f),
            D2D1::Point2F(thumbX + m, y + m / 2.0f),
            D2D1::Point2F(thumbX + m, y - m / 2.0f),
            D2D1::Point2F(thumbX, y - 1.5f * m),
        };
        sink->AddLines(outline, 4);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // The geometry can be drawn only after its sink is closed, and Close also reports errors
        // from the calls before it.
        hr = sink->Close();
    }
    if (SUCCEEDED(hr)) {
        m_renderTarget->DrawGeometry(m_pointerGeometry.Get(), m_greyBrush.Get(), kOutlineWidth);
        m_renderTarget->FillGeometry(m_pointerGeometry.Get(), m_thumbBrush.Get());
    }
    if (m_tickCount >= 2) {
        // Divides the same length as the travel, so the marks stand where snapping puts the thumb:
        // from 56 to 224 with 5 ticks they are 42 apart, the second at 98. At least two ticks are
        // needed, or the divisor would be zero.
        const float spacing = (w - 4.0f * m - r) / static_cast<float>(m_tickCount - 1);
        for (int i = 0; i < m_tickCount; ++i) {
            const float x = travel.start + static_cast<float>(i) * spacing;
            m_renderTarget->DrawLine(D2D1::Point2F(x, h / 4.0f), D2D1::Point2F(x, h / 2.3f), m_greyBrush.Get(),
                                     kOutlineWidth);
        }
    }
}

} // namespace Quillmark

#include "widgets/Text.h"

#include <map>

#include "common/ScreenScale.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

namespace {

constexpr float kFontSize = 11.0f;
constexpr float kMargin = 10.0f;
constexpr float kLayoutWidth = 180.0f;
constexpr float kLayoutHeight = 40.0f;
constexpr unsigned int kTimedTextTicks = 3;
constexpr UINT kTickMilliseconds = 1000;

// The labels whose timed tip runs, by timer id. An entry holds a reference, so a label lives
// at least until its timer is killed. User-interface thread only.
std::map<UINT_PTR, ComPtr<IText>>& RunningTimers()
{
    static std::map<UINT_PTR, ComPtr<IText>> timers;
    return timers;
}

} // namespace

Text::Text()
    : DrawnWidget(D2D1_RENDER_TARGET_TYPE_DEFAULT, true),
      m_fontSize(kFontSize / GetScreenScale()),
      m_textOrigin(D2D1::Point2F(kMargin / GetScreenScale(), kMargin / GetScreenScale())),
      m_margin(kMargin / GetScreenScale()),
      m_normalColor(D2D1::ColorF(236 / 255.0f, 236 / 255.0f, 236 / 255.0f, 1.0f)),
      m_backgroundColor(m_normalColor),
      m_textColor(D2D1::ColorF(D2D1::ColorF::Black)),
      m_foregroundColor(D2D1::ColorF(D2D1::ColorF::Black))
{
}

HRESULT Text::Initialize()
{
    m_backgroundColor = m_normalColor;
    return S_OK;
}

HRESULT Text::OnResourcesReady()
{
    HRESULT hr = CreateDeviceIndependentResources();
    // What callers set before there was a render target; the colours' brushes are made by
    // the draw that SetText starts.
    if (SUCCEEDED(hr)) {
        hr = SetText(std::wstring(m_text));
    }
    if (m_imageId != 0) {
        hr = SetImageId(m_imageId);
    }
    if (!m_imagePath.empty()) {
        hr = SetImagePath(std::wstring(m_imagePath));
    }
    return hr;
}

HRESULT Text::SetImageId(UINT resourceId)
{
    // An image already held stays until it is dropped.
    m_imageId = resourceId;
    return IsReady() ? LoadImageFromResource() : S_OK;
}

HRESULT Text::SetImagePath(const std::wstring& path)
{
    m_imagePath = path;
    m_image = nullptr;
    m_imageShown = true;
    // Made by the next draw, which never waits for the drawing lock, not here: under Wine a bitmap
    // made here waited inside Direct3D's lock for the whole process while another thread's call
    // held it, as a snapshot's readback does and a present queued behind it, just when a saved
    // snapshot's tip comes.
    m_imageAsked = !path.empty();
    return S_OK;
}

HRESULT Text::SetText(const std::wstring& text)
{
    m_text = text;
    // Before the resources are ready the text waits for them.
    HRESULT hr = PrepareToDraw();
    m_image = nullptr;
    m_imageAsked = false;
    m_imageShown = true;
    if (FAILED(hr)) {
        return hr;
    }
    hr = CreateTextLayout();
    DWRITE_TEXT_METRICS metrics{};
    if (!m_textLayout || FAILED(m_textLayout->GetMetrics(&metrics))) {
        metrics = DWRITE_TEXT_METRICS{};
    }
    // Left-aligned, centred vertically on the measured height.
    m_textOrigin = D2D1::Point2F(m_margin / 2.0f, (RenderTargetHeight() - metrics.height) / 2.0f);
    DrawClientArea();
    return hr;
}

HRESULT Text::ShowTimedText(const std::wstring& text, int lineCount)
{
    HRESULT hr = PrepareToDraw();
    if (FAILED(hr)) {
        return hr;
    }
    m_lineCount = lineCount;
    // An empty text keeps the text and place shown so far.
    if (!text.empty()) {
        m_text = text;
        hr = CreateTextLayout();
        const float height = RenderTargetHeight();
        DWRITE_TEXT_METRICS metrics{};
        if (m_textLayout && SUCCEEDED(m_textLayout->GetMetrics(&metrics))) {
            m_textOrigin = D2D1::Point2F(height, (height - LayoutHeight()) / 2.0f);
        } else {
            m_textOrigin =
                D2D1::Point2F(height, (height - static_cast<float>(m_lineCount) * m_fontSize) / 2.0f);
        }
    }
    DrawClientArea();

    StopTimer();
    m_tickCount = 0;
    m_timerId = SetTimer(nullptr, 0, kTickMilliseconds, TimedTextTimerProc);
    if (m_timerId != 0) {
        RunningTimers()[m_timerId] = this;
    }
    return hr;
}

void CALLBACK Text::TimedTextTimerProc(HWND, UINT, UINT_PTR timerId, DWORD)
{
    const auto found = RunningTimers().find(timerId);
    if (found == RunningTimers().end()) {
        return;
    }
    // Held while it ends its tip: forgetting the timer drops the map's reference.
    const ComPtr<IText> held = found->second;
    auto* label = static_cast<Text*>(held.Get());
    if (++label->m_tickCount >= kTimedTextTicks) {
        label->EndTimedText();
    }
}

void Text::EndTimedText()
{
    m_image = nullptr;
    m_imageAsked = false;
    m_textLayout = nullptr;
    m_tickCount = 0;
    m_imageShown = false;
    DrawClientArea();
    StopTimer();
}

void Text::StopTimer()
{
    if (m_timerId == 0) {
        return;
    }
    KillTimer(nullptr, m_timerId);
    RunningTimers().erase(m_timerId);
    m_timerId = 0;
}

HRESULT Text::OnDestroy()
{
    StopTimer();
    return S_OK;
}

HRESULT Text::SetTextColor(D2D1_COLOR_F color)
{
    m_textColor = color;
    return MakeBrush(m_textColor, &m_textBrush);
}

HRESULT Text::SetForegroundColor(D2D1_COLOR_F color)
{
    m_foregroundColor = color;
    if (!IsReady()) {
        return S_OK;
    }
    return MakeBrush(m_foregroundColor, &m_foregroundBrush);
}

HRESULT Text::SetTextFormat(const wchar_t* family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                            DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size, const wchar_t* locale)
{
    HRESULT hr = S_OK;
    if (!m_dwriteFactory) {
        hr = GraphicsApiHelpers::GetDWriteFactory(&m_dwriteFactory);
    }
    ComPtr<IDWriteTextFormat> format;
    if (SUCCEEDED(hr)) {
        hr = m_dwriteFactory->CreateTextFormat(family, collection, weight, style, stretch, size, locale, &format);
    }
    // Applies from the next text; the layout shown is not rebuilt.
    if (SUCCEEDED(hr)) {
        m_textFormat = format;
    }
    return hr;
}

HRESULT Text::PrepareToDraw()
{
    return IsReady() ? CreateDeviceResources() : E_FAIL;
}

HRESULT Text::DrawClientArea()
{
    return DrawWidget();
}

void Text::Render()
{
    if (m_imageAsked) {
        m_imageAsked = false;
        // An image that cannot be loaded is simply not drawn.
        LoadImageFromFile();
    }
    m_renderTarget->Clear(m_backgroundColor);
    if (m_image && m_imageShown) {
        m_renderTarget->DrawBitmap(m_image.Get(), m_imageRect, m_opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    if (m_textLayout && m_foregroundBrush) {
        m_renderTarget->DrawTextLayout(m_textOrigin, m_textLayout.Get(), m_foregroundBrush.Get());
    }
}

HRESULT Text::CreateDeviceResources()
{
    bool created = false;
    HRESULT hr = EnsureRenderTarget(&created);
    if (SUCCEEDED(hr) && !m_textBrush) {
        hr = MakeBrush(m_textColor, &m_textBrush);
    }
    if (SUCCEEDED(hr) && !m_foregroundBrush) {
        hr = MakeBrush(m_foregroundColor, &m_foregroundBrush);
    }
    // An image that cannot be loaded is simply not drawn.
    if (SUCCEEDED(hr) && created) {
        LoadImageFromFile();
    }
    return hr;
}

HRESULT Text::CreateDeviceIndependentResources()
{
    HRESULT hr = EnsureDeviceIndependentResources();
    if (SUCCEEDED(hr)) {
        hr = CreateTextLayout();
    }
    return hr;
}

HRESULT Text::DiscardDeviceResources()
{
    m_renderTarget.Reset();
    m_textBrush = nullptr;
    m_foregroundBrush = nullptr;
    m_image = nullptr;
    return S_OK;
}

HRESULT Text::LoadImageFromResource()
{
    if (!m_renderTarget || m_imageId == 0) {
        m_image = nullptr;
        return S_OK;
    }
    const HRESULT hr = LoadBitmapIfMissing(m_imageId, m_image);
    if (SUCCEEDED(hr)) {
        PlaceImage();
    }
    return hr;
}

HRESULT Text::LoadImageFromFile()
{
    const HRESULT hr = LoadBitmapIfMissing(m_imagePath, m_image);
    if (SUCCEEDED(hr) && m_image) {
        PlaceImage();
    }
    return hr;
}

// A square of the window's height less a margin on every side, at the left edge.
void Text::PlaceImage()
{
    const float height = RenderTargetHeight();
    m_imageRect = D2D1::RectF(m_margin, m_margin, height - m_margin, height - m_margin);
}

HRESULT Text::CreateTextLayout()
{
    if (!m_dwriteFactory || m_text.empty()) {
        m_textLayout = nullptr;
        return S_OK;
    }
    return MakeTextLayout(m_text, kLayoutWidth / GetScreenScale(), LayoutHeight(), &m_textLayout);
}

// In the target's device-independent pixels, the unit of everything the label draws.
float Text::RenderTargetHeight() const
{
    return m_renderTarget ? m_renderTarget->GetSize().height : 0.0f;
}

float Text::LayoutHeight() const
{
    return kLayoutHeight / GetScreenScale() - m_margin;
}

HRESULT Text::OnSize(unsigned int width, unsigned int height)
{
    if (!m_renderTarget) {
        return S_OK;
    }
    return m_renderTarget.ResizeToWindow(D2D1::SizeU(width, height));
}

} // namespace Quillmark

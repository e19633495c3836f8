#include "widgets/Button.h"

#include "common/Log.h"
#include "common/SettingsStore.h"
#include "common/ScreenScale.h"

namespace Quillmark {

namespace {

constexpr char kSourceFile[] = "Button.cpp";

constexpr float kIconInset = 6.0f;
constexpr float kDisabledOpacity = 0.3f;

D2D1_COLOR_F Rgb(int red, int green, int blue)
{
    return D2D1::ColorF(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

// The stored colour replaces the built-in one; where none is stored, the built-in one is
// written, so that there is one to change.
void ReadButtonColor(const wchar_t* name, D2D1_COLOR_F* color)
{
    if (ReadRegistryColor(name, *color) != ERROR_SUCCESS) {
        WriteRegistryColor(name, *color);
    }
}

} // namespace

Button::Button()
    : DrawnWidget(D2D1_RENDER_TARGET_TYPE_SOFTWARE, false),
      m_labelOrigin(D2D1::Point2F(kIconInset / GetScreenScale(), kIconInset / GetScreenScale())),
      m_normalColor(Rgb(236, 236, 236)),
      m_pushInColor(Rgb(48, 131, 251)),
      m_selectedColor(Rgb(164, 205, 255)),
      m_backgroundColor(m_normalColor),
      m_fillColor(Rgb(0, 0, 255)),
      m_borderColor(D2D1::ColorF(D2D1::ColorF::Black)),
      m_iconInset(kIconInset / GetScreenScale())
{
}

HRESULT Button::Initialize()
{
    ReadButtonColor(Settings::kSelectedButtonColor.name, &m_selectedColor);
    ReadButtonColor(Settings::kPushInButtonColor.name, &m_pushInColor);
    m_backgroundColor = m_normalColor;
    return S_OK;
}

HRESULT Button::OnResourcesReady()
{
    // The icon that callers named before there was a render target; the border brush is made
    // from the stored colour by the draw.
    ReloadIcon();
    return DrawClientArea();
}

HRESULT Button::SetIconId(UINT resourceId)
{
    m_iconId = resourceId;
    m_buttonIcon = nullptr;
    m_newIcon = true;
    return IsReady() ? LoadIconFromResource() : S_OK;
}

HRESULT Button::GetIconId(UINT* resourceId)
{
    if (resourceId == nullptr) {
        return E_POINTER;
    }
    *resourceId = m_iconId;
    return S_OK;
}

HRESULT Button::SetImagePath(const std::wstring& path)
{
    m_imagePath = path;
    m_buttonIcon = nullptr;
    m_newIcon = true;
    return IsReady() ? LoadIconFromFile() : S_OK;
}

HRESULT Button::GetImagePath(std::wstring* path)
{
    if (path == nullptr) {
        return E_POINTER;
    }
    *path = m_imagePath;
    return S_OK;
}

HRESULT Button::SetLabel(const std::wstring& label, float x, float y)
{
    m_label = label;
    m_labelOrigin = D2D1::Point2F(x, y);
    return S_OK;
}

HRESULT Button::SetState(ButtonState state)
{
    const ButtonState oldState = m_state;
    const D2D1_COLOR_F oldBackground = m_backgroundColor;
    const float oldOpacity = m_opacity;
    const bool oldBorder = m_borderVisible;
    m_state = state;
    switch (state) {
    case ButtonState::Disabled:
        m_backgroundColor = m_normalColor;
        m_opacity = kDisabledOpacity;
        m_borderVisible = false;
        break;
    case ButtonState::Normal:
        m_backgroundColor = m_normalColor;
        m_opacity = 1.0f;
        break;
    case ButtonState::Pressed:
        m_backgroundColor = m_pushInColor;
        m_opacity = 1.0f;
        break;
    case ButtonState::Selected:
        m_backgroundColor = m_selectedColor;
        m_opacity = 1.0f;
        break;
    default:
        break;
    }
    // Bars are told states over and over (every release tells both undo and redo): only a
    // change of what the button shows is drawn. A new icon is one: a bar gives it with the state
    // the button already has (the play button at the end of a clip).
    const bool sameBackground = oldBackground.r == m_backgroundColor.r && oldBackground.g == m_backgroundColor.g &&
                                oldBackground.b == m_backgroundColor.b && oldBackground.a == m_backgroundColor.a;
    if (m_newIcon || oldState != m_state || !sameBackground || oldOpacity != m_opacity ||
        oldBorder != m_borderVisible) {
        DrawClientArea();
    }
    return S_OK;
}

HRESULT Button::GetState(ButtonState* state)
{
    if (state == nullptr) {
        return E_POINTER;
    }
    *state = m_state;
    return S_OK;
}

HRESULT Button::SetBorderColor(D2D1_COLOR_F color)
{
    m_borderColor = color;
    return MakeBrush(m_borderColor, &m_borderBrush);
}

HRESULT Button::SetTextColor(D2D1_COLOR_F color)
{
    return MakeBrush(color, &m_textBrush);
}

HRESULT Button::SetFillColor(D2D1_COLOR_F color)
{
    m_fillColor = color;
    return DrawClientArea();
}

HRESULT Button::SetBorderVisible(bool visible)
{
    m_borderVisible = visible;
    return S_OK;
}

HRESULT Button::DrawClientArea()
{
    // A draw that finds another thread drawing comes back by itself: the icon is shown either way.
    m_newIcon = false;
    return DrawWidget();
}

void Button::Render()
{
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    m_renderTarget->Clear(m_backgroundColor);
    if (m_borderBrush) {
        if (m_borderVisible) {
            m_renderTarget->DrawRectangle(D2D1::RectF(0.0f, 0.0f, size.width, size.height), m_borderBrush.Get(), 1.0f);
        }
    } else {
        WriteLog("%s:%d:DrawClientArea m_borderBrush is NULL!", kSourceFile, __LINE__);
    }
    if (m_buttonIcon) {
        m_renderTarget->DrawBitmap(m_buttonIcon.Get(), m_iconRect, m_opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else {
        WriteLog("%s:%d:DrawClientArea m_buttonIcon is NULL!", kSourceFile, __LINE__);
    }
}

HRESULT Button::CreateDeviceResources()
{
    bool created = false;
    HRESULT hr = EnsureRenderTarget(&created);
    if (SUCCEEDED(hr) && !m_borderBrush) {
        hr = MakeBrush(m_borderColor, &m_borderBrush);
    }
    if (SUCCEEDED(hr) && !m_textBrush) {
        hr = MakeBrush(D2D1::ColorF(D2D1::ColorF::Black), &m_textBrush);
    }
    if (SUCCEEDED(hr)) {
        // An icon that cannot be loaded leaves the button without one; it does not fail the
        // draw, which would only ask for another draw that fails the same way.
        if (created) {
            ReloadIcon();
        } else {
            PlaceIcon();
        }
    }
    return hr;
}

HRESULT Button::CreateDeviceIndependentResources()
{
    return EnsureDeviceIndependentResources();
}

HRESULT Button::DiscardDeviceResources()
{
    m_renderTarget.Reset();
    m_borderBrush = nullptr;
    m_textBrush = nullptr;
    m_buttonIcon = nullptr;
    return S_OK;
}

HRESULT Button::LoadIconFromResource()
{
    const HRESULT hr = LoadBitmapIfMissing(m_iconId, m_buttonIcon);
    if (SUCCEEDED(hr) && m_buttonIcon) {
        PlaceIcon();
    }
    return hr;
}

HRESULT Button::LoadIconFromFile()
{
    const HRESULT hr = LoadBitmapIfMissing(m_imagePath, m_buttonIcon);
    if (SUCCEEDED(hr) && m_buttonIcon) {
        PlaceIcon();
    }
    return hr;
}

void Button::ReloadIcon()
{
    m_buttonIcon = nullptr;
    if (!m_imagePath.empty()) {
        LoadIconFromFile();
    } else {
        LoadIconFromResource();
    }
}

// Stretched to the window less the inset on every side, whatever the icon's own size. In the
// target's device-independent pixels, as everything it draws: pixel sizes would stretch the
// icon past the window at any DPI but 96.
void Button::PlaceIcon()
{
    if (!m_renderTarget) {
        return;
    }
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    m_iconRect = D2D1::RectF(m_iconInset, m_iconInset, size.width - m_iconInset, size.height - m_iconInset);
}

HRESULT Button::CreateLabelLayout()
{
    // The label is stored for callers; a button draws no text.
    return S_OK;
}

bool Button::TakesMouse() const
{
    return m_state != ButtonState::Disabled && m_state != ButtonState::Inert;
}

void Button::ShowBackground(const D2D1_COLOR_F& color)
{
    m_backgroundColor = color;
    m_opacity = 1.0f;
}

HRESULT Button::OnLeftButtonDown(D2D1_POINT_2F)
{
    if (!TakesMouse()) {
        return S_OK;
    }
    m_window->SetCapture();
    ShowBackground(m_pushInColor);
    return DrawClientArea();
}

HRESULT Button::OnLeftButtonUp(D2D1_POINT_2F position)
{
    if (!TakesMouse()) {
        return S_OK;
    }
    m_window->ReleaseCapture();
    unsigned int width = 0;
    unsigned int height = 0;
    if (SUCCEEDED(m_window->GetSize(&width, &height))) {
        // The position is in device-independent pixels, so the size must be too.
        const D2D1_SIZE_F size = WindowApiHelpers::PixelSizeToDip(width, height);
        if (position.x >= 0.0f && position.y >= 0.0f && position.x <= size.width && position.y <= size.height) {
            NotifyParent(0);
        }
    }
    // The push-in colour stays until the bar sets a state or the mouse leaves.
    DrawClientArea();
    return S_OK;
}

HRESULT Button::OnMouseEnter(D2D1_POINT_2F)
{
    SetArrowCursor();
    if (TakesMouse()) {
        SetBorderVisible(true);
        DrawClientArea();
    }
    return S_OK;
}

HRESULT Button::OnMouseLeave()
{
    if (!TakesMouse()) {
        return S_OK;
    }
    if (m_state == ButtonState::Normal) {
        m_backgroundColor = m_normalColor;
    } else if (m_state == ButtonState::Selected) {
        m_backgroundColor = m_selectedColor;
    }
    SetBorderVisible(false);
    DrawClientArea();
    return S_OK;
}

HRESULT Button::OnSize(unsigned int width, unsigned int height)
{
    if (!m_renderTarget) {
        return S_OK;
    }
    return m_renderTarget.ResizeToWindow(D2D1::SizeU(width, height));
}

} // namespace Quillmark

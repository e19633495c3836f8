#pragma once

#include <string>

#include "framework/SharedObject.h"
#include "widgets/DrawnWidget.h"
#include "widgets/IButton.h"

namespace Quillmark {

// The drawn push button of the bars: an icon on a coloured background, a one-pixel border
// while the mouse is over it, the push-in colour while pressed and the selected colour in the
// selected state. Releasing the left button inside the window sends WM_COMMAND with wParam 0
// to the parent window.
//
// Threads: as DrawnWidget; everything here runs on the user-interface thread.
class Button : public IButton, public DrawnWidget {
public:
    using Interfaces = InterfaceList<IButton, IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE SetIconId(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE GetIconId(UINT* resourceId) override;
    HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE GetImagePath(std::wstring* path) override;
    HRESULT STDMETHODCALLTYPE SetLabel(const std::wstring& label, float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetState(ButtonState state) override;
    HRESULT STDMETHODCALLTYPE GetState(ButtonState* state) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetBorderVisible(bool visible) override;
    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateLabelLayout() override;

    // Reads the selected and push-in colours; writes the built-in ones where none is stored.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;

protected:
    Button();

    HRESULT OnResourcesReady() override;
    void Render() override;

    // Disabled and inert buttons ignore the mouse.
    bool TakesMouse() const;
    // The background colour with the icon at full opacity.
    void ShowBackground(const D2D1_COLOR_F& color);

    // Stored by SetLabel with the label; a colour button insets its swatch by it.
    D2D1_POINT_2F m_labelOrigin;
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_pushInColor;
    D2D1_COLOR_F m_selectedColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_fillColor;
    D2D1_COLOR_F m_borderColor;
    ButtonState m_state = ButtonState::Normal;
    ComPtr<ID2D1SolidColorBrush> m_borderBrush;
    bool m_borderVisible = false;

private:
    // Loads the icon after the render target was made anew: the file's image when there is a
    // path, since it replaces the resource's, else the resource's.
    void ReloadIcon();
    void PlaceIcon();

    D2D1_RECT_F m_iconRect{};
    UINT m_iconId = 0;
    std::wstring m_imagePath;
    // Set when the icon is replaced, cleared when the button is asked to draw.
    bool m_newIcon = false;
    std::wstring m_label;
    float m_iconInset;
    ComPtr<ID2D1Bitmap> m_buttonIcon;
    float m_opacity = 1.0f;
    ComPtr<ID2D1SolidColorBrush> m_textBrush;
};

} // namespace Quillmark

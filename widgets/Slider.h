#pragma once

#include <string>

#include "framework/SharedObject.h"
#include "widgets/DrawnWidget.h"
#include "widgets/ISlider.h"

namespace Quillmark {

// The drawn horizontal slider of the bars: an optional icon at the left, a track filled up to
// the thumb, a round thumb or, with ticks, a pointer over a row of tick marks, and an optional
// caption above the track. Press, drag and release are reported to the parent window in
// WM_COMMAND (low word the phase, high word the value); with ticks the thumb snaps to a tick
// within 0.3 of it and, once moved between 0.3 and 0.7, moves freely until it comes within 0.1
// of one.
//
// Threads: as DrawnWidget; everything here runs on the user-interface thread.
class Slider : public ISlider, public DrawnWidget {
public:
    using Interfaces = InterfaceList<ISlider, IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE SetIconId(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) override;
    HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE SetMinimum(int minimum) override;
    HRESULT STDMETHODCALLTYPE SetMaximum(int maximum) override;
    HRESULT STDMETHODCALLTYPE SetValue(int value) override;
    HRESULT STDMETHODCALLTYPE GetValue(int* value) override;
    HRESULT STDMETHODCALLTYPE SetTicks(bool show, int count) override;
    HRESULT STDMETHODCALLTYPE LoadIconFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadIconFromFile() override;

    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;

protected:
    Slider();

    HRESULT OnResourcesReady() override;
    void Render() override;

private:
    // The horizontal geometry of the last draw's render target, in device-independent pixels.
    struct Travel {
        float iconRight; // r: right edge of the icon rectangle
        float width;     // W
        float height;    // H
        float start;     // r + 2m: the thumb's leftmost position
        float end;       // W - 2m: its rightmost
        float step;      // width of one unit of value
    };
    Travel MeasureTravel() const;

    // Computes the value at the thumb, snaps to ticks and notifies the parent.
    void UpdateValueFromPoint(SliderPhase phase);
    bool HitsThumb(D2D1_POINT_2F point) const;
    bool RoundOutlineContains(D2D1_POINT_2F point, float strokeWidth, const D2D1_MATRIX_3X2_F& transform) const;
    void ReloadIcon();
    void PlaceIcon();
    void PlaceCaption();

    D2D1_COLOR_F m_backgroundColor;
    float m_margin;
    std::wstring m_caption;
    D2D1_POINT_2F m_captionOrigin{};
    D2D1_POINT_2F m_thumbPoint{};
    bool m_dragging = false;
    bool m_ticksShown = false;
    int m_tickCount = 2;
    int m_minimum = -50;
    int m_maximum = 50;
    int m_value = 0;
    UINT m_iconId = 0;
    std::wstring m_imagePath;
    D2D1_RECT_F m_iconRect{};
    bool m_freeDrag = false;

    ComPtr<IDWriteTextLayout> m_captionLayout;
    ComPtr<ID2D1SolidColorBrush> m_captionBrush;
    ComPtr<ID2D1SolidColorBrush> m_filledBrush;
    ComPtr<ID2D1SolidColorBrush> m_greyBrush;
    ComPtr<ID2D1SolidColorBrush> m_thumbBrush;
    ComPtr<ID2D1EllipseGeometry> m_thumbGeometry;
    ComPtr<ID2D1PathGeometry> m_pointerGeometry;
    ComPtr<ID2D1Bitmap> m_sliderIcon;
};

} // namespace Quillmark

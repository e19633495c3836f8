#pragma once

#include <string>

#include "framework/SharedObject.h"
#include "widgets/DrawnWidget.h"
#include "widgets/IText.h"

namespace Quillmark {

// The drawn label of the bars: a text on a light grey background with, optionally, a square
// image at its left. A timed tip (ShowTimedText) disappears, with its image, on the third tick
// of a one-second timer. The label takes no mouse input.
//
// Threads: as DrawnWidget; everything here, the timer procedure and the process-wide map of
// running timers included, runs on the user-interface thread.
class Text : public IText, public DrawnWidget {
public:
    using Interfaces = InterfaceList<IText, IWindowLayoutChild, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE SetImageId(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) override;
    HRESULT STDMETHODCALLTYPE ShowTimedText(const std::wstring& text, int lineCount) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetForegroundColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetTextFormat(const wchar_t* family, IDWriteFontCollection* collection,
                                            DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                            DWRITE_FONT_STRETCH stretch, float size, const wchar_t* locale) override;
    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateTextLayout() override;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;
    // Ends a running timed tip: its timer must not fire for a label whose window is gone.
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

protected:
    Text();

    HRESULT OnResourcesReady() override;
    void Render() override;

private:
    // The tests hold a tip's timer and give its ticks themselves.
    friend class TextProbe;

    static void CALLBACK TimedTextTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

    // E_FAIL before the resources are ready; afterwards makes a lost render target anew.
    HRESULT PrepareToDraw();
    // Kills the timed-tip timer, if one runs, and forgets it.
    void StopTimer();
    // The third tick of a timed tip: text and image go.
    void EndTimedText();
    void PlaceImage();
    float RenderTargetHeight() const;
    float LayoutHeight() const;

    D2D1_RECT_F m_imageRect{};
    UINT m_imageId = 0;
    std::wstring m_imagePath;
    int m_lineCount = 1;
    std::wstring m_text;
    float m_fontSize;
    D2D1_POINT_2F m_textOrigin;
    float m_margin;
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_textColor;
    D2D1_COLOR_F m_foregroundColor;
    ComPtr<ID2D1SolidColorBrush> m_textBrush;
    ComPtr<ID2D1SolidColorBrush> m_foregroundBrush;
    ComPtr<ID2D1Bitmap> m_image;
    float m_opacity = 1.0f;
    ComPtr<IDWriteTextLayout> m_textLayout;
    unsigned int m_tickCount = 0;
    UINT_PTR m_timerId = 0;
    bool m_imageShown = false;
    // The image file set and not yet made on the device: the next draw makes it.
    bool m_imageAsked = false;
};

} // namespace Quillmark

#pragma once

#include <string>

#include <d2d1.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IButton, "70DD70DD-7C1F-4A45-8267-5BAAD3027FAC",
                               0x70dd70dd, 0x7c1f, 0x4a45, 0x82, 0x67, 0x5b, 0xaa, 0xd3, 0x02, 0x7f, 0xac)

namespace Quillmark {

// How a drawn button looks and whether it takes the mouse.
enum class ButtonState : int {
    Disabled = 1, // normal colour, icon at opacity 0.3, ignores the mouse
    Normal = 2,
    Pressed = 3,  // push-in colour
    Selected = 4, // selected colour
    Inert = 5,    // look unchanged, ignores the mouse (a zoom button still reports press and release)
};

} // namespace Quillmark

// The drawn push buttons of the bars (Button, ColorButton, ZoomButton). Colours are Direct2D
// colours passed by value. Operations run on the user-interface thread.
struct IButton : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetIconId(UINT resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconId(UINT* resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImagePath(std::wstring* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLabel(const std::wstring& label, float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetState(Quillmark::ButtonState state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(Quillmark::ButtonState* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderVisible(bool visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawClientArea() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateLabelLayout() = 0;
};

namespace Quillmark {

inline HRESULT QueryButtonInterface(IUnknown* object, IButton** button)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(IID_PPV_ARGS(button));
}

} // namespace Quillmark

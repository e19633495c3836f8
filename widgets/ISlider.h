#pragma once

#include <string>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(ISlider, "2BC59F7E-70AC-49E1-967E-B017F0066801",
                               0x2bc59f7e, 0x70ac, 0x49e1, 0x96, 0x7e, 0xb0, 0x17, 0xf0, 0x06, 0x68, 0x01)

namespace Quillmark {

// The low word of a slider's WM_COMMAND; the high word carries the value as 16 bits.
enum class SliderPhase : unsigned short {
    Press = 0,
    Release = 1,
    Drag = 2,
};

} // namespace Quillmark

// The drawn horizontal slider of the bars. Operations run on the user-interface thread.
struct ISlider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetIconId(UINT resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMinimum(int minimum) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaximum(int maximum) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTicks(bool show, int count) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadIconFromFile() = 0;
};

namespace Quillmark {

inline HRESULT QuerySliderInterface(IUnknown* object, ISlider** slider)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(IID_PPV_ARGS(slider));
}

} // namespace Quillmark

#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(ILinearLayout, "EE9E448D-86C2-4B04-830C-203181F5E05B",
                               0xee9e448d, 0x86c2, 0x4b04, 0x83, 0x0c, 0x20, 0x31, 0x81, 0xf5, 0xe0, 0x5b)

// A group of child windows placed in one row or column and shown or hidden together. The
// setters take effect at the next layout pass. User-interface thread only.
struct ILinearLayout : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetOrigin(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertical(int vertical) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpacing(float spacing) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowChildren(bool visible) = 0;
};

namespace Quillmark {

inline HRESULT QueryLinearLayoutInterface(IUnknown* object, ILinearLayout** layout)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(IID_PPV_ARGS(layout));
}

} // namespace Quillmark

#pragma once

#include "common/CommandId.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowBar, "4A5C7370-FE1A-4651-B2C9-CEDF9DF10B00",
                               0x4a5c7370, 0xfe1a, 0x4651, 0xb2, 0xc9, 0xce, 0xdf, 0x9d, 0xf1, 0x0b, 0x00)

// A bar whose controls follow the mode: the bottom and the left bar.
struct IWindowBar : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMode(Quillmark::UiMode mode) = 0;
};

namespace Quillmark {

// The bar interface of an object, typically a bar's message handler; E_NOINTERFACE from the
// bars that keep their controls in every mode, E_POINTER for no object.
inline HRESULT QueryWindowBarInterface(IUnknown* object, IWindowBar** bar)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(__uuidof(IWindowBar), reinterpret_cast<void**>(bar));
}

} // namespace Quillmark

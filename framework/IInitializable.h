#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IInitializable, "0B3B5912-31A9-49C2-B195-DCABB870AB59",
                               0x0b3b5912, 0x31a9, 0x49c2, 0xb1, 0x95, 0xdc, 0xab, 0xb8, 0x70, 0xab, 0x59)

// The second construction step of objects made through SharedObject::Create: settings are
// read and first resources acquired here, where a failure can be reported.
struct IInitializable : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize() = 0;
};

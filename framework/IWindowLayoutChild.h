#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowLayoutChild, "34DA09D9-42D3-464B-9CCD-12BE17267910",
                               0x34da09d9, 0x42d3, 0x464b, 0x9c, 0xcd, 0x12, 0xbe, 0x17, 0x26, 0x79, 0x10)

// Answered by the message handler of a window that a layout holds. Detach is called at
// shut-down, where the child lets go of what it holds.
struct IWindowLayoutChild : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Attach(void* pointer) = 0;
    virtual HRESULT STDMETHODCALLTYPE Detach() = 0;
};

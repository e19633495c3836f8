#pragma once

#include <windows.h>

#include <dshow.h>

#include "capture/DirectShowDefinitions.h"
#include "framework/InterfaceId.h"

// The camera maker's own video renderer, installed with its driver package on some machines.
// The capture graph ends in it when it can be created, added as "Vx VideoRender"; otherwise in
// a sample grabber.
namespace Quillmark {
inline constexpr CLSID CLSID_VxVideoRender = {0x6F3C5A12, 0x8E4B, 0x4D7A, {0x9B, 0x21, 0x5C, 0x0E, 0x73, 0xA4, 0xD1, 0x68}};
} // namespace Quillmark

QUILLMARK_DECLARE_INTERFACE_ID(IVideoRendererControl, "A3D1E7C4-2B6F-4E58-8C90-17F4B25E6D03",
                               0xa3d1e7c4, 0x2b6f, 0x4e58, 0x8c, 0x90, 0x17, 0xf4, 0xb2, 0x5e, 0x6d, 0x03)

// The renderer's control interface.
struct IVideoRendererControl : public IUnknown {
    // The renderer calls the callback's BufferCB for every frame it renders.
    virtual HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB* callback) = 0;
    // Fills type with the media type of the renderer's connected input (its format block
    // allocated with CoTaskMemAlloc, for the caller to free).
    virtual HRESULT STDMETHODCALLTYPE GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
};

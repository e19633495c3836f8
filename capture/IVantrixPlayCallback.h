#pragma once

#include <windows.h>

#include <unknwn.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IVantrixPlayCallback, "A1C203E0-1C70-4A26-8878-1ACB66FFC291",
                               0xa1c203e0, 0x1c70, 0x4a26, 0x88, 0x78, 0x1a, 0xcb, 0x66, 0xff, 0xc2, 0x91)

// The file player's side of the playback graph. OnMediaType is called while a file opens, on the
// thread that opens it, with the connected video subtype and size (GUID_NULL, 0, 0 when the
// video could not be connected); OnEndOfStream on the graph's event thread when the file ends;
// OnSample for every video frame on the graph's streaming thread, the time in seconds.
struct IVantrixPlayCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnMediaType(GUID subtype, int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEndOfStream() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                               double sampleTime) = 0;
};

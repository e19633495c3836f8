#pragma once

#include <windows.h>

#include <strmif.h>
#include <amvideo.h>
#include <mmreg.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IVantrixCamCallback, "7C0C701E-E48F-46F2-8B1C-C1F50C288166",
                               0x7c0c701e, 0xe48f, 0x46f2, 0x8b, 0x1c, 0xc1, 0xf5, 0x0c, 0x28, 0x81, 0x66)

// The live camera object's side of the capture graph. OnVideoFormat is called by the capture
// device before its graph runs, on the thread that opens the camera; OnSample for every frame
// on the graph's streaming thread, with the time in 100-ns units; OnAudioFormat only by an
// audio graph, which the program does not build.
struct IVantrixCamCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype,
                                               double sampleTime) = 0;
};

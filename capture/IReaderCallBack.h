#pragma once

#include <windows.h>

#include <mfidl.h>
#include <mfobjects.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IReaderCallBack, "115EADE5-32B1-48D7-8BC9-CDF708999DBB",
                               0x115eade5, 0x32b1, 0x48d7, 0x8b, 0xc9, 0xcd, 0xf7, 0x08, 0x99, 0x9d, 0xbb)

// The source reader's callbacks with the context of the reader that calls: the canvas object
// reads video and sound through two readers and tells them apart by it (see
// SourceReaderCallback).
struct IReaderCallBack : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                   LONGLONG timestamp, IMFSample* sample, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event, void* context) = 0;
};

#pragma once

#include <windows.h>

#include <unknwn.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IAudioChangeListener, "2F6C8E51-9A3D-4B72-A1E4-5D08C7B3F926",
                               0x2f6c8e51, 0x9a3d, 0x4b72, 0xa1, 0xe4, 0x5d, 0x08, 0xc7, 0xb3, 0xf9, 0x26)

// Told of every change of the audio endpoint list: the index of the endpoint added (change 1,
// at the end of the list) or removed (change 2). Called on the system's audio notification
// thread; its result is not used.
struct IAudioChangeListener : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int deviceIndex, int change) = 0;
};

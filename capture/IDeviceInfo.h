#pragma once

#include <string>

#include <windows.h>

#include <strmif.h>

#include "capture/IFormatInfo.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IDeviceInfo, "9672C18B-90C2-4B04-9B8E-62EBBDD133F4",
                               0x9672c18b, 0x90c2, 0x4b04, 0x9b, 0x8e, 0x62, 0xeb, 0xbd, 0xd1, 0x33, 0xf4)

// One listed capture device. The operations that read the device's properties or formats load
// them on their first call; the moniker and the user data do not need them. Operations run on
// the thread that uses the camera list (see DeviceEnumeratorImpl).
struct IDeviceInfo : public IUnknown {
    // The device's moniker with a reference; E_FAIL when there is none.
    virtual HRESULT GetMoniker(IMoniker** out) = 0;
    virtual const std::wstring& GetFriendlyName() = 0;
    // Upper-cased; empty when the device has none.
    virtual const std::wstring& GetDevicePath() = 0;
    virtual int GetWaveInId() = 0;
    virtual int GetFormatCount() = 0;
    virtual int GetCurrentFormatIndex() = 0;
    // A new copy of the current format's media type, freed with DeleteMediaType; null when
    // the device has no format.
    virtual AM_MEDIA_TYPE* GetCurrentMediaType() = 0;
    virtual HRESULT SetCurrentFormatIndex(int index) = 0;
    virtual HRESULT GetFormat(int index, IFormatInfo** out) = 0;
    // A value kept for the caller (the settings dialog's power-line choice).
    virtual HRESULT SetUserData(int value) = 0;
    virtual int GetUserData() = 0;
};

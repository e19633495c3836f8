#pragma once

#include <string>

#include <windows.h>

#include <strmif.h>

#include "framework/InterfaceId.h"

// The device and the format records of the camera list answer one identifier.
QUILLMARK_DECLARE_INTERFACE_ID(IFormatInfo, "9672C18B-90C2-4B04-9B8E-62EBBDD133F4",
                               0x9672c18b, 0x90c2, 0x4b04, 0x9b, 0x8e, 0x62, 0xeb, 0xbd, 0xd1, 0x33, 0xf4)

// One capture format of a listed camera: its description, its media type and its frame rates.
// Operations run on the thread that uses the camera list (see DeviceEnumeratorImpl).
struct IFormatInfo : public IUnknown {
    // "MJPG," followed by the size formatted "%d x %d" for a listed video format.
    virtual const std::wstring& GetDescription() = 0;
    // A new copy of the media type in out (null when it cannot be made), freed with
    // DeleteMediaType; S_OK.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** out) = 0;
    // Frames per second of rate index: 10,000,000 / interval, truncated. E_INVALIDARG for an
    // index outside the camera's list and for an interval of 0 or below; out is then untouched.
    virtual HRESULT GetFrameRate(int index, int* framesPerSecond) = 0;
    virtual int GetCurrentFrameRateIndex() = 0;
    // Stores the index and writes its interval into the kept media type's AvgTimePerFrame.
    virtual HRESULT SetFrameRateIndex(int index) = 0;
};

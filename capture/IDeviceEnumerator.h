#pragma once

#include <windows.h>

#include <dbt.h>

#include "capture/IDeviceChangeListener.h"
#include "capture/IDeviceInfo.h"
#include "framework/InterfaceId.h"

// The camera list answers the identifier that the drawn buttons answer too.
QUILLMARK_DECLARE_INTERFACE_ID(IDeviceEnumerator, "70DD70DD-7C1F-4A45-8267-5BAAD3027FAC",
                               0x70dd70dd, 0x7c1f, 0x4a45, 0x82, 0x67, 0x5b, 0xaa, 0xd3, 0x02, 0x7f, 0xac)

// The process-wide list of supported cameras (see DeviceEnumeratorImpl).
struct IDeviceEnumerator : public IUnknown {
    // Loads the video list when it is not loaded yet; the number of video devices (true) or of
    // audio devices (false).
    virtual int GetDeviceCount(bool video) = 0;
    // The device with a reference; E_INVALIDARG for an index outside the list (out untouched
    // for video, cleared for audio).
    virtual HRESULT GetDevice(int index, bool video, IDeviceInfo** out) = 0;
    // The arguments of WM_DEVICECHANGE: video-interface arrivals and removals rebuild the list
    // and call every listener once.
    virtual HRESULT OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) = 0;
    virtual HRESULT AddDeviceChangeListener(IDeviceChangeListener* listener) = 0;
    virtual HRESULT RemoveDeviceChangeListener(IDeviceChangeListener* listener) = 0;
};

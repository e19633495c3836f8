#pragma once

#include <windows.h>

#include "capture/IDeviceInfo.h"

// Told of camera arrivals (change 1) and removals (change 2), and of device-change events that
// left the camera list as it was (index 0, change 0, no device). Called on the thread that
// hands the camera list its WM_DEVICECHANGE; the result is not used. Never looked up through
// QueryInterface, so it has no identifier.
struct IDeviceChangeListener : public IUnknown {
    virtual HRESULT OnDeviceChange(int deviceIndex, int change, IDeviceInfo* device) = 0;
    // Called only by the camera list's own device notifier.
    virtual HRESULT OnDeviceNotify(int deviceIndex, int change, IDeviceInfo* device) = 0;
};

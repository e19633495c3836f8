#pragma once

#include <array>
#include <string>

#include <windows.h>

#include <dshow.h>
#include <ks.h>
#include <ksproxy.h>

// Requests to a camera's extension unit, the unit that zooms in hardware, and the cameras
// that have it.
//
// Threads: any; the lists are made before main runs and never change.
namespace Quillmark {

inline constexpr GUID kZoomExtensionUnitSet = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};
inline constexpr ULONG kZoomExtensionUnitNode = 2;
// The zoom command (4 bytes) and the button state (4 bytes: 1 pressed, 0 released).
inline constexpr ULONG kZoomCommandProperty = 19;
inline constexpr ULONG kZoomButtonProperty = 20;

// "VID_xxxx&PID_yyyy" of the supported cameras (upper-case hexadecimal) that zoom through the
// unit; the test prefix's stand-in camera is one of them.
extern const std::array<std::wstring, 4> HardwareZoomCameraIds;
// Supported cameras without hardware zoom.
extern const std::array<std::wstring, 2> OtherCameraIds;

// One property request to a node of the unit's topology: reads (get) or writes size bytes at
// data. What KsProperty answers.
HRESULT ExtensionUnitRequest(IKsControl* control, const GUID& propertySet, ULONG propertyId, ULONG nodeId, bool get,
                             void* data, ULONG size);

} // namespace Quillmark

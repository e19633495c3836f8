// The capture device's camera controls: the focus, the still trigger, and the camera maker's
// registers through the camera's extension unit.
//
// Threads: the user-interface thread; the still trigger and the register requests under the
// device's lock, as the capture filter and the extension unit they use are guarded by it.
#include "capture/CCpatureDevice.h"

#include "capture/DirectShowDefinitions.h"
#include "capture/ExtensionUnit.h"

namespace Quillmark {

namespace {

// The camera maker's register unit, tried before the zoom unit for register access.
constexpr GUID kRegisterUnitSet = {0x0FB885C3, 0x68C2, 0x4547, {0x90, 0xF7, 0x8F, 0x47, 0x57, 0x9D, 0x95, 0xFC}};
constexpr ULONG kRegisterAddressProperty = 2;
constexpr ULONG kRegisterValueProperty = 3;

// The still-trigger flags of IAMVideoControl::SetMode.
constexpr long kStillTriggerMode = VideoControlFlag_Trigger | VideoControlFlag_ExternalTriggerEnable;

} // namespace

HRESULT CCpatureDevice::SetFocus(long value)
{
    ComPtr<IAMCameraControl> control;
    HRESULT hr = QueryCaptureFilter(IID_IAMCameraControl, reinterpret_cast<void**>(&control));
    long minimum = 0;
    long maximum = 0;
    long step = 0;
    long standard = 0;
    long flags = 0;
    if (SUCCEEDED(hr)) {
        hr = control->GetRange(CameraControl_Focus, &minimum, &maximum, &step, &standard, &flags);
    }
    if (FAILED(hr) || value < minimum || value > maximum) {
        return E_FAIL;
    }
    return control->Set(CameraControl_Focus, value, CameraControl_Flags_Manual);
}

HRESULT CCpatureDevice::TriggerStill()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_captureFilter || !m_builder) {
        return E_FAIL;
    }
    ComPtr<IAMVideoControl> control;
    HRESULT hr = m_captureFilter->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&control));
    ComPtr<IPin> still;
    if (SUCCEEDED(hr)) {
        hr = m_builder->FindPin(m_captureFilter.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_STILL, nullptr, FALSE, 0, &still);
    }
    if (SUCCEEDED(hr)) {
        hr = control->SetMode(still.Get(), kStillTriggerMode);
    }
    return hr;
}

// One request to the register unit, then the zoom unit, each on nodes 2 and 3, until one
// answers S_OK.
HRESULT CCpatureDevice::RegisterRequest(ULONG propertyId, bool get, void* data, ULONG size)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_extensionUnit) {
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    for (const GUID* set : {&kRegisterUnitSet, &kZoomExtensionUnitSet}) {
        for (ULONG node : {2UL, 3UL}) {
            hr = ExtensionUnitRequest(m_extensionUnit.Get(), *set, propertyId, node, get, data, size);
            if (hr == S_OK) {
                return hr;
            }
        }
    }
    return hr;
}

HRESULT CCpatureDevice::WriteRegister(USHORT address, BYTE value)
{
    HRESULT hr = RegisterRequest(kRegisterAddressProperty, false, &address, sizeof(address));
    if (SUCCEEDED(hr)) {
        hr = RegisterRequest(kRegisterValueProperty, false, &value, sizeof(value));
    }
    return hr;
}

HRESULT CCpatureDevice::ReadRegister(USHORT address, BYTE* value)
{
    if (value == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = RegisterRequest(kRegisterAddressProperty, false, &address, sizeof(address));
    if (SUCCEEDED(hr)) {
        hr = RegisterRequest(kRegisterValueProperty, true, value, sizeof(*value));
    }
    return hr;
}

} // namespace Quillmark

/*
 * Lists the active capture endpoints and tells listeners when one comes or goes. The constructor
 * fills the list through EnumerateDevices and, if that succeeds, registers for notifications;
 * after that OnDeviceStateChanged adds and removes devices, while the other notifications leave
 * the list as it is. CallListeners takes m_lock itself, and a listener may call GetDevice, so it
 * must be called with the lock released: std::mutex is not recursive. Removals shift indexes, so
 * FindDevice is the way to reach the same endpoint again.
 */
#include "capture/AudioEnumerator.h"

#include <algorithm>
#include <cstdio>

// The friendly-name key is defined here, not in a library the toolchain links.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>

#include "capture/SupportedCameraIds.h"

namespace Quillmark {

namespace {

// The endpoint's friendly name; empty when it cannot be read.
std::wstring FriendlyName(IPropertyStore* properties)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    std::wstring name;
    if (SUCCEEDED(properties->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
        value.pwszVal != nullptr) {
        // Copied out because PropVariantClear frees the string.
        name = value.pwszVal;
    }
    PropVariantClear(&value);
    return name;
}

} // namespace

bool IsDocumentCameraName(const std::wstring& friendlyName)
{
    // Only the plain blank is removed: "Document Camera 2" becomes DOCUMENTCAMERA2 and matches,
    // while "Document-Camera" keeps its hyphen and does not.
    std::wstring name = UpperCaseAscii(friendlyName);
    name.erase(std::remove(name.begin(), name.end(), L' '), name.end());
    return name.find(L"DOCUMENTCAMERA") != std::wstring::npos;
}

AudioEnumerator& AudioEnumerator::GetInstance()
{
    static AudioEnumerator instance(SystemAudioEndpointPlatform());
    return instance;
}

AudioEnumerator::AudioEnumerator(AudioEndpointPlatform& platform) : m_platform(platform)
{
    EnumerateDevices();
}

AudioEnumerator::~AudioEnumerator()
{
    // Without a successful registration there is nothing to undo, and m_deviceEnumerator may be
    // null.
    if (m_registered) {
        m_deviceEnumerator->UnregisterEndpointNotificationCallback(this);
    }
}

HRESULT AudioEnumerator::EnumerateDevices()
{
    if (m_enumerated) {
        return S_OK;
    }
    // Set before trying, so a failed enumeration is not repeated; later calls answer from whatever
    // was listed by then.
    m_enumerated = true;
    HRESULT hr = m_platform.CreateDeviceEnumerator(&m_deviceEnumerator);
    ComPtr<IMMDeviceCollection> endpoints;
    if (SUCCEEDED(hr)) {
        hr = m_deviceEnumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &endpoints);
    }
    UINT count = 0;
    if (SUCCEEDED(hr)) {
        hr = endpoints->GetCount(&count);
    }
    // The first failure ends the loop and also prevents the registration below. Devices listed
    // before it stay.
    for (UINT i = 0; SUCCEEDED(hr) && i < count; ++i) {
        ComPtr<IMMDevice> endpoint;
        LPWSTR id = nullptr;
        ComPtr<IPropertyStore> properties;
        hr = endpoints->Item(i, &endpoint);
        if (SUCCEEDED(hr)) {
            hr = endpoint->GetId(&id);
        }
        if (SUCCEEDED(hr)) {
            hr = endpoint->OpenPropertyStore(STGM_READ, &properties);
        }
        if (SUCCEEDED(hr)) {
            const std::wstring name = FriendlyName(properties.Get());
            auto device = std::make_shared<AudioDevice>(id, name, m_platform);
            std::lock_guard<std::mutex> hold(m_lock);
            // Inserting at the front turns the order of several document cameras round: endpoints
            // A, Doc1, B, Doc2 end up as Doc2, Doc1, A, B.
            m_devices.insert(IsDocumentCameraName(name) ? m_devices.begin() : m_devices.end(), std::move(device));
        }
        // GetId allocates the string with COM's allocator. After a failure id is still null, which
        // CoTaskMemFree ignores.
        CoTaskMemFree(id);
    }
    if (SUCCEEDED(hr)) {
        hr = m_deviceEnumerator->RegisterEndpointNotificationCallback(this);
        m_registered = SUCCEEDED(hr);
    }
    return hr;
}

int AudioEnumerator::GetDeviceCount()
{
    EnumerateDevices();
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(m_devices.size());
}

HRESULT AudioEnumerator::GetDevice(int index, std::shared_ptr<AudioDevice>* device)
{
    EnumerateDevices();
    std::lock_guard<std::mutex> hold(m_lock);
    if (device == nullptr || index < 0 || index >= static_cast<int>(m_devices.size())) {
        return E_INVALIDARG;
    }
    *device = m_devices[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT AudioEnumerator::FindDevice(const std::wstring& endpointId, std::shared_ptr<AudioDevice>* device)
{
    EnumerateDevices();
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = Find(endpointId.c_str());
    if (device == nullptr || found == m_devices.end()) {
        return E_INVALIDARG;
    }
    *device = *found;
    return S_OK;
}

HRESULT AudioEnumerator::AddAudioChangeListener(IAudioChangeListener* listener)
{
    if (listener == nullptr) {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT AudioEnumerator::RemoveAudioChangeListener(IAudioChangeListener* listener)
{
    // Declared before the lock guard and so destroyed after it: if this is the last reference, the
    // listener is released outside m_lock.
    ComPtr<IAudioChangeListener> removed;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                                    [listener](const ComPtr<IAudioChangeListener>& held) { return held.Get() == listener; });
    if (listener == nullptr || found == m_listeners.end()) {
        return E_INVALIDARG;
    }
    removed = *found;
    m_listeners.erase(found);
    return S_OK;
}

void AudioEnumerator::CallListeners(int deviceIndex, int change)
{
    // The copy holds a reference to each listener, so one that is removed during the calls stays
    // alive until the loop is done. It may still get this change.
    std::vector<ComPtr<IAudioChangeListener>> listeners;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        listeners = m_listeners;
    }
    for (const ComPtr<IAudioChangeListener>& listener : listeners) {
        listener->OnAudioDeviceChange(deviceIndex, change);
    }
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMMNotificationClient)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IMMNotificationClient*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE AudioEnumerator::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE AudioEnumerator::Release()
{
    return static_cast<ULONG>(InterlockedDecrement(&m_referenceCount));
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::OnDeviceStateChanged(LPCWSTR endpointId, DWORD state)
{
    if (endpointId == nullptr) {
        return S_OK;
    }
    if (state == DEVICE_STATE_UNPLUGGED || state == DEVICE_STATE_NOTPRESENT || state == DEVICE_STATE_DISABLED) {
        int index = -1;
        // Keeps the device until the listeners have been told, so its last reference is not
        // dropped under the lock.
        std::shared_ptr<AudioDevice> removed;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto found = Find(endpointId);
            if (found == m_devices.end()) {
                return S_OK;
            }
            // The place the device had before it went: removing the second of three reports 1, and
            // the former third device then answers to 1.
            index = static_cast<int>(found - m_devices.begin());
            removed = std::move(*found);
            m_devices.erase(found);
        }
        // Listeners get 2 for a device that went and 1, further down, for one that came.
        CallListeners(index, 2);
        return S_OK;
    }
    if (state != DEVICE_STATE_ACTIVE || !m_deviceEnumerator) {
        return S_OK;
    }
    ComPtr<IMMDevice> endpoint;
    HRESULT hr = m_deviceEnumerator->GetDevice(endpointId, &endpoint);
    ComPtr<IMMEndpoint> flow;
    if (SUCCEEDED(hr)) {
        // The data flow is not on the device itself but on its IMMEndpoint interface.
        hr = endpoint->QueryInterface(IID_PPV_ARGS(&flow));
    }
    EDataFlow direction = eRender;
    if (SUCCEEDED(hr)) {
        hr = flow->GetDataFlow(&direction);
    }
    ComPtr<IPropertyStore> properties;
    if (SUCCEEDED(hr)) {
        hr = endpoint->OpenPropertyStore(STGM_READ, &properties);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // Core Audio tells every client of every endpoint: speakers and headphones are not listed,
    // and an endpoint is listed once.
    if (direction != eCapture) {
        return S_OK;
    }
    {
        // An early look, which spares opening a capture source for an endpoint that is already
        // listed. The lock is let go again because making the device reads its formats.
        std::lock_guard<std::mutex> hold(m_lock);
        if (Find(endpointId) != m_devices.end()) {
            return S_OK;
        }
    }
    auto device = std::make_shared<AudioDevice>(endpointId, FriendlyName(properties.Get()), m_platform);
    int index = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Made outside the lock: the same endpoint told twice at once is listed once.
        if (Find(endpointId) != m_devices.end()) {
            return S_OK;
        }
        // Adding at the end leaves the indexes of the listed devices as they are.
        m_devices.push_back(std::move(device));
        index = static_cast<int>(m_devices.size()) - 1;
    }
    CallListeners(index, 1);
    return S_OK;
}

std::vector<std::shared_ptr<AudioDevice>>::iterator AudioEnumerator::Find(LPCWSTR endpointId)
{
    // Compares the characters of the ids, not their addresses, and case counts. The id must not be
    // null, which OnDeviceStateChanged checks before it gets here.
    return std::find_if(m_devices.begin(), m_devices.end(),
                        [endpointId](const auto& device) { return device->GetEndpointId() == endpointId; });
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::OnDeviceAdded(LPCWSTR)
{
    std::printf("OnDeviceAdded/n");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::OnDeviceRemoved(LPCWSTR)
{
    std::printf("OnDeviceRemoved/n");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR)
{
    std::printf("OnDefaultDeviceChanged/n");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AudioEnumerator::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY)
{
    std::printf("OnPropertyValueChanged/n");
    return S_OK;
}

} // namespace Quillmark

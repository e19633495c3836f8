#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include <mmdeviceapi.h>

#include "capture/AudioDevice.h"
#include "capture/AudioEndpointPlatform.h"
#include "capture/IAudioChangeListener.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The active audio capture endpoints, endpoints whose name says "DOCUMENTCAMERA" first, kept
// current through Core Audio's endpoint notifications, which tell of render endpoints too: only
// a capture endpoint not listed yet joins the list. The process has one (GetInstance), made
// on the first call, which enumerates at once; tests make their own on a platform of theirs.
//
// Threads: the user-interface thread reads the list while the system's audio notification
// thread changes it. One lock guards the list and the listeners; devices are handed out shared,
// so one that a notification removes lives on until its user lets it go; listeners are called
// outside the lock, so they may read the list again. Devices are made (their formats read)
// outside the lock.
class AudioEnumerator final : public IMMNotificationClient {
public:
    static AudioEnumerator& GetInstance();

    // Enumerates at once.
    explicit AudioEnumerator(AudioEndpointPlatform& platform);
    ~AudioEnumerator();
    AudioEnumerator(const AudioEnumerator&) = delete;
    AudioEnumerator& operator=(const AudioEnumerator&) = delete;

    int GetDeviceCount();
    // E_INVALIDARG for a null out pointer or an index outside the list (out untouched).
    HRESULT GetDevice(int index, std::shared_ptr<AudioDevice>* device);
    // The listed device of the endpoint, wherever the list has it; E_INVALIDARG for a null out
    // pointer or an endpoint not listed (out untouched).
    HRESULT FindDevice(const std::wstring& endpointId, std::shared_ptr<AudioDevice>* device);
    HRESULT AddAudioChangeListener(IAudioChangeListener* listener);
    HRESULT RemoveAudioChangeListener(IAudioChangeListener* listener);

    // The count starts at 1 and Release never deletes: the owner does.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR endpointId, DWORD state) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR endpointId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR endpointId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR endpointId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR endpointId, const PROPERTYKEY key) override;

private:
    HRESULT EnumerateDevices();
    void CallListeners(int deviceIndex, int change);
    // The listed device of the endpoint, else the end; under m_lock.
    std::vector<std::shared_ptr<AudioDevice>>::iterator Find(LPCWSTR endpointId);

    LONG m_referenceCount = 1;
    bool m_enumerated = false;
    bool m_registered = false;
    AudioEndpointPlatform& m_platform;
    ComPtr<IMMDeviceEnumerator> m_deviceEnumerator;
    std::mutex m_lock;
    std::vector<std::shared_ptr<AudioDevice>> m_devices;
    std::vector<ComPtr<IAudioChangeListener>> m_listeners;
};

// Whether an endpoint's friendly name says "DOCUMENTCAMERA", upper-cased (ASCII letters) and
// with its blanks taken out.
bool IsDocumentCameraName(const std::wstring& friendlyName);

} // namespace Quillmark

#pragma once

#include <vector>

#include <windows.h>

#include "capture/DeviceInfoImpl.h"
#include "capture/IDeviceEnumerator.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The process-wide camera list: the video capture devices whose device path carries a
// supported USB id pair, in enumeration order, enumerated on the first query and again on
// every video-interface arrival or removal. Devices still present after a change keep their
// objects (and so their loaded formats and the user's choices); arrivals go to the end.
//
// One instance, made on the first GetInstance and destroyed at process exit; AddRef and
// Release do nothing. COM must be initialised on every calling thread, and stay so until the
// process ends (the list releases its monikers at exit).
//
// Threads: no lock. It is used from the user-interface thread and from the preview pane's
// start-up thread, never at once; listeners are called on the thread that hands it the
// WM_DEVICECHANGE.
class DeviceEnumeratorImpl final : public IDeviceEnumerator {
public:
    static IDeviceEnumerator* GetInstance();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    int GetDeviceCount(bool video) override;
    HRESULT GetDevice(int index, bool video, IDeviceInfo** out) override;
    HRESULT OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) override;
    HRESULT AddDeviceChangeListener(IDeviceChangeListener* listener) override;
    HRESULT RemoveDeviceChangeListener(IDeviceChangeListener* listener) override;

    // Every device of the audio input category, without the id test, appended to the audio
    // list. The program lists no audio device here; the recording reads its own endpoints.
    HRESULT EnumerateAudioDevices();

    // A hidden window of the class "VxDeviceNotify" registered for capture-interface
    // notifications. Its window procedure passes nothing on: notices reach the listeners only
    // through NotifyListeners.
    HRESULT StartDeviceNotifier();
    // The module the notifier registers its window class for; the program's own by default.
    static void SetNotifierModule(HINSTANCE instance);

    // Calls every listener's OnDeviceNotify.
    void NotifyListeners(int deviceIndex, int change, IDeviceInfo* device);

private:
    friend class DeviceEnumeratorProbe;
    using DeviceList = std::vector<ComPtr<DeviceInfoImpl>>;

    DeviceEnumeratorImpl() = default;
    ~DeviceEnumeratorImpl();

    void LoadVideoDevices();
    static HRESULT EnumerateVideoDevices(DeviceList& devices);
    static LRESULT CALLBACK NotifierWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool m_videoLoaded = false;
    DeviceList m_videoDevices;
    DeviceList m_audioDevices;
    bool m_notifierClassRegistered = false;
    HWND m_notifierWindow = nullptr;
    HDEVNOTIFY m_deviceNotification = nullptr;
    static inline HINSTANCE s_notifierModule = nullptr;
    std::vector<ComPtr<IDeviceChangeListener>> m_listeners;
};

} // namespace Quillmark

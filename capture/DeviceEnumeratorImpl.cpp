/*
 * Keeps the lists of capture devices and tells registered listeners when a camera comes or goes.
 * The first query fills the video list by walking the DirectShow category and keeping the monikers
 * whose device path passes the id test. A device-change notice handed to OnDeviceChange walks the
 * category again and merges the result into the old list by device path. The audio list is filled
 * only by its own enumeration call. The notifier window is a separate route, and its window
 * procedure does not touch the lists.
 */
#include "capture/DeviceEnumeratorImpl.h"

#include <algorithm>
#include <cstddef>

#include <dshow.h>

#include "capture/DirectShowDefinitions.h"
#include "capture/PropertyBagValues.h"
#include "capture/SupportedCameraIds.h"
#include "framework/Win32Error.h"

namespace Quillmark {

namespace {

constexpr WPARAM kDeviceArrival = DBT_DEVICEARRIVAL;
constexpr WPARAM kDeviceRemoveComplete = DBT_DEVICEREMOVECOMPLETE;
constexpr char kNotifierClassName[] = "VxDeviceNotify";

// The header must be non-null and of the device-interface type, which OnDeviceChange checks before
// it calls. The name starts at byte 28 (three 4-byte fields and a 16-byte GUID), so a bare 12-byte
// DEV_BROADCAST_HDR is turned away.
bool IsVideoInterfaceChange(WPARAM event, const DEV_BROADCAST_HDR* header)
{
    if (event != kDeviceArrival && event != kDeviceRemoveComplete) {
        return false;
    }
    // The class is read only from a header long enough to hold it.
    if (header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) {
        return false;
    }
    const auto* deviceInterface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    return deviceInterface->dbcc_classguid == KsCategoryVideo;
}

// Every moniker of a device category, in enumeration order; S_FALSE for an empty category.
template <class Visit>
HRESULT ForEachDeviceMoniker(const GUID& category, Visit visit)
{
    ComPtr<ICreateDevEnum> deviceEnumerator;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&deviceEnumerator));
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IEnumMoniker> monikers;
    hr = deviceEnumerator->CreateClassEnumerator(category, &monikers, 0);
    // An empty category answers S_FALSE and yields no enumerator, so a FAILED test here would let
    // a null pointer through to Reset.
    if (hr != S_OK) {
        return hr;
    }
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while ((hr = monikers->Next(1, &moniker, nullptr)) == S_OK) {
        visit(moniker.Get());
    }
    // A complete walk ends with the S_FALSE of the last Next, so a caller must judge the result
    // with FAILED and not compare it with S_OK.
    return hr;
}

// Reads the path straight from the property bag, so a camera that fails the id test gets no
// DeviceInfoImpl and its filter is not bound. A moniker whose bag or path cannot be read counts as
// unsupported.
bool IsSupportedMoniker(IMoniker* moniker)
{
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
        return false;
    }
    std::wstring path;
    return ReadBagString(bag.Get(), L"DevicePath", path) && IsSupportedDevicePath(UpperCaseAscii(path));
}

} // namespace

IDeviceEnumerator* DeviceEnumeratorImpl::GetInstance()
{
    static DeviceEnumeratorImpl instance;
    return &instance;
}

DeviceEnumeratorImpl::~DeviceEnumeratorImpl()
{
    // The notification is registered on the window's handle, so it is withdrawn while that window
    // still exists.
    if (m_deviceNotification != nullptr) {
        UnregisterDeviceNotification(m_deviceNotification);
    }
    if (m_notifierWindow != nullptr) {
        DestroyWindow(m_notifierWindow);
    }
}

HRESULT STDMETHODCALLTYPE DeviceEnumeratorImpl::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IDeviceEnumerator)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDeviceEnumerator*>(this);
    return S_OK;
}

// The zero returned here and by Release is not a count: the object lives as long as the static in
// GetInstance.
ULONG STDMETHODCALLTYPE DeviceEnumeratorImpl::AddRef()
{
    return 0;
}

ULONG STDMETHODCALLTYPE DeviceEnumeratorImpl::Release()
{
    return 0;
}

HRESULT DeviceEnumeratorImpl::EnumerateVideoDevices(DeviceList& devices)
{
    return ForEachDeviceMoniker(CLSID_VideoInputDeviceCategory, [&devices](IMoniker* moniker) {
        if (!IsSupportedMoniker(moniker)) {
            return;
        }
        ComPtr<DeviceInfoImpl> device;
        // Create returns an object that already carries one reference, and Attach takes that one
        // over without adding another. The device's name and formats are not read yet; its getters
        // do that on first use.
        device.Attach(DeviceInfoImpl::Create(moniker, DeviceInfoImpl::Kind::Video));
        if (device) {
            devices.push_back(std::move(device));
        }
    });
}

HRESULT DeviceEnumeratorImpl::EnumerateAudioDevices()
{
    return ForEachDeviceMoniker(CLSID_AudioInputDeviceCategory, [this](IMoniker* moniker) {
        ComPtr<DeviceInfoImpl> device;
        device.Attach(DeviceInfoImpl::Create(moniker, DeviceInfoImpl::Kind::Audio));
        if (device) {
            m_audioDevices.push_back(std::move(device));
        }
    });
}

void DeviceEnumeratorImpl::LoadVideoDevices()
{
    if (m_videoLoaded) {
        return;
    }
    // Set before the walk, so a failed enumeration is not tried again by later queries.
    m_videoLoaded = true;
    EnumerateVideoDevices(m_videoDevices);
}

int DeviceEnumeratorImpl::GetDeviceCount(bool video)
{
    LoadVideoDevices();
    return static_cast<int>(video ? m_videoDevices.size() : m_audioDevices.size());
}

HRESULT DeviceEnumeratorImpl::GetDevice(int index, bool video, IDeviceInfo** out)
{
    LoadVideoDevices();
    if (out == nullptr) {
        return E_POINTER;
    }
    // An audio query that fails leaves null in *out, while a failed video query leaves *out as it
    // was.
    if (!video) {
        *out = nullptr;
    }
    const DeviceList& devices = video ? m_videoDevices : m_audioDevices;
    if (index < 0 || index >= static_cast<int>(devices.size())) {
        return E_INVALIDARG;
    }
    *out = devices[static_cast<std::size_t>(index)].Get();
    (*out)->AddRef();
    return S_OK;
}

// Merges a fresh enumeration into the list, then calls each listener once. With A and B listed and
// A, B and C found, A and B keep their old objects and C is appended, reported as index 2 with
// change 1.
HRESULT DeviceEnumeratorImpl::OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header)
{
    // Device-node changes come without a header.
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        return S_OK;
    }
    if (!IsVideoInterfaceChange(event, header)) {
        return S_OK;
    }
    DeviceList arrived;
    const HRESULT hr = EnumerateVideoDevices(arrived);
    // The old list is set aside so that the member can be rebuilt in order; the clear gives the
    // moved-from vector a known empty state.
    DeviceList old = std::move(m_videoDevices);
    m_videoDevices.clear();

    int counter = 0;
    int pendingIndex = 0;
    int pendingChange = 0;
    ComPtr<DeviceInfoImpl> pendingDevice;
    for (ComPtr<DeviceInfoImpl>& device : old) {
        // GetDevicePath loads a device on first use, so comparing paths also binds the filters of
        // newly found cameras.
        const auto same = std::find_if(arrived.begin(), arrived.end(), [&device](const ComPtr<DeviceInfoImpl>& other) {
            return other->GetDevicePath() == device->GetDevicePath();
        });
        if (same != arrived.end()) {
            m_videoDevices.push_back(std::move(device));
            // Taking the match out leaves only true arrivals in this list for the second loop.
            arrived.erase(same);
        } else {
            // A removed device is reported with change 2 and the position it had in the old list.
            pendingIndex = counter;
            pendingChange = 2;
            pendingDevice = device;
        }
        ++counter;
    }
    for (ComPtr<DeviceInfoImpl>& device : arrived) {
        pendingIndex = counter;
        pendingChange = 1;
        // Copied before the move below, which leaves the loop's pointer empty.
        pendingDevice = device;
        m_videoDevices.push_back(std::move(device));
        ++counter;
    }
    // Drops the list's hold on removed devices before listeners run; pendingDevice keeps the
    // reported one alive through the calls.
    old.clear();
    // A listener may remove itself while it is told.
    const auto listeners = m_listeners;
    for (const ComPtr<IDeviceChangeListener>& listener : listeners) {
        listener->OnDeviceChange(pendingIndex, pendingChange, pendingDevice.Get());
    }
    return hr;
}

HRESULT DeviceEnumeratorImpl::AddDeviceChangeListener(IDeviceChangeListener* listener)
{
    if (listener == nullptr) {
        return E_INVALIDARG;
    }
    // Duplicates are not filtered: a listener added twice is called twice per change and needs two
    // removals.
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT DeviceEnumeratorImpl::RemoveDeviceChangeListener(IDeviceChangeListener* listener)
{
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                                    [listener](const ComPtr<IDeviceChangeListener>& held) { return held.Get() == listener; });
    if (found == m_listeners.end()) {
        return E_INVALIDARG;
    }
    m_listeners.erase(found);
    return S_OK;
}

void DeviceEnumeratorImpl::NotifyListeners(int deviceIndex, int change, IDeviceInfo* device)
{
    // Walks a copy, so a listener may add or remove entries during its call without disturbing the
    // loop. One removed midway is still called in this round.
    const auto listeners = m_listeners;
    for (const ComPtr<IDeviceChangeListener>& listener : listeners) {
        listener->OnDeviceNotify(deviceIndex, change, device);
    }
}

LRESULT CALLBACK DeviceEnumeratorImpl::NotifierWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries the pointer given to CreateWindowExA. The message must still reach
    // DefWindowProcA, since a zero answer to it would make the creation fail.
    if (message == WM_NCCREATE) {
        auto* enumerator = static_cast<DeviceEnumeratorImpl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        enumerator->AddRef();
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(enumerator));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Call this before StartDeviceNotifier, which reads the value when it registers the class and
// creates the window.
void DeviceEnumeratorImpl::SetNotifierModule(HINSTANCE instance)
{
    s_notifierModule = instance;
}

// Each of the three steps is skipped once it has succeeded, so a call after a failure resumes at
// the step that failed, and a call after success changes nothing.
HRESULT DeviceEnumeratorImpl::StartDeviceNotifier()
{
    HINSTANCE instance = s_notifierModule != nullptr ? s_notifierModule : GetModuleHandleA(nullptr);
    if (!m_notifierClassRegistered) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = NotifierWindowProc;
        windowClass.cbWndExtra = sizeof(void*);
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kNotifierClassName;
        // A class of this name that already exists is accepted, and the window is then created
        // from it.
        if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return LastErrorResult();
        }
        m_notifierClassRegistered = true;
    }
    if (m_notifierWindow == nullptr) {
        m_notifierWindow =
            CreateWindowExA(0, kNotifierClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
        if (m_notifierWindow == nullptr) {
            return LastErrorResult();
        }
    }
    if (m_deviceNotification == nullptr) {
        DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = KsCategoryCapture;
        m_deviceNotification = RegisterDeviceNotificationA(m_notifierWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (m_deviceNotification == nullptr) {
            return LastErrorResult();
        }
    }
    return S_OK;
}

} // namespace Quillmark

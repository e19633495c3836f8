/*
 * Describes one capture device from its moniker: name, path or wave id, and the formats its
 * capture pin offers. Most getters go through Load, which reads the property bag, binds the
 * filter, finds the capture pin and lists the pin's capabilities. What was read stays in the
 * object, and the filter is let go when Load returns. Each stage needs the one before it, so a
 * failure keeps what was already read and leaves the rest at its defaults. The moniker and the
 * user data can be had without loading.
 */
#include "capture/DeviceInfoImpl.h"

#include <algorithm>
#include <new>

#include <amvideo.h>
#include <dvdmedia.h>
#include <oleauto.h>
#include <uuids.h>

#include "capture/PropertyBagValues.h"
#include "capture/SupportedCameraIds.h"

namespace Quillmark {

namespace {

// A pin without IKsPropertySet, or one whose answer is not exactly one GUID long, is treated as
// not being a capture pin.
bool IsCapturePin(IPin* pin)
{
    ComPtr<IKsPropertySet> properties;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties)))) {
        return false;
    }
    GUID category = GUID_NULL;
    DWORD returned = 0;
    const HRESULT hr =
        properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category), &returned);
    return SUCCEEDED(hr) && returned == sizeof(category) && category == PIN_CATEGORY_CAPTURE;
}

} // namespace

HRESULT FindCapturePin(IBaseFilter* filter, IPin** pin)
{
    if (filter == nullptr || pin == nullptr) {
        return E_POINTER;
    }
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) {
        return hr;
    }
    pins->Reset();
    ComPtr<IPin> candidate;
    // Any answer but S_OK ends the search, be it the end of the pins or an error, and the caller
    // then gets E_FAIL with *pin untouched.
    while (pins->Next(1, &candidate, nullptr) == S_OK) {
        if (IsCapturePin(candidate.Get())) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

// The caller owns the first reference and should attach it; a counted assignment would add a
// second one that nobody releases.
DeviceInfoImpl* DeviceInfoImpl::Create(IMoniker* moniker, Kind kind)
{
    auto* device = new (std::nothrow) DeviceInfoImpl();
    if (device != nullptr) {
        device->m_moniker = moniker;
        device->m_kind = kind;
    }
    return device;
}

HRESULT STDMETHODCALLTYPE DeviceInfoImpl::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IDeviceInfo)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDeviceInfo*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE DeviceInfoImpl::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE DeviceInfoImpl::Release()
{
    // The count is kept in a local because the member is gone once the object deletes itself.
    const LONG count = InterlockedDecrement(&m_referenceCount);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

void DeviceInfoImpl::ReadProperties()
{
    ComPtr<IPropertyBag> bag;
    if (FAILED(m_moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
        return;
    }
    if (m_kind == Kind::Video) {
        // Upper case gives the path one spelling, which the exact comparison in
        // DeviceEnumeratorImpl::OnDeviceChange relies on.
        if (ReadBagString(bag.Get(), L"DevicePath", m_devicePath)) {
            m_devicePath = UpperCaseAscii(std::move(m_devicePath));
        }
    } else if (!ReadBagInteger(bag.Get(), L"WaveInID", m_waveInId)) {
        m_waveInId = 0;
    }
    ReadBagString(bag.Get(), L"FriendlyName", m_friendlyName);
}

void DeviceInfoImpl::Load()
{
    if (m_loaded) {
        return;
    }
    // Set first: a device whose load fails is not read again.
    m_loaded = true;
    if (!m_moniker) {
        return;
    }
    // Read before the filter is bound, so a camera whose filter cannot be opened still has its
    // name and path and simply shows no formats.
    ReadProperties();
    ComPtr<IBaseFilter> filter;
    if (FAILED(m_moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) {
        return;
    }
    ComPtr<IPin> capturePin;
    if (FAILED(FindCapturePin(filter.Get(), &capturePin))) {
        return;
    }
    LoadFormats(filter.Get(), capturePin.Get());
}

// Walks the pin's capabilities in the camera's order, drops unwanted and repeated ones, then sorts
// the rest and finds the current format's new position. A capability that cannot be read is
// skipped without ending the walk.
void DeviceInfoImpl::LoadFormats(IBaseFilter* filter, IPin* capturePin)
{
    ComPtr<IAMStreamConfig> config;
    if (FAILED(capturePin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) {
        return;
    }
    int count = 0;
    int capsSize = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &capsSize))) {
        return;
    }
    // Never smaller than the structure a video pin writes, whatever size it reported.
    std::vector<BYTE> caps(std::max<std::size_t>(static_cast<std::size_t>(std::max(capsSize, 0)),
                                                 sizeof(VIDEO_STREAM_CONFIG_CAPS)));
    ComPtr<IAMVideoControl> videoControl;
    filter->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&videoControl));

    LONG lastWidth = 0;
    LONG lastHeight = 0;
    GUID lastSubtype = GUID_NULL;
    FormatInfoImpl* lastAdded = nullptr;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* received = nullptr;
        if (FAILED(config->GetStreamCaps(i, &received, caps.data())) || received == nullptr) {
            continue;
        }
        // Owns the media type from here on, so each continue below releases it.
        UniqueMediaType type(received);
        std::wstring description = DescribeFormat(*type);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Audio devices keep all their formats.
        if (m_kind == Kind::Video && description.rfind(L"MJPG", 0) != 0) {
            continue;
        }
        LONGLONG* intervals = nullptr;
        LONG intervalCount = 0;
        if (type->majortype == MEDIATYPE_Video) {
            LONG width = 0;
            LONG height = 0;
            // A block too short for its header type has no size to list it by.
            if (!VideoFormatSize(*type, &width, &height)) {
                continue;
            }
            // Only the last size kept is compared, so repeats fold when adjacent: 1280x720,
            // 1280x720, 640x480 gives two entries. FORMAT_VideoInfo entries must also share the
            // subtype to fold; other header types fold on size alone.
            if (type->formattype == FORMAT_VideoInfo) {
                if (width == lastWidth && height == lastHeight && type->subtype == lastSubtype) {
                    continue;
                }
                lastSubtype = type->subtype;
            } else if (width == lastWidth && height == lastHeight) {
                continue;
            }
            lastWidth = width;
            lastHeight = height;
            // Frame rates are optional: without this interface, or when the query fails, the
            // format is created with a null list and a count of 0. The index passed is the
            // capability's own, not a position in m_formats.
            if (videoControl) {
                const SIZE size = {lastWidth, lastHeight};
                if (FAILED(videoControl->GetFrameRateList(capturePin, i, size, &intervalCount, &intervals))) {
                    intervals = nullptr;
                    intervalCount = 0;
                }
            }
        }
        ComPtr<FormatInfoImpl> format;
        format.Attach(FormatInfoImpl::Create(std::move(description), *type, intervals, static_cast<int>(intervalCount)));
        if (!format) {
            continue;
        }
        // Remembered by pointer because the sort below changes positions; m_formats holds the
        // reference that keeps it valid.
        lastAdded = format.Get();
        m_formats.push_back(std::move(format));
    }
    // Stable, so formats of equal size stay in the camera's order.
    std::stable_sort(m_formats.begin(), m_formats.end(), [](const auto& a, const auto& b) {
        if (a->Width() != b->Width()) {
            return a->Width() > b->Width();
        }
        return a->Height() > b->Height();
    });
    // If the camera lists 640x480, 1920x1080 and then 1280x720, the sorted order is 1920, 1280,
    // 640 and the current index becomes 1. With no formats it stays 0.
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i].Get() == lastAdded) {
            m_currentFormatIndex = static_cast<int>(i);
        }
    }
}

HRESULT DeviceInfoImpl::GetMoniker(IMoniker** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    if (!m_moniker) {
        return E_FAIL;
    }
    return m_moniker.CopyTo(out);
}

const std::wstring& DeviceInfoImpl::GetFriendlyName()
{
    Load();
    return m_friendlyName;
}

// The reference points into this object and is valid only while the device is held.
const std::wstring& DeviceInfoImpl::GetDevicePath()
{
    Load();
    return m_devicePath;
}

int DeviceInfoImpl::GetWaveInId()
{
    Load();
    return m_waveInId;
}

int DeviceInfoImpl::GetFormatCount()
{
    Load();
    return static_cast<int>(m_formats.size());
}

int DeviceInfoImpl::GetCurrentFormatIndex()
{
    Load();
    return m_currentFormatIndex;
}

AM_MEDIA_TYPE* DeviceInfoImpl::GetCurrentMediaType()
{
    Load();
    // Covers a device with no formats, where the default index 0 is already out of range; the
    // caller must expect null.
    if (m_currentFormatIndex < 0 || m_currentFormatIndex >= static_cast<int>(m_formats.size())) {
        return nullptr;
    }
    AM_MEDIA_TYPE* type = nullptr;
    m_formats[static_cast<std::size_t>(m_currentFormatIndex)]->GetMediaType(&type);
    return type;
}

HRESULT DeviceInfoImpl::SetCurrentFormatIndex(int index)
{
    // Loading first matters twice: the range check needs the filled list, and a later load would
    // overwrite the choice made here.
    Load();
    if (index < 0 || index >= static_cast<int>(m_formats.size())) {
        return E_INVALIDARG;
    }
    m_currentFormatIndex = index;
    return S_OK;
}

HRESULT DeviceInfoImpl::GetFormat(int index, IFormatInfo** out)
{
    // The index is checked before the pointer, and *out is written only on success, with a
    // reference the caller must release.
    Load();
    if (index < 0 || index >= static_cast<int>(m_formats.size())) {
        return E_INVALIDARG;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_formats[static_cast<std::size_t>(index)].Get();
    (*out)->AddRef();
    return S_OK;
}

HRESULT DeviceInfoImpl::SetUserData(int value)
{
    m_userData = value;
    return S_OK;
}

int DeviceInfoImpl::GetUserData()
{
    return m_userData;
}

} // namespace Quillmark

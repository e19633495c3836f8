#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include <strmif.h>

#include "capture/FormatInfoImpl.h"
#include "capture/IDeviceInfo.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The filter's first pin whose pin category (AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY) is
// PIN_CATEGORY_CAPTURE; E_FAIL when it has none.
HRESULT FindCapturePin(IBaseFilter* filter, IPin** pin);

// One listed capture device (IDeviceInfo). Its friendly name, device path and formats are
// read once, on the first operation that needs them; a failed read is not repeated. The
// formats are the camera's MJPG capabilities, de-duplicated, widest first; the current format
// is the one the camera listed last. Reference-counted; starts with one reference.
//
// Threads: the camera list's (the user-interface thread and the preview pane's start-up
// thread, never at once); only the count is interlocked.
class DeviceInfoImpl final : public IDeviceInfo {
public:
    enum class Kind : int { Audio = 0, Video = 1 };

    // Holds a reference on moniker. Null when memory runs out.
    static DeviceInfoImpl* Create(IMoniker* moniker, Kind kind);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT GetMoniker(IMoniker** out) override;
    const std::wstring& GetFriendlyName() override;
    const std::wstring& GetDevicePath() override;
    int GetWaveInId() override;
    int GetFormatCount() override;
    int GetCurrentFormatIndex() override;
    AM_MEDIA_TYPE* GetCurrentMediaType() override;
    HRESULT SetCurrentFormatIndex(int index) override;
    HRESULT GetFormat(int index, IFormatInfo** out) override;
    HRESULT SetUserData(int value) override;
    int GetUserData() override;

private:
    DeviceInfoImpl() = default;
    ~DeviceInfoImpl() = default;

    void Load();
    void ReadProperties();
    void LoadFormats(IBaseFilter* filter, IPin* capturePin);

    LONG m_referenceCount = 1;
    bool m_loaded = false;
    Kind m_kind = Kind::Video;
    ComPtr<IMoniker> m_moniker;
    std::wstring m_friendlyName;
    std::wstring m_devicePath;
    int m_waveInId = 0;
    std::vector<ComPtr<FormatInfoImpl>> m_formats;
    int m_currentFormatIndex = 0;
    int m_userData = 0;
};

} // namespace Quillmark

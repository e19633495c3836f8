#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include <mfidl.h>

#include "capture/AudioEndpointPlatform.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// One media type that an endpoint's capture source offers, with the name of its subtype.
struct AudioFormat {
    std::wstring name;
    ComPtr<IMFMediaType> type;
};

// One active audio capture endpoint: its Core Audio id, friendly name and the formats of its
// Media Foundation source, read once when the object is made.
//
// Threads: made on the thread that enumerates or on the audio notification thread; read on
// the user-interface thread. Only the current format index changes after construction.
class AudioDevice {
public:
    AudioDevice(std::wstring endpointId, std::wstring friendlyName, AudioEndpointPlatform& platform);
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    const std::wstring& GetEndpointId() const { return m_endpointId; }
    const std::wstring& GetFriendlyName() const { return m_friendlyName; }
    int GetFormatCount() const { return static_cast<int>(m_formats.size()); }
    // The entry (owned by the device); E_INVALIDARG for a null out pointer or an index outside
    // the formats, the out pointer then untouched.
    HRESULT GetFormat(int index, const AudioFormat** format) const;
    int GetCurrentFormatIndex() const { return m_currentFormatIndex; }
    HRESULT SetCurrentFormatIndex(int index);
    // A new capture source of the endpoint; the caller owns the reference.
    HRESULT CreateMediaSource(IMFMediaSource** source) const;

private:
    void LoadFormats();

    bool m_formatsLoaded = false;
    std::wstring m_endpointId;
    std::wstring m_friendlyName;
    std::vector<AudioFormat> m_formats;
    int m_currentFormatIndex = 0;
    AudioEndpointPlatform& m_platform;
};

} // namespace Quillmark

#pragma once

#include <string>

#include <windows.h>

#include <mfidl.h>
#include <mmdeviceapi.h>

namespace Quillmark {

// What the audio endpoint list takes from the platform: the Core Audio device enumerator and
// the Media Foundation capture source of one endpoint. Tests put stand-ins in its place.
//
// Threads: any; implementations keep no state that calls share.
class AudioEndpointPlatform {
public:
    virtual ~AudioEndpointPlatform() = default;

    virtual HRESULT CreateDeviceEnumerator(IMMDeviceEnumerator** enumerator) = 0;
    virtual HRESULT CreateAudioSource(const std::wstring& endpointId, IMFMediaSource** source) = 0;
};

// The system's: the Core Audio enumerator, and MFCreateDeviceSource for the endpoint. Wine's
// MFCreateDeviceSource is an unimplemented stub that stops the process in Wine's debugger, so
// under Wine the source is never made: the creation fails with kNoAudioSourceUnderWine, logged,
// and the endpoint is listed without formats.
AudioEndpointPlatform& SystemAudioEndpointPlatform();

inline constexpr HRESULT kNoAudioSourceUnderWine = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

} // namespace Quillmark

/*
 * Connects the audio device list to Core Audio and Media Foundation through one stateless object
 * for the whole process. A capture source is made by describing it in an attribute store, first
 * its kind and then its endpoint, and passing that store to MFCreateDeviceSource.
 */
#include "capture/AudioEndpointPlatform.h"

#include <mfapi.h>

#include "common/Log.h"
#include "common/RunningUnderWine.h"
#include "framework/ComPtr.h"

namespace Quillmark {

namespace {

class SystemPlatform final : public AudioEndpointPlatform {
public:
    HRESULT CreateDeviceEnumerator(IMMDeviceEnumerator** enumerator) override
    {
        return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(enumerator));
    }

    HRESULT CreateAudioSource(const std::wstring& endpointId, IMFMediaSource** source) override
    {
        if (RunningUnderWine()) {
            WriteLog("%s:%d:No audio capture source under Wine hr = %lx", __FILE__, __LINE__,
                     static_cast<unsigned long>(kNoAudioSourceUnderWine));
            return kNoAudioSourceUnderWine;
        }
        ComPtr<IMFAttributes> attributes;
        // The 1 is only the initial size; the store grows for the second attribute.
        HRESULT hr = MFCreateAttributes(&attributes, 1);
        if (SUCCEEDED(hr)) {
            hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID);
        }
        // The source type says only that audio is captured; this says from which endpoint.
        if (SUCCEEDED(hr)) {
            hr = attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_ENDPOINT_ID, endpointId.c_str());
        }
        if (SUCCEEDED(hr)) {
            hr = MFCreateDeviceSource(attributes.Get(), source);
        }
        return hr;
    }
};

} // namespace

AudioEndpointPlatform& SystemAudioEndpointPlatform()
{
    static SystemPlatform platform;
    return platform;
}

} // namespace Quillmark

/*
 * Reads the formats of a capture endpoint by opening a media source for a moment, and hands out
 * fresh sources for capturing. The constructor runs LoadFormats once; GetFormat and
 * SetCurrentFormatIndex check their index against the list it built, so a device whose source
 * could not be opened refuses every index, 0 included.
 */
#include "capture/AudioDevice.h"

#include <mfapi.h>

#include "common/MediaSubtypeNames.h"

namespace Quillmark {

AudioDevice::AudioDevice(std::wstring endpointId, std::wstring friendlyName, AudioEndpointPlatform& platform)
    : m_endpointId(std::move(endpointId)), m_friendlyName(std::move(friendlyName)), m_platform(platform)
{
    LoadFormats();
}

HRESULT AudioDevice::GetFormat(int index, const AudioFormat** format) const
{
    if (format == nullptr || index < 0 || index >= GetFormatCount()) {
        return E_INVALIDARG;
    }
    *format = &m_formats[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT AudioDevice::SetCurrentFormatIndex(int index)
{
    if (index < 0 || index >= GetFormatCount()) {
        return E_INVALIDARG;
    }
    m_currentFormatIndex = index;
    return S_OK;
}

HRESULT AudioDevice::CreateMediaSource(IMFMediaSource** source) const
{
    if (source == nullptr) {
        return E_POINTER;
    }
    *source = nullptr;
    return m_platform.CreateAudioSource(m_endpointId, source);
}

void AudioDevice::LoadFormats()
{
    if (m_formatsLoaded) {
        return;
    }
    // Set before the work, so a read that fails is not tried again.
    m_formatsLoaded = true;
    ComPtr<IMFMediaSource> source;
    HRESULT hr = CreateMediaSource(&source);
    ComPtr<IMFPresentationDescriptor> presentation;
    if (SUCCEEDED(hr)) {
        hr = source->CreatePresentationDescriptor(&presentation);
    }
    ComPtr<IMFStreamDescriptor> stream;
    BOOL selected = FALSE;
    if (SUCCEEDED(hr)) {
        hr = presentation->GetStreamDescriptorByIndex(0, &selected, &stream);
    }
    ComPtr<IMFMediaTypeHandler> handler;
    if (SUCCEEDED(hr)) {
        hr = stream->GetMediaTypeHandler(&handler);
    }
    DWORD count = 0;
    if (SUCCEEDED(hr)) {
        hr = handler->GetMediaTypeCount(&count);
    }
    for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
        ComPtr<IMFMediaType> type;
        if (FAILED(handler->GetMediaTypeByIndex(i, &type))) {
            // An unreadable type is skipped, which closes the gap: if type 1 of types 0 to 2
            // fails, type 2 is listed at index 1.
            continue;
        }
        // A type without a subtype is still listed, under the name GuidToName gives for GUID_NULL.
        GUID subtype = GUID_NULL;
        type->GetGUID(MF_MT_SUBTYPE, &subtype);
        m_formats.push_back({GuidToName(subtype), type});
    }
    // A source holds resources until it is shut down, whoever releases it.
    if (source) {
        source->Shutdown();
    }
}

} // namespace Quillmark

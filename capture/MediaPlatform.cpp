/*
 * Hands requests for writers, readers, audio types and message boxes straight to Media Foundation
 * or Windows and returns their results unchanged, except for the audio types under Wine.
 */
#include "capture/MediaPlatform.h"

#include <mfapi.h>

#include "common/RunningUnderWine.h"

namespace Quillmark {

namespace {

class SystemPlatform final : public MediaPlatform {
public:
    HRESULT CreateSinkWriter(const std::wstring& path, IMFAttributes* attributes, IMFSinkWriter** writer) override
    {
        // With a null byte stream, Media Foundation creates the output file at path itself.
        return MFCreateSinkWriterFromURL(path.c_str(), nullptr, attributes, writer);
    }
    HRESULT CreateSourceReader(IMFMediaSource* source, IMFAttributes* attributes, IMFSourceReader** reader) override
    {
        return MFCreateSourceReaderFromMediaSource(source, attributes, reader);
    }
    AudioEnumerator& AudioDevices() override { return AudioEnumerator::GetInstance(); }
    HRESULT AudioOutputTypes(REFGUID subtype, IMFCollection** types) override
    {
        if (RunningUnderWine()) {
            // Returns before types is written, so a caller must go by the result.
            return kNoAudioSourceUnderWine;
        }
        return MFTranscodeGetAudioOutputAvailableTypes(subtype, MFT_ENUM_FLAG_ALL, nullptr, types);
    }
    void ShowMessage(HWND owner, const std::wstring& text, const wchar_t* caption) override
    {
        MessageBoxW(owner, text.c_str(), caption, MB_OK);
    }
};

} // namespace

MediaPlatform& SystemMediaPlatform()
{
    // Built on the first call; the language makes that initialisation thread-safe, so a reader
    // thread may be the first to ask.
    static SystemPlatform platform;
    return platform;
}

} // namespace Quillmark

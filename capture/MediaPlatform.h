#pragma once

#include <string>

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "capture/AudioEnumerator.h"

namespace Quillmark {

// What the canvas objects' recordings and reader paths take from the system, so tests can put
// stand-ins in its place: the sink writer of a file, the source reader of a media source, the
// audio capture endpoints, and the message boxes the reader paths show.
//
// Threads: CreateSinkWriter, CreateSourceReader and AudioDevices on the user-interface thread;
// ShowMessage on the thread that met the error (a reader thread too).
class MediaPlatform {
public:
    virtual ~MediaPlatform() = default;

    // A sink writer for the file at path, with the attribute store or without (null).
    virtual HRESULT CreateSinkWriter(const std::wstring& path, IMFAttributes* attributes, IMFSinkWriter** writer) = 0;
    // A source reader on the media source, with the attribute store.
    virtual HRESULT CreateSourceReader(IMFMediaSource* source, IMFAttributes* attributes, IMFSourceReader** reader) = 0;
    virtual AudioEnumerator& AudioDevices() = 0;
    // The encoder's output types of an audio subtype (MFTranscodeGetAudioOutputAvailableTypes).
    virtual HRESULT AudioOutputTypes(REFGUID subtype, IMFCollection** types) = 0;
    virtual void ShowMessage(HWND owner, const std::wstring& text, const wchar_t* caption) = 0;
};

// The system's: MFCreateSinkWriterFromURL, MFCreateSourceReaderFromMediaSource, the process's
// audio endpoint list, the transcoder's audio types and MessageBoxW. Wine's transcoder function
// is an unimplemented stub that stops the process: under Wine the types fail with
// kNoAudioSourceUnderWine instead.
MediaPlatform& SystemMediaPlatform();

} // namespace Quillmark

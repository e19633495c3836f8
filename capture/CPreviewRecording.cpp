// The sink writer of a canvas object's recordings: the writer with its attributes, the video
// stream and the ladder of smaller sizes a writer falls back to, and the sound reader.
#include "capture/CPreview.h"

#include <mfapi.h>

#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "common/Log.h"

namespace Quillmark {

namespace {

// The Color Converter DSP, which the writer needs between the frames' RGB32 and its encoder.
constexpr CLSID kColorConverter = {0x98230571, 0x0087, 0x4204, {0xb0, 0x20, 0x32, 0x82, 0x53, 0x8e, 0x57, 0xd3}};

} // namespace

// The value travels in a PROPVARIANT, so one routine serves numbers, GUIDs, strings and blobs
// alike. A key missing from the source gives GetItem's failure and leaves the target as it was.
HRESULT CPreview::CopyAttribute(IMFAttributes* from, IMFAttributes* to, REFGUID key)
{
    if (from == nullptr || to == nullptr) {
        return E_POINTER;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = from->GetItem(key, &value);
    if (SUCCEEDED(hr)) {
        hr = to->SetItem(key, value);
    }
    // This runs on the failure path too; it frees any string, blob or interface reference GetItem
    // put into the variant.
    PropVariantClear(&value);
    return hr;
}

// The reader works asynchronously: its callback can only be given at creation, through the
// attributes, and samples then arrive there instead of from ReadSample. With converters disabled,
// the reader inserts no format conversion of its own.
HRESULT CPreview::OpenMediaSource(IMFMediaSource* source, IMFSourceReader** reader, IMFSourceReaderCallback* callback)
{
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(&attributes, 2);
    if (SUCCEEDED(hr)) {
        hr = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, TRUE);
    }
    if (SUCCEEDED(hr)) {
        hr = attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, callback);
    }
    if (SUCCEEDED(hr)) {
        hr = m_platform->CreateSourceReader(source, attributes.Get(), reader);
    }
    return hr;
}

// Two attempts: one allowing hardware encoders and converters, then one with the defaults for
// systems that refuse the first. On failure m_pWriter is null, which AddVideoStreamOrSmaller
// relies on to tell a missing writer from a refused stream.
HRESULT CPreview::NewSinkWriter(const std::wstring& path)
{
    ComPtr<IMFAttributes> attributes;
    if (SUCCEEDED(MFCreateAttributes(&attributes, 100))) {
        attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE);
        attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, FALSE);
    }
    HRESULT hr = m_platform->CreateSinkWriter(path, attributes.Get(), &m_pWriter);
    if (FAILED(hr)) {
        m_pWriter = nullptr;
        hr = m_platform->CreateSinkWriter(path, nullptr, &m_pWriter);
        if (FAILED(hr)) {
            m_pWriter = nullptr;
        }
    }
    return hr;
}

// Needs a writer in m_pWriter. The encoded type takes its subtype and bit rate from output, but
// size, frame rate and interlacing from input, so a smaller size set on input by CreateSinkWriter
// reaches both ends of the stream. The first failure skips every later step and is returned.
HRESULT CPreview::AddVideoStream(const VideoOutput& output, IMFMediaType* input, DWORD* streamIndex)
{
    ComPtr<IMFMediaType> stream;
    HRESULT hr = MFCreateMediaType(&stream);
    if (SUCCEEDED(hr)) {
        hr = stream->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    }
    if (SUCCEEDED(hr)) {
        hr = stream->SetGUID(MF_MT_SUBTYPE, output.subtype);
    }
    if (SUCCEEDED(hr)) {
        hr = stream->SetUINT32(MF_MT_AVG_BITRATE, output.bitRate);
    }
    for (const GUID& key : {MF_MT_FRAME_SIZE, MF_MT_FRAME_RATE, MF_MT_INTERLACE_MODE}) {
        if (SUCCEEDED(hr)) {
            hr = CopyAttribute(input, stream.Get(), key);
        }
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->AddStream(stream.Get(), streamIndex);
    }
    if (SUCCEEDED(hr)) {
        // The writer finds the converter through this process's registration; it is repeated
        // for every recording.
        hr = MFTRegisterLocalByCLSID(kColorConverter, MFT_CATEGORY_VIDEO_PROCESSOR, L"", MFT_ENUM_FLAG_SYNCMFT, 0,
                                     nullptr, 0, nullptr);
    }
    if (SUCCEEDED(hr)) {
        // This must follow AddStream, which supplies the index, and the registration above,
        // because the writer looks for a converter from input to the encoded type during this
        // call.
        hr = m_pWriter->SetInputMediaType(*streamIndex, input, nullptr);
    }
    return hr;
}

// Picks the next smaller size; a step applies to widths over above and up to and including upTo.
// 1920x1080 goes to 1280x720, then 1024x576, 960x540, 720x405 and 640x360. Widths over 1920 or at
// most 640 match no step and are halved: 640x360 becomes 320x180.
bool CPreview::StepRecordingSizeDown(UINT32* width, UINT32* height)
{
    struct Step {
        UINT32 above;
        UINT32 upTo;
        UINT32 width;
    };
    constexpr Step kSteps[] = {{1280, 1920, 1280}, {1024, 1280, 1024}, {960, 1024, 960}, {720, 960, 720}, {640, 720, 640}};
    const UINT32 oldWidth = *width;
    UINT32 newWidth = oldWidth / 2;
    UINT32 newHeight = *height / 2;
    for (const Step& step : kSteps) {
        if (oldWidth > step.above && oldWidth <= step.upTo) {
            newWidth = step.width;
            // Multiplying before dividing keeps the aspect ratio, and 64 bits keep the product
            // from overflowing. The result is rounded down: 1366x768 becomes 1280x719.
            newHeight = static_cast<UINT32>(static_cast<UINT64>(*height) * newWidth / oldWidth);
            break;
        }
    }
    // A writer that takes no size at all would otherwise be asked forever.
    if (newWidth < 2 || newHeight < 2) {
        return false;
    }
    *width = newWidth;
    *height = newHeight;
    return true;
}

// Starts over with a new writer, one size below the current one. The step changes m_recordingWidth
// and m_recordingHeight as well as the frame size in the caller's input type, so all three agree
// when AddVideoStream reads them.
HRESULT CPreview::CreateSinkWriter(const VideoOutput& output, IMFMediaType* input, const std::wstring& path,
                                   DWORD* streamIndex)
{
    if (m_pWriter) {
        // Nothing was written: the writer ends the empty file it began.
        m_pWriter->Finalize();
        m_pWriter = nullptr;
    }
    HRESULT hr = NewSinkWriter(path);
    if (FAILED(hr)) {
        return hr;
    }
    // The result can go unchecked for AddVideoStreamOrSmaller, which has just taken the same step
    // successfully on copies of these values.
    StepRecordingSizeDown(&m_recordingWidth, &m_recordingHeight);
    hr = MFSetAttributeSize(input, MF_MT_FRAME_SIZE, m_recordingWidth, m_recordingHeight);
    if (SUCCEEDED(hr)) {
        hr = AddVideoStream(output, input, streamIndex);
    }
    return hr;
}

// Tries the present writer at the current size first, then a new writer for each smaller size
// until one accepts the stream. The local width and height only test whether another step exists;
// CreateSinkWriter takes the real one on the members, which end up holding the accepted size.
HRESULT CPreview::AddVideoStreamOrSmaller(const VideoOutput& output, IMFMediaType* input, const std::wstring& path)
{
    HRESULT hr = AddVideoStream(output, input, &m_videoStreamIndex);
    UINT32 width = m_recordingWidth;
    UINT32 height = m_recordingHeight;
    while (FAILED(hr) && StepRecordingSizeDown(&width, &height)) {
        hr = CreateSinkWriter(output, input, path, &m_videoStreamIndex);
        // No writer could be made for this path, which a smaller size would not change.
        if (!m_pWriter) {
            break;
        }
        width = m_recordingWidth;
        height = m_recordingHeight;
    }
    return hr;
}

void CPreview::AnnounceRecording(const std::wstring& name)
{
    m_recordingTip = Localize(L"Start Recording") + L"\n" + name;
    m_tip.m_text = m_recordingTip;
    m_tip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstop.png";
    m_tip.m_imageId = 211;
    SendTip();
    Notify(NotifyRecordingStarted, 1);
}

// Both pointers leave the members under the lock, so code taking the same lock afterwards finds
// them empty. The slow part, Finalize, waits for the encoder and so runs after the lock is
// released. Without finalize the writer is just released and the file is not completed.
HRESULT CPreview::ReleaseRecordingObjects(bool finalize)
{
    ComPtr<IMFSinkWriter> writer;
    ComPtr<IMFSourceReader> soundReader;
    {
        CriticalSectionLock hold(m_recordingLock);
        writer = std::move(m_pWriter);
        soundReader = std::move(m_pAudioReader);
        m_soundReads.Stop();
    }
    if (writer && finalize) {
        writer->Finalize();
    }
    return m_soundReads.Release(soundReader);
}

} // namespace Quillmark

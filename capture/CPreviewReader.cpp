// The canvas object's Media Foundation reader paths: a camera as a media source, a media file
// with its sound through the streaming audio renderer, seeking, the reader's sample handler
// and the renderer's events, and recording the reader's frames and sound into an MP4 file.
#include "capture/CPreview.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <mfapi.h>
#include <mferror.h>

#include "canvas/FrameBufferLock.h"
#include "canvas/FrameScaling.h"
#include "canvas/ImageFiles.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/MediaWorkItem.h"
#include "capture/SupportedCameraIds.h"
#include "capture/VideoMediaTypeAttributes.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"

namespace Quillmark {

namespace {

constexpr UINT kPreviewErrorMessage = WM_APP + 1;
// Frames waiting for the reader recording's worker beyond this are dropped.
constexpr DWORD kMaxWaitingFrames = 8;
// The Audio Resampler DSP and its filter's half length.
constexpr CLSID kAudioResampler = {0xf447b69e, 0x1884, 0x4a7e, {0x80, 0x55, 0x34, 0x6f, 0x74, 0xd6, 0xed, 0xb3}};
constexpr LONG kResamplerHalfFilterLength = 60;
// The resampler's properties, which the toolchain's headers lack.
constexpr IID kResamplerPropertiesId = {0xe7e9984f, 0xf09f, 0x4da4, {0x90, 0x3f, 0x6e, 0x2e, 0x0e, 0xfe, 0x56, 0xb5}};
struct ResamplerProperties : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetHalfFilterLength(LONG length) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUserChannelMtx(float* matrix) = 0;
};
constexpr CLSID kColorConverter = {0x98230571, 0x0087, 0x4204, {0xb0, 0x20, 0x32, 0x82, 0x53, 0x8e, 0x57, 0xd3}};
// Stream-sink events of the audio renderer.
constexpr MediaEventType kSinkRequestSample = 305;
constexpr MediaEventType kSinkPrerolled = 307;
constexpr DWORD kCanSeek = 2;
constexpr DWORD kAnyStream = static_cast<DWORD>(MF_SOURCE_READER_ANY_STREAM);
constexpr DWORD kFirstVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD kFirstAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
// No stream to read on.
constexpr DWORD kNoRead = ReaderRequests::kNoStream;
// How far apart in time (100-ns units) frames racing for the object lock can be: as many as the
// reader has threads, a few frames' time at any usual rate.
constexpr LONGLONG kRacingFramesReach = 10000000;

LONGLONG Counter()
{
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

LONGLONG CounterFrequency()
{
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

void FormatTime(wchar_t (&text)[256], LONGLONG seconds)
{
    std::swprintf(text, std::size(text), L"%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
}

// The device name of a broadcast's interface path, upper-cased up to its first "{".
std::wstring InterfaceName(const wchar_t* path)
{
    std::wstring name = UpperCaseAscii(path != nullptr ? path : L"");
    return name.substr(0, name.find(L'{'));
}

// One output of the transform into a sample of the caller's.
HRESULT ProcessOutputInto(IMFTransform* transform, IMFSample* sample)
{
    MFT_OUTPUT_DATA_BUFFER data{};
    data.pSample = sample;
    DWORD status = 0;
    const HRESULT hr = transform->ProcessOutput(0, 1, &data, &status);
    if (data.pEvents != nullptr) {
        data.pEvents->Release();
    }
    return hr;
}

} // namespace

// --- Cameras ---------------------------------------------------------------------------------

HRESULT CPreview::OpenCameraAt(int index)
{
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(&attributes, 1);
    if (SUCCEEDED(hr)) {
        hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
    }
    IMFActivate** devices = nullptr;
    UINT32 count = 0;
    if (SUCCEEDED(hr)) {
        hr = MFEnumDeviceSources(attributes.Get(), &devices, &count);
    }
    if (SUCCEEDED(hr)) {
        hr = index >= 0 && static_cast<UINT32>(index) < count ? OpenCameraFromActivate(devices[index]) : E_INVALIDARG;
    }
    for (UINT32 i = 0; i < count; ++i) {
        devices[i]->Release();
    }
    CoTaskMemFree(devices);
    return hr;
}

HRESULT CPreview::OpenCameraFromActivate(IMFActivate* device)
{
    if (device == nullptr) {
        return E_POINTER;
    }
    return OpenReaderCamera(device, nullptr, false);
}

HRESULT CPreview::OpenCameraDevice(IMFActivate* device, IMFMediaType* type)
{
    if (device == nullptr) {
        return E_POINTER;
    }
    const HRESULT hr = OpenReaderCamera(device, type, true);
    Notify(NotifyDeviceOpened, SUCCEEDED(hr) && type != nullptr ? 1 : 0);
    return hr;
}

HRESULT CPreview::OpenReaderCamera(IMFActivate* device, IMFMediaType* onlyType, bool checkSupported)
{
    CloseCamera();
    ComPtr<IMFMediaSource> source;
    HRESULT hr = S_OK;
    {
        CriticalSectionLock hold(m_objectLock);
        hr = OpenCameraReader(device, onlyType, checkSupported, &source);
        if (SUCCEEDED(hr)) {
            hr = SetMediaSource(source.Get());
        }
    }
    // The first read starts the reader's callbacks, which take the object lock: it is asked once
    // that lock is free.
    if (SUCCEEDED(hr)) {
        hr = m_readerReads.Read(kFirstVideo);
    }
    if (SUCCEEDED(hr)) {
        return S_OK;
    }
    if (source) {
        source->Shutdown();
    }
    CloseCamera();
    return hr;
}

HRESULT CPreview::OpenCameraReader(IMFActivate* device, IMFMediaType* onlyType, bool checkSupported,
                                   IMFMediaSource** source)
{
    ResetEvent(m_pacingEnd.Get());
    HRESULT hr = device->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, &m_symbolicLink,
                                            &m_symbolicLinkLength);
    if (SUCCEEDED(hr) && checkSupported) {
        m_capability = 1;
        IsSupportedCamera(m_symbolicLink);
    }
    if (SUCCEEDED(hr)) {
        hr = device->ActivateObject(IID_PPV_ARGS(source));
    }
    if (SUCCEEDED(hr)) {
        hr = OpenMediaSource(*source, &m_pReader, m_videoCallback.Get());
    }
    if (SUCCEEDED(hr)) {
        BeginReading();
        hr = OpenReaderVideo(m_pReader.Get(), onlyType);
    }
    if (SUCCEEDED(hr)) {
        m_playbackFirstSample = 1;
        m_recordingFirstSample = 1;
        m_audioFirstSample = 1;
        m_playbackBaseTime = 0;
        m_recordingBaseTime = 0;
    }
    return hr;
}

void CPreview::BeginReading()
{
    m_readerReads.Begin(m_pReader.Get());
    m_movesSeen = m_readerReads.LastMoves().made;
    m_moved = false;
    m_seekTarget = 0;
    m_frameShown = false;
    m_soundEnded = false;
}

HRESULT CPreview::SelectVideoType(IMFMediaType* nativeType)
{
    GUID subtype{};
    HRESULT hr = nativeType->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (SUCCEEDED(hr) && m_drawDevice.IsFrameFormatSupported(subtype)) {
        hr = m_pReader->SetCurrentMediaType(kFirstVideo, nullptr, nativeType);
    } else if (SUCCEEDED(hr)) {
        // Every format the reader refuses costs a handle under Wine, whose search for a decoder
        // keeps a registry key open each time: the format it took for this subtype before is
        // asked first, and the ones before it in the table, which it refused then, only when
        // that one is refused now.
        const auto taken = std::find_if(m_readerFormats.begin(), m_readerFormats.end(),
                                        [&](const ReaderFormat& known) { return known.native == subtype; });
        hr = MF_E_INVALIDMEDIATYPE;
        if (taken != m_readerFormats.end()) {
            nativeType->SetGUID(MF_MT_SUBTYPE, taken->format);
            hr = m_pReader->SetCurrentMediaType(kFirstVideo, nullptr, nativeType);
        }
        GUID format{};
        for (DWORD i = 0; FAILED(hr) && SUCCEEDED(m_drawDevice.GetFrameFormat(i, &format)); ++i) {
            if (taken != m_readerFormats.end() && format == taken->format) {
                continue;
            }
            nativeType->SetGUID(MF_MT_SUBTYPE, format);
            hr = m_pReader->SetCurrentMediaType(kFirstVideo, nullptr, nativeType);
            if (SUCCEEDED(hr) && taken != m_readerFormats.end()) {
                taken->format = format;
            } else if (SUCCEEDED(hr)) {
                m_readerFormats.push_back({subtype, format});
            }
        }
    }
    if (SUCCEEDED(hr)) {
        hr = m_drawDevice.SetVideoType(nativeType);
    }
    return hr;
}

// The first native type (or the one given) that the reader and the canvas take, and the colour
// converter from it to RGB32 of its size, frame rate and pixel aspect.
HRESULT CPreview::OpenReaderVideo(IMFSourceReader* reader, IMFMediaType* onlyType)
{
    HRESULT hr = MF_E_INVALIDMEDIATYPE;
    ComPtr<IMFMediaType> chosen;
    ComPtr<IMFMediaType> output;
    for (DWORD i = 0; FAILED(hr); ++i) {
        ComPtr<IMFMediaType> native;
        if (onlyType != nullptr) {
            if (i > 0) {
                break;
            }
            native = onlyType;
        } else if (FAILED(reader->GetNativeMediaType(kFirstVideo, i, &native))) {
            break;
        }
        hr = SelectVideoType(native.Get());
        UINT32 width = 0;
        UINT32 height = 0;
        UINT32 rateNumerator = 0;
        UINT32 rateDenominator = 0;
        if (SUCCEEDED(hr)) {
            hr = MFGetAttributeSize(native.Get(), MF_MT_FRAME_SIZE, &width, &height);
        }
        if (SUCCEEDED(hr)) {
            hr = MFGetAttributeRatio(native.Get(), MF_MT_FRAME_RATE, &rateNumerator, &rateDenominator);
        }
        // A type that states no pixel aspect has square pixels.
        UINT32 aspectNumerator = 1;
        UINT32 aspectDenominator = 1;
        if (SUCCEEDED(hr) &&
            FAILED(MFGetAttributeRatio(native.Get(), MF_MT_PIXEL_ASPECT_RATIO, &aspectNumerator, &aspectDenominator))) {
            aspectNumerator = 1;
            aspectDenominator = 1;
        }
        ComPtr<IMFMediaType> rgb;
        if (SUCCEEDED(hr)) {
            hr = MFCreateMediaType(&rgb);
        }
        if (SUCCEEDED(hr)) {
            hr = SetVideoMediaTypeAttributes(rgb.Get(), MFVideoFormat_RGB32, width, height, rateNumerator,
                                             rateDenominator, aspectNumerator, aspectDenominator);
        }
        if (SUCCEEDED(hr)) {
            chosen = native;
            output = rgb;
            m_readerFrameWidth = width;
            m_readerFrameHeight = height;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(kColorConverter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pColorConverter));
    }
    if (SUCCEEDED(hr)) {
        hr = m_pColorConverter->SetInputType(0, chosen.Get(), 0);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pColorConverter->SetOutputType(0, output.Get(), 0);
    }
    if (SUCCEEDED(hr)) {
        m_drawDevice.GetDefaultStride(output.Get());
    }
    return hr;
}

// --- Files -----------------------------------------------------------------------------------

HRESULT CPreview::OpenMediaFile(const std::wstring& path)
{
    CloseCamera();
    HRESULT hr = S_OK;
    {
        CriticalSectionLock hold(m_objectLock);
        hr = OpenFileReader(path);
    }
    // The first read starts the reader's callbacks, which take the object lock: it is asked once
    // that lock is free.
    if (SUCCEEDED(hr)) {
        hr = m_readerReads.Read(kAnyStream);
    }
    if (FAILED(hr)) {
        CloseCamera();
        m_fileSource = 0;
        return hr;
    }
    Notify(NotifyPlaying, 0);
    return S_OK;
}

HRESULT CPreview::OpenFileReader(const std::wstring& path)
{
    ResetEvent(m_pacingEnd.Get());
    m_fileSource = 1;
    m_readingEnabled = 1;
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(&attributes, 2);
    if (SUCCEEDED(hr)) {
        hr = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, TRUE);
    }
    if (SUCCEEDED(hr)) {
        hr = attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, m_videoCallback.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateSourceReaderFromURL(path.c_str(), attributes.Get(), &m_pReader);
    }
    if (SUCCEEDED(hr)) {
        BeginReading();
    }
    m_hasFileAudio = false;
    ComPtr<IMFMediaType> sound;
    for (DWORD stream = 0; SUCCEEDED(hr); ++stream) {
        ComPtr<IMFMediaType> native;
        if (FAILED(m_pReader->GetNativeMediaType(stream, 0, &native))) {
            break;
        }
        GUID major{};
        native->GetGUID(MF_MT_MAJOR_TYPE, &major);
        if (major == MFMediaType_Audio && !m_hasFileAudio) {
            m_hasFileAudio = true;
            m_fileAudioStream = stream;
            sound = native;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = OpenReaderVideo(m_pReader.Get(), nullptr);
    }
    if (SUCCEEDED(hr) && m_hasFileAudio) {
        hr = OpenFileSound(sound.Get());
    }
    LONGLONG duration = 0;
    if (SUCCEEDED(hr)) {
        hr = GetDuration(&duration);
    }
    if (SUCCEEDED(hr)) {
        m_duration = duration;
        FormatTime(m_durationText, duration / 10000000);
        Notify(NotifyDuration, reinterpret_cast<LPARAM>(m_durationText));
        std::swprintf(m_heightText, std::size(m_heightText), L"%dp", static_cast<int>(m_readerFrameHeight));
        Notify(NotifyVideoHeight, reinterpret_cast<LPARAM>(m_heightText));
        m_playbackFirstSample = 1;
        m_lastPlaybackSecond = -1;
    }
    return hr;
}

// The file's sound as 32-bit float through the streaming audio renderer, resampled when the
// renderer takes another type; the renderer's clock runs on the system's time from 0.
HRESULT CPreview::OpenFileSound(IMFMediaType* nativeType)
{
    // The renderer asks for the sound while the picture is paused, and those reads may never be
    // answered: they are not doubted when a move leaves them.
    m_readerReads.SetApart(m_fileAudioStream);
    const UINT32 channels = MFGetAttributeUINT32(nativeType, MF_MT_AUDIO_NUM_CHANNELS, 2);
    const UINT32 rate = MFGetAttributeUINT32(nativeType, MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
    ComPtr<IMFMediaType> floatType;
    HRESULT hr = MFCreateMediaType(&floatType);
    if (SUCCEEDED(hr)) {
        floatType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        floatType->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float);
        floatType->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
        floatType->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
        floatType->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, channels * 4);
        floatType->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, channels * 4 * rate);
        floatType->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 32);
        floatType->SetUINT32(MF_MT_AUDIO_CHANNEL_MASK, channels == 1 ? SPEAKER_FRONT_CENTER
                                                                     : SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);
        hr = m_pReader->SetCurrentMediaType(m_fileAudioStream, nullptr, floatType.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateAudioRenderer(nullptr, &m_pAudioRenderer);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pAudioRenderer->GetStreamSinkByIndex(0, &m_pAudioStreamSink);
    }
    ComPtr<IMFMediaTypeHandler> handler;
    if (SUCCEEDED(hr)) {
        hr = m_pAudioStreamSink->GetMediaTypeHandler(&handler);
    }
    if (SUCCEEDED(hr) && FAILED(handler->IsMediaTypeSupported(floatType.Get(), nullptr))) {
        ComPtr<IMFMediaType> rendered;
        hr = handler->GetMediaTypeByIndex(0, &rendered);
        if (SUCCEEDED(hr)) {
            hr = handler->SetCurrentMediaType(rendered.Get());
        }
        if (SUCCEEDED(hr)) {
            hr = CoCreateInstance(kAudioResampler, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pAudioTransform));
        }
        ComPtr<ResamplerProperties> properties;
        if (SUCCEEDED(hr) &&
            SUCCEEDED(m_pAudioTransform->QueryInterface(kResamplerPropertiesId, reinterpret_cast<void**>(&properties)))) {
            properties->SetHalfFilterLength(kResamplerHalfFilterLength);
        }
        if (SUCCEEDED(hr)) {
            hr = m_pAudioTransform->SetInputType(0, floatType.Get(), 0);
        }
        if (SUCCEEDED(hr)) {
            hr = m_pAudioTransform->SetOutputType(0, rendered.Get(), 0);
        }
    } else if (SUCCEEDED(hr)) {
        hr = handler->SetCurrentMediaType(floatType.Get());
    }
    ComPtr<IMFPresentationTimeSource> timeSource;
    if (SUCCEEDED(hr)) {
        hr = MFCreatePresentationClock(&m_pClock);
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateSystemTimeSource(&timeSource);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pClock->SetTimeSource(timeSource.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = m_pAudioRenderer->SetPresentationClock(m_pClock.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = m_pAudioStreamSink->BeginGetEvent(this, nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pClock->Start(0);
    }
    return hr;
}

HRESULT CPreview::GetDuration(LONGLONG* duration)
{
    if (duration == nullptr || !m_pReader) {
        return E_POINTER;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    const HRESULT hr =
        m_pReader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION, &value);
    if (SUCCEEDED(hr)) {
        *duration = static_cast<LONGLONG>(value.uhVal.QuadPart);
    }
    PropVariantClear(&value);
    return hr;
}

bool CPreview::CanSeek()
{
    if (!m_pReader) {
        return false;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    bool can = false;
    if (SUCCEEDED(m_pReader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                      MF_SOURCE_READER_MEDIASOURCE_CHARACTERISTICS, &value))) {
        can = (value.ulVal & kCanSeek) != 0;
    }
    PropVariantClear(&value);
    return can;
}

HRESULT CPreview::SetPosition(LONGLONG position)
{
    if (!m_pReader) {
        return MF_E_NOT_INITIALIZED;
    }
    const HRESULT hr = m_readerReads.Move(position);
    if (SUCCEEDED(hr)) {
        m_soundEnded = false;
    }
    return hr;
}

HRESULT CPreview::Seek(int phase, int perMille)
{
    // A zero duration gives the start, not a division by zero.
    const LONGLONG position = static_cast<LONGLONG>(perMille) * m_duration / 1000;
    if (phase == 0 && m_readingEnabled != 0) {
        PauseReading();
        m_seekPaused = 1;
    }
    HRESULT hr = S_OK;
    if (CanSeek()) {
        hr = SetPosition(position);
    }
    if (m_pClock) {
        m_pClock->Start(position);
    }
    if (phase == 1) {
        // Asked on this thread once the reader has moved: a read asked on a work queue's thread
        // came after the next seek's flush and was refused. One asked while another move waits
        // (the end's rewind) is held back until that move is made.
        HRESULT read = S_OK;
        if (m_seekPaused != 0) {
            m_seekPaused = 0;
            read = ResumeReading();
        } else if (m_pReader) {
            read = m_readerReads.Read(kFirstVideo);
            if (FAILED(read)) {
                PostError(read);
            }
        }
        // A move the reader refused is the seek's failure.
        if (SUCCEEDED(hr)) {
            hr = read;
        }
    }
    return hr;
}

HRESULT CPreview::PauseReading()
{
    m_readingEnabled = 0;
    return S_OK;
}

HRESULT CPreview::ResumeReading()
{
    m_readingEnabled = 1;
    if (!m_pReader) {
        return S_OK;
    }
    const HRESULT hr = m_readerReads.Read(kAnyStream);
    if (FAILED(hr)) {
        PostError(hr);
    }
    return hr;
}

// Wine's reader keeps a read asked while a seek is under way until it learns, through a callback
// on Media Foundation's standard queue, that the source has moved. No bound limits that wait,
// and the standard queue has one thread, so a read asked from one of its callbacks would wait for
// itself. Such reads are asked from a thread of the multithreaded queue, which may wait, and the
// caller goes on.
HRESULT CPreview::ReadOnWorkQueue(DWORD stream)
{
    const ComPtr<CPreview> self(this);
    return MediaWorkItem::Put(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, [self, stream] { self->m_readerReads.Read(stream); });
}

// --- Samples ---------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPreview::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                 LONGLONG timestamp, IMFSample* sample, void* context)
{
    const ReaderRequests::Callback answer(RequestsOf(context), ReaderRequests::Answer::Read, streamIndex);
    if ((streamFlags & MF_SOURCE_READERF_ENDOFSTREAM) != 0 && context != nullptr) {
        return ReaderEndOfStream(streamIndex, answer.MovesAtStart());
    }
    if (!m_pWriter && !m_pReader) {
        return S_OK;
    }
    if (FAILED(status)) {
        return status;
    }
    if (context == nullptr) {
        return ReaderSoundSample(streamFlags, timestamp, sample);
    }
    ++m_samplesInProgress;
    const HRESULT hr = ReaderSample(streamIndex, timestamp, sample, answer.MovesAtStart());
    --m_samplesInProgress;
    return hr;
}

HRESULT CPreview::ReaderEndOfStream(DWORD streamIndex, const ReaderRequests::Moves& taken)
{
    bool sound = false;
    DWORD readOn = kNoRead;
    {
        CriticalSectionLock hold(m_objectLock);
        sound = m_fileSource != 0 && m_hasFileAudio && streamIndex == m_fileAudioStream;
        if (sound && EndFileSound(taken)) {
            readOn = NextReadStream();
        }
    }
    if (sound) {
        return ReadStream(readOn);
    }
    // An end handed out while a move waited is from before that move.
    if (taken.waiting) {
        return S_OK;
    }
    // Wine's reader runs its callbacks on several threads at once: frames handed out before the
    // end may still wait for their time, or be about to. They are shown first.
    while (m_samplesInProgress > 0 && !m_readerReads.LastMoves().waiting) {
        if (WaitForSingleObject(m_pacingEnd.Get(), 1) == WAIT_OBJECT_0) {
            break;
        }
    }
    // A move asked or made since the end was handed out leaves the end behind, as it leaves a
    // frame.
    const ReaderRequests::Moves now = m_readerReads.LastMoves();
    if (now.waiting || now.made != taken.made) {
        return S_OK;
    }
    // An end whose read a move left unanswered when it flushed (quiet a while on a busy machine)
    // may come only now, and would rewind the clip from the place the user chose. The reader
    // tells: a read of the picture's stream answers the end again at the clip's end, and a frame
    // of the place otherwise, which a paused clip shows as the seek's. The read is asked outside
    // the object lock: Wine's may wait for its other threads, whose callbacks take that lock.
    if (m_readerReads.TakeLateAnswer(taken)) {
        return ReadStream(streamIndex);
    }
    // The rewind is not waited for: its flush's answer runs on another of the reader's threads.
    // It is asked only while no move was asked or made since the end was handed out.
    if (!m_readerReads.MoveUnlessMoving(0, taken)) {
        return S_OK;
    }
    // Under the object lock: a close may be letting go of the clock on another thread.
    CriticalSectionLock hold(m_objectLock);
    m_soundEnded = false;
    PauseReading();
    if (m_pClock) {
        m_pClock->Start(0);
    }
    Notify(NotifyEndOfStream, 0);
    return S_OK;
}

HRESULT CPreview::ReaderSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample,
                               const ReaderRequests::Moves& taken)
{
    LONGLONG due = 0;
    DWORD readOn = kNoRead;
    {
        CriticalSectionLock hold(m_objectLock);
        readOn = ReaderVideoSample(streamIndex, timestamp, sample, taken, &due);
    }
    if (due != 0) {
        // A file's frame waits for its time without the object lock, so a close or an open from
        // the user-interface thread does not wait as long as a jump in the file's times, and a
        // seek's move, made at its flush's answer once that lock is free, does not wait for it
        // either.
        WaitUntilDue(due);
        CriticalSectionLock hold(m_objectLock);
        const ReaderRequests::Moves now = m_readerReads.LastMoves();
        // Closed meanwhile, or a seek came meanwhile: the frame is from before it.
        if (!m_pReader || now.waiting || now.made != taken.made) {
            return S_OK;
        }
        readOn = ReaderVideoFrame(timestamp, sample);
    }
    // The next read is asked once the object lock is free: Wine's ReadSample may wait for the
    // reader's other threads, whose callbacks, and a flush's answer that makes a seek's move,
    // take that lock; so does the window's thread. A seek asked meanwhile did not wait for it:
    // it is then not asked, as its answer would have come from before the seek.
    return ReadStream(readOn, &taken);
}

// The audio renderer asks for the clip's sound as fast as it can take it, so the sound ends long
// before the frames: its end ends only the sound, and the clip ends with its frames. The
// renderer's requests read no more of it until the reader moves, and the first end goes on
// reading as a frame would (it may have come in a frame's place); the others answer reads the
// renderer asked. An end whose callback began before a move, or while one waited, is from before
// it, however late it comes: the move's reads go on after it.
bool CPreview::EndFileSound(const ReaderRequests::Moves& taken)
{
    const ReaderRequests::Moves now = m_readerReads.LastMoves();
    if (taken.waiting || now.waiting || now.made != taken.made) {
        return false;
    }
    return !m_soundEnded.exchange(true);
}

void CPreview::PostPlaybackTime(LONGLONG time)
{
    m_positionPerMille = m_duration > 0 ? time * 1000 / m_duration : 0;
    Notify(NotifyPlaybackPosition, static_cast<LPARAM>(m_positionPerMille));
    const int second = static_cast<int>(time / 10000000);
    if (second != m_lastPlaybackSecond) {
        m_lastPlaybackSecond = second;
        FormatTime(m_timeText, second);
        Notify(NotifyPlaybackTime, reinterpret_cast<LPARAM>(m_timeText));
    }
}

DWORD CPreview::ReaderVideoSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample,
                                  const ReaderRequests::Moves& taken, LONGLONG* due)
{
    *due = 0;
    const ReaderRequests::Moves moves = m_readerReads.LastMoves();
    if (taken.waiting || moves.waiting || moves.made != taken.made) {
        // From before a move; the reads it holds back go on after it.
        return kNoRead;
    }
    if (moves.made != m_movesSeen) {
        m_movesSeen = moves.made;
        m_moved = true;
        m_seekTarget = moves.position;
        m_playbackFirstSample = 1;
        m_frameShown = false;
    }
    const bool fileSound = m_fileSource != 0 && m_hasFileAudio && streamIndex == m_fileAudioStream;
    if (sample == nullptr) {
        return NextReadStream();
    }
    if (fileSound) {
        PlayFileSound(sample);
        return NextReadStream();
    }
    if (m_fileSource != 0 && timestamp < m_seekTarget) {
        // Decoded before the place the reader moved to (from the key frame before it, or still
        // from before the move): not shown. The frames go on to that place, also while reading
        // is paused, as the seek's frame.
        return m_readingEnabled != 0 ? kAnyStream : kFirstVideo;
    }
    if (m_playbackFirstSample != 0) {
        m_playbackFirstSample = 0;
        // After a move the times count from its place, not from the first frame that came: the
        // reader's other threads may hand over an earlier one after it. From the open they count
        // from the first sample.
        m_playbackBaseTime = m_moved ? m_seekTarget : timestamp;
        m_playbackStartCounter = Counter();
    }
    if (m_fileSource == 0) {
        return ReaderVideoFrame(timestamp, sample);
    }
    // Paced: the frame is shown when its time has come since the first.
    const LONGLONG time = timestamp - m_playbackBaseTime;
    const LONGLONG frequency = CounterFrequency();
    *due = m_playbackStartCounter + time / 10000000 * frequency + time % 10000000 * frequency / 10000000;
    return kNoRead;
}

void CPreview::WaitUntilDue(LONGLONG due)
{
    while (Counter() < due && m_readingEnabled != 0 && !m_readerReads.LastMoves().waiting) {
        if (WaitForSingleObject(m_pacingEnd.Get(), 1) == WAIT_OBJECT_0) {
            return;
        }
    }
}

DWORD CPreview::ReaderVideoFrame(LONGLONG timestamp, IMFSample* sample)
{
    // Frames waiting for their time on several of the reader's threads race for the object
    // lock: one whose later neighbour has shown already is not shown after it. A frame further
    // back than such a neighbour can be starts a new run of times (a camera's, or a clip's, whose
    // times start again), which is shown.
    if (m_frameShown && timestamp < m_lastShownTime && m_lastShownTime - timestamp <= kRacingFramesReach) {
        return NextReadStream();
    }
    m_frameShown = true;
    m_lastShownTime = timestamp;
    const LONGLONG time = timestamp - m_playbackBaseTime;
    if (m_fileSource != 0) {
        // From the place the reader last moved to, not from 0 again.
        PostPlaybackTime(m_seekTarget + time);
    }
    HRESULT hr = S_OK;
    ComPtr<IMFSample> frame;
    if (m_pColorConverter) {
        hr = ConvertFrame(sample, &frame);
        m_drawDevice.SetFrameConverted(TRUE);
    } else {
        frame = sample;
        m_drawDevice.SetFrameConverted(FALSE);
    }
    ComPtr<IMFMediaBuffer> input;
    ComPtr<IMFMediaBuffer> output;
    const D2D1_SIZE_U recording = m_drawDevice.GetRecordingSize();
    if (SUCCEEDED(hr)) {
        frame->SetSampleTime(time);
        hr = frame->ConvertToContiguousBuffer(&input);
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateMemoryBuffer(recording.width * recording.height * 4, &output);
    }
    if (SUCCEEDED(hr)) {
        m_drawDevice.DrawSample(input.Get(), output.Get());
    }
    if (SUCCEEDED(hr) && m_readerRecording != 0) {
        if (m_recordingFirstSample != 0) {
            m_recordingFirstSample = 0;
            m_recordingBaseTime = timestamp;
        }
        const LONGLONG recorded = timestamp - m_recordingBaseTime;
        frame->SetSampleTime(recorded);
        if (!m_workerThread) {
            m_workerThread.Reset(CreateThread(nullptr, 0, ReaderRecordingThread, this, 0, &m_workerThreadId));
        }
        hr = QueueRecordingFrame(frame.Get());
        FormatTime(m_timeText, recorded / 10000000);
        Notify(NotifyRecordingTime, reinterpret_cast<LPARAM>(m_timeText));
        if (FAILED(hr)) {
            wchar_t text[64];
            std::swprintf(text, std::size(text), L"Write sample error hr=0x%x", static_cast<unsigned>(hr));
            ShowMessage(text, L"Message");
        }
    }
    return NextReadStream();
}

DWORD CPreview::NextReadStream() const
{
    if (!m_pReader) {
        return kNoRead;
    }
    if (m_fileSource != 0) {
        return m_readingEnabled != 0 ? kAnyStream : kNoRead;
    }
    return kFirstVideo;
}

HRESULT CPreview::ReadStream(DWORD stream, const ReaderRequests::Moves* taken)
{
    if (stream == kNoRead) {
        return S_OK;
    }
    const HRESULT hr = taken != nullptr ? m_readerReads.ReadAfter(stream, *taken) : m_readerReads.Read(stream);
    if (FAILED(hr)) {
        PostError(hr);
    }
    return hr;
}

HRESULT CPreview::ConvertFrame(IMFSample* input, IMFSample** output)
{
    MFT_OUTPUT_STREAM_INFO info{};
    HRESULT hr = m_pColorConverter->GetOutputStreamInfo(0, &info);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
    if (SUCCEEDED(hr)) {
        hr = m_pColorConverter->ProcessInput(0, input, 0);
    }
    ComPtr<IMFSample> converted;
    ComPtr<IMFMediaBuffer> buffer;
    if (SUCCEEDED(hr)) {
        hr = MFCreateSample(&converted);
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateMemoryBuffer(info.cbSize, &buffer);
    }
    if (SUCCEEDED(hr)) {
        hr = converted->AddBuffer(buffer.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = ProcessOutputInto(m_pColorConverter.Get(), converted.Get());
    }
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);
    if (SUCCEEDED(hr)) {
        LONGLONG value = 0;
        if (SUCCEEDED(input->GetSampleTime(&value))) {
            converted->SetSampleTime(value);
        }
        if (SUCCEEDED(input->GetSampleDuration(&value))) {
            converted->SetSampleDuration(value);
        }
        *output = converted.Detach();
    }
    return hr;
}

HRESULT CPreview::PlayFileSound(IMFSample* sample)
{
    if (!m_pAudioStreamSink) {
        return S_OK;
    }
    if (!m_pAudioTransform) {
        return m_pAudioStreamSink->ProcessSample(sample);
    }
    HRESULT hr = m_pAudioTransform->ProcessInput(0, sample, 0);
    while (SUCCEEDED(hr)) {
        MFT_OUTPUT_STREAM_INFO info{};
        m_pAudioTransform->GetOutputStreamInfo(0, &info);
        constexpr DWORD kSmallestOutput = 128;
        ComPtr<IMFSample> out;
        ComPtr<IMFMediaBuffer> buffer;
        hr = MFCreateSample(&out);
        if (SUCCEEDED(hr)) {
            hr = MFCreateMemoryBuffer(info.cbSize > kSmallestOutput ? info.cbSize : kSmallestOutput, &buffer);
        }
        if (SUCCEEDED(hr)) {
            hr = out->AddBuffer(buffer.Get());
        }
        if (FAILED(hr)) {
            break;
        }
        hr = ProcessOutputInto(m_pAudioTransform.Get(), out.Get());
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
            return S_OK;
        }
        if (SUCCEEDED(hr)) {
            hr = m_pAudioStreamSink->ProcessSample(out.Get());
        }
    }
    return hr;
}

HRESULT CPreview::ReaderSoundSample(DWORD streamFlags, LONGLONG timestamp, IMFSample* sample)
{
    // A device that failed or ended sends no more: asking again would only spin this thread.
    if ((streamFlags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) != 0) {
        return S_OK;
    }
    if (sample != nullptr) {
        CriticalSectionLock hold(m_recordingLock);
        if (m_audioFirstSample != 0) {
            m_audioFirstSample = 0;
            m_audioBaseTime = timestamp;
        }
        sample->SetSampleTime(timestamp - m_audioBaseTime);
        if (m_readerRecording != 0 && m_pWriter) {
            const HRESULT hr = m_pWriter->WriteSample(m_audioStreamIndex, sample);
            if (FAILED(hr)) {
                return hr;
            }
        }
    }
    // Asked without the recording lock, which the recording's stop takes on the window's thread:
    // Wine's ReadSample may wait for the reader's other threads. A stop meanwhile has stopped the
    // requests, and the read asks nothing.
    return m_soundReads.Read(kFirstAudio);
}

HRESULT STDMETHODCALLTYPE CPreview::Invoke(IMFAsyncResult* result)
{
    ComPtr<IMFStreamSink> sink = m_pAudioStreamSink;
    if (!sink) {
        return S_OK;
    }
    ComPtr<IMFMediaEvent> event;
    HRESULT hr = sink->EndGetEvent(result, &event);
    MediaEventType type = MEUnknown;
    if (SUCCEEDED(hr)) {
        hr = event->GetType(&type);
    }
    if (SUCCEEDED(hr) && type == kSinkRequestSample && m_hasFileAudio && !m_soundEnded) {
        // This runs on the standard queue. A refused request is asked again by the next one.
        ReadOnWorkQueue(m_fileAudioStream);
    } else if (SUCCEEDED(hr) && type == kSinkPrerolled && m_pClock) {
        m_pClock->Start(0);
    }
    if (SUCCEEDED(hr)) {
        hr = sink->BeginGetEvent(this, nullptr);
    }
    return hr;
}

// --- Reader recording ------------------------------------------------------------------------

HRESULT CPreview::QueueRecordingFrame(IMFSample* frame)
{
    HRESULT hr = S_OK;
    if (m_sampleQueue.Size() < kMaxWaitingFrames) {
        hr = m_sampleQueue.Push(frame);
    }
    SetEvent(m_sampleQueueEvent.Get());
    return hr;
}

HRESULT CPreview::StartReaderRecording(IMFMediaSource* audioSource, const std::wstring& folder, int quality)
{
    if (audioSource == nullptr) {
        return E_POINTER;
    }
    std::wstring name;
    std::wstring path;
    HRESULT hr = S_OK;
    {
        CriticalSectionLock hold(m_objectLock);
        if (m_readerRecording != 0) {
            // The running recording's writer and sound reader are in use.
            return MF_E_INVALIDREQUEST;
        }
        SYSTEMTIME now{};
        GetLocalTime(&now);
        hr = ImageFiles::CreateTimeStampedFile(folder, now, L".mp4", &name);
        if (FAILED(hr)) {
            return hr;
        }
        path = folder + L"\\" + name;
        hr = BeginReaderRecording(audioSource, path, quality);
    }
    if (FAILED(hr)) {
        ReleaseRecordingObjects(false);
        DeleteFileW(path.c_str());
        return hr;
    }
    AnnounceRecording(name);
    return S_OK;
}

// Under the object lock.
HRESULT CPreview::BeginReaderRecording(IMFMediaSource* audioSource, const std::wstring& path, int quality)
{
    CriticalSectionLock recording(m_recordingLock);
    HRESULT hr = OpenMediaSource(audioSource, &m_pAudioReader, m_audioCallback.Get());
    if (FAILED(hr)) {
        return hr;
    }
    m_soundReads.Begin(m_pAudioReader.Get());
    const D2D1_SIZE_U drawing = m_drawDevice.GetDrawingSize();
    const D2D1_SIZE_U size = m_drawDevice.GetRecordingSize();
    m_recordingWidth = size.width;
    m_recordingHeight = size.height;
    constexpr UINT32 kRate = 30;
    constexpr UINT32 kDivisors[] = {1, 2, 4};
    const UINT32 divisor = quality >= 0 && quality < 3 ? kDivisors[quality] : 1;
    VideoOutput output{MFVideoFormat_H264, drawing.width * drawing.height * kRate / divisor};

    hr = NewSinkWriter(path);
    ComPtr<IMFMediaType> input;
    if (SUCCEEDED(hr)) {
        hr = MFCreateMediaType(&input);
    }
    if (SUCCEEDED(hr)) {
        input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
        MFSetAttributeSize(input.Get(), MF_MT_FRAME_SIZE, m_recordingWidth, m_recordingHeight);
        MFSetAttributeRatio(input.Get(), MF_MT_FRAME_RATE, kRate, 1);
        input->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
        input->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
        hr = AddVideoStreamOrSmaller(output, input.Get(), path);
    }
    ComPtr<IMFMediaType> soundType;
    if (SUCCEEDED(hr)) {
        hr = m_pAudioReader->GetCurrentMediaType(kFirstAudio, &soundType);
    }
    ComPtr<IMFMediaType> aac;
    if (SUCCEEDED(hr)) {
        ComPtr<IMFCollection> available;
        hr = m_platform->AudioOutputTypes(MFAudioFormat_AAC, &available);
        DWORD count = 0;
        if (SUCCEEDED(hr)) {
            available->GetElementCount(&count);
        }
        const UINT32 channels = MFGetAttributeUINT32(soundType.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0);
        const UINT32 rate = MFGetAttributeUINT32(soundType.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
        for (DWORD i = 0; SUCCEEDED(hr) && !aac && i < count; ++i) {
            ComPtr<IUnknown> element;
            ComPtr<IMFMediaType> candidate;
            if (SUCCEEDED(available->GetElement(i, &element)) && SUCCEEDED(element->QueryInterface(IID_PPV_ARGS(&candidate))) &&
                MFGetAttributeUINT32(candidate.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0) == channels &&
                MFGetAttributeUINT32(candidate.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) == rate) {
                aac = candidate;
            }
        }
        if (SUCCEEDED(hr) && !aac) {
            hr = MF_E_INVALIDMEDIATYPE;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->AddStream(aac.Get(), &m_audioStreamIndex);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->SetInputMediaType(m_audioStreamIndex, soundType.Get(), nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->BeginWriting();
    }
    if (SUCCEEDED(hr)) {
        // Its answer waits for the recording lock, held until the flags below say the
        // recording runs; a refusal fails the start before anything runs.
        m_audioFirstSample = 1;
        hr = m_soundReads.Read(kFirstAudio);
    }
    if (FAILED(hr)) {
        return hr;
    }
    m_drawDevice.SetRecordingSize(m_recordingWidth, m_recordingHeight);
    m_drawDevice.SetRecordingFlag();
    m_readerRecording = 1;
    m_recordingFirstSample = 1;
    return S_OK;
}

HRESULT CPreview::StopReaderRecording()
{
    const HRESULT ended = EndReaderRecording();
    if (!m_recordingTip.empty()) {
        m_tip.m_text = Localize(L"Stop Recording") + m_recordingTip.substr(m_recordingTip.rfind(L'\n'));
        m_tip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstart.png";
        m_tip.m_imageId = 210;
        SendTip();
    }
    Notify(NotifyRecordingStopped, 1);
    return ended;
}

HRESULT CPreview::EndReaderRecording()
{
    KernelHandle worker;
    {
        CriticalSectionLock hold(m_objectLock);
        m_readerRecording = 0;
        worker = std::move(m_workerThread);
    }
    if (worker) {
        // The worker drains what waits and ends; it takes no object lock.
        SetEvent(m_sampleQueueEvent.Get());
        WaitForSingleObject(worker.Get(), INFINITE);
    }
    const HRESULT released = ReleaseRecordingObjects(true);
    m_drawDevice.ClearRecordingFlag();
    return released;
}

DWORD WINAPI CPreview::ReaderRecordingThread(void* parameter)
{
    static_cast<CPreview*>(parameter)->WriteQueuedFrames();
    return 0;
}

void CPreview::WriteQueuedFrames()
{
    const D2D1_SIZE_U source = D2D1::SizeU(m_readerFrameWidth, m_readerFrameHeight);
    const D2D1_SIZE_U target = D2D1::SizeU(m_recordingWidth, m_recordingHeight);
    for (;;) {
        WaitForSingleObject(m_sampleQueueEvent.Get(), INFINITE);
        ComPtr<IMFSample> frame;
        while (m_sampleQueue.Pop(&frame) == S_OK) {
            ComPtr<IMFMediaBuffer> input;
            ComPtr<IMFMediaBuffer> scaled;
            ComPtr<IMFSample> sample;
            LONGLONG time = 0;
            frame->GetSampleTime(&time);
            HRESULT hr = frame->ConvertToContiguousBuffer(&input);
            if (SUCCEEDED(hr)) {
                hr = MFCreateMemoryBuffer(target.width * target.height * 4, &scaled);
            }
            if (SUCCEEDED(hr)) {
                FrameBufferLock from(input.Get());
                FrameBufferLock to(scaled.Get());
                BYTE* rows = nullptr;
                BYTE* out = nullptr;
                LONG stride = 0;
                LONG outStride = 0;
                hr = from.LockBuffer(static_cast<LONG>(source.width * 4), source.height, &rows, &stride);
                if (SUCCEEDED(hr)) {
                    hr = to.LockBuffer(static_cast<LONG>(target.width * 4), target.height, &out, &outStride);
                }
                if (SUCCEEDED(hr)) {
                    hr = ScaleFrameOpaque(SystemCanvasServices(), rows, source, static_cast<UINT32>(stride), out, target);
                }
            }
            if (SUCCEEDED(hr)) {
                scaled->SetCurrentLength(target.width * target.height * 4);
                hr = MFCreateSample(&sample);
            }
            if (SUCCEEDED(hr)) {
                sample->AddBuffer(scaled.Get());
                sample->SetSampleTime(time);
                CriticalSectionLock hold(m_recordingLock);
                if (m_readerRecording != 0 && m_pWriter) {
                    m_pWriter->WriteSample(m_videoStreamIndex, sample.Get());
                }
            }
        }
        if (m_readerRecording == 0) {
            return;
        }
    }
}

// --- The rest --------------------------------------------------------------------------------

HRESULT CPreview::ResizeCanvas(int, int)
{
    CriticalSectionLock hold(m_objectLock);
    const HRESULT hr = m_drawDevice.OnSize();
    if (FAILED(hr)) {
        ShowMessage(L"ResetDevice failed!", L"Message");
    }
    return hr;
}

HRESULT CPreview::CheckDeviceEvent(WPARAM event, const DEV_BROADCAST_HDR* header, int* code)
{
    if (code == nullptr) {
        return E_POINTER;
    }
    *code = 0;
    // The class and name are read only from a header long enough to hold them.
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) {
        return S_OK;
    }
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    const bool audio = device->dbcc_classguid == KsCategoryAudio;
    const bool video = device->dbcc_classguid == KsCategoryVideo;
    const bool cameraOpen = m_symbolicLink != nullptr;
    if (event == DBT_DEVICEARRIVAL) {
        *code = audio ? 2 : video ? (cameraOpen ? 6 : 5) : 0;
    } else if (audio) {
        *code = 1;
    } else if (video) {
        const bool openCamera = cameraOpen && InterfaceName(device->dbcc_name) == InterfaceName(m_symbolicLink);
        *code = openCamera ? 4 : 6;
    }
    return S_OK;
}

void CPreview::PostError(HRESULT error)
{
    if (m_ownerWindow != nullptr) {
        PostMessageW(m_ownerWindow, kPreviewErrorMessage, static_cast<WPARAM>(error), 0);
    }
}

void CPreview::ShowMessage(const std::wstring& text, const wchar_t* caption)
{
    m_platform->ShowMessage(m_ownerWindow, text, caption);
}

} // namespace Quillmark

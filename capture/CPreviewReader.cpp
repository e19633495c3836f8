// The canvas object's Media Foundation reader paths, opened and moved: a camera as a media
// source, a media file with its sound through the streaming audio renderer, the clip's duration,
// seeking, pausing and resuming, and the device broadcasts and failures of the reader paths.
// The samples' way to the canvas and to the audio renderer is in CPreviewReaderSamples.cpp, the
// recording of the reader's frames and sound in CPreviewReaderRecording.cpp.
//
// Threads: the opens, the seeks, the pause and the resume run on the user-interface thread; the
// opens under the object lock up to their first read. The moves and reads of the seeks and the
// resume are asked on the object's asking thread. A read of the audio renderer's is asked on a
// thread of Media Foundation's multithreaded work queue.
#include "capture/CPreview.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <mfapi.h>
#include <mferror.h>

#include "capture/DirectShowDefinitions.h"
#include "capture/MediaWorkItem.h"
#include "capture/ReaderPathStreams.h"
#include "capture/SupportedCameraIds.h"
#include "capture/VideoMediaTypeAttributes.h"
#include "common/Localization.h"

namespace Quillmark {

namespace {

constexpr UINT kPreviewErrorMessage = WM_APP + 1;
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
constexpr DWORD kCanSeek = 2;
// The device name of a broadcast's interface path, upper-cased up to its first "{".
std::wstring InterfaceName(const wchar_t* path)
{
    std::wstring name = UpperCaseAscii(path != nullptr ? path : L"");
    return name.substr(0, name.find(L'{'));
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
    // Asked once here: Wine's reader answers it under a lock its busy threads hold, and a seek's
    // call on the window's thread does not wait for them.
    PROPVARIANT value;
    PropVariantInit(&value);
    m_canSeek = SUCCEEDED(m_pReader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                              MF_SOURCE_READER_MEDIASOURCE_CHARACTERISTICS, &value)) &&
                (value.ulVal & kCanSeek) != 0;
    PropVariantClear(&value);
    m_readerReads.Begin(m_pReader.Get());
    m_movesSeen = m_readerReads.LastMoves().made;
    m_moved = false;
    m_seekTarget = 0;
    m_frameShown = false;
    m_shownBeforeMove.reset();
    m_placeShownPaused = false;
    m_soundEnded = false;
    m_pictureEndedUnder.reset();
    m_endMovesAgain = 0;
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
            m_readerFramePeriod =
                rateNumerator > 0 ? static_cast<LONGLONG>(rateDenominator) * 10000000 / rateNumerator : 0;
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
    return m_pReader && m_canSeek;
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
    // The move is made on the reader's side, once the reads asked before it have settled: on a
    // busy machine the reader's threads wait long for a processor, and this thread does not
    // wait for them. A failure is posted to the owner.
    if (CanSeek()) {
        PutReaderAsk(ReaderAsk{true, position, 0});
    }
    if (m_pClock) {
        m_pClock->Start(position);
    }
    if (phase == 1) {
        // Held back until the move is made, and asked then on the thread that makes it: a read
        // asked on a work queue's thread came after the next seek's flush and was refused.
        if (m_seekPaused != 0) {
            m_seekPaused = 0;
            ResumeReading();
        } else if (m_pReader) {
            PutReaderAsk(ReaderAsk{false, 0, kFirstVideo});
        }
    }
    return S_OK;
}

HRESULT CPreview::PauseReading()
{
    m_readingEnabled = 0;
    return S_OK;
}

HRESULT CPreview::ResumeReading()
{
    m_pacingRestart = true;
    m_placeShownPaused = false;
    m_readingEnabled = 1;
    // After the moves of the seeks before it; a failure is posted to the owner.
    if (m_pReader) {
        PutReaderAsk(ReaderAsk{false, 0, kAnyStream});
    }
    return S_OK;
}

void CPreview::PutReaderAsk(const ReaderAsk& ask)
{
    const unsigned put = m_readerAsksPut.load(std::memory_order_relaxed);
    for (;;) {
        unsigned asked = m_readerAsksAsked.load(std::memory_order_acquire);
        if (put - asked < kReaderAsks) {
            break;
        }
        WaitOnAddress(&m_readerAsksAsked, &asked, sizeof(asked), INFINITE);
    }
    if (ask.move) {
        CriticalSectionLock gate(m_seekGate);
        ++m_seekMovesPut;
    }
    m_readerAsks[put % kReaderAsks] = ask;
    m_readerAsksPut.store(put + 1, std::memory_order_release);
    WakeByAddressSingle(&m_readerAsksPut);
}

void CPreview::WaitForReaderAsks()
{
    const unsigned put = m_readerAsksPut.load(std::memory_order_acquire);
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (;;) {
        unsigned asked = m_readerAsksAsked.load(std::memory_order_acquire);
        const ULONGLONG now = GetTickCount64();
        if (asked == put || now >= deadline) {
            return;
        }
        WaitOnAddress(&m_readerAsksAsked, &asked, sizeof(asked), static_cast<DWORD>(deadline - now));
    }
}

ReaderRequests::Moves CPreview::MovesNow()
{
    // Read before the requests' moves: a seek asked in between is waiting there.
    const bool seekPut = m_seekMovesPut != m_seekMovesAsked;
    ReaderRequests::Moves moves = m_readerReads.LastMoves();
    moves.waiting = moves.waiting || seekPut;
    return moves;
}

DWORD WINAPI CPreview::ReaderAskThread(void* parameter)
{
    static_cast<CPreview*>(parameter)->AskReaderAsks();
    return 0;
}

void CPreview::AskReaderAsks()
{
    for (;;) {
        unsigned put = m_readerAsksPut.load(std::memory_order_acquire);
        const unsigned asked = m_readerAsksAsked.load(std::memory_order_relaxed);
        if (asked == put) {
            if (m_readerAsksEnd) {
                return;
            }
            WaitOnAddress(&m_readerAsksPut, &put, sizeof(put), INFINITE);
            continue;
        }
        const ReaderAsk ask = m_readerAsks[asked % kReaderAsks];
        if (!ask.move) {
            ReadStream(ask.stream);
        } else {
            if (m_readerReads.AskMove(ask.position) == S_OK) {
                // A sound end from before the move is not set after this (EndFileSound).
                m_soundEnded = false;
            }
            ++m_seekMovesAsked;
        }
        m_readerAsksAsked.store(asked + 1, std::memory_order_release);
        WakeByAddressAll(&m_readerAsksAsked);
    }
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

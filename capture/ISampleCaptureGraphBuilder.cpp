/*
 * Wraps the system's capture graph builder and adds its own path for MPEG-2 streams. Calls are
 * forwarded to m_builder unless RenderStream is asked for MEDIATYPE_Stream or SetOutputFileName
 * for kDumpOutputType. For a stream, BuildMpeg2Path joins the source to the filter in
 * m_demultiplexer, directly or through an encoder and perhaps a multiplexer;
 * ConfigureDemultiplexer then gives it a video and an audio output, which go back through
 * RenderStream. The filters in use are kept in members between calls, and filters tried without
 * success are taken out of the graph again.
 */
#include "capture/ISampleCaptureGraphBuilder.h"

#include <array>
#include <cstring>

#include <dvdmedia.h>
#include <ks.h>
#include <mmreg.h>

#include "capture/DirectShowDefinitions.h"
#include "capture/MediaTypes.h"

namespace Quillmark {

namespace {

constexpr GUID kMpeg2VideoSubtype = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2ProgramSubtype = {0xE06D8022, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2AudioSubtype = {0xE06D802B, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2VideoFormat = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2Demultiplexer = {0xAFB6C280, 0x2C41, 0x11D3, {0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A}};
constexpr GUID kEncoderCategory = {0x19689BF6, 0xC384, 0x48FD, {0xAD, 0x51, 0x90, 0xE5, 0x8C, 0x79, 0xF7, 0x0B}};
constexpr GUID kMultiplexerCategory = {0x236C9559, 0xADCE, 0x4736, {0xBF, 0x72, 0xBA, 0xB3, 0x4E, 0x39, 0x21, 0x96}};
// PinMedium passes over mediums of this set, as they do not tie a pin to one bus or device.
constexpr GUID kStandardMediumSet = {0x4747B320, 0x62CE, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
// The type a caller passes to SetOutputFileName to have the stream written by the dump filter
// instead of by the builder's own file output.
constexpr GUID kDumpOutputType = {0x7DC2C665, 0x4033, 0x4CAF, {0x92, 0x73, 0xF7, 0xD7, 0x97, 0xFB, 0x24, 0x5C}};
constexpr GUID kDumpFilter = {0x36A5F770, 0xFE4C, 0x11CE, {0xA8, 0xED, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};

// The content argument of MapStreamId for both outputs: the pin delivers the payload of an
// elementary stream.
constexpr DWORD kElementaryStreamContent = 1;

// Mpeg2VideoFormat copies these bytes behind the fixed part of the format block. The sizes are
// taken from the array, so only the assertion on 218 needs a change when its length changes.
constexpr std::array<BYTE, 86> kSequenceHeader = {
    0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x09, 0xC4, 0x23, 0x81, 0x10, 0x11, 0x11, 0x12, 0x12, 0x12,
    0x13, 0x13, 0x13, 0x13, 0x14, 0x14, 0x14, 0x14, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x16, 0x16, 0x16,
    0x16, 0x16, 0x16, 0x16, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x18, 0x18, 0x18, 0x19, 0x18, 0x18,
    0x18, 0x19, 0x1A, 0x1A, 0x1A, 0x1A, 0x19, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1C, 0x1C, 0x1C, 0x1C, 0x1E, 0x1E,
    0x1E, 0x1F, 0x1F, 0x21, 0x00, 0x00, 0x01, 0xB5, 0x14, 0x82, 0x00, 0x01, 0x00, 0x00};

// The MPEG-2 video format block: the fixed part of MPEG2VIDEOINFO followed by the sequence
// header it announces.
constexpr std::size_t kMpeg2VideoInfoFixedSize = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
constexpr std::size_t kMpeg2VideoFormatSize = kMpeg2VideoInfoFixedSize + kSequenceHeader.size();
// 132 bytes up to dwSequenceHeader plus 86 of sequence header. The build stops if packing or the
// array changes that sum.
static_assert(kMpeg2VideoFormatSize == 218);
// The 18 bytes of WAVEFORMATEX plus the 22 that cbSize announces in Mpeg2AudioFormat.
static_assert(sizeof(MPEG1WAVEFORMAT) == 40);

// Returns the block by value; a media type that points into the caller's copy is valid only as
// long as that copy lives.
std::array<BYTE, kMpeg2VideoFormatSize> Mpeg2VideoFormat()
{
    MPEG2VIDEOINFO info = {};
    info.hdr.rcSource = {0, 0, 720, 480};
    info.hdr.dwBitRate = 4'000'000;
    // In units of 100 ns: 10,000,000 / 333,667 is about 29.97 frames per second.
    info.hdr.AvgTimePerFrame = 333'667;
    info.hdr.dwPictAspectRatioX = 4;
    info.hdr.dwPictAspectRatioY = 3;
    info.hdr.bmiHeader.biSize = 40;
    info.hdr.bmiHeader.biWidth = 720;
    info.hdr.bmiHeader.biHeight = 480;
    info.hdr.bmiHeader.biXPelsPerMeter = 2000;
    info.hdr.bmiHeader.biYPelsPerMeter = 53031;
    info.dwStartTimeCode = 455'832;
    info.cbSequenceHeader = static_cast<DWORD>(kSequenceHeader.size());
    info.dwProfile = 2;
    info.dwLevel = 2;
    std::array<BYTE, kMpeg2VideoFormatSize> block = {};
    // Stops at dwSequenceHeader rather than copying sizeof(info): the struct ends in a one-element
    // array there, and the header's bytes must begin at that very place.
    std::memcpy(block.data(), &info, kMpeg2VideoInfoFixedSize);
    std::memcpy(block.data() + kMpeg2VideoInfoFixedSize, kSequenceHeader.data(), kSequenceHeader.size());
    return block;
}

MPEG1WAVEFORMAT Mpeg2AudioFormat()
{
    MPEG1WAVEFORMAT format = {};
    format.wfx.wFormatTag = 0x50;
    format.wfx.nChannels = 2;
    format.wfx.nSamplesPerSec = 48'000;
    // 256,000 bits per second are 32,000 bytes. A Layer II frame of 1152 samples lasts 24 ms at
    // 48,000 samples per second, which makes the 768 bytes of nBlockAlign.
    format.wfx.nAvgBytesPerSec = 32'000;
    format.wfx.nBlockAlign = 768;
    format.wfx.wBitsPerSample = 0;
    format.wfx.cbSize = 22;
    format.fwHeadLayer = 2;
    format.dwHeadBitrate = 256'000;
    format.fwHeadMode = 1;
    format.fwHeadModeExt = 1;
    format.wHeadEmphasis = 1;
    format.fwHeadFlags = 0x1C;
    return format;
}

// Calls visit with each pin of the filter in enumeration order until it answers true.
template <class Visit>
void ForEachPin(IBaseFilter* filter, Visit visit)
{
    // A null filter or a failed enumeration looks to the caller like a filter without pins: visit
    // is not called.
    ComPtr<IEnumPins> pins;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins))) {
        return;
    }
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        if (visit(pin.Get())) {
            return;
        }
    }
}

bool PinDirectionIs(IPin* pin, PIN_DIRECTION wanted)
{
    // Starts out as PINDIR_INPUT, so without the success check a failed query would pass for an
    // input pin.
    PIN_DIRECTION direction = PINDIR_INPUT;
    return SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted;
}

// True when one of the pin's media types satisfies test.
template <class Test>
bool PinOffers(IPin* pin, Test test)
{
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(&types))) {
        return false;
    }
    AM_MEDIA_TYPE* received = nullptr;
    while (types->Next(1, &received, nullptr) == S_OK) {
        // Takes over the enumerated type, so it is freed on each turn and on the early return too;
        // test must not keep the reference it gets.
        UniqueMediaType type(received);
        if (type && test(*type)) {
            return true;
        }
    }
    return false;
}

// Answers the first match in enumeration order, whether or not that pin is already connected; null
// when no output offers a fitting type.
template <class Test>
ComPtr<IPin> FindOutputPin(IBaseFilter* filter, Test test)
{
    ComPtr<IPin> found;
    ForEachPin(filter, [&](IPin* pin) {
        if (PinDirectionIs(pin, PINDIR_OUTPUT) && PinOffers(pin, test)) {
            found = pin;
            return true;
        }
        return false;
    });
    return found;
}

bool OffersVideo(const AM_MEDIA_TYPE& type)
{
    return type.majortype == MEDIATYPE_Video;
}

bool OffersAudio(const AM_MEDIA_TYPE& type)
{
    return type.majortype == MEDIATYPE_Audio;
}

// The pin's first medium that names a particular bus or device; GUID_NULL in Set when it has
// none.
KSPIN_MEDIUM PinMedium(IPin* pin)
{
    // Zeroed, so each early return below hands back a Set equal to GUID_NULL, which callers read
    // as no medium.
    KSPIN_MEDIUM medium = {};
    ComPtr<IKsPin> ksPin;
    if (FAILED(pin->QueryInterface(__uuidof(IKsPin), reinterpret_cast<void**>(&ksPin)))) {
        return medium;
    }
    KSMULTIPLE_ITEM* items = nullptr;
    if (FAILED(ksPin->KsQueryMediums(&items)) || items == nullptr) {
        return medium;
    }
    // The mediums follow directly behind the KSMULTIPLE_ITEM header.
    const auto* mediums = reinterpret_cast<const KSPIN_MEDIUM*>(items + 1);
    // How many mediums fit into the returned block; the loop obeys the smaller of this and Count.
    // A Size of 56 gives (56 - 8) / 24 = 2.
    const ULONG available = (items->Size - sizeof(KSMULTIPLE_ITEM)) / sizeof(KSPIN_MEDIUM);
    for (ULONG i = 0; i < items->Count && i < available; ++i) {
        if (mediums[i].Set != GUID_NULL && mediums[i].Set != kStandardMediumSet) {
            medium = mediums[i];
            break;
        }
    }
    // The chosen medium was copied out by value, so the list can go before the return.
    CoTaskMemFree(items);
    return medium;
}

bool HasInputPinOfMedium(IBaseFilter* filter, const KSPIN_MEDIUM& medium)
{
    bool found = false;
    ForEachPin(filter, [&](IPin* pin) {
        if (!PinDirectionIs(pin, PINDIR_INPUT)) {
            return false;
        }
        const KSPIN_MEDIUM own = PinMedium(pin);
        // Set and Id must both agree, while Flags is not compared; the pin must offer video as
        // well.
        found = own.Set == medium.Set && own.Id == medium.Id && PinOffers(pin, OffersVideo);
        return found;
    });
    return found;
}

// Every filter of a device category, bound from its moniker, until visit answers true.
template <class Visit>
void ForEachCategoryFilter(const GUID& category, Visit visit)
{
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices)))) {
        return;
    }
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE, a success code, and gives no enumerator, so only S_OK may
    // go on.
    if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) {
        return;
    }
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        ComPtr<IBaseFilter> filter;
        // A moniker that does not bind is passed over. The local reference ends with each turn, so
        // a filter lives on only if the graph or visit has taken its own.
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))) &&
            visit(filter.Get())) {
            return;
        }
    }
}

} // namespace

// COM must be initialised on the calling thread. The result is not kept: if creation fails,
// m_builder stays empty and the forwarding methods answer E_FAIL.
ISampleCaptureGraphBuilder::ISampleCaptureGraphBuilder()
{
    CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_SERVER, IID_ICaptureGraphBuilder2,
                     reinterpret_cast<void**>(&m_builder));
}

HRESULT ISampleCaptureGraphBuilder::AllocCapFile(LPCOLESTR file, DWORDLONG size)
{
    return m_builder ? m_builder->AllocCapFile(file, size) : E_FAIL;
}

HRESULT ISampleCaptureGraphBuilder::ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter,
                                                  REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie,
                                                  WORD stopCookie)
{
    return m_builder ? m_builder->ControlStream(category, type, filter, start, stop, startCookie, stopCookie) : E_FAIL;
}

HRESULT ISampleCaptureGraphBuilder::CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                                                    IAMCopyCaptureFileProgress* callback)
{
    return m_builder ? m_builder->CopyCaptureFile(oldFile, newFile, allowEscAbort, callback) : E_FAIL;
}

HRESULT ISampleCaptureGraphBuilder::FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter,
                                                  REFIID iid, void** object)
{
    return m_builder ? m_builder->FindInterface(category, type, filter, iid, object) : E_FAIL;
}

HRESULT ISampleCaptureGraphBuilder::FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category,
                                            const GUID* type, BOOL unconnected, int index, IPin** pin)
{
    return m_builder ? m_builder->FindPin(source, direction, category, type, unconnected, index, pin) : E_FAIL;
}

HRESULT ISampleCaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph)
{
    return m_builder ? m_builder->GetFiltergraph(graph) : E_FAIL;
}

// Give the graph before the first stream render or dump output: those fetch it into m_graph once
// and keep using that one.
HRESULT ISampleCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph)
{
    return m_builder ? m_builder->SetFiltergraph(graph) : E_FAIL;
}

// For a stream type, category and compressor are not used, and source must be a filter. Other
// types, a null type included, go to the system's builder unchanged.
HRESULT ISampleCaptureGraphBuilder::RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                                                 IBaseFilter* compressor, IBaseFilter* renderer)
{
    if (type == nullptr || *type != MEDIATYPE_Stream) {
        return m_builder ? m_builder->RenderStream(category, type, source, compressor, renderer) : E_FAIL;
    }
    if (!m_graph) {
        // A failed fetch leaves m_graph empty, so the next call tries again.
        const HRESULT hr = GetFiltergraph(&m_graph);
        if (FAILED(hr)) {
            return hr;
        }
    }
    ComPtr<IBaseFilter> sourceFilter;
    if (source == nullptr ||
        FAILED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sourceFilter)))) {
        return E_INVALIDARG;
    }
    HRESULT hr = BuildMpeg2Path(sourceFilter.Get());
    // A renderer ends the work once the source feeds m_demultiplexer; the renderer itself is not
    // touched here. This also suits the dump filter that SetOutputFileName puts into
    // m_demultiplexer, which needs no outputs to be configured.
    if (renderer != nullptr || FAILED(hr)) {
        return hr;
    }
    hr = ConfigureDemultiplexer();
    if (FAILED(hr)) {
        return hr;
    }
    // Renders the outputs that ConfigureDemultiplexer has just created, so it must come after that
    // call. The type is no longer MEDIATYPE_Stream, so this inner call goes straight to the
    // system's builder and does not recurse further.
    hr = RenderStream(nullptr, &MEDIATYPE_Video, m_demultiplexer.Get(), nullptr, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    hr = RenderStream(nullptr, &MEDIATYPE_Audio, m_demultiplexer.Get(), nullptr, nullptr);
    // Other success codes of the builder are folded into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ISampleCaptureGraphBuilder::SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                                      IFileSinkFilter** sink)
{
    if (type == nullptr || file == nullptr || multiplexer == nullptr || sink == nullptr) {
        return E_INVALIDARG;
    }
    if (*type != kDumpOutputType) {
        return m_builder ? m_builder->SetOutputFileName(type, file, multiplexer, sink) : E_FAIL;
    }
    HRESULT hr = S_OK;
    if (!m_graph) {
        hr = GetFiltergraph(&m_graph);
        if (FAILED(hr)) {
            return hr;
        }
    }
    ComPtr<IFileSinkFilter> fileSink;
    hr = CoCreateInstance(kDumpFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSinkFilter,
                          reinterpret_cast<void**>(&fileSink));
    if (FAILED(hr)) {
        return hr;
    }
    // The file is named before the filter joins the graph, so a refused name leaves the graph as
    // it was.
    hr = fileSink->SetFileName(file, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    // The dump filter takes the demultiplexer's place: the next BuildMpeg2Path finds the member
    // set and connects the MPEG-2 stream to it instead of creating a demultiplexer.
    hr = fileSink->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_demultiplexer));
    if (FAILED(hr)) {
        return hr;
    }
    hr = m_graph->AddFilter(m_demultiplexer.Get(), L"Dump");
    if (FAILED(hr)) {
        // Cleared so that BuildMpeg2Path does not go on to connect to a filter that is not in the
        // graph.
        m_demultiplexer = nullptr;
        return hr;
    }
    return fileSink.CopyTo(sink);
}

// Does nothing without a graph or a filter, so failure paths can call it without checks of their
// own.
void ISampleCaptureGraphBuilder::RemoveFromGraph(IBaseFilter* filter)
{
    if (m_graph && filter != nullptr) {
        m_graph->RemoveFilter(filter);
    }
}

// Needs m_graph to be set, which RenderStream sees to. A source with an MPEG-2 output is connected
// directly; for others an encoder is put in between. On failure m_demultiplexer is out of the
// graph and empty, so the next call starts afresh.
HRESULT ISampleCaptureGraphBuilder::BuildMpeg2Path(IBaseFilter* source)
{
    if (source == nullptr) {
        return E_FAIL;
    }
    if (!m_demultiplexer) {
        ComPtr<IBaseFilter> demultiplexer;
        HRESULT hr = CoCreateInstance(kMpeg2Demultiplexer, nullptr, CLSCTX_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&demultiplexer));
        if (FAILED(hr)) {
            return hr;
        }
        hr = m_graph->AddFilter(demultiplexer.Get(), L"MPEG2 Demux");
        if (FAILED(hr)) {
            return hr;
        }
        // Kept only after AddFilter has succeeded, so a filter created here is in the graph
        // whenever the member holds it.
        m_demultiplexer = demultiplexer;
    }
    // Cards announce MPEG-2 under either major type, so the subtype decides between elementary
    // video and a program stream.
    const ComPtr<IPin> mpegPin = FindOutputPin(source, [](const AM_MEDIA_TYPE& type) {
        return (type.majortype == MEDIATYPE_Video || type.majortype == MEDIATYPE_Stream) &&
               (type.subtype == kMpeg2VideoSubtype || type.subtype == kMpeg2ProgramSubtype);
    });
    if (mpegPin) {
        // ConnectPinToFilter takes the demultiplexer out of the graph when no pin accepts.
        if (FAILED(ConnectPinToFilter(mpegPin.Get(), m_demultiplexer.Get()))) {
            m_demultiplexer = nullptr;
            return E_FAIL;
        }
        return S_OK;
    }
    // No MPEG-2 output, so the plain video must be encoded first. Without a video pin either, the
    // demultiplexer added above is removed again.
    const ComPtr<IPin> videoPin = FindOutputPin(source, OffersVideo);
    HRESULT hr = videoPin ? FindEncoder(videoPin.Get(), L"Encoder", true) : E_FAIL;
    if (FAILED(hr)) {
        RemoveFromGraph(m_demultiplexer.Get());
        m_demultiplexer = nullptr;
        return hr;
    }
    // Tried first on the encoder that FindEncoder stored for the video, as one encoder may take
    // both streams. A source without an audio pin skips this and the build still succeeds.
    const ComPtr<IPin> audioPin = FindOutputPin(source, OffersAudio);
    if (audioPin && FAILED(ConnectPinToFilter(audioPin.Get(), m_videoEncoder.Get()))) {
        // The failed connection took the video encoder out of the graph; it is found again
        // for the next build.
        m_videoEncoder = nullptr;
        FindEncoder(audioPin.Get(), L"Audio Encoder", false);
    }
    return S_OK;
}

// Tries candidates until one is fully connected. A pin with a medium is matched first against the
// encoder category and then against all registered filters; a pin without one tries the whole
// category. On failure the answer is usually that of the last candidate, or E_FAIL when there was
// none.
HRESULT ISampleCaptureGraphBuilder::FindEncoder(IPin* pin, const wchar_t* name, bool video)
{
    const KSPIN_MEDIUM medium = PinMedium(pin);
    const bool emptyMedium = medium.Set == GUID_NULL;
    HRESULT result = E_FAIL;
    if (emptyMedium) {
        ForEachCategoryFilter(kEncoderCategory, [&](IBaseFilter* encoder) {
            result = TryEncoder(encoder, pin, name, video, true);
            return SUCCEEDED(result);
        });
        return result;
    }
    ForEachCategoryFilter(kEncoderCategory, [&](IBaseFilter* encoder) {
        // Binding a filter is enough to read its mediums, so unsuitable encoders are passed over
        // without entering the graph.
        if (!HasInputPinOfMedium(encoder, medium)) {
            return false;
        }
        result = TryEncoder(encoder, pin, name, video, false);
        return SUCCEEDED(result);
    });
    if (SUCCEEDED(result)) {
        return result;
    }
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IEnumMoniker> matching;
    // The mapper knows a medium as a class id and two numbers, which are the Set, Id and Flags of
    // the pin's medium.
    REGPINMEDIUM wanted = {medium.Set, medium.Id, medium.Flags};
    // Asks for filters of whatever merit with an input pin of this medium and at least one output
    // pin; media types and categories are left open.
    hr = mapper->EnumMatchingFilters(&matching, 0, FALSE, 0, TRUE, 0, nullptr, &wanted, nullptr, FALSE, TRUE, 0,
                                     nullptr, nullptr, nullptr);
    // A successful call may still bring no enumerator; the failure from the category search is
    // then returned.
    if (FAILED(hr) || !matching) {
        return FAILED(hr) ? hr : result;
    }
    ComPtr<IMoniker> moniker;
    while (matching->Next(1, &moniker, nullptr) == S_OK) {
        ComPtr<IBaseFilter> encoder;
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&encoder)))) {
            continue;
        }
        result = TryEncoder(encoder.Get(), pin, name, video, false);
        if (SUCCEEDED(result)) {
            break;
        }
    }
    return result;
}

// Leaves the encoder in the graph only when both its sides are connected, so FindEncoder can go on
// to the next candidate after a failure.
HRESULT ISampleCaptureGraphBuilder::TryEncoder(IBaseFilter* encoder, IPin* pin, const wchar_t* name, bool video,
                                               bool emptyMedium)
{
    // ConnectDirect needs both filters in the graph, so the encoder is added before it is known to
    // fit.
    HRESULT hr = m_graph->AddFilter(encoder, name);
    if (FAILED(hr)) {
        return hr;
    }
    hr = ConnectPinToFilter(pin, encoder);
    // No removal here: ConnectPinToFilter has already taken the encoder out.
    if (FAILED(hr)) {
        return hr;
    }
    hr = ConnectOnward(encoder, video, emptyMedium);
    if (FAILED(hr)) {
        RemoveFromGraph(encoder);
        return hr;
    }
    // Only the video encoder is remembered, because BuildMpeg2Path offers it the audio pin next.
    if (video) {
        m_videoEncoder = encoder;
    }
    return S_OK;
}

// Joins the encoder's output to the demultiplexer, directly or through the first multiplexer that
// connects on both sides. Adds and removes multiplexers only; removing the encoder after a failure
// is left to TryEncoder.
HRESULT ISampleCaptureGraphBuilder::ConnectOnward(IBaseFilter* encoder, bool video, bool emptyMedium)
{
    // Video aims at the demultiplexer itself. Audio aims at the multiplexer kept from an earlier
    // call, so that sound and picture meet there; when none is kept, the search below runs at
    // once.
    IBaseFilter* target = video ? m_demultiplexer.Get() : m_multiplexer.Get();
    if (target != nullptr && SUCCEEDED(ConnectFilters(encoder, target))) {
        return S_OK;
    }
    bool connected = false;
    ForEachCategoryFilter(kMultiplexerCategory, [&](IBaseFilter* multiplexer) {
        if (FAILED(m_graph->AddFilter(multiplexer, nullptr))) {
            return false;
        }
        // The encoder may already be connected when the second step fails; removing the
        // multiplexer from the graph breaks that connection too, which frees the encoder's pin for
        // the next one.
        if (FAILED(ConnectFilters(encoder, multiplexer)) || FAILED(ConnectFilters(multiplexer, m_demultiplexer.Get()))) {
            RemoveFromGraph(multiplexer);
            return false;
        }
        m_multiplexer = multiplexer;
        connected = true;
        return true;
    });
    if (connected) {
        return S_OK;
    }
    // Both codes are failures and FindEncoder moves on after either; they differ only in what its
    // caller may finally receive.
    return emptyMedium ? E_FAIL : E_NOTIMPL;
}

// Connects the pin to the first input of the filter that accepts it, with no filters inserted
// between. The filter must already be in the graph.
HRESULT ISampleCaptureGraphBuilder::ConnectPinToFilter(IPin* pin, IBaseFilter* filter)
{
    if (pin == nullptr || filter == nullptr) {
        return E_FAIL;
    }
    bool connected = false;
    ForEachPin(filter, [&](IPin* input) {
        connected = PinDirectionIs(input, PINDIR_INPUT) && SUCCEEDED(m_graph->ConnectDirect(pin, input, nullptr));
        return connected;
    });
    if (!connected) {
        // The failure also costs the filter its place in the graph, so a caller that keeps it in a
        // member must clear that member.
        RemoveFromGraph(filter);
        return E_FAIL;
    }
    return S_OK;
}

// Connects as many outputs of from as find an input, and succeeds with at least one. Unlike
// ConnectPinToFilter it removes nothing on failure.
HRESULT ISampleCaptureGraphBuilder::ConnectFilters(IBaseFilter* from, IBaseFilter* to)
{
    if (from == nullptr || to == nullptr) {
        return E_FAIL;
    }
    bool anyConnected = false;
    ForEachPin(from, [&](IPin* output) {
        if (!PinDirectionIs(output, PINDIR_OUTPUT)) {
            return false;
        }
        // Stops at the first input that accepts. With two outputs and two inputs, the second
        // output is refused by the input already taken and goes on to the other.
        ForEachPin(to, [&](IPin* input) {
            const bool connected =
                PinDirectionIs(input, PINDIR_INPUT) && SUCCEEDED(m_graph->ConnectDirect(output, input, nullptr));
            anyConnected = anyConnected || connected;
            return connected;
        });
        // Answers false even after a connection, so that the remaining outputs get their turn.
        return false;
    });
    return anyConnected ? S_OK : E_FAIL;
}

// Creates one video and one audio output pin and maps a stream id to each. Must run after
// BuildMpeg2Path has set m_demultiplexer and before the two outputs are rendered.
HRESULT ISampleCaptureGraphBuilder::ConfigureDemultiplexer()
{
    ComPtr<IMpeg2Demultiplexer> demultiplexer;
    // Fails for a filter that is no MPEG-2 demultiplexer, such as the dump filter kept in the same
    // member.
    HRESULT hr = m_demultiplexer->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demultiplexer));
    if (FAILED(hr)) {
        return hr;
    }
    // The media types below only borrow this block and the audio format: both are locals that
    // outlive the loop, and the types must not be passed to DeleteMediaType.
    auto videoFormat = Mpeg2VideoFormat();
    AM_MEDIA_TYPE video = {};
    video.majortype = MEDIATYPE_Video;
    video.subtype = kMpeg2VideoSubtype;
    video.bFixedSizeSamples = TRUE;
    video.bTemporalCompression = FALSE;
    video.formattype = kMpeg2VideoFormat;
    video.cbFormat = static_cast<ULONG>(videoFormat.size());
    video.pbFormat = videoFormat.data();

    MPEG1WAVEFORMAT audioFormat = Mpeg2AudioFormat();
    AM_MEDIA_TYPE audio = {};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = kMpeg2AudioSubtype;
    audio.bFixedSizeSamples = TRUE;
    audio.bTemporalCompression = FALSE;
    audio.formattype = FORMAT_WaveFormatEx;
    audio.cbFormat = sizeof(audioFormat);
    audio.pbFormat = reinterpret_cast<BYTE*>(&audioFormat);

    struct Output {
        AM_MEDIA_TYPE* type;
        const wchar_t* name;
        ULONG streamId;
    };
    Output outputs[] = {{&video, L"MpegVideo", m_videoStreamId}, {&audio, L"MpegAudio", m_audioStreamId}};
    for (Output& output : outputs) {
        ComPtr<IPin> pin;
        // The parameter is declared as a writable string, hence the cast; the names are literals
        // and must not be written to.
        hr = demultiplexer->CreateOutputPin(output.type, const_cast<LPWSTR>(output.name), &pin);
        if (FAILED(hr)) {
            return hr;
        }
        ComPtr<IMPEG2StreamIdMap> map;
        hr = pin->QueryInterface(IID_IMPEG2StreamIdMap, reinterpret_cast<void**>(&map));
        if (FAILED(hr)) {
            return hr;
        }
        // Without a mapping the new pin would deliver nothing. The two zeros mean no substream
        // filter and no bytes skipped at the start of the data.
        hr = map->MapStreamId(output.streamId, kElementaryStreamContent, 0, 0);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

} // namespace Quillmark

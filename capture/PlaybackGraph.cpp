#include "capture/PlaybackGraph.h"

#include <algorithm>
#include <cwctype>
#include <cwchar>
#include <iterator>

#include <amvideo.h>
#include <uuids.h>

#include "capture/FilterGraphEdits.h"
#include "capture/MediaTypes.h"
#include "capture/PlaybackFunctions.h"
#include "capture/PlaybackTiming.h"
#include "capture/PlaybackVolumeTable.h"

namespace Quillmark {

namespace {

// A source filter outside the system, tried first for files other than ".avi"; the graph's own
// source for the file takes over when it is not installed or cannot read the file.
constexpr CLSID kOutsideSourceFilter = {0xB98D13E7, 0x55DB, 0x4385, {0xA3, 0x3D, 0x09, 0xFD, 0x1B, 0xA2, 0x63, 0x38}};

// How long one wait of the event thread lasts: a pause or a teardown ends it within one.
constexpr long kEventWaitMilliseconds = 1000;

// A frame's time where the video's type tells none: 25 frames a second.
constexpr LONGLONG kFallbackFrameTime = 400'000;

// How long a run waits for the place's first frame: a busy machine's decoders take seconds to
// start, a clip that brings none in this time is told as one that cannot play.
constexpr DWORD kFirstFrameWaitMilliseconds = 10000;
// How often that wait asks whether the pause completed without a frame.
constexpr DWORD kFrameWaitSliceMilliseconds = 50;
// How long a run after an open waits for the paused graph's first frame before it runs the
// graph without it, and waits on: at a start of the program while Wine's server of an earlier
// start still ran, Wine's paused graph was seen to bring neither its first frame nor the pause's
// completion for about ten seconds. A clip's first frame normally comes well within it.
constexpr DWORD kOpenedPauseMilliseconds = 500;

template <class Interface>
HRESULT CreateFilterObject(const CLSID& classId, DWORD context, Interface** object)
{
    return CoCreateInstance(classId, nullptr, context, __uuidof(Interface), reinterpret_cast<void**>(object));
}

// Makes the graph findable by graph-inspection tools while it plays; the entry keeps the graph
// manager alive until it is revoked with the cookie.
HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie)
{
    if (graph == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    ComPtr<IRunningObjectTable> table;
    HRESULT hr = GetRunningObjectTable(0, &table);
    if (FAILED(hr)) {
        return hr;
    }
    wchar_t name[128];
    std::swprintf(name, 128, L"FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(graph)),
                  static_cast<unsigned>(GetCurrentProcessId()));
    ComPtr<IMoniker> moniker;
    hr = CreateItemMoniker(L"!", name, &moniker);
    if (SUCCEEDED(hr)) {
        hr = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker.Get(), cookie);
    }
    return hr;
}

// Whether the pin offers sound first.
bool OffersSound(IPin* pin)
{
    ComPtr<IEnumMediaTypes> types;
    AM_MEDIA_TYPE* type = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)) || types->Next(1, &type, nullptr) != S_OK) {
        return false;
    }
    const UniqueMediaType held(type);
    return held->majortype == MEDIATYPE_Audio;
}

// The path's extension in lower case, with its dot; empty when it has none.
std::wstring Extension(const wchar_t* path)
{
    const wchar_t* dot = std::wcsrchr(path, L'.');
    if (dot == nullptr || std::wcspbrk(dot, L"\\/") != nullptr) {
        return {};
    }
    std::wstring extension(dot);
    for (wchar_t& character : extension) {
        character = static_cast<wchar_t>(std::towlower(character));
    }
    return extension;
}

// Whether the filter belongs to a graph.
bool InGraph(IBaseFilter* filter)
{
    FILTER_INFO info = {};
    if (filter == nullptr || FAILED(filter->QueryFilterInfo(&info))) {
        return false;
    }
    const bool joined = info.pGraph != nullptr;
    if (joined) {
        info.pGraph->Release();
    }
    return joined;
}

} // namespace

PlaybackGraph::~PlaybackGraph()
{
    Teardown();
}

int PlaybackGraph::Prepare()
{
    CriticalSectionLock hold(m_graphLock);
    if (m_graph) {
        return 1;
    }
    const HRESULT hr = CreateFilters();
    Empty();
    return SUCCEEDED(hr) ? 1 : 0;
}

HRESULT PlaybackGraph::Open(const wchar_t* path)
{
    CriticalSectionLock hold(m_graphLock);
    m_justOpened = false;
    const bool avi = PlaybackPathIsAvi(path);
    const std::wstring extension = Extension(path);
    HRESULT hr = Empty();
    m_segmentStart = 0;
    ResetEvent(m_frameShown.Get());
    std::vector<ComPtr<IBaseFilter>> added;
    if (SUCCEEDED(hr)) {
        hr = CreateFilters();
        if (SUCCEEDED(hr)) {
            AddFilters(avi);
            added = AddRememberedFilters(extension);
        }
    }
    if (SUCCEEDED(hr)) {
        hr = AddSource(path, avi);
    }
    // The video chain decides whether the file plays; the sound is connected when it can be.
    if (SUCCEEDED(hr)) {
        hr = avi && m_aviSplitter ? ConnectAviVideo() : ConnectFilters(m_source.Get(), m_grabberFilter.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = ConnectFilters(m_grabberFilter.Get(), m_nullRenderer.Get());
    }
    if (SUCCEEDED(hr) && FAILED(ConnectFilters(avi ? m_aviSplitter.Get() : m_source.Get(), m_audioRenderer.Get()))) {
        ConnectFreeSoundPin();
    }
    // A file without sound plays without the audio renderer, which would be the graph's clock.
    if (m_audioRenderer && InGraph(m_audioRenderer.Get()) && FirstFreePin(m_audioRenderer.Get(), PINDIR_INPUT)) {
        m_graph->RemoveFilter(m_audioRenderer.Get());
    }
    if (SUCCEEDED(hr)) {
        RememberFilters(extension, added);
    } else {
        // The next open of such a file lets the connections search afresh.
        m_rememberedFilters.erase(std::remove_if(m_rememberedFilters.begin(), m_rememberedFilters.end(),
                                                 [&](const auto& entry) { return entry.first == extension; }),
                                  m_rememberedFilters.end());
    }
    ReportMediaType();
    if (SUCCEEDED(hr)) {
        m_graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_basicAudio));
        // The clock of this file's filters: the kept graph would otherwise keep the last file's.
        m_graph->SetDefaultSyncSource();
        hr = m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking));
    }
    // Paused: the player runs the graph once the first frame has come through, so that the
    // clock starts with it.
    if (SUCCEEDED(hr) && m_control) {
        hr = m_control->Pause();
        m_stop = 0;
    }
    if (SUCCEEDED(hr)) {
        m_justOpened = true;
        StartEventThreadIfNone();
    } else {
        // A graph that cannot play must not be run later by Play either.
        m_control = nullptr;
    }
    return hr;
}

std::vector<ComPtr<IBaseFilter>> PlaybackGraph::AddRememberedFilters(const std::wstring& extension)
{
    std::vector<ComPtr<IBaseFilter>> added;
    const auto remembered = std::find_if(m_rememberedFilters.begin(), m_rememberedFilters.end(),
                                         [&](const auto& entry) { return entry.first == extension; });
    if (remembered == m_rememberedFilters.end()) {
        return added;
    }
    for (const CLSID& id : remembered->second) {
        ComPtr<IBaseFilter> filter;
        if (SUCCEEDED(CreateFilterObject(id, CLSCTX_INPROC_SERVER, &filter)) &&
            SUCCEEDED(m_graph->AddFilter(filter.Get(), L"Remembered"))) {
            added.push_back(filter);
        }
    }
    return added;
}

void PlaybackGraph::RememberFilters(const std::wstring& extension, const std::vector<ComPtr<IBaseFilter>>& added)
{
    // An added filter no connection took would stand in the running graph.
    for (const ComPtr<IBaseFilter>& filter : added) {
        if (!HasConnectedPin(filter.Get())) {
            m_graph->RemoveFilter(filter.Get());
        }
    }
    auto remembered = std::find_if(m_rememberedFilters.begin(), m_rememberedFilters.end(),
                                   [&](const auto& entry) { return entry.first == extension; });
    if (remembered == m_rememberedFilters.end()) {
        m_rememberedFilters.emplace_back(extension, std::vector<CLSID>());
        remembered = std::prev(m_rememberedFilters.end());
    }
    // Kept besides those remembered before: a file of the extension with sound and one without
    // need different filters, and each open of the other would search again.
    std::vector<CLSID>& ids = remembered->second;
    // An ".avi"'s splitter is the graph's own, not the connections'.
    for (const std::vector<CLSID>& way :
         {FiltersOnTheWay(m_source.Get(), m_grabberFilter.Get(), CLSID_AviSplitter),
          InGraph(m_audioRenderer.Get()) ? FiltersOnTheWay(m_source.Get(), m_audioRenderer.Get(), CLSID_AviSplitter)
                                         : std::vector<CLSID>()}) {
        for (const CLSID& id : way) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    }
}

HRESULT PlaybackGraph::CreateFilters()
{
    HRESULT hr = S_OK;
    if (!m_graph) {
        hr = CreateFilterObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, &m_graph);
        if (SUCCEEDED(hr)) {
            m_inRot = SUCCEEDED(RegisterGraphInRot(m_graph.Get(), &m_rotCookie));
        }
    }
    if (SUCCEEDED(hr)) {
        hr = CreateFilterObject(CLSID_NullRenderer, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &m_nullRenderer);
    }
    if (SUCCEEDED(hr)) {
        // Neither is part of the video chain: without an audio renderer the file plays silent,
        // and the graph finds an .avi's splitter of its own.
        if (!m_audioRenderer) {
            CreateFilterObject(CLSID_AudioRender, CLSCTX_INPROC_SERVER, &m_audioRenderer);
        }
        CreateFilterObject(CLSID_AviSplitter, CLSCTX_INPROC_SERVER, &m_aviSplitter);
        hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
    }
    if (SUCCEEDED(hr)) {
        hr = m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking));
    }
    if (SUCCEEDED(hr)) {
        hr = m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_events));
    }
    return hr;
}

void PlaybackGraph::AddFilters(bool avi)
{
    if (FAILED(CreateFilterObject(CLSID_SampleGrabber, CLSCTX_INPROC_SERVER, &m_grabberFilter)) ||
        FAILED(m_graph->AddFilter(m_grabberFilter.Get(), L"Sample Grabber"))) {
        return;
    }
    if (m_audioRenderer) {
        m_graph->AddFilter(m_audioRenderer.Get(), L"Sound Render");
    }
    m_graph->AddFilter(m_nullRenderer.Get(), L"Null Render Filter");
    if (FAILED(m_grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&m_grabber)))) {
        return;
    }
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.formattype = FORMAT_VideoInfo;
    type.subtype = MEDIASUBTYPE_RGB32;
    if (avi) {
        type.subtype = MEDIASUBTYPE_MJPG;
        if (m_aviSplitter) {
            m_graph->AddFilter(m_aviSplitter.Get(), L"AVI Splitter");
        }
    }
    m_grabber->SetMediaType(&type);
    m_grabber->SetCallback(&m_grabberCallback, 1);
}

HRESULT PlaybackGraph::AddSource(const wchar_t* path, bool avi)
{
    if (!avi) {
        ComPtr<IBaseFilter> outside;
        ComPtr<IFileSourceFilter> file;
        HRESULT hr = CreateFilterObject(kOutsideSourceFilter, CLSCTX_INPROC_SERVER, &outside);
        if (SUCCEEDED(hr)) {
            hr = outside->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
        }
        if (SUCCEEDED(hr)) {
            hr = file->Load(path, nullptr);
        }
        if (SUCCEEDED(hr)) {
            hr = m_graph->AddFilter(outside.Get(), L"SOURCE");
        }
        if (SUCCEEDED(hr)) {
            m_source = outside;
            return hr;
        }
    }
    return m_graph->AddSourceFilter(path, L"SOURCE", &m_source);
}

HRESULT PlaybackGraph::ConnectFilters(IBaseFilter* from, IBaseFilter* to)
{
    if (from == nullptr || to == nullptr || !m_graph) {
        return E_POINTER;
    }
    const ComPtr<IPin> output = FirstFreePin(from, PINDIR_OUTPUT);
    const ComPtr<IPin> input = FirstFreePin(to, PINDIR_INPUT);
    if (!output || !input) {
        return E_FAIL;
    }
    return m_graph->Connect(output.Get(), input.Get());
}

HRESULT PlaybackGraph::ConnectAviVideo()
{
    // The grabber takes the splitter's motion-JPEG frames as they are: no filter can stand
    // between them, so the graph is not left to search for one. Its search tries every decoder
    // of the system first, which takes Wine (whose splitter offers no motion-JPEG type) tens of
    // seconds on a busy machine before the open fails.
    HRESULT hr = ConnectFilters(m_source.Get(), m_aviSplitter.Get());
    const ComPtr<IPin> input = FirstFreePin(m_grabberFilter.Get(), PINDIR_INPUT);
    ComPtr<IEnumPins> pins;
    if (SUCCEEDED(hr) && (!input || FAILED(m_aviSplitter->EnumPins(&pins)))) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        return hr;
    }
    hr = VFW_E_CANNOT_CONNECT;
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) {
            hr = m_graph->ConnectDirect(pin.Get(), input.Get(), nullptr);
            if (SUCCEEDED(hr)) {
                break;
            }
        }
    }
    return hr;
}

HRESULT PlaybackGraph::ConnectFreeSoundPin()
{
    const ComPtr<IPin> input = FirstFreePin(m_audioRenderer.Get(), PINDIR_INPUT);
    ComPtr<IEnumFilters> filters;
    if (!input || FAILED(m_graph->EnumFilters(&filters))) {
        return E_FAIL;
    }
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(&pins))) {
            continue;
        }
        ComPtr<IPin> pin;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION direction = PINDIR_INPUT;
            ComPtr<IPin> peer;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                FAILED(pin->ConnectedTo(&peer)) && OffersSound(pin.Get())) {
                return m_graph->Connect(pin.Get(), input.Get());
            }
        }
    }
    return E_FAIL;
}

int PlaybackGraph::Run()
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_control) {
        return 0;
    }
    const bool opened = m_justOpened;
    m_justOpened = false;
    if (!WaitForFirstFrame(opened)) {
        return -1;
    }
    if (SUCCEEDED(m_control->Run())) {
        m_stop = 0;
        StartEventThreadIfNone();
    }
    return 1;
}

int PlaybackGraph::Pause()
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_control) {
        return 0;
    }
    m_control->Pause();
    m_stop = 1;
    return 1;
}

int PlaybackGraph::Stop()
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_control) {
        return 0;
    }
    m_control->Stop();
    if (m_seeking) {
        LONGLONG start = 0;
        m_seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    m_segmentStart = 0;
    m_justOpened = false;
    m_control = nullptr;
    return 1;
}

int PlaybackGraph::SetVolume(int level)
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_basicAudio) {
        return 0;
    }
    m_basicAudio->put_Volume(PlaybackVolume(level));
    return 1;
}

int PlaybackGraph::GetDuration(LONGLONG* duration)
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_seeking) {
        return 0;
    }
    m_seeking->GetDuration(duration);
    return 1;
}

int PlaybackGraph::Seek(LONGLONG position)
{
    CriticalSectionLock hold(m_graphLock);
    if (position == 0) {
        StartEventThreadIfNone();
    }
    if (!m_seeking) {
        return 0;
    }
    m_justOpened = false;
    LONGLONG current = 0;
    LONGLONG stop = 0;
    m_seeking->GetPositions(&current, &stop);
    // A place at or past the end goes to the last frame: Wine's demultiplexers bring no frame of
    // the length itself, and the picture would stay where it was.
    LONGLONG duration = 0;
    if (SUCCEEDED(m_seeking->GetDuration(&duration)) && duration > 0 && position >= duration) {
        position = std::max<LONGLONG>(0, duration - FrameTime());
    }
    // The graph moves while stopped and goes back to its state after: Wine's demultiplexers
    // hang at the next stop once a playing or paused graph with sound has been moved.
    OAFilterState state = State_Stopped;
    if (m_control) {
        m_control->GetState(0, &state);
        if (state != State_Stopped) {
            m_control->Stop();
        }
    }
    if (SUCCEEDED(m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop,
                                          AM_SEEKING_AbsolutePositioning))) {
        m_segmentStart = position;
    }
    if (state != State_Stopped) {
        ResetEvent(m_frameShown.Get());
        m_control->Pause();
    }
    if (state == State_Running) {
        if (!WaitForFirstFrame(false)) {
            return -1;
        }
        m_control->Run();
    }
    return 1;
}

bool PlaybackGraph::WaitForFirstFrame(bool runWhenLate)
{
    // A graph run before its first frame has come starts its clock without it: on a busy machine
    // Wine's decoders take seconds to start, and the frames of those seconds come late and are
    // passed over. Nor is the graph's own word that its pause is complete waited for: Wine's
    // graph often keeps it from completing for its whole bound (10 s) although the first frame
    // came through the grabber at once, as in a prefix just made. Its word is taken only where
    // no frame can come: a place at the very end completes the pause with the end of the stream.
    bool running = false;
    for (DWORD waited = 0; waited < kFirstFrameWaitMilliseconds; waited += kFrameWaitSliceMilliseconds) {
        if (WaitForSingleObject(m_frameShown.Get(), kFrameWaitSliceMilliseconds) == WAIT_OBJECT_0) {
            return true;
        }
        OAFilterState state = State_Stopped;
        if (!running && m_control->GetState(0, &state) == S_OK && state == State_Paused) {
            return true;
        }
        // The player paces the frames from the first it shows, however late the graph's clock
        // started.
        if (runWhenLate && !running && waited + kFrameWaitSliceMilliseconds >= kOpenedPauseMilliseconds &&
            SUCCEEDED(m_control->Run())) {
            running = true;
            m_stop = 0;
            StartEventThreadIfNone();
        }
    }
    if (running) {
        m_control->Pause();
        m_stop = 1;
    }
    return false;
}

void PlaybackGraph::NoteFrameShown()
{
    SetEvent(m_frameShown.Get());
}

LONGLONG PlaybackGraph::FrameTime()
{
    AM_MEDIA_TYPE type = {};
    if (!m_grabber || FAILED(m_grabber->GetConnectedMediaType(&type))) {
        return kFallbackFrameTime;
    }
    LONGLONG frameTime = kFallbackFrameTime;
    if (type.pbFormat != nullptr && type.cbFormat >= sizeof(VIDEOINFOHEADER) &&
        reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame > 0) {
        frameTime = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    FreeMediaType(type);
    return frameTime;
}

LONGLONG PlaybackGraph::GetPosition()
{
    CriticalSectionLock hold(m_graphLock);
    LONGLONG current = 0;
    LONGLONG stop = 0;
    if (m_seeking) {
        m_seeking->GetPositions(&current, &stop);
    }
    return current;
}

int PlaybackGraph::SetRate(double rate)
{
    CriticalSectionLock hold(m_graphLock);
    if (!m_seeking) {
        return 0;
    }
    m_seeking->SetRate(rate);
    return 1;
}

double PlaybackGraph::MediaTime(double sampleTime) const
{
    return sampleTime + static_cast<double>(m_segmentStart) / kPlaybackUnitsPerSecond;
}

HRESULT PlaybackGraph::GetConnectedVideoInfo(GUID* subtype, int* width, int* height)
{
    if (!m_grabber) {
        return S_OK;
    }
    AM_MEDIA_TYPE type = {};
    const HRESULT hr = m_grabber->GetConnectedMediaType(&type);
    if (FAILED(hr)) {
        return hr;
    }
    *subtype = type.subtype;
    if (type.pbFormat != nullptr && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        *width = info->bmiHeader.biWidth;
        *height = info->bmiHeader.biHeight;
    }
    FreeMediaType(type);
    return hr;
}

HRESULT PlaybackGraph::Teardown()
{
    CriticalSectionLock hold(m_graphLock);
    const HRESULT hr = Empty();
    // The entry kept the graph manager alive: taken out before the graph goes.
    if (m_inRot) {
        ComPtr<IRunningObjectTable> table;
        if (SUCCEEDED(GetRunningObjectTable(0, &table))) {
            table->Revoke(m_rotCookie);
        }
        m_inRot = false;
    }
    m_audioRenderer = nullptr;
    m_graph = nullptr;
    return hr;
}

HRESULT PlaybackGraph::Empty()
{
    CriticalSectionLock hold(m_graphLock);
    Stop();
    // The event thread may be inside a wait on the graph's events: it ends before they go.
    EndEventThread();
    HRESULT hr = S_OK;
    if (m_graph) {
        // The last file's end must not be heard as the next one's.
        if (m_events) {
            LONG code = 0;
            LONG_PTR first = 0;
            LONG_PTR second = 0;
            while (SUCCEEDED(m_events->GetEvent(&code, &first, &second, 0))) {
                m_events->FreeEventParams(code, first, second);
            }
        }
        RemoveFiltersDownstream(m_graph.Get(), m_source.Get());
        for (IBaseFilter* filter : {m_audioRenderer.Get(), m_grabberFilter.Get(), m_source.Get(), m_aviSplitter.Get(),
                                    m_nullRenderer.Get()}) {
            // The AVI splitter is made for every file but joins only an ".avi" graph: removing a
            // filter the graph never held would fail the next open.
            if (InGraph(filter)) {
                hr = m_graph->RemoveFilter(filter);
            }
        }
        // What the connections put in and no downstream removal reached (a sound chain's own).
        RemoveAllFilters(m_graph.Get());
    }
    if (m_grabber) {
        m_grabber->SetCallback(nullptr, 1);
    }
    m_nullRenderer = nullptr;
    m_control = nullptr;
    m_seeking = nullptr;
    m_events = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;
    m_basicAudio = nullptr;
    m_source = nullptr;
    m_aviSplitter = nullptr;
    return hr;
}

void PlaybackGraph::StartEventThreadIfNone()
{
    CriticalSectionLock hold(m_threadLock);
    if (m_eventThreadRunning) {
        return;
    }
    // A thread that decided to end may still be reporting: it is waited for before the next.
    if (m_eventThread) {
        WaitForSingleObject(m_eventThread.Get(), INFINITE);
        m_eventThread.Reset();
    }
    m_eventThreadRunning = true;
    ++m_eventThreadsStarted;
    m_eventThread.Reset(CreateThread(nullptr, 0, &PlaybackGraph::EventThread, this, 0, nullptr));
    if (!m_eventThread) {
        m_eventThreadRunning = false;
        ++m_eventThreadsEnded;
    }
}

void PlaybackGraph::EndEventThread()
{
    m_stop = 1;
    KernelHandle thread;
    {
        CriticalSectionLock hold(m_threadLock);
        thread = std::move(m_eventThread);
    }
    if (thread) {
        WaitForSingleObject(thread.Get(), INFINITE);
    }
}

DWORD WINAPI PlaybackGraph::EventThread(void* self)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<PlaybackGraph*>(self)->RunEventLoop();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}

void PlaybackGraph::RunEventLoop()
{
    LONG code = 0;
    for (;;) {
        ComPtr<IMediaEvent> events;
        {
            // Ending is decided under the thread lock, so Run either sees this thread still
            // running (and the cleared stop flag keeps it waiting) or starts another.
            CriticalSectionLock hold(m_threadLock);
            if (code == EC_COMPLETE || !m_events || m_stop != 0) {
                m_eventThreadRunning = false;
                break;
            }
            events = m_events;
        }
        // The queue's notice, not the completion state: once a graph ended, Wine's completion
        // stays signalled through a seek and a new run, while the queue gets one notice per end.
        LONG_PTR first = 0;
        LONG_PTR second = 0;
        if (FAILED(events->GetEvent(&code, &first, &second, kEventWaitMilliseconds))) {
            code = 0;
            continue;
        }
        events->FreeEventParams(code, first, second);
    }
    if (code == EC_COMPLETE) {
        ReportEndOfStream();
    }
    ++m_eventThreadsEnded;
}

} // namespace Quillmark

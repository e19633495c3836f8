// The one capture device of the process: the camera list's devices, the capture filter and its
// format, the preview and capture graphs built, run, stopped and torn down, and the interface
// queries. Its camera controls are in CCpatureDeviceControls.cpp, the live camera object's flat
// functions in CCpatureDeviceFunctions.cpp.
//
// Threads: as the class says (CCpatureDevice.h): opens on the preview pane's start-up thread or
// the user-interface thread, the rest on the user-interface thread, under the device's lock.
#include "capture/CCpatureDevice.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include <amvideo.h>
#include <uuids.h>

#include "capture/DeviceEnumeratorImpl.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/PropertyBagValues.h"
#include "capture/ExtensionUnit.h"
#include "capture/FilterGraphEdits.h"

namespace Quillmark {

namespace {

constexpr char kInitCapFilters[] = "CCpatureDevice::InitCapFilters";
constexpr char kBuildPreviewGraph[] = "CCpatureDevice::BuildPreviewGraph";
constexpr char kStartPreview[] = "CCpatureDevice::StartPreview";
constexpr char kStopPreview[] = "CCpatureDevice::StopPreview";
constexpr char kStartCapture[] = "CCpatureDevice::StartCapture";
constexpr char kStopCapture[] = "CCpatureDevice::StopCapture";

// One line on the debugger output: every item preceded by one blank - "***", the operation,
// the message, for messages that end in "Error=", "Error:" or "Error = " the HRESULT in signed
// decimal - and a line feed.
void Trace(const char* operation, const char* message)
{
    const std::string line = std::string(" *** ") + operation + " " + message + " \n";
    OutputDebugStringA(line.c_str());
}

void Trace(const char* operation, const char* message, HRESULT hr)
{
    const std::string line =
        std::string(" *** ") + operation + " " + message + " " + std::to_string(static_cast<long>(hr)) + " \n";
    OutputDebugStringA(line.c_str());
}

// How long a start may take to settle before the preview counts as running.
constexpr LONG kRunSettleMilliseconds = 2000;

// The result of a graph's Run or Pause once it has settled: a graph may finish starting its
// filters after the call answers (Wine's always does), and a filter that cannot start shows in
// the state the graph reaches.
HRESULT Settled(IMediaControl* control, HRESULT hr)
{
    if (SUCCEEDED(hr)) {
        OAFilterState state = State_Stopped;
        hr = control->GetState(kRunSettleMilliseconds, &state);
    }
    return hr;
}

} // namespace

CCpatureDevice::CCpatureDevice() = default;

CCpatureDevice::~CCpatureDevice() = default;

HRESULT CCpatureDevice::Open(IVantrixCamCallback* callback, IDeviceInfo* video, IDeviceInfo* audio)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (callback == nullptr) {
        return E_FAIL;
    }
    if (callback != m_callback.Get()) {
        m_callback = callback;
    }
    ComPtr<IMoniker> videoMoniker;
    if (video == nullptr || FAILED(video->GetMoniker(&videoMoniker))) {
        return E_FAIL;
    }
    ComPtr<IMoniker> audioMoniker;
    if (audio != nullptr && FAILED(audio->GetMoniker(&audioMoniker))) {
        m_audioWanted = false;
    }
    m_previewWanted = true;
    m_keptType.reset(video->GetCurrentMediaType());
    return RebuildGraph(videoMoniker.Get(), audioMoniker.Get());
}

void CCpatureDevice::KeepAudioMoniker(IMoniker* audio)
{
    if (audio != nullptr) {
        m_audioMoniker = audio;
        m_audioWanted = true;
    }
}

HRESULT CCpatureDevice::RebuildGraph(IMoniker* video, IMoniker* audio)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_videoMoniker = video;
    KeepAudioMoniker(audio);
    if (m_previewing) {
        StopPreview();
    }
    if (m_previewGraphBuilt || m_captureGraphBuilt) {
        TearDownGraph();
    }
    FreeCapFilters();
    if (!InitCapFilters()) {
        return E_FAIL;
    }
    if (m_previewWanted) {
        // A camera whose preview cannot be built or run shows nothing: the open fails, so the
        // live camera object does not report an open camera (the trace says why).
        const bool built = BuildPreviewGraph();
        if (!built || !StartPreview()) {
            return E_FAIL;
        }
    }
    return S_OK;
}

int CCpatureDevice::Close()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_videoMoniker = nullptr;
    StopPreview();
    if (m_previewGraphBuilt) {
        TearDownGraph();
    }
    FreeCapFilters();
    // The live camera object is let go of with its camera. Kept until the next open, it outlived
    // the program's shut-down and went only with this object, at the process's exit, while the C
    // runtime was torn down: its canvas, with a snapshot still being written, was destroyed there,
    // and a close right after a snapshot crashed the program on its way out.
    m_videoCallback.LetGoOfCallback();
    m_audioCallback.LetGoOfCallback();
    m_callback = nullptr;
    return 0;
}

HRESULT CCpatureDevice::CreateBuilder(std::unique_ptr<ISampleCaptureGraphBuilder>* builder)
{
    builder->reset(new (std::nothrow) ISampleCaptureGraphBuilder());
    return *builder ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCpatureDevice::CreateFilterGraph(IGraphBuilder** graph)
{
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                            reinterpret_cast<void**>(graph));
}

HRESULT CCpatureDevice::AddFilterToGraph(IBaseFilter* filter, const wchar_t* name)
{
    if (!m_graph || filter == nullptr) {
        return E_FAIL;
    }
    const HRESULT hr = m_graph->AddFilter(filter, name);
    return hr == VFW_S_DUPLICATE_NAME ? S_OK : hr;
}

bool CCpatureDevice::InitCapFilters()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_builder && FAILED(CreateBuilder(&m_builder))) {
        Trace(kInitCapFilters, "Cannot instantiate graph builder");
        return false;
    }
    m_captureFilter = nullptr;
    HRESULT hr = S_OK;
    if (m_videoMoniker) {
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(m_videoMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                    reinterpret_cast<void**>(&bag)))) {
            ReadBagString(bag.Get(), L"FriendlyName", m_friendlyName);
        }
        hr = m_videoMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_captureFilter));
    }
    if (!m_captureFilter) {
        Trace(kInitCapFilters, "Cannot create video capture filter.Error = ", hr);
        FreeCapFilters();
        return false;
    }
    if (!m_graph) {
        hr = CreateFilterGraph(&m_graph);
        if (FAILED(hr)) {
            Trace(kInitCapFilters, "Cannot instantiate filtergraph");
            FreeCapFilters();
            return false;
        }
        // Nobody reads the graph's events, and the graph lasts: none are queued.
        ComPtr<IMediaEventEx> events;
        if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)))) {
            events->SetNotifyFlags(AM_MEDIAEVENT_NONOTIFY);
        }
    }
    hr = m_builder->SetFiltergraph(m_graph.Get());
    if (FAILED(hr)) {
        Trace(kInitCapFilters, "Cannot give graph to builder");
        FreeCapFilters();
        return false;
    }
    hr = AddFilterToGraph(m_captureFilter.Get(), m_friendlyName.c_str());
    if (hr != S_OK) {
        Trace(kInitCapFilters, "Cannot add vidcap to filtergraph, Error=", hr);
        FreeCapFilters();
        return false;
    }
    for (const GUID* type : {&MEDIATYPE_Interleaved, &MEDIATYPE_Video}) {
        hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, type, m_captureFilter.Get(), IID_IAMStreamConfig,
                                      reinterpret_cast<void**>(&m_streamConfig));
        if (SUCCEEDED(hr)) {
            break;
        }
    }
    for (const GUID* type : {&MEDIATYPE_Interleaved, &MEDIATYPE_Video}) {
        hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, type, m_captureFilter.Get(), IID_IAMStreamControl,
                                      reinterpret_cast<void**>(&m_streamControl));
        if (SUCCEEDED(hr)) {
            break;
        }
    }
    if (FAILED(hr)) {
        Trace(kInitCapFilters, "Cannot find VCapture:IAMStreamConfig, Error=", hr);
    }
    SetCaptureFormat();
    if (!m_audioMoniker) {
        m_audioWanted = false;
        return true;
    }
    m_audioWanted = false;
    if (SUCCEEDED(m_audioMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                reinterpret_cast<void**>(&m_audioFilter)))) {
        std::wstring name;
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(m_audioMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                    reinterpret_cast<void**>(&bag)))) {
            ReadBagString(bag.Get(), L"FriendlyName", name);
        }
        CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&m_audioGrabberFilter));
        m_audioWanted = AddFilterToGraph(m_audioFilter.Get(), name.c_str()) == S_OK &&
                        AddFilterToGraph(m_audioGrabberFilter.Get(), L" Audio Grabber") == S_OK;
    }
    return true;
}

// The kept media type when there is one; else the camera's own format turned to MJPG when the
// camera takes it.
void CCpatureDevice::SetCaptureFormat()
{
    if (!m_streamConfig) {
        return;
    }
    if (m_keptType) {
        m_streamConfig->SetFormat(m_keptType.get());
        return;
    }
    AM_MEDIA_TYPE* current = nullptr;
    if (m_streamConfig->GetFormat(&current) != S_OK || current == nullptr) {
        return;
    }
    UniqueMediaType format(current);
    if (format->formattype != FORMAT_VideoInfo) {
        return;
    }
    const GUID own = format->subtype;
    format->subtype = MEDIASUBTYPE_MJPG;
    if (FAILED(m_streamConfig->SetFormat(format.get()))) {
        format->subtype = own;
        m_streamConfig->SetFormat(format.get());
    }
}

bool CCpatureDevice::BuildPreviewGraph()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_previewGraphBuilt) {
        return true;
    }
    if (m_capturing || m_previewing || !m_captureFilter) {
        return false;
    }
    if (m_captureGraphBuilt) {
        TearDownGraph();
    }
    m_renderer = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;
    CoCreateInstance(CLSID_VxVideoRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&m_renderer));
    ComPtr<IBaseFilter> nullRenderer;
    if (m_renderer ? !BuildRendererBranch() : !BuildGrabberBranch(std::addressof(nullRenderer))) {
        return false;
    }
    IBaseFilter* end = m_renderer ? m_renderer.Get() : m_grabberFilter.Get();
    const LinkKey key{CaptureSubtype(), m_renderer != nullptr};
    const std::vector<ComPtr<IBaseFilter>> added = AddLearnedLink(key);
    HRESULT hr = m_builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_captureFilter.Get(), nullptr, end);
    if (hr == VFW_S_NOPREVIEWPIN) {
        m_noPreviewPin = true;
        if (!m_renderer) {
            // The platform builder split the capture stream with a tee; the grabber's output
            // needs a renderer of its own.
            if (!nullRenderer) {
                Trace(kBuildPreviewGraph, "pNullRender is nullptr, Error=", hr);
                m_previewGraphBuilt = false;
                return false;
            }
            hr = m_builder->RenderStream(nullptr, &MEDIATYPE_Video, m_grabberFilter.Get(), nullptr, nullRenderer.Get());
            if (hr != S_OK) {
                Trace(kBuildPreviewGraph, "Can't  render stream, Error=", hr);
                m_previewGraphBuilt = false;
                return false;
            }
        }
    } else if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "This graph cannot preview!, Error=", hr);
        m_previewGraphBuilt = false;
        return false;
    }
    LearnLink(key, end, added);
    m_previewGraphBuilt = true;
    return true;
}

GUID CCpatureDevice::CaptureSubtype() const
{
    AM_MEDIA_TYPE* format = nullptr;
    if (!m_streamConfig || m_streamConfig->GetFormat(&format) != S_OK || format == nullptr) {
        return GUID_NULL;
    }
    const UniqueMediaType held(format);
    return held->subtype;
}

std::vector<ComPtr<IBaseFilter>> CCpatureDevice::AddLearnedLink(const LinkKey& key)
{
    std::vector<ComPtr<IBaseFilter>> added;
    const auto learned = std::find_if(m_learnedLinks.begin(), m_learnedLinks.end(),
                                      [&](const LearnedLink& link) { return link.key == key; });
    if (learned == m_learnedLinks.end()) {
        return added;
    }
    for (const CLSID& id : learned->filters) {
        ComPtr<IBaseFilter> filter;
        if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter))) ||
            FAILED(AddFilterToGraph(filter.Get(), L"Learned link"))) {
            // The platform's own connection finds what it needs instead.
            for (const ComPtr<IBaseFilter>& each : added) {
                m_graph->RemoveFilter(each.Get());
            }
            m_learnedLinks.erase(learned);
            return {};
        }
        added.push_back(filter);
    }
    // Learned again once the preview is built: a build that fails with them learns afresh.
    m_learnedLinks.erase(learned);
    return added;
}

void CCpatureDevice::LearnLink(const LinkKey& key, IBaseFilter* end, const std::vector<ComPtr<IBaseFilter>>& added)
{
    // A learned filter the connection did not take would stand in the running graph.
    for (const ComPtr<IBaseFilter>& filter : added) {
        if (!HasConnectedPin(filter.Get())) {
            m_graph->RemoveFilter(filter.Get());
        }
    }
    m_learnedLinks.push_back(LearnedLink{key, FiltersOnTheWay(m_captureFilter.Get(), end, CLSID_SmartTee)});
}

// The camera's own renderer, handed the frame callback; no fall-back once it exists.
bool CCpatureDevice::BuildRendererBranch()
{
    HRESULT hr = m_renderer->QueryInterface(IID_PPV_ARGS(&m_rendererControl));
    if (SUCCEEDED(hr)) {
        hr = m_rendererControl->SetCallback(&m_videoCallback);
        if (FAILED(hr)) {
            Trace(kBuildPreviewGraph, "VideoRendererControl Can't set call back, Error=", hr);
            return false;
        }
        hr = m_videoCallback.SetCallback(m_callback.Get());
    }
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "m_VidGrabberCB Can't set call back, Error=", hr);
        return false;
    }
    hr = AddFilterToGraph(m_renderer.Get(), L"Vx VideoRender");
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Failed to add Vx VideoRender to graph, Error=", hr);
        return false;
    }
    return true;
}

// Sample grabber fixed to 32-bit RGB, and a null renderer for a stream split by a tee.
bool CCpatureDevice::BuildGrabberBranch(ComPtr<IBaseFilter>* nullRenderer)
{
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_grabberFilter));
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Can't create sampleGrabber  instance, Error=", hr);
        return false;
    }
    hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&*nullRenderer));
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Can't create NullRender  instance, Error=", hr);
        return false;
    }
    hr = AddFilterToGraph(m_grabberFilter.Get(), L"Sample Grabber");
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Can't Add grabber , Error=", hr);
        return false;
    }
    hr = AddFilterToGraph(nullRenderer->Get(), L"NULL Render");
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Can't add  NullRender  instance, Error=", hr);
        return false;
    }
    hr = m_grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&m_grabber));
    if (FAILED(hr)) {
        Trace(kBuildPreviewGraph, "Can't get grabber interface, Error=", hr);
        return false;
    }
    AM_MEDIA_TYPE rgb = {};
    rgb.majortype = MEDIATYPE_Video;
    rgb.subtype = MEDIASUBTYPE_RGB32;
    hr = m_grabber->SetMediaType(&rgb);
    if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "Could not set Grabber media type, Error=", hr);
        return false;
    }
    hr = m_grabber->SetOneShot(FALSE);
    if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "Can't set grabber oneshot, Error=", hr);
        return false;
    }
    hr = m_grabber->SetBufferSamples(FALSE);
    if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "Can't SetBufferSamples, Error=", hr);
        return false;
    }
    hr = m_grabber->SetCallback(&m_videoCallback, 1);
    if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "Can't SetCallback, Error=", hr);
        return false;
    }
    hr = m_videoCallback.SetCallback(m_callback.Get());
    if (hr != S_OK) {
        Trace(kBuildPreviewGraph, "Can't set grabber callback, Error=", hr);
        return false;
    }
    return true;
}

bool CCpatureDevice::ReadConnectedType(AM_MEDIA_TYPE* type)
{
    if (m_renderer) {
        return m_rendererControl && SUCCEEDED(m_rendererControl->GetConnectedMediaType(type));
    }
    return m_grabber && SUCCEEDED(m_grabber->GetConnectedMediaType(type));
}

bool CCpatureDevice::StartPreview()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_previewing) {
        return true;
    }
    if (!m_previewGraphBuilt) {
        return false;
    }
    ComPtr<IMediaControl> control;
    HRESULT hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) {
        Trace(kStartPreview, " Cannot run preview graph,Error:", hr);
        return false;
    }
    AM_MEDIA_TYPE connected = {};
    if (!ReadConnectedType(&connected)) {
        return false;
    }
    HRESULT formatResult = S_OK;
    if (connected.cbFormat > 0 && connected.pbFormat != nullptr && m_callback) {
        formatResult = m_callback->OnVideoFormat(connected.subtype,
                                                 reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat));
    }
    AM_MEDIA_TYPE copy = {};
    if (SUCCEEDED(CopyMediaType(&copy, &connected))) {
        m_videoCallback.SetMediaType(copy);
    }
    FreeMediaType(connected);
    if (FAILED(formatResult)) {
        return false;
    }
    // The preview runs without a reference clock: frames reach the callback as they arrive
    // anyway, and Wine's system clock can hang in its last release when its advise thread is
    // busy with the renderer's waits (seen when a camera is reopened under load).
    ComPtr<IMediaFilter> timing;
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing)))) {
        timing->SetSyncSource(nullptr);
    }
    hr = Settled(control.Get(), control->Run());
    if (FAILED(hr)) {
        control->Stop();
        Trace(kStartPreview, " Cannot run preview graph,Error:", hr);
        return false;
    }
    m_previewing = true;
    return true;
}

bool CCpatureDevice::StopPreview()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_previewing) {
        return false;
    }
    const HRESULT hr = StopGraph();
    if (FAILED(hr)) {
        Trace(kStopPreview, " Cannot stop preview graph,Error:", hr);
        return false;
    }
    m_previewing = false;
    return true;
}

HRESULT CCpatureDevice::StopGraph()
{
    ComPtr<IMediaControl> control;
    HRESULT hr = m_graph ? m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)) : E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = control->Stop();
    }
    return hr;
}

void CCpatureDevice::TearDownGraph()
{
    m_droppedFrames = nullptr;
    m_streamControl = nullptr;
    m_rendererControl = nullptr;
    NukeDownstream(m_captureFilter.Get());
    NukeDownstream(m_audioFilter.Get());
    // The builder's own paths are not taken here; what it added goes with it in FreeCapFilters.
    m_previewing = false;
    m_capturing = false;
    m_captureGraphBuilt = false;
    m_previewGraphBuilt = false;
    m_noPreviewPin = false;
}

void CCpatureDevice::NukeDownstream(IBaseFilter* filter)
{
    RemoveFiltersDownstream(m_graph.Get(), filter);
}

void CCpatureDevice::FreeCapFilters()
{
    // The graph itself stays for the next open, stopped and empty: Wine's filter graph leaves an
    // event open at its last release, one each time a camera was opened with a graph of its own.
    if (m_graph) {
        StopGraph();
        RemoveAllFilters(m_graph.Get());
    }
    m_builder.reset();
    m_captureFilter = nullptr;
    m_audioFilter = nullptr;
    m_streamConfig = nullptr;
    m_renderer = nullptr;
    m_rendererControl = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;
    m_audioGrabberFilter = nullptr;
    m_crossbar.reset();
}

HRESULT CCpatureDevice::QueryCaptureFilter(REFIID iid, void** object)
{
    // The reference is taken under the lock, so an open or close on another thread cannot free
    // the filter between the read and the query.
    ComPtr<IBaseFilter> filter;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        filter = m_captureFilter;
    }
    if (!filter) {
        return E_FAIL;
    }
    return filter->QueryInterface(iid, object);
}

HRESULT CCpatureDevice::EnumerateDevices()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_deviceMonikers.clear();
    m_deviceNames.clear();
    ComPtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devices));
    ComPtr<IEnumMoniker> monikers;
    if (SUCCEEDED(hr)) {
        hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    }
    if (hr != S_OK) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        std::wstring name;
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            ReadBagString(bag.Get(), L"FriendlyName", name);
        }
        ComPtr<IBaseFilter> filter;
        ComPtr<IKsControl> control;
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))) &&
            SUCCEEDED(filter->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&control)))) {
            m_extensionUnit = control;
        }
        m_deviceMonikers.push_back(moniker);
        m_deviceNames.push_back(name);
    }
    return S_OK;
}

HRESULT CCpatureDevice::OpenFirstDevice(IVantrixCamCallback* callback)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (callback != nullptr) {
        m_callback = callback;
    }
    if (m_deviceMonikers.empty()) {
        return E_FAIL;
    }
    m_previewWanted = true;
    return RebuildGraph(m_deviceMonikers.front().Get(), nullptr);
}

HRESULT CCpatureDevice::SelectAudioDevice(int index)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ComPtr<IDeviceInfo> device;
    HRESULT hr = DeviceEnumeratorImpl::GetInstance()->GetDevice(index, false, &device);
    ComPtr<IMoniker> moniker;
    if (SUCCEEDED(hr)) {
        hr = device->GetMoniker(&moniker);
    }
    if (SUCCEEDED(hr)) {
        hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_audioFilter));
    }
    if (SUCCEEDED(hr)) {
        hr = AddFilterToGraph(m_audioFilter.Get(), device->GetFriendlyName().c_str());
    }
    if (SUCCEEDED(hr)) {
        m_audioMoniker = moniker;
        m_audioWanted = true;
    }
    return hr;
}

bool CCpatureDevice::BuildCaptureGraph()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!BuildPreviewGraph()) {
        return false;
    }
    if (!m_audioWanted || !m_audioFilter) {
        m_captureGraphBuilt = true;
        return true;
    }
    ComPtr<IBaseFilter> nullRenderer;
    ComPtr<ISampleGrabber> grabber;
    HRESULT hr = S_OK;
    if (!m_audioGrabberFilter) {
        hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&m_audioGrabberFilter));
    }
    if (SUCCEEDED(hr)) {
        hr = AddFilterToGraph(m_audioGrabberFilter.Get(), L"Audio Sample Grabber");
    }
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&nullRenderer));
    }
    if (SUCCEEDED(hr)) {
        hr = AddFilterToGraph(nullRenderer.Get(), L"Audio NULL Render");
    }
    if (SUCCEEDED(hr)) {
        hr = m_audioGrabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber));
    }
    if (SUCCEEDED(hr)) {
        grabber->SetOneShot(FALSE);
        grabber->SetBufferSamples(FALSE);
        hr = grabber->SetCallback(&m_audioCallback, 1);
    }
    if (SUCCEEDED(hr)) {
        m_audioCallback.SetCallback(m_callback.Get());
        hr = m_builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_audioFilter.Get(),
                                     m_audioGrabberFilter.Get(), nullRenderer.Get());
    }
    AM_MEDIA_TYPE type = {};
    if (SUCCEEDED(hr)) {
        hr = grabber->GetConnectedMediaType(&type);
    }
    if (FAILED(hr)) {
        return false;
    }
    if (type.formattype == FORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX) && m_callback) {
        m_callback->OnAudioFormat(reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat));
    }
    AM_MEDIA_TYPE copy = {};
    if (SUCCEEDED(CopyMediaType(&copy, &type))) {
        m_audioCallback.SetMediaType(copy);
    }
    FreeMediaType(type);
    m_captureGraphBuilt = true;
    return true;
}

bool CCpatureDevice::StartCapture()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_capturing) {
        return true;
    }
    if (!m_captureGraphBuilt && !BuildCaptureGraph()) {
        return false;
    }
    // A capture pin that obeys stream control is held back while the graph starts running and
    // let go at once after, so the capture begins at one moment. Without stream control (Wine's
    // builder has none) the graph starts only as far as paused, and running it starts the capture.
    REFERENCE_TIME never = MAXLONGLONG;
    const bool streamControl =
        SUCCEEDED(m_builder->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, nullptr, &never, nullptr, 0, 0));
    m_droppedFrames = nullptr;
    m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_captureFilter.Get(), IID_IAMDroppedFrames,
                             reinterpret_cast<void**>(&m_droppedFrames));
    ComPtr<IMediaControl> control;
    HRESULT hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) {
        Trace(kStartCapture, " Cannot get IMediaControl,Error:", hr);
        return false;
    }
    hr = Settled(control.Get(), streamControl ? control->Run() : control->Pause());
    if (FAILED(hr)) {
        control->Stop();
        Trace(kStartCapture, " Cannot start graph,Error:", hr);
        return false;
    }
    hr = streamControl ? m_builder->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, nullptr, nullptr, &never, 0, 0)
                       : Settled(control.Get(), control->Run());
    if (FAILED(hr)) {
        control->Stop();
        Trace(kStartCapture, " Cannot run graph,Error:", hr);
        return false;
    }
    m_capturing = true;
    return true;
}

bool CCpatureDevice::StopCapture()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_capturing) {
        return false;
    }
    const HRESULT hr = StopGraph();
    if (FAILED(hr)) {
        Trace(kStopCapture, " Cannot Stop graph,Error:", hr);
        return false;
    }
    if (m_droppedFrames) {
        m_droppedFrames->GetNumDropped(&m_droppedCount);
        m_droppedFrames->GetNumNotDropped(&m_notDroppedCount);
    }
    m_capturing = false;
    return true;
}

HRESULT CCpatureDevice::ChangeFormat(const AM_MEDIA_TYPE* type)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (type == nullptr || !m_videoMoniker) {
        return E_FAIL;
    }
    m_keptType.reset(CreateMediaType(type));
    const ComPtr<IMoniker> video = m_videoMoniker;
    return RebuildGraph(video.Get(), nullptr);
}

HRESULT CCpatureDevice::GetStreamConfig(IAMStreamConfig** config)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (config == nullptr) {
        return E_POINTER;
    }
    *config = nullptr;
    return m_streamConfig ? m_streamConfig.CopyTo(config) : E_FAIL;
}

void CCpatureDevice::GetFrameCounts(long* dropped, long* notDropped) const
{
    if (dropped != nullptr) {
        *dropped = m_droppedCount;
    }
    if (notDropped != nullptr) {
        *notDropped = m_notDroppedCount;
    }
}

} // namespace Quillmark

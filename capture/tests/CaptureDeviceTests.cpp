// The capture device on virtual cameras: the open with its format callback, the graph it builds
// (sample grabber with or without a tee, or the camera's own renderer), reopening, the interface
// queries and their lock, failures and the lines they leave on the debugger output, and the
// operations outside the program's own paths.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <amvideo.h>
#include <dbt.h>
#include <ks.h>
#include <ksproxy.h>

#include <gtest/gtest.h>

#include "capture/CCpatureDevice.h"
#include "capture/DeviceEnumeratorImpl.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/ExtensionUnit.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FreshCameraList.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "framework/ComBase.h"
#include "testing/ChildProcess.h"

namespace Quillmark::CaptureTests {
namespace {

using namespace CaptureFixtures;

const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);
const auto* const g_cameraList = Quillmark::CaptureTests::AddFreshCameraList();

const wchar_t kVirtualPath[] = L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1a2b3c&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
const wchar_t kChildVariable[] = L"QUILLMARK_CAPTURE_DEVICE_CHILD";

// What the capture device tells the live camera object: the formats, in order, and the frames.
// Made with new; the capture device keeps a reference until the next open or the process ends.
class FormatRecorder final : public ComBase<QiList<IVantrixCamCallback, QiListNil>> {
public:
    struct Format {
        GUID subtype;
        VIDEOINFOHEADER header;
        std::size_t framesBefore;
    };

    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_formats.push_back({subtype, *format, m_frames});
        if (onFormat) {
            onFormat();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    // The length of the last frame, -1 for one that is not 32-bit RGB.
    HRESULT STDMETHODCALLTYPE OnSample(BYTE*, long length, GUID, GUID subtype, double) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_frames;
        m_lastLength = subtype == MEDIASUBTYPE_RGB32 ? length : -1;
        return S_OK;
    }

    std::vector<Format> Formats()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_formats;
    }
    std::size_t Frames()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_frames;
    }
    long LastLength()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lastLength;
    }
    // At most a minute: a busy machine brings the camera's frames late.
    bool WaitForFrames(std::size_t count)
    {
        for (const ULONGLONG end = GetTickCount64() + 60000; Frames() < count && GetTickCount64() < end;) {
            Sleep(25);
        }
        return Frames() >= count;
    }

    // Runs inside OnVideoFormat, on the opening thread, under the capture device's lock.
    std::function<void()> onFormat;

private:
    std::mutex m_lock;
    std::vector<Format> m_formats;
    std::size_t m_frames = 0;
    long m_lastLength = 0;
};

ComPtr<FormatRecorder> MakeRecorder()
{
    return ComPtr<FormatRecorder>(new FormatRecorder());
}

// The graph of the open camera, found through its capture filter.
ComPtr<IFilterGraph> OpenGraph()
{
    ComPtr<IKsControl> control;
    if (GetCaptureKsControl(&control) != 0) {
        return nullptr;
    }
    ComPtr<IBaseFilter> filter;
    control->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    FILTER_INFO info = {};
    filter->QueryFilterInfo(&info);
    ComPtr<IFilterGraph> graph;
    graph.Attach(info.pGraph);
    return graph;
}

std::vector<std::wstring> FilterNames(IFilterGraph* graph)
{
    std::vector<std::wstring> names;
    for (const ComPtr<IBaseFilter>& filter : GraphFilters(graph)) {
        FILTER_INFO info = {};
        filter->QueryFilterInfo(&info);
        if (info.pGraph != nullptr) {
            info.pGraph->Release();
        }
        names.emplace_back(info.achName);
    }
    return names;
}

bool HasFilterOfClass(IFilterGraph* graph, const CLSID& wanted)
{
    for (const ComPtr<IBaseFilter>& filter : GraphFilters(graph)) {
        CLSID classId = GUID_NULL;
        if (SUCCEEDED(filter->GetClassID(&classId)) && classId == wanted) {
            return true;
        }
    }
    return false;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the named filter's pin of that direction is connected.
bool PinConnected(IFilterGraph* graph, const wchar_t* filterName, PIN_DIRECTION wanted)
{
    ComPtr<IBaseFilter> filter;
    if (FAILED(graph->FindFilterByName(filterName, &filter))) {
        return false;
    }
    ComPtr<IEnumPins> pins;
    filter->EnumPins(&pins);
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted && SUCCEEDED(pin->ConnectedTo(&peer))) {
            return true;
        }
    }
    return false;
}

std::size_t Count(const std::wstring& text, const std::wstring& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(CaptureDeviceTest, OpenReportsTheChosenFormatAsRgbBeforeFramesAndReopenRebuilds)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath,
                                     {{kCapabilitiesProperty, L"MJPG 640x480 VIH;MJPG 1280x720 VIH"},
                                      {kFrameIntervalsProperty, L"333333,666667"}});
    ASSERT_EQ(S_OK, camera.Result());
    // The chosen format reaches the camera: 640 x 480 at its second rate.
    ComPtr<IDeviceInfo> device;
    ASSERT_EQ(S_OK, DeviceEnumeratorImpl::GetInstance()->GetDevice(0, true, &device));
    ASSERT_EQ(2, device->GetFormatCount());
    ASSERT_EQ(S_OK, device->SetCurrentFormatIndex(1));
    ComPtr<IFormatInfo> format;
    ASSERT_EQ(S_OK, device->GetFormat(1, &format));
    ASSERT_EQ(S_OK, format->SetFrameRateIndex(1));

    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get()));
    ASSERT_EQ(1u, recorder->Formats().size());
    const FormatRecorder::Format first = recorder->Formats()[0];
    EXPECT_EQ(MEDIASUBTYPE_RGB32, first.subtype);
    EXPECT_EQ(640, first.header.bmiHeader.biWidth);
    EXPECT_EQ(480, first.header.bmiHeader.biHeight);
    EXPECT_EQ(666667, first.header.AvgTimePerFrame);
    EXPECT_EQ(0u, first.framesBefore);
    ASSERT_TRUE(recorder->WaitForFrames(3));
    EXPECT_EQ(640 * 480 * 4, recorder->LastLength());

    // Opening again stops the camera and reports the format anew.
    ClearVirtualCameraLog();
    ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get()));
    const std::wstring log = VirtualCameraLog();
    EXPECT_NE(std::wstring::npos, log.find(L"Camera: IMediaFilter::Stop"));
    EXPECT_LT(log.find(L"Camera: IMediaFilter::Stop"), log.find(L"Camera: IMediaFilter::Run"));
    ASSERT_EQ(2u, recorder->Formats().size());
    EXPECT_EQ(640, recorder->Formats()[1].header.bmiHeader.biWidth);

    // An index past the list leaves the open camera streaming.
    EXPECT_EQ(-1, OpenCaptureDevice(1, 0, recorder.Get()));
    const std::size_t frames = recorder->Frames();
    EXPECT_TRUE(recorder->WaitForFrames(frames + 2));

    EXPECT_EQ(0, CloseCaptureDevice());
    const std::size_t afterClose = recorder->Frames();
    Sleep(200);
    EXPECT_EQ(afterClose, recorder->Frames());
    IAMVideoProcAmp* amplifier = nullptr;
    EXPECT_EQ(-1, GetCaptureVideoProcAmp(&amplifier));
}

TEST(CaptureDeviceTest, TheGrabberEndsTheCaptureStreamThroughATeeOrLeavesAPreviewPinAlone)
{
    const ScopedMjpegDecompressor decompressor;
    struct Case {
        const wchar_t* previewPin;
        bool tee;
    };
    for (const Case c : {Case{L"0", true}, Case{L"1", false}}) {
        // Each camera a path of its own: the list keeps a device whose path it knows.
        const std::wstring path = std::wstring(kVirtualPath) + c.previewPin;
        const ScopedVirtualCamera camera(L"Camera", path,
                                         {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}, {kPreviewPinProperty, c.previewPin}});
        ASSERT_EQ(S_OK, camera.Result());
        DEV_BROADCAST_DEVICEINTERFACE_W arrival = {};
        arrival.dbcc_size = sizeof(arrival);
        arrival.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        arrival.dbcc_classguid = KsCategoryVideo;
        DeviceEnumeratorImpl::GetInstance()->OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<DEV_BROADCAST_HDR*>(&arrival));
        const ComPtr<FormatRecorder> recorder = MakeRecorder();
        ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get())) << c.previewPin;
        const ComPtr<IFilterGraph> graph = OpenGraph();
        ASSERT_TRUE(graph);
        const std::vector<std::wstring> names = FilterNames(graph.Get());
        EXPECT_TRUE(Contains(names, L"Sample Grabber"));
        EXPECT_TRUE(Contains(names, L"NULL Render"));
        EXPECT_FALSE(Contains(names, L"Vx VideoRender"));
        EXPECT_EQ(c.tee, HasFilterOfClass(graph.Get(), CLSID_SmartTee)) << c.previewPin;
        EXPECT_EQ(c.tee, PinConnected(graph.Get(), L"Sample Grabber", PINDIR_OUTPUT)) << c.previewPin;
        EXPECT_EQ(c.tee, PinConnected(graph.Get(), L"NULL Render", PINDIR_INPUT)) << c.previewPin;
        EXPECT_TRUE(recorder->WaitForFrames(2));
        EXPECT_EQ(0, CloseCaptureDevice());
    }
}

TEST(CaptureDeviceTest, TheCamerasOwnRendererTakesTheFramesWhenItExists)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedCameraRenderer renderer;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    ClearVirtualCameraLog();
    ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get()));
    const std::vector<std::wstring> names = FilterNames(OpenGraph().Get());
    EXPECT_TRUE(Contains(names, L"Vx VideoRender"));
    EXPECT_FALSE(Contains(names, L"Sample Grabber"));
    const std::wstring log = VirtualCameraLog();
    EXPECT_LT(log.find(L"Vx VideoRender: IVideoRendererControl::SetCallback"),
              log.find(L"Vx VideoRender: IVideoRendererControl::GetConnectedMediaType"));
    ASSERT_EQ(1u, recorder->Formats().size());
    EXPECT_EQ(MEDIASUBTYPE_RGB32, recorder->Formats()[0].subtype);
    EXPECT_EQ(320, recorder->Formats()[0].header.bmiHeader.biWidth);
    EXPECT_TRUE(recorder->WaitForFrames(3));
    EXPECT_EQ(320 * 240 * 4, recorder->LastLength());
    EXPECT_EQ(0, CloseCaptureDevice());
}

TEST(CaptureDeviceTest, AYuy2OnlyCameraIsAskedForMjpgAtItsOwnSize)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"YUY2 800x600 VIH"}});
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    ClearVirtualCameraLog();
    OpenCaptureDevice(0, 0, recorder.Get());
    const std::wstring log = VirtualCameraLog();
    const std::size_t mjpg = log.find(L"Camera: IAMStreamConfig::SetFormat MJPG 800x600");
    ASSERT_NE(std::wstring::npos, mjpg) << std::string(log.begin(), log.end());
    // Refused: the camera's own subtype goes back.
    EXPECT_NE(std::wstring::npos, log.find(L"Camera: IAMStreamConfig::SetFormat YUY2 800x600", mjpg));
    CloseCaptureDevice();
}

// A camera named like a filter the preview adds: the graph renames the later filter and says so
// (VFW_S_DUPLICATE_NAME), which is no failure: the camera opens and streams, and an addition
// under a taken name counts as added.
TEST(CaptureDeviceTest, AFilterAddedUnderATakenNameStillCounts)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"NULL Render", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    ComPtr<IDeviceInfo> info;
    ASSERT_EQ(S_OK, DeviceEnumeratorImpl::GetInstance()->GetDevice(0, true, &info));
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    CCpatureDevice device;
    ASSERT_EQ(S_OK, device.Open(recorder.Get(), info.Get(), nullptr));
    EXPECT_TRUE(recorder->WaitForFrames(2));
    ComPtr<IBaseFilter> capture;
    ASSERT_EQ(S_OK, device.QueryCaptureFilter(IID_IBaseFilter, reinterpret_cast<void**>(&capture)));
    FILTER_INFO filterInfo = {};
    ASSERT_EQ(S_OK, capture->QueryFilterInfo(&filterInfo));
    ComPtr<IFilterGraph> graph;
    graph.Attach(filterInfo.pGraph);
    const std::vector<std::wstring> names = FilterNames(graph.Get());
    EXPECT_EQ(2, std::count_if(names.begin(), names.end(),
                               [](const std::wstring& name) { return name.rfind(L"NULL Render", 0) == 0; }));

    ComPtr<IBaseFilter> first;
    ComPtr<IBaseFilter> second;
    for (ComPtr<IBaseFilter>* filter : {std::addressof(first), std::addressof(second)}) {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&*filter)));
    }
    EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph->AddFilter(first.Get(), L"NULL Render"));
    EXPECT_EQ(S_OK, device.AddFilterToGraph(second.Get(), L"NULL Render"));
    EXPECT_EQ(0, device.Close());
}

// The camera's close lets go of the callback (the live camera object): held until the next
// open, it outlived the program's shut-down and was destroyed with the capture device at the
// process's exit, where a snapshot it was still writing crashed the program.
TEST(CaptureDeviceTest, ClosingTheCameraLetsGoOfItsCallback)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    const auto references = [&] {
        recorder->AddRef();
        return recorder->Release();
    };
    const ULONG before = references();
    ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get()));
    ASSERT_TRUE(recorder->WaitForFrames(2));
    EXPECT_GT(references(), before) << "the open camera holds no reference to its callback";
    EXPECT_EQ(0, CloseCaptureDevice());
    EXPECT_EQ(before, references());
}

TEST(CaptureDeviceTest, ClosingWithNothingOpenAnswersZeroAndQueriesFail)
{
    EXPECT_EQ(0, CloseCaptureDevice());
    EXPECT_EQ(0, CloseCaptureDevice());
    IAMCameraControl* camera = nullptr;
    IAMVideoProcAmp* amplifier = nullptr;
    IKsControl* control = nullptr;
    EXPECT_EQ(-1, GetCaptureCameraControl(&camera));
    EXPECT_EQ(-1, GetCaptureVideoProcAmp(&amplifier));
    EXPECT_EQ(-1, GetCaptureKsControl(&control));
    EXPECT_EQ(E_FAIL, QueryCaptureVideoProcAmp(&amplifier));
    EXPECT_EQ(-1, OpenCaptureDevice(0, 0, MakeRecorder().Get()));
}

// A query on another thread while an open runs its format callback must wait for the open:
// the open may be freeing the very filter the query reads. It comes back once the open is done,
// with the camera's amplifier.
TEST(CaptureDeviceTest, AQueryDuringAnOpenWaitsForIt)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    std::atomic<bool> answered{false};
    std::atomic<int> result{1};
    std::thread query;
    bool answeredDuringOpen = false;
    recorder->onFormat = [&] {
        if (query.joinable()) {
            return;
        }
        query = std::thread([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            ComPtr<IAMVideoProcAmp> amplifier;
            result = GetCaptureVideoProcAmp(&amplifier);
            answered = true;
            amplifier = nullptr;
            CoUninitialize();
        });
        Sleep(300);
        answeredDuringOpen = answered;
    };
    ASSERT_EQ(0, OpenCaptureDevice(0, 0, recorder.Get()));
    query.join();
    EXPECT_FALSE(answeredDuringOpen);
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(0, CloseCaptureDevice());
}

TEST(CaptureDeviceChild, OpensAndCapturesACameraThatCannotRun)
{
    if (!Testing::IsChildProcess(kChildVariable)) {
        GTEST_SKIP() << "runs as the child of "
                        "CaptureDeviceTest.AFailedRunFailsTheOpenAndTheCaptureAndLeavesTheirLines";
    }
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath,
                                     {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}, {kRunResultProperty, L"80004005"}});
    EXPECT_EQ(-1, OpenCaptureDevice(0, 0, MakeRecorder().Get()));
    // The preview graph was built, so the capture starts from it.
    EXPECT_EQ(E_FAIL, StartCaptureDeviceCapture());
    CloseCaptureDevice();
}

TEST(CaptureDeviceTest, AFailedRunFailsTheOpenAndTheCaptureAndLeavesTheirLines)
{
    const Testing::DebuggedRun run =
        Testing::RunTestsUnderDebugger(L"CaptureDeviceChild.OpensAndCapturesACameraThatCannotRun", {{kChildVariable, L"1"}});
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(0u, *run.exitCode);
    const auto timesWritten = [&](const std::string& line) {
        return std::count(run.debugOutput.begin(), run.debugOutput.end(), line);
    };
    EXPECT_EQ(1, timesWritten(" *** CCpatureDevice::StartPreview  Cannot run preview graph,Error: -2147467259 \n"));
    // Nothing here obeys stream control (neither the pin nor Wine's builder), so the capture
    // starts the graph with a pause, which fails.
    EXPECT_EQ(1, timesWritten(" *** CCpatureDevice::StartCapture  Cannot start graph,Error: -2147467259 \n"));
    // No camera renderer in this prefix, and the capture pin answers no IAMStreamControl.
    const std::string streamControl = " *** CCpatureDevice::InitCapFilters Cannot find VCapture:IAMStreamConfig, Error= ";
    EXPECT_EQ(1, std::count_if(run.debugOutput.begin(), run.debugOutput.end(),
                               [&](const std::string& line) { return line.rfind(streamControl, 0) == 0; }));
}

TEST(CaptureDeviceTest, OperationsOutsideTheProgramsPathsWorkOnTheVirtualCamera)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath,
                                     {{kCapabilitiesProperty, L"MJPG 320x240 VIH;MJPG 640x480 VIH"},
                                      {kFocusRangeProperty, L"0,100,1,50"}});
    const ComPtr<FormatRecorder> recorder = MakeRecorder();
    ClearVirtualCameraLog();
    ASSERT_EQ(S_OK, InitCaptureDeviceWithCallback(recorder.Get()));
    ASSERT_TRUE(recorder->WaitForFrames(2));

    // Focus inside and outside the camera's range.
    EXPECT_EQ(S_OK, SetCaptureFocus(40));
    EXPECT_EQ(E_FAIL, SetCaptureFocus(101));
    // Registers behind the extension unit: the address, then the value, on the first unit.
    BYTE value = 0;
    EXPECT_EQ(S_OK, WriteCaptureRegister(0x1234, 0x56));
    EXPECT_EQ(S_OK, ReadCaptureRegister(0x1234, &value));
    EXPECT_EQ(0x56, value);
    // The camera has no still pin.
    EXPECT_TRUE(FAILED(TriggerCaptureStill()));
    const std::wstring log = VirtualCameraLog();
    EXPECT_NE(std::wstring::npos, log.find(L"Camera: IAMCameraControl::Set 6 40 2"));
    EXPECT_EQ(std::wstring::npos, log.find(L"Camera: IAMCameraControl::Set 6 101"));
    EXPECT_EQ(2u, Count(log, L"Camera: IKsControl::KsProperty {0FB885C3-68C2-4547-90F7-8F47579D95FC} 2 0x10000002 node 2 data 3412"));
    EXPECT_NE(std::wstring::npos,
              log.find(L"Camera: IKsControl::KsProperty {0FB885C3-68C2-4547-90F7-8F47579D95FC} 3 0x10000002 node 2 data 56"));

    // The capture graph runs in place of the preview and gives it back.
    EXPECT_EQ(S_OK, StartCaptureDeviceCapture());
    EXPECT_EQ(S_OK, StopCaptureDeviceCapture());
    const std::size_t frames = recorder->Frames();
    EXPECT_TRUE(recorder->WaitForFrames(frames + 2));

    // Another format, as an open sets it.
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(S_OK, GetCaptureStreamConfig(&config));
    AM_MEDIA_TYPE* caps = nullptr;
    VIDEO_STREAM_CONFIG_CAPS block = {};
    ASSERT_EQ(S_OK, config->GetStreamCaps(1, &caps, reinterpret_cast<BYTE*>(&block)));
    config = nullptr;
    ASSERT_EQ(S_OK, ChangeCaptureFormat(caps));
    DeleteMediaType(caps);
    ASSERT_EQ(3u, recorder->Formats().size());
    EXPECT_EQ(640, recorder->Formats()[2].header.bmiHeader.biWidth);

    long dropped = -1;
    long notDropped = -1;
    GetCaptureFrameCounts(&dropped, &notDropped);
    EXPECT_EQ(0, dropped);
    EXPECT_EQ(0, CloseCaptureDevice());

    ASSERT_EQ(S_OK, WriteCaptureLogFile(L"Kamera \u00fc"));
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    std::ifstream file(std::filesystem::path(std::wstring(folder) + L"USB_Microscope_log.txt"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // UTF-8 with its byte-order mark.
    EXPECT_EQ("\xEF\xBB\xBFKamera \xC3\xBC", bytes);
}

} // namespace
} // namespace Quillmark::CaptureTests

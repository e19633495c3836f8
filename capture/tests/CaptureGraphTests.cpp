// Capture graphs on the virtual camera: its frames through the test decompressor into a 32-bit
// RGB grabber, the builder's forwarding next to the platform builder, its own stream path, what
// the camera logs of the calls made on it, and what Wine's graphs leave behind.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <windows.h>

#include <dshow.h>
#include <amvideo.h>
#include <ks.h>
#include <ksproxy.h>

#include <gtest/gtest.h>

#include "capture/CSampleGrabberCB.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/ExtensionUnit.h"
#include "capture/ISampleCaptureGraphBuilder.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "capture/tests/fixtures/ZoomUnit.h"
#include "testing/ProcessCounts.h"

namespace Quillmark::CaptureTests {
namespace {

using namespace CaptureFixtures;

// Registered during static initialisation, before the tests are started, so gtest sets the
// environment up ahead of the first test and tears it down after the last. gtest takes ownership
// of the object: nothing here may delete it.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

const wchar_t kVirtualPath[] = L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1a2b3c&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

// A failed bind is recorded with EXPECT because gtest's ASSERT macros return void and cannot stand
// in a function that returns a value. The same holds for CreateGraph below.
ComPtr<IBaseFilter> BindCamera(const ScopedVirtualCamera& camera)
{
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(S_OK, camera.Moniker()->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    return filter;
}

ComPtr<IGraphBuilder> CreateGraph()
{
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    return graph;
}

// Camera -> sample grabber fixed to 32-bit RGB -> null renderer, the way the capture device
// builds its preview.
struct PreviewGraph {
    // Members are initialised in this order whatever the constructor lists, so the graph and the
    // filters exist before the constructor's body joins them. They are released in reverse: the
    // builder and the grabber interface first, the graph last.
    ComPtr<IGraphBuilder> graph = CreateGraph();
    ComPtr<IBaseFilter> camera;
    ComPtr<IBaseFilter> grabberFilter = CreateFilter(CLSID_SampleGrabber);
    ComPtr<IBaseFilter> nullRenderer = CreateFilter(CLSID_NullRenderer);
    ComPtr<ISampleGrabber> grabber;
    ISampleCaptureGraphBuilder builder;

    explicit PreviewGraph(const ScopedVirtualCamera& virtualCamera) : camera(BindCamera(virtualCamera))
    {
        // The builder works on the graph it is given here, so this has to come before Render. The
        // filters are added to the graph but stay unconnected until then.
        EXPECT_EQ(S_OK, builder.SetFiltergraph(graph.Get()));
        EXPECT_EQ(S_OK, graph->AddFilter(camera.Get(), L"Camera"));
        EXPECT_EQ(S_OK, graph->AddFilter(grabberFilter.Get(), L"Sample Grabber"));
        EXPECT_EQ(S_OK, graph->AddFilter(nullRenderer.Get(), L"NULL Render"));
        EXPECT_EQ(S_OK, grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)));
        // Only major type and subtype are filled in. The format type stays zero, so any picture
        // size passes, while the grabber takes nothing but 32-bit RGB. The type has to be set
        // before the pins connect, since it steers what Render can put in front of the grabber.
        AM_MEDIA_TYPE rgb = {};
        rgb.majortype = MEDIATYPE_Video;
        rgb.subtype = MEDIASUBTYPE_RGB32;
        EXPECT_EQ(S_OK, grabber->SetMediaType(&rgb));
        // One-shot mode would stop the stream after a single frame. Buffering would keep a copy
        // that no test reads, as the frames go to the callback.
        EXPECT_EQ(S_OK, grabber->SetOneShot(FALSE));
        EXPECT_EQ(S_OK, grabber->SetBufferSamples(FALSE));
    }

    // Connects in two steps, with the grabber as the sink of the first and the source of the
    // second. The graph may insert a decompressor in the first step to get from the camera's
    // format to RGB. A failure there is returned at once, as the grabber would have nothing to
    // pass on.
    HRESULT Render()
    {
        const HRESULT hr = builder.RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.Get(), nullptr,
                                                grabberFilter.Get());
        if (FAILED(hr)) {
            return hr;
        }
        // No pin category is given because the source is now the grabber, whose output is not a
        // camera's capture pin.
        return builder.RenderStream(nullptr, &MEDIATYPE_Video, grabberFilter.Get(), nullptr, nullRenderer.Get());
    }

    // Runs the graph with every frame going to the callback through the grabber's callback.
    HRESULT RunInto(CSampleGrabberCB& grabberCallback, IVantrixCamCallback* callback)
    {
        // The inner callback is set before the grabber learns of the outer one, so the first frame
        // already has somewhere to go. Both objects have to stay alive until the graph is stopped.
        HRESULT hr = grabberCallback.SetCallback(callback);
        if (SUCCEEDED(hr)) {
            // Method 1 makes the grabber call BufferCB with the frame's bytes; 0 would call
            // SampleCB with the media sample instead.
            hr = grabber->SetCallback(&grabberCallback, 1);
        }
        return SUCCEEDED(hr) ? Run() : hr;
    }

    // May answer S_FALSE when the filters are still on their way to running, so callers test with
    // SUCCEEDED or FAILED and not against S_OK.
    HRESULT Run()
    {
        ComPtr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        return control->Run();
    }

    // Once the graph has stopped, the streaming has ended, so a test can read what its callback
    // collected and let it go.
    void Stop()
    {
        ComPtr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        control->Stop();
    }
};

// At most a minute: a busy machine brings the camera's frames late.
bool WaitForFrames(RecordingCamCallback& callback, std::size_t count)
{
    // Polls, as the frames arrive on the graph's own thread. The count is read once more after the
    // loop, so a frame that came in during the last sleep still counts.
    for (const ULONGLONG end = GetTickCount64() + 60000; callback.FrameCount() < count && GetTickCount64() < end;) {
        Sleep(50);
    }
    return callback.FrameCount() >= count;
}

TEST(CaptureGraphTest, CameraFramesReachAnRgbGrabberThroughTheDecompressor)
{
    // Has to be in place before Render, which looks for a filter that turns MJPG into RGB; the
    // next test leaves it out and expects Render to fail.
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}});
    PreviewGraph preview(camera);
    ASSERT_EQ(S_OK, preview.Render());

    AM_MEDIA_TYPE connected = {};
    // Answers only once the grabber is connected, hence after Render. The format block it returns
    // belongs to the caller, which is why it is freed below once the header has been read.
    ASSERT_EQ(S_OK, preview.grabber->GetConnectedMediaType(&connected));
    EXPECT_EQ(MEDIASUBTYPE_RGB32, connected.subtype);
    ASSERT_EQ(FORMAT_VideoInfo, connected.formattype);
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat);
    EXPECT_EQ(640, info->bmiHeader.biWidth);
    EXPECT_EQ(480, info->bmiHeader.biHeight);
    // In units of 100 ns: 10,000,000 / 333,333 is 30 frames a second.
    EXPECT_EQ(333333, info->AvgTimePerFrame);
    CoTaskMemFree(connected.pbFormat);

    RecordingCamCallback callback;
    CSampleGrabberCB grabberCallback;
    ASSERT_TRUE(SUCCEEDED(preview.RunInto(grabberCallback, &callback)));
    const bool arrived = WaitForFrames(callback, 12);
    // Stopped before the result is asserted, because a failed ASSERT leaves the test and would
    // destroy the callback while frames still come.
    preview.Stop();
    ASSERT_TRUE(arrived);

    const auto frames = callback.Frames();
    std::uint32_t lastNumber = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& frame = frames[i];
        ASSERT_EQ(640u * 480u * 4u, frame.bytes.size());
        EXPECT_EQ(MEDIASUBTYPE_RGB32, frame.subtype);
        // Rows come bottom-up: the top row is the last in the buffer.
        const BYTE* top = frame.bytes.data() + 479 * 640 * 4;
        // Going one row down the picture means going 2,560 bytes back in the buffer. The top row
        // starts at byte 479 * 2,560 = 1,226,240.
        const long step = -640 * 4;
        for (int bar = 0; bar < kBarCount; ++bar) {
            const Rgb expected = BarColour(bar);
            // Samples the middle of each bar in row 240, away from the edges that compression
            // blurs. Bars are 80 pixels wide, so bar 2 is read at pixel 2 * 80 + 40 = 200, which
            // is 800 bytes into the row. The bytes of a pixel are in the order blue, green, red.
            const BYTE* pixel = top + step * 240 + (bar * 80 + 40) * 4;
            // JPEG is lossy, so a colour may be off by up to 24 of 255 levels.
            EXPECT_NEAR(expected.b, pixel[0], 24) << "bar " << bar;
            EXPECT_NEAR(expected.g, pixel[1], 24) << "bar " << bar;
            EXPECT_NEAR(expected.r, pixel[2], 24) << "bar " << bar;
        }
        // The number is read out of the picture itself, so it shows which camera frame this is
        // even when others were dropped on the way.
        const std::uint32_t number = ReadFrameNumber(top, step);
        if (i > 0) {
            // Gaps are allowed, but a repeated or reordered frame fails. Times may be equal,
            // though never go back.
            EXPECT_GT(number, lastNumber);
            EXPECT_GE(frame.time, frames[i - 1].time);
        }
        // At least 12 frames arrived and each number is above the one before, so even when
        // counting starts at 0 the last number has to be 11 or more.
        lastNumber = number;
    }
    // Frames with and without Huffman tables (even and odd numbers) both decoded.
    EXPECT_GE(lastNumber, 11u);
}

TEST(CaptureGraphTest, WithoutTheDecompressorAnMjpgCameraDoesNotConnectToRgb)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}});
    PreviewGraph preview(camera);
    // Any failure code will do: what matters is that the grabber does not get connected to a
    // format it was told to refuse.
    EXPECT_TRUE(FAILED(preview.Render()));
}

// The wrapper's answers next to the platform builder's for the same calls on twin graphs.
TEST(CaptureGraphTest, ForwardedOperationsAnswerWhatThePlatformBuilderAnswers)
{
    const ScopedMjpegDecompressor decompressor;
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}});
    // Each call may change the graph it works on, so each builder gets a graph and filters of its
    // own, built the same way. The operations below then run in the same order on both.
    PreviewGraph wrapped(camera);
    PreviewGraph direct(camera);
    ComPtr<ICaptureGraphBuilder2> platform;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&platform)));
    ASSERT_EQ(S_OK, platform->SetFiltergraph(direct.graph.Get()));

    ComPtr<IGraphBuilder> got;
    EXPECT_EQ(S_OK, wrapped.builder.GetFiltergraph(&got));
    // The very same interface pointer has to come back, not merely a graph that behaves alike.
    EXPECT_EQ(wrapped.graph.Get(), got.Get());

    // Connections made by one round are still there in the next, on both graphs alike. The later
    // types are therefore also compared on whatever the earlier ones left.
    const GUID* types[] = {&MEDIATYPE_Audio, nullptr, &MEDIATYPE_Video};
    for (const GUID* type : types) {
        EXPECT_EQ(platform->RenderStream(&PIN_CATEGORY_CAPTURE, type, direct.camera.Get(), nullptr,
                                         direct.grabberFilter.Get()),
                  wrapped.builder.RenderStream(&PIN_CATEGORY_CAPTURE, type, wrapped.camera.Get(), nullptr,
                                               wrapped.grabberFilter.Get()));
    }
    ComPtr<IAMStreamConfig> directConfig;
    ComPtr<IAMStreamConfig> wrappedConfig;
    EXPECT_EQ(platform->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, direct.camera.Get(),
                                      IID_IAMStreamConfig, reinterpret_cast<void**>(&directConfig)),
              wrapped.builder.FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, wrapped.camera.Get(),
                                            IID_IAMStreamConfig, reinterpret_cast<void**>(&wrappedConfig)));
    // The pointers themselves differ, as they come from two camera instances; only whether one was
    // found can be compared.
    EXPECT_EQ(directConfig == nullptr, wrappedConfig == nullptr);
    ComPtr<IPin> directPin;
    ComPtr<IPin> wrappedPin;
    EXPECT_EQ(platform->FindPin(direct.camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, FALSE, 0,
                                &directPin),
              wrapped.builder.FindPin(wrapped.camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                      FALSE, 0, &wrappedPin));
    // Both builders get the same times, and 1 and 2 as the start and stop cookies. The answers are
    // compared with each other, not with a fixed code.
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = MAXLONGLONG;
    EXPECT_EQ(platform->ControlStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, direct.camera.Get(), &start, &stop, 1, 2),
              wrapped.builder.ControlStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, wrapped.camera.Get(), &start,
                                            &stop, 1, 2));
    EXPECT_EQ(platform->AllocCapFile(L"C:\\capture-test.avi", 0),
              wrapped.builder.AllocCapFile(L"C:\\capture-test.avi", 0));
    // Equal answers could still hide different graphs, so the number of filters left in each is
    // compared as well.
    EXPECT_EQ(GraphFilters(direct.graph.Get()).size(), GraphFilters(wrapped.graph.Get()).size());
}

TEST(CaptureGraphTest, TheStreamPathLeavesNoFilterBehindWhenItFails)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath);
    PreviewGraph preview(camera);
    // Counts after the constructor has added its filters, so any increase later comes from
    // RenderStream.
    const std::size_t before = GraphFilters(preview.graph.Get()).size();
    EXPECT_TRUE(FAILED(preview.builder.RenderStream(nullptr, &MEDIATYPE_Stream, preview.camera.Get(), nullptr, nullptr)));
    EXPECT_EQ(before, GraphFilters(preview.graph.Get()).size());
    // A null source is refused as an argument error, and the graph has to stay as it was here too.
    EXPECT_EQ(E_INVALIDARG, preview.builder.RenderStream(nullptr, &MEDIATYPE_Stream, nullptr, nullptr, nullptr));
    EXPECT_EQ(before, GraphFilters(preview.graph.Get()).size());
}

// A measurement (opt-in with QUILLMARK_LONG_SWEEPS), of nothing of the program's but the
// counting: the handles and threads Wine leaves behind each time a filter graph is made and let
// go of, each time its filter mapper is searched for a filter that takes the camera's motion
// JPEG, and each time a preview graph of the camera is built and let go of (which searches it).
// The capture device keeps its one graph and the filters the first search found for these.
TEST(CaptureGraphTest, TheHandlesWinesGraphsAndFilterMapperLeaveAreMeasured)
{
    // Only the variable's presence is tested, not its value.
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a measurement: set QUILLMARK_LONG_SWEEPS";
    }
    constexpr int kRounds = 20;
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    // Each entry is one round that lets go of all it made before it returns. The graph of the
    // first entry is a temporary, released at the end of its statement.
    const std::pair<const char*, std::function<void()>> rounds[] = {
        {"a filter graph", [] { CreateGraph(); }},
        {"a search of the filter mapper",
         [] {
             ComPtr<IFilterMapper2> mapper;
             ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                              reinterpret_cast<void**>(&mapper)));
             // One pair of major type and subtype, which is why the call passes a count of 1 for
             // an array of two GUIDs.
             GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_MJPG};
             ComPtr<IEnumMoniker> found;
             ASSERT_EQ(S_OK, mapper->EnumMatchingFilters(&found, 0, TRUE, MERIT_UNLIKELY, TRUE, 1, types, nullptr,
                                                         nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr));
             ComPtr<IMoniker> moniker;
             // Walks the matches to the end without binding one, so no filter is created and only
             // the search itself is measured.
             while (found->Next(1, &moniker, nullptr) == S_OK) {
             }
         }},
        {"a preview graph of the camera",
         [&] {
             PreviewGraph preview(camera);
             EXPECT_EQ(S_OK, preview.Render());
         }},
    };
    for (const auto& [name, round] : rounds) {
        // One round ahead of the first count, so that what is loaded or set up once is not charged
        // to the twenty that follow.
        round();
        const Testing::ProcessCounts before = Testing::CountProcessHandlesAndThreads();
        for (int i = 0; i < kRounds; ++i) {
            round();
        }
        // Gives threads that end late, and their handles, time to go before the second count.
        Sleep(2000);
        const Testing::ProcessCounts after = Testing::CountProcessHandlesAndThreads();
        // The figures are for all twenty rounds together: +40 handles would be 2 a round. Nothing
        // is expected of them, so growth does not fail the test.
        std::printf("[ measured ] %s, %d times: %+d handles, %+d threads\n", name, kRounds,
                    after.handles - before.handles, after.threads - before.threads);
    }
}

TEST(VirtualCameraTest, LogsAmplifierAndExtensionUnitCalls)
{
    const ScopedVirtualCamera camera(L"Logged Camera", kVirtualPath, {{kBrightnessRangeProperty, L"0,255,1,128"}});
    const ComPtr<IBaseFilter> filter = BindCamera(camera);
    // Cleared after the bind, so the lines found below can only come from the calls made in this
    // test.
    ClearVirtualCameraLog();
    ComPtr<IAMVideoProcAmp> amplifier;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amplifier)));
    LONG minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
    EXPECT_EQ(S_OK, amplifier->GetRange(VideoProcAmp_Brightness, &minimum, &maximum, &step, &defaultValue, &caps));
    EXPECT_EQ(255, maximum);
    EXPECT_EQ(S_OK, amplifier->Set(VideoProcAmp_Brightness, 252, VideoProcAmp_Flags_Manual));
    // 13 lies beyond the last named amplifier property, VideoProcAmp_Gain at 9. The camera is to
    // accept and log it all the same.
    EXPECT_EQ(S_OK, amplifier->Set(13, 1, VideoProcAmp_Flags_Manual));
    LONG value = 0, flags = 0;
    EXPECT_EQ(S_OK, amplifier->Get(VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(252, value);
    ComPtr<IAMCameraControl> control;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control)));
    EXPECT_EQ(S_OK, control->Set(CameraControl_Focus, 40, CameraControl_Flags_Auto));
    ComPtr<IKsControl> ks;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&ks)));
    // A KSP_NODE is a KSPROPERTY followed by the node number. The size passed has to be that of
    // the whole structure, or the node would not be part of the request.
    KSP_NODE node = {};
    node.Property.Set = {0x63610682, 0x5070, 0x49AB, {0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D}};
    node.Property.Id = 19;
    // The topology flag 0x10000000 addresses the request to a node; with it goes 2 to set the
    // value or, further down, 1 to get it.
    node.Property.Flags = 0x10000002;
    node.NodeId = 2;
    ULONG command = 0x010000A1;
    ULONG returned = 0;
    EXPECT_EQ(S_OK, ks->KsProperty(&node.Property, sizeof(node), &command, sizeof(command), &returned));
    node.Property.Flags = 0x10000001;
    // Starts at 0, so it can only equal the command if the camera wrote it.
    ULONG readBack = 0;
    EXPECT_EQ(S_OK, ks->KsProperty(&node.Property, sizeof(node), &readBack, sizeof(readBack), &returned));
    EXPECT_EQ(command, readBack);

    const std::wstring log = VirtualCameraLog();
    // The log shows raw numbers: brightness is 0 and manual 2, giving "Set 0 252 2"; focus is 6
    // and auto 1, giving "Set 6 40 1". Data is shown byte by byte as it lies in memory, so
    // 0x010000A1 reads A1000001. The line for reading the property carries no data.
    for (const wchar_t* line : {L"Logged Camera: IAMVideoProcAmp::GetRange 0\n", L"Logged Camera: IAMVideoProcAmp::Set 0 252 2\n",
                                L"Logged Camera: IAMVideoProcAmp::Set 13 1 2\n", L"Logged Camera: IAMVideoProcAmp::Get 0\n",
                                L"Logged Camera: IAMCameraControl::Set 6 40 1\n",
                                L"Logged Camera: IKsControl::KsProperty {63610682-5070-49AB-B8CC-B3855E8D221D} 19 0x10000002 node 2 data A1000001\n",
                                L"Logged Camera: IKsControl::KsProperty {63610682-5070-49AB-B8CC-B3855E8D221D} 19 0x10000001 node 2\n"}) {
        // The message needs narrow characters; copying them one by one keeps the text because
        // these lines are plain ASCII.
        EXPECT_NE(std::wstring::npos, log.find(line)) << std::string(line, line + wcslen(line));
    }
}

// How far each frame of a 320 x 240 camera is zoomed, read from the green bar's width in its
// middle row: 40 pixels of the whole picture, twice that at zoom 2.
class ZoomWatch final : public IVantrixCamCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == __uuidof(IVantrixCamCallback) ? this : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and Release never
    // deletes it. QueryInterface can therefore hand out the pointer without AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID, const VIDEOINFOHEADER*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    // Called by the running graph while the test's thread waits in NextZoom, which is why the two
    // members are atomic. Buffers that are not a full 320 x 240 frame of 4 bytes a pixel are
    // passed over and do not count.
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID, GUID, double) override
    {
        if (length != 320 * 240 * 4) {
            return S_OK;
        }
        const BYTE* row = buffer + 120 * 320 * 4;
        int green = 0;
        for (int x = 0; x < 320; ++x) {
            const BYTE* pixel = row + x * 4;
            // Nearly pure green only, with some room for compression: blue and red below 40 and
            // green above 215.
            green += pixel[0] < 40 && pixel[1] > 215 && pixel[2] < 40 ? 1 : 0;
        }
        // 40 green pixels give 1.0, 80 give 2.0 and 100 give 2.5. The zoom is stored before the
        // count goes up, so a thread that sees the new count also sees a zoom at least that
        // recent.
        m_zoom.store(green / 40.0);
        ++m_frames;
        return S_OK;
    }

    // The zoom of a frame that the camera made after this call (at most a minute later: a busy
    // machine brings the frames late).
    double NextZoom()
    {
        // Waits for two more frames, because the next to arrive may have been made before the
        // call. With 10 counted so far, after is 11 and the loop ends at 12. If time runs out, the
        // last zoom seen is returned.
        const long after = m_frames.load() + 1;
        for (const ULONGLONG end = GetTickCount64() + 60000; m_frames.load() <= after && GetTickCount64() < end;) {
            Sleep(20);
        }
        return m_zoom.load();
    }

private:
    std::atomic<double> m_zoom{0.0};
    std::atomic<long> m_frames{0};
};

// The zoom unit of the hardware-zoom cameras: a command, then the button held and let go.
TEST(VirtualCameraTest, ItsZoomUnitZoomsThePictureWhileTheButtonIsHeld)
{
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    const ScopedVirtualCamera camera(L"Zooming", kVirtualPath, {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    PreviewGraph preview(camera);
    ASSERT_EQ(S_OK, preview.Render());
    ZoomWatch watch;
    CSampleGrabberCB grabberCallback;
    ASSERT_TRUE(SUCCEEDED(preview.RunInto(grabberCallback, &watch)));
    ComPtr<IKsControl> unit;
    ASSERT_EQ(S_OK, preview.camera->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&unit)));
    const auto write = [&](ULONG property, ULONG value) {
        return ExtensionUnitRequest(unit.Get(), kZoomExtensionUnitSet, property, kZoomExtensionUnitNode, false, &value,
                                    sizeof(value));
    };
    // The bar's edges blur a little in the frames' compression, and a zoomed bar's width is
    // rounded to whole pixels (a pixel is 0.025 of zoom): together up to three pixels.
    constexpr double kTolerance = 0.08;
    // The unzoomed picture is the baseline. Three pixels are 0.075 of zoom, just inside the
    // tolerance.
    EXPECT_NEAR(1.0, watch.NextZoom(), kTolerance);

    // A command alone does not zoom; the held button zooms on at the unit's pace until it is let
    // go. A busy machine may hold it longer than the second asked: the zoom reached is judged
    // against the time it was held, measured around the two writes.
    using Clock = ZoomUnit::Clock;
    const auto seconds = [](Clock::duration held) { return std::chrono::duration<double>(held).count(); };
    ASSERT_EQ(S_OK, write(kZoomCommandProperty, 0x010000A1));
    // Leaves time for a zoom to show if the command alone were to start one.
    Sleep(300);
    EXPECT_NEAR(1.0, watch.NextZoom(), kTolerance);
    // The unit takes the press between beforePress and pressed, and the release between
    // beforeRelease and released. The button was thus held for at least beforeRelease - pressed
    // and at most released - beforePress.
    const Clock::time_point beforePress = Clock::now();
    ASSERT_EQ(S_OK, write(kZoomButtonProperty, 1));
    const Clock::time_point pressed = Clock::now();
    Sleep(1000);
    const Clock::time_point beforeRelease = Clock::now();
    ASSERT_EQ(S_OK, write(kZoomButtonProperty, 0));
    const Clock::time_point released = Clock::now();
    const double zoomed = watch.NextZoom();
    // The lower bound stops at 8, so a long hold does not ask for more than that. At a pace of 2 a
    // second, for instance, one second held would ask for 3 less the tolerance. The upper bound
    // needs no such stop, since a limit can only make the zoom smaller.
    EXPECT_GT(zoomed, std::min(8.0, 1 + ZoomUnit::kFactorPerSecond * seconds(beforeRelease - pressed)) - kTolerance);
    EXPECT_LT(zoomed, 1 + ZoomUnit::kFactorPerSecond * seconds(released - beforePress) + kTolerance);
    Sleep(500);
    EXPECT_NEAR(zoomed, watch.NextZoom(), kTolerance) << "the zoom went on after the release";

    // Out again: held for longer than the way back, it stops at the whole picture.
    ASSERT_EQ(S_OK, write(kZoomCommandProperty, 0x010000A2));
    // The press comes after the new command, which turns the direction round for this hold.
    ASSERT_EQ(S_OK, write(kZoomButtonProperty, 1));
    // The time the way back takes, plus half a second. From zoom 3 at a pace of 2 a second, for
    // instance, that is 1,000 + 500 ms.
    Sleep(static_cast<DWORD>((zoomed - 1) / ZoomUnit::kFactorPerSecond * 1000) + 500);
    // Read while the button is still held, so it shows that the zoom ends at 1 by itself and not
    // through the release.
    EXPECT_NEAR(1.0, watch.NextZoom(), kTolerance);
    ASSERT_EQ(S_OK, write(kZoomButtonProperty, 0));
    preview.Stop();
}

TEST(VirtualCameraTest, InstancesTakeTheirVariantsFromThePropertyBag)
{
    // "0" takes an interface away and "1" adds the preview pin. The queries below show that the
    // bound instance follows these values.
    const ScopedVirtualCamera plain(L"Plain", kVirtualPath,
                                    {{kVideoProcAmpProperty, L"0"}, {kCameraControlProperty, L"0"}, {kKsControlProperty, L"0"},
                                     {kPreviewPinProperty, L"1"}, {kBrightnessRangeProperty, L"0,0,1,0"}});
    const ComPtr<IBaseFilter> filter = BindCamera(plain);
    void* object = nullptr;
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IAMVideoProcAmp, &object));
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IAMCameraControl, &object));
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IKsControl, &object));
    ComPtr<IPin> preview;
    EXPECT_EQ(S_OK, filter->FindPin(L"Preview", &preview));
}

TEST(VirtualCameraTest, AFailingRunFailsTheGraphAndAFileLogFollowsTheVariable)
{
    const ScopedMjpegDecompressor decompressor;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring logFile = std::wstring(folder) + L"virtual-camera-test.log";
    // A log left by an earlier run could otherwise satisfy the checks at the end.
    DeleteFileW(logFile.c_str());
    // Set before the camera is bound, so that its very first call, the load of its properties,
    // reaches the file.
    SetEnvironmentVariableW(kLogFileVariable, logFile.c_str());
    // The run result is written in hex: 80004005 is E_FAIL.
    const ScopedVirtualCamera camera(L"Failing", kVirtualPath,
                                     {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}, {kRunResultProperty, L"80004005"}});
    {
        // The inner scope lets go of the graph and the camera before the log is read.
        PreviewGraph preview(camera);
        ASSERT_EQ(S_OK, preview.Render());
        // Wine's graph may start filters after Run returns: the failure then shows in its state.
        HRESULT hr = preview.Run();
        if (SUCCEEDED(hr)) {
            ComPtr<IMediaControl> control;
            preview.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
            OAFilterState state = State_Stopped;
            // Waits up to five seconds for a pending state change and answers with its failure, if
            // it had one.
            hr = control->GetState(5000, &state);
        }
        EXPECT_TRUE(FAILED(hr));
        preview.Stop();
    }
    // The variable belongs to the whole process; left set, it would send the logs of later tests
    // to this file.
    SetEnvironmentVariableW(kLogFileVariable, nullptr);
    // Sharing for writing lets the file open even if the log is still held open by its writer.
    // OPEN_EXISTING makes the test fail when no log was written.
    HANDLE file = CreateFileW(logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char text[4096] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    CloseHandle(file);
    DeleteFileW(logFile.c_str());
    // Built from the number of bytes read, at most 4,095. If the read fails, that is 0 and both
    // searches below fail.
    const std::string content(text, read);
    EXPECT_NE(std::string::npos, content.find("Failing: IPersistPropertyBag::Load\n"));
    // A graph pauses its filters before it runs them, so this line is there although the run
    // itself fails.
    EXPECT_NE(std::string::npos, content.find("Failing: IMediaFilter::Pause\n"));
}

} // namespace
} // namespace Quillmark::CaptureTests

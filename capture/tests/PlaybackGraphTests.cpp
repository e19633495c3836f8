// The process's playback graph through its flat functions, on the generated clips played by
// Wine's DirectShow with its GStreamer decoders: frames, sound, volume, the end of the file, the
// event thread, files that cannot play, filters that cannot be made or connected, the answers
// without a graph, buffers with their type and position, the running-object table, and the
// grabber callback.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <mfapi.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include "capture/CPalySampleGrabberCB.h"
#include "capture/PlaybackVolumeTable.h"
#include "capture/VideoMediaTypeAttributes.h"
#include "capture/tests/CaptureMediaSupport.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/PlaybackTestSupport.h"
#include "capture/tests/fixtures/FixtureClassFactory.h"
#include "capture/tests/fixtures/FixtureFilter.h"
#include "capture/tests/fixtures/FixtureInputPin.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "testing/MessagePump.h"
#include "testing/TemporaryFolder.h"

namespace Quillmark::CaptureTests {
namespace {

const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

fs::path Clip(const wchar_t* name)
{
    return fs::path(CaptureFixtures::CaptureMediaFolder()) / name;
}

class PlaybackGraphTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, SetPlayCallback(&m_player)); }
    void TearDown() override
    {
        ReleaseProcessPlayback();
        EXPECT_EQ(1, m_player.References()) << "the holder let the player go";
        PlaybackGraph& graph = ProcessPlaybackGraph();
        EXPECT_FALSE(PlaybackGraphProbe::HoldsEventThread(graph));
        EXPECT_EQ(PlaybackGraphProbe::EventThreadsStarted(graph), PlaybackGraphProbe::EventThreadsEnded(graph));
    }

    RecordingPlayCallback m_player;
};

// Expects what a played clip tells its player up to the end: one media type of 32-bit RGB at
// 320 x 240, as many frames of that size as ffprobe counts (give or take one), one end after
// which the event thread ends.
void ExpectEveryFrameToOneEnd(RecordingPlayCallback& player, const ProbedVideo& probed)
{
    const std::vector<RecordingPlayCallback::MediaType> types = player.Types();
    ASSERT_EQ(1u, types.size());
    EXPECT_EQ(MEDIASUBTYPE_RGB32, types[0].subtype);
    EXPECT_EQ(320, types[0].width);
    EXPECT_EQ(240, types[0].height);
    ASSERT_TRUE(player.WaitForEnd(30000));
    const std::vector<RecordingPlayCallback::Frame> frames = player.Frames();
    EXPECT_NEAR(probed.frames, static_cast<double>(frames.size()), 1.0);
    for (const RecordingPlayCallback::Frame& frame : frames) {
        ASSERT_EQ(320 * 240 * 4, frame.length);
        ASSERT_EQ(320, frame.width);
        ASSERT_EQ(240, frame.height);
        ASSERT_EQ(MEDIASUBTYPE_RGB32, frame.subtype);
    }
    PlaybackGraph& graph = ProcessPlaybackGraph();
    for (const ULONGLONG end = GetTickCount64() + 30000;
         PlaybackGraphProbe::EventThreadRunning(graph) && GetTickCount64() < end;) {
        Sleep(20);
    }
    EXPECT_FALSE(PlaybackGraphProbe::EventThreadRunning(graph));
    EXPECT_EQ(1, player.Ends());
}

TEST_F(PlaybackGraphTest, ClipsPlayEveryFrameWithTheirSoundToOneEnd)
{
    for (const wchar_t* name : {L"clip.wmv", L"clip.mpg"}) {
        SCOPED_TRACE(testing::Message() << "clip " << fs::path(name).string());
        const ProbedVideo probed = ReadProbe(Clip(name));
        ASSERT_GT(probed.frames, 0);
        ASSERT_GT(probed.frameRate, 0);
        m_player.Forget();

        ASSERT_EQ(0, OpenPlaybackFile(Clip(name).wstring().c_str()));
        ASSERT_EQ(0, RunPlayback());
        PlaybackGraph& graph = ProcessPlaybackGraph();
        EXPECT_TRUE(PlaybackGraphProbe::SoundConnected(graph)) << "the audio renderer's input is not connected";
        for (const int level : {66, 0, 7, 100}) {
            ASSERT_EQ(0, SetPlaybackVolume(level));
            long volume = 1;
            ASSERT_TRUE(PlaybackGraphProbe::GetVolume(graph, &volume));
            EXPECT_EQ(PlaybackVolume(level), volume) << "level " << level;
        }
        LONGLONG duration = 0;
        ASSERT_EQ(0, GetPlaybackDuration(&duration));
        EXPECT_NEAR(probed.duration, duration / 1e7, 1.0 / probed.frameRate);
        ExpectEveryFrameToOneEnd(m_player, probed);
    }
}

// Stands in for a class of the system while it lives: this apartment's CoCreateInstance of the
// class finds the registered factory before the registry's server.
class ClassStandIn {
public:
    ClassStandIn(const CLSID& classId, CaptureFixtures::FilterClassFactory::Make make) : m_factory(make)
    {
        m_registered = CoRegisterClassObject(classId, &m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~ClassStandIn()
    {
        if (SUCCEEDED(m_registered)) {
            CoRevokeClassObject(m_cookie);
        }
    }
    ClassStandIn(const ClassStandIn&) = delete;
    ClassStandIn& operator=(const ClassStandIn&) = delete;

    HRESULT Registered() const { return m_registered; }

private:
    CaptureFixtures::FilterClassFactory m_factory;
    HRESULT m_registered = E_FAIL;
    DWORD m_cookie = 0;
};

// A renderer whose input takes no type at all: the sound has nowhere to go.
class RendererTakingNothing final : public CaptureFixtures::FilterBase {
public:
    RendererTakingNothing() : FilterBase(CLSID_AudioRender), m_input(*this) {}

    static FilterBase* Make() { return new (std::nothrow) RendererTakingNothing; }

protected:
    std::vector<IPin*> Pins() override { return {&m_input}; }

private:
    class Input final : public CaptureFixtures::InputPin {
    public:
        explicit Input(FilterBase& filter) : InputPin(filter, L"In") {}

    protected:
        bool Accepts(const AM_MEDIA_TYPE&) override { return false; }
        HRESULT OnReceive(IMediaSample*) override { return E_UNEXPECTED; }
    };
    Input m_input;
};

// A class whose object cannot be made.
CaptureFixtures::FilterBase* MakeNothing()
{
    return nullptr;
}

TEST_F(PlaybackGraphTest, WithoutItsSoundAClipPlaysSilentAndWithoutItsVideoChainItDoesNotOpen)
{
    const ProbedVideo probed = ReadProbe(Clip(L"clip.wmv"));
    ASSERT_GT(probed.frames, 0);
    const struct {
        const char* name;
        CLSID classId;
        CaptureFixtures::FilterClassFactory::Make make;
        bool plays;
        bool sound;
    } cases[] = {
        {"no audio renderer", CLSID_AudioRender, &MakeNothing, true, false},
        {"an audio renderer that takes no sound", CLSID_AudioRender, &RendererTakingNothing::Make, true, false},
        {"no AVI splitter", CLSID_AviSplitter, &MakeNothing, true, true},
        {"no null renderer", CLSID_NullRenderer, &MakeNothing, false, false},
        {"no sample grabber", CLSID_SampleGrabber, &MakeNothing, false, false},
    };
    for (const auto& missing : cases) {
        SCOPED_TRACE(missing.name);
        m_player.Forget();
        // The graph keeps its audio renderer from open to open: each case's filters are made anew.
        ProcessPlaybackGraph().Teardown();
        const ClassStandIn standIn(missing.classId, missing.make);
        ASSERT_EQ(S_OK, standIn.Registered());
        PlaybackGraph& graph = ProcessPlaybackGraph();
        if (!missing.plays) {
            EXPECT_EQ(-1, OpenPlaybackFile(Clip(L"clip.wmv").wstring().c_str()));
            EXPECT_EQ(0, graph.Run()) << "a graph without its video chain runs later";
            Sleep(300);
            EXPECT_TRUE(m_player.Frames().empty());
            EXPECT_EQ(0, m_player.Ends());
            continue;
        }
        ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.wmv").wstring().c_str()));
        ASSERT_EQ(0, RunPlayback());
        EXPECT_EQ(missing.sound, PlaybackGraphProbe::SoundConnected(graph));
        ExpectEveryFrameToOneEnd(m_player, probed);
    }
}

TEST_F(PlaybackGraphTest, FilesThatCannotPlayAreToldNoTypeAndDoNotRun)
{
    Testing::TemporaryFolder folder;
    const fs::path text = fs::path(folder.Path()) / L"notes.wmv";
    std::ofstream(text) << "Not a video, only text named like one.\n";
    // Wine's splitters give the .avi no motion-JPEG output, so its grabber cannot connect.
    for (const fs::path& path : {text, Clip(L"clip.avi"), fs::path(folder.Path()) / L"missing.mpg"}) {
        SCOPED_TRACE(path.string());
        m_player.Forget();
        EXPECT_EQ(-1, OpenPlaybackFile(path.wstring().c_str()));
        const std::vector<RecordingPlayCallback::MediaType> types = m_player.Types();
        ASSERT_EQ(1u, types.size());
        EXPECT_EQ(GUID_NULL, types[0].subtype);
        EXPECT_EQ(0, types[0].width);
        EXPECT_EQ(0, types[0].height);
        EXPECT_EQ(0, ProcessPlaybackGraph().Run()) << "a graph that failed its build runs later";
        Sleep(300);
        EXPECT_TRUE(m_player.Frames().empty());
        EXPECT_EQ(0, m_player.Ends());
    }
}

TEST_F(PlaybackGraphTest, AStoppedGraphNeitherRunsNorPausesUntilTheNextOpen)
{
    ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.wmv").wstring().c_str()));
    ASSERT_EQ(0, RunPlayback());
    PlaybackGraph& graph = ProcessPlaybackGraph();
    EXPECT_EQ(1, graph.Pause());
    ASSERT_EQ(0, StopPlayback());
    EXPECT_EQ(0, GetPlaybackPosition());
    EXPECT_EQ(0, graph.Run());
    EXPECT_EQ(0, graph.Pause());
    EXPECT_EQ(0, graph.Stop());
    m_player.Forget();
    Sleep(300);
    EXPECT_TRUE(m_player.Frames().empty());
    EXPECT_EQ(0, GetPlaybackPosition());

    ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.wmv").wstring().c_str()));
    ASSERT_EQ(0, RunPlayback());
    EXPECT_EQ(1, graph.Pause());
    EXPECT_EQ(1, graph.Run());
}

TEST_F(PlaybackGraphTest, AShortPauseKeepsTheEventThreadAndALongerOneEndsIt)
{
    PlaybackGraph& graph = ProcessPlaybackGraph();
    ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.mpg").wstring().c_str()));
    ASSERT_EQ(0, RunPlayback());
    const LONG started = PlaybackGraphProbe::EventThreadsStarted(graph);
    const LONG ended = PlaybackGraphProbe::EventThreadsEnded(graph);
    ASSERT_TRUE(PlaybackGraphProbe::EventThreadRunning(graph));
    ASSERT_EQ(0, PausePlayback());
    ASSERT_EQ(0, RunPlayback());
    // The event thread looks at a pause only when its one-second wait for an event ends: a run
    // that came first keeps it, and only a thread that ended is followed by a new one (on a busy
    // machine the pause and the run may take longer than the wait).
    EXPECT_TRUE(PlaybackGraphProbe::EventThreadRunning(graph));
    EXPECT_EQ(PlaybackGraphProbe::EventThreadsEnded(graph) - ended,
              PlaybackGraphProbe::EventThreadsStarted(graph) - started);

    const LONG beforeTheLongerPause = PlaybackGraphProbe::EventThreadsStarted(graph);
    ASSERT_EQ(0, PausePlayback());
    for (const ULONGLONG end = GetTickCount64() + 30000;
         PlaybackGraphProbe::EventThreadRunning(graph) && GetTickCount64() < end;) {
        Sleep(20);
    }
    ASSERT_FALSE(PlaybackGraphProbe::EventThreadRunning(graph)) << "a paused graph's event thread keeps waiting";
    EXPECT_EQ(0, m_player.Ends());
    ASSERT_EQ(0, RunPlayback());
    EXPECT_EQ(beforeTheLongerPause + 1, PlaybackGraphProbe::EventThreadsStarted(graph));
    EXPECT_TRUE(m_player.WaitForEnd(30000));
    EXPECT_EQ(1, m_player.Ends());
}

// The running-object table's entries of this process's graphs.
int GraphsInRunningObjectTable()
{
    ComPtr<IRunningObjectTable> table;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(GetRunningObjectTable(0, &table)) || FAILED(table->EnumRunning(&monikers)) ||
        FAILED(CreateBindCtx(0, &context))) {
        return -1;
    }
    wchar_t ours[32];
    swprintf(ours, 32, L"pid %08x", static_cast<unsigned>(GetCurrentProcessId()));
    int count = 0;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, &name))) {
            const std::wstring text = name;
            CoTaskMemFree(name);
            if (text.find(L"FilterGraph ") != std::wstring::npos && text.find(ours) != std::wstring::npos) {
                ++count;
            }
        }
    }
    return count;
}

// The states of the process's graph the next tests put it in: none, a clip that failed to
// build (a text file), a clip playing, paused after a seek to 1.2 s, or stopped.
enum class GraphState { None, FailedBuild, Playing, PausedAt1200Milliseconds, Stopped };

void PutGraphIn(GraphState state, const fs::path& textFile)
{
    PlaybackGraph& graph = ProcessPlaybackGraph();
    graph.Teardown();
    if (state == GraphState::None) {
        return;
    }
    if (state == GraphState::FailedBuild) {
        ASSERT_EQ(-1, OpenPlaybackFile(textFile.wstring().c_str()));
        return;
    }
    ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.wmv").wstring().c_str()));
    ASSERT_EQ(0, RunPlayback());
    if (state == GraphState::PausedAt1200Milliseconds) {
        ASSERT_EQ(0, PausePlayback());
        ASSERT_EQ(0, SeekPlayback(12'000'000));
    } else if (state == GraphState::Stopped) {
        ASSERT_EQ(0, StopPlayback());
    }
}

TEST_F(PlaybackGraphTest, RateSeekDurationAndVolumeAnswerWhetherTheirInterfaceIsHeld)
{
    Testing::TemporaryFolder folder;
    const fs::path text = fs::path(folder.Path()) / L"notes.wmv";
    std::ofstream(text) << "Not a video, only text named like one.\n";
    // Wine's graph takes any rate and keeps none (its rate reads 1.0 and the clip plays at its
    // own pace), so only the answers are compared.
    const struct {
        GraphState state;
        int rate;
        int seek;
        int duration;
        int volume;
    } cases[] = {
        {GraphState::None, 0, 0, 0, 0},
        {GraphState::FailedBuild, 1, 1, 1, 0},
        {GraphState::Playing, 1, 1, 1, 1},
        {GraphState::Stopped, 1, 1, 1, 1},
    };
    PlaybackGraph& graph = ProcessPlaybackGraph();
    for (const auto& answers : cases) {
        SCOPED_TRACE(static_cast<int>(answers.state));
        PutGraphIn(answers.state, text);
        EXPECT_EQ(answers.rate, graph.SetRate(2.0));
        LONGLONG duration = 0;
        EXPECT_EQ(answers.duration, graph.GetDuration(&duration));
        EXPECT_EQ(answers.volume, graph.SetVolume(50));
        EXPECT_EQ(answers.seek, graph.Seek(0));
    }
}

TEST_F(PlaybackGraphTest, ABufferGoesOnWithTheConnectedTypeAtItsPositionInTheFile)
{
    Testing::TemporaryFolder folder;
    const fs::path text = fs::path(folder.Path()) / L"notes.wmv";
    std::ofstream(text) << "Not a video, only text named like one.\n";
    // A buffer of a length no frame of the clip has, told apart from the graph's own frames.
    constexpr long kLength = 12;
    const struct {
        GraphState state;
        int answer;
        GUID subtype;
        int width;
        int height;
        double time;
    } cases[] = {
        {GraphState::None, 0, GUID_NULL, 0, 0, 0.25},
        // The grabber is there but not connected: its type cannot be read.
        {GraphState::FailedBuild, -1, GUID_NULL, 0, 0, 0},
        {GraphState::Playing, 0, MEDIASUBTYPE_RGB32, 320, 240, 0.25},
        // After a seek the graph's sample times count from the new position.
        {GraphState::PausedAt1200Milliseconds, 0, MEDIASUBTYPE_RGB32, 320, 240, 1.45},
    };
    for (const auto& buffer : cases) {
        SCOPED_TRACE(static_cast<int>(buffer.state));
        PutGraphIn(buffer.state, text);
        m_player.Forget();
        BYTE bytes[kLength] = {};
        EXPECT_EQ(buffer.answer, OnPlaybackBuffer(bytes, kLength, 0.25));
        std::vector<RecordingPlayCallback::Frame> ours;
        for (const RecordingPlayCallback::Frame& frame : m_player.Frames()) {
            if (frame.length == kLength) {
                ours.push_back(frame);
            }
        }
        if (buffer.answer != 0) {
            EXPECT_TRUE(ours.empty());
            continue;
        }
        ASSERT_EQ(1u, ours.size());
        EXPECT_EQ(buffer.subtype, ours[0].subtype);
        EXPECT_EQ(buffer.width, ours[0].width);
        EXPECT_EQ(buffer.height, ours[0].height);
        EXPECT_DOUBLE_EQ(buffer.time, ours[0].time);
    }
}

// The entry keeps its graph manager alive, with a thread and dozens of handles: only the graph
// that plays has one, and the next open or a teardown takes it out.
TEST_F(PlaybackGraphTest, OnlyThePlayingGraphIsInTheRunningObjectTable)
{
    const int before = GraphsInRunningObjectTable();
    ASSERT_GE(before, 0);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        ASSERT_EQ(0, OpenPlaybackFile(Clip(L"clip.mpg").wstring().c_str()));
        ASSERT_EQ(0, RunPlayback());
        EXPECT_EQ(before + 1, GraphsInRunningObjectTable());
    }
    ProcessPlaybackGraph().Teardown();
    EXPECT_EQ(before, GraphsInRunningObjectTable());
}

TEST_F(PlaybackGraphTest, TheHolderKeepsOneReferenceOnThePlayer)
{
    EXPECT_EQ(2, m_player.References());
    RecordingPlayCallback other;
    ASSERT_EQ(0, SetPlayCallback(&other));
    EXPECT_EQ(1, m_player.References());
    EXPECT_EQ(2, other.References());
    ASSERT_EQ(0, SetPlayCallback(&m_player));
    EXPECT_EQ(1, other.References());
    EXPECT_EQ(2, m_player.References());
}

TEST(CPalySampleGrabberCBTest, AnswersItselfAndHandsBuffersToThePlayer)
{
    CPalySampleGrabberCB callback;
    void* object = nullptr;
    EXPECT_EQ(S_OK, callback.QueryInterface(IID_IUnknown, &object));
    EXPECT_EQ(static_cast<ISampleGrabberCB*>(&callback), object);
    EXPECT_EQ(S_OK, callback.QueryInterface(IID_ISampleGrabberCB, &object));
    EXPECT_EQ(static_cast<ISampleGrabberCB*>(&callback), object);
    EXPECT_EQ(E_NOINTERFACE, callback.QueryInterface(IID_IBaseFilter, &object));
    EXPECT_EQ(nullptr, object);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(2u, callback.AddRef());
        EXPECT_EQ(1u, callback.Release());
    }
    EXPECT_EQ(S_OK, callback.SampleCB(0.0, nullptr));

    RecordingPlayCallback player;
    ASSERT_EQ(0, SetPlayCallback(&player));
    EXPECT_EQ(E_POINTER, callback.BufferCB(1.0, nullptr, 4));
    BYTE frame[8] = {};
    // Without a graph there is no connected type: the frame goes on with none.
    EXPECT_EQ(S_OK, callback.BufferCB(2.5, frame, 8));
    SetPlayCallback(nullptr);
    const std::vector<RecordingPlayCallback::Frame> frames = player.Frames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(8, frames[0].length);
    EXPECT_EQ(2.5, frames[0].time);
    EXPECT_EQ(GUID_NULL, frames[0].subtype);
    EXPECT_EQ(0, frames[0].width);
}

TEST(CPalySampleGrabberCBTest, DataMapHoldsAZeroHeaderAndAFrameOfTheScreensDepth)
{
    CPalySampleGrabberCB callback;
    EXPECT_EQ(nullptr, callback.DataMapFrame());
    ASSERT_EQ(S_OK, callback.CreateDataMap(64, 48));
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(64 * 48 * bits / 8, callback.DataMapFrameSize());
    ASSERT_NE(nullptr, callback.DataMapFrame());

    // Another process's view of the same mapping.
    KernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, L"DataMap"));
    ASSERT_TRUE(mapping);
    const auto* view = static_cast<const DWORD*>(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 8));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0u, view[0]);
    EXPECT_EQ(0u, view[1]);
    callback.DataMapFrame()[0] = 0x5A;
    EXPECT_EQ(0x5Au, reinterpret_cast<const BYTE*>(view)[8]);
    UnmapViewOfFile(view);

    ASSERT_EQ(S_OK, callback.CreateDataMap(16, 16));
    EXPECT_EQ(16 * 16 * bits / 8, callback.DataMapFrameSize());
    EXPECT_EQ(E_FAIL, callback.CreateDataMap(-65536, 65536));
    EXPECT_EQ(nullptr, callback.DataMapFrame());
}

TEST(VideoMediaTypeAttributesTest, FillsEveryAttributeOfAVideoType)
{
    ASSERT_EQ(S_OK, MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET));
    {
        ComPtr<IMFMediaType> type;
        ASSERT_EQ(S_OK, MFCreateMediaType(&type));
        ASSERT_EQ(S_OK, SetVideoMediaTypeAttributes(type.Get(), MFVideoFormat_RGB32, 320, 240, 30000, 1001, 4, 3));
        GUID guid = GUID_NULL;
        EXPECT_EQ(S_OK, type->GetGUID(MF_MT_MAJOR_TYPE, &guid));
        EXPECT_EQ(MFMediaType_Video, guid);
        EXPECT_EQ(S_OK, type->GetGUID(MF_MT_SUBTYPE, &guid));
        EXPECT_EQ(MFVideoFormat_RGB32, guid);
        UINT32 first = 0;
        UINT32 second = 0;
        EXPECT_EQ(S_OK, MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &first, &second));
        EXPECT_EQ(320u, first);
        EXPECT_EQ(240u, second);
        EXPECT_EQ(S_OK, MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, &first, &second));
        EXPECT_EQ(30000u, first);
        EXPECT_EQ(1001u, second);
        EXPECT_EQ(S_OK, MFGetAttributeRatio(type.Get(), MF_MT_PIXEL_ASPECT_RATIO, &first, &second));
        EXPECT_EQ(4u, first);
        EXPECT_EQ(3u, second);
        EXPECT_EQ(2u, MFGetAttributeUINT32(type.Get(), MF_MT_INTERLACE_MODE, 0));
        EXPECT_EQ(1u, MFGetAttributeUINT32(type.Get(), MF_MT_ALL_SAMPLES_INDEPENDENT, 0));
        EXPECT_EQ(1u, MFGetAttributeUINT32(type.Get(), MF_MT_FIXED_SIZE_SAMPLES, 0));
        EXPECT_EQ(E_POINTER, SetVideoMediaTypeAttributes(nullptr, MFVideoFormat_RGB32, 1, 1, 1, 1, 1, 1));
    }
    MFShutdown();
}

} // namespace
} // namespace Quillmark::CaptureTests

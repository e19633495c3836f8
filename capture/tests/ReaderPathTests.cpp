// The canvas object's Media Foundation reader paths on a real canvas under Wine: the frame queue
// of a reader recording, device-change codes, the reader's end of stream, cameras Wine does
// not list and a camera of the test's own read through Wine's source reader, the generated
// clips through Wine's source reader with seeking and pausing, an end from before a seek that
// comes after it, the handles and threads opens leave, the MP4 recording through a fake sink
// writer, and the failures the owner is told of.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include <dbt.h>
#include <mfapi.h>
#include <mferror.h>

#include <gtest/gtest.h>

#include "canvas/FrameFormats.h"
#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/AudioEnumerator.h"
#include "capture/CPreview.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FakeAudioEndpoints.h"
#include "capture/tests/FakeCameraSource.h"
#include "capture/tests/FakeSinkWriter.h"
#include "capture/tests/FakeSourceReader.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "testing/ProcessCounts.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::AudioEnumerator;
using Quillmark::CPreview;
using Quillmark::CPreviewProbe;
using Quillmark::ReaderRequests;
using Quillmark::CaptureTests::FakeCameraActivate;
using Quillmark::CaptureTests::FakeCameraSource;
using Quillmark::CaptureTests::FakeCameraStream;
using Quillmark::CaptureTests::FakeMediaPlatform;
using Quillmark::CaptureTests::FakePlatform;
using Quillmark::CaptureTests::FakeSinkWriter;
using Quillmark::CaptureTests::FakeSourceReader;
using Quillmark::CaptureTests::Guid;
using Quillmark::CaptureTests::Number;
using Quillmark::CaptureTests::Pair;

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::MediaEnvironment);

std::wstring Media(const wchar_t* name)
{
    return (std::filesystem::path(Quillmark::CaptureFixtures::CaptureMediaFolder()) / name).wstring();
}

// A camera's video type as a device lists it: 15 frames a second, pixels 8:9, and the bit rate a
// motion-JPEG type states.
ComPtr<IMFMediaType> CameraType(const GUID& subtype, UINT32 width, UINT32 height)
{
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(S_OK, MFCreateMediaType(&type));
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, width, height);
    MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, 15, 1);
    MFSetAttributeRatio(type.Get(), MF_MT_PIXEL_ASPECT_RATIO, 8, 9);
    type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    type->SetUINT32(MF_MT_AVG_BITRATE, 5000000);
    return type;
}

// A sample of one frame of the clips' size, as a reader hands it out.
ComPtr<IMFSample> ClipSizedFrame()
{
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(MFCreateSample(&sample)) || FAILED(MFCreateMemoryBuffer(320 * 240 * 4, &buffer))) {
        return nullptr;
    }
    buffer->SetCurrentLength(320 * 240 * 4);
    sample->AddBuffer(buffer.Get());
    return sample;
}

// A fake reader's flushes answered each on a thread of its own, as Wine answers on one of its
// queue's; the answers are waited for at the latest when it goes. Its lock is taken by the thread
// that asks a flush and by the one that waits for the answers.
class FlushAnswers {
public:
    FlushAnswers(CPreview& object, int& context) : m_object(object), m_context(context) {}
    ~FlushAnswers() { Join(); }
    FlushAnswers(const FlushAnswers&) = delete;
    FlushAnswers& operator=(const FlushAnswers&) = delete;

    // The fake reader's flush: its answer is on its way.
    HRESULT Answer()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_answers.emplace_back([this] { m_object.OnFlush(0, &m_context); });
        return S_OK;
    }

    // Waits for the answers given so far.
    void Join()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (std::thread& answer : m_answers) {
            answer.join();
        }
        m_answers.clear();
    }

private:
    CPreview& m_object;
    int& m_context;
    std::mutex m_lock;
    std::vector<std::thread> m_answers;
};

// A camera of the test's own: the source with its native types, sending red 320 x 240 frames,
// and the device that activates it.
struct TestCamera {
    ComPtr<FakeCameraSource> source;
    ComPtr<FakeCameraActivate> device;
};

// Red in limited-range 4:2:2.
constexpr BYTE kRedY = 81;
constexpr BYTE kRedU = 90;
constexpr BYTE kRedV = 240;
const wchar_t* const kHardwareZoomCamera =
    L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&2&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";
const wchar_t* const kOtherCamera =
    L"\\\\?\\usb#vid_1111&pid_2222&mi_00#7&3&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";

TestCamera MakeCamera(const std::vector<ComPtr<IMFMediaType>>& types, const wchar_t* link)
{
    TestCamera camera;
    camera.source.Attach(new FakeCameraSource(types, Quillmark::CaptureTests::Yuy2Frame(320, 240, kRedY, kRedU, kRedV)));
    camera.device.Attach(new FakeCameraActivate(link, camera.source.Get()));
    return camera;
}

// A canvas object on a 640 x 360 window that is its owner, with fake writers and no audio
// endpoints.
class ReaderPathTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 360);
        Testing::PumpMessagesFor(100);
        ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &m_object));
        m_object->SetMediaPlatform(m_media);
    }

    void TearDown() override
    {
        if (m_object) {
            m_object->CloseCamera();
            m_object->ReleaseCallbacks();
            m_object = nullptr;
        }
        m_window.reset();
        ComFixture::TearDown();
    }

    // Pumps until the stream asks for count frames (at most a minute, on a busy machine).
    static void WaitForRequests(FakeCameraStream& stream, int count)
    {
        Testing::PumpMessagesUntil([&] { return stream.requests >= count; }, 60000);
    }

    // Pumps until half a second passes without a playback position (at most 10 s); the
    // positions that came.
    std::vector<LPARAM> PositionsUntilQuiet()
    {
        std::vector<LPARAM> seen;
        for (int window = 0; window < 20; ++window) {
            m_window->Forget();
            Testing::PumpMessagesFor(500);
            const std::vector<Notification> positions = m_window->Received(NotifyPlaybackPosition);
            if (positions.empty()) {
                return seen;
            }
            for (const Notification& position : positions) {
                seen.push_back(position.value);
            }
        }
        ADD_FAILURE() << "the positions did not stop";
        return seen;
    }

    // Opens clip.wmv, with its sound or without it: its sound then left unread. The open's result.
    HRESULT OpenClip(bool sound)
    {
        const HRESULT opened = m_object->OpenMediaFile(Media(L"clip.wmv"));
        if (opened == S_OK && !sound) {
            CPreviewProbe::DetachSoundSink(*m_object.Get());
        }
        return opened;
    }

    // Opens clip.wmv without its sound and pauses it once its frames have stopped coming: nothing
    // more is asked of the reader, and a frame shows without waiting. The open's result; nothing
    // more is done when it is not S_OK.
    HRESULT OpenClipPausedWithoutSound()
    {
        const HRESULT opened = OpenClip(false);
        if (opened != S_OK) {
            return opened;
        }
        EXPECT_EQ(S_OK, m_object->PauseReading());
        PositionsUntilQuiet();
        return opened;
    }

    FakePlatform m_audioPlatform{{}};
    AudioEnumerator m_audio{m_audioPlatform};
    FakeMediaPlatform m_media{m_audio};
    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<CPreview> m_object;
};

// Eight frames wait at most for the recording's worker: a ninth is dropped.
TEST_F(ReaderPathTest, ANinthWaitingFrameIsDropped)
{
    std::vector<ComPtr<IMFSample>> frames(9);
    for (ComPtr<IMFSample>& frame : frames) {
        ASSERT_EQ(S_OK, MFCreateSample(&frame));
        EXPECT_EQ(S_OK, m_object->QueueRecordingFrame(frame.Get()));
    }
    EXPECT_EQ(8u, CPreviewProbe::QueuedFrames(*m_object.Get()));
}

// A device-interface broadcast of each kind, with and without a reader camera open.
TEST_F(ReaderPathTest, DeviceEventsGiveTheirCodes)
{
    struct Case {
        const char* name;
        WPARAM event;
        DWORD deviceType;
        GUID interfaceClass;
        const wchar_t* path;
        const wchar_t* openCamera;
        bool shortHeader;
        int code;
    };
    const wchar_t* camera = L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1&0&0000#{6994ad05-93ef-11d0-a3cc-00a0c9223196}\\global";
    const wchar_t* sameCameraUpper =
        L"\\\\?\\USB#VID_3C4D&PID_F0CA&MI_00#7&1&0&0000#{E5323777-F976-4F5B-9B55-B94699C46E44}\\GLOBAL";
    const wchar_t* other = L"\\\\?\\usb#vid_1111&pid_2222&mi_00#7&9&0&0000#{6994ad05-93ef-11d0-a3cc-00a0c9223196}";
    const wchar_t* microphone = L"\\\\?\\swd#mmdevapi#{0.0.1.00000000}";
    using Quillmark::KsCategoryAudio;
    using Quillmark::KsCategoryVideo;
    const Case cases[] = {
        {"audio arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone, nullptr, false, 2},
        {"video arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, nullptr, false, 5},
        {"video arrives, camera open", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, camera,
         false, 6},
        {"audio leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone, nullptr,
         false, 1},
        {"open camera leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, sameCameraUpper,
         camera, false, 4},
        {"other camera leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, camera,
         false, 6},
        {"video leaves, none open", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other,
         nullptr, false, 6},
        {"another class", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, Quillmark::KsCategoryCapture, other, nullptr,
         false, 0},
        {"a volume", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, KsCategoryAudio, microphone, nullptr, false, 0},
        {"too short for its class", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone,
         nullptr, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewProbe::SetSymbolicLink(*m_object.Get(), c.openCamera);
        std::vector<BYTE> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + wcslen(c.path) * sizeof(wchar_t));
        auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
        header->dbcc_size = c.shortHeader ? sizeof(DEV_BROADCAST_HDR) : static_cast<DWORD>(bytes.size());
        header->dbcc_devicetype = c.deviceType;
        header->dbcc_classguid = c.interfaceClass;
        std::memcpy(header->dbcc_name, c.path, (wcslen(c.path) + 1) * sizeof(wchar_t));
        int code = -1;
        EXPECT_EQ(S_OK, m_object->CheckDeviceEvent(c.event, reinterpret_cast<DEV_BROADCAST_HDR*>(header), &code));
        EXPECT_EQ(c.code, code);
    }
    int code = -1;
    EXPECT_EQ(S_OK, m_object->CheckDeviceEvent(DBT_DEVNODES_CHANGED, nullptr, &code));
    EXPECT_EQ(0, code);
    CPreviewProbe::SetSymbolicLink(*m_object.Get(), nullptr);
}

// Wine lists no video capture source: the reader camera cannot open, and says so by its
// result alone.
TEST_F(ReaderPathTest, AReaderCameraWineDoesNotListFailsToOpen)
{
    m_window->Forget();
    EXPECT_TRUE(FAILED(m_object->OpenCameraAt(0)));
    EXPECT_TRUE(m_window->Received(NotifyDeviceOpened).empty() ||
                m_window->Received(NotifyDeviceOpened).back().value == 0);
    EXPECT_EQ(E_POINTER, m_object->OpenCameraDevice(nullptr, nullptr));
}

// The end of a file's stream rewinds and tells the owner; a zero duration seeks to the start.
TEST_F(ReaderPathTest, TheEndOfTheStreamIsPostedAndSeekingWithoutDurationStaysAtTheStart)
{
    int context = 1;
    m_window->Forget();
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, nullptr, &context));
    const std::vector<Notification> ended = m_window->Received(NotifyEndOfStream);
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ(0, ended[0].value);
    // Nothing reads: a failed status or a sound sample has nothing to go to.
    EXPECT_EQ(S_OK, m_object->OnReadSample(E_FAIL, 0, 0, 0, nullptr, &context));
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(S_OK, m_object->Seek(0, 500));
    EXPECT_EQ(S_OK, m_object->Seek(1, 500));
}

// The generated .wmv clip through Wine's source reader: it plays, its duration and height
// posted, its frames paced and their time posted. (Wine 8's source resolver never returns for
// the generated .avi and .mpg clips: measured, so they are not opened here.)
TEST_F(ReaderPathTest, AClipPlaysThroughWinesSourceReader)
{
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
    EXPECT_EQ(1u, m_window->Received(NotifyPlaying).size());
    const std::vector<Notification> duration = m_window->Received(NotifyDuration);
    ASSERT_EQ(1u, duration.size());
    EXPECT_EQ(L"00:00:03", std::wstring(reinterpret_cast<const wchar_t*>(duration[0].value)));
    const std::vector<Notification> height = m_window->Received(NotifyVideoHeight);
    ASSERT_EQ(1u, height.size());
    EXPECT_EQ(L"240p", std::wstring(reinterpret_cast<const wchar_t*>(height[0].value)));
    // Until a position past the clip's first tenth came, however late a busy machine plays it.
    Testing::PumpMessagesUntil([&] {
        const std::vector<Notification> told = m_window->Received(NotifyPlaybackPosition);
        return std::any_of(told.begin(), told.end(), [](const Notification& position) { return position.value > 100; });
    });
    const std::vector<Notification> positions = m_window->Received(NotifyPlaybackPosition);
    ASSERT_FALSE(positions.empty());
    // Wine's reader hands some frames out of their order: the positions are checked as a set.
    const auto [lowest, highest] = std::minmax_element(
        positions.begin(), positions.end(), [](const Notification& a, const Notification& b) { return a.value < b.value; });
    EXPECT_EQ(0, lowest->value);
    EXPECT_GT(highest->value, 100);
    EXPECT_LE(highest->value, 1000);
    EXPECT_FALSE(m_window->Received(NotifyPlaybackTime).empty());
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// The generated tone as a media source, made on a thread of its own within the time given; a
// made source is shut down at once. False when it was not made in time: the thread then waits on
// (for a lock a reader let go of on its own work queue holds forever) and is left behind.
bool ToneSourceMadeWithin(DWORD milliseconds)
{
    struct Made {
        std::atomic<bool> done{false};
        HRESULT result = E_PENDING;
    };
    auto made = std::make_shared<Made>();
    std::thread([made] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ComPtr<IMFSourceResolver> resolver;
        HRESULT hr = MFCreateSourceResolver(&resolver);
        MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
        ComPtr<IUnknown> object;
        if (SUCCEEDED(hr)) {
            hr = resolver->CreateObjectFromURL(Media(L"tone.wav").c_str(), MF_RESOLUTION_MEDIASOURCE, nullptr, &type,
                                               &object);
        }
        ComPtr<IMFMediaSource> source;
        if (SUCCEEDED(hr)) {
            hr = object->QueryInterface(IID_PPV_ARGS(&source));
        }
        if (SUCCEEDED(hr)) {
            source->Shutdown();
        }
        made->result = hr;
        made->done = true;
        CoUninitialize();
    }).detach();
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!made->done && GetTickCount64() < end) {
        Sleep(10);
    }
    EXPECT_TRUE(!made->done || SUCCEEDED(made->result)) << std::hex << made->result;
    return made->done;
}

// A clip closed while Wine's reader is still reading it: the reader is let go of only once
// nothing asked of it is unanswered, so a media source made afterwards, on another thread, is
// made at once, round after round. A reader let go of carelessly hangs the process in about one
// round of ten, hence the many rounds.
TEST_F(ReaderPathTest, AClipClosedWhileItIsReadLeavesLaterMediaSourcesFree)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        m_window->Forget();
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
        Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000);
        Testing::PumpMessagesFor(200);
        EXPECT_EQ(S_OK, m_object->CloseCamera());
        ASSERT_TRUE(ToneSourceMadeWithin(30000));
    }
}

// Whether the call, made on a thread of its own, returned within the time given. One that did
// not is left behind, waiting.
bool ReturnsWithin(std::function<void()> call, DWORD milliseconds)
{
    struct Done {
        Quillmark::KernelHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };
    auto done = std::make_shared<Done>();
    std::thread thread([done, call = std::move(call)] {
        call();
        SetEvent(done->event.Get());
    });
    if (WaitForSingleObject(done->event.Get(), milliseconds) != WAIT_OBJECT_0) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

// The clip seeked again and again while its sound plays: the audio renderer keeps asking for the
// clip's sound on a work queue of Media Foundation's while the reader moves, and each end of the
// sound moves it back to the start. Every seek, and the close after them, returns (the bound
// only tells a hang from a slow machine).
TEST_F(ReaderPathTest, SeeksWhileTheClipsSoundPlaysReturnAndSoDoesTheCloseAfterThem)
{
    constexpr DWORD kHangGuard = 20000;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        m_window->Forget();
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
        ASSERT_TRUE(
            Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 5000));
        for (int seek = 0; seek < 8; ++seek) {
            const int perMille = (round * 137 + seek * 251) % 1000;
            ASSERT_TRUE(ReturnsWithin(
                [&] {
                    m_object->Seek(0, perMille);
                    m_object->Seek(1, perMille);
                },
                kHangGuard))
                << "seek " << seek << " to " << perMille;
            Testing::PumpMessagesFor(30 * (seek % 4));
        }
        ASSERT_TRUE(ReturnsWithin([&] { m_object->CloseCamera(); }, kHangGuard));
    }
}

// The failures a window is told of as PreviewErrorMessage, while the object lives: those a pump
// dispatches and those still waiting in the queue.
class PostedFailures {
public:
    explicit PostedFailures(HWND window) : m_window(window)
    {
        SetPropW(window, kProperty, this);
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }
    ~PostedFailures()
    {
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        RemovePropW(m_window, kProperty);
    }
    PostedFailures(const PostedFailures&) = delete;
    PostedFailures& operator=(const PostedFailures&) = delete;

    std::vector<HRESULT> Take()
    {
        MSG message{};
        while (PeekMessageW(&message, m_window, kPreviewErrorMessage, kPreviewErrorMessage, PM_REMOVE)) {
            m_failures.push_back(static_cast<HRESULT>(message.wParam));
        }
        return std::exchange(m_failures, {});
    }

private:
    static constexpr UINT kPreviewErrorMessage = WM_APP + 1;
    static constexpr const wchar_t* kProperty = L"QuillmarkPostedFailures";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<PostedFailures*>(GetPropW(window, kProperty));
        if (message == kPreviewErrorMessage) {
            self->m_failures.push_back(static_cast<HRESULT>(wParam));
            return 0;
        }
        return CallWindowProcW(self->m_previous, window, message, wParam, lParam);
    }

    HWND m_window;
    WNDPROC m_previous = nullptr;
    std::vector<HRESULT> m_failures;
};

// The values of the notifications of one code the window was told of after the mark, which a
// test posts to it once a seek's press has returned: every notification posted before its move
// was made is queued before the mark, and reading waits for the release.
std::vector<LPARAM> AfterTheMark(CanvasWindow& window, NotifyCode code)
{
    window.TakePosted();
    std::vector<LPARAM> values;
    for (const Notification& notification : window.Notifications()) {
        if (notification.code == NotifyUndoAvailable) {
            values.clear();
        } else if (notification.code == code) {
            values.push_back(notification.value);
        }
    }
    return values;
}

std::vector<LPARAM> PositionsAfterTheMark(CanvasWindow& window)
{
    return AfterTheMark(window, NotifyPlaybackPosition);
}

// Whether the window was told that many positions after the mark, or the place's one of a clip
// that is paused (by its end, or before the seek) and has no move waiting.
bool SettledAfterTheMark(CanvasWindow& window, CPreview& object, size_t frames)
{
    const size_t shown = PositionsAfterTheMark(window).size();
    return shown >= frames ||
           (shown >= 1 && !CPreviewProbe::ReadingEnabled(object) && !CPreviewProbe::ReaderMoves(object).waiting);
}

// The mark: a notification the reader paths never post.
void Mark(CanvasWindow& window)
{
    PostMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyUndoAvailable), 0);
}

// The positions posted after the mark until the clip's end (at most a minute away, however busy
// the machine), in the order they came.
std::vector<LPARAM> PositionsUntilTheEnd(CanvasWindow& window)
{
    EXPECT_TRUE(
        Testing::PumpMessagesUntil([&] { return !AfterTheMark(window, NotifyEndOfStream).empty(); }, 60000));
    std::vector<LPARAM> positions;
    bool marked = false;
    for (const Notification& notification : window.Notifications()) {
        if (notification.code == NotifyUndoAvailable) {
            marked = true;
            positions.clear();
        } else if (marked && notification.code == NotifyEndOfStream) {
            break;
        } else if (notification.code == NotifyPlaybackPosition) {
            positions.push_back(notification.value);
        }
    }
    return positions;
}

// Seeks in a row while the clip plays, with its sound and without, back to back and 5 to 40 ms
// apart: the owner is told of no failure, and the clip plays from the last seek's place to its
// end, every position there at or after that place. The clip's end rewinds it, paused; each
// round plays it again from the start.
TEST_F(ReaderPathTest, SeeksInARowFailNothingAndTheClipPlaysFromTheLastOnesPlaceToItsEnd)
{
    struct Case {
        const char* name;
        int seeks;
        bool apart;
        bool sound;
    };
    const Case cases[] = {
        {"2 back to back", 2, false, false},       {"5 back to back", 5, false, false},
        {"2 apart", 2, true, false},               {"5 apart", 5, true, false},
        {"2 back to back, sound", 2, false, true}, {"5 back to back, sound", 5, false, true},
        {"2 apart, sound", 2, true, true},         {"5 apart, sound", 5, true, true},
    };
    // Near the end, so that a round plays a few frames only.
    constexpr LPARAM kLast = 900;
    PostedFailures failures(m_window->Handle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, OpenClip(c.sound));
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            for (int seek = 0; seek < c.seeks; ++seek) {
                const int perMille = seek + 1 == c.seeks ? kLast : 100 + (round * 137 + seek * 251) % 800;
                EXPECT_EQ(S_OK, m_object->Seek(0, perMille));
                // What was posted before the last seek's press returned is from before it. A
                // mark, rather than forgetting what came: a test thread late on a busy machine
                // would forget the clip's end with the rest.
                if (seek + 1 == c.seeks) {
                    Mark(*m_window);
                }
                EXPECT_EQ(S_OK, m_object->Seek(1, perMille));
                if (c.apart) {
                    Sleep(5 + (round * 7 + seek * 13) % 36);
                }
            }
            const std::vector<LPARAM> positions = PositionsUntilTheEnd(*m_window);
            EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
            ASSERT_FALSE(positions.empty());
            EXPECT_GE(*std::min_element(positions.begin(), positions.end()), kLast);
            EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 950);
            EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 1000);
            m_window->Forget();
            ASSERT_EQ(S_OK, m_object->ResumeReading());
        }
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// After a seek the positions count from the seek's place, whatever the reader still hands out
// from before it or from the key frame before that place: seeking to 0.7 of the clip while its
// sound plays, from later and from earlier in it, the first position after the seek, and every
// one until the clip's end, lies between that place and the end, and no failure is told.
TEST_F(ReaderPathTest, AfterASeekThePositionsCountFromItsPlace)
{
    constexpr LPARAM kPlace = 700;
    PostedFailures failures(m_window->Handle());
    ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const int from = round % 2 == 0 ? 900 : 200;
        ASSERT_EQ(S_OK, m_object->Seek(0, from));
        Mark(*m_window);
        ASSERT_EQ(S_OK, m_object->Seek(1, from));
        ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return !PositionsAfterTheMark(*m_window).empty(); }, 30000));
        ASSERT_EQ(S_OK, m_object->Seek(0, kPlace));
        Mark(*m_window);
        ASSERT_EQ(S_OK, m_object->Seek(1, kPlace));
        const std::vector<LPARAM> positions = PositionsUntilTheEnd(*m_window);
        EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
        ASSERT_FALSE(positions.empty());
        EXPECT_GE(positions.front(), kPlace);
        EXPECT_GE(*std::min_element(positions.begin(), positions.end()), kPlace);
        EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 1000);
        m_window->Forget();
        ASSERT_EQ(S_OK, m_object->ResumeReading());
    }
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// Rounds of the seek tests below: enough to meet a race now and then, and many more with
// QUILLMARK_LONG_SWEEPS set.
int SeekRounds(int rounds)
{
    return std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr ? 100 : rounds;
}

std::string Listed(const std::vector<LPARAM>& positions)
{
    std::string text;
    for (const LPARAM position : positions) {
        text += " " + std::to_string(position);
    }
    return text;
}

// Back to 0.25 of the clip after a few frames from 0.8, with its sound and without, round after
// round: the first frame shown after the seek is the new place's (Wine's reader answered a read
// asked before the seek from the old place after the seek, and that frame, paced 2 s ahead,
// held up the new place's, which then came in a rush), and the frames show in the order of
// their times (frames waiting for their time on several of the reader's threads raced).
// A clip that reached its end before a press is paused at its start, and the seek shows the
// place's frame only; the clip then plays on from there. One round lets the clip play to its
// end first; a test thread seconds late on a busy machine does the same to any round.
TEST_F(ReaderPathTest, ASeekBackShowsTheNewPlaceFirstAndItsFramesInOrder)
{
    constexpr LPARAM kFrom = 800;
    constexpr LPARAM kPlace = 250;
    // Four frames past the place, however many the window reads at once.
    constexpr LPARAM kNear = 300;
    constexpr int kEndedRound = 1;
    PostedFailures failures(m_window->Handle());
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        ASSERT_EQ(S_OK, OpenClip(sound));
        // Four frames from the place, or the place's frame of a clip its end paused.
        const auto settled = [&] { return SettledAfterTheMark(*m_window, *m_object.Get(), 4); };
        // Plays on from the place when the seek left the clip paused; an end told after the
        // press came from before it.
        const auto playOn = [&] {
            if (PositionsAfterTheMark(*m_window).size() >= 4) {
                return;
            }
            EXPECT_EQ(std::vector<LPARAM>{}, AfterTheMark(*m_window, NotifyEndOfStream));
            EXPECT_EQ(S_OK, m_object->ResumeReading());
        };
        std::vector<std::string> failed;
        const int rounds = SeekRounds(10);
        for (int round = 0; round < rounds; ++round) {
            if (round == kEndedRound) {
                ASSERT_TRUE(Testing::PumpMessagesUntil(
                    [&] { return !m_window->Received(NotifyEndOfStream).empty(); }, 60000));
            }
            ASSERT_EQ(S_OK, m_object->Seek(0, kFrom));
            Mark(*m_window);
            ASSERT_EQ(S_OK, m_object->Seek(1, kFrom));
            ASSERT_TRUE(Testing::PumpMessagesUntil(settled, 30000));
            if (round == kEndedRound) {
                EXPECT_EQ(1u, PositionsAfterTheMark(*m_window).size());
            }
            playOn();
            ASSERT_EQ(S_OK, m_object->Seek(0, kPlace));
            Mark(*m_window);
            ASSERT_EQ(S_OK, m_object->Seek(1, kPlace));
            ASSERT_TRUE(Testing::PumpMessagesUntil(settled, 30000));
            playOn();
            const std::vector<LPARAM> positions = PositionsAfterTheMark(*m_window);
            if (positions.front() < kPlace || positions.front() > kNear ||
                !std::is_sorted(positions.begin(), positions.end())) {
                failed.push_back("round " + std::to_string(round) + ":" + Listed(positions));
            }
            m_window->Forget();
        }
        EXPECT_EQ(std::vector<std::string>{}, failed) << failed.size() << " of " << rounds << " rounds";
        EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// Six seeks in a quick run, round after round, while the clip plays with its sound and while it
// is paused: the slider pressed, dragged and let go at each place, 0 to 24 ms apart. The last
// one's place wins. The first position shown after its press is of that place (from it to two
// frames past it), and so is every one after it, in the order of their times and none more than
// three frames past the one before; paused, the place's frame alone is shown (once for each move
// to it made on its own: a press's move made before the drag came shows it, and so does the
// release's). No failure is told.
TEST_F(ReaderPathTest, AfterSixQuickSeeksTheLastPlaceWins)
{
    constexpr int kSeeks = 6;
    // Two and three frames of the 3 s clip at 25 frames a second.
    constexpr LPARAM kNear = 27;
    constexpr LPARAM kStep = 40;
    PostedFailures failures(m_window->Handle());
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing with its sound");
        ASSERT_EQ(S_OK, OpenClip(true));
        std::vector<std::string> failed;
        const int rounds = SeekRounds(50);
        for (int round = 0; round < rounds; ++round) {
            if (paused) {
                ASSERT_EQ(S_OK, m_object->PauseReading());
            } else if (!CPreviewProbe::ReadingEnabled(*m_object.Get())) {
                ASSERT_EQ(S_OK, m_object->ResumeReading());
            }
            const LPARAM last = 150 + round * 97 % 500;
            for (int seek = 0; seek < kSeeks; ++seek) {
                const int place = seek + 1 == kSeeks ? static_cast<int>(last) : 50 + (round * 131 + seek * 223) % 900;
                ASSERT_EQ(S_OK, m_object->Seek(0, place));
                if (seek + 1 == kSeeks) {
                    Mark(*m_window);
                }
                ASSERT_EQ(S_OK, m_object->Seek(2, place));
                ASSERT_EQ(S_OK, m_object->Seek(1, place));
                Sleep((round * 7 + seek * 11) % 25);
            }
            // Three frames from the place, or the place's frame of a paused clip and a little more
            // for any frame after it.
            const auto settled = [&] { return SettledAfterTheMark(*m_window, *m_object.Get(), 3); };
            const bool shown = Testing::PumpMessagesUntil(settled, 30000);
            if (paused) {
                Testing::PumpMessagesFor(50);
            }
            const std::vector<LPARAM> positions = PositionsAfterTheMark(*m_window);
            bool leapt = false;
            for (size_t i = 1; i < positions.size(); ++i) {
                leapt = leapt || positions[i] - positions[i - 1] > kStep;
            }
            if (!shown || positions.front() < last || positions.front() > last + kNear || leapt ||
                !std::is_sorted(positions.begin(), positions.end()) ||
                (paused && std::any_of(positions.begin(), positions.end(),
                                       [&](LPARAM position) { return position != positions.front(); }))) {
                failed.push_back("round " + std::to_string(round) + " to " + std::to_string(last) + ":" +
                                 Listed(positions));
            }
            m_window->Forget();
        }
        EXPECT_EQ(std::vector<std::string>{}, failed) << failed.size() << " of " << rounds << " rounds";
        EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// A frame earlier than one shown already, which waited for its time on another of the reader's
// threads, is not shown after it.
TEST_F(ReaderPathTest, AFrameEarlierThanOneShownIsNotShownAfterIt)
{
    ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
    int context = 1;
    m_window->Forget();
    // A stream that is not the clip's sound, 2.5 s, 2.4 s and 2.6 s in.
    for (const LONGLONG time : {25000000LL, 24000000LL, 26000000LL}) {
        const ComPtr<IMFSample> frame = ClipSizedFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0x7FFF, 0, time, frame.Get(), &context));
    }
    const std::vector<Notification> positions = m_window->Received(NotifyPlaybackPosition);
    ASSERT_EQ(2u, positions.size());
    // A tenth of a second of three apart.
    EXPECT_NEAR(33, positions[1].value - positions[0].value, 1);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// Frames whose times start again, as a camera's may: ten frames from 2 s on, then ten from 0 on,
// are all shown, each run in its order.
TEST_F(ReaderPathTest, FramesWhoseTimesStartAgainAreAllShown)
{
    ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
    int context = 1;
    m_window->Forget();
    for (const LONGLONG start : {20000000LL, 0LL}) {
        for (int frame = 0; frame < 10; ++frame) {
            const ComPtr<IMFSample> sample = ClipSizedFrame();
            ASSERT_TRUE(sample);
            // A stream that is not the clip's sound, 40 ms apart.
            EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0x7FFF, 0, start + frame * 400000LL, sample.Get(), &context));
        }
    }
    std::vector<LPARAM> positions;
    for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
        positions.push_back(position.value);
    }
    ASSERT_EQ(20u, positions.size()) << Listed(positions);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.begin() + 10)) << Listed(positions);
    EXPECT_TRUE(std::is_sorted(positions.begin() + 10, positions.end())) << Listed(positions);
    EXPECT_GT(positions[9], positions[10]);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

double Milliseconds(LONGLONG counterTicks)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counterTicks) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

LONGLONG CounterNow()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Runs of frames while the clip plays, each paced by its own times as the first is: runs whose
// times start again, each further back than the one before, and runs that go on from the one
// before once the clip was paused a while and resumed. Each frame is handed over as the reader's
// callback hands it and returns once shown, so a run of four frames 20 ms apart takes at least
// 60 ms of the counter's ticks from its first frame's handing over to its last's return (shown as
// they came, it took a millisecond or two). Every frame is shown, each run in its order.
TEST_F(ReaderPathTest, FramesWhoseTimesStartAgainOrGoOnAfterAPauseArePaced)
{
    struct Case {
        const char* name;
        int runs;
        bool startAgain;
        DWORD paused;
    };
    const Case cases[] = {
        {"times that start again", 50, true, 0},
        {"resumed after a pause", 20, false, 100},
    };
    constexpr int kFrames = 4;
    constexpr LONGLONG kApart = 200000;
    // Each run that starts again 2 s before the one before it: further back than frames racing
    // on the reader's threads can be.
    constexpr LONGLONG kRunsApart = 20000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int context = 1;
        std::atomic<bool> gone{false};
        FlushAnswers flushes(*m_object.Get(), context);
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [] { return S_OK; }, [&] { return flushes.Answer(); }, gone, [] { return S_OK; }));
        CPreviewProbe::ReadFrom(*m_object.Get(), reader.Get(), (c.runs + 1) * kRunsApart);
        reader = nullptr;
        // Playing; the reads the frames ask for are answered by the test's frames alone.
        CPreviewProbe::ResumeWithoutReading(*m_object.Get());
        const ComPtr<IMFSample> sample = ClipSizedFrame();
        ASSERT_TRUE(sample);
        m_window->Forget();
        std::vector<std::string> unpaced;
        for (int run = 0; run < c.runs; ++run) {
            if (c.paused > 0 && run > 0) {
                ASSERT_EQ(S_OK, m_object->PauseReading());
                Sleep(c.paused);
                ASSERT_EQ(S_OK, m_object->ResumeReading());
            }
            const LONGLONG start = c.startAgain ? (c.runs - run) * kRunsApart : run * kFrames * kApart;
            const LONGLONG handedOver = CounterNow();
            for (int frame = 0; frame < kFrames; ++frame) {
                // A stream that is not the clip's sound.
                EXPECT_EQ(S_OK,
                          m_object->OnReadSample(S_OK, 0x7FFF, 0, start + frame * kApart, sample.Get(), &context));
            }
            const double took = Milliseconds(CounterNow() - handedOver);
            if (took < (kFrames - 1) * kApart / 10000.0) {
                unpaced.push_back("run " + std::to_string(run) + ": " + std::to_string(took) + " ms");
            }
        }
        EXPECT_EQ(std::vector<std::string>{}, unpaced) << unpaced.size() << " of " << c.runs << " runs";
        std::vector<LPARAM> positions;
        for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
            positions.push_back(position.value);
        }
        ASSERT_EQ(static_cast<size_t>(c.runs * kFrames), positions.size()) << Listed(positions);
        for (int run = 0; run < c.runs; ++run) {
            const auto first = positions.begin() + run * kFrames;
            EXPECT_TRUE(std::is_sorted(first, first + kFrames)) << Listed(positions);
        }
        EXPECT_EQ(S_OK, m_object->CloseCamera());
        flushes.Join();
        EXPECT_TRUE(gone);
    }
}

// A seek made as the clip ends, 0 to 63 ms after a seek to its last frames, with its sound and
// without: the reader stays at the seek's place, never rewound by the end that came from before
// the seek (that end waited for the frames being shown and for the object's lock, and rewound
// and paused the clip once the seek's move was made meanwhile). The clip plays on from the place,
// or, when its end came before the seek and paused it, shows the place's frame.
TEST_F(ReaderPathTest, ASeekAsTheClipEndsIsNotUndoneByThatEnd)
{
    constexpr int kEnd = 975;
    constexpr LPARAM kPlace = 300;
    PostedFailures failures(m_window->Handle());
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        ASSERT_EQ(S_OK, OpenClip(sound));
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, m_object->GetDuration(&duration));
        std::vector<std::string> failed;
        const int rounds = SeekRounds(15);
        for (int round = 0; round < rounds; ++round) {
            ASSERT_EQ(S_OK, m_object->Seek(0, kEnd));
            ASSERT_EQ(S_OK, m_object->Seek(1, kEnd));
            Sleep(round * 37 % 64);
            ASSERT_EQ(S_OK, m_object->Seek(0, static_cast<int>(kPlace)));
            Mark(*m_window);
            ASSERT_EQ(S_OK, m_object->Seek(1, static_cast<int>(kPlace)));
            // Five frames from the place, or the place's frame of a clip its end paused.
            const auto settled = [&] { return SettledAfterTheMark(*m_window, *m_object.Get(), 5); };
            const bool played = Testing::PumpMessagesUntil(settled, 20000);
            const std::vector<LPARAM> positions = PositionsAfterTheMark(*m_window);
            const ReaderRequests::Moves moves = CPreviewProbe::ReaderMoves(*m_object.Get());
            bool ended = false;
            bool marked = false;
            for (const Notification& notification : m_window->Notifications()) {
                marked = marked || notification.code == NotifyUndoAvailable;
                ended = ended || (marked && notification.code == NotifyEndOfStream);
            }
            if (!played || ended || moves.position != kPlace * duration / 1000 || positions.front() < kPlace ||
                positions.back() >= kEnd) {
                failed.push_back("round " + std::to_string(round) + (ended ? " ended" : "") + " at " +
                                 std::to_string(moves.position * 1000 / duration) + ":" + Listed(positions));
            }
            if (!CPreviewProbe::ReadingEnabled(*m_object.Get())) {
                m_object->ResumeReading();
            }
            m_window->Forget();
        }
        EXPECT_EQ(std::vector<std::string>{}, failed) << failed.size() << " of " << rounds << " rounds";
        EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// An end of the clip whose read a seek's flush left unanswered (it was quiet a while, as a read
// is on a busy machine) and whose callback comes only after the seek's move, as Wine's may: the
// clip stays at the seek's place, and the reader is asked the picture's stream again, also when
// the clip was paused before the seek (the answer is then the seek's frame, or the end). The end
// it answers then, at the clip's end, ends the clip as any end does. The object lock is free
// whenever the reader is called (the move at the flush's answer, the doubt's read, the rewind's
// flush): the reader's calls may wait for its other threads, whose callbacks take that lock.
TEST_F(ReaderPathTest, AnEndFromBeforeASeekThatComesAfterItLeavesTheSeekAlone)
{
    constexpr LONGLONG kDuration = 30000000;
    constexpr int kPlace = 500;
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        int context = 1;
        std::atomic<int> reads{0};
        std::atomic<bool> gone{false};
        std::mutex lock;
        // The reader's calls made with the object lock held.
        std::vector<std::string> locked;
        const auto call = [&](const char* name) {
            if (!CPreviewProbe::ObjectLockFree(*m_object.Get())) {
                std::lock_guard<std::mutex> hold(lock);
                locked.emplace_back(name);
            }
        };
        FlushAnswers flushes(*m_object.Get(), context);
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                call("read");
                ++reads;
                return S_OK;
            },
            [&]() -> HRESULT {
                call("flush");
                return flushes.Answer();
            },
            gone,
            [&]() -> HRESULT {
                call("position");
                return S_OK;
            }));
        CPreviewProbe::ReadFrom(*m_object.Get(), reader.Get(), kDuration);
        // The read whose answer is that end.
        ASSERT_EQ(S_OK, m_object->ResumeReading());
        if (paused) {
            ASSERT_EQ(S_OK, m_object->PauseReading());
        }
        const unsigned made = CPreviewProbe::ReaderMoves(*m_object.Get()).made;
        // The resume's read is asked on the object's own thread: counted before the seek's.
        ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return reads == 1; }, 20000));
        const int readsBefore = reads;
        ASSERT_EQ(S_OK, m_object->Seek(0, kPlace));
        ASSERT_EQ(S_OK, m_object->Seek(1, kPlace));
        // The seek's move is made on the reader's side, and its release's read asked after it.
        ASSERT_TRUE(Testing::PumpMessagesUntil(
            [&] {
                const ReaderRequests::Moves now = CPreviewProbe::ReaderMoves(*m_object.Get());
                return !now.waiting && now.made > made && now.position == kPlace * kDuration / 1000 &&
                       reads > readsBefore;
            },
            20000));
        m_window->Forget();
        const int asked = reads;
        EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, nullptr, &context));
        EXPECT_TRUE(m_window->Received(NotifyEndOfStream).empty());
        ReaderRequests::Moves moves = CPreviewProbe::ReaderMoves(*m_object.Get());
        EXPECT_FALSE(moves.waiting);
        EXPECT_EQ(kPlace * kDuration / 1000, moves.position);
        EXPECT_EQ(!paused, CPreviewProbe::ReadingEnabled(*m_object.Get()));
        EXPECT_EQ(asked + 1, reads);
        // The reader's answer to that read.
        EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, nullptr, &context));
        EXPECT_EQ(1u, m_window->Received(NotifyEndOfStream).size());
        EXPECT_FALSE(CPreviewProbe::ReadingEnabled(*m_object.Get()));
        EXPECT_TRUE(
            Testing::PumpMessagesUntil([&] { return !CPreviewProbe::ReaderMoves(*m_object.Get()).waiting; }, 20000));
        moves = CPreviewProbe::ReaderMoves(*m_object.Get());
        EXPECT_EQ(0, moves.position);
        EXPECT_EQ(S_OK, m_object->CloseCamera());
        flushes.Join();
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(std::vector<std::string>{}, locked);
    }
}

// A fake reader that counts its reads and the positions set, and answers its flushes, through
// which the object plays a file of the duration from its first sample.
struct CountingReaderPath {
    CountingReaderPath(CPreview& object, LONGLONG duration)
        : flushes(object, context),
          reader(new FakeSourceReader(
              [this]() -> HRESULT {
                  ++reads;
                  return S_OK;
              },
              [this] { return flushes.Answer(); }, gone,
              [this]() -> HRESULT {
                  ++positions;
                  return S_OK;
              }))
    {
        CPreviewProbe::ReadFrom(object, reader.Get(), duration);
    }

    int context = 1;
    std::atomic<int> reads{0};
    std::atomic<int> positions{0};
    std::atomic<bool> gone{false};
    FlushAnswers flushes;
    ComPtr<IMFSourceReader> reader;
};

// Hands over the reader's frame of a seek's place, at the time, on a stream that is not the clip's
// sound: the window is told its position alone, the place's.
void ExpectThePlacesFrameAlone(CPreview& object, CanvasWindow& window, int& context, LONGLONG time, LPARAM place)
{
    const ComPtr<IMFSample> frame = ClipSizedFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(S_OK, object.OnReadSample(S_OK, 0x7FFF, 0, time, frame.Get(), &context));
    const std::vector<Notification> positions = window.Received(NotifyPlaybackPosition);
    ASSERT_EQ(1u, positions.size());
    EXPECT_EQ(place, positions[0].value);
}

// Moved from the clip's end, Wine's reader may answer the reads after the move with that end
// again until its source has told it that its streams moved; it moves each stream apart, so the
// sound of the new place may come first. A seek to the middle of the clip, paused by its end,
// whose reads are answered by a sample of the place's sound and then by the end is not taken for
// the clip's end (nothing told, the clip not rewound): the move is made again and the picture's
// stream read again, and the frame of the place that answers shows. A seek to the clip's end,
// whose reads only the end answers, ends the clip after a few such moves.
TEST_F(ReaderPathTest, AnEndThatAnswersASeekMadeFromTheClipsEndIsNotTakenForTheEndOfItsPlace)
{
    constexpr LONGLONG kDuration = 30000000;
    ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
    CountingReaderPath path(*m_object.Get(), kDuration);
    int& context = path.context;
    const std::atomic<int>& reads = path.reads;
    const std::atomic<int>& positions = path.positions;
    // The end answers the read asked last: once the reader has moved, a read is asked, or the end
    // is told.
    const auto end = [&] {
        const int asked = reads;
        EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, nullptr, &context));
        return Testing::PumpMessagesUntil(
            [&] {
                return !CPreviewProbe::ReaderMoves(*m_object.Get()).waiting &&
                       (reads > asked || !m_window->Received(NotifyEndOfStream).empty());
            },
            20000);
    };
    const auto seek = [&](int perMille) {
        const int asked = reads;
        EXPECT_EQ(S_OK, m_object->Seek(0, perMille));
        EXPECT_EQ(S_OK, m_object->Seek(1, perMille));
        const bool moved = Testing::PumpMessagesUntil(
            [&] { return !CPreviewProbe::ReaderMoves(*m_object.Get()).waiting && reads > asked; }, 20000);
        m_window->Forget();
        return moved;
    };
    // The clip plays to its end, which rewinds and pauses it.
    ASSERT_EQ(S_OK, m_object->ResumeReading());
    ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return reads == 1; }, 20000));
    ASSERT_TRUE(end());
    ASSERT_EQ(1u, m_window->Received(NotifyEndOfStream).size());

    ASSERT_TRUE(seek(1000));
    int moved = positions;
    int answered = 0;
    while (answered < 10 && m_window->Received(NotifyEndOfStream).empty()) {
        ASSERT_TRUE(end());
        ++answered;
    }
    EXPECT_EQ(1u, m_window->Received(NotifyEndOfStream).size());
    EXPECT_GE(answered, 2) << "the first end after the seek was taken for the clip's";
    EXPECT_LE(answered, 5) << "the ends at the clip's end were moved again " << positions - moved << " times";
    EXPECT_EQ(0, CPreviewProbe::ReaderMoves(*m_object.Get()).position);

    constexpr int kPlace = 500;
    ASSERT_TRUE(seek(kPlace));
    moved = positions;
    // The place's sound, which the object hands to no renderer here.
    const ComPtr<IMFSample> sound = ClipSizedFrame();
    ASSERT_TRUE(sound);
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, CPreviewProbe::FileSoundStream(*m_object.Get()), 0,
                                           kPlace * kDuration / 1000, sound.Get(), &context));
    ASSERT_TRUE(end());
    EXPECT_TRUE(m_window->Received(NotifyEndOfStream).empty());
    EXPECT_EQ(moved + 1, positions);
    EXPECT_EQ(kPlace * kDuration / 1000, CPreviewProbe::ReaderMoves(*m_object.Get()).position);
    ExpectThePlacesFrameAlone(*m_object.Get(), *m_window, context, kPlace * kDuration / 1000, kPlace);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    path.flushes.Join();
}

// A frame from far past a seek's place that comes after the seek's move: one answering a read the
// move's flush left unanswered (Wine's reader hands such an answer out from the old place, on a
// busy machine long after the move); the frame after the one shown before the seek answering the
// read asked after it, as Wine's reader may, with no read left unanswered; and a frame of a place
// sought before, near neither, answering that read (after quick seeks while paused it showed as
// the last one's and held the place's own frame back). None is shown, the reader is asked on,
// and the frame of the place that answers is the first shown.
TEST_F(ReaderPathTest, AFrameFromBeforeASeekThatComesAfterItIsNotShown)
{
    constexpr LONGLONG kDuration = 30000000;
    constexpr int kPlace = 500;
    // 0.2 s and 2.5 s in, and the frame after the latter at 25 frames a second.
    constexpr LONGLONG kEarlier = 2000000;
    constexpr LONGLONG kOld = 25000000;
    constexpr LONGLONG kNextOld = 25400000;
    struct Case {
        const char* name;
        // The old place's frame that answers the read asked while the clip played, before the
        // seek, and shows; 0 when that read is not answered before the seek.
        LONGLONG shownBefore;
        // The frame that answers after the move.
        LONGLONG afterTheMove;
    };
    const Case cases[] = {
        {"a read the move left unanswered", 0, kOld},
        {"the read after the move", kOld, kNextOld},
        {"a frame of a place sought before", kEarlier, kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
        CountingReaderPath path(*m_object.Get(), kDuration);
        int& context = path.context;
        const std::atomic<int>& reads = path.reads;
        ASSERT_EQ(S_OK, m_object->ResumeReading());
        ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return reads == 1; }, 20000));
        ASSERT_EQ(S_OK, m_object->PauseReading());
        const ComPtr<IMFSample> old = ClipSizedFrame();
        ASSERT_TRUE(old);
        if (c.shownBefore != 0) {
            m_window->Forget();
            // A stream that is not the clip's sound.
            EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0x7FFF, 0, c.shownBefore, old.Get(), &context));
            ASSERT_EQ(1u, m_window->Received(NotifyPlaybackPosition).size());
        }
        const unsigned made = CPreviewProbe::ReaderMoves(*m_object.Get()).made;
        ASSERT_EQ(S_OK, m_object->Seek(0, kPlace));
        ASSERT_EQ(S_OK, m_object->Seek(1, kPlace));
        // The move made once the reads before it were answered or quiet a while, and the
        // release's read asked after it.
        ASSERT_TRUE(Testing::PumpMessagesUntil(
            [&] {
                const ReaderRequests::Moves now = CPreviewProbe::ReaderMoves(*m_object.Get());
                return !now.waiting && now.made > made && reads == 2;
            },
            20000));
        m_window->Forget();
        EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0x7FFF, 0, c.afterTheMove, old.Get(), &context));
        EXPECT_TRUE(m_window->Received(NotifyPlaybackPosition).empty());
        EXPECT_EQ(3, reads);
        ExpectThePlacesFrameAlone(*m_object.Get(), *m_window, context, kPlace * kDuration / 1000, kPlace);
        EXPECT_EQ(S_OK, m_object->CloseCamera());
        path.flushes.Join();
    }
}

// A close whose reader is let go of before it was quiet (its flush never answered) says so; the
// reader goes all the same, and a close after it has nothing left to wait for.
TEST_F(ReaderPathTest, ACloseWhoseReleaseRunsOutOfTimeSaysSo)
{
    std::atomic<bool> gone{false};
    ComPtr<IMFSourceReader> reader(new FakeSourceReader([] { return S_OK; }, [] { return S_OK; }, gone));
    CPreviewProbe::ReadFrom(*m_object.Get(), reader.Get(), 30000000);
    reader = nullptr;
    ASSERT_EQ(S_OK, m_object->ResumeReading());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_TIMEOUT), m_object->CloseCamera());
    EXPECT_TRUE(gone);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// A seek whose move the reader refuses, its flush or its position, is told to the owner with the
// refusal, seek after seek, and the reads held for it go on from where the reader was.
TEST_F(ReaderPathTest, ASeekTheReaderRefusesIsTold)
{
    struct Case {
        const char* name;
        HRESULT flush;
        HRESULT position;
    };
    const Case cases[] = {
        {"a refused flush", MF_E_NOTACCEPTING, S_OK},
        {"a refused position", S_OK, E_FAIL},
    };
    constexpr int kRounds = 50;
    constexpr LONGLONG kDuration = 30000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostedFailures failures(m_window->Handle());
        int context = 1;
        std::atomic<bool> refuse{true};
        std::atomic<int> reads{0};
        std::atomic<bool> gone{false};
        FlushAnswers flushes(*m_object.Get(), context);
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                ++reads;
                return S_OK;
            },
            [&]() -> HRESULT {
                if (refuse && FAILED(c.flush)) {
                    return c.flush;
                }
                return flushes.Answer();
            },
            gone, [&] { return refuse ? c.position : S_OK; }));
        CPreviewProbe::ReadFrom(*m_object.Get(), reader.Get(), kDuration);
        reader = nullptr;
        ASSERT_EQ(S_OK, m_object->PauseReading());
        std::vector<std::string> failed;
        for (int round = 0; round < kRounds; ++round) {
            const int place = 100 + round * 37 % 800;
            const int readsBefore = reads;
            ASSERT_EQ(S_OK, m_object->Seek(0, place));
            ASSERT_EQ(S_OK, m_object->Seek(1, place));
            // The release's read, held for the moves of the press and the release, is asked once
            // both have ended.
            const bool ended = Testing::PumpMessagesUntil(
                [&] { return reads > readsBefore && !CPreviewProbe::ReaderMoves(*m_object.Get()).waiting; }, 20000);
            const std::vector<HRESULT> told = failures.Take();
            const bool allTheRefusal = std::all_of(told.begin(), told.end(), [&](HRESULT failure) {
                return failure == (FAILED(c.flush) ? c.flush : c.position);
            });
            if (!ended || told.empty() || !allTheRefusal) {
                failed.push_back("round " + std::to_string(round) + ": " + std::to_string(told.size()) + " told" +
                                 (ended ? "" : ", not ended"));
            }
        }
        EXPECT_EQ(std::vector<std::string>{}, failed) << failed.size() << " of " << kRounds << " rounds";
        EXPECT_EQ(0u, CPreviewProbe::ReaderMoves(*m_object.Get()).made);
        refuse = false;
        EXPECT_EQ(S_OK, m_object->CloseCamera());
        flushes.Join();
        EXPECT_TRUE(gone);
    }
}

// Paused, a press and a release of the slider at the clip's end (or just before it), then play:
// the end is told at the seek, before the play, with the clip's sound and without it, with sound
// longer and shorter than the picture, and for a clip of one frame; the play then plays the
// clip from its start (or shows its one frame and ends again). The bounds only tell a lost end,
// or a play that shows nothing, from a slow machine.
TEST_F(ReaderPathTest, APausedSeekToTheEndTellsTheEndAtTheSeek)
{
    struct Case {
        const char* name;
        const wchar_t* clip;
        bool soundUnread;
    };
    const Case cases[] = {
        {"with its sound", L"clip.wmv", false},
        {"its sound unread", L"clip.wmv", true},
        {"a clip without sound", L"clip-silent.wmv", false},
        {"sound longer than the picture", L"clip-long-sound.wmv", false},
        {"sound shorter than the picture", L"clip-short-sound.wmv", false},
        {"one frame", L"clip-one-frame.wmv", false},
    };
    constexpr unsigned kBound = 15000;
    PostedFailures failures(m_window->Handle());
    const auto shownOrEnded = [&] {
        return !PositionsAfterTheMark(*m_window).empty() || !AfterTheMark(*m_window, NotifyEndOfStream).empty();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window->Forget();
        Mark(*m_window);
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(c.clip)));
        if (c.soundUnread) {
            CPreviewProbe::DetachSoundSink(*m_object.Get());
        }
        ASSERT_TRUE(Testing::PumpMessagesUntil(shownOrEnded, 30000));
        std::vector<std::string> failed;
        const int rounds = SeekRounds(3);
        for (int round = 0; round < rounds; ++round) {
            const int place = round % 2 == 0 ? 1000 : 995;
            ASSERT_EQ(S_OK, m_object->PauseReading());
            Testing::PumpMessagesFor(round * 37 % 100);
            m_window->Forget();
            Mark(*m_window);
            ASSERT_EQ(S_OK, m_object->Seek(0, place));
            ASSERT_EQ(S_OK, m_object->Seek(1, place));
            const bool told = Testing::PumpMessagesUntil(
                [&] { return !AfterTheMark(*m_window, NotifyEndOfStream).empty(); }, kBound);
            m_window->Forget();
            Mark(*m_window);
            ASSERT_EQ(S_OK, m_object->ResumeReading());
            const bool played = Testing::PumpMessagesUntil(shownOrEnded, kBound);
            if (!told || !played) {
                failed.push_back("round " + std::to_string(round) + " at " + std::to_string(place) +
                                 (told ? "" : ": no end at the seek") + (played ? "" : ": nothing at the play"));
            }
        }
        EXPECT_EQ(std::vector<std::string>{}, failed) << failed.size() << " of " << rounds << " rounds";
        EXPECT_EQ(std::vector<HRESULT>{}, failures.Take());
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// A measurement, not a check (opt-in with QUILLMARK_LONG_SWEEPS): the longest call of a seek's
// press and of its release over 500 seeks while the clip plays with its sound, with the machine
// as it is and with a thread spinning on every core. A seek's calls hand its move and its reads
// to the object's asking thread and return.
TEST_F(ReaderPathTest, TheLongestSeekCallIsMeasured)
{
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a measurement: set QUILLMARK_LONG_SWEEPS";
    }
    constexpr int kSeeks = 500;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "cores busy" : "as it is");
        std::atomic<bool> stop{false};
        std::vector<std::thread> spinners;
        for (unsigned core = 0; busy && core < std::thread::hardware_concurrency(); ++core) {
            spinners.emplace_back([&] {
                while (!stop) {
                }
            });
        }
        m_window->Forget();
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
        ASSERT_TRUE(
            Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000));
        std::vector<double> calls;
        for (int seek = 0; seek < kSeeks; ++seek) {
            const int place = seek * 373 % 1000;
            for (const int phase : {0, 1}) {
                const LONGLONG start = CounterNow();
                m_object->Seek(phase, place);
                calls.push_back(Milliseconds(CounterNow() - start));
            }
            Testing::PumpMessagesFor(seek % 4 * 10);
            if (!CPreviewProbe::ReadingEnabled(*m_object.Get())) {
                m_object->ResumeReading();
            }
        }
        stop = true;
        for (std::thread& spinner : spinners) {
            spinner.join();
        }
        std::sort(calls.begin(), calls.end());
        const auto long100 = calls.end() - std::lower_bound(calls.begin(), calls.end(), 100.0);
        std::printf("[ measured ] %s: seek calls over %d seeks: median %.1f ms, 99th percentile %.1f ms, longest "
                    "%.1f ms; %d of %zu calls took 100 ms or more\n",
                    busy ? "cores busy" : "as it is", kSeeks, calls[calls.size() / 2], calls[calls.size() * 99 / 100],
                    calls.back(), static_cast<int>(long100), calls.size());
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

using Quillmark::Testing::ProcessCounts;

ProcessCounts CountsNow()
{
    return Quillmark::Testing::CountProcessHandlesAndThreads();
}

// The counts once the threads that the last close let go have had time to end.
ProcessCounts SettledCounts()
{
    Testing::PumpMessagesFor(8000);
    return CountsNow();
}

// Seeks by the slider's press and release, to places spread over the clip and some in quick
// succession; reading that a seek to the end left stopped is resumed, as the player's button does.
void SeekAround(CPreview& object, int seeks)
{
    for (int seek = 0; seek < seeks; ++seek) {
        const int place = 100 + seek * 173 % 800;
        object.Seek(0, place);
        object.Seek(1, place);
        Testing::PumpMessagesFor(seek % 3 * 10);
        if (!CPreviewProbe::ReadingEnabled(object)) {
            object.ResumeReading();
        }
    }
}

// Forty opens and closes of a clip without sound, fifty seeks among them: the handle and thread
// counts end where they were after the first open (work-queue threads of Wine's that are idle
// end within seconds). Every frame format the reader refused kept a registry key of Wine's
// search for a decoder open, ten handles an open. (Wine's streaming audio renderer, which a
// clip with sound has, keeps an event of every renderer and a thread-pool wait of each period
// it has run, whatever its owner does.)
TEST_F(ReaderPathTest, OpensAndSeeksLeaveTheHandleAndThreadCountsWhereTheyWere)
{
    constexpr int kOpens = 40;
    constexpr int kSeekingOpens = 10;
    constexpr int kSeeksEach = 5;
    const auto openPlayAndClose = [&](int seeks) {
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip-silent.wmv")));
        m_window->Forget();
        ASSERT_TRUE(
            Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000));
        for (int seek = 0; seek < seeks; ++seek) {
            const int perMille = 100 + seek * 173 % 800;
            EXPECT_EQ(S_OK, m_object->Seek(0, perMille));
            EXPECT_EQ(S_OK, m_object->Seek(1, perMille));
        }
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    };
    openPlayAndClose(kSeeksEach);
    Testing::PumpMessagesFor(6000);
    const ProcessCounts before = CountsNow();
    for (int open = 0; open < kOpens; ++open) {
        SCOPED_TRACE(open);
        openPlayAndClose(open % (kOpens / kSeekingOpens) == 0 ? kSeeksEach : 0);
    }
    // A worker of Wine's thread pool, with its handles, comes and goes at its own time on a busy
    // machine: a few more than before, whatever the number of opens, are its.
    constexpr int kPoolWorker = 3;
    ProcessCounts after;
    Testing::PumpMessagesUntil(
        [&] {
            after = CountsNow();
            return after.handles <= before.handles && after.threads <= before.threads;
        },
        20000);
    EXPECT_LE(after.handles, before.handles + kPoolWorker);
    EXPECT_LE(after.threads, before.threads + kPoolWorker);
}

// A measurement (opt-in with QUILLMARK_LONG_SWEEPS): the handles and threads that 40 opens and
// closes of a clip with sound leave, and those that 200 seeks of it leave over one open and
// close, each counted once idle workers of Wine's thread pool have had time to end.
TEST_F(ReaderPathTest, TheHandlesAndThreadsAClipWithSoundLeavesAreMeasured)
{
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a measurement: set QUILLMARK_LONG_SWEEPS";
    }
    constexpr int kOpens = 40;
    constexpr int kSeeks = 200;
    const auto openPlaySeekAndClose = [&](int seeks) {
        m_window->Forget();
        ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
        ASSERT_TRUE(
            Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000));
        SeekAround(*m_object.Get(), seeks);
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    };
    openPlaySeekAndClose(5);
    const ProcessCounts first = SettledCounts();
    for (int open = 0; open < kOpens; ++open) {
        openPlaySeekAndClose(0);
    }
    const ProcessCounts opened = SettledCounts();
    openPlaySeekAndClose(kSeeks);
    const ProcessCounts sought = SettledCounts();
    std::printf("[ measured ] %d opens of a clip with sound: %+d handles, %+d threads; one open with %d seeks: "
                "%+d handles, %+d threads\n",
                kOpens, opened.handles - first.handles, opened.threads - first.threads, kSeeks,
                sought.handles - opened.handles, sought.threads - opened.threads);
}

// Wine's streaming audio renderer fed silence as the canvas object feeds it a clip's sound: every
// request it makes answered with a sample, its clock on the system's time started at 0 and
// again at each seek's place, shut down at the close and let go of.
class SilenceFeeder final : public Quillmark::ComBase<Quillmark::QiList<IMFAsyncCallback, Quillmark::QiListNil>> {
public:
    // One renderer and its clock; false when Wine would not make them.
    bool Open()
    {
        ComPtr<IMFMediaTypeHandler> handler;
        ComPtr<IMFPresentationTimeSource> timeSource;
        HRESULT hr = MFCreateAudioRenderer(nullptr, &m_renderer);
        if (SUCCEEDED(hr)) {
            hr = m_renderer->GetStreamSinkByIndex(0, &m_stream);
        }
        if (SUCCEEDED(hr)) {
            hr = m_stream->GetMediaTypeHandler(&handler);
        }
        ComPtr<IMFMediaType> type;
        if (SUCCEEDED(hr)) {
            hr = handler->GetMediaTypeByIndex(0, &type);
        }
        if (SUCCEEDED(hr)) {
            hr = handler->SetCurrentMediaType(type.Get());
        }
        if (SUCCEEDED(hr)) {
            m_blockAlign = MFGetAttributeUINT32(type.Get(), MF_MT_AUDIO_BLOCK_ALIGNMENT, 8);
            m_rate = MFGetAttributeUINT32(type.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
            hr = MFCreatePresentationClock(&m_clock);
        }
        if (SUCCEEDED(hr)) {
            hr = MFCreateSystemTimeSource(&timeSource);
        }
        if (SUCCEEDED(hr)) {
            hr = m_clock->SetTimeSource(timeSource.Get());
        }
        if (SUCCEEDED(hr)) {
            hr = m_renderer->SetPresentationClock(m_clock.Get());
        }
        if (SUCCEEDED(hr)) {
            hr = m_stream->BeginGetEvent(this, nullptr);
        }
        if (SUCCEEDED(hr)) {
            hr = m_clock->Start(0);
        }
        return SUCCEEDED(hr);
    }
    // A seek's press and release: the clock started again at the place, the samples from there.
    void Seek(LONGLONG position)
    {
        m_time = position;
        m_clock->Start(position);
        m_clock->Start(position);
    }
    // Stops the clock first when asked to; then the renderer shut down, and all let go of.
    void Close(bool stopClock)
    {
        if (stopClock) {
            m_clock->Stop();
        }
        m_renderer->Shutdown();
        m_renderer = nullptr;
        m_stream = nullptr;
        m_clock = nullptr;
    }
    int Samples() const { return m_samples; }
    // Whether its requests are answered: a renderer not fed asks once and waits.
    void Feed(bool feed) { m_feed = feed; }

    HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override
    {
        ComPtr<IMFStreamSink> stream = m_stream;
        ComPtr<IMFMediaEvent> event;
        if (!stream || FAILED(stream->EndGetEvent(result, &event))) {
            return S_OK;
        }
        MediaEventType type = MEUnknown;
        event->GetType(&type);
        if (type == MEStreamSinkRequestSample && m_feed) {
            // A tenth of a second of silence.
            const DWORD frames = m_rate / 10;
            ComPtr<IMFSample> sample;
            ComPtr<IMFMediaBuffer> buffer;
            if (SUCCEEDED(MFCreateSample(&sample)) && SUCCEEDED(MFCreateMemoryBuffer(frames * m_blockAlign, &buffer))) {
                BYTE* data = nullptr;
                buffer->Lock(&data, nullptr, nullptr);
                std::memset(data, 0, frames * m_blockAlign);
                buffer->Unlock();
                buffer->SetCurrentLength(frames * m_blockAlign);
                sample->AddBuffer(buffer.Get());
                sample->SetSampleTime(m_time);
                sample->SetSampleDuration(1000000);
                m_time += 1000000;
                stream->ProcessSample(sample.Get());
                ++m_samples;
            }
        } else if (type == MEStreamSinkPrerolled && m_clock) {
            m_clock->Start(0);
        }
        stream->BeginGetEvent(this, nullptr);
        return S_OK;
    }

private:
    ComPtr<IMFMediaSink> m_renderer;
    ComPtr<IMFStreamSink> m_stream;
    ComPtr<IMFPresentationClock> m_clock;
    UINT32 m_blockAlign = 8;
    UINT32 m_rate = 48000;
    std::atomic<LONGLONG> m_time{0};
    std::atomic<int> m_samples{0};
    std::atomic<bool> m_feed{true};
};

// A measurement (opt-in with QUILLMARK_LONG_SWEEPS), with nothing of the program's but the
// counting: the handles and threads Wine's audio renderer leaves when fed as a clip's sound
// feeds it, over 40 opens and closes and over 200 seeks of one, with its clock stopped before the
// close and without; and when it is not fed, its clock started all the same.
TEST_F(ReaderPathTest, TheHandlesAndThreadsWinesFedAudioRendererLeavesAreMeasured)
{
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a measurement: set QUILLMARK_LONG_SWEEPS";
    }
    constexpr int kOpens = 40;
    constexpr int kSeeks = 200;
    struct Use {
        bool feed;
        bool stopClock;
    };
    for (const Use use : {Use{true, false}, Use{true, true}, Use{false, false}}) {
        const bool stopClock = use.stopClock;
        const auto openFeedSeekAndClose = [&](int seeks) {
            const ComPtr<SilenceFeeder> feeder(new SilenceFeeder);
            feeder->Feed(use.feed);
            ASSERT_TRUE(feeder->Open());
            if (use.feed) {
                ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return feeder->Samples() >= 3; }, 30000));
            } else {
                Testing::PumpMessagesFor(300);
            }
            for (int seek = 0; seek < seeks; ++seek) {
                feeder->Seek(static_cast<LONGLONG>(seek % 10) * 10000000);
                Testing::PumpMessagesFor(seek % 3 * 10);
            }
            feeder->Close(stopClock);
        };
        openFeedSeekAndClose(5);
        const ProcessCounts first = SettledCounts();
        for (int open = 0; open < kOpens; ++open) {
            openFeedSeekAndClose(0);
        }
        const ProcessCounts opened = SettledCounts();
        openFeedSeekAndClose(kSeeks);
        const ProcessCounts sought = SettledCounts();
        std::printf("[ measured ] Wine's audio renderer %s, clock %s before the close: %d opens: %+d handles, "
                    "%+d threads; one open with %d seeks: %+d handles, %+d threads\n",
                    use.feed ? "fed silence" : "not fed", stopClock ? "stopped" : "not stopped", kOpens, opened.handles - first.handles,
                    opened.threads - first.threads, kSeeks, sought.handles - opened.handles,
                    sought.threads - opened.threads);
    }
}

// Answers the waiting work items put for it, counting them.
class CountedCallback final : public Quillmark::ComBase<Quillmark::QiList<IMFAsyncCallback, Quillmark::QiListNil>> {
public:
    int Count() const { return m_count; }
    HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult*) override
    {
        ++m_count;
        return S_OK;
    }

private:
    std::atomic<int> m_count{0};
};

// A measurement (opt-in with QUILLMARK_LONG_SWEEPS): what 200 seeks of a clip with sound leave is
// what its audio renderer leaves for the time it lived, seeks or none. Under Wine the handles
// and threads are events and threads of the thread pool's waits: every waiting work item Wine
// runs keeps its wait once it has run, also when it is cancelled then, and a bucket of 63 waits
// keeps a thread and its event. The streaming audio renderer puts one each audio period,
// whether its clock runs, is paused or is stopped. Counted for the clip with its 200 seeks, for
// the clip played as long without a seek, for Wine's renderer alone fed silence as long, and for
// 400 waiting work items alone, each put, its event set and its run waited for.
TEST_F(ReaderPathTest, TheHandlesAndThreadsOfSeeksAreThoseOfTheTimeWinesAudioRendererLived)
{
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a measurement: set QUILLMARK_LONG_SWEEPS";
    }
    constexpr int kSeeks = 200;
    constexpr int kWaitingItems = 400;
    const auto print = [](const char* what, const ProcessCounts& before, const ProcessCounts& after,
                          ULONGLONG milliseconds) {
        std::printf("[ measured ] %s (%.1f s): %+d handles, %+d threads\n", what, milliseconds / 1000.0,
                    after.handles - before.handles, after.threads - before.threads);
    };
    const auto openClip = [&] {
        m_window->Forget();
        EXPECT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
        EXPECT_TRUE(
            Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000));
    };
    openClip();
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    ProcessCounts before = SettledCounts();
    ULONGLONG start = GetTickCount64();
    openClip();
    SeekAround(*m_object.Get(), kSeeks);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    const ULONGLONG lived = GetTickCount64() - start;
    ProcessCounts after = SettledCounts();
    print("the clip with sound opened, sought 200 times and closed", before, after, lived);

    before = after;
    start = GetTickCount64();
    openClip();
    Testing::PumpMessagesFor(static_cast<DWORD>(lived - std::min(lived, GetTickCount64() - start)));
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    ULONGLONG took = GetTickCount64() - start;
    after = SettledCounts();
    print("the clip with sound opened, played on and closed", before, after, took);

    before = after;
    start = GetTickCount64();
    {
        const ComPtr<SilenceFeeder> feeder(new SilenceFeeder);
        ASSERT_TRUE(feeder->Open());
        Testing::PumpMessagesFor(static_cast<DWORD>(lived));
        feeder->Close(false);
    }
    took = GetTickCount64() - start;
    after = SettledCounts();
    print("Wine's audio renderer alone, fed silence", before, after, took);

    before = after;
    start = GetTickCount64();
    {
        const ComPtr<CountedCallback> callback(new CountedCallback);
        const Quillmark::KernelHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        for (int item = 0; item < kWaitingItems; ++item) {
            ComPtr<IMFAsyncResult> result;
            ASSERT_EQ(S_OK, MFCreateAsyncResult(nullptr, callback.Get(), nullptr, &result));
            MFWORKITEM_KEY key = 0;
            ASSERT_EQ(S_OK, MFPutWaitingWorkItem(event.Get(), 0, result.Get(), &key));
            SetEvent(event.Get());
            ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return callback->Count() > item; }, 10000));
        }
    }
    took = GetTickCount64() - start;
    after = SettledCounts();
    print("400 of Wine's waiting work items, each run", before, after, took);
}

// The reader recording runs once at a time and ends as its stop ends it, also when the object is
// closed meanwhile: a second start is refused and leaves the first alone, and the one writer is
// finalised once with nothing after it, while the sound keeps coming until the end.
TEST_F(ReaderPathTest, AReaderRecordingRunsOnceAndEndsByItsStopOrByTheClose)
{
    Testing::TemporaryFolder folder;
    for (const bool close : {false, true, false, true, true}) {
        SCOPED_TRACE(close ? "closed" : "stopped");
        const size_t before = m_media.Writers().size();
        ComPtr<IMFMediaSource> first;
        ComPtr<IMFMediaSource> second;
        ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &first));
        ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &second));
        ASSERT_EQ(S_OK, m_object->StartReaderRecording(first.Get(), folder.Path(), 1));
        EXPECT_EQ(MF_E_INVALIDREQUEST, m_object->StartReaderRecording(second.Get(), folder.Path(), 1));
        second->Shutdown();
        const std::vector<ComPtr<FakeSinkWriter>> writers = m_media.Writers();
        ASSERT_EQ(before + 1, writers.size());
        FakeSinkWriter& writer = *writers.back().Get();
        EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return writer.Samples().size() >= 5; }, 30000));
        m_window->Forget();
        EXPECT_EQ(S_OK, close ? m_object->CloseCamera() : m_object->StopReaderRecording());
        EXPECT_EQ(1, writer.Count("Finalize"));
        EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());
        Testing::PumpMessagesFor(50);
        EXPECT_EQ(0, writer.CallsAfterFinalize());
        EXPECT_EQ(0, CPreviewProbe::SoundRequests(*m_object.Get()));
    }
}

// A reader recording whose first sound read is refused does not start: nothing is announced,
// nothing runs and its file is gone, so the next start runs.
TEST_F(ReaderPathTest, AReaderRecordingWhoseFirstSoundReadIsRefusedDoesNotStart)
{
    Testing::TemporaryFolder folder;
    ComPtr<IMFMediaSource> first;
    ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &first));
    m_media.BreakNextReader(Quillmark::CaptureTests::ReaderBreak::Reads, MF_E_NOTACCEPTING);
    m_window->Forget();
    EXPECT_EQ(MF_E_NOTACCEPTING, m_object->StartReaderRecording(first.Get(), folder.Path(), 1));
    EXPECT_TRUE(m_window->Received(NotifyRecordingStarted).empty());
    EXPECT_TRUE(m_window->Received(NotifyTip).empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_EQ(0, CPreviewProbe::SoundRequests(*m_object.Get()));
    first->Shutdown();

    ComPtr<IMFMediaSource> second;
    ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &second));
    ASSERT_EQ(S_OK, m_object->StartReaderRecording(second.Get(), folder.Path(), 1));
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStarted).size());
    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media.Writers();
    ASSERT_EQ(2u, writers.size());
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return writers[1]->Samples().size() >= 3; }, 5000));
    EXPECT_EQ(S_OK, m_object->StopReaderRecording());
    EXPECT_EQ(0, writers[0]->Count("WriteSample"));
}

// A frame due long after the clip's start waits for its time without holding the object's lock,
// and a close ends that wait: the close returns at once, not when the frame would have been due.
TEST_F(ReaderPathTest, AFrameWaitingForItsTimeHoldsNoCloseUp)
{
    ASSERT_EQ(S_OK, OpenClip(false));
    ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyPlaybackPosition).empty(); }, 30000));
    // Nothing more is asked of the reader; the waiting frame comes as its next answer would.
    EXPECT_EQ(S_OK, m_object->PauseReading());
    PositionsUntilQuiet();
    CPreviewProbe::ResumeWithoutReading(*m_object.Get());
    const ComPtr<IMFSample> sample = ClipSizedFrame();
    ASSERT_TRUE(sample);
    std::atomic<bool> answered{false};
    std::thread frame([&] {
        int context = 1;
        // A minute into the clip.
        m_object->OnReadSample(S_OK, 0x7FFF, 0, 600000000, sample.Get(), &context);
        answered = true;
    });
    Sleep(200);
    EXPECT_FALSE(answered.load());
    // Well before the minute the frame would wait, however busy the machine.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    EXPECT_LT(GetTickCount64() - start, 30000u);
    frame.join();
    EXPECT_LT(GetTickCount64() - start, 30000u);
    EXPECT_EQ(nullptr, CPreviewProbe::Reader(*m_object.Get()));
}

// Wine's source reader seen through a reader that holds the first ReadSample call made on another
// thread than the one that made it and the one of the first read (a callback's) before passing
// it on, until the test lets it go: a read slow to return.
class HeldReadReader final : public Quillmark::CaptureTests::PassingReader {
public:
    explicit HeldReadReader(IMFSourceReader* reader) : PassingReader(reader) {}
    ~HeldReadReader() override { Let(); }

    // Whether the held call came within the bound (it is still held).
    bool WaitUntilHeld(DWORD milliseconds)
    {
        return WaitForSingleObject(m_heldEvent.Get(), milliseconds) == WAIT_OBJECT_0;
    }
    bool Holding() const { return m_holding; }
    // The held call goes on into Wine's reader.
    void Let() { SetEvent(m_let.Get()); }
    // Reads, flushes, moves and questions asked on the thread that made this reader.
    int MakersCalls() const { return m_makersCalls; }

    // The first read passes, on whichever thread it is asked; the first one asked on another
    // thread than that one and the maker's is held.
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD flags, DWORD* actual, DWORD* streamFlags,
                                         LONGLONG* timestamp, IMFSample** sample) override
    {
        const DWORD thread = GetCurrentThreadId();
        DWORD first = 0;
        m_makersCalls += thread == m_maker ? 1 : 0;
        if (!m_first.compare_exchange_strong(first, thread) && first != thread && thread != m_maker &&
            !m_held.exchange(true)) {
            m_holding = true;
            SetEvent(m_heldEvent.Get());
            WaitForSingleObject(m_let.Get(), INFINITE);
            m_holding = false;
        }
        return PassingReader::ReadSample(stream, flags, actual, streamFlags, timestamp, sample);
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD stream) override
    {
        m_makersCalls += GetCurrentThreadId() == m_maker ? 1 : 0;
        return PassingReader::Flush(stream);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID format, REFPROPVARIANT position) override
    {
        m_makersCalls += GetCurrentThreadId() == m_maker ? 1 : 0;
        return PassingReader::SetCurrentPosition(format, position);
    }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD stream, REFGUID attribute, PROPVARIANT* value) override
    {
        m_makersCalls += GetCurrentThreadId() == m_maker ? 1 : 0;
        return PassingReader::GetPresentationAttribute(stream, attribute, value);
    }

private:
    const DWORD m_maker = GetCurrentThreadId();
    std::atomic<DWORD> m_first{0};
    std::atomic<int> m_makersCalls{0};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_holding{false};
    Quillmark::KernelHandle m_heldEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Quillmark::KernelHandle m_let{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// A read the reader's callback asks that is slow to return holds no lock the window's thread or
// the reader's other callbacks need, and no seek's call: while it is inside the reader, the
// object lock is free, a canvas call on the window's thread returns, a seek's press and release
// return having asked nothing of the reader on the window's thread (whose calls wait for the
// reader's busy threads), and the seek's move is made (its flush's answer takes the object lock)
// while the read is still held; let go, the clip shows the seek's place first and plays on from
// there, and the close finds nothing left.
TEST_F(ReaderPathTest, AReadSlowToReturnHoldsUpNeitherTheWindowsThreadNorASeek)
{
    ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
    // The resume's read passes; the one the callback of its answer asks is held.
    const ComPtr<HeldReadReader> reader(new HeldReadReader(CPreviewProbe::Reader(*m_object.Get())));
    CPreviewProbe::ReadThrough(*m_object.Get(), reader.Get());
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->ResumeReading());
    ASSERT_TRUE(reader->WaitUntilHeld(60000));
    const bool lockFree = CPreviewProbe::ObjectLockFree(*m_object.Get());
    if (!lockFree) {
        // Nothing else could go on: the held read holds the lock.
        reader->Let();
    }
    ASSERT_TRUE(lockFree);
    EXPECT_EQ(S_OK, m_object->ResizeCanvas(640, 360));
    const unsigned moves = CPreviewProbe::ReaderMoves(*m_object.Get()).made;
    const int makersCalls = reader->MakersCalls();
    EXPECT_EQ(S_OK, m_object->Seek(0, 500));
    EXPECT_EQ(S_OK, m_object->Seek(1, 500));
    EXPECT_TRUE(reader->Holding());
    EXPECT_EQ(makersCalls, reader->MakersCalls());
    EXPECT_TRUE(Testing::PumpMessagesUntil(
        [&] {
            const ReaderRequests::Moves now = CPreviewProbe::ReaderMoves(*m_object.Get());
            return !now.waiting && now.made > moves;
        },
        60000));
    EXPECT_TRUE(reader->Holding());
    m_window->Notifications().clear();
    reader->Let();
    std::vector<LPARAM> positions;
    Testing::PumpMessagesUntil(
        [&] {
            for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
                positions.push_back(position.value);
            }
            m_window->Notifications().clear();
            return !positions.empty() && positions.back() > positions.front();
        },
        60000);
    ASSERT_FALSE(positions.empty());
    EXPECT_GE(positions.front(), 500);
    EXPECT_LE(positions.front(), 510);
    EXPECT_GT(positions.back(), positions.front());
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// The MP4 recording of the reader path through the writer seam: H.264 at the recording size,
// the sound in the AAC type of the reader's channels and rate, written from its first sample.
TEST_F(ReaderPathTest, TheMp4RecordingWritesH264AtTheRecordingSize)
{
    ASSERT_EQ(S_OK, m_object->SetFrameSize(1600, 900));
    Testing::TemporaryFolder folder;
    ComPtr<IMFMediaSource> tone;
    ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &tone));
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->StartReaderRecording(tone.Get(), folder.Path(), 1));
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStarted).size());
    ASSERT_EQ(1u, m_media.Writers().size());
    FakeSinkWriter& written = *m_media.Writers()[0].Get();
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return !written.Samples().empty(); }));
    EXPECT_EQ(S_OK, m_object->StopReaderRecording());
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());

    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media.Writers();
    ASSERT_EQ(1u, writers.size());
    FakeSinkWriter& writer = *writers[0].Get();
    EXPECT_EQ(1, writer.Count("Finalize"));
    EXPECT_EQ(0, writer.CallsAfterFinalize());
    const std::vector<FakeSinkWriter::Stream> streams = writer.Streams();
    ASSERT_EQ(2u, streams.size());
    GUID subtype{};
    streams[0].type->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFVideoFormat_H264, subtype);
    UINT32 width = 0;
    UINT32 height = 0;
    MFGetAttributeSize(streams[0].type.Get(), MF_MT_FRAME_SIZE, &width, &height);
    EXPECT_EQ(1600u, width);
    EXPECT_EQ(900u, height);
    EXPECT_EQ(1600u * 900u * 30u / 2u, MFGetAttributeUINT32(streams[0].type.Get(), MF_MT_AVG_BITRATE, 0));
    streams[1].type->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFAudioFormat_AAC, subtype);
    EXPECT_EQ(2u, MFGetAttributeUINT32(streams[1].type.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0));
    EXPECT_EQ(48000u, MFGetAttributeUINT32(streams[1].type.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
    streams[1].input->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFAudioFormat_PCM, subtype);
    std::vector<LONGLONG> times;
    for (const FakeSinkWriter::Sample& sample : writer.Samples()) {
        EXPECT_EQ(1u, sample.stream);
        times.push_back(sample.time);
    }
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(0, times.front());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// A camera whose first type is motion JPEG, which the canvas does not take: the canvas's frame
// formats are tried in that type's place, past two the camera lacks, to its 4:2:2 type; the
// colour converter turns that into RGB32 of the camera's size, rate and pixel aspect, as a
// type of its own. The camera's brightness is posted and its frames keep being asked for.
TEST_F(ReaderPathTest, AReaderCameraOpensInTheFirstTypeTheCanvasTakesAndConvertsItToRgb32)
{
    const TestCamera camera =
        MakeCamera({CameraType(MFVideoFormat_MJPG, 320, 240), CameraType(MFVideoFormat_YUY2, 320, 240)}, kHardwareZoomCamera);
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->OpenCameraFromActivate(camera.device.Get()));
    EXPECT_EQ(1, camera.device->activations.load());

    ComPtr<IMFMediaType> current;
    ASSERT_EQ(S_OK, CPreviewProbe::Reader(*m_object.Get())->GetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, &current));
    EXPECT_EQ(MFVideoFormat_YUY2, Guid(current.Get(), MF_MT_SUBTYPE));
    DrawDevice& canvas = CPreviewProbe::Canvas(*m_object.Get());
    EXPECT_EQ(&Quillmark::ConvertYuy2ToRgb32, Probe::Converter(canvas));
    EXPECT_EQ(320u, Probe::SourceSize(canvas).width);
    EXPECT_EQ(240u, Probe::SourceSize(canvas).height);

    IMFTransform* converter = CPreviewProbe::ColorConverter(*m_object.Get());
    ASSERT_NE(nullptr, converter);
    ComPtr<IMFMediaType> input;
    ASSERT_EQ(S_OK, converter->GetInputCurrentType(0, &input));
    EXPECT_EQ(MFVideoFormat_YUY2, Guid(input.Get(), MF_MT_SUBTYPE));
    ComPtr<IMFMediaType> output;
    ASSERT_EQ(S_OK, converter->GetOutputCurrentType(0, &output));
    EXPECT_EQ(MFMediaType_Video, Guid(output.Get(), MF_MT_MAJOR_TYPE));
    EXPECT_EQ(MFVideoFormat_RGB32, Guid(output.Get(), MF_MT_SUBTYPE));
    EXPECT_EQ(std::make_pair(320u, 240u), Pair(output.Get(), MF_MT_FRAME_SIZE));
    EXPECT_EQ(std::make_pair(15u, 1u), Pair(output.Get(), MF_MT_FRAME_RATE));
    EXPECT_EQ(std::make_pair(8u, 9u), Pair(output.Get(), MF_MT_PIXEL_ASPECT_RATIO));
    EXPECT_EQ(static_cast<UINT32>(MFVideoInterlace_Progressive), Number(output.Get(), MF_MT_INTERLACE_MODE));
    EXPECT_EQ(1u, Number(output.Get(), MF_MT_ALL_SAMPLES_INDEPENDENT));
    EXPECT_EQ(1u, Number(output.Get(), MF_MT_FIXED_SIZE_SAMPLES));
    // Made for the converter, not copied from the camera's type.
    UINT32 bitRate = 0;
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, output->GetUINT32(MF_MT_AVG_BITRATE, &bitRate));

    // Brightness 50 of 0..200.
    const std::vector<Notification> brightness = m_window->Received(NotifyBrightness);
    ASSERT_EQ(1u, brightness.size());
    EXPECT_EQ(25, brightness[0].value);
    // Opened by its activation object alone: not checked for a supported camera, nothing said.
    EXPECT_FALSE(CPreviewProbe::HardwareZoom(*m_object.Get()));
    EXPECT_TRUE(m_window->Received(NotifyDeviceOpened).empty());

    WaitForRequests(camera.source->Stream(), 5);
    EXPECT_GE(camera.source->Stream().requests.load(), 5);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    EXPECT_EQ(nullptr, CPreviewProbe::Reader(*m_object.Get()));
}

// A camera opened as a device: in a given type or in its first usable native type, told with
// NotifyDeviceOpened (1 only for a given type) and checked for a supported camera; an open that
// finds no type shuts the camera's source down and leaves nothing open.
TEST_F(ReaderPathTest, AReaderCameraDeviceOpensInAGivenOrNativeTypeOrShutsItsSourceDown)
{
    struct Case {
        const char* name;
        std::vector<ComPtr<IMFMediaType>> types;
        ComPtr<IMFMediaType> given;
        const wchar_t* link;
        bool opens;
        LPARAM opened;
        bool hardwareZoom;
    };
    const Case cases[] = {
        {"the given type", {CameraType(MFVideoFormat_MJPG, 320, 240), CameraType(MFVideoFormat_YUY2, 320, 240)},
         CameraType(MFVideoFormat_YUY2, 320, 240), kHardwareZoomCamera, true, 1, true},
        {"its native types", {CameraType(MFVideoFormat_MJPG, 320, 240), CameraType(MFVideoFormat_YUY2, 320, 240)},
         nullptr, kOtherCamera, true, 0, false},
        {"no type the canvas takes", {CameraType(MFVideoFormat_MJPG, 320, 240)}, nullptr, kHardwareZoomCamera, false, 0,
         false},
        {"a given type it lacks", {CameraType(MFVideoFormat_YUY2, 320, 240)}, CameraType(MFVideoFormat_YUY2, 640, 480),
         kHardwareZoomCamera, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestCamera camera = MakeCamera(c.types, c.link);
        m_window->Forget();
        const HRESULT hr = m_object->OpenCameraDevice(camera.device.Get(), c.given.Get());
        EXPECT_EQ(c.opens, SUCCEEDED(hr)) << std::hex << hr;
        const std::vector<Notification> opened = m_window->Received(NotifyDeviceOpened);
        ASSERT_EQ(1u, opened.size());
        EXPECT_EQ(c.opened, opened[0].value);
        EXPECT_EQ(c.hardwareZoom, CPreviewProbe::HardwareZoom(*m_object.Get()));
        if (c.opens) {
            WaitForRequests(camera.source->Stream(), 2);
            EXPECT_GE(camera.source->Stream().requests.load(), 2);
            EXPECT_EQ(0, camera.source->shutdowns.load());
        } else {
            EXPECT_EQ(nullptr, CPreviewProbe::Reader(*m_object.Get()));
            EXPECT_EQ(nullptr, CPreviewProbe::ColorConverter(*m_object.Get()));
            EXPECT_GE(camera.source->shutdowns.load(), 1);
        }
        EXPECT_EQ(S_OK, m_object->CloseCamera());
    }
}

// The MP4 recording's video: the camera's frames, converted, are queued to the recording's
// worker, scaled to the recording size and written in their order from the first recorded
// frame's time; the stop joins the worker.
TEST_F(ReaderPathTest, TheMp4RecordingScalesTheCamerasFramesAndWritesThemInOrder)
{
    const TestCamera camera = MakeCamera({CameraType(MFVideoFormat_YUY2, 320, 240)}, kOtherCamera);
    ASSERT_EQ(S_OK, m_object->OpenCameraFromActivate(camera.device.Get()));
    WaitForRequests(camera.source->Stream(), 2);
    // A recording size other than the camera's.
    ASSERT_EQ(S_OK, CPreviewProbe::Canvas(*m_object.Get()).SetRecordingSize(480, 360));
    Testing::TemporaryFolder folder;
    ComPtr<IMFMediaSource> tone;
    ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &tone));
    ASSERT_EQ(S_OK, m_object->StartReaderRecording(tone.Get(), folder.Path(), 2));
    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media.Writers();
    ASSERT_EQ(1u, writers.size());
    FakeSinkWriter& writer = *writers[0].Get();
    const auto videoSamples = [&] {
        std::vector<FakeSinkWriter::Sample> video;
        for (const FakeSinkWriter::Sample& sample : writer.Samples()) {
            if (sample.stream == 0) {
                video.push_back(sample);
            }
        }
        return video;
    };
    Testing::PumpMessagesUntil([&] { return videoSamples().size() >= 10; }, 60000);
    const DWORD worker = CPreviewProbe::WorkerThreadId(*m_object.Get());
    ASSERT_NE(0u, worker);
    EXPECT_EQ(S_OK, m_object->StopReaderRecording());
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, worker);
    if (thread != nullptr) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
        CloseHandle(thread);
    }
    EXPECT_EQ(1, writer.Count("Finalize"));
    EXPECT_EQ(0, writer.CallsAfterFinalize());

    const std::vector<FakeSinkWriter::Stream> streams = writer.Streams();
    ASSERT_EQ(2u, streams.size());
    EXPECT_EQ(MFVideoFormat_H264, Guid(streams[0].type.Get(), MF_MT_SUBTYPE));
    const auto [width, height] = Pair(streams[0].input.Get(), MF_MT_FRAME_SIZE);
    EXPECT_EQ(std::make_pair(480u, 360u), std::make_pair(width, height));
    const std::vector<FakeSinkWriter::Sample> video = videoSamples();
    ASSERT_GE(video.size(), 10u);
    EXPECT_EQ(0, video.front().time);
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(width * height * 4, video[i].length);
        EXPECT_EQ(0, video[i].time % FakeCameraStream::kFramePeriod);
        if (i > 0) {
            EXPECT_GT(video[i].time, video[i - 1].time);
        }
    }
    // The camera's red, through the converter and the scaling.
    const std::vector<BYTE> frame = writer.LastVideoFrame();
    ASSERT_EQ(static_cast<size_t>(width) * height * 4, frame.size());
    const BYTE* middle = frame.data() + (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    EXPECT_GT(middle[2], 200);
    EXPECT_LT(middle[1], 60);
    EXPECT_LT(middle[0], 60);
}

// Wine's reader on the .wmv clip: it can seek; paused, it stops before the clip's end; moved to
// 2.4 s and resumed, it goes on from there to the end. The audio renderer's requests are left
// unanswered: the renderer asks for sound whether reading is paused or not, Wine's drains the
// clip's sound at once, and each end of the sound rewinds the clip (and the renderer drains it
// again), which would move the clip under the test.
TEST_F(ReaderPathTest, TheClipPausesMovesAndResumesOnWinesReader)
{
    EXPECT_FALSE(m_object->CanSeek());
    EXPECT_EQ(MF_E_NOT_INITIALIZED, m_object->SetPosition(0));
    m_window->Forget();
    ASSERT_EQ(S_OK, OpenClip(false));
    EXPECT_TRUE(m_object->CanSeek());
    const auto highest = [](const std::vector<LPARAM>& positions) {
        return positions.empty() ? -1 : *std::max_element(positions.begin(), positions.end());
    };
    std::vector<LPARAM> played;
    Testing::PumpMessagesUntil([&] {
        for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
            played.push_back(position.value);
        }
        m_window->Notifications().clear();
        return highest(played) >= 100;
    });
    ASSERT_GE(highest(played), 100);

    // Paused, it goes on at most by the frames it was already asked for: not to the end, however
    // far a busy machine played before the pause.
    m_window->TakePosted();
    for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
        played.push_back(position.value);
    }
    const LPARAM pausedAt = highest(played);
    EXPECT_EQ(S_OK, m_object->PauseReading());
    const std::vector<LPARAM> afterPause = PositionsUntilQuiet();
    played.insert(played.end(), afterPause.begin(), afterPause.end());
    EXPECT_LT(highest(played), std::max<LPARAM>(600, pausedAt + 500));
    EXPECT_TRUE(m_window->Received(NotifyEndOfStream).empty());

    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->SetPosition(24000000));
    ASSERT_EQ(S_OK, m_object->ResumeReading());
    Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyEndOfStream).empty(); }, 60000);
    std::vector<LPARAM> resumed;
    for (const Notification& notification : m_window->Notifications()) {
        if (notification.code == NotifyEndOfStream) {
            break;
        }
        if (notification.code == NotifyPlaybackPosition) {
            resumed.push_back(notification.value);
        }
    }
    EXPECT_FALSE(m_window->Received(NotifyEndOfStream).empty());
    ASSERT_FALSE(resumed.empty());
    EXPECT_GE(*std::max_element(resumed.begin(), resumed.end()), 900);
    // From the key frame at or before 2.4 s (they come every 0.48 s); Wine's reader may still
    // hand out one frame it decoded before the move.
    const auto before = std::count_if(resumed.begin(), resumed.end(), [](LPARAM position) { return position < 640; });
    EXPECT_LE(before, 1);
    EXPECT_GE(static_cast<long>(resumed.size()) - before, 5);
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// A played sample of a file whose duration is 0 is at position 0 (no division by zero). The
// clip's sound is left unread, as above, so nothing moves the clip while it is paused.
TEST_F(ReaderPathTest, APlayedSampleOfAFileWithoutDurationIsAtTheStart)
{
    ASSERT_EQ(S_OK, OpenClipPausedWithoutSound());
    CPreviewProbe::SetDuration(*m_object.Get(), 0);
    const ComPtr<IMFSample> sample = ClipSizedFrame();
    ASSERT_TRUE(sample);
    int context = 1;
    m_window->Forget();
    // A stream that is not the clip's sound, 2.5 s in.
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0x7FFF, 0, 25000000, sample.Get(), &context));
    const std::vector<Notification> positions = m_window->Received(NotifyPlaybackPosition);
    ASSERT_EQ(1u, positions.size());
    EXPECT_EQ(0, positions[0].value);
    const std::vector<Notification> times = m_window->Received(NotifyPlaybackTime);
    ASSERT_EQ(1u, times.size());
    EXPECT_EQ(L"00:00:02", std::wstring(reinterpret_cast<const wchar_t*>(times[0].value)));
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// What fails where no caller sees it reaches the owner: a canvas that cannot make its window's
// target from another thread shows "ResetDevice failed!" through the platform's message box,
// and an error is posted as PreviewErrorMessage with its result.
TEST_F(ReaderPathTest, FailuresNoCallerSeesReachTheOwner)
{
    EXPECT_EQ(S_OK, m_object->ResizeCanvas(640, 360));
    EXPECT_TRUE(m_media.Messages().empty());
    CPreviewProbe::Canvas(*m_object.Get()).DiscardDeviceResources();
    HRESULT elsewhere = S_OK;
    std::thread([&] { elsewhere = m_object->ResizeCanvas(640, 360); }).join();
    EXPECT_EQ(E_FAIL, elsewhere);
    EXPECT_EQ((std::vector<std::wstring>{L"ResetDevice failed!"}), m_media.Messages());
    EXPECT_EQ((std::vector<std::wstring>{L"Message"}), m_media.Captions());
    // The window's own thread makes the target again.
    EXPECT_EQ(S_OK, m_object->ResizeCanvas(640, 360));
    EXPECT_EQ(1u, m_media.Messages().size());

    MSG message{};
    while (PeekMessageW(&message, m_window->Handle(), WM_APP + 1, WM_APP + 1, PM_REMOVE)) {
    }
    m_object->PostError(MF_E_HW_MFT_FAILED_START_STREAMING);
    ASSERT_TRUE(PeekMessageW(&message, m_window->Handle(), WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(MF_E_HW_MFT_FAILED_START_STREAMING, static_cast<HRESULT>(message.wParam));
    EXPECT_EQ(0, message.lParam);
}

} // namespace
} // namespace QuillmarkTest

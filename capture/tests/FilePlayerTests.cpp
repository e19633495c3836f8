// The file player on a real window: its interfaces, the .wmv and .mpg clips through Wine's
// DirectShow (times, height, positions, the end, the picture upright, the slider's phases,
// replays, opening one file while another plays, files that cannot play, stored volumes, many
// rounds of opening and stopping), and the motion-JPEG .avi path driven through a table of graph
// functions of the test's own with the file's own frames.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/DShowPlay.h"
#include "capture/PlaybackVolumeTable.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureMediaSupport.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/PlaybackTestSupport.h"
#include "capture/tests/PlayerTest.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "common/SettingsStore.h"
#include "jpeg/tests/JpegTestSupport.h"
#include "testing/ProcessCounts.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreviewProbe;
using Quillmark::DShowPlay;
using Quillmark::DShowPlayProbe;
using Quillmark::PlaybackGraphProbe;
using Quillmark::PlaybackFunctions;
using Quillmark::CaptureTests::fs::path;
namespace Capture = Quillmark::CaptureTests;

std::wstring Text(const Notification& notification)
{
    return notification.tip;
}

// The graph functions of the test: opens answer the media type the test chose, and the test (or
// a thread of its own) delivers the frames to the player it holds. A frame of the test's thread
// holds the player itself while it is delivered, as the process's holder hands it out.
struct FakeGraph {
    ComPtr<IVantrixPlayCallback> player;
    GUID subtype = MEDIASUBTYPE_MJPG;
    int width = 320;
    int height = 240;
    bool opens = true;
    // Runs as a file is opened, before it is known whether it opens.
    std::function<void()> opening;
};
FakeGraph g_fake;
std::mutex g_fakePlayerLock;

ComPtr<IVantrixPlayCallback> FakePlayer()
{
    const std::lock_guard<std::mutex> hold(g_fakePlayerLock);
    return g_fake.player;
}

const PlaybackFunctions kFakeFunctions = {
    [](IVantrixPlayCallback* player) {
        const std::lock_guard<std::mutex> hold(g_fakePlayerLock);
        g_fake.player = player;
        return 0;
    },
    [](const wchar_t*) {
        if (g_fake.opening) {
            g_fake.opening();
        }
        if (!g_fake.opens) {
            g_fake.player->OnMediaType(GUID_NULL, 0, 0);
            return -1;
        }
        g_fake.player->OnMediaType(g_fake.subtype, g_fake.width, g_fake.height);
        return 0;
    },
    [](LONGLONG* duration) {
        *duration = 3 * 10'000'000LL;
        return 0;
    },
    [] { return 0; },
    [] { return 0; },
    [] { return 0; },
    [](int) { return 0; },
    [](LONGLONG) { return 0; },
    [] { return 0; },
};

// A play callback between Wine's graph and the player that hands each frame on only once the
// test has let frames go: while it holds the first, the graph's pause cannot complete. It keeps
// the number of every numbered frame it hands on.
//
// Threads: frames on the graph's streaming thread, the type on the player's thread, the end on
// the graph's event thread; the test lets go and reads. One lock over the numbers.
class HeldDelivery final : public Capture::CountedPlayCallback {
public:
    HeldDelivery()
        : m_letGo(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_holding(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }

    HRESULT STDMETHODCALLTYPE OnMediaType(GUID subtype, int width, int height) override
    {
        return player->OnMediaType(subtype, width, height);
    }
    HRESULT STDMETHODCALLTYPE OnEndOfStream() override { return player->OnEndOfStream(); }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                       double time) override
    {
        SetEvent(m_holding.Get());
        WaitForSingleObject(m_letGo.Get(), INFINITE);
        if (buffer != nullptr && length >= width * std::abs(height) * 4) {
            const int number = Capture::NumberOfFrame(reinterpret_cast<const std::uint32_t*>(buffer), width,
                                                      std::abs(height));
            const std::lock_guard<std::mutex> hold(m_lock);
            m_numbers.push_back(number);
        }
        return player->OnSample(buffer, length, width, height, subtype, time);
    }

    void LetGo() { SetEvent(m_letGo.Get()); }
    HANDLE LetGoEvent() const { return m_letGo.Get(); }
    // Signalled once a frame came to the hold.
    HANDLE HoldingEvent() const { return m_holding.Get(); }
    std::vector<int> Numbers()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_numbers;
    }

    IVantrixPlayCallback* player = nullptr;

private:
    Quillmark::KernelHandle m_letGo;
    Quillmark::KernelHandle m_holding;
    std::mutex m_lock;
    std::vector<int> m_numbers;
};
HeldDelivery* g_held = nullptr;

// Wine's graph, its frames going through the held delivery of the test.
const PlaybackFunctions kHeldFunctions = {
    [](IVantrixPlayCallback* player) {
        g_held->player = player;
        return Quillmark::SetPlayCallback(g_held);
    },
    &Quillmark::OpenPlaybackFile, &Quillmark::GetPlaybackDuration, &Quillmark::RunPlayback,
    &Quillmark::PausePlayback,    &Quillmark::StopPlayback,        &Quillmark::SetPlaybackVolume,
    &Quillmark::SeekPlayback,     &Quillmark::PreparePlayback,
};

// The .avi's frames as its file holds them, every other one without its Huffman tables (as
// cameras send them), and ffmpeg's decodes.
struct AviFrames {
    std::vector<std::vector<std::uint8_t>> jpegs;
    std::vector<Capture::Picture> decodes;
};

const AviFrames& Frames()
{
    static const AviFrames frames = [] {
        AviFrames loaded;
        const path folder = Clip(L"frames");
        for (int number = 1;; ++number) {
            wchar_t name[32];
            swprintf(name, 32, L"frame-%03d", number);
            const path jpeg = folder / (std::wstring(name) + L".jpg");
            if (!std::filesystem::exists(jpeg)) {
                break;
            }
            std::vector<std::uint8_t> file = Capture::ReadFile(jpeg);
            loaded.jpegs.push_back(number % 2 == 0 ? WithoutSegments(file, 0xC4) : file);
            loaded.decodes.push_back(Capture::ReadBmp(folder / (std::wstring(name) + L".bmp")));
        }
        return loaded;
    }();
    return frames;
}

// The frame among [first, last) of the .avi whose ffmpeg decode is nearest to the picture, and
// the largest difference of a component.
struct Match {
    std::size_t frame;
    int difference;
};
Match NearestDecode(const std::vector<std::uint8_t>& picture, std::size_t first, std::size_t last)
{
    Match nearest = {first, 1000};
    for (std::size_t i = first; i < last; ++i) {
        const int difference = Capture::LargestDifference(picture, Frames().decodes[i].bgr, 320);
        if (difference < nearest.difference) {
            nearest = {i, difference};
        }
    }
    return nearest;
}

// The kept frame's pixels as B, G, R bytes.
std::vector<std::uint8_t> KeptBgr(DrawDevice& canvas, UINT32* width, UINT32* height)
{
    const std::vector<uint32_t> words = Probe::KeptFrame(canvas, width, height);
    std::vector<std::uint8_t> bgr;
    bgr.reserve(words.size() * 3);
    for (const uint32_t word : words) {
        bgr.push_back(static_cast<std::uint8_t>(word));
        bgr.push_back(static_cast<std::uint8_t>(word >> 8));
        bgr.push_back(static_cast<std::uint8_t>(word >> 16));
    }
    return bgr;
}

class FilePlayerTest : public PlayerTest {
protected:
    // A player on the test's graph functions, whose files open as 64 x 48 RGB frames.
    void CreateOnRgbFrames()
    {
        g_fake = {};
        g_fake.subtype = MEDIASUBTYPE_RGB32;
        g_fake.width = 64;
        g_fake.height = 48;
        Create(&kFakeFunctions);
    }

    void Close() override
    {
        PlayerTest::Close();
        g_fake.player = nullptr;
        g_fake.opening = nullptr;
    }

    // Pumps until an end of stream follows the position of a 3 s clip's last whole second (666
    // per mille), at most the time given.
    bool WaitForEndAfterLastSecond(DWORD milliseconds)
    {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        for (;;) {
            m_window->TakePosted();
            bool lastSecond = false;
            for (const Notification& notification : m_window->Notifications()) {
                lastSecond = lastSecond || (notification.code == NotifyPlaybackPosition && notification.value >= 666);
                if (lastSecond && notification.code == NotifyEndOfStream) {
                    return true;
                }
            }
            if (GetTickCount64() > end) {
                return false;
            }
        }
    }
};

TEST_F(FilePlayerTest, CreateInstanceRefusesANullOut)
{
    EXPECT_EQ(E_POINTER, DShowPlay::CreateInstance(m_window->Handle(), m_window->Handle(), nullptr));
}

TEST_F(FilePlayerTest, AnswersThePlayCallbackAsItselfAndOtherInterfacesAsTheCanvasObject)
{
    Create();
    DShowPlay* player = m_player.Get();
    void* const reader = static_cast<IReaderCallBack*>(player);
    // An identifier no object of the program implements.
    constexpr IID kUnknown = {0x5d0c3a61, 0x7e42, 0x4b1f, {0x9a, 0x27, 0x63, 0x0e, 0xd4, 0x18, 0xc2, 0x95}};
    const struct {
        const char* name;
        IID iid;
        HRESULT result;
        void* object;
    } cases[] = {
        {"IVantrixPlayCallback", __uuidof(IVantrixPlayCallback), S_OK, static_cast<IVantrixPlayCallback*>(player)},
        {"IUnknown", IID_IUnknown, S_OK, reader},
        {"IReaderCallBack", __uuidof(IReaderCallBack), S_OK, reader},
        {"ISampleGrabberCB", IID_ISampleGrabberCB, E_NOINTERFACE, nullptr},
        {"an unknown identifier", kUnknown, E_NOINTERFACE, nullptr},
    };
    const auto references = [player] {
        player->AddRef();
        return player->Release();
    };
    for (const auto& query : cases) {
        SCOPED_TRACE(query.name);
        const ULONG before = references();
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(query.result, player->QueryInterface(query.iid, &object));
        EXPECT_EQ(query.object, object);
        if (SUCCEEDED(query.result)) {
            EXPECT_EQ(before + 1, references());
            static_cast<IUnknown*>(object)->Release();
        }
        EXPECT_EQ(before, references());
    }
    EXPECT_EQ(E_POINTER, player->QueryInterface(__uuidof(IVantrixPlayCallback), nullptr));
}

TEST_F(FilePlayerTest, PlaysTheWmvUprightWithItsTimesToOneEnd)
{
    Create();
    m_window->Forget();
    ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.wmv").wstring()));
    ASSERT_TRUE(Settled());
    const std::vector<Notification> duration = m_window->Received(NotifyDuration);
    ASSERT_EQ(1u, duration.size());
    EXPECT_EQ(L"00:00:03", Text(duration[0]));
    const std::vector<Notification> height = m_window->Received(NotifyVideoHeight);
    ASSERT_EQ(1u, height.size());
    EXPECT_EQ(L"240p", Text(height[0]));
    const std::vector<Notification> playing = m_window->Received(NotifyPlaying);
    ASSERT_EQ(1u, playing.size());
    EXPECT_EQ(0, playing[0].value);

    // The clip's picture against ffmpeg's decodes of the same source as it stands and upside
    // down, on a grid over the video rectangle, each against the frame it is nearest: upright is
    // much nearer, once a frame shows (late on a busy machine, which may show a later frame
    // first).
    const D2D1_RECT_F video = Probe::VideoRect(Canvas());
    ASSERT_EQ(640, video.right - video.left);
    long long upright = 0;
    long long flipped = 0;
    Testing::Screenshot shot;
    Testing::PumpMessagesUntil([&] {
        shot = Testing::Screenshot::OfClientArea(m_window->Handle());
        upright = std::numeric_limits<long long>::max();
        flipped = std::numeric_limits<long long>::max();
        for (const Capture::Picture& reference : Frames().decodes) {
            for (const bool flip : {false, true}) {
                long long sum = 0;
                for (int y = 4; y < 240; y += 8) {
                    for (int x = 4; x < 320; x += 8) {
                        const uint32_t shown =
                            shot.Pixel(static_cast<int>(video.left) + x * 2, static_cast<int>(video.top) + y * 2);
                        const std::uint8_t* bgr = &reference.bgr[((flip ? 239 - y : y) * 320 + x) * 3];
                        sum += std::abs(static_cast<int>(shown & 0xFF) - bgr[0]) +
                               std::abs(static_cast<int>((shown >> 8) & 0xFF) - bgr[1]) +
                               std::abs(static_cast<int>((shown >> 16) & 0xFF) - bgr[2]);
                    }
                }
                long long& nearest = flip ? flipped : upright;
                nearest = std::min(nearest, sum);
            }
        }
        return upright * 2 < flipped;
    });
    shot.SavePng(L"file-player-wmv.png");
    EXPECT_LT(upright * 2, flipped) << "upright " << upright << ", upside down " << flipped;

    ASSERT_TRUE(WaitFor(NotifyEndOfStream, 60000));
    Testing::PumpMessagesFor(1200);
    EXPECT_EQ(1u, m_window->Received(NotifyEndOfStream).size());
    // One position and one time for every whole second of the clip (3.04 s: its last frames
    // may reach the fourth).
    std::vector<LPARAM> positions;
    for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
        positions.push_back(position.value);
    }
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ((std::vector<LPARAM>{0, 333, 666}), std::vector<LPARAM>(positions.begin(), positions.begin() + 3));
    EXPECT_LE(positions.size(), 4u);
    const std::vector<Notification> times = m_window->Received(NotifyPlaybackTime);
    ASSERT_EQ(positions.size(), times.size());
    EXPECT_EQ(positions.size() == 3 ? L"00:00:02" : L"00:00:03", Text(times.back()));
}

TEST_F(FilePlayerTest, PressPausesAndReleaseRunsOnlyWhatWasPlaying)
{
    for (const wchar_t* name : {L"clip.wmv", L"clip.mpg"}) {
        SCOPED_TRACE(path(name).string());
        Create();
        ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(name).wstring()));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Running, GraphState());
        m_window->Forget();
        m_player->Seek(0, 300);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Paused, GraphState());
        m_player->Seek(2, 400);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Paused, GraphState());
        // While the slider is held, frames post no times: the last is the drag's.
        const std::vector<Notification> times = m_window->Received(NotifyPlaybackTime);
        ASSERT_EQ(2u, times.size());
        EXPECT_EQ(L"00:00:01", Text(times.back()));
        const ULONGLONG released = GetTickCount64();
        m_player->Seek(1, 500);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Running, GraphState());
        // From 1.5 s on, however long the release and this reading took.
        const double position = Quillmark::GetPlaybackPosition() / 1e7;
        EXPECT_GE(position, 1.0);
        EXPECT_LE(position, 2.0 + (GetTickCount64() - released) / 1e3);

        m_player->Pause();
        m_player->Seek(0, 200);
        m_player->Seek(1, 200);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Paused, GraphState());
        Close();
    }
}

TEST_F(FilePlayerTest, AfterTheEndPlayRunsOnceMoreToOneEndFromTheStartOrWhereTheSliderWent)
{
    // The .wmv lasts 3.04 s: positions per whole second are 0, 333, 666 and, when its last
    // frames reach the fourth second, 1000.
    const struct {
        int seekPermille; // -1: no seek after the end
        std::vector<LPARAM> positions;
    } replays[] = {
        {-1, {0, 333, 666}},
        {400, {333, 666}},
    };
    for (const auto& replay : replays) {
        SCOPED_TRACE(testing::Message() << "seek to " << replay.seekPermille);
        Create();
        m_window->Forget();
        ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.wmv").wstring()));
        ASSERT_TRUE(WaitFor(NotifyEndOfStream, 60000));
        ASSERT_TRUE(Settled());
        LONGLONG duration = 0;
        Quillmark::GetPlaybackDuration(&duration);
        // The seek of an ended graph runs it a moment before it pauses: its frames count too.
        m_window->Forget();
        LONGLONG restart = 0;
        if (replay.seekPermille >= 0) {
            m_player->Seek(1, replay.seekPermille);
            ASSERT_TRUE(Settled());
            EXPECT_EQ(State_Paused, GraphState());
            restart = duration * replay.seekPermille / 1000;
        }
        const ULONGLONG played = GetTickCount64();
        m_player->Play();
        ASSERT_TRUE(Settled());
        // From the restart on, however long the play and this reading took.
        const LONGLONG resumed = Quillmark::GetPlaybackPosition();
        EXPECT_GE(resumed, restart - 2'000'000);
        EXPECT_LT(resumed, restart + 5'000'000 + static_cast<LONGLONG>(GetTickCount64() - played) * 10'000);
        // Wine's graph keeps the old completion through the replay's run; it must not end the
        // replay: the one end comes after the position of the clip's last second.
        EXPECT_TRUE(WaitForEndAfterLastSecond(60000));
        Testing::PumpMessagesFor(1200);
        m_window->TakePosted();
        std::vector<LPARAM> positions;
        std::size_t ends = 0;
        bool endBeforeLastPosition = false;
        for (const Notification& notification : m_window->Notifications()) {
            if (notification.code == NotifyPlaybackPosition) {
                positions.push_back(notification.value);
                endBeforeLastPosition = endBeforeLastPosition || ends > 0;
            } else if (notification.code == NotifyEndOfStream) {
                ++ends;
            }
        }
        EXPECT_EQ(1u, ends);
        EXPECT_FALSE(endBeforeLastPosition) << "an end came before the replay's frames";
        if (!positions.empty() && positions.back() == 1000) {
            positions.pop_back();
        }
        EXPECT_EQ(replay.positions, positions);
        Close();
    }
}

TEST_F(FilePlayerTest, OpeningAFileWhileAnotherPlaysTellsOfTheNewOneAndNoEndOfTheOld)
{
    Create();
    ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.mpg").wstring()));
    ASSERT_TRUE(WaitFor(NotifyPlaybackPosition, 30000)) << "the first file does not play";
    m_window->Forget();
    ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.wmv").wstring()));
    ASSERT_TRUE(Settled());
    m_window->TakePosted();
    std::vector<NotifyCode> told;
    for (const Notification& notification : m_window->Notifications()) {
        if (notification.code != NotifyPlaybackPosition && notification.code != NotifyPlaybackTime) {
            told.push_back(notification.code);
        }
    }
    EXPECT_EQ((std::vector<NotifyCode>{NotifyDuration, NotifyVideoHeight, NotifyPlaying}), told);
    EXPECT_EQ(L"00:00:03", Text(m_window->Received(NotifyDuration).at(0)));
    EXPECT_EQ(L"240p", Text(m_window->Received(NotifyVideoHeight).at(0)));
    // The one end is the second file's, after its last second.
    EXPECT_TRUE(WaitForEndAfterLastSecond(60000));
    Testing::PumpMessagesFor(1200);
    EXPECT_EQ(1u, m_window->Received(NotifyEndOfStream).size());
}

TEST_F(FilePlayerTest, FilesThatCannotPlayAreToldWithTheirPathAloneAndIgnoreLaterFrames)
{
    Create();
    Testing::TemporaryFolder folder;
    const path text = path(folder.Path()) / L"notes.wmv";
    std::ofstream(text) << "Not a video, only text named like one.\n";
    // Wine gives the .avi no motion-JPEG output; on Windows it plays.
    for (const path& file : {text, Clip(L"clip.avi")}) {
        SCOPED_TRACE(file.string());
        m_window->Forget();
        EXPECT_EQ(S_OK, m_player->OpenMedia(file.wstring()));
        ASSERT_TRUE(Settled());
        std::vector<uint32_t> frame(64 * 48, 0xFF00FF00u);
        m_player->OnSample(reinterpret_cast<BYTE*>(frame.data()), static_cast<long>(frame.size() * 4), 64, 48,
                           MEDIASUBTYPE_RGB32, 1.0);
        Testing::PumpMessagesFor(200);
        m_window->TakePosted();
        const std::vector<Notification> told = m_window->Notifications();
        ASSERT_EQ(1u, told.size()) << "first code " << (told.empty() ? -1 : static_cast<int>(told.front().code));
        EXPECT_EQ(NotifyPictureNotShown, told[0].code);
        EXPECT_EQ(file.wstring(), told[0].tip);
        UINT32 width = 0;
        UINT32 height = 0;
        const std::vector<uint32_t> kept = Probe::KeptFrame(Canvas(), &width, &height);
        EXPECT_TRUE(std::find(kept.begin(), kept.end(), 0xFF00FF00u) == kept.end());
    }
}

TEST_F(FilePlayerTest, AStoredVolumeOutsideTheSlidersRangeIsClamped)
{
    const Testing::SettingsKeySnapshot settings;
    for (const int stored : {1000, -5, 66}) {
        SCOPED_TRACE(stored);
        ASSERT_EQ(ERROR_SUCCESS, Quillmark::WriteRegistryDword(L"VolumeValue", static_cast<DWORD>(stored)));
        Create();
        ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.mpg").wstring()));
        ASSERT_TRUE(Settled());
        long volume = 1;
        ASSERT_TRUE(PlaybackGraphProbe::GetVolume(Quillmark::ProcessPlaybackGraph(), &volume));
        EXPECT_EQ(Quillmark::PlaybackVolume(stored), volume);
        EXPECT_EQ(S_OK, m_player->SetVolume(7));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PlaybackGraphProbe::GetVolume(Quillmark::ProcessPlaybackGraph(), &volume));
        EXPECT_EQ(-9017, volume);
        DWORD kept = 0;
        ASSERT_EQ(ERROR_SUCCESS, Quillmark::ReadRegistryDword(L"VolumeValue", kept));
        EXPECT_EQ(7u, kept);
        Close();
    }
}

TEST_F(FilePlayerTest, AviFramesThroughTheSeamAreDrawnLikeFfmpegDecodesThem)
{
    g_fake = {};
    Create(&kFakeFunctions);
    m_window->Forget();
    ASSERT_EQ(S_OK, m_player->OpenMedia(L"C:\\media\\clip.AVI"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(L"240p", Text(m_window->Received(NotifyVideoHeight).at(0)));
    EXPECT_EQ(2u, DShowPlayProbe::FreeFrameBuffers(*m_player.Get()));
    const AviFrames& frames = Frames();
    ASSERT_EQ(75u, frames.jpegs.size());

    // One at a time, with and without their tables: each is drawn as ffmpeg decodes it.
    UINT32 width = 0;
    UINT32 height = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i + 1);
        std::vector<std::uint8_t> jpeg = frames.jpegs[i];
        ASSERT_EQ(S_OK, m_player->OnSample(jpeg.data(), static_cast<long>(jpeg.size()), 320, 240, MEDIASUBTYPE_MJPG,
                                           i / 25.0));
        int difference = 1000;
        Testing::PumpMessagesUntil([&] {
            const std::vector<std::uint8_t> kept = KeptBgr(Canvas(), &width, &height);
            if (width == 320 && height == 240) {
                difference = Capture::LargestDifference(kept, frames.decodes[i].bgr, 320);
            }
            return difference <= 3;
        });
        EXPECT_LE(difference, 3);
    }

    // A frame longer than a buffer (320 x 240 x 2 bytes) is dropped, not copied past it.
    Testing::PumpMessagesUntil([&] { return DShowPlayProbe::FreeFrameBuffers(*m_player.Get()) == 2; });
    ASSERT_EQ(2u, DShowPlayProbe::FreeFrameBuffers(*m_player.Get()));
    std::vector<std::uint8_t> oversized = frames.jpegs[40];
    oversized.resize(320 * 240 * 2 + 1, 0);
    const std::vector<std::uint8_t> before = KeptBgr(Canvas(), &width, &height);
    ASSERT_EQ(S_OK, m_player->OnSample(oversized.data(), static_cast<long>(oversized.size()), 320, 240,
                                       MEDIASUBTYPE_MJPG, 0.5));
    EXPECT_EQ(2u, DShowPlayProbe::FreeFrameBuffers(*m_player.Get()));
    EXPECT_EQ(0u, DShowPlayProbe::QueuedFrames(*m_player.Get()));
    Testing::PumpMessagesFor(200);
    EXPECT_EQ(before, KeptBgr(Canvas(), &width, &height));

    // The whole file at its rate from a thread of the test, as a graph delivers it. Frames that
    // find both buffers waiting are dropped; every picture shown on the way is a frame delivered
    // by then, as ffmpeg decodes it, in the file's order. A busy machine may decode few of them
    // in the file's three seconds: after every fifteenth frame the delivery waits (a minute at
    // most) until a picture more was seen, so that at least five are.
    m_window->Forget();
    std::atomic<std::size_t> delivered{0};
    std::atomic<std::size_t> seen{0};
    std::thread graph([&] {
        std::size_t seenBefore = 0;
        for (std::size_t i = 0; i < frames.jpegs.size(); ++i) {
            std::vector<std::uint8_t> jpeg = frames.jpegs[i];
            // Counted before it is handed over: the decode thread may draw it before it returns.
            delivered = i + 1;
            g_fake.player->OnSample(jpeg.data(), static_cast<long>(jpeg.size()), 320, 240, MEDIASUBTYPE_MJPG,
                                    i / 25.0);
            Sleep(40);
            if (i % 15 == 14) {
                for (const ULONGLONG end = GetTickCount64() + 60000; seen == seenBefore && GetTickCount64() < end;) {
                    Sleep(10);
                }
                seenBefore = seen;
            }
        }
    });
    std::vector<std::uint8_t> previous = before;
    std::vector<std::size_t> shownFrames;
    for (bool flowing = true; flowing;) {
        flowing = delivered < frames.jpegs.size();
        Testing::PumpMessagesFor(20);
        std::vector<std::uint8_t> shown = KeptBgr(Canvas(), &width, &height);
        const std::size_t deliveredBefore = delivered;
        if (shown == previous) {
            continue;
        }
        const std::size_t first = shownFrames.empty() ? 0 : shownFrames.back();
        const Match match = NearestDecode(shown, first, deliveredBefore);
        EXPECT_LE(match.difference, 3) << "a picture shown after frame " << first + 1 << " while " << deliveredBefore
                                       << " were delivered";
        shownFrames.push_back(match.frame);
        seen = shownFrames.size();
        previous = std::move(shown);
    }
    graph.join();
    EXPECT_GE(shownFrames.size(), 5u) << "pictures shown while the file flowed";
    // What is shown at the end is one of the last frames.
    Testing::PumpMessagesUntil([&] { return DShowPlayProbe::FreeFrameBuffers(*m_player.Get()) == 2; });
    const Match last = NearestDecode(KeptBgr(Canvas(), &width, &height), 0, frames.decodes.size());
    EXPECT_LE(last.difference, 3);
    EXPECT_GE(last.frame + 5, frames.decodes.size()) << "frame " << last.frame + 1 << " is shown";
    // The first second was posted before; the others once each.
    std::vector<LPARAM> positions;
    for (const Notification& position : m_window->Received(NotifyPlaybackPosition)) {
        positions.push_back(position.value);
    }
    EXPECT_EQ((std::vector<LPARAM>{333, 666}), positions);
}

TEST_F(FilePlayerTest, OpeningAnotherFileAndDestroyingThePlayerLeaveNoDecodeThread)
{
    g_fake = {};
    Create(&kFakeFunctions);
    ASSERT_EQ(S_OK, m_player->OpenMedia(L"first.avi"));
    ASSERT_TRUE(Settled());
    std::atomic<bool> stop{false};
    const AviFrames& frames = Frames();
    std::thread graph([&] {
        for (std::size_t i = 0; !stop; i = (i + 1) % frames.jpegs.size()) {
            std::vector<std::uint8_t> jpeg = frames.jpegs[i];
            if (const ComPtr<IVantrixPlayCallback> player = FakePlayer()) {
                player->OnSample(jpeg.data(), static_cast<long>(jpeg.size()), 320, 240, MEDIASUBTYPE_MJPG, i / 25.0);
            }
            Sleep(5);
        }
    });
    const auto decodeThread = [&] {
        Quillmark::KernelHandle thread;
        Testing::PumpMessagesUntil([&] {
            thread = DShowPlayProbe::DecodeThread(*m_player.Get());
            return static_cast<bool>(thread);
        });
        return thread;
    };
    const Quillmark::KernelHandle first = decodeThread();
    ASSERT_TRUE(first);
    ASSERT_EQ(S_OK, m_player->OpenMedia(L"second.avi"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.Get(), 0)) << "the first file's decode thread lives on";
    const Quillmark::KernelHandle second = decodeThread();
    ASSERT_TRUE(second);

    // The player takes itself out of the graph before its users let go; the last reference goes
    // once the frames have stopped.
    m_player->ReleaseCallbacks();
    EXPECT_FALSE(FakePlayer()) << "the graph holds the player its users let go of";
    stop = true;
    graph.join();
    m_player = nullptr;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.Get(), 0)) << "the decode thread outlives the player";
}

TEST_F(FilePlayerTest, AnRgbFrameAWholeSecondBehindOrShortIsNotDrawnAndTheNextIs)
{
    CreateOnRgbFrames();
    ASSERT_EQ(S_OK, m_player->OpenMedia(L"paced.wmv"));
    ASSERT_TRUE(Settled());
    const struct {
        uint32_t colour;
        double time;
        uint32_t shown;
    } frames[] = {
        {0xFFFF0000u, 5.0, 0xFFFF0000u},  // the file's first frame: time 0 and the reference
        // Ahead of the wall clock however long the window's thread took to paint the one before
        // (over a second on a busy machine).
        {0xFF00FF00u, 60.0, 0xFF00FF00u},
        {0xFF0000FFu, -1.0, 0xFF00FF00u}, // a second behind the wall clock: dropped
        {0xFFFFFF00u, -1.0, 0xFFFFFF00u}, // the new reference
    };
    for (const auto& frame : frames) {
        std::vector<uint32_t> pixels(64 * 48, frame.colour);
        m_player->OnSample(reinterpret_cast<BYTE*>(pixels.data()), static_cast<long>(pixels.size() * 4), 64, 48,
                           MEDIASUBTYPE_RGB32, frame.time);
        UINT32 width = 0;
        UINT32 height = 0;
        const std::vector<uint32_t> kept = Probe::KeptFrame(Canvas(), &width, &height);
        ASSERT_EQ(64u * 48u, kept.size());
        EXPECT_EQ(frame.shown, kept[0]) << std::hex << "frame " << frame.colour << " at " << frame.time;
    }
    // The frame's length goes to the canvas with it: a buffer short of 64 x 48 pixels is not read.
    std::vector<uint32_t> pixels(64 * 48, 0xFF00FFFFu);
    m_player->OnSample(reinterpret_cast<BYTE*>(pixels.data()), static_cast<long>(pixels.size() * 4 - 4), 64, 48,
                       MEDIASUBTYPE_RGB32, -0.9);
    UINT32 width = 0;
    UINT32 height = 0;
    EXPECT_EQ(0xFFFFFF00u, Probe::KeptFrame(Canvas(), &width, &height).at(0));
}

// Frames the graph hands over all at once, as it does when its clock started before the first
// frame came, are drawn each at its time after the first: four frames 0.3 s apart take the player
// 0.9 s, however fast they come (drawn at once, as before, they took a fifth of that on a machine
// where each draw took 44 ms).
TEST_F(FilePlayerTest, RgbFramesThatComeAllAtOnceAreDrawnEachAtItsTimeAfterTheFirst)
{
    constexpr int kFrames = 4;
    constexpr double kApart = 0.3;
    CreateOnRgbFrames();
    ASSERT_EQ(S_OK, m_player->OpenMedia(L"paced.wmv"));
    ASSERT_TRUE(Settled());
    LARGE_INTEGER frequency{};
    LARGE_INTEGER first{};
    LARGE_INTEGER last{};
    QueryPerformanceFrequency(&frequency);
    int drawn = 0;
    QueryPerformanceCounter(&first);
    for (int frame = 0; frame < kFrames; ++frame) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(frame + 1) * 0x303030u;
        std::vector<uint32_t> pixels(64 * 48, colour);
        m_player->OnSample(reinterpret_cast<BYTE*>(pixels.data()), static_cast<long>(pixels.size() * 4), 64, 48,
                           MEDIASUBTYPE_RGB32, frame * kApart);
        UINT32 width = 0;
        UINT32 height = 0;
        drawn += Probe::KeptFrame(Canvas(), &width, &height).at(0) == colour ? 1 : 0;
    }
    QueryPerformanceCounter(&last);
    const double seconds = static_cast<double>(last.QuadPart - first.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::cout << "[figures] " << kFrames << " frames " << kApart << " s apart handed over at once: drawn " << drawn
              << " in " << seconds << " s" << std::endl;
    // The last frame's time is 0.9 s after the first's, which was handed over after the count
    // began: a slow machine only adds to it.
    EXPECT_GE(seconds, (kFrames - 1) * kApart - 0.02);
    // A frame a whole second late is passed over, which only a machine that held the test's thread
    // that long brings about.
    EXPECT_GE(drawn, kFrames / 2);
}

// The open of the next file, which can take seconds on the player's thread, finds nothing of the
// file before on the screen, whether it opens or not: the canvas shows its page from the moment
// the open begins.
TEST_F(FilePlayerTest, TheFileBeforeIsGoneFromTheScreenWhileTheNextOneOpens)
{
    CreateOnRgbFrames();
    Canvas().SetVideoActive(TRUE);
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "an open that succeeds" : "an open that fails");
        g_fake.opens = true;
        g_fake.opening = nullptr;
        ASSERT_EQ(S_OK, m_player->OpenMedia(L"before.wmv"));
        ASSERT_TRUE(Settled());
        // The window's thread lays the canvas out for the file's size, told on the player's thread.
        Testing::PumpMessagesFor(200);
        std::vector<uint32_t> green(64 * 48, 0xFF00FF00u);
        m_player->OnSample(reinterpret_cast<BYTE*>(green.data()), static_cast<long>(green.size() * 4), 64, 48,
                           MEDIASUBTYPE_RGB32, 0.0);
        const auto shown = [&] { return Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(320, 240); };
        ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return Testing::ColorNear(0x00FF00, shown(), 12); }, 30000))
            << "the file before does not show";

        // The screen while the player's thread opens the file.
        Testing::Screenshot duringTheOpen;
        g_fake.opens = opens;
        g_fake.opening = [&] {
            for (int wait = 0; wait < 3000 && Probe::RedrawPending(Canvas()); ++wait) {
                Sleep(10);
            }
            Sleep(250);
            duringTheOpen = Testing::Screenshot::OfClientArea(m_window->Handle());
        };
        // The window's thread goes on taking its messages meanwhile, as the program's does.
        m_window->Forget();
        EXPECT_EQ(S_OK, m_player->OpenMedia(L"next.wmv"));
        ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return DShowPlayProbe::Settle(*m_player.Get(), 0); }, 60000));
        EXPECT_EQ(opens ? 0u : 1u, m_window->Received(NotifyPictureNotShown).size());
        ASSERT_FALSE(duringTheOpen.Empty());
        ExpectColor(duringTheOpen, 320, 240, 0x000000);
        ExpectColor(duringTheOpen, 40, 40, 0x000000);
    }
}

TEST_F(FilePlayerTest, RoundsOfOpeningSeekingAndStoppingEndEveryThread)
{
    const Testing::SettingsKeySnapshot settings;
    const int rounds = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr ? 50 : 3;
    Create();
    Quillmark::PlaybackGraph& graph = Quillmark::ProcessPlaybackGraph();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.wmv").wstring()));
        Testing::PumpMessagesFor(round % 3 * 50);
        m_player->Seek(0, round * 19 % 1000);
        m_player->Seek(1, round * 19 % 1000);
        m_player->Pause();
        m_player->SetVolume(round % 101);
        ASSERT_EQ(S_OK, m_player->OpenMedia(Clip(L"clip.mpg").wstring()));
        m_player->Play();
        Testing::PumpMessagesFor(round % 4 * 40);
        m_player->Stop();
    }
    ASSERT_TRUE(Settled());
    graph.Teardown();
    EXPECT_FALSE(PlaybackGraphProbe::HoldsEventThread(graph));
    EXPECT_EQ(PlaybackGraphProbe::EventThreadsStarted(graph), PlaybackGraphProbe::EventThreadsEnded(graph));
}

// Forty opens of clips, a .wmv with its sound and without and an .mpg (whose graph needs a
// splitter and decoders), each played until it runs, then six played to their end and stopped, as
// the pane stops its player: once the next has taken its place nothing of a clip stays. Under
// Wine each open left an event of its graph, 37 registry keys of the filter mapper's search for
// its decoders and, with sound, a thread, until the player kept its graph, its audio renderer and
// the classes of the filters its connections found.
TEST_F(FilePlayerTest, OpensPlaysToTheEndAndStopsLeaveNothingBehind)
{
    Create();
    const auto openAndRun = [&](const wchar_t* name) {
        m_window->Forget();
        m_player->OpenMedia(Clip(name).wstring());
        return Settled() && WaitFor(NotifyPlaying, 30000);
    };
    const wchar_t* const clips[] = {L"clip.wmv", L"clip-silent.wmv", L"clip.mpg"};
    for (int open = 0; open < 6; ++open) {
        ASSERT_TRUE(openAndRun(clips[open % 3])) << path(clips[open % 3]).string() << " does not play";
    }
    Testing::PumpMessagesFor(3000);
    const Testing::ProcessCounts before = Testing::CountProcessHandlesAndThreads();
    for (int open = 0; open < 40; ++open) {
        ASSERT_TRUE(openAndRun(clips[open % 3])) << "open " << open << " of " << path(clips[open % 3]).string();
    }
    Testing::PumpMessagesFor(3000);
    const Testing::ProcessCounts after = Testing::CountProcessHandlesAndThreads();
    std::cout << "[figures] 40 opens: handles " << before.handles << " -> " << after.handles << ", threads "
              << before.threads << " -> " << after.threads << std::endl;
    EXPECT_LE(after.handles - before.handles, 20) << "handles left by 40 opens";
    EXPECT_LE(after.threads - before.threads, 2) << "threads left by 40 opens";

    for (int open = 0; open < 6; ++open) {
        ASSERT_TRUE(openAndRun(clips[open % 3])) << "open " << open << " of " << path(clips[open % 3]).string();
        ASSERT_TRUE(WaitFor(NotifyEndOfStream, 60000)) << "open " << open << " does not end";
        m_player->Stop();
        ASSERT_TRUE(Settled());
    }
    Testing::PumpMessagesFor(3000);
    const Testing::ProcessCounts ended = Testing::CountProcessHandlesAndThreads();
    std::cout << "[figures] 6 plays to the end and stops: handles " << after.handles << " -> " << ended.handles
              << ", threads " << after.threads << " -> " << ended.threads << std::endl;
    EXPECT_LE(ended.handles - after.handles, 10) << "handles left by 6 plays to the end and stops";
    EXPECT_LE(ended.threads - after.threads, 1) << "threads left by 6 plays to the end and stops";
}

// Six quick moves of the slider while a clip plays, the last to its start's second, show the last
// place's frame and play on from it, in every round, in every format that plays: .wmv, .mpg with
// B-frames and .mp4 with B-frames. Every other move goes to the clip's second half, from which the
// clip never plays back to its first second, and the clip has played well past its first second
// before each round.
//
// Opt-in (QUILLMARK_LONG_SWEEPS, about two minutes): the player before its moves went to a thread of
// its own passed it too here, 20 rounds of each clip, so it guards the moves' coalescing only.
TEST_F(FilePlayerTest, SixQuickMovesWhilePlayingShowTheLastPlacesFrame)
{
    if (std::getenv("QUILLMARK_LONG_SWEEPS") == nullptr) {
        GTEST_SKIP() << "a long sweep: set QUILLMARK_LONG_SWEEPS";
    }
    const int rounds = 20;
    // 0.6 s of a 6 s clip of 25 frames a second.
    constexpr int kLastPlace = 100;
    constexpr int kLastFrame = 15;
    for (const wchar_t* name : {L"numbered.wmv", L"numbered-bframes.mpg", L"numbered.mp4"}) {
        SCOPED_TRACE(path(name).string());
        Create();
        m_window->Forget();
        m_player->OpenMedia(Clip(name).wstring());
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(WaitFor(NotifyPlaying, 30000)) << "the clip does not play";
        int shown = -1;
        const auto keptNumber = [&] { return KeptNumber(); };
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            // Well past the first second, the clip playing.
            if (!Testing::PumpMessagesUntil([&] { return (shown = keptNumber()) >= 2 * kLastFrame + 10; }, 30000)) {
                m_player->Seek(0, 500);
                m_player->Seek(1, 500);
                ASSERT_TRUE(Testing::PumpMessagesUntil([&] { return (shown = keptNumber()) >= 40; }, 30000))
                    << "round " << round << ": the clip does not play on, frame " << shown << " shows";
            }
            for (int move = 0; move < 5; ++move) {
                const int place = 500 + (round * 5 + move) * 97 % 450;
                m_player->Seek(0, place);
                m_player->Seek(1, place);
            }
            m_player->Seek(0, kLastPlace);
            m_player->Seek(1, kLastPlace);
            const bool there = Testing::PumpMessagesUntil(
                [&] {
                    shown = keptNumber();
                    return shown >= kLastFrame - 1 && shown <= kLastFrame + 12;
                },
                20000);
            if (!there) {
                ++failed;
                ADD_FAILURE() << "round " << round << ": frame " << shown << " shows, the last place is frame "
                              << kLastFrame;
            }
        }
        EXPECT_EQ(0, failed) << "of " << rounds << " rounds";
        Close();
    }
}

// The graph's pause cannot complete while the clip's first frame is held on its way to the
// player: the open, the play and a move of the slider while it plays return all the same, before
// the frame goes on (a bound of a minute lets it go otherwise, and says so). Once it goes on, the
// clip runs from the move's place, the start: every frame comes in order and every second of the
// clip is told, none passed over as late.
TEST_F(FilePlayerTest, OpenPlayAndMoveReturnWhileThePauseIsHeldAndTheClipThenRunsFromItsFirstFrame)
{
    // It outlives the test: the graph lets it go only as the test ends.
    static HeldDelivery held;
    g_held = &held;
    Create(&kHeldFunctions);
    std::atomic<bool> letGoByTheBound{false};
    std::thread bound([&] {
        if (WaitForSingleObject(held.LetGoEvent(), 60000) == WAIT_TIMEOUT) {
            letGoByTheBound = true;
            held.LetGo();
        }
    });
    m_window->Forget();
    EXPECT_EQ(S_OK, m_player->OpenMedia(Clip(L"numbered.wmv").wstring()));
    EXPECT_EQ(S_OK, m_player->Play());
    EXPECT_EQ(S_OK, m_player->Seek(0, 0));
    EXPECT_EQ(S_OK, m_player->Seek(1, 0));
    const bool returnedWhileHeld = !letGoByTheBound;
    const bool frameCame = WaitForSingleObject(held.HoldingEvent(), 60000) == WAIT_OBJECT_0;
    held.LetGo();
    bound.join();
    EXPECT_TRUE(returnedWhileHeld) << "the calls waited until the bound let the held frame go";
    ASSERT_TRUE(frameCame) << "no frame of the clip came";

    ASSERT_TRUE(WaitFor(NotifyEndOfStream, 60000)) << "the clip did not play to its end";
    EXPECT_TRUE(m_window->Received(NotifyPictureNotShown).empty()) << "the clip was told as one that cannot play";
    // The frames from the move's first on: 0, 1, 2 ... to the last of the clip's 150.
    const std::vector<int> numbers = held.Numbers();
    const auto start = std::find(numbers.rbegin(), numbers.rend(), 0);
    ASSERT_NE(numbers.rend(), start) << "the start's frame never came";
    const std::vector<int> run(numbers.rbegin(), start + 1);
    std::string described;
    for (const int number : numbers) {
        described += std::to_string(number) + " ";
    }
    std::vector<int> fromTheStart(run.rbegin(), run.rend());
    ASSERT_GE(fromTheStart.size(), 148u) << described;
    for (std::size_t i = 0; i < fromTheStart.size(); ++i) {
        ASSERT_EQ(static_cast<int>(i), fromTheStart[i]) << described;
    }
    // Every whole second of the 6 s clip told, in order, after the move.
    m_window->TakePosted();
    std::vector<LPARAM> positions;
    for (const Notification& notification : m_window->Notifications()) {
        if (notification.code == NotifyPlaybackPosition) {
            positions.push_back(notification.value);
        }
    }
    const auto fromZero = std::find(positions.rbegin(), positions.rend(), 0);
    ASSERT_NE(positions.rend(), fromZero);
    std::vector<LPARAM> afterTheMove(fromZero.base() - 1, positions.end());
    if (afterTheMove.size() > 6) {
        afterTheMove.resize(6);
    }
    EXPECT_EQ((std::vector<LPARAM>{0, 166, 333, 500, 666, 833}), afterTheMove);
}

// A clip whose first frame does not reach the player within the graph's bound (held here on its
// way) is told as one that cannot be played, with its path, and is not told as playing.
TEST_F(FilePlayerTest, AClipWhoseFirstFrameDoesNotComeWithinTheBoundIsToldAsAFailure)
{
    // It outlives the test: the graph lets it go only as the test ends.
    static HeldDelivery held;
    g_held = &held;
    Create(&kHeldFunctions);
    m_window->Forget();
    const std::wstring clip = Clip(L"numbered.wmv").wstring();
    EXPECT_EQ(S_OK, m_player->OpenMedia(clip));
    const bool told = WaitFor(NotifyPictureNotShown, 60000);
    held.LetGo();
    ASSERT_TRUE(told) << "the wait for the first frame ran out untold";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(clip, m_window->Received(NotifyPictureNotShown).at(0).tip);
    EXPECT_TRUE(m_window->Received(NotifyPlaying).empty()) << "told as playing";
}

} // namespace
} // namespace QuillmarkTest

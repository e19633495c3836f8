// The media the capture and playback tests use, checked where they will be used: the .avi's
// motion-JPEG frames decode with the program's decoder (also without their Huffman tables) like
// ffmpeg decodes them, and the .wmv and .mpg clips play through Wine's GStreamer demultiplexers
// and decoders in a DirectShow graph, with their size, length and sound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <amvideo.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include "capture/CSampleGrabberCB.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/MediaTypes.h"
#include "capture/tests/CaptureMediaSupport.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "jpeg/tests/JpegTestSupport.h"

namespace Quillmark::CaptureTests {
namespace {

namespace fs = std::filesystem;

// Registered while the program's globals are set up, so googletest runs its SetUp before the first
// test. Without it CoCreateInstance would fail, and CreateFilter, which drops the error, would
// hand GrabberBranch null filters. googletest owns and deletes the object.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// Each frame is decoded twice, once whole and once with its Huffman segments cut out, and both
// results are held against the same BMP.
TEST(CaptureMediaTest, AviFramesDecodeLikeFfmpegWithAndWithoutTheirHuffmanTables)
{
    const fs::path frames = fs::path(CaptureFixtures::CaptureMediaFolder()) / L"frames";
    int checked = 0;
    int largest = 0;
    // Numbering starts at 1 (frame-001) and stops at the first missing .jpg, so a gap hides the
    // frames behind it. The count after the loop catches that, as well as an empty folder, where
    // no assertion in the loop would run.
    for (int number = 1;; ++number) {
        wchar_t name[32];
        swprintf(name, 32, L"frame-%03d", number);
        const fs::path jpeg = frames / (std::wstring(name) + L".jpg");
        if (!fs::exists(jpeg)) {
            break;
        }
        const std::vector<std::uint8_t> file = ReadFile(jpeg);
        const Picture reference = ReadBmp(frames / (std::wstring(name) + L".bmp"));
        // ReadBmp returns a 0 x 0 picture for a missing or unsupported file. It has to stop here,
        // because LargestDifference indexes the reference without checking its size.
        ASSERT_EQ(320, reference.width) << number;
        ASSERT_EQ(240, reference.height) << number;

        const std::vector<std::uint8_t> withoutTables = QuillmarkTest::WithoutSegments(file, 0xC4);
        // Shows that a segment was really removed; otherwise the second decode would repeat the
        // first and prove nothing.
        ASSERT_LT(withoutTables.size(), file.size()) << "frame " << number << " carries no DHT";
        for (const auto* data : {&file, &withoutTables}) {
            const QuillmarkTest::Decoded decoded = QuillmarkTest::DecodeBgr(*data);
            ASSERT_EQ(0, decoded.result) << number;
            ASSERT_EQ(320, decoded.width);
            ASSERT_EQ(240, decoded.height);
            // Rows 15, 31 and so on up to 239 are left out, so 225 of the 240 rows count.
            const int difference = LargestDifference(decoded.pixels, reference.bgr, 320);
            largest = std::max(largest, difference);
            EXPECT_LE(difference, 3) << "frame " << number << (data == &file ? "" : " without DHT");
        }
        ++checked;
    }
    EXPECT_EQ(75, checked);
    RecordProperty("largest_difference", largest);
}

// Takes the first pin of that direction in enumeration order, whether connected or not, and
// returns null when there is none.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted)
{
    ComPtr<IEnumPins> pins;
    filter->EnumPins(&pins);
    ComPtr<IPin> pin;
    while (pins != nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
            return pin;
        }
    }
    return nullptr;
}

// The major type a pin offers first, or GUID_NULL.
GUID OfferedMajorType(IPin* pin)
{
    ComPtr<IEnumMediaTypes> types;
    AM_MEDIA_TYPE* type = nullptr;
    GUID major = GUID_NULL;
    if (SUCCEEDED(pin->EnumMediaTypes(&types)) && types->Next(1, &type, nullptr) == S_OK) {
        // Copied out before the type, which the caller of Next owns, is freed.
        major = type->majortype;
        DeleteMediaType(type);
    }
    return major;
}

// A sample grabber of one media type followed by a null renderer, with the program's grabber
// callback recording what passes.
struct GrabberBranch {
    ComPtr<IBaseFilter> grabberFilter = CreateFilter(CLSID_SampleGrabber);
    ComPtr<IBaseFilter> nullRenderer = CreateFilter(CLSID_NullRenderer);
    ComPtr<ISampleGrabber> grabber;
    // A plain member, as its Release only lowers the count and deletes nothing. Declared before
    // the callback, so it is destroyed after it and the callback's target outlives it.
    RecordingCamCallback recorded;
    CSampleGrabberCB callback;

    GrabberBranch(IGraphBuilder* graph, const GUID& major, const GUID& subtype, const wchar_t* grabberName,
                  const wchar_t* rendererName)
    {
        EXPECT_EQ(S_OK, graph->AddFilter(grabberFilter.Get(), grabberName));
        EXPECT_EQ(S_OK, graph->AddFilter(nullRenderer.Get(), rendererName));
        EXPECT_EQ(S_OK, grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)));
        // The other fields stay zero and leave the format open; the test reads the negotiated one
        // back with GetConnectedMediaType. Subtype and major type must be set before connecting,
        // since they make intelligent connect insert a decoder that delivers them.
        AM_MEDIA_TYPE type = {};
        type.majortype = major;
        type.subtype = subtype;
        EXPECT_EQ(S_OK, grabber->SetMediaType(&type));
        EXPECT_EQ(S_OK, callback.SetCallback(&recorded));
        // 1 selects BufferCB, which gets the time, the bytes and their length, rather than
        // SampleCB.
        EXPECT_EQ(S_OK, grabber->SetCallback(&callback, 1));
    }
    // The graph is declared before the branches in the test and still holds the grabber filter
    // when they go, so the grabber must drop its pointer to the callback member first.
    ~GrabberBranch() { grabber->SetCallback(nullptr, 1); }

    HRESULT ConnectRenderer(IGraphBuilder* graph)
    {
        return graph->Connect(FirstPin(grabberFilter.Get(), PINDIR_OUTPUT).Get(),
                              FirstPin(nullRenderer.Get(), PINDIR_INPUT).Get());
    }
};

// Connects every free output pin of the graph's filters, as they appear, to the video or the
// audio branch; a byte stream goes to the video branch, so that intelligent connect puts the
// demultiplexer and the decoder between them.
void ConnectSourcePins(IGraphBuilder* graph, GrabberBranch& video, GrabberBranch& audio)
{
    // Each pass works on a snapshot of the filters, and Connect may add more. With a single byte
    // stream, pass 1 brings in the demultiplexer on the way to the video grabber, pass 2 finds its
    // free audio pin, and pass 3 connects nothing and ends the loop.
    for (bool connected = true; connected;) {
        connected = false;
        for (const ComPtr<IBaseFilter>& filter : GraphFilters(graph)) {
            // The grabbers' own outputs are left for ConnectRenderer.
            if (filter == video.grabberFilter || filter == audio.grabberFilter) {
                continue;
            }
            ComPtr<IEnumPins> pins;
            filter->EnumPins(&pins);
            ComPtr<IPin> pin;
            while (pins != nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION direction = PINDIR_INPUT;
                ComPtr<IPin> peer;
                if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
                    SUCCEEDED(pin->ConnectedTo(&peer))) {
                    continue;
                }
                const GUID major = OfferedMajorType(pin.Get());
                // GUID_NULL, from a pin that offers no type, also goes to video.
                GrabberBranch& branch = major == MEDIATYPE_Audio ? audio : video;
                // A failure is passed over: a further stream finds its grabber's input taken and
                // stays free. Only a success asks for another pass, so a pin that cannot connect
                // does not keep the loop going.
                if (SUCCEEDED(graph->Connect(pin.Get(), FirstPin(branch.grabberFilter.Get(), PINDIR_INPUT).Get()))) {
                    connected = true;
                }
            }
        }
    }
}

TEST(CaptureMediaTest, WmvAndMpgClipsPlayThroughWinesDecoders)
{
    for (const wchar_t* clip : {L"clip.wmv", L"clip.mpg"}) {
        SCOPED_TRACE(testing::Message() << "clip " << std::string(clip, clip + wcslen(clip)));
        const std::wstring path = (fs::path(CaptureFixtures::CaptureMediaFolder()) / clip).wstring();
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        ComPtr<IBaseFilter> source;
        ASSERT_EQ(S_OK, graph->AddSourceFilter(path.c_str(), L"Source", &source));
        GrabberBranch video(graph.Get(), MEDIATYPE_Video, MEDIASUBTYPE_RGB32, L"Video Grabber", L"Video Renderer");
        GrabberBranch audio(graph.Get(), MEDIATYPE_Audio, MEDIASUBTYPE_PCM, L"Audio Grabber", L"Audio Renderer");
        ConnectSourcePins(graph.Get(), video, audio);
        ASSERT_EQ(S_OK, video.ConnectRenderer(graph.Get()));
        ASSERT_EQ(S_OK, audio.ConnectRenderer(graph.Get()));

        AM_MEDIA_TYPE videoType = {};
        ASSERT_EQ(S_OK, video.grabber->GetConnectedMediaType(&videoType));
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(videoType.pbFormat);
        EXPECT_EQ(320, info->bmiHeader.biWidth);
        // The height is negative when the rows are stored top-down.
        EXPECT_EQ(240, std::abs(info->bmiHeader.biHeight));
        FreeMediaType(videoType);
        AM_MEDIA_TYPE audioType = {};
        ASSERT_EQ(S_OK, audio.grabber->GetConnectedMediaType(&audioType));
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(audioType.pbFormat);
        EXPECT_EQ(2, wave->nChannels);
        // Kept by value, because wave points into the format block freed on the next line.
        const DWORD bytesPerSecond = wave->nAvgBytesPerSec;
        FreeMediaType(audioType);

        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)));
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
        // Durations are in units of 100 ns, so 3 seconds are 30000000.
        EXPECT_NEAR(3.0, duration / 1e7, 0.1);

        // Without a clock the graph plays as fast as it decodes.
        ComPtr<IMediaFilter> timing;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing)));
        ASSERT_EQ(S_OK, timing->SetSyncSource(nullptr));
        ComPtr<IMediaControl> control;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)));
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)));
        // Run may return S_FALSE while filters are still changing state, which is no failure.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        LONG code = 0;
        // Waits up to 30 seconds. The graph reports EC_COMPLETE once both renderers have seen the
        // end of their streams; on a timeout the code is not EC_COMPLETE and the next check fails.
        EXPECT_EQ(S_OK, events->WaitForCompletion(30000, &code));
        EXPECT_EQ(EC_COMPLETE, code);
        // Stopped before the recordings are read, so no streaming thread adds to them between the
        // checks.
        control->Stop();

        const auto frames = video.recorded.Frames();
        EXPECT_NEAR(75.0, static_cast<double>(frames.size()), 2.0);
        std::set<BYTE> shades;
        for (const auto& frame : frames) {
            ASSERT_EQ(320u * 240u * 4u, frame.bytes.size());
            // 997 leaves 1 when divided by 4, so successive steps move through the four bytes of a
            // pixel: offsets 0, 997, 1994 and 2991 hit bytes 0, 1, 2 and 3. That makes 309 samples
            // a frame. One flat colour throughout would give at most 4 shades, far from the 33
            // needed.
            for (std::size_t i = 0; i < frame.bytes.size(); i += 997) {
                shades.insert(frame.bytes[i]);
            }
        }
        EXPECT_GT(shades.size(), 32u) << "the frames hold no picture";
        std::size_t soundBytes = 0;
        for (const auto& block : audio.recorded.Frames()) {
            soundBytes += block.bytes.size();
        }
        // Bytes divided by the connected format's byte rate give seconds: at 176400 bytes a
        // second, for instance, 529200 bytes are 3.0. Lost or repeated sound beyond 0.15 seconds
        // fails.
        EXPECT_NEAR(3.0, static_cast<double>(soundBytes) / bytesPerSecond, 0.15);
    }
}

} // namespace
} // namespace Quillmark::CaptureTests

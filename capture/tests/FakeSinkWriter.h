#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "capture/MediaPlatform.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {

// What the fake writers do besides what a real one does: refuse input sizes, and fail one
// chosen call.
struct SinkWriterRules {
    // True for a frame size that SetInputMediaType refuses.
    std::function<bool(UINT32 width, UINT32 height)> refuseSize;
    // The call that fails ("AddStream", "WriteSample", ...), the how-manieth of that name on a
    // writer (1 the first), and for WriteSample only on that stream (-1 any), with failure.
    std::string failCall;
    int failAt = 1;
    long failStream = -1;
    HRESULT failure = E_FAIL;
};

// A sink writer that writes nothing and keeps what it was given. It refuses what a real one
// refuses: streams after BeginWriting, input types for unknown streams, samples before
// BeginWriting or after Finalize, a second Finalize, and a video sample whose length is not
// the input type's width x height x 4.
//
// Threads: any; one lock.
class FakeSinkWriter final : public ComBase<QiList<IMFSinkWriter, QiListNil>> {
public:
    struct Stream {
        ComPtr<IMFMediaType> type;
        ComPtr<IMFMediaType> input;
    };
    struct Sample {
        DWORD stream;
        LONGLONG time;
        DWORD length;
    };

    FakeSinkWriter(std::wstring path, bool withAttributes, SinkWriterRules rules)
        : m_path(std::move(path)), m_withAttributes(withAttributes), m_rules(std::move(rules))
    {
    }

    HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* type, DWORD* index) override;
    HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD index, IMFMediaType* type, IMFAttributes* parameters) override;
    HRESULT STDMETHODCALLTYPE BeginWriting() override;
    HRESULT STDMETHODCALLTYPE WriteSample(DWORD index, IMFSample* sample) override;
    HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD index, LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE PlaceMarker(DWORD index, void* context) override;
    HRESULT STDMETHODCALLTYPE NotifyEndOfSegment(DWORD index) override;
    HRESULT STDMETHODCALLTYPE Flush(DWORD index) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD index, REFGUID service, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE GetStatistics(DWORD index, MF_SINK_WRITER_STATISTICS* statistics) override;

    const std::wstring& Path() const { return m_path; }
    bool WithAttributes() const { return m_withAttributes; }
    // Every call by name, in order ("AddStream", "SetInputMediaType", "BeginWriting",
    // "WriteSample", "Finalize", ...), with " refused" after a refused one.
    std::vector<std::string> Calls();
    int Count(const std::string& call);
    std::vector<Stream> Streams();
    // Every sample written, in order; the bytes of the last video sample.
    std::vector<Sample> Samples();
    std::vector<BYTE> LastVideoFrame();
    // The frame sizes SetInputMediaType was asked for, refused ones too.
    std::vector<std::pair<UINT32, UINT32>> SizesSeen();
    // Calls that came after a successful Finalize.
    int CallsAfterFinalize();

private:
    // Logs the call; the chosen failure when it is due.
    HRESULT Enter(const std::string& call, long stream);
    HRESULT Refuse(const std::string& call, HRESULT result);

    std::mutex m_lock;
    std::wstring m_path;
    bool m_withAttributes;
    SinkWriterRules m_rules;
    std::vector<std::string> m_calls;
    std::vector<Stream> m_streams;
    std::vector<Sample> m_samples;
    std::vector<BYTE> m_lastVideoFrame;
    std::vector<std::pair<UINT32, UINT32>> m_sizes;
    bool m_begun = false;
    bool m_finalized = false;
    int m_callsAfterFinalize = 0;
};

// Where a source reader of the test's breaks: it is not made, its type cannot be read, or it
// refuses each read (as Wine's refuses reads while a flush is pending).
enum class ReaderBreak { Creation, Type, Reads };

// The media platform of the recording tests: fake sink writers made under the current rules,
// the system's source readers (one that breaks when asked), the test's audio endpoints, and
// message boxes recorded instead of shown.
class FakeMediaPlatform final : public MediaPlatform {
public:
    explicit FakeMediaPlatform(AudioEnumerator& audio) : m_audio(audio) {}

    HRESULT CreateSinkWriter(const std::wstring& path, IMFAttributes* attributes, IMFSinkWriter** writer) override;
    // The system's reader, or after BreakNextReader one that breaks there and passes every other
    // call on to it.
    HRESULT CreateSourceReader(IMFMediaSource* source, IMFAttributes* attributes, IMFSourceReader** reader) override;
    AudioEnumerator& AudioDevices() override { return m_audio; }
    // AAC at 1 and 2 channels, 44,100 and 48,000 samples per second.
    HRESULT AudioOutputTypes(REFGUID subtype, IMFCollection** types) override;
    void ShowMessage(HWND owner, const std::wstring& text, const wchar_t* caption) override;

    // Rules for the writers made from now on.
    void SetRules(SinkWriterRules rules);
    // Fails the next creations (the first attempt, or both with twice).
    void FailCreation(int times, HRESULT failure);
    // The next source reader breaks where said, with the failure; broken, when given, runs at
    // its first failure (a test takes a sound device off its list there, as the device goes).
    void BreakNextReader(ReaderBreak where, HRESULT failure, std::function<void()> broken = {});
    std::vector<ComPtr<FakeSinkWriter>> Writers();
    // The texts and the captions of the message boxes, in order.
    std::vector<std::wstring> Messages();
    std::vector<std::wstring> Captions();

private:
    std::mutex m_lock;
    AudioEnumerator& m_audio;
    SinkWriterRules m_rules;
    int m_failCreations = 0;
    HRESULT m_creationFailure = E_FAIL;
    ReaderBreak m_readerBreak = ReaderBreak::Creation;
    HRESULT m_readerFailure = S_OK;
    std::function<void()> m_readerBroken;
    std::vector<ComPtr<FakeSinkWriter>> m_writers;
    std::vector<std::wstring> m_messages;
    std::vector<std::wstring> m_captions;
};

} // namespace Quillmark::CaptureTests

/*
 * Lets recording tests force media failures and inspect what was written. FakeMediaPlatform hands
 * out the objects: a writer gets a copy of the current rules and stays in the platform's list,
 * while a reader is the system's own, wrapped in BrokenReader if it is to break after creation. A
 * logged writer call takes the writer's lock and goes through Enter, which records it and may fail
 * it; the call's own state checks follow and mark a rejection through Refuse. Writing needs the
 * order AddStream, SetInputMediaType for each stream, BeginWriting, WriteSample, Finalize.
 */
#include "capture/tests/FakeSinkWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <mfapi.h>
#include <mferror.h>

#include "capture/tests/FakeSourceReader.h"

namespace Quillmark::CaptureTests {

namespace {

// A source reader that passes every call on to another but fails its type or each read; what
// broke it runs at the first failure.
class BrokenReader final : public PassingReader {
public:
    // The Creation case never gets here: CreateSourceReader returns the failure before it makes a
    // reader.
    BrokenReader(IMFSourceReader* reader, ReaderBreak where, HRESULT failure, std::function<void()> broken)
        : PassingReader(reader), m_where(where), m_failure(failure), m_broken(std::move(broken))
    {
    }

    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD flags, DWORD* index, DWORD* streamFlags, LONGLONG* time,
                                         IMFSample** sample) override
    {
        if (m_where == ReaderBreak::Reads) {
            return Fail();
        }
        return PassingReader::ReadSample(stream, flags, index, streamFlags, time, sample);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD stream, IMFMediaType** type) override
    {
        if (m_where == ReaderBreak::Type) {
            return Fail();
        }
        return PassingReader::GetCurrentMediaType(stream, type);
    }

private:
    HRESULT Fail()
    {
        // The callback is moved out before it runs, so later failures, and a callback that itself
        // calls this reader, do not run it again. The failure code is still returned each time.
        if (const std::function<void()> broken = std::exchange(m_broken, {})) {
            broken();
        }
        return m_failure;
    }

    ReaderBreak m_where;
    HRESULT m_failure;
    std::function<void()> m_broken;
};

} // namespace

// The caller must hold m_lock, which is not recursive. Stream is -1 for calls that belong to no
// stream, so a rule with a failStream of 0 or more never fails those.
HRESULT FakeSinkWriter::Enter(const std::string& call, long stream)
{
    // Logged before any check, so that a refused call keeps its place in the order and Refuse
    // finds its entry at the back.
    m_calls.push_back(call);
    // Finalize sets the flag only after its own Enter, so the successful Finalize is not counted
    // here but a second one is.
    if (m_finalized) {
        ++m_callsAfterFinalize;
    }
    if (call != m_rules.failCall || (m_rules.failStream >= 0 && stream != m_rules.failStream)) {
        return S_OK;
    }
    // Only matching calls count down, and only the one that reaches 0 fails. With failAt 3 the
    // counter goes 2, 1, 0: the third match fails, and the fourth makes it -1 and passes.
    if (--m_rules.failAt == 0) {
        m_calls.back() += " refused";
        return m_rules.failure;
    }
    return S_OK;
}

HRESULT FakeSinkWriter::Refuse(const std::string& call, HRESULT result)
{
    // Replaces the entry Enter added under the same lock, so a refused call is logged once and
    // Count of the plain name leaves it out.
    m_calls.back() = call + " refused";
    return result;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::AddStream(IMFMediaType* type, DWORD* index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    HRESULT hr = Enter("AddStream", -1);
    if (FAILED(hr)) {
        return hr;
    }
    if (type == nullptr || index == nullptr) {
        return Refuse("AddStream", E_POINTER);
    }
    if (m_begun) {
        return Refuse("AddStream", MF_E_INVALIDREQUEST);
    }
    // The attributes are copied, so what the caller later sets on its own type does not change
    // what the test reads back.
    ComPtr<IMFMediaType> copy;
    MFCreateMediaType(&copy);
    type->CopyAllItems(copy.Get());
    // The input type stays null until SetInputMediaType; BeginWriting refuses while a stream still
    // has none.
    m_streams.push_back({copy, nullptr});
    *index = static_cast<DWORD>(m_streams.size() - 1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::SetInputMediaType(DWORD index, IMFMediaType* type, IMFAttributes*)
{
    std::lock_guard<std::mutex> hold(m_lock);
    HRESULT hr = Enter("SetInputMediaType", static_cast<long>(index));
    if (FAILED(hr)) {
        return hr;
    }
    if (index >= m_streams.size()) {
        return Refuse("SetInputMediaType", MF_E_INVALIDSTREAMNUMBER);
    }
    if (m_begun) {
        return Refuse("SetInputMediaType", MF_E_INVALIDREQUEST);
    }
    GUID major{};
    type->GetGUID(MF_MT_MAJOR_TYPE, &major);
    if (major == MFMediaType_Video) {
        UINT32 width = 0;
        UINT32 height = 0;
        MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
        // Recorded before the rule is asked, so a caller that retries with smaller sizes leaves
        // its whole sequence of attempts behind.
        m_sizes.emplace_back(width, height);
        if (m_rules.refuseSize && m_rules.refuseSize(width, height)) {
            return Refuse("SetInputMediaType", MF_E_INVALIDMEDIATYPE);
        }
    }
    ComPtr<IMFMediaType> copy;
    MFCreateMediaType(&copy);
    type->CopyAllItems(copy.Get());
    // Until BeginWriting, a further accepted call for the same stream replaces its input type; a
    // refused one leaves the earlier type in place.
    m_streams[index].input = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::BeginWriting()
{
    std::lock_guard<std::mutex> hold(m_lock);
    HRESULT hr = Enter("BeginWriting", -1);
    if (FAILED(hr)) {
        return hr;
    }
    const bool allTyped = std::all_of(m_streams.begin(), m_streams.end(), [](const Stream& s) { return bool(s.input); });
    // all_of is true for an empty list, so having no streams needs its own check.
    if (m_begun || m_streams.empty() || !allTyped) {
        return Refuse("BeginWriting", MF_E_INVALIDREQUEST);
    }
    m_begun = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::WriteSample(DWORD index, IMFSample* sample)
{
    std::lock_guard<std::mutex> hold(m_lock);
    HRESULT hr = Enter("WriteSample", static_cast<long>(index));
    if (FAILED(hr)) {
        return hr;
    }
    if (!m_begun || m_finalized) {
        return Refuse("WriteSample", MF_E_INVALIDREQUEST);
    }
    if (index >= m_streams.size() || sample == nullptr) {
        return Refuse("WriteSample", MF_E_INVALIDSTREAMNUMBER);
    }
    LONGLONG time = 0;
    sample->GetSampleTime(&time);
    ComPtr<IMFMediaBuffer> buffer;
    // Stays 0 when the sample gives no contiguous buffer; a video stream with a nonzero frame size
    // then refuses the sample below.
    DWORD length = 0;
    if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
        buffer->GetCurrentLength(&length);
    }
    GUID major{};
    // The input is set here: BeginWriting succeeded only with every stream typed, and no stream
    // can be added after it.
    m_streams[index].input->GetGUID(MF_MT_MAJOR_TYPE, &major);
    if (major == MFMediaType_Video) {
        UINT32 width = 0;
        UINT32 height = 0;
        MFGetAttributeSize(m_streams[index].input.Get(), MF_MT_FRAME_SIZE, &width, &height);
        // Four bytes a pixel with no row padding: a 320 x 240 frame must be exactly 307,200 bytes.
        if (length != width * height * 4) {
            return Refuse("WriteSample", E_INVALIDARG);
        }
        BYTE* bytes = nullptr;
        if (SUCCEEDED(buffer->Lock(&bytes, nullptr, nullptr))) {
            // Copied while the buffer is locked, as the pointer is not valid after Unlock. Each
            // video sample replaces the one before, whichever stream it came on.
            m_lastVideoFrame.assign(bytes, bytes + length);
            buffer->Unlock();
        }
    }
    m_samples.push_back({index, time, length});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::SendStreamTick(DWORD index, LONGLONG)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return Enter("SendStreamTick", static_cast<long>(index));
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::PlaceMarker(DWORD index, void*)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return Enter("PlaceMarker", static_cast<long>(index));
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::NotifyEndOfSegment(DWORD index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return Enter("NotifyEndOfSegment", static_cast<long>(index));
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::Flush(DWORD index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return Enter("Flush", static_cast<long>(index));
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::Finalize()
{
    std::lock_guard<std::mutex> hold(m_lock);
    HRESULT hr = Enter("Finalize", -1);
    if (FAILED(hr)) {
        return hr;
    }
    if (!m_begun || m_finalized) {
        return Refuse("Finalize", MF_E_INVALIDREQUEST);
    }
    // Set only on success, so a Finalize failed by the rules leaves the writer open and can be
    // tried again.
    m_finalized = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::GetServiceForStream(DWORD, REFGUID, REFIID, void** object)
{
    *object = nullptr;
    return MF_E_UNSUPPORTED_SERVICE;
}

HRESULT STDMETHODCALLTYPE FakeSinkWriter::GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*)
{
    return E_NOTIMPL;
}

std::vector<std::string> FakeSinkWriter::Calls()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

int FakeSinkWriter::Count(const std::string& call)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Matches the whole entry: "WriteSample" counts the accepted calls and "WriteSample refused"
    // the others.
    return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

std::vector<FakeSinkWriter::Stream> FakeSinkWriter::Streams()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The list is a copy, but its pointers lead to the same media type objects the writer holds.
    return m_streams;
}

std::vector<FakeSinkWriter::Sample> FakeSinkWriter::Samples()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_samples;
}

std::vector<BYTE> FakeSinkWriter::LastVideoFrame()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lastVideoFrame;
}

std::vector<std::pair<UINT32, UINT32>> FakeSinkWriter::SizesSeen()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_sizes;
}

int FakeSinkWriter::CallsAfterFinalize()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_callsAfterFinalize;
}

HRESULT FakeMediaPlatform::CreateSinkWriter(const std::wstring& path, IMFAttributes* attributes,
                                            IMFSinkWriter** writer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Each failed attempt uses up one: after FailCreation(2, ...) two calls fail and the third
    // makes a writer. Failed attempts add nothing to Writers.
    if (m_failCreations > 0) {
        --m_failCreations;
        return m_creationFailure;
    }
    // The writer takes its own copy of the rules, so failAt counts down separately for each writer
    // and a later SetRules does not reach it.
    ComPtr<FakeSinkWriter> made(new FakeSinkWriter(path, attributes != nullptr, m_rules));
    // The list keeps its own reference, so a test can still read the writer after the recorder has
    // released it.
    m_writers.push_back(made);
    *writer = made.Detach();
    return S_OK;
}

HRESULT FakeMediaPlatform::CreateSourceReader(IMFMediaSource* source, IMFAttributes* attributes,
                                              IMFSourceReader** reader)
{
    ReaderBreak where = ReaderBreak::Creation;
    HRESULT failure = S_OK;
    std::function<void()> broken;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        where = m_readerBreak;
        // Taking the failure out makes the break apply to one reader only. The place need not be
        // reset, since it is ignored while the failure is S_OK.
        failure = std::exchange(m_readerFailure, S_OK);
        broken = std::exchange(m_readerBroken, {});
    }
    if (FAILED(failure) && where == ReaderBreak::Creation) {
        // Runs after the lock is released, so the callback may call this platform without
        // deadlocking.
        if (broken) {
            broken();
        }
        return failure;
    }
    ComPtr<IMFSourceReader> made;
    // The requested break is already used up here, even if the system cannot make the reader.
    HRESULT hr = MFCreateSourceReaderFromMediaSource(source, attributes, &made);
    if (FAILED(hr)) {
        return hr;
    }
    if (FAILED(failure)) {
        made = ComPtr<IMFSourceReader>(new BrokenReader(made.Get(), where, failure, std::move(broken)));
    }
    *reader = made.Detach();
    return S_OK;
}

void FakeMediaPlatform::BreakNextReader(ReaderBreak where, HRESULT failure, std::function<void()> broken)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_readerBreak = where;
    m_readerFailure = failure;
    m_readerBroken = std::move(broken);
}

HRESULT FakeMediaPlatform::AudioOutputTypes(REFGUID subtype, IMFCollection** types)
{
    ComPtr<IMFCollection> collection;
    HRESULT hr = MFCreateCollection(&collection);
    // The types come in a fixed order: 1 channel at 44,100 and 48,000, then 2 channels at the same
    // rates. The first failure in hr skips the rest, and the caller's pointer is then left
    // unwritten.
    for (const UINT32 channels : {1u, 2u}) {
        for (const UINT32 rate : {44100u, 48000u}) {
            ComPtr<IMFMediaType> type;
            if (SUCCEEDED(hr)) {
                hr = MFCreateMediaType(&type);
            }
            if (SUCCEEDED(hr)) {
                type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
                type->SetGUID(MF_MT_SUBTYPE, subtype);
                type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
                type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
                type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
                hr = collection->AddElement(type.Get());
            }
        }
    }
    if (SUCCEEDED(hr)) {
        *types = collection.Detach();
    }
    return hr;
}

void FakeMediaPlatform::ShowMessage(HWND, const std::wstring& text, const wchar_t* caption)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_messages.push_back(text);
    // A null caption is stored as empty text, so both lists grow together and the same index gives
    // one box's text and caption.
    m_captions.emplace_back(caption != nullptr ? caption : L"");
}

void FakeMediaPlatform::SetRules(SinkWriterRules rules)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_rules = std::move(rules);
}

void FakeMediaPlatform::FailCreation(int times, HRESULT failure)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_failCreations = times;
    m_creationFailure = failure;
}

std::vector<ComPtr<FakeSinkWriter>> FakeMediaPlatform::Writers()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A copy of the list whose pointers share the writers, so a test can go on reading them while
    // more are made.
    return m_writers;
}

std::vector<std::wstring> FakeMediaPlatform::Messages()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_messages;
}

std::vector<std::wstring> FakeMediaPlatform::Captions()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_captions;
}

} // namespace Quillmark::CaptureTests

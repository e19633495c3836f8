/*
 * Plays a camera to Media Foundation's reader. A test builds the source from its native types and
 * one frame, and may wrap it in the activation object, which hands that same source out. Starting
 * the source announces the stream and queues the started events; after that each sample request
 * puts a token on the stream's queue, and the delivery thread turns it into a sample event. The
 * source holds a counted reference to the stream, while the stream keeps a plain pointer back,
 * which shutdown clears. Shutdown ends the delivery thread before the event queues close, and
 * destroying either object runs it too.
 */
#pragma once

// A video capture device of a test's own for the Media Foundation reader paths (Wine lists
// none): an activation object carrying the device's symbolic link, and the live media source it
// activates, with one video stream of the test's native types that delivers frames of one
// colour at 100 a second, and brightness and focus ranges.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {

// The reference count of the fakes below; each answers its own interfaces.
class FakeReferenceCount {
public:
    // Virtual so that the delete in Drop runs the derived class's destructor, which for the stream
    // and the source also shuts them down.
    virtual ~FakeReferenceCount() = default;

protected:
    ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    // The result comes from the local count, because the object and its m_references are gone once
    // the count has reached 0.
    ULONG Drop()
    {
        const LONG count = InterlockedDecrement(&m_references);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }

private:
    // An object is born with one reference, its creator's. A new object is therefore attached to a
    // ComPtr or released by hand, with no AddRef first; one more AddRef would leave the count at 1
    // after the last holder let go.
    LONG m_references = 1;
};

// The event generator of a fake source or stream, on a queue of its own.
template <class Interface>
class FakeEventGenerator : public Interface {
public:
    // Interface has to derive from IMFMediaEventGenerator, since the four methods below override
    // that interface's and hand their arguments on unchanged.
    FakeEventGenerator() { MFCreateEventQueue(&m_events); }

    HRESULT STDMETHODCALLTYPE GetEvent(DWORD flags, IMFMediaEvent** event) override
    {
        return m_events->GetEvent(flags, event);
    }
    HRESULT STDMETHODCALLTYPE BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override
    {
        return m_events->BeginGetEvent(callback, state);
    }
    HRESULT STDMETHODCALLTYPE EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override
    {
        return m_events->EndGetEvent(result, event);
    }
    HRESULT STDMETHODCALLTYPE QueueEvent(MediaEventType type, REFGUID extended, HRESULT status,
                                         const PROPVARIANT* value) override
    {
        return m_events->QueueEventParamVar(type, extended, status, value);
    }

protected:
    // Derived classes also queue their own events here directly. The queue is shut down in their
    // Shutdown and released only with the object, so calls that arrive after a shutdown still
    // reach a queue, which answers them with MF_E_SHUTDOWN.
    ComPtr<IMFMediaEventQueue> m_events;
};

// A 4:2:2 frame of one colour (Y, U, V) in every pixel.
inline std::vector<BYTE> Yuy2Frame(UINT32 width, UINT32 height, BYTE y, BYTE u, BYTE v)
{
    // Two bytes a pixel: a 4 by 2 frame takes 16. The cast comes first so that the product is
    // worked out in size_t and not in 32 bits.
    std::vector<BYTE> frame(static_cast<size_t>(width) * height * 2);
    // Four bytes, Y U Y V, carry two pixels that share one U and one V. Testing at + 3 against the
    // size, and not at against the size less 3, keeps an empty frame from wrapping below zero.
    // With an odd pixel count, as in 3 by 1 (6 bytes), the last two bytes stay 0.
    for (size_t at = 0; at + 3 < frame.size(); at += 4) {
        frame[at] = y;
        frame[at + 1] = u;
        frame[at + 2] = y;
        frame[at + 3] = v;
    }
    return frame;
}

// The stream: each sample request is answered from a thread of its own, 10 ms after the last,
// with a frame of the current type's size at the next multiple of 10 ms.
//
// Threads: the reader's work queue asks; the delivery thread answers; Stop and Shutdown come
// from the source, on the reader's threads or the test's.
class FakeCameraStream final : public FakeEventGenerator<IMFMediaStream>, public FakeReferenceCount {
public:
    // In Media Foundation's units of 100 nanoseconds: 100000 of them are 10 ms, one frame at 100 a
    // second.
    static constexpr LONGLONG kFramePeriod = 100000;

    FakeCameraStream(IMFMediaSource* source, IMFStreamDescriptor* descriptor, std::vector<BYTE> frame)
        : m_source(source), m_descriptor(descriptor), m_frame(std::move(frame))
    {
        // Started in the body, when all members are initialised, because Deliver takes m_lock and
        // reads m_tokens at once.
        m_delivery = std::thread([this] { Deliver(); });
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        // The three interfaces form one line of inheritance, so a single IMFMediaStream pointer
        // answers for each of them.
        if (iid != IID_IUnknown && iid != IID_IMFMediaEventGenerator && iid != IID_IMFMediaStream) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IMFMediaStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

    HRESULT STDMETHODCALLTYPE GetMediaSource(IMFMediaSource** source) override
    {
        // Shutdown clears m_source under the same lock, so the pointer is either still set here or
        // the call is refused.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shutDown) {
            return MF_E_SHUTDOWN;
        }
        *source = m_source;
        (*source)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamDescriptor(IMFStreamDescriptor** descriptor) override
    {
        *descriptor = m_descriptor.Get();
        (*descriptor)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestSample(IUnknown* token) override
    {
        // Only queues the request and returns; the frame comes later as an MEMediaSample event.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shutDown) {
            return MF_E_SHUTDOWN;
        }
        ++requests;
        // A null token is queued as well, because the entry itself stands for the request: three
        // calls without tokens still bring three frames.
        m_tokens.emplace_back(token);
        m_wake.notify_all();
        return S_OK;
    }

    // From the source.
    void Started() { m_events->QueueEventParamVar(MEStreamStarted, GUID_NULL, S_OK, nullptr); }
    void Stopped()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Requests still waiting are dropped before the stop is announced, so the delivery
            // thread does not take them up afterwards.
            m_tokens.clear();
        }
        m_events->QueueEventParamVar(MEStreamStopped, GUID_NULL, S_OK, nullptr);
    }
    void Shutdown()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Runs once: the source's Shutdown and the destructor both come here, and a second
            // join on the same thread would throw.
            if (m_shutDown) {
                return;
            }
            m_shutDown = true;
            m_tokens.clear();
            // The source holds the stream; the stream lets go of the source.
            m_source = nullptr;
            m_wake.notify_all();
        }
        // Joined with m_lock released, since the delivery thread needs that lock to wake and see
        // m_shutDown. The wait can include the rest of a 10 ms sleep.
        m_delivery.join();
        // Closed after the join, so the last sample of the delivery thread still finds an open
        // queue.
        m_events->Shutdown();
    }

    // Requests accepted since construction. Those refused after shutdown are not counted; those
    // dropped by a stop are.
    std::atomic<int> requests{0};

private:
    ~FakeCameraStream() override
    {
        // Ends the thread when the source has not done so already; destroying a std::thread that
        // is still joinable terminates the process.
        Shutdown();
    }

    void Deliver()
    {
        // Counts on for the life of the thread, through stops and restarts, and does not follow
        // the clock: three requests give the times 0, 100000 and 200000 however far apart they
        // were made.
        LONGLONG time = 0;
        for (;;) {
            ComPtr<IUnknown> token;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [this] { return m_shutDown || !m_tokens.empty(); });
                // Shutdown is looked at before the tokens, so it wins when both are true.
                if (m_shutDown) {
                    return;
                }
                // Takes a reference of its own before the pop releases the one in the queue.
                token = m_tokens.front();
                m_tokens.pop_front();
            }
            // Slept without the lock, so that RequestSample, Stopped and Shutdown need not wait
            // for the frame.
            Sleep(10);
            ComPtr<IMFSample> sample = MakeSample(time, token.Get());
            // Moves on even when no sample could be made. That request then gets no event, and the
            // next sample's time shows the gap.
            time += kFramePeriod;
            if (sample) {
                m_events->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, sample.Get());
            }
        }
    }

    // Builds a new buffer and sample for every request, since the reader may still hold the
    // earlier ones. Returns null when a buffer or sample cannot be made.
    ComPtr<IMFSample> MakeSample(LONGLONG time, IUnknown* token)
    {
        ComPtr<IMFMediaBuffer> buffer;
        ComPtr<IMFSample> sample;
        BYTE* bytes = nullptr;
        if (FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(m_frame.size()), &buffer)) ||
            FAILED(buffer->Lock(&bytes, nullptr, nullptr))) {
            return nullptr;
        }
        std::copy(m_frame.begin(), m_frame.end(), bytes);
        buffer->Unlock();
        // A new memory buffer has a current length of 0; without this the sample would appear to
        // hold no data.
        buffer->SetCurrentLength(static_cast<DWORD>(m_frame.size()));
        if (FAILED(MFCreateSample(&sample)) || FAILED(sample->AddBuffer(buffer.Get()))) {
            return nullptr;
        }
        sample->SetSampleTime(time);
        sample->SetSampleDuration(kFramePeriod);
        // Media Foundation has a stream hand the token back on the sample, which lets the asker
        // match the two. A request without a token gets a sample without the attribute.
        if (token != nullptr) {
            sample->SetUnknown(MFSampleExtension_Token, token);
        }
        return sample;
    }

    // Guards m_source, m_tokens and m_shutDown, which the calling threads and the delivery thread
    // share.
    std::mutex m_lock;
    std::condition_variable m_wake;
    // Not counted: a counted pointer here and the source's own hold on the stream would keep both
    // alive for good. Null after Shutdown.
    IMFMediaSource* m_source;
    ComPtr<IMFStreamDescriptor> m_descriptor;
    // Not changed after construction, so the delivery thread copies from it without the lock.
    std::vector<BYTE> m_frame;
    // One entry for each unanswered request, oldest first.
    std::deque<ComPtr<IUnknown>> m_tokens;
    bool m_shutDown = false;
    std::thread m_delivery;
};

// The live source with one video stream. Its native types are the test's; the first is the
// current one until the reader chooses. The frame it sends is the test's, whatever the type.
// Brightness reads 50 of 0..200, focus 30 of 10..90.
//
// Threads: the reader's and the test's; the stream and its events are made once.
class FakeCameraSource final : public FakeEventGenerator<IMFMediaSource>, public IAMVideoProcAmp,
                               public IAMCameraControl, public FakeReferenceCount {
public:
    // Needs at least one type, because list.front() becomes the current one.
    FakeCameraSource(const std::vector<ComPtr<IMFMediaType>>& types, std::vector<BYTE> frame)
    {
        // Plain pointers for the descriptor call, which wants an array of them; types keeps the
        // objects alive meanwhile.
        std::vector<IMFMediaType*> list;
        for (const ComPtr<IMFMediaType>& type : types) {
            list.push_back(type.Get());
        }
        ComPtr<IMFStreamDescriptor> stream;
        MFCreateStreamDescriptor(0, static_cast<DWORD>(list.size()), list.data(), &stream);
        ComPtr<IMFMediaTypeHandler> handler;
        stream->GetMediaTypeHandler(&handler);
        handler->SetCurrentMediaType(list.front());
        IMFStreamDescriptor* streams[] = {stream.Get()};
        MFCreatePresentationDescriptor(1, streams, &m_presentation);
        // Streams of a new presentation descriptor start out deselected, so the one stream is
        // selected here for every clone handed out later.
        m_presentation->SelectStream(0);
        // Attach takes over the reference the stream is born with. The stream's thread starts
        // inside this call, while the source is still being built, but it does not use the source.
        m_stream.Attach(new FakeCameraStream(this, stream.Get(), std::move(frame)));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        // The source has three bases with an IUnknown each. IUnknown is answered through
        // IMFMediaSource every time, as COM tells objects apart by that pointer, and the casts
        // matter because each base lies at its own offset.
        if (iid == IID_IUnknown || iid == IID_IMFMediaEventGenerator || iid == IID_IMFMediaSource) {
            *object = static_cast<IMFMediaSource*>(this);
        } else if (iid == IID_IAMVideoProcAmp) {
            *object = static_cast<IAMVideoProcAmp*>(this);
        } else if (iid == IID_IAMCameraControl) {
            *object = static_cast<IAMCameraControl*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

    HRESULT STDMETHODCALLTYPE GetCharacteristics(DWORD* characteristics) override
    {
        *characteristics = MFMEDIASOURCE_IS_LIVE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreatePresentationDescriptor(IMFPresentationDescriptor** descriptor) override
    {
        if (shutdowns > 0) {
            return MF_E_SHUTDOWN;
        }
        // A clone, so that a caller who selects or deselects streams on it leaves m_presentation
        // as it was.
        return m_presentation->Clone(descriptor);
    }
    HRESULT STDMETHODCALLTYPE Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override
    {
        if (shutdowns > 0) {
            return MF_E_SHUTDOWN;
        }
        // The reader learns of the stream once, and of its restarts after.
        const MediaEventType announce = m_announced.exchange(true) ? MEUpdatedStream : MENewStream;
        // The stream is announced before its own started event and the source's are queued. The
        // descriptor and start position passed in are not used.
        m_events->QueueEventParamUnk(announce, GUID_NULL, S_OK, static_cast<IMFMediaStream*>(m_stream.Get()));
        m_stream->Started();
        PROPVARIANT start;
        PropVariantInit(&start);
        // The start value is left empty, which in this event means starting from the current
        // position.
        return m_events->QueueEventParamVar(MESourceStarted, GUID_NULL, S_OK, &start);
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        // Waiting requests are gone and the stream's stop is queued before the source reports its
        // own.
        m_stream->Stopped();
        return m_events->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
    }
    HRESULT STDMETHODCALLTYPE Pause() override { return MF_E_INVALID_STATE_TRANSITION; }
    HRESULT STDMETHODCALLTYPE Shutdown() override
    {
        // The old count decides: only the call that finds 0 does the work, and later ones just
        // raise the number.
        if (shutdowns++ == 0) {
            m_stream->Shutdown();
            m_events->Shutdown();
        }
        return S_OK;
    }

    // Brightness 50 of 0..200 (step 1, default 100), focus 30 of 10..90 (step 5, default 50),
    // both manual.
    HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step, long* defaultValue,
                                       long* flags) override
    {
        // One body overrides the method of both control interfaces, whose signatures are alike.
        // The property number alone picks the answer, whichever interface was asked, and the
        // manual flag has the same value in both.
        if (property != VideoProcAmp_Brightness && property != CameraControl_Focus) {
            return E_PROP_ID_UNSUPPORTED;
        }
        const bool brightness = property == VideoProcAmp_Brightness;
        *minimum = brightness ? 0 : 10;
        *maximum = brightness ? 200 : 90;
        *step = brightness ? 1 : 5;
        *defaultValue = brightness ? 100 : 50;
        *flags = VideoProcAmp_Flags_Manual;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Set(long property, long value, long flags) override
    {
        // Only records the call, without checking the property or the range. Get goes on answering
        // 50 and 30, so a test looks here for what was set.
        setCalls.push_back({property, value, flags});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override
    {
        if (property != VideoProcAmp_Brightness && property != CameraControl_Focus) {
            return E_PROP_ID_UNSUPPORTED;
        }
        *value = property == VideoProcAmp_Brightness ? 50 : 30;
        *flags = VideoProcAmp_Flags_Manual;
        return S_OK;
    }

    // Adds no reference; good for as long as the source lives.
    FakeCameraStream& Stream() { return *m_stream.Get(); }

    struct SetCall {
        long property;
        long value;
        long flags;
    };
    // In order of the calls, from both control interfaces together.
    std::vector<SetCall> setCalls;
    // Both a count for the test and the source's state: above 0, Start and
    // CreatePresentationDescriptor answer MF_E_SHUTDOWN.
    std::atomic<int> shutdowns{0};

private:
    ~FakeCameraSource() override
    {
        // The reader may hold the stream longer than the source. Shutting down clears the stream's
        // plain pointer, so GetMediaSource then answers MF_E_SHUTDOWN and does not reach a deleted
        // source.
        Shutdown();
    }

    ComPtr<IMFPresentationDescriptor> m_presentation;
    ComPtr<FakeCameraStream> m_stream;
    // False until the first Start; exchange reads and sets it in one step, so just one start sends
    // MENewStream.
    std::atomic<bool> m_announced{false};
};

// The device as Media Foundation lists it: its attributes (the symbolic link) and the source it
// activates.
class FakeCameraActivate final : public IMFActivate, public FakeReferenceCount {
public:
    FakeCameraActivate(const wchar_t* symbolicLink, IMFMediaSource* source) : m_source(source)
    {
        // The 2 is only the initial room; the store grows when a caller sets more.
        MFCreateAttributes(&m_attributes, 2);
        // With the link below, this is what code looking through a device list reads to know a
        // video capture device.
        m_attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
        m_attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, symbolicLink);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid != IID_IUnknown && iid != IID_IMFAttributes && iid != IID_IMFActivate) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IMFActivate*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

    HRESULT STDMETHODCALLTYPE ActivateObject(REFIID iid, void** object) override
    {
        // Counts attempts, including those for an interface the source does not have. Each one
        // gets the same source, so activating again after a shutdown gives back a source that
        // refuses to start.
        ++activations;
        return m_source->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE ShutdownObject() override { return m_source->Shutdown(); }
    // Leaves the source running and still held, so a later ActivateObject hands it out again.
    HRESULT STDMETHODCALLTYPE DetachObject() override { return S_OK; }

    // IMFAttributes: the store's.
    HRESULT STDMETHODCALLTYPE GetItem(REFGUID key, PROPVARIANT* value) override
    {
        // IMFActivate derives from IMFAttributes, so the whole interface has to be here. Each
        // method passes its arguments and result through, and a key that is not set gives the
        // store's own error.
        return m_attributes->GetItem(key, value);
    }
    HRESULT STDMETHODCALLTYPE GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* type) override
    {
        return m_attributes->GetItemType(key, type);
    }
    HRESULT STDMETHODCALLTYPE CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* result) override
    {
        return m_attributes->CompareItem(key, value, result);
    }
    HRESULT STDMETHODCALLTYPE Compare(IMFAttributes* other, MF_ATTRIBUTES_MATCH_TYPE type, BOOL* result) override
    {
        return m_attributes->Compare(other, type, result);
    }
    HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID key, UINT32* value) override
    {
        return m_attributes->GetUINT32(key, value);
    }
    HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID key, UINT64* value) override
    {
        return m_attributes->GetUINT64(key, value);
    }
    HRESULT STDMETHODCALLTYPE GetDouble(REFGUID key, double* value) override
    {
        return m_attributes->GetDouble(key, value);
    }
    HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) override { return m_attributes->GetGUID(key, value); }
    HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID key, UINT32* length) override
    {
        return m_attributes->GetStringLength(key, length);
    }
    HRESULT STDMETHODCALLTYPE GetString(REFGUID key, LPWSTR value, UINT32 size, UINT32* length) override
    {
        return m_attributes->GetString(key, value, size, length);
    }
    HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID key, LPWSTR* value, UINT32* length) override
    {
        return m_attributes->GetAllocatedString(key, value, length);
    }
    HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID key, UINT32* size) override
    {
        return m_attributes->GetBlobSize(key, size);
    }
    HRESULT STDMETHODCALLTYPE GetBlob(REFGUID key, UINT8* buffer, UINT32 size, UINT32* written) override
    {
        return m_attributes->GetBlob(key, buffer, size, written);
    }
    HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID key, UINT8** buffer, UINT32* size) override
    {
        return m_attributes->GetAllocatedBlob(key, buffer, size);
    }
    HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID key, REFIID iid, void** object) override
    {
        return m_attributes->GetUnknown(key, iid, object);
    }
    HRESULT STDMETHODCALLTYPE SetItem(REFGUID key, REFPROPVARIANT value) override
    {
        // The setters change the same store that the constructor filled, so a caller can replace
        // or delete the symbolic link that later reads return.
        return m_attributes->SetItem(key, value);
    }
    HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID key) override { return m_attributes->DeleteItem(key); }
    HRESULT STDMETHODCALLTYPE DeleteAllItems() override { return m_attributes->DeleteAllItems(); }
    HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID key, UINT32 value) override
    {
        return m_attributes->SetUINT32(key, value);
    }
    HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID key, UINT64 value) override
    {
        return m_attributes->SetUINT64(key, value);
    }
    HRESULT STDMETHODCALLTYPE SetDouble(REFGUID key, double value) override
    {
        return m_attributes->SetDouble(key, value);
    }
    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID key, REFGUID value) override { return m_attributes->SetGUID(key, value); }
    HRESULT STDMETHODCALLTYPE SetString(REFGUID key, LPCWSTR value) override
    {
        return m_attributes->SetString(key, value);
    }
    HRESULT STDMETHODCALLTYPE SetBlob(REFGUID key, const UINT8* buffer, UINT32 size) override
    {
        return m_attributes->SetBlob(key, buffer, size);
    }
    HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID key, IUnknown* object) override
    {
        return m_attributes->SetUnknown(key, object);
    }
    HRESULT STDMETHODCALLTYPE LockStore() override { return m_attributes->LockStore(); }
    HRESULT STDMETHODCALLTYPE UnlockStore() override { return m_attributes->UnlockStore(); }
    HRESULT STDMETHODCALLTYPE GetCount(UINT32* count) override { return m_attributes->GetCount(count); }
    HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32 index, GUID* key, PROPVARIANT* value) override
    {
        return m_attributes->GetItemByIndex(index, key, value);
    }
    HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* destination) override
    {
        return m_attributes->CopyAllItems(destination);
    }

    std::atomic<int> activations{0};

private:
    ComPtr<IMFAttributes> m_attributes;
    ComPtr<IMFMediaSource> m_source;
};

} // namespace Quillmark::CaptureTests

/*
 * Sits between a Media Foundation source reader and an IReaderCallBack target, adding the stored
 * context to each forwarded call. CreateInstance hands out the object with a count of one that the
 * caller owns; QueryInterface and AddRef raise the count, and the Release that brings it to zero
 * deletes the object. Samples, flushes and events go straight to the target on the calling thread.
 */
#include "capture/SourceReaderCallback.h"

#include <new>

namespace Quillmark {

HRESULT SourceReaderCallback::CreateInstance(IReaderCallBack* target, void* context, IMFSourceReaderCallback** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = new (std::nothrow) SourceReaderCallback(target, context);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE SourceReaderCallback::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMFSourceReaderCallback)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IMFSourceReaderCallback*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE SourceReaderCallback::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE SourceReaderCallback::Release()
{
    // The new count is kept in a local because m_referenceCount is gone once the object has
    // deleted itself.
    const LONG count = InterlockedDecrement(&m_referenceCount);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE SourceReaderCallback::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                             LONGLONG timestamp, IMFSample* sample)
{
    return m_target ? m_target->OnReadSample(status, streamIndex, streamFlags, timestamp, sample, m_context) : S_OK;
}

HRESULT STDMETHODCALLTYPE SourceReaderCallback::OnFlush(DWORD streamIndex)
{
    if (m_target) {
        m_target->OnFlush(streamIndex, m_context);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SourceReaderCallback::OnEvent(DWORD streamIndex, IMFMediaEvent* event)
{
    return m_target ? m_target->OnEvent(streamIndex, event, m_context) : S_OK;
}

} // namespace Quillmark

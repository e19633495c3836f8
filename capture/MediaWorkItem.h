#pragma once

#include <functional>

#include <windows.h>

#include <mfapi.h>
#include <mfobjects.h>

namespace Quillmark {

// One piece of work run once on a thread of a Media Foundation work queue, for a caller that must
// not wait for it. The queue holds the item until the work has run; what the work needs alive
// it holds itself.
//
// Threads: put from any thread; the work runs on one of the queue's.
class MediaWorkItem final : public IMFAsyncCallback {
public:
    // MFPutWorkItem's result: on failure the work does not run.
    static HRESULT Put(DWORD queue, std::function<void()> work);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // E_NOTIMPL: the queue is the one Put was given.
    HRESULT STDMETHODCALLTYPE GetParameters(DWORD* flags, DWORD* queue) override;
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override;

private:
    explicit MediaWorkItem(std::function<void()> work) : m_work(std::move(work)) {}
    ~MediaWorkItem() = default;

    LONG m_referenceCount = 1;
    std::function<void()> m_work;
};

} // namespace Quillmark

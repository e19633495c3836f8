#pragma once

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "capture/IReaderCallBack.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// A source reader's callback that passes every call on to a canvas object with a context of
// its own (the canvas object's video marker, or null for sound). Without a target each call
// answers S_OK.
//
// Threads: Media Foundation's reader threads call it; the count is interlocked.
class SourceReaderCallback final : public IMFSourceReaderCallback {
public:
    // E_POINTER for a null out, E_OUTOFMEMORY when it cannot be made; the new object holds a
    // reference to target.
    static HRESULT CreateInstance(IReaderCallBack* target, void* context, IMFSourceReaderCallback** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample) override;
    // S_OK whatever the target answers.
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex) override;
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event) override;

private:
    SourceReaderCallback(IReaderCallBack* target, void* context) : m_target(target), m_context(context) {}
    ~SourceReaderCallback() = default;

    LONG m_referenceCount = 1;
    ComPtr<IReaderCallBack> m_target;
    void* m_context;
};

} // namespace Quillmark

#pragma once

#include <windows.h>

#include <dshow.h>

#include "capture/DirectShowDefinitions.h"
#include "capture/IVantrixCamCallback.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The live camera's grabber callback: hands every frame of the capture graph to the live
// camera object's OnSample with the media type last set and the time of the system reference
// clock (100-ns units). Without a clock the frame keeps its sample time, converted from
// seconds to 100-ns units. Not reference-counted: it lives as long as the object that holds it,
// and QueryInterface, AddRef and Release only answer.
//
// Threads: BufferCB runs on the graph's streaming thread without a lock; SetCallback,
// LetGoOfCallback and SetMediaType are called only while the graph is not running.
class CSampleGrabberCB final : public ISampleGrabberCB {
public:
    CSampleGrabberCB();
    ~CSampleGrabberCB() = default;
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    // Keeps the major type and subtype of type and frees its format block; S_OK.
    HRESULT SetMediaType(AM_MEDIA_TYPE type);
    // E_POINTER for null (the callback held stays); S_OK.
    HRESULT SetCallback(IVantrixCamCallback* callback);
    // Lets go of the callback, once no graph calls in any more: frames are then dropped.
    void LetGoOfCallback();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
    // E_POINTER for a null buffer and E_FAIL without a callback, the frame dropped; otherwise
    // what OnSample answers.
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, long length) override;

private:
    void CreateClock();

    GUID m_majorType;
    GUID m_subtype;
    ComPtr<IVantrixCamCallback> m_callback;
    ComPtr<IReferenceClock> m_clock;
};

} // namespace Quillmark

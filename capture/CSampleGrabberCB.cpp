/*
 * Stamps each frame from the sample grabber with a time and passes it to the object given to
 * SetCallback, along with the stored media type. The type starts as RGB32 video until SetMediaType
 * replaces it. The clock is created in the constructor, and BufferCB tries again if that failed.
 */
#include "capture/CSampleGrabberCB.h"

#include "capture/MediaTypes.h"

namespace Quillmark {

CSampleGrabberCB::CSampleGrabberCB() : m_majorType(MEDIATYPE_Video), m_subtype(MEDIASUBTYPE_RGB32)
{
    CreateClock();
}

void CSampleGrabberCB::CreateClock()
{
    CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                     reinterpret_cast<void**>(&m_clock));
}

// The structure is passed by value but its format block is not copied, so the caller's own
// structure points to freed memory afterwards and must not be freed again.
HRESULT CSampleGrabberCB::SetMediaType(AM_MEDIA_TYPE type)
{
    m_majorType = type.majortype;
    m_subtype = type.subtype;
    FreeMediaType(type);
    return S_OK;
}

HRESULT CSampleGrabberCB::SetCallback(IVantrixCamCallback* callback)
{
    if (callback == nullptr) {
        return E_POINTER;
    }
    if (callback != m_callback.Get()) {
        m_callback = callback;
    }
    return S_OK;
}

void CSampleGrabberCB::LetGoOfCallback()
{
    m_callback = nullptr;
}

HRESULT STDMETHODCALLTYPE CSampleGrabberCB::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    // No reference is counted here, as the holder alone decides the lifetime.
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
        *object = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// A constant above zero, like Release's, so no client takes the object for destroyed.
ULONG STDMETHODCALLTYPE CSampleGrabberCB::AddRef()
{
    return 2;
}

ULONG STDMETHODCALLTYPE CSampleGrabberCB::Release()
{
    return 1;
}

// The grabber has to be set up for BufferCB, since this path delivers nothing.
HRESULT STDMETHODCALLTYPE CSampleGrabberCB::SampleCB(double, IMediaSample*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CSampleGrabberCB::BufferCB(double sampleTime, BYTE* buffer, long length)
{
    // Sample times come in seconds; the clock's in 100-ns units, the scale the camera object
    // expects either way.
    REFERENCE_TIME frameTime = static_cast<REFERENCE_TIME>(sampleTime * 10'000'000.0);
    // While no clock exists, each frame retries; until then 0.5 seconds is passed on as 5,000,000.
    if (!m_clock) {
        CreateClock();
    }
    if (m_clock) {
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(m_clock->GetTime(&now))) {
            frameTime = now;
        }
    }
    if (buffer == nullptr) {
        return E_POINTER;
    }
    if (!m_callback) {
        return E_FAIL;
    }
    return m_callback->OnSample(buffer, length, m_majorType, m_subtype, static_cast<double>(frameTime));
}

} // namespace Quillmark

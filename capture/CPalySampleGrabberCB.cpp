#include "capture/CPalySampleGrabberCB.h"

#include "capture/PlaybackFunctions.h"

namespace Quillmark {

namespace {

// The two zero words in front of the frame.
constexpr int kDataMapHeaderBytes = 8;

} // namespace

CPalySampleGrabberCB::~CPalySampleGrabberCB()
{
    ReleaseDataMap();
}

HRESULT STDMETHODCALLTYPE CPalySampleGrabberCB::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
        *object = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CPalySampleGrabberCB::AddRef()
{
    return 2;
}

ULONG STDMETHODCALLTYPE CPalySampleGrabberCB::Release()
{
    return 1;
}

HRESULT STDMETHODCALLTYPE CPalySampleGrabberCB::SampleCB(double, IMediaSample*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPalySampleGrabberCB::BufferCB(double sampleTime, BYTE* buffer, long length)
{
    if (buffer == nullptr) {
        return E_POINTER;
    }
    OnPlaybackBuffer(buffer, length, sampleTime);
    return S_OK;
}

HRESULT CPalySampleGrabberCB::CreateDataMap(int width, int height)
{
    ReleaseDataMap();
    int bitsPerPixel = 32;
    if (HDC screen = GetDC(nullptr)) {
        bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
    }
    const long long frameSize = static_cast<long long>(width) * height * bitsPerPixel / 8;
    if (frameSize < 0 || frameSize > 0x7FFFFFFFLL - kDataMapHeaderBytes) {
        return E_FAIL;
    }
    const DWORD mapped = static_cast<DWORD>(frameSize + kDataMapHeaderBytes);
    m_mapping.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, mapped,
                                       L"DataMap"));
    if (!m_mapping) {
        return E_FAIL;
    }
    m_view = MapViewOfFile(m_mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (m_view == nullptr) {
        m_mapping.Reset();
        return E_FAIL;
    }
    auto* words = static_cast<DWORD*>(m_view);
    words[0] = 0;
    words[1] = 0;
    m_frame = static_cast<BYTE*>(m_view) + kDataMapHeaderBytes;
    m_width = width;
    m_height = height;
    m_frameSize = static_cast<int>(frameSize);
    return S_OK;
}

void CPalySampleGrabberCB::ReleaseDataMap()
{
    if (m_view != nullptr) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    m_frame = nullptr;
    m_mapping.Reset();
}

} // namespace Quillmark

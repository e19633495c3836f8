/*
 * Asks a media buffer for its two-dimensional interface once, at construction, and that answer
 * decides which pair of lock and unlock calls is used from then on.
 */
#include "canvas/FrameBufferLock.h"

#include <cstdlib>

#include <mferror.h>

namespace Quillmark {

FrameBufferLock::FrameBufferLock(IMFMediaBuffer* buffer) : m_buffer(buffer)
{
    if (buffer != nullptr) {
        buffer->QueryInterface(IID_PPV_ARGS(&m_2dBuffer));
    }
}

FrameBufferLock::~FrameBufferLock()
{
    UnlockBuffer();
}

HRESULT FrameBufferLock::LockBuffer(LONG defaultStride, DWORD heightInPixels, BYTE** scanline0, LONG* stride)
{
    if (scanline0 == nullptr || stride == nullptr) {
        return E_POINTER;
    }
    if (!m_buffer) {
        return E_POINTER;
    }
    if (m_locked) {
        return MF_E_INVALIDREQUEST;
    }
    HRESULT hr = S_OK;
    if (m_2dBuffer) {
        hr = m_2dBuffer->Lock2D(scanline0, stride);
    } else {
        BYTE* data = nullptr;
        hr = m_buffer->Lock(&data, nullptr, nullptr);
        // With a default stride of -1280 and 480 rows, the first row starts 1280 * 479 = 613120
        // bytes in; a height of zero adds no offset.
        if (SUCCEEDED(hr)) {
            *stride = defaultStride;
            *scanline0 = defaultStride >= 0 ? data
                                            : data + static_cast<size_t>(std::labs(defaultStride)) *
                                                         (heightInPixels == 0 ? 0 : heightInPixels - 1);
        }
    }
    // A failed lock leaves this false, so the destructor does not unlock what was never locked.
    m_locked = SUCCEEDED(hr);
    return hr;
}

void FrameBufferLock::UnlockBuffer()
{
    if (!m_locked) {
        return;
    }
    if (m_2dBuffer) {
        m_2dBuffer->Unlock2D();
    } else {
        m_buffer->Unlock();
    }
    m_locked = false;
}

} // namespace Quillmark

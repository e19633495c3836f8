#pragma once

#include <windows.h>

#include <mfobjects.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// Locks a Media Foundation buffer for the life of a scope: through its two-dimensional face
// when the buffer has one, which knows its own first row and stride, else as plain bytes laid
// out with a stride the caller gives.
//
// Threads: one object on the stack of the thread that uses the buffer.
class FrameBufferLock {
public:
    explicit FrameBufferLock(IMFMediaBuffer* buffer);
    ~FrameBufferLock();
    FrameBufferLock(const FrameBufferLock&) = delete;
    FrameBufferLock& operator=(const FrameBufferLock&) = delete;

    // The first row of the image and the bytes from one row to the next. A plain buffer with a
    // negative default stride holds its rows bottom-up: the first row is the last in memory.
    HRESULT LockBuffer(LONG defaultStride, DWORD heightInPixels, BYTE** scanline0, LONG* stride);
    void UnlockBuffer();

private:
    ComPtr<IMFMediaBuffer> m_buffer;
    ComPtr<IMF2DBuffer> m_2dBuffer;
    bool m_locked = false;
};

} // namespace Quillmark

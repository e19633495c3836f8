// The recording frame of a canvas and the video subtypes it takes.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cstdint>

#include <mferror.h>

#include "canvas/CanvasSurfaces.h"

namespace Quillmark {

using namespace CanvasSurfaces;

D2D1_SIZE_U DrawDevice::RecordingFrameSize() const
{
    return m_compositor.RecordingSurfaceSize(m_recordingSize);
}

D2D1_SIZE_U DrawDevice::GetDrawingSize() const
{
    // The size is copied into the return value before the lock is let go, so width and height are
    // read together.
    CriticalSectionLock lock(m_lock);
    return m_drawingSize;
}

D2D1_SIZE_U DrawDevice::GetRecordingSize() const
{
    CriticalSectionLock lock(m_lock);
    return m_recordingSize;
}

BYTE* DrawDevice::ComposeRecordingFrame(int* width, int* height)
{
    // Checked before the canvas is taken: a call without both out pointers gets null and waits for
    // no paint.
    if (width == nullptr || height == nullptr) {
        return nullptr;
    }
    CanvasLock lock(*this);
    return m_compositor.ComposeRecordingFrame(OffscreenScene(), m_recordingScale, m_recordingSize, width, height);
}

HRESULT DrawDevice::SetFrameFormat(const GUID& subtype)
{
    // DrawSample reads the intake's format under this same lock, so the format does not change in
    // the middle of a sample.
    CanvasLock lock(*this);
    return m_intake.SetFrameFormat(subtype);
}

HRESULT DrawDevice::GetFrameFormat(DWORD index, GUID* subtype)
{
    // Asked of the class and not of m_intake, so no canvas lock is taken.
    return FrameIntake::GetFrameFormat(index, subtype);
}

BOOL DrawDevice::IsFrameFormatSupported(const GUID& subtype)
{
    return FrameIntake::IsFrameFormatSupported(subtype);
}

HRESULT DrawDevice::SetVideoType(IMFMediaType* type)
{
    if (type == nullptr) {
        return E_POINTER;
    }
    CanvasLock lock(*this);
    D2D1_SIZE_U size{};
    const HRESULT hr = m_intake.SetVideoType(type, &size);
    if (FAILED(hr)) {
        return hr;
    }
    // Reached only once the intake has accepted the type: after a refusal the source size, the
    // active flag and the layout stay as they were.
    m_sourceSize = size;
    m_videoActive = TRUE;
    UpdateLayout(false);
    return S_OK;
}

LONG DrawDevice::GetDefaultStride(IMFMediaType* type)
{
    if (type == nullptr) {
        return 0;
    }
    CanvasLock lock(*this);
    return m_intake.GetDefaultStride(type);
}

HRESULT DrawDevice::DrawSample(IMFMediaBuffer* input, IMFMediaBuffer* output)
{
    CanvasLock lock(*this);
    if (!m_intake.HasFrameFormat()) {
        return MF_E_INVALIDREQUEST;
    }
    // The order of the checks decides the result: without a format the call fails even if there is
    // no target, and without a target or imaging factory the sample is dropped as a success, even
    // with null buffers.
    if (!m_pRenderTarget || !m_compositor.WicFactory()) {
        return S_OK;
    }
    if (input == nullptr || output == nullptr) {
        return E_POINTER;
    }
    return m_intake.ReadSample(input, output, m_sourceSize, [this](const BYTE* rows, size_t length, UINT32 stride) {
        return DrawFrame(rows, length, stride);
    });
}

HRESULT DrawDevice::SetRecordingFlag()
{
    m_recording = true;
    return S_OK;
}

HRESULT DrawDevice::ClearRecordingFlag()
{
    m_recording = false;
    return S_OK;
}

void DrawDevice::SetFrameConverted(BOOL converted)
{
    m_frameConverted = converted;
}

} // namespace Quillmark

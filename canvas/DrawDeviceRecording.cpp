// The recording frame of a canvas and the video subtypes it takes.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cstdint>

#include <mferror.h>

#include "canvas/CanvasSurfaces.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

constexpr size_t kBytesPerPixel = 4;

uint8_t ColorByte(float component)
{
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

D2D1_SIZE_U DrawDevice::RecordingFrameSize() const
{
    UINT width = 0;
    UINT height = 0;
    if (m_pRecordingWicBitmap && SUCCEEDED(m_pRecordingWicBitmap->GetSize(&width, &height))) {
        return D2D1::SizeU(width, height);
    }
    return m_recordingSize;
}

BYTE* DrawDevice::ComposeRecordingFrame(int* width, int* height)
{
    if (width == nullptr || height == nullptr) {
        return nullptr;
    }
    CriticalSectionLock lock(m_lock);
    // The recorder's media type was made for the size the surfaces have; a layout during the
    // recording changes the drawing, not the frames.
    const D2D1_SIZE_U size = RecordingFrameSize();
    const size_t bytes = static_cast<size_t>(size.width) * size.height * kBytesPerPixel;
    if (bytes != m_recordingBuffer.Size()) {
        if (!m_recordingBuffer.Resize(bytes)) {
            *width = 0;
            *height = 0;
            return nullptr;
        }
        // Until a composition succeeds, a new buffer shows the page.
        const uint8_t page[kBytesPerPixel] = {ColorByte(m_pageColor.b), ColorByte(m_pageColor.g),
                                              ColorByte(m_pageColor.r), 0xFF};
        for (size_t i = 0; i < bytes; i += kBytesPerPixel) {
            std::copy(page, page + kBytesPerPixel, m_recordingBuffer.Data() + i);
        }
    }
    *width = static_cast<int>(size.width);
    *height = static_cast<int>(size.height);

    ComPtr<ID2D1Bitmap> frame;
    HRESULT hr = m_pRecordDRT ? m_intake.KeptFrameBitmap(m_pRecordDRT.Get(), &frame) : S_OK;
    // The shape being edited and the text box are not part of the recording.
    ComPtr<ID2D1Bitmap> annotations;
    if (m_pRecordCRT && SUCCEEDED(hr)) {
        hr = m_document.RenderDoneShapes(m_pRecordCRT.Get(), &annotations, m_recordingScale);
    }
    // A frozen window does not freeze the recording: the kept frame is the latest one.
    if (SUCCEEDED(hr) && m_pRecordDRT &&
        SUCCEEDED(DrawViewOffscreen(m_pRecordDRT.Get(), size, frame.Get(), annotations.Get()))) {
        const WICRect rect{0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)};
        m_pRecordingWicBitmap->CopyPixels(&rect, size.width * static_cast<UINT>(kBytesPerPixel),
                                          static_cast<UINT>(bytes), m_recordingBuffer.Data());
    }
    return m_recordingBuffer.Data();
}

HRESULT DrawDevice::SetFrameFormat(const GUID& subtype)
{
    CriticalSectionLock lock(m_lock);
    return m_intake.SetFrameFormat(subtype);
}

HRESULT DrawDevice::GetFrameFormat(DWORD index, GUID* subtype)
{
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
    CriticalSectionLock lock(m_lock);
    D2D1_SIZE_U size{};
    const HRESULT hr = m_intake.SetVideoType(type, &size);
    if (FAILED(hr)) {
        return hr;
    }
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
    CriticalSectionLock lock(m_lock);
    return m_intake.GetDefaultStride(type);
}

HRESULT DrawDevice::DrawSample(IMFMediaBuffer* input, IMFMediaBuffer* output)
{
    CriticalSectionLock lock(m_lock);
    if (!m_intake.HasFrameFormat()) {
        return MF_E_INVALIDREQUEST;
    }
    if (!m_pRenderTarget || !m_pWicFactory) {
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

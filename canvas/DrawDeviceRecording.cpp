// The recording frame of a canvas and the video subtypes it takes.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cstdint>

#include <mfapi.h>
#include <mferror.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/FrameBufferLock.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

constexpr size_t kBytesPerPixel = 4;

// The caller's output buffer gets the converted rows too when it can hold them.
void CopyIntoOutput(IMFMediaBuffer* output, const BYTE* rows, UINT32 width, UINT32 height)
{
    const auto rowBytes = static_cast<LONG>(width * kBytesPerPixel);
    const size_t frameBytes = static_cast<size_t>(rowBytes) * height;
    DWORD capacity = 0;
    if (FAILED(output->GetMaxLength(&capacity)) || capacity < frameBytes) {
        return;
    }
    FrameBufferLock lock(output);
    BYTE* first = nullptr;
    LONG stride = 0;
    if (SUCCEEDED(lock.LockBuffer(rowBytes, height, &first, &stride)) && stride == rowBytes) {
        CopyRgb32Frame(first, stride, rows, rowBytes, width, height);
        output->SetCurrentLength(static_cast<DWORD>(frameBytes));
    }
}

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
    HRESULT hr = m_pRecordDRT ? KeptFrameBitmap(m_pRecordDRT.Get(), &frame) : S_OK;
    // The shape being edited and the text box are not part of the recording.
    ComPtr<ID2D1Bitmap> annotations;
    if (m_pRecordCRT && SUCCEEDED(hr)) {
        hr = RenderDoneShapes(m_pRecordCRT.Get(), &annotations, m_recordingScale);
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
    m_frameConverter = nullptr;
    m_frameSubtype = GUID_NULL;
    // Motion-JPEG frames reach the canvas decoded into YUY2.
    const GUID& wanted = subtype == MFVideoFormat_MJPG ? MFVideoFormat_YUY2 : subtype;
    const auto found = std::find_if(FrameFormatTable.begin(), FrameFormatTable.end(),
                                    [&](const FrameFormat& format) { return format.subtype == wanted; });
    if (found == FrameFormatTable.end()) {
        return MF_E_INVALID_FORMAT;
    }
    m_frameConverter = found->converter;
    m_frameSubtype = found->subtype;
    return S_OK;
}

HRESULT DrawDevice::GetFrameFormat(DWORD index, GUID* subtype)
{
    if (subtype == nullptr) {
        return E_POINTER;
    }
    if (index >= FrameFormatTable.size()) {
        return MF_E_NO_MORE_TYPES;
    }
    *subtype = FrameFormatTable[index].subtype;
    return S_OK;
}

BOOL DrawDevice::IsFrameFormatSupported(const GUID& subtype)
{
    return std::any_of(FrameFormatTable.begin(), FrameFormatTable.end(),
                       [&](const FrameFormat& format) { return format.subtype == subtype; })
               ? TRUE
               : FALSE;
}

HRESULT DrawDevice::SetVideoType(IMFMediaType* type)
{
    if (type == nullptr) {
        return E_POINTER;
    }
    CriticalSectionLock lock(m_lock);
    GUID subtype{};
    HRESULT hr = type->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (SUCCEEDED(hr)) {
        hr = SetFrameFormat(subtype);
    }
    UINT32 width = 0;
    UINT32 height = 0;
    if (SUCCEEDED(hr)) {
        hr = MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    }
    if (SUCCEEDED(hr) && (width == 0 || height == 0)) {
        hr = MF_E_INVALIDMEDIATYPE;
    }
    if (FAILED(hr)) {
        m_frameConverter = nullptr;
        m_frameSubtype = GUID_NULL;
        return hr;
    }
    m_sourceSize = D2D1::SizeU(width, height);
    m_interlaceMode = MFGetAttributeUINT32(type, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    UINT32 numerator = 1;
    UINT32 denominator = 1;
    if (FAILED(MFGetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, &numerator, &denominator))) {
        numerator = 1;
        denominator = 1;
    }
    m_pixelAspect = MFRatio{numerator, denominator};
    m_videoActive = TRUE;
    UpdateLayout(false);
    return S_OK;
}

LONG DrawDevice::GetDefaultStride(IMFMediaType* type)
{
    if (type == nullptr) {
        return 0;
    }
    UINT32 stored = 0;
    LONG stride = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stored))) {
        // The attribute holds a signed stride in an unsigned word.
        stride = static_cast<LONG>(stored);
    } else {
        GUID subtype{};
        UINT32 width = 0;
        UINT32 height = 0;
        HRESULT hr = type->GetGUID(MF_MT_SUBTYPE, &subtype);
        if (SUCCEEDED(hr)) {
            hr = MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
        }
        if (SUCCEEDED(hr)) {
            hr = MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &stride);
        }
        if (SUCCEEDED(hr)) {
            hr = type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
        }
        if (FAILED(hr)) {
            stride = 0;
        }
    }
    CriticalSectionLock lock(m_lock);
    m_sourceStride = stride;
    return stride;
}

HRESULT DrawDevice::DrawSample(IMFMediaBuffer* input, IMFMediaBuffer* output)
{
    CriticalSectionLock lock(m_lock);
    if (m_frameSubtype == GUID_NULL) {
        return MF_E_INVALIDREQUEST;
    }
    if (!m_pRenderTarget || !m_pWicFactory) {
        return S_OK;
    }
    if (input == nullptr || output == nullptr) {
        return E_POINTER;
    }
    const UINT32 width = m_sourceSize.width;
    const UINT32 height = m_sourceSize.height;
    FrameBufferLock source(input);
    BYTE* sourceRow = nullptr;
    LONG sourceStride = 0;
    HRESULT hr = source.LockBuffer(m_sourceStride, height, &sourceRow, &sourceStride);
    if (FAILED(hr)) {
        return hr;
    }
    // The frame is read only when the buffer holds all of it.
    DWORD sourceLength = 0;
    hr = input->GetCurrentLength(&sourceLength);
    const size_t sourceBytes = FrameByteCount(m_frameSubtype, sourceStride, width, height);
    if (SUCCEEDED(hr) && (sourceBytes == 0 || sourceLength < sourceBytes)) {
        hr = MF_E_BUFFERTOOSMALL;
    }
    if (FAILED(hr)) {
        return hr;
    }

    if (!m_frameConverter && sourceStride > 0) {
        return DrawFrame(sourceRow, sourceBytes, static_cast<UINT32>(sourceStride));
    }
    // Converted into a buffer of the canvas sized for the frame, not for the recording: a
    // camera may deliver frames larger than the recording takes. It grows for a larger frame
    // and is kept for the next.
    const UINT32 rowBytes = width * static_cast<UINT32>(kBytesPerPixel);
    const size_t frameBytes = static_cast<size_t>(rowBytes) * height;
    if (m_sampleBuffer.Size() < frameBytes && !m_sampleBuffer.Resize(frameBytes)) {
        return E_OUTOFMEMORY;
    }
    if (m_frameConverter) {
        m_frameConverter(m_sampleBuffer.Data(), static_cast<LONG>(rowBytes), sourceRow, sourceStride, width, height);
    } else {
        CopyRgb32Frame(m_sampleBuffer.Data(), static_cast<LONG>(rowBytes), sourceRow, sourceStride, width, height);
    }
    CopyIntoOutput(output, m_sampleBuffer.Data(), width, height);
    return DrawFrame(m_sampleBuffer.Data(), frameBytes, rowBytes);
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

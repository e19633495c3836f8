// The recording frame of a canvas and the video subtypes it takes.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cstdint>

#include <mfapi.h>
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

    HRESULT hr = S_OK;
    ComPtr<ID2D1Bitmap> frame;
    if (m_pRecordDRT && !m_frameCache.pixels.Empty()) {
        hr = m_pRecordDRT->CreateBitmap(D2D1::SizeU(m_frameCache.width, m_frameCache.height),
                                        m_frameCache.pixels.Data(), m_frameCache.pitch,
                                        PremultipliedBitmap(kSurfaceDpi, kSurfaceDpi), &frame);
    }
    // The shape being edited and the text box are not part of the recording.
    ComPtr<ID2D1Bitmap> annotations;
    if (m_pRecordCRT && SUCCEEDED(hr)) {
        BindOperations(m_pRecordCRT.Get(), 1, 0, m_sourceRatio);
        m_renderList.clear();
        std::copy_if(m_doneOperations.begin(), m_doneOperations.end(), std::back_inserter(m_renderList),
                     [](const ComPtr<IImageOperation>& operation) { return static_cast<bool>(operation); });
        hr = RenderOperationList(m_pRecordCRT.Get(), &annotations, m_recordingScale);
    }
    if (SUCCEEDED(hr) && m_pRecordDRT) {
        const D2D1_RECT_F whole =
            D2D1::RectF(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
        m_pRecordDRT->BeginDraw();
        m_pRecordDRT->Clear(m_pageColor);
        D2D1_MATRIX_3X2_F previous{};
        m_pRecordDRT->GetTransform(&previous);
        // The view as set now: a frozen window does not freeze the recording.
        m_pRecordDRT->SetTransform(
            CanvasLayout::ViewTransform(previous, CurrentView(), D2D1::Point2F(whole.right / 2, whole.bottom / 2)));
        if (frame) {
            m_pRecordDRT->DrawBitmap(frame.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
        m_pRecordDRT->SetTransform(previous);
        if (annotations) {
            m_pRecordDRT->DrawBitmap(annotations.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
        hr = m_pRecordDRT->EndDraw();
        if (SUCCEEDED(hr)) {
            const WICRect rect{0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)};
            m_pRecordingWicBitmap->CopyPixels(&rect, size.width * static_cast<UINT>(kBytesPerPixel),
                                              static_cast<UINT>(bytes), m_recordingBuffer.Data());
        }
    }
    RestoreScreenLayer();
    return m_recordingBuffer.Data();
}

HRESULT DrawDevice::SetFrameFormat(const GUID& subtype)
{
    CriticalSectionLock lock(m_lock);
    m_frameConverter = nullptr;
    // Motion-JPEG frames reach the canvas decoded into YUY2.
    const GUID& wanted = subtype == MFVideoFormat_MJPG ? MFVideoFormat_YUY2 : subtype;
    const auto found = std::find_if(FrameFormatTable.begin(), FrameFormatTable.end(),
                                    [&](const FrameFormat& format) { return format.subtype == wanted; });
    if (found == FrameFormatTable.end()) {
        return MF_E_INVALID_FORMAT;
    }
    m_frameConverter = found->converter;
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

} // namespace Quillmark

/*
 * Handles two separate flows: 32-bit frames copied into a kept frame for later reading, and Media
 * Foundation buffers turned into 32-bit rows for a drawer. Samples need a format first, from
 * SetFrameFormat or SetVideoType, and GetDefaultStride sets the row stride that ReadSample hands
 * to the buffer lock. ReadSample checks that the buffer holds the whole frame, passes top-down
 * 32-bit rows on where they lie and converts the others into m_sampleBuffer. It never fills the
 * kept frame, which Keep, Forget and KeptFrameBitmap handle under m_keptLock.
 */
#include "canvas/FrameIntake.h"

#include <algorithm>
#include <cstring>

#include <mfapi.h>
#include <mferror.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/FrameBufferLock.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

constexpr UINT32 kBytesPerPixel = 4;

// The caller's output buffer gets the converted rows too when it can hold them.
void CopyIntoOutput(IMFMediaBuffer* output, const BYTE* rows, UINT32 width, UINT32 height)
{
    const auto rowBytes = static_cast<LONG>(width * kBytesPerPixel);
    const size_t frameBytes = static_cast<size_t>(rowBytes) * height;
    DWORD capacity = 0;
    // The copy is an extra: when the buffer is too small or cannot be locked, it stays as it is
    // and the caller still draws. A 640 x 480 frame needs 1,228,800 bytes.
    if (FAILED(output->GetMaxLength(&capacity)) || capacity < frameBytes) {
        return;
    }
    FrameBufferLock lock(output);
    BYTE* first = nullptr;
    LONG stride = 0;
    // The length set below counts packed rows, so a buffer with padded or bottom-up rows is
    // skipped.
    if (SUCCEEDED(lock.LockBuffer(rowBytes, height, &first, &stride)) && stride == rowBytes) {
        CopyRgb32Frame(first, stride, rows, rowBytes, width, height);
        // Writing to the memory does not change the length a media buffer reports, so it has to be
        // set.
        output->SetCurrentLength(static_cast<DWORD>(frameBytes));
    }
}

} // namespace

HRESULT FrameIntake::Keep(const BYTE* frame, UINT32 width, UINT32 height, UINT32 stride)
{
    CriticalSectionLock kept(m_keptLock);
    const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
    if (!m_frameCache.pixels.Resize(rowBytes * height)) {
        // Forget takes m_keptLock again on this thread, so the lock must allow re-entry, as a
        // Windows critical section does.
        Forget();
        return E_OUTOFMEMORY;
    }
    // Copying row by row drops the padding: at width 638 and stride 2560, each row gives 2552
    // bytes and the pitch becomes 2552.
    for (UINT32 row = 0; row < height; ++row) {
        std::memcpy(m_frameCache.pixels.Data() + row * rowBytes, frame + static_cast<size_t>(row) * stride, rowBytes);
    }
    m_frameCache.width = width;
    m_frameCache.height = height;
    m_frameCache.pitch = static_cast<UINT32>(rowBytes);
    return S_OK;
}

void FrameIntake::Forget()
{
    CriticalSectionLock kept(m_keptLock);
    m_frameCache.pixels.Free();
    m_frameCache.width = 0;
    m_frameCache.height = 0;
    m_frameCache.pitch = 0;
}

HRESULT FrameIntake::KeptFrameBitmap(ID2D1RenderTarget* target, ComPtr<ID2D1Bitmap>& bitmap) const
{
    CriticalSectionLock kept(m_keptLock);
    if (m_frameCache.pixels.Empty()) {
        bitmap = nullptr;
        return S_OK;
    }
    // The kept frame has its own size, which may no longer be the source size.
    const D2D1_SIZE_U size = D2D1::SizeU(m_frameCache.width, m_frameCache.height);
    if (bitmap) {
        const D2D1_SIZE_U held = bitmap->GetPixelSize();
        if (held.width == size.width && held.height == size.height) {
            return bitmap->CopyFromMemory(nullptr, m_frameCache.pixels.Data(), m_frameCache.pitch);
        }
        // Dropped before the create, so that a failure cannot leave the caller a bitmap of the
        // wrong size.
        bitmap = nullptr;
    }
    return target->CreateBitmap(size, m_frameCache.pixels.Data(), m_frameCache.pitch,
                                PremultipliedBitmap(kSurfaceDpi, kSurfaceDpi), &bitmap);
}

HRESULT FrameIntake::SetFrameFormat(const GUID& subtype)
{
    // Cleared before the search, so that an unlisted subtype does not leave the earlier format in
    // force.
    ForgetFrameFormat();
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

void FrameIntake::ForgetFrameFormat()
{
    m_frameConverter = nullptr;
    m_frameSubtype = GUID_NULL;
}

bool FrameIntake::HasFrameFormat() const
{
    // The converter cannot tell, since null is also the valid choice for 32-bit pixels.
    return m_frameSubtype != GUID_NULL;
}

HRESULT FrameIntake::GetFrameFormat(DWORD index, GUID* subtype)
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

BOOL FrameIntake::IsFrameFormatSupported(const GUID& subtype)
{
    // The subtype is compared as given: MJPG yields FALSE here, although SetFrameFormat takes it
    // as YUY2.
    return std::any_of(FrameFormatTable.begin(), FrameFormatTable.end(),
                       [&](const FrameFormat& format) { return format.subtype == subtype; })
               ? TRUE
               : FALSE;
}

HRESULT FrameIntake::SetVideoType(IMFMediaType* type, D2D1_SIZE_U* frameSize)
{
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
    // The format may already be set when the frame size turns out missing or zero, so it is taken
    // back. frameSize, the interlace mode and the pixel aspect keep their earlier values.
    if (FAILED(hr)) {
        ForgetFrameFormat();
        return hr;
    }
    *frameSize = D2D1::SizeU(width, height);
    m_interlaceMode = MFGetAttributeUINT32(type, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    UINT32 numerator = 1;
    UINT32 denominator = 1;
    // A type without a readable ratio counts as having square pixels, 1:1.
    if (FAILED(MFGetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, &numerator, &denominator))) {
        numerator = 1;
        denominator = 1;
    }
    m_pixelAspect = MFRatio{numerator, denominator};
    return S_OK;
}

LONG FrameIntake::GetDefaultStride(IMFMediaType* type)
{
    UINT32 stored = 0;
    LONG stride = 0;
    // A stored 0xFFFFF600, for example, reads back as -2560: rows of 640 4-byte pixels, bottom-up.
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
            // Data1 of a video subtype holds the FOURCC or Direct3D format code this call expects.
            // YUY2 at width 640 gives 1280.
            hr = MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &stride);
        }
        if (SUCCEEDED(hr)) {
            hr = type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
        }
        if (FAILED(hr)) {
            stride = 0;
        }
    }
    m_sourceStride = stride;
    return stride;
}

HRESULT FrameIntake::ReadSample(IMFMediaBuffer* input, IMFMediaBuffer* output, D2D1_SIZE_U size,
                                const FrameDrawer& draw)
{
    if (!HasFrameFormat()) {
        return MF_E_INVALIDREQUEST;
    }
    FrameBufferLock source(input);
    BYTE* sourceRow = nullptr;
    LONG sourceStride = 0;
    HRESULT hr = source.LockBuffer(m_sourceStride, size.height, &sourceRow, &sourceStride);
    if (FAILED(hr)) {
        return hr;
    }
    // The frame is read only when the buffer holds all of it.
    DWORD sourceLength = 0;
    hr = input->GetCurrentLength(&sourceLength);
    const size_t sourceBytes = FrameByteCount(m_frameSubtype, sourceStride, size.width, size.height);
    // FrameByteCount gives 0 for a stride shorter than a row, so a stride of 0 ends here too and
    // no pixel is read.
    if (SUCCEEDED(hr) && (sourceBytes == 0 || sourceLength < sourceBytes)) {
        hr = MF_E_BUFFERTOOSMALL;
    }
    if (FAILED(hr)) {
        return hr;
    }

    // The drawer takes an unsigned stride, so bottom-up rows cannot be passed on directly and are
    // copied into top-down order below.
    if (!m_frameConverter && sourceStride > 0) {
        return draw(sourceRow, sourceBytes, static_cast<UINT32>(sourceStride));
    }
    // Converted into a buffer sized for the frame, not for the recording: a camera may deliver
    // frames larger than the recording takes.
    const UINT32 rowBytes = size.width * kBytesPerPixel;
    const size_t frameBytes = static_cast<size_t>(rowBytes) * size.height;
    // The buffer only grows: after a 1920 x 1080 frame (8,294,400 bytes), a 640 x 480 one uses
    // just the first 1,228,800. The drawer is therefore given frameBytes, not the buffer's size.
    if (m_sampleBuffer.Size() < frameBytes && !m_sampleBuffer.Resize(frameBytes)) {
        return E_OUTOFMEMORY;
    }
    if (m_frameConverter) {
        m_frameConverter(m_sampleBuffer.Data(), static_cast<LONG>(rowBytes), sourceRow, sourceStride, size.width,
                         size.height);
    } else {
        CopyRgb32Frame(m_sampleBuffer.Data(), static_cast<LONG>(rowBytes), sourceRow, sourceStride, size.width,
                       size.height);
    }
    CopyIntoOutput(output, m_sampleBuffer.Data(), size.width, size.height);
    return draw(m_sampleBuffer.Data(), frameBytes, rowBytes);
}

} // namespace Quillmark

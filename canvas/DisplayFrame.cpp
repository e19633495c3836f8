/*
 * Scales frames on the delivering thread and passes the newest to the window's thread through two
 * buffers. Prepare fills one under its own lock and takes the ready lock only to swap, so Take
 * never waits for scaling. One flag, raised by Prepare and cleared by Take or Forget, marks a
 * frame not yet taken.
 */
#include "canvas/DisplayFrame.h"

#include <utility>

#include "canvas/FrameScaling.h"

namespace Quillmark {

namespace {

constexpr UINT32 kBytesPerPixel = 4;

} // namespace

HRESULT DisplayFrame::Prepare(const CanvasServices& services, const BYTE* frame, UINT32 stride,
                              const Placement& placement)
{
    const RECT& source = placement.region.source;
    const D2D1_SIZE_U size = placement.region.bitmap;
    // S_FALSE still counts as success; the frame prepared before stays ready.
    if (source.right <= source.left || source.bottom <= source.top || size.width == 0 || size.height == 0) {
        return S_FALSE;
    }
    CriticalSectionLock preparing(m_preparing);
    if (!m_scaling.Resize(static_cast<size_t>(size.width) * size.height * kBytesPerPixel)) {
        return E_OUTOFMEMORY;
    }
    // With a stride of 7680, top 10 and left 20 start at byte 76800 + 80 = 76880.
    const BYTE* first = frame + static_cast<size_t>(source.top) * stride + static_cast<size_t>(source.left) * kBytesPerPixel;
    bool opaque = false;
    const HRESULT hr = ScaleFrame(services, first,
                                  D2D1::SizeU(static_cast<UINT32>(source.right - source.left),
                                              static_cast<UINT32>(source.bottom - source.top)),
                                  stride, m_scaling.Data(), size, &opaque);
    if (FAILED(hr)) {
        return hr;
    }
    CriticalSectionLock ready(m_readyLock);
    std::swap(m_scaling, m_ready);
    m_readyPlacement = placement;
    m_readyOpaque = opaque;
    m_new = true;
    return S_OK;
}

bool DisplayFrame::Take(const Taker& taker)
{
    CriticalSectionLock ready(m_readyLock);
    if (!m_new.exchange(false) || m_ready.Empty()) {
        return false;
    }
    // The rows hold only during this call: after the lock is released, later frames may overwrite
    // them.
    taker(m_ready.Data(), m_readyPlacement.region.bitmap.width * kBytesPerPixel, m_readyPlacement, m_readyOpaque);
    return true;
}

void DisplayFrame::Forget()
{
    CriticalSectionLock ready(m_readyLock);
    m_new = false;
}

} // namespace Quillmark

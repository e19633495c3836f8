#pragma once

#include <atomic>
#include <functional>

#include <windows.h>

#include <d2d1.h>

#include "canvas/CanvasLayout.h"
#include "canvas/CanvasServices.h"
#include "canvas/CriticalSection.h"
#include "canvas/PixelBuffer.h"

namespace Quillmark {

// The newest frame as the window shows it: the region of the source that the view lets the
// window see, scaled to the pixels it takes there, made on the thread that delivers the frame so
// that the window's thread only copies it into its bitmap. Frames that come faster than the
// window takes them replace one another.
//
// Threads: Prepare on the threads that deliver frames (a streaming or decode thread, or the
// window's own), one at a time through the preparing lock; Take and Forget on the window's
// thread. Lock order: the preparing lock, then the ready lock; the canvas lock is never held
// while preparing, and the ready lock is taken under it.
class DisplayFrame {
public:
    // What a frame was prepared for: the source size, the view, and the region with the size it
    // was scaled to.
    struct Placement {
        D2D1_SIZE_U source{};
        CanvasLayout::ViewState view;
        CanvasLayout::ShownRegion region;
    };
    // The rows of a prepared frame, packed (pitch width x 4), what it was prepared for, and
    // whether every pixel is opaque (premultiplied alpha of 255), so that it hides what is below.
    using Taker = std::function<void(const BYTE* rows, UINT32 pitch, const Placement& placement, bool opaque)>;

    // Scales the shown region of a frame of height rows of width 4-byte pixels, stride bytes
    // apart, and makes it the newest frame. A region without pixels is not prepared.
    HRESULT Prepare(const CanvasServices& services, const BYTE* frame, UINT32 stride, const Placement& placement);
    // Hands the newest frame to the taker, while it cannot be replaced, when one came since the
    // last Take; whether one came.
    bool Take(const Taker& taker);
    // Whether a frame came since the last Take. Any thread.
    bool HasNew() const { return m_new.load(); }
    // Drops the newest frame, as when the source changes its size.
    void Forget();

private:
    CriticalSection m_preparing;
    // The frame being scaled; swapped with the ready one once it is done.
    PixelBuffer m_scaling;

    CriticalSection m_readyLock;
    PixelBuffer m_ready;
    Placement m_readyPlacement{};
    bool m_readyOpaque = false;
    std::atomic<bool> m_new{false};
};

} // namespace Quillmark

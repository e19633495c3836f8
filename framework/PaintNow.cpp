#include "framework/PaintNow.h"

#include <mutex>
#include <utility>

#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark::GraphicsApiHelpers {

namespace {

thread_local bool t_paintingMoved = false;

} // namespace

void PaintMovedNow(HWND window, const std::vector<HWND>& children)
{
    const bool outer = std::exchange(t_paintingMoved, true);
    // With no draw under way, the lock held from here keeps any from reaching the windows before
    // they are painted, once. Else they are painted at once, before the draw under way is over,
    // which on a busy machine took long enough for the moved windows to show black; then again
    // with the window's own area after that draw, which may have reached where they lie now.
    const std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::try_to_lock);
    if (!drawing.owns_lock()) {
        for (const HWND child : children) {
            if (child != nullptr) {
                RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            }
        }
    }
    PaintNow(window, children);
    t_paintingMoved = outer;
}

bool PaintingMovedWindows()
{
    return t_paintingMoved;
}

void PaintNow(HWND window, const std::vector<HWND>& children)
{
    std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::try_to_lock);
    if (!drawing.owns_lock()) {
        DrawingTurn turn;
        turn.Ask();
        drawing.lock();
    }
    if (window != nullptr) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
    }
    for (const HWND child : children) {
        if (child != nullptr) {
            RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
}

} // namespace Quillmark::GraphicsApiHelpers

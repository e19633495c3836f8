#include "framework/PaintNow.h"

#include <mutex>

#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark::GraphicsApiHelpers {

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

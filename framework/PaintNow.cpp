#include "framework/PaintNow.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark::GraphicsApiHelpers {

namespace {

// Comes back for the drawing lock as soon as a draw that gave way does; the turn asked meanwhile
// lets it in at the drawing thread's next step.
constexpr UINT kOwedPaintRetryMilliseconds = 10;

thread_local bool t_keptPicturesShow = false;

// What PaintMovedNow still owes to be painted after the draw under way, and the thread timer
// that comes back for it.
struct OwedPaint {
    std::vector<HWND> windows;
    std::vector<HWND> children;
    UINT_PTR timer = 0;
};
thread_local OwedPaint t_owed;

void AddOnce(std::vector<HWND>& handles, HWND handle)
{
    if (handle != nullptr && std::find(handles.begin(), handles.end(), handle) == handles.end()) {
        handles.push_back(handle);
    }
}

// Under the drawing lock.
void PaintWindows(const std::vector<HWND>& windows, const std::vector<HWND>& children)
{
    for (const HWND window : windows) {
        if (IsWindow(window)) {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
        }
    }
    for (const HWND child : children) {
        if (IsWindow(child)) {
            RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
}

// Under the drawing lock: pays what is owed, the timer stopped.
void PayOwedPaint()
{
    if (t_owed.timer != 0) {
        KillTimer(nullptr, t_owed.timer);
    }
    const OwedPaint owed = std::exchange(t_owed, OwedPaint{});
    PaintWindows(owed.windows, owed.children);
}

void CALLBACK ComeBackForOwedPaint(HWND, UINT, UINT_PTR, DWORD)
{
    const std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::try_to_lock);
    if (!drawing.owns_lock()) {
        DrawingTurn::AskForAWhile();
        return;
    }
    DrawingTurn::TakenAfterAWhile();
    const bool outer = std::exchange(t_keptPicturesShow, true);
    PayOwedPaint();
    t_keptPicturesShow = outer;
}

// What is owed is painted once a thread timer finds the drawing lock free, its turn asked for
// meanwhile: the draw under way gives it before its next step.
void ComeBackForOwedPaintLater()
{
    DrawingTurn::AskForAWhile();
    if (t_owed.timer == 0) {
        t_owed.timer = SetTimer(nullptr, 0, kOwedPaintRetryMilliseconds, ComeBackForOwedPaint);
    }
    if (t_owed.timer == 0) {
        // Without a timer nothing would come back: the paint waits its turn after all.
        DrawingTurn turn;
        turn.Ask();
        const std::lock_guard<std::recursive_mutex> waited(DrawingLock());
        PayOwedPaint();
    }
}

} // namespace

void PaintMovedNow(HWND window, const std::vector<HWND>& children)
{
    const bool outer = std::exchange(t_keptPicturesShow, true);
    // With no draw under way, the lock held from here keeps any from reaching the windows before
    // they are painted, once, with whatever an earlier call still owed.
    const std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::try_to_lock);
    if (drawing.owns_lock()) {
        AddOnce(t_owed.windows, window);
        for (const HWND child : children) {
            AddOnce(t_owed.children, child);
        }
        PayOwedPaint();
        t_keptPicturesShow = outer;
        return;
    }
    // Else the children are painted at once, before the draw under way is over, which on a busy
    // machine took long enough for the moved windows to show black; and again with the window's
    // own area once that draw let go, which may have reached where they lie now. That second paint
    // is not waited for: the thread comes back for it, its turn asked, as a widget's draw does.
    for (const HWND child : children) {
        if (child != nullptr) {
            RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
    AddOnce(t_owed.windows, window);
    for (const HWND child : children) {
        AddOnce(t_owed.children, child);
    }
    ComeBackForOwedPaintLater();
    t_keptPicturesShow = outer;
}

bool KeptPicturesMayShow()
{
    return t_keptPicturesShow;
}

void PaintNow(HWND window, const std::vector<HWND>& children)
{
    const bool outer = std::exchange(t_keptPicturesShow, true);
    AddOnce(t_owed.windows, window);
    for (const HWND child : children) {
        AddOnce(t_owed.children, child);
    }
    // The draw under way gives its turn before its next step; a hold that gives none is not waited
    // for, and may begin while the turn is awaited.
    std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::defer_lock);
    DrawingTurn turn;
    while (!drawing.try_lock() && !LongDrawingHold::UnderWay()) {
        turn.Ask();
        Sleep(1);
    }
    if (drawing.owns_lock()) {
        PayOwedPaint();
    } else {
        ComeBackForOwedPaintLater();
    }
    t_keptPicturesShow = outer;
}

} // namespace Quillmark::GraphicsApiHelpers

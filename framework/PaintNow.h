#pragma once

#include <vector>

#include <windows.h>

namespace Quillmark::GraphicsApiHelpers {

// Paints the window's own area, its background around its children (when a window is given),
// and the given children of it with every window in them, whole, their backgrounds included
// (a window moved under Wine may have lost its picture without asking to be painted), under one
// hold of the process's drawing lock, so that no other thread draws between them: at once when the
// lock is free, else once a thread timer finds it free, its turn asked meanwhile (who waits for
// whom: framework/DrawingTurn.h). The call never waits for another thread: a snapshot's readback
// holds the lock until Wine's device has drawn the snapshot, seconds on a busy machine, and a
// click of a mode button that waited for it held the window's thread as long. Paints still owed by
// an earlier call are paid with the next. The children must draw with the drawing lock alone (the
// widgets do): a canvas takes its own lock before it. A widget among them that was asked for no
// draw since its last shows again the picture it kept of it: when a mode button's highlight
// moves, its bar is painted for the two buttons whose state changed, and under Wine each widget's
// draw goes through Direct3D and reads its pixels back, which on a busy machine took the bar's
// paint hundreds of milliseconds, widget after widget.
//
// Threads: the windows' thread, whose message loop runs the timer.
void PaintNow(HWND window, const std::vector<HWND>& children);

// PaintNow for children that have only moved, or been shown again, since they were last drawn, as
// the main window's bars after a resize or a change of mode: a widget among them that was asked
// for no draw since may show again the picture it drew last instead of drawing it anew. Under
// Wine each widget's draw goes through Direct3D and reads its pixels back, which on a busy
// machine took the bars' paint most of a second, button after button. With no other thread
// drawing the children are painted so once, under the drawing lock; while another draws, once at
// once without the lock (a widget that must draw takes it itself) and once more, with the
// window's own area, when a thread timer finds the lock free after the draw under way: the call
// never waits for another thread. Paints still owed by an earlier call are paid with the next.
//
// Threads: the windows' thread, whose message loop runs the timer.
void PaintMovedNow(HWND window, const std::vector<HWND>& children);
// Whether the paint under way on this thread is of PaintMovedNow or PaintNow, in which a widget
// asked for no draw since its last may show the picture it kept of it.
bool KeptPicturesMayShow();

} // namespace Quillmark::GraphicsApiHelpers

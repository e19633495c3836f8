#pragma once

#include <vector>

#include <windows.h>

namespace Quillmark::GraphicsApiHelpers {

// Paints the window's own area, its background around its children (when a window is given),
// and the given children of it with every window in them, now, whole, their backgrounds included
// (a window moved under Wine may have lost its picture without asking to be painted), under one
// hold of the process's drawing lock, taken with a turn: at most the draw under way comes first
// (who waits for whom: framework/DrawingTurn.h), and no other thread draws between them. A hold of
// the lock that gives no turn (a snapshot's readback, which lasts until Wine's device has drawn the
// snapshot: a mode click waited for it up to seconds) is not waited for: the paint is then made
// once a thread timer finds the lock free, and paints still owed are paid with the next. The main
// window's bars are drawn so in their new place with the first paint after a resize or a change of
// mode, together, whatever the canvas's presenter is doing; painted one by one, each would wait
// for a paint of the presenter. The window's own area is painted after the draw under way, too:
// under Wine a draw of the presenter begun for the pane's size before a layout was seen to reach
// where the pane no longer lies, between the bars. The children must draw with the drawing lock
// alone (the widgets do): a canvas takes its own lock before it. A widget among them that was
// asked for no draw since its last shows again the picture it kept of it: when a mode button's
// highlight moves, its bar is painted for the two buttons whose state changed, and under Wine each
// widget's draw goes through Direct3D and reads its pixels back, which on a busy machine took the
// bar's paint hundreds of milliseconds, widget after widget.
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

#pragma once

#include <vector>

#include <windows.h>

namespace Quillmark::GraphicsApiHelpers {

// Paints the windows and every window in them now, whole, their backgrounds included (a window
// moved under Wine may have lost its picture without asking to be painted), under one hold of the
// process's drawing lock, taken with a turn: at most the draw under way comes first, and no other
// thread draws between them. The main window's bars are drawn so in their new place with the
// first paint after a resize or a change of mode, together, whatever the canvas's presenter is
// doing; painted one by one, each would wait for a paint of the presenter. The windows must draw
// with the drawing lock alone (the widgets do): a canvas takes its own lock before it.
//
// Threads: the windows' thread.
void PaintNow(const std::vector<HWND>& windows);

} // namespace Quillmark::GraphicsApiHelpers

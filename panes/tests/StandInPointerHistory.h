#pragma once

#include <vector>

#include <windows.h>

// A history of pointer positions of the tests' own in place of the system's, for the pane's
// readers of the history (PointerTrail, StrokeInputLog).
//
// Threads: the test's thread, and the thread of the code under test that reads it while the test
// leaves it as it is.
namespace QuillmarkTest {

// The entries, newest first, and how often the history was read.
extern std::vector<MOUSEMOVEPOINT> g_history;
extern int g_reads;

// Reads the history as the system's GetMouseMovePointsEx does: finds the asked position at the
// asked time (at any time when that is 0) and answers with the entries from there back, padding
// the rest of the buffer with zeros, and says how many it gave.
int WINAPI ReadHistory(UINT pointSize, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history, int capacity,
                       DWORD resolution);

// An entry of the history.
MOUSEMOVEPOINT At(int x, int y, DWORD time);

} // namespace QuillmarkTest

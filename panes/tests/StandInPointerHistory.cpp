/*
 * Answers history reads from a vector that the tests fill, so a reader's results depend on the
 * entries set up and not on real pointer movement.
 */
#include "StandInPointerHistory.h"

#include <algorithm>

namespace QuillmarkTest {

std::vector<MOUSEMOVEPOINT> g_history;
int g_reads = 0;

int WINAPI ReadHistory(UINT, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history, int capacity, DWORD)
{
    // Failed reads count too.
    ++g_reads;
    const auto found = std::find_if(g_history.begin(), g_history.end(), [&](const MOUSEMOVEPOINT& entry) {
        return entry.x == point->x && entry.y == point->y && (point->time == 0 || entry.time == point->time);
    });
    if (found == g_history.end()) {
        SetLastError(ERROR_POINT_NOT_FOUND);
        return -1;
    }
    for (int entry = 0; entry < capacity; ++entry) {
        // The offset stops at the end: with two entries left and a capacity of four, the last two
        // slots become zeros.
        const auto from = found + std::min<ptrdiff_t>(entry, g_history.end() - found);
        history[entry] = from != g_history.end() ? *from : MOUSEMOVEPOINT{};
    }
    // Wine counts the padding too.
    return capacity;
}

MOUSEMOVEPOINT At(int x, int y, DWORD time)
{
    MOUSEMOVEPOINT point{};
    point.x = x;
    point.y = y;
    point.time = time;
    return point;
}

} // namespace QuillmarkTest

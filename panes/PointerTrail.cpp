#include "panes/PointerTrail.h"

#include <algorithm>

namespace Quillmark {

namespace {

// The history holds screen positions as 16-bit values, so a position left of or above the
// primary screen comes as 65536 more than it is; it is looked up the same way.
POINT FromHistory(const MOUSEMOVEPOINT& point)
{
    return POINT{point.x > 32767 ? point.x - 65536 : point.x, point.y > 32767 ? point.y - 65536 : point.y};
}

bool SamePosition(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

bool SameEntry(const MOUSEMOVEPOINT& a, const MOUSEMOVEPOINT& b)
{
    return a.x == b.x && a.y == b.y && a.time == b.time;
}

} // namespace

PointerTrail::PointerTrail(HistoryReader reader) : m_reader(reader) {}

int PointerTrail::Read(POINT screen, DWORD time, MOUSEMOVEPOINT (&history)[kHistorySize]) const
{
    MOUSEMOVEPOINT move{};
    move.x = static_cast<int>(screen.x & 0xFFFF);
    move.y = static_cast<int>(screen.y & 0xFFFF);
    move.time = time;
    int count = m_reader(sizeof(move), &move, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    if (count <= 0 && time != 0) {
        move.time = 0;
        count = m_reader(sizeof(move), &move, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    }
    return std::max(count, 0);
}

void PointerTrail::Start(POINT screen, DWORD time)
{
    m_following = true;
    MOUSEMOVEPOINT history[kHistorySize]{};
    m_lastKnown = Read(screen, time, history) > 0;
    m_last = history[0];
}

void PointerTrail::Stop()
{
    m_following = false;
}

std::vector<POINT> PointerTrail::Passed(POINT screen, DWORD time)
{
    std::vector<POINT> passed;
    if (!m_following) {
        return passed;
    }
    MOUSEMOVEPOINT history[kHistorySize]{};
    const int count = Read(screen, time, history);
    const bool lastKnown = m_lastKnown;
    const MOUSEMOVEPOINT last = m_last;
    m_lastKnown = count > 0;
    m_last = history[0];
    if (!lastKnown) {
        return passed;
    }
    // From the move back to the last one followed; an entry without a time is the padding
    // after the end of the history. The same position twice in a row adds nothing.
    POINT newer = screen;
    for (int entry = 1; entry < count && history[entry].time != 0 && !SameEntry(history[entry], last); ++entry) {
        const POINT position = FromHistory(history[entry]);
        if (!SamePosition(position, newer)) {
            passed.push_back(position);
            newer = position;
        }
    }
    if (!passed.empty() && SamePosition(passed.back(), FromHistory(last))) {
        passed.pop_back();
    }
    std::reverse(passed.begin(), passed.end());
    return passed;
}

} // namespace Quillmark

#include "panes/PointerTrail.h"

#include <algorithm>
#include <utility>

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

void PointerTrail::Remember(POINT position)
{
    m_recent[m_recentNext] = position;
    m_recentNext = (m_recentNext + 1) % kRecentSize;
    m_recentCount = std::min(m_recentCount + 1, kRecentSize);
}

bool PointerTrail::FollowedLately(POINT position) const
{
    return std::any_of(m_recent.begin(), m_recent.begin() + static_cast<ptrdiff_t>(m_recentCount),
                       [&](const POINT& recent) { return SamePosition(recent, position); });
}

void PointerTrail::Start(POINT screen, DWORD time)
{
    m_following = true;
    m_recentCount = 0;
    m_recentNext = 0;
    MOUSEMOVEPOINT history[kHistorySize]{};
    const int count = Read(screen, time, history);
    m_lastKnown = count > 0;
    // A press adds no entry of its own: the trail starts at the oldest entry of its position,
    // where the pointer came to it, since the drag's first positions can come before a late
    // copy of that entry. The way there is no part of the drag, nor are late copies of it.
    int press = 0;
    for (int entry = 1; entry < count && history[entry].time != 0; ++entry) {
        if (SamePosition(FromHistory(history[entry]), screen)) {
            press = entry;
        }
    }
    m_last = history[press];
    RememberOlder(history, count, press);
    Remember(screen);
    m_end = screen;
}

void PointerTrail::RememberOlder(const MOUSEMOVEPOINT (&history)[kHistorySize], int count, int entry)
{
    for (int older = count - 1; older > entry; --older) {
        if (history[older].time != 0) {
            Remember(FromHistory(history[older]));
        }
    }
}

void PointerTrail::Stop()
{
    m_following = false;
}

PointerTrail::Way PointerTrail::Follow(POINT screen, DWORD time)
{
    Way way{{}, screen, true};
    if (!m_following) {
        return way;
    }
    MOUSEMOVEPOINT history[kHistorySize]{};
    const int count = Read(screen, time, history);
    const bool lastKnown = m_lastKnown;
    const MOUSEMOVEPOINT last = m_last;
    m_lastKnown = count > 0;
    m_last = history[0];
    // The history's span ends at the oldest entry it holds; an entry without a time is the
    // padding after it.
    int lastEntry = 1;
    while (lastEntry < count && history[lastEntry].time != 0 && !SameEntry(history[lastEntry], last)) {
        ++lastEntry;
    }
    const bool lastInSpan = lastKnown && lastEntry < count && SameEntry(history[lastEntry], last);
    std::vector<POINT> fresh;
    for (int entry = lastEntry - 1; lastInSpan && entry >= 0; --entry) {
        const POINT position = FromHistory(history[entry]);
        const bool taken = std::any_of(fresh.begin(), fresh.end(),
                                       [&](const POINT& earlier) { return SamePosition(earlier, position); });
        if (!taken && !SamePosition(position, FromHistory(last)) && !FollowedLately(position)) {
            fresh.push_back(position);
        }
    }
    // Positions passed over when the trail was lost are no part of the stroke any more, nor
    // are their late copies.
    if (!lastInSpan) {
        RememberOlder(history, count, 0);
    }
    if (!fresh.empty()) {
        way.end = fresh.back();
        fresh.pop_back();
        way.passed = std::move(fresh);
    }
    way.moved = !way.passed.empty() || !SamePosition(way.end, m_end);
    for (const POINT& position : way.passed) {
        Remember(position);
    }
    Remember(way.end);
    m_end = way.end;
    return way;
}

} // namespace Quillmark

#include "panes/PointerTrail.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// Message times wrap around 2^32 milliseconds; what counts is how far apart two are.
long long Since(DWORD later, DWORD earlier)
{
    return static_cast<int32_t>(later - earlier);
}

// Fewer positions held twice can be a hand passing a place twice; and Wine's copies lie within
// a few milliseconds of where their clock puts them.
constexpr size_t kFewestPairs = 4;
constexpr long long kCopyJitter = 50;

bool Holds(const std::vector<POINT>& positions, const POINT& position)
{
    return std::any_of(positions.begin(), positions.end(),
                       [&](const POINT& held) { return SamePosition(held, position); });
}

} // namespace

PointerTrail::PointerTrail(HistoryReader reader, CursorReader cursor) : m_reader(reader), m_cursor(cursor) {}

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
    m_copyClockKnown = false;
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
    LearnCopyClock(history, count);
    std::vector<POINT> fresh;
    if (lastInSpan) {
        for (int entry = lastEntry - 1; entry >= 0; --entry) {
            const POINT position = FromHistory(history[entry]);
            if (!Holds(fresh, position) && !SamePosition(position, FromHistory(last)) && !FollowedLately(position)) {
                fresh.push_back(position);
            }
        }
    } else if (lastKnown && count > 0) {
        // A late thread's move can be an original deep in the history, with the copies of the
        // positions before it newer than it; the whole history is read from where the pointer is.
        MOUSEMOVEPOINT newest[kHistorySize]{};
        POINT cursor{};
        const int newestCount = m_cursor(&cursor) ? Read(cursor, 0, newest) : 0;
        fresh = newestCount > count ? CameAfter(newest, newestCount, last, time)
                                    : CameAfter(history, count, last, time);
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

void PointerTrail::LearnCopyClock(const MOUSEMOVEPOINT (&history)[kHistorySize], int count)
{
    // Each entry with an older one at its position gives how much later it came; the older
    // entry is the original, since a copy is made from the original's report.
    std::vector<long long> gaps;
    std::vector<DWORD> originals;
    size_t entries = 0;
    for (int newer = 0; newer < count && history[newer].time != 0; ++newer) {
        ++entries;
        for (int older = newer + 1; older < count && history[older].time != 0; ++older) {
            if (SamePosition(FromHistory(history[older]), FromHistory(history[newer]))) {
                gaps.push_back(Since(history[newer].time, history[older].time));
                originals.push_back(history[older].time);
                break;
            }
        }
    }
    if (gaps.size() < kFewestPairs || gaps.size() * 4 < entries) {
        return;
    }
    std::vector<long long> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const long long offset = sorted[sorted.size() / 2];
    const auto agrees = [&](long long gap) { return std::llabs(gap - offset) <= kCopyJitter; };
    if (static_cast<size_t>(std::count_if(gaps.begin(), gaps.end(), agrees)) * 4 < gaps.size() * 3) {
        return;
    }
    const size_t newest = static_cast<size_t>(std::find_if(gaps.begin(), gaps.end(), agrees) - gaps.begin());
    m_copyClockKnown = true;
    m_copyOffset = static_cast<DWORD>(offset);
    m_originalTime = originals[newest];
}

DWORD PointerTrail::OnOneClock(DWORD time) const
{
    if (!m_copyClockKnown) {
        return time;
    }
    // The history spans seconds at most, while the clocks are as far apart as the offset: a
    // time is on the clock it lies nearer to.
    const DWORD asCopy = time - m_copyOffset;
    return std::llabs(Since(asCopy, m_originalTime)) < std::llabs(Since(time, m_originalTime)) ? asCopy : time;
}

std::vector<POINT> PointerTrail::CameAfter(const MOUSEMOVEPOINT (&history)[kHistorySize], int count,
                                           const MOUSEMOVEPOINT& last, DWORD moveTime) const
{
    struct Came {
        DWORD time;
        POINT position;
    };
    const DWORD lastTime = OnOneClock(last.time);
    const DWORD untilTime = OnOneClock(moveTime);
    std::vector<Came> came;
    for (int entry = count - 1; entry >= 0; --entry) {
        const DWORD time = OnOneClock(history[entry].time);
        if (history[entry].time != 0 && Since(time, lastTime) > 0 && Since(time, untilTime) <= 0) {
            came.push_back(Came{time, FromHistory(history[entry])});
        }
    }
    // Oldest entry first among equal times.
    std::stable_sort(came.begin(), came.end(), [](const Came& a, const Came& b) { return Since(a.time, b.time) < 0; });
    std::vector<POINT> fresh;
    for (const Came& entry : came) {
        if (!Holds(fresh, entry.position) && !SamePosition(entry.position, FromHistory(last)) &&
            !FollowedLately(entry.position)) {
            fresh.push_back(entry.position);
        }
    }
    return fresh;
}

} // namespace Quillmark

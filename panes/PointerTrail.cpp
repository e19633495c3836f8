#include "panes/PointerTrail.h"

#include <algorithm>
#include <deque>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "common/RunningUnderWine.h"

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

// Message times wrap around 2^32 milliseconds; what counts is how far apart two are.
long long Since(DWORD later, DWORD earlier)
{
    return static_cast<int32_t>(later - earlier);
}

// Wine fills the buffer past the oldest entry with zeros. An entry of its own can have the time 0
// (the tick count wraps to it every 49.7 days), but not at the screen's corner as well.
bool Padding(const MOUSEMOVEPOINT& point)
{
    return point.x == 0 && point.y == 0 && point.time == 0;
}

} // namespace

PointerTrail::PointerTrail(HistoryReader reader, CursorReader cursor, TickReader ticks, CopiesReader copies)
    : m_reader(reader), m_cursor(cursor), m_ticks(ticks), m_copies(copies)
{
}

bool PointerTrail::InjectedUnderWine()
{
    // Wine tells a position it read from the X server, a person's mouse's or the copy of an
    // injected one, as the hardware's.
    INPUT_MESSAGE_SOURCE source{};
    return RunningUnderWine() && GetCurrentInputMessageSource(&source) && (source.originId & IMO_INJECTED) != 0;
}

std::vector<PointerTrail::Entry> PointerTrail::Read(POINT screen, DWORD time) const
{
    MOUSEMOVEPOINT move{};
    move.x = static_cast<int>(screen.x & 0xFFFF);
    move.y = static_cast<int>(screen.y & 0xFFFF);
    move.time = time;
    MOUSEMOVEPOINT history[kHistorySize]{};
    int count = m_reader(sizeof(move), &move, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    if (count <= 0 && time != 0) {
        move.time = 0;
        count = m_reader(sizeof(move), &move, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    }
    count = std::clamp(count, 0, kHistorySize);
    while (count > 0 && Padding(history[count - 1])) {
        --count;
    }
    std::vector<Entry> entries;
    for (int entry = count - 1; entry >= 0; --entry) {
        entries.push_back(Entry{FromHistory(history[entry]), history[entry].time});
    }
    return entries;
}

std::vector<PointerTrail::Entry>::const_iterator PointerTrail::Anchor(const std::vector<Entry>& entries) const
{
    // The history keeps its entries in the order they came, so the entries before the one read
    // from last are those the last read held before it, as far back as both reach. Windows times
    // entries by a tick of 15.6 ms, in which a hand trembling on a place, rubbing or turning
    // comes to it again: of the entries of its position and time, it is one whose forerunners
    // agree with those all the way back, the one that agrees longest, the newest of equals. One
    // whose forerunners part from those came after it: taken for it, it would leave out what
    // came between. When the thread took so long that the history no longer holds the entry, a
    // later one of its place in the same tick is all that is left of it, and that one parts.
    auto anchor = entries.end();
    if (!m_anchorHeld || m_anchorRun.empty()) {
        return anchor;
    }
    const auto same = [](const Entry& a, const Entry& b) {
        return SamePosition(a.position, b.position) && a.time == b.time;
    };
    size_t agreeing = 0;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!same(*entry, m_anchorRun.back())) {
            continue;
        }
        const size_t reach = std::min(m_anchorRun.size(), static_cast<size_t>(entry - entries.begin()) + 1);
        size_t agree = 1;
        while (agree < reach &&
               same(*(entry - static_cast<ptrdiff_t>(agree)), m_anchorRun[m_anchorRun.size() - 1 - agree])) {
            ++agree;
        }
        if (agree == reach && agree >= agreeing) {
            anchor = entry;
            agreeing = agree;
        }
    }
    return anchor;
}

DWORD PointerTrail::Now() const
{
    return m_pressTime + (m_ticks() - m_pressTicks);
}

bool PointerTrail::Follows(DWORD time, DWORD now) const
{
    // Without copies every entry is on the press's clock, however late the thread took the press:
    // a thread starved for seconds takes the press together with the moves after it.
    return Since(time, m_taken.time) >= 0 && (!m_heldTwice || Since(time, now) <= kClockTolerance);
}

void PointerTrail::Start(POINT screen, DWORD time)
{
    m_following = true;
    m_heldTwice = m_copies();
    m_pressTime = time;
    m_pressTicks = m_ticks();
    // A press adds no entry of its own. The trail starts at the pointer's arrival at its
    // position: the newest entry there not newer than the press. An earlier visit is no part of
    // the stroke, nor is what came between; and the stroke's own entries come after the press.
    const std::vector<Entry> entries = Read(screen, 0);
    const auto there = [&](const Entry& entry) {
        return SamePosition(entry.position, screen) && Since(entry.time, time) <= 0;
    };
    // A press taken late can find a copy of its position that came after the stroke's first
    // positions: the entries before it on the press's clock came well after it. The pointer
    // arrived where the original is.
    const auto cameLate = [&](std::vector<Entry>::const_reverse_iterator entry) {
        return m_heldTwice && std::any_of(entry + 1, entries.rend(), [&](const Entry& before) {
                   return Since(before.time, entry->time) > kCopyJitter && Since(before.time, time) <= kClockTolerance;
               });
    };
    auto arrival = entries.rbegin();
    while (arrival != entries.rend() && (!there(*arrival) || cameLate(arrival))) {
        ++arrival;
    }
    if (arrival == entries.rend()) {
        arrival = std::find_if(entries.rbegin(), entries.rend(), there);
    }
    m_anchorHeld = arrival != entries.rend();
    m_anchorRun.assign(entries.begin(), arrival.base());
    m_taken = Entry{screen, time};
    // Wine moves the copies' clock now and then: it is learned again in every stroke.
    m_copyOffset.reset();
    m_awaitingCopies.clear();
    m_strokePositions.assign(1, screen);
    // The moves that follow take the entries after the arrival; the copies among them can be of
    // the entries up to it.
    if (m_anchorHeld && m_heldTwice) {
        for (auto entry = entries.begin(); entry != arrival.base(); ++entry) {
            Copied(*entry, entry == entries.begin() ? nullptr : &*(entry - 1),
                   entry + 1 == entries.end() ? nullptr : &*(entry + 1), m_pressTime);
        }
    }
}

void PointerTrail::Stop()
{
    m_following = false;
}

PointerTrail::Way PointerTrail::Release(POINT screen, DWORD time)
{
    Way way = Follow(screen, time);
    if (m_following && !SamePosition(way.end, screen)) {
        if (way.moved) {
            way.passed.push_back(way.end);
        }
        way.end = screen;
        way.moved = true;
    }
    Stop();
    return way;
}

void PointerTrail::Take(const Entry& entry, DWORD until, Way* way)
{
    // An entry earlier than the last taken is a late copy; one later than the move, a copy ahead
    // of the press's clock or the pointer's way on after the move.
    if (Since(entry.time, m_taken.time) < 0 || Since(entry.time, until) > 0 ||
        SamePosition(entry.position, m_taken.position)) {
        return;
    }
    way->passed.push_back(entry.position);
    m_taken = entry;
    // Copies come within the history's span of their originals.
    m_strokePositions.push_back(entry.position);
    if (m_strokePositions.size() > 4 * kHistorySize) {
        m_strokePositions.erase(m_strokePositions.begin());
    }
}

bool PointerTrail::BeyondAHand(const Entry& entry, const Entry& from)
{
    const long long reach = kFarApart * std::max(std::llabs(Since(entry.time, from.time)), kSameMoment) / kSameMoment;
    const long long dx = entry.position.x - from.position.x;
    const long long dy = entry.position.y - from.position.y;
    return dx * dx + dy * dy >= reach * reach;
}

PointerTrail::Copy PointerTrail::Copied(const Entry& entry, const Entry* before, const Entry* after, DWORD now)
{
    // A copy is known by its clock when Wine's clocks lie apart. Otherwise by its original: copies
    // come in the order of their originals, some of them merged away, so an entry of the position
    // of an original still waiting for its copy is that copy when it came within a few
    // milliseconds of the original, as the copies of a thread that reads them at once do, or in
    // the same moment as the entry before or after it, as a block of copies read late and timed
    // when read does; and the originals before its original wait no longer. Such a block can
    // hold copies whose originals are out of the history: an entry of it at a position the stroke
    // took is one. A hand passes a place again no sooner than it moves away and back, and reaches
    // no two places far apart in one moment.
    if (Since(entry.time, now) > kClockTolerance || (m_copyOffset && OnPressClock(entry.time, now) != entry.time)) {
        return Copy::ByClock;
    }
    const auto original = std::find_if(m_awaitingCopies.begin(), m_awaitingCopies.end(),
                                       [&](const Entry& waiting) { return SamePosition(waiting.position, entry.position); });
    const bool prompt = original != m_awaitingCopies.end() && std::llabs(Since(entry.time, original->time)) <= kPromptCopy;
    // Within a millisecond or two of the entry, and at least so far from it.
    const auto together = [&](const Entry* other, long long apart) {
        if (other == nullptr || std::llabs(Since(entry.time, other->time)) > kSameMoment) {
            return false;
        }
        const long long dx = entry.position.x - other->position.x;
        const long long dy = entry.position.y - other->position.y;
        return dx * dx + dy * dy >= apart * apart;
    };
    const bool sameMoment = together(before, 0) || together(after, 0);
    if (original != m_awaitingCopies.end() && (prompt || sameMoment)) {
        m_awaitingCopies.erase(m_awaitingCopies.begin(), original + 1);
        return Copy::ByOrder;
    }
    // A block read late can hold copies whose originals the history no longer holds.
    if (sameMoment && std::any_of(m_strokePositions.begin(), m_strokePositions.end(),
                                  [&](const POINT& taken) { return SamePosition(taken, entry.position); })) {
        return Copy::ByOrder;
    }
    m_awaitingCopies.push_back(entry);
    if (m_awaitingCopies.size() > kHistorySize) {
        m_awaitingCopies.pop_front();
    }
    return together(before, kFarApart) || together(after, kFarApart) ? Copy::Maybe : Copy::None;
}

std::optional<long long> PointerTrail::CopyOffset(const std::vector<Entry>& entries, DWORD now) const
{
    // A later entry of a position is surely a copy when it lies ahead of the press's clock, or
    // far before the entry of the position that came ahead of it: the pointer's own entries keep
    // one clock, so a hand that passes a position again is never taken for a copy. Copies level
    // with their originals, give or take a millisecond, need no other clock: they come after
    // them.
    std::vector<long long> gaps;
    for (size_t newer = 1; newer < entries.size(); ++newer) {
        for (size_t older = newer; older-- > 0;) {
            if (!SamePosition(entries[older].position, entries[newer].position)) {
                continue;
            }
            const long long gap = Since(entries[newer].time, entries[older].time);
            const bool onPressClock = Since(entries[older].time, now) <= kClockTolerance;
            if (onPressClock && (Since(entries[newer].time, now) > kClockTolerance || gap < -kClockTolerance)) {
                gaps.push_back(gap);
            }
            break;
        }
    }
    if (gaps.size() < kFewestCopies) {
        return std::nullopt;
    }
    // A copy whose original the hand passed twice pairs with the wrong one; most pairs agree.
    std::vector<long long> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const long long offset = sorted[sorted.size() / 2];
    const auto agrees = [&](long long gap) { return std::llabs(gap - offset) <= kCopyJitter; };
    if (static_cast<size_t>(std::count_if(gaps.begin(), gaps.end(), agrees)) * 4 < gaps.size() * 3) {
        return std::nullopt;
    }
    return offset;
}

void PointerTrail::LearnCopyClock(const std::vector<Entry>& entries, DWORD now)
{
    // A read that shows it tells it for the rest of the stroke: the copies' times stay where they
    // are while their originals leave the history.
    if (const std::optional<long long> offset = CopyOffset(entries, now)) {
        m_copyOffset = offset;
    }
}

DWORD PointerTrail::OnPressClock(DWORD time, DWORD now) const
{
    if (!m_copyOffset) {
        return time;
    }
    // The history spans seconds at most, while the clocks are further apart: a time is on the
    // clock it lies nearer to.
    const DWORD asCopy = time - static_cast<DWORD>(*m_copyOffset);
    return std::llabs(Since(asCopy, now)) < std::llabs(Since(time, now)) ? asCopy : time;
}

PointerTrail::Way PointerTrail::Follow(POINT screen, DWORD time)
{
    Way way{{}, screen, true};
    if (!m_following) {
        return way;
    }
    const DWORD now = Now();
    std::vector<Entry> entries = Read(screen, time);
    const bool held = !entries.empty();
    if (!held) {
        entries.push_back(Entry{screen, time});
    }
    const Entry newest = entries.back();
    if (m_heldTwice) {
        LearnCopyClock(entries, now);
    }
    // Nothing after the move itself belongs to it: the release ends the stroke where it came. A
    // move that is a copy on a clock not known tells nothing of the press's clock; the newest
    // entry before it that does ends it.
    DWORD until = m_taken.time;
    for (const Entry& entry : entries) {
        const DWORD onClock = OnPressClock(entry.time, now);
        if (Follows(onClock, now) && Since(onClock, until) > 0) {
            until = onClock;
        }
    }
    // A read from the move's own entry holds nothing after it; one from the newest entry of its
    // position (a release, or a move whose time the history lacks) may.
    const bool fromTheMove = held && entries.back().time == time;
    if (!fromTheMove && Follows(time, now) && Since(until, time) > 0) {
        until = time;
    }
    // Without copies the pointer's own entries came before the move, on the move's clock; one
    // timed after it is on a clock of its own. Strokes through the X server under Wine hold such
    // entries where a window let go of the pointer's capture, seconds off the moves' times.
    if (!m_heldTwice && fromTheMove) {
        until = time;
    }
    std::vector<Entry> read = entries;
    const auto anchor = Anchor(entries);
    if (anchor != entries.end()) {
        for (auto next = anchor + 1; next != entries.end(); ++next) {
            const Entry* after = next + 1 == entries.end() ? nullptr : &*(next + 1);
            const Copy copy = m_heldTwice ? Copied(*next, &*(next - 1), after, now) : Copy::None;
            const Entry entry{next->position, OnPressClock(next->time, now)};
            // An entry that may be a copy and lies further from the last one taken than a hand
            // moves in the time between them is one: the stroke does not jump back to where its
            // original was.
            if (copy == Copy::Maybe && BeyondAHand(entry, m_taken)) {
                continue;
            }
            if (copy == Copy::None || copy == Copy::Maybe) {
                Take(entry, until, &way);
            }
        }
    } else if (!m_heldTwice) {
        // The entry read from last is no longer held: more came meanwhile than the history holds.
        // Without copies the history holds each position once, in the order it came, on one
        // clock: all it holds up to the move came after the entry read from last, the oldest
        // of them maybe in the same tick of the clock as the last one taken.
        for (const Entry& entry : entries) {
            if (Since(entry.time, m_taken.time) >= 0) {
                Take(entry, until, &way);
            }
        }
    } else {
        // The entry read from last is no longer held: more came meanwhile than the history holds.
        // A block of late copies can push it out while the oldest positions after it are held
        // only as copies, some newer in the history than the move (whose entry is then an
        // original deep in it), so the whole history is read, from where the pointer is. Times on
        // the press's clock tell which entries came after the last one taken and in what order;
        // one of the same millisecond as the last taken cannot be told from one taken before.
        POINT cursor{};
        std::vector<Entry> whole = m_cursor(&cursor) ? Read(cursor, 0) : std::vector<Entry>{};
        if (!held) {
            whole.push_back(newest);
        }
        if (whole.size() > entries.size()) {
            entries = std::move(whole);
            LearnCopyClock(entries, now);
        }
        // Copies on a clock known keep positions whose originals are gone; the others are left
        // out, and so is an entry that came in the same moment as another far from it, a copy
        // whose original is gone too: rather than guess, the stroke goes straight on.
        std::vector<Entry> kept;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            const Copy copy = Copied(*entry, entry == entries.begin() ? nullptr : &*(entry - 1),
                                     entry + 1 == entries.end() ? nullptr : &*(entry + 1), now);
            if (copy == Copy::None || (copy == Copy::ByClock && m_copyOffset)) {
                kept.push_back(Entry{entry->position, OnPressClock(entry->time, now)});
            }
        }
        entries = std::move(kept);
        // Oldest entry first among equal times.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return Since(a.time, b.time) < 0; });
        for (const Entry& entry : entries) {
            if (Since(entry.time, m_taken.time) > 0) {
                Take(entry, until, &way);
            }
        }
        // Nothing placed after the last position taken leaves the stroke where it is: the move is
        // then a copy on a clock not known, which can be of a position passed before the last one
        // taken, as copies come some reads of the history late.
    }
    m_anchorRun = std::move(read);
    m_anchorHeld = held;
    if (way.passed.empty()) {
        way.end = m_taken.position;
        way.moved = false;
        return way;
    }
    way.end = way.passed.back();
    way.passed.pop_back();
    return way;
}

} // namespace Quillmark

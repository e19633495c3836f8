#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <windows.h>

namespace Quillmark {

// The positions a dragged pointer passed between the moves that reach a window. A thread's
// queue holds one pointer move at a time and each later move replaces it, so a thread that is
// busy drawing sees only some of the positions; the system's recent history of positions
// (GetMouseMovePointsEx) gives back the ones in between. Wine 8 keeps that history too: the
// last 64 positions with their times, newest first, the rest of the buffer zeros.
//
// A trail starts at a press and follows each move, found in the history by its position in
// screen pixels and the time of its message; the positions from the entry of the last move
// followed up to the move are the ones passed. Under Wine every position a process injects is
// held twice: the injected move, and a copy that Wine makes from the X server's report of the
// pointer it warped, with a time on another clock. The copies reach the history when the
// window's thread reads its X events, which a busy thread does late, after newer positions,
// and the move itself can be such a copy. Neither the order of the entries nor their times
// tell a copy from its original. So only new positions are followed, each once, in the order
// of their first entry: none that is where the trail last was or one that the stroke followed
// lately; the move's own position among them where it first came.
//
// A thread that reads its X events late adds a block of copies at once, and these can push the
// entry of the last move followed out of the history while the positions after it are still
// held, some only as copies, newer in the history than originals of later positions. The copies'
// clock is then told from the originals' by the positions held twice: each copy is as far from
// its original as the next, give or take a few milliseconds. With their times brought onto one
// clock, the new positions that came after the last move followed are taken in the order of
// those times.
//
// Threads: the user-interface thread.
class PointerTrail {
public:
    using HistoryReader = int(WINAPI*)(UINT pointSize, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history,
                                       int capacity, DWORD resolution);

    // Where a move takes the stroke: through the positions passed, oldest first, to the end;
    // nowhere when it ends where the last way ended and passes nothing.
    struct Way {
        std::vector<POINT> passed;
        POINT end;
        bool moved;
    };

    using CursorReader = BOOL(WINAPI*)(LPPOINT position);

    explicit PointerTrail(HistoryReader reader = &GetMouseMovePointsEx, CursorReader cursor = &GetCursorPos);

    // A press at the screen position, at the time of its message.
    void Start(POINT screen, DWORD time);
    void Stop();

    // The way of a move to the screen position, at the time of its message. It ends at the
    // newest of the new positions: the move's own, unless the move is a late copy of a position
    // passed before newer ones. Nothing is passed, and the way ends at the move, when no trail
    // is followed, when nothing new was passed, when the history does not hold the move, or when
    // it holds neither the entry of the last move followed nor entries whose times tell they came
    // after it (the stroke then goes straight to the move). A move to where the way already is
    // goes nowhere: under Wine the move is often a late copy of the position the last way ended
    // at.
    Way Follow(POINT screen, DWORD time);

private:
    static constexpr int kHistorySize = 64;
    // As many positions as the history holds: a late copy comes at most that many entries after
    // its original.
    static constexpr size_t kRecentSize = kHistorySize;

    // The history from the entry of the position at the time (or, failing that, at any time)
    // back; the number of entries, 0 when the position is not in it.
    int Read(POINT screen, DWORD time, MOUSEMOVEPOINT (&history)[kHistorySize]) const;
    void Remember(POINT position);
    // Remembers the positions of the entries older than the entry, oldest first.
    void RememberOlder(const MOUSEMOVEPOINT (&history)[kHistorySize], int count, int entry);
    bool FollowedLately(POINT position) const;
    // Learns how far the copies' clock is from the originals' when the history holds enough
    // positions twice, each copy as far from its original as the others.
    void LearnCopyClock(const MOUSEMOVEPOINT (&history)[kHistorySize], int count);
    // The time on the originals' clock.
    DWORD OnOneClock(DWORD time) const;
    // The new positions of the entries that came after the entry of the last move followed,
    // that entry no longer held, and not after the move at the time, in the order they came.
    std::vector<POINT> CameAfter(const MOUSEMOVEPOINT (&history)[kHistorySize], int count,
                                 const MOUSEMOVEPOINT& last, DWORD moveTime) const;

    HistoryReader m_reader;
    CursorReader m_cursor;
    bool m_following = false;
    // The history's entry of the last move followed, as the history holds it.
    bool m_lastKnown = false;
    MOUSEMOVEPOINT m_last{};
    // Where the last way ended.
    POINT m_end{};
    // The positions the stroke followed last, oldest overwritten first.
    std::array<POINT, kRecentSize> m_recent{};
    size_t m_recentCount = 0;
    size_t m_recentNext = 0;
    // The copies' time less their originals', and a recent time on the originals' clock, learned
    // again at every move that shows them; a stroke starts without them, as Wine moves the
    // copies' clock now and then and a time from long ago would tell the clocks apart wrongly.
    bool m_copyClockKnown = false;
    DWORD m_copyOffset = 0;
    DWORD m_originalTime = 0;
};

} // namespace Quillmark

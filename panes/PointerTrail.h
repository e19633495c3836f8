#pragma once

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
// screen pixels and the time of its message; the positions from there back to the entry of the
// last move followed are the ones passed. Under Wine the times of the moves that the X server
// reports can be on another clock than the ones injected, and the two kinds are mixed in the
// history, so the entries are matched as the history holds them and never ordered by time; a
// move whose own time the history does not hold is taken at the newest entry of its position.
//
// Threads: the user-interface thread.
class PointerTrail {
public:
    using HistoryReader = int(WINAPI*)(UINT pointSize, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history,
                                       int capacity, DWORD resolution);

    explicit PointerTrail(HistoryReader reader = &GetMouseMovePointsEx);

    // A press at the screen position, at the time of its message.
    void Start(POINT screen, DWORD time);
    void Stop();

    // The positions passed since the last move followed (or the press), oldest first, without
    // the move's own: empty when no trail is followed, or when the history holds the move but
    // not where the trail was before it.
    std::vector<POINT> Passed(POINT screen, DWORD time);

private:
    static constexpr int kHistorySize = 64;

    // The history from the entry of the position at the time (or, failing that, at any time)
    // back; the number of entries, 0 when the position is not in it.
    int Read(POINT screen, DWORD time, MOUSEMOVEPOINT (&history)[kHistorySize]) const;

    HistoryReader m_reader;
    bool m_following = false;
    // The history's entry of the last move followed, as the history holds it.
    bool m_lastKnown = false;
    MOUSEMOVEPOINT m_last{};
};

} // namespace Quillmark

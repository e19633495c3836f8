#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <windows.h>

namespace Quillmark {

// The positions a dragged pointer passed between the moves that reach a window. A thread's
// queue holds one pointer move at a time and each later move replaces it, so a thread that is
// busy drawing sees only some of the positions; the system's recent history of positions
// (GetMouseMovePointsEx) gives back the ones in between. Wine 8 keeps that history too: the
// last 64 positions with their times, newest first, the rest of the buffer zeros.
//
// An entry of the history is the pointer's arrival at a position at a time. A hand passes the
// same pixel many times, within a stroke and across strokes, so an entry is known by its
// position and its time together, never by its position alone. A trail starts at the entry of
// the pointer's arrival where the button went down and follows each move, found in the history
// by its position in screen pixels and the time of its message: the entries that came after the
// one read from last, up to the move's own, are the positions passed, in the order they came.
// Windows times the entries by its tick count, in steps of 15.6 ms, so that many share one time
// and a hand trembling on a place comes back to it within one: the entry read from last is found
// again by the entries before it too, which the history keeps in the order they came.
//
// Under Wine every position a process injects is held twice: the injected move, and a copy that
// Wine makes from the X server's report of the pointer it warped. The copy reaches the history
// when the window's thread reads its X events, which a busy thread does late, after newer
// positions, and the move itself can be such a copy. The copies keep the X server's clock, brought
// onto Wine's: measured 13.8 s to 30.9 s ahead of the injected positions' in some processes, level
// with it within a few milliseconds in others, where a copy read late can carry the time it was
// read rather than its original's. A press comes on the clock of the positions that follow it, so the trail
// keeps to the press's clock: it takes an entry only when its time is not before the last one
// taken and not after the move's (or, for a move that is a copy, after what the press's clock
// says it is now, give or take kClockTolerance), which leaves out copies on another clock and
// late copies that keep their originals' times. Copies timed when read are told by their
// originals (Copied): they come in the order of their originals, soon after them or in blocks
// read at once. So does a hand that passes its places again a millisecond apart or within one
// tick of the clock, so copies are told only where there are any: under Wine, in a stroke whose
// press was injected. A press taken late can find a copy of its position that came after the
// stroke's first positions, the entries before it timed well after it: the stroke starts where
// the original is. An entry that may be a copy (Copy::Maybe) and lies further from the last
// one taken than a hand moves in the time between them is taken for one: a block of copies read
// at once comes right after the originals of newer positions. A person's mouse gives each
// position once, on Windows and through the X server under Wine (which tells its input as the
// hardware's), on one clock: every entry up to the move's time is taken, revisits included,
// however late the thread takes the press. Such a stroke's history can still hold an entry on a
// clock of its own, as where a window let go of the pointer's capture; one timed after the move
// is left out.
//
// When the history no longer holds the entry read from last (more entries came meanwhile than it
// holds), the stroke goes straight from the last position taken to the oldest one passed after
// it. Without copies that is the oldest the history holds up to the move, and the others follow
// in the order they came. With copies, the entries whose times come after the last one taken are
// the ones passed, in the order of their times. A block of late copies can push that entry out
// while the oldest positions after it are held only as copies, some of them newer in the history
// than the move (whose entry can then be an original deep in it), so the whole history is read,
// from where the pointer is. When enough positions held twice show how far the copies' clock is
// from the press's, their times are brought onto the press's clock and they are taken too. When
// nothing can be placed after the last position taken, the stroke stays there: the move is then a
// copy, maybe of a position passed before, and going to it could take the stroke back.
//
// Threads: the user-interface thread.
class PointerTrail {
public:
    using HistoryReader = int(WINAPI*)(UINT pointSize, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history,
                                       int capacity, DWORD resolution);
    using CursorReader = BOOL(WINAPI*)(LPPOINT position);
    using TickReader = DWORD(WINAPI*)();
    // Whether the history holds every position of the input message being handled twice.
    using CopiesReader = bool (*)();

    // Where a move takes the stroke: through the positions passed, oldest first, to the end;
    // nowhere when it passes nothing new and ends where the last way ended.
    struct Way {
        std::vector<POINT> passed;
        POINT end;
        bool moved;
    };

    explicit PointerTrail(HistoryReader reader = &GetMouseMovePointsEx, CursorReader cursor = &GetCursorPos,
                          TickReader ticks = &GetTickCount, CopiesReader copies = &InjectedUnderWine);

    // Copies are Wine's, of the positions a process injects: the input message being handled
    // was injected, and the program runs under Wine.
    static bool InjectedUnderWine();

    // A press at the screen position, at the time of its message, while its message is handled:
    // the stroke's positions are held twice when the press's are.
    void Start(POINT screen, DWORD time);
    void Stop();

    // The way of a move to the screen position, at the time of its message, or of the release
    // there. It ends at the newest position taken: the move's own, unless the move is a copy,
    // whose position was taken when its original came. When no trail is followed it goes
    // straight to the move, and so it does when the history does not hold the move and the
    // move's time follows the last position taken.
    Way Follow(POINT screen, DWORD time);
    // The way of the release at the screen position, at the time of its message, which ends
    // there whatever the history holds; the trail stops.
    Way Release(POINT screen, DWORD time);

private:
    static constexpr int kHistorySize = 64;
    // How far the press's clock may run behind the pointer's latest positions, where they are
    // held twice: as late as a starved window's thread takes the press from its queue. The
    // copies' clock lies further off.
    static constexpr long long kClockTolerance = 5000;
    // Copies are told by several positions held twice, each copy as far from its original as the
    // others, within a few milliseconds.
    static constexpr size_t kFewestCopies = 3;
    static constexpr long long kCopyJitter = 50;
    // A copy the thread reads at once comes within a few milliseconds of its original; copies
    // read together are timed within a millisecond or two of each other, some further apart than
    // a hand moves in that time.
    static constexpr long long kPromptCopy = 8;
    static constexpr long long kSameMoment = 2;
    static constexpr long long kFarApart = 8;

    struct Entry {
        POINT position;
        DWORD time;
    };

    // The entries from the one of the position at the time (or, failing that, at any time) back,
    // oldest first; empty when the history does not hold the position.
    std::vector<Entry> Read(POINT screen, DWORD time) const;
    // Where the read holds the entry read from last; its end when it does not.
    std::vector<Entry>::const_iterator Anchor(const std::vector<Entry>& entries) const;
    // The press's clock now, and whether an entry's time lies on it after the last one taken.
    DWORD Now() const;
    bool Follows(DWORD time, DWORD now) const;
    // Takes the entry into the way when it came after the last one taken, not after the time
    // until, and elsewhere.
    void Take(const Entry& entry, DWORD until, Way* way);
    // How far the copies' clock is from the press's, when the entries show it.
    std::optional<long long> CopyOffset(const std::vector<Entry>& entries, DWORD now) const;
    void LearnCopyClock(const std::vector<Entry>& entries, DWORD now);
    // The time on the press's clock: a copy's brought onto it once the copies' clock is known.
    DWORD OnPressClock(DWORD time, DWORD now) const;
    // Whether the entry, the next of the history in the order they came, between the entries
    // before and after it, is a copy, and what tells it; keeps account of the originals waiting
    // for theirs.
    // Not a copy; a copy told by its clock, or by its original; or, in the same moment as another
    // entry further away than a hand moves in that moment but of no original waiting, a copy
    // whose original is gone, or the first entry of a block of copies.
    enum class Copy { None, ByClock, ByOrder, Maybe };
    Copy Copied(const Entry& entry, const Entry* before, const Entry* after, DWORD now);
    // Whether the entry lies at least as far from the other as a hand moves in the time between
    // them, at least in a moment: kFarApart in kSameMoment.
    static bool BeyondAHand(const Entry& entry, const Entry& from);

    HistoryReader m_reader;
    CursorReader m_cursor;
    TickReader m_ticks;
    CopiesReader m_copies;
    bool m_following = false;
    // Whether the stroke's positions are held twice; without copies none is told.
    bool m_heldTwice = false;
    // The press's time, and the tick count when it came: together they tell the press's clock.
    DWORD m_pressTime = 0;
    DWORD m_pressTicks = 0;
    // The entry read from last, found again in the next read, and the entries the read held
    // before it, oldest first; whether the history held it.
    std::vector<Entry> m_anchorRun;
    bool m_anchorHeld = false;
    // The last entry taken: where the stroke is, and the time a later one must not come before.
    Entry m_taken{};
    // The copies' time less their originals', once a read of the stroke showed it.
    std::optional<long long> m_copyOffset;
    // The entries since the press's read that may be originals whose copies have not come yet,
    // oldest first, and the positions the stroke took, its press's first.
    std::deque<Entry> m_awaitingCopies;
    std::vector<POINT> m_strokePositions;
};

} // namespace Quillmark

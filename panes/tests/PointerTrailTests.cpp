// The positions a dragged pointer passed between the moves a window saw: from a history of the
// tests' own, and from the system's own history while real pointer input piles up.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panes/PointerTrail.h"

namespace QuillmarkTest {

using Quillmark::PointerTrail;

namespace {

// The history the stand-in reader holds, newest first, and how often it was read. As the
// system's does, it finds the asked position at the asked time (at any time when that is 0) and
// answers with the entries from there back, padding the rest of the buffer with zeros, and says
// how many it gave.
std::vector<MOUSEMOVEPOINT> g_history;
int g_reads = 0;
// The tick count the stand-in clock tells.
DWORD g_ticks = 0;

int WINAPI ReadHistory(UINT, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history, int capacity, DWORD)
{
    ++g_reads;
    const auto found = std::find_if(g_history.begin(), g_history.end(), [&](const MOUSEMOVEPOINT& entry) {
        return entry.x == point->x && entry.y == point->y && (point->time == 0 || entry.time == point->time);
    });
    if (found == g_history.end()) {
        SetLastError(ERROR_POINT_NOT_FOUND);
        return -1;
    }
    for (int entry = 0; entry < capacity; ++entry) {
        const auto from = found + std::min<ptrdiff_t>(entry, g_history.end() - found);
        history[entry] = from != g_history.end() ? *from : MOUSEMOVEPOINT{};
    }
    // Wine counts the padding too.
    return capacity;
}

DWORD WINAPI Ticks()
{
    return g_ticks;
}

// The pointer is where the newest entry puts it.
BOOL WINAPI CursorAtNewest(LPPOINT position)
{
    if (g_history.empty()) {
        return FALSE;
    }
    *position = POINT{g_history.front().x, g_history.front().y};
    return TRUE;
}

MOUSEMOVEPOINT At(int x, int y, DWORD time)
{
    MOUSEMOVEPOINT point{};
    point.x = x;
    point.y = y;
    point.time = time;
    return point;
}

std::string Text(const POINT& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

std::string Text(const std::vector<POINT>& points)
{
    std::string text;
    for (const POINT& point : points) {
        text += Text(point) + " ";
    }
    return text;
}

// The positions passed, then where the way ends.
std::string Text(const PointerTrail::Way& way)
{
    return way.moved ? Text(way.passed) + "to " + Text(way.end) : "stays at " + Text(way.end);
}

} // namespace

TEST(PointerTrailTest, GivesThePositionsBetweenThePressAndTheMoveOldestFirst)
{
    struct Case {
        const char* name;
        std::vector<MOUSEMOVEPOINT> history;
        DWORD moveTime;
        std::string way;
    };
    std::vector<MOUSEMOVEPOINT> overflowed;
    for (int entry = 0; entry < 70; ++entry) {
        overflowed.push_back(At(200 - entry, 50, 2000 - entry));
    }
    overflowed.push_back(At(10, 10, 1000));
    // Positions 200 to 137 are held; the last followed, the press, is not: the way goes from it
    // straight to the oldest held, then along them.
    std::string alongOverflowed;
    for (int x = 137; x < 200; ++x) {
        alongOverflowed += std::to_string(x) + ",50 ";
    }
    // The press was at (10, 10) at 1000; the move is at (50, 50) at 1100, or (200, 50) at 2000.
    const Case cases[] = {
        {"no history", {}, 1100, "to 50,50"},
        {"three in between",
         {At(50, 50, 1100), At(40, 45, 1080), At(30, 20, 1060), At(20, 15, 1040), At(10, 10, 1000), At(5, 5, 990)},
         1100,
         "20,15 30,20 40,45 to 50,50"},
        {"a position held twice", {At(50, 50, 1100), At(40, 45, 1080), At(40, 45, 1070), At(10, 10, 1000)}, 1100,
         "40,45 to 50,50"},
        {"the press's position again", {At(50, 50, 1100), At(10, 10, 1050), At(10, 10, 1000)}, 1100, "to 50,50"},
        {"a history without the press", {At(50, 50, 1100), At(30, 30, 1050)}, 1100, "30,30 to 50,50"},
        {"an entry on another clock", {At(50, 50, 1100), At(40, 45, 15080), At(30, 30, 1070), At(10, 10, 1000)}, 1100,
         "30,30 to 50,50"},
        {"an entry older than the press", {At(50, 50, 1100), At(40, 45, 990), At(30, 30, 1070), At(10, 10, 1000)}, 1100,
         "30,30 to 50,50"},
        {"a move whose time the history lacks", {At(50, 50, 1100), At(30, 30, 1050), At(10, 10, 1000)}, 16100,
         "30,30 to 50,50"},
        {"left of the primary screen", {At(50, 50, 1100), At(65536 - 30, 65536 - 4, 1050), At(10, 10, 1000)}, 1100,
         "-30,-4 to 50,50"},
        {"the press no longer held", overflowed, 2000, alongOverflowed + "to 200,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_history = c.history;
        g_ticks = 1010;
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks);
        trail.Start(POINT{10, 10}, 1000);
        const POINT move = c.history.empty() ? POINT{50, 50} : POINT{c.history.front().x, c.history.front().y};
        EXPECT_EQ(c.way, Text(trail.Follow(move, c.moveTime)));
    }
}

// Under Wine every injected position is held twice: the injected move, and a copy from the X
// server, on another clock, that reaches the history when the window's thread reads its X
// events, late on a busy machine. Whichever of the two the move's message is, each position
// comes once, in the order it was passed, and the way ends at the newest.
TEST(PointerTrailTest, GivesEachPositionOnceOfAHistoryThatHoldsEveryPositionTwice)
{
    // The way to the press, G1 and G2, the press P at (10, 10), then A to E, 30 ms apart; their
    // copies come later, on another clock.
    const MOUSEMOVEPOINT G1 = At(4, 2, 940);
    const MOUSEMOVEPOINT G2 = At(7, 6, 970);
    const MOUSEMOVEPOINT P = At(10, 10, 1000);
    const MOUSEMOVEPOINT A = At(20, 15, 1030);
    const MOUSEMOVEPOINT B = At(30, 20, 1060);
    const MOUSEMOVEPOINT C = At(40, 25, 1090);
    const MOUSEMOVEPOINT D = At(50, 30, 1120);
    const MOUSEMOVEPOINT E = At(60, 35, 1150);
    const auto copy = [](const MOUSEMOVEPOINT& original, DWORD late) {
        return At(original.x, original.y, 70000 + original.time + late);
    };
    struct Case {
        const char* name;
        // Oldest first.
        std::vector<MOUSEMOVEPOINT> entries;
        MOUSEMOVEPOINT move;
    };
    const Case cases[] = {
        {"a block of late copies newer than the originals",
         {P, A, B, C, D, E, copy(P, 200), copy(A, 200), copy(B, 200), copy(C, 200), copy(D, 200), copy(E, 200)},
         E},
        {"a block of late copies, the move the last copy",
         {P, A, B, C, D, E, copy(P, 200), copy(A, 200), copy(B, 200), copy(C, 200), copy(D, 200), copy(E, 200)},
         copy(E, 200)},
        {"interleaved copies",
         {P, copy(P, 1), A, copy(A, 1), B, copy(B, 1), C, copy(C, 1), D, copy(D, 1), E, copy(E, 1)},
         copy(E, 1)},
        {"copies 58 ms late",
         {P, A, copy(P, 58), B, copy(A, 58), C, copy(B, 58), D, copy(C, 58), E, copy(D, 58)},
         E},
        {"the press's copy after the first move", {P, A, copy(P, 40), B, C, D, E}, E},
        {"the move a late copy of a position passed before newer ones",
         {P, A, B, C, D, E, copy(P, 100), copy(A, 100), copy(B, 100), copy(C, 100)},
         copy(C, 100)},
        {"the press's copy after the first moves", {P, A, B, copy(P, 70), C, copy(A, 70), D, E, copy(B, 70)}, E},
        {"copies of the way to the press after it",
         {G1, G2, P, copy(G1, 60), A, copy(G2, 60), B, copy(P, 60), C, copy(A, 60), D, E},
         E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_history.assign(c.entries.rbegin(), c.entries.rend());
        g_ticks = P.time + 20;
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks);
        // A press adds no entry of its own: its message's time is not in the history.
        trail.Start(POINT{P.x, P.y}, P.time + 15);
        EXPECT_EQ("20,15 30,20 40,25 50,30 to 60,35", Text(trail.Follow(POINT{c.move.x, c.move.y}, c.move.time)));
    }
}

// A thread that reads its X events late adds their copies in one block, which pushes the entry of
// the last move followed out of the history while the positions after it are still held, the
// oldest of them only as copies. The way takes them in the order they were passed, whichever
// clock the copies keep; without copies, from the oldest position held.
TEST(PointerTrailTest, GivesThePositionsAfterAMoveWhoseEntryALateBlockOfCopiesPushedOut)
{
    // A zig-zag, a position every 20 ms.
    const auto passed = [](int k) {
        return POINT{100 + 5 * k, k / 8 % 2 == 0 ? 100 + 10 * (k % 8) : 180 - 10 * (k % 8)};
    };
    const DWORD start = 100000;
    struct Case {
        const char* name;
        bool copies;
        long long copyOffset;
        // The positions passed while the thread was busy, after the last one followed.
        int busyUntil;
        // The oldest position the history still holds after the block.
        int oldestHeld;
        bool moveAnOriginal;
    };
    // Copies 22.8 s ahead were measured under Wine on a busy two-core machine.
    const Case cases[] = {
        {"copies on a clock ahead", true, 22822, 59, 11, false},
        {"copies on a clock behind", true, -12000, 59, 11, false},
        {"the move an original older in the history than the copies", true, 22822, 59, 11, true},
        {"no copies", false, 0, 80, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MOUSEMOVEPOINT> entries;
        // An original comes when the pointer gets there.
        const auto original = [&](int k) {
            const POINT at = passed(k);
            g_ticks = std::max<DWORD>(g_ticks, start + 20 * k);
            return At(at.x, at.y, start + 20 * k);
        };
        const auto copy = [&](int k) {
            const POINT at = passed(k);
            return At(at.x, at.y, static_cast<DWORD>(start + 20 * k + c.copyOffset + k % 3));
        };
        // The system holds the newest 64 entries.
        const auto hold = [&](const MOUSEMOVEPOINT& entry) {
            entries.push_back(entry);
            g_history.assign(entries.rbegin(), entries.rbegin() + std::min<ptrdiff_t>(64, entries.size()));
        };
        g_ticks = start;
        hold(original(0));
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks);
        trail.Start(passed(0), start);
        // Moves followed one by one while the thread keeps up, each copy after the next original.
        for (int k = 1; k <= 10; ++k) {
            hold(original(k));
            if (c.copies) {
                hold(copy(k - 1));
            }
            EXPECT_EQ("to " + Text(passed(k)), Text(trail.Follow(passed(k), start + 20 * k)));
        }
        for (int k = 11; k <= c.busyUntil; ++k) {
            hold(original(k));
        }
        for (int k = 10; c.copies && k <= c.busyUntil; ++k) {
            hold(copy(k));
        }
        std::vector<POINT> along;
        for (int k = c.oldestHeld; k < c.busyUntil; ++k) {
            along.push_back(passed(k));
        }
        const MOUSEMOVEPOINT move = c.moveAnOriginal ? original(c.busyUntil) : copy(c.busyUntil);
        EXPECT_EQ(Text(along) + "to " + Text(passed(c.busyUntil)),
                  Text(trail.Follow(passed(c.busyUntil), move.time)));
    }
}

// A hand's pointer as a window's thread meets it. Every position the pointer passes is an entry
// of the history, 20 ms after the one before, and the move in the thread's queue, replacing the
// one there; the thread takes its queue only now and then, and the press and the release after
// the move before them. With injected input under Wine every position is held twice, the copy on
// another clock reaching the history when the thread takes its queue, a number of takes late,
// and becoming the move in the queue. The trail's stroke is drawn as the preview pane draws it.
class Hand {
public:
    struct Input {
        const char* name;
        bool doubled;
        long long copyOffset;
        // How many takes of the queue a copy waits before it reaches the history.
        int copyLateness;
        // Copies timed when the thread reads them, not by their clock: Wine gives an X event that
        // its clock puts ahead of now the time now.
        bool timedWhenRead = false;
    };

    Hand(const Input& input, DWORD start) : m_input(input), m_clock(start)
    {
        g_history.clear();
        g_ticks = m_clock;
    }

    // The pointer goes through the positions, the thread taking its queue after every few.
    void Pass(const std::vector<POINT>& positions, int takeEvery)
    {
        for (size_t index = 0; index < positions.size(); ++index) {
            m_clock += 20;
            g_ticks = m_clock;
            Hold(At(positions[index].x, positions[index].y, m_clock));
            m_pointer = positions[index];
            if (m_input.doubled) {
                m_copies.push_back(Copy{At(m_pointer.x, m_pointer.y, static_cast<DWORD>(m_clock + m_input.copyOffset +
                                                                                        m_copies.size() % 3)),
                                        m_input.copyLateness});
            }
            if (m_pressed) {
                m_passed.back().push_back(m_pointer);
            }
            if ((index + 1) % static_cast<size_t>(takeEvery) == 0) {
                Take();
            }
        }
    }

    // The pointer rests while the thread takes its queue that many times, a late copy at most
    // reaching the history each time.
    void Rest(int takes)
    {
        for (int take = 0; take < takes; ++take) {
            Take(1);
        }
    }

    void Press()
    {
        Take();
        m_pressed = true;
        m_drawnTo = m_pointer;
        m_trail.Start(m_pointer, m_clock + 5);
        m_strokes.push_back({m_pointer});
        m_passed.push_back({m_pointer});
    }

    void Release()
    {
        Take();
        if (m_drawnTo.x != m_pointer.x || m_drawnTo.y != m_pointer.y) {
            Draw(m_trail.Release(m_pointer, m_clock + 5));
        }
        m_trail.Stop();
        m_pressed = false;
    }

    // The positions the trail drew of each stroke, and those the pointer passed, without a
    // position twice in a row.
    std::vector<std::string> Drawn() const { return Texts(m_strokes); }
    std::vector<std::string> Passed() const { return Texts(m_passed); }
    const std::vector<std::vector<POINT>>& DrawnPoints() const { return m_strokes; }
    const std::vector<std::vector<POINT>>& PassedPoints() const { return m_passed; }

private:
    struct Copy {
        MOUSEMOVEPOINT entry;
        int takesToWait;
    };

    // The system holds the newest 64 entries.
    void Hold(const MOUSEMOVEPOINT& entry)
    {
        g_history.insert(g_history.begin(), entry);
        if (g_history.size() > 64) {
            g_history.resize(64);
        }
        m_queued = entry;
        m_moveQueued = true;
    }

    void Take(size_t mostCopies = SIZE_MAX)
    {
        std::vector<Copy> waiting;
        size_t arrived = 0;
        for (Copy& copy : m_copies) {
            if (copy.takesToWait-- > 0 || arrived == mostCopies) {
                waiting.push_back(copy);
            } else {
                Hold(m_input.timedWhenRead ? At(copy.entry.x, copy.entry.y, m_clock + static_cast<DWORD>(arrived))
                                           : copy.entry);
                ++arrived;
            }
        }
        m_copies = waiting;
        if (!m_moveQueued) {
            return;
        }
        m_moveQueued = false;
        const POINT move{m_queued.x, m_queued.y};
        if (m_pressed) {
            Draw(m_trail.Follow(move, m_queued.time));
        }
    }

    void Draw(const PointerTrail::Way& way)
    {
        if (!way.moved) {
            return;
        }
        m_strokes.back().insert(m_strokes.back().end(), way.passed.begin(), way.passed.end());
        m_strokes.back().push_back(way.end);
        m_drawnTo = way.end;
    }

    static std::vector<std::string> Texts(const std::vector<std::vector<POINT>>& strokes)
    {
        std::vector<std::string> texts;
        for (const std::vector<POINT>& stroke : strokes) {
            std::vector<POINT> once;
            for (const POINT& point : stroke) {
                if (once.empty() || once.back().x != point.x || once.back().y != point.y) {
                    once.push_back(point);
                }
            }
            texts.push_back(Text(once));
        }
        return texts;
    }

    Input m_input;
    DWORD m_clock;
    PointerTrail m_trail{&ReadHistory, &CursorAtNewest, &Ticks};
    POINT m_pointer{};
    // Where the drawn stroke is.
    POINT m_drawnTo{};
    bool m_pressed = false;
    MOUSEMOVEPOINT m_queued{};
    bool m_moveQueued = false;
    std::vector<Copy> m_copies;
    std::vector<std::vector<POINT>> m_strokes;
    std::vector<std::vector<POINT>> m_passed;
};

// The straight way from one position to the next in steps of at most the length, the first left
// out.
std::vector<POINT> Steps(POINT from, POINT to, int length)
{
    const int count = std::max(1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / length)));
    std::vector<POINT> steps;
    for (int step = 1; step <= count; ++step) {
        steps.push_back(POINT{from.x + static_cast<LONG>(std::lround(static_cast<double>(to.x - from.x) * step / count)),
                              from.y + static_cast<LONG>(std::lround(static_cast<double>(to.y - from.y) * step / count))});
    }
    return steps;
}

std::vector<POINT> Through(POINT from, const std::vector<POINT>& corners, int length)
{
    std::vector<POINT> positions;
    for (const POINT& corner : corners) {
        const std::vector<POINT> steps = Steps(positions.empty() ? from : positions.back(), corner, length);
        positions.insert(positions.end(), steps.begin(), steps.end());
    }
    return positions;
}

// Round a circle of the radius about the centre, 24 positions a turn, from its rightmost one on.
std::vector<POINT> Round(POINT centre, double turns, double radius = 12)
{
    std::vector<POINT> positions;
    for (int step = 1; step <= static_cast<int>(24 * turns); ++step) {
        const double angle = step * 3.14159265358979 / 12.0;
        positions.push_back(POINT{centre.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                                  centre.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))});
    }
    return positions;
}

// How far the strokes drawn stray from the ways the pointer went, at most: every straight piece
// of a drawn stroke, looked at every pixel along it, against the pieces of the way.
double FarthestFromTheWay(const Hand& hand)
{
    const auto toSegment = [](double x, double y, POINT a, POINT b) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        const double t = length > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
    };
    double farthest = 0.0;
    for (size_t stroke = 0; stroke < hand.DrawnPoints().size(); ++stroke) {
        const std::vector<POINT>& drawn = hand.DrawnPoints()[stroke];
        const std::vector<POINT>& way = hand.PassedPoints()[stroke];
        for (size_t piece = 1; piece < drawn.size(); ++piece) {
            const POINT a = drawn[piece - 1];
            const POINT b = drawn[piece];
            const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
            for (int step = 0; step <= steps; ++step) {
                const double x = a.x + static_cast<double>(b.x - a.x) * step / steps;
                const double y = a.y + static_cast<double>(b.y - a.y) * step / steps;
                double nearest = toSegment(x, y, way.front(), way.front());
                for (size_t wayPiece = 1; wayPiece < way.size(); ++wayPiece) {
                    nearest = std::min(nearest, toSegment(x, y, way[wayPiece - 1], way[wayPiece]));
                }
                farthest = std::max(farthest, nearest);
            }
        }
    }
    return farthest;
}

// Judges the strokes the hand drew: exactly the positions passed, where the copies can be told;
// where nothing tells a copy read late from a position passed again (copies timed when read), no
// farther from the way the pointer went than a stroke's curve bends between its positions, and
// ending where the button was let go.
void ExpectTheWayPassed(const Hand& hand, const Hand::Input& input)
{
    if (!input.timedWhenRead) {
        EXPECT_EQ(hand.Passed(), hand.Drawn());
        return;
    }
    EXPECT_LE(FarthestFromTheWay(hand), 3.0) << Text(hand.DrawnPoints().back());
    for (size_t stroke = 0; stroke < hand.DrawnPoints().size(); ++stroke) {
        EXPECT_EQ(Text(hand.PassedPoints()[stroke].back()), Text(hand.DrawnPoints()[stroke].back()));
    }
}

const Hand::Input kInputs[] = {
    {"each position once, as Windows keeps them and a mouse gives them through the X server", false, 0, 0},
    {"injected under Wine, copies 22.8 s ahead", true, 22822, 0},
    {"injected under Wine, copies 22.8 s ahead and two takes late", true, 22822, 2},
    {"injected under Wine, copies level with their originals and a take late", true, 1, 1},
    {"injected under Wine, copies a millisecond either side of their originals", true, -1, 0},
    {"injected under Wine, copies timed when the thread reads them", true, 0, 0, true},
    {"injected under Wine, copies timed when the thread reads them two takes late", true, 0, 2, true},
};

// A hand passes the same places again and again: a stroke pressed where the last one began or
// passed, scribbles, circles gone round twice, pauses that jiggle, dots. Whatever the thread sees
// of it, the stroke is every position the pointer passed between the press and the release, in
// order, and nothing else.
TEST(PointerTrailTest, DrawsExactlyThePositionsPassedWhereverTheHandPassesAgain)
{
    const POINT s{300, 300};
    const auto circleTwice = [](int takeEvery) {
        return [takeEvery](Hand& hand) {
            hand.Pass(Steps(POINT{480, 500}, POINT{512, 500}, 16), 1);
            hand.Press();
            hand.Pass(Round(POINT{500, 500}, 2), takeEvery);
            hand.Release();
        };
    };
    struct Case {
        const char* name;
        std::function<void(Hand&)> hand;
    };
    const Case cases[] = {
        {"a stroke pressed where the last began, after a glide to the bar and back",
         [&](Hand& hand) {
             hand.Pass(Steps(POINT{250, 250}, s, 16), 1);
             hand.Press();
             hand.Pass(Through(s, {{340, 360}, {380, 300}}, 8), 2);
             hand.Release();
             hand.Pass(Through(POINT{380, 300}, {{900, 300}, s}, 20), 1);
             hand.Press();
             hand.Pass(Through(s, {{340, 240}, {380, 300}}, 8), 2);
             hand.Release();
         }},
        {"a stroke pressed on a line, after hovering up and back",
         [&](Hand& hand) {
             hand.Pass(Steps(POINT{180, 400}, POINT{200, 400}, 16), 1);
             hand.Press();
             hand.Pass(Steps(POINT{200, 400}, POINT{400, 400}, 10), 3);
             hand.Release();
             hand.Pass(Through(POINT{400, 400}, {{300, 330}, {300, 400}}, 10), 2);
             hand.Press();
             hand.Pass(Steps(POINT{300, 400}, POINT{300, 480}, 10), 2);
             hand.Release();
         }},
        {"a zig-zag of four corners gone over three times",
         [&](Hand& hand) {
             hand.Pass(Steps(POINT{80, 100}, POINT{100, 100}, 16), 1);
             hand.Press();
             const std::vector<POINT> there{{140, 160}, {180, 100}, {220, 160}};
             const std::vector<POINT> back{{180, 100}, {140, 160}, {100, 100}};
             std::vector<POINT> corners = there;
             corners.insert(corners.end(), back.begin(), back.end());
             corners.insert(corners.end(), there.begin(), there.end());
             hand.Pass(Through(POINT{100, 100}, corners, 6), 3);
             hand.Release();
         }},
        {"a circle gone round twice, the thread seeing one move in six", circleTwice(6)},
        {"a circle gone round twice, the thread seeing one move in eight", circleTwice(8)},
        {"dots approached by glides, the approach's copies after the press",
         [&](Hand& hand) {
             for (int dot = 0; dot < 3; ++dot) {
                 hand.Pass(Steps(POINT{100 + 80 * dot, 100}, POINT{160 + 80 * dot, 100}, 20), 3);
                 hand.Press();
                 hand.Rest(4);
                 hand.Release();
             }
         }},
        {"a pause that jiggles over two and three pixels",
         [&](Hand& hand) {
             hand.Pass(Steps(POINT{80, 200}, POINT{100, 200}, 16), 1);
             hand.Press();
             hand.Pass(Steps(POINT{100, 200}, POINT{140, 200}, 8), 2);
             hand.Pass({{142, 201}, {140, 200}, {141, 202}, {140, 200}, {143, 200}, {140, 200}, {142, 202}}, 3);
             hand.Pass(Steps(POINT{140, 200}, POINT{180, 200}, 8), 2);
             hand.Release();
         }},
        {"fewer than four positions passed twice",
         [&](Hand& hand) {
             hand.Pass(Steps(POINT{80, 250}, POINT{100, 250}, 16), 1);
             hand.Press();
             hand.Pass({{110, 250}, {120, 250}, {130, 250}, {120, 250}, {110, 250}, {110, 260}, {110, 270}}, 4);
             hand.Release();
         }},
    };
    for (const Hand::Input& input : kInputs) {
        SCOPED_TRACE(input.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Hand hand(input, 100000);
            c.hand(hand);
            ExpectTheWayPassed(hand, input);
        }
    }
}

// The message clock wraps round 2^32 milliseconds after 49.7 days; an entry can have the time 0.
TEST(PointerTrailTest, FollowsAStrokeWhoseTimesWrapRound)
{
    for (const Hand::Input& input : kInputs) {
        SCOPED_TRACE(input.name);
        Hand hand(input, 0xFFFFFFFFu - 99u);
        hand.Pass(Steps(POINT{80, 300}, POINT{100, 300}, 16), 1);
        hand.Press();
        hand.Pass(Through(POINT{100, 300}, {{160, 300}, {160, 360}}, 10), 2);
        hand.Release();
        ExpectTheWayPassed(hand, input);
    }
}

// A thread that stalls while the hand goes round a circle three and a half times, 10 pixels a
// position as at writing speed, loses the
// positions the history no longer holds: the stroke goes straight from the last one taken to the
// oldest one held, and on in the order they were passed, never back to an earlier one, however
// often the hand passed each.
TEST(PointerTrailTest, AStrokeWhoseThreadStallsGoesOnInTheOrderPassed)
{
    for (const Hand::Input& input : kInputs) {
        SCOPED_TRACE(input.name);
        Hand hand(input, 100000);
        hand.Pass(Steps(POINT{510, 500}, POINT{540, 500}, 16), 1);
        hand.Press();
        const std::vector<POINT> circle = Round(POINT{500, 500}, 3.5, 40);
        hand.Pass(std::vector<POINT>(circle.begin(), circle.begin() + 10), 2);
        hand.Pass(std::vector<POINT>(circle.begin() + 10, circle.end()), 80);
        hand.Release();
        const std::vector<POINT>& drawn = hand.DrawnPoints().back();
        // Where in the circle each drawn position was passed: always further on.
        size_t at = 0;
        std::vector<POINT> passed{POINT{540, 500}};
        passed.insert(passed.end(), circle.begin(), circle.end());
        for (const POINT& point : drawn) {
            while (at < passed.size() && (passed[at].x != point.x || passed[at].y != point.y)) {
                ++at;
            }
            ASSERT_LT(at, passed.size()) << Text(point) << " drawn out of the order passed: " << Text(drawn);
        }
        EXPECT_EQ(Text(circle.back()), Text(drawn.back())) << "the stroke ends where the button was let go";
        if (input.timedWhenRead && input.copyLateness == 0) {
            // The history holds nothing but the block of copies read at the release, which no
            // clock tells from the pointer's own: the stroke goes straight to the release.
            EXPECT_EQ(12u, drawn.size()) << Text(drawn);
            continue;
        }
        EXPECT_GT(drawn.size(), 64u) << "the positions the history still held are drawn" << Text(drawn);
    }
}

TEST(PointerTrailTest, FollowsFromMoveToMoveAndOnlyWhileStarted)
{
    PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks);
    g_history = {At(50, 50, 1100), At(30, 30, 1050), At(10, 10, 1000)};
    g_reads = 0;
    EXPECT_EQ("to 50,50", Text(trail.Follow(POINT{50, 50}, 1100)));
    EXPECT_EQ(0, g_reads) << "no trail without a press";

    trail.Start(POINT{10, 10}, 1000);
    EXPECT_EQ("30,30 to 50,50", Text(trail.Follow(POINT{50, 50}, 1100)));
    // The next move looks back to this one, not to the press.
    g_history.insert(g_history.begin(), {At(90, 90, 1200), At(70, 70, 1150)});
    EXPECT_EQ("70,70 to 90,90", Text(trail.Follow(POINT{90, 90}, 1200)));
    // A move the history does not hold comes after what the history holds from before its time,
    // and the move after it after what came after that time.
    g_history.insert(g_history.begin(), At(95, 95, 1300));
    EXPECT_EQ("95,95 to 99,99", Text(trail.Follow(POINT{99, 99}, 1400)));
    g_history.insert(g_history.begin(), {At(120, 90, 1500), At(110, 90, 1450)});
    EXPECT_EQ("110,90 to 120,90", Text(trail.Follow(POINT{120, 90}, 1500)));
    g_history.insert(g_history.begin(), {At(140, 90, 1600), At(130, 90, 1550)});
    EXPECT_EQ("130,90 to 140,90", Text(trail.Follow(POINT{140, 90}, 1600)));
    // Copies of positions followed before, on another clock, are not taken again.
    g_history.insert(g_history.begin(), {At(160, 90, 1700), At(150, 90, 1650), At(130, 90, 9550), At(120, 90, 9500)});
    EXPECT_EQ("150,90 to 160,90", Text(trail.Follow(POINT{160, 90}, 1700)));
    g_history.insert(g_history.begin(), {At(180, 90, 1800), At(140, 90, 9600), At(170, 90, 1750)});
    EXPECT_EQ("170,90 to 180,90", Text(trail.Follow(POINT{180, 90}, 1800)));
    // Back to a position followed lately, with nothing new on the way: the drag goes there.
    g_history.insert(g_history.begin(), At(170, 90, 1820));
    EXPECT_EQ("to 170,90", Text(trail.Follow(POINT{170, 90}, 1820)));
    // A late copy of where the way already is takes it nowhere.
    g_history.insert(g_history.begin(), At(170, 90, 9830));
    EXPECT_EQ("stays at 170,90", Text(trail.Follow(POINT{170, 90}, 9830)));
    // The move a late copy of a position passed before a newer one: the way goes on to that.
    g_history.insert(g_history.begin(), {At(190, 90, 9850), At(200, 90, 1900), At(190, 90, 1850)});
    EXPECT_EQ("190,90 to 200,90", Text(trail.Follow(POINT{190, 90}, 9850)));
    g_history.insert(g_history.begin(), {At(210, 90, 1950), At(200, 90, 9900)});
    EXPECT_EQ("to 210,90", Text(trail.Follow(POINT{210, 90}, 1950)));
    // A history that no longer holds the last move's entry, only a copy of its position, passes
    // what came after it by the times, the copies' clock learned from the positions held twice
    // before; late copies of what it passed do not take it back.
    g_history = {At(230, 90, 2050), At(220, 90, 2000), At(210, 90, 9950)};
    EXPECT_EQ("220,90 to 230,90", Text(trail.Follow(POINT{230, 90}, 2050)));
    g_history.insert(g_history.begin(), {At(240, 90, 2100), At(220, 90, 10000)});
    EXPECT_EQ("to 240,90", Text(trail.Follow(POINT{240, 90}, 2100)));

    trail.Stop();
    g_reads = 0;
    EXPECT_EQ("to 140,90", Text(trail.Follow(POINT{140, 90}, 1600)));
    EXPECT_EQ(0, g_reads);
}

// The system's own history, while the thread that owns the window does not look at its queue:
// the moves pile up into one message, and the trail gives back every position in between.
TEST(PointerTrailTest, TheSystemsHistoryGivesBackEveryPositionOfABusyThread)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const auto moveTo = [&](POINT at) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + height - 1) / height);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
    };
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PointerTrailTest";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                        400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    const auto pending = [&](MSG* last) {
        MSG message;
        int moves = 0;
        while (PeekMessageW(&message, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
            *last = message;
            ++moves;
        }
        return moves;
    };
    // From elsewhere, so that the last position comes as a move.
    moveTo(POINT{90, 90});
    Sleep(50);
    moveTo(POINT{100, 100});
    Sleep(100);
    MSG press{};
    pending(&press);

    PointerTrail trail;
    trail.Start(POINT{100, 100}, press.time);
    std::vector<POINT> corners;
    for (int corner = 1; corner <= 7; ++corner) {
        corners.push_back(POINT{100 + 30 * corner, corner % 2 == 0 ? 100 : 220});
        moveTo(corners.back());
        Sleep(15);
    }
    Sleep(100);
    MSG move{};
    const int moves = pending(&move);
    DestroyWindow(window);
    ASSERT_GE(moves, 1);
    EXPECT_LT(moves, 7) << "the moves did not pile up, so nothing was left to give back";
    ASSERT_EQ(corners.back().x, move.pt.x);

    const PointerTrail::Way way = trail.Follow(move.pt, move.time);
    const POINT end = corners.back();
    corners.pop_back();
    EXPECT_EQ(Text(corners) + "to " + Text(end), Text(way));
}

} // namespace QuillmarkTest

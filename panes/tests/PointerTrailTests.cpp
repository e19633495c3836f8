// The positions a dragged pointer passed between the moves a window saw: from a history of the
// tests' own, and from the system's own history while real pointer input piles up, injected and
// through the X server.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "StandInPointerHistory.h"
#include "canvas/tests/DrawDeviceTestSupport.h"
#include "panes/PointerTrail.h"
#include "testing/XServerPointer.h"

namespace QuillmarkTest {

using Quillmark::PointerTrail;

namespace {

// The tick count the stand-in clock tells.
DWORD g_ticks = 0;

DWORD WINAPI Ticks()
{
    return g_ticks;
}

// Whether the stroke's positions are held twice: injected under Wine, or a person's.
bool Copies()
{
    return true;
}

bool NoCopies()
{
    return false;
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

// The positions without a position twice in a row.
std::vector<POINT> Once(const std::vector<POINT>& points)
{
    std::vector<POINT> once;
    for (const POINT& point : points) {
        if (once.empty() || once.back().x != point.x || once.back().y != point.y) {
            once.push_back(point);
        }
    }
    return once;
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
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks, &Copies);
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
        // Read by a thread taken up until then: the press taken late finds it the newest entry of
        // its position.
        {"the press's copy nine milliseconds behind its original, after the first moves",
         {P, A, B, C, At(P.x, P.y, P.time - 9), D, E},
         E},
        {"copies of the way to the press after it",
         {G1, G2, P, copy(G1, 60), A, copy(G2, 60), B, copy(P, 60), C, copy(A, 60), D, E},
         E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_history.assign(c.entries.rbegin(), c.entries.rend());
        g_ticks = P.time + 20;
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks, &Copies);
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
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks, c.copies ? &Copies : &NoCopies);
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

    Hand(const Input& input, DWORD start)
        : m_input(input), m_clock(start),
          m_trail(&ReadHistory, &CursorAtNewest, &Ticks, input.doubled ? &Copies : &NoCopies)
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
        m_ways.emplace_back();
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
    // The ways the trail gave each stroke, move by move, the release's last.
    const std::vector<std::vector<PointerTrail::Way>>& Ways() const { return m_ways; }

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
        m_ways.back().push_back(way);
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
    PointerTrail m_trail;
    POINT m_pointer{};
    // Where the drawn stroke is.
    POINT m_drawnTo{};
    bool m_pressed = false;
    MOUSEMOVEPOINT m_queued{};
    bool m_moveQueued = false;
    std::vector<Copy> m_copies;
    std::vector<std::vector<POINT>> m_strokes;
    std::vector<std::vector<POINT>> m_passed;
    std::vector<std::vector<PointerTrail::Way>> m_ways;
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

// How far a stroke drawn strays from the way the pointer went, at most: every straight piece of
// the stroke, looked at every pixel along it, against the pieces of the way.
double FarthestFromTheWay(const std::vector<POINT>& drawn, const std::vector<POINT>& way)
{
    const auto toSegment = [](double x, double y, POINT a, POINT b) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        const double t = length > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
    };
    double farthest = 0.0;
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
    return farthest;
}

double FarthestFromTheWay(const Hand& hand)
{
    double farthest = 0.0;
    for (size_t stroke = 0; stroke < hand.DrawnPoints().size(); ++stroke) {
        farthest = std::max(farthest, FarthestFromTheWay(hand.DrawnPoints()[stroke], hand.PassedPoints()[stroke]));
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

// A zig-zag whose corners lie 30 pixels apart and whose positions all lie further right than the
// one before, from (100, 120) on: a stroke that goes back to an earlier position goes left.
std::vector<POINT> ZigZagRightwards()
{
    std::vector<POINT> corners;
    for (int corner = 1; corner <= 12; ++corner) {
        corners.push_back(POINT{100 + 30 * corner, corner % 2 == 1 ? 200 : 120});
    }
    return Through(POINT{100, 120}, corners, 10);
}

// Where the drawn stroke first goes back to a position passed before the last one it drew, as
// "from" and "to"; empty when it goes only forward along the positions passed, leaving out some
// perhaps.
std::string WhereItGoesBack(const std::vector<POINT>& drawn, const std::vector<POINT>& passed)
{
    size_t along = 0;
    for (size_t point = 0; point < drawn.size(); ++point) {
        const auto later = std::find_if(passed.begin() + static_cast<ptrdiff_t>(along), passed.end(), [&](const POINT& at) {
            return at.x == drawn[point].x && at.y == drawn[point].y;
        });
        if (later == passed.end()) {
            return "from " + Text(drawn[point - 1]) + " to " + Text(drawn[point]);
        }
        along = static_cast<size_t>(later - passed.begin());
    }
    return "";
}

// The positions drawn in the order they were passed, each position of the way passed once.
std::vector<POINT> Forward(const std::vector<POINT>& drawn, const std::vector<POINT>& passed)
{
    const auto along = [&](const POINT& at) {
        return std::find_if(passed.begin(), passed.end(), [&](const POINT& p) { return p.x == at.x && p.y == at.y; }) -
               passed.begin();
    };
    std::vector<POINT> forward = drawn;
    std::stable_sort(forward.begin(), forward.end(), [&](const POINT& a, const POINT& b) { return along(a) < along(b); });
    return forward;
}

// The hand draws a zig-zag at a writing pace, and the window's thread, taking its queue after
// every few positions, is held for a while somewhere along it, as by something the user did
// just before: the positions passed meanwhile reach the history in a burst when it takes its
// queue again, more of them than the history holds, and under Wine the copies of injected ones
// come later still, on another clock or timed when read. The hold lasts from a few positions to
// twice the history.
struct HeldZigZag {
    int heldFrom;
    int positionsHeld;
    int takeEvery;
};

std::vector<HeldZigZag> HeldZigZags()
{
    std::vector<HeldZigZag> zigZags;
    for (const int positionsHeld : {15, 35, 50, 57, 64, 71, 85, 120}) {
        for (const int heldFrom : {0, 10, 15, 35, 55}) {
            for (const int takeEvery : {1, 2, 4}) {
                zigZags.push_back(HeldZigZag{heldFrom, positionsHeld, takeEvery});
            }
        }
    }
    return zigZags;
}

void DrawHeld(Hand& hand, const HeldZigZag& zigZag)
{
    const std::vector<POINT> path = ZigZagRightwards();
    const auto part = [&](int from, int to) {
        return std::vector<POINT>(path.begin() + std::min<ptrdiff_t>(from, static_cast<ptrdiff_t>(path.size())),
                                  path.begin() + std::min<ptrdiff_t>(to, static_cast<ptrdiff_t>(path.size())));
    };
    hand.Pass(Steps(POINT{60, 120}, POINT{100, 120}, 16), 1);
    hand.Press();
    hand.Pass(part(0, zigZag.heldFrom), zigZag.takeEvery);
    const int heldTo = zigZag.heldFrom + zigZag.positionsHeld;
    // Held: no take of the queue while these are passed.
    hand.Pass(part(zigZag.heldFrom, heldTo), zigZag.positionsHeld + 1);
    hand.Pass(part(heldTo, static_cast<int>(path.size())), zigZag.takeEvery);
    hand.Release();
}

std::string HeldText(const HeldZigZag& zigZag)
{
    return "held for " + std::to_string(zigZag.positionsHeld) + " positions from the " +
           std::to_string(zigZag.heldFrom) + "th, taken every " + std::to_string(zigZag.takeEvery);
}

// However late, in whatever bursts and with whatever copies the positions of a held zig-zag come,
// its stroke goes only forward along the positions passed: never back to one passed before the
// last one it drew, where copies can be told from positions passed. Where they are timed when
// read, nothing tells a copy of a position just passed from the hand going back over it: the
// stroke keeps within 4 pixels of its own positions taken in the order passed, a step back over a
// corner. The positions the history lost while the thread was held are crossed straight.
TEST(PointerTrailTest, AZigZagWhoseThreadIsHeldGoesOnlyForwardAlongThePositionsPassed)
{
    for (const Hand::Input& input : kInputs) {
        SCOPED_TRACE(input.name);
        int back = 0;
        std::string first;
        double farthest = 0.0;
        for (const HeldZigZag& zigZag : HeldZigZags()) {
            Hand hand(input, 100000);
            DrawHeld(hand, zigZag);
            const std::vector<POINT>& drawn = hand.DrawnPoints().back();
            const std::vector<POINT>& passed = hand.PassedPoints().back();
            farthest = std::max(farthest, FarthestFromTheWay(drawn, Forward(drawn, passed)));
            const std::string where = WhereItGoesBack(drawn, passed);
            if (!where.empty() && back++ == 0) {
                first = HeldText(zigZag) + ": " + where;
            }
            EXPECT_EQ(Text(passed.back()), Text(drawn.back())) << HeldText(zigZag) << ": the stroke ends elsewhere";
        }
        EXPECT_TRUE(input.timedWhenRead || back == 0)
            << back << " of " << HeldZigZags().size() << " strokes went back, the first " << first;
        EXPECT_LE(farthest, 4.0) << "the strokes strayed from their positions in the order passed by up to " << farthest
                                 << " px";
    }
}

// The pane hands the canvas the way the trail gives each move as it comes. The canvas is held by
// another thread meanwhile, as by the presenter's paint or a snapshot right after what the user
// did, so that the moves wait in its queue and reach the stroke together once it is let go: the
// stroke the canvas keeps is the one the trail gave, in order, and goes only forward along the
// positions passed where copies can be told.
TEST_F(DrawDevicePointerTest, AHeldZigZagWhoseMovesWaitedForTheCanvasKeepsGoingOnlyForward)
{
    ChooseTool(ShapeKindFreehand);
    const auto windowUnits = [](const std::vector<D2D1_POINT_2F>& drawing) {
        std::vector<POINT> points;
        for (const D2D1_POINT_2F& point : drawing) {
            points.push_back(POINT{std::lround(point.x / 2.0f), std::lround(point.y / 2.0f + 60.0f)});
        }
        return Once(points);
    };
    const auto onCanvas = [](const POINT& at) { return D2D1::Point2F(static_cast<float>(at.x), static_cast<float>(at.y)); };
    for (const Hand::Input& input : kInputs) {
        SCOPED_TRACE(input.name);
        for (const HeldZigZag& zigZag : {HeldZigZag{0, 64, 1}, HeldZigZag{10, 57, 4}, HeldZigZag{15, 71, 1}}) {
            SCOPED_TRACE(HeldText(zigZag));
            Hand hand(input, 100000);
            DrawHeld(hand, zigZag);
            const std::vector<POINT>& drawn = hand.DrawnPoints().back();
            Press(static_cast<float>(drawn.front().x), static_cast<float>(drawn.front().y));
            std::promise<void> held;
            std::promise<void> letGo;
            std::thread holder([&] {
                CriticalSectionLock lock(Probe::CanvasLock(*m_canvas));
                held.set_value();
                letGo.get_future().wait();
            });
            held.get_future().wait();
            for (const PointerTrail::Way& way : hand.Ways().back()) {
                std::vector<D2D1_POINT_2F> passed;
                for (const POINT& at : way.passed) {
                    passed.push_back(onCanvas(at));
                }
                EXPECT_EQ(S_OK, m_canvas->OnMouseMoveAlong(passed, onCanvas(way.end).x, onCanvas(way.end).y));
            }
            EXPECT_TRUE(Probe::InputWaiting(*m_canvas)) << "the moves did not wait for the canvas";
            letGo.set_value();
            holder.join();
            Release(static_cast<float>(drawn.back().x), static_cast<float>(drawn.back().y));
            const std::vector<POINT> kept = windowUnits(ShapePoints(Probe::Done(*m_canvas, Probe::DoneCount(*m_canvas) - 1)));
            EXPECT_EQ(Text(Once(drawn)), Text(kept));
            if (!input.timedWhenRead) {
                EXPECT_EQ("", WhereItGoesBack(kept, hand.PassedPoints().back()));
            }
        }
    }
}

// A mouse whose positions the history holds once, as through the X server under Wine, can still
// find there an entry on a clock of its own: Wine's move of no distance when a window lets go of
// the pointer's capture is timed by another clock than the X server's moves, seconds apart. One
// timed after the move, at a position the stroke passed, is no way back there.
TEST(PointerTrailTest, AStrokeWithoutCopiesLeavesOutAnEntryOnAClockOfItsOwn)
{
    struct Case {
        const char* name;
        // Oldest first, after the press's at (10, 10) at 1000.
        std::vector<MOUSEMOVEPOINT> entries;
        std::vector<std::string> ways;
    };
    const Case cases[] = {
        {"the clock of its own ahead",
         {At(20, 15, 1020), At(30, 20, 1040), At(20, 15, 21050), At(40, 25, 1060), At(50, 30, 1080)},
         {"20,15 30,20 to 40,25", "to 50,30"}},
        {"the clock of its own behind",
         {At(20, 15, 1020), At(30, 20, 1040), At(20, 15, 1050 - 17000), At(40, 25, 1060), At(50, 30, 1080)},
         {"20,15 30,20 to 40,25", "to 50,30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MOUSEMOVEPOINT> oldestFirst{At(10, 10, 1000)};
        oldestFirst.insert(oldestFirst.end(), c.entries.begin(), c.entries.end());
        g_ticks = 1010;
        PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks, &NoCopies);
        // The history as the two moves find it: up to the first, then up to the second.
        g_history.assign(oldestFirst.rbegin() + 1, oldestFirst.rend());
        trail.Start(POINT{10, 10}, 1000);
        EXPECT_EQ(c.ways[0], Text(trail.Follow(POINT{40, 25}, 1060)));
        g_history.assign(oldestFirst.rbegin(), oldestFirst.rend());
        EXPECT_EQ(c.ways[1], Text(trail.Follow(POINT{50, 30}, 1080)));
    }
}

// A person's mouse as the system keeps its positions, each once. The hand's way is sampled at
// the mouse's rate, and each sample at a new pixel is an entry of the history and the move in
// the window thread's queue, replacing a move there. Windows times an entry by its tick count,
// which goes in steps of 15.6 ms, or of 1 ms where a program asked for fine timers, so that many
// entries share one time. Through the X server under Wine a position reaches the history when
// the window's thread reads its X events, timed to the millisecond, those that queued meanwhile
// merged into the last, and a press and a release are entries at the pointer's position too.
// The window's thread takes its queue every so often, and not while it is busy; the trail's
// strokes are drawn as the preview pane draws them.
class Mouse {
public:
    struct History {
        const char* name;
        // The clock's step, in milliseconds.
        double tick;
        bool xServer;
    };
    // How often the window's thread takes its queue, and a busy spell of the given length at the
    // start of every period of the given length (none when 0); or, where the spells vary, of a
    // whole number of milliseconds up to that length, spread over the range from period to period.
    struct Thread {
        double takeEvery;
        double busyEvery;
        double busyFor;
        bool spellsVary = false;
    };
    struct Spot {
        double x;
        double y;
    };

    Mouse(const History& history, double rate, const Thread& thread)
        : m_history(history), m_period(1000.0 / rate), m_thread(thread)
    {
        g_history.clear();
        g_ticks = Time(0.0);
    }

    // The hand's way through the corners at the speed in pixels a second, the pixel of each
    // sample; the first sample a period after it left the first corner.
    std::vector<POINT> Walk(const std::vector<Spot>& corners, double speed) const
    {
        std::vector<POINT> samples;
        const double step = speed * m_period / 1000.0;
        double along = step;
        for (size_t piece = 1; piece < corners.size(); ++piece) {
            const Spot a = corners[piece - 1];
            const Spot b = corners[piece];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            for (; along <= length; along += step) {
                samples.push_back(Pixel(Spot{a.x + (b.x - a.x) * along / length, a.y + (b.y - a.y) * along / length}));
            }
            along -= length;
        }
        samples.push_back(Pixel(corners.back()));
        return samples;
    }

    // A hand held still at the position trembles a pixel or two either way, for that long, and
    // the mouse's sensor adds a noise of under half a pixel to each sample.
    std::vector<POINT> Tremble(POINT at, double milliseconds) const
    {
        std::vector<POINT> samples;
        const double pi = 3.14159265358979;
        uint32_t noise = 12345;
        const auto next = [&] {
            noise = noise * 1664525u + 1013904223u;
            return (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.9;
        };
        for (double t = m_period; t <= milliseconds; t += m_period) {
            const double x = at.x + 1.6 * std::sin(2.0 * pi * 9.3 * t / 1000.0) + next();
            const double y = at.y + 1.3 * std::sin(2.0 * pi * 6.1 * t / 1000.0 + 1.3) + next();
            samples.push_back(Pixel(Spot{x, y}));
        }
        return samples;
    }

    // The pointer goes through the samples, one a period.
    void Move(const std::vector<POINT>& samples)
    {
        for (const POINT& sample : samples) {
            Advance(m_now + m_period);
            if (m_hasPointer && Same(sample, m_pointer)) {
                continue;
            }
            m_pointer = sample;
            m_hasPointer = true;
            Input(Message::Move);
            if (m_handPressed) {
                m_strokes.back().passed.push_back(m_pointer);
            }
        }
    }

    void Press()
    {
        m_handPressed = true;
        m_strokes.push_back(Stroke{});
        m_strokes.back().passed.push_back(m_pointer);
        Input(Message::Press);
    }

    void Release()
    {
        m_handPressed = false;
        Input(Message::Release);
    }

    // The hand rests for that long and until the thread has taken what came, the thread goes on.
    void Rest(double milliseconds)
    {
        Advance(m_now + milliseconds);
        while (!m_queue.empty() || !m_xEvents.empty()) {
            Advance(m_now + m_thread.takeEvery);
        }
    }

    // The window's thread takes nothing from its queue for that long from now.
    void Stall(double milliseconds) { m_stalls.emplace_back(m_now, m_now + milliseconds); }

    // Of each stroke: the positions drawn, those the pointer passed, and those the trail could
    // know of: the press's, then those after it that the history held when the thread read it,
    // in the order they came, then the release's. Each without a position twice in a row.
    struct Result {
        std::vector<POINT> drawn;
        std::vector<POINT> passed;
        std::vector<POINT> held;
    };
    std::vector<Result> Results() const
    {
        std::vector<Result> results;
        for (const Stroke& stroke : m_strokes) {
            std::vector<POINT> held{stroke.passed.front()};
            for (size_t id = stroke.from + 1; id <= stroke.to && id < m_arrivals.size(); ++id) {
                if (m_seen[id]) {
                    held.push_back(m_arrivals[id]);
                }
            }
            held.push_back(stroke.passed.back());
            results.push_back(Result{Once(stroke.drawn), Once(stroke.passed), Once(held)});
        }
        return results;
    }

private:
    struct Message {
        enum Kind { Move, Press, Release } kind;
        POINT at;
        DWORD time;
        // The newest entry of the history when it came.
        size_t id;
    };
    struct Stroke {
        std::vector<POINT> drawn;
        std::vector<POINT> passed;
        // The history's entries of the press and of the release.
        size_t from = 0;
        size_t to = 0;
    };

    static bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

    static POINT Pixel(Spot spot)
    {
        return POINT{static_cast<LONG>(std::lround(spot.x)), static_cast<LONG>(std::lround(spot.y))};
    }

    // The clock's time at the moment, in milliseconds from the start.
    DWORD Time(double moment) const
    {
        return 100000u + static_cast<DWORD>(std::floor(std::floor(moment / m_history.tick) * m_history.tick));
    }

    // The system holds the newest 64 entries.
    size_t Hold(POINT at, DWORD time)
    {
        g_history.insert(g_history.begin(), At(at.x, at.y, time));
        if (g_history.size() > 64) {
            g_history.resize(64);
        }
        m_arrivals.push_back(at);
        m_seen.push_back(false);
        return m_arrivals.size() - 1;
    }

    // A move replaces a move at the end of the queue.
    void Queue(const Message& message)
    {
        if (message.kind == Message::Move && !m_queue.empty() && m_queue.back().kind == Message::Move) {
            m_queue.back() = message;
            return;
        }
        m_queue.push_back(message);
    }

    void Input(Message::Kind kind)
    {
        Message message{kind, m_pointer, Time(m_now), m_arrivals.empty() ? 0 : m_arrivals.size() - 1};
        if (m_history.xServer) {
            m_xEvents.push_back(message);
            return;
        }
        if (kind == Message::Move) {
            message.id = Hold(m_pointer, message.time);
        }
        Queue(message);
    }

    // The length of the busy spell of the period the moment falls in.
    double Spell(double moment) const
    {
        if (!m_thread.spellsVary) {
            return m_thread.busyFor;
        }
        const long long period = static_cast<long long>(moment / m_thread.busyEvery);
        // A step that shares no factor with the number of lengths (91 for 90 ms) goes through
        // them all.
        const long long lengths = static_cast<long long>(m_thread.busyFor) + 1;
        return static_cast<double>(period * 37 % lengths);
    }

    bool Busy(double moment) const
    {
        if (m_thread.busyEvery > 0.0 && std::fmod(moment, m_thread.busyEvery) < Spell(moment)) {
            return true;
        }
        return std::any_of(m_stalls.begin(), m_stalls.end(), [&](const std::pair<double, double>& stall) {
            return moment >= stall.first && moment < stall.second;
        });
    }

    void Advance(double to)
    {
        for (; m_nextTake <= to; m_nextTake += m_thread.takeEvery) {
            if (!Busy(m_nextTake)) {
                Take(m_nextTake);
            }
        }
        m_now = to;
    }

    void Take(double moment)
    {
        g_ticks = Time(moment);
        // Wine merges the motion events that queued up into the last.
        for (size_t event = 0; event < m_xEvents.size(); ++event) {
            if (m_xEvents[event].kind == Message::Move && event + 1 < m_xEvents.size() &&
                m_xEvents[event + 1].kind == Message::Move) {
                continue;
            }
            Message message = m_xEvents[event];
            message.id = Hold(message.at, message.time);
            Queue(message);
        }
        m_xEvents.clear();
        for (size_t newest = 0; newest < g_history.size(); ++newest) {
            m_seen[m_seen.size() - 1 - newest] = true;
        }
        for (const Message& message : m_queue) {
            if (message.kind == Message::Press) {
                m_trail.Start(message.at, message.time);
                m_threadPressed = true;
                m_strokes.back().drawn.assign(1, message.at);
                m_strokes.back().from = message.id;
                m_drawnTo = message.at;
            } else if (message.kind == Message::Release) {
                if (!Same(m_drawnTo, message.at)) {
                    Draw(m_trail.Release(message.at, message.time));
                }
                m_trail.Stop();
                m_threadPressed = false;
                m_strokes.back().to = message.id;
            } else if (m_threadPressed) {
                Draw(m_trail.Follow(message.at, message.time));
            }
        }
        m_queue.clear();
    }

    void Draw(const PointerTrail::Way& way)
    {
        if (!way.moved) {
            return;
        }
        std::vector<POINT>& drawn = m_strokes.back().drawn;
        drawn.insert(drawn.end(), way.passed.begin(), way.passed.end());
        drawn.push_back(way.end);
        m_drawnTo = way.end;
    }

    History m_history;
    double m_period;
    Thread m_thread;
    std::vector<std::pair<double, double>> m_stalls;
    double m_now = 0.0;
    double m_nextTake = 0.0;
    POINT m_pointer{};
    bool m_hasPointer = false;
    bool m_handPressed = false;
    bool m_threadPressed = false;
    POINT m_drawnTo{};
    // Every entry the history was given, in the order they came, and whether a read found it held.
    std::vector<POINT> m_arrivals;
    std::vector<bool> m_seen;
    std::vector<Message> m_queue;
    std::vector<Message> m_xEvents;
    std::vector<Stroke> m_strokes;
    PointerTrail m_trail{&ReadHistory, &CursorAtNewest, &Ticks, &NoCopies};
};

// How many of the positions are missing from the others, each position counted as often as it
// comes.
size_t LeftOut(const std::vector<POINT>& positions, const std::vector<POINT>& others)
{
    std::map<std::pair<LONG, LONG>, long long> count;
    for (const POINT& point : positions) {
        ++count[{point.x, point.y}];
    }
    for (const POINT& point : others) {
        --count[{point.x, point.y}];
    }
    size_t missing = 0;
    for (const auto& position : count) {
        missing += static_cast<size_t>(std::max(0LL, position.second));
    }
    return missing;
}

// Where the stroke drawn parts from the positions held, with a few of each from a little before;
// nothing when it does not.
std::string WhereTheyPart(const std::vector<POINT>& held, const std::vector<POINT>& drawn)
{
    size_t same = 0;
    while (same < held.size() && same < drawn.size() && held[same].x == drawn[same].x &&
           held[same].y == drawn[same].y) {
        ++same;
    }
    if (same == held.size() && same == drawn.size()) {
        return std::string();
    }
    const size_t from = same - std::min<size_t>(same, 3);
    const auto some = [&](const std::vector<POINT>& points) {
        return Text(std::vector<POINT>(points.begin() + static_cast<ptrdiff_t>(from),
                                       points.begin() + static_cast<ptrdiff_t>(std::min(points.size(), same + 5))));
    };
    return "held ..." + some(held) + "... drawn ..." + some(drawn) + "...";
}

// A person's mouse keeps no copies, as Windows keeps its positions (in ticks of 15.6 ms or of
// 1 ms, at 125 or 1,000 moves a second) and as it reaches a program under Wine through the X
// server. The stroke is every position the history held between the press and the release, in
// the order they came, wherever the hand passes again or trembles on a place; where the thread
// stalled longer than the history reaches back it goes straight on from the last position taken
// to the oldest one held, and strays from the way the hand went no further than that.
TEST(PointerTrailTest, DrawsEveryPositionOfAMouseThatKeepsNoCopies)
{
    const Mouse::History windows{"Windows, ticks of 15.6 ms", 15.625, false};
    const Mouse::History windowsFine{"Windows, ticks of 1 ms", 1.0, false};
    const Mouse::History xServer{"a mouse through the X server under Wine", 1.0, true};
    // A thread that takes its queue at each paint, and one that keeps up but for a busy spell now
    // and then, in which the X server's reports queue and Wine merges them.
    const Mouse::Thread painting{16.0, 0.0, 0.0};
    const Mouse::Thread keepingUp{1.0, 40.0, 6.0};
    // A thread that keeps up but for a busy spell of 0 to 90 ms every 200 ms: after some spells
    // about as many entries came since the last read as the history holds.
    const Mouse::Thread spells{1.0, 200.0, 90.0, true};
    using Spot = Mouse::Spot;
    // The hand comes to the stroke's start, rests, presses.
    const auto pressAt = [](Mouse& mouse, Spot start) {
        mouse.Move(mouse.Walk({Spot{start.x - 30, start.y + 20}, start}, 300.0));
        mouse.Rest(30.0);
        mouse.Press();
    };
    const auto release = [](Mouse& mouse) {
        mouse.Release();
        mouse.Rest(60.0);
    };
    // An "n" written at 300 pixels a second: down the stem, back up it, over the arch and down.
    const auto letterN = [&](Mouse& mouse) {
        pressAt(mouse, Spot{100, 100});
        std::vector<Spot> way{{100, 100}, {100, 160}, {100, 118}};
        for (int step = 1; step <= 12; ++step) {
            const double angle = 3.14159265358979 * step / 12.0;
            way.push_back(Spot{125.0 - 25.0 * std::cos(angle), 118.0 - 25.0 * std::sin(angle)});
        }
        way.push_back(Spot{150, 160});
        mouse.Move(mouse.Walk(way, 300.0));
        release(mouse);
    };
    // A line, a stop where the hand trembles for two seconds, a line on and a tremble at its end.
    const auto stopWithATremor = [&](Mouse& mouse) {
        pressAt(mouse, Spot{200, 300});
        mouse.Move(mouse.Walk({Spot{200, 300}, Spot{260, 300}}, 300.0));
        mouse.Move(mouse.Tremble(POINT{260, 300}, 2000.0));
        mouse.Move(mouse.Walk({Spot{260, 300}, Spot{320, 300}}, 300.0));
        mouse.Move(mouse.Tremble(POINT{320, 300}, 500.0));
        release(mouse);
    };
    // Zig-zags of corners 45 pixels apart and 110 high at 1,200 pixels a second, in each of
    // which the window's thread stalls for 600 ms, later and later into the stroke.
    const auto stalledZigZags = [&](Mouse& mouse) {
        for (int stroke = 0; stroke < 12; ++stroke) {
            std::vector<Spot> corners;
            for (int corner = 0; corner < 9; ++corner) {
                corners.push_back(Spot{100.0 + 45.0 * corner, corner % 2 == 0 ? 400.0 : 510.0});
            }
            pressAt(mouse, corners.front());
            const std::vector<POINT> samples = mouse.Walk(corners, 1200.0);
            const size_t stall = std::min(samples.size(), static_cast<size_t>(30 + 23 * stroke));
            mouse.Move(std::vector<POINT>(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(stall)));
            mouse.Stall(600.0);
            mouse.Move(std::vector<POINT>(samples.begin() + static_cast<ptrdiff_t>(stall), samples.end()));
            release(mouse);
        }
    };
    // A zig-zag of about 6.5 s at 150 pixels a second, its press taken by a thread that stalls
    // for 6 s from it: the thread takes the press with the positions after it, seconds later
    // on the clock than the press's time.
    const auto pressTakenLate = [&](Mouse& mouse) {
        std::vector<Spot> corners;
        for (int corner = 0; corner < 9; ++corner) {
            corners.push_back(Spot{100.0 + 45.0 * corner, corner % 2 == 0 ? 600.0 : 710.0});
        }
        pressAt(mouse, corners.front());
        mouse.Stall(6000.0);
        mouse.Move(mouse.Walk(corners, 150.0));
        release(mouse);
    };
    // A circle of radius 30 gone round twice at 600 pixels a second.
    const auto circleTwice = [&](Mouse& mouse) {
        pressAt(mouse, Spot{530, 300});
        std::vector<Spot> way;
        for (int step = 0; step <= 96; ++step) {
            const double angle = 3.14159265358979 * step / 24.0;
            way.push_back(Spot{500.0 + 30.0 * std::cos(angle), 300.0 + 30.0 * std::sin(angle)});
        }
        mouse.Move(mouse.Walk(way, 600.0));
        release(mouse);
    };
    // Rubbing to and fro along a slanted line, 90 pixels end to end, 7 times a second in strokes
    // of 1.5 s: the hand slows to each turn and comes back over the pixels before it within a
    // tick of the clock.
    const auto rubbing = [&](Mouse& mouse) {
        for (int stroke = 0; stroke < 32; ++stroke) {
            const Spot middle{140.0 + 10.0 * (stroke % 8), 820.0};
            const Spot start{middle.x + 40.0, middle.y + 23.0};
            pressAt(mouse, start);
            std::vector<POINT> samples;
            for (double t = 1.0; t <= 1500.0; t += 1.0) {
                const double along = std::cos(2.0 * 3.14159265358979 * t / 137.3);
                samples.push_back(POINT{static_cast<LONG>(std::lround(middle.x + 40.0 * along)),
                                        static_cast<LONG>(std::lround(middle.y + 23.0 * along))});
            }
            mouse.Move(samples);
            release(mouse);
        }
    };
    // Shading: strokes to and fro between two slanted lines 40 pixels apart, each 3 pixels on
    // from the one before, at 700 pixels a second.
    const auto shading = [&](Mouse& mouse) {
        for (int stroke = 0; stroke < 16; ++stroke) {
            const Spot from{600.0, 100.0 + 60.0 * (stroke % 4)};
            pressAt(mouse, from);
            std::vector<Spot> way{from};
            for (int pass = 1; pass <= 25; ++pass) {
                const bool outward = pass % 2 == 1;
                way.push_back(Spot{from.x + 3.0 * pass + (outward ? 25.0 : 0.0), from.y + (outward ? 40.0 : 0.0)});
            }
            mouse.Move(mouse.Walk(way, 700.0));
            release(mouse);
        }
    };
    // Sharp zig-zags of corners 4 pixels apart and 110 high at 1,300 pixels a second: each turn
    // comes back over the pixels by its tip within a tick of the clock.
    const auto zigZags = [&](Mouse& mouse) {
        for (int stroke = 0; stroke < 64; ++stroke) {
            std::vector<Spot> corners;
            for (int corner = 0; corner < 11; ++corner) {
                corners.push_back(Spot{100.0 + 4.0 * corner, corner % 2 == 0 ? 400.0 : 510.0});
            }
            pressAt(mouse, corners.front());
            mouse.Move(mouse.Walk(corners, 1300.0));
            release(mouse);
        }
    };
    struct Case {
        const char* name;
        Mouse::History history;
        double rate;
        Mouse::Thread thread;
        std::function<void(Mouse&)> hand;
    };
    const Case cases[] = {
        {"the letter n at 1,000 Hz", windows, 1000.0, painting, letterN},
        {"the letter n at 125 Hz", windows, 125.0, painting, letterN},
        {"the letter n at 1,000 Hz", windowsFine, 1000.0, painting, letterN},
        {"a stop with a tremor at 1,000 Hz", windows, 1000.0, painting, stopWithATremor},
        {"a stop with a tremor at 1,000 Hz", windowsFine, 1000.0, painting, stopWithATremor},
        {"zig-zags at 1,000 Hz with a stall of 600 ms", windows, 1000.0, painting, stalledZigZags},
        {"zig-zags at 1,000 Hz with a stall of 600 ms", windowsFine, 1000.0, painting, stalledZigZags},
        {"zig-zags at 125 Hz with a stall of 600 ms", windows, 125.0, painting, stalledZigZags},
        {"a zig-zag at 125 Hz whose press is taken 6 s late", windows, 125.0, painting, pressTakenLate},
        {"rubbing along a line at 1,000 Hz", windows, 1000.0, spells, rubbing},
        {"shading at 1,000 Hz", windows, 1000.0, spells, shading},
        {"sharp zig-zags at 1,000 Hz", windows, 1000.0, spells, zigZags},
        {"a circle twice round at 1,000 Hz", xServer, 1000.0, keepingUp, circleTwice},
        {"a stop with a tremor at 1,000 Hz", xServer, 1000.0, keepingUp, stopWithATremor},
        {"zig-zags at 1,000 Hz with a stall of 600 ms", xServer, 1000.0, keepingUp, stalledZigZags},
        {"a zig-zag at 1,000 Hz whose press is taken 6 s late", xServer, 1000.0, keepingUp, pressTakenLate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.history.name) + ": " + c.name);
        Mouse mouse(c.history, c.rate, c.thread);
        c.hand(mouse);
        size_t held = 0;
        size_t leftOut = 0;
        size_t astray = 0;
        std::string worstAstray;
        double worstExcess = 0.0;
        size_t otherwise = 0;
        std::string firstOtherwise;
        for (const Mouse::Result& stroke : mouse.Results()) {
            held += stroke.held.size();
            leftOut += LeftOut(stroke.held, stroke.drawn);
            // The history's own: the stroke through the positions it held, straight over those it lost.
            const double historysOwn = FarthestFromTheWay(stroke.held, stroke.passed);
            const double strays = FarthestFromTheWay(stroke.drawn, stroke.passed);
            if (strays > historysOwn + 1e-9) {
                ++astray;
                if (strays - historysOwn > worstExcess) {
                    worstExcess = strays - historysOwn;
                    worstAstray = std::to_string(strays) + " px where the history's own is " +
                                  std::to_string(historysOwn);
                }
            }
            const std::string parting = WhereTheyPart(stroke.held, stroke.drawn);
            if (!parting.empty() && otherwise++ == 0) {
                firstOtherwise = parting;
            }
        }
        EXPECT_EQ(0u, leftOut) << "of " << held << " positions held left out";
        EXPECT_EQ(0u, astray) << "of " << mouse.Results().size() << " strokes strayed further from the way than the "
                              << "history's own, the most " << worstAstray;
        EXPECT_EQ(0u, otherwise) << "strokes not drawn through exactly the positions held, the first: "
                                 << firstOtherwise;
    }
}

TEST(PointerTrailTest, FollowsFromMoveToMoveAndOnlyWhileStarted)
{
    PointerTrail trail(&ReadHistory, &CursorAtNewest, &Ticks, &Copies);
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

namespace {

// A stroke drawn by a window of the test's own from its pointer messages, as the preview pane
// draws it.
// Threads: the test's thread, which made the window and pumps its messages.
struct StrokeWindow {
    PointerTrail trail;
    std::vector<POINT> drawn;
    bool pressed = false;
    bool released = false;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<StrokeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr || (message != WM_LBUTTONDOWN && message != WM_MOUSEMOVE && message != WM_LBUTTONUP)) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        const DWORD time = static_cast<DWORD>(GetMessageTime());
        if (message == WM_LBUTTONDOWN) {
            SetCapture(window);
            self->trail.Start(at, time);
            self->drawn.assign(1, at);
            self->pressed = true;
        } else if (message == WM_MOUSEMOVE && self->pressed) {
            self->Draw(self->trail.Follow(at, time));
        } else if (message == WM_LBUTTONUP && self->pressed) {
            ReleaseCapture();
            if (self->drawn.back().x != at.x || self->drawn.back().y != at.y) {
                self->Draw(self->trail.Release(at, time));
            }
            self->trail.Stop();
            self->pressed = false;
            self->released = true;
        }
        return 0;
    }

    void Draw(const PointerTrail::Way& way)
    {
        if (way.moved) {
            drawn.insert(drawn.end(), way.passed.begin(), way.passed.end());
            drawn.push_back(way.end);
        }
    }
};

void PumpFor(DWORD milliseconds, const std::function<bool()>& until = [] { return false; })
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds && !until();) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
}

} // namespace

// A person's mouse reaches a program under Wine through the X server: each position once, and
// the press from the hardware, not injected. A small circle gone round twice, a position every
// 2 ms, comes back to every place of its first round within the history's reach; the stroke is
// every position the history holds between the press and the release, the second round's too.
TEST(PointerTrailTest, TheSystemsHistoryOfAMouseThroughTheXServerGivesEveryPositionOfACircleTwiceRound)
{
    Quillmark::Testing::XServerPointer pointer;
    ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = StrokeWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"PointerTrailStrokeTest";
    RegisterClassW(&windowClass);
    StrokeWindow stroke;
    const HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                        400, 300, nullptr, nullptr, windowClass.hInstance, &stroke);
    ASSERT_NE(nullptr, window);
    const POINT centre{200, 150};
    ASSERT_EQ("", pointer.MoveTo(POINT{centre.x - 40, centre.y}));
    ASSERT_EQ("", pointer.MoveTo(centre));
    PumpFor(200);
    // Pressed at the centre, then round the circle twice; the centre is no place of the circle.
    std::vector<POINT> path{centre};
    const std::vector<POINT> circle = Round(centre, 2);
    path.insert(path.end(), circle.begin(), circle.end());
    std::string wrong;
    std::atomic<bool> done{false};
    std::thread drag([&] {
        wrong = pointer.Path(path, 2);
        done = true;
    });
    PumpFor(60000, [&] { return done && stroke.released; });
    drag.join();
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    ASSERT_EQ("", wrong);
    ASSERT_TRUE(stroke.released) << "the window never saw the release";

    // Newest first: the release's entry, the moves', the press's at the centre.
    MOUSEMOVEPOINT from{};
    from.x = path.back().x;
    from.y = path.back().y;
    MOUSEMOVEPOINT history[64]{};
    const int count = GetMouseMovePointsEx(sizeof(from), &from, history, 64, GMMP_USE_DISPLAY_POINTS);
    ASSERT_GT(count, 0);
    int press = 0;
    while (press < count && (history[press].x != centre.x || history[press].y != centre.y)) {
        ++press;
    }
    ASSERT_LT(press, count) << "the history does not reach back to the press";
    std::vector<POINT> held{centre};
    for (int entry = press - 1; entry >= 0; --entry) {
        held.push_back(POINT{history[entry].x, history[entry].y});
    }
    std::vector<POINT> places = held;
    std::sort(places.begin(), places.end(), [](const POINT& a, const POINT& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    const auto revisits = places.end() - std::unique(places.begin(), places.end(), [](const POINT& a, const POINT& b) {
                              return a.x == b.x && a.y == b.y;
                          });
    ASSERT_GT(revisits, 0) << "the history holds no place twice: " << Text(held);
    EXPECT_EQ(Text(Once(held)), Text(Once(stroke.drawn)));
}

} // namespace QuillmarkTest


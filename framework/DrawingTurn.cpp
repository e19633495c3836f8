#include "framework/DrawingTurn.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Quillmark::GraphicsApiHelpers {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_waitingTurns{0};
std::atomic<int> g_longHolds{0};
// When the last draw that gave way asked; the epoch when none waits.
std::atomic<Clock::rep> g_lastAskForAWhile{0};

// A draw that gave way comes back on a repaint timer of 20 ms; an ask lasts a little longer, so
// that the window's thread finds the lock free when it comes back even on a busy machine.
constexpr auto kAskLasts = std::chrono::milliseconds(50);
// Long enough for a thread that waits to be woken and take the lock, short enough that the
// drawing thread loses little to a turn that is not taken.
constexpr auto kLongestGiveWay = std::chrono::milliseconds(60);
constexpr auto kGiveWayStep = std::chrono::milliseconds(1);

bool TurnAsked(Clock::time_point now)
{
    if (g_waitingTurns.load() > 0) {
        return true;
    }
    const Clock::rep asked = g_lastAskForAWhile.load();
    return asked != 0 && now - Clock::time_point(Clock::duration(asked)) < kAskLasts;
}

} // namespace

DrawingTurn::~DrawingTurn()
{
    Taken();
}

void DrawingTurn::Ask()
{
    if (!m_asked) {
        m_asked = true;
        g_waitingTurns.fetch_add(1);
    }
}

void DrawingTurn::Taken()
{
    if (m_asked) {
        m_asked = false;
        g_waitingTurns.fetch_sub(1);
    }
}

void DrawingTurn::AskForAWhile()
{
    g_lastAskForAWhile.store(Clock::now().time_since_epoch().count());
}

void DrawingTurn::TakenAfterAWhile()
{
    g_lastAskForAWhile.store(0);
}

void DrawingTurn::GiveWayToAskedTurns()
{
    const Clock::time_point until = Clock::now() + kLongestGiveWay;
    for (Clock::time_point now = Clock::now(); TurnAsked(now) && now < until; now = Clock::now()) {
        std::this_thread::sleep_for(kGiveWayStep);
    }
}

LongDrawingHold::LongDrawingHold()
{
    g_longHolds.fetch_add(1);
}

LongDrawingHold::~LongDrawingHold()
{
    g_longHolds.fetch_sub(1);
}

bool LongDrawingHold::UnderWay()
{
    return g_longHolds.load() > 0;
}

} // namespace Quillmark::GraphicsApiHelpers

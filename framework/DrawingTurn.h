#pragma once

namespace Quillmark::GraphicsApiHelpers {

// Turns at the drawing lock (and the locks taken with it) for the window's thread. A thread that
// draws over and over, as the canvas's presenter does while frames come, takes its lock again
// the moment it lets go, and a waiting thread may never get in: a busy machine kept the window's
// thread waiting for seconds, and meanwhile Wine merges the pointer positions that thread has not
// read into the last one. So a thread about to wait asks for a turn, and the thread that draws
// over and over lets the turns asked for go first, for a short while, before it takes its lock
// again. A turn is asked either by a thread that waits for the lock (asked until taken) or by a
// draw that gave way and comes back for the lock on a repaint (asked for a short while, since its
// window may be hidden before the repaint comes).
//
// Threads: a turn object is used on one thread; the asks are atomics, and no lock is held while
// one is waited for.
class DrawingTurn {
public:
    DrawingTurn() = default;
    ~DrawingTurn();
    DrawingTurn(const DrawingTurn&) = delete;
    DrawingTurn& operator=(const DrawingTurn&) = delete;

    // A thread about to wait: asked, once, until taken or until the object goes.
    void Ask();
    void Taken();

    // A draw that gave way and comes back: asked for a short while from each ask.
    static void AskForAWhile();
    static void TakenAfterAWhile();

    // Waits, at most a few tens of milliseconds, while any turn is asked for and not taken.
    static void GiveWayToAskedTurns();

private:
    bool m_asked = false;
};

} // namespace Quillmark::GraphicsApiHelpers

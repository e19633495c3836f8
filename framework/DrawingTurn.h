#pragma once

namespace Quillmark::GraphicsApiHelpers {

// Who may wait for whom. The one place this is written; the classes that take part point here.
//
// Under Wine a person's pointer reaches the program as X events that the window's thread reads
// between messages; the events that queue while it does not read are merged into the last one
// before the system's history of pointer positions keeps them, and a stroke loses its corners.
// So:
// - The window's thread never waits for another thread longer than the paint step under way, and
//   no paint step is longer than a paint of the window: a page's finished shapes are drawn a few
//   at a time, each step waiting until the device has drawn them, and the layer rendered from them
//   and the window's paint are steps of their own (LiveShapeLayer). It waits for the drawing lock, or for a canvas's lock with it, only
//   with a turn asked (below), which the thread that draws gives before its next paint step: so a
//   canvas's operations (DrawDevice::CanvasLock) and a one-hold paint of a bar asked at once, in
//   which only the widgets that changed draw (GraphicsApiHelpers::PaintNow); a hold that gives no
//   turn, a snapshot's readback (LongDrawingHold), that paint does not wait for but comes back
//   after on a timer. What need not happen at once does not wait at all: the main window's paint
//   of its bars after a resize or a
//   change of mode paints them at once and comes back on that timer for its paint after the draw
//   under way (GraphicsApiHelpers::PaintMovedNow; the bars' widgets shown again unchanged show the
//   picture they kept of their last draw rather than draw anew); a new size of a canvas's window and a
//   paint of it are laid out and drawn by the canvas's presenter (DrawDevice::ShowAtWindowSize);
//   the pointer's presses, moves and releases, its entering and leaving a canvas, a tool's choice,
//   the keys typed and every other call for what the user does (colours, width, undo, redo, Erase
//   All, Cut, Duplicate, an import or export, the view's changes, a canvas's leaving and taking
//   back at a change of mode), when they find the canvas held, are queued in the order they came
//   and reach the tools once it is free, before anything else the thread asks of the canvas
//   (DrawDevice; only a call whose result is needed at once, a copy handed back, waits its turn,
//   and a picture's import, export or showing, the text box's menu and a clear of the source wait
//   for the presenter's paint step under way, DrawDevice::PaintStep); a
//   widget's repaint that finds the drawing lock held asks for a turn for a while and comes back on
//   a repaint timer (DrawnWidget), and a widget is drawn only when what it shows changed. It waits
//   for no other thread's work: the camera is opened and closed on the pane's camera thread
//   (CameraSwitch), snapshots are taken on the canvas's snapshot thread (SnapshotWorker), and what
//   a stroke is drawn on is made by the canvas's presenter after a paint, before the first press
//   (LiveShapeLayer::MakeReady).
// - A thread that draws (a canvas's presenter, its snapshot thread, the recorder composing a
//   frame) takes a canvas's lock and then the drawing lock, and holds them for one paint step at
//   a time: between two steps it gives the turns asked for (GiveWayToAskedTurns). It never waits
//   for the window's thread while it holds them (no sent message, no wait on a window).
// - A thread that delivers frames takes none of them: it waits for no drawing.
// - Widgets draw on the window's thread with the drawing lock alone. A tip's picture is made on
//   the device by the label's draw, not when the tip comes (Text): under Wine a call to a device
//   waits inside Direct3D's lock for the whole process while another thread's call holds it (a
//   snapshot's readback, a present queued behind a snapshot), and the tip of a saved snapshot
//   comes just then.
//
// Turns at the drawing lock (and the locks taken with it) for the window's thread. A thread that
// draws over and over, as the canvas's presenter does while frames come, takes its lock again
// the moment it lets go, and a waiting thread may never get in: a busy machine kept the window's
// thread waiting for seconds. So a thread about to wait asks for a turn, and the thread that
// draws over and over lets the turns asked for go first, for a short while, before it takes its
// lock again. A turn is asked either by a thread that waits for the lock (asked until taken) or
// by a draw that gave way and comes back for the lock on a repaint (asked for a short while,
// since its window may be hidden before the repaint comes).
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

// A hold of the drawing lock that gives no turn until it is over, however long that is: a
// snapshot's readback, which waits inside it until Wine's device has drawn the snapshot (seconds
// on a busy machine). Made once the lock is held and gone before it is let go. A thread that would
// wait its turn at the lock does not wait behind it: it comes back for the lock later
// (GraphicsApiHelpers::PaintNow).
//
// Threads: any thread that holds the drawing lock; the count is an atomic.
class LongDrawingHold {
public:
    LongDrawingHold();
    ~LongDrawingHold();
    LongDrawingHold(const LongDrawingHold&) = delete;
    LongDrawingHold& operator=(const LongDrawingHold&) = delete;

    static bool UnderWay();
};

} // namespace Quillmark::GraphicsApiHelpers

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "canvas/CriticalSection.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// What was asked of one asynchronous source reader and not yet answered, the one way the program
// moves such a reader, and the one way it lets go of one.
//
// Wine's source reader frees its work queue where its last reference goes, and every work item
// that carries a request or an answer holds a reference until just after the callback it runs
// has returned. A reader let go of while anything is in flight therefore goes last on a thread
// of its own queue, whose shutdown then waits for that very thread forever while holding the
// lock that every later media source of the process needs. So the owner asks nothing more, has
// what still waits dropped by a flush, waits until nothing asked is unanswered and no callback
// runs, and lets go on its own thread only once the work item of the last answer has surely
// ended. Wine's media source, shut down by that release while a request waits, would not return
// either.
//
// Requests are counted before the reader is asked (it may answer on the asking thread, inside
// the call); a callback counts from its start to its end. The answer to a flush answers every
// read the reader had taken when the flush was asked (the reader drops them, and refuses reads
// while a flush is pending), but not one still inside ReadSample: Wine's waits there while a
// seek of the source is under way and takes the read only then, after the flush. So reads are
// also counted while their call is inside the reader, and a flush's answer leaves at most as many
// counted as calls are still inside. Wine runs the reader's callbacks on several threads at once:
// an answer handed out before a flush may run after the flush's answer and take the count one
// below what the reader holds. So a release, once no call is inside, flushes whenever a read was
// taken since the last flush's answer, and lets go only after that flush's answer.
//
// A reader refuses its position while it holds a read, and reads while a flush is pending. A
// move therefore holds reads back from the moment it is asked, flushes the reader and sets the
// position at the flush's answer, before any read asked since reaches the reader; then it asks
// the reads held back. A read refused because a flush is pending is held the same way, until
// that flush's answer, so neither the owner nor its user ever sees such a refusal. Moves are
// made in the order they are asked; one asked while another waits replaces its position.
//
// Wine's reader puts reads, flushes and moves as commands on a queue of several threads, so a
// read asked before a flush may be taken after the flush, and after the move made at its
// answer: it is then answered from the place the reader left. Its answer is told from the new
// place's by nothing it carries. So a move asks its flush only once every read asked before it
// has been answered (those answers are from before it, and a callback tells so from the moves
// it began under), or, for reads the reader may never answer (a file's stream that is not read
// on while another's samples pile up), once they have been quiet a while (ReadsWait). A release
// likewise waits for the reads asked to be answered before it flushes, flushes even when it
// counts none, and flushes again while reads are answered after its flush's answer.
//
// The answer to a read such a move left unanswered may still come after the move: Wine may have
// handed it out before the flush and run its callback only later, on a busy machine long after.
// Nothing tells it from the new place's: where acting on a stale answer would undo the move, the
// owner doubts as many answers as the moves left such reads (TakeLateAnswer). Only reads the
// reader may still answer count: those taken and unanswered when a move's flush was answered
// (one answered meanwhile is not), and not those of a stream the owner sets apart. Wine's file
// source answers no read of a stream while the samples of another pile up unread (the file's
// sound, which the audio renderer asks for while the picture is paused), and its flush drops
// them; an answer of that stream counts off one of its reads.
//
// The reader is asked outside the lock, through a reference of the request's own: a request
// that Wine's reader keeps holds up neither the callbacks nor the owner's close, and the reader
// lasts until the request returns. A request the reader refuses is taken back, as if it had
// never been asked.
//
// A move asked by the window's thread (a seek) is only recorded there: the reads it waits for are
// answered on the reader's threads, and Wine's reader takes its own lock, which those threads
// hold, for every call; on a machine with every core busy those threads wait long for a
// processor. So its flush is asked on the reader's side: by the answer (or the returning call)
// of the last read it waits for, or by a timer of these requests' own once the reads' quiet or
// bound has passed, or at once when nothing is in flight. The timer also gives up a move that is
// not made in time. A move the window's thread does not wait for tells its owner when it fails.
//
// Threads: any. Requests may come from inside the owner's locks and from callbacks; the lock is
// held only to count, to take the reader's reference and to set the timer, never across a call
// out. A move made at a flush's answer, and the reads held for it, are asked on the thread of
// that answer, inside its callback; a move's flush is asked on the thread of the read's answer
// (or of the read whose call returned) after which it is due, inside that callback (or call), or
// on a thread of the process's thread pool that runs the timer. Lock order: the owner's locks,
// then this one, then the thread pool's.
class ReaderRequests {
public:
    // What a callback of the reader answers.
    enum class Answer { Read, Flush, Event };
    // No stream: nothing set apart, an answer of no stream.
    static constexpr DWORD kNoStream = 0xFFFFFFFF;

    // The reader's moves: whether one waits to be made (what the reader hands out meanwhile is
    // from before it), how many were made, and the position of the last one made.
    struct Moves {
        bool waiting = false;
        unsigned made = 0;
        LONGLONG position = 0;
    };

    // Marks one callback of the reader from its start to its end. A flush's answer also makes a
    // move waiting for it and asks the reads held back; a read's answer may let a waiting move
    // ask its flush.
    class Callback {
    public:
        // stream: the stream a read's answer is of (kNoStream when it tells none).
        Callback(ReaderRequests& requests, Answer answer, DWORD stream = kNoStream);
        ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

        // The moves when the callback began, before its answer was counted: an answer that a
        // move waited for is from before that move, however soon the move is made.
        const Moves& MovesAtStart() const { return m_moves; }

    private:
        ReaderRequests& m_requests;
        Moves m_moves;
    };

    // How long a move or a release waits for the reads asked before it to be answered: at most,
    // and once no read was asked or answered (milliseconds). A file's stream that is not read on
    // while another's samples pile up may never answer its reads; the reads left then are old,
    // taken by the reader long since, and its flush drops them. Wine's reader takes a read from
    // its queue within a few milliseconds of the call's return: with no quiet at all, none of
    // the 2,000 moves of 1,000 seeks of a clip with sound, with every core busy and without, had
    // its position refused for a read taken after the flush. The quiet keeps a margin for a busy
    // machine, and is the whole wait of a seek whose reads cannot answer, on the window's thread.
    struct ReadsWait {
        ULONGLONG most = 1000;
        ULONGLONG quiet = 30;
    };

    // How long a move may take before it is given up (milliseconds).
    static constexpr ULONGLONG kMoveBound = 5000;

    ReaderRequests();
    // Tests wait longer than the program does for reads, and less for moves.
    explicit ReaderRequests(ReadsWait readsWait, ULONGLONG moveBound = kMoveBound);
    // Stops the timer and waits for its callback to return.
    ~ReaderRequests();
    ReaderRequests(const ReaderRequests&) = delete;
    ReaderRequests& operator=(const ReaderRequests&) = delete;

    // Requests go to the reader from now on; its owner holds it until it lets go through
    // Release. What was counted or held for an earlier reader is forgotten, and no stream is
    // set apart.
    void Begin(IMFSourceReader* reader);
    // Reads of the stream are never doubted (TakeLateAnswer). Before the first read is asked.
    void SetApart(DWORD stream);
    // Told of each move that nobody waits for (AskMove, MoveUnlessMoving) when it fails: a flush
    // or a position the reader refused, or the move's time run out; not of one Stop gave up.
    // Outside the lock, on the thread where the move ended, before the reads held for it are
    // asked. Set before Begin.
    void TellFailedMoves(std::function<void(HRESULT)> tell);
    // The next sample of the stream; S_FALSE, asking nothing, when no reader takes requests.
    // Held while a move waits or a flush is pending (S_OK): asked once the reader has moved or
    // the flush is answered. A read of a stream other than the apart one takes the place of such
    // a read held before it: each answer of one asks the next, so one goes on reading.
    HRESULT Read(DWORD stream);
    // As Read, for an answer whose callback began under the moves taken and chose its next read
    // outside these requests' lock: it asks nothing (S_FALSE) when a move was asked or made
    // since, as a read asked before that move would have been answered from before it and
    // read no further.
    HRESULT ReadAfter(DWORD stream, const Moves& taken);
    // Every stream of the reader: a flush's answer is counted as answering every read.
    HRESULT Flush();
    // Moves the reader to the position (100-ns units) and waits, at most the move's bound, until
    // it has moved: the result of setting the position (of a later move's, when one was asked
    // meanwhile), or HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the move was not made in time (it is
    // then given up and the held reads asked). S_FALSE, moving nothing, when no reader takes
    // requests. Never from one of the reader's callbacks, on whose threads the answers come.
    HRESULT Move(LONGLONG position);
    // As Move, but it returns at once, calling nothing of the reader: the flush is asked on the
    // reader's side, the position set at its answer, and the reads asked meanwhile are held until
    // then. S_OK once asked (a move that fails or runs out of time then is told, TellFailedMoves,
    // and ends with the held reads asked), S_FALSE when no reader takes requests. For the
    // window's thread.
    HRESULT AskMove(LONGLONG position);
    // As Move, but it returns at once and flushes without waiting for the reads asked before it;
    // it asks nothing, and answers false, while another move waits and when one was made since
    // the moves taken. For the end of the reader's stream, from its callback, taken being the
    // moves when that callback began.
    bool MoveUnlessMoving(LONGLONG position, const Moves& taken);
    Moves LastMoves();
    // Whether an answer whose callback began under the moves taken may be one of the reads the
    // moves made so far left unanswered when their flushes were answered; each time it says so it
    // counts one of them off. False once none is left, and for an answer begun under an earlier
    // move.
    bool TakeLateAnswer(const Moves& taken);
    // Asks nothing more of the reader: reads, flushes and moves after it do nothing, held reads
    // are dropped and a waiting move is given up (MF_E_SHUTDOWN).
    void Stop();
    // Stops, waits for the calls still inside the reader to return and for the reads asked to be
    // answered (for a second at most, and no longer than the quiet of ReadsWait once none is
    // asked or answered); flushes the reader, waits for that flush's answer and the callbacks
    // running, and flushes again while reads were answered after it; then lets go of the reader
    // on this thread once nothing asked is unanswered and the work item of the last answer has
    // ended, all within five seconds. S_OK when the reader was quiet,
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the time ran out first (it is let go of all the
    // same). Never from one of the reader's callbacks, and never while holding a lock the
    // callbacks take.
    HRESULT Release(ComPtr<IMFSourceReader>& reader);
    // Reads and flushes asked and not yet answered (reads whose call is still inside the reader,
    // and reads held back, among them), and callbacks still running: 0 once the reader is quiet.
    int Outstanding();

private:
    // What became of one ask of a read: done, done and a waiting move may ask its flush now,
    // or to be asked again.
    enum class Asked { Done, MoveMayAdvance, Again };
    // Asks the reader for one read, or holds it, or with since asks nothing when a move was
    // asked or made after those moves; the read's result into result.
    Asked AskRead(DWORD stream, const Moves* since, int asked, HRESULT* result);
    HRESULT ReadSince(DWORD stream, const Moves* since);
    // Counts a request about to be asked (a read of the stream); under m_lock. The reader's
    // generation it belongs to.
    unsigned Count(Answer answer, DWORD stream);
    // Asks the reader the flush that was counted, outside m_lock; a refusal takes the count back.
    HRESULT AskFlush(IMFSourceReader* reader, unsigned generation);
    // Asks for a move, and its flush when it is due; waited: its asker waits for its result,
    // which is then not told. Asking nothing: S_FALSE without a reader, and with since while a
    // move waits or one was made after those moves, the error kAnotherMoveWaits.
    HRESULT StartMove(LONGLONG position, const Moves* since, bool waited, unsigned* ticket);
    // Asks the waiting move's flush when it is due: no flush is pending, and the reads asked
    // before the move have settled (ReadsSettle). A refused flush ends the move. When it is not
    // due, the timer is set for when it may be.
    void AdvanceMove();
    // Sets the timer for when the waiting move's flush may be due, or its time runs out; under
    // m_lock.
    void SetTimerForMove();
    static VOID CALLBACK TimerFired(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_TIMER timer);
    // Gives up a waiting move whose time has run out, asking the reads held for it.
    void EndMoveOutOfTime();
    // Whether the waiting move's flush is due; under m_lock.
    bool MoveFlushDue() const;
    // 0 once the reads asked so far are settled: every one answered, or none asked or answered
    // for a while and none inside the reader, or the end (tick count) reached. Otherwise when to
    // look again. Under m_lock.
    ULONGLONG ReadsSettle(ULONGLONG end) const;
    // At a flush's answer: once no flush is pending, the waiting move is made, then the held
    // reads are asked.
    void Flushed();
    // What is left to do, outside m_lock, once a move has ended: its failure to tell (when tell
    // is set) and the reads held for it to ask.
    struct MoveEnd {
        std::function<void(HRESULT)> tell;
        HRESULT failure = S_OK;
        std::vector<DWORD> held;
    };
    // The waiting move ends with the result; under m_lock.
    MoveEnd EndMove(HRESULT result);
    // Tells the failure, then asks the held reads; outside m_lock.
    void FinishMove(const MoveEnd& end);
    // Asks the reads held back, in their order; outside m_lock.
    void AskHeld(const std::vector<DWORD>& held);
    // Holds a read back until a move or a flush is done; under m_lock.
    void Hold(DWORD stream);
    // Counts the callback's start; the moves as they were before.
    Moves Started(Answer answer, DWORD stream);
    // Reads taken and unanswered that the apart stream's do not account for; under m_lock.
    int UnansweredOutsideApart() const;
    void Ended();
    // Sets or resets the events by what is counted; under m_lock.
    void UpdateEvents();
    // Waits until the event is set or the tick count reaches the deadline; whether it was set.
    static bool WaitUntil(HANDLE event, ULONGLONG deadline);
    // Waits until nothing asked is unanswered and no callback runs, and the work item of the
    // last answer has surely ended, within the deadline; whether it found the reader quiet.
    bool WaitUntilAnswerItemsEnded(ULONGLONG deadline);

    const ReadsWait m_readsWait;
    const ULONGLONG m_moveBound;
    CriticalSection m_lock;
    std::function<void(HRESULT)> m_tellFailedMove;
    // Held by the owner, which lets go of it only after Stop.
    IMFSourceReader* m_reader = nullptr;
    // Counts the readers begun, so that a refusal from an earlier one changes nothing of a later.
    unsigned m_generation = 0;
    int m_reads = 0;
    // Reads whose ReadSample has not returned yet.
    int m_readsInside = 0;
    // The stream set apart, and of the reads counted those asked of it (at most m_reads).
    DWORD m_apartStream = kNoStream;
    int m_apartReads = 0;
    // A read was taken, or answered, since the last flush's answer.
    bool m_readTaken = false;
    int m_flushes = 0;
    int m_callbacks = 0;
    // The streams of the reads held back, in the order they were asked.
    std::vector<DWORD> m_held;
    // The move asked and not yet made, its position, whether its flush was asked, the flushes it
    // asked and until when (tick count) it waits for the reads asked before it; the moves asked
    // and ended (made or given up) so far, so that a waiter knows when its own has ended, with
    // the result of the last one; the moves made and the last one's position.
    bool m_moveWaiting = false;
    LONGLONG m_movePosition = 0;
    // Whether the waiting move's asker waits for its result (Move).
    bool m_moveWaited = false;
    bool m_moveFlushAsked = false;
    int m_moveFlushes = 0;
    ULONGLONG m_moveReadsEnd = 0;
    // When the waiting move is given up (tick count).
    ULONGLONG m_moveDeadline = 0;
    unsigned m_movesAsked = 0;
    unsigned m_movesEnded = 0;
    HRESULT m_moveResult = S_OK;
    unsigned m_movesMade = 0;
    LONGLONG m_madePosition = 0;
    // Reads asked before the waiting move that were unanswered when its flushes were answered;
    // of those the moves made left, the ones not yet counted off (TakeLateAnswer).
    int m_moveUnanswered = 0;
    int m_lateAnswers = 0;
    // When the last callback ended, and when a read was last asked, refused or answered (tick
    // counts).
    ULONGLONG m_lastAnswer = 0;
    ULONGLONG m_lastReadActivity = 0;
    // Set while nothing is asked and no callback runs (manual reset).
    KernelHandle m_quiet;
    // Set while no read's call is inside the reader (manual reset).
    KernelHandle m_noneInside;
    // Set while every read asked was answered, and no call is inside (manual reset).
    KernelHandle m_readsAnswered;
    // Set while no flush is pending (manual reset).
    KernelHandle m_noFlushPending;
    // Set when the moves asked so far have ended (manual reset).
    KernelHandle m_moveEnded;
    // Advances a waiting move that no answer of the reader's advances; closed last, after the
    // destructor has stopped it.
    struct TimerClose {
        void operator()(PTP_TIMER timer) const { CloseThreadpoolTimer(timer); }
    };
    std::unique_ptr<TP_TIMER, TimerClose> m_timer;
};

} // namespace Quillmark

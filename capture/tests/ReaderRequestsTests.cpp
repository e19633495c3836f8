// What a reader path asks of its source reader, the one way it moves one and the one way it lets
// go of one, against a reader of the test's own: refused requests leave nothing behind, moves and
// reads reach the reader in the order asked, a request the reader never answers holds up neither
// its callbacks nor the release, a read inside the reader stays counted, and a move nobody waits
// for that fails is told.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <gtest/gtest.h>

#include "capture/ReaderRequests.h"
#include "capture/tests/FakeSourceReader.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {
namespace {

// Far beyond anything the release waits for: only a hang runs into it.
constexpr DWORD kHangGuard = 20000;

KernelHandle NewEvent()
{
    return KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// The reader's answer to a flush, on a thread of its own as Wine answers on one of its queue's.
void AnswerFlush(ReaderRequests& requests, std::vector<std::thread>& answers)
{
    answers.emplace_back([&requests] { ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Flush); });
}

// Waits for the reader's answers given so far; the list is then empty for those to come.
void JoinAnswers(std::vector<std::thread>& answers)
{
    for (std::thread& answer : answers) {
        answer.join();
    }
    answers.clear();
}

// Refused reads and flushes, alone or after a read that waits: each leaves the count as it was,
// and the release finds the reader quiet (a read still waiting is dropped by the release's
// flush, whose answer answers it) instead of waiting out its bound.
TEST(ReaderRequestsTest, RefusedRequestsLeaveTheCountAndTheQuietAsTheyWere)
{
    enum Step { AcceptedRead, RefusedRead, RefusedFlush };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int outstanding;
    };
    const Case cases[] = {
        {"a refused read", {RefusedRead}, 0},
        {"a refused flush", {RefusedFlush}, 0},
        {"a refused read, then a refused flush", {RefusedRead, RefusedFlush}, 0},
        {"a read that waits, then a refused read and flush", {AcceptedRead, RefusedRead, RefusedFlush}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        std::atomic<bool> refuse{false};
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&] { return refuse ? MF_E_NOTACCEPTING : S_OK; },
            [&]() -> HRESULT {
                if (refuse) {
                    return MF_E_NOTACCEPTING;
                }
                AnswerFlush(requests, answers);
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        for (const Step step : c.steps) {
            refuse = step != AcceptedRead;
            const HRESULT hr = step == RefusedFlush ? requests.Flush() : requests.Read(0);
            EXPECT_EQ(step == AcceptedRead ? S_OK : MF_E_NOTACCEPTING, hr);
        }
        EXPECT_EQ(c.outstanding, requests.Outstanding());
        refuse = false;
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_EQ(0, requests.Outstanding());
        EXPECT_TRUE(gone);
    }
}

// A read the reader never answers (Wine's waits for a seek that never ends): the reader's other
// callbacks still run, and the release returns within its bound, out of time whether the flush
// it asks is answered or not, since the read is still inside the reader. The reader, let go of
// by its owner, stays until the read that is inside it returns.
TEST(ReaderRequestsTest, AReadThatNeverReturnsHoldsUpNeitherTheCallbacksNorTheRelease)
{
    struct Case {
        const char* name;
        bool flushAnswered;
        HRESULT released;
    };
    const Case cases[] = {
        {"the flush answered", true, HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
        {"the flush unanswered", false, HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        const KernelHandle inside = NewEvent();
        const KernelHandle leave = NewEvent();
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                SetEvent(inside.Get());
                WaitForSingleObject(leave.Get(), INFINITE);
                return S_OK;
            },
            [&]() -> HRESULT {
                if (c.flushAnswered) {
                    AnswerFlush(requests, answers);
                }
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        std::thread seek([&] { requests.Read(0); });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), kHangGuard));

        // An event of the reader's, while the read waits inside it.
        const KernelHandle eventDone = NewEvent();
        std::thread event([&] {
            ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Event);
            SetEvent(eventDone.Get());
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(eventDone.Get(), kHangGuard));

        HRESULT released = E_PENDING;
        const KernelHandle releaseDone = NewEvent();
        std::thread close([&] {
            released = requests.Release(reader);
            SetEvent(releaseDone.Get());
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(releaseDone.Get(), kHangGuard));
        EXPECT_FALSE(gone);

        SetEvent(leave.Get());
        seek.join();
        event.join();
        close.join();
        JoinAnswers(answers);
        EXPECT_EQ(c.released, released);
        EXPECT_TRUE(gone);
    }
}

// A move sets the reader's position only at its flush's answer, and a read asked meanwhile
// reaches the reader only after the position; so does a read the reader refused because a flush
// was pending, which is asked again at the answer instead of being reported. The move answers
// what setting the position answered.
TEST(ReaderRequestsTest, MovesAndReadsReachTheReaderInTheOrderAsked)
{
    struct Case {
        const char* name;
        bool move;
        HRESULT position;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a read asked while a move waits", true, S_OK, {"flush", "position", "read"}},
        {"a read refused while a flush is pending", false, S_OK, {"flush", "refused read", "read"}},
        {"a position the reader refuses", true, E_FAIL, {"flush", "refused position", "read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        std::mutex lock;
        std::vector<std::string> calls;
        const auto call = [&](const char* name) {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back(name);
        };
        std::atomic<bool> flushPending{false};
        std::atomic<bool> answerFlushes{false};
        std::vector<std::thread> answers;
        const KernelHandle flushed = NewEvent();
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                call(flushPending ? "refused read" : "read");
                return flushPending ? MF_E_NOTACCEPTING : S_OK;
            },
            [&]() -> HRESULT {
                if (answerFlushes) {
                    AnswerFlush(requests, answers);
                    return S_OK;
                }
                call("flush");
                flushPending = true;
                SetEvent(flushed.Get());
                return S_OK;
            },
            gone,
            [&]() -> HRESULT {
                call(SUCCEEDED(c.position) ? "position" : "refused position");
                return c.position;
            }));
        requests.Begin(reader.Get());
        HRESULT moved = E_PENDING;
        std::thread move;
        if (c.move) {
            move = std::thread([&] { moved = requests.Move(10000000); });
        } else {
            EXPECT_EQ(S_OK, requests.Flush());
        }
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(flushed.Get(), kHangGuard));
        EXPECT_EQ(S_OK, requests.Read(0));
        flushPending = false;
        AnswerFlush(requests, answers);
        JoinAnswers(answers);
        if (move.joinable()) {
            move.join();
            EXPECT_EQ(c.position, moved);
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            EXPECT_EQ(c.calls, calls);
        }
        EXPECT_EQ(1, requests.Outstanding());
        answerFlushes = true;
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
    }
}

// Reads asked while a move waits reach the reader once it has moved: a stream's other than the
// apart one once, however many were asked (each answer of such a read asks the next, so two would
// read on beside each other, each taking the other's samples), and each of the apart stream's.
TEST(ReaderRequestsTest, ReadsHeldForAMoveReadOnOnceAndTheApartStreamsEach)
{
    constexpr DWORD kPicture = 0;
    constexpr DWORD kSound = 1;
    ReaderRequests requests;
    std::atomic<int> reads{0};
    std::atomic<bool> answerFlushes{false};
    std::vector<std::thread> answers;
    const KernelHandle flushed = NewEvent();
    std::atomic<bool> gone{false};
    ComPtr<IMFSourceReader> reader(new FakeSourceReader(
        [&]() -> HRESULT {
            ++reads;
            return S_OK;
        },
        [&]() -> HRESULT {
            if (answerFlushes) {
                AnswerFlush(requests, answers);
            }
            SetEvent(flushed.Get());
            return S_OK;
        },
        gone, [] { return S_OK; }));
    requests.Begin(reader.Get());
    requests.SetApart(kSound);
    ASSERT_EQ(S_OK, requests.AskMove(10000000));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(flushed.Get(), kHangGuard));
    for (const DWORD stream : {kPicture, kSound, kPicture, kSound, kPicture}) {
        EXPECT_EQ(S_OK, requests.Read(stream));
    }
    EXPECT_EQ(0, reads.load());
    answerFlushes = true;
    AnswerFlush(requests, answers);
    JoinAnswers(answers);
    EXPECT_EQ(1u, requests.LastMoves().made);
    EXPECT_EQ(3, reads.load());
    EXPECT_EQ(S_OK, requests.Release(reader));
    JoinAnswers(answers);
    EXPECT_TRUE(gone);
}

// A read an answer chose under the moves its callback began under is asked only while no move
// was asked or made since: one chosen before a move that waits, or before one made, asks
// nothing and is not held for after the move (its answer would have come from before the move);
// one chosen under the moves as they are is asked.
TEST(ReaderRequestsTest, AReadChosenBeforeAMoveIsNotAskedAfterIt)
{
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "a move made" : "a move waiting");
        ReaderRequests requests;
        std::atomic<int> reads{0};
        std::atomic<bool> answerFlushes{made};
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                ++reads;
                return S_OK;
            },
            [&]() -> HRESULT {
                if (answerFlushes) {
                    AnswerFlush(requests, answers);
                }
                return S_OK;
            },
            gone, [] { return S_OK; }));
        requests.Begin(reader.Get());
        const ReaderRequests::Moves before = requests.LastMoves();
        ASSERT_TRUE(requests.MoveUnlessMoving(10000000, before));
        JoinAnswers(answers);
        EXPECT_EQ(!made, requests.LastMoves().waiting);
        EXPECT_EQ(S_FALSE, requests.ReadAfter(0, before));
        EXPECT_EQ(0, reads.load());
        if (!made) {
            // Nothing was held for after the move: its flush's answer makes it and asks nothing.
            EXPECT_EQ(1, requests.Outstanding());
            AnswerFlush(requests, answers);
            JoinAnswers(answers);
            EXPECT_FALSE(requests.LastMoves().waiting);
            EXPECT_EQ(0, reads.load());
        }
        EXPECT_EQ(S_OK, requests.ReadAfter(0, requests.LastMoves()));
        EXPECT_EQ(1, reads.load());
        {
            const ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Read, 0);
        }
        answerFlushes = true;
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
    }
}

// Wine's ReadSample waits inside the call while a seek of the source is under way and takes the
// read only when the seek is done, after a flush asked and answered meanwhile: the read is still
// counted after that answer, and the release waits for the call to return and flushes what the
// reader took, whichever flush came while the call was inside, the seek's or the release's own.
// Nothing is reported quiet, and the reader is not let go of, while the call is inside.
TEST(ReaderRequestsTest, AFlushAnsweredWhileAReadIsInsideTheReaderLeavesTheReadCounted)
{
    struct Case {
        const char* name;
        bool seekFlush;
    };
    const Case cases[] = {{"the seek's flush", true}, {"the release's own flush", false}};
    // Time for a release that does not wait for the call to flush or return while it is inside;
    // one that waits does neither, however long this is.
    constexpr DWORD kChance = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        const KernelHandle inside = NewEvent();
        const KernelHandle leave = NewEvent();
        const KernelHandle flushed = NewEvent();
        std::atomic<bool> readInside{false};
        std::atomic<int> flushes{0};
        std::atomic<int> flushesWhileInside{0};
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                readInside = true;
                SetEvent(inside.Get());
                WaitForSingleObject(leave.Get(), kHangGuard);
                readInside = false;
                return S_OK;
            },
            [&]() -> HRESULT {
                ++flushes;
                if (readInside) {
                    ++flushesWhileInside;
                }
                SetEvent(flushed.Get());
                AnswerFlush(requests, answers);
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        std::thread seek([&] { EXPECT_EQ(S_OK, requests.Read(0)); });
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), kHangGuard));

        HRESULT released = E_PENDING;
        const KernelHandle releaseDone = NewEvent();
        std::thread close;
        if (c.seekFlush) {
            EXPECT_EQ(S_OK, requests.Flush());
            JoinAnswers(answers);
            EXPECT_EQ(1, requests.Outstanding());
            SetEvent(leave.Get());
            seek.join();
            EXPECT_EQ(1, requests.Outstanding());
            released = requests.Release(reader);
        } else {
            close = std::thread([&] {
                released = requests.Release(reader);
                SetEvent(releaseDone.Get());
            });
            const HANDLE acted[] = {releaseDone.Get(), flushed.Get()};
            WaitForMultipleObjects(2, acted, FALSE, kChance);
            EXPECT_FALSE(gone);
            SetEvent(leave.Get());
            seek.join();
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(releaseDone.Get(), kHangGuard));
            close.join();
        }
        JoinAnswers(answers);
        EXPECT_EQ(S_OK, released);
        // The seek's flush alone came while the call was inside.
        EXPECT_EQ(c.seekFlush ? 1 : 0, flushesWhileInside.load());
        EXPECT_EQ(c.seekFlush ? 2 : 1, flushes.load());
        EXPECT_EQ(0, requests.Outstanding());
        EXPECT_TRUE(gone);
    }
}

// Wine's reader runs its reads, flushes and moves as commands on a queue of several threads: a
// read asked before a move's flush may be taken after it, and after the move, and is answered
// from the place the reader left. A move therefore flushes only once the reads asked before it
// are answered (their answers tell they came while it waited), or, for a read the reader never
// answers, once they have been quiet a while; then it sets the position at the flush's answer.
// The answer to a read it left so may still come after the move, and is doubted once.
TEST(ReaderRequestsTest, AMoveFlushesOnlyOnceTheReadsAskedBeforeItAreAnswered)
{
    struct Case {
        const char* name;
        bool answered;
        ReaderRequests::ReadsWait wait;
        std::vector<std::string> calls;
    };
    // The read answered, the reads wait longer than the test: a move that flushes before the
    // answer does not wait for it.
    const Case cases[] = {
        {"the read answered", true, {60000, 60000}, {"read", "answer", "flush", "position"}},
        {"the read never answered", false, {}, {"read", "flush", "position"}},
    };
    // Time for a move that does not wait for the read to flush.
    constexpr DWORD kChance = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests(c.wait);
        std::mutex lock;
        std::vector<std::string> calls;
        const auto call = [&](const char* name) {
            std::lock_guard<std::mutex> hold(lock);
            calls.push_back(name);
        };
        std::vector<std::thread> answers;
        const KernelHandle flushed = NewEvent();
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                call("read");
                return S_OK;
            },
            [&]() -> HRESULT {
                call("flush");
                SetEvent(flushed.Get());
                AnswerFlush(requests, answers);
                return S_OK;
            },
            gone,
            [&]() -> HRESULT {
                call("position");
                return S_OK;
            }));
        requests.Begin(reader.Get());
        EXPECT_EQ(S_OK, requests.Read(0));
        HRESULT moved = E_PENDING;
        std::thread move([&] { moved = requests.Move(10000000); });
        if (c.answered) {
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(flushed.Get(), kChance));
            call("answer");
            ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Read);
            // From before the move, however soon the move is made now.
            EXPECT_TRUE(answer.MovesAtStart().waiting);
            EXPECT_EQ(0u, answer.MovesAtStart().made);
        }
        move.join();
        JoinAnswers(answers);
        EXPECT_EQ(S_OK, moved);
        {
            std::lock_guard<std::mutex> hold(lock);
            EXPECT_EQ(c.calls, calls);
        }
        const ReaderRequests::Moves moves = requests.LastMoves();
        EXPECT_FALSE(moves.waiting);
        EXPECT_EQ(1u, moves.made);
        EXPECT_EQ(10000000, moves.position);
        // The answer of a read the flush left unanswered may still come, from before the move,
        // once; an answer begun before the move is told by its moves.
        EXPECT_FALSE(requests.TakeLateAnswer(ReaderRequests::Moves{}));
        EXPECT_EQ(!c.answered, requests.TakeLateAnswer(moves));
        EXPECT_FALSE(requests.TakeLateAnswer(moves));
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
    }
}

// A read whose call is still inside the reader when a move is asked, answered on another of the
// reader's threads before the call returns, or never: the move asks its flush as soon as the call
// returns (or the reads' quiet after it has passed), not at the end of the reads' wait (longer
// here than the move's own bound, which the move would run out).
TEST(ReaderRequestsTest, AReadWhoseCallReturnsAfterItsAnswerLetsTheWaitingMoveFlush)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered while inside" : "never answered");
        ReaderRequests requests(ReaderRequests::ReadsWait{60000, answered ? 60000u : 100u});
        const KernelHandle inside = NewEvent();
        const KernelHandle leave = NewEvent();
        std::vector<std::thread> answers;
        std::atomic<int> flushes{0};
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                SetEvent(inside.Get());
                WaitForSingleObject(leave.Get(), kHangGuard);
                return S_OK;
            },
            [&]() -> HRESULT {
                ++flushes;
                AnswerFlush(requests, answers);
                return S_OK;
            },
            gone, [] { return S_OK; }));
        requests.Begin(reader.Get());
        HRESULT read = E_PENDING;
        std::thread reading([&] { read = requests.Read(0); });
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), kHangGuard));
        HRESULT moved = E_PENDING;
        std::thread move([&] { moved = requests.Move(10000000); });
        while (!requests.LastMoves().waiting) {
            Sleep(1);
        }
        if (answered) {
            ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Read);
        }
        EXPECT_EQ(0, flushes.load());
        SetEvent(leave.Get());
        reading.join();
        move.join();
        EXPECT_EQ(S_OK, read);
        EXPECT_EQ(S_OK, moved);
        EXPECT_EQ(1, flushes.load());
        EXPECT_EQ(1u, requests.LastMoves().made);
        JoinAnswers(answers);
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
    }
}

// The answers a move doubts are only those of reads the reader may still answer: taken and
// unanswered when a flush of a move is answered, and not of the stream set apart (the file's
// sound, which the reader does not answer while the picture is not read). They stay doubted
// through a later move: a seek's press and release move twice.
TEST(ReaderRequestsTest, AMoveDoubtsOnlyAnswersTheReaderMayStillGive)
{
    enum Step { ReadPicture, ReadApart, MoveAnsweringTheReadsBeforeTheFlushsAnswer, Move };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int doubted;
    };
    constexpr DWORD kPicture = 0;
    constexpr DWORD kSound = 1;
    const Case cases[] = {
        {"a picture read left", {ReadPicture, Move}, 1},
        {"a read of the apart stream left", {ReadApart, ReadApart, Move}, 0},
        {"both left", {ReadApart, ReadPicture, ReadApart, Move}, 1},
        {"a read answered between the flush and its answer", {ReadPicture, MoveAnsweringTheReadsBeforeTheFlushsAnswer}, 0},
        {"a read left by the move before", {ReadPicture, Move, Move}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads quiet a tenth of a second are old: the move flushes without their answers.
        ReaderRequests requests(ReaderRequests::ReadsWait{60000, 100});
        std::mutex lock;
        std::vector<std::thread> answers;
        int unanswered = 0;
        std::atomic<bool> answerReadsFirst{false};
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [] { return S_OK; },
            [&]() -> HRESULT {
                std::lock_guard<std::mutex> hold(lock);
                const int reads = answerReadsFirst ? std::exchange(unanswered, 0) : 0;
                answers.emplace_back([&requests, reads] {
                    for (int i = 0; i < reads; ++i) {
                        ReaderRequests::Callback read(requests, ReaderRequests::Answer::Read, kPicture);
                    }
                    ReaderRequests::Callback flush(requests, ReaderRequests::Answer::Flush);
                });
                return S_OK;
            },
            gone, [] { return S_OK; }));
        requests.Begin(reader.Get());
        requests.SetApart(kSound);
        for (const Step step : c.steps) {
            if (step == ReadPicture || step == ReadApart) {
                EXPECT_EQ(S_OK, requests.Read(step == ReadPicture ? kPicture : kSound));
                std::lock_guard<std::mutex> hold(lock);
                unanswered += step == ReadPicture ? 1 : 0;
                continue;
            }
            answerReadsFirst = step == MoveAnsweringTheReadsBeforeTheFlushsAnswer;
            EXPECT_EQ(S_OK, requests.Move(10000000));
        }
        const ReaderRequests::Moves moves = requests.LastMoves();
        int doubted = 0;
        while (requests.TakeLateAnswer(moves)) {
            ++doubted;
        }
        EXPECT_EQ(c.doubted, doubted);
        EXPECT_EQ(S_OK, requests.Release(reader));
        std::lock_guard<std::mutex> hold(lock);
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
    }
}

// A move nobody waits for (a seek's) that fails is told, with what failed it, round after round:
// a flush the reader refuses, a flush it never answers (the move's time runs out, and every later
// move, waiting on that flush, runs out too), a position it refuses. A move made tells nothing, and
// neither does one whose asker waits for it: Move answers the failure.
TEST(ReaderRequestsTest, AMoveNobodyWaitsForThatFailsIsTold)
{
    enum class Flush { Answered, Refused, NeverAnswered };
    struct Case {
        const char* name;
        Flush flush;
        HRESULT position;
        bool waited;
        HRESULT told;
    };
    const Case cases[] = {
        {"a refused flush", Flush::Refused, S_OK, false, MF_E_NOTACCEPTING},
        {"a flush never answered", Flush::NeverAnswered, S_OK, false, HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
        {"a refused position", Flush::Answered, E_FAIL, false, E_FAIL},
        {"a move made", Flush::Answered, S_OK, false, S_OK},
        {"a refused flush waited for", Flush::Refused, S_OK, true, S_OK},
    };
    constexpr int kRounds = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moves' time runs out soon where the flushes are never answered; elsewhere it is the
        // program's, long enough for the test's answers on a busy machine.
        ReaderRequests requests(ReaderRequests::ReadsWait{},
                                c.flush == Flush::NeverAnswered ? 20 : ReaderRequests::kMoveBound);
        std::mutex lock;
        std::vector<HRESULT> told;
        requests.TellFailedMoves([&](HRESULT failure) {
            std::lock_guard<std::mutex> hold(lock);
            told.push_back(failure);
        });
        std::atomic<bool> answerFlushes{c.flush == Flush::Answered};
        std::atomic<int> unanswered{0};
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [] { return S_OK; },
            [&]() -> HRESULT {
                if (c.flush == Flush::Refused && !answerFlushes) {
                    return MF_E_NOTACCEPTING;
                }
                if (answerFlushes) {
                    std::lock_guard<std::mutex> hold(lock);
                    AnswerFlush(requests, answers);
                } else {
                    ++unanswered;
                }
                return S_OK;
            },
            gone, [&] { return c.position; }));
        requests.Begin(reader.Get());
        const HRESULT failure = c.flush == Flush::Refused ? MF_E_NOTACCEPTING : c.position;
        for (int round = 0; round < kRounds; ++round) {
            const LONGLONG position = 10000000LL * (round % 7 + 1);
            if (c.waited) {
                EXPECT_EQ(failure, requests.Move(position));
                continue;
            }
            EXPECT_EQ(S_OK, requests.AskMove(position));
            const ULONGLONG start = GetTickCount64();
            while (requests.LastMoves().waiting && GetTickCount64() - start < kHangGuard) {
                Sleep(1);
            }
            EXPECT_FALSE(requests.LastMoves().waiting);
        }
        EXPECT_EQ(c.position == S_OK && c.flush == Flush::Answered ? static_cast<unsigned>(kRounds) : 0u,
                  requests.LastMoves().made);
        // The flush never answered is answered now, late, and the release's own are.
        answerFlushes = true;
        if (unanswered > 0) {
            std::lock_guard<std::mutex> hold(lock);
            AnswerFlush(requests, answers);
        }
        EXPECT_EQ(S_OK, requests.Release(reader));
        std::lock_guard<std::mutex> hold(lock);
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
        const std::vector<HRESULT> expected(c.told == S_OK ? 0 : kRounds, c.told);
        EXPECT_EQ(expected, told);
    }
}

// A read whose call returned before a flush may be taken by the reader only after the flush's
// answer (the reader runs its commands on several threads), which no count tells; and reads
// may be answered after a flush's answer, taken after it. The release flushes however little it
// counts, waits for its own flush's answer and its callbacks, and flushes again while reads
// were answered after it: the reader holds no request when it goes.
TEST(ReaderRequestsTest, AReleaseLeavesNoReadTakenAfterAFlushsAnswer)
{
    struct Case {
        const char* name;
        int reads;
        // The flush after whose answer the reader takes the reads (1 the owner's own, 2 the
        // release's first), and how many of them it answers at once; it keeps the others.
        int takenAfterFlush;
        int answered;
        int flushes;
    };
    const Case cases[] = {
        {"a read taken after the owner's flush's answer", 1, 1, 0, 2},
        {"reads taken after the release's flush's answer, one answered", 2, 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        std::mutex lock;
        // Reads asked of the reader and not taken yet, and reads it holds.
        int asked = 0;
        int held = 0;
        int flushes = 0;
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeSourceReader(
            [&]() -> HRESULT {
                std::lock_guard<std::mutex> hold(lock);
                ++asked;
                return S_OK;
            },
            [&]() -> HRESULT {
                std::lock_guard<std::mutex> hold(lock);
                held = 0;
                int answered = 0;
                if (++flushes == c.takenAfterFlush) {
                    held = std::exchange(asked, 0) - c.answered;
                    answered = c.answered;
                }
                // The reads taken after the flush are answered while its answer still runs.
                answers.emplace_back([&requests, answered] {
                    ReaderRequests::Callback flush(requests, ReaderRequests::Answer::Flush);
                    for (int i = 0; i < answered; ++i) {
                        ReaderRequests::Callback read(requests, ReaderRequests::Answer::Read);
                    }
                });
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        for (int i = 0; i < c.reads; ++i) {
            EXPECT_EQ(S_OK, requests.Read(0));
        }
        EXPECT_EQ(S_OK, requests.Flush());
        std::thread owners;
        {
            std::lock_guard<std::mutex> hold(lock);
            owners = std::move(answers.back());
            answers.pop_back();
        }
        owners.join();
        EXPECT_EQ(S_OK, requests.Release(reader));
        JoinAnswers(answers);
        EXPECT_TRUE(gone);
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(0, asked + held);
        EXPECT_EQ(c.flushes, flushes);
    }
}

} // namespace
} // namespace Quillmark::CaptureTests

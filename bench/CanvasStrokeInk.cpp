// The ink of the canvas's stroke: a freehand stroke of 500 positions, one move every 30 ms with
// the button held, drawn over the live picture on the tool's own canvas or in the program, and
// how long each move took to show its ink on the screen, with what the process's threads and, on
// the tool's own canvas, the window's thread spent meanwhile.
//
// Threads: StrokeMoves gives the positions from a thread of its own and StrokeInk reads the
// screen from another; MeasureStroke runs on the tool's main thread, which pumps the canvas
// window's messages, and reads their figures once both have stopped.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "bench/LiveViewMeasuring.h"
#include "testing/Screenshot.h"

using namespace Quillmark;

namespace LiveViewBench {

namespace {

// A freehand stroke as a hand draws it: a press, then a move to a position of its own every 30 ms
// with the button held, in rows across the picture, each row the other way from the one before,
// and the release. Every position lies farther from the ones before than the ink is wide, so
// ink there is the ink of its own move.
class StrokeMoves final : public Worker {
public:
    static constexpr int kPositions = 500;

    // The positions in screen pixels, rows from the top left of the area.
    StrokeMoves(const RECT& area, PointerSender& pointer) : m_pointer(pointer)
    {
        constexpr int kStep = 12;
        constexpr int kRowGap = 45;
        const int perRow = (area.right - area.left) / kStep;
        for (int position = 0; position < kPositions; ++position) {
            const int row = position / perRow;
            const int column = position % perRow;
            const int x = row % 2 == 0 ? area.left + column * kStep : area.left + (perRow - 1 - column) * kStep;
            m_positions.push_back(POINT{x, area.top + row * kRowGap});
        }
        m_sent.resize(m_positions.size());
    }

    const std::vector<POINT>& Positions() const { return m_positions; }
    int Sent() const { return m_sentCount; }
    Clock::time_point SentAt(int position) const { return m_sent[static_cast<size_t>(position)]; }
    bool Done() const { return m_done; }

private:
    void Run() override
    {
        for (size_t position = 0; position < m_positions.size() && !m_stop; ++position) {
            m_sent[position] = m_pointer.Send(m_positions[position], position == 0 ? MOUSEEVENTF_LEFTDOWN : 0);
            m_sentCount = static_cast<int>(position + 1);
            Sleep(kPointerStepMilliseconds);
        }
        m_pointer.Send(m_positions[static_cast<size_t>(m_sentCount) - 1], MOUSEEVENTF_LEFTUP);
        m_done = true;
    }

    PointerSender& m_pointer;
    std::vector<POINT> m_positions;
    // Written before the count that makes it readable.
    std::vector<Clock::time_point> m_sent;
    std::atomic<int> m_sentCount{0};
    std::atomic<bool> m_done{false};
};

// Watches the screen at the stroke's positions and notes when the ink of each first showed:
// when its pixel differs from what the screen showed there before the stroke.
class StrokeInk final : public Worker {
public:
    explicit StrokeInk(const StrokeMoves& moves)
        : m_moves(moves), m_before(Testing::Screenshot::OfScreen(Bounds(0, StrokeMoves::kPositions))),
          m_origin(Origin(0, StrokeMoves::kPositions)), m_inked(moves.Positions().size())
    {
    }

    // Each move's InkDelay, once the stroke is over.
    std::vector<double> Delays() const
    {
        const Testing::Screenshot after = Testing::Screenshot::OfScreen(Bounds(0, StrokeMoves::kPositions));
        std::lock_guard<std::mutex> hold(m_mutex);
        std::vector<double> delays;
        for (size_t position = 0; position < m_inked.size(); ++position) {
            delays.push_back(InkDelay(m_before, after, m_origin, m_moves.Positions()[position],
                                      m_moves.SentAt(static_cast<int>(position)), m_inked[position]));
        }
        return delays;
    }

private:
    RECT Bounds(int from, int to) const
    {
        return BoundsOf(m_moves.Positions(), static_cast<size_t>(from), static_cast<size_t>(to));
    }

    POINT Origin(int from, int to) const
    {
        const RECT bounds = Bounds(from, to);
        return POINT{bounds.left, bounds.top};
    }

    void Run() override
    {
        int first = 0;
        while (!m_stop && first < StrokeMoves::kPositions) {
            const int sent = m_moves.Sent();
            if (first >= sent) {
                Sleep(1);
                continue;
            }
            const RECT bounds = Bounds(first, sent);
            const Testing::Screenshot shot = Testing::Screenshot::OfScreen(bounds);
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> hold(m_mutex);
            for (int position = first; position < sent; ++position) {
                const POINT at = m_moves.Positions()[static_cast<size_t>(position)];
                const uint32_t before = m_before.Pixel(at.x - m_origin.x, at.y - m_origin.y);
                const uint32_t shown = shot.Pixel(at.x - bounds.left, at.y - bounds.top);
                if (m_inked[static_cast<size_t>(position)] == Clock::time_point{} &&
                    !Testing::ColorNear(before, shown, 60)) {
                    m_inked[static_cast<size_t>(position)] = now;
                }
            }
            while (first < sent && m_inked[static_cast<size_t>(first)] != Clock::time_point{}) {
                ++first;
            }
        }
    }

    const StrokeMoves& m_moves;
    const Testing::Screenshot m_before;
    const POINT m_origin;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_inked;
};

} // namespace

void MeasureStroke(int pid, const RECT& area, bool ownWindow, PointerSender& pointer,
                   const std::function<void(DWORD)>& pump)
{
    StrokeMoves moves(area, pointer);
    StrokeInk ink(moves);
    ink.Start();
    const ProcessSample start = SampleProcess(pid);
    g_handling = Clock::duration{};
    g_handlingByKind.clear();
    moves.Start();
    while (!moves.Done()) {
        pump(50);
    }
    const ProcessSample finish = SampleProcess(pid);
    // The last moves' ink may come after the release.
    pump(2000);
    moves.Stop();
    ink.Stop();
    const std::vector<double> delays = ink.Delays();
    std::vector<double> shown;
    int missing = 0;
    int unseen = 0;
    for (size_t position = 10; position < delays.size(); ++position) {
        if (std::isnan(delays[position])) {
            ++unseen;
        } else if (delays[position] < 0.0) {
            ++missing;
        } else {
            shown.push_back(delays[position]);
        }
    }
    std::printf("a freehand stroke of %d positions, one move every %d ms %s\n", StrokeMoves::kPositions,
                kPointerStepMilliseconds, pointer.Name());
    std::printf("  from a move to its ink      %.1f ms median, %.1f ms at the 95th per cent, %.1f ms at most "
                "(moves 10 to %d; %d never showed, %d not seen where the ink has the picture's colour)\n",
                Median(shown), Quantile(shown, 0.95), shown.empty() ? 0.0 : *std::max_element(shown.begin(), shown.end()),
                StrokeMoves::kPositions, missing, unseen);
    for (size_t block = 0; block < delays.size(); block += 50) {
        std::vector<double> some;
        for (size_t position = block; position < std::min(delays.size(), block + 50); ++position) {
            if (!std::isnan(delays[position]) && delays[position] >= 0.0) {
                some.push_back(delays[position]);
            }
        }
        std::printf("    moves %3zu to %3zu          %6.1f ms median, %6.1f ms at the 95th per cent\n", block + 1,
                    std::min(delays.size(), block + 50), Median(some), Quantile(some, 0.95));
    }
    if (ownWindow) {
        const double wall = Milliseconds(finish.when - start.when);
        std::printf("  user-interface thread busy %6.1f %% of the time handling messages\n",
                    100.0 * Milliseconds(g_handling) / wall);
        for (const auto& [kind, handled] : g_handlingByKind) {
            std::printf("    %-34s %6.1f %% (%d, %.1f ms each)\n", kind.c_str(), 100.0 * Milliseconds(handled.time) / wall,
                        handled.count, handled.count > 0 ? Milliseconds(handled.time) / handled.count : 0.0);
        }
    }
    PrintProcessFigures(start, finish);
}

} // namespace LiveViewBench

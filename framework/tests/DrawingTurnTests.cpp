#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace QuillmarkTest {

using Quillmark::GraphicsApiHelpers::DrawingLock;
using Quillmark::GraphicsApiHelpers::DrawingTurn;

// A thread that waits for the drawing lock while another draws over and over, taking the lock
// again the moment it lets go, gets in once the draw under way is done, not after many: the
// drawing thread gives the turn asked for before its next draw.
TEST(DrawingTurnTest, AThreadThatWaitsGetsInAfterTheDrawUnderWay)
{
    constexpr int kDraws = 1000;
    std::atomic<int> draws{0};
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        while (!stop && draws < kDraws) {
            DrawingTurn::GiveWayToAskedTurns();
            const std::lock_guard<std::recursive_mutex> drawing(DrawingLock());
            ++draws;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (int round = 0; round < 20; ++round) {
        while (draws < 2 * (round + 1) && draws < kDraws) {
            std::this_thread::yield();
        }
        const int asked = draws;
        DrawingTurn turn;
        std::unique_lock<std::recursive_mutex> drawing(DrawingLock(), std::try_to_lock);
        if (!drawing.owns_lock()) {
            turn.Ask();
            drawing.lock();
        }
        turn.Taken();
        EXPECT_LE(draws - asked, 1) << "round " << round << ": the waiting thread got in only after "
                                    << draws - asked << " draws";
    }
    stop = true;
    drawer.join();
}

} // namespace QuillmarkTest

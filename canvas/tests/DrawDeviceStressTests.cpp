// A canvas used as the program uses it, all at once: frames at 60 per second on one thread,
// recording frames composed under a recording lock on another, and scripted pointer input,
// tools, undo and erasing on the window's thread, for ten seconds. It must neither crash nor
// stop.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(10);
// Far longer than any step takes; a thread still busy then waits for a lock that never frees.
constexpr auto kStopTime = std::chrono::seconds(30);

class DrawDeviceStressTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        OpenCanvas(320, 240);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    }

    Testing::TemporaryFolder m_folder;
    Testing::TemporaryFolderRedirect m_redirect{m_folder.Path()};
};

TEST_F(DrawDeviceStressTest, FramesPointerInputAndRecordingRunTogether)
{
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    std::atomic<bool> stop{false};
    std::atomic<UINT32> sourceWidth{320};

    auto frames = std::async(std::launch::async, [&] {
        int drawn = 0;
        std::vector<uint32_t> pixels;
        for (auto next = Clock::now(); !stop; next += std::chrono::microseconds(16667)) {
            // The width the window's thread last gave the canvas; a frame of the old size may
            // still come, as from a camera that changes its format.
            const UINT32 width = sourceWidth;
            pixels.assign(static_cast<size_t>(width) * width * 9 / 16, 0xFF000000u | kPalette[drawn % 16]);
            Draw(*m_canvas, pixels, width);
            ++drawn;
            std::this_thread::sleep_until(next);
        }
        return drawn;
    });

    std::mutex recordingLock;
    std::atomic<bool> recordedSizeKept{true};
    auto recording = std::async(std::launch::async, [&] {
        int composed = 0;
        while (!stop) {
            {
                // The recorder's own lock comes first, the canvas's inside the call.
                const std::lock_guard<std::mutex> lock(recordingLock);
                int width = 0;
                int height = 0;
                const BYTE* frame = m_canvas->ComposeRecordingFrame(&width, &height);
                if (frame == nullptr || width != 320 || height != 180) {
                    recordedSizeKept = false;
                }
            }
            ++composed;
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        return composed;
    });

    // The window's thread: strokes and shapes with every tool, text, selections with their
    // duplicates and cut-outs, undo, redo, erasing, and now and then a new source size.
    const int32_t tools[] = {ShapeKindFreehand, ShapeKindArrow,   ShapeKindEraser, ShapeKindLine,
                             ShapeKindRectangle, ShapeKindEllipse, ShapeKindText,   ShapeKindSelection};
    std::minstd_rand random(11);
    std::uniform_real_distribution<float> x(-10.0f, 330.0f);
    std::uniform_real_distribution<float> y(20.0f, 220.0f);
    int steps = 0;
    const auto end = Clock::now() + kRunTime;
    while (Clock::now() < end) {
        const int32_t tool = tools[steps % 8];
        m_canvas->SetTool(tool);
        m_canvas->OnMouseEnter(x(random), y(random));
        D2D1_POINT_2F at = D2D1::Point2F(x(random), y(random));
        m_canvas->OnLeftButtonDown(at.x, at.y);
        for (int move = 0; move < 6; ++move) {
            at = D2D1::Point2F(at.x + x(random) / 10.0f - 16.0f, at.y + y(random) / 10.0f - 12.0f);
            m_canvas->OnMouseMove(at.x, at.y);
        }
        m_canvas->OnLeftButtonUp(at.x, at.y);
        if (tool == ShapeKindText) {
            m_canvas->OnChar(L'Q');
            m_canvas->OnKeyDown(VK_LEFT);
        }
        if (tool == ShapeKindSelection) {
            const bool duplicate = steps % 16 < 8;
            m_canvas->SetTool(duplicate ? ShapeKindDuplicateImage : ShapeKindCutArea);
            if (duplicate) {
                m_canvas->DuplicateSelection();
            } else {
                m_canvas->CutSelection();
            }
        }
        if (steps % 5 == 0) {
            m_canvas->Undo();
        }
        if (steps % 7 == 0) {
            m_canvas->Redo();
        }
        if (steps % 23 == 0) {
            m_canvas->EraseAll();
        }
        if (steps % 60 == 59) {
            sourceWidth = sourceWidth == 320 ? 640 : 320;
            m_canvas->SetFrameSize(sourceWidth, sourceWidth * 9 / 16);
        }
        m_canvas->OnMouseLeave();
        Testing::PumpMessagesFor(1);
        ++steps;
    }
    stop = true;

    const bool framesStopped = frames.wait_for(kStopTime) == std::future_status::ready;
    const bool recordingStopped = recording.wait_for(kStopTime) == std::future_status::ready;
    if (!framesStopped || !recordingStopped) {
        ADD_FAILURE() << "a thread did not stop: the canvas's threads wait for each other";
        // The futures would wait for ever in their destructors.
        TerminateProcess(GetCurrentProcess(), 4);
    }
    EXPECT_GT(frames.get(), 0);
    EXPECT_GT(recording.get(), 0);
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(recordedSizeKept) << "the recording frames changed their size";
    // The canvas still draws.
    EXPECT_EQ(S_OK, m_canvas->Redraw());
}

} // namespace

} // namespace QuillmarkTest

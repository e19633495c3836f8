// What pointer input reached the pane in each stroke, as the log writes it out for the tests that
// ask for it: from a history of the tests' own, into a writer of the tests' own or the file the
// switch names.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "StandInPointerHistory.h"
#include "panes/StrokeInputLog.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using Quillmark::StrokeInputLog;

namespace {

// An entry's arrival: the newest first, as the history keeps them.
void Arrive(int x, int y, DWORD time)
{
    g_history.insert(g_history.begin(), At(x, y, time));
}

// The strokes written, and a writer that waits while the test holds it.
struct Written {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> strokes;
    bool held = false;

    StrokeInputLog::Writer Writer()
    {
        return [this](const std::string& stroke) {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] { return !held; });
            strokes.push_back(stroke);
            changed.notify_all();
        };
    }
    void Hold(bool hold)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            held = hold;
        }
        changed.notify_all();
    }
    // The strokes once there are so many, within a generous bound.
    std::vector<std::string> Once(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return strokes.size() >= count; });
        return strokes;
    }
};

class StrokeInputLogTest : public ::testing::Test {
protected:
    void SetUp() override { g_history.clear(); }
};

// A glide to the press, a stroke of three moves the window saw two of, and the glide after it.
void GlideAndStroke(StrokeInputLog& log)
{
    Arrive(10, 10, 100);
    Arrive(20, 10, 116);
    log.Press(POINT{20, 10}, 130);
    Arrive(30, 12, 140);
    Arrive(40, 14, 156);
    log.Move(POINT{40, 14}, 156);
    Arrive(50, 16, 172);
    log.Move(POINT{50, 16}, 172);
    log.Release(POINT{50, 16}, 190);
    Arrive(60, 16, 210);
    log.Move(POINT{60, 16}, 210);
}

constexpr char kGlideAndStroke[] = "press 20 10 130\n"
                                   "entry 10 10 100\n"
                                   "entry 20 10 116\n"
                                   "entry 30 12 140\n"
                                   "entry 40 14 156\n"
                                   "entry 50 16 172\n"
                                   "release 50 16 190\n";

TEST_F(StrokeInputLogTest, AStrokeHoldsEveryEntryItsReadsFoundOnceOldestFirstBetweenItsPressAndRelease)
{
    Written written;
    {
        StrokeInputLog log(&ReadHistory, written.Writer());
        GlideAndStroke(log);
        // A second stroke from a position that left the screen to the left and above: the history
        // holds it as 16 bits.
        Arrive(65536 - 4, 65536 - 2, 300);
        log.Press(POINT{-4, -2}, 310);
        Arrive(3, 5, 320);
        log.Release(POINT{3, 5}, 330);
    }
    const std::vector<std::string> strokes = written.Once(2);
    ASSERT_EQ(2u, strokes.size());
    EXPECT_EQ(kGlideAndStroke, strokes[0]);
    EXPECT_EQ("press -4 -2 310\n"
              "entry 10 10 100\n"
              "entry 20 10 116\n"
              "entry 30 12 140\n"
              "entry 40 14 156\n"
              "entry 50 16 172\n"
              "entry 60 16 210\n"
              "entry -4 -2 300\n"
              "entry 3 5 320\n"
              "release 3 5 330\n",
              strokes[1]);
}

// The window's thread hands a finished stroke over and goes on; the writer writes the strokes in
// the order they ended once it can.
TEST_F(StrokeInputLogTest, TheWindowsThreadDoesNotWaitForAStrokeToBeWritten)
{
    Written written;
    written.Hold(true);
    StrokeInputLog log(&ReadHistory, written.Writer());
    std::promise<void> ended;
    std::thread window([&] {
        GlideAndStroke(log);
        Arrive(70, 20, 400);
        log.Press(POINT{70, 20}, 410);
        Arrive(80, 20, 420);
        log.Release(POINT{80, 20}, 430);
        ended.set_value();
    });
    EXPECT_EQ(std::future_status::ready, ended.get_future().wait_for(std::chrono::seconds(10)))
        << "the window's thread waited for the writer";
    written.Hold(false);
    window.join();
    const std::vector<std::string> strokes = written.Once(2);
    ASSERT_EQ(2u, strokes.size());
    EXPECT_EQ(kGlideAndStroke, strokes[0]);
    EXPECT_EQ(0u, strokes[1].find("press 70 20 410\n")) << strokes[1];
}

// Only a test that names a file in the switch gets one.
TEST_F(StrokeInputLogTest, TheStrokesGoToTheFileTheSwitchNamesAndNowhereWithoutIt)
{
    const Quillmark::Testing::TemporaryFolder folder;
    const std::filesystem::path file = std::filesystem::path(folder.Path()) / L"strokes.txt";
    struct Case {
        const char* name;
        bool switched;
    };
    for (const Case& c : {Case{"switched on", true}, Case{"switched off", false}}) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        {
            std::optional<Quillmark::Testing::ScopedEnvironmentVariable> switched;
            if (c.switched) {
                switched.emplace(StrokeInputLog::kSwitch, file.wstring());
            }
            StrokeInputLog log;
            // The system's own history, which does not hold these made-up positions at these
            // times: the reads find the newest entry of the position, or nothing.
            log.Press(POINT{1, 1}, 5);
            log.Move(POINT{2, 2}, 6);
            log.Release(POINT{3, 3}, 7);
        }
        EXPECT_EQ(c.switched, std::filesystem::exists(file));
        if (c.switched) {
            const std::string text = Quillmark::Testing::ReadFileBytes(file.wstring());
            EXPECT_EQ(0u, text.find("press 1 1 5\n")) << text;
            EXPECT_NE(std::string::npos, text.find("release 3 3 7\n")) << text;
        }
    }
}

} // namespace

} // namespace QuillmarkTest

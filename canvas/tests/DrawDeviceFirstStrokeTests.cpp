// The first stroke on a fresh page as prompt as the later ones: its press and its first moves
// cost the canvas and its device no more work than a later stroke's do. Under Wine the device
// makes drawing code the first time it draws each kind of thing on each surface and keeps it on
// the disk for later sessions (Mesa's shader cache), which would hide that work once any session
// made it: this program runs with that cache off (canvas/tests/CMakeLists.txt).
#include <algorithm>
#include <iostream>
#include <iterator>
#include <vector>

#include "DrawDeviceTestSupport.h"

namespace QuillmarkTest {

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// On the board's page of 1920 x 1080 drawing pixels, the first stroke's press, and its moves taken
// together (their median), cost no more work than a later stroke's and one paint more. Work is
// the processor time an input takes until its paint is done, on the threads that draw it (the
// process's threads that Windows lists): unlike the time on the clock, it does not grow while a
// busy machine keeps the canvas waiting. The whole process's time is told beside: it counted the
// pixels of earlier paints too, and on a busy machine a first press was seen at 530 ms against
// 110 for a later one. The unit is the work of a move's paint. Each input comes once the paint of
// the one before is done, as on a page that is already shown. The work of each of the first three
// moves is told too, and on two busy cores one of them was seen a paint over where its neighbours
// were not.
TEST_F(DrawDevicePointerTest, TheFirstStrokesPressAndFirstMovesCostNoMoreThanALaterStrokesAndAPaint)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1920, 1080));
    ChooseTool(ShapeKindFreehand);
    ASSERT_EQ(S_OK, m_canvas->ShowAtWindowSize());
    const auto painted = [&] { return Testing::PumpMessagesUntil([&] { return !Probe::RedrawPending(*m_canvas); }); };
    // Shown until what the strokes are drawn on is made, then hovered over as the pointer comes.
    ASSERT_TRUE(Testing::PumpMessagesUntil([&] {
        return Probe::InTurn(*m_canvas, [&] {
            const std::vector<const void*> surfaces = Probe::LiveSurfaces(*m_canvas);
            return surfaces[0] != nullptr && surfaces[1] != nullptr;
        });
    }));
    Enter(20.0f, 240.0f);
    ASSERT_TRUE(painted());
    for (int hover = 1; hover <= 3; ++hover) {
        Move(20.0f + 5.0f * static_cast<float>(hover), 240.0f);
        ASSERT_TRUE(painted());
    }

    // Pressed 40 units in, every 60 units down the page, eight moves of 12 units each; the work of
    // each stroke's press and moves, in that order.
    constexpr int kStrokes = 5;
    constexpr int kMoves = 8;
    std::vector<std::vector<double>> strokes;
    // The presses' work by the whole process's time, told beside.
    std::vector<double> pressesByProcess;
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
        SCOPED_TRACE(stroke);
        const float y = 90.0f + 60.0f * static_cast<float>(stroke);
        std::vector<double> work;
        ProcessorTime before = ProcessorTimeNow();
        Press(40.0f, y);
        ASSERT_TRUE(painted());
        const ProcessorTime pressed = ProcessorTimeNow();
        work.push_back(pressed.threads - before.threads);
        pressesByProcess.push_back(pressed.process - before.process);
        // What was painted is the press's ink, which Wine presents a moment after the paint.
        uint32_t shown = 0;
        Testing::PumpMessagesUntil([&] {
            shown = Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(40, static_cast<int>(y));
            return Testing::ColorNear(kLine, shown, 24);
        });
        EXPECT_TRUE(Testing::ColorNear(kLine, shown, 24)) << Testing::ColorText(shown);
        for (int move = 1; move <= kMoves; ++move) {
            before = ProcessorTimeNow();
            Move(40.0f + 12.0f * static_cast<float>(move), y + static_cast<float>(move % 2) * 6.0f);
            ASSERT_TRUE(painted());
            work.push_back(ProcessorTimeNow().threads - before.threads);
        }
        Release(40.0f + 12.0f * kMoves, y);
        ASSERT_TRUE(painted());
        strokes.push_back(work);
    }
    std::vector<double> laterMoves;
    for (int stroke = 1; stroke < kStrokes; ++stroke) {
        laterMoves.insert(laterMoves.end(), strokes[stroke].begin() + 1, strokes[stroke].end());
    }
    const double paint = Median(laterMoves);
    // The press, and the first moves, which draw the stroke's first straight and curved segments.
    const char* const inputs[] = {"the press", "the first move", "the second move", "the third move"};
    for (size_t input = 0; input < std::size(inputs); ++input) {
        std::vector<double> later;
        for (int stroke = 1; stroke < kStrokes; ++stroke) {
            later.push_back(strokes[stroke][input]);
        }
        const double first = strokes.front()[input];
        const double usual = Median(later);
        std::cout << "[figures] processor time of " << inputs[input] << " of the first stroke " << first
                  << " ms, of a later stroke's " << usual << " ms; of a move's paint " << paint << " ms (medians)"
                  << std::endl;
        if (input == 0) {
            std::cout << "[figures] by the whole process's time, the press of the first stroke "
                      << pressesByProcess.front() << " ms, of a later stroke's "
                      << Median(std::vector<double>(pressesByProcess.begin() + 1, pressesByProcess.end()))
                      << " ms (median)" << std::endl;
            EXPECT_LE(first, usual + paint) << "the first stroke's press took " << first - usual
                                            << " ms of work more than a later one's";
        }
    }
    const double firstMoves = Median(std::vector<double>(strokes.front().begin() + 1, strokes.front().end()));
    std::cout << "[figures] processor time of the first stroke's moves " << firstMoves << " ms, of a later stroke's "
              << paint << " ms (medians)" << std::endl;
    EXPECT_LE(firstMoves, paint + paint) << "the first stroke's moves took " << firstMoves - paint
                                         << " ms of work more than a later one's";
}

} // namespace

} // namespace QuillmarkTest

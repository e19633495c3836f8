// The first stroke on a fresh page as prompt as the later ones: its press and its first moves
// cost the canvas and its device no more work than a later stroke's do, and a press that comes
// while the canvas readies its layer for the first stroke waits for none of the readying still to
// come. Under Wine the device makes drawing code the first time it draws each kind of thing on
// each surface and keeps it on the disk for later sessions (Mesa's shader cache), which would
// hide that work once any session made it: this program runs with that cache off
// (canvas/tests/CMakeLists.txt).
#include <algorithm>
#include <iostream>
#include <iterator>
#include <vector>

#include "DrawDeviceTestSupport.h"

namespace QuillmarkTest {

namespace {

// The processor time of one thread, in milliseconds.
double ThreadMilliseconds(DWORD id)
{
    const auto milliseconds = [](FILETIME time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
    };
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    double time = 0.0;
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (thread != nullptr && GetThreadTimes(thread, &created, &exited, &kernel, &user) != FALSE) {
        time = milliseconds(kernel) + milliseconds(user);
    }
    if (thread != nullptr) {
        CloseHandle(thread);
    }
    return time;
}

// What an input cost, in milliseconds of processor time. Its work is that of the threads that
// Windows lists (ProcessorTimeNow). The canvas's presenter's share of it is told apart: it also
// holds the presenter's wait for the device, which under Wine spins, and on a busy machine grew
// to 120 to 340 ms for single moves whose other work was 20 to 90 ms.
struct InputTime {
    double work = 0.0;
    double presenter = 0.0;
    double process = 0.0;
};

InputTime Between(const InputTime& before, const InputTime& after)
{
    return InputTime{after.work - before.work, after.presenter - before.presenter, after.process - before.process};
}

// Under Wine a thread's processor time counts in whole ticks of 10 ms: the work between two
// readings may come out a tick over on each of the three threads that take an input and draw it.
constexpr double kReadingSlack = 3 * 10.0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each input of a stroke, the press first and then its moves.
using StrokeTime = std::vector<InputTime>;

// The work of one input of each stroke, and of every move of the strokes.
std::vector<double> WorkOf(const std::vector<StrokeTime>& strokes, size_t input)
{
    std::vector<double> work;
    for (const StrokeTime& stroke : strokes) {
        work.push_back(stroke[input].work);
    }
    return work;
}

std::vector<double> MovesWork(const std::vector<StrokeTime>& strokes)
{
    std::vector<double> work;
    for (const StrokeTime& stroke : strokes) {
        for (size_t move = 1; move < stroke.size(); ++move) {
            work.push_back(stroke[move].work);
        }
    }
    return work;
}

// On the board's page of 1920 x 1080 drawing pixels, strokes pressed 40 units in, every 60 units
// down the page, with eight moves of 12 units each. Work is the processor time an input takes
// until its paint is done, on the threads that take it and draw it (InputTime): unlike the
// time on the clock, it does not grow while a busy machine keeps the canvas waiting. Each input
// comes once the paint of the one before is done, as on a page that is already shown.
class DrawDeviceFirstStrokeTest : public DrawDevicePointerTest {
protected:
    static constexpr int kMoves = 8;
    static constexpr int kLaterStrokes = 4;

    // The pen chosen on a fresh page, shown.
    void ShowFreshPage()
    {
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1920, 1080));
        ChooseTool(ShapeKindFreehand);
        ASSERT_EQ(S_OK, m_canvas->ShowAtWindowSize());
    }

    bool Painted()
    {
        return Testing::PumpMessagesUntil([&] { return !Probe::RedrawPending(*m_canvas); });
    }

    // Hovered over as the pointer comes onto the page.
    void HoverIn()
    {
        Enter(20.0f, 240.0f);
        ASSERT_TRUE(Painted());
        for (int hover = 1; hover <= 3; ++hover) {
            Move(20.0f + 5.0f * static_cast<float>(hover), 240.0f);
            ASSERT_TRUE(Painted());
        }
    }

    InputTime Now() const
    {
        const ProcessorTime time = ProcessorTimeNow();
        return InputTime{time.threads, ThreadMilliseconds(Probe::PresenterThread(*m_canvas)), time.process};
    }

    float Row(int stroke) const { return 90.0f + 60.0f * static_cast<float>(stroke); }

    // The stroke of the row drawn: the time of its press, measured from pressedAt when the press
    // was already given then, and of each move.
    StrokeTime DrawStroke(int stroke, const InputTime* pressedAt = nullptr)
    {
        SCOPED_TRACE(stroke);
        const float y = Row(stroke);
        StrokeTime inputs;
        InputTime before = pressedAt != nullptr ? *pressedAt : Now();
        if (pressedAt == nullptr) {
            Press(40.0f, y);
        }
        EXPECT_TRUE(Painted());
        inputs.push_back(Between(before, Now()));
        // What was painted is the press's ink, which Wine presents a moment after the paint.
        uint32_t shown = 0;
        Testing::PumpMessagesUntil([&] {
            shown = Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(40, static_cast<int>(y));
            return Testing::ColorNear(kLine, shown, 24);
        });
        EXPECT_TRUE(Testing::ColorNear(kLine, shown, 24)) << Testing::ColorText(shown);
        for (int move = 1; move <= kMoves; ++move) {
            before = Now();
            Move(40.0f + 12.0f * static_cast<float>(move), y + static_cast<float>(move % 2) * 6.0f);
            EXPECT_TRUE(Painted());
            inputs.push_back(Between(before, Now()));
        }
        Release(40.0f + 12.0f * kMoves, y);
        EXPECT_TRUE(Painted());
        return inputs;
    }

    std::vector<StrokeTime> DrawLaterStrokes()
    {
        std::vector<StrokeTime> strokes;
        for (int stroke = 1; stroke <= kLaterStrokes; ++stroke) {
            strokes.push_back(DrawStroke(stroke));
        }
        return strokes;
    }

    // Tells the work of the first stroke's press against a later stroke's, with the presenter's
    // and the whole process's time beside, and judges it against a later press and a paint: the
    // work of a move's paint (the median of the later strokes' moves) is the unit, give or take
    // slack.
    static void JudgePress(const StrokeTime& first, const std::vector<StrokeTime>& later, double slack)
    {
        const double usual = Median(WorkOf(later, 0));
        const double paint = Median(MovesWork(later));
        std::vector<double> presenter;
        std::vector<double> process;
        for (const StrokeTime& stroke : later) {
            presenter.push_back(stroke.front().presenter);
            process.push_back(stroke.front().process);
        }
        std::cout << "[figures] work of the press of the first stroke " << first.front().work
                  << " ms, of a later stroke's " << usual << " ms; of a move's paint " << paint
                  << " ms (medians); the presenter's time " << first.front().presenter << " ms against "
                  << Median(presenter) << ", the whole process's " << first.front().process << " ms against "
                  << Median(process) << std::endl;
        EXPECT_LE(first.front().work, usual + paint + slack)
            << "the first stroke's press took " << first.front().work - usual << " ms of work more than a later one's";
    }

    // Tells the work of the first stroke's first three moves, and of its moves taken together
    // (their median), against a later stroke's: the first moves draw the stroke's first straight
    // and curved segments.
    static double TellMoves(const StrokeTime& first, const std::vector<StrokeTime>& later)
    {
        const char* const moves[] = {"first", "second", "third"};
        const double paint = Median(MovesWork(later));
        for (size_t move = 1; move <= std::size(moves); ++move) {
            std::cout << "[figures] work of the " << moves[move - 1] << " move of the first stroke " << first[move].work
                      << " ms (the presenter's time " << first[move].presenter << " ms), of a later stroke's "
                      << Median(WorkOf(later, move)) << " ms (median)" << std::endl;
        }
        const double firstMoves = Median(MovesWork({first}));
        std::cout << "[figures] work of the first stroke's moves " << firstMoves << " ms, of a later stroke's " << paint
                  << " ms (medians)" << std::endl;
        return firstMoves;
    }
};

// Once the canvas has readied its layer, the first stroke's press costs no more work than a later
// stroke's and one paint more, its moves taken together (their median) no more than a later
// stroke's move and one paint more, and its first three moves taken together no more than that,
// give or take the readings' ticks. The work of each of the first three moves is told too.
TEST_F(DrawDeviceFirstStrokeTest, TheFirstStrokesPressAndFirstMovesCostNoMoreThanALaterStrokesAndAPaint)
{
    ShowFreshPage();
    ASSERT_TRUE(Testing::PumpMessagesUntil(
        [&] { return Probe::InTurn(*m_canvas, [&] { return Probe::Readied(*m_canvas); }); }, 120000));
    HoverIn();
    const StrokeTime first = DrawStroke(0);
    const std::vector<StrokeTime> later = DrawLaterStrokes();
    JudgePress(first, later, 0.0);
    const double paint = Median(MovesWork(later));
    const double firstMoves = TellMoves(first, later);
    EXPECT_LE(firstMoves, paint + paint) << "the first stroke's moves took " << firstMoves - paint
                                         << " ms of work more than a later one's";
    // The first three moves draw what the first segments need: taken together, a move's work
    // that it had to make anew shows where the eight moves' median hides it.
    const double firstThree = Median({first[1].work, first[2].work, first[3].work});
    std::cout << "[figures] work of the first stroke's first three moves " << firstThree << " ms (median)" << std::endl;
    EXPECT_LE(firstThree, paint + paint + kReadingSlack) << "the first stroke's first three moves took "
                                                         << firstThree - paint << " ms of work more than a later one's";
}

// A press that comes while the canvas is still readying its layer, once what a press draws is
// rehearsed, costs no more work than a later stroke's press and one paint: it waits for none of
// the readying's steps still to come, and the device has made its code for what the press draws
// and for the pen's outline. The pointer comes onto the freshly shown page and presses in a turn
// at the canvas, which the canvas gives between two of its steps. Readied in one go, the device's
// work for all of it was still to come at that moment, and the press waited for it.
TEST_F(DrawDeviceFirstStrokeTest, APressWhileTheLayerIsReadiedCostsNoMoreThanALaterStrokesPressAndAPaint)
{
    ShowFreshPage();
    bool readyingUnderWay = false;
    InputTime pressed;
    ASSERT_TRUE(Testing::PumpMessagesUntil(
        [&] {
            return Probe::InTurn(*m_canvas, [&] {
                if (!Probe::ReadiedForAPress(*m_canvas)) {
                    return false;
                }
                readyingUnderWay = !Probe::Readied(*m_canvas);
                pressed = Now();
                EXPECT_EQ(S_OK, m_canvas->OnMouseEnter(40.0f, Row(0)));
                EXPECT_EQ(S_OK, m_canvas->OnLeftButtonDown(40.0f, Row(0)));
                return true;
            });
        },
        120000));
    ASSERT_TRUE(readyingUnderWay) << "the layer was readied before the press came";
    const StrokeTime first = DrawStroke(0, &pressed);
    const std::vector<StrokeTime> later = DrawLaterStrokes();
    JudgePress(first, later, kReadingSlack);
    // The moves of a stroke begun before the readying is over draw for themselves what was not
    // rehearsed yet: told, not judged.
    TellMoves(first, later);
}

} // namespace

} // namespace QuillmarkTest

// The pen as a person uses it in Quillmark.exe (mode pen): strokes drawn with the Freehand tool
// on the board or on the 1080p live picture, first on a fresh page, then after many more strokes
// have filled it, and how soon the ink of each press and of each move shows on the screen.
//
// Threads: the tool's main thread drives the program and gives the pointer's positions; PenInk
// reads the screen and WindowThreadAnswers asks the program's window from threads of their own,
// and both are read once stopped.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "app/tests/Journey.h"
#include "bench/LiveViewMeasuring.h"
#include "testing/Screenshot.h"

namespace LiveViewBench {

namespace {

constexpr int kPenStepPixels = 6;
constexpr int kPenStepMilliseconds = 16;
constexpr int kShortStrokeMoves = 30;
constexpr int kLongStrokeMoves = 300;
constexpr int kShortStrokesMeasured = 12;
constexpr int kLongStrokesMeasured = 2;
// Three short strokes of 180 px side by side, 24 px apart, and the long strokes' rows of 588 px
// fit left of the live picture's blue bar, where the blue ink would not show.
constexpr int kShortStrokeWidth = kShortStrokeMoves * kPenStepPixels;
constexpr int kStrokeColumns = 3;
constexpr int kColumnGap = 24;
constexpr int kLongRowWidth = kStrokeColumns * kShortStrokeWidth + (kStrokeColumns - 1) * kColumnGap;
// Rows of short strokes, and the rows of a long stroke, which goes down from one to the next in
// moves of its step: far enough apart that the 15 px wide ink of one row leaves the next alone.
constexpr int kShortRowGap = 20;
constexpr int kLongRowGap = 24;
// Where the strokes of a page's state begin, below the live picture's number strip, and how far
// down the next state's begin: 4 rows of short strokes, then two long strokes of 3 rows each;
// how far the ink reaches from a row, half its width and its smoothed edge.
constexpr int kPenMargin = 18;
constexpr int kLongStrokesTop = 3 * kShortRowGap + kLongRowGap;
constexpr int kLongStrokeHeight = 3 * kLongRowGap;
constexpr int kSetHeight = kLongStrokesTop + kLongStrokesMeasured * kLongStrokeHeight;
constexpr int kInkReach = 9;
// A move's own ink is looked for ahead of its position, this far along its way: each position
// gets a disc of ink 15 px across, so the disc of the position before ends 1.5 px past the
// move's position (its smoothed edge a pixel more) and the move's own disc 7.5 px past it, and
// the pen's circle round the pointer (radius 7.5, 1 px wide) passes by neither.
constexpr int kInkAhead = 4;
constexpr auto kFirstHalfSecond = std::chrono::milliseconds(500);
// A person's pause with the pointer at a stroke's start before pressing.
constexpr DWORD kPauseBeforePress = 300;
// How long the ink of a position is waited for before it counts as never shown.
constexpr auto kInkWaited = std::chrono::seconds(5);
// The screen is read at most this often, so that reading it leaves the machine to the program.
constexpr auto kLeastReadInterval = std::chrono::milliseconds(4);

// A stroke of the pen on the screen: the press at the first position, then a move to each next.
struct PenStroke {
    std::vector<POINT> positions;
    // Where the ink of each position shows first: the press's at its own position, a move's
    // kInkAhead pixels ahead of it.
    std::vector<POINT> watched;
};

// A stroke from the screen point: the press there, then moves of 6 px, to the right along a
// row of the width, down kLongRowGap to the next row, back along that one, and so on.
PenStroke RowsOfMoves(POINT start, int moves, int rowWidth)
{
    const int perRow = rowWidth / kPenStepPixels;
    const int perCycle = perRow + kLongRowGap / kPenStepPixels;
    PenStroke stroke{{start}, {start}};
    POINT at = start;
    for (int move = 0; move < moves; ++move) {
        const bool across = move % perCycle < perRow;
        const POINT way = across ? POINT{(move / perCycle) % 2 == 0 ? 1 : -1, 0} : POINT{0, 1};
        at = POINT{at.x + way.x * kPenStepPixels, at.y + way.y * kPenStepPixels};
        stroke.positions.push_back(at);
        stroke.watched.push_back(POINT{at.x + way.x * kInkAhead, at.y + way.y * kInkAhead});
    }
    return stroke;
}

// Watches the screen where a stroke's positions show their ink, as they are given, and notes
// when the ink of each first showed: when its pixel differs from what the screen showed there
// before the press. Also how often the screen was read, which bounds how exactly that is known.
// Threads: its own reads the screen; the caller's gives the positions and, once stopped, takes
// the figures.
class PenInk final : public Worker {
public:
    explicit PenInk(const PenStroke& stroke)
        : m_watched(stroke.watched), m_bounds(BoundsOf(m_watched, 0, m_watched.size())),
          m_before(Quillmark::Testing::Screenshot::OfScreen(m_bounds)), m_given(m_watched.size()), m_inked(m_watched.size())
    {
    }

    // The position was given to the program at that moment; positions come in their order.
    void Given(size_t position, Clock::time_point when)
    {
        m_given[position] = when;
        m_givenCount = position + 1;
    }

    // Whether the ink of every position given has shown.
    bool Shown() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const size_t given = m_givenCount;
        return std::all_of(m_inked.begin(), m_inked.begin() + static_cast<ptrdiff_t>(given),
                           [](Clock::time_point inked) { return inked != Clock::time_point{}; });
    }

    Clock::time_point GivenAt(size_t position) const { return m_given[position]; }

    // Each position's InkDelay, once stopped.
    std::vector<double> Delays() const
    {
        const Quillmark::Testing::Screenshot after = Quillmark::Testing::Screenshot::OfScreen(m_bounds);
        std::vector<double> delays;
        for (size_t position = 0; position < m_givenCount; ++position) {
            delays.push_back(InkDelay(m_before, after, POINT{m_bounds.left, m_bounds.top}, m_watched[position],
                                      m_given[position], m_inked[position]));
        }
        return delays;
    }

    // Milliseconds between one read of the screen and the next while ink was awaited.
    const std::vector<double>& ReadIntervals() const { return m_readIntervals; }

private:
    void Run() override
    {
        size_t first = 0;
        Clock::time_point lastRead{};
        while (!m_stop) {
            const size_t given = m_givenCount;
            while (first < given && (Inked(first) || Clock::now() - m_given[first] > kInkWaited)) {
                ++first;
            }
            if (first >= given) {
                lastRead = Clock::time_point{};
                Sleep(1);
                continue;
            }
            if (lastRead != Clock::time_point{}) {
                std::this_thread::sleep_until(lastRead + kLeastReadInterval);
            }
            const RECT bounds = BoundsOf(m_watched, first, given);
            const Quillmark::Testing::Screenshot shot = Quillmark::Testing::Screenshot::OfScreen(bounds);
            const Clock::time_point read = Clock::now();
            if (lastRead != Clock::time_point{}) {
                m_readIntervals.push_back(Milliseconds(read - lastRead));
            }
            lastRead = read;
            std::lock_guard<std::mutex> hold(m_mutex);
            for (size_t position = first; position < given; ++position) {
                const POINT at = m_watched[position];
                if (m_inked[position] == Clock::time_point{} &&
                    !Quillmark::Testing::ColorNear(m_before.Pixel(at.x - m_bounds.left, at.y - m_bounds.top),
                                        shot.Pixel(at.x - bounds.left, at.y - bounds.top), 60)) {
                    m_inked[position] = read;
                }
            }
        }
    }

    bool Inked(size_t position) const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_inked[position] != Clock::time_point{};
    }

    const std::vector<POINT> m_watched;
    const RECT m_bounds;
    const Quillmark::Testing::Screenshot m_before;
    // Written before the count that makes them readable.
    std::vector<Clock::time_point> m_given;
    std::atomic<size_t> m_givenCount{0};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_inked;
    std::vector<double> m_readIntervals;
};

// Gives the stroke to the program through the pointer: the pointer to its start, a pause, the
// press, each move at its time from the press however late the one before was given, and the
// release a step after the last move. With ink, tells it when each position was given, and waits
// for the ink of all of them to show, within kInkWaited.
void SendPenStroke(const PenStroke& stroke, PointerSender& pointer, PenInk* ink)
{
    pointer.Send(stroke.positions.front(), 0);
    Sleep(kPauseBeforePress);
    if (ink != nullptr) {
        ink->Start();
    }
    const std::chrono::milliseconds step(kPenStepMilliseconds);
    const Clock::time_point pressed = pointer.Send(stroke.positions.front(), MOUSEEVENTF_LEFTDOWN);
    if (ink != nullptr) {
        ink->Given(0, pressed);
    }
    for (size_t move = 1; move < stroke.positions.size(); ++move) {
        std::this_thread::sleep_until(pressed + static_cast<int>(move) * step);
        const Clock::time_point moved = pointer.Send(stroke.positions[move], 0);
        if (ink != nullptr) {
            ink->Given(move, moved);
        }
    }
    std::this_thread::sleep_until(pressed + static_cast<int>(stroke.positions.size()) * step);
    const Clock::time_point released = pointer.Send(stroke.positions.back(), MOUSEEVENTF_LEFTUP);
    if (ink != nullptr) {
        while (!ink->Shown() && Clock::now() - released < kInkWaited) {
            Sleep(20);
        }
        ink->Stop();
    }
}

// The ink times of strokes of one kind on a page in one state.
struct PenFigures {
    int strokes = 0;
    std::vector<double> presses;
    // Moves due within the first half-second after the press, and those after.
    std::vector<double> early;
    std::vector<double> later;
    // How late each move reached the X server (or SendInput) after its time.
    std::vector<double> lateness;
    int missing = 0;
    int unseen = 0;
    std::vector<double> readIntervals;
};

std::string Spread(const std::vector<double>& values)
{
    if (values.empty()) {
        return "-";
    }
    char text[160];
    std::snprintf(text, sizeof(text), "%6.0f ms median, %6.0f at the 95th per cent, %6.0f at most (%zu)",
                  Median(values), Quantile(values, 0.95), *std::max_element(values.begin(), values.end()),
                  values.size());
    return text;
}

// Draws the stroke, watching its ink, prints a line of its figures and adds them to the kind's.
void MeasurePenStroke(const PenStroke& stroke, PointerSender& pointer, PenFigures& figures)
{
    PenInk ink(stroke);
    SendPenStroke(stroke, pointer, &ink);
    const std::vector<double> delays = ink.Delays();
    std::vector<double> moves;
    for (size_t position = 0; position < delays.size(); ++position) {
        const double delay = delays[position];
        if (std::isnan(delay)) {
            ++figures.unseen;
            continue;
        }
        if (delay < 0.0) {
            ++figures.missing;
            continue;
        }
        if (position == 0) {
            figures.presses.push_back(delay);
            continue;
        }
        moves.push_back(delay);
        const Clock::duration due = static_cast<int>(position) * std::chrono::milliseconds(kPenStepMilliseconds);
        (due < kFirstHalfSecond ? figures.early : figures.later).push_back(delay);
    }
    for (size_t position = 1; position < delays.size(); ++position) {
        const Clock::duration due = static_cast<int>(position) * std::chrono::milliseconds(kPenStepMilliseconds);
        figures.lateness.push_back(Milliseconds(ink.GivenAt(position) - ink.GivenAt(0) - due));
    }
    figures.readIntervals.insert(figures.readIntervals.end(), ink.ReadIntervals().begin(), ink.ReadIntervals().end());
    figures.strokes += 1;
    const double press = delays.empty() ? -1.0 : delays.front();
    std::printf("    stroke %2d: press %6.0f ms, moves %6.0f ms median, %6.0f at most\n", figures.strokes, press,
                Median(moves), moves.empty() ? 0.0 : *std::max_element(moves.begin(), moves.end()));
}

void PrintPenFigures(const PenFigures& figures)
{
    std::printf("    press to its dot's ink       %s\n", Spread(figures.presses).c_str());
    std::printf("    moves of the first 0.5 s     %s\n", Spread(figures.early).c_str());
    std::printf("    later moves                  %s\n", Spread(figures.later).c_str());
    std::printf("    never showed %d, not seen %d (ink of the picture's colour); the screen read every %.1f ms "
                "median, %.1f at the 95th per cent; the moves given %.1f ms after their time median, %.1f at most\n",
                figures.missing, figures.unseen, Median(figures.readIntervals), Quantile(figures.readIntervals, 0.95),
                Median(figures.lateness),
                figures.lateness.empty() ? 0.0 : *std::max_element(figures.lateness.begin(), figures.lateness.end()));
}

// The machine's load as Linux counts it: the averages over 1, 5 and 15 minutes.
std::string MachineLoad()
{
    const std::string load = ReadUnixFile(L"Z:\\proc\\loadavg");
    size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field) {
        end = load.find(' ', end + (field > 0 ? 1 : 0));
    }
    return load.substr(0, end);
}

double Megabytes(const ProcessSample& sample)
{
    return static_cast<double>(sample.residentKilobytes) / 1024.0;
}

// The program's own committed memory, in MB: what Windows counts as committed and private to the
// process, its heaps and the buffers of its Direct3D resources, found by walking its address
// space. Under Wine the process's private-usage counter reads 0, and the resident figure also
// holds what the Unix side's graphics driver keeps.
double CommittedMegabytes(HANDLE process)
{
    unsigned long long committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const BYTE* at = nullptr; VirtualQueryEx(process, at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            committed += region.RegionSize;
        }
    }
    return static_cast<double>(committed) / (1024.0 * 1024.0);
}

// What the program's memory is now: resident, as Linux counts it, and its own committed memory.
std::string MemoryNow(int pid, HANDLE process)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.1f MB (%.1f committed)", Megabytes(SampleProcess(pid)),
                  CommittedMegabytes(process));
    return text;
}

// How long the program's window's thread takes to answer a message sent to its main window, asked
// every 10 ms from a thread of the tool's: what holds that thread, seen from outside.
// Threads: its own asks; the caller's takes the answers once stopped.
class WindowThreadAnswers final : public Worker {
public:
    explicit WindowThreadAnswers(HWND window) : m_window(window) {}

    // Milliseconds each answer took.
    const std::vector<double>& Answers() const { return m_answers; }

private:
    void Run() override
    {
        while (!m_stop) {
            const Clock::time_point asked = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
            m_answers.push_back(Milliseconds(Clock::now() - asked));
            Sleep(10);
        }
    }

    HWND m_window;
    std::vector<double> m_answers;
};

// The figures of the strokes after the first ones: all but those the first figures hold.
PenFigures Without(const PenFigures& all, const PenFigures& first)
{
    const auto after = [](const std::vector<double>& values, const std::vector<double>& firstValues) {
        return std::vector<double>(values.begin() + static_cast<ptrdiff_t>(firstValues.size()), values.end());
    };
    PenFigures rest;
    rest.strokes = all.strokes - first.strokes;
    rest.presses = after(all.presses, first.presses);
    rest.early = after(all.early, first.early);
    rest.later = after(all.later, first.later);
    rest.lateness = after(all.lateness, first.lateness);
    rest.missing = all.missing - first.missing;
    rest.unseen = all.unseen - first.unseen;
    rest.readIntervals = after(all.readIntervals, first.readIntervals);
    return rest;
}

// The short and the long strokes measured on the page, from the screen point on; the session's
// first stroke apart when it is among them.
void MeasurePenStrokes(const char* state, POINT topLeft, PointerSender& pointer, int pid, HWND main,
                       const PenOptions& options, bool sessionsFirst)
{
    std::printf("%s (machine load %s)\n", state, MachineLoad().c_str());
    WindowThreadAnswers answers(main);
    if (options.windowThread) {
        answers.Start();
    }
    std::printf("  short strokes: a press, %d moves of %d px every %d ms, the release\n", kShortStrokeMoves,
                kPenStepPixels, kPenStepMilliseconds);
    PenFigures shortStrokes;
    PenFigures firstStroke;
    for (int stroke = 0; stroke < kShortStrokesMeasured; ++stroke) {
        const POINT start{topLeft.x + (stroke % kStrokeColumns) * (kShortStrokeWidth + kColumnGap),
                          topLeft.y + (stroke / kStrokeColumns) * kShortRowGap};
        MeasurePenStroke(RowsOfMoves(start, kShortStrokeMoves, kShortStrokeWidth), pointer, shortStrokes);
        if (stroke == 0) {
            firstStroke = shortStrokes;
        }
    }
    PrintPenFigures(shortStrokes);
    if (sessionsFirst) {
        // What a stroke is drawn on may be made at the session's first press, so that stroke is
        // told apart from the others.
        std::printf("  the session's first stroke apart:\n");
        PrintPenFigures(firstStroke);
        std::printf("  the other short strokes:\n");
        PrintPenFigures(Without(shortStrokes, firstStroke));
    }
    std::printf("  long strokes: a press, %d moves of %d px every %d ms in rows, the release\n", kLongStrokeMoves,
                kPenStepPixels, kPenStepMilliseconds);
    PenFigures longStrokes;
    for (int stroke = 0; stroke < kLongStrokesMeasured; ++stroke) {
        const POINT start{topLeft.x, topLeft.y + kLongStrokesTop + stroke * kLongStrokeHeight};
        MeasurePenStroke(RowsOfMoves(start, kLongStrokeMoves, kLongRowWidth), pointer, longStrokes);
    }
    PrintPenFigures(longStrokes);
    answers.Stop();
    if (options.windowThread) {
        const std::vector<double>& taken = answers.Answers();
        const auto slow = std::count_if(taken.begin(), taken.end(), [](double answer) { return answer > 100.0; });
        std::printf("  the window's thread answered a message %s; %d times after more than 100 ms\n",
                    Spread(taken).c_str(), static_cast<int>(slow));
    }
    std::printf("  machine load at the end %s; resident memory %.1f MB\n", MachineLoad().c_str(),
                Megabytes(SampleProcess(pid)));
}

// Chooses Freehand in the started program and shows the board or the live picture; where the
// canvas shows it. The program's process; 0 when it did not start.
int StartWithThePen(QuillmarkTest::Journey& journey, bool board, QuillmarkTest::PicturePlace* place)
{
    const int pid = ProgramProcess(journey);
    if (pid != 0) {
        journey.Click(L"Freehand");
        *place = board ? journey.ShowBoard() : journey.LivePicture();
    }
    return pid;
}

// One canvas of a freshly started program: strokes measured on its fresh page, then the page
// filled with as many strokes more, each like a short one, and strokes measured again.
int RunPenOn(bool board, const PenOptions& options)
{
    PointerSender pointer(options.xServer);
    if (const std::string wrong = pointer.Failure(); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    QuillmarkTest::Journey journey(ProgramSetup(options.xServer));
    QuillmarkTest::PicturePlace place{};
    const int pid = StartWithThePen(journey, board, &place);
    if (pid == 0) {
        return 1;
    }
    // On the live picture the strokes end left of the blue bar, the seventh of eight.
    const float right = board ? static_cast<float>(place.width) : place.width * 6.0f / 8.0f;
    if (place.height * place.scale < kPenMargin + 2 * kSetHeight - kLongRowGap + kInkReach ||
        right * place.scale < kPenMargin + kLongRowWidth + kInkReach) {
        std::fprintf(stderr, "the canvas's %s of %.0f x %.0f px is too small for the strokes\n",
                     board ? "page" : "picture", place.width * place.scale, place.height * place.scale);
        return 1;
    }
    journey.Pause(2000);
    std::printf("pen on the %s of a fresh Quillmark.exe, the pointer %s, %d processors\n",
                board ? "board" : "1080p live picture", pointer.Name(),
                static_cast<int>(std::thread::hardware_concurrency()));
    const POINT fresh = journey.OnCanvas(place.X(0.0f) + kPenMargin, place.Y(0.0f) + kPenMargin);
    const POINT filled{fresh.x, fresh.y + kSetHeight};
    const ProcessSample started = SampleProcess(pid);
    const std::wstring canvas = board ? L"board" : L"live";
    MeasurePenStrokes("fresh page", fresh, pointer, pid, journey.Main(), options, true);
    journey.Canvas().SavePng(L"live_view_benchmark-pen-" + canvas + L"-fresh.png");

    // The strokes that fill the page go over those measured on it, three side by side and row
    // after row down to the last of them.
    const ProcessSample beforeFilling = SampleProcess(pid);
    std::vector<double> filling;
    const int rows = (options.strokesBetween + kStrokeColumns - 1) / kStrokeColumns;
    for (int stroke = 0; stroke < options.strokesBetween; ++stroke) {
        const int row = stroke / kStrokeColumns;
        const POINT start{fresh.x + (stroke % kStrokeColumns) * (kShortStrokeWidth + kColumnGap),
                          fresh.y + (rows > 1 ? row * (kSetHeight - kLongRowGap) / (rows - 1) : 0)};
        SendPenStroke(RowsOfMoves(start, kShortStrokeMoves, kShortStrokeWidth), pointer, nullptr);
        if ((stroke + 1) % 50 == 0) {
            filling.push_back(Megabytes(SampleProcess(pid)));
        }
    }
    journey.Pause(3000);
    const ProcessSample afterFilling = SampleProcess(pid);
    char state[80];
    std::snprintf(state, sizeof(state), "after %d strokes more", options.strokesBetween);
    MeasurePenStrokes(state, filled, pointer, pid, journey.Main(), options, false);
    journey.Canvas().SavePng(L"live_view_benchmark-pen-" + canvas + L"-filled.png");
    const ProcessSample last = SampleProcess(pid);

    std::printf("resident memory: %.1f MB before the fresh page's strokes; %.1f MB before the %d strokes that filled "
                "the page, %.1f MB after them: %+.1f MB, %+.2f MB a stroke; %.1f MB at the end\n",
                Megabytes(started), Megabytes(beforeFilling), options.strokesBetween, Megabytes(afterFilling),
                Megabytes(afterFilling) - Megabytes(beforeFilling),
                options.strokesBetween > 0
                    ? (Megabytes(afterFilling) - Megabytes(beforeFilling)) / options.strokesBetween
                    : 0.0,
                Megabytes(last));
    for (size_t block = 0; block < filling.size(); ++block) {
        std::printf("  after %3zu of them %8.1f MB\n", (block + 1) * 50, filling[block]);
    }
    return 0;
}

// The page's edits (mode pen with --edits): on a page of 600 strokes, how soon an undo of the
// last stroke and its redo show, and the window's thread's longest wait meanwhile; how soon a
// snapshot's file is written, and the window's thread's longest wait meanwhile; the resident
// memory over 60 undo and redo pairs on that page, over 1,000 strokes with an undo and a redo
// every 20, an eraser stroke every 50 and Erase All every 200, and over 20 snapshots. Each time
// runs from the moment the click's button went up.
constexpr int kEditedPageStrokes = 600;
constexpr int kEditRounds = 5;
constexpr int kSnapshotsTimed = 3;
constexpr int kSoakPairs = 60;
constexpr int kSoakStrokes = 1000;
constexpr int kSoakUndoEvery = 20;
constexpr int kSoakEraserEvery = 50;
constexpr int kSoakEraseEvery = 200;
constexpr int kSoakSnapshots = 20;
constexpr int kDashColumns = 20;
// How long an edit's result is waited for before it counts as never shown.
constexpr auto kEditWaited = std::chrono::seconds(60);

// A short stroke dashed off: a press, moves of 16 px every 10 ms, the release; the n-th of that
// many, row after row over the page's upper part.
void Dash(QuillmarkTest::Journey& journey, const QuillmarkTest::PicturePlace& place, int stroke, int strokes)
{
    const int rows = (strokes + kDashColumns - 1) / kDashColumns;
    const POINT at = journey.OnCanvas(
        place.X(static_cast<float>(place.width * (0.04 + 0.9 * (stroke % kDashColumns) / kDashColumns))),
        place.Y(static_cast<float>(place.height * (0.05 + 0.6 * (stroke / kDashColumns) / rows))));
    journey.Drag({at, POINT{at.x + 40, at.y + 10}}, 10, 16);
}

uint32_t ScreenPixel(POINT at)
{
    return Quillmark::Testing::Screenshot::OfScreen(RECT{at.x, at.y, at.x + 1, at.y + 1}).Pixel(0, 0);
}

// Milliseconds from the moment until the screen's pixel shows ink (inked) or shows what it did
// before the ink (bare); -1 when it does not within kEditWaited.
double UntilShown(POINT at, uint32_t bare, bool inked, Clock::time_point from)
{
    while (Clock::now() - from < kEditWaited) {
        if (Quillmark::Testing::ColorNear(bare, ScreenPixel(at), 60) != inked) {
            return Milliseconds(Clock::now() - from);
        }
        Sleep(2);
    }
    return -1.0;
}

// Clicks the control with the tooltip; the moment its button went up (the click waits 60 ms
// after it).
Clock::time_point ClickAt(QuillmarkTest::Journey& journey, const wchar_t* toolTip)
{
    journey.Click(toolTip);
    return Clock::now() - std::chrono::milliseconds(60);
}

// Clicks the snapshot button and waits for the picture of a new file in the save folder;
// milliseconds from the click to when it could be read, -1 when it could not within kEditWaited.
double TimeSnapshot(QuillmarkTest::Journey& journey)
{
    const std::vector<std::filesystem::path> before = journey.SavedFiles(L".jpg");
    const Clock::time_point clicked = ClickAt(journey, L"Snapshot with your drawing");
    while (Clock::now() - clicked < kEditWaited) {
        for (const std::filesystem::path& file : journey.SavedFiles(L".jpg")) {
            if (std::find(before.begin(), before.end(), file) == before.end() &&
                !QuillmarkTest::PictureOfFile(file).Empty()) {
                return Milliseconds(Clock::now() - clicked);
            }
        }
        Sleep(10);
    }
    return -1.0;
}

double Longest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

int RunEditsOn(bool board, const PenOptions& options)
{
    QuillmarkTest::Journey journey(ProgramSetup(options.xServer));
    QuillmarkTest::PicturePlace place{};
    const int pid = StartWithThePen(journey, board, &place);
    if (pid == 0) {
        return 1;
    }
    journey.Pause(2000);
    std::printf("edits on the %s of a fresh Quillmark.exe, the pointer %s, %d processors (machine load %s)\n",
                board ? "board" : "1080p live picture",
                options.xServer ? "through the X server" : "through SendInput",
                static_cast<int>(std::thread::hardware_concurrency()), MachineLoad().c_str());
    const ProcessSample started = SampleProcess(pid);
    for (int stroke = 0; stroke < kEditedPageStrokes; ++stroke) {
        Dash(journey, place, stroke, kEditedPageStrokes);
    }
    journey.Pause(3000);
    std::printf("  a page of %d strokes: resident memory %.1f MB before them, %.1f MB after\n", kEditedPageStrokes,
                Megabytes(started), Megabytes(SampleProcess(pid)));

    // A line across the band below the strokes, the page's last stroke, whose middle shows its
    // ink alone: undone it goes, redone it comes back; undone once more before the next round,
    // so that the page keeps its strokes.
    const POINT from = journey.OnCanvas(place.X(place.width * 0.1f), place.Y(place.height * 0.85f));
    const POINT to = journey.OnCanvas(place.X(place.width * 0.6f), place.Y(place.height * 0.85f));
    const POINT middle{(from.x + to.x) / 2, from.y};
    const uint32_t bare = ScreenPixel(middle);
    std::vector<double> undos;
    std::vector<double> redos;
    std::vector<double> undoWaits;
    std::vector<double> redoWaits;
    for (int round = 0; round < kEditRounds; ++round) {
        journey.Drag({from, to}, 16, 20);
        if (UntilShown(middle, bare, true, Clock::now()) < 0.0) {
            std::fprintf(stderr, "the line's ink did not show\n");
            return 1;
        }
        for (const bool undo : {true, false}) {
            WindowThreadAnswers answers(journey.Main());
            answers.Start();
            const Clock::time_point clicked = ClickAt(journey, undo ? L"Undo" : L"Redo");
            (undo ? undos : redos).push_back(UntilShown(middle, bare, !undo, clicked));
            answers.Stop();
            (undo ? undoWaits : redoWaits).push_back(Longest(answers.Answers()));
        }
        UntilShown(middle, bare, false, ClickAt(journey, L"Undo"));
    }
    std::printf("  an undo of the last stroke, gone from the screen  %s; the window's thread's longest wait %s\n",
                Spread(undos).c_str(), Spread(undoWaits).c_str());
    std::printf("  its redo, back on the screen                      %s; the window's thread's longest wait %s\n",
                Spread(redos).c_str(), Spread(redoWaits).c_str());
    for (int snapshot = 0; snapshot < kSnapshotsTimed; ++snapshot) {
        WindowThreadAnswers answers(journey.Main());
        answers.Start();
        const double written = TimeSnapshot(journey);
        answers.Stop();
        std::printf("  snapshot %d: its picture written %6.0f ms after the click; the window's thread's longest wait "
                    "%6.0f ms\n",
                    snapshot + 1, written, Longest(answers.Answers()));
        journey.Pause(1000);
    }

    const HANDLE process = journey.Program().Process();
    std::printf("  resident memory (and the program's own committed memory) over %d undo and redo pairs on the "
                "page (machine load %s):\n    %s at the start",
                kSoakPairs, MachineLoad().c_str(), MemoryNow(pid, process).c_str());
    for (int pair = 0; pair < kSoakPairs; ++pair) {
        journey.Click(L"Undo");
        journey.Click(L"Redo");
        if ((pair + 1) % 20 == 0) {
            std::printf(", %s after %d", MemoryNow(pid, process).c_str(), pair + 1);
        }
    }
    journey.Pause(3000);
    std::printf(", %s once settled\n", MemoryNow(pid, process).c_str());

    std::printf("  resident memory (and the program's own committed memory) over %d strokes, an undo and a redo "
                "every %d, an eraser stroke every %d, Erase All every %d (machine load %s):\n    %s at the start",
                kSoakStrokes, kSoakUndoEvery, kSoakEraserEvery, kSoakEraseEvery, MachineLoad().c_str(),
                MemoryNow(pid, process).c_str());
    for (int stroke = 0; stroke < kSoakStrokes; ++stroke) {
        Dash(journey, place, stroke % kSoakEraseEvery, kSoakEraseEvery);
        if ((stroke + 1) % kSoakUndoEvery == 0) {
            journey.Click(L"Undo");
            journey.Click(L"Redo");
        }
        if ((stroke + 1) % kSoakEraserEvery == 0) {
            // Over the stroke just drawn, then the pen again.
            journey.Click(L"Eraser");
            Dash(journey, place, stroke % kSoakEraseEvery, kSoakEraseEvery);
            journey.Click(L"Freehand");
        }
        if ((stroke + 1) % kSoakEraseEvery == 0) {
            journey.Click(L"Erase all/selection");
        }
        if ((stroke + 1) % 100 == 0) {
            std::printf(", %s after %d", MemoryNow(pid, process).c_str(), stroke + 1);
        }
    }
    journey.Pause(3000);
    std::printf(", %s once settled\n", MemoryNow(pid, process).c_str());

    std::printf("  resident memory (and the program's own committed memory) over %d snapshots:\n    %s at the start",
                kSoakSnapshots, MemoryNow(pid, process).c_str());
    for (int snapshot = 0; snapshot < kSoakSnapshots; ++snapshot) {
        TimeSnapshot(journey);
        if ((snapshot + 1) % 5 == 0) {
            std::printf(", %s after %d", MemoryNow(pid, process).c_str(), snapshot + 1);
        }
    }
    journey.Pause(3000);
    std::printf(", %s once settled\n", MemoryNow(pid, process).c_str());
    return 0;
}

} // namespace

int RunPen(const std::string& canvases, const PenOptions& options)
{
    const auto run = options.edits ? RunEditsOn : RunPenOn;
    int result = 0;
    if (canvases != "live") {
        result = run(true, options);
    }
    if (result == 0 && canvases != "board") {
        result = run(false, options);
    }
    return result;
}

} // namespace LiveViewBench

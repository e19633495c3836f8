// What showing a live camera costs: the stand-in camera's 1920 x 1080 picture at 30 frames a
// second on a real canvas window (canvas) or in Quillmark.exe itself (program), for a number of
// seconds, first alone and then while the pointer moves over the picture every 30 ms; then a
// freehand stroke of 500 positions, one every 30 ms, drawn over the picture; on the canvas, last,
// with the view frozen for 10 s while the camera goes on.
//
// For each phase it prints the frames delivered (in the program, how far the frame number on the
// screen went) and the frames shown per second (read from that number), the user-interface
// thread's and the whole process's CPU in per cent of one core, the busiest threads, and the
// resident memory at the start and the end; on the canvas, how long the pointer's moves waited
// before the window took them. For the stroke: how long each move took to show its ink on the
// screen, overall and in blocks of 50 moves, and the threads' CPU meanwhile; on the canvas also
// what the window's thread spent its time on, by the kind of message. The canvas run ends with a
// profile of one paint: the canvas's own operations on the window's thread, and the Direct2D steps
// a paint is made of, in median milliseconds.
//
// The pen (mode pen) starts Quillmark.exe afresh for the board and for the 1080p live picture,
// and draws with its Freehand tool as a hand does, a move of 6 px every 16 ms: short strokes of
// 30 moves and long ones of 300, on the fresh page, then 200 strokes more that fill it, then the
// short and long strokes again. For each: how long the press took to show its dot, and each move
// its ink, the moves of the stroke's first half-second apart from the later ones; the resident
// memory before and after the strokes that filled the page; the machine's load.
//
// The pointer's moves and presses go through SendInput, or with --pointer=x through the X
// server as a person's mouse reaches a program under Wine (the harness's pointer helper, see
// testing/XServerPointer.h).
//
// CPU and memory come from the process's files in /proc, reached through Wine's Z: drive, so
// they count Wine's own threads too (its Direct3D command thread and the software rasteriser).
// Runs under the Wine harness on its virtual display:
//   scripts/wine-harness start build/windows/wine
//   QUILLMARK_WINE_DISPLAY=1 scripts/wine-harness exec build/windows/wine
//       build/windows/app/bench/live_view_benchmark.exe canvas 20      (one line; or program 60,
//       or program 20 --pointer=x, or pen --pointer=x)
//   scripts/wine-harness stop build/windows/wine
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <d2d1.h>

#include "app/tests/Journey.h"
#include "app/tests/StandInPicture.h"
#include "canvas/DrawDevice.h"
#include "canvas/ShapeKind.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/WindowRenderTarget.h"
#include "testing/Screenshot.h"
#include "testing/XServerPointer.h"

using namespace Quillmark;
using QuillmarkTest::PicturePlace;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT32 kFrameWidth = 1920;
constexpr UINT32 kFrameHeight = 1080;
constexpr int kFramesPerSecond = 30;
constexpr int kPointerStepMilliseconds = 30;
// The preview pane of the program's 1000 x 600 main window.
constexpr int kPaneWidth = 900;
constexpr int kPaneHeight = 500;
// Linux's clock ticks per second, the unit of the times in /proc.
constexpr double kTicksPerSecond = 100.0;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Quantile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// A file of the Linux side, whole; empty when it cannot be read.
std::string ReadUnixFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    CloseHandle(file);
    return text;
}

// The Linux process of a Windows program of this Wine prefix: the newest one whose command line
// names the program. 0 when there is none.
int FindUnixProcess(const std::string& program)
{
    char prefix[MAX_PATH] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    const std::string ownPrefix = std::string("WINEPREFIX=") + prefix + '\0';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int newest = 0;
    do {
        const int pid = _wtoi(found.cFileName);
        if (pid <= newest) {
            continue;
        }
        const std::wstring folder = L"Z:\\proc\\" + std::wstring(found.cFileName);
        std::string commandLine = ReadUnixFile(folder + L"\\cmdline");
        std::transform(commandLine.begin(), commandLine.end(), commandLine.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (commandLine.find(program) == std::string::npos) {
            continue;
        }
        if (prefix[0] != '\0' && ReadUnixFile(folder + L"\\environ").find(ownPrefix) == std::string::npos) {
            continue;
        }
        newest = pid;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return newest;
}

// The user and system ticks of a stat line ("pid (name) state ..." fields 14 and 15).
long long StatTicks(const std::string& stat, std::string* name)
{
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return 0;
    }
    if (name != nullptr) {
        *name = stat.substr(open + 1, close - open - 1);
    }
    // Fields from the state on: state is field 3, utime 14, stime 15.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
        const size_t blank = stat.find(' ', at);
        fields.push_back(stat.substr(at, blank - at));
        at = blank == std::string::npos ? stat.size() : blank + 1;
    }
    if (fields.size() < 13) {
        return 0;
    }
    return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

// The process's CPU and memory as /proc has them at one moment.
struct ProcessSample {
    Clock::time_point when;
    long long processTicks = 0;
    long long mainThreadTicks = 0;
    std::map<int, std::pair<std::string, long long>> threads; // id: name, ticks
    long long residentKilobytes = 0;
};

ProcessSample SampleProcess(int pid)
{
    ProcessSample sample;
    sample.when = Clock::now();
    const std::wstring folder = L"Z:\\proc\\" + std::to_wstring(pid);
    sample.processTicks = StatTicks(ReadUnixFile(folder + L"\\stat"), nullptr);
    const std::string status = ReadUnixFile(folder + L"\\status");
    const size_t resident = status.find("VmRSS:");
    if (resident != std::string::npos) {
        sample.residentKilobytes = std::atoll(status.c_str() + resident + 6);
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\task\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const int thread = _wtoi(found.cFileName);
            if (thread <= 0) {
                continue;
            }
            std::string name;
            const long long ticks =
                StatTicks(ReadUnixFile(folder + L"\\task\\" + found.cFileName + L"\\stat"), &name);
            sample.threads[thread] = {name, ticks};
            // The Windows program's first thread, which runs its message loop, is the Linux
            // process's main thread.
            if (thread == pid) {
                sample.mainThreadTicks = ticks;
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return sample;
}

double CpuPercent(long long ticks, Clock::duration wall)
{
    return 100.0 * (static_cast<double>(ticks) / kTicksPerSecond) / (Milliseconds(wall) / 1000.0);
}

void PrintProcessFigures(const ProcessSample& start, const ProcessSample& end)
{
    const Clock::duration wall = end.when - start.when;
    std::printf("  user-interface thread CPU  %6.1f %%\n", CpuPercent(end.mainThreadTicks - start.mainThreadTicks, wall));
    std::printf("  process CPU                %6.1f %% of one core\n",
                CpuPercent(end.processTicks - start.processTicks, wall));
    // Threads of one name together: Wine's rasteriser threads share theirs.
    std::map<std::string, std::pair<int, long long>> byName;
    for (const auto& [thread, named] : end.threads) {
        const auto before = start.threads.find(thread);
        const long long ticks = named.second - (before != start.threads.end() ? before->second.second : 0);
        const std::string name = thread == end.threads.begin()->first ? named.first + " (main)" : named.first;
        byName[name].first += 1;
        byName[name].second += ticks;
    }
    std::vector<std::pair<long long, std::string>> busiest;
    for (const auto& [name, counted] : byName) {
        busiest.emplace_back(counted.second, name + " x" + std::to_string(counted.first));
    }
    std::sort(busiest.rbegin(), busiest.rend());
    for (size_t i = 0; i < busiest.size() && i < 6 && busiest[i].first > 0; ++i) {
        std::printf("    %-28s %6.1f %%\n", busiest[i].second.c_str(), CpuPercent(busiest[i].first, wall));
    }
    std::printf("  resident memory            %6.1f MB at the start, %6.1f MB at the end\n",
                static_cast<double>(start.residentKilobytes) / 1024.0, static_cast<double>(end.residentKilobytes) / 1024.0);
}

// A thread of the tool's own, from Start until Stop, which its owner calls before it goes.
class Worker {
public:
    virtual ~Worker() = default;

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

protected:
    virtual void Run() = 0;

    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

// Reads the frame number that the picture's number strip shows on the screen, as often as it
// can, and keeps every change with its time.
class ShownFrames final : public Worker {
public:
    ShownFrames(HWND pane, const PicturePlace& place) : m_pane(pane), m_place(place) {}


    // Distinct frame numbers shown between two moments, and the last one shown before a moment.
    int Between(Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return static_cast<int>(std::count_if(m_changes.begin(), m_changes.end(), [&](const auto& change) {
            return change.first >= from && change.first < to;
        }));
    }

    // How far the shown frame numbers went between two moments: the frames the camera made in
    // that time, shown or not.
    uint32_t Advance(Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        uint32_t first = 0;
        uint32_t last = 0;
        for (const auto& [when, number] : m_changes) {
            if (when < from) {
                first = number;
            } else if (when < to) {
                last = number;
            }
        }
        return first != 0 && last > first ? last - first : 0;
    }

    uint32_t Latest() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_changes.empty() ? 0 : m_changes.back().second;
    }

private:
    void Run() override
    {
        uint32_t last = UINT32_MAX;
        while (!m_stop) {
            POINT origin{static_cast<LONG>(m_place.left), static_cast<LONG>(m_place.top)};
            ClientToScreen(m_pane, &origin);
            const int width = m_place.X(static_cast<float>(CaptureFixtures::kNumberBits * CaptureFixtures::kNumberBlockSize)) -
                              static_cast<int>(m_place.left) + 1;
            const int height = m_place.Y(static_cast<float>(CaptureFixtures::kNumberBlockSize)) - static_cast<int>(m_place.top);
            const Testing::Screenshot strip =
                Testing::Screenshot::OfScreen(RECT{origin.x, origin.y, origin.x + width, origin.y + height});
            const PicturePlace place{0.0f, 0.0f, m_place.scale, m_place.width, m_place.height};
            const uint32_t number = QuillmarkTest::ShownFrameNumber(strip, place);
            if (number != last) {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_changes.emplace_back(Clock::now(), number);
                last = number;
            }
            Sleep(4);
        }
    }

    HWND m_pane;
    PicturePlace m_place;
    mutable std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, uint32_t>> m_changes;
};

// How the tool's pointer moves and presses reach the window: SendInput, or the X server through
// the harness's pointer helper.
// Threads: one thread at a time, the worker that moves the pointer.
class PointerSender {
public:
    explicit PointerSender(bool xServer)
    {
        if (xServer) {
            m_xServer = std::make_unique<Testing::XServerPointer>();
        }
    }

    // What keeps the pointer from moving; empty when it can.
    std::string Failure() const
    {
        return m_xServer && !m_xServer->Connected() ? m_xServer->Failure() : std::string();
    }

    const char* Name() const { return m_xServer ? "through the X server" : "through SendInput"; }

    // Moves the pointer to the screen position, and presses or lets go of the left button there
    // with MOUSEEVENTF_LEFTDOWN or MOUSEEVENTF_LEFTUP; when the move and the button were given:
    // through SendInput the moment they were sent, through the X server the moment the helper
    // said the X server had handled the last of them.
    Clock::time_point Send(POINT at, DWORD button)
    {
        if (m_xServer) {
            Report(m_xServer->MoveTo(at));
            if (button == MOUSEEVENTF_LEFTDOWN) {
                Report(m_xServer->Press(1));
            } else if (button == MOUSEEVENTF_LEFTUP) {
                Report(m_xServer->Release(1));
            }
            return Clock::now();
        }
        const Clock::time_point sent = Clock::now();
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + screenWidth - 1) / screenWidth);
        input.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + screenHeight - 1) / screenHeight);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
        SendInput(1, &input, sizeof(input));
        return sent;
    }

private:
    // The first thing that went wrong, once: the figures then show what it cost.
    void Report(const std::string& wrong)
    {
        if (!wrong.empty() && !m_reported) {
            std::fprintf(stderr, "%s\n", wrong.c_str());
            m_reported = true;
        }
    }

    std::unique_ptr<Testing::XServerPointer> m_xServer;
    bool m_reported = false;
};

// Moves the pointer to and fro over a point of the screen, one move every 30 ms, each to a
// position of its own, and notes when each was sent.
class PointerMoves final : public Worker {
public:
    PointerMoves(POINT centre, PointerSender& pointer) : m_centre(centre), m_pointer(pointer) {}


    // The position of a move, and which move went to a position; -1 for none.
    static constexpr int kPositions = 64;
    int MoveAt(int x) const
    {
        const int slot = x - (m_centre.x - kPositions / 2);
        return slot >= 0 && slot < kPositions ? m_lastMoveAt[slot].load() : -1;
    }

    Clock::time_point SentAt(int move) const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return move >= 0 && static_cast<size_t>(move) < m_sent.size() ? m_sent[move] : Clock::time_point{};
    }

    int Sent() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return static_cast<int>(m_sent.size());
    }

private:
    void Run() override
    {
        for (int move = 0; !m_stop; ++move) {
            // Every move lands on another column, so the one the window takes names itself.
            const int slot = (move * 7) % kPositions;
            const POINT at{m_centre.x - kPositions / 2 + slot, m_centre.y + (move % 2) * 3};
            {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_sent.push_back(Clock::now());
            }
            m_lastMoveAt[slot] = move;
            m_pointer.Send(at, 0);
            Sleep(kPointerStepMilliseconds);
        }
    }

    POINT m_centre;
    PointerSender& m_pointer;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_sent;
    std::atomic<int> m_lastMoveAt[kPositions] = {};
};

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

// The smallest rectangle of the screen that holds the points from the first to before the last.
RECT BoundsOf(const std::vector<POINT>& points, size_t from, size_t to)
{
    RECT bounds{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (size_t point = from; point < to; ++point) {
        const POINT at = points[point];
        bounds = RECT{std::min(bounds.left, at.x), std::min(bounds.top, at.y), std::max(bounds.right, at.x + 1),
                      std::max(bounds.bottom, at.y + 1)};
    }
    return bounds;
}

// Milliseconds from the giving of a position to its ink: negative where it never showed, NaN
// where the screen shows there what it did before the stroke (ink of the picture's colour). The
// screenshots begin at the origin.
double InkDelay(const Testing::Screenshot& before, const Testing::Screenshot& after, POINT origin, POINT at,
                Clock::time_point given, Clock::time_point inked)
{
    if (Testing::ColorNear(before.Pixel(at.x - origin.x, at.y - origin.y), after.Pixel(at.x - origin.x, at.y - origin.y),
                           60)) {
        return std::nan("");
    }
    return inked == Clock::time_point{} ? -1.0 : Milliseconds(inked - given);
}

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

// The stand-in camera's picture as its streaming thread hands it over: 32-bit rows bottom-up,
// the frame number in the strip at the top of the picture.
class StandInFrames {
public:
    StandInFrames() : m_pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight)
    {
        for (UINT32 y = 0; y < kFrameHeight; ++y) {
            Paint(y, 0);
        }
    }

    const BYTE* Frame(uint32_t number)
    {
        for (UINT32 y = 0; y < static_cast<UINT32>(CaptureFixtures::kNumberBlockSize); ++y) {
            Paint(y, number);
        }
        return reinterpret_cast<const BYTE*>(m_pixels.data());
    }

    size_t Bytes() const { return m_pixels.size() * 4; }

private:
    void Paint(UINT32 y, uint32_t number)
    {
        uint32_t* row = m_pixels.data() + static_cast<size_t>(kFrameHeight - 1 - y) * kFrameWidth;
        for (UINT32 x = 0; x < kFrameWidth; ++x) {
            const CaptureFixtures::Rgb rgb =
                CaptureFixtures::TestPicturePixel(static_cast<int>(x), static_cast<int>(y), kFrameWidth, number);
            row[x] = 0xFF000000u | (static_cast<uint32_t>(rgb.r) << 16) | (static_cast<uint32_t>(rgb.g) << 8) | rgb.b;
        }
    }

    std::vector<uint32_t> m_pixels;
};

// The canvas window: a main window with the preview pane as its child, whose paints and pointer
// moves reach the canvas as the program's pane passes them on.
struct CanvasWindow {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CanvasWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr || self->canvas == nullptr) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint{};
            BeginPaint(window, &paint);
            self->canvas->OnSize();
            self->canvas->Redraw();
            EndPaint(window, &paint);
            return 0;
        }
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
            const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
            if (message == WM_LBUTTONDOWN) {
                self->canvas->OnLeftButtonDown(x, y);
            } else {
                self->canvas->OnLeftButtonUp(x, y);
            }
            return 0;
        }
        if (message == WM_MOUSEMOVE) {
            const int x = static_cast<short>(LOWORD(lParam));
            const int y = static_cast<short>(HIWORD(lParam));
            self->canvas->OnMouseMove(static_cast<float>(x), static_cast<float>(y));
            if (self->pointer != nullptr) {
                POINT screen{x, y};
                ClientToScreen(window, &screen);
                const int move = self->pointer->MoveAt(screen.x);
                if (move > self->lastMove) {
                    self->lastMove = move;
                    self->taken += 1;
                    self->waits.push_back(Milliseconds(Clock::now() - self->pointer->SentAt(move)));
                }
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    DrawDevice* canvas = nullptr;
    const PointerMoves* pointer = nullptr;
    int lastMove = -1;
    int taken = 0;
    std::vector<double> waits;
};

// The time the window's thread spent handling messages, as against waiting for them, in all and
// by the kind of message, and the timer ticks among them (the canvas's frame clock).
Clock::duration g_handling{};
int g_timerTicks = 0;
struct Handled {
    Clock::duration time{};
    int count = 0;
};
std::map<std::string, Handled> g_handlingByKind;

std::string MessageKind(UINT message)
{
    switch (message) {
    case WM_TIMER:
        return "timer ticks (the canvas's paints)";
    case WM_MOUSEMOVE:
        return "pointer moves";
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return "button presses and releases";
    case WM_PAINT:
        return "paint messages";
    default:
        return "other messages";
    }
}

void PumpFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (DWORD now = start; now - start < milliseconds; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - (now - start), QS_ALLINPUT);
        MSG message{};
        while (GetTickCount() - start < milliseconds && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const Clock::time_point handled = Clock::now();
            if (message.message == WM_TIMER) {
                ++g_timerTicks;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            const Clock::duration took = Clock::now() - handled;
            g_handling += took;
            Handled& kind = g_handlingByKind[MessageKind(message.message)];
            kind.time += took;
            kind.count += 1;
        }
    }
}

// Draws the stroke over the area of the screen while the window's thread pumps its messages
// (pump; in the program, a wait; ownWindow when the window is the tool's own), and prints, per
// move, how long its ink took to show, in blocks of 50 moves, and what the process's threads
// spent meanwhile.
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

// Median milliseconds of an operation over rounds, with the messages it leaves handled between.
template <class Operation>
double TimeOperation(Operation operation, int rounds = 15)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        operation();
        times.push_back(Milliseconds(Clock::now() - start));
        PumpFor(5);
    }
    return Median(times);
}

void ProfileOnePaint(DrawDevice& canvas, HWND pane, StandInFrames& frames)
{
    std::printf("profile of one paint, median milliseconds on the window's thread\n");
    uint32_t number = 1000;
    std::printf("  %-58s %8.2f\n", "DrawFrame of a 1920x1080 frame on the window's thread",
                TimeOperation([&] { canvas.DrawFrame(frames.Frame(++number), frames.Bytes(), kFrameWidth * 4); }));
    std::printf("  %-58s %8.2f\n", "Redraw, no annotations", TimeOperation([&] { canvas.Redraw(); }));
    canvas.SetTool(ShapeKindFreehand);
    for (int stroke = 0; stroke < 20; ++stroke) {
        const float y = 40.0f + static_cast<float>(stroke) * 20.0f;
        canvas.OnLeftButtonDown(50.0f, y);
        for (int step = 1; step <= 20; ++step) {
            canvas.OnMouseMove(50.0f + static_cast<float>(step) * 35.0f, y + static_cast<float>(step % 2) * 10.0f);
        }
        canvas.OnLeftButtonUp(750.0f, y);
    }
    std::printf("  %-58s %8.2f\n", "Redraw, 20 freehand strokes", TimeOperation([&] { canvas.Redraw(); }));
    std::printf("  %-58s %8.2f\n", "pointer move with the pencil, 20 strokes",
                TimeOperation([&] { canvas.OnMouseMove(400.0f, 250.0f); }));

    // The steps, with Direct2D alone on a target of the pane.
    ComPtr<ID2D1Factory> factory;
    GraphicsApiHelpers::WindowRenderTarget target;
    if (FAILED(GraphicsApiHelpers::GetD2DFactory(&factory)) ||
        FAILED(target.Create(factory.Get(), pane, D2D1_RENDER_TARGET_TYPE_DEFAULT))) {
        std::printf("  no window target for the Direct2D steps\n");
        return;
    }
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    const BYTE* pixels = frames.Frame(1);
    const D2D1_SIZE_U full = D2D1::SizeU(kFrameWidth, kFrameHeight);
    const D2D1_SIZE_U shown = D2D1::SizeU(kPaneWidth, kPaneWidth * kFrameHeight / kFrameWidth);
    std::printf("  %-58s %8.2f\n", "CreateBitmap 1920x1080 from memory", TimeOperation([&] {
                    ComPtr<ID2D1Bitmap> bitmap;
                    target->CreateBitmap(full, pixels, kFrameWidth * 4, properties, &bitmap);
                }));
    ComPtr<ID2D1Bitmap> fullBitmap;
    ComPtr<ID2D1Bitmap> shownBitmap;
    target->CreateBitmap(full, pixels, kFrameWidth * 4, properties, &fullBitmap);
    target->CreateBitmap(shown, pixels, kFrameWidth * 4, properties, &shownBitmap);
    if (!fullBitmap || !shownBitmap) {
        return;
    }
    std::printf("  %-58s %8.2f\n", "CopyFromMemory 1920x1080",
                TimeOperation([&] { fullBitmap->CopyFromMemory(nullptr, pixels, kFrameWidth * 4); }));
    std::printf("  %-58s %8.2f\n", "CopyFromMemory 900x506",
                TimeOperation([&] { shownBitmap->CopyFromMemory(nullptr, pixels, kFrameWidth * 4); }));
    const D2D1_RECT_F band = D2D1::RectF(0.0f, 0.0f, static_cast<float>(shown.width), static_cast<float>(shown.height));
    const auto windowDraw = [&](ID2D1Bitmap* bitmap) {
        target.StartDrawing();
        target->Clear(D2D1::ColorF(0, 1.0f));
        if (bitmap != nullptr) {
            target->DrawBitmap(bitmap, band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
        target.FinishDrawing();
    };
    std::printf("  %-58s %8.2f\n", "window draw, cleared only, EndDraw", TimeOperation([&] { windowDraw(nullptr); }));
    std::printf("  %-58s %8.2f\n", "window draw of the 900x506 bitmap at its size, EndDraw",
                TimeOperation([&] { windowDraw(shownBitmap.Get()); }));
    std::printf("  %-58s %8.2f\n", "window draw of the 1920x1080 bitmap scaled, EndDraw",
                TimeOperation([&] { windowDraw(fullBitmap.Get()); }));
    ComPtr<ID2D1BitmapRenderTarget> layer;
    target->CreateCompatibleRenderTarget(D2D1::SizeF(1920.0f, 1080.0f), full, &layer);
    if (layer) {
        std::printf("  %-58s %8.2f\n", "annotation layer 1920x1080 cleared, EndDraw", TimeOperation([&] {
                        layer->BeginDraw();
                        layer->Clear(D2D1::ColorF(0, 0.0f));
                        layer->EndDraw();
                    }));
        ComPtr<ID2D1Bitmap> layerBitmap;
        layer->GetBitmap(&layerBitmap);
        std::printf("  %-58s %8.2f\n", "window draw of the 900x506 bitmap and the layer, EndDraw",
                    TimeOperation([&] {
                        target.StartDrawing();
                        target->Clear(D2D1::ColorF(0, 1.0f));
                        target->DrawBitmap(shownBitmap.Get(), band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                        target->DrawBitmap(layerBitmap.Get(), band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                        target.FinishDrawing();
                    }));
    }
}

struct Phase {
    const char* name;
    bool pointer;
};

// The view frozen for 10 s while the camera goes on: its frames are kept, none can be shown, so
// the window's thread should be as idle as without a camera. The freeze comes right after a
// frame, which then waits to be shown, as a freeze of a running camera mostly finds one.
void RunFrozen(DrawDevice& canvas, int pid, const std::atomic<uint32_t>& delivered, const ShownFrames& shown)
{
    constexpr int kFrozenSeconds = 10;
    const uint32_t before = delivered;
    while (delivered == before) {
        Sleep(1);
    }
    canvas.SetFreeze(true);
    const ProcessSample start = SampleProcess(pid);
    g_handling = Clock::duration{};
    g_timerTicks = 0;
    const uint32_t firstDelivered = delivered;
    const Clock::time_point end = start.when + std::chrono::seconds(kFrozenSeconds);
    while (Clock::now() < end) {
        PumpFor(100);
    }
    const ProcessSample finish = SampleProcess(pid);
    const double wall = Milliseconds(finish.when - start.when) / 1000.0;
    std::printf("frozen for %d s, the camera going on\n", kFrozenSeconds);
    std::printf("  frames delivered           %6.1f a second\n", (delivered - firstDelivered) / wall);
    std::printf("  frames shown               %6.1f a second\n", shown.Between(start.when, finish.when) / wall);
    std::printf("  timer ticks handled        %6.1f a second\n", g_timerTicks / wall);
    std::printf("  user-interface thread busy %6.1f %% of the time handling messages\n",
                100.0 * Milliseconds(g_handling) / Milliseconds(finish.when - start.when));
    PrintProcessFigures(start, finish);
    canvas.SetFreeze(false);
    PumpFor(500);
}

int RunCanvas(int seconds, bool xServer)
{
    PointerSender pointerSender(xServer);
    if (const std::string wrong = pointerSender.Failure(); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CanvasWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"QuillmarkLiveViewBenchmark";
    RegisterClassW(&windowClass);
    HWND main = CreateWindowExW(0, windowClass.lpszClassName, L"live view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, kPaneWidth + 100, kPaneHeight + 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    HWND pane = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_CHILD | WS_VISIBLE, 50, 50, kPaneWidth,
                                kPaneHeight, main, nullptr, windowClass.hInstance, nullptr);
    CanvasWindow paneState;
    SetWindowLongPtrW(pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paneState));
    PumpFor(300);

    const int pid = FindUnixProcess("live_view_benchmark.exe");
    auto canvas = std::make_unique<DrawDevice>();
    // As the program's pane does: the canvas is made on its start-up thread, which also opens the
    // camera and so sets the frame size.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        canvas->CreateDeviceResources(pane);
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        canvas->SetActive(true, &black, false);
        canvas->SetSourceFlip(FALSE, TRUE);
        canvas->SetVideoActive(TRUE);
        canvas->SetFrameSize(kFrameWidth, kFrameHeight);
        CoUninitialize();
    }).join();
    paneState.canvas = canvas.get();
    canvas->SetTool(ShapeKindFreehand);
    InvalidateRect(pane, nullptr, FALSE);
    PumpFor(300);

    StandInFrames frames;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> delivered{0};
    std::thread camera([&] {
        const Clock::duration period = std::chrono::microseconds(1000000 / kFramesPerSecond);
        Clock::time_point due = Clock::now();
        for (uint32_t number = 1; !stop; ++number) {
            canvas->DrawFrame(frames.Frame(number), frames.Bytes(), kFrameWidth * 4);
            delivered = number;
            due += period;
            std::this_thread::sleep_until(due);
        }
    });

    const PicturePlace place = QuillmarkTest::FittedPicture(kPaneWidth, kPaneHeight, kFrameWidth, kFrameHeight);
    ShownFrames shown(pane, place);
    shown.Start();
    // Warm-up: the first frames make what later ones reuse.
    PumpFor(3000);

    std::printf("canvas: the stand-in camera's %ux%u picture at %d frames a second on a %dx%d pane, %d s a phase, "
                "the pointer %s\n",
                kFrameWidth, kFrameHeight, kFramesPerSecond, kPaneWidth, kPaneHeight, seconds, pointerSender.Name());
    for (const Phase& phase : {Phase{"camera alone", false}, Phase{"camera and a pointer move every 30 ms", true}}) {
        POINT centre{kPaneWidth / 2, kPaneHeight / 2};
        ClientToScreen(pane, &centre);
        PointerMoves pointer(centre, pointerSender);
        paneState.pointer = phase.pointer ? &pointer : nullptr;
        paneState.lastMove = -1;
        paneState.taken = 0;
        paneState.waits.clear();
        std::vector<double> behind;
        const ProcessSample start = SampleProcess(pid);
        g_handling = Clock::duration{};
        const uint32_t firstDelivered = delivered;
        if (phase.pointer) {
            pointer.Start();
        }
        const Clock::time_point end = start.when + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            PumpFor(100);
            behind.push_back(static_cast<double>(delivered.load()) - static_cast<double>(shown.Latest()));
        }
        pointer.Stop();
        const ProcessSample finish = SampleProcess(pid);
        const double wall = Milliseconds(finish.when - start.when) / 1000.0;
        std::printf("%s\n", phase.name);
        std::printf("  frames delivered           %6.1f a second\n", (delivered - firstDelivered) / wall);
        std::printf("  frames shown               %6.1f a second (newest frame shown %0.f frames behind the camera's, "
                    "at most %.0f)\n",
                    shown.Between(start.when, finish.when) / wall, Median(behind),
                    behind.empty() ? 0.0 : *std::max_element(behind.begin(), behind.end()));
        std::printf("  user-interface thread busy %6.1f %% of the time handling messages\n",
                    100.0 * Milliseconds(g_handling) / Milliseconds(finish.when - start.when));
        PrintProcessFigures(start, finish);
        if (phase.pointer) {
            std::printf("  pointer moves              %d sent, %d taken by the window; waited %.1f ms median, %.1f ms "
                        "at the 95th per cent, %.1f ms at most\n",
                        pointer.Sent(), paneState.taken, Median(paneState.waits), Quantile(paneState.waits, 0.95),
                        paneState.waits.empty() ? 0.0
                                                : *std::max_element(paneState.waits.begin(), paneState.waits.end()));
        }
        paneState.pointer = nullptr;
    }
    RECT area{60, 80, 840, 0};
    MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&area), 2);
    MeasureStroke(pid, area, true, pointerSender, PumpFor);
    RunFrozen(*canvas, pid, delivered, shown);
    shown.Stop();
    stop = true;
    camera.join();
    PumpFor(200);
    ProfileOnePaint(*canvas, pane, frames);
    paneState.canvas = nullptr;
    canvas.reset();
    DestroyWindow(main);
    return 0;
}

// Quillmark.exe as the tool starts it: on the stand-in camera's 1920x1080 picture, the pointer
// through the X server or through SendInput.
QuillmarkTest::JourneySetup ProgramSetup(bool xServer)
{
    QuillmarkTest::JourneySetup setup;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    setup.pointer = xServer ? QuillmarkTest::PointerInput::XServer : QuillmarkTest::PointerInput::Injected;
    return setup;
}

// The started program's process; 0, with what went wrong told, when the program did not start or
// its process was not found.
int ProgramProcess(const QuillmarkTest::Journey& journey)
{
    if (!journey.Started()) {
        std::fprintf(stderr, "Quillmark.exe did not start: %s\n", journey.StartFailure().c_str());
        return 0;
    }
    const int pid = FindUnixProcess("quillmark.exe");
    if (pid == 0) {
        std::fprintf(stderr, "the program's process was not found under Z:\\proc\n");
    }
    return pid;
}

int RunProgram(int seconds, bool xServer)
{
    PointerSender pointerSender(xServer);
    if (const std::string wrong = pointerSender.Failure(); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    QuillmarkTest::Journey journey(ProgramSetup(xServer));
    const int pid = ProgramProcess(journey);
    if (pid == 0) {
        return 1;
    }
    ShownFrames shown(journey.Preview(), journey.LivePicture());
    shown.Start();
    journey.Pause(3000);
    std::printf("program: Quillmark.exe showing the stand-in camera's 1920x1080 picture at 30 frames a second, "
                "%d s a phase, the pointer %s\n",
                seconds, pointerSender.Name());
    const ProcessSample first = SampleProcess(pid);
    // The memory once a minute, from the program's start, for the soak.
    std::vector<double> minutes;
    const auto noteMinute = [&] {
        const ProcessSample now = SampleProcess(pid);
        if (now.when - first.when >= std::chrono::minutes(minutes.size() + 1)) {
            minutes.push_back(static_cast<double>(now.residentKilobytes) / 1024.0);
        }
    };
    for (const Phase& phase : {Phase{"camera alone", false}, Phase{"camera and a pointer move every 30 ms", true}}) {
        RECT pane{};
        GetClientRect(journey.Preview(), &pane);
        PointerMoves pointer(journey.OnCanvas(pane.right / 2, pane.bottom / 2), pointerSender);
        const ProcessSample start = SampleProcess(pid);
        if (phase.pointer) {
            pointer.Start();
        }
        const Clock::time_point end = start.when + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            Sleep(100);
            noteMinute();
        }
        pointer.Stop();
        const ProcessSample finish = SampleProcess(pid);
        const double wall = Milliseconds(finish.when - start.when) / 1000.0;
        std::printf("%s\n", phase.name);
        std::printf("  frames made by the camera  %6.1f a second (how far the shown frame numbers went)\n",
                    shown.Advance(start.when, finish.when) / wall);
        std::printf("  frames shown               %6.1f a second\n", shown.Between(start.when, finish.when) / wall);
        PrintProcessFigures(start, finish);
    }
    journey.Click(L"Freehand");
    const POINT topLeft = journey.OnCanvas(60, 80);
    const POINT topRight = journey.OnCanvas(840, 80);
    MeasureStroke(pid, RECT{topLeft.x, topLeft.y, topRight.x, topLeft.y}, false, pointerSender,
                  [&](DWORD milliseconds) { journey.Pause(milliseconds); });
    const ProcessSample last = SampleProcess(pid);
    std::printf("resident memory over the run: %.1f MB after the warm-up, %.1f MB at the end\n",
                static_cast<double>(first.residentKilobytes) / 1024.0, static_cast<double>(last.residentKilobytes) / 1024.0);
    for (size_t minute = 0; minute < minutes.size(); ++minute) {
        std::printf("  after %2zu min %8.1f MB\n", minute + 1, minutes[minute]);
    }
    shown.Stop();
    return 0;
}

// The pen as a person uses it in Quillmark.exe (mode pen): strokes drawn with the Freehand tool
// on the board or on the 1080p live picture, first on a fresh page, then after many more strokes
// have filled it, and how soon the ink of each press and of each move shows on the screen.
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
          m_before(Testing::Screenshot::OfScreen(m_bounds)), m_given(m_watched.size()), m_inked(m_watched.size())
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
        const Testing::Screenshot after = Testing::Screenshot::OfScreen(m_bounds);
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
            const Testing::Screenshot shot = Testing::Screenshot::OfScreen(bounds);
            const Clock::time_point read = Clock::now();
            if (lastRead != Clock::time_point{}) {
                m_readIntervals.push_back(Milliseconds(read - lastRead));
            }
            lastRead = read;
            std::lock_guard<std::mutex> hold(m_mutex);
            for (size_t position = first; position < given; ++position) {
                const POINT at = m_watched[position];
                if (m_inked[position] == Clock::time_point{} &&
                    !Testing::ColorNear(m_before.Pixel(at.x - m_bounds.left, at.y - m_bounds.top),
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
    const Testing::Screenshot m_before;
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

struct PenOptions {
    bool xServer = false;
    int strokesBetween = 200;
    bool windowThread = false;
};

// The short and the long strokes measured on the page, from the screen point on.
void MeasurePenStrokes(const char* state, POINT topLeft, PointerSender& pointer, int pid, HWND main,
                       const PenOptions& options)
{
    std::printf("%s (machine load %s)\n", state, MachineLoad().c_str());
    WindowThreadAnswers answers(main);
    if (options.windowThread) {
        answers.Start();
    }
    std::printf("  short strokes: a press, %d moves of %d px every %d ms, the release\n", kShortStrokeMoves,
                kPenStepPixels, kPenStepMilliseconds);
    PenFigures shortStrokes;
    for (int stroke = 0; stroke < kShortStrokesMeasured; ++stroke) {
        const POINT start{topLeft.x + (stroke % kStrokeColumns) * (kShortStrokeWidth + kColumnGap),
                          topLeft.y + (stroke / kStrokeColumns) * kShortRowGap};
        MeasurePenStroke(RowsOfMoves(start, kShortStrokeMoves, kShortStrokeWidth), pointer, shortStrokes);
    }
    PrintPenFigures(shortStrokes);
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
    const int pid = ProgramProcess(journey);
    if (pid == 0) {
        return 1;
    }
    journey.Click(L"Freehand");
    const PicturePlace place = board ? journey.ShowBoard() : journey.LivePicture();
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
    MeasurePenStrokes("fresh page", fresh, pointer, pid, journey.Main(), options);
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
    MeasurePenStrokes(state, filled, pointer, pid, journey.Main(), options);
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

int RunPen(const std::string& canvases, const PenOptions& options)
{
    int result = 0;
    if (canvases != "live") {
        result = RunPenOn(true, options);
    }
    if (result == 0 && canvases != "board") {
        result = RunPenOn(false, options);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "canvas";
    int seconds = 20;
    std::string canvases = "both";
    PenOptions pen;
    bool understood = true;
    for (int argument = 2; argument < argc; ++argument) {
        const std::string option = argv[argument];
        const std::string strokes = "--strokes=";
        if (option == "--pointer=x") {
            pen.xServer = true;
        } else if (option == "--pointer=sendinput") {
            pen.xServer = false;
        } else if (mode == "pen" && (option == "board" || option == "live")) {
            canvases = option;
        } else if (mode == "pen" && option.compare(0, strokes.size(), strokes) == 0 &&
                   std::atoi(option.c_str() + strokes.size()) >= 0) {
            pen.strokesBetween = std::atoi(option.c_str() + strokes.size());
        } else if (mode == "pen" && option == "--window-thread") {
            pen.windowThread = true;
        } else if (mode != "pen" && std::atoi(option.c_str()) > 0) {
            seconds = std::atoi(option.c_str());
        } else {
            understood = false;
        }
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    int result = 2;
    if (understood && mode == "canvas") {
        result = RunCanvas(seconds, pen.xServer);
    } else if (understood && mode == "program") {
        result = RunProgram(seconds, pen.xServer);
    } else if (understood && mode == "pen") {
        result = RunPen(canvases, pen);
    } else {
        std::fprintf(stderr, "usage: live_view_benchmark.exe canvas|program [seconds a phase] [--pointer=sendinput|x]\n"
                             "       live_view_benchmark.exe pen [board|live] [--strokes=200] [--window-thread] "
                             "[--pointer=sendinput|x]\n");
    }
    CoUninitialize();
    return result;
}

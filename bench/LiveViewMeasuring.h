// What the live view benchmark's parts share: the clock and the figures made of its readings,
// the program's process as /proc shows it, the tool's own threads, the pointer that gives the
// moves and presses, how a position's ink is told from the screen, Quillmark.exe as the tool
// starts it, and the message pump of the tool's own canvas window with what it handled.
//
// Threads: the message pump and its tallies belong to the tool's main thread, the window's; a
// Worker's Run to its own thread; a PointerSender to one thread at a time. The rest keeps no
// state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include "app/tests/Journey.h"
#include "testing/Screenshot.h"
#include "testing/XServerPointer.h"

namespace LiveViewBench {

using Clock = std::chrono::steady_clock;

// The pointer's moves over the picture and along the canvas's stroke, one every this often.
constexpr int kPointerStepMilliseconds = 30;

double Milliseconds(Clock::duration duration);
double Median(std::vector<double> values);
double Quantile(std::vector<double> values, double share);

// A file of the Linux side, whole; empty when it cannot be read.
std::string ReadUnixFile(const std::wstring& path);

// The Linux process of a Windows program of this Wine prefix: the newest one whose command line
// names the program. 0 when there is none.
int FindUnixProcess(const std::string& program);

// The process's CPU and memory as /proc has them at one moment.
struct ProcessSample {
    Clock::time_point when;
    long long processTicks = 0;
    long long mainThreadTicks = 0;
    std::map<int, std::pair<std::string, long long>> threads; // id: name, ticks
    long long residentKilobytes = 0;
};

ProcessSample SampleProcess(int pid);
double CpuPercent(long long ticks, Clock::duration wall);
void PrintProcessFigures(const ProcessSample& start, const ProcessSample& end);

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

// How the tool's pointer moves and presses reach the window: SendInput, or the X server through
// the harness's pointer helper.
// Threads: one thread at a time, the worker that moves the pointer.
class PointerSender {
public:
    explicit PointerSender(bool xServer)
    {
        if (xServer) {
            m_xServer = std::make_unique<Quillmark::Testing::XServerPointer>();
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

    std::unique_ptr<Quillmark::Testing::XServerPointer> m_xServer;
    bool m_reported = false;
};

// The smallest rectangle of the screen that holds the points from the first to before the last.
RECT BoundsOf(const std::vector<POINT>& points, size_t from, size_t to);

// Milliseconds from the giving of a position to its ink: negative where it never showed, NaN
// where the screen shows there what it did before the stroke (ink of the picture's colour). The
// screenshots begin at the origin.
double InkDelay(const Quillmark::Testing::Screenshot& before, const Quillmark::Testing::Screenshot& after,
                POINT origin, POINT at, Clock::time_point given, Clock::time_point inked);

// Quillmark.exe as the tool starts it: on the stand-in camera's 1920x1080 picture, the pointer
// through the X server or through SendInput.
QuillmarkTest::JourneySetup ProgramSetup(bool xServer);

// The started program's process; 0, with what went wrong told, when the program did not start or
// its process was not found.
int ProgramProcess(const QuillmarkTest::Journey& journey);

// The time the tool's own window's thread spent handling messages, as against waiting for them,
// in all and by the kind of message, and the timer ticks among them (the canvas's frame clock),
// as PumpFor counts them.
struct Handled {
    Clock::duration time{};
    int count = 0;
};
extern Clock::duration g_handling;
extern int g_timerTicks;
extern std::map<std::string, Handled> g_handlingByKind;

// Handles the tool's own window's messages for that long, counting what they took.
void PumpFor(DWORD milliseconds);

// Draws the canvas's stroke over the area of the screen while the window's thread pumps its
// messages (pump; in the program, a wait; ownWindow when the window is the tool's own), and
// prints, per move, how long its ink took to show, in blocks of 50 moves, and what the process's
// threads spent meanwhile.
void MeasureStroke(int pid, const RECT& area, bool ownWindow, PointerSender& pointer,
                   const std::function<void(DWORD)>& pump);

// The modes: the live view's cost on a canvas of the tool's own and in the program, and the pen.
int RunCanvas(int seconds, bool xServer);
int RunProgram(int seconds, bool xServer);
// A snapshot's freeze of the live picture in the program: the longest time the shown frame number
// stands still after each of so many clicks of the snapshot button.
int RunSnapshots(int snapshots, bool xServer);

struct PenOptions {
    bool xServer = false;
    int strokesBetween = 200;
    bool windowThread = false;
    // Instead of the ink: undo, redo, snapshots and Erase All on a full page.
    bool edits = false;
};
int RunPen(const std::string& canvases, const PenOptions& options);

} // namespace LiveViewBench

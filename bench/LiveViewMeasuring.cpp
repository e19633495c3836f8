// The live view benchmark's shared measuring: figures of the clock's readings, the program's
// process in /proc, the ink of a position on the screen, the program as the tool starts it, and
// the tool's own window's message pump. See LiveViewMeasuring.h.
#include "bench/LiveViewMeasuring.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace Quillmark;

namespace LiveViewBench {

namespace {

// Linux's clock ticks per second, the unit of the times in /proc.
constexpr double kTicksPerSecond = 100.0;

// The user and system ticks of a stat line ("pid (name) state ..." fields 14 and 15).
long long StatTicks(const std::string& stat, std::string* name)
{
    // The name in brackets may itself hold blanks or brackets, so the fields are counted from the
    // last closing bracket rather than from the start of the line. Text without both brackets,
    // such as the empty string ReadUnixFile gives for a process that has ended, yields 0 ticks and
    // leaves the name untouched.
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
    // Skips the closing bracket and the blank after it, so that fields[0] is the state, field 3 of
    // the line. Field 14 is then fields[11] and field 15 fields[12], which is why reading stops at
    // 13 fields and fewer count as no figure.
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

} // namespace

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Takes its own copy because it sorts. With an even count it gives the upper of the two middle
// values, not their mean: 1, 2, 3, 4 gives index 2, so 3. No values give 0.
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
    // The index is rounded down: a share of 0.95 of 30 values is 28.5, so index 28, the second
    // largest. The bound keeps a share of 1.0 on the last value instead of one past it.
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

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
    // Read until nothing more comes, not by the file's size, since files in /proc report a size of
    // 0. Appending by the count read keeps the zero bytes that separate the entries of cmdline and
    // environ.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    CloseHandle(file);
    return text;
}

int FindUnixProcess(const std::string& program)
{
    char prefix[MAX_PATH] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    // The closing zero byte ends the entry in environ, so that a prefix ending in "wine" does not
    // also match one ending in "wine2".
    const std::string ownPrefix = std::string("WINEPREFIX=") + prefix + '\0';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int newest = 0;
    do {
        const int pid = _wtoi(found.cFileName);
        // Names that are not numbers become 0 and are passed over here too, as newest starts at 0.
        // "Newest" means the highest process id that matched, whatever order the folder is listed
        // in.
        if (pid <= newest) {
            continue;
        }
        const std::wstring folder = L"Z:\\proc\\" + std::wstring(found.cFileName);
        std::string commandLine = ReadUnixFile(folder + L"\\cmdline");
        // Only the command line is put in lower case, so the caller must pass the program's name
        // in lower case already.
        std::transform(commandLine.begin(), commandLine.end(), commandLine.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (commandLine.find(program) == std::string::npos) {
            continue;
        }
        // Without WINEPREFIX in the tool's own environment, the command line alone decides.
        if (prefix[0] != '\0' && ReadUnixFile(folder + L"\\environ").find(ownPrefix) == std::string::npos) {
            continue;
        }
        newest = pid;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return newest;
}


// The moment is taken before the files are read, and they are read one after another, so the
// figures belong together only roughly. What cannot be read stays 0, and a thread that ends during
// the listing can appear with an empty name and no ticks.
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

// 50 ticks are 0.5 s of CPU, so over 1 s of wall time they give 50 %. Several busy threads
// together can pass 100 %. The wall time must not be zero.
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
        // A thread that started between the samples counts from 0. One that ended before the
        // second sample is not listed, though the process's total above may include its time.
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
    // Sorted busiest first, so the first name without ticks ends the list.
    for (size_t i = 0; i < busiest.size() && i < 6 && busiest[i].first > 0; ++i) {
        std::printf("    %-28s %6.1f %%\n", busiest[i].second.c_str(), CpuPercent(busiest[i].first, wall));
    }
    std::printf("  resident memory            %6.1f MB at the start, %6.1f MB at the end\n",
                static_cast<double>(start.residentKilobytes) / 1024.0, static_cast<double>(end.residentKilobytes) / 1024.0);
}

RECT BoundsOf(const std::vector<POINT>& points, size_t from, size_t to)
{
    // Starts inside out, so that the first point sets all four sides; an empty range returns it
    // that way. Right and bottom lie one past the points: (10, 20) and (16, 20) give 10, 20, 17,
    // 21.
    RECT bounds{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (size_t point = from; point < to; ++point) {
        const POINT at = points[point];
        bounds = RECT{std::min(bounds.left, at.x), std::min(bounds.top, at.y), std::max(bounds.right, at.x + 1),
                      std::max(bounds.bottom, at.y + 1)};
    }
    return bounds;
}

double InkDelay(const Testing::Screenshot& before, const Testing::Screenshot& after, POINT origin, POINT at,
                Clock::time_point given, Clock::time_point inked)
{
    // Tested before the inked time, so a position whose pixel looks unchanged in the later
    // screenshot gives NaN even if ink was noted there earlier.
    if (Testing::ColorNear(before.Pixel(at.x - origin.x, at.y - origin.y), after.Pixel(at.x - origin.x, at.y - origin.y),
                           60)) {
        return std::nan("");
    }
    return inked == Clock::time_point{} ? -1.0 : Milliseconds(inked - given);
}

QuillmarkTest::JourneySetup ProgramSetup(bool xServer)
{
    QuillmarkTest::JourneySetup setup;
    setup.capabilities = L"MJPG 1920x1080 VIH";
    setup.pointer = xServer ? QuillmarkTest::PointerInput::XServer : QuillmarkTest::PointerInput::Injected;
    return setup;
}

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

// PumpFor adds to these three without a lock and does not reset them, so they run on from one call
// to the next.
Clock::duration g_handling{};
int g_timerTicks = 0;
std::map<std::string, Handled> g_handlingByKind;

namespace {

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

} // namespace

void PumpFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    for (DWORD now = start; now - start < milliseconds; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - (now - start), QS_ALLINPUT);
        MSG message{};
        // The time is checked before each message, so a queue that keeps filling cannot hold the
        // pump past its end; only the handling of one last message can overrun it.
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

} // namespace LiveViewBench

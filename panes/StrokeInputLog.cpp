#include "panes/StrokeInputLog.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/UniqueHandle.h"

namespace Quillmark {

namespace {

// The file the switch names; empty when it names none.
std::wstring SwitchedFile()
{
    std::vector<wchar_t> file(MAX_PATH);
    DWORD length = GetEnvironmentVariableW(StrokeInputLog::kSwitch, file.data(), static_cast<DWORD>(file.size()));
    if (length >= file.size()) {
        file.resize(length);
        length = GetEnvironmentVariableW(StrokeInputLog::kSwitch, file.data(), static_cast<DWORD>(file.size()));
    }
    return length > 0 && length < file.size() ? std::wstring(file.data(), length) : std::wstring();
}

// Appends the text to the file, which the tests read while the program runs.
void AppendTo(const std::wstring& file, const std::string& text)
{
    const KernelHandle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        return;
    }
    DWORD written = 0;
    WriteFile(handle.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The history holds screen positions as 16-bit values, so a position left of or above the
// primary screen comes as 65536 more than it is.
POINT FromHistory(const MOUSEMOVEPOINT& point)
{
    return POINT{point.x > 32767 ? point.x - 65536 : point.x, point.y > 32767 ? point.y - 65536 : point.y};
}

} // namespace

StrokeInputLog::StrokeInputLog()
{
    const std::wstring file = SwitchedFile();
    if (!file.empty()) {
        m_reader = &GetMouseMovePointsEx;
        m_writer = [file](const std::string& stroke) { AppendTo(file, stroke); };
        m_writing = std::thread([this] { WriteFinished(); });
    }
}

StrokeInputLog::StrokeInputLog(HistoryReader reader, Writer writer)
    : m_reader(reader), m_writer(std::move(writer)), m_writing([this] { WriteFinished(); })
{
}

StrokeInputLog::~StrokeInputLog()
{
    if (!m_writing.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
    }
    m_wake.notify_one();
    m_writing.join();
}

void StrokeInputLog::Line(const char* what, POINT screen, DWORD time)
{
    char line[64] = {};
    const int length = std::snprintf(line, sizeof(line), "%s %ld %ld %lu\n", what, static_cast<long>(screen.x),
                                     static_cast<long>(screen.y), static_cast<unsigned long>(time));
    m_stroke.append(line, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof(line)) - 1)));
}

void StrokeInputLog::Read(POINT screen, DWORD time)
{
    MOUSEMOVEPOINT from{};
    from.x = static_cast<int>(screen.x & 0xFFFF);
    from.y = static_cast<int>(screen.y & 0xFFFF);
    from.time = time;
    MOUSEMOVEPOINT history[kHistorySize]{};
    int count = m_reader(sizeof(from), &from, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    // A release, or a move whose time the history lacks: from the newest entry of the position.
    if (count <= 0) {
        from.time = 0;
        count = m_reader(sizeof(from), &from, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    }
    for (int entry = std::clamp(count, 0, kHistorySize) - 1; entry >= 0; --entry) {
        // Wine pads the buffer past the oldest entry with zeros.
        if (history[entry].x == 0 && history[entry].y == 0 && history[entry].time == 0) {
            continue;
        }
        const POINT position = FromHistory(history[entry]);
        if (m_seen.emplace(position.x, position.y, history[entry].time).second) {
            Line("entry", position, history[entry].time);
        }
    }
}

void StrokeInputLog::Press(POINT screen, DWORD time)
{
    if (m_reader == nullptr) {
        return;
    }
    m_pressed = true;
    m_stroke.clear();
    m_seen.clear();
    Line("press", screen, time);
    Read(screen, time);
}

void StrokeInputLog::Move(POINT screen, DWORD time)
{
    if (m_pressed) {
        Read(screen, time);
    }
}

void StrokeInputLog::Release(POINT screen, DWORD time)
{
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    Read(screen, time);
    Line("release", screen, time);
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_finished.push_back(std::move(m_stroke));
    }
    m_stroke.clear();
    m_wake.notify_one();
}

void StrokeInputLog::WriteFinished()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_finished.empty(); });
        if (m_finished.empty()) {
            return;
        }
        std::string stroke = std::move(m_finished.front());
        m_finished.pop_front();
        // The window's thread hands over the next stroke while this one is written.
        lock.unlock();
        m_writer(stroke);
        lock.lock();
    }
}

} // namespace Quillmark

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include <windows.h>

namespace Quillmark {

// What pointer input reached the preview pane in each stroke, written out for the tests that
// judge a stroke by the input the program received rather than the input sent: under Wine a
// person's mouse comes through the X server, and Wine merges the motion events that queue up
// while the window's thread is not run before they reach the pointer's history, where the
// program could see them. Only a test asks for it, by naming the file in the environment
// variable kSwitch before it starts the program; without it nothing is read or written.
//
// A stroke is the press, every entry of the pointer's history (GetMouseMovePointsEx) that a read
// from the press, from each move and from the release finds, each once, and the release. It is
// written as lines of text, in screen pixels and message times:
//     press X Y TIME
//     entry X Y TIME      (oldest first; those of each read after those of the reads before)
//     release X Y TIME
// appended to the file once the button is let go. The window's thread never waits for the file:
// a finished stroke is handed to a writer thread of the log's own, which writes the strokes in
// the order they ended.
//
// Threads: Press, Move and Release on the user-interface thread; the writer thread writes;
// the queue of finished strokes between them is guarded by m_lock, the only lock taken.
class StrokeInputLog {
public:
    static constexpr wchar_t kSwitch[] = L"QUILLMARK_STROKE_INPUT_LOG";

    using HistoryReader = int(WINAPI*)(UINT pointSize, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history,
                                       int capacity, DWORD resolution);
    // Writes one finished stroke's text; on the writer thread.
    using Writer = std::function<void(const std::string& stroke)>;

    // Writes to the file that kSwitch names, when it names one.
    StrokeInputLog();
    StrokeInputLog(HistoryReader reader, Writer writer);
    // Lets the writer finish the strokes already ended.
    ~StrokeInputLog();
    StrokeInputLog(const StrokeInputLog&) = delete;
    StrokeInputLog& operator=(const StrokeInputLog&) = delete;

    // The press, a move and the release of the left button at the screen position, at the time
    // of its message.
    void Press(POINT screen, DWORD time);
    void Move(POINT screen, DWORD time);
    void Release(POINT screen, DWORD time);

private:
    static constexpr int kHistorySize = 64;

    // Adds the entries of the history read from the position at the time that no read of the
    // stroke found before.
    void Read(POINT screen, DWORD time);
    void Line(const char* what, POINT screen, DWORD time);
    void WriteFinished();

    HistoryReader m_reader = nullptr;
    Writer m_writer;
    // The stroke under way; user-interface thread.
    bool m_pressed = false;
    std::string m_stroke;
    std::set<std::tuple<LONG, LONG, DWORD>> m_seen;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_finished;
    bool m_closing = false;
    std::thread m_writing;
};

} // namespace Quillmark

#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Quillmark {

// Opens and closes the live camera on a thread of its own, so that a change of mode never waits
// for the camera: opening or closing one takes a processor 170 to 230 ms, and under Wine the
// pointer positions the window's thread does not read meanwhile are merged away (who waits for
// whom: framework/DrawingTurn.h). Only the last ask counts: one that another replaces before its
// turn is dropped, and one that asks for what the camera already is (as this thread last left it)
// does nothing, so a quick run of mode changes ends with the camera as the last one wants it,
// opened or closed at most once more. The thread starts with the first ask, joins a
// single-threaded apartment as the thread that first opened the camera did, and stops when the
// switch goes, once the ask under way is done.
//
// Threads: Ask, Settle and Stop from the window's thread; the asks run on the switch's thread.
// m_mutex guards the ask waiting and the state, and is never held while an ask runs.
class CameraSwitch {
public:
    CameraSwitch() = default;
    ~CameraSwitch();
    CameraSwitch(const CameraSwitch&) = delete;
    CameraSwitch& operator=(const CameraSwitch&) = delete;

    // The camera is to be opened (or closed) by the action, once the ask under way is done.
    void Ask(bool open, std::function<void()> action);
    // Returns once nothing is asked or under way; what the camera is then is no longer known, for
    // a caller that opens or closes it itself.
    void Settle();
    // Settles and ends the thread; later asks start it again.
    void Stop();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    struct Waiting {
        bool open;
        std::function<void()> action;
    };
    std::optional<Waiting> m_waiting;
    // Opened or closed as the switch's thread last left it; unknown before and after a Settle.
    std::optional<bool> m_open;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Quillmark

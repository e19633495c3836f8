#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <windows.h>

#include "common/CommandId.h"

namespace Quillmark {

// The file player's notifications on their way to its owner window. The player's threads post
// each as a record; it reaches the owner window on the window's thread, sent there as the
// NotifyCommand it stands for, only once the player's check, made on that thread as the record
// comes, finds it still true. Checked where it was posted, a notification could be overtaken:
// the user pauses, changes the mode or opens another file after the player's thread posted it and
// before the window's thread takes it from its queue, and the bottom bar would show the old
// file's length or a clip playing that was paused.
//
// What the owner window is sent keeps the layout of the player's notifications: lParam is the
// record's text for the codes that carry one, its value for the position, the address of its
// path (a std::wstring) for NotifyPictureNotShown, 0 for the others; each is valid until the
// send returns.
//
// Threads: Post from any thread. Attach, Detach and the check on the window's thread: the thread
// of the first Attach, whose message-only window carries the records (posted payloads, as
// PostedPayload.h lets them go). Its owner detaches it on that thread before it goes; a record
// that comes after is let go unread.
class PlayerNotices {
public:
    struct Notice {
        NotifyCode code = NotifyPlaying;
        // The open it tells of, by the player's number of it.
        unsigned file = 0;
        // The position of NotifyPlaybackPosition; the length of NotifyDuration, in 100-ns units,
        // which the check may keep.
        LONGLONG value = 0;
        // The time, length or height text of the codes that carry one.
        std::wstring text;
        // The file's path of NotifyPictureNotShown.
        std::wstring path;
    };
    // True when the notice is to reach the owner window.
    using Check = std::function<bool(const Notice&)>;

    PlayerNotices(HWND owner, Check check);
    ~PlayerNotices();
    PlayerNotices(const PlayerNotices&) = delete;
    PlayerNotices& operator=(const PlayerNotices&) = delete;

    // Makes the message window on the calling thread, unless it is there or the notices were
    // detached.
    void Attach();
    // Destroys the message window: the records still on their way are let go unread, and
    // nothing posted later reaches the owner window.
    void Detach();
    // False when there is no window to carry it (none attached, or detached).
    bool Post(Notice notice);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Deliver(const Notice& notice) const;

    const HWND m_owner;
    const Check m_check;
    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_detached{false};
};

} // namespace Quillmark

#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// The pointer (and the keyboard) of the harness's virtual display used through the X server, as a person's mouse
// reaches a program under Wine: each position once, as an X motion event. (SendInput is not the
// same under Wine: it records every injected position twice, the second time as a copy from the
// X server's report of the warped pointer, on another clock.) The Wine harness runs a helper
// beside each display (scripts/x-pointer.c) that moves the pointer and presses its buttons with
// the X server's XTest extension; the harness gives the programs on the display its address in
// QUILLMARK_X_POINTER ("127.0.0.1:<port>"). One connection to it.
//
// Positions are screen pixels, which are the X screen's on the harness's displays (there is no
// window manager to move the root). Buttons are X's: 1 left, 2 middle, 3 right, 4 and 5 the wheel
// away from and towards the user. Every request waits for the helper's answer, within a bound, so
// a helper gone wrong fails the request rather than the test hanging; a button this connection
// holds down is let go when it closes.
//
// Threads: one thread at a time, any.
class XServerPointer {
public:
    // Connects to the helper; Failure() says why not.
    XServerPointer();
    ~XServerPointer();
    XServerPointer(const XServerPointer&) = delete;
    XServerPointer& operator=(const XServerPointer&) = delete;

    bool Connected() const { return m_socket != kNoSocket; }
    const std::string& Failure() const { return m_failure; }

    // Each returns what went wrong, empty once the X server has handled it.
    std::string MoveTo(POINT screen);
    std::string Press(int button);
    std::string Release(int button);
    // Presses the left button at the first point, moves through the others one every
    // stepMilliseconds on the helper's own clock and lets go at the last one stepMilliseconds
    // after reaching it. Returns once it let go: what went wrong, empty when done, and in
    // figures what the helper said of its timing.
    std::string Path(const std::vector<POINT>& points, int stepMilliseconds, std::string* figures = nullptr);
    // Presses and lets go of the key of each character in turn, with Shift around it where the
    // keyboard has the character on its shifted level, as a person's keys reach the window that
    // has the focus. Characters of the basic multilingual plane that a key of the display's
    // keyboard gives.
    std::string Type(const std::wstring& text);
    // Presses (down) or lets go of the key of the X keysym, as a person holds Ctrl down around the
    // letters of a shortcut. A key this connection holds down is let go when it closes.
    std::string Key(unsigned keysym, bool down);
    // The keysym of the left Ctrl key.
    static constexpr unsigned kControlKeysym = 0xFFE3;

    // One request line and the helper's answer line, without its line end; empty when the
    // connection failed (Failure() says why, and the connection is closed).
    std::string Ask(const std::string& request, DWORD timeoutMilliseconds = 30000);

private:
    // What the answer says went wrong: empty for "ok".
    static std::string Wrong(const std::string& answer, const std::string& failure);

    // Winsock for this object's lifetime.
    struct Winsock {
        Winsock();
        ~Winsock();
        bool started = false;
    } m_winsock;
    // Winsock's SOCKET, whose header must come before windows.h wherever it is read.
    static constexpr UINT_PTR kNoSocket = ~static_cast<UINT_PTR>(0);
    UINT_PTR m_socket = kNoSocket;
    std::string m_failure;
    // Received past the last answer taken.
    std::string m_received;
};

} // namespace Quillmark::Testing

/*
 * Drives the pointer and keyboard through a helper reached over TCP, with one line of text for a
 * request and one for its answer. The constructor starts Winsock, reads the helper's address from
 * an environment variable and connects; a step that fails leaves its reason in m_failure. Each
 * action builds a request, sends it through Ask and has Wrong turn the answer into an empty string
 * for success or a message for failure. Once sending or receiving fails, Ask closes the socket,
 * and later requests give the same reason without trying again.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "testing/XServerPointer.h"

namespace Quillmark::Testing {

namespace {

constexpr char kAddressVariable[] = "QUILLMARK_X_POINTER";

// A path's answer comes once it let go; on a busy machine its steps may come late.
constexpr DWORD kPathSlackMilliseconds = 60000;

} // namespace

XServerPointer::Winsock::Winsock()
{
    WSADATA data{};
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

XServerPointer::Winsock::~Winsock()
{
    // Only a WSAStartup that succeeded may be matched by a WSACleanup.
    if (started) {
        WSACleanup();
    }
}

XServerPointer::XServerPointer()
{
    if (!m_winsock.started) {
        m_failure = "Winsock did not start";
        return;
    }
    char address[64] = {};
    const DWORD length = GetEnvironmentVariableA(kAddressVariable, address, sizeof(address));
    // For a value that does not fit, the call returns the size it needs, which is no less than the
    // buffer's.
    if (length == 0 || length >= sizeof(address)) {
        m_failure = std::string("no pointer helper of the X server: ") + kAddressVariable +
                    " is not set (the Wine harness sets it for programs on its display)";
        return;
    }
    const std::string text(address);
    // The last colon parts the host from the port.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        m_failure = std::string(kAddressVariable) + " is not <host>:<port>: " + text;
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(text.substr(0, colon).c_str(), text.substr(colon + 1).c_str(), &hints, &found) != 0) {
        m_failure = std::string(kAddressVariable) + " names no address: " + text;
        return;
    }
    const SOCKET connecting = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const bool connected = connecting != kNoSocket &&
                           connect(connecting, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    freeaddrinfo(found);
    if (!connected) {
        // The error code goes into the message before closesocket, which may set another.
        m_failure = "the pointer helper of the X server at " + text + " does not answer (Winsock error " +
                    std::to_string(WSAGetLastError()) + ")";
        if (connecting != kNoSocket) {
            closesocket(connecting);
        }
        return;
    }
    // Requests are small and each waits for its answer: sent at once.
    const BOOL noDelay = TRUE;
    setsockopt(connecting, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    m_socket = connecting;
}

XServerPointer::~XServerPointer()
{
    if (m_socket != kNoSocket) {
        closesocket(m_socket);
    }
}

// Sends one request line and returns the answer without its line end, or an empty string on
// failure, with the reason in m_failure.
std::string XServerPointer::Ask(const std::string& request, DWORD timeoutMilliseconds)
{
    if (m_socket == kNoSocket) {
        return {};
    }
    const auto fail = [&](const std::string& why) {
        // Giving up the socket also keeps an answer that comes too late from being taken for the
        // reply to the next request.
        m_failure = why + " (Winsock error " + std::to_string(WSAGetLastError()) + ")";
        closesocket(m_socket);
        m_socket = kNoSocket;
        return std::string();
    };
    const std::string line = request + "\n";
    // send may take only part of the line, so the loop goes on from the first byte not yet sent.
    for (size_t sent = 0; sent < line.size();) {
        const int now = send(m_socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (now <= 0) {
            return fail("the pointer helper of the X server took no request");
        }
        sent += static_cast<size_t>(now);
    }
    // Winsock takes this limit as a DWORD of milliseconds, and it holds for each recv rather than
    // for the answer as a whole.
    const DWORD timeout = timeoutMilliseconds;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    // TCP keeps no line boundaries: an answer may come in pieces, and bytes after its line end
    // stay in m_received for the next call.
    for (size_t end = m_received.find('\n'); end == std::string::npos; end = m_received.find('\n')) {
        char buffer[512];
        const int got = recv(m_socket, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return fail("the pointer helper of the X server did not answer \"" + request.substr(0, 40) + "\"");
        }
        m_received.append(buffer, static_cast<size_t>(got));
    }
    const size_t end = m_received.find('\n');
    std::string answer = m_received.substr(0, end);
    m_received.erase(0, end + 1);
    return answer;
}

// The failure has to be a reference: in Wrong(Ask(...), m_failure) the arguments may be evaluated
// in either order, but the body reads m_failure only after Ask has set it.
std::string XServerPointer::Wrong(const std::string& answer, const std::string& failure)
{
    if (answer.empty()) {
        return failure;
    }
    // The space in "ok " keeps a longer word that merely begins with these letters from passing as
    // success.
    if (answer == "ok" || answer.rfind("ok ", 0) == 0) {
        return {};
    }
    return "the pointer helper of the X server said: " + answer;
}

std::string XServerPointer::MoveTo(POINT screen)
{
    return Wrong(Ask("move " + std::to_string(screen.x) + " " + std::to_string(screen.y)), m_failure);
}

std::string XServerPointer::Press(int button)
{
    return Wrong(Ask("press " + std::to_string(button)), m_failure);
}

std::string XServerPointer::Release(int button)
{
    return Wrong(Ask("release " + std::to_string(button)), m_failure);
}

std::string XServerPointer::Path(const std::vector<POINT>& points, int stepMilliseconds, std::string* figures)
{
    std::string request = "path " + std::to_string(stepMilliseconds);
    for (const POINT& point : points) {
        request += " " + std::to_string(point.x) + " " + std::to_string(point.y);
    }
    // The helper answers after the whole path, so the wait grows with it: 50 points at 10 ms give
    // 510 ms, plus the slack.
    const DWORD lasts = static_cast<DWORD>(stepMilliseconds) * static_cast<DWORD>(points.size() + 1);
    const std::string answer = Ask(request, lasts + kPathSlackMilliseconds);
    const std::string wrong = Wrong(answer, m_failure);
    // What follows "ok " are the figures: "ok 12 3" gives "12 3" and a bare "ok" an empty string.
    // On failure the caller's string is left as it was.
    if (wrong.empty() && figures != nullptr) {
        *figures = answer.size() > 3 ? answer.substr(3) : std::string();
    }
    return wrong;
}

// Sends each character as a decimal number, so that spaces and line ends in the text cannot break
// up the request: "a b" becomes "type 97 32 98".
std::string XServerPointer::Type(const std::wstring& text)
{
    std::string request = "type";
    for (const wchar_t character : text) {
        request += " " + std::to_string(static_cast<unsigned>(character));
    }
    return Wrong(Ask(request), m_failure);
}

// The last number tells down from up: keysym 65 pressed is "key 65 1", let go "key 65 0".
std::string XServerPointer::Key(unsigned keysym, bool down)
{
    return Wrong(Ask("key " + std::to_string(keysym) + (down ? " 1" : " 0")), m_failure);
}

} // namespace Quillmark::Testing

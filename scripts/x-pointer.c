/* The pointer and the keyboard of a virtual display, used as a person's mouse and keys use them:
 * through the X server.
 *
 * A person's mouse reaches a Wine program through the X server: each position once, as a
 * MotionNotify event, and Wine merges the motion events that queued up while the window's thread
 * was busy. SendInput does not: Wine records each injected position twice, the injected one and a
 * copy from the X server's report of the pointer it warped, on another clock. This helper is one
 * persistent X client that moves the pointer and presses its buttons through the XTest extension,
 * at the request of the Windows test programs, which reach it over TCP on 127.0.0.1 (Winsock
 * works under Wine; a Windows program cannot open the X display itself).
 *
 *   x-pointer <port-file>
 *
 * DISPLAY names the display. The helper listens on a port of 127.0.0.1 that the system picks and
 * writes its number into the port file once it accepts connections. It ends when the display
 * goes away.
 *
 * Requests are lines of words, each answered by one line, "ok ..." or "error <why>". Positions
 * are the root window's pixels, which are Wine's screen coordinates on a display without a
 * window manager. Buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel away from and towards
 * the user.
 *
 *   move X Y              moves the pointer there
 *   press B, release B    presses or lets go of the button where the pointer is
 *   path MS X0 Y0 X1 Y1 ...
 *                         moves to the first point and presses the left button there, then
 *                         moves to each next point MS milliseconds after the one before, and
 *                         lets go at the last point MS milliseconds after reaching it; answers
 *                         "ok <moves> moves, <late> us late at most" once it let go
 *   type C ...            presses and lets go of the key of each character, given as its Unicode
 *                         code point, in turn; with Shift held around it when the keyboard has
 *                         the character on its shifted level. A character that no key of the
 *                         keyboard gives is an error, and nothing of the request is typed.
 *   key K D               presses (D 1) or lets go of (D 0) the key of the X keysym K, as a person
 *                         holds Ctrl down around the letters of a shortcut
 *
 * Keys reach the window that has the X input focus, as a person's keys do: Wine turns them into
 * WM_KEYDOWN, WM_CHAR and WM_KEYUP for its window that has the focus.
 *
 * move, press, release, type and key are answered once the X server has handled them (XSync), so that
 * the caller can note the moment. A path keeps its own time: every step has an absolute deadline on
 * the monotonic clock from the press, so a step that came late on a busy machine does not push
 * the later ones back. Several connections are served at once, each one's requests in order
 * (those that come during its path wait for its end). The buttons and the keys a connection holds
 * down when it closes, in a path or not, are let go. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

enum {
    kMaxConnections = 16,
    kMaxButton = 5,
    kMaxLine = 1 << 20,
    kMaxPathPoints = 100000,
    kMaxStepMilliseconds = 10000,
    kMaxTypedCharacters = 4096,
    kMaxHeldKeys = 8,
};

struct connection {
    int fd;
    char *input;
    size_t length;
    size_t capacity;
    /* Bit b: button b is held down by this connection. */
    unsigned held;
    /* The keys this connection holds down. */
    KeyCode held_keys[kMaxHeldKeys];
    int held_key_count;
    /* The path being moved through; steps 1 to count - 1 are moves, step count the release. */
    int *points;
    size_t count;
    size_t next;
    struct timespec start;
    long long step_ns;
    long long latest_ns;
};

static Display *display;
static int screen_width;
static int screen_height;
static int x_error;
static struct connection connections[kMaxConnections];

static void say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("x-pointer: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
}

static int on_x_error(Display *failed, XErrorEvent *event)
{
    (void)failed;
    x_error = event->error_code;
    return 0;
}

static int on_x_io_error(Display *failed)
{
    (void)failed;
    say("the display went away");
    exit(0);
}

static long long now_ns(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Sends the requests and waits until the X server has handled them; 0, or the X error. */
static int synced(void)
{
    x_error = 0;
    XSync(display, False);
    return x_error;
}

static int move_to(int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    return synced();
}

/* A move of a path is sent at its time without waiting for the X server to handle it, as a
 * mouse's reports wait in the kernel for a busy X server: the next move keeps its time. */
static void move_on_time(int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XFlush(display);
}

static int button(struct connection *c, int which, int down)
{
    XTestFakeButtonEvent(display, (unsigned)which, down ? True : False, CurrentTime);
    if (down) {
        c->held |= 1u << which;
    } else {
        c->held &= ~(1u << which);
    }
    return synced();
}

/* Presses or lets go of a key; 0, or the X error, or -1 when the connection holds too many. */
static int key(struct connection *c, KeyCode code, int down)
{
    int found = -1;
    for (int i = 0; i < c->held_key_count; ++i) {
        if (c->held_keys[i] == code) {
            found = i;
        }
    }
    if (down && found < 0) {
        if (c->held_key_count == kMaxHeldKeys) {
            return -1;
        }
        c->held_keys[c->held_key_count++] = code;
    } else if (!down && found >= 0) {
        c->held_keys[found] = c->held_keys[--c->held_key_count];
    }
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    return synced();
}

/* A character's key and whether Shift goes with it; 0 when no key of the keyboard gives it. */
static KeyCode key_of(int character, int *shifted)
{
    /* Latin-1 keysyms are their code points; the others are the code point in the Unicode range. */
    const KeySym wanted = character < 0x100 ? (KeySym)character : (KeySym)(0x01000000 | character);
    const KeyCode code = XKeysymToKeycode(display, wanted);
    if (code == 0) {
        return 0;
    }
    int per_code = 0;
    KeySym *syms = XGetKeyboardMapping(display, code, 1, &per_code);
    if (syms == NULL) {
        return 0;
    }
    *shifted = per_code > 1 && syms[0] != wanted && syms[1] == wanted;
    const int found = syms[0] == wanted || *shifted;
    XFree(syms);
    return found ? code : 0;
}

static int type_character(KeyCode code, int shifted, KeyCode shift)
{
    if (shifted) {
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) {
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }
    return synced();
}

/* Answers one line; a client that does not take its answers is let go rather than waited for. */
static int answer(struct connection *c, const char *format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0 || length > (int)sizeof line - 2) {
        length = (int)sizeof line - 2;
    }
    line[length++] = '\n';
    return send(c->fd, line, (size_t)length, MSG_DONTWAIT | MSG_NOSIGNAL) == length ? 0 : -1;
}

static void close_connection(struct connection *c)
{
    for (int which = 1; which <= kMaxButton; ++which) {
        if (c->held & (1u << which)) {
            button(c, which, 0);
        }
    }
    while (c->held_key_count > 0) {
        key(c, c->held_keys[c->held_key_count - 1], 0);
    }
    close(c->fd);
    free(c->input);
    free(c->points);
    memset(c, 0, sizeof *c);
    c->fd = -1;
}

/* The words of a request as numbers, after its name; how many, or -1 when one is no number. */
static long parse_numbers(char *words, int **numbers)
{
    size_t capacity = 0;
    long count = 0;
    *numbers = NULL;
    for (char *word = strtok(words, " \t\r"); word != NULL; word = strtok(NULL, " \t\r")) {
        char *end = NULL;
        errno = 0;
        const long value = strtol(word, &end, 10);
        if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) {
            return -1;
        }
        if ((size_t)count == capacity) {
            capacity = capacity == 0 ? 16 : capacity * 2;
            int *grown = realloc(*numbers, capacity * sizeof **numbers);
            if (grown == NULL) {
                return -1;
            }
            *numbers = grown;
        }
        (*numbers)[count++] = (int)value;
    }
    return count;
}

static int on_screen(int x, int y)
{
    return x >= 0 && y >= 0 && x < screen_width && y < screen_height;
}

static long long step_deadline(const struct connection *c)
{
    const long long start = (long long)c->start.tv_sec * 1000000000LL + c->start.tv_nsec;
    return start + (long long)c->next * c->step_ns;
}

/* Handles one request line; -1 when the connection is to be closed. */
static int handle(struct connection *c, char *line)
{
    char *rest = line;
    while (*rest == ' ' || *rest == '\t') {
        ++rest;
    }
    const size_t name_length = strcspn(rest, " \t\r");
    char name[16] = "";
    if (name_length == 0 || name_length >= sizeof name) {
        return answer(c, "error unknown request");
    }
    memcpy(name, rest, name_length);
    int *numbers = NULL;
    const long count = parse_numbers(rest + name_length, &numbers);
    int result;
    if (count < 0) {
        result = answer(c, "error %s takes whole numbers", name);
    } else if (strcmp(name, "move") == 0) {
        if (count != 2 || !on_screen(numbers[0], numbers[1])) {
            result = answer(c, "error move takes a position of the %dx%d screen", screen_width, screen_height);
        } else {
            const int error = move_to(numbers[0], numbers[1]);
            result = error ? answer(c, "error X error %d", error) : answer(c, "ok");
        }
    } else if (strcmp(name, "press") == 0 || strcmp(name, "release") == 0) {
        if (count != 1 || numbers[0] < 1 || numbers[0] > kMaxButton) {
            result = answer(c, "error %s takes a button from 1 to %d", name, kMaxButton);
        } else {
            const int error = button(c, numbers[0], name[0] == 'p');
            result = error ? answer(c, "error X error %d", error) : answer(c, "ok");
        }
    } else if (strcmp(name, "path") == 0) {
        const long points = (count - 1) / 2;
        int fits = count >= 3 && count % 2 == 1 && points <= kMaxPathPoints && numbers[0] >= 1 &&
                   numbers[0] <= kMaxStepMilliseconds;
        for (long point = 0; fits && point < points; ++point) {
            fits = on_screen(numbers[1 + 2 * point], numbers[2 + 2 * point]);
        }
        if (!fits) {
            result = answer(c,
                            "error path takes milliseconds from 1 to %d and up to %d positions of the %dx%d screen",
                            kMaxStepMilliseconds, kMaxPathPoints, screen_width, screen_height);
        } else {
            c->step_ns = numbers[0] * 1000000LL;
            c->count = (size_t)points;
            c->points = malloc((size_t)points * 2 * sizeof *c->points);
            if (c->points == NULL) {
                free(numbers);
                return -1;
            }
            memcpy(c->points, numbers + 1, (size_t)points * 2 * sizeof *c->points);
            int error = move_to(c->points[0], c->points[1]);
            if (!error) {
                error = button(c, 1, 1);
            }
            if (error) {
                free(c->points);
                c->points = NULL;
                result = answer(c, "error X error %d", error);
            } else {
                clock_gettime(CLOCK_MONOTONIC, &c->start);
                c->next = 1;
                c->latest_ns = 0;
                result = 0;
            }
        }
    } else if (strcmp(name, "type") == 0) {
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        KeyCode codes[kMaxTypedCharacters];
        int shifted[kMaxTypedCharacters];
        long unknown = -1;
        for (long i = 0; i < count && i < kMaxTypedCharacters && unknown < 0; ++i) {
            codes[i] = numbers[i] > 0 ? key_of(numbers[i], &shifted[i]) : 0;
            unknown = codes[i] == 0 || (shifted[i] && shift == 0) ? i : -1;
        }
        if (count < 1 || count > kMaxTypedCharacters) {
            result = answer(c, "error type takes from 1 to %d characters", kMaxTypedCharacters);
        } else if (unknown >= 0) {
            result = answer(c, "error no key gives the character %d", numbers[unknown]);
        } else {
            int error = 0;
            for (long i = 0; i < count && !error; ++i) {
                error = type_character(codes[i], shifted[i], shift);
            }
            result = error ? answer(c, "error X error %d", error) : answer(c, "ok");
        }
    } else if (strcmp(name, "key") == 0) {
        const KeyCode code = count == 2 && numbers[0] > 0 ? XKeysymToKeycode(display, (KeySym)numbers[0]) : 0;
        if (count != 2 || (numbers[1] != 0 && numbers[1] != 1)) {
            result = answer(c, "error key takes a keysym and 1 (down) or 0 (up)");
        } else if (code == 0) {
            result = answer(c, "error no key gives the keysym %d", numbers[0]);
        } else {
            const int error = key(c, code, numbers[1]);
            result = error < 0   ? answer(c, "error a connection holds at most %d keys down", kMaxHeldKeys)
                     : error > 0 ? answer(c, "error X error %d", error)
                                 : answer(c, "ok");
        }
    } else {
        result = answer(c, "error unknown request %s", name);
    }
    free(numbers);
    return result;
}

/* Takes the steps of a connection's path that are due; -1 when the connection is to be closed. */
static int step_path(struct connection *c)
{
    while (c->points != NULL && now_ns() >= step_deadline(c)) {
        const long long late = now_ns() - step_deadline(c);
        if (late > c->latest_ns) {
            c->latest_ns = late;
        }
        if (c->next < c->count) {
            move_on_time(c->points[2 * c->next], c->points[2 * c->next + 1]);
            ++c->next;
            continue;
        }
        const int error = button(c, 1, 0);
        const size_t moves = c->count - 1;
        free(c->points);
        c->points = NULL;
        if (error) {
            return answer(c, "error X error %d", error);
        }
        return answer(c, "ok %zu moves, %lld us late at most", moves, c->latest_ns / 1000);
    }
    return 0;
}

/* Handles the whole request lines a connection has sent, up to the start of a path. */
static int handle_lines(struct connection *c)
{
    while (c->points == NULL) {
        char *end = memchr(c->input, '\n', c->length);
        if (end == NULL) {
            return c->length > kMaxLine ? (answer(c, "error request longer than %d bytes", kMaxLine), -1) : 0;
        }
        *end = '\0';
        const int result = handle(c, c->input);
        const size_t used = (size_t)(end - c->input) + 1;
        memmove(c->input, end + 1, c->length - used);
        c->length -= used;
        if (result < 0) {
            return -1;
        }
    }
    return 0;
}

/* Reads what the connection sent; -1 when it closed. */
static int receive(struct connection *c)
{
    if (c->capacity - c->length < 4096) {
        const size_t capacity = c->capacity == 0 ? 8192 : c->capacity * 2;
        char *grown = realloc(c->input, capacity);
        if (grown == NULL) {
            return -1;
        }
        c->input = grown;
        c->capacity = capacity;
    }
    const ssize_t got = recv(c->fd, c->input + c->length, c->capacity - c->length, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        return -1;
    }
    if (got > 0) {
        c->length += (size_t)got;
    }
    /* Requests that pile up behind a path are held, up to a bound. */
    return c->length > 2 * (size_t)kMaxLine ? -1 : 0;
}

static int listen_on_loopback(const char *port_file)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(listener, kMaxConnections) != 0 || getsockname(listener, (struct sockaddr *)&address, &length) != 0) {
        say("cannot listen on 127.0.0.1: %s", strerror(errno));
        return -1;
    }
    /* Written whole under another name first: the harness reads the file as soon as it is there. */
    char written[4096];
    snprintf(written, sizeof written, "%s.tmp", port_file);
    FILE *file = fopen(written, "w");
    if (file == NULL || fprintf(file, "%d\n", ntohs(address.sin_port)) < 0 || fclose(file) != 0 ||
        rename(written, port_file) != 0) {
        say("cannot write %s: %s", port_file, strerror(errno));
        return -1;
    }
    return listener;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        say("usage: x-pointer <port-file>");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        say("cannot open the display %s", getenv("DISPLAY") ? getenv("DISPLAY") : "(none)");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        say("the display has no XTest extension");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    screen_width = DisplayWidth(display, DefaultScreen(display));
    screen_height = DisplayHeight(display, DefaultScreen(display));
    signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < kMaxConnections; ++i) {
        connections[i].fd = -1;
    }
    const int listener = listen_on_loopback(argv[1]);
    if (listener < 0) {
        return 1;
    }

    struct pollfd watched[kMaxConnections + 2];
    for (;;) {
        /* The X connection is watched too: its closing ends the helper. */
        int count = 0;
        watched[count++] = (struct pollfd){.fd = listener, .events = POLLIN};
        watched[count++] = (struct pollfd){.fd = ConnectionNumber(display), .events = POLLIN};
        long long deadline = -1;
        for (int i = 0; i < kMaxConnections; ++i) {
            struct connection *c = &connections[i];
            if (c->fd < 0) {
                continue;
            }
            watched[count++] = (struct pollfd){.fd = c->fd, .events = POLLIN};
            if (c->points != NULL && (deadline < 0 || step_deadline(c) < deadline)) {
                deadline = step_deadline(c);
            }
        }
        struct timespec wait = {0, 0};
        if (deadline >= 0) {
            const long long left = deadline - now_ns();
            if (left > 0) {
                wait.tv_sec = left / 1000000000LL;
                wait.tv_nsec = left % 1000000000LL;
            }
        }
        if (ppoll(watched, (nfds_t)count, deadline >= 0 ? &wait : NULL, NULL) < 0 && errno != EINTR) {
            say("poll failed: %s", strerror(errno));
            return 1;
        }

        for (int i = 0; i < kMaxConnections; ++i) {
            struct connection *c = &connections[i];
            if (c->fd >= 0 && step_path(c) < 0) {
                close_connection(c);
            }
        }
        if (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            /* Nothing is asked of the server but errors and replies; reading them notices its end. */
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        for (int w = 2; w < count; ++w) {
            if (!(watched[w].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            for (int i = 0; i < kMaxConnections; ++i) {
                struct connection *c = &connections[i];
                if (c->fd == watched[w].fd && (receive(c) < 0 || handle_lines(c) < 0)) {
                    close_connection(c);
                }
            }
        }
        for (int i = 0; i < kMaxConnections; ++i) {
            struct connection *c = &connections[i];
            if (c->fd >= 0 && c->points == NULL && handle_lines(c) < 0) {
                close_connection(c);
            }
        }
        if (watched[0].revents & POLLIN) {
            const int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            struct connection *free_slot = NULL;
            for (int i = 0; i < kMaxConnections && free_slot == NULL; ++i) {
                free_slot = connections[i].fd < 0 ? &connections[i] : NULL;
            }
            if (free_slot == NULL) {
                static const char full[] = "error too many connections\n";
                send(fd, full, sizeof full - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                close(fd);
                continue;
            }
            free_slot->fd = fd;
        }
    }
}

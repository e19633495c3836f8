#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "app/tests/RunningProgram.h"
#include "app/tests/StandInPicture.h"
#include "testing/Screenshot.h"
#include "testing/XServerPointer.h"

// A journey: Quillmark.exe started as a person starts it, with a stand-in camera of the test
// prefix, and used only as a person can: the pointer and the keys at a person's speed, the keys
// through SendInput, the pointer through SendInput or, as a person's mouse comes, through the X
// server (JourneySetup::pointer). What it checks is what a person sees or keeps: the screen, the files the
// program saved, the windows it shows.
//
//     Journey journey;                       // the program, showing the stand-in's picture
//     journey.Click(L"Drawing Mode");
//     journey.Click(L"Rectangle");
//     journey.Drag({journey.OnCanvas(100, 100), journey.OnCanvas(300, 200)});
//     const Screenshot canvas = journey.Canvas();
//
// Each journey has a folder of its own for the program's temporary files and its saved
// pictures and recordings, and its own settings: the settings key is put back as it was when
// the journey ends. Journeys run one at a time, since the stand-in camera and the settings are
// seen by every process of the prefix and the pointer is the screen's one pointer.
//
// Threads: the test's thread.
namespace QuillmarkTest {

inline bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// Message times and ticks wrap around 2^32 milliseconds; what counts is how far apart two are.
inline long long Since(DWORD later, DWORD earlier)
{
    return static_cast<int32_t>(later - earlier);
}

// Which camera the program finds.
enum class StandInCamera {
    None,
    // A camera id that zooms through the camera's extension unit.
    HardwareZoom,
    // A supported camera id without the extension unit's zoom: the program zooms the picture.
    DigitalZoom,
};

// How the pointer's moves and buttons reach the program.
enum class PointerInput {
    // SendInput. Under Wine each injected position reaches the program's history of pointer
    // positions twice: as injected, and as a copy from the X server's report of the pointer that
    // Wine warped, on another clock.
    Injected,
    // The X server, as a person's mouse reaches a program under Wine: each position once, as an
    // X motion event, those that queue up while the window's thread is busy merged into the last.
    // Through the Wine harness's pointer helper (Quillmark::Testing::XServerPointer); a journey
    // without it does not start. The wheel turns as X buttons 4 and 5.
    XServer,
};

// The pointer input the program received in a stroke pressed on its canvas, as it writes it out
// for the tests (Quillmark::StrokeInputLog): the press, the entries of the pointer's history that
// its reads found during the stroke, oldest first, and the release; in screen pixels and the
// times of the messages and entries.
struct ReceivedStroke {
    struct Input {
        POINT screen;
        DWORD time;
    };
    Input press{};
    std::vector<Input> entries;
    Input release{};
};

struct JourneySetup {
    StandInCamera camera = StandInCamera::HardwareZoom;
    // The stand-in's formats, as its "Capabilities" property takes them. Without a stored
    // format the program starts the last of them.
    std::wstring capabilities = L"MJPG 640x480 VIH";
    // "LanguageID"; English unless a journey asks for another.
    DWORD language = 0x0409;
    PointerInput pointer = PointerInput::Injected;
};

// The default setup but for the pointer, which goes through the X server.
JourneySetup XServerPointerSetup();

class Journey {
public:
    explicit Journey(JourneySetup setup = {});
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // Whether the program came up: its main window with the bars drawn, and the stand-in's live
    // picture in the preview pane when there is a camera. A journey asserts it first.
    bool Started() const { return m_started; }
    const std::string& StartFailure() const { return m_startFailure; }

    RunningProgram& Program() { return *m_program; }
    // How the journey's pointer reaches the program.
    PointerInput Input() const { return m_xPointer ? PointerInput::XServer : PointerInput::Injected; }
    HWND Main() const { return m_main; }
    HWND Preview() const { return m_preview; }
    // Where the stand-in's picture shows in the preview pane, fitted and centred.
    const PicturePlace& LivePicture() const { return m_livePicture; }
    // Chooses drawing mode and waits until the board shows: its page, fitted and centred in the
    // pane, in the page's own pixels.
    PicturePlace ShowBoard();
    // Puts a copy of the file into the save folder, where the open dialog starts, chooses
    // playback mode unless the open-file button shows already, and opens the file with that
    // button through the system's open dialog. What went wrong; empty once the dialog took the
    // file. The moment, when given, runs just before the dialog's OK.
    std::string OpenInPlayback(const std::filesystem::path& file, const std::function<void()>& beforeOk = {});

    // Closes the program with its close box; its exit code, or nothing when it did not end.
    std::optional<DWORD> Close();
    // Closes the program with its close box and starts it again as a person does, with the
    // settings it kept; whether it came up as at the journey's start, the stand-in's picture of
    // that size showing live (StartFailure tells what did not).
    bool Restart(SIZE livePicture);
    // The same, but started again as soon as the window has gone, while the program that was
    // closed may still be ending, as a person does at once; the ms from the close to the window's
    // going. The closed program is waited for when the journey ends.
    bool StartAgainAtOnce(SIZE livePicture, DWORD& windowGoneAfter);

    // Finding things on the screen.
    // The visible control whose tooltip reads the text; null when none does.
    HWND Control(const std::wstring& toolTip) const;
    // The program's first visible top-level window of the class ("#32770" for dialogs) once one
    // shows; null when none does within the time.
    HWND WaitForWindow(const std::wstring& className, DWORD timeoutMilliseconds = 30000) const;
    // The visible controls with those tooltips, found in one look-up: each look-up asks every
    // tooltip control of the program, which answers slowly while it draws the live picture.
    // A tooltip that no visible control has maps to null.
    std::map<std::wstring, HWND> Controls(const std::vector<std::wstring>& toolTips) const;
    // Screen points: the middle of a window, and a point of the preview pane's client area.
    static POINT MiddleOf(HWND window);
    POINT OnCanvas(int x, int y) const;
    POINT OnCanvas(POINT point) const { return OnCanvas(point.x, point.y); }

    // What a person does. Every pointer move is one input, 20 ms apart unless said otherwise.
    // Glides the pointer to the point in steps of at most stepPixels; a flick of the hand takes
    // larger ones.
    void MoveTo(POINT screen, int stepPixels = 16);
    // Clicks the middle of the control with that tooltip (fails the test when there is none).
    void Click(const std::wstring& toolTip);
    void ClickAt(POINT screen);
    // Clicks the point again and again, a click begun every so many milliseconds (a click holds
    // the button down 40 ms).
    void ClicksAt(POINT screen, int clicks, DWORD everyMilliseconds);
    // Clicks the point, and clicks it once more when what it should bring does not come within
    // the time, as a person does when a click got lost on a busy machine; whether it came.
    bool ClickUntil(POINT screen, const std::function<bool()>& shows, DWORD timeoutMilliseconds = 30000);
    void RightClickAt(POINT screen);
    void DoubleClickAt(POINT screen);
    // Presses the left button at the first point, moves through the others (in steps of at most
    // stepPixels, one every stepMilliseconds) and lets go at the last; the tick count when it
    // let go. Through the X server the helper takes the steps on its own clock, each at its
    // time from the press however late the one before came.
    DWORD Drag(const std::vector<POINT>& path, int stepMilliseconds = 20, int stepPixels = 16);
    // Presses the left button at the point and holds it down until the condition holds or the
    // time has passed, then lets go; whether the condition held.
    bool HoldUntil(POINT screen, const std::function<bool()>& condition, DWORD timeoutMilliseconds = 30000);
    // Presses the left button at the first point and moves through the others as Drag does, then
    // holds it down at the last until the condition holds or the time has passed, and lets go;
    // whether the condition held.
    bool DragAndHoldUntil(const std::vector<POINT>& path, const std::function<bool()>& condition,
                          DWORD timeoutMilliseconds = 30000);
    // Turns the wheel over the point: positive notches away from the user.
    void Wheel(POINT screen, int notches);
    // Presses and releases a key, with the modifiers held down around it.
    void Press(WORD virtualKey, std::initializer_list<WORD> modifiers = {});
    // Types the text as characters.
    void Type(const std::wstring& text);
    // Clicks into a short edit box, takes out what it holds (up to four characters) with the
    // backspace key and types the text in its place.
    void Retype(HWND edit, const std::wstring& text);
    // Lets the program work on for a while.
    static void Pause(DWORD milliseconds);

    // What the program received. The strokes pressed on the canvas and let go so far, oldest
    // first, as far as the program has written them.
    std::vector<ReceivedStroke> ReceivedStrokes() const;

    // What a person sees.
    Quillmark::Testing::Screenshot Canvas() const;
    Quillmark::Testing::Screenshot ScreenOf(HWND window) const;
    // Screenshots of the canvas until one passes the check or the time has passed; the last one.
    Quillmark::Testing::Screenshot CanvasOnceIt(const std::function<bool(const Quillmark::Testing::Screenshot&)>& check,
                                                DWORD timeoutMilliseconds = 30000) const;
    // The program's dialog window (class "#32770") with the caption once it shows; null when
    // none shows within the time.
    HWND DialogOnceItShows(const std::wstring& caption, DWORD timeoutMilliseconds = 30000) const;
    // Waits until the condition holds or the time has passed; whether it held.
    static bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds = 30000);
    // Saves a screenshot under the journey's name in the test's working folder, to look at.
    void Keep(const Quillmark::Testing::Screenshot& shot, const std::wstring& what) const;

    // What a person keeps: the files in the save folder ("RecordPath") with the extension.
    std::filesystem::path SaveFolder() const;
    std::vector<std::filesystem::path> SavedFiles(const std::wstring& extension) const;
    // Clicks the snapshot button and waits for the picture of the new file in the save folder,
    // clicking once more when none comes within the time (ClickUntil); empty when none came.
    Quillmark::Testing::Screenshot TakeSnapshot(DWORD timeoutMilliseconds = 15000);
    // Chooses the rectangle tool and drags from the first to the last point of the canvas. What
    // is wrong, empty once the rectangle shows still selected: filled in its middle, with its
    // handles.
    std::string DrawSelectedRectangle(POINT first, POINT last);
    // With the text tool chosen: drags out a box between the points of the canvas and types the
    // text into it. What is wrong, empty once the box shows the text in the pen's ink, with its
    // frame, and stays as it is.
    std::string TypeCaption(POINT first, POINT last, const std::wstring& text);
    // A picture saved while the shape drawn or typed last was still selected, its handles or
    // its text box showing, against the canvas once the tool chosen next has finished the shape
    // and its marks are gone: the two show the same (CompareWithScreen from the row down, the
    // snapshot's copy left out, the picture shown at the place). What is wrong is empty when
    // they do.
    struct SavedBeforeFinishing {
        Quillmark::Testing::Screenshot picture;
        Quillmark::Testing::Screenshot finished;
        std::string wrong;
    };
    SavedBeforeFinishing FinishThenCompare(const Quillmark::Testing::Screenshot& picture, const PicturePlace& place,
                                           int fromRow, const std::wstring& nextTool, const std::wstring& what);
    // The picture of the last file with the extension in the save folder, once it can be read:
    // the program makes the file before it writes the picture into it. Empty when no such
    // picture came within the time.
    Quillmark::Testing::Screenshot SavedPicture(const std::wstring& extension, DWORD timeoutMilliseconds = 30000) const;
    // The folder of the program's imports and exports ("ImportAndExportPath").
    std::filesystem::path ExchangeFolder() const;
    // The program's log, which it keeps in its temporary folder.
    std::filesystem::path LogFile() const;

    // Types the text through the X server's keyboard, as a person's keys reach the program under
    // Wine (a key press and release for each character, with Shift where the keyboard's layout
    // puts the character), one key every paceMilliseconds; the journey's pointer goes through the
    // X server. Returns once the X server has handled the last key.
    void KeyIn(const std::wstring& text, DWORD paceMilliseconds = 0);
    // Presses (down) or lets go of the key of the X keysym (XServerPointer::kControlKeysym) through
    // the X server's keyboard, as a person holds Ctrl down around the letters of a shortcut typed
    // with KeyIn. Returns once the X server has handled it.
    void HoldKeyIn(unsigned keysym, bool down);
    // Through the X server: a tap at the point (the left button pressed and let go 40 ms after),
    // then, gapMilliseconds after the X server let go of it, a drag through the path as Drag makes
    // it, the pointer put at its first point at once. The tick count when the drag let go.
    DWORD TapThenDrag(POINT tap, DWORD gapMilliseconds, const std::vector<POINT>& path, int stepMilliseconds = 20,
                      int stepPixels = 16);
    // Through the X server: a tap at the point, the pointer put there at once and the left button
    // pressed and let go 40 ms after.
    void TapAt(POINT screen);

private:
    // The program's first visible top-level window of the class that passes the test, once one
    // shows; null when none does within the time.
    HWND WindowOnceItShows(const std::wstring& className, const std::function<bool(HWND)>& which,
                           DWORD timeoutMilliseconds) const;
    struct Environment;

    // Starts the program and waits until it is up: its bars drawn and, unless the size is empty,
    // the stand-in's picture of that size showing live.
    void Start(SIZE livePicture);
    // A button or wheel input where the journey last put the pointer.
    void SendMouse(DWORD flags, DWORD data = 0);
    void SendMove(POINT screen);
    // Fails the journey on what went wrong with the pointer helper of the X server.
    static void CheckHelper(const std::string& wrong);
    // Where the journey last put the pointer; before its first move, where the system says.
    POINT Pointer() const;

    std::unique_ptr<Environment> m_environment;
    // The pointer through the X server; null when it goes through SendInput.
    std::unique_ptr<Quillmark::Testing::XServerPointer> m_xPointer;
    std::unique_ptr<RunningProgram> m_program;
    // Programs closed and left to end while the next one started.
    std::vector<std::unique_ptr<RunningProgram>> m_closing;
    HWND m_main = nullptr;
    HWND m_preview = nullptr;
    PicturePlace m_livePicture{};
    // Where the journey last put the pointer. Under Wine GetCursorPos can still tell an earlier
    // position for a while after a move, and a click sent there would land beside its target.
    std::optional<POINT> m_pointer;
    bool m_started = false;
    std::string m_startFailure;
    std::wstring m_name;
};

// The positions a drag moves the pointer through: the first point of the path, where it presses,
// then each segment of the path in steps of at most stepPixels.
std::vector<POINT> DragPositions(const std::vector<POINT>& path, int stepPixels);

// The video the build makes beside the journeys: 320 x 240, 30 s, a white bar 16 pixels wide on
// blue whose left edge moves from 0 to 304 pixels over the file's 30 s.
std::filesystem::path MovingBarClip();

// The picture of a file, top-down; empty when it cannot be read. COM must be started on the
// calling thread, as a journey does.
Quillmark::Testing::Screenshot PictureOfFile(const std::filesystem::path& file);

// The program's pen at its defaults: blue ink and pink fill, 15 window units wide; whether a
// pixel shows them, smoothed edges and all.
constexpr uint32_t kDefaultInk = 0x0000FF;
constexpr uint32_t kDefaultFill = 0xFFB6C1;
bool IsInk(uint32_t rgb);
bool IsFill(uint32_t rgb);
// The drawing board's page at its default, black; also what a transparent pixel of a saved
// picture reads as.
bool IsPage(uint32_t rgb);

// Nearly black: the page of the board at its default, the caret of the text box.
bool IsDark(uint32_t rgb);

// The marks of the shape being drawn or edited, which the screen shows and saved pictures do not:
// its handles and the frame of its text box.
bool IsMark(uint32_t rgb);

// A saved picture of the canvas against the screen's canvas, which shows the picture at the
// place. Scaling and encoding blur edges differently, so only the points of the picture whose
// surroundings on the screen, half a block of the encoding wide, are of one colour are compared:
// one every two pixels, from the row down.
// Points that the rectangle of the screen (left, top, right, bottom) holds are left out.
struct ScreenComparison {
    int compared = 0;
    // The first points where the picture holds another colour than the screen shows.
    std::string differing;
};
ScreenComparison CompareWithScreen(const Quillmark::Testing::Screenshot& picture,
                                   const Quillmark::Testing::Screenshot& screen, const PicturePlace& place,
                                   int fromRow, const RECT& leftOut);

// The part of a picture shown at the place that a rectangle of the canvas (x, y, width, height)
// shows, in the picture's pixels.
RECT InPicture(const PicturePlace& place, const RECT& rect);

// Of the pen's ink that the canvas shows in its rectangle (x, y, width, height), the share that
// the saved picture of the canvas, shown at the place, holds in that part of it.
float InkKept(const Quillmark::Testing::Screenshot& picture, const Quillmark::Testing::Screenshot& screen,
              const PicturePlace& place, const RECT& rect);

// Where the copy of a snapshot shows for a moment, in the pane's pixels (left, top, right,
// bottom): a quarter of the picture at the place, 20 pixels in from the pane's right and bottom
// edges.
RECT SnapshotCopyPlace(HWND pane, const PicturePlace& picture);

// "(x, y)" of a point, for test messages.
std::string PointText(POINT point);

// Whether any of the rectangles holds the point.
bool InAny(const std::vector<RECT>& rects, POINT point);

// Whether the main window's children are placed for its client area as it is now: the pane lies
// as far from the right and bottom edges as from the left and top, the bars' width and height
// apart.
bool LaidOut(Journey& journey);

// The visible controls of the main window's bars.
std::vector<HWND> VisibleBarControls(Journey& journey);

// Whether every pixel within the radius of the point passes the test.
bool Covered(const Quillmark::Testing::Screenshot& shot, POINT point, int radius,
             const std::function<bool(uint32_t rgb)>& test);

// Counts the pixels of the screenshot's rectangle (x, y, width, height) that pass the test.
int CountPixels(const Quillmark::Testing::Screenshot& shot, const RECT& rect,
                const std::function<bool(uint32_t rgb)>& test);

} // namespace QuillmarkTest

// The live view's cost: the stand-in camera's 1920 x 1080 picture at 30 frames a second on a
// real canvas window (mode canvas) or in Quillmark.exe itself (mode program), first alone and
// then while the pointer moves over the picture every 30 ms, then the canvas's stroke
// (CanvasStrokeInk.cpp); on the canvas, last, the view frozen for 10 s while the camera goes on,
// and a profile of one paint. The program run long is the memory soak.
//
// Threads: the tool's main thread owns the canvas window and pumps its messages; the stand-in
// camera delivers its frames to the canvas from a streaming thread of its own, as the program's
// capture does; ShownFrames reads the screen and PointerMoves moves the pointer from theirs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <d2d1.h>

#include "app/tests/Journey.h"
#include "app/tests/StandInPicture.h"
#include "bench/LiveViewMeasuring.h"
#include "canvas/DrawDevice.h"
#include "canvas/ShapeKind.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/WindowRenderTarget.h"
#include "testing/Screenshot.h"

using namespace Quillmark;
using QuillmarkTest::PicturePlace;

namespace LiveViewBench {

namespace {

// The frame buffer, the row pitch of kFrameWidth * 4 bytes, the bitmaps in the profile and the
// strip reader's idea of the picture all build on these two sizes, so they have to change
// together.
constexpr UINT32 kFrameWidth = 1920;
constexpr UINT32 kFrameHeight = 1080;
// The camera thread turns this into a period of whole microseconds: 1000000 / 30 gives 33333.
constexpr int kFramesPerSecond = 30;
// The preview pane of the program's 1000 x 600 main window.
constexpr int kPaneWidth = 900;
// RunCanvas adds 100 to both pane sizes for the main window and puts the pane at 50, 50, which
// leaves a border of 50 px on each side.
constexpr int kPaneHeight = 500;

// Reads the frame number that the picture's number strip shows on the screen, as often as it
// can, and keeps every change with its time.
class ShownFrames final : public Worker {
public:
    // The place is in the pane's client coordinates. Run turns it into screen coordinates anew for
    // each reading, so the strip is still found if the window has moved. The window has to outlive
    // the reading thread.
    ShownFrames(HWND pane, const PicturePlace& place) : m_pane(pane), m_place(place) {}


    // Distinct frame numbers shown between two moments, and the last one shown before a moment.
    int Between(Clock::time_point from, Clock::time_point to) const
    {
        // Run appends from the worker's thread while the window's or main thread asks, so the
        // readers of m_changes take the same lock.
        std::lock_guard<std::mutex> hold(m_mutex);
        // The span includes its start and leaves out its end, so a change on the border of two
        // adjoining spans counts once. Each entry is a change of the number, hence the count is of
        // pictures that reached the screen, not of frames the camera made.
        return static_cast<int>(std::count_if(m_changes.begin(), m_changes.end(), [&](const auto& change) {
            return change.first >= from && change.first < to;
        }));
    }

    // How far the shown frame numbers went between two moments: the frames the camera made in
    // that time, shown or not.
    uint32_t Advance(Clock::time_point from, Clock::time_point to) const
    {
        // A single thread appends the changes in the order of time, so one pass is enough: first
        // ends as the last number seen before the span, last as the last number seen within it.
        std::lock_guard<std::mutex> hold(m_mutex);
        uint32_t first = 0;
        uint32_t last = 0;
        for (const auto& [when, number] : m_changes) {
            if (when < from) {
                first = number;
            } else if (when < to) {
                last = number;
            }
        }
        // With 100 shown before the span and 101, 103 and 106 within it, this gives 6, while
        // Between gives 3: three frames were made but not seen. Without a number before the span,
        // or without a higher one in it, the answer is 0; the comparison also keeps the unsigned
        // subtraction from wrapping round.
        return first != 0 && last > first ? last - first : 0;
    }

    // The longest time the shown frame number stood still, of the stretches between two changes
    // that reach into the time between the two moments, in milliseconds.
    double LongestStill(Clock::time_point from, Clock::time_point to) const
    {
        // A stretch that merely overlaps the span counts with its full length. With changes at 0,
        // 40 and 500 ms and a span from 100 to 200 ms, the answer is 460 ms, though no change
        // falls inside the span.
        std::lock_guard<std::mutex> hold(m_mutex);
        double longest = 0.0;
        // Starting at 1 pairs each change with the one before it, so fewer than two changes give
        // 0. A stand-still that has not yet ended has no second change and is not counted, so ask
        // some time after the span is over.
        for (size_t change = 1; change < m_changes.size(); ++change) {
            if (m_changes[change].first > from && m_changes[change - 1].first < to) {
                longest = std::max(longest, Milliseconds(m_changes[change].first - m_changes[change - 1].first));
            }
        }
        return longest;
    }

    // The number read last from the screen, or 0 as long as nothing has been read.
    uint32_t Latest() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_changes.empty() ? 0 : m_changes.back().second;
    }

private:
    void Run() override
    {
        // A start value no ordinary frame number has, so that the first reading is kept as a
        // change too.
        uint32_t last = UINT32_MAX;
        while (!m_stop) {
            POINT origin{static_cast<LONG>(m_place.left), static_cast<LONG>(m_place.top)};
            ClientToScreen(m_pane, &origin);
            // The strip is kNumberBits blocks wide and one block high in the picture's own pixels;
            // X and Y take these to the pane's scale. Capturing this small piece instead of the
            // whole pane keeps the reader's own load on the machine down.
            const int width = m_place.X(static_cast<float>(CaptureFixtures::kNumberBits * CaptureFixtures::kNumberBlockSize)) -
                              static_cast<int>(m_place.left) + 1;
            const int height = m_place.Y(static_cast<float>(CaptureFixtures::kNumberBlockSize)) - static_cast<int>(m_place.top);
            const Testing::Screenshot strip =
                Testing::Screenshot::OfScreen(RECT{origin.x, origin.y, origin.x + width, origin.y + height});
            // The capture begins at the picture's corner, so within it the picture lies at 0, 0,
            // with scale and size as on the pane.
            const PicturePlace place{0.0f, 0.0f, m_place.scale, m_place.width, m_place.height};
            const uint32_t number = QuillmarkTest::ShownFrameNumber(strip, place);
            // Capturing and decoding are done before the lock is taken, so a caller waits at most
            // for one append. The time kept is that of the end of the reading, a little after the
            // picture really changed.
            if (number != last) {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_changes.emplace_back(Clock::now(), number);
                last = number;
            }
            // The pause limits how finely a change can be timed: at least 4 ms lie between two
            // readings, against about 33 ms between two frames.
            Sleep(4);
        }
    }

    HWND m_pane;
    PicturePlace m_place;
    mutable std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, uint32_t>> m_changes;
};

// Moves the pointer to and fro over a point of the screen, one move every 30 ms, each to a
// position of its own, and notes when each was sent.
class PointerMoves final : public Worker {
public:
    // The sender is kept by reference and used from the worker's thread, so it has to outlive this
    // object's run.
    PointerMoves(POINT centre, PointerSender& pointer) : m_centre(centre), m_pointer(pointer) {}


    // The position of a move, and which move went to a position; -1 for none.
    static constexpr int kPositions = 64;
    int MoveAt(int x) const
    {
        // The columns run from 32 px left of the centre to 31 px right of it. With the centre at x
        // = 500, x = 468 is slot 0 and x = 531 is slot 63; 467 and 532 give -1.
        const int slot = x - (m_centre.x - kPositions / 2);
        return slot >= 0 && slot < kPositions ? m_lastMoveAt[slot].load() : -1;
    }

    Clock::time_point SentAt(int move) const
    {
        // A move number outside the list, such as the -1 from MoveAt, gives the clock's zero time
        // instead of reading past the vector.
        std::lock_guard<std::mutex> hold(m_mutex);
        return move >= 0 && static_cast<size_t>(move) < m_sent.size() ? m_sent[move] : Clock::time_point{};
    }

    int Sent() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return static_cast<int>(m_sent.size());
    }

private:
    void Run() override
    {
        for (int move = 0; !m_stop; ++move) {
            // Every move lands on another column, so the one the window takes names itself.
            const int slot = (move * 7) % kPositions;
            // As 7 and 64 share no factor, 64 moves in a row use 64 different columns: 0, 7, 14
            // and so on to 63, then 6, 13. A column comes back after 64 moves, at 30 ms a move
            // about 1.9 s later. The row plays no part in telling moves apart.
            const POINT at{m_centre.x - kPositions / 2 + slot, m_centre.y + (move % 2) * 3};
            {
                // The time and the move number are stored before the move is sent. The other way
                // round, the window could take the move and look it up before its entry was there.
                std::lock_guard<std::mutex> hold(m_mutex);
                m_sent.push_back(Clock::now());
            }
            m_lastMoveAt[slot] = move;
            m_pointer.Send(at, 0);
            Sleep(kPointerStepMilliseconds);
        }
    }

    POINT m_centre;
    PointerSender& m_pointer;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_sent;
    // Written by the pointer's thread and read by the window's thread in MoveAt, hence atomic; the
    // times beside it are covered by the mutex.
    std::atomic<int> m_lastMoveAt[kPositions] = {};
};

// The stand-in camera's picture as its streaming thread hands it over: 32-bit rows bottom-up,
// the frame number in the strip at the top of the picture.
class StandInFrames {
public:
    // The whole picture is painted once here, and Frame later repaints the strip's rows alone,
    // which keeps the cost of making frames out of the measured load.
    StandInFrames() : m_pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight)
    {
        for (UINT32 y = 0; y < kFrameHeight; ++y) {
            Paint(y, 0);
        }
    }

    // The pointer leads into the one buffer this object has, and the next call paints over it. Two
    // threads must not call this at the same time: the camera thread uses it first, the profile
    // after that thread has been joined.
    const BYTE* Frame(uint32_t number)
    {
        for (UINT32 y = 0; y < static_cast<UINT32>(CaptureFixtures::kNumberBlockSize); ++y) {
            Paint(y, number);
        }
        return reinterpret_cast<const BYTE*>(m_pixels.data());
    }

    // Four bytes a pixel: 1920 x 1080 x 4 = 8294400.
    size_t Bytes() const { return m_pixels.size() * 4; }

private:
    void Paint(UINT32 y, uint32_t number)
    {
        // The picture's top row, y = 0, goes to the last row in memory, 1079, and y = 1079 to row
        // 0.
        uint32_t* row = m_pixels.data() + static_cast<size_t>(kFrameHeight - 1 - y) * kFrameWidth;
        for (UINT32 x = 0; x < kFrameWidth; ++x) {
            const CaptureFixtures::Rgb rgb =
                CaptureFixtures::TestPicturePixel(static_cast<int>(x), static_cast<int>(y), kFrameWidth, number);
            // Alpha is fully opaque. On a little-endian processor the bytes lie in memory as blue,
            // green, red, alpha, which fits the B8G8R8A8 format the profile's bitmaps use.
            row[x] = 0xFF000000u | (static_cast<uint32_t>(rgb.r) << 16) | (static_cast<uint32_t>(rgb.g) << 8) | rgb.b;
        }
    }

    std::vector<uint32_t> m_pixels;
};

// The canvas window: a main window with the preview pane as its child, whose paints and pointer
// moves reach the canvas as the program's pane passes them on.
struct CanvasWindow {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CanvasWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The main window is of the same class but never gets a state pointer, and the pane has
        // none while it is being created. Both then take the default handling, as does the pane
        // before its canvas is set and after it is taken away.
        if (self == nullptr || self->canvas == nullptr) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint{};
            // BeginPaint marks the window as painted. Without this pair Windows would go on
            // sending WM_PAINT, since the canvas draws with its own target and not through this
            // device context.
            BeginPaint(window, &paint);
            self->canvas->OnSize();
            self->canvas->Redraw();
            EndPaint(window, &paint);
            return 0;
        }
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            // The cast to short keeps the sign: a position left of or above the pane would
            // otherwise come out as one near 65535.
            const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
            const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
            if (message == WM_LBUTTONDOWN) {
                self->canvas->OnLeftButtonDown(x, y);
            } else {
                self->canvas->OnLeftButtonUp(x, y);
            }
            return 0;
        }
        if (message == WM_MOUSEMOVE) {
            const int x = static_cast<short>(LOWORD(lParam));
            const int y = static_cast<short>(HIWORD(lParam));
            self->canvas->OnMouseMove(static_cast<float>(x), static_cast<float>(y));
            if (self->pointer != nullptr) {
                POINT screen{x, y};
                ClientToScreen(window, &screen);
                // Looked up in screen coordinates, as the moves were sent in them.
                const int move = self->pointer->MoveAt(screen.x);
                // Windows merges waiting moves into the newest, so the numbers may jump: after
                // move 4, move 7 counts as one taken, and 5 and 6 show up as sent but not taken. A
                // second message for the same move is not above lastMove and adds nothing.
                if (move > self->lastMove) {
                    self->lastMove = move;
                    self->taken += 1;
                    // The clock is read after OnMouseMove has returned, so the wait covers the
                    // queue and the canvas's handling of the move.
                    self->waits.push_back(Milliseconds(Clock::now() - self->pointer->SentAt(move)));
                }
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // These fields are used on the window's thread alone, in RunCanvas and in the procedure called
    // from its message loop, so they need no lock.
    DrawDevice* canvas = nullptr;
    const PointerMoves* pointer = nullptr;
    int lastMove = -1;
    int taken = 0;
    std::vector<double> waits;
};

// Median milliseconds of an operation over rounds, with the messages it leaves handled between.
template <class Operation>
double TimeOperation(Operation operation, int rounds = 15)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        operation();
        times.push_back(Milliseconds(Clock::now() - start));
        // The pump stands outside the timed span: paints and other messages an operation leaves
        // behind are handled before the next round and are not charged to it.
        PumpFor(5);
    }
    return Median(times);
}

// Run this on the window's thread once the camera thread has ended, since it calls Frame and
// DrawFrame itself and would otherwise share the buffer with the camera.
void ProfileOnePaint(DrawDevice& canvas, HWND pane, StandInFrames& frames)
{
    std::printf("profile of one paint, median milliseconds on the window's thread\n");
    // Counted up for each DrawFrame, so no two rounds hand over the same picture.
    uint32_t number = 1000;
    std::printf("  %-58s %8.2f\n", "DrawFrame of a 1920x1080 frame on the window's thread",
                TimeOperation([&] { canvas.DrawFrame(frames.Frame(++number), frames.Bytes(), kFrameWidth * 4); }));
    std::printf("  %-58s %8.2f\n", "Redraw, no annotations", TimeOperation([&] { canvas.Redraw(); }));
    canvas.SetTool(ShapeKindFreehand);
    // Twenty zigzag strokes from x = 50 to 750, in steps of 35 px, on rows 20 px apart from y = 40
    // to 420, so they stay within the 500 px high pane. They go through the same calls as real
    // pointer input and remain for the two timings after them.
    for (int stroke = 0; stroke < 20; ++stroke) {
        const float y = 40.0f + static_cast<float>(stroke) * 20.0f;
        canvas.OnLeftButtonDown(50.0f, y);
        for (int step = 1; step <= 20; ++step) {
            canvas.OnMouseMove(50.0f + static_cast<float>(step) * 35.0f, y + static_cast<float>(step % 2) * 10.0f);
        }
        canvas.OnLeftButtonUp(750.0f, y);
    }
    std::printf("  %-58s %8.2f\n", "Redraw, 20 freehand strokes", TimeOperation([&] { canvas.Redraw(); }));
    std::printf("  %-58s %8.2f\n", "pointer move with the pencil, 20 strokes",
                TimeOperation([&] { canvas.OnMouseMove(400.0f, 250.0f); }));

    // The steps, with Direct2D alone on a target of the pane.
    ComPtr<ID2D1Factory> factory;
    // A second target on the same pane, apart from the canvas's own, so that the steps below are
    // timed without the canvas's code.
    GraphicsApiHelpers::WindowRenderTarget target;
    if (FAILED(GraphicsApiHelpers::GetD2DFactory(&factory)) ||
        FAILED(target.Create(factory.Get(), pane, D2D1_RENDER_TARGET_TYPE_DEFAULT))) {
        std::printf("  no window target for the Direct2D steps\n");
        return;
    }
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    // The pointer stays good for the rest of the function, because Frame is not called again and
    // the buffer keeps its size.
    const BYTE* pixels = frames.Frame(1);
    const D2D1_SIZE_U full = D2D1::SizeU(kFrameWidth, kFrameHeight);
    // The height is a whole-number division: 900 x 1080 / 1920 = 506.25, hence 506. That is the
    // picture at the pane's full width, 6 px more than the pane is high.
    const D2D1_SIZE_U shown = D2D1::SizeU(kPaneWidth, kPaneWidth * kFrameHeight / kFrameWidth);
    std::printf("  %-58s %8.2f\n", "CreateBitmap 1920x1080 from memory", TimeOperation([&] {
                    // The bitmap is held inside the operation, so its release is part of the time
                    // as well.
                    ComPtr<ID2D1Bitmap> bitmap;
                    target->CreateBitmap(full, pixels, kFrameWidth * 4, properties, &bitmap);
                }));
    ComPtr<ID2D1Bitmap> fullBitmap;
    ComPtr<ID2D1Bitmap> shownBitmap;
    target->CreateBitmap(full, pixels, kFrameWidth * 4, properties, &fullBitmap);
    // With the pitch of the full frame this takes the first 900 pixels of the first 506 rows: a
    // cut-out, not a scaled picture. For the timing the amount of data matters, not what it shows.
    target->CreateBitmap(shown, pixels, kFrameWidth * 4, properties, &shownBitmap);
    if (!fullBitmap || !shownBitmap) {
        return;
    }
    std::printf("  %-58s %8.2f\n", "CopyFromMemory 1920x1080",
                TimeOperation([&] { fullBitmap->CopyFromMemory(nullptr, pixels, kFrameWidth * 4); }));
    std::printf("  %-58s %8.2f\n", "CopyFromMemory 900x506",
                TimeOperation([&] { shownBitmap->CopyFromMemory(nullptr, pixels, kFrameWidth * 4); }));
    const D2D1_RECT_F band = D2D1::RectF(0.0f, 0.0f, static_cast<float>(shown.width), static_cast<float>(shown.height));
    // With nullptr the target is cleared and presented without a bitmap. That time is the base:
    // what the two draws below take beyond it is the cost of drawing the bitmap.
    const auto windowDraw = [&](ID2D1Bitmap* bitmap) {
        target.StartDrawing();
        target->Clear(D2D1::ColorF(0, 1.0f));
        if (bitmap != nullptr) {
            target->DrawBitmap(bitmap, band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
        target.FinishDrawing();
    };
    std::printf("  %-58s %8.2f\n", "window draw, cleared only, EndDraw", TimeOperation([&] { windowDraw(nullptr); }));
    std::printf("  %-58s %8.2f\n", "window draw of the 900x506 bitmap at its size, EndDraw",
                TimeOperation([&] { windowDraw(shownBitmap.Get()); }));
    std::printf("  %-58s %8.2f\n", "window draw of the 1920x1080 bitmap scaled, EndDraw",
                TimeOperation([&] { windowDraw(fullBitmap.Get()); }));
    ComPtr<ID2D1BitmapRenderTarget> layer;
    // The same size in device-independent units and in pixels makes one unit one pixel, whatever
    // the window's own scale is.
    target->CreateCompatibleRenderTarget(D2D1::SizeF(1920.0f, 1080.0f), full, &layer);
    if (layer) {
        std::printf("  %-58s %8.2f\n", "annotation layer 1920x1080 cleared, EndDraw", TimeOperation([&] {
                        layer->BeginDraw();
                        // Alpha 0 leaves the layer fully transparent, so the video bitmap shows
                        // through when the layer is drawn over it.
                        layer->Clear(D2D1::ColorF(0, 0.0f));
                        layer->EndDraw();
                    }));
        ComPtr<ID2D1Bitmap> layerBitmap;
        layer->GetBitmap(&layerBitmap);
        std::printf("  %-58s %8.2f\n", "window draw of the 900x506 bitmap and the layer, EndDraw",
                    TimeOperation([&] {
                        target.StartDrawing();
                        target->Clear(D2D1::ColorF(0, 1.0f));
                        target->DrawBitmap(shownBitmap.Get(), band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                        target->DrawBitmap(layerBitmap.Get(), band, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                        target.FinishDrawing();
                    }));
    }
}

struct Phase {
    const char* name;
    bool pointer;
};

// The view frozen for 10 s while the camera goes on: its frames are kept, none can be shown, so
// the window's thread should be as idle as without a camera. The freeze comes right after a
// frame, which then waits to be shown, as a freeze of a running camera mostly finds one.
void RunFrozen(DrawDevice& canvas, int pid, const std::atomic<uint32_t>& delivered, const ShownFrames& shown)
{
    constexpr int kFrozenSeconds = 10;
    const uint32_t before = delivered;
    // The camera thread sets the counter once DrawFrame has returned, so a change means a new
    // frame has just been handed over. The loop ends with the next frame, so the camera has to be
    // running when this function is called.
    while (delivered == before) {
        Sleep(1);
    }
    canvas.SetFreeze(true);
    const ProcessSample start = SampleProcess(pid);
    // Both counters are set back after the first sample, so that they hold the frozen time alone
    // and not the phases before.
    g_handling = Clock::duration{};
    g_timerTicks = 0;
    const uint32_t firstDelivered = delivered;
    const Clock::time_point end = start.when + std::chrono::seconds(kFrozenSeconds);
    while (Clock::now() < end) {
        PumpFor(100);
    }
    const ProcessSample finish = SampleProcess(pid);
    const double wall = Milliseconds(finish.when - start.when) / 1000.0;
    std::printf("frozen for %d s, the camera going on\n", kFrozenSeconds);
    // This should stay near 30: it shows that the camera went on, without which an idle window
    // thread would prove nothing.
    std::printf("  frames delivered           %6.1f a second\n", (delivered - firstDelivered) / wall);
    std::printf("  frames shown               %6.1f a second\n", shown.Between(start.when, finish.when) / wall);
    std::printf("  timer ticks handled        %6.1f a second\n", g_timerTicks / wall);
    std::printf("  user-interface thread busy %6.1f %% of the time handling messages\n",
                100.0 * Milliseconds(g_handling) / Milliseconds(finish.when - start.when));
    PrintProcessFigures(start, finish);
    // The live view is taken up again, with half a second of messages, so that what follows does
    // not start from a frozen canvas.
    canvas.SetFreeze(false);
    PumpFor(500);
}

} // namespace

int RunCanvas(int seconds, bool xServer)
{
    PointerSender pointerSender(xServer);
    if (const std::string wrong = pointerSender.Failure(); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CanvasWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"QuillmarkLiveViewBenchmark";
    RegisterClassW(&windowClass);
    HWND main = CreateWindowExW(0, windowClass.lpszClassName, L"live view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, kPaneWidth + 100, kPaneHeight + 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    // No canvas exists yet, so the pane's first messages get the default handling.
    HWND pane = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_CHILD | WS_VISIBLE, 50, 50, kPaneWidth,
                                kPaneHeight, main, nullptr, windowClass.hInstance, nullptr);
    CanvasWindow paneState;
    SetWindowLongPtrW(pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paneState));
    PumpFor(300);

    const int pid = FindUnixProcess("live_view_benchmark.exe");
    auto canvas = std::make_unique<DrawDevice>();
    // As the program's pane does: the canvas is made on its start-up thread, which also opens the
    // camera and so sets the frame size.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        canvas->CreateDeviceResources(pane);
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        canvas->SetActive(true, &black, false);
        canvas->SetSourceFlip(FALSE, TRUE);
        canvas->SetVideoActive(TRUE);
        canvas->SetFrameSize(kFrameWidth, kFrameHeight);
        // The thread is joined at once, so the canvas is complete before paneState.canvas lets the
        // first message through to it.
        CoUninitialize();
    }).join();
    paneState.canvas = canvas.get();
    canvas->SetTool(ShapeKindFreehand);
    // The paints that came before the canvas was set were handled by default, so the pane has to
    // be asked for a new one.
    InvalidateRect(pane, nullptr, FALSE);
    PumpFor(300);

    StandInFrames frames;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> delivered{0};
    std::thread camera([&] {
        const Clock::duration period = std::chrono::microseconds(1000000 / kFramesPerSecond);
        Clock::time_point due = Clock::now();
        // Numbers start at 1, since Advance takes a 0 for no number seen.
        for (uint32_t number = 1; !stop; ++number) {
            canvas->DrawFrame(frames.Frame(number), frames.Bytes(), kFrameWidth * 4);
            delivered = number;
            // The due time moves on by fixed steps and not from the moment of waking, so small
            // delays do not add up. After a slow DrawFrame the next due times have already passed,
            // and the thread catches up without sleeping.
            due += period;
            std::this_thread::sleep_until(due);
        }
    });

    const PicturePlace place = QuillmarkTest::FittedPicture(kPaneWidth, kPaneHeight, kFrameWidth, kFrameHeight);
    ShownFrames shown(pane, place);
    shown.Start();
    // Warm-up: the first frames make what later ones reuse.
    PumpFor(3000);

    std::printf("canvas: the stand-in camera's %ux%u picture at %d frames a second on a %dx%d pane, %d s a phase, "
                "the pointer %s\n",
                kFrameWidth, kFrameHeight, kFramesPerSecond, kPaneWidth, kPaneHeight, seconds, pointerSender.Name());
    for (const Phase& phase : {Phase{"camera alone", false}, Phase{"camera and a pointer move every 30 ms", true}}) {
        POINT centre{kPaneWidth / 2, kPaneHeight / 2};
        ClientToScreen(pane, &centre);
        PointerMoves pointer(centre, pointerSender);
        // The object is made in both phases, but the window looks moves up only in the second.
        paneState.pointer = phase.pointer ? &pointer : nullptr;
        paneState.lastMove = -1;
        paneState.taken = 0;
        paneState.waits.clear();
        std::vector<double> behind;
        const ProcessSample start = SampleProcess(pid);
        g_handling = Clock::duration{};
        const uint32_t firstDelivered = delivered;
        if (phase.pointer) {
            pointer.Start();
        }
        const Clock::time_point end = start.when + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            PumpFor(100);
            // Both numbers become doubles before the subtraction because the result can be
            // negative: frame 11 may be read from the screen while the counter, set after
            // DrawFrame returns, still says 10.
            behind.push_back(static_cast<double>(delivered.load()) - static_cast<double>(shown.Latest()));
        }
        // Stopped before the closing sample, so the count of moves sent no longer grows while the
        // figures are printed.
        pointer.Stop();
        const ProcessSample finish = SampleProcess(pid);
        const double wall = Milliseconds(finish.when - start.when) / 1000.0;
        std::printf("%s\n", phase.name);
        std::printf("  frames delivered           %6.1f a second\n", (delivered - firstDelivered) / wall);
        std::printf("  frames shown               %6.1f a second (newest frame shown %0.f frames behind the camera's, "
                    "at most %.0f)\n",
                    shown.Between(start.when, finish.when) / wall, Median(behind),
                    behind.empty() ? 0.0 : *std::max_element(behind.begin(), behind.end()));
        std::printf("  user-interface thread busy %6.1f %% of the time handling messages\n",
                    100.0 * Milliseconds(g_handling) / Milliseconds(finish.when - start.when));
        PrintProcessFigures(start, finish);
        if (phase.pointer) {
            std::printf("  pointer moves              %d sent, %d taken by the window; waited %.1f ms median, %.1f ms "
                        "at the 95th per cent, %.1f ms at most\n",
                        pointer.Sent(), paneState.taken, Median(paneState.waits), Quantile(paneState.waits, 0.95),
                        paneState.waits.empty() ? 0.0
                                                : *std::max_element(paneState.waits.begin(), paneState.waits.end()));
        }
        // The PointerMoves object ends with this round of the loop, and a later mouse message must
        // not look moves up in it.
        paneState.pointer = nullptr;
    }
    RECT area{60, 80, 840, 0};
    // A RECT is laid out as two POINTs, so both corners are taken from the pane to the screen in
    // one call. With the main window at 0, 0 and the pane at 50, 50 in it, left and top go from
    // 60, 80 to 110, 130.
    MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&area), 2);
    MeasureStroke(pid, area, true, pointerSender, PumpFor);
    RunFrozen(*canvas, pid, delivered, shown);
    shown.Stop();
    stop = true;
    // The profile calls DrawFrame and repaints the shared frame buffer on this thread, so the
    // camera thread must have ended first.
    camera.join();
    PumpFor(200);
    ProfileOnePaint(*canvas, pane, frames);
    // DestroyWindow still sends messages to the pane; with the pointer cleared they take the
    // default handling instead of reaching a canvas that is gone.
    paneState.canvas = nullptr;
    canvas.reset();
    DestroyWindow(main);
    return 0;
}

int RunProgram(int seconds, bool xServer)
{
    PointerSender pointerSender(xServer);
    if (const std::string wrong = pointerSender.Failure(); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    QuillmarkTest::Journey journey(ProgramSetup(xServer));
    const int pid = ProgramProcess(journey);
    if (pid == 0) {
        return 1;
    }
    ShownFrames shown(journey.Preview(), journey.LivePicture());
    shown.Start();
    journey.Pause(3000);
    std::printf("program: Quillmark.exe showing the stand-in camera's 1920x1080 picture at 30 frames a second, "
                "%d s a phase, the pointer %s\n",
                seconds, pointerSender.Name());
    // Taken after the 3 s of warm-up, so the memory of starting up is not counted as growth, and
    // the minutes below count from here.
    const ProcessSample first = SampleProcess(pid);
    // The memory once a minute, from the program's start, for the soak.
    std::vector<double> minutes;
    const auto noteMinute = [&] {
        const ProcessSample now = SampleProcess(pid);
        // The number of entries says which minute is due: with two kept, the third is added by the
        // first call at or after 3 min. Calls come about every 100 ms, so an entry is at most
        // slightly late.
        if (now.when - first.when >= std::chrono::minutes(minutes.size() + 1)) {
            minutes.push_back(static_cast<double>(now.residentKilobytes) / 1024.0);
        }
    };
    for (const Phase& phase : {Phase{"camera alone", false}, Phase{"camera and a pointer move every 30 ms", true}}) {
        RECT pane{};
        GetClientRect(journey.Preview(), &pane);
        PointerMoves pointer(journey.OnCanvas(pane.right / 2, pane.bottom / 2), pointerSender);
        const ProcessSample start = SampleProcess(pid);
        if (phase.pointer) {
            pointer.Start();
        }
        const Clock::time_point end = start.when + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            // The picture's window belongs to another process, so this thread has no paints of its
            // own to handle and can simply sleep.
            Sleep(100);
            noteMinute();
        }
        pointer.Stop();
        const ProcessSample finish = SampleProcess(pid);
        const double wall = Milliseconds(finish.when - start.when) / 1000.0;
        std::printf("%s\n", phase.name);
        // The camera runs inside the program and its count of frames cannot be read from here, so
        // the numbers seen on the screen stand in for it.
        std::printf("  frames made by the camera  %6.1f a second (how far the shown frame numbers went)\n",
                    shown.Advance(start.when, finish.when) / wall);
        std::printf("  frames shown               %6.1f a second\n", shown.Between(start.when, finish.when) / wall);
        PrintProcessFigures(start, finish);
    }
    // The tool is chosen after the pointer phases, so they measure plain moves and the press of
    // the stroke then draws.
    journey.Click(L"Freehand");
    const POINT topLeft = journey.OnCanvas(60, 80);
    const POINT topRight = journey.OnCanvas(840, 80);
    MeasureStroke(pid, RECT{topLeft.x, topLeft.y, topRight.x, topLeft.y}, false, pointerSender,
                  [&](DWORD milliseconds) { journey.Pause(milliseconds); });
    const ProcessSample last = SampleProcess(pid);
    std::printf("resident memory over the run: %.1f MB after the warm-up, %.1f MB at the end\n",
                static_cast<double>(first.residentKilobytes) / 1024.0, static_cast<double>(last.residentKilobytes) / 1024.0);
    for (size_t minute = 0; minute < minutes.size(); ++minute) {
        std::printf("  after %2zu min %8.1f MB\n", minute + 1, minutes[minute]);
    }
    shown.Stop();
    return 0;
}

namespace {

// How long, in all, some task has waited for a processor, in microseconds (the kernel's processor
// pressure, /proc/pressure/cpu); -1 where the kernel keeps no such figures.
long long ProcessorWaits()
{
    const std::string pressure = ReadUnixFile(L"Z:\\proc\\pressure\\cpu");
    const size_t total = pressure.find("total=");
    // The file's first line reads like "some avg10=0.00 avg60=0.00 avg300=0.00 total=12345", and a
    // line starting with "full" may follow. The first "total=" therefore belongs to "some", and
    // the 6 skips its letters. An empty file fails the test of the beginning and gives -1.
    return pressure.rfind("some", 0) == 0 && total != std::string::npos ? std::atoll(pressure.c_str() + total + 6) : -1;
}

} // namespace

int RunSnapshots(int snapshots, bool xServer)
{
    QuillmarkTest::Journey journey(ProgramSetup(xServer));
    const int pid = ProgramProcess(journey);
    if (pid == 0) {
        return 1;
    }
    ShownFrames shown(journey.Preview(), journey.LivePicture());
    shown.Start();
    const HWND control = journey.Control(L"Snapshot with your drawing");
    if (control == nullptr) {
        std::fprintf(stderr, "no snapshot button\n");
        return 1;
    }
    const POINT button = QuillmarkTest::Journey::MiddleOf(control);
    // The pointer rests on the button before the warm-up, so the button's reaction to its arrival
    // is over before the first measurement.
    journey.MoveTo(button);
    journey.Pause(3000);
    std::printf("snapshots: Quillmark.exe showing the stand-in camera's 1920x1080 picture at 30 frames a second, "
                "%d snapshots 6 s apart, clicked %s; machine load %s",
                snapshots, xServer ? "through the X server" : "through SendInput",
                ReadUnixFile(L"Z:\\proc\\loadavg").c_str());
    const long long waitsBefore = ProcessorWaits();
    const Clock::time_point began = Clock::now();
    std::vector<double> freezes;
    std::vector<double> quiet;
    for (int snapshot = 0; snapshot < snapshots; ++snapshot) {
        const Clock::time_point before = Clock::now();
        journey.Pause(2000);
        // The press comes after the click's own move of 20 ms.
        const Clock::time_point clicked = Clock::now() + std::chrono::milliseconds(20);
        journey.ClickAt(button);
        journey.Pause(4000);
        // Asked after the 4 s pause, so the changes of the whole span have been recorded by then.
        freezes.push_back(shown.LongestStill(clicked, clicked + std::chrono::seconds(4)));
        // The freeze's stretch begins with the last change before the click, usually some 33 ms
        // earlier, and LongestStill counts stretches that merely reach into a span. Ending 200 ms
        // early keeps the click's own freeze out of the quiet figure.
        quiet.push_back(shown.LongestStill(before, clicked - std::chrono::milliseconds(200)));
        std::printf("  snapshot %2d: the live picture stood still at most %6.0f ms from the click on, %6.0f ms in the "
                    "2 s before\n",
                    snapshot + 1, freezes.back(), quiet.back());
    }
    const long long waitsAfter = ProcessorWaits();
    // In microseconds, the unit of ProcessorWaits: 6000000 of waiting in a run of 60 s, which is
    // 60000000, is a share of 0.1, printed as 10%. If either reading is missing, the share is -1.
    const double elapsed = Milliseconds(Clock::now() - began) * 1000.0;
    const double share =
        waitsBefore >= 0 && waitsAfter >= 0 ? static_cast<double>(waitsAfter - waitsBefore) / elapsed : -1.0;
    // Taking the largest element needs at least one snapshot; main passes on positive numbers
    // alone, with 10 as the default.
    std::printf("the longest stand-still from the click on: median %.0f ms, longest %.0f ms; in the 2 s before: "
                "median %.0f ms, longest %.0f ms; some task waited for a processor %.0f%% of the time; machine load "
                "at the end %s",
                Median(freezes), *std::max_element(freezes.begin(), freezes.end()), Median(quiet),
                *std::max_element(quiet.begin(), quiet.end()), share * 100.0,
                ReadUnixFile(L"Z:\\proc\\loadavg").c_str());
    shown.Stop();
    return 0;
}

} // namespace LiveViewBench

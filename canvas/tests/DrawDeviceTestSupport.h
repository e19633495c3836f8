#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include <d2d1.h>
#include <gtest/gtest.h>
#include <wincodec.h>

#include "CanvasTestSupport.h"
#include "canvas/DrawDevice.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/ShapeKind.h"
#include "common/Localization.h"
#include "framework/PostedPayload.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace Quillmark {

// The canvas's insides as the tests set them up and read them back: the services, the sizes
// of the layout, the kept frame, and the members that the pointer input of the canvas keeps.
class DrawDeviceProbe {
public:
    static void SetServices(DrawDevice& canvas, const CanvasServices& services) { canvas.m_services = services; }
    static D2D1_SIZE_U DrawingSize(const DrawDevice& canvas) { return canvas.m_drawingSize; }
    static float Scale(const DrawDevice& canvas) { return canvas.m_scale; }
    static D2D1_RECT_F VideoRect(const DrawDevice& canvas) { return canvas.m_videoRect; }
    static float Zoom(const DrawDevice& canvas) { return canvas.m_zoom; }
    static D2D1_SIZE_U RecordingSize(const DrawDevice& canvas) { return canvas.m_recordingSize; }
    static float RecordingScale(const DrawDevice& canvas) { return canvas.m_recordingScale; }
    static bool HasRecordingSurfaces(const DrawDevice& canvas)
    {
        return canvas.m_compositor.HasRecordingSurfaces();
    }
    static bool Frozen(const DrawDevice& canvas) { return canvas.m_frozen != FALSE; }
    // Whether the tools changed what the window shows since the canvas last drew it.
    static bool RedrawPending(const DrawDevice& canvas) { return canvas.m_redrawPending; }
    // As the window's thread tells the canvas of its window's new size while the presenter
    // draws: the layout is left to the presenter, which has not come to it yet.
    static void LeaveLayoutToThePresenter(DrawDevice& canvas) { canvas.m_layoutAsked = true; }
    // Whether the window's layer was last brought up to date by what the moves added to the shape
    // being drawn, not rendered whole.
    static bool LayerFollowsMoves(const DrawDevice& canvas) { return canvas.m_liveLayer.m_based; }
    // How far the canvas has readied its layer for the first stroke: the steps of what a press
    // draws are taken, the window's draws of the layer among them; every step is taken (or left
    // out). Under the canvas lock.
    static bool ReadiedForAPress(const DrawDevice& canvas)
    {
        return canvas.m_liveLayer.m_readying > LiveShapeLayer::ReadyingStep::WindowAgain && !canvas.m_layEmptyLayerOnce;
    }
    static bool Readied(const DrawDevice& canvas)
    {
        return canvas.m_liveLayer.m_readying == LiveShapeLayer::ReadyingStep::Done;
    }
    // As a paint of the presenter leaves the canvas when the layer it drew has yet to be readied:
    // the presenter's next step readies it. Under the canvas lock.
    static void OweAReadyingStep(DrawDevice& canvas)
    {
        canvas.m_readyingOwed = true;
        canvas.m_readiedLast = false;
    }
    // The surfaces of the layer that follows the moves: its finished picture and its ink.
    static std::vector<const void*> LiveSurfaces(const DrawDevice& canvas)
    {
        return {canvas.m_liveLayer.m_finished.Get(), canvas.m_liveLayer.m_ink.Get()};
    }
    // The layer's picture of the finished shapes but the last few, which an undo starts from; null
    // while it has none.
    static ID2D1BitmapRenderTarget* BaseSurface(const DrawDevice& canvas) { return canvas.m_liveLayer.m_base.Get(); }
    // How many of the finished shapes the layer's picture of them shows; under the canvas lock.
    static size_t FinishedShapesShown(const DrawDevice& canvas) { return canvas.m_liveLayer.m_finishedShapes.size(); }
    // Returns once the device has drawn what the canvas asked of it so far.
    static void WaitUntilDrawn(DrawDevice& canvas)
    {
        const DrawDevice::CanvasLock lock(canvas);
        canvas.m_liveLayer.WaitUntilDrawn(canvas.m_pHwndCRT.Get());
    }
    static const FontFormat& Font(const DrawDevice& canvas) { return canvas.m_fontFormat; }
    static float StrokeWidth(const DrawDevice& canvas) { return canvas.m_tools.m_strokeWidth; }
    static D2D1_COLOR_F PageColor(const DrawDevice& canvas) { return canvas.m_pageColor; }
    static D2D1_COLOR_F BackgroundColor(const DrawDevice& canvas) { return canvas.m_backgroundColor; }
    static bool Active(const DrawDevice& canvas) { return canvas.m_active.load(); }
    static bool VideoActive(const DrawDevice& canvas) { return canvas.m_videoActive.load() != FALSE; }
    static D2D1_SIZE_U SourceSize(const DrawDevice& canvas) { return canvas.m_sourceSize; }
    static ID2D1BitmapRenderTarget* AnnotationTarget(const DrawDevice& canvas) { return canvas.m_pHwndCRT.Get(); }
    static ID2D1RenderTarget* WindowTarget(const DrawDevice& canvas) { return canvas.m_pRenderTarget.Get(); }

    // The kept frame: its size and its pixels as 0xAARRGGBB words, read under its lock (a
    // streaming thread may be keeping the next one).
    static std::vector<uint32_t> KeptFrame(const DrawDevice& canvas, UINT32* width, UINT32* height)
    {
        CriticalSectionLock hold(canvas.m_intake.m_keptLock);
        const auto& kept = canvas.m_intake.m_frameCache;
        *width = kept.width;
        *height = kept.height;
        const auto* words = reinterpret_cast<const uint32_t*>(kept.pixels.Data());
        return std::vector<uint32_t>(words, words + kept.pixels.Size() / 4);
    }

    static void AddDone(DrawDevice& canvas, IImageOperation* shape)
    {
        canvas.m_document.m_doneOperations.emplace_back(shape);
    }
    static size_t DoneCount(const DrawDevice& canvas) { return canvas.m_document.m_doneOperations.size(); }
    static IImageOperation* Done(const DrawDevice& canvas, size_t index)
    {
        return canvas.m_document.m_doneOperations[index].Get();
    }
    static size_t UndoneCount(const DrawDevice& canvas) { return canvas.m_document.m_undoneOperations.size(); }
    static bool ButtonDown(const DrawDevice& canvas) { return canvas.m_tools.m_buttonDown; }
    static int32_t PendingImageOp(const DrawDevice& canvas) { return canvas.m_tools.m_pendingImageOp; }
    static TextEditor* TextBox(const DrawDevice& canvas) { return canvas.m_tools.m_pTextEditor.Get(); }
    static FrameConverter Converter(const DrawDevice& canvas) { return canvas.m_intake.m_frameConverter; }
    static size_t SampleBufferSize(const DrawDevice& canvas) { return canvas.m_intake.m_sampleBuffer.Size(); }
    static void SetFill(DrawDevice& canvas, D2D1_COLOR_F fillColor) { canvas.m_tools.m_fillColor = fillColor; }
    static bool MouseInside(const DrawDevice& canvas) { return canvas.m_mouseInside != FALSE; }
    static CriticalSection& CanvasLock(DrawDevice& canvas) { return canvas.m_lock; }
    static void SetCurrent(DrawDevice& canvas, IImageOperation* shape, int32_t kind,
                           const std::vector<D2D1_POINT_2F>& handles = {})
    {
        canvas.m_document.m_currentOperation = shape;
        canvas.m_tools.m_editKind = static_cast<ShapeKind>(kind);
        canvas.m_tools.m_handlePoints = handles;
    }
    static IImageOperation* Current(const DrawDevice& canvas) { return canvas.m_document.m_currentOperation.Get(); }
    static int32_t EditKind(const DrawDevice& canvas) { return canvas.m_tools.m_editKind; }
    static int32_t EditState(const DrawDevice& canvas) { return static_cast<int32_t>(canvas.m_tools.m_editState); }
    static int32_t Tool(const DrawDevice& canvas) { return canvas.m_tools.m_tool; }
    static void SetTools(DrawDevice& canvas, int32_t tool, int32_t lastDrawingTool)
    {
        canvas.m_tools.m_tool = static_cast<ShapeKind>(tool);
        canvas.m_tools.m_lastDrawingTool = static_cast<ShapeKind>(lastDrawingTool);
    }
    static void SetPen(DrawDevice& canvas, float strokeWidth, D2D1_COLOR_F lineColor)
    {
        canvas.m_tools.m_strokeWidth = strokeWidth;
        canvas.m_tools.m_lineColor = lineColor;
    }
    static void SetPointer(DrawDevice& canvas, bool inside, D2D1_POINT_2F drawingPoint)
    {
        canvas.m_mouseInside = inside ? TRUE : FALSE;
        canvas.m_tools.m_cursorPoint = drawingPoint;
    }
    // A selection being dragged from start to end, as the pointer input leaves it.
    static void SetSelection(DrawDevice& canvas, D2D1_POINT_2F start, D2D1_POINT_2F end,
                             const std::vector<D2D1_POINT_2F>& handles, ID2D1Bitmap* region)
    {
        ToolController& tools = canvas.m_tools;
        tools.m_editKind = ShapeKindSelection;
        tools.m_editState = EditState::Drawing;
        tools.m_dragStart = start;
        tools.m_dragEnd = end;
        tools.m_strokePoints = {start, end};
        tools.m_handlePoints = handles;
        tools.m_pSelectionWicBitmap = region;
    }
    static ID2D1BitmapRenderTarget* OffscreenAnnotationTarget(const DrawDevice& canvas)
    {
        return canvas.m_compositor.OffscreenLayer();
    }
    static std::vector<D2D1_POINT_2F> StrokePoints(const DrawDevice& canvas) { return canvas.m_tools.m_strokePoints; }
    static void SetRenderList(DrawDevice& canvas, const std::vector<ComPtr<IImageOperation>>& shapes)
    {
        canvas.m_document.m_renderList = shapes;
    }
    // The window drawn with the annotation layer made anew from the shapes, as nothing drawn before
    // left it.
    static void DrawLayerAnew(DrawDevice& canvas)
    {
        const DrawDevice::CanvasLock lock(canvas);
        canvas.m_liveLayer.Release();
        canvas.Redraw();
    }
    // What a failed EndDraw does after its log line.
    static void RecoverFromLostTarget(DrawDevice& canvas)
    {
        CriticalSectionLock lock(canvas.m_lock);
        canvas.RecoverDeviceResources();
    }

    static DWORD PresenterThread(const DrawDevice& canvas) { return canvas.m_presenterThread; }
    // The presenter rests this long after each paint, from now on: it lays out and draws only once
    // the rest is over.
    static void RestAfterEachPaint(DrawDevice& canvas, std::chrono::steady_clock::duration rest)
    {
        const DrawDevice::CanvasLock lock(canvas);
        canvas.m_halfRefresh = rest;
        canvas.m_lastPresent = std::chrono::steady_clock::now();
    }
    // A step of the presenter, taken on the calling thread, as the presenter takes it when woken.
    static std::chrono::steady_clock::duration PresenterStep(DrawDevice& canvas) { return canvas.PresentNext(); }
    // The presenter's thread stopped, and the calling thread taking its steps in its place; and the
    // presenter's own thread again.
    static void TakeThePresentersPlace(DrawDevice& canvas)
    {
        canvas.StopPresenter();
        canvas.m_presenterThread = GetCurrentThreadId();
    }
    static void GiveThePresenterItsPlaceBack(DrawDevice& canvas) { canvas.StartPresenter(); }

    static const TipInfo& LastTip(const DrawDevice& canvas) { return canvas.m_tip; }
    // Returns once the snapshots asked for are taken and written, or failed: those still waiting
    // in the pointer's queue too, on the window's thread.
    static void WaitForSnapshots(DrawDevice& canvas) { canvas.WriteWaitingSnapshots(); }
    static bool FlashVisible(const DrawDevice& canvas) { return canvas.m_flashVisible; }
    // The surfaces the canvas keeps for its snapshots, besides the one they are composed on.
    static std::vector<const void*> SnapshotSurfaces(const DrawDevice& canvas)
    {
        const OffscreenCompositor& compositor = canvas.m_compositor;
        return {compositor.m_snapshotFrame.Get(), compositor.m_snapshotReadable.Get(), compositor.m_snapshotPicture.Get()};
    }
    static float FlashOpacity(const DrawDevice& canvas) { return canvas.ThumbnailOpacity(); }
    // Stops the flash's timer: its ticks come only from TickFlash.
    static void HoldFlash(const DrawDevice& canvas) { KillTimer(nullptr, canvas.m_flashTimer); }
    static bool TickFlash(DrawDevice& canvas)
    {
        if (canvas.m_flashTimer == 0) {
            return false;
        }
        DrawDevice::SnapshotFlashTimerProc(nullptr, WM_TIMER, canvas.m_flashTimer, 0);
        return true;
    }
    static bool TickZoomIn(DrawDevice& canvas)
    {
        if (canvas.m_zoomInTimer == 0) {
            return false;
        }
        DrawDevice::ZoomInTimerProc(nullptr, WM_TIMER, canvas.m_zoomInTimer, 0);
        return true;
    }
    static bool TickZoomOut(DrawDevice& canvas)
    {
        if (canvas.m_zoomOutTimer == 0) {
            return false;
        }
        DrawDevice::ZoomOutTimerProc(nullptr, WM_TIMER, canvas.m_zoomOutTimer, 0);
        return true;
    }
    static UINT_PTR ZoomInTimer(const DrawDevice& canvas) { return canvas.m_zoomInTimer; }
    // Hands the tools the pointer input that waits for the canvas, as anything the window's
    // thread next asks of the canvas does.
    static void TakeWaitingInput(DrawDevice& canvas) { const DrawDevice::CanvasLock lock(canvas); }
    // A call of the window's thread made while it holds the canvas: it reaches the tools at once
    // whatever the presenter paints, with its own result, rather than queue behind the paint.
    template <class Call>
    static auto InTurn(DrawDevice& canvas, Call call)
    {
        const DrawDevice::CanvasLock lock(canvas);
        return call();
    }
    // Whether pointer input waits for the canvas.
    static bool InputWaiting(const DrawDevice& canvas) { return !canvas.m_pendingPointer.empty(); }
    // Whether a frame of another thread waits for the presenter to show it.
    static bool FrameWaiting(const DrawDevice& canvas) { return canvas.m_display.HasNew(); }
    static UINT_PTR ZoomOutTimer(const DrawDevice& canvas) { return canvas.m_zoomOutTimer; }
    static void TickZoomInTimer(UINT_PTR timer) { DrawDevice::ZoomInTimerProc(nullptr, WM_TIMER, timer, 0); }
    // The text a shape was given; empty for none.
    static std::wstring ShapeText(IImageOperation* operation)
    {
        return operation != nullptr ? static_cast<DrawGeometryOperation*>(operation)->m_text : std::wstring();
    }
    // The pen a shape was given.
    static D2D1_COLOR_F ShapeLineColor(IImageOperation* operation)
    {
        return static_cast<DrawGeometryOperation*>(operation)->m_lineColor;
    }
    static D2D1_COLOR_F ShapeFillColor(IImageOperation* operation)
    {
        return static_cast<DrawGeometryOperation*>(operation)->m_fillColor;
    }
    static float ShapeStrokeWidth(IImageOperation* operation)
    {
        return static_cast<DrawGeometryOperation*>(operation)->m_strokeWidth;
    }
};

} // namespace Quillmark

namespace QuillmarkTest {

using namespace Quillmark;
using Probe = Quillmark::DrawDeviceProbe;

// The processor time the process has had, in milliseconds: that of its threads that Windows
// lists (its own, the canvas's presenter and the device's command thread, which under Wine do the
// work of a paint), and that of the whole process, which also counts the threads of the system's
// drawing library that Wine does not list. Those fill in the pixels of the paints handed to them
// at their own pace, and on a busy machine the pixels of the paints before an input are filled in
// while it is measured. Unlike the time on the clock, neither grows while a busy machine keeps the
// canvas waiting.
struct ProcessorTime {
    double threads = 0.0;
    double process = 0.0;
};

inline ProcessorTime ProcessorTimeNow()
{
    const auto milliseconds = [](FILETIME time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
    };
    ProcessorTime time;
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    time.process = milliseconds(kernel) + milliseconds(user);
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread != nullptr && GetThreadTimes(thread, &created, &exited, &kernel, &user) != FALSE) {
            time.threads += milliseconds(kernel) + milliseconds(user);
        }
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    return time;
}

// The whole process's processor time, its device's threads included: under Wine, Direct2D's device
// does the work of a paint on threads of its own.
inline double ProcessorMilliseconds()
{
    return ProcessorTimeNow().process;
}

// Sixteen colours far apart, none of them black or the test background.
inline constexpr uint32_t kPalette[16] = {
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x808080,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xFF8000, 0x0080FF,
};
inline constexpr uint32_t kBackground = 0x303060;

// A frame of columns x rows cells, cell (c, r) in kPalette[r x columns + c], opaque, as
// 0xAARRGGBB words (B, G, R, A in memory).
inline std::vector<uint32_t> GridFrame(UINT32 width, UINT32 height, UINT32 columns, UINT32 rows, uint32_t alpha = 0xFF)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (UINT32 y = 0; y < height; ++y) {
        for (UINT32 x = 0; x < width; ++x) {
            const UINT32 cell = (y * rows / height) * columns + x * columns / width;
            pixels[static_cast<size_t>(y) * width + x] = (alpha << 24) | kPalette[cell % 16];
        }
    }
    return pixels;
}

inline std::vector<uint32_t> SolidFrame(UINT32 width, UINT32 height, uint32_t rgb)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF000000u | rgb);
}

inline HRESULT Draw(DrawDevice& canvas, const std::vector<uint32_t>& frame, UINT32 width)
{
    return canvas.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), frame.size() * 4, width * 4);
}

// A clock that stands still at 2024-03-05 07:08:09.
inline void FixedClock(SYSTEMTIME* time)
{
    *time = SYSTEMTIME{};
    time->wYear = 2024;
    time->wMonth = 3;
    time->wDay = 5;
    time->wHour = 7;
    time->wMinute = 8;
    time->wSecond = 9;
}

// A clock of milliseconds that moves only when a test moves it.
inline ULONGLONG g_testTickCount = 1000000;

inline ULONGLONG TestTickCount()
{
    return g_testTickCount;
}

// The points and the kind of a shape.
inline std::vector<D2D1_POINT_2F> ShapePoints(IImageOperation* operation)
{
    std::vector<D2D1_POINT_2F> points;
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation)) {
        shape->GetPoints(&points);
    }
    return points;
}

inline int32_t KindOfShape(IImageOperation* operation)
{
    int32_t kind = -1;
    if (const ComPtr<IDrawGeometryOperation> shape = ShapeOf(operation)) {
        shape->GetKind(&kind);
    }
    return kind;
}

inline D2D1_COLOR_F Rgb(uint32_t rgb)
{
    return D2D1::ColorF(rgb, 1.0f);
}

// Puts the text on the clipboard, as a copy in another program does.
inline void PutTextOnClipboard(HWND owner, const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(nullptr, memory);
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// A NotifyCommand that reached the canvas window, with the tip's text when it carried one.
// The tip's text, the text of a time, a length or a height, or the file's path of a picture that
// failed once it reached the canvas, as it was when handled.
struct Notification {
    NotifyCode code;
    LPARAM value;
    std::wstring tip;
};

// A borderless window for a canvas that keeps every notification posted to it.
class CanvasWindow {
public:
    CanvasWindow(int width, int height) : m_window(width, height, Procedure, L"QuillmarkDrawDeviceTestWindow")
    {
        SetWindowLongPtrW(m_window.Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    HWND Handle() const { return m_window.Handle(); }
    std::vector<Notification>& Notifications() { return m_notifications; }
    // The window's paints redraw the canvas, as the program's preview pane does; frames of a
    // streaming thread show only so. Null stops it, before the canvas goes.
    void PaintThrough(DrawDevice* canvas) { m_canvas = canvas; }

    // Handles everything the canvas posted so far, to this window or on its way to it (the
    // player's notifications come through a window of their own). A pump for a while alone may
    // end, on a busy machine, before the queue was read; the posted messages are then taken one
    // by one.
    void TakePosted()
    {
        Testing::PumpMessagesFor(50);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | (QS_POSTMESSAGE << 16))) {
            DispatchMessageW(&message);
        }
    }

    // Takes what was posted so far off the queue and forgets it.
    void Forget()
    {
        TakePosted();
        m_notifications.clear();
    }

    // The notifications of one code that arrived so far, oldest first.
    std::vector<Notification> Received(NotifyCode code)
    {
        TakePosted();
        std::vector<Notification> found;
        for (const Notification& notification : m_notifications) {
            if (notification.code == code) {
                found.push_back(notification);
            }
        }
        return found;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CanvasWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_COMMAND && LOWORD(wParam) == NotifyCommand) {
            const auto code = static_cast<NotifyCode>(HIWORD(wParam));
            std::wstring tip;
            if (code == NotifyTip && lParam != 0) {
                tip = reinterpret_cast<const TipInfo*>(lParam)->m_text;
            }
            // A text is the sender's for as long as the message is handled: a buffer it writes
            // again, or one it lets go.
            if ((code == NotifyRecordingTime || code == NotifyPlaybackTime || code == NotifyDuration ||
                 code == NotifyVideoHeight) &&
                lParam != 0) {
                tip = reinterpret_cast<const wchar_t*>(lParam);
            }
            // A path posted with the message, or sent with it (the player's).
            if ((code == NotifyPictureNotShown || code == NotifyImportNotPlaced || code == NotifyExportNotSaved) &&
                lParam != 0) {
                const auto path = WindowApiHelpers::TakePostedPayload<std::wstring>(lParam);
                tip = path ? *path : *reinterpret_cast<const std::wstring*>(lParam);
            }
            self->m_notifications.push_back(Notification{code, lParam, tip});
            return 0;
        }
        if (message == WM_PAINT) {
            ValidateRect(window, nullptr);
            if (self != nullptr && self->m_canvas != nullptr) {
                self->m_canvas->Redraw();
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    TestWindow m_window;
    std::vector<Notification> m_notifications;
    DrawDevice* m_canvas = nullptr;
};

// A canvas on its own window, active, over a black page and a dark blue background.
class DrawDeviceTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        OpenCanvas(640, 480);
    }

    void TearDown() override
    {
        m_canvas.reset();
        m_window.reset();
        ComFixture::TearDown();
    }

    void OpenCanvas(int width, int height)
    {
        m_canvas.reset();
        m_window = std::make_unique<CanvasWindow>(width, height);
        // The window must be on the display before anything drawn into it can be seen.
        Testing::PumpMessagesFor(200);
        m_canvas = std::make_unique<DrawDevice>();
        ASSERT_EQ(S_OK, m_canvas->CreateDeviceResources(m_window->Handle()));
        m_canvas->SetBackgroundColor(0x30 / 255.0f, 0x30 / 255.0f, 0x60 / 255.0f, 1.0f);
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        m_canvas->SetActive(true, &black, false);
    }

    // A tool's choice and the pointer's entering and leaving the window, like a press, wait for
    // the canvas only when it is drawing; they come after it here, as anything else the test asks
    // of the canvas.
    void ChooseTool(int32_t tool)
    {
        EXPECT_EQ(S_OK, m_canvas->SetTool(tool));
        Probe::TakeWaitingInput(*m_canvas);
    }
    void Enter(float x, float y)
    {
        EXPECT_EQ(S_OK, m_canvas->OnMouseEnter(x, y));
        Probe::TakeWaitingInput(*m_canvas);
    }
    void Leave()
    {
        EXPECT_EQ(S_OK, m_canvas->OnMouseLeave());
        Probe::TakeWaitingInput(*m_canvas);
    }

    // A snapshot asked for, waited for until it is taken and written (or failed).
    HRESULT SnapshotInto(const std::wstring& folder)
    {
        const HRESULT hr = m_canvas->SaveSnapshot(folder);
        Probe::WaitForSnapshots(*m_canvas);
        return hr;
    }

    // The canvas's clock stands still at 2024-03-05 07:08:09.
    void StopTheClock()
    {
        CanvasServices services = SystemCanvasServices();
        services.localTime = FixedClock;
        Probe::SetServices(*m_canvas, services);
    }

    // What the window shows now. The canvas draws what the tools changed at its clock's next
    // tick, and Wine presents a draw a moment after it ends.
    Testing::Screenshot Shot(const wchar_t* savedAs = nullptr)
    {
        if (m_canvas) {
            Probe::TakeWaitingInput(*m_canvas);
        }
        Testing::PumpMessagesUntil([&] { return !m_canvas || !Probe::RedrawPending(*m_canvas); }, 30000);
        Testing::PumpMessagesFor(250);
        Testing::Screenshot shot = Testing::Screenshot::OfClientArea(m_window->Handle());
        if (savedAs != nullptr) {
            shot.SavePng(savedAs);
        }
        return shot;
    }

    // A new shape of the kind from first to last on the canvas's annotation layer, deselected
    // as a finished shape is.
    ComPtr<IImageOperation> MakeShape(int32_t kind, D2D1_POINT_2F first, D2D1_POINT_2F last, uint32_t lineRgb,
                                      uint32_t fillRgb, float strokeWidth = 2.0f)
    {
        ComPtr<IImageOperation> operation;
        EXPECT_EQ(S_OK, CreateDrawGeometryOperation(&operation));
        ComPtr<IDrawGeometryOperation> shape;
        EXPECT_EQ(S_OK, operation->QueryInterface(IID_PPV_ARGS(&shape)));
        shape->SetKind(kind);
        shape->SetLineColor(Rgb(lineRgb));
        shape->SetFillColor(Rgb(fillRgb));
        shape->SetScale(Probe::Scale(*m_canvas));
        shape->SetStrokeWidth(strokeWidth);
        shape->AddPoint(Probe::AnnotationTarget(*m_canvas), first);
        shape->AddPoint(Probe::AnnotationTarget(*m_canvas), last);
        shape->SetSelected(FALSE);
        return operation;
    }

    std::unique_ptr<CanvasWindow> m_window;
    std::unique_ptr<DrawDevice> m_canvas;
};

inline constexpr uint32_t kLine = 0x0000C0;
inline constexpr uint32_t kFill = 0xC0C0FF;

// A 1280 x 720 source in the 640 x 480 window: the band from y 60 to 420, two drawing pixels to
// a window unit. New shapes have a 10-unit outline of kLine and a fill of kFill.
class DrawDevicePointerTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        ASSERT_FLOAT_EQ(2.0f, Probe::Scale(*m_canvas));
        Probe::SetPen(*m_canvas, 10.0f, Rgb(kLine));
        Probe::SetFill(*m_canvas, Rgb(kFill));
    }

    // Puts the system's pointer at the screen point, as a person's mouse does, once the system tells
    // it there.
    static void MovePointerTo(POINT screen)
    {
        SetCursorPos(screen.x, screen.y);
        EXPECT_TRUE(Testing::PumpMessagesUntil(
            [&] {
                POINT now{};
                return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
            },
            30000))
            << "the pointer did not come to (" << screen.x << ", " << screen.y << ")";
    }
    // The pointer over the canvas window, as it is when a person hovers and presses there: the
    // canvas sets its cursors for input that waited for it only then.
    void MovePointerOverTheWindow()
    {
        RECT window{};
        GetWindowRect(m_window->Handle(), &window);
        MovePointerTo(POINT{(window.left + window.right) / 2, (window.top + window.bottom) / 2});
        EXPECT_TRUE(Testing::PumpMessagesUntil(
            [&] {
                POINT now{};
                return GetCursorPos(&now) && WindowFromPoint(now) == m_window->Handle();
            },
            30000));
    }

    // A press, a move or a release that finds the canvas drawing waits for it; they come after it
    // here, as anything else the test asks of the canvas.
    void Press(float x, float y)
    {
        EXPECT_EQ(S_OK, m_canvas->OnLeftButtonDown(x, y));
        Probe::TakeWaitingInput(*m_canvas);
    }
    void Move(float x, float y)
    {
        EXPECT_EQ(S_OK, m_canvas->OnMouseMove(x, y));
        Probe::TakeWaitingInput(*m_canvas);
    }
    void Release(float x, float y)
    {
        EXPECT_EQ(S_OK, m_canvas->OnLeftButtonUp(x, y));
        Probe::TakeWaitingInput(*m_canvas);
    }

    void Drag(D2D1_POINT_2F from, D2D1_POINT_2F to)
    {
        Press(from.x, from.y);
        for (int step = 1; step <= 4; ++step) {
            Move(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        }
        Release(to.x, to.y);
    }

    static D2D1_POINT_2F InDrawing(float x, float y) { return D2D1::Point2F(x * 2.0f, (y - 60.0f) * 2.0f); }

    // Shapes a person leaves current: drawn or typed into, shown with their handles or their
    // box, and not finished yet; choosing no tool finishes them.
    enum class Unfinished { Rectangle, Arrow, Caption };
    static constexpr Unfinished kUnfinished[] = {Unfinished::Rectangle, Unfinished::Arrow, Unfinished::Caption};

    static const char* Described(Unfinished shape)
    {
        switch (shape) {
        case Unfinished::Rectangle:
            return "a rectangle still selected";
        case Unfinished::Arrow:
            return "an arrow still selected";
        default:
            return "a caption still being typed";
        }
    }

    // Where the shape lies, in window units; the whole of it lies inside.
    static RECT Place(Unfinished shape)
    {
        switch (shape) {
        case Unfinished::Rectangle:
            return RECT{100, 100, 300, 250};
        case Unfinished::Arrow:
            return RECT{340, 110, 560, 260};
        default:
            return RECT{100, 280, 540, 400};
        }
    }

    // The place in pixels of a picture of the drawing at the scale, in pixels per drawing pixel.
    static RECT PlaceInDrawing(Unfinished shape, float scale)
    {
        const RECT place = Place(shape);
        const D2D1_POINT_2F topLeft = InDrawing(static_cast<float>(place.left), static_cast<float>(place.top));
        const D2D1_POINT_2F bottomRight = InDrawing(static_cast<float>(place.right), static_cast<float>(place.bottom));
        return RECT{static_cast<LONG>(topLeft.x * scale), static_cast<LONG>(topLeft.y * scale),
                    static_cast<LONG>(bottomRight.x * scale), static_cast<LONG>(bottomRight.y * scale)};
    }

    void LeaveUnfinished(Unfinished shape)
    {
        const RECT place = Place(shape);
        const auto corner = [](LONG x, LONG y) { return D2D1::Point2F(static_cast<float>(x), static_cast<float>(y)); };
        const ShapeKind tools[] = {ShapeKindRectangle, ShapeKindArrow, ShapeKindText};
        ChooseTool(tools[static_cast<int>(shape)]);
        // A stroke width inside the place, so that the outline lies in it too.
        Drag(corner(place.left + 10, place.top + 10), corner(place.right - 10, place.bottom - 10));
        if (shape == Unfinished::Caption) {
            for (const wchar_t character : std::wstring(L"Quillmark")) {
                m_canvas->OnChar(character);
            }
            Probe::TakeWaitingInput(*m_canvas);
        }
    }
};

// A frame of grey, under shapes whose pixels must tell from it.
inline constexpr uint32_t kGreyFrame = 0x808080;

// The pixels of the rectangle, in a picture of 0xAARRGGBB words of the width, whose colour is
// not near the colour.
inline int PixelsOtherThan(const std::vector<uint32_t>& pixels, UINT width, const RECT& rect, uint32_t rgb)
{
    int found = 0;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.right; ++x) {
            found += Testing::ColorNear(rgb, pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF, 40) ? 0 : 1;
        }
    }
    return found;
}

// How many pixels of two pictures of the width differ by more than the tolerance, and where the
// first of them lie; empty when none does.
inline std::string PixelDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, UINT width,
                                    int tolerance)
{
    if (a.size() != b.size() || width == 0) {
        return "the sizes differ";
    }
    int count = 0;
    std::string first;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!Testing::ColorNear(a[i] & 0xFFFFFF, b[i] & 0xFFFFFF, tolerance) && ++count <= 5) {
            first += "(" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") ";
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels, the first at " + first;
}

inline void ExpectColor(const Testing::Screenshot& shot, int x, int y, uint32_t rgb, int tolerance = 6)
{
    EXPECT_TRUE(Testing::ColorNear(rgb, shot.Pixel(x, y), tolerance))
        << "at (" << x << ", " << y << ") expected " << Testing::ColorText(rgb) << ", shown "
        << Testing::ColorText(shot.Pixel(x, y));
}

inline void ExpectNear(uint32_t expectedRgb, uint32_t actual, int tolerance, const char* where)
{
    EXPECT_TRUE(Testing::ColorNear(expectedRgb, actual & 0xFFFFFF, tolerance))
        << where << ": expected " << Testing::ColorText(expectedRgb) << ", found " << Testing::ColorText(actual & 0xFFFFFF);
}

} // namespace QuillmarkTest

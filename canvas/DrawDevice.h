#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <mfobjects.h>
#include <wincodec.h>

#include "canvas/AnnotationDocument.h"
#include "canvas/CanvasLayout.h"
#include "canvas/CanvasServices.h"
#include "canvas/CriticalSection.h"
#include "canvas/DisplayFrame.h"
#include "canvas/FontFormat.h"
#include "canvas/FrameIntake.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/IImageOperation.h"
#include "canvas/LiveShapeLayer.h"
#include "canvas/OffscreenCompositor.h"
#include "canvas/PixelBuffer.h"
#include "canvas/SnapshotWorker.h"
#include "canvas/ToolController.h"
#include "common/CommandId.h"
#include "common/TipInfo.h"
#include "framework/ComPtr.h"
#include "framework/WindowRenderTarget.h"

namespace Quillmark {

// The Direct2D canvas of one mode (live camera, player, drawing board). It shows the frames of
// a video source or a still picture in a window, letterboxed and with the view's zoom,
// rotation and flips, freezes the view on request, lays the annotation layer over it, saves
// snapshots and exports, and shows or imports pictures.
//
// The annotation layer is a surface of the drawing size: the source size, capped at 1920
// pixels wide. Shapes keep their points in its pixels with the origin at the top-left corner
// of the video rectangle. The window is laid out in window units, the desktop's
// device-independent pixels in which mouse positions come; m_scale is drawing pixels per
// window unit.
//
// The canvas keeps its layout, its window target and the view, and hands the rest to the
// collaborators it owns: the frames it takes in (FrameIntake), its annotations with their undo
// and redo lists (AnnotationDocument), its off-screen pictures: snapshots, exports and
// recording frames (OffscreenCompositor), and the pointer, keyboard and tools
// (ToolController).
//
// Threads: frames arrive on a streaming or decode thread (DrawFrame, DrawSample) and recording
// frames are composed on the recorder's writer thread (ComposeRecordingFrame); the canvas's
// presenter thread draws the window as frames come and as the tools change what it shows; its
// snapshot worker's thread takes and writes the snapshots asked for; everything else runs on the user-interface thread, except SetFrameSize, SetVideoType and
// GetDefaultStride (the thread that opens a camera or a file) and the recording and converted
// flags (the recorder's and the player's threads; atomics). Only the window's own thread makes
// the window's target (under Wine the target cannot be made on another thread): a redraw that
// needs it on another thread invalidates the window, and its next paint makes it. The canvas is
// laid out anew on the window's thread or, once the target is made, by the presenter: a layout
// asked for on another thread is kept (the sizes) and the window invalidated, and its next paint
// finishes it; the window's new size and its paints, told on the window's thread, are laid out
// and drawn by the presenter (ShowAtWindowSize), since a layout and a paint on the window's
// thread would keep it from the pointer for as long as Direct2D takes them.
// The presenter keeps the window's thread free for input while the window is drawn. Under Wine a
// person's pointer reaches the program as X events that the window's thread reads between messages,
// and the events that queue while it is busy reach it merged into one, their positions lost before
// the system's history of pointer positions could keep them; a paint of the window takes Wine's
// software renderer 20 ms or more, longer than a hand takes between two positions. So the window's
// thread only asks for paints, and the presenter draws them, frames at most once in half a refresh
// of the screen. The tools' changes are drawn once a paint however many inputs came before it;
// while a shape is being drawn and nothing else changed, a paint draws on the annotation layer only
// what the moves since the last added to it (m_liveLayer), so a move of a long stroke costs what a
// move of a short one does. Pointer input (a press, a move, a release, the pointer's entering or
// leaving the window), a tool's choice and every other call of the window's thread that works on
// the canvas for something the user did (the colours and the width, undo, redo, Erase All, Cut,
// Duplicate, an import, a change of the view or of the mode) that find the canvas held (by the
// presenter, a snapshot being taken or a recording frame being composed) wait in m_pendingPointer,
// on the window's thread, in the order they came, and ask the presenter to give way for a while
// (GraphicsApiHelpers::DrawingTurn): they reach the tools once the canvas is free, at the next
// input, at the next thing the window's thread asks of the canvas, which takes it first so that
// nothing overtakes it, or at the next tick of a thread timer that runs while input waits, and the
// presenter's next paint shows it. A snapshot asked for takes its turn in that queue too: the
// snapshot worker is handed it once everything before it reached the tools, and what came after it
// waits until the worker has composed it, so the picture holds what the user did before the click
// and nothing after. Redraw on the window's thread still draws at once; a call that
// needs its result at once, as a copy handed back, waits for the canvas with a turn, and a call
// that must not be put off (a picture imported, exported or shown, the text box's menu, a clear of
// the source before a file's open) waits for the presenter's paint step under way before it queues
// (PaintStep). The presenter, while frames come, would take the canvas again the moment it lets go,
// so a thread that has to wait for the canvas asks for a turn, which the presenter gives before
// each paint: the window's thread waits at most for the paint under way (who waits for whom, for
// the canvas, the widgets and the bars: framework/DrawingTurn.h), and no step of the presenter is
// longer than a paint: the picture of a page's finished shapes, when a change (an undo past the
// pictures the layer keeps) has it drawn anew, is drawn a few shapes a step, the canvas let go
// between steps, and the window shows its layer as it was until it is done (LiveShapeLayer); each
// step waits until the device has drawn it, and the layer rendered from the picture and the
// window's paint after are steps of their own.
// A frame costs as little as can be: the delivering thread keeps its copy (snapshots and
// recordings are made from it) and scales the part the window shows to the pixels it takes
// there (m_display, outside m_lock); the presenter copies that into one bitmap, made again only
// when its size changes, and draws it with the annotation layer as it is. An opaque frame over
// the whole video rectangle hides the page, so a paint fills only the pixels around it, and a
// layer without shapes is neither rendered nor drawn: under Wine each pixel filled costs the
// drawing thread, which waits while the software renderer draws. A frozen or inactive canvas
// shows no frame, and the frame waiting at a freeze, an unfreeze or a deactivation is dropped:
// the first one shown after is new.
// m_lock, a critical section that its owner may enter again, guards the
// layout, the window's target and bitmaps and all four collaborators: every operation that
// reaches a collaborator holds it throughout (CanvasLock), and so does every drawing path,
// which also holds the process's drawing lock (GraphicsApiHelpers::DrawingLock), since under
// Wine all targets of the factory draw through one Direct3D device that does not keep threads
// apart. The context menu is tracked outside them, so frames go on while the menu is open. The
// view values (flips, rotation, zoom, freeze, active, video-active, pointer-inside, flash) are
// atomics that the user-interface thread writes without the lock and the drawing paths read
// under it, so a frame sees the old or the new value of each. Timers are thread timers of the
// user-interface thread.
//
// Lock order, for the canvas and everything it owns: a caller's recording lock, then m_lock,
// then the process's drawing lock, then the lock of a shape or of the text box, of the kept
// frame, of the prepared frame or of the frame geometry, then the process-wide table of the
// canvases' timers, then the presenter's wake state, then the flash's lock, then the last tip's
// lock. The snapshot worker's queue is taken alone. A delivering thread takes none of them but
// the kept frame's, the prepared frame's, the geometry's and the presenter's wake state, one at a
// time. The snapshot worker holds m_lock only while it composes the snapshot on the window's
// device, as long as a paint; it copies the pixels out under the drawing lock alone, and encodes
// and writes them with no lock. Nothing of the canvas takes a caller's lock.
class DrawDevice {
public:
    DrawDevice();
    virtual ~DrawDevice();
    DrawDevice(const DrawDevice&) = delete;
    DrawDevice& operator=(const DrawDevice&) = delete;

    // Resources and layout. Under Wine the window's target can be made only on the window's
    // own thread; made elsewhere, it fails there and comes with the first Redraw or OnSize on
    // the window's thread.
    HRESULT CreateDeviceResources(HWND window);
    void ReleaseResources();
    HRESULT DiscardDeviceResources();
    // Lays the source out in the window again; force re-makes the drawing-size surfaces and
    // rebinds the shapes even when no size changed.
    void UpdateLayout(bool force);
    // E_FAIL without a window target.
    HRESULT OnSize();
    // The window took a new size or asks to be painted: the canvas is laid out for the window's
    // size and drawn. On the window's thread it waits for nothing once the window's target is
    // made: the presenter lays out and draws, with its next paint, the whole window, so a shown
    // canvas takes what the window had invalidated until then as painted; the first time, the
    // target is made here and the canvas laid out and drawn at once. From another thread, as Redraw.
    HRESULT ShowAtWindowSize();
    HRESULT SetFrameSize(UINT32 width, UINT32 height);
    void SetVideoActive(BOOL active);
    HRESULT SetRecordingSize(UINT32 width, UINT32 height);
    // The annotation layer's size after the last layout, and the size the next recording asks
    // for (the drawing size, as every layout sets it, unless SetRecordingSize changed it since).
    D2D1_SIZE_U GetDrawingSize() const;
    D2D1_SIZE_U GetRecordingSize() const;
    // Shows the canvas in its window at a change of mode, with the page's colour when one is
    // given, or stops showing it; either drops the current shape, and dropFrames the frames kept.
    // On the window's thread it waits for no hold of the canvas: a canvas that stops shows no
    // frame from the call on, and the rest, with the whole of a canvas that shows again, comes in
    // the pointer's queue while another thread holds the canvas; a canvas shown again so late
    // asks the presenter for its paint.
    void SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames);
    // Posts NotifyCommand with the code to the canvas window.
    void Notify(NotifyCode code, LPARAM value);

    // Frames. A frame is height rows of width 4-byte pixels (B, G, R and premultiplied alpha),
    // top-down, stride bytes apart, in a buffer of length bytes; width and height are those of
    // the last SetFrameSize. A frame that does not fill its size is refused with E_INVALIDARG.
    // On the window's thread the frame is drawn at once; from another thread it is kept and
    // shown by the presenter (S_OK once kept).
    HRESULT DrawFrame(const BYTE* frame, size_t length, UINT32 stride);
    // Draws the window at once on the window's thread; from another thread, asks the presenter.
    HRESULT Redraw();
    HRESULT SetSourceFlip(BOOL horizontal, BOOL vertical);

    // Snapshots, exports and pictures. A snapshot holds the shapes the window shows as the
    // recording frame does (see ComposeRecordingFrame); an export, those shapes alone, or the
    // region of a pending selection. A snapshot is taken and written on a thread of the canvas,
    // the next time the canvas is free: S_OK once asked for; it posts its tip once written, and
    // on a failure logs it and posts the tip that the image could not be saved. On the window's
    // thread it takes its turn in the pointer's queue: it holds whatever the user did before it
    // (an undo, Erase All, a colour, a stroke's release), however long that waited for the
    // canvas, and nothing that came after it, which waits until the snapshot is composed.
    HRESULT SaveSnapshot(const std::wstring& folder);
    // Writes the annotations, or the selected region, into the file. When it is written after the
    // call answered (the canvas was held) and cannot be, the canvas posts NotifyExportNotSaved with
    // the path: the caller was told S_OK.
    HRESULT ExportPicture(const std::wstring& path);
    // A file that does not decode fails at once. When the picture's bitmap is made after the
    // call answered (the canvas was held) and cannot be, the canvas posts NotifyPictureNotShown
    // with the path: the caller was told S_OK.
    HRESULT ShowPicture(const std::wstring& path);
    // Lets go of the frames and the still picture it shows, keeps for snapshots or holds
    // frozen, and draws: its page and the shapes show until a frame or a picture comes again.
    // The draw's result, as Redraw's.
    HRESULT ClearSource();
    // With the import tool chosen: the picture becomes the current shape, once the shape that was
    // current is finished. A file that does not decode changes nothing but gives the tool back,
    // and its failure is the result. A picture that decoded but cannot be placed once the canvas
    // is free, after the call answered S_OK, gives the tool back too and is posted as
    // NotifyImportNotPlaced with the path.
    HRESULT ImportPicture(const std::wstring& path);

    // View state and tips.
    HRESULT SetFreeze(bool freeze);
    void ClearFreeze();
    HRESULT SetFlipHorizontal(BOOL on);
    HRESULT SetFlipVertical(BOOL on);
    HRESULT SetRotation(float degrees);
    HRESULT SetZoom(float zoom);
    HRESULT ZoomOutHold(bool pressed);
    HRESULT ZoomInHold(bool pressed);
    HRESULT SetBackgroundColor(float r, float g, float b, float a);
    HRESULT SetPageColor(float r, float g, float b, float a);
    HRESULT SetTextFont(FontFormat font);

    // The recording frame: the latest frame with the current view and every shape the window
    // shows, the current one and the text being typed included, as they will show once finished
    // (without handles, a text box's frame or the caret), in a buffer of the canvas that lives
    // until the next call, stride width x 4. Its size is the one SetRecordingSize made the
    // recording surfaces with; before that, the recording size, showing the page. Null, with a
    // size of 0 x 0, when the buffer cannot be had.
    BYTE* ComposeRecordingFrame(int* width, int* height);

    // Video subtypes of the frame-format table. MJPG is taken as YUY2; an unlisted subtype
    // gives MF_E_INVALID_FORMAT and leaves no converter.
    HRESULT SetFrameFormat(const GUID& subtype);
    // MF_E_NO_MORE_TYPES past the end of the table.
    HRESULT GetFrameFormat(DWORD index, GUID* subtype);
    BOOL IsFrameFormatSupported(const GUID& subtype);
    // A Media Foundation source type: its subtype chooses the frame format and its frame size
    // becomes the source size; the video counts as active once all of it was taken.
    HRESULT SetVideoType(IMFMediaType* type);
    // The type's default stride, worked out from its subtype and width when the type lacks one
    // (and then stored on it); kept as the stride of the frames DrawSample takes. 0 when the
    // type says too little.
    LONG GetDefaultStride(IMFMediaType* type);
    // Draws the frame of a media buffer of the chosen format. A top-down 32-bit frame is drawn
    // where it lies; any other frame is first converted into 32-bit rows in a buffer of the
    // canvas, whatever the recording size, and copied into the output buffer when that holds
    // the whole frame. MF_E_INVALIDREQUEST before a format was chosen.
    HRESULT DrawSample(IMFMediaBuffer* input, IMFMediaBuffer* output);
    // Whether a recording runs, and whether frames pass a colour converter before they come;
    // the recorder and the file player say so.
    HRESULT SetRecordingFlag();
    HRESULT ClearRecordingFlag();
    void SetFrameConverted(BOOL converted);

    // Pointer and keyboard input, in window units of the canvas window, and the drawing tools.
    // On the window's thread the pointer's buttons, moves, entering and leaving, a tool's choice,
    // the keys, the colours, the width, the undo and redo, Erase All, Cut, Duplicate, the pictures
    // imported or exported and the view's changes never wait for the canvas (see PointerInput):
    // their result is the one of their work when the canvas was free, else S_OK (a picture shown,
    // imported or exported that then fails is posted: see ShowPicture, ImportPicture and
    // ExportPicture).
    HRESULT OnMouseEnter(float x, float y);
    HRESULT OnMouseLeave();
    HRESULT OnLeftButtonDown(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    // A move that comes after the positions the pointer passed since the last move, oldest
    // first: during a drag each of them reaches the shape, and the window is drawn once.
    HRESULT OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y);
    // The result of the selection copy when the release ended a selection drag, else S_OK; S_OK
    // too for a release of the window's thread that waits for the canvas (a failed copy is then
    // logged).
    HRESULT OnLeftButtonUp(float x, float y);
    // The text box's menu at a screen position; TRUE when it was shown.
    BOOL OnContextMenu(float screenX, float screenY);
    HRESULT OnEditCommand(UINT command);
    HRESULT OnChar(UINT character);
    HRESULT OnKeyDown(UINT virtualKey);
    HRESULT SetTool(int32_t tool);
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    HRESULT SetOperationText(const std::wstring& text);
    // The cursor while no button is down, at a point in drawing pixels.
    void UpdateHoverCursor(D2D1_POINT_2F point);

    // The done and redo lists, erasing, and the copies of a selection.
    // E_FAIL when the list to take from is empty.
    HRESULT Undo();
    HRESULT Redo();
    HRESULT EraseAll();
    void DuplicateSelection();
    void CutSelection();
    // The selected region of the source, or of the target's own last rendering, into a new
    // bitmap on the target. The two copies are handed back, so they wait for the canvas (with a
    // turn) rather than queue.
    HRESULT CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region, ID2D1Bitmap* source);
    // The selected region of the done shapes rendered off-screen.
    HRESULT CopySelectionOffscreen(ID2D1Bitmap** region);
    void SaveSelectionToFile(const std::wstring& path);

    // The annotation layer. Shapes make what they need of a target when first drawn on it and
    // keep it; binding only makes it ahead of the first draw. The index and the choice are not
    // needed for that.
    HRESULT BindOperations(ID2D1RenderTarget* target, int32_t targetIndex, int32_t bitmapChoice, float unused);
    // The shapes of the render list at the scale about the origin.
    HRESULT RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale);
    // The done shapes, the current shape and, with the text tool, the text box.
    HRESULT RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer);
    // A handle square at a point in drawing pixels, on a window target.
    void DrawHandleSquare(ID2D1RenderTarget* target, float x, float y);

private:
    // The tests set up and read back the insides through it.
    friend class DrawDeviceProbe;

    void ReadSettings();
    void LayOut(bool force);
    // The sizes, scales and band of a layout, which any thread may work out; false while the
    // window has no area.
    bool LayOutSizes(D2D1_SIZE_U* pixels, D2D1_SIZE_F* window);
    bool OnWindowThread() const;
    // SetActive's work that needs the canvas; under CanvasLock.
    void ChangeActivity(bool active, std::optional<D2D1_COLOR_F> pageColor, bool dropFrames);
    // Copies what a delivering thread needs of the window and the layout; under m_lock.
    void PublishFrameGeometry();
    // Copies the newest prepared frame into the window's frame bitmap and shows it from now on,
    // unless the view is frozen; whether it did. A frame of another source size is dropped, and
    // one whose bitmap cannot be had is skipped with the failure in result.
    bool TakeDisplayFrame(HRESULT* result);
    // Draws the newest prepared frame as it comes, with the annotation layer as it is: the
    // window's share of a frame.
    HRESULT PresentFrame();
    // The presenter thread: started with the window, stopped (without m_lock held, which it
    // takes) before the window's resources go.
    void StartPresenter();
    void StopPresenter();
    void WakePresenter();
    void RunPresenter();
    // Draws what waits to be shown, when the rest after the last present is over; otherwise how
    // long the rest still lasts.
    std::chrono::steady_clock::duration PresentNext();
    // One step of readying the layer for its first stroke (LiveShapeLayer::ReadyStep), with the
    // window's draw of the layer it asks for; on the presenter, under CanvasLock.
    void ReadyLayerStep();
    bool OnPresenterThread() const;
    // Shows a change of the view on a frozen frame at once, since no frame comes to show it.
    void RedrawFrozen();
    // Redraw, on the window's thread in the pointer's queue.
    HRESULT RedrawInTurn();
    // How the annotation layer changed since the window last showed it: not at all (only the
    // marks over it moved, as the pen's circle does with the pointer), by the points added to the
    // shape being drawn, by what the tools did to the shapes (the layer may keep what it shows
    // where it is known to be so), or in any other way (the layer is rendered anew).
    enum class LayerChange { None, DrawnShapeGrew, ShapesChanged, Whole };
    // What a pointer move, a click, a key or a tool changed is drawn at the frame clock's next
    // tick, once for everything that came before it; from another thread, as Redraw.
    HRESULT RequestRedraw(LayerChange change);
    // Draws the window, the annotation layer brought up to date as it changed.
    HRESULT Repaint(LayerChange change);
    // Brings the annotation layer up to date as it changed, unless it is current; owed tells that
    // the page's picture lacks more shapes than a paint draws, and the layer was left as it was.
    HRESULT UpdateAnnotationLayer(LayerChange change, bool* owed);
    LiveShapeLayer::Pen LivePen() const;
    void ReduceDrawingSize(D2D1_SIZE_U pixels, D2D1_SIZE_F window);
    D2D1_POINT_2F DesktopDpi() const;
    // 32-bit premultiplied bitmaps at the desktop's DPI.
    D2D1_BITMAP_PROPERTIES DesktopBitmapProperties() const;
    // A position in pixels of the canvas window in window units.
    D2D1_POINT_2F PixelToWindowUnits(POINT pixel) const;
    // What the tools work on, from the layout.
    ToolSurface Surface() const;
    // An undo or a redo, shown at the presenter's next paint when it moved a shape.
    HRESULT StepHistory(HRESULT (ToolController::*step)());
    CanvasLayout::ViewState CurrentView() const;
    // Begins a paint of the window with its background, and the page where the shown frame does
    // not hide it; the video rectangle, and in frameTransform the transform the frame is drawn with.
    D2D1_RECT_F BeginWindowDraw(D2D1_MATRIX_3X2_F* frameTransform);
    // The background, and the page over the video rectangle, within the clip.
    void FillBackground(const D2D1_RECT_F& videoRect);
    // Where the shown frame bitmap lies in the video rectangle, before the view transform: the
    // part of the source it holds, where that part lies.
    D2D1_RECT_F FrameRect(const D2D1_RECT_F& videoRect) const;
    void DrawFrameBitmap(ID2D1Bitmap* frame, const D2D1_MATRIX_3X2_F& transform, const D2D1_RECT_F& videoRect);
    void DrawOverlays(const D2D1_RECT_F& videoRect);
    // The tool's outline under the pointer; rehearsed, the pen's outline is drawn unseen too when it
    // is not drawn.
    void DrawToolPreview(bool rehearsed);
    void DrawSelectionPreview();
    // Ends a paint of the window begun at m_lastPresent, and sets when the next may begin.
    HRESULT EndWindowDraw(int line);
    void EnsureWindowTarget();
    void RecoverDeviceResources();
    // The view as set, the page and the text being typed, as off-screen pictures show them.
    OffscreenCompositor::Scene OffscreenScene() const;
    // Under CanvasLock.
    HRESULT ExportPictureNow(const std::wstring& path);
    // A picture file decoded in memory, without the canvas lock; D2DERR_NOT_INITIALIZED before the
    // canvas has its resources.
    HRESULT DecodePicture(const std::wstring& path, IWICBitmap** picture);
    // The flash of a snapshot asked for, which its timer shows once the snapshot is taken; and
    // the snapshot taken (under the canvas lock), which starts the flash, or failed.
    void AwaitFlash();
    void ShowFlash(bool taken);
    // Composes the snapshot as the window shows it, and writes it into the folder under the time.
    // On the snapshot worker's thread.
    void TakeSnapshot(const std::wstring& folder, const SYSTEMTIME& time);
    // Ticks of the timer's period since the flash began, by the clock, counted up to the tick
    // that ends it.
    int FlashClockTicks() const;
    // The snapshot thumbnail's opacity now: 0 once the flash is over.
    float ThumbnailOpacity() const;
    // A tip of the title, a newline and the value; the title alone without a value.
    void PostTip(const wchar_t* title, const std::wstring& value, const wchar_t* image, int imageId);
    void PostOnOffTip(const wchar_t* title, BOOL on, const wchar_t* image, int imageId);
    HRESULT HoldZoomTimer(UINT_PTR* timer, TIMERPROC procedure, bool pressed);
    void StopTimer(UINT_PTR* timer);
    void StepZoom(float step);
    D2D1_SIZE_U RecordingFrameSize() const;

    // A press, a move or a release of the window's thread, the pointer's entering or leaving the
    // window, a tool's choice, a key or a character typed, or any other call of the window's
    // thread that works on the canvas (a colour, a width, an undo, a Cut, a change of the view):
    // handed to the tools at once when the canvas is free, otherwise kept until it is, in the
    // order they came. It takes with it what it needs of the moment it came (the pointer's
    // position, Shift and Ctrl), and it changes nothing of the thread's input state when it is
    // handed over: the pane takes and lets go of the pointer's capture as the input comes, and
    // input handed over late sets the cursor only while the pointer is still over the window.
    struct PointerInput {
        // A snapshot hands its work to the snapshot worker; the input after it waits until the
        // worker has composed it.
        enum class Kind { Press, Move, Release, Enter, Leave, Tool, Key, Character, Call, Snapshot };
        Kind kind;
        std::vector<D2D1_POINT_2F> passed;
        float x;
        float y;
        // The virtual key or the character.
        UINT code = 0;
        // Shift and Ctrl as the window's thread saw them when a press or a key came.
        ModifierKeys held{};
        int32_t tool = 0;
        std::function<HRESULT()> call{};
        // What the user must learn of the call's failure when its caller was answered S_OK before
        // it ran; empty when a failure is only logged.
        std::function<void()> toldLate{};
        // Its caller was answered S_OK before it reached the canvas.
        bool late = false;
    };
    // The input's result when it reached the canvas at once, else S_OK (a failure is then logged,
    // and told as the input says).
    HRESULT TakePointer(PointerInput input);
    // How a call of the window's thread meets a paint step of the presenter under way: it waits
    // for that step, as a clear of the source before a file's open must (the open holds the
    // window's thread until it is over, and the queue with it), or it queues behind it, as the
    // pointer's input does: on a busy machine a paint step of the board took 150 to 600 ms, and
    // a run of undo clicks held the window's thread that long at each.
    enum class PaintStep { WaitFor, QueueBehind };
    // A call of the window's thread that need not wait for its result, in the pointer's queue;
    // toldLate tells its failure once it ran, when its caller already had S_OK.
    HRESULT QueueCall(std::function<HRESULT()> call, PaintStep step, std::function<void()> toldLate = {});
    // Posts the notification with a copy of a file's path.
    void PostFileFailure(NotifyCode code, const std::wstring& path);
    // Under CanvasLock: hands the tools the input that waited, up to and with the first snapshot:
    // what came after a snapshot waits until the snapshot worker has composed it.
    void ApplyPendingPointer();
    // On the window's thread: hands the snapshot worker the snapshots that wait in the pointer's
    // queue, with the input before them, and returns once every snapshot asked for is written.
    void WriteWaitingSnapshots();
    HRESULT ApplyPointer(const PointerInput& input);
    // Whether the pointer is over the canvas window now, or the window holds it.
    bool PointerOnWindow() const;
    void StartPointerTimer();
    static void CALLBACK PointerTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);

    // m_lock, then the drawing lock, for a scope. On the window's thread it first hands the tools
    // the pointer input that waited for the canvas, so that nothing the thread asks overtakes it;
    // input behind a snapshot the worker has yet to compose waits on (a change of the canvas's
    // activity then queues behind it too).
    // A trying lock holds nothing when another thread holds either.
    class CanvasLock {
    public:
        enum class Mode { Wait, Try };
        explicit CanvasLock(DrawDevice& canvas, Mode mode = Mode::Wait);
        ~CanvasLock();
        CanvasLock(const CanvasLock&) = delete;
        CanvasLock& operator=(const CanvasLock&) = delete;
        bool Held() const { return m_held; }

    private:
        DrawDevice& m_canvas;
        std::unique_lock<std::recursive_mutex> m_drawing;
        bool m_held = false;
    };

    static void CALLBACK SnapshotFlashTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);
    static void CALLBACK ZoomOutTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);
    static void CALLBACK ZoomInTimerProc(HWND window, UINT message, UINT_PTR timer, DWORD time);

    mutable CriticalSection m_lock;
    CanvasServices m_services;
    AnnotationDocument m_document;
    FrameIntake m_intake;
    DisplayFrame m_display;
    OffscreenCompositor m_compositor;
    ToolController m_tools;

    // Sizes, rectangles and scales.
    D2D1_SIZE_U m_drawingSize{1920, 1080};
    D2D1_SIZE_U m_maxDrawingSize{1920, 1080};
    D2D1_SIZE_U m_sourceSize{1920, 1080};
    D2D1_SIZE_U m_lastSourceSize{0, 0};
    D2D1_SIZE_U m_lastDrawingSize{0, 0};
    // The size the next recording will ask for; the recording surfaces keep the size they were
    // made with.
    D2D1_SIZE_U m_recordingSize{0, 0};
    // In window units: the desktop's device-independent pixels, as mouse positions come.
    D2D1_RECT_F m_videoRect{};
    // The video rectangle's size in pixels of the window.
    D2D1_SIZE_U m_bandPixels{0, 0};
    // Drawing pixels per window unit.
    float m_scale = 1.0f;
    float m_rescaleX = 0.0f;
    float m_rescaleY = 0.0f;
    float m_sourceRatio = 0.0f;
    float m_recordingScale = 0.0f;
    bool m_layoutRunning = false;
    bool m_layoutPending = false;
    // A layout asked for on another thread, whose sizes are worked out and whose window's part
    // the window's thread finishes, or the presenter when the window's thread asked for it too.
    bool m_layoutDeferred = false;
    // The window's thread saw the window take a new size or asked for a paint, without the lock:
    // the presenter lays the canvas out and draws it; and while it does so.
    std::atomic<bool> m_layoutAsked{false};
    bool m_presenterLaysOut = false;

    std::atomic<bool> m_recording{false};
    std::atomic<BOOL> m_frameConverted{0};

    HWND m_hwnd = nullptr;
    DWORD m_windowThread = 0;
    // What a delivering thread needs of the window and the layout, copied whenever they change,
    // so that it takes no canvas lock and never waits for the window's drawing.
    struct FrameGeometry {
        HWND window = nullptr;
        DWORD windowThread = 0;
        D2D1_SIZE_U source{0, 0};
        D2D1_SIZE_U band{0, 0};
    };
    mutable CriticalSection m_geometryLock;
    FrameGeometry m_frameGeometry;
    std::atomic<bool> m_active{false};
    // What the window's thread last asked SetActive for, which a change queued behind a hold of
    // the canvas has not brought about yet.
    std::atomic<bool> m_activeAsked{false};
    std::atomic<BOOL> m_frozen{0};
    std::atomic<BOOL> m_videoActive{0};
    std::atomic<BOOL> m_mouseInside{0};

    // The view as set, and as the last live frame was drawn.
    std::atomic<BOOL> m_flipHorizontal{0};
    std::atomic<BOOL> m_flipVertical{0};
    std::atomic<BOOL> m_sourceFlipHorizontal{0};
    std::atomic<BOOL> m_sourceFlipVertical{0};
    std::atomic<float> m_rotation{0.0f};
    std::atomic<float> m_zoom{1.0f};
    CanvasLayout::ViewState m_shownView;
    // What of the source the shown frame bitmap holds, and whether all its pixels are opaque.
    CanvasLayout::ShownRegion m_shownRegion{};
    bool m_shownOpaque = false;

    D2D1_COLOR_F m_backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    D2D1_COLOR_F m_pageColor{0.0f, 0.0f, 0.0f, 1.0f};

    std::wstring m_fontFamily = L"Microsoft YaHei";
    float m_fontSize = 30.0f;
    FontFormat m_fontFormat{};

    // Device resources.
    ComPtr<ID2D1Factory> m_pD2DFactory;
    GraphicsApiHelpers::WindowRenderTarget m_pRenderTarget;
    ComPtr<ID2D1SolidColorBrush> m_pPageBrush;
    ComPtr<ID2D1StrokeStyle> m_pDashStroke;
    ComPtr<ID2D1BitmapRenderTarget> m_pHwndCRT;
    ComPtr<ID2D1SolidColorBrush> m_pToolBrush;
    ComPtr<IDWriteFactory> m_pDWriteFactory;
    ComPtr<IDWriteTextFormat> m_pTextFormat;
    ComPtr<ID2D1Bitmap> m_pFrameBitmap;
    ComPtr<ID2D1Bitmap> m_pShownFrameBitmap;
    ComPtr<ID2D1Bitmap> m_pFrozenBitmap;
    ComPtr<ID2D1Bitmap> m_pAnnotationBitmap;
    LiveShapeLayer m_liveLayer;
    // The annotation layer was rendered with nothing on it.
    bool m_annotationLayerEmpty = false;
    // The window's next paint lays the layer over the page though the layer shows nothing, and
    // draws the pen's outline unseen: the layer is being readied for the first stroke, and the
    // window's device too does work of its own the first time it draws these, which the first
    // stroke's press would wait for.
    bool m_layEmptyLayerOnce = false;
    // The layer has readying steps left, which the presenter takes between its paints, and its
    // last step was one of them (a frame waiting then goes first); the presenter's alone.
    bool m_readyingOwed = false;
    bool m_readiedLast = false;
    ComPtr<ID2D1Bitmap> m_pPictureBitmap;
    ComPtr<ID2D1Bitmap> m_pSnapshotThumbnail;
    // The still picture, decoded once; its bitmaps are made from it for each target.
    ComPtr<IWICBitmap> m_stillPicture;

    // The snapshot's flash and the timers. Its ticks and start are written on the user-interface
    // thread and the snapshot worker's under the canvas lock, and read by the presenter.
    std::atomic<bool> m_flashVisible{false};
    // Snapshots asked for and not taken yet, for which the flash's timer runs; whether the flash
    // shows and how far it is are changed under m_flashLock, so the timer never stops while a
    // snapshot taken meanwhile starts it.
    std::mutex m_flashLock;
    int m_flashesAwaited = 0;
    std::atomic<int> m_flashTicks{0};
    std::atomic<ULONGLONG> m_flashStart{0};
    UINT_PTR m_flashTimer = 0;
    UINT_PTR m_zoomOutTimer = 0;
    UINT_PTR m_zoomInTimer = 0;
    // The presenter: its thread, and its wake state (woken, to stop) under its own mutex.
    std::thread m_presenter;
    std::atomic<DWORD> m_presenterThread{0};
    std::mutex m_presenterMutex;
    std::condition_variable m_presenterWake;
    bool m_presenterWoken = false;
    bool m_presenterStop = false;
    // Pointer input waiting for the canvas, the timer that hands it over, whether it is being
    // handed over, and the result of the last one handed over; the window's thread's alone.
    std::vector<PointerInput> m_pendingPointer;
    // Snapshots handed to the snapshot worker and not composed yet; under m_lock.
    int m_snapshotsToCompose = 0;
    UINT_PTR m_pointerTimer = 0;
    bool m_applyingPointer = false;
    HRESULT m_lastPointerResult = S_OK;
    // The presenter holds the canvas for a paint step.
    std::atomic<bool> m_presenterPainting{false};
    // The presenter's last step drew shapes of a page's picture that lacked many, and a frame
    // waited meanwhile; the presenter's alone.
    bool m_frameBetweenSteps = false;
    // The presenter is drawing a page's picture a step at a time, up to its last shape, then the
    // layer from it, each a step of its own before the window's paint; the presenter's alone.
    bool m_layerCatchingUp = false;
    // The tools changed what the window shows since the last paint, and how they changed the
    // layer; read without the lock by the tests.
    std::atomic<bool> m_redrawPending{false};
    LayerChange m_layerChange = LayerChange::Whole;
    // The layer shows the shapes as they are: nothing changed them since it was last rendered,
    // and it was not made anew.
    bool m_layerCurrent = false;
    std::chrono::steady_clock::time_point m_lastPresent{};
    // The least time from the start of one present to the next: half a refresh of the screen.
    std::chrono::steady_clock::duration m_halfRefresh = std::chrono::milliseconds(8);
    // The last tip posted, on the user-interface thread or the snapshot worker's.
    std::mutex m_tipLock;
    TipInfo m_tip;
    // Last, so that it goes first: its snapshots use the rest.
    SnapshotWorker m_snapshots;
};

} // namespace Quillmark

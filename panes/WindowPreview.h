#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>

#include "canvas/FontFormat.h"
#include "common/TipInfo.h"
#include "common/UniqueHandle.h"
#include "framework/IInitializable.h"
#include "framework/IWindowLayoutChild.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/CameraSwitch.h"
#include "panes/CanvasObjects.h"
#include "panes/IWindowPreview.h"
#include "panes/PointerTrail.h"
#include "panes/StrokeInputLog.h"

namespace Quillmark {

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The private message that tells an open settings dialog to fill its lists again.
inline constexpr UINT DeviceListChanged = 0x8002;

// The state of the interval timer's series of snapshots.
enum IntervalTimerState : int {
    IntervalTimerIdle = 0,
    IntervalTimerPaused = 1,
    IntervalTimerRunning = 2,
};

// The central pane of the main window. It owns the three canvas objects (drawing board, file
// player, live camera), keeps the one of the current mode active and routes window messages,
// commands and device events to them. The application's command router drives it through
// IWindowPreview; the commands that the router forwards arrive in OnCommand, and every
// NotifyCommand that a canvas object posts to the pane goes on, unchanged, to the main window
// (a picture opened, imported or exported that failed once it reached the canvas is first told
// as the open, the import or the export that fails at once is).
//
// Start-up: the window's creation starts a thread that creates the canvas objects, registers
// for device notifications and opens the camera (on the user-interface thread when the thread
// cannot be started). The thread holds a reference to the pane and is waited for before the
// window goes and at Detach, while the messages it sends to the window are still dispatched.
//
// Threads and what they share:
// - The start-up thread writes the factories, the render target, the three canvas references,
//   the current camera and the registrations, then sets m_started and, last, m_pActiveCanvas
//   (both released, read acquired). The user-interface thread reads none of them before it has
//   seen m_started: until then every operation leaves the canvas objects alone, a mode change
//   is only remembered (and applied once the start-up thread has posted StartupFinished), and
//   device changes and the font chooser wait for the thread to end.
// - The camera switch's thread opens and closes the live camera at changes of mode
//   (CameraSwitch), with the camera's index and power-line frequency read when it was asked; the
//   other openings and closings (a camera change, the settings) settle it first. It is stopped
//   at Detach and before the pane goes.
// - OnAudioDeviceChange runs on the system's audio notification thread: it finds the chosen
//   audio device again by its endpoint id, changes m_audioDeviceIndex (an atomic shared with
//   every camera opening) and, when the chosen device has gone, tells the live camera the
//   first one's endpoint once the objects are started, all under m_audioChoiceLock, which the
//   choice of the stored device at Initialize, a choice in the settings dialog and the telling
//   of the camera before each opening take too; then it sends DeviceListChanged to
//   m_settingsDialog (an atomic) while holding no lock, since the dialog fills itself on the
//   user-interface thread.
// - Everything else runs on the user-interface thread. The pane's one lock, m_deviceLock, is
//   held while the settings dialog fills its lists, always on the user-interface thread (the
//   audio thread's refills arrive as sent messages); inside it the camera list and the audio
//   list take their own locks, never the other way round. m_audioChoiceLock, too, is taken
//   before the audio list's lock.
class WindowPreview : public IWindowLayoutChild,
                      public IInitializable,
                      public IWindowPreview,
                      public WindowApiHelpers::WindowMessageHandler,
                      public IDeviceChangeListener,
                      public IAudioChangeListener {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowPreview, IWindowMessageHandler>;

    // Attach keeps a host window (nothing in the program gives one); Detach, at shut-down, lets
    // go of the window and the device lists, and closes the camera, the player and the board.
    HRESULT STDMETHODCALLTYPE Attach(void* host) override;
    HRESULT STDMETHODCALLTYPE Detach() override;

    // Reads the settings, registers with the device lists and chooses the camera and the audio
    // device. The status of the last settings read, which is never a failure.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override;
    HRESULT STDMETHODCALLTYPE StartRecording() override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override;
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE ConfirmStop(int reserved) override;
    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;
    HRESULT STDMETHODCALLTYPE SetFreeze(bool freeze) override;
    HRESULT STDMETHODCALLTYPE OnMainWindowMoved() override;
    HRESULT STDMETHODCALLTYPE StartPreview() override;

    // The keyboard, the context menu, power and device notifications, the session's end; the
    // rest goes to the framework's dispatch.
    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override;
    // The second press of a double click: a press like any other.
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnPaint() override;
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // Waits for the start-up thread and ends the device notifications; default processing
    // follows.
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Camera arrivals (1), removals (2) and changes that left the list as it was (0), told by
    // the camera list after it enumerated again.
    HRESULT OnDeviceChange(int deviceIndex, int change, IDeviceInfo* device) override;
    HRESULT OnDeviceNotify(int deviceIndex, int change, IDeviceInfo* device) override;
    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int deviceIndex, int change) override;

    // Chooses the camera and its format from the stored name and resolution, and the format's
    // frame rate from the stored one.
    HRESULT SelectPreviewDevice();
    // One snapshot of the active canvas into the record folder, which is made again when it is
    // missing; when it cannot be made, the top bar tells that the image could not be saved. S_OK.
    HRESULT TakeSnapshot();
    HRESULT ChooseTextFont();
    HRESULT CreateFontFromLogFont(const LOGFONTW& logFont, IDWriteFont** font);
    HRESULT GetFontFamilyName(IDWriteFont* font, wchar_t* buffer, UINT32 capacity);

    // The settings dialog's handling: its lists filled from the pane's choices, a choice of a
    // list, "Start Preview" and "Choose". User-interface thread, inside the dialog.
    void FillSettingsDialog(HWND dialog);
    HRESULT OnSettingsSelectionChange(HWND dialog, WPARAM wParam, LPARAM lParam);
    HRESULT ApplySettings(HWND dialog, WPARAM wParam);
    HRESULT ChooseRecordFolder(HWND dialog, WPARAM wParam, LPARAM lParam);

    // Clears the pane's own render target; nothing in the program calls it. User-interface
    // thread, once the start-up thread has ended.
    HRESULT Render();
    // Closes the pane's camera.
    static HRESULT CloseLiveCamera(WindowPreview* pane);

protected:
    WindowPreview();
    explicit WindowPreview(CaptureServices* capture);
    ~WindowPreview() override;

private:
    // Posted by the start-up routine to the window once it is done.
    static constexpr UINT StartupFinished = WM_APP + 0x10;
    // Posted by the pane to itself when it took a new size, once for any number of sizes.
    static constexpr UINT CanvasSized = WM_APP + 0x11;
    // Posted by the pane to itself once the start-up is done, for the board's window target.
    static constexpr UINT BoardTargetWanted = WM_APP + 0x12;

    struct LanguageEntry {
        LANGID language;
        std::wstring title;
    };
    struct DrawingSize {
        UINT32 width;
        UINT32 height;
    };

    static DWORD WINAPI StartupThread(void* parameter);
    HRESULT RunStartup();
    HRESULT CreateFactories();
    HRESULT CreateDeviceResources();
    // Waits for the start-up thread to end, dispatching the messages it sends meanwhile.
    void WaitForStartup();
    // Whether the start-up thread has made its objects known; user-interface thread.
    bool Started() const { return m_started.load(std::memory_order_acquire); }
    ICanvasObject* ActiveCanvas() const { return m_pActiveCanvas.load(std::memory_order_acquire); }
    // The objects once the start-up thread made them known, else null.
    ICanvasObject* DrawingBoard() const { return Started() ? m_pPreview.Get() : nullptr; }
    IFilePlayerObject* Player() const { return Started() ? m_pPlayer.Get() : nullptr; }
    ILiveCameraObject* LiveCamera() const { return Started() ? m_pLivePreview.Get() : nullptr; }

    // Opens the camera of m_videoDeviceIndex on the live camera, when there is one and a camera
    // list, and sets its power-line frequency.
    HRESULT OpenLiveCamera(ILiveCameraObject* live, int audioIndex);
    // Asks the camera switch to open the camera of m_videoDeviceIndex, as OpenLiveCamera does,
    // or to close it; the window's thread goes on meanwhile.
    void SwitchLiveCamera(ILiveCameraObject* live, bool open);
    void ApplyMode(UiMode mode);
    // The audio device at the index becomes the one recordings take, remembered by its endpoint.
    void ChooseAudioDevice(int index);
    // Chooses the audio device by the stored name, and its format by the stored one; without
    // them, or when the device is not connected, the first device with its own format.
    void SelectAudioDevice();
    // The live camera is told the chosen audio device's endpoint.
    void TellAudioDevice(ILiveCameraObject* live);
    // The endpoint id of the audio device at the index; empty when there is none.
    std::wstring AudioEndpointAt(int index);
    // Closes the interval timer's dialog, which ends its series.
    void EndTimerSeries();
    // The session ends: a running recording is stopped, its file finalised, and the series ends.
    void EndSession();
    HRESULT EndDeviceNotifications();
    // Makes the format's rate of those frames a second current; a format that lists none keeps
    // its own.
    static void SelectFrameRate(IFormatInfo* format, int framesPerSecond);
    // The device path of the camera at the index, empty when there is none.
    std::wstring DevicePathAt(int index) const;
    HWND WindowHandle() const;
    HWND ParentWindowHandle() const;
    // The canvas's share of a pointer move, or of the release that ends a drag there: during a
    // drag, through the positions the pointer passed.
    HRESULT Drag(D2D1_POINT_2F position, bool release);
    // Ends the stroke pressed on the pane whose release did not come, as if let go where the
    // pointer last was; nothing without one.
    void EndOpenStroke();
    // A screen position in window units of the pane's client area.
    D2D1_POINT_2F ClientPosition(POINT screen) const;
    // Whether the pointer message at the position is the one last taken from the queue, whose
    // place on the screen this gives.
    bool TakenFromTheQueue(D2D1_POINT_2F position, POINT* screen) const;

    HRESULT ImportImage(HWND owner);
    HRESULT ExportImage(HWND owner);
    HRESULT OpenFile(HWND owner);
    // Tells the bottom bar at once that no file plays, and draws the main window's changes.
    static void TakeFileControlsAway(HWND mainWindow);
    // Shows the file's name on the top bar, and whether it opened.
    void SendOpenFileTip(ICanvasObject* canvas, const std::wstring& path, bool opened);
    // Tells on the top bar that the picture chosen for import could not be read.
    void SendImportFailedTip(ICanvasObject* canvas, const std::wstring& path);
    // Tells on the top bar that the export could not be written into the file chosen.
    void SendExportFailedTip(ICanvasObject* canvas, const std::wstring& path);
    // Gives the bottom bar its settings button back and shows why, after a start that failed.
    void TellRecordingDidNotStart();
    // Stores the folder of a chosen file as the import and export folder.
    void RememberImportExportFolder(const std::wstring& path);

    CaptureServices& m_capture;

    ComPtr<ICanvasObject> m_pPreview;
    ComPtr<ILiveCameraObject> m_pLivePreview;
    ComPtr<IFilePlayerObject> m_pPlayer;
    std::atomic<ICanvasObject*> m_pActiveCanvas{nullptr};
    std::atomic<bool> m_started{false};
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1HwndRenderTarget> m_renderTarget;
    D2D1_COLOR_F m_clearColor{1.0f, 0.0f, 0.0f, 0.0f};
    HDEVNOTIFY m_videoDeviceNotify = nullptr;
    HDEVNOTIFY m_audioDeviceNotify = nullptr;

    std::array<LanguageEntry, 7> m_languages;
    // The recording qualities, high, medium and low, in the language of the program's start.
    std::array<std::wstring, 3> m_qualityTitles;
    int m_qualityIndex = 0;
    int m_flickerIndex = 0;
    int m_languageIndex = 0;
    // The camera by its place in the camera list, and by its device path, which survives
    // changes of the list; both follow every change.
    int m_videoDeviceIndex = 0;
    std::wstring m_videoDevicePath;
    // The audio device by its place in the audio list, and by its endpoint id, which survives
    // changes of the list; both under m_audioChoiceLock when written.
    std::atomic<int> m_audioDeviceIndex{0};
    std::wstring m_audioEndpointId;
    std::mutex m_audioChoiceLock;
    std::wstring m_recordPath;
    std::wstring m_importExportPath;
    std::atomic<HWND> m_settingsDialog{nullptr};
    std::mutex m_deviceLock;

    UiMode m_mode = UiModeLive;
    // A mode given before the start-up thread was done, to be applied when it is.
    bool m_modePending = false;
    FontFormat m_textFormat{};
    float m_textFontSize = 30.0f;
    std::wstring m_textFontFamily = L"Microsoft YaHei";
    std::array<DrawingSize, 2> m_drawingSizes{{{1920, 1080}, {2592, 1944}}};
    HWND m_timerDialog = nullptr;
    IntervalTimerState m_timerState = IntervalTimerIdle;
    // The interval timer's series, kept across its dialogs; the ticks count the seconds run.
    int m_timerHours = 0;
    int m_timerMinutes = 0;
    int m_timerSeconds = 6;
    int m_timerCount = 10;
    long long m_timerTicks = 0;
    POINT m_timerDialogPos{};
    int m_currentTool = 0;
    // The pointer's way since the press on the canvas; user-interface thread.
    PointerTrail m_pointerTrail;
    // What of the pointer's way reached the pane in each stroke, for the tests that ask for it.
    StrokeInputLog m_strokeInputLog;
    // While the left button is down on the canvas: where the canvas last had the pointer.
    std::optional<D2D1_POINT_2F> m_pressedPointer;
    // A new size was taken and CanvasSized posted, not yet handled.
    bool m_canvasSizePosted = false;

    // Opens and closes the camera at changes of mode; stopped before the canvas objects go.
    CameraSwitch m_cameraSwitch;
    DWORD m_startupThreadId = 0;
    UniqueHandle<KernelHandleTraits> m_startupThread;
    bool m_recording = false;
    TipInfo m_openFileTip;
    TipInfo m_importFailedTip;
    TipInfo m_exportFailedTip;
    TipInfo m_recordingFailedTip;
    TipInfo m_snapshotFailedTip;
    ComPtr<IDeviceEnumerator> m_deviceEnumerator;
    bool m_audioListening = false;

    friend class WindowPreviewProbe;
    friend class IntervalTimerDialog;
    friend class IntervalTimerDialogHandler;
    friend INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace Quillmark

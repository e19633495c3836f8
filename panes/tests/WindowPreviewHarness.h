#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "framework/ComPtr.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/WindowPreview.h"
#include "panes/tests/CommandRecorder.h"
#include "panes/tests/FakeCapture.h"

namespace Quillmark {

// What the tests read and set of the preview pane's own state.
class WindowPreviewProbe {
public:
    static int QualityIndex(WindowPreview& pane) { return pane.m_qualityIndex; }
    static int FlickerIndex(WindowPreview& pane) { return pane.m_flickerIndex; }
    static int LanguageIndex(WindowPreview& pane) { return pane.m_languageIndex; }
    static int VideoDeviceIndex(WindowPreview& pane) { return pane.m_videoDeviceIndex; }
    static int AudioDeviceIndex(WindowPreview& pane) { return pane.m_audioDeviceIndex.load(); }
    // The audio device at the index chosen, as the settings dialog chooses it.
    static void ChooseAudioDevice(WindowPreview& pane, int index) { pane.ChooseAudioDevice(index); }
    static const std::wstring& RecordPath(WindowPreview& pane) { return pane.m_recordPath; }
    static const std::wstring& ImportExportPath(WindowPreview& pane) { return pane.m_importExportPath; }
    static const FontFormat& TextFormat(WindowPreview& pane) { return pane.m_textFormat; }
    static bool Recording(WindowPreview& pane) { return pane.m_recording; }
    static void SetTimer(WindowPreview& pane, HWND dialog, IntervalTimerState state)
    {
        pane.m_timerDialog = dialog;
        pane.m_timerState = state;
    }
    static HWND TimerDialog(WindowPreview& pane) { return pane.m_timerDialog; }
    static long long TimerTicks(WindowPreview& pane) { return pane.m_timerTicks; }
    static IntervalTimerState TimerState(WindowPreview& pane) { return pane.m_timerState; }
    static void SetSettingsDialog(WindowPreview& pane, HWND dialog) { pane.m_settingsDialog.store(dialog); }
    static HWND SettingsDialog(WindowPreview& pane) { return pane.m_settingsDialog.load(); }
    static HANDLE StartupThread(WindowPreview& pane) { return pane.m_startupThread.Get(); }
    static bool Started(WindowPreview& pane) { return pane.Started(); }
    static bool HasRenderTarget(WindowPreview& pane) { return pane.m_renderTarget.Get() != nullptr; }
    static void DropRenderTarget(WindowPreview& pane) { pane.m_renderTarget = nullptr; }
    // Returns once the camera switch has carried out what the changes of mode asked.
    static void SettleCamera(WindowPreview& pane) { pane.m_cameraSwitch.Settle(); }
};

} // namespace Quillmark

namespace QuillmarkTest {

// The preview pane on the tests' capture side.
class TestPreviewPane : public Quillmark::WindowPreview {
protected:
    explicit TestPreviewPane(Quillmark::CaptureServices* capture) : WindowPreview(capture) {}
};

// A main window with the preview pane as its child, on the tests' capture side, and the pane
// started: made on the test's thread, which dispatches the messages of both.
class PreviewWindows {
public:
    // Creates the pane (Initialize reads the settings) without its window.
    explicit PreviewWindows(FakeCapture& capture);
    ~PreviewWindows();
    PreviewWindows(const PreviewWindows&) = delete;
    PreviewWindows& operator=(const PreviewWindows&) = delete;

    // Creates both windows; with wait, until the start-up thread has ended and its last message
    // was dispatched.
    void Create(bool wait = true);
    void WaitForStartup();
    // Shuts the pane down as the program does: Detach, then the windows go.
    void Destroy();

    Quillmark::WindowPreview& Pane() { return *m_pane; }
    IWindowPreview* Preview() { return m_preview.Get(); }
    HWND PaneWindow() const { return m_paneWindow; }
    HWND MainWindow() const { return m_mainWindow; }
    CommandRecorder& Main() { return *m_recorder; }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(m_paneWindow, message, wParam, lParam);
    }

private:
    Quillmark::ComPtr<IWindowMessageHandler> m_handler;
    Quillmark::ComPtr<IWindowPreview> m_preview;
    Quillmark::WindowPreview* m_pane = nullptr;
    Quillmark::ComPtr<IWindowMessageHandler> m_recorderHandler;
    CommandRecorder* m_recorder = nullptr;
    Quillmark::ComPtr<IWindow> m_main;
    Quillmark::ComPtr<IWindow> m_paneWindowObject;
    HWND m_mainWindow = nullptr;
    HWND m_paneWindow = nullptr;
};

// A stored string setting, "(none)" when there is none.
std::wstring StoredString(const wchar_t* name);

// The journal's entries of the canvas objects ("board.", "player.", "live."), in order. The
// pointer's entering, moving and leaving are left out unless asked for: the display's pointer,
// which other tests move, may pass over the windows at any time.
std::vector<std::string> CanvasCalls(const Journal& journal, bool withHover = false);

// The fonts of a dialog's controls other than the dialog's own, each once: the ones made for
// them. Read through messages, so also of a dialog of another thread.
std::vector<HFONT> ControlFonts(HWND dialog);

// How many of the fonts are still GDI objects.
size_t LiveFonts(const std::vector<HFONT>& fonts);

} // namespace QuillmarkTest

#pragma once

#include <string>

#include "framework/IInitializable.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"
#include "panes/IWindowBar.h"
#include "widgets/ILinearLayout.h"

namespace Quillmark {

// The bar along the bottom edge of the main window, left of the bottom-right bar. Its controls
// follow the mode: camera settings, recording, focus, zoom, brightness and rotation in live
// mode; the file, play, position and volume controls in playback mode; the aspect ratio and the
// page colours in drawing mode. Groups only show and hide their members; every control stays
// at its own table rectangle. The record and play buttons keep their on/off state in the
// picture they show.
//
// Threads: user-interface thread only, the recording clock's timer included.
class WindowBottomBar : public BarLayoutChild,
                        public IInitializable,
                        public IWindowBar,
                        public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowBar, IWindowMessageHandler>;

    // Lets go of the host and of the live and open groups.
    HRESULT STDMETHODCALLTYPE Detach() override;

    // Reads the playback volume. The result is the registry status, a success code even when
    // the value is missing, so creation never fails on its account.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // Shows the controls of the mode; the same mode again changes nothing. Always S_OK.
    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // The controls' clicks and movements, and the notifications; always S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // A clock that counts whole seconds from 0 in the recording-time label. The program shows
    // the recording's own time (NotifyRecordingTime) and never starts it.
    HRESULT StartRecordingClock();
    void StopRecordingClock();

protected:
    WindowBottomBar() = default;
    ~WindowBottomBar() override;

private:
    static void CALLBACK RecordingClockProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

    HRESULT CreateControls();
    HRESULT CreateDrawingSizeDropDown();
    HRESULT MakeGroup(ComPtr<ILinearLayout>& group, std::initializer_list<IWindow*> members);
    void OnControl(WPARAM wParam, LPARAM lParam);
    void OnRecordClick();
    void OnPlayClick();
    void OnNotification(WORD code, LPARAM lParam);
    void SetImage(IWindow* button, const wchar_t* file);
    void SetText(IWindow* label, const std::wstring& text);
    void ShowGroup(const ComPtr<ILinearLayout>& group, bool visible);

    ComPtr<ILinearLayout> m_liveGroup;
    ComPtr<ILinearLayout> m_openGroup;
    ComPtr<ILinearLayout> m_playbackGroup;
    ComPtr<ILinearLayout> m_drawingGroup;

    ComPtr<IWindow> m_settingButton;
    ComPtr<IWindow> m_recordButton;
    ComPtr<IWindow> m_recordingTime;
    ComPtr<IWindow> m_autoFocusButton;
    ComPtr<IWindow> m_zoomOutButton;
    ComPtr<IWindow> m_zoomInButton;
    ComPtr<IWindow> m_brightnessSlider;
    ComPtr<IWindow> m_rotateSlider;
    ComPtr<IWindow> m_openButton;
    ComPtr<IWindow> m_playButton;
    ComPtr<IWindow> m_playingTime;
    ComPtr<IWindow> m_playingSlider;
    ComPtr<IWindow> m_stopTime;
    ComPtr<IWindow> m_volumeSlider;
    ComPtr<IWindow> m_aspectRatioButton;
    ComPtr<IWindow> m_drawingSizeDropDown;
    ComPtr<IWindow> m_whiteButton;
    ComPtr<IWindow> m_blackButton;

    UiMode m_mode = UiModeLive;
    // Set by the first duration of an opened video file, cleared when a picture is opened.
    bool m_fileOpened = false;
    float m_volume = 50.0f;

    UINT_PTR m_clockTimer = 0;
    unsigned int m_clockSeconds = 0;
};

} // namespace Quillmark

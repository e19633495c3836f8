// The operations that the application's command router calls: modes, the question before a
// mode change, recording, the live camera's view and the annotation attributes.
#include "common/AppDirectory.h"
#include "common/Folders.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/WindowPreview.h"
#include "panes/YesNoDialog.h"

namespace Quillmark {

namespace {

constexpr D2D1_COLOR_F kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kRecordStartTipImageId = 210;

// The attributes go to all three objects, live camera, player, board; the board's answer is
// the result.
template <class Apply>
HRESULT ForEachCanvasObject(ICanvasObject* live, ICanvasObject* player, ICanvasObject* board, Apply apply)
{
    HRESULT hr = S_OK;
    for (ICanvasObject* object : {live, player, board}) {
        if (object != nullptr) {
            hr = apply(object);
        }
    }
    return board != nullptr ? hr : S_OK;
}

} // namespace

HRESULT WindowPreview::StartRecording()
{
    if (!EnsureDirectory(m_recordPath)) {
        TellRecordingDidNotStart();
        return S_OK;
    }
    ILiveCameraObject* live = LiveCamera();
    if (live == nullptr) {
        return S_OK;
    }
    const HRESULT hr = live->StartRecord(m_recordPath, m_qualityIndex);
    if (SUCCEEDED(hr)) {
        m_recording = true;
    } else {
        TellRecordingDidNotStart();
    }
    return hr;
}

void WindowPreview::TellRecordingDidNotStart()
{
    // The bottom bar disables its settings button once its request for the start has returned;
    // the end of the recording that gives the button back is posted, so that it comes after.
    const HWND window = WindowHandle();
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyRecordingStopped), 1);
    m_recordingFailedTip.m_text = Localize(L"Recording could not start");
    m_recordingFailedTip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstart.png";
    m_recordingFailedTip.m_imageId = kRecordStartTipImageId;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyTip),
                 reinterpret_cast<LPARAM>(&m_recordingFailedTip));
}

HRESULT WindowPreview::StopRecording()
{
    if (ILiveCameraObject* live = LiveCamera()) {
        live->StopRecord();
    }
    m_recording = false;
    return S_OK;
}

HRESULT WindowPreview::SetRotation(float degrees)
{
    ILiveCameraObject* live = LiveCamera();
    return live != nullptr ? live->SetRotation(degrees) : S_OK;
}

HRESULT WindowPreview::SetZoom(float factor)
{
    ILiveCameraObject* live = LiveCamera();
    return live != nullptr ? live->SetZoom(factor) : S_OK;
}

HRESULT WindowPreview::SetFillColor(const D2D1_COLOR_F* color)
{
    return ForEachCanvasObject(LiveCamera(), Player(), DrawingBoard(),
                               [color](ICanvasObject* object) { return object->SetFillColor(color); });
}

HRESULT WindowPreview::SetLineColor(const D2D1_COLOR_F* color)
{
    return ForEachCanvasObject(LiveCamera(), Player(), DrawingBoard(),
                               [color](ICanvasObject* object) { return object->SetLineColor(color); });
}

HRESULT WindowPreview::SetStrokeWidth(float width)
{
    return ForEachCanvasObject(LiveCamera(), Player(), DrawingBoard(),
                               [width](ICanvasObject* object) { return object->SetStrokeWidth(width); });
}

HRESULT WindowPreview::SetFreeze(bool freeze)
{
    ICanvasObject* canvas = ActiveCanvas();
    return canvas != nullptr ? canvas->SetFreeze(freeze) : S_OK;
}

HRESULT WindowPreview::OnMainWindowMoved()
{
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->ReservedCanvasCall();
    }
    return S_OK;
}

HRESULT WindowPreview::ConfirmStop(int)
{
    const HWND owner = WindowHandle();
    // A running recording is asked about alone, even when the interval timer runs too.
    if (m_recording) {
        if (ShowYesNoDialog(owner, Localize(L"Will you stop recording ?").c_str()) != 1) {
            return S_FALSE;
        }
    } else if (m_timerState == IntervalTimerRunning) {
        if (ShowYesNoDialog(owner, Localize(L"Will Stop Self Timer ?").c_str()) != 1) {
            return S_FALSE;
        }
    }
    EndTimerSeries();
    // The recording itself ends when the new mode closes the camera.
    m_recording = false;
    return S_OK;
}

void WindowPreview::EndTimerSeries()
{
    if (m_timerDialog != nullptr) {
        DestroyWindow(m_timerDialog);
        m_timerDialog = nullptr;
    }
    m_timerState = IntervalTimerIdle;
}

void WindowPreview::EndSession()
{
    if (m_recording) {
        StopRecording();
    }
    EndTimerSeries();
}

HRESULT WindowPreview::SetMode(UiMode mode)
{
    m_mode = mode;
    if (!Started()) {
        // The canvas objects are still being made: the mode is applied once they are.
        m_modePending = true;
        return S_OK;
    }
    ApplyMode(mode);
    return S_OK;
}

void WindowPreview::ApplyMode(UiMode mode)
{
    // The outgoing canvas ends the pending work of its tool, the incoming one takes the tool.
    if (ICanvasObject* outgoing = ActiveCanvas()) {
        outgoing->SetTool(m_currentTool);
    }
    ILiveCameraObject* live = LiveCamera();
    ICanvasObject* incoming = nullptr;
    D2D1_COLOR_F page = kOpaqueBlack;
    switch (mode) {
    case UiModeLive:
        incoming = live;
        break;
    case UiModePlayback:
        incoming = Player();
        break;
    case UiModeDrawing:
        incoming = DrawingBoard();
        ReadRegistryColor(Settings::kHorverBorderColor.name, page);
        break;
    default:
        if (ICanvasObject* canvas = ActiveCanvas()) {
            canvas->SetTool(m_currentTool);
        }
        return;
    }

    if (ICanvasObject* outgoing = ActiveCanvas()) {
        outgoing->SetActive(false, nullptr, false);
    }
    SwitchLiveCamera(live, mode == UiModeLive);
    if (incoming != nullptr) {
        // The live camera drops the frames it kept from before it was closed.
        incoming->SetActive(true, &page, mode == UiModeLive);
        incoming->Repaint();
    }
    m_pActiveCanvas.store(incoming, std::memory_order_release);
    if (incoming != nullptr) {
        incoming->SetTool(m_currentTool);
    }
}

void WindowPreview::SwitchLiveCamera(ILiveCameraObject* live, bool open)
{
    if (live == nullptr) {
        return;
    }
    if (!open) {
        m_cameraSwitch.Ask(false, [live] { live->CloseCamera(); });
        return;
    }
    if (!m_deviceEnumerator) {
        return;
    }
    // What the opening takes is read here, on the window's thread that changes it.
    m_videoDevicePath = DevicePathAt(m_videoDeviceIndex);
    const int camera = m_videoDeviceIndex;
    const int flicker = m_flickerIndex;
    m_cameraSwitch.Ask(true, [this, live, camera, flicker] {
        TellAudioDevice(live);
        if (SUCCEEDED(live->OpenCamera(camera, m_audioDeviceIndex.load()))) {
            live->SetPowerLineFrequency(flicker);
        }
    });
}

HRESULT WindowPreview::StartPreview()
{
    ILiveCameraObject* live = LiveCamera();
    if (!m_deviceEnumerator || live == nullptr) {
        return S_OK;
    }
    m_cameraSwitch.Settle();
    // Told before the opening, which takes a while and leaves the choice alone: a change of the
    // audio list meanwhile is told by the audio thread after this.
    TellAudioDevice(live);
    return OpenLiveCamera(live, m_audioDeviceIndex.load());
}

HRESULT WindowPreview::OpenLiveCamera(ILiveCameraObject* live, int audioIndex)
{
    if (!m_deviceEnumerator || live == nullptr) {
        return S_OK;
    }
    m_videoDevicePath = DevicePathAt(m_videoDeviceIndex);
    HRESULT hr = live->OpenCamera(m_videoDeviceIndex, audioIndex);
    if (SUCCEEDED(hr)) {
        hr = live->SetPowerLineFrequency(m_flickerIndex);
    }
    return hr;
}

} // namespace Quillmark

/*
 * Builds the controls of the bottom bar, shows the set that belongs to the current mode, and
 * stands between those controls and the rest of the program. CreateControls makes all of them once
 * and gathers them into groups; SetMode then only shows and hides groups. Messages come in through
 * OnCommand, which tells notifications, which update the controls, from the controls' own
 * messages, which go out as commands. The pictures on the record and play buttons double as the
 * state the click handlers read. A recording clock runs on a thread timer and finds its bar
 * through a map.
 */
#include "panes/WindowBottomBar.h"

#include <array>
#include <cwchar>
#include <map>

#include "common/ChildWindowRect.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/ScreenScale.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/IWindowFactory.h"
#include "framework/IWindowLayout.h"
#include "framework/WindowFactory.h"
#include "panes/BarControls.h"
#include "panes/DrawingSizeDialogHandler.h"
#include "resources/Resource.h"
#include "widgets/Button.h"
#include "widgets/ISlider.h"
#include "widgets/IText.h"
#include "widgets/LinearLayout.h"
#include "widgets/ZoomButton.h"

namespace Quillmark {

namespace {

// The bar's redraw held off while its controls are shown and hidden: under Wine each control
// shown or hidden has the bar and its controls sent their paints at once, control after control,
// on the window's thread. The bar is left to be painted whole once after, as a change of mode
// paints the bars at once (QuillmarkApplication::ChangeMode). A hidden bar is left hidden.
class RedrawHeld {
public:
    // WM_SETREDRAW with TRUE gives a window the WS_VISIBLE style, so a hold on a hidden bar would
    // make it appear when released. Such a bar is remembered as null, and then neither the
    // constructor nor the destructor sends anything.
    explicit RedrawHeld(HWND window)
        : m_window(window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0 ? window : nullptr)
    {
        if (m_window != nullptr) {
            SendMessageW(m_window, WM_SETREDRAW, FALSE, 0);
        }
    }
    // Turning redraw on again paints nothing by itself, so the bar, its frame and all its children
    // are invalidated here. Without RDW_UPDATENOW the painting waits for the next paint messages
    // instead of happening inside this call.
    ~RedrawHeld()
    {
        if (m_window != nullptr) {
            SendMessageW(m_window, WM_SETREDRAW, TRUE, 0);
            RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    // A copy would let redraw on again at its own end, while the first holder still counts on it
    // being off.
    RedrawHeld(const RedrawHeld&) = delete;
    RedrawHeld& operator=(const RedrawHeld&) = delete;

private:
    // Null when there is nothing to hold or release.
    HWND m_window;
};

// The live controls, then the playback controls, then the drawing controls; the three groups
// share the bar's space.
constexpr std::array<ChildWindowRect, 8> BottomBarLiveTable = {{
    {L"Setting", 5, 5, 40, 40},
    {L"Recording", 50, 5, 40, 40},
    {L"RecordingTime", 95, 5, 80, 40},
    {L"AutoFocus", 180, 5, 40, 40},
    {L"ZoomOut", 225, 5, 40, 40},
    {L"ZoomIn", 270, 5, 40, 40},
    {L"Brightness", 315, 5, 140, 40},
    {L"Rotate", 455, 5, 140, 40},
}};
// CreateControls picks entries by index, so their order matters as much as their figures. The
// controls stand 5 apart: the slider starts at 160 and is 300 wide, so the stop time starts at 160
// + 300 + 5 = 465.
constexpr std::array<ChildWindowRect, 6> BottomBarPlaybackTable = {{
    {L"Open", 5, 5, 40, 40},
    {L"Play", 50, 5, 40, 40},
    {L"PlayingTime", 95, 5, 60, 40},
    {L"PlayingSlider", 160, 5, 300, 40},
    {L"StopTime", 465, 5, 60, 40},
    {L"Volume", 530, 5, 100, 40},
}};
// These indexes are used by CreateControls too. The row starts at the same 5, 5 as the other two,
// which works only because SetMode shows one mode's controls at a time.
constexpr std::array<ChildWindowRect, 4> BottomBarDrawingTable = {{
    {L"AspectRatio", 5, 5, 40, 40},
    {L"SizeCombox", 50, 5, 100, 40},
    {L"White", 155, 5, 40, 40},
    {L"Black", 200, 5, 40, 40},
}};

// OnRecordClick compares the button's picture with these two to learn whether a click starts or
// stops a recording, so the two names must differ.
constexpr wchar_t kRecordStart[] = L"Resources\\button_recordstart.png";
constexpr wchar_t kRecordStop[] = L"Resources\\button_recordstop.png";
// The play button is read the same way by OnPlayClick: the start picture means stopped, the stop
// picture means playing.
constexpr wchar_t kPlayStart[] = L"Resources\\button_playstart.png";
constexpr wchar_t kPlayStop[] = L"Resources\\button_playstop.png";
constexpr wchar_t kZeroTime[] = L"00:00:00";

// The volume restated for a newly opened file carries this in place of a slider phase.
constexpr WORD kVolumeRestated = NotifyCommand;

constexpr D2D1_COLOR_F kRecordingRed{1.0f, 0.0f, 0.0f, 1.0f};
// RecordingClockProc adds one second for each tick, so any other interval would also need another
// way of counting.
constexpr UINT kClockTickMilliseconds = 1000;

// The bars whose recording clock runs, by timer id. User-interface thread only.
std::map<UINT_PTR, WindowBottomBar*>& RunningClocks()
{
    // Made at the first call and kept until the program ends. A timer without a window gives its
    // callback nothing but the timer id, so this map is the way from the id back to the bar.
    static std::map<UINT_PTR, WindowBottomBar*> clocks;
    return clocks;
}

// "%02d:%02d:%02d" of hours, minutes and seconds.
std::wstring ClockText(unsigned int seconds)
{
    wchar_t text[32] = {};
    // For 3725 seconds: 3725 / 3600 = 1, 3725 / 60 % 60 = 62 % 60 = 2 and 3725 % 60 = 5, giving
    // 01:02:05. The hours do not wrap and simply grow wider from 100 on; even the largest unsigned
    // value gives seven digits, which fits the buffer.
    std::swprintf(text, 32, L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The text a notification points at, owned by its sender; empty for none.
std::wstring SentText(LPARAM lParam)
{
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    // The text is copied, so nothing here depends on the sender's buffer after the message. The
    // null test comes first because a std::wstring must not be built from a null pointer.
    return text != nullptr ? std::wstring(text) : std::wstring();
}

} // namespace

// The clock map holds a plain pointer to this bar; its entry has to go before the bar does, or the
// next tick would use a destroyed object.
WindowBottomBar::~WindowBottomBar()
{
    StopRecordingClock();
}

HRESULT WindowBottomBar::Detach()
{
    m_liveGroup = nullptr;
    m_openGroup = nullptr;
    return BarLayoutChild::Detach();
}

// Has to run before OnCreate to have an effect on the slider, since CreateControls hands m_volume
// over as its starting value. When the read fails, m_volume keeps the value it had.
HRESULT WindowBottomBar::Initialize()
{
    DWORD volume = 0;
    const LSTATUS status = ReadRegistryDword(Settings::kVolumeValue.name, volume);
    if (status == ERROR_SUCCESS) {
        m_volume = static_cast<float>(volume);
    }
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

HRESULT WindowBottomBar::OnCreate()
{
    return m_window ? CreateControls() : E_UNEXPECTED;
}

HRESULT WindowBottomBar::CreateControls()
{
    IWindow* bar = m_window.Get();
    // A control whose creation failed is null, and the steps that do not check results still pass
    // it here.
    const auto hide = [](const ComPtr<IWindow>& control) {
        if (control) {
            control->Show(false);
        }
    };

    // The controls up to the stop time are each attempted whatever became of the one before.
    HRESULT hr = CreateBarButton<Button>(bar, L"Resources\\button_settings.png",
                                         Localize(L"tfg-oN-jLy.ibShadowedToolTip"), BottomBarLiveTable[0],
                                         m_settingButton);
    hr = CreateBarButton<Button>(bar, kRecordStart, Localize(L"Nvt-kJ-GxR.ibShadowedToolTip"), BottomBarLiveTable[1],
                                 m_recordButton);
    // Until a camera is open there is nothing to record.
    SetButtonState(m_recordButton.Get(), ButtonState::Disabled);
    hr = CreateTextWindow(bar, BottomBarLiveTable[2], std::wstring(), m_recordingTime);
    // The label appears with NotifyRecordingStarted and goes with NotifyRecordingStopped or a
    // change of mode.
    hide(m_recordingTime);
    if (const ComPtr<IText> label = WidgetOf<IText>(m_recordingTime.Get())) {
        label->SetForegroundColor(kRecordingRed);
    }
    hr = CreateBarButton<Button>(bar, L"Resources\\button_autofocus.png", Localize(L"1Mg-pb-JXp.ibShadowedToolTip"),
                                 BottomBarLiveTable[3], m_autoFocusButton);
    hr = CreateBarButton<ZoomButton>(bar, L"Resources\\button_zoom_out.png",
                                     Localize(L"WqB-lw-VEo.ibShadowedToolTip"), BottomBarLiveTable[4], m_zoomOutButton);
    hr = CreateBarButton<ZoomButton>(bar, L"Resources\\button_zoom_in.png", Localize(L"elP-l3-u0i.ibShadowedToolTip"),
                                     BottomBarLiveTable[5], m_zoomInButton);
    // The brightness keeps the slider's own value until the camera reports one.
    hr = CreateSliderWindow(bar, Localize(L"TNX-Nf-CZV.ibShadowedToolTip"), BottomBarLiveTable[6],
                            SliderSetup{L"Resources\\tip_brightness.png", 0, 100, std::nullopt, 7}, m_brightnessSlider);
    // Upright in the middle of a full turn.
    hr = CreateSliderWindow(bar, Localize(L"ey5-aO-vcO.ibShadowedToolTip"), BottomBarLiveTable[7],
                            SliderSetup{L"Resources\\tip_rotate.png", 0, 360, 180, 5}, m_rotateSlider);
    // The recording time is left out on purpose: as a member it would be shown on each return to
    // live mode, whether or not a recording runs.
    MakeGroup(m_liveGroup, {m_settingButton.Get(), m_recordButton.Get(), m_autoFocusButton.Get(), m_zoomOutButton.Get(),
                            m_zoomInButton.Get(), m_brightnessSlider.Get(), m_rotateSlider.Get()});

    hr = CreateBarButton<Button>(bar, L"Resources\\button_openfile.png", Localize(L"T1e-EI-riC.ibShadowedToolTip"),
                                 BottomBarPlaybackTable[0], m_openButton);
    hide(m_openButton);
    hr = CreateBarButton<Button>(bar, kPlayStart, Localize(L"EN4-zG-JBy.ibShadowedToolTip"), BottomBarPlaybackTable[1],
                                 m_playButton);
    hide(m_playButton);
    hr = CreateTextWindow(bar, BottomBarPlaybackTable[2], kZeroTime, m_playingTime);
    hide(m_playingTime);
    // The position runs from 0 to 1000 whatever the length of the file. NotifyPlaybackPosition
    // sets it, and CmdSeek reports it, on that scale without conversion.
    hr = CreateSliderWindow(bar, std::wstring(), BottomBarPlaybackTable[3], SliderSetup{nullptr, 0, 1000, 0, std::nullopt},
                            m_playingSlider);
    hide(m_playingSlider);
    // This result is the first one that counts. If the stop time cannot be made, the volume
    // slider, the open and playback groups and all drawing controls are not made either, and the
    // failure is returned.
    hr = CreateTextWindow(bar, BottomBarPlaybackTable[4], kZeroTime, m_stopTime);
    hide(m_stopTime);

    // From the volume on, each step only while the one before succeeded.
    if (SUCCEEDED(hr)) {
        hr = CreateSliderWindow(bar, Localize(L"bvp-xY-akd.ibShadowedToolTip"), BottomBarPlaybackTable[5],
                                SliderSetup{L"Resources\\tip_volume.png", 0, 100, static_cast<int>(m_volume),
                                            std::nullopt},
                                m_volumeSlider);
        hide(m_volumeSlider);
    }
    if (SUCCEEDED(hr)) {
        // The open button has a group of its own because it must show in playback mode even before
        // a file is open, while the other playback controls wait for one.
        hr = MakeGroup(m_openGroup, {m_openButton.Get()});
    }
    if (SUCCEEDED(hr)) {
        hr = MakeGroup(m_playbackGroup, {m_playButton.Get(), m_playingTime.Get(), m_playingSlider.Get(),
                                         m_stopTime.Get(), m_volumeSlider.Get()});
    }
    if (SUCCEEDED(hr)) {
        hr = CreateBarButton<Button>(bar, L"Resources\\tip_aspectratio.png", Localize(L"9SA-yf-aE8.ibShadowedToolTip"),
                                     BottomBarDrawingTable[0], m_aspectRatioButton);
        hide(m_aspectRatioButton);
        // An icon that ignores the mouse.
        SetButtonState(m_aspectRatioButton.Get(), ButtonState::Inert);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateDrawingSizeDropDown();
    }
    if (SUCCEEDED(hr)) {
        hr = CreateBarButton<Button>(bar, L"Resources\\button_pagewhite.png", Localize(L"9Fr-fK-5Ok.ibShadowedToolTip"),
                                     BottomBarDrawingTable[2], m_whiteButton);
        hide(m_whiteButton);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateBarButton<Button>(bar, L"Resources\\button_pageblack.png", Localize(L"Iiv-up-qj6.ibShadowedToolTip"),
                                     BottomBarDrawingTable[3], m_blackButton);
        hide(m_blackButton);
    }
    if (SUCCEEDED(hr)) {
        // The drop-down is already hidden by CreateDrawingSizeDropDown, so the whole group starts
        // out hidden like the playback controls.
        hr = MakeGroup(m_drawingGroup, {m_aspectRatioButton.Get(), m_drawingSizeDropDown.Get(), m_whiteButton.Get(),
                                        m_blackButton.Get()});
    }
    return hr;
}

// The drop-down is a child dialog whose combo box is centred in the bar's height; the combo
// box's height includes its list.
HRESULT WindowBottomBar::CreateDrawingSizeDropDown()
{
    ComPtr<IWindowMessageHandler> handler;
    HRESULT hr = SharedObject<DrawingSizeDialogHandler>::Create(&handler);
    ComPtr<IWindowFactory> factory;
    if (SUCCEEDED(hr)) {
        hr = WindowApiHelpers::GetSharedWindowFactory(&factory);
    }
    if (SUCCEEDED(hr)) {
        hr = factory->CreateDialogWindow(IDD_DRAWING_SIZE, handler.Get(), m_window.Get(), &m_drawingSizeDropDown);
    }
    if (FAILED(hr)) {
        return hr;
    }
    HWND dialog = nullptr;
    m_drawingSizeDropDown->GetWindowHandle(&dialog);
    const HWND combo = GetDlgItem(dialog, IDC_DRAWING_SIZE);
    RECT comboRect{};
    GetWindowRect(combo, &comboRect);
    // Measured before the resizing below, because the centring needs the height of the box as
    // created.
    const float comboHeight = static_cast<float>(comboRect.bottom - comboRect.top);
    const float scale = GetScreenScale();
    // Dividing by the scale turns the bar's units into pixels. With a scale of 0.5 and a combo box
    // 40 pixels high, the left edge is 50 / 0.5 = 100 and the top is (100 - 40) * 0.5 = 30. The 50
    // in the top is the bar's height: a control of 40 with 5 above and below.
    m_drawingSizeDropDown->SetPosition(static_cast<int>(50.0f / scale),
                                       static_cast<int>((50.0f / scale - comboHeight) * 0.5f));
    m_drawingSizeDropDown->SetSize(static_cast<unsigned int>(100.0f / scale), static_cast<unsigned int>(40.0f / scale));
    // The height is four times that of the dialog to leave room for the list: at a scale of 0.5 it
    // is 40 / 0.5 * 4 = 320 pixels. SWP_NOMOVE makes the two zeros before the size meaningless.
    SetWindowPos(combo, nullptr, 0, 0, static_cast<int>(100.0f / scale), static_cast<int>(40.0f / scale * 4.0f),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
    m_drawingSizeDropDown->Show(false);
    return S_OK;
}

// Null members, left by controls that could not be made, are skipped. The first failure stops
// further insertions and is returned, and the group may then hold only the members before it.
HRESULT WindowBottomBar::MakeGroup(ComPtr<ILinearLayout>& group, std::initializer_list<IWindow*> members)
{
    HRESULT hr = SharedObject<LinearLayout>::Create(&group);
    ComPtr<IWindowLayout> layout;
    if (SUCCEEDED(hr)) {
        hr = group->QueryInterface(IID_PPV_ARGS(&layout));
    }
    if (SUCCEEDED(hr)) {
        hr = layout->SetMainWindow(m_window.Get());
    }
    for (IWindow* member : members) {
        unsigned int index = 0;
        if (SUCCEEDED(hr) && member != nullptr) {
            hr = layout->InsertChildWindow(member, &index);
        }
    }
    return hr;
}

void WindowBottomBar::ShowGroup(const ComPtr<ILinearLayout>& group, bool visible)
{
    // A group is null until MakeGroup has made it, and the live and open groups are null again
    // after Detach.
    if (group) {
        group->ShowChildren(visible);
    }
}

void WindowBottomBar::SetImage(IWindow* button, const wchar_t* file)
{
    const ComPtr<IButton> widget = WidgetOf<IButton>(button);
    if (!widget) {
        return;
    }
    // The same picture again is not read from its file again.
    const std::wstring path = ProgramImagePath(file);
    std::wstring shown;
    // When the current path cannot be read the picture is set anyway. Both sides are full paths
    // from ProgramImagePath, the form the click handlers compare as well.
    if (FAILED(widget->GetImagePath(&shown)) || shown != path) {
        widget->SetImagePath(path);
    }
}

void WindowBottomBar::SetText(IWindow* label, const std::wstring& text)
{
    if (const ComPtr<IText> widget = WidgetOf<IText>(label)) {
        widget->SetText(text);
    }
}

HRESULT WindowBottomBar::SetMode(UiMode mode)
{
    // Setting the mode already in force touches no control and, above all, sends no CmdStop.
    if (mode == m_mode) {
        return S_OK;
    }
    {
        // The block bounds the life of the hold: redraw is on again before the stop command below
        // goes out, and also on the early returns inside the switch.
        HWND bar = nullptr;
        m_window->GetWindowHandle(&bar);
        const RedrawHeld held(bar);
        if (m_recordingTime) {
            // The label belongs to no group, so no ShowGroup call would hide it.
            m_recordingTime->Show(false);
        }
        m_mode = mode;
        switch (mode) {
        case UiModeLive:
            ShowGroup(m_openGroup, false);
            ShowGroup(m_drawingGroup, false);
            ShowGroup(m_liveGroup, true);
            ShowGroup(m_playbackGroup, false);
            break;
        case UiModePlayback:
            ShowGroup(m_liveGroup, false);
            ShowGroup(m_drawingGroup, false);
            ShowGroup(m_openGroup, true);
            // Without an open file only the open button shows. NotifyDuration brings up the rest
            // later.
            ShowGroup(m_playbackGroup, m_fileOpened);
            // Entering playback returns here and so skips the stop command that follows the block.
            return S_OK;
        case UiModeDrawing:
            ShowGroup(m_liveGroup, false);
            ShowGroup(m_openGroup, false);
            ShowGroup(m_playbackGroup, false);
            ShowGroup(m_drawingGroup, true);
            break;
        default:
            // An unlisted mode is still remembered in m_mode, but the groups stay as they were and
            // nothing is stopped.
            return S_OK;
        }
    }
    // Leaving playback stops whatever plays, even when nothing does.
    SetImage(m_playButton.Get(), kPlayStart);
    SendCommand(m_window.Get(), CmdStop, 0);
    return S_OK;
}

HRESULT WindowBottomBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications and control messages share this entry. NotifyCommand in the low word marks a
    // notification, with its code in the high word; sliders put their phase in the low word, so no
    // phase may equal NotifyCommand. Control messages are dropped while the bar has no main
    // window, but notifications are still taken.
    if (LOWORD(wParam) == NotifyCommand) {
        OnNotification(HIWORD(wParam), lParam);
    } else if (MainWindowOf(m_window.Get()) != nullptr) {
        OnControl(wParam, lParam);
    }
    return S_OK;
}

void WindowBottomBar::OnControl(WPARAM wParam, LPARAM lParam)
{
    IWindow* bar = m_window.Get();
    // For the sliders this is the value and the low word is the phase, so a slider's range has to
    // fit in 16 bits; the largest here is 1000.
    const WORD high = HIWORD(wParam);
    // Push buttons that show their normal look again and send one command.
    const struct {
        const ComPtr<IWindow>& button;
        CommandId command;
    } pushButtons[] = {
        {m_settingButton, CmdSettings}, {m_autoFocusButton, CmdAutoFocus}, {m_whiteButton, CmdPageWhite},
        {m_blackButton, CmdPageBlack},  {m_openButton, CmdOpenFile},
    };
    for (const auto& push : pushButtons) {
        if (IsSender(push.button, lParam)) {
            // Restored before the command is sent, so that a state set as a result of the command
            // is not overwritten.
            SetButtonState(push.button.Get(), ButtonState::Normal);
            SendCommand(bar, push.command, lParam);
            return;
        }
    }
    // The rotation and brightness send their value on every phase; the zoom buttons their
    // press (3) or release (2).
    const struct {
        const ComPtr<IWindow>& control;
        CommandId command;
    } valueControls[] = {
        {m_rotateSlider, CmdRotate},
        {m_brightnessSlider, CmdBrightness},
        {m_zoomOutButton, CmdZoomOut},
        {m_zoomInButton, CmdZoomIn},
    };
    for (const auto& control : valueControls) {
        if (IsSender(control.control, lParam)) {
            // The phase is dropped here: the rotation slider at 90 sends CmdRotate with 90 in the
            // high word and the sender in lParam.
            SendCommand(bar, MAKEWPARAM(control.command, high), lParam);
            return;
        }
    }
    // The position and the volume carry the phase in the high word and the value in lParam.
    if (IsSender(m_playingSlider, lParam)) {
        // A drag to 500 sends CmdSeek with the phase in the high word and 500 in lParam, so the
        // receiver gets no sender here, unlike with the commands above.
        SendCommand(bar, MAKEWPARAM(CmdSeek, LOWORD(wParam)), high);
    } else if (IsSender(m_volumeSlider, lParam)) {
        SendCommand(bar, MAKEWPARAM(CmdVolume, LOWORD(wParam)), high);
    } else if (IsSender(m_drawingSizeDropDown, lParam)) {
        // Passed on unchanged, so the low word the dialog sent serves as the command id.
        SendCommand(bar, wParam, lParam);
    } else if (IsSender(m_recordButton, lParam)) {
        OnRecordClick();
    } else if (IsSender(m_playButton, lParam)) {
        OnPlayClick();
    }
}

// The record button's picture tells whether a recording runs; only the notifications change it.
void WindowBottomBar::OnRecordClick()
{
    const ComPtr<IButton> record = WidgetOf<IButton>(m_recordButton.Get());
    std::wstring image;
    if (!record || FAILED(record->GetImagePath(&image))) {
        return;
    }
    const LPARAM sender = reinterpret_cast<LPARAM>(m_recordButton.Get());
    if (image == ProgramImagePath(kRecordStart)) {
        // The high word tells start, 1, from stop, 0. The picture stays as it is until
        // NotifyRecordingStarted arrives, so a recording that fails to start leaves the button
        // offering to start.
        SendCommand(m_window.Get(), MAKEWPARAM(CmdRecord, 1), sender);
        // The camera settings cannot change under a recording.
        SetButtonState(m_settingButton.Get(), ButtonState::Disabled);
    } else if (image == ProgramImagePath(kRecordStop)) {
        SendCommand(m_window.Get(), MAKEWPARAM(CmdRecord, 0), sender);
        SetButtonState(m_settingButton.Get(), ButtonState::Normal);
    }
}

void WindowBottomBar::OnPlayClick()
{
    const ComPtr<IButton> play = WidgetOf<IButton>(m_playButton.Get());
    std::wstring image;
    if (!play || FAILED(play->GetImagePath(&image))) {
        return;
    }
    const LPARAM sender = reinterpret_cast<LPARAM>(m_playButton.Get());
    play->SetState(ButtonState::Normal);
    // Unlike the record button, this one changes its picture at once, before the command goes out.
    // A notification caused by the command, such as NotifyEndOfStream, therefore has the last
    // word. The comparison uses the path read before the change, so one click cannot run both
    // branches.
    if (image == ProgramImagePath(kPlayStart)) {
        play->SetImagePath(ProgramImagePath(kPlayStop));
        SendCommand(m_window.Get(), CmdPlay, sender);
    } else if (image == ProgramImagePath(kPlayStop)) {
        play->SetImagePath(ProgramImagePath(kPlayStart));
        SendCommand(m_window.Get(), CmdStop, sender);
    }
    play->SetState(ButtonState::Normal);
}

void WindowBottomBar::OnNotification(WORD code, LPARAM lParam)
{
    switch (code) {
    case NotifyBrightness:
        if (const ComPtr<ISlider> slider = WidgetOf<ISlider>(m_brightnessSlider.Get())) {
            slider->SetValue(static_cast<int>(lParam));
        }
        break;
    case NotifyDuration:
        // A file opened in playback mode may be told of once the user has left it: its controls
        // show on the return to playback mode.
        if (!m_fileOpened && m_mode == UiModePlayback) {
            // Needed only for the first file, since the group is already showing when another one
            // is opened. In other modes the flag set next is enough, as SetMode reads it on the
            // return to playback.
            ShowGroup(m_playbackGroup, true);
        }
        m_fileOpened = true;
        SetText(m_stopTime.Get(), SentText(lParam));
        // The volume is stated again for the new file.
        if (const ComPtr<ISlider> volume = WidgetOf<ISlider>(m_volumeSlider.Get())) {
            int value = 0;
            volume->GetValue(&value);
            // With the slider at 70 this sends CmdVolume with NotifyCommand in the high word and
            // 70 in lParam. As that word is never a phase, the receiver can tell this from a move
            // by the user.
            SendCommand(m_window.Get(), MAKEWPARAM(CmdVolume, kVolumeRestated), value);
        }
        break;
    case NotifyPlaybackTime:
        SetText(m_playingTime.Get(), SentText(lParam));
        break;
    case NotifyPlaybackPosition:
        if (const ComPtr<ISlider> slider = WidgetOf<ISlider>(m_playingSlider.Get())) {
            slider->SetValue(static_cast<int>(lParam));
        }
        break;
    case NotifyPlaying:
        // Brings the button into line when playing starts without a click on it; after a click the
        // picture is already right and SetImage leaves it alone.
        SetImage(m_playButton.Get(), kPlayStop);
        SetButtonState(m_playButton.Get(), ButtonState::Normal);
        break;
    case NotifyEndOfStream:
        // Puts the controls back to the start, so the next click on the button sends CmdPlay and
        // not CmdStop.
        SetImage(m_playButton.Get(), kPlayStart);
        SetButtonState(m_playButton.Get(), ButtonState::Normal);
        SetText(m_playingTime.Get(), kZeroTime);
        if (const ComPtr<ISlider> slider = WidgetOf<ISlider>(m_playingSlider.Get())) {
            slider->SetValue(0);
        }
        break;
    case NotifyPictureOpened:
        ShowGroup(m_playbackGroup, false);
        // Keeps SetMode from showing the playback controls again until the next NotifyDuration.
        m_fileOpened = false;
        break;
    case NotifyRecordingTime:
        SetText(m_recordingTime.Get(), SentText(lParam));
        break;
    case NotifyRecordingStarted:
        // From here on OnRecordClick reads a click as a stop.
        SetImage(m_recordButton.Get(), kRecordStop);
        SetButtonState(m_recordButton.Get(), ButtonState::Normal);
        if (m_recordingTime) {
            m_recordingTime->Show(true);
        }
        if (const ComPtr<IText> label = WidgetOf<IText>(m_recordingTime.Get())) {
            // The font size is in the bar's units and scaled like the drop-down: 15 / 0.5 = 30 at
            // a scale of 0.5.
            label->SetTextFormat(L"Arial", nullptr, static_cast<DWRITE_FONT_WEIGHT>(900), DWRITE_FONT_STYLE_NORMAL,
                                 DWRITE_FONT_STRETCH_NORMAL, 15.0f / GetScreenScale(), L"en-us");
            label->SetText(kZeroTime);
            label->SetTextColor(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f));
            label->SetForegroundColor(kRecordingRed);
        }
        break;
    case NotifyRecordingStopped:
        SetImage(m_recordButton.Get(), kRecordStart);
        SetButtonState(m_recordButton.Get(), ButtonState::Normal);
        if (m_recordingTime) {
            m_recordingTime->Show(false);
        }
        // OnRecordClick does this for a stop by click; here it also covers a recording that ends
        // without one, which would otherwise leave the settings disabled.
        SetButtonState(m_settingButton.Get(), ButtonState::Normal);
        break;
    case NotifyDeviceOpened:
        SetButtonState(m_recordButton.Get(), lParam != 0 ? ButtonState::Normal : ButtonState::Disabled);
        break;
    case NotifyVideoHeight:
        if (const ComPtr<ISlider> slider = WidgetOf<ISlider>(m_playingSlider.Get())) {
            slider->SetText(SentText(lParam));
        }
        break;
    default:
        break;
    }
}

HRESULT WindowBottomBar::StartRecordingClock()
{
    // Keeps to one timer for each bar. Without it a second start would overwrite m_clockTimer, and
    // the first timer could no longer be stopped.
    StopRecordingClock();
    m_clockSeconds = 0;
    // With no window given, the system chooses the id and returns it. The ticks arrive through the
    // message loop of the calling thread, so this must run on a thread that has one.
    m_clockTimer = SetTimer(nullptr, 0, kClockTickMilliseconds, RecordingClockProc);
    if (m_clockTimer == 0) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // Entering the bar after the timer has started loses no tick, because a tick is delivered only
    // once this thread is back in its message loop.
    RunningClocks()[m_clockTimer] = this;
    return S_OK;
}

void WindowBottomBar::StopRecordingClock()
{
    if (m_clockTimer == 0) {
        return;
    }
    KillTimer(nullptr, m_clockTimer);
    // The id is the key of the map entry, so the erasure must come before the id is set to zero.
    // The zero then makes a second stop do nothing, which lets the destructor and
    // StartRecordingClock call this freely.
    RunningClocks().erase(m_clockTimer);
    m_clockTimer = 0;
}

void CALLBACK WindowBottomBar::RecordingClockProc(HWND, UINT, UINT_PTR timerId, DWORD)
{
    const auto found = RunningClocks().find(timerId);
    // KillTimer does not remove a timer message already in the queue, so a tick can still arrive
    // after the clock was stopped. Its id is no longer in the map and it is ignored.
    if (found == RunningClocks().end()) {
        return;
    }
    WindowBottomBar* bar = found->second;
    // Counted up before it is shown, so the first tick gives 00:00:01; the zero before it is set
    // by NotifyRecordingStarted.
    ++bar->m_clockSeconds;
    bar->SetText(bar->m_recordingTime.Get(), ClockText(bar->m_clockSeconds));
}

} // namespace Quillmark

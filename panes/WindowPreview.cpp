#include "panes/WindowPreview.h"

#include <algorithm>
#include <cmath>

#include <dbt.h>
#include <shlobj.h>
#include <windowsx.h>

#include "common/DisplayState.h"
#include "common/Folders.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsEncoding.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

namespace {

constexpr char kSourceFile[] = "WindowPreview.cpp";

// {6994AD05-93EF-11D0-A3CC-00A0C9223196} and {6994AD04-...}: the video and audio device
// interface classes of kernel streaming.
constexpr GUID kVideoInterfaceClass = {0x6994ad05, 0x93ef, 0x11d0, {0xa3, 0xcc, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};
constexpr GUID kAudioInterfaceClass = {0x6994ad04, 0x93ef, 0x11d0, {0xa3, 0xcc, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};

constexpr D2D1_COLOR_F kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr D2D1_COLOR_F kBoardBackground{136.0f / 255.0f, 136.0f / 255.0f, 136.0f / 255.0f, 1.0f};

// Documents, a backslash and the localised product name.
std::wstring DefaultFolder()
{
    wchar_t documents[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE);
    return std::wstring(documents) + L"\\" + Localize(L"1Xt-HY-uBw.title");
}

// A stored folder; missing or empty, the default folder, written back once it exists.
std::wstring ReadFolderSetting(const wchar_t* name)
{
    std::wstring folder;
    if (ReadRegistryString(name, folder) == ERROR_SUCCESS && !folder.empty()) {
        return folder;
    }
    folder = DefaultFolder();
    if (EnsureDirectory(folder)) {
        WriteRegistryString(name, folder);
    }
    return folder;
}

HDEVNOTIFY RegisterInterfaceClass(HWND window, const GUID& interfaceClass)
{
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = interfaceClass;
    return RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

} // namespace

WindowPreview::WindowPreview() : WindowPreview(&ProgramCaptureServices()) {}

WindowPreview::WindowPreview(CaptureServices* capture)
    : m_capture(*capture),
      m_languages{{
          {GetSystemDefaultLangID(), Localize(L"e4u-Ot-phP.title")},
          {0x0009, Localize(L"w5b-Rt-zuZ.title")},
          {0x0007, Localize(L"NaU-TG-5DL.title")},
          {0x000C, Localize(L"ahG-F7-4hC.title")},
          {0x000A, Localize(L"xqE-KB-oM8.title")},
          {0x0411, Localize(L"RZG-ki-knz.title")},
          {0x0C04, Localize(L"VmA-eJ-C2q.title")},
      }},
      m_qualityTitles{Localize(L"CUd-dd-bVb.title"), Localize(L"PCv-Vg-Nw7.title"), Localize(L"sJO-CK-I5M.title")}
{
}

// The start-up thread has ended by now: it holds a reference until its last step.
WindowPreview::~WindowPreview()
{
    m_cameraSwitch.Stop();
    for (ICanvasObject* object : {static_cast<ICanvasObject*>(m_pLivePreview.Get()),
                                  static_cast<ICanvasObject*>(m_pPlayer.Get()), m_pPreview.Get()}) {
        if (object != nullptr) {
            object->CloseCamera();
        }
    }
    m_pActiveCanvas.store(nullptr);
    m_pLivePreview = nullptr;
    m_pPlayer = nullptr;
    m_pPreview = nullptr;
}

HRESULT WindowPreview::Attach(void* host)
{
    m_window = static_cast<IWindow*>(host);
    return S_OK;
}

HRESULT WindowPreview::Detach()
{
    WaitForStartup();
    m_cameraSwitch.Stop();
    m_window = nullptr;
    if (ILiveCameraObject* live = LiveCamera()) {
        live->CloseCamera();
        live->ReleaseCallbacks();
    }
    if (IFilePlayerObject* player = Player()) {
        player->Stop();
        player->CloseCamera();
    }
    if (ICanvasObject* board = DrawingBoard()) {
        board->CloseCamera();
    }
    // The lists hold the pane as their listener; without this it would outlive the program's
    // use of it.
    if (m_deviceEnumerator) {
        m_deviceEnumerator->RemoveDeviceChangeListener(this);
    }
    if (m_audioListening) {
        m_capture.RemoveAudioChangeListener(this);
        m_audioListening = false;
    }
    return S_OK;
}

HRESULT WindowPreview::Initialize()
{
    DWORD value = 0;
    if (ReadRegistryDword(Settings::kVideoQuality.name, value) == ERROR_SUCCESS) {
        m_qualityIndex = static_cast<int>(value);
    }
    if (ReadRegistryDword(Settings::kVideoFlicker.name, value) == ERROR_SUCCESS) {
        m_flickerIndex = static_cast<int>(value);
    }
    // The whole stored value is compared, so 0x0409 matches none of the bare primary languages.
    if (ReadRegistryDword(Settings::kLanguageId.name, value) == ERROR_SUCCESS) {
        for (size_t i = 0; i < m_languages.size(); ++i) {
            if (m_languages[i].language == value) {
                m_languageIndex = static_cast<int>(i);
            }
        }
    }
    m_clearColor = D2D1::ColorF(1.0f, 0.0f, 0.0f, 0.0f);

    m_deviceEnumerator = m_capture.GetDeviceEnumerator();
    if (m_deviceEnumerator) {
        m_deviceEnumerator->AddDeviceChangeListener(this);
    }
    SelectPreviewDevice();
    m_audioListening = SUCCEEDED(m_capture.AddAudioChangeListener(this));
    SelectAudioDevice();

    m_recordPath = ReadFolderSetting(Settings::kRecordPath.name);
    m_importExportPath = ReadFolderSetting(Settings::kImportAndExportPath.name);

    std::wstring font;
    const LSTATUS status = ReadRegistryString(Settings::kTextFont.name, font);
    if (status == ERROR_SUCCESS && !font.empty()) {
        const TextFontSetting setting = ParseTextFont(font);
        m_textFontFamily = setting.family;
        m_textFontSize = static_cast<float>(setting.size);
    }

    // A stored family may be longer than the record's field: it is cut, the other fields stay.
    m_textFormat = FontFormat{};
    m_textFontFamily.copy(m_textFormat.family, std::size(m_textFormat.family) - 1);
    GetSystemDefaultLocaleName(m_textFormat.locale, static_cast<int>(std::size(m_textFormat.locale)));
    m_textFormat.size = m_textFontSize;
    m_textFormat.weight = DWRITE_FONT_WEIGHT_NORMAL;
    m_textFormat.stretch = DWRITE_FONT_STRETCH_NORMAL;
    m_textFormat.style = DWRITE_FONT_STYLE_NORMAL;
    m_textFormat.color = 0xFF000000;
    m_textFormat.underline = FALSE;
    m_textFormat.strikethrough = FALSE;

    // A Win32 status is never negative, so it cannot fail the creation.
    return static_cast<HRESULT>(status);
}

HRESULT WindowPreview::SelectPreviewDevice()
{
    if (!m_deviceEnumerator) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    ComPtr<IDeviceInfo> device;
    bool foundByName = false;
    std::wstring name;
    if (ReadRegistryString(Settings::kPreviewDeviceName.name, name) == ERROR_SUCCESS) {
        const int count = m_deviceEnumerator->GetDeviceCount(true);
        for (int i = 0; i < count && !foundByName; ++i) {
            ComPtr<IDeviceInfo> candidate;
            hr = m_deviceEnumerator->GetDevice(i, true, &candidate);
            if (SUCCEEDED(hr) && candidate->GetFriendlyName() == name) {
                device = candidate;
                m_videoDeviceIndex = i;
                foundByName = true;
            }
        }
    }
    // A camera that is not connected (or none stored) keeps the index, and the first camera
    // gets the default format.
    if (!foundByName) {
        hr = m_deviceEnumerator->GetDevice(0, true, &device);
    }

    std::wstring resolution;
    const bool byResolution =
        foundByName && ReadRegistryString(Settings::kPreviewResolution.name, resolution) == ERROR_SUCCESS;
    DWORD framesPerSecond = 0;
    const bool byFrameRate =
        byResolution && ReadRegistryDword(Settings::kPreviewFrameRate.name, framesPerSecond) == ERROR_SUCCESS;
    if (device) {
        const int formats = device->GetFormatCount();
        for (int i = 0; i < formats; ++i) {
            ComPtr<IFormatInfo> format;
            if (FAILED(device->GetFormat(i, &format))) {
                continue;
            }
            const std::wstring& description = format->GetDescription();
            if (byResolution ? description == resolution : description.find(L"1920 x 1080") != std::wstring::npos) {
                hr = device->SetCurrentFormatIndex(i);
                if (byFrameRate) {
                    SelectFrameRate(format.Get(), static_cast<int>(framesPerSecond));
                }
            }
        }
    }
    m_videoDevicePath = DevicePathAt(m_videoDeviceIndex);
    return hr;
}

void WindowPreview::SelectAudioDevice()
{
    std::wstring name;
    std::wstring format;
    const bool byName = ReadRegistryString(Settings::kAudioDeviceName.name, name) == ERROR_SUCCESS;
    const bool byFormat = byName && ReadRegistryString(Settings::kAudioFormat.name, format) == ERROR_SUCCESS;
    // The audio list may change from its own thread meanwhile, moving the device found.
    std::lock_guard<std::mutex> hold(m_audioChoiceLock);
    int found = -1;
    AudioDeviceChoices device;
    const int count = m_capture.GetAudioDeviceCount();
    for (int i = 0; byName && found < 0 && i < count; ++i) {
        if (SUCCEEDED(m_capture.GetAudioDevice(i, &device)) && device.friendlyName == name) {
            found = i;
        }
    }
    // A format the device lists no more leaves it its own.
    const auto listed = std::find(device.formats.begin(), device.formats.end(), format);
    if (found >= 0 && byFormat && listed != device.formats.end()) {
        m_capture.SetAudioFormatIndex(found, static_cast<int>(listed - device.formats.begin()));
    }
    const int index = found >= 0 ? found : 0;
    m_audioDeviceIndex.store(index);
    m_audioEndpointId = AudioEndpointAt(index);
}

void WindowPreview::SelectFrameRate(IFormatInfo* format, int framesPerSecond)
{
    int rate = 0;
    for (int i = 0; SUCCEEDED(format->GetFrameRate(i, &rate)); ++i) {
        if (rate == framesPerSecond) {
            format->SetFrameRateIndex(i);
            return;
        }
    }
}

std::wstring WindowPreview::DevicePathAt(int index) const
{
    ComPtr<IDeviceInfo> device;
    if (!m_deviceEnumerator || index < 0 || index >= m_deviceEnumerator->GetDeviceCount(true) ||
        FAILED(m_deviceEnumerator->GetDevice(index, true, &device)) || !device) {
        return std::wstring();
    }
    return device->GetDevicePath();
}

HWND WindowPreview::WindowHandle() const
{
    HWND handle = nullptr;
    if (m_window) {
        m_window->GetWindowHandle(&handle);
    }
    return handle;
}

HWND WindowPreview::ParentWindowHandle() const
{
    HWND handle = nullptr;
    if (m_window) {
        m_window->GetParentWindowHandle(&handle);
    }
    return handle;
}

HRESULT WindowPreview::OnCreate()
{
    // The thread's reference keeps the pane alive for as long as it writes into it.
    static_cast<IWindowPreview*>(this)->AddRef();
    m_startupThread.Reset(CreateThread(nullptr, 0, StartupThread, this, 0, &m_startupThreadId));
    if (!m_startupThread) {
        static_cast<IWindowPreview*>(this)->Release();
        return RunStartup();
    }
    return S_OK;
}

DWORD WINAPI WindowPreview::StartupThread(void* parameter)
{
    auto* pane = static_cast<WindowPreview*>(parameter);
    ComPtr<IWindowPreview> reference;
    reference.Attach(pane);
    // The canvas objects make COM objects (picture codecs, the camera's graph) on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    pane->RunStartup();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}

HRESULT WindowPreview::CreateFactories()
{
    HRESULT hr = GraphicsApiHelpers::GetD2DFactory(&m_d2dFactory);
    if (SUCCEEDED(hr)) {
        hr = GraphicsApiHelpers::GetDWriteFactory(&m_dwriteFactory);
    }
    return hr;
}

HRESULT WindowPreview::CreateDeviceResources()
{
    if (m_renderTarget) {
        return S_OK;
    }
    RECT client{};
    HRESULT hr = m_window ? m_window->GetClientRect(&client) : E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        hr = m_d2dFactory->CreateHwndRenderTarget(
            D2D1::RenderTargetProperties(),
            D2D1::HwndRenderTargetProperties(WindowHandle(), D2D1::SizeU(static_cast<UINT32>(client.right),
                                                                        static_cast<UINT32>(client.bottom))),
            &m_renderTarget);
    }
    return hr;
}

// Runs on the start-up thread, or on the user-interface thread when that thread could not be
// made. Nothing it writes is read by the user-interface thread before m_started.
HRESULT WindowPreview::RunStartup()
{
    if (SUCCEEDED(CreateFactories())) {
        CreateDeviceResources();
    }

    const HWND window = WindowHandle();
    if (SUCCEEDED(m_capture.CreateDrawingBoard(window, window, &m_pPreview)) && m_pPreview) {
        m_pPreview->SetActive(false, nullptr, false);
        m_pPreview->SetBackgroundColor(kBoardBackground);
    }
    if (SUCCEEDED(m_capture.CreatePlayer(window, window, &m_pPlayer)) && m_pPlayer) {
        m_pPlayer->SetActive(false, nullptr, false);
    }
    if (SUCCEEDED(m_capture.CreateLiveCamera(window, window, &m_pLivePreview)) && m_pLivePreview) {
        m_pLivePreview->SetActive(true, &kOpaqueBlack, false);
        m_pLivePreview->Repaint();
    }

    HRESULT hr = S_FALSE;
    m_videoDeviceNotify = RegisterInterfaceClass(window, kVideoInterfaceClass);
    if (m_videoDeviceNotify != nullptr) {
        m_audioDeviceNotify = RegisterInterfaceClass(window, kAudioInterfaceClass);
    }
    const int audioIndex = m_audioDeviceIndex.load();
    if (m_audioDeviceNotify != nullptr) {
        hr = OpenLiveCamera(m_pLivePreview.Get(), audioIndex);
    }

    m_started.store(true, std::memory_order_release);
    m_pActiveCanvas.store(m_pLivePreview.Get(), std::memory_order_release);
    // The audio thread tells the camera of changes only from now on: the choice, with what
    // changed it while the camera was opening, is told here.
    if (m_pLivePreview) {
        TellAudioDevice(m_pLivePreview.Get());
    }
    PostMessageW(window, StartupFinished, 0, 0);
    return hr;
}

void WindowPreview::WaitForStartup()
{
    const HANDLE thread = m_startupThread.Get();
    if (thread == nullptr) {
        return;
    }
    // Only sent messages are taken meanwhile: the start-up thread may be waiting for one.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

HRESULT WindowPreview::OnDestroy()
{
    WaitForStartup();
    EndDeviceNotifications();
    return E_NOTIMPL;
}

HRESULT WindowPreview::EndDeviceNotifications()
{
    if (!Started()) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    for (HDEVNOTIFY* notify : {&m_videoDeviceNotify, &m_audioDeviceNotify}) {
        if (*notify == nullptr) {
            continue;
        }
        if (UnregisterDeviceNotification(*notify)) {
            *notify = nullptr;
        } else {
            hr = S_FALSE;
        }
    }
    return hr;
}

HRESULT WindowPreview::OnClose()
{
    return EndDeviceNotifications();
}

HRESULT WindowPreview::HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    ICanvasObject* canvas = ActiveCanvas();
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SYSKEYDOWN:
        return S_OK;

    case WM_KEYDOWN:
        if (canvas != nullptr) {
            canvas->OnKeyDown(static_cast<UINT>(wParam));
        }
        return S_OK;

    case WM_CHAR:
        if (canvas != nullptr) {
            canvas->OnChar(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        }
        return S_OK;

    case WM_CONTEXTMENU:
        if (canvas != nullptr) {
            const D2D1_POINT_2F position = WindowApiHelpers::PixelToDip(lParam);
            canvas->OnContextMenu(position.x, position.y);
        }
        return S_OK;

    case WM_POWERBROADCAST: {
        // The display state is logged and left to default processing; every other power
        // event is taken.
        DWORD state = 0;
        if (!ReadConsoleDisplayState(wParam, lParam, &state)) {
            return S_OK;
        }
        WriteLog("%s:%d:DISPLAY_STATE:%s", kSourceFile, __LINE__, DisplayStateName(state));
        break;
    }

    case WM_DEVICECHANGE:
        // The camera list serves one thread at a time, and the start-up thread may be opening
        // the camera through it.
        if (!Started()) {
            WaitForStartup();
        }
        if (m_deviceEnumerator) {
            m_deviceEnumerator->OnDeviceChange(wParam, reinterpret_cast<DEV_BROADCAST_HDR*>(lParam));
        }
        if (const HWND dialog = m_settingsDialog.load()) {
            SendMessageW(dialog, DeviceListChanged, 0, 0);
        }
        return S_OK;

    case WM_ENDSESSION:
        // The program may be ended as soon as this is answered, with no WM_DESTROY.
        if (wParam != FALSE) {
            EndSession();
        }
        return S_OK;

    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Another window took the pointer mid-stroke (a menu, a system dialog), or the system
        // cancelled the drag: the stroke's release will not come here, and the hover moves after
        // it would draw on. It ends where the pointer last was, as if let go there. The framework
        // and default processing still have their share.
        if (message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != WindowHandle()) {
            EndOpenStroke();
        }
        break;

    case CanvasSized:
        m_canvasSizePosted = false;
        if (ICanvasObject* canvas = ActiveCanvas()) {
            canvas->Repaint();
        }
        return S_OK;

    case StartupFinished:
        if (m_modePending) {
            m_modePending = false;
            ApplyMode(m_mode);
        } else if (ICanvasObject* canvas = ActiveCanvas()) {
            // Under Wine the start-up thread cannot make the canvas's window target: the canvas
            // makes it here, on the window's own thread, and shows what it has.
            canvas->Repaint();
        }
        PostMessageW(WindowHandle(), BoardTargetWanted, 0, 0);
        return S_OK;

    case BoardTargetWanted:
        // Under Wine only the window's thread makes a canvas's window target. The board's is made
        // here, after the start-up's first picture, while the board is not shown (its repaint
        // then makes the target and draws nothing): made at its first show, with its page laid
        // out and drawn there too, it held the window's thread through that change of mode.
        if (ICanvasObject* board = DrawingBoard(); board != nullptr && board != ActiveCanvas()) {
            board->Repaint();
        }
        return S_OK;

    default:
        break;
    }
    return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
}

HRESULT WindowPreview::OnDeviceChange(int, int change, IDeviceInfo*)
{
    WriteLog("%s:%d:Device Change:%d", kSourceFile, __LINE__, change);
    // The list was enumerated again, so an index may now name another camera: the current
    // camera is looked up by its device path. A change that left the list as it was (an
    // unsupported camera, say) touches nothing.
    bool currentGone = false;
    if (!m_videoDevicePath.empty()) {
        currentGone = true;
        const int count = m_deviceEnumerator ? m_deviceEnumerator->GetDeviceCount(true) : 0;
        for (int i = 0; i < count && currentGone; ++i) {
            if (DevicePathAt(i) == m_videoDevicePath) {
                m_videoDeviceIndex = i;
                currentGone = false;
            }
        }
    }
    const bool onlyCameraArrived =
        change == 1 && m_deviceEnumerator && m_deviceEnumerator->GetDeviceCount(true) == 1;
    if (onlyCameraArrived || currentGone) {
        if (currentGone) {
            if (ILiveCameraObject* live = LiveCamera()) {
                m_cameraSwitch.Settle();
                live->CloseCamera();
            }
            m_videoDeviceIndex = 0;
        }
        SelectPreviewDevice();
        StartPreview();
    }
    if (const HWND dialog = m_settingsDialog.load()) {
        SendMessageW(dialog, DeviceListChanged, 0, 0);
    }
    return 0;
}

HRESULT WindowPreview::OnDeviceNotify(int, int, IDeviceInfo*)
{
    return 0;
}

// The audio notification thread. The list has changed already, and the devices after an added
// or removed one have moved: the chosen device is looked up by its endpoint, and only when it has
// gone does the first device take its place. No lock is held across the send: the dialog fills
// itself on the user-interface thread, which may be waiting for something of this thread's.
HRESULT WindowPreview::OnAudioDeviceChange(int, int)
{
    {
        std::lock_guard<std::mutex> hold(m_audioChoiceLock);
        int index = -1;
        const int count = m_capture.GetAudioDeviceCount();
        for (int i = 0; i < count && index < 0; ++i) {
            if (AudioEndpointAt(i) == m_audioEndpointId) {
                index = i;
            }
        }
        m_audioDeviceIndex.store(index >= 0 ? index : 0);
        // A device that only moved is still the camera's: its endpoint is the same.
        if (index < 0) {
            m_audioEndpointId = AudioEndpointAt(0);
            if (ILiveCameraObject* live = LiveCamera()) {
                live->SetAudioDevice(m_audioEndpointId);
            }
        }
    }
    if (const HWND dialog = m_settingsDialog.load()) {
        SendMessageW(dialog, DeviceListChanged, 0, 0);
    }
    return 0;
}

void WindowPreview::ChooseAudioDevice(int index)
{
    std::lock_guard<std::mutex> hold(m_audioChoiceLock);
    m_audioDeviceIndex.store(index);
    m_audioEndpointId = AudioEndpointAt(index);
}

void WindowPreview::TellAudioDevice(ILiveCameraObject* live)
{
    std::lock_guard<std::mutex> hold(m_audioChoiceLock);
    live->SetAudioDevice(m_audioEndpointId);
}

std::wstring WindowPreview::AudioEndpointAt(int index)
{
    AudioDeviceChoices device;
    return SUCCEEDED(m_capture.GetAudioDevice(index, &device)) ? device.endpointId : std::wstring();
}

HRESULT WindowPreview::OnPaint()
{
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->Repaint();
    }
    return S_OK;
}

HRESULT WindowPreview::OnSize(unsigned int, unsigned int)
{
    // The canvas is laid out for the new size by its presenter right after the main window's
    // layout, rather than at the pane's next paint, which comes only once the window's thread
    // has nothing else to do; not during the layout, whose one-hold paint of the bars would wait
    // for the presenter's paint.
    if (!m_canvasSizePosted && ActiveCanvas() != nullptr) {
        m_canvasSizePosted = PostMessageW(WindowHandle(), CanvasSized, 0, 0) != FALSE;
    }
    return S_OK;
}

HRESULT WindowPreview::OnEraseBackground()
{
    return S_OK;
}

HRESULT WindowPreview::OnMouseEnter(D2D1_POINT_2F position)
{
    WindowApiHelpers::SetArrowCursor();
    if (ICanvasObject* canvas = ActiveCanvas()) {
        return canvas->OnMouseEnter(position.x, position.y);
    }
    return S_OK;
}

HRESULT WindowPreview::OnMouseLeave()
{
    if (ICanvasObject* canvas = ActiveCanvas()) {
        return canvas->OnMouseLeave();
    }
    return S_OK;
}

HRESULT WindowPreview::OnLeftButtonDown(D2D1_POINT_2F position)
{
    // A press that finds a stroke still open, whose release never came, ends that stroke first:
    // the canvas would take this press and its moves as that stroke's.
    EndOpenStroke();
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->OnLeftButtonDown(position.x, position.y);
    }
    m_pressedPointer = position;
    ComPtr<IWindow> window;
    const HRESULT hr = GetWindow(&window);
    if (SUCCEEDED(hr) && window) {
        window->SetCapture();
    }
    POINT screen{};
    if (TakenFromTheQueue(position, &screen)) {
        m_pointerTrail.Start(screen, static_cast<DWORD>(GetMessageTime()));
        m_strokeInputLog.Press(screen, static_cast<DWORD>(GetMessageTime()));
    } else {
        m_pointerTrail.Stop();
    }
    return hr;
}

HRESULT WindowPreview::OnLeftButtonDoubleClick(D2D1_POINT_2F position)
{
    // The window's class asks for double clicks, and the canvas has nothing of its own to do for
    // one: a press within the double-click time where the last was let go (a tap, then a stroke
    // begun at once from the same place) begins a stroke, and keeps the pointer for it, as any
    // press does. Left to default processing, the stroke drew nothing and its release went to the
    // window under the pointer, a bar's button that took it for a click.
    return OnLeftButtonDown(position);
}

HRESULT WindowPreview::OnLeftButtonUp(D2D1_POINT_2F position)
{
    // A drag ends where the button was let go. Wine reports some pointer moves late, after the
    // release that followed them, so the last move the canvas saw may fall short of it.
    if (m_pressedPointer && (m_pressedPointer->x != position.x || m_pressedPointer->y != position.y)) {
        Drag(position, true);
    }
    m_pressedPointer.reset();
    m_pointerTrail.Stop();
    if (POINT screen{}; TakenFromTheQueue(position, &screen)) {
        m_strokeInputLog.Release(screen, static_cast<DWORD>(GetMessageTime()));
    }
    // Let go of here, as the release comes: the canvas may hand the release to its tools only
    // after the next press took the pointer again, and leaves the capture alone.
    if (m_window) {
        m_window->ReleaseCapture();
    }
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->OnLeftButtonUp(position.x, position.y);
    }
    return S_OK;
}

void WindowPreview::EndOpenStroke()
{
    if (!m_pressedPointer) {
        return;
    }
    const D2D1_POINT_2F last = *m_pressedPointer;
    m_pressedPointer.reset();
    m_pointerTrail.Stop();
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->OnLeftButtonUp(last.x, last.y);
    }
}

HRESULT WindowPreview::OnMouseMove(D2D1_POINT_2F position)
{
    return Drag(position, false);
}

HRESULT WindowPreview::Drag(D2D1_POINT_2F position, bool release)
{
    ICanvasObject* canvas = ActiveCanvas();
    if (canvas == nullptr) {
        return S_OK;
    }
    // A drag's moves that came while the window's thread was busy were replaced in the queue by
    // this one; the pointer's history has their positions. Under Wine the move can be a late
    // copy of one of them, and the drag then goes on to the newest.
    POINT screen{};
    if (!TakenFromTheQueue(position, &screen)) {
        if (m_pressedPointer) {
            m_pressedPointer = position;
        }
        canvas->OnMouseMove(position.x, position.y);
        return S_OK;
    }
    const DWORD time = static_cast<DWORD>(GetMessageTime());
    if (!release) {
        m_strokeInputLog.Move(screen, time);
    }
    const PointerTrail::Way way = release ? m_pointerTrail.Release(screen, time) : m_pointerTrail.Follow(screen, time);
    // A drag to where it already is would add a stroke segment of no length, which Wine's
    // Direct2D draws as a spike along the stroke.
    if (!way.moved) {
        return S_OK;
    }
    const D2D1_POINT_2F end =
        way.end.x == screen.x && way.end.y == screen.y ? position : ClientPosition(way.end);
    if (m_pressedPointer) {
        m_pressedPointer = end;
    }
    if (way.passed.empty()) {
        canvas->OnMouseMove(end.x, end.y);
        return S_OK;
    }
    std::vector<D2D1_POINT_2F> positions;
    for (const POINT& point : way.passed) {
        positions.push_back(ClientPosition(point));
    }
    canvas->OnMouseMoveAlong(positions, end.x, end.y);
    return S_OK;
}

D2D1_POINT_2F WindowPreview::ClientPosition(POINT screen) const
{
    ScreenToClient(WindowHandle(), &screen);
    return WindowApiHelpers::PixelToDip(MAKELPARAM(screen.x, screen.y));
}

bool WindowPreview::TakenFromTheQueue(D2D1_POINT_2F position, POINT* screen) const
{
    // The position and time of the message last taken from the thread's queue describe the
    // pointer message being handled only when it is that message; one sent from this thread
    // comes past the queue and would be given another's.
    const DWORD place = GetMessagePos();
    *screen = POINT{GET_X_LPARAM(place), GET_Y_LPARAM(place)};
    const D2D1_POINT_2F queued = ClientPosition(*screen);
    return std::fabs(queued.x - position.x) < 0.01f && std::fabs(queued.y - position.y) < 0.01f;
}

HRESULT WindowPreview::Render()
{
    const std::lock_guard<std::recursive_mutex> drawing(GraphicsApiHelpers::DrawingLock());
    HRESULT hr = m_d2dFactory ? CreateDeviceResources() : E_POINTER;
    if (FAILED(hr)) {
        return hr;
    }
    if ((m_renderTarget->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED) != 0) {
        return S_OK;
    }
    m_renderTarget->BeginDraw();
    m_renderTarget->Clear(m_clearColor);
    hr = m_renderTarget->EndDraw();
    if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        m_renderTarget = nullptr;
        hr = S_OK;
    }
    return hr;
}

HRESULT WindowPreview::CloseLiveCamera(WindowPreview* pane)
{
    if (pane == nullptr) {
        return S_OK;
    }
    if (ILiveCameraObject* live = pane->LiveCamera()) {
        pane->m_cameraSwitch.Settle();
        return live->CloseCamera();
    }
    return S_OK;
}

} // namespace Quillmark

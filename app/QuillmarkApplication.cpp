#include "app/QuillmarkApplication.h"

#include <string>

#include <mfapi.h>
#include <shobjidl.h>
#include <wtsapi32.h>

#include "app/QuillmarkLayout.h"
#include "common/AppDirectory.h"
#include "common/DisplayState.h"
#include "common/Folders.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/ScreenScale.h"
#include "common/SettingsStore.h"
#include "common/TemporaryFiles.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/IWindowFactory.h"
#include "framework/PaintNow.h"
#include "framework/PostedPayload.h"
#include "panes/IWindowBar.h"
#include "panes/IWindowPreview.h"
#include "panes/WindowBottomBar.h"
#include "panes/WindowBottomRBar.h"
#include "panes/WindowLeftBar.h"
#include "panes/WindowPreview.h"
#include "panes/WindowRightBar.h"
#include "panes/WindowTopBar.h"

namespace Quillmark {

namespace {

constexpr char kSourceFile[] = "QuillmarkApplication.cpp";

HWND HandleOf(IWindow* window)
{
    HWND handle = nullptr;
    if (window != nullptr) {
        window->GetWindowHandle(&handle);
    }
    return handle;
}

// The mode-dependent interface of a bar, reached through the handler its window holds.
ComPtr<IWindowBar> BarOf(IWindow* window)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindowBar> bar;
    if (window != nullptr && SUCCEEDED(window->GetMessageHandler(&handler))) {
        QueryWindowBarInterface(handler.Get(), &bar);
    }
    return bar;
}

// Commands and notifications go on unchanged; the receiver's answer is not the router's.
void SendOn(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr) {
        SendMessageW(window, WM_COMMAND, wParam, lParam);
    }
}

// The full path of a file named relative to the current directory.
std::wstring CurrentDirectoryFile(const wchar_t* name)
{
    std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
    path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path + name;
}

} // namespace

QuillmarkApplication::~QuillmarkApplication()
{
    GraphicsApiHelpers::ReleaseWicFactory();
}

std::array<IWindow*, ChildWindowCount> QuillmarkApplication::ChildWindows() const
{
    return {m_topBarWindow.Get(),  m_bottomBarWindow.Get(), m_bottomRightBarWindow.Get(),
            m_leftBarWindow.Get(), m_rightBarWindow.Get(),  m_previewWindow.Get()};
}

template <class Pane>
HRESULT QuillmarkApplication::CreatePane(ChildWindowIndex index, ComPtr<IWindowMessageHandler>& handler,
                                         ComPtr<IWindow>& window)
{
    HRESULT hr = SharedObject<Pane>::Create(&handler);
    if (SUCCEEDED(hr)) {
        hr = CreateChildWindow(&window, handler.Get(), ChildWindowTable[index]);
    }
    return hr;
}

HRESULT QuillmarkApplication::Initialize()
{
    SetCurrentProcessExplicitAppUserModelID(L"Orvadyne.Quillmark");

    HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (SUCCEEDED(hr)) {
        hr = WindowApplication::Initialize();
        // The language and the program folder are settled even when the main window failed:
        // the result stays that of the window application.
        LANGID language = GetSystemDefaultLangID();
        DWORD storedLanguage = 0;
        if (ReadRegistryDword(L"LanguageID", storedLanguage) == ERROR_SUCCESS) {
            language = LOWORD(storedLanguage);
        }
        LoadLocalization(language);
        StoreAppDirectory();
    }

    ComPtr<IWindow> mainWindow;
    if (SUCCEEDED(hr)) {
        hr = GetMainWindow(&mainWindow);
    }
    if (SUCCEEDED(hr)) {
        hr = mainWindow->SetTitle(Localize(L"1Xt-HY-uBw.title"));
    }
    // Read relative to the current directory, like the string tables; a missing file leaves
    // the window without an icon. The path is made whole first: given a relative name, the
    // icon loader may search the program's folder before the current directory.
    m_icon.Reset(static_cast<HICON>(
        LoadImageW(nullptr, CurrentDirectoryFile(L"Resources\\AppIcon.ico").c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE)));
    if (SUCCEEDED(hr)) {
        hr = mainWindow->SetLargeIcon(m_icon.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = mainWindow->SetSmallIcon(m_icon.Get());
    }

    // The bars' handlers are held by their windows only.
    ComPtr<IWindowMessageHandler> barHandler;
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowTopBar>(TopBarIndex, barHandler, m_topBarWindow);
    }
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowBottomBar>(BottomBarIndex, barHandler, m_bottomBarWindow);
    }
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowBottomRBar>(BottomRightBarIndex, barHandler, m_bottomRightBarWindow);
    }
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowLeftBar>(LeftBarIndex, barHandler, m_leftBarWindow);
    }
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowRightBar>(RightBarIndex, barHandler, m_rightBarWindow);
    }
    barHandler = nullptr;
    if (SUCCEEDED(hr)) {
        hr = CreatePane<WindowPreview>(PreviewIndex, m_previewHandler, m_previewWindow);
    }

    if (SUCCEEDED(hr)) {
        hr = SharedObject<QuillmarkLayout>::Create(&m_layout);
    }
    if (SUCCEEDED(hr)) {
        hr = m_layout->SetMainWindow(mainWindow.Get());
    }
    for (IWindow* child : ChildWindows()) {
        unsigned int index = 0;
        if (SUCCEEDED(hr)) {
            hr = m_layout->InsertChildWindow(child, &index);
        }
    }
    if (m_layout) {
        m_layout->UpdateLayout();
    }

    // Both registrations live as long as the main window.
    if (const HWND handle = HandleOf(m_mainWindow.Get())) {
        m_powerNotify = RegisterPowerSettingNotification(handle, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
        WTSRegisterSessionNotification(handle, NOTIFY_FOR_ALL_SESSIONS);
    }
    return hr;
}

HRESULT QuillmarkApplication::CreateChildWindow(IWindow** window, IWindowMessageHandler* handler,
                                                const ChildWindowRect& rect)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = nullptr;
    const float scale = GetScreenScale();
    ComPtr<IWindow> mainWindow;
    ComPtr<IWindowFactory> factory;
    HRESULT hr = GetMainWindow(&mainWindow);
    if (SUCCEEDED(hr)) {
        hr = GetWindowFactory(&factory);
    }
    if (SUCCEEDED(hr) && (!mainWindow || !factory)) {
        hr = E_UNEXPECTED;
    }
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateWindowWithHandler(
            static_cast<int>(static_cast<float>(rect.x) / scale), static_cast<int>(static_cast<float>(rect.y) / scale),
            static_cast<int>(static_cast<float>(rect.width) / scale),
            static_cast<int>(static_cast<float>(rect.height) / scale), handler, mainWindow.Get(), &created);
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetMessageHandler(handler);
    }
    if (SUCCEEDED(hr)) {
        hr = created.CopyTo(window);
    }
    return hr;
}

void QuillmarkApplication::Relayout()
{
    if (m_layout) {
        m_layout->UpdateLayout();
    }
    if (m_mainWindow) {
        m_mainWindow->Redraw();
    }
}

HRESULT QuillmarkApplication::HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result)
{
    if (message == WM_POWERBROADCAST) {
        WriteLog("%s:%d:DISPLAY_STATE:%d", kSourceFile, __LINE__, static_cast<int>(wParam));
        DWORD state = 0;
        if (!ReadConsoleDisplayState(wParam, lParam, &state)) {
            return S_OK;
        }
        WriteLog("%s:%d:DISPLAY_STATE:%s", kSourceFile, __LINE__, DisplayStateName(state));
        // Coming back from off, the panes may have missed their size and paint messages.
        if (m_displayState == 0) {
            Relayout();
        }
        m_displayState = state;
    } else if (message == WM_WTSSESSION_CHANGE) {
        WriteLog("%s:%d:DISPLAY_STATE:%d", kSourceFile, __LINE__, static_cast<int>(wParam));
        if (wParam == WTS_SESSION_UNLOCK) {
            Relayout();
        }
    } else if (message == WM_ENDSESSION && m_previewWindow) {
        // Only top-level windows hear of the session's end, and the process may be ended as soon
        // as this returns, WM_DESTROY unsent: the pane finishes its files now.
        HWND preview = nullptr;
        m_previewWindow->GetWindowHandle(&preview);
        SendMessageW(preview, message, wParam, lParam);
    }
    return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
}

HRESULT QuillmarkApplication::OnLeftButtonUp(D2D1_POINT_2F)
{
    return S_OK;
}

HRESULT QuillmarkApplication::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

HRESULT QuillmarkApplication::OnWindowPosChanged()
{
    ComPtr<IWindowPreview> preview;
    if (SUCCEEDED(QueryWindowPreviewInterface(m_previewHandler.Get(), &preview))) {
        preview->OnMainWindowMoved();
    }
    if (m_previewWindow) {
        const float scale = GetScreenScale();
        const ChildWindowRect& rect = ChildWindowTable[PreviewIndex];
        m_previewWindow->SetPosition(static_cast<int>(static_cast<float>(rect.x) / scale),
                                     static_cast<int>(static_cast<float>(rect.y) / scale));
    }
    // Default processing still runs, which sends the size and move messages.
    return E_NOTIMPL;
}

HRESULT QuillmarkApplication::OnSize(unsigned int, unsigned int)
{
    if (m_layout) {
        m_layout->UpdateLayout();
    }
    return S_OK;
}

HRESULT QuillmarkApplication::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (info == nullptr) {
        return E_POINTER;
    }
    const float scale = GetScreenScale();
    info->ptMinTrackSize.x = static_cast<LONG>(1000.0f / scale);
    info->ptMinTrackSize.y = static_cast<LONG>(600.0f / scale);
    return S_OK;
}

HRESULT QuillmarkApplication::OnDestroy()
{
    // The canvases' working folder of cut and copied selections.
    TemporaryPath workingFolder{};
    if (MakeTemporaryPath(kWorkingFolderName, workingFolder)) {
        DeleteFolderTree(workingFolder.data());
    }
    if (m_layout) {
        m_layout->DetachChildren();
    }
    return WindowApplication::OnDestroy();
}

HRESULT QuillmarkApplication::ChangeMode(UiMode mode, IWindowPreview* preview)
{
    // Leaving live mode may end a recording or the interval timer: the pane asks the user and
    // answers anything but S_OK when the user keeps them.
    if (mode != UiModeLive && preview != nullptr && preview->ConfirmStop(1) != S_OK) {
        return S_FALSE;
    }
    if (const auto bar = BarOf(m_leftBarWindow.Get())) {
        bar->SetMode(mode);
    }
    if (const auto bar = BarOf(m_bottomBarWindow.Get())) {
        bar->SetMode(mode);
    }
    // The bars of the new mode show at once, together, before the canvas of the new mode; the
    // buttons shown again as they were drawn last show that picture rather than draw it anew.
    GraphicsApiHelpers::PaintMovedNow(nullptr, {HandleOf(m_leftBarWindow.Get()), HandleOf(m_bottomBarWindow.Get())});
    if (preview != nullptr) {
        preview->SetMode(mode);
    }
    return S_OK;
}

HWND QuillmarkApplication::NotificationReceiver(unsigned short code) const
{
    switch (code) {
    case NotifyUndoAvailable:
    case NotifyRedoAvailable:
    case NotifyFreezeState:
        return HandleOf(m_leftBarWindow.Get());
    case NotifyCreateAvailable:
    case NotifyCutAvailable:
        return HandleOf(m_rightBarWindow.Get());
    case NotifyTip:
        return HandleOf(m_topBarWindow.Get());
    case NotifyBrightness:
    case NotifyDuration:
    case NotifyPlaybackTime:
    case NotifyPlaybackPosition:
    case NotifyPlaying:
    case NotifyEndOfStream:
    case NotifyPictureOpened:
    case NotifyRecordingTime:
    case NotifyRecordingStarted:
    case NotifyRecordingStopped:
    case NotifyDeviceOpened:
    case NotifyVideoHeight:
        return HandleOf(m_bottomBarWindow.Get());
    default:
        return nullptr;
    }
}

HRESULT QuillmarkApplication::OnCommand(WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> mainWindow;
    HRESULT hr = GetMainWindow(&mainWindow);
    HWND mainHandle = nullptr;
    if (SUCCEEDED(hr)) {
        hr = mainWindow ? mainWindow->GetWindowHandle(&mainHandle) : E_UNEXPECTED;
    }
    if (FAILED(hr)) {
        return hr;
    }

    // A command whose receiver does not exist is dropped.
    ComPtr<IWindowPreview> preview;
    QueryWindowPreviewInterface(m_previewHandler.Get(), &preview);
    const HWND previewWindow = HandleOf(m_previewWindow.Get());
    const auto command = LOWORD(wParam);
    const auto argument = HIWORD(wParam);

    switch (command) {
    case CmdLiveMode:
    case CmdPlaybackMode:
    case CmdDrawingMode:
        return ChangeMode(static_cast<UiMode>(command), preview.Get());

    case CmdUndo:
    case CmdRedo:
    case CmdImportImage:
    case CmdExportImage:
    case CmdFlipHorizontal:
    case CmdFlipVertical:
    case CmdSelfTimer:
    case CmdToolPencil:
    case CmdToolArrow:
    case CmdToolEraser:
    case CmdEraseAll:
    case CmdToolLine:
    case CmdToolRectangle:
    case CmdToolEllipse:
    case CmdToolText:
    case CmdToolSelect:
    case CmdToolCut:
    case CmdToolCreate:
    case CmdToolNone:
    case CmdPageWhite:
    case CmdPageBlack:
    case CmdOpenFile:
    case CmdDrawingSize:
    case CmdPlay:
    case CmdStop:
    case CmdAutoFocus:
    case CmdBrightness:
    case CmdZoomOut:
    case CmdZoomIn:
    case CmdSeek:
    case CmdVolume:
        SendOn(previewWindow, wParam, lParam);
        break;

    case CmdFont:
        // The font chooser's result travels in lParam; the high word means nothing to the pane.
        SendOn(previewWindow, CmdFont, lParam);
        break;

    case CmdSnapshot:
        // Posted: the pane saves once the button's click has been handled to the end. The
        // button's IWindow in lParam travels with a reference of its own, which the pane's
        // window lets go of once it has handled the message.
        WindowApiHelpers::PostReference(previewWindow, WM_COMMAND, wParam, reinterpret_cast<IWindow*>(lParam));
        break;

    case NotifyCommand:
        // Sent on within the pane's handling of the canvas's post, so a record posted in
        // lParam (a tip) is still whole when the bar reads it.
        SendOn(NotificationReceiver(argument), wParam, lParam);
        break;

    case CmdFreeze:
        // The high word is the freeze button's new state: 4 selected, 2 normal.
        if (preview && (argument == 4 || argument == 2)) {
            preview->SetFreeze(argument == 4);
        }
        break;

    case CmdSettings:
        if (preview) {
            preview->ShowSettingsDialog();
        }
        break;

    case CmdRecord:
        if (preview && argument == 1) {
            preview->StartRecording();
        } else if (preview && argument == 0) {
            preview->StopRecording();
        }
        break;

    case CmdRotate:
        // The rotation slider runs from 0 to 360 with the upright picture in the middle.
        if (preview) {
            preview->SetRotation(static_cast<float>(static_cast<int>(argument) - 180));
        }
        break;

    case CmdZoom:
        if (preview) {
            preview->SetZoom(static_cast<float>(argument / 100.0));
        }
        break;

    case CmdLineColor:
        // The colour is the sender's, valid while its send runs; the pane copies it.
        if (preview) {
            preview->SetLineColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        }
        break;

    case CmdFillColor:
        if (preview) {
            preview->SetFillColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        }
        break;

    case CmdStrokeWidth:
        if (preview) {
            preview->SetStrokeWidth(static_cast<float>(argument));
        }
        break;

    default:
        break;
    }
    return hr;
}

} // namespace Quillmark

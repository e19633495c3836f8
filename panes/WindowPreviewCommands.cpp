// The commands that reach the pane as WM_COMMAND: canvas and player commands, the import,
// export and open-file dialogs, the font chooser and the notifications that go on to the main
// window.
#include <cwchar>

#include <windows.h>

#include <commdlg.h>

#include "common/AppDirectory.h"
#include "common/CommandId.h"
#include "common/Folders.h"
#include "common/Localization.h"
#include "common/SettingsEncoding.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/IntervalTimerDialog.h"
#include "panes/WindowPreview.h"
#include "widgets/ISlider.h"

namespace Quillmark {

namespace {

constexpr wchar_t kImportFilter[] = L"PNG File(*.png)\0*.png\0"
                                    L"JPG File(*.jpg)\0*.jpg\0"
                                    L"BMP File(*.bmp)\0*.bmp\0"
                                    L"All File(*.png;*.jpg;*.bmp)\0*.png;*.jpg;*.bmp\0";
constexpr wchar_t kExportFilter[] = L"PNG File(*.png)\0*.png\0";
constexpr wchar_t kOpenFilter[] =
    L"All File(*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg)\0*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg\0";

// The drawing tools that are remembered and re-applied at every mode change, by command.
struct ToolCommand {
    unsigned short command;
    int tool;
};
constexpr ToolCommand kToolCommands[] = {
    {CmdToolPencil, 1}, {CmdToolArrow, 2},   {CmdToolEraser, 3}, {CmdToolLine, 5},  {CmdToolRectangle, 6},
    {CmdToolEllipse, 7}, {CmdToolText, 8}, {CmdToolSelect, 9}, {CmdToolNone, 0},
};
constexpr int kCutAreaTool = 10;
constexpr int kDuplicateTool = 11;
constexpr int kImportedImageTool = 13;

// The button states of the zoom buttons.
constexpr unsigned short kZoomPressed = 3;
constexpr unsigned short kZoomReleased = 2;

constexpr int kExportTipImageId = 195;
constexpr int kImportTipImageId = 200;
constexpr int kOpenFileTipImageId = 203;
constexpr int kSnapshotTipImageId = 217;

// One of the file dialogs: the name the user confirmed, or false when cancelled. The name
// starts as given; the buffer holds MAX_PATH characters.
bool RunFileDialog(bool save, HWND owner, const wchar_t* filter, DWORD filterIndex, const std::wstring& folder,
                   const wchar_t* defaultExtension, std::wstring& name)
{
    wchar_t buffer[MAX_PATH] = {};
    name.copy(buffer, MAX_PATH - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = filterIndex;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrDefExt = defaultExtension;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) {
        return false;
    }
    name = buffer;
    return true;
}

// The text of a path after its last backslash; empty when it has none.
std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
}

// The path from its last "." on, lower-cased: the last dot may sit in a folder's name.
bool IsMovieFile(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    std::wstring extension = path.substr(dot);
    for (wchar_t& character : extension) {
        character = static_cast<wchar_t>(towlower(character));
    }
    return extension == L".avi" || extension == L".wmv" || extension == L".mpg";
}

} // namespace

HRESULT WindowPreview::OnCommand(WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> window;
    HRESULT hr = GetWindow(&window);
    if (SUCCEEDED(hr) && !window) {
        hr = E_UNEXPECTED;
    }
    if (FAILED(hr)) {
        return hr;
    }
    HWND handle = nullptr;
    HWND parent = nullptr;
    window->GetWindowHandle(&handle);
    window->GetParentWindowHandle(&parent);

    ICanvasObject* canvas = ActiveCanvas();
    IFilePlayerObject* player = Player();
    const auto command = LOWORD(wParam);
    const auto argument = HIWORD(wParam);

    for (const ToolCommand& entry : kToolCommands) {
        if (entry.command == command) {
            if (canvas != nullptr) {
                canvas->SetTool(entry.tool);
            }
            m_currentTool = entry.tool;
            return S_OK;
        }
    }

    switch (command) {
    case CmdUndo:
        if (canvas != nullptr) {
            canvas->Undo();
        }
        break;
    case CmdRedo:
        if (canvas != nullptr) {
            canvas->Redo();
        }
        break;
    case CmdSnapshot:
        TakeSnapshot();
        break;
    case CmdSelfTimer:
        // The point is the sender's local, valid only during this send.
        IntervalTimerDialog::Open(*this, handle,
                                  lParam != 0 ? *reinterpret_cast<const POINT*>(lParam) : m_timerDialogPos);
        break;
    case CmdImportImage:
        ImportImage(parent);
        break;
    case CmdExportImage:
        ExportImage(parent);
        break;
    case CmdFlipHorizontal:
        if (canvas != nullptr) {
            canvas->SetFlipHorizontal(argument != 0);
        }
        break;
    case CmdFlipVertical:
        if (canvas != nullptr) {
            canvas->SetFlipVertical(argument != 0);
        }
        break;
    case CmdEraseAll:
        if (canvas != nullptr) {
            canvas->EraseAll();
        }
        break;
    // Cutting and duplicating are one-off tools: a mode change brings back the remembered one.
    case CmdToolCut:
        if (canvas != nullptr) {
            canvas->SetTool(kCutAreaTool);
            canvas->CutSelection();
        }
        break;
    case CmdToolCreate:
        if (canvas != nullptr) {
            canvas->SetTool(kDuplicateTool);
            canvas->DuplicateSelection();
        }
        break;
    case CmdFont:
        return ChooseTextFont();
    case CmdPageWhite:
        if (canvas != nullptr) {
            canvas->SetPageColor(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f));
        }
        break;
    case CmdPageBlack:
        if (canvas != nullptr) {
            canvas->SetPageColor(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f));
        }
        break;
    case CmdOpenFile:
        return OpenFile(parent);
    case CmdDrawingSize:
        // Only the two choices of the drop-down name a size.
        if (canvas != nullptr && argument < m_drawingSizes.size()) {
            canvas->SetFrameSize(static_cast<int>(m_drawingSizes[argument].width),
                                 static_cast<int>(m_drawingSizes[argument].height));
        }
        break;
    case CmdPlay:
        if (player != nullptr) {
            player->Play();
        }
        break;
    case CmdStop:
        // The button pauses; the file is not rewound.
        if (player != nullptr) {
            player->Pause();
        }
        break;
    case CmdAutoFocus:
        if (canvas != nullptr) {
            canvas->SetAutoFocus(true);
        }
        break;
    case CmdBrightness:
        if (canvas != nullptr) {
            canvas->SetBrightness(argument);
        }
        break;
    case CmdZoomOut:
    case CmdZoomIn:
        if (canvas != nullptr && (argument == kZoomPressed || argument == kZoomReleased)) {
            const bool pressed = argument == kZoomPressed;
            command == CmdZoomOut ? canvas->ZoomOut(pressed) : canvas->ZoomIn(pressed);
        }
        break;
    case CmdSeek:
        if (player != nullptr) {
            player->Seek(argument, static_cast<int>(lParam));
        }
        break;
    case CmdVolume:
        if (player != nullptr) {
            player->SetVolume(static_cast<int>(lParam));
        }
        break;
    case NotifyCommand:
        // A recording can end without StopRecording (the camera went): the question before a
        // mode change must not ask about it any more.
        if (argument == NotifyRecordingStopped) {
            m_recording = false;
        }
        // A picture whose open, import or export answered S_OK while it waited for the canvas, and
        // then failed, or a clip the player could not open or play: told as one that failed at
        // once, and nothing of it is left to play. Both were opened on the player's canvas, which
        // alone is cleared: the user may have gone to another mode since.
        if (argument == NotifyPictureNotShown && canvas != nullptr && lParam != 0) {
            if (player != nullptr) {
                player->ClearSource();
            }
            TakeFileControlsAway(parent);
            SendOpenFileTip(canvas, *reinterpret_cast<const std::wstring*>(lParam), false);
        }
        if (argument == NotifyImportNotPlaced && canvas != nullptr && lParam != 0) {
            SendImportFailedTip(canvas, *reinterpret_cast<const std::wstring*>(lParam));
        }
        if (argument == NotifyExportNotSaved && canvas != nullptr && lParam != 0) {
            SendExportFailedTip(canvas, *reinterpret_cast<const std::wstring*>(lParam));
        }
        SendMessageW(parent, WM_COMMAND, wParam, lParam);
        // The bottom bar puts the time and the slider back to the start at the end of the file:
        // the file goes back there too, paused, and shows its first frame beside them.
        if (argument == NotifyEndOfStream && player != nullptr) {
            player->Seek(static_cast<int>(SliderPhase::Release), 0);
        }
        break;
    case CmdMenuCopy:
    case CmdMenuPaste:
    case CmdMenuCut:
        if (canvas != nullptr) {
            canvas->OnEditCommand(command);
        }
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT WindowPreview::TakeSnapshot()
{
    ICanvasObject* canvas = ActiveCanvas();
    const bool folder = EnsureDirectory(m_recordPath);
    if (canvas == nullptr) {
        return S_OK;
    }
    if (folder) {
        canvas->SaveSnapshot(m_recordPath);
        return S_OK;
    }
    // As the canvas tells a snapshot it could not write.
    m_snapshotFailedTip.m_text = Localize(L"Image could not be saved");
    m_snapshotFailedTip.m_imagePath = GetAppDirectory() + L"Resources\\button_snapshoot.png";
    m_snapshotFailedTip.m_imageId = kSnapshotTipImageId;
    canvas->Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_snapshotFailedTip));
    return S_OK;
}

void WindowPreview::RememberImportExportFolder(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    m_importExportPath = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    WriteRegistryString(Settings::kImportAndExportPath.name, m_importExportPath);
}

HRESULT WindowPreview::ImportImage(HWND owner)
{
    std::wstring path;
    if (!RunFileDialog(false, owner, kImportFilter, 0, m_importExportPath, nullptr, path)) {
        return S_OK;
    }
    RememberImportExportFolder(path);
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->SetTool(kImportedImageTool);
        if (FAILED(canvas->ImportPicture(path))) {
            SendImportFailedTip(canvas, path);
        }
    }
    return S_OK;
}

HRESULT WindowPreview::ExportImage(HWND owner)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t name[32] = {};
    swprintf(name, std::size(name), L"%d-%02d-%02d-%02d%02d%02d.png", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    std::wstring path = m_importExportPath + L"\\" + name;
    if (!RunFileDialog(true, owner, kExportFilter, 0, m_importExportPath, L"png", path)) {
        return S_OK;
    }
    RememberImportExportFolder(path);
    if (ICanvasObject* canvas = ActiveCanvas()) {
        if (FAILED(canvas->ExportPicture(path))) {
            SendExportFailedTip(canvas, path);
        }
    }
    return S_OK;
}

HRESULT WindowPreview::OpenFile(HWND owner)
{
    std::wstring path;
    if (!RunFileDialog(false, owner, kOpenFilter, 1, m_recordPath, nullptr, path)) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    IFilePlayerObject* player = Player();
    ICanvasObject* canvas = ActiveCanvas();
    if (IsMovieFile(path)) {
        // The file before goes now, as the player closes it, and not once this one is open,
        // which can take seconds on the player's thread: the bottom bar takes its controls away,
        // as it does for a picture. The controls of this file come with its length once it is
        // open; a failure to open or play it comes as NotifyPictureNotShown.
        TakeFileControlsAway(owner);
        if (player != nullptr) {
            hr = player->OpenMedia(path);
            if (SUCCEEDED(hr)) {
                hr = player->SetVideoActive(true);
            }
        }
    } else {
        // A picture: the player stops, and the bottom bar learns of it before it shows.
        if (player != nullptr) {
            hr = player->Stop();
        }
        if (canvas != nullptr) {
            canvas->Notify(NotifyPictureOpened, 0);
            hr = canvas->OpenPicture(path);
            canvas->SetVideoActive(false);
        }
    }
    if (canvas != nullptr) {
        // Nothing of what was shown before stays as if it were the file chosen.
        if (FAILED(hr)) {
            canvas->ClearSource();
        }
        SendOpenFileTip(canvas, path, SUCCEEDED(hr));
    }
    return hr;
}

void WindowPreview::TakeFileControlsAway(HWND mainWindow)
{
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyPictureOpened), 0);
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void WindowPreview::SendOpenFileTip(ICanvasObject* canvas, const std::wstring& path, bool opened)
{
    m_openFileTip.m_text = Localize(opened ? L"Open file" : L"File could not be opened") + L"\n" + FileNameOf(path);
    m_openFileTip.m_imagePath = GetAppDirectory() + L"Resources\\button_openfile.png";
    m_openFileTip.m_imageId = kOpenFileTipImageId;
    canvas->Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_openFileTip));
}

void WindowPreview::SendImportFailedTip(ICanvasObject* canvas, const std::wstring& path)
{
    m_importFailedTip.m_text = Localize(L"File could not be opened") + L"\n" + FileNameOf(path);
    m_importFailedTip.m_imagePath = GetAppDirectory() + L"Resources\\button_import.png";
    m_importFailedTip.m_imageId = kImportTipImageId;
    canvas->Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_importFailedTip));
}

void WindowPreview::SendExportFailedTip(ICanvasObject* canvas, const std::wstring& path)
{
    m_exportFailedTip.m_text = Localize(L"Image could not be saved") + L"\n" + FileNameOf(path);
    m_exportFailedTip.m_imagePath = GetAppDirectory() + L"Resources\\button_export.png";
    m_exportFailedTip.m_imageId = kExportTipImageId;
    canvas->Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_exportFailedTip));
}

HRESULT WindowPreview::ChooseTextFont()
{
    ComPtr<IWindow> window;
    HRESULT hr = GetWindow(&window);
    if (FAILED(hr)) {
        return hr;
    }
    HWND owner = nullptr;
    if (window) {
        window->GetWindowHandle(&owner);
    }

    LOGFONTW logFont{};
    {
        const HDC screen = GetDC(nullptr);
        logFont.lfHeight = -static_cast<LONG>(m_textFormat.size * static_cast<float>(GetDeviceCaps(screen, LOGPIXELSY)) /
                                              72.0f);
        ReleaseDC(nullptr, screen);
    }
    logFont.lfWeight = static_cast<LONG>(m_textFormat.weight);
    logFont.lfItalic = m_textFormat.style > DWRITE_FONT_STYLE_NORMAL ? TRUE : FALSE;
    logFont.lfUnderline = m_textFormat.underline ? TRUE : FALSE;
    logFont.lfStrikeOut = m_textFormat.strikethrough ? TRUE : FALSE;
    logFont.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(logFont.lfFaceName, m_textFormat.family, LF_FACESIZE - 1);

    CHOOSEFONTW choice{};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = owner;
    choice.lpLogFont = &logFont;
    choice.iPointSize = static_cast<INT>(m_textFormat.size * 10.0f);
    choice.rgbColors = RGB((m_textFormat.color >> 16) & 0xFF, (m_textFormat.color >> 8) & 0xFF, m_textFormat.color & 0xFF);
    // No effects: colour, underline and strike-out are not offered.
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCALABLEONLY | CF_NOVERTFONTS;
    if (!ChooseFontW(&choice) || logFont.lfFaceName[0] == L'\0') {
        return S_OK;
    }

    // The canvas objects and the DirectWrite factory come from the start-up thread.
    WaitForStartup();
    ComPtr<IDWriteFont> font;
    hr = CreateFontFromLogFont(logFont, &font);
    if (FAILED(hr)) {
        return hr;
    }
    GetFontFamilyName(font.Get(), m_textFormat.family, static_cast<UINT32>(std::size(m_textFormat.family)));
    m_textFormat.underline = logFont.lfUnderline;
    m_textFormat.strikethrough = logFont.lfStrikeOut;
    m_textFormat.weight = font->GetWeight();
    m_textFormat.stretch = font->GetStretch();
    m_textFormat.style = font->GetStyle();
    m_textFormat.size = static_cast<float>(choice.iPointSize / 10);
    m_textFormat.color = 0xFF000000u | (static_cast<UINT32>(GetRValue(choice.rgbColors)) << 16) |
                         (static_cast<UINT32>(GetGValue(choice.rgbColors)) << 8) | GetBValue(choice.rgbColors);

    for (ICanvasObject* object : {DrawingBoard(), static_cast<ICanvasObject*>(Player()),
                                  static_cast<ICanvasObject*>(LiveCamera())}) {
        if (object != nullptr) {
            object->SetTextFont(m_textFormat);
        }
    }
    WriteRegistryString(Settings::kTextFont.name, FormatTextFont(m_textFormat.family, m_textFormat.size));
    return S_OK;
}

HRESULT WindowPreview::CreateFontFromLogFont(const LOGFONTW& logFont, IDWriteFont** font)
{
    if (!Started() || !m_dwriteFactory) {
        return E_POINTER;
    }
    ComPtr<IDWriteGdiInterop> interop;
    HRESULT hr = m_dwriteFactory->GetGdiInterop(&interop);
    if (SUCCEEDED(hr)) {
        hr = interop->CreateFontFromLOGFONT(&logFont, font);
    }
    return hr;
}

HRESULT WindowPreview::GetFontFamilyName(IDWriteFont* font, wchar_t* buffer, UINT32 capacity)
{
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteLocalizedStrings> names;
    UINT32 length = 0;
    // A name that does not fit would leave the buffer emptied, not as it was.
    if (font != nullptr && SUCCEEDED(font->GetFontFamily(&family)) && SUCCEEDED(family->GetFamilyNames(&names)) &&
        SUCCEEDED(names->GetStringLength(0, &length)) && length < capacity) {
        names->GetString(0, buffer, capacity);
    }
    return S_OK;
}

} // namespace Quillmark

/*
 * Runs the About window. While the dialog is being set up it gets its title, the program's version
 * and icon, and About.html, drawn by a browser control or, where the HTML engine can't be had,
 * shown as plain text. The browser and icon must outlive that step, so they hang from the dialog's
 * user slot until WM_DESTROY takes them back and frees them. The version and icon come from
 * resources through two functions usable outside the dialog, which return something empty when
 * what they look for is missing.
 */
#include "panes/AboutDialog.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <shellapi.h>

#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "framework/ComPtr.h"
#include "panes/PageText.h"
#include "panes/WebBrowser.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

// One entry of an icon group's directory, as the resource compiler stores it.
#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width; // 0 for 256
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    // With 2-byte packing an entry takes 14 bytes, as in the resource; default alignment would
    // round it up to 16 and every entry after the first would be misread.
    WORD id;
};
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

constexpr int kMaxModulePath = 260;
constexpr int kMaxWebAddress = 4096;
constexpr DWORD kIconFormatVersion = 0x30000;
// The entry width at which LoadIconFromResource stops searching.
constexpr BYTE kLargestIconWanted = 128;

// What one opening of the About window holds, in the dialog's user slot from WM_INITDIALOG
// until WM_DESTROY.
struct AboutWindowState {
    // Null when the page is shown as text or the control could not be made.
    std::unique_ptr<WebBrowser> browser;
    IconHandle icon;

    // Gives null when memory runs out, so no exception leaves the dialog procedure from here.
    static std::unique_ptr<AboutWindowState> Create()
    {
        return std::unique_ptr<AboutWindowState>(new (std::nothrow) AboutWindowState);
    }
};

// CLSID_HTMLDocument: the system's HTML engine, with which the browser control draws pages.
constexpr CLSID kHtmlDocumentClass = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

// A system may lack the engine (Wine runs without one unless it is installed); the browser
// control is then made all the same and stays blank.
bool CanShowWebPages()
{
    // Only the class factory is asked for, so no document is created. The call also fails on a
    // thread where COM is not initialised, which leads to the text version as well.
    ComPtr<IClassFactory> engine;
    return SUCCEEDED(CoGetClassObject(kHtmlDocumentClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&engine)));
}

// The page file's text, read as UTF-8; empty when it cannot be read.
std::wstring ReadPage(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first call only measures and the second converts. Passing the byte count keeps a
    // terminator out of the length. A file that can't be read gives no bytes, for which the call
    // returns 0 and the text stays empty.
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

// The page's text in a read-only field where the browser would be, in the dialog's font.
void ShowPageText(HWND dialog, HWND host, const std::wstring& page)
{
    RECT place{};
    GetWindowRect(host, &place);
    // The host's rectangle is in screen coordinates, but a child window is placed in its parent's
    // client coordinates; the two points are the rectangle's corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    HWND text = CreateWindowExW(0, L"EDIT", PageText(ReadPage(page)).c_str(),
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ABOUT_PAGE_TEXT)),
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(text, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
}

std::wstring ProgramPath()
{
    wchar_t path[kMaxModulePath] = {};
    // The buffer starts zeroed, so a failed call gives an empty path.
    GetModuleFileNameW(nullptr, path, kMaxModulePath);
    return path;
}

INT_PTR OnInitDialog(HWND dialog)
{
    SetWindowTextW(dialog, Localize(L"5kV-Vb-QxS.title").c_str());
    const std::wstring title = Localize(L"1Xt-HY-uBw.title") + L" Ver:" + GetFileVersionText(ProgramPath().c_str());
    SetDlgItemTextW(dialog, IDC_ABOUT_TITLE, title.c_str());

    std::unique_ptr<AboutWindowState> state = AboutWindowState::Create();
    if (!state) {
        // The titles are already set and the slot stays null, which OnDestroy accepts; the window
        // opens without icon or page.
        return TRUE;
    }
    state->icon = LoadIconFromResource(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON));
    SendDlgItemMessageW(dialog, -1, STM_SETICON, reinterpret_cast<WPARAM>(state->icon.Get()), 0);

    HWND host = GetDlgItem(dialog, IDC_ABOUT_BROWSER_HOST);
    const std::wstring page = GetAppDirectory() + L"Resources\\About.html";
    if (!CanShowWebPages()) {
        ShowPageText(dialog, host, page);
    } else if ((state->browser = WebBrowser::Create(host))) {
        RECT client{};
        GetClientRect(host, &client);
        state->browser->SetRect(client);
        state->browser->Navigate(page.c_str());
    }
    // From here the slot owns the state; until this line the unique_ptr would free it on an early
    // return.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state.release()));
    return TRUE;
}

void OnDestroy(HWND dialog)
{
    // Swapping 0 into the slot takes ownership back, so the state can't be freed twice. It is
    // destroyed when this function returns, after the static has let go of the icon and while the
    // child windows still exist, since a parent gets WM_DESTROY before its children.
    std::unique_ptr<AboutWindowState> state(
        reinterpret_cast<AboutWindowState*>(SetWindowLongPtrW(dialog, DWLP_USER, 0)));
    // The static still shows the icon until it goes; it must not paint a destroyed one.
    SendDlgItemMessageW(dialog, -1, STM_SETICON, 0, 0);
}

void OpenWebAddress(HWND dialog)
{
    wchar_t address[kMaxWebAddress] = {};
    // The result is the number of characters loaded, 0 when the string is missing; nothing is
    // opened then.
    if (LoadStringW(GetModuleHandleW(nullptr), IDS_WEB_ADDRESS, address, kMaxWebAddress) > 0) {
        ShellExecuteW(dialog, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    }
}

} // namespace

// EndDialog only marks the modal dialog as finished. The window is destroyed after this procedure
// returns, and WM_DESTROY then frees the state, whichever way the dialog was closed.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_CLOSE:
        EndDialog(dialog, lParam);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, lParam);
            return FALSE;
        }
        if (LOWORD(wParam) == IDM_ABOUT_WEB_SITE) {
            OpenWebAddress(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        OnDestroy(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

std::wstring GetFileVersionText(const wchar_t* path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) {
        return {};
    }

    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* translation = nullptr;
    UINT translationBytes = 0;
    // Strings are filed under language and code page, so the first pair listed is needed to build
    // the name of the version entry.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &translationBytes) ||
        translation == nullptr || translationBytes < sizeof(Translation)) {
        return {};
    }
    const auto* first = static_cast<const Translation*>(translation);
    wchar_t name[256] = {};
    // Both numbers are padded to four hex digits: language 0x0409 with code page 0x04B0 gives
    // \StringFileInfo\040904b0\FileVersion.
    std::swprintf(name, std::size(name), L"\\StringFileInfo\\%04x%04x\\%ls", first->language, first->codePage,
                  L"FileVersion");

    void* value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(block.data(), name, &value, &valueLength) || value == nullptr) {
        return {};
    }
    const auto* text = static_cast<const wchar_t*>(value);
    // The value points into block, which goes with this call, so the text is copied. Its length is
    // in characters and may include the terminator, where wcsnlen stops.
    return std::wstring(text, wcsnlen(text, valueLength));
}

// Returns the icon of the entry 128 wide, or else the last one that could be made before the
// search ended: widths 16, 32, 48 give the 48 one. The result is empty when the group is missing
// or no image loads.
IconHandle LoadIconFromResource(HMODULE module, const wchar_t* groupName)
{
    HRSRC groupResource = FindResourceW(module, groupName, RT_GROUP_ICON);
    if (groupResource == nullptr) {
        return {};
    }
    HGLOBAL groupData = LoadResource(module, groupResource);
    const auto* group = groupData != nullptr ? static_cast<const BYTE*>(LockResource(groupData)) : nullptr;
    const DWORD groupBytes = SizeofResource(module, groupResource);
    if (group == nullptr || groupBytes < sizeof(IconGroupHeader)) {
        return {};
    }
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group);
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group + sizeof(IconGroupHeader));
    // The directory's own count is capped by what the resource has room for: 34 bytes hold the
    // 6-byte header and two entries, even if the header says three.
    const size_t count =
        std::min<size_t>(header->count, (groupBytes - sizeof(IconGroupHeader)) / sizeof(IconGroupEntry));

    IconHandle icon;
    for (size_t i = 0; i < count; ++i) {
        const IconGroupEntry& entry = entries[i];
        HRSRC imageResource = FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON);
        HGLOBAL imageData = imageResource != nullptr ? LoadResource(module, imageResource) : nullptr;
        auto* image = imageData != nullptr ? static_cast<BYTE*>(LockResource(imageData)) : nullptr;
        if (image == nullptr) {
            break;
        }
        // The entry's size may not reach past the image resource itself.
        const DWORD imageBytes = std::min<DWORD>(entry.bytesInResource, SizeofResource(module, imageResource));
        if (HICON made = CreateIconFromResourceEx(image, imageBytes, TRUE, kIconFormatVersion, entry.width,
                                                  entry.height, 0)) {
            // Each icon made replaces the one before it; an image that can't be turned into an
            // icon leaves the earlier one in place.
            icon.Reset(made);
        }
        if (entry.width == kLargestIconWanted) {
            break;
        }
    }
    return icon;
}

} // namespace Quillmark

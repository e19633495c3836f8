// The six dialog templates as the program's own Dialogs.rc builds them: read back from the
// template bytes, and created as windows whose controls are found with their class, text,
// style and rectangle.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::Testing::ColorNear;
using Quillmark::Testing::ColorText;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::PaintNow;
using Quillmark::Testing::PostCommand;
using Quillmark::Testing::Screenshot;
using Quillmark::Testing::WindowText;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kCombo = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | kChild;
constexpr DWORD kPush = BS_PUSHBUTTON | kChild;
constexpr DWORD kGroup = BS_GROUPBOX | kChild;
constexpr DWORD kLabel = SS_LEFT | kChild;
constexpr DWORD kRight = SS_RIGHT | kChild;
constexpr DWORD kCentre = SS_CENTER | kChild;
// The chooser paints over these; a simple static draws nothing of its own there.
constexpr DWORD kSunken = SS_SIMPLE | SS_SUNKEN | kChild;
constexpr DWORD kEdit = WS_BORDER | kChild;
constexpr DWORD kSpin = SBS_VERT | kChild;
constexpr const wchar_t* kAnyText = nullptr;

// One control as the dialog's table gives it; positions and sizes in dialog units.
struct ControlCase {
    int id;
    const wchar_t* className;
    const wchar_t* text; // kAnyText: replaced at initialisation, not checked
    DWORD style;         // bits that must be set, the control's type bits included
    int x, y, width, height;
};

struct TemplateCase {
    int id;
    DWORD style;
    int width, height;
    int pointSize;
    const wchar_t* face;
    const wchar_t* caption;
    std::vector<ControlCase> controls;
};

std::vector<TemplateCase> Templates()
{
    return {
        {IDD_DRAWING_SIZE, WS_CHILD | DS_SETFONT, 66, 13, 9, L"MS Shell Dlg", L"",
         {{1003, L"ComboBox", L"", kCombo, 0, 0, 65, 34}}},
        {IDD_ABOUT, kPopup | DS_CENTER, 362, 282, 9, L"MS Shell Dlg", L"About Velloscope",
         {{-1, L"Static", kAnyText, SS_ICON | kChild, 142, 7, 18, 18},
          {1025, L"Static", kAnyText, SS_CENTER | SS_NOPREFIX | kChild, 118, 87, 128, 8},
          {1027, L"Static", L"", kLabel, 7, 94, 348, 181}}},
        {IDD_YES_NO, kPopup | DS_CENTER, 197, 55, 9, L"\u5b8b\u4f53", L"",
         {{-1, L"Static", L"Static", kCentre, 0, 13, 196, 16},
          {1, L"Button", L"OK", kPush, 146, 36, 50, 14},
          {2, L"Button", L"Cancel", kPush, 92, 36, 50, 14}}},
        {IDD_SETTINGS, kPopup | DS_CENTER | DS_FIXEDSYS, 251, 264, 9, L"MS Shell Dlg", L"Settings",
         {{1043, L"Button", L"Video", kGroup, 7, 0, 237, 112},
          {1037, L"Static", L"Format", kRight, 9, 34, 74, 8},
          {1003, L"ComboBox", L"", kCombo, 91, 31, 138, 91},
          {1036, L"Static", L"Device", kRight, 9, 14, 75, 8},
          {1004, L"ComboBox", L"", kCombo, 91, 11, 138, 55},
          {1005, L"ComboBox", L"", kCombo, 91, 51, 138, 63},
          {1039, L"Static", L"Quality", kRight, 9, 73, 73, 8},
          {1006, L"ComboBox", L"", kCombo, 91, 71, 138, 49},
          {1040, L"Static", L"Flicker", kRight, 9, 94, 73, 8},
          {1007, L"ComboBox", L"", kCombo, 91, 91, 138, 52},
          {1038, L"Static", L"Frame rate", kRight, 9, 54, 73, 8},
          {1044, L"Button", L"Audio", kGroup, 7, 112, 237, 50},
          {1041, L"Static", L"Device", kRight, 9, 125, 73, 8},
          {1008, L"ComboBox", L"", kCombo, 91, 122, 138, 52},
          {1042, L"Static", L"Format", kRight, 9, 144, 73, 8},
          {1009, L"ComboBox", L"", kCombo, 91, 141, 138, 48},
          {1045, L"Button", L"Save location", kGroup, 7, 162, 237, 31},
          {1010, L"Button", L"Choose", kPush, 13, 173, 55, 14},
          {1011, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 71, 173, 168, 14},
          {2, L"Button", L"Close", kPush, 109, 242, 50, 14},
          {1, L"Button", L"Start Preview", kPush, 165, 242, 78, 14},
          {1057, L"Button", L"Misc", kGroup, 7, 194, 237, 41},
          {1058, L"Static", L"Language", kRight, 13, 206, 69, 8},
          {1056, L"ComboBox", L"", kCombo, 91, 205, 140, 65},
          {1059, L"Static", L"(You must restart the Application to take effect.)", kLabel, 20, 221, 215, 8}}},
        {IDD_COLOR, kPopup | DS_CENTER, 319, 200, 8, L"MS Shell Dlg", L"Color",
         {{-2, L"Static", L"&Basic colors:", kLabel, 4, 4, 140, 9},
          {720, L"Static", L"", SS_SIMPLE | kChild, 4, 14, 140, 86},
          {-1, L"Static", L"&Custom colors:", kLabel, 4, 106, 140, 9},
          {721, L"Static", L"", SS_SIMPLE | kChild, 4, 116, 140, 28},
          {719, L"Button", L"&Define Custom Colors >>", BS_PUSHBUTTON | WS_CHILD, 4, 166, 138, 14},
          {1, L"Button", L"OK", BS_DEFPUSHBUTTON | kChild, 4, 182, 44, 14},
          {2, L"Button", L"Cancel", kPush, 52, 182, 44, 14},
          {1038, L"Button", L"&Help", kPush, 100, 182, 44, 14},
          {710, L"Static", L"", kSunken, 152, 4, 139, 116},
          {702, L"Static", L"", kSunken, 302, 4, 8, 116},
          {709, L"Static", L"", kSunken, 152, 132, 48, 26},
          {730, L"Static", L"Color", kRight, 142, 159, 29, 9},
          {731, L"Static", L"|S&olid", kLabel, 173, 159, 29, 9},
          {723, L"Static", L"Hu&e:", kRight, 205, 134, 38, 9},
          {703, L"Edit", L"", kEdit, 244, 132, 18, 12},
          {724, L"Static", L"&Sat:", kRight, 205, 148, 38, 9},
          {704, L"Edit", L"", kEdit, 244, 146, 18, 12},
          {725, L"Static", L"&Lum:", kRight, 205, 162, 38, 9},
          {705, L"Edit", L"", kEdit, 244, 160, 18, 12},
          {726, L"Static", L"&Red:", kRight, 267, 134, 24, 9},
          {706, L"Edit", L"", kEdit, 293, 132, 18, 12},
          {727, L"Static", L"&Green:", kRight, 267, 148, 24, 9},
          {707, L"Edit", L"", kEdit, 293, 146, 18, 12},
          {728, L"Static", L"Bl&ue:", kRight, 267, 162, 24, 9},
          {708, L"Edit", L"", kEdit, 293, 160, 18, 12},
          {712, L"Button", L"&Add to Custom Colors", kPush, 150, 182, 150, 14},
          {729, L"Static", L"&Opacity:", kCentre, 0, 152, 34, 9},
          {740, L"Edit", L"", ES_NUMBER | ES_AUTOHSCROLL | kEdit, 121, 149, 18, 12},
          {1015, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | kChild, 34, 148, 84, 14}}},
        {IDD_INTERVAL_TIMER, kPopup | WS_VISIBLE | DS_FIXEDSYS, 219, 147, 9, L"MS Shell Dlg", L"Interval Timer",
         {{1015, L"ScrollBar", L"", kSpin, 99, 17, 10, 14},
          {1046, L"Static", L"Interval Time\uff1a", kRight, 0, 20, 77, 8},
          {1047, L"Static", L"hours", kCentre, 75, 6, 34, 8},
          {1048, L"Static", L"minutes", kCentre, 117, 5, 36, 8},
          {1049, L"Static", L"seconds", kCentre, 161, 5, 41, 8},
          {1018, L"ScrollBar", L"", kSpin, 108, 42, 10, 14},
          {1050, L"Static", L"Total Count\uff1a", kRight, 1, 45, 76, 8},
          {1051, L"Static", L"Required Time\uff1a", kRight, 1, 67, 76, 8},
          {1022, L"Static", L"0 hours 0 minutes 0 seconds", kLabel, 80, 67, 137, 8},
          {1052, L"Static", L"Progress", kLabel, 26, 85, 90, 8},
          {1021, L"Static", L"0/10", kRight, 159, 83, 39, 8},
          {1019, PROGRESS_CLASSW, L"", 0x10 | kChild, 26, 95, 172, 9},
          {1023, L"Static", L"-00:00:00", kRight, 126, 106, 72, 8},
          {1010, L"Button", L"Run", kPush, 146, 122, 52, 14},
          {1020, L"Edit", L"", ES_NUMBER | kEdit, 85, 18, 14, 13},
          {1016, L"ScrollBar", L"", kSpin, 142, 16, 10, 14},
          {1012, L"Edit", L"", ES_NUMBER | kEdit, 128, 17, 14, 13},
          {1017, L"ScrollBar", L"", kSpin, 186, 16, 10, 14},
          {1013, L"Edit", L"", ES_NUMBER | kEdit, 172, 17, 14, 13},
          {1014, L"Edit", L"", ES_NUMBER | kEdit, 85, 43, 23, 13}}},
    };
}

// The low bits of a static, a button or a combo box are a type, not flags.
DWORD TypeMask(const std::wstring& className)
{
    if (_wcsicmp(className.c_str(), L"Static") == 0) {
        return SS_TYPEMASK;
    }
    if (_wcsicmp(className.c_str(), L"Button") == 0) {
        return BS_TYPEMASK;
    }
    if (_wcsicmp(className.c_str(), L"ComboBox") == 0) {
        return CBS_SIMPLE | CBS_DROPDOWN;
    }
    return 0;
}

// Whether a style carries the expected type and every expected flag.
bool StyleHas(DWORD style, DWORD expected, const std::wstring& className)
{
    const DWORD type = TypeMask(className);
    return (style & type) == (expected & type) && (style & expected & ~type) == (expected & ~type);
}

// --- The bytes of an extended dialog template ---------------------------------------------

struct TemplateControl {
    DWORD style = 0;
    short x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    std::wstring className;
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0;
    short width = 0, height = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring face;
    std::vector<TemplateControl> controls;
};

class TemplateReader {
public:
    explicit TemplateReader(const BYTE* bytes) : m_bytes(bytes) {}

    template <class T>
    T Read()
    {
        T value;
        std::memcpy(&value, m_bytes + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return value;
    }

    // A string, or an ordinal after 0xFFFF (as "#n", or the predefined class it stands for).
    std::wstring ReadNameOrOrdinal(bool isClass)
    {
        const WORD first = Read<WORD>();
        if (first == 0xFFFF) {
            const WORD ordinal = Read<WORD>();
            if (isClass && ordinal >= 0x80 && ordinal <= 0x85) {
                static const wchar_t* const kClasses[] = {L"Button", L"Edit", L"Static",
                                                          L"ListBox", L"ScrollBar", L"ComboBox"};
                return kClasses[ordinal - 0x80];
            }
            return L"#" + std::to_wstring(ordinal);
        }
        std::wstring text;
        for (WORD c = first; c != 0; c = Read<WORD>()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }

    void AlignToDword() { m_offset = (m_offset + 3) & ~size_t{3}; }

private:
    const BYTE* m_bytes;
    size_t m_offset = 0;
};

std::optional<DialogTemplate> ReadDialogTemplate(int id)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (resource == nullptr) {
        return std::nullopt;
    }
    TemplateReader reader(static_cast<const BYTE*>(LockResource(LoadResource(module, resource))));
    if (reader.Read<WORD>() != 1 || reader.Read<WORD>() != 0xFFFF) {
        return std::nullopt; // not an extended template
    }
    DialogTemplate dialog;
    reader.Read<DWORD>(); // help id
    reader.Read<DWORD>(); // extended style
    dialog.style = reader.Read<DWORD>();
    const WORD count = reader.Read<WORD>();
    reader.Read<short>();
    reader.Read<short>();
    dialog.width = reader.Read<short>();
    dialog.height = reader.Read<short>();
    reader.ReadNameOrOrdinal(false); // menu
    reader.ReadNameOrOrdinal(false); // class
    dialog.caption = reader.ReadNameOrOrdinal(false);
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.Read<WORD>();
        reader.Read<WORD>(); // weight
        reader.Read<BYTE>(); // italic
        reader.Read<BYTE>(); // character set
        dialog.face = reader.ReadNameOrOrdinal(false);
    }
    for (WORD i = 0; i < count; ++i) {
        reader.AlignToDword();
        TemplateControl control;
        reader.Read<DWORD>(); // help id
        reader.Read<DWORD>(); // extended style
        control.style = reader.Read<DWORD>();
        control.x = reader.Read<short>();
        control.y = reader.Read<short>();
        control.width = reader.Read<short>();
        control.height = reader.Read<short>();
        control.id = reader.Read<int>();
        control.className = reader.ReadNameOrOrdinal(true);
        control.text = reader.ReadNameOrOrdinal(false);
        const WORD extra = reader.Read<WORD>();
        for (WORD b = 0; b < extra; ++b) {
            reader.Read<BYTE>();
        }
        dialog.controls.push_back(control);
    }
    return dialog;
}

// --- The templates made into windows ---------------------------------------------------------

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The children with the id, in creation order: ids -1 and -2 may be shared.
std::vector<HWND> ChildrenWithId(HWND dialog, int id)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<int>(GetWindowLongPtrW(child, GWLP_ID)) == id) {
            found.push_back(child);
        }
    }
    return found;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The dialog manager converts a control's position and its size each on its own.
RECT ToPixels(HWND dialog, int x, int y, int width, int height)
{
    RECT units{x, y, width, height};
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT RectInDialog(HWND dialog, HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

class DialogTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        // The drop-down is a child dialog; it gets a window of its own to live in.
        m_host = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 40, 40, 400, 120, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_host);
    }

    void TearDown() override { DestroyWindow(m_host); }

    HWND m_host = nullptr;
};

TEST_F(DialogTemplateTest, TemplateBytesHoldTheTablesStylesFontsAndRectangles)
{
    for (const TemplateCase& expected : Templates()) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const std::optional<DialogTemplate> dialog = ReadDialogTemplate(expected.id);
        ASSERT_TRUE(dialog.has_value()) << "no extended template";
        EXPECT_EQ(expected.style, dialog->style & expected.style);
        EXPECT_EQ(expected.width, dialog->width);
        EXPECT_EQ(expected.height, dialog->height);
        EXPECT_EQ(expected.caption, dialog->caption);
        EXPECT_EQ(expected.pointSize, dialog->pointSize);
        EXPECT_EQ(expected.face, dialog->face);

        ASSERT_EQ(expected.controls.size(), dialog->controls.size());
        for (size_t i = 0; i < expected.controls.size(); ++i) {
            const ControlCase& control = expected.controls[i];
            const TemplateControl& actual = dialog->controls[i];
            SCOPED_TRACE("control " + std::to_string(control.id));
            EXPECT_EQ(control.id, actual.id);
            EXPECT_EQ(0, _wcsicmp(control.className, actual.className.c_str()));
            if (control.text != kAnyText) {
                EXPECT_EQ(control.text, actual.text);
            }
            EXPECT_TRUE(StyleHas(actual.style, control.style, control.className)) << std::hex << actual.style;
            EXPECT_EQ((control.style & WS_VISIBLE) != 0, (actual.style & WS_VISIBLE) != 0);
            EXPECT_EQ(control.x, actual.x);
            EXPECT_EQ(control.y, actual.y);
            EXPECT_EQ(control.width, actual.width);
            EXPECT_EQ(control.height, actual.height);
        }
    }
}

TEST_F(DialogTemplateTest, CreatedTemplatesShowEveryControlWhereTheTablePutsIt)
{
    for (const TemplateCase& expected : Templates()) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const bool child = (expected.style & WS_CHILD) != 0;
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(expected.id),
                                         child ? m_host : nullptr, PlainDialogProc, 0);
        ASSERT_NE(nullptr, dialog);
        ShowWindow(dialog, SW_SHOWNORMAL);

        EXPECT_EQ(expected.caption, WindowText(dialog));
        RECT client{};
        GetClientRect(dialog, &client);
        const RECT size = ToPixels(dialog, 0, 0, expected.width, expected.height);
        EXPECT_EQ(size.right, client.right);
        EXPECT_EQ(size.bottom, client.bottom);

        std::vector<int> seen;
        for (const ControlCase& control : expected.controls) {
            SCOPED_TRACE("control " + std::to_string(control.id));
            const std::vector<HWND> sharing = ChildrenWithId(dialog, control.id);
            const size_t earlier = std::count(seen.begin(), seen.end(), control.id);
            seen.push_back(control.id);
            ASSERT_LT(earlier, sharing.size()) << "missing";
            HWND window = sharing[earlier];

            const std::wstring className = ClassOf(window);
            EXPECT_EQ(0, _wcsicmp(control.className, className.c_str())) << "class";
            if (control.text != kAnyText) {
                EXPECT_EQ(control.text, WindowText(window));
            }
            const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
            // A combo box hands its scroll bar on to its list; an edit draws its border as a
            // sunken client edge.
            DWORD moved = 0;
            if (className == L"ComboBox") {
                moved = WS_VSCROLL;
            } else if (className == L"Edit" && (control.style & WS_BORDER)) {
                moved = WS_BORDER;
                const LONG extended = GetWindowLongW(window, GWL_EXSTYLE);
                EXPECT_TRUE((style & WS_BORDER) || (extended & WS_EX_CLIENTEDGE)) << "no border";
            }
            EXPECT_TRUE(StyleHas(style, control.style & ~WS_VISIBLE & ~moved, control.className)) << std::hex << style;
            EXPECT_EQ((control.style & WS_VISIBLE) != 0, IsWindowVisible(window) != FALSE);

            const RECT wanted = ToPixels(dialog, control.x, control.y, control.width, control.height);
            RECT actual = RectInDialog(dialog, window);
            const bool iconStatic = className == L"Static" && (style & SS_TYPEMASK) == SS_ICON;
            if (className == L"ComboBox" || iconStatic) {
                // A combo box's window is its edit field (the table's height includes the open
                // list, which the template bytes hold); an icon static takes the size of its
                // icon. Only the rest is the table's.
                if (iconStatic) {
                    actual.right = actual.left + (wanted.right - wanted.left);
                }
                EXPECT_LE(actual.bottom, wanted.bottom);
                actual.bottom = wanted.bottom;
            }
            EXPECT_TRUE(EqualRect(&wanted, &actual)) << Describe(actual) << " instead of " << Describe(wanted);
        }

        PaintNow(child ? m_host : dialog);
        Screenshot::OfWindow(child ? m_host : dialog)
            .SavePng(L"dialog_template_" + std::to_wstring(expected.id) + L".png");
        DestroyWindow(dialog);
    }
}

// The platform's colour chooser runs on the template: it finds its controls there, fills the
// colour edits and paints its grids and spectrum over their rectangles.
TEST_F(DialogTemplateTest, ColourChooserRunsOnTheTemplate)
{
    struct SeenChooser {
        bool shown = false;
        std::wstring red;
        std::wstring blue;
        bool opacityControls = false;
        uint32_t currentColour = 0;
        uint32_t spectrumCentre = 0;
    } seen;
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        HWND chooser = self.WaitForDialog(L"Color");
        if (chooser == nullptr) {
            return;
        }
        seen.shown = true;
        seen.red = ControlText(chooser, COLOR_RED);
        seen.blue = ControlText(chooser, COLOR_BLUE);
        seen.opacityControls = GetDlgItem(chooser, IDC_OPACITY) != nullptr &&
                               GetDlgItem(chooser, IDC_OPACITY_TRACKBAR) != nullptr &&
                               GetDlgItem(chooser, IDC_OPACITY_LABEL) != nullptr;
        PaintNow(chooser);
        const Screenshot shot = Screenshot::OfWindow(chooser);
        shot.SavePng(L"colour_chooser.png");
        RECT window{};
        GetWindowRect(chooser, &window);
        const auto centre = [&](int id) {
            RECT control{};
            GetWindowRect(GetDlgItem(chooser, id), &control);
            return shot.Pixel((control.left + control.right) / 2 - window.left,
                              (control.top + control.bottom) / 2 - window.top);
        };
        seen.currentColour = centre(COLOR_CURRENT);
        seen.spectrumCentre = centre(COLOR_RAINBOW);
        PostCommand(chooser, IDCANCEL);
    });
    COLORREF custom[16] = {};
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = m_host;
    choice.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    choice.rgbResult = RGB(255, 0, 0);
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLETEMPLATE;
    choice.lpTemplateName = MAKEINTRESOURCEW(IDD_COLOR);
    EXPECT_FALSE(ChooseColorW(&choice));
    EXPECT_EQ(0u, CommDlgExtendedError());
    driver.Finish();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(L"255", seen.red);
    EXPECT_EQ(L"0", seen.blue);
    EXPECT_TRUE(seen.opacityControls);
    // What the chooser paints shows through the controls' rectangles.
    EXPECT_TRUE(ColorNear(0xFF0000, seen.currentColour, 8)) << ColorText(seen.currentColour);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t background = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    EXPECT_FALSE(ColorNear(background, seen.spectrumCentre, 8)) << ColorText(seen.spectrumCentre);
}

} // namespace

} // namespace QuillmarkTest

/*
 * Pairs a hand-written table of expected dialogs with a parser for the dialog resources in the
 * running module, so that a test can compare the two. ReadDialogTemplate finds a resource and
 * pulls its fields one after another through a TemplateReader, whose offset is the only parsing
 * state. Fields must therefore be read in layout order, and unwanted ones still have to be read to
 * move past them. StyleHas does the style comparison, using TypeMask to tell enumerated type bits
 * from independent flags.
 */
#include "DialogTemplateTable.h"

#include <cstring>

#include <commctrl.h>

#include "resources/Resource.h"

namespace QuillmarkTest {

namespace {

// Part of the other control styles below, so a table entry expects a visible control unless it
// spells out WS_CHILD alone, as 719 does.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so a plain bit test would take a drop-down list for
// this style; TypeMask keeps them apart.
constexpr DWORD kCombo = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | kChild;
// BS_PUSHBUTTON is 0, as is SS_LEFT in kLabel. Neither sets a bit, so only the type comparison in
// StyleHas can tell them from other types.
constexpr DWORD kPush = BS_PUSHBUTTON | kChild;
constexpr DWORD kGroup = BS_GROUPBOX | kChild;
constexpr DWORD kLabel = SS_LEFT | kChild;
constexpr DWORD kRight = SS_RIGHT | kChild;
constexpr DWORD kCentre = SS_CENTER | kChild;
// The chooser paints over these; a simple static draws nothing of its own there.
constexpr DWORD kSunken = SS_SIMPLE | SS_SUNKEN | kChild;
constexpr DWORD kEdit = WS_BORDER | kChild;
constexpr DWORD kSpin = SBS_VERT | kChild;

// The low bits of a static, a button or a combo box are a type, not flags.
DWORD TypeMask(const std::wstring& className)
{
    // Class names are compared without regard to case, as Windows does, since a template may spell
    // them either way.
    if (_wcsicmp(className.c_str(), L"Static") == 0) {
        return SS_TYPEMASK;
    }
    if (_wcsicmp(className.c_str(), L"Button") == 0) {
        return BS_TYPEMASK;
    }
    if (_wcsicmp(className.c_str(), L"ComboBox") == 0) {
        // Together these are 3, which covers the three combo box types 1, 2 and 3.
        return CBS_SIMPLE | CBS_DROPDOWN;
    }
    // With no type bits, StyleHas treats the whole style as flags. Edit, ScrollBar, trackbar and
    // progress bar entries take this path.
    return 0;
}

// A forward-only cursor over the template bytes. It knows no length, so the caller must ask only
// for fields that the template's own counts and flags say are there.
class TemplateReader {
public:
    // The bytes are borrowed, not copied, and must outlive the reader.
    explicit TemplateReader(const BYTE* bytes) : m_bytes(bytes) {}

    // Copies the next sizeof(T) bytes and steps past them, adding no padding. T must be trivially
    // copyable.
    template <class T>
    T Read()
    {
        T value;
        // Copied rather than read through a cast pointer, because a DWORD field may start at an
        // offset that is not a multiple of four.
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
            // For example, ordinal 0x82 gives index 2, "Static". The names let the table use one
            // spelling whether the template stores an ordinal or a string.
            if (isClass && ordinal >= 0x80 && ordinal <= 0x85) {
                static const wchar_t* const kClasses[] = {L"Button", L"Edit", L"Static",
                                                          L"ListBox", L"ScrollBar", L"ComboBox"};
                return kClasses[ordinal - 0x80];
            }
            return L"#" + std::to_wstring(ordinal);
        }
        std::wstring text;
        // The WORD already read is the first character. If it is 0 the string is empty and just
        // those two bytes are consumed; otherwise the terminator is consumed too.
        for (WORD c = first; c != 0; c = Read<WORD>()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }

    // Rounds the offset, counted from the template's start, up to a multiple of four: 70 becomes
    // 72, and 72 stays 72.
    void AlignToDword() { m_offset = (m_offset + 3) & ~size_t{3}; }

private:
    const BYTE* m_bytes;
    size_t m_offset = 0;
};

} // namespace

// Each entry gives id, style, width, height, point size, face, caption and controls; each control
// gives id, class, text, style, x, y, width and height. Controls must stand in template order,
// because the test pairs them by index. Sizes and positions are in dialog units, as the template
// stores them.
std::vector<TemplateCase> Templates()
{
    return {
        {IDD_DRAWING_SIZE, WS_CHILD | DS_SETFONT, 66, 13, 9, L"MS Shell Dlg", L"",
         {{1003, L"ComboBox", L"", kCombo, 0, 0, 65, 34}}},
        {IDD_ABOUT, kPopup | DS_CENTER, 362, 282, 9, L"MS Shell Dlg", L"About Velloscope",
         {{-1, L"Static", kAnyText, SS_ICON | kChild, 142, 7, 18, 18},
          // One unit higher than the page's top, which would cover its last row.
          {1025, L"Static", kAnyText, SS_CENTER | SS_NOPREFIX | kChild, 118, 86, 128, 8},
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
          {723, L"Static", L"Hu&e:", kRight, 205, 134, 34, 9},
          {703, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 240, 132, 24, 12},
          {724, L"Static", L"&Sat:", kRight, 205, 148, 34, 9},
          {704, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 240, 146, 24, 12},
          {725, L"Static", L"&Lum:", kRight, 205, 162, 34, 9},
          {705, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 240, 160, 24, 12},
          {726, L"Static", L"&Red:", kRight, 266, 134, 24, 9},
          {706, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 292, 132, 24, 12},
          {727, L"Static", L"&Green:", kRight, 266, 148, 24, 9},
          {707, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 292, 146, 24, 12},
          {728, L"Static", L"Bl&ue:", kRight, 266, 162, 24, 9},
          {708, L"Edit", L"", ES_AUTOHSCROLL | kEdit, 292, 160, 24, 12},
          {712, L"Button", L"&Add to Custom Colors", kPush, 150, 182, 150, 14},
          {729, L"Static", L"&Opacity:", kCentre, 0, 152, 34, 9},
          {740, L"Edit", L"", ES_NUMBER | ES_AUTOHSCROLL | kEdit, 121, 149, 24, 12},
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

// Whether a style carries the expected type and every expected flag.
bool StyleHas(DWORD style, DWORD expected, const std::wstring& className)
{
    // The type bits must be equal, while the remaining expected bits need only be present. A combo
    // box with type 3 fails against an expected 2, although 3 contains that bit; an extra
    // WS_TABSTOP on a button passes.
    const DWORD type = TypeMask(className);
    return (style & type) == (expected & type) && (style & expected & ~type) == (expected & ~type);
}

// Returns nothing when the resource is absent or is not an extended template; otherwise the fields
// the test compares, with controls in stored order.
std::optional<DialogTemplate> ReadDialogTemplate(int id)
{
    // A null name means the running executable, so the dialogs have to be linked into the test
    // program itself.
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (resource == nullptr) {
        return std::nullopt;
    }
    // The resource memory belongs to the module and stays valid while it is loaded, so nothing is
    // released here.
    TemplateReader reader(static_cast<const BYTE*>(LockResource(LoadResource(module, resource))));
    // An extended template opens with version 1 and signature 0xFFFF. The reads run left to right,
    // and both are consumed before parsing goes on.
    if (reader.Read<WORD>() != 1 || reader.Read<WORD>() != 0xFFFF) {
        return std::nullopt; // not an extended template
    }
    DialogTemplate dialog;
    reader.Read<DWORD>(); // help id
    reader.Read<DWORD>(); // extended style
    dialog.style = reader.Read<DWORD>();
    const WORD count = reader.Read<WORD>();
    // The dialog's own x and y, read only to reach the width.
    reader.Read<short>();
    reader.Read<short>();
    dialog.width = reader.Read<short>();
    dialog.height = reader.Read<short>();
    reader.ReadNameOrOrdinal(false); // menu
    reader.ReadNameOrOrdinal(false); // class
    dialog.caption = reader.ReadNameOrOrdinal(false);
    // The font fields exist only when this bit is set. Reading them without it would swallow the
    // first control's bytes.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.Read<WORD>();
        reader.Read<WORD>(); // weight
        reader.Read<BYTE>(); // italic
        reader.Read<BYTE>(); // character set
        dialog.face = reader.ReadNameOrOrdinal(false);
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a DWORD boundary, but the strings and extra data before it can
        // end anywhere. Without this step, the fields that follow would be read from the padding.
        reader.AlignToDword();
        TemplateControl control;
        reader.Read<DWORD>(); // help id
        reader.Read<DWORD>(); // extended style
        control.style = reader.Read<DWORD>();
        control.x = reader.Read<short>();
        control.y = reader.Read<short>();
        control.width = reader.Read<short>();
        control.height = reader.Read<short>();
        // An extended template stores a 32-bit id, so 0xFFFFFFFF comes out as the -1 used in the
        // table.
        control.id = reader.Read<int>();
        control.className = reader.ReadNameOrOrdinal(true);
        control.text = reader.ReadNameOrOrdinal(false);
        // The length in bytes of the control's creation data, which is skipped so that the next
        // control is found. Zero skips nothing.
        const WORD extra = reader.Read<WORD>();
        for (WORD b = 0; b < extra; ++b) {
            reader.Read<BYTE>();
        }
        dialog.controls.push_back(control);
    }
    return dialog;
}

} // namespace QuillmarkTest

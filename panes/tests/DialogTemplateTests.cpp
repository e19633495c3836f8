// The six dialog templates of the program's own Dialogs.rc made into windows: every control
// is found with its class, text, style and rectangle.
#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include "DialogTemplateTable.h"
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

// Returns TRUE for WM_INITDIALOG, which lets the dialog manager set the initial focus, and FALSE
// for other messages, which leaves them to its default handling. No code here fills or changes a
// control, so the windows show what the template alone produced.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The children with the id, in creation order: ids -1 and -2 may be shared.
std::vector<HWND> ChildrenWithId(HWND dialog, int id)
{
    std::vector<HWND> found;
    // Control windows are walked in Z-order, which in a freshly created dialog follows the order
    // of the template. The caller relies on that order to tell controls with a shared id apart.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // The cast to int makes an id stored as 0xFFFFFFFF compare equal to the table's -1,
        // whatever the width of LONG_PTR.
        if (static_cast<int>(GetWindowLongPtrW(child, GWLP_ID)) == id) {
            found.push_back(child);
        }
    }
    return found;
}

std::wstring ClassOf(HWND window)
{
    // The zeroed buffer yields an empty string if GetClassNameW fails; a name of 64 characters or
    // more would be cut.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The dialog manager converts a control's position and its size each on its own.
RECT ToPixels(HWND dialog, int x, int y, int width, int height)
{
    // The size is put in the right and bottom members so that it is scaled by itself and added to
    // the position afterwards. With a horizontal base unit of 6 pixels, x = 3 and width = 3 each
    // become 3 * 6 / 4 = 4.5, rounded to 5, so the right edge is 10; converting the edge 6
    // directly would give 9.
    RECT units{x, y, width, height};
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT RectInDialog(HWND dialog, HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // The RECT is passed as two points, so both corners move from screen to the dialog's client
    // coordinates, the system the template uses.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

// Each test gets registered common control classes and a visible host window. The host serves as
// parent for a child dialog and as owner of the colour chooser.
class DialogTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A dialog whose template names an unregistered window class cannot be created, so the
        // trackbar and progress classes have to be registered before a template is used.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        // The drop-down is a child dialog; it gets a window of its own to live in.
        m_host = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 40, 40, 400, 120, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_host);
    }

    // Destroying the host also destroys a child dialog that a fatal assertion left behind in it.
    void TearDown() override { DestroyWindow(m_host); }

    HWND m_host = nullptr;
};

// Walks the table and makes one window per template, then compares caption, client size and
// controls with the expected values. The scoped traces name the template and control in a failure
// message.
TEST_F(DialogTemplateTest, CreatedTemplatesShowEveryControlWhereTheTablePutsIt)
{
    for (const TemplateCase& expected : Templates()) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        // A WS_CHILD window cannot be created without a parent, so such a template goes into the
        // host; the others become top-level windows.
        const bool child = (expected.style & WS_CHILD) != 0;
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(expected.id),
                                         child ? m_host : nullptr, PlainDialogProc, 0);
        ASSERT_NE(nullptr, dialog);
        // IsWindowVisible also looks at the parents, so the dialog has to be shown before the
        // visibility of its controls is compared below.
        ShowWindow(dialog, SW_SHOWNORMAL);

        EXPECT_EQ(expected.caption, WindowText(dialog));
        RECT client{};
        GetClientRect(dialog, &client);
        // The width and height of a dialog template describe the client area, without caption and
        // frame, hence the comparison with the client rectangle.
        const RECT size = ToPixels(dialog, 0, 0, expected.width, expected.height);
        EXPECT_EQ(size.right, client.right);
        EXPECT_EQ(size.bottom, client.bottom);

        std::vector<int> seen;
        for (const ControlCase& control : expected.controls) {
            SCOPED_TRACE("control " + std::to_string(control.id));
            const std::vector<HWND> sharing = ChildrenWithId(dialog, control.id);
            // Counts how often this id has come up already in the table. For the third control
            // with id -1 the count is 2, so it is matched with sharing[2], the third such child of
            // the dialog.
            const size_t earlier = std::count(seen.begin(), seen.end(), control.id);
            seen.push_back(control.id);
            // This has to be fatal: with too few children, sharing[earlier] would read past the
            // end of the vector.
            ASSERT_LT(earlier, sharing.size()) << "missing";
            HWND window = sharing[earlier];

            const std::wstring className = ClassOf(window);
            // Window class names are case-insensitive in Windows, so the table's spelling may
            // differ in case from the registered one.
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
            // WS_VISIBLE is left out here because the next check covers it, and the moved bits
            // because the window may no longer carry them.
            EXPECT_TRUE(StyleHas(style, control.style & ~WS_VISIBLE & ~moved, control.className)) << std::hex << style;
            // Compared in both directions: a control that the table gives without WS_VISIBLE has
            // to be hidden.
            EXPECT_EQ((control.style & WS_VISIBLE) != 0, IsWindowVisible(window) != FALSE);

            const RECT wanted = ToPixels(dialog, control.x, control.y, control.width, control.height);
            RECT actual = RectInDialog(dialog, window);
            const bool iconStatic = className == L"Static" && (style & SS_TYPEMASK) == SS_ICON;
            if (className == L"ComboBox" || iconStatic) {
                // A combo box's window is its edit field (the table's height includes the open
                // list, which the template bytes hold); an icon static takes the size of its
                // icon. Only the rest is the table's.
                if (iconStatic) {
                    // Only the width is taken over from the table; the left and top edges are
                    // still compared.
                    actual.right = actual.left + (wanted.right - wanted.left);
                }
                // A window reaching below the table's rectangle fails here. A shorter one is
                // accepted, and its bottom edge is then replaced so that EqualRect judges the
                // remaining edges.
                EXPECT_LE(actual.bottom, wanted.bottom);
                actual.bottom = wanted.bottom;
            }
            EXPECT_TRUE(EqualRect(&wanted, &actual)) << Describe(actual) << " instead of " << Describe(wanted);
        }

        PaintNow(child ? m_host : dialog);
        Screenshot::OfWindow(child ? m_host : dialog)
            .SavePng(L"dialog_template_" + std::to_wstring(expected.id) + L".png");
        // The host is shared by all templates of the loop, so a child dialog left in it would also
        // appear in the next child template's picture.
        DestroyWindow(dialog);
    }
}

// The platform's colour chooser runs on the template: it finds its controls there, fills the
// colour edits and paints its grids and spectrum over their rectangles.
TEST_F(DialogTemplateTest, ColourChooserRunsOnTheTemplate)
{
    // Values are copied out while the chooser is open, because its controls are gone once
    // ChooseColorW returns and the checks run.
    struct SeenChooser {
        bool shown = false;
        std::wstring red;
        std::wstring blue;
        bool opacityControls = false;
        uint32_t currentColour = 0;
        uint32_t spectrumCentre = 0;
    } seen;
    // The driver has to exist before ChooseColorW is called, since that call does not return until
    // the dialog has been closed.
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
        // Turns a control's centre from screen into picture coordinates by subtracting the
        // window's corner. With the window at left 100 and a control from 300 to 340, the pixel
        // read is at x = 320 - 100 = 220.
        const auto centre = [&](int id) {
            RECT control{};
            GetWindowRect(GetDlgItem(chooser, id), &control);
            return shot.Pixel((control.left + control.right) / 2 - window.left,
                              (control.top + control.bottom) / 2 - window.top);
        };
        seen.currentColour = centre(COLOR_CURRENT);
        seen.spectrumCentre = centre(COLOR_RAINBOW);
        // Cancelling comes last: it closes the dialog whose controls are read above, and lets
        // ChooseColorW return.
        PostCommand(chooser, IDCANCEL);
    });
    COLORREF custom[16] = {};
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = m_host;
    // The field is declared as HWND, but with CC_ENABLETEMPLATE it carries the module that holds
    // lpTemplateName, hence the cast.
    choice.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    // CC_RGBINIT makes this the starting colour, which is where the expected texts 255 and 0 and
    // the red pixel come from.
    choice.rgbResult = RGB(255, 0, 0);
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLETEMPLATE;
    choice.lpTemplateName = MAKEINTRESOURCEW(IDD_COLOR);
    EXPECT_FALSE(ChooseColorW(&choice));
    // ChooseColorW returns FALSE for a cancelled dialog and for an error alike; an extended error
    // of 0 shows that it was cancelled.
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
    // A COLORREF holds red in its lowest byte, while the pixels compared here hold it in the
    // third. A face colour of RGB(240, 200, 10), stored as 0x0AC8F0, becomes 0xF0C80A.
    const uint32_t background = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    // A pixel that differs from the plain dialog background shows that something was painted over
    // the spectrum's rectangle.
    EXPECT_FALSE(ColorNear(background, seen.spectrumCentre, 8)) << ColorText(seen.spectrumCentre);
}

} // namespace

} // namespace QuillmarkTest

// Fitting a label's text to its control: the largest point size that fits, a floor for texts
// that never fit, and one font per control, deleted with the dialog.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "panes/FitTextToControl.h"

namespace QuillmarkTest {
namespace {

// The point size of the font the control was given, from its height at the screen's resolution.
int FontPoints(HWND control)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW log{};
    if (font == nullptr || GetObjectW(font, sizeof(log), &log) == 0) {
        return 0;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(-log.lfHeight, 72, dpi);
}

// The width of the text in the default face at the point size, as the control measures it.
int MeasuredWidth(HWND control, const std::wstring& text, int points)
{
    const HDC dc = GetDC(control);
    const HFONT font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(control, dc);
    return extent.cx;
}

class FitTextToControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 600, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, parent);
    }
    void TearDown() override { DestroyWindow(parent); }

    HWND Label(int width)
    {
        return CreateWindowW(L"STATIC", L"template", WS_CHILD, 0, 0, width, 16, parent, nullptr, nullptr, nullptr);
    }

    HWND parent = nullptr;
};

TEST_F(FitTextToControlTest, TheTextGetsTheLargestSizeThatFitsAndAlwaysItsText)
{
    const std::wstring label = L"Required Time";
    HWND probe = Label(10);
    const int nine = MeasuredWidth(probe, label, 9);
    ASSERT_GT(nine, 20);
    DestroyWindow(probe);
    struct FitCase {
        const char* name;
        int width;
        std::wstring text;
        int smallest;
        int largest;
    };
    const FitCase cases[] = {
        {"fits at 9 points", nine + 1, label, 9, 9},
        {"exactly as wide shrinks", nine, label, Quillmark::kSmallestFittedPoints, 8},
        {"half as wide", nine / 2 + 1, label, Quillmark::kSmallestFittedPoints, 5},
        {"far too narrow stops at the floor", 3, label, Quillmark::kSmallestFittedPoints, Quillmark::kSmallestFittedPoints},
        {"no width", 0, label, 9, 9},
        {"empty text", 40, L"", 9, 9},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND control = Label(c.width);
        Quillmark::FitTextToControl(control, c.text, 9);
        wchar_t shown[64] = {};
        GetWindowTextW(control, shown, 64);
        EXPECT_EQ(c.text, shown);
        const int points = FontPoints(control);
        EXPECT_GE(points, c.smallest);
        EXPECT_LE(points, c.largest);
        // Whatever was chosen fits, unless the floor was reached.
        if (points > Quillmark::kSmallestFittedPoints && c.width > 0) {
            EXPECT_LT(MeasuredWidth(control, c.text, points), c.width);
        }
    }
}

// The fitted font keeps the face the control shows, its dialog's, so that a label reads like the
// rest of the dialog, again when it is fitted anew; a control that shows no font of its own
// gets the system's default face.
TEST_F(FitTextToControlTest, TheFontKeepsTheFaceOfTheControlsFont)
{
    const HFONT dialogFont = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"MS Shell Dlg");
    struct FaceCase {
        const char* name;
        HFONT shown;
        const wchar_t* face;
    };
    const FaceCase cases[] = {
        {"the dialog's font", dialogFont, L"MS Shell Dlg"},
        {"no font", nullptr, L""},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND control = Label(300);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(c.shown), FALSE);
        for (const wchar_t* text : {L"Format", L"Frame rate"}) {
            Quillmark::FitTextToControl(control, text, 9);
            const auto fitted = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            LOGFONTW log{};
            ASSERT_NE(0, GetObjectW(fitted, sizeof(log), &log));
            EXPECT_STREQ(c.face, log.lfFaceName);
            EXPECT_EQ(FW_DONTCARE, log.lfWeight) << "only the face is taken";
            EXPECT_EQ(9, FontPoints(control));
        }
    }
    Quillmark::ReleaseFittedFonts(parent);
    DeleteObject(dialogFont);
}

TEST_F(FitTextToControlTest, EachControlKeepsOneFontUntilTheDialogGoes)
{
    const HWND control = Label(200);
    Quillmark::FitTextToControl(control, L"Progress", 9);
    const auto first = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    Quillmark::FitTextToControl(control, L"Fortschritt", 9);
    const auto second = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW log{};
    EXPECT_EQ(0, GetObjectW(first, sizeof(log), &log)) << "the replaced font is deleted";
    EXPECT_NE(0, GetObjectW(second, sizeof(log), &log));
    Quillmark::ReleaseFittedFonts(parent);
    EXPECT_EQ(0, GetObjectW(second, sizeof(log), &log));
}

} // namespace
} // namespace QuillmarkTest

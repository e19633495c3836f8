// The bottom-right bar's drawing attributes from the settings, and its colour chooser driven
// through the chooser's own controls. These tests write the program's settings (the canvas
// stores the colours it is given), so they run alone.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "canvas/DrawDevice.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/ColorChooser.h"
#include "panes/WindowBottomRBar.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"
#include "widgets/ISlider.h"

namespace QuillmarkTest {

using Quillmark::Testing::ClickButton;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::ColorText;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::SetControlText;

// What a driver thread sends the main window between its steps, so that the commands of each
// step can be told apart afterwards.
constexpr WORD kStepMarker = 0x7777;

class BottomRightBarTest : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        m_settings = std::make_unique<Quillmark::Testing::SettingsKeySnapshot>();
        for (const wchar_t* name : {Quillmark::Settings::kStrokeWidth.name, Quillmark::Settings::kLineColor.name,
                                    Quillmark::Settings::kFillColor.name}) {
            DeleteSetting(name);
        }
        // Below the chooser, which opens in the middle of the screen, so the swatches stay in sight.
        SetWindowPos(m_mainHandle, nullptr, 0, 1024 - 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Away from the chooser, whose hook sends the colour at every mouse movement over it;
        // put back afterwards, since later tests find the mouse where this one leaves it.
        GetCursorPos(&m_cursor);
        SetCursorPos(1275, 5);
    }

    void TearDown() override
    {
        BarTest::TearDown();
        m_settings.reset();
        SetCursorPos(m_cursor.x, m_cursor.y);
    }

    static void DeleteSetting(const wchar_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Velloscope", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name);
            RegCloseKey(key);
        }
    }

    void MakeTheBar()
    {
        MakeBar<Quillmark::WindowBottomRBar>(Quillmark::BottomRightBarIndex);
        m_line = ControlWithTip(L"Ink Color");
        m_fill = ControlWithTip(L"Fill Color");
        m_width = ControlWithTip(L"Width");
        ASSERT_EQ(ControlAt(166, 5, 50, 40), m_line);
        ASSERT_EQ(ControlAt(229, 5, 50, 40), m_fill);
        ASSERT_EQ(ControlAt(13, 5, 140, 40), m_width);
    }

    // Clicks a colour button and runs the script on its chooser, which must close by the end.
    void Choose(HWND button, const std::function<void(HWND chooser)>& script)
    {
        DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
            const HWND chooser = self.WaitForDialog(L"Color");
            ASSERT_NE(nullptr, chooser) << "no chooser";
            script(chooser);
        });
        Click(button);
        driver.Finish();
        EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << Quillmark::Testing::DescribeDialogs(driver.UnexpectedDialogs());
    }

    void Mark() const { SendMessageW(m_mainHandle, WM_COMMAND, kStepMarker, 0); }

    // The commands received, split at the driver's markers.
    std::vector<std::vector<Command>> TakeSteps()
    {
        std::vector<std::vector<Command>> steps(1);
        for (const Command& command : TakeCommands()) {
            if (command.id == kStepMarker) {
                steps.emplace_back();
            } else {
                steps.back().push_back(command);
            }
        }
        return steps;
    }

    std::unique_ptr<Quillmark::Testing::SettingsKeySnapshot> m_settings;
    POINT m_cursor{};
    HWND m_line = nullptr;
    HWND m_fill = nullptr;
    HWND m_width = nullptr;
};

// The two halves of a swatch, over black and over white, as the screen shows them.
struct Swatch {
    uint32_t overBlack;
    uint32_t overWhite;
};

Swatch SwatchOf(HWND button)
{
    const auto shot = Quillmark::Testing::Screenshot::OfClientArea(button);
    return {shot.Pixel(12, 17), shot.Pixel(38, 23)};
}

// The swatch once it passes the check, or as it shows when the wait ends: the bar draws it on
// its thread's next turn, late on a busy machine.
Swatch SwatchOnceIt(HWND button, const std::function<bool(const Swatch&)>& check)
{
    Swatch swatch = SwatchOf(button);
    Quillmark::Testing::PumpMessagesUntil([&] {
        swatch = SwatchOf(button);
        return check(swatch);
    });
    return swatch;
}

void ExpectColor(const D2D1_COLOR_F& expected, const D2D1_COLOR_F& actual)
{
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}

constexpr D2D1_COLOR_F kBlue{0.0f, 0.0f, 1.0f, 1.0f};

TEST_F(BottomRightBarTest, WithoutSettingsTheWidthIsFifteenTheLineBlueAndTheFillPink)
{
    MakeTheBar();
    int width = 0;
    WidgetOf<ISlider>(m_width)->GetValue(&width);
    EXPECT_EQ(15, width);
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return SwatchOf(m_line).overBlack == 0x0000FF; }))
        << ColorText(SwatchOf(m_line).overBlack);
    EXPECT_EQ(0x0000FFu, SwatchOf(m_line).overWhite);
    const Swatch pink = SwatchOnceIt(m_fill, [](const Swatch& shown) {
        return ColorNear(0xFFB6C1, shown.overBlack, 1) && ColorNear(0xFFB6C1, shown.overWhite, 1);
    });
    EXPECT_TRUE(ColorNear(0xFFB6C1, pink.overBlack, 1)) << ColorText(pink.overBlack);
    EXPECT_TRUE(ColorNear(0xFFB6C1, pink.overWhite, 1)) << ColorText(pink.overWhite);
    Quillmark::Testing::Screenshot::OfClientArea(m_bar).SavePng(L"bottom_right_bar.png");
    EXPECT_EQ(ControlWithTip(L"Fonts"), ControlAt(292, 5, 40, 40));
    // Nothing is sent at creation.
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(BottomRightBarTest, StoredValuesSeedTheSliderAndTheChooser)
{
    // Blue at half opacity; a width outside the slider's range reaches it as it is.
    Quillmark::WriteRegistryDword(Quillmark::Settings::kLineColor.name, 0xFF000080);
    Quillmark::WriteRegistryDword(Quillmark::Settings::kStrokeWidth.name, 70);
    MakeTheBar();
    int width = 0;
    WidgetOf<ISlider>(m_width)->GetValue(&width);
    EXPECT_EQ(70, width);
    const Swatch half = SwatchOnceIt(m_line, [](const Swatch& shown) {
        return ColorNear(0x000080, shown.overBlack, 2) && ColorNear(0x7F7FFF, shown.overWhite, 2);
    });
    EXPECT_TRUE(ColorNear(0x000080, half.overBlack, 2)) << ColorText(half.overBlack);
    EXPECT_TRUE(ColorNear(0x7F7FFF, half.overWhite, 2)) << ColorText(half.overWhite);

    std::wstring opacity;
    Choose(m_line, [&](HWND chooser) {
        opacity = ControlText(chooser, IDC_OPACITY);
        ClickButton(chooser, IDOK);
    });
    EXPECT_EQ(L"128", opacity);
    const std::vector<Command> sent = TakeCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Quillmark::CmdLineColor, sent.back().id);
    ExpectColor({0.0f, 0.0f, 1.0f, 128.0f / 255.0f}, sent.back().color);
}

TEST_F(BottomRightBarTest, WidthDragSendsTheValueAtPressEachStepAndRelease)
{
    MakeTheBar();
    RECT client{};
    GetClientRect(m_width, &client);
    const int y = client.bottom / 2;
    const LPARAM sender = GetWindowLongPtrW(m_width, GWLP_USERDATA);
    std::vector<int> values;
    const auto valueNow = [&] {
        int value = 0;
        WidgetOf<ISlider>(m_width)->GetValue(&value);
        values.push_back(value);
    };
    SendMessageW(m_width, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right / 2, y));
    valueNow();
    for (const int x : {client.right * 5 / 8, client.right * 3 / 4}) {
        SendMessageW(m_width, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        valueNow();
    }
    SendMessageW(m_width, WM_LBUTTONUP, 0, MAKELPARAM(client.right * 3 / 4, y));
    valueNow();
    const std::vector<Command> sent = TakeCommands();
    ASSERT_EQ(4u, sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(Quillmark::CmdStrokeWidth, sent[i].id);
        EXPECT_EQ(values[i], sent[i].argument) << i;
        EXPECT_EQ(sender, sent[i].lParam);
    }
    EXPECT_LT(values.front(), values.back());

    const HWND font = ControlWithTip(L"Fonts");
    Click(font);
    const std::vector<Command> fontSent = TakeCommands();
    ASSERT_EQ((std::vector<std::string>{"102/0"}), Describe(fontSent));
    EXPECT_EQ(GetWindowLongPtrW(font, GWLP_USERDATA), fontSent[0].lParam);
    EXPECT_EQ(Quillmark::ButtonState::Normal, StateOf(font));
}

// The trackbar as the user drags its thumb: it moves, then tells its dialog.
void DragOpacity(HWND chooser, int position)
{
    const HWND trackbar = GetDlgItem(chooser, IDC_OPACITY_TRACKBAR);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    SendMessageW(chooser, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(trackbar));
}

int OpacityPosition(HWND chooser)
{
    return static_cast<int>(SendDlgItemMessageW(chooser, IDC_OPACITY_TRACKBAR, TBM_GETPOS, 0, 0));
}

TEST_F(BottomRightBarTest, ChooserFollowsTheOpacityLiveAndOkSendsWhatItShows)
{
    MakeTheBar();
    Settle();
    struct Seen {
        std::wstring title;
        std::wstring opacityLabel;
        std::wstring opacity;
        int position = -1;
        std::wstring red, green, blue;
        Swatch halfSwatch{};
        std::wstring typed;
        int typedPosition = -1;
    } seen;
    Choose(m_line, [&](HWND chooser) {
        seen.title = Quillmark::Testing::WindowText(chooser);
        seen.opacityLabel = ControlText(chooser, IDC_OPACITY_LABEL);
        seen.opacity = ControlText(chooser, IDC_OPACITY);
        seen.position = OpacityPosition(chooser);
        seen.red = ControlText(chooser, COLOR_RED);
        seen.green = ControlText(chooser, COLOR_GREEN);
        seen.blue = ControlText(chooser, COLOR_BLUE);
        Mark();
        DragOpacity(chooser, 128);
        Mark();
        // The bar repaints the swatch on the test's thread, late on a busy machine.
        Quillmark::Testing::PumpMessagesUntil([&] {
            seen.halfSwatch = SwatchOf(m_line);
            return ColorNear(0x000080, seen.halfSwatch.overBlack, 2);
        });
        // The chooser's thread paints between the driver's steps.
        Quillmark::Testing::PaintNow(chooser);
        Sleep(300);
        Quillmark::Testing::Screenshot::OfWindow(chooser).SavePng(L"colour_chooser_half.png");
        SetControlText(chooser, IDC_OPACITY, L"300");
        seen.typed = ControlText(chooser, IDC_OPACITY);
        seen.typedPosition = OpacityPosition(chooser);
        Mark();
        ClickButton(chooser, IDOK);
    });
    EXPECT_EQ(L"Color", seen.title);
    EXPECT_EQ(L"Opacity:", seen.opacityLabel);
    EXPECT_EQ(L"255", seen.opacity);
    EXPECT_EQ(255, seen.position);
    // The initial colour 0x00FF0000, blue.
    EXPECT_EQ(L"0", seen.red);
    EXPECT_EQ(L"0", seen.green);
    EXPECT_EQ(L"255", seen.blue);
    EXPECT_EQ(L"255", seen.typed);
    EXPECT_EQ(255, seen.typedPosition);

    const auto steps = TakeSteps();
    ASSERT_EQ(4u, steps.size());
    // The trackbar's move goes out at once, and the swatch shows it.
    ASSERT_EQ(1u, steps[1].size());
    EXPECT_EQ(Quillmark::CmdLineColor, steps[1][0].id);
    ExpectColor({0.0f, 0.0f, 1.0f, 128.0f / 255.0f}, steps[1][0].color);
    EXPECT_TRUE(ColorNear(0x000080, seen.halfSwatch.overBlack, 2)) << ColorText(seen.halfSwatch.overBlack);
    EXPECT_TRUE(ColorNear(0x7F7FFF, seen.halfSwatch.overWhite, 2)) << ColorText(seen.halfSwatch.overWhite);
    // OK sends the opacity that the trackbar and the edit show.
    ASSERT_FALSE(steps[3].empty());
    EXPECT_EQ(Quillmark::CmdLineColor, steps[3].back().id);
    ExpectColor(kBlue, steps[3].back().color);
    const Swatch blue = SwatchOnceIt(m_line, [](const Swatch& shown) { return shown.overWhite == 0x0000FF; });
    EXPECT_EQ(0x0000FFu, blue.overWhite);
}

TEST_F(BottomRightBarTest, MouseOverTheChooserSendsTheColourBeingBuilt)
{
    MakeTheBar();
    Choose(m_fill, [&](HWND chooser) {
        SetControlText(chooser, COLOR_RED, L"10");
        SetControlText(chooser, COLOR_GREEN, L"20");
        SetControlText(chooser, COLOR_BLUE, L"30");
        Mark();
        SendMessageW(chooser, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        Mark();
        ClickButton(chooser, IDOK);
    });
    const auto steps = TakeSteps();
    ASSERT_EQ(3u, steps.size());
    const D2D1_COLOR_F chosen{10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f};
    ASSERT_EQ(1u, steps[1].size());
    EXPECT_EQ(Quillmark::CmdFillColor, steps[1][0].id);
    ExpectColor(chosen, steps[1][0].color);
    ASSERT_FALSE(steps[2].empty());
    EXPECT_EQ(Quillmark::CmdFillColor, steps[2].back().id);
    ExpectColor(chosen, steps[2].back().color);
    const Swatch chosenShown =
        SwatchOnceIt(m_fill, [](const Swatch& shown) { return ColorNear(0x0A141E, shown.overWhite, 1); });
    EXPECT_TRUE(ColorNear(0x0A141E, chosenShown.overWhite, 1)) << ColorText(chosenShown.overWhite);
}

// The chooser's own preview of the colour follows the numbers typed into its red, green and
// blue edits, and OK takes what they make.
TEST_F(BottomRightBarTest, TheChooserFollowsTheNumbersTypedIntoIt)
{
    MakeTheBar();
    std::wstring hue;
    std::wstring saturation;
    std::wstring luminance;
    Choose(m_line, [&](HWND chooser) {
        SetControlText(chooser, COLOR_RED, L"255");
        SetControlText(chooser, COLOR_BLUE, L"0");
        hue = ControlText(chooser, COLOR_HUE);
        saturation = ControlText(chooser, COLOR_SAT);
        luminance = ControlText(chooser, COLOR_LUM);
        ClickButton(chooser, IDOK);
    });
    // Red on the chooser's scale of 0 to 240, where the blue it started from has the hue 160.
    EXPECT_EQ(L"0", hue);
    EXPECT_EQ(L"240", saturation);
    EXPECT_EQ(L"120", luminance);
    const std::vector<Command> sent = TakeCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Quillmark::CmdLineColor, sent.back().id);
    ExpectColor({1.0f, 0.0f, 0.0f, 1.0f}, sent.back().color);
}

// The dialog's font, one half as large again; the caller deletes it.
HFONT LargerFont(HWND dialog)
{
    LOGFONTW face{};
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    GetObjectW(dialogFont, sizeof(face), &face);
    face.lfHeight = face.lfHeight * 3 / 2;
    face.lfWidth = 0;
    return CreateFontIndirectW(&face);
}

// Keys typed into a field of the chooser, in place of all it held, as the field takes them.
void TypeInto(HWND chooser, int field, const wchar_t* keys)
{
    const HWND edit = GetDlgItem(chooser, field);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* key = keys; *key != L'\0'; ++key) {
        SendMessageW(edit, WM_CHAR, *key, 1);
    }
}

// Every number field takes the whole of its range typed, three digits included, and what is
// typed makes the colour OK gives: 0 to 255 for red, green, blue and the opacity, 0 to 239 for
// the hue and 0 to 240 for the saturation and the luminance. So it does in the dialog's font and
// in one half as large again, as a larger screen font or scale gives the field.
TEST_F(BottomRightBarTest, EachFieldOfTheChooserTakesTheWholeOfItsRangeTyped)
{
    MakeTheBar();
    struct Case {
        const char* name;
        int field;
        // Red, green and blue set before the typing, and the opacity.
        const wchar_t* from[4];
        const wchar_t* typed;
        D2D1_COLOR_F chosen;
    };
    const Case cases[] = {
        {"red", COLOR_RED, {L"0", L"0", L"0", L"255"}, L"255", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"green", COLOR_GREEN, {L"0", L"0", L"0", L"255"}, L"255", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"blue", COLOR_BLUE, {L"0", L"0", L"0", L"255"}, L"255", {0.0f, 0.0f, 1.0f, 1.0f}},
        {"hue", COLOR_HUE, {L"255", L"0", L"0", L"255"}, L"160", {0.0f, 0.0f, 1.0f, 1.0f}},
        {"saturation", COLOR_SAT, {L"192", L"64", L"64", L"255"}, L"240", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"luminance", COLOR_LUM, {L"255", L"0", L"0", L"255"}, L"240", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"opacity", IDC_OPACITY, {L"0", L"0", L"255", L"0"}, L"255", {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const bool larger : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (larger ? " in a larger font" : ""));
            std::wstring shown;
            HFONT font = nullptr;
            Choose(m_line, [&](HWND chooser) {
                SetControlText(chooser, COLOR_RED, c.from[0]);
                SetControlText(chooser, COLOR_GREEN, c.from[1]);
                SetControlText(chooser, COLOR_BLUE, c.from[2]);
                SetControlText(chooser, IDC_OPACITY, c.from[3]);
                if (larger) {
                    font = LargerFont(chooser);
                    SendDlgItemMessageW(chooser, c.field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
                }
                TypeInto(chooser, c.field, c.typed);
                shown = ControlText(chooser, c.field);
                ClickButton(chooser, IDOK);
            });
            if (font != nullptr) {
                DeleteObject(font);
            }
            EXPECT_EQ(std::wstring(c.typed), shown);
            const std::vector<Command> sent = TakeCommands();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(Quillmark::CmdLineColor, sent.back().id);
            const D2D1_COLOR_F& color = sent.back().color;
            // The chooser's own conversion from hue, saturation and luminance rounds a little.
            EXPECT_NEAR(c.chosen.r, color.r, 3.0f / 255.0f);
            EXPECT_NEAR(c.chosen.g, color.g, 3.0f / 255.0f);
            EXPECT_NEAR(c.chosen.b, color.b, 3.0f / 255.0f);
            EXPECT_NEAR(c.chosen.a, color.a, 0.5f / 255.0f);
        }
    }
}

// Whether a field shows the whole of its text: its first character no further left, and its
// last no further right, than the field's text area, as the field has scrolled them.
bool ShowsWhole(HWND field)
{
    const std::wstring text = Quillmark::Testing::WindowText(field);
    if (text.empty()) {
        return true;
    }
    RECT area{};
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const LRESULT first = SendMessageW(field, EM_POSFROMCHAR, 0, 0);
    const HDC context = GetDC(field);
    const HGDIOBJ font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, font);
    ReleaseDC(field, context);
    const int left = static_cast<short>(LOWORD(first));
    return left >= area.left && left + extent.cx <= area.right;
}

// A number typed into a field of the chooser shows whole, and a number past the most the field
// takes (255 for red, green and blue, 239 for the hue, 240 for the saturation) shows as that
// most; OK chooses the colour the fields show, which the canvas stores. Three digits show whole
// in the dialog's font and in one half as large again, as a font with wider digits shows them.
TEST_F(BottomRightBarTest, ANumberTypedIntoTheChooserShowsWholeAndIsChosenAsItShows)
{
    MakeTheBar();
    Quillmark::DrawDevice canvas;
    m_main->onCommand = [&](const Command& command) {
        if (command.id == Quillmark::CmdLineColor) {
            canvas.SetLineColor(&command.color);
        }
    };
    struct Case {
        int field;
        const wchar_t* typed;
        // In a font of the field one half as large again.
        bool larger;
        const wchar_t* shown;
        // Red, green and blue of the colour chosen, from red 0, green 0 and blue 255: the hue 160,
        // the saturation 240 and the luminance 120.
        int chosen[3];
    };
    const Case cases[] = {
        {COLOR_RED, L"0", false, L"0", {0, 0, 255}},
        {COLOR_RED, L"7", false, L"7", {7, 0, 255}},
        {COLOR_RED, L"128", false, L"128", {128, 0, 255}},
        {COLOR_RED, L"255", false, L"255", {255, 0, 255}},
        {COLOR_RED, L"300", false, L"255", {255, 0, 255}},
        {COLOR_GREEN, L"300", false, L"255", {0, 255, 255}},
        {COLOR_BLUE, L"300", false, L"255", {0, 0, 255}},
        {COLOR_RED, L"128", true, L"128", {128, 0, 255}},
        {COLOR_GREEN, L"300", true, L"255", {0, 255, 255}},
        {COLOR_HUE, L"300", false, L"239", {255, 0, 6}},
        {COLOR_SAT, L"300", false, L"240", {0, 0, 255}},
    };
    for (const Case& c : cases) {
        const std::wstring typed(c.typed);
        SCOPED_TRACE(::testing::Message() << "field " << c.field << ", typed " << std::string(typed.begin(), typed.end())
                                          << (c.larger ? " in a larger font" : ""));
        std::wstring shown;
        bool whole = false;
        HFONT font = nullptr;
        Choose(m_line, [&](HWND chooser) {
            SetControlText(chooser, COLOR_RED, L"0");
            SetControlText(chooser, COLOR_GREEN, L"0");
            SetControlText(chooser, COLOR_BLUE, L"255");
            if (c.larger) {
                font = LargerFont(chooser);
                SendDlgItemMessageW(chooser, c.field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            }
            TypeInto(chooser, c.field, c.typed);
            shown = ControlText(chooser, c.field);
            whole = ShowsWhole(GetDlgItem(chooser, c.field));
            ClickButton(chooser, IDOK);
        });
        if (font != nullptr) {
            DeleteObject(font);
        }
        EXPECT_EQ(std::wstring(c.shown), shown);
        EXPECT_TRUE(whole) << "the field shows only part of " << std::string(shown.begin(), shown.end());
        const D2D1_COLOR_F chosen{c.chosen[0] / 255.0f, c.chosen[1] / 255.0f, c.chosen[2] / 255.0f, 1.0f};
        const std::vector<Command> sent = TakeCommands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Quillmark::CmdLineColor, sent.back().id);
        ExpectColor(chosen, sent.back().color);
        D2D1_COLOR_F stored{};
        ASSERT_EQ(ERROR_SUCCESS, Quillmark::ReadRegistryColor(Quillmark::Settings::kLineColor.name, stored));
        ExpectColor(chosen, stored);
    }
}

// The main window passes the colours on to a canvas, which keeps them and stores them, as the
// preview pane does.
TEST_F(BottomRightBarTest, CancelPutsTheKeptColourBackOnTheCanvasTheSwatchAndTheSettings)
{
    MakeTheBar();
    Quillmark::DrawDevice canvas;
    m_main->onCommand = [&](const Command& command) {
        if (command.id == Quillmark::CmdLineColor) {
            canvas.SetLineColor(&command.color);
        }
    };
    Swatch whileOpen{};
    Choose(m_line, [&](HWND chooser) {
        SetControlText(chooser, COLOR_RED, L"200");
        DragOpacity(chooser, 60);
        Quillmark::Testing::PumpMessagesUntil([&] {
            whileOpen = SwatchOf(m_line);
            return !ColorNear(0x0000FF, whileOpen.overWhite, 8);
        });
        ClickButton(chooser, IDCANCEL);
    });
    EXPECT_FALSE(ColorNear(0x0000FF, whileOpen.overWhite, 8)) << "the swatch did not follow the live colour";
    const std::vector<Command> sent = TakeCommands();
    ASSERT_EQ(2u, sent.size());
    ExpectColor({200.0f / 255.0f, 0.0f, 1.0f, 60.0f / 255.0f}, sent.front().color);
    ExpectColor(kBlue, sent.back().color);
    D2D1_COLOR_F stored{};
    ASSERT_EQ(ERROR_SUCCESS, Quillmark::ReadRegistryColor(Quillmark::Settings::kLineColor.name, stored));
    ExpectColor(kBlue, stored);
    const Swatch blue = SwatchOnceIt(m_line, [](const Swatch& shown) {
        return shown.overBlack == 0x0000FF && shown.overWhite == 0x0000FF;
    });
    EXPECT_EQ(0x0000FFu, blue.overBlack);
    EXPECT_EQ(0x0000FFu, blue.overWhite);

    // The next chooser starts from the kept colour.
    std::wstring red;
    std::wstring opacity;
    Choose(m_line, [&](HWND chooser) {
        red = ControlText(chooser, COLOR_RED);
        opacity = ControlText(chooser, IDC_OPACITY);
        ClickButton(chooser, IDCANCEL);
    });
    EXPECT_EQ(L"0", red);
    EXPECT_EQ(L"255", opacity);
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A chooser's record lives in its caller's frame: once the chooser has returned, the hook
// must not write into it, whatever dialog's messages it gets.
TEST_F(BottomRightBarTest, HookLetsGoOfTheRecordWhenTheChooserReturns)
{
    MakeTheBar();
    Quillmark::ColorDialogContext context{255, Quillmark::CmdLineColor, nullptr};
    COLORREF custom[16] = {};
    CHOOSECOLORW record{};
    record.lStructSize = sizeof(record);
    record.hwndOwner = m_mainHandle;
    record.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    record.rgbResult = RGB(1, 2, 3);
    record.lpCustColors = custom;
    record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    record.lCustData = reinterpret_cast<LPARAM>(&context);
    record.lpfnHook = Quillmark::ColorDialogHook;
    record.lpTemplateName = MAKEINTRESOURCEW(IDD_COLOR);
    HWND used = nullptr;
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        used = self.WaitForDialog(L"Color");
        ClickButton(used, IDCANCEL);
    });
    EXPECT_FALSE(Quillmark::RunColorChooser(record));
    driver.Finish();
    TakeCommands();
    const COLORREF before = record.rgbResult;

    // A dialog with the chooser's controls, as the next chooser is during its own set-up,
    // before the hook's WM_INITDIALOG.
    const HWND next = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_COLOR), m_mainHandle,
                                         PlainDialogProc, 0);
    ASSERT_NE(nullptr, next);
    SetDlgItemTextW(next, COLOR_RED, L"99");
    SetDlgItemTextW(next, IDC_OPACITY, L"40");
    const HWND trackbar = GetDlgItem(next, IDC_OPACITY_TRACKBAR);
    for (const HWND dialog : {next, used}) {
        Quillmark::ColorDialogHook(dialog, WM_COMMAND, MAKEWPARAM(COLOR_RED, EN_CHANGE),
                                   reinterpret_cast<LPARAM>(GetDlgItem(next, COLOR_RED)));
        Quillmark::ColorDialogHook(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPACITY, EN_CHANGE),
                                   reinterpret_cast<LPARAM>(GetDlgItem(next, IDC_OPACITY)));
        Quillmark::ColorDialogHook(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 12), reinterpret_cast<LPARAM>(trackbar));
        Quillmark::ColorDialogHook(dialog, WM_MOUSEMOVE, 0, 0);
    }
    DestroyWindow(next);
    EXPECT_EQ(before, record.rgbResult);
    EXPECT_EQ(255, context.alpha);
    EXPECT_TRUE(TakeCommands().empty());
}

} // namespace QuillmarkTest

// Every text of the dialogs and of the bars' tooltips shows whole, in every language folder, at
// 96 and at 144 DPI: drawn in its control's font, its ink fits the room the control draws it
// in. The DPI is read once per process, so the 144-DPI check runs in a child copy of this
// program.
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include "common/CommandId.h"
#include "common/Localization.h"
#include "framework/IWindowFactory.h"
#include "framework/WindowFactory.h"
#include "panes/AboutDialog.h"
#include "panes/ColorChooser.h"
#include "panes/YesNoDialog.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "resources/Resource.h"
#include "testing/ChildProcess.h"
#include "testing/DialogDriver.h"
#include "testing/ScreenDpi.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TextOnScreen.h"
#include "testing/Utf8.h"

namespace QuillmarkTest {
namespace {

using Probe = Quillmark::WindowPreviewProbe;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::DrawnInkBounds;
using Quillmark::Testing::MeasuredTextWidth;
using Quillmark::Testing::Utf8;
using Quillmark::Testing::WindowText;

constexpr wchar_t kChildVariable[] = L"QUILLMARK_TEXT_FIT_CHILD";

// A language of each folder the program ships; Korean has none and gets the base folder.
struct Language {
    LANGID id;
    const char* folder;
};
constexpr Language kLanguages[] = {
    {0x0412, "Base"}, {0x0409, "en"}, {0x0407, "de"}, {0x0C0A, "es"},
    {0x040C, "fr"},   {0x0411, "ja"}, {0x0804, "zh-Hans"}, {0x0404, "zh-Hant"},
};

// What the controls keep between their edge and their text: a push button its raised edge, a
// group box the indent of its caption on each side.
constexpr int kButtonEdge = 2;
constexpr int kGroupCaptionIndent = 7;

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

RECT ClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

bool IsGroupBox(HWND control)
{
    return ClassOf(control) == L"Button" && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

int EditRoom(HWND edit)
{
    const auto margins = static_cast<DWORD>(SendMessageW(edit, EM_GETMARGINS, 0, 0));
    return ClientOf(edit).right - LOWORD(margins) - HIWORD(margins);
}

// A rectangle of a control's client area in its dialog's client coordinates.
RECT InDialog(HWND control, RECT rect)
{
    MapWindowPoints(control, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}


// Where a text is drawn: the room it is placed in, in its dialog's client coordinates, with
// DrawTextW's alignment flags (DT_CENTER, DT_RIGHT, DT_VCENTER; left and top otherwise). A
// room without a height is only checked across.
struct TextPlace {
    RECT room;
    UINT flags;
};

// The texts that do not show whole.
class TextRooms {
public:
    explicit TextRooms(std::string language) : m_language(std::move(language)) {}

    // The caption and every visible control of a dialog; an edit is checked with the widest
    // value it holds, a read-only text of many lines whole, and any other edit not (a free text
    // scrolls).
    void CheckDialog(HWND dialog, const std::string& name, const std::map<int, std::wstring>& widestValues = {})
    {
        if (dialog == nullptr) {
            ADD_FAILURE() << m_language << ": no " << name;
            return;
        }
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        const HFONT captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
        const int captionRoom = ClientOf(dialog).right - GetSystemMetrics(SM_CXSIZE) - 2 * GetSystemMetrics(SM_CXEDGE);
        Check(name + " caption", captionFont, WindowText(dialog), {{0, 0, captionRoom, 0}, DT_NOPREFIX});
        DeleteObject(captionFont);

        // A text must not run under another control; a group box only frames the others.
        std::vector<HWND> controls;
        for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
             control = GetWindow(control, GW_HWNDNEXT)) {
            if (IsWindowVisible(control)) {
                controls.push_back(control);
            }
        }
        for (const HWND control : controls) {
            std::vector<RECT> others;
            for (const HWND other : controls) {
                if (other != control && !IsGroupBox(other)) {
                    others.push_back(InDialog(other, ClientOf(other)));
                }
            }
            const int id = GetDlgCtrlID(control);
            const auto widest = widestValues.find(id);
            CheckControl(control, name + " control " + std::to_string(id),
                         widest == widestValues.end() ? nullptr : &widest->second, others);
        }
    }

    // A tooltip control showing the text: it sizes itself to the text as its font measures it.
    void CheckToolTip(HWND toolTip, const std::wstring& text)
    {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(toolTip, WM_GETFONT, 0, 0));
        Check("tooltip", font, text, {{0, 0, MeasuredTextWidth(font, text, DT_NOPREFIX), 0}, DT_NOPREFIX});
    }

    const std::vector<std::string>& Cuts() const { return m_cuts; }

private:
    void CheckControl(HWND control, const std::string& where, const std::wstring* widestValue,
                      const std::vector<RECT>& others)
    {
        const std::wstring className = ClassOf(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        const RECT client = InDialog(control, ClientOf(control));
        if (className == L"Static") {
            const LONG type = style & SS_TYPEMASK;
            const UINT prefix = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
            if (type == SS_LEFT || type == SS_LEFTNOWORDWRAP) {
                Check(where, font, WindowText(control), {client, prefix}, others);
            } else if (type == SS_CENTER) {
                Check(where, font, WindowText(control), {client, prefix | DT_CENTER}, others);
            } else if (type == SS_RIGHT) {
                Check(where, font, WindowText(control), {client, prefix | DT_RIGHT}, others);
            }
        } else if (className == L"Button") {
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX) {
                RECT caption = client;
                InflateRect(&caption, -kGroupCaptionIndent, 0);
                Check(where, font, WindowText(control), {caption, 0}, others);
            } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                RECT face = client;
                InflateRect(&face, -kButtonEdge, -kButtonEdge);
                Check(where, font, WindowText(control), {face, DT_CENTER | DT_VCENTER}, others);
            }
        } else if (className == L"Edit") {
            if (widestValue != nullptr) {
                Check(where, font, *widestValue, {{0, 0, EditRoom(control), 0}, DT_NOPREFIX});
            } else if ((style & (ES_MULTILINE | ES_READONLY)) == (ES_MULTILINE | ES_READONLY)) {
                CheckEveryLineShows(control, where, font);
            }
        } else if (className == L"ComboBox") {
            // Whichever entry is chosen shows in the edit field.
            COMBOBOXINFO info{};
            info.cbSize = sizeof(info);
            GetComboBoxInfo(control, &info);
            const TextPlace field{{0, 0, EditRoom(info.hwndItem), 0}, DT_NOPREFIX};
            const auto count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
            for (int entry = 0; entry < count; ++entry) {
                std::wstring text(static_cast<size_t>(SendMessageW(control, CB_GETLBTEXTLEN, entry, 0)), L'\0');
                SendMessageW(control, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(text.data()));
                Check(where + " entry " + std::to_string(entry), font, text, field);
            }
        }
    }

    // A read-only text of many lines has no scroll bar to reach lines below its field: the
    // line of its last character must end inside the field.
    void CheckEveryLineShows(HWND edit, const std::string& where, HFONT font)
    {
        const int length = GetWindowTextLengthW(edit);
        if (length == 0) {
            return;
        }
        RECT field{};
        SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&field));
        const auto lastCharacter = static_cast<DWORD>(SendMessageW(edit, EM_POSFROMCHAR, length - 1, 0));
        const int lastLineBottom = static_cast<short>(HIWORD(lastCharacter)) + LineHeight(font);
        const auto firstShown = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
        if (firstShown != 0 || lastLineBottom > field.bottom) {
            std::ostringstream cut;
            cut << m_language << ", " << where << ": " << SendMessageW(edit, EM_GETLINECOUNT, 0, 0)
                << " lines end at " << lastLineBottom << " in a field of " << field.top << " to " << field.bottom
                << ", from line " << firstShown;
            m_cuts.push_back(cut.str());
        }
    }

    // The text placed in its room as the control places it: its ink must lie inside the room
    // and clear of the other controls.
    void Check(const std::string& where, HFONT font, const std::wstring& text, const TextPlace& place,
               const std::vector<RECT>& others = {})
    {
        if (text.empty()) {
            return;
        }
        const RECT& room = place.room;
        const UINT prefix = place.flags & DT_NOPREFIX;
        RECT measured{};
        measured.right = MeasuredTextWidth(font, text, prefix);
        POINT origin{room.left, room.top};
        if ((place.flags & DT_RIGHT) != 0) {
            origin.x = room.right - measured.right;
        } else if ((place.flags & DT_CENTER) != 0) {
            origin.x = room.left + (room.right - room.left - measured.right) / 2;
        }
        RECT ink = DrawnInkBounds(font, text, prefix);
        if ((place.flags & DT_VCENTER) != 0) {
            origin.y = room.top + (room.bottom - room.top - LineHeight(font)) / 2;
        }
        OffsetRect(&ink, origin.x, origin.y);
        const bool across = ink.left >= room.left && ink.right <= room.right;
        const bool down = room.bottom == room.top || (ink.top >= room.top && ink.bottom <= room.bottom);
        bool covered = false;
        for (const RECT& other : others) {
            RECT overlap{};
            covered = covered || IntersectRect(&overlap, &ink, &other) != FALSE;
        }
        if (!across || !down || covered) {
            std::ostringstream cut;
            cut << m_language << ", " << where << ": \"" << Utf8(text) << "\" inked at (" << ink.left << ", "
                << ink.top << ")-(" << ink.right << ", " << ink.bottom << ") in a room of (" << room.left << ", "
                << room.top << ")-(" << room.right << ", " << room.bottom << ")"
                << (covered ? " under another control" : "");
            m_cuts.push_back(cut.str());
        }
    }

    static int LineHeight(HFONT font)
    {
        HDC screen = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen, &metrics);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        return metrics.tmHeight;
    }

    std::string m_language;
    std::vector<std::string> m_cuts;
};

std::string Describe(const std::vector<std::string>& cuts)
{
    std::string text;
    for (const std::string& cut : cuts) {
        text += cut + "\n";
    }
    return text;
}

// The tooltip control the framework made for a window of this thread.
HWND ToolTipOf(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            if (ClassOf(window) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == search->owner) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts every dialog and tooltip of the program shows, checked in each language.
class TextFit {
public:
    TextFit()
    {
        capture.devices.SetCameras({FakeCamera{L"Cam A", L"a", {L"MJPG,1280 x 720"}, 0, {30}, 0}});
        capture.SetAudioDevices({{L"Microphone", {L"PCM"}, 0, L"{microphone}"}});
    }

    std::vector<std::string> CheckEveryLanguage()
    {
        std::vector<std::string> cuts;
        for (const Language& language : kLanguages) {
            RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
            Quillmark::LoadLocalization(language.id);
            TextRooms rooms(language.folder);
            CheckPaneDialogs(rooms);
            CheckColorChooser(rooms);
            CheckQuestions(rooms);
            CheckAbout(rooms);
            CheckToolTips(rooms);
            cuts.insert(cuts.end(), rooms.Cuts().begin(), rooms.Cuts().end());
        }
        Quillmark::LoadLocalization(0x0409);
        return cuts;
    }

private:
    // A modal dialog of this thread, checked from the driver's thread and then closed.
    template <class Open>
    void CheckModal(TextRooms& rooms, const std::wstring& caption, const std::string& name,
                    const std::map<int, std::wstring>& widestValues, Open open)
    {
        DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
            const HWND dialog = self.WaitForDialog(caption);
            rooms.CheckDialog(dialog, name, widestValues);
            if (dialog != nullptr) {
                Quillmark::Testing::PostClose(dialog);
            }
        });
        open();
        driver.Finish();
        EXPECT_TRUE(driver.UnexpectedDialogs().empty())
            << Quillmark::Testing::DescribeDialogs(driver.UnexpectedDialogs());
    }

    void CheckPaneDialogs(TextRooms& rooms)
    {
        PreviewWindows windows(capture);
        windows.Create();
        CheckModal(rooms, Quillmark::Localize(L"F0z-JX-Cv5.title"), "settings", {},
                   [&] { windows.Preview()->ShowSettingsDialog(); });
        POINT at{100, 100};
        windows.Send(WM_COMMAND, Quillmark::CmdSelfTimer, reinterpret_cast<LPARAM>(&at));
        const HWND timer = Probe::TimerDialog(windows.Pane());
        rooms.CheckDialog(timer, "interval timer",
                          {{IDC_HOURS, L"99"}, {IDC_MINUTES, L"60"}, {IDC_SECONDS, L"60"}, {IDC_COUNT, L"9999"}});
        // Running, the button reads "Pause".
        Quillmark::Testing::ClickButton(timer, IDC_RUN);
        rooms.CheckDialog(timer, "running interval timer");
        Quillmark::Testing::ClickButton(timer, IDC_RUN);
        SendMessageW(timer, WM_CLOSE, 0, 0);
        windows.Destroy();
    }

    void CheckColorChooser(TextRooms& rooms)
    {
        Quillmark::ColorDialogContext context{255, Quillmark::CmdLineColor, nullptr};
        COLORREF custom[16] = {};
        CHOOSECOLORW record{};
        record.lStructSize = sizeof(record);
        record.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
        record.rgbResult = RGB(255, 255, 255);
        record.lpCustColors = custom;
        record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
        record.lCustData = reinterpret_cast<LPARAM>(&context);
        record.lpfnHook = Quillmark::ColorDialogHook;
        record.lpTemplateName = MAKEINTRESOURCEW(IDD_COLOR);
        // Hue runs to 239, saturation and luminance to 240, the colours and the opacity to 255.
        CheckModal(rooms, Quillmark::Localize(L"Color"), "colour chooser",
                   {{COLOR_HUE, L"239"},
                    {COLOR_SAT, L"240"},
                    {COLOR_LUM, L"240"},
                    {COLOR_RED, L"255"},
                    {COLOR_GREEN, L"255"},
                    {COLOR_BLUE, L"255"},
                    {IDC_OPACITY, L"255"}},
                   [&] { Quillmark::RunColorChooser(record); });
    }

    void CheckQuestions(TextRooms& rooms)
    {
        for (const wchar_t* question : {L"Will you stop recording ?", L"Will Stop Self Timer ?"}) {
            const std::wstring text = Quillmark::Localize(question);
            CheckModal(rooms, L"", "question", {}, [&] { Quillmark::ShowYesNoDialog(nullptr, text.c_str()); });
        }
    }

    void CheckAbout(TextRooms& rooms)
    {
        CheckModal(rooms, Quillmark::Localize(L"5kV-Vb-QxS.title"), "About", {}, [&] {
            DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, Quillmark::AboutDialogProc,
                            0);
        });
    }

    // Every tip of the bars, on the tooltip the framework makes for a window, as each bar
    // control has one.
    void CheckToolTips(TextRooms& rooms)
    {
        Quillmark::ComPtr<IWindowFactory> factory;
        ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&factory));
        Quillmark::ComPtr<IWindow> window;
        ASSERT_EQ(S_OK, factory->CreateWindowWithoutHandler(0, 0, 40, 40, nullptr, &window));
        HWND handle = nullptr;
        window->GetWindowHandle(&handle);
        bool added = false;
        for (const Quillmark::StringTable& table : Quillmark::BuiltInStringTables()) {
            for (const Quillmark::LocalizedText& entry : table.texts) {
                if (!std::wstring_view(entry.key).ends_with(L".ibShadowedToolTip")) {
                    continue;
                }
                const std::wstring text = Quillmark::Localize(entry.key);
                if (added) {
                    window->SetToolTipText(text.c_str());
                } else {
                    window->AddToolTip(text.c_str());
                    added = true;
                }
                rooms.CheckToolTip(ToolTipOf(handle), text);
            }
        }
        DestroyWindow(handle);
    }

    Quillmark::Testing::SettingsKeySnapshot settings;
    FakeCapture capture;
};

class TextFitTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace

TEST_F(TextFitTest, EveryTextShowsWholeInEveryLanguageAt96Dpi)
{
    TextFit fit;
    const std::vector<std::string> cuts = fit.CheckEveryLanguage();
    EXPECT_TRUE(cuts.empty()) << Describe(cuts);
}

TEST(TextFitAtHighDpiTest, EveryTextShowsWholeInEveryLanguageAt144Dpi)
{
    Quillmark::Testing::ScreenDpi dpi(144);
    // Eight languages' dialogs take the child longer than the usual bound on a busy machine
    // (over 100 s seen at a load of 48 on 8 cores).
    constexpr DWORD kChildTimeout = 500000;
    const auto exitCode =
        Quillmark::Testing::RunTestsInChildProcess(L"TextFitChild.*", {{kChildVariable, L"1"}}, kChildTimeout);
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(0u, *exitCode) << "the child's checks failed; its output is above";
}

class TextFitChild : public TextFitTest {};

TEST_F(TextFitChild, EveryTextShowsWholeInEveryLanguageAtTheScreensDpi)
{
    if (!Quillmark::Testing::IsChildProcess(kChildVariable)) {
        GTEST_SKIP() << "runs as the child of EveryTextShowsWholeInEveryLanguageAt144Dpi";
    }
    TextFit fit;
    const std::vector<std::string> cuts = fit.CheckEveryLanguage();
    EXPECT_TRUE(cuts.empty()) << Describe(cuts);
}

} // namespace QuillmarkTest

// The program in a language of each script, as a person meets its system controls: a bar
// button's tooltip, the settings dialog with its language list, and the About window. Every
// character shows as itself, never as a box, and no text is cut off.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "resources/Resource.h"
#include "testing/TextOnScreen.h"
#include "testing/Utf8.h"

namespace QuillmarkTest {

namespace {

using Quillmark::Testing::CountMissingGlyphBoxes;
using Quillmark::Testing::DrawnInkBounds;
using Quillmark::Testing::InkBounds;
using Quillmark::Testing::Screenshot;
using Quillmark::Testing::ShotOnceTextShows;
using Quillmark::Testing::Utf8;

struct LanguageCase {
    const char* name;
    DWORD language;
    // The tooltips of the snapshot, settings and About buttons in the language.
    const wchar_t* snapshotTip;
    const wchar_t* settingsTip;
    const wchar_t* aboutTip;
};

const LanguageCase kLanguages[] = {
    {"Latin", 0x0409, L"Snapshot with your drawing", L"Setting", L"About"},
    {"TraditionalChinese", 0x0404, L"拍攝含繪圖的快照", L"設定", L"關於"},
    {"Japanese", 0x0411, L"描画を含めてスナップショット", L"設定", L"バージョン情報"},
};

// A rectangle of a window's screen in the coordinates of a screenshot of the whole window.
RECT InWindow(HWND window, RECT screen)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    OffsetRect(&screen, -frame.left, -frame.top);
    return screen;
}

RECT ClientInWindow(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return InWindow(window, client);
}

// The caption bar of a dialog's frame, up to its close box.
RECT CaptionInWindow(HWND dialog)
{
    const RECT client = ClientInWindow(dialog);
    return RECT{client.left, 0, client.right - 2 * GetSystemMetrics(SM_CXSIZE), client.top};
}

// The close box at the right end of a dialog's caption bar.
RECT CloseBoxInWindow(HWND dialog)
{
    const RECT caption = CaptionInWindow(dialog);
    const RECT client = ClientInWindow(dialog);
    return RECT{client.right - GetSystemMetrics(SM_CXSIZE), caption.top, client.right, caption.bottom};
}

// Whether the box shows a cross: its black strokes mirror each other left to right and top to
// bottom, as no letter does.
bool ShowsACross(const Screenshot& shot, const RECT& box)
{
    const auto black = [&](LONG x, LONG y) {
        const uint32_t rgb = shot.Pixel(x, y);
        return rgb != 0xFFFFFFFFu && ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 80;
    };
    RECT strokes{box.right, box.bottom, box.left, box.top};
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            if (black(x, y)) {
                strokes = RECT{std::min(strokes.left, x), std::min(strokes.top, y), std::max(strokes.right, x + 1),
                               std::max(strokes.bottom, y + 1)};
            }
        }
    }
    if (strokes.right - strokes.left < 4 || strokes.bottom - strokes.top < 4) {
        return false;
    }
    int inked = 0;
    int mirrored = 0;
    for (LONG y = strokes.top; y < strokes.bottom; ++y) {
        for (LONG x = strokes.left; x < strokes.right; ++x) {
            if (black(x, y)) {
                ++inked;
                mirrored += black(strokes.right - 1 - (x - strokes.left), y) &&
                                    black(x, strokes.bottom - 1 - (y - strokes.top))
                                ? 1
                                : 0;
            }
        }
    }
    return mirrored * 10 >= inked * 9;
}

RECT ControlInWindow(HWND dialog, int id)
{
    RECT control{};
    GetWindowRect(GetDlgItem(dialog, id), &control);
    return InWindow(dialog, control);
}


// A window the program shows, as it looks once it has drawn.
struct Shown {
    HWND window = nullptr;
    Screenshot shot;
};

// The next window of the class the program shows, once the text it draws shows. Its
// screenshot is kept under the name.
Shown WaitAndKeep(Journey& journey, const std::wstring& className, const std::wstring& name)
{
    constexpr DWORD kTextShowsWithin = 30000;
    Shown shown;
    shown.window = journey.WaitForWindow(className);
    if (shown.window == nullptr) {
        return shown;
    }
    shown.shot = ShotOnceTextShows(shown.window, ClientInWindow(shown.window), kTextShowsWithin);
    journey.Keep(shown.shot, name);
    return shown;
}

bool Gone(HWND window)
{
    return Journey::WaitUntil([&] { return !IsWindowVisible(window); });
}

class LanguageJourney : public testing::TestWithParam<LanguageCase> {};

} // namespace

TEST_P(LanguageJourney, ShowsEveryCharacterWhole)
{
    const LanguageCase& language = GetParam();
    Journey journey(JourneySetup{StandInCamera::None, L"MJPG 640x480 VIH", language.language});
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();

    // A tooltip, in the system's status font, shows all of its text: as wide as the same text
    // drawn with nothing in its way.
    const HWND snapshot = journey.Control(language.snapshotTip);
    ASSERT_NE(nullptr, snapshot) << Utf8(language.snapshotTip);
    journey.MoveTo(Journey::MiddleOf(snapshot));
    const auto [tip, tipShot] = WaitAndKeep(journey, L"tooltips_class32", L"tooltip");
    ASSERT_NE(nullptr, tip) << "no tooltip showed";
    const RECT tipText = ClientInWindow(tip);
    EXPECT_EQ(0, CountMissingGlyphBoxes(tipShot, tipText)) << "boxes in the tooltip";
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    const HFONT statusFont = CreateFontIndirectW(&metrics.lfStatusFont);
    const RECT whole = DrawnInkBounds(statusFont, language.snapshotTip, DT_NOPREFIX);
    DeleteObject(statusFont);
    const RECT shown = InkBounds(tipShot, tipText);
    EXPECT_GE(shown.right - shown.left, whole.right - whole.left - 1) << "the tooltip cuts its text off";

    // The settings dialog: its caption, labels, buttons and lists.
    journey.Click(language.settingsTip);
    const auto [settings, settingsShot] = WaitAndKeep(journey, L"#32770", L"settings");
    ASSERT_NE(nullptr, settings) << "no settings dialog showed";
    EXPECT_EQ(0, CountMissingGlyphBoxes(settingsShot, CaptionInWindow(settings))) << "boxes in the caption";
    EXPECT_TRUE(ShowsACross(settingsShot, CloseBoxInWindow(settings))) << "the close box shows no cross";
    EXPECT_EQ(0, CountMissingGlyphBoxes(settingsShot, ClientInWindow(settings))) << "boxes in the dialog";

    // The language list names every language in its own script.
    RECT combo{};
    GetWindowRect(GetDlgItem(settings, IDC_LANGUAGE), &combo);
    journey.ClickAt(POINT{combo.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1, (combo.top + combo.bottom) / 2});
    const auto [list, listShot] = WaitAndKeep(journey, L"ComboLBox", L"languages");
    ASSERT_NE(nullptr, list) << "the language list did not drop down";
    const RECT listArea = ClientInWindow(list);
    const RECT listText = InkBounds(listShot, listArea);
    EXPECT_FALSE(IsRectEmpty(&listText)) << "the language list is empty";
    EXPECT_EQ(0, CountMissingGlyphBoxes(listShot, listArea)) << "boxes in the language list";
    journey.Press(VK_ESCAPE);
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(settings, IDCANCEL)));
    ASSERT_TRUE(Gone(settings)) << "the settings dialog did not close";

    // The About window: its caption and title, and the page's text.
    journey.Click(language.aboutTip);
    const auto [about, aboutShot] = WaitAndKeep(journey, L"#32770", L"about");
    ASSERT_NE(nullptr, about) << "no About window showed";
    EXPECT_EQ(0, CountMissingGlyphBoxes(aboutShot, CaptionInWindow(about))) << "boxes in the caption";
    EXPECT_EQ(0, CountMissingGlyphBoxes(aboutShot, ControlInWindow(about, IDC_ABOUT_TITLE))) << "boxes in the title";
    const RECT page = ControlInWindow(about, IDC_ABOUT_BROWSER_HOST);
    const RECT pageText = InkBounds(aboutShot, page);
    EXPECT_GT(pageText.bottom - pageText.top, (page.bottom - page.top) / 3) << "the page shows no text";
    PostMessageW(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Gone(about)) << "the About window did not close";

    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

INSTANTIATE_TEST_SUITE_P(Scripts, LanguageJourney, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

} // namespace QuillmarkTest

// The settings dialog as a person uses it with the mouse: a list opened with a click on its
// arrow, an entry of the open list chosen with a click, "Start Preview", and every choice still
// there when the dialog is opened again and after the program is started again.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "resources/Resource.h"

namespace QuillmarkTest {
namespace {

using Quillmark::Testing::Screenshot;

// The stand-in offers two formats; the program starts the last one, 4:3.
constexpr wchar_t kTwoFormats[] = L"MJPG 640x360 VIH;MJPG 640x480 VIH";
constexpr SIZE kWidePicture{640, 360};

// What the closed list shows: its chosen entry.
std::wstring Shown(HWND list)
{
    const LRESULT entry = SendMessageW(list, CB_GETCURSEL, 0, 0);
    wchar_t text[64] = {};
    if (entry < 0 || SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0) >= 64) {
        return std::wstring();
    }
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
    return text;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

HWND OpenSettings(Journey& journey)
{
    journey.Click(L"Setting");
    return journey.DialogOnceItShows(L"Setting");
}

// The dialog on the screen once it has drawn itself: its face colour in its lower left corner,
// and the same picture twice in a row (the live picture under it would change).
Screenshot DialogAsShown(HWND dialog)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    Screenshot shot = Screenshot::OfWindow(dialog);
    Journey::WaitUntil([&] {
        const Screenshot last = std::exchange(shot, Screenshot::OfWindow(dialog));
        return !shot.Empty() && shot == last &&
               Quillmark::Testing::ColorNear(faceRgb, shot.Pixel(6, shot.Height() - 6), 8);
    });
    return shot;
}

// Opens the list with a click on its arrow and clicks its entry with that text where the open
// list shows it; what went wrong, empty once the closed list shows the entry.
std::string ChooseWithTheMouse(Journey& journey, HWND list, const std::wstring& entry, const std::wstring& what)
{
    const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(entry.c_str()));
    if (index < 0) {
        return "the list has no entry \"" + Narrow(entry) + "\"";
    }
    RECT box{};
    GetWindowRect(list, &box);
    HWND open = nullptr;
    if (!journey.ClickUntil(POINT{box.right - 8, (box.top + box.bottom) / 2},
                            [&] { return (open = journey.WaitForWindow(L"ComboLBox", 0)) != nullptr; })) {
        return "the list does not open";
    }
    journey.Keep(journey.ScreenOf(open), what + L"-open");
    // The open list shows its entries from its top one on, which need not be its first.
    const LRESULT row = SendMessageW(open, LB_GETITEMHEIGHT, 0, 0);
    const LRESULT top = SendMessageW(open, LB_GETTOPINDEX, 0, 0);
    POINT at{0, static_cast<LONG>((index - top) * row + row / 2)};
    RECT client{};
    GetClientRect(open, &client);
    if (at.y < 0 || at.y >= client.bottom) {
        return "the open list does not show the entry";
    }
    at.x = client.right / 2;
    ClientToScreen(open, &at);
    journey.ClickAt(at);
    if (!Journey::WaitUntil([&] { return Shown(list) == entry; })) {
        return "the list shows \"" + Narrow(Shown(list)) + "\"";
    }
    return std::string();
}

struct ListChoice {
    int id;
    const wchar_t* entry;
    const wchar_t* what;
    // The setting it is stored in at once, and its value; none for the choices that wait for
    // "Start Preview".
    const wchar_t* setting;
    DWORD stored;
};

// The format first: choosing it fills the frame rates anew. The language shows at the next
// start; English keeps the journey's words.
const ListChoice kChoices[] = {
    {IDC_VIDEO_FORMAT, L"MJPG,640 x 360", L"format", nullptr, 0},
    {IDC_FRAME_RATE, L"14", L"frame-rate", nullptr, 0},
    {IDC_QUALITY, L"Low", L"quality", Quillmark::Settings::kVideoQuality.name, 2},
    {IDC_FLICKER, L"60Hz", L"flicker", Quillmark::Settings::kVideoFlicker.name, 2},
    {IDC_LANGUAGE, L"English", L"language", Quillmark::Settings::kLanguageId.name, 0x0009},
};

// With the pointer injected, and through the X server as a person's mouse comes.
class SettingsJourney : public testing::TestWithParam<PointerInput> {};

TEST_P(SettingsJourney, ChoicesPickedWithTheMouseFromTheOpenListsAreShownAndKeptAfterARestart)
{
    JourneySetup setup;
    setup.capabilities = kTwoFormats;
    setup.pointer = GetParam();
    Journey journey(setup);
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();

    HWND dialog = OpenSettings(journey);
    ASSERT_NE(nullptr, dialog) << "no settings dialog";
    for (const ListChoice& choice : kChoices) {
        SCOPED_TRACE(Narrow(choice.what));
        const HWND list = GetDlgItem(dialog, choice.id);
        ASSERT_NE(L"", Shown(list));
        ASSERT_NE(choice.entry, Shown(list)) << "the entry to choose is chosen already";
        EXPECT_EQ("", ChooseWithTheMouse(journey, list, choice.entry, choice.what));
        // Stored once the list has told the dialog, which it does when the button comes up.
        if (choice.setting != nullptr) {
            DWORD stored = 99;
            Journey::WaitUntil([&] {
                Quillmark::ReadRegistryDword(choice.setting, stored);
                return stored == choice.stored;
            });
            EXPECT_EQ(choice.stored, stored) << "not stored";
        }
    }
    journey.Keep(DialogAsShown(dialog), L"chosen");
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog); })) << "the settings dialog stays";

    // The camera runs again in the chosen format: its picture is wider than before.
    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    const PicturePlace wide = FittedPicture(pane.right, pane.bottom, kWidePicture.cx, kWidePicture.cy);
    const Screenshot live =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return WrongInPicture(shot, wide).empty(); });
    journey.Keep(live, L"wide");
    EXPECT_EQ("", WrongInPicture(live, wide)) << "the camera's picture is not of the chosen format";

    // Opened again, the dialog shows every choice.
    dialog = OpenSettings(journey);
    ASSERT_NE(nullptr, dialog) << "no settings dialog the second time";
    journey.Keep(DialogAsShown(dialog), L"again");
    for (const ListChoice& choice : kChoices) {
        EXPECT_EQ(choice.entry, Shown(GetDlgItem(dialog, choice.id))) << Narrow(choice.what);
    }
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, IDCANCEL)));
    ASSERT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog); })) << "the settings dialog stays";

    // Started again, the program runs the camera in that format and the dialog shows every
    // choice it kept.
    ASSERT_TRUE(journey.Restart(kWidePicture)) << journey.StartFailure();
    std::wstring resolution;
    Quillmark::ReadRegistryString(Quillmark::Settings::kPreviewResolution.name, resolution);
    EXPECT_EQ(L"MJPG,640 x 360", resolution);
    dialog = OpenSettings(journey);
    ASSERT_NE(nullptr, dialog) << "no settings dialog after the restart";
    journey.Keep(DialogAsShown(dialog), L"restarted");
    for (const ListChoice& choice : kChoices) {
        EXPECT_EQ(choice.entry, Shown(GetDlgItem(dialog, choice.id))) << Narrow(choice.what);
    }
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog); })) << "the settings dialog stays";
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

INSTANTIATE_TEST_SUITE_P(Pointers, SettingsJourney, testing::Values(PointerInput::Injected, PointerInput::XServer),
                         [](const testing::TestParamInfo<PointerInput>& info) {
                             return info.param == PointerInput::XServer ? "XServer" : "Injected";
                         });

} // namespace
} // namespace QuillmarkTest

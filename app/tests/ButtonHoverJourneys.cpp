// The outline a bar's button shows while the pointer is over it.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

int Level(uint32_t rgb)
{
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
}

// Whether the button shows the dark outline along its edges: its edge pixels are darker than
// its background just inside them.
bool Outlined(HWND button)
{
    const Screenshot shot = Screenshot::OfClientArea(button);
    const int width = shot.Width();
    const int height = shot.Height();
    if (width < 8 || height < 8) {
        return false;
    }
    int edge = 0;
    int inside = 0;
    int count = 0;
    for (int x = 2; x < width - 2; ++x) {
        edge += Level(shot.Pixel(x, 0)) + Level(shot.Pixel(x, height - 1));
        inside += Level(shot.Pixel(x, 2)) + Level(shot.Pixel(x, height - 3));
        count += 2;
    }
    return (inside - edge) / count > 40;
}

} // namespace

TEST(ButtonHoverJourney, AButtonIsOutlinedOnlyWhileThePointerIsOverIt)
{
    // The live picture keeps the program busy painting.
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const std::vector<std::wstring> rightBar = {L"Freehand", L"Eraser", L"Line",      L"Arrow",    L"Rectangle",
                                                L"Ellipse",  L"Text",   L"Selection", L"Cut Out", L"Duplicate"};
    const std::vector<std::wstring> leftBar = {L"Undo",
                                               L"Redo",
                                               L"Erase all/selection",
                                               L"Snapshot with your drawing",
                                               L"Import an image file",
                                               L"Export your drawing",
                                               L"Freeze the live view",
                                               L"Interval Timer Shooting",
                                               L"Flip horizontally",
                                               L"Flip vertically"};
    // Each look-up asks the busy program, so the buttons are found once.
    std::map<std::wstring, HWND> buttons;
    for (const ToolTipOfControl& tip : ToolTipsOf(journey.Program())) {
        buttons[tip.text] = tip.control;
    }
    for (const std::wstring& tip : rightBar) {
        ASSERT_NE(nullptr, buttons[tip]) << std::string(tip.begin(), tip.end());
    }
    for (const std::wstring& tip : leftBar) {
        ASSERT_NE(nullptr, buttons[tip]) << std::string(tip.begin(), tip.end());
    }

    // Shapes drawn with tools taken from the right bar, the pointer sweeping over the bars on
    // its way.
    const std::wstring tools[] = {L"Rectangle", L"Ellipse", L"Line"};
    for (int shape = 0; shape < 3; ++shape) {
        journey.MoveTo(Journey::MiddleOf(buttons[leftBar.back()]));
        journey.MoveTo(Journey::MiddleOf(buttons[leftBar.front()]));
        journey.MoveTo(Journey::MiddleOf(buttons[rightBar.back()]));
        journey.ClickAt(Journey::MiddleOf(buttons[tools[shape]]));
        journey.Drag({journey.OnCanvas(200, 80 + shape * 100), journey.OnCanvas(400, 140 + shape * 100)});
    }
    journey.MoveTo(journey.OnCanvas(600, 350));
    Journey::Pause(500);

    std::vector<std::wstring> checked = rightBar;
    checked.insert(checked.end(), leftBar.begin(), leftBar.end());
    for (size_t index = 0; index < checked.size(); ++index) {
        const HWND button = buttons[checked[index]];
        if (!Journey::WaitUntil([&] { return !Outlined(button); })) {
            ADD_FAILURE() << std::string(checked[index].begin(), checked[index].end())
                          << " stays outlined with the pointer on the picture";
            journey.Keep(journey.ScreenOf(journey.Main()), L"outlined-" + std::to_wstring(index));
        }
    }
    journey.Keep(journey.ScreenOf(GetParent(buttons[L"Rectangle"])), L"right-bar");
    journey.Keep(journey.ScreenOf(GetParent(buttons[L"Undo"])), L"left-bar");

    // Over a button, the outline shows.
    const HWND ellipse = buttons[L"Ellipse"];
    journey.MoveTo(Journey::MiddleOf(ellipse));
    EXPECT_TRUE(Journey::WaitUntil([&] { return Outlined(ellipse); }, 30000));
    journey.Keep(Screenshot::OfClientArea(ellipse), L"over-Ellipse");
}

} // namespace QuillmarkTest

#pragma once

#include <array>

#include "common/ChildWindowRect.h"

namespace Quillmark {

// The main window's six children, in the order they are created, laid out and detached.
enum ChildWindowIndex : unsigned int {
    TopBarIndex = 0,
    BottomBarIndex = 1,
    BottomRightBarIndex = 2,
    LeftBarIndex = 3,
    RightBarIndex = 4,
    PreviewIndex = 5,
    ChildWindowCount = 6,
};

inline constexpr std::array<ChildWindowRect, ChildWindowCount> ChildWindowTable = {{
    {L"TopBar", 0, 0, 1000, 50},
    {L"BottomBar", 0, 550, 650, 50},
    {L"BottomRightBar", 650, 550, 350, 50},
    {L"LeftBar", 0, 50, 50, 496},
    {L"RightBar", 950, 50, 50, 496},
    {L"Preview", 50, 50, 900, 500},
}};

} // namespace Quillmark

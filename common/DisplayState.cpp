/*
 * Takes the console display state out of a power broadcast and gives each state value a name for
 * logging.
 */
#include "common/DisplayState.h"

namespace Quillmark {

bool ReadConsoleDisplayState(WPARAM wParam, LPARAM lParam, DWORD* state)
{
    const auto* setting =
        wParam == PBT_POWERSETTINGCHANGE ? reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam) : nullptr;
    // DataLength is checked before Data[0] is read; on false, *state keeps its old value.
    if (setting == nullptr || setting->PowerSetting != kConsoleDisplayState || setting->DataLength < 1) {
        return false;
    }
    *state = setting->Data[0];
    return true;
}

const char* DisplayStateName(DWORD state)
{
    switch (state) {
    case 0:
        return "Off";
    case 1:
        return "On";
    case 2:
        return "Dimmed";
    default:
        return "UNKNOW STATE";
    }
}

} // namespace Quillmark

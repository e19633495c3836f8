#pragma once

#include <windows.h>

// The console display state that WM_POWERBROADCAST reports to windows registered for it.
//
// Threads: pure functions, callable from any thread.
namespace Quillmark {

// {6FE69556-704A-47A0-8F24-C28D936FDA47}: the console display state, 0 off, 1 on, 2 dimmed.
inline constexpr GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0,
                                              {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The state that a WM_POWERBROADCAST's arguments carry, when they are a change of the console
// display state. Only a power-setting change carries a record; other power events use lParam
// for flags, which is never read as an address.
bool ReadConsoleDisplayState(WPARAM wParam, LPARAM lParam, DWORD* state);

// "Off", "On", "Dimmed", or "UNKNOW STATE" for any other value, as the log spells them.
const char* DisplayStateName(DWORD state);

} // namespace Quillmark

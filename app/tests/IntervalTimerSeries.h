#pragma once

#include <string>

#include <windows.h>

#include "app/tests/Journey.h"

// The interval timer's dialog as a person drives it: opened with the left bar's self-timer
// button, its series set in its fields and started with its run button.
//
// Threads: the test's thread.
namespace QuillmarkTest {

// The text a control of the program shows.
std::wstring TextOf(HWND control);

// Clicks the self-timer button, once more when the dialog does not show within the time (a click
// lost on a busy machine); the dialog, or null when none showed (a screenshot of the main window
// is kept then).
HWND OpenIntervalTimer(Journey& journey);

// Sets the interval's seconds and the count, then looks at the dialog as a person does and sets
// them again when it does not show the series asked for, the required time and the shots taken as
// given: on a busy machine a click or a key now and then lands before the program is ready for
// it. Whether the dialog shows them.
bool SetSeries(Journey& journey, HWND dialog, const std::wstring& seconds, const std::wstring& count,
               const std::wstring& required, const std::wstring& taken);

// Clicks the button until it reads the text: whether it came to.
bool ClickUntilItReads(Journey& journey, HWND button, const std::wstring& text);

} // namespace QuillmarkTest

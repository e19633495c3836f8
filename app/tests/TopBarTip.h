#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "app/tests/RunningProgram.h"
#include "testing/Screenshot.h"

// The tips of the top bar's title label, where the program tells what it did or could not do,
// read back from screenshots.
//
// Threads: the test's thread; COM must be started on it, as a journey does.
namespace QuillmarkTest {

// The top bar's title label, where tips show: the bar's one control 180 pixels wide.
HWND TitleLabel(const RunningProgram& program);

// A tip's text as the title label draws it at 96 DPI: Arial of 11 pixels, black on the label's
// grey, in a layout 180 by 30 pixels placed right of the picture and 5 pixels down, a line for
// each line of the text. Top-down rows of 0xRRGGBB, the label's size; empty when it cannot be
// drawn.
std::vector<uint32_t> TipTextAsDrawn(const std::wstring& text);

// How well the label's text matches the drawn text: the share of the pixels inked in either
// that are inked in both.
double TipTextMatch(const Quillmark::Testing::Screenshot& label, const std::vector<uint32_t>& drawn);

// A tip a journey waits for: the title label where it is to show, and its text as the label
// draws it. What is wrong is empty once both are there.
struct ExpectedTip {
    HWND title = nullptr;
    std::vector<uint32_t> drawn;
    std::string wrong;
};
ExpectedTip TipExpected(const RunningProgram& program, const std::wstring& text);

// Screenshots of the title label until its text matches the tip's by more than 0.7, or the time
// has passed; the last one.
Quillmark::Testing::Screenshot TitleLabelOnceItShows(const ExpectedTip& tip, DWORD timeoutMilliseconds = 30000);

} // namespace QuillmarkTest

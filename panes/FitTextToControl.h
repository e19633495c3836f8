#pragma once

#include <span>
#include <string>

#include <windows.h>

namespace Quillmark {

// Gives a dialog control the text in the face of the font it shows (the dialog's; the system's
// default face when it shows none) at the largest point size, from the one asked for down, at
// which the text is narrower than the control. When even the smallest size does not fit (or the
// control or the text has no width) the text is set at the last size tried. Each control keeps
// one font made here, replaced by the next fitting; ReleaseFittedFonts deletes those of a
// dialog's controls once the dialog goes.
//
// Threads: the thread of the control's window.
void FitTextToControl(HWND control, const std::wstring& text, int points);

// A dialog control whose text is the localised text of the key.
struct LocalizedLabel {
    int id;
    const wchar_t* key;
};

// Gives each labelled control of the dialog its localised text, fitted at the point size.
void FitLocalizedLabels(HWND dialog, std::span<const LocalizedLabel> labels, int points);

// Deletes the fonts FitTextToControl gave the dialog's controls; at the dialog's WM_DESTROY.
void ReleaseFittedFonts(HWND dialog);

// The point size below which FitTextToControl does not shrink a text.
inline constexpr int kSmallestFittedPoints = 4;

} // namespace Quillmark

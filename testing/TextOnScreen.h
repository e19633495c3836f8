#pragma once

#include <string>

#include <windows.h>

#include "testing/Screenshot.h"

// Text as a person reads it off the screen: the pixels of a rectangle that stand out from its
// background ("ink"), the rectangle's most common colour. Dark text on a light face and light
// text on a dark caption bar both count.
//
// Threads: any; DrawnText on a thread that may use GDI.
namespace Quillmark::Testing {

// Ink: a pixel whose brightness differs from the background's by at least this much (of 255),
// so that the faint edge pixels of smoothed glyphs do not count.
inline constexpr int kInkContrast = 96;

// The bounding box of the ink in an area of the screenshot (left, top, right, bottom, in the
// screenshot's pixels); empty (all zero) when there is none.
RECT InkBounds(const Screenshot& shot, const RECT& area);

// The boxes in an area: hollow rectangles of a glyph's size, which a font draws for a character
// it has no glyph for. No character of the program's texts is drawn as a lone hollow rectangle.
int CountMissingGlyphBoxes(const Screenshot& shot, const RECT& area);

// How wide DrawTextW measures the text on one line in the font, with its flags: the width a
// control gives it.
int MeasuredTextWidth(HFONT font, const std::wstring& text, UINT drawTextFlags);

// The text drawn in the font on one line, unclipped, black on white, with the flags of
// DrawTextW (DT_NOPREFIX and the like), in a device context like the screen's: the bounds of its
// ink when nothing cuts it off, relative to the top-left corner of the rectangle it was drawn
// in. Glyphs may reach past their advance, so the ink can end right of the measured width.
RECT DrawnInkBounds(HFONT font, const std::wstring& text, UINT drawTextFlags);

} // namespace Quillmark::Testing

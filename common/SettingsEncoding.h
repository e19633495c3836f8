#pragma once

#include <cstdint>
#include <string>

// The stored forms of the settings that several components share: colours and the text font.
//
// Threads: pure functions, callable from any thread.
namespace Quillmark {

// A colour as it crosses component borders: r, g, b, a from 0.0 to 1.0, laid out like a
// Direct2D colour.
struct RgbaColor {
    float r;
    float g;
    float b;
    float a;
};

// One byte per channel: alpha in bits 0-7, red 8-15, green 16-23, blue 24-31. Each component
// is multiplied by 255.0 and truncated toward zero, so 1.0 stores 255 and 0.999 stores 254; the
// low eight bits of the product form the byte.
uint32_t EncodeColor(const RgbaColor& color);

// Each channel byte divided by 255.0.
RgbaColor DecodeColor(uint32_t stored);

// The text font as stored: the family, a comma and the point size as a whole number (the size
// truncated toward zero).
struct TextFontSetting {
    std::wstring family;
    int size = 0;
};

std::wstring FormatTextFont(const std::wstring& family, float size);

// Splits at the last comma, since family names may hold commas themselves. The size is read
// like atoi: leading blanks and a sign allowed, digits up to the first other character, 0 when
// there are none, and the nearest end of int when it does not fit. A text without a comma is
// all family, with size 0.
TextFontSetting ParseTextFont(const std::wstring& text);

} // namespace Quillmark

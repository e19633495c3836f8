/*
 * Converts colours and text fonts between their in-memory values and the forms kept as settings.
 * The helpers of the unnamed namespace do the channel and number arithmetic, and each writing
 * function has a reading one that undoes it up to the truncation. Input out of range is masked or
 * clamped, not reported.
 */
#include "common/SettingsEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Quillmark {

namespace {

uint32_t ChannelByte(float component)
{
    const double product = std::trunc(static_cast<double>(component) * 255.0);
    // Only the low byte is kept; a product that no integer holds (NaN, infinities) keeps none.
    if (!(std::fabs(product) < 4294967296.0)) {
        return 0;
    }
    // The signed step gives negative products a defined low byte: 1.5 becomes 382 and keeps 126,
    // -0.5 becomes -127 and keeps 129.
    return static_cast<uint32_t>(static_cast<int64_t>(product)) & 0xFFu;
}

float ComponentOf(uint32_t stored, int shift)
{
    return static_cast<float>((stored >> shift) & 0xFFu) / 255.0f;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int ReadWholeNumber(const std::wstring& text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    int64_t magnitude = 0;
    // One past the largest int, which is the magnitude of the smallest, so -2147483648 is read
    // exactly. Clamping after each digit keeps long numbers from overflowing.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - L'0'), kLimit);
    }
    if (negative) {
        return static_cast<int>(-magnitude);
    }
    return static_cast<int>(std::min<int64_t>(magnitude, std::numeric_limits<int>::max()));
}

} // namespace

uint32_t EncodeColor(const RgbaColor& color)
{
    return ChannelByte(color.a) | ChannelByte(color.r) << 8 | ChannelByte(color.g) << 16 | ChannelByte(color.b) << 24;
}

RgbaColor DecodeColor(uint32_t stored)
{
    return RgbaColor{ComponentOf(stored, 8), ComponentOf(stored, 16), ComponentOf(stored, 24), ComponentOf(stored, 0)};
}

std::wstring FormatTextFont(const std::wstring& family, float size)
{
    const float whole = std::trunc(size);
    int points = 0;
    // As a float the largest int rounds up to 2147483648, hence >=; the cast below then sees only
    // values that fit. NaN fails all three tests and stays 0.
    if (whole >= static_cast<float>(std::numeric_limits<int>::max())) {
        points = std::numeric_limits<int>::max();
    } else if (whole <= static_cast<float>(std::numeric_limits<int>::min())) {
        points = std::numeric_limits<int>::min();
    } else if (whole == whole) {
        points = static_cast<int>(whole);
    }
    return family + L"," + std::to_wstring(points);
}

TextFontSetting ParseTextFont(const std::wstring& text)
{
    const size_t comma = text.rfind(L',');
    if (comma == std::wstring::npos) {
        return TextFontSetting{text, 0};
    }
    // "A,B,12" gives the family "A,B" and the size 12.
    return TextFontSetting{text.substr(0, comma), ReadWholeNumber(text.substr(comma + 1))};
}

} // namespace Quillmark

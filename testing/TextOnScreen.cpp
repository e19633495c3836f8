/*
 * Tells text from its background in captured pixels and answers questions about it: where it lies,
 * how many hollow boxes it holds, whether it has come to rest. InkMask takes the most frequent
 * colour of the clipped area as the background and marks the pixels whose brightness is far enough
 * from it. InkBounds and CountMissingGlyphBoxes read that mask; ShotOnceTextShows and
 * DrawnInkBounds build on InkBounds. Mask coordinates start at the clipped area's corner, so
 * InkBounds adds that corner back before it returns.
 */
#include "testing/TextOnScreen.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace Quillmark::Testing {

namespace {

// Weighted brightness in whole numbers, 0 to 255, as the weights add up to 1000. Pure red gives
// 255 * 299 / 1000 = 76, so red on black stays under kInkContrast and is not ink.
int Brightness(uint32_t rgb)
{
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return (r * 299 + g * 587 + b * 114) / 1000;
}

// The area clipped to the screenshot.
RECT Clipped(const Screenshot& shot, const RECT& area)
{
    // An area wholly outside the screenshot comes out with its right before its left or its bottom
    // above its top; InkMask turns that into a size of 0.
    return RECT{std::max(0L, area.left), std::max(0L, area.top), std::min<LONG>(area.right, shot.Width()),
                std::min<LONG>(area.bottom, shot.Height())};
}

// Which pixels of the area are ink, row by row.
class InkMask {
public:
    InkMask(const Screenshot& shot, const RECT& area) : m_area(Clipped(shot, area))
    {
        m_width = std::max(0L, m_area.right - m_area.left);
        m_height = std::max(0L, m_area.bottom - m_area.top);
        std::map<uint32_t, int> counts;
        for (LONG y = m_area.top; y < m_area.bottom; ++y) {
            for (LONG x = m_area.left; x < m_area.right; ++x) {
                ++counts[shot.Pixel(x, y)];
            }
        }
        // Without pixels the width or height is 0, so At answers false before it would index the
        // empty m_ink.
        if (counts.empty()) {
            return;
        }
        // Of colours that are equally frequent the lowest value wins, since the map is ordered and
        // max_element returns the first maximum.
        const auto background = std::max_element(counts.begin(), counts.end(),
                                                 [](const auto& a, const auto& b) { return a.second < b.second; });
        const int backgroundBrightness = Brightness(background->first);
        m_ink.resize(static_cast<size_t>(m_width) * m_height);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const int brightness = Brightness(shot.Pixel(m_area.left + x, m_area.top + y));
                m_ink[static_cast<size_t>(y) * m_width + x] =
                    std::abs(brightness - backgroundBrightness) >= kInkContrast;
            }
        }
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const RECT& Area() const { return m_area; }
    bool At(int x, int y) const
    {
        // Outside the area there is no ink, which lets the flood fill ask for neighbours past the
        // edge.
        return x >= 0 && y >= 0 && x < m_width && y < m_height && m_ink[static_cast<size_t>(y) * m_width + x];
    }

private:
    RECT m_area;
    int m_width = 0;
    int m_height = 0;
    std::vector<bool> m_ink;
};

// A hollow rectangle: the component fills the ring of its bounding box (a glyph box's outline
// is one or two pixels wide), and nothing is inked inside it.
bool IsBox(const InkMask& ink, const RECT& box)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    constexpr int kSmallestWidth = 5;
    constexpr int kSmallestHeight = 7;
    if (width < kSmallestWidth || height < kSmallestHeight) {
        return false;
    }
    int ring = 0;
    int inkedRing = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const bool onRing = x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1;
            // The pixels next to the ring are neither counted nor refused, which leaves room for
            // an outline two pixels wide.
            const bool inside = x >= box.left + 2 && x < box.right - 2 && y >= box.top + 2 && y < box.bottom - 2;
            if (onRing) {
                ++ring;
                inkedRing += ink.At(x, y) ? 1 : 0;
            } else if (inside && ink.At(x, y)) {
                return false;
            }
        }
    }
    // Nine tenths of the ring are enough: a box of 8 by 12 has a ring of 36 pixels, so 33 inked
    // ones pass (330 >= 324) and 32 do not.
    return inkedRing * 10 >= ring * 9;
}

// DT_CALCRECT draws nothing and sets only the rectangle. That starts at the origin, so its right
// and bottom are the text's width and height.
RECT MeasuredText(HFONT font, const std::wstring& text, UINT drawTextFlags)
{
    HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, font);
    RECT measured{};
    DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &measured,
              drawTextFlags | DT_SINGLELINE | DT_CALCRECT);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return measured;
}

} // namespace

RECT InkBounds(const Screenshot& shot, const RECT& area)
{
    const InkMask ink(shot, area);
    // Starts inside out, so that the first ink pixel sets all four sides; right stays -1 when
    // there is no ink.
    RECT bounds{ink.Width(), ink.Height(), -1, -1};
    for (int y = 0; y < ink.Height(); ++y) {
        for (int x = 0; x < ink.Width(); ++x) {
            if (ink.At(x, y)) {
                bounds = RECT{std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                              std::max<LONG>(bounds.right, x), std::max<LONG>(bounds.bottom, y)};
            }
        }
    }
    if (bounds.right < 0) {
        return RECT{};
    }
    const RECT& origin = ink.Area();
    // The right and bottom lie one past the last ink pixel: ink in columns 3 to 7 of an area that
    // starts at 100 gives 103 to 108.
    return RECT{origin.left + bounds.left, origin.top + bounds.top, origin.left + bounds.right + 1,
                origin.top + bounds.bottom + 1};
}

// Gathers each connected piece of ink once, by a flood fill from its first pixel in reading order,
// and lets IsBox judge the piece by its bounding box.
int CountMissingGlyphBoxes(const Screenshot& shot, const RECT& area)
{
    const InkMask ink(shot, area);
    std::vector<bool> seen(static_cast<size_t>(ink.Width()) * ink.Height());
    int boxes = 0;
    for (int y = 0; y < ink.Height(); ++y) {
        for (int x = 0; x < ink.Width(); ++x) {
            if (!ink.At(x, y) || seen[static_cast<size_t>(y) * ink.Width() + x]) {
                continue;
            }
            // The component's bounding box, eight neighbours apart.
            RECT box{x, y, x + 1, y + 1};
            std::vector<POINT> pending{{x, y}};
            // Pixels are marked when they are put on the list, not when taken off, so that none
            // gets there twice.
            seen[static_cast<size_t>(y) * ink.Width() + x] = true;
            while (!pending.empty()) {
                const POINT point = pending.back();
                pending.pop_back();
                box = RECT{std::min(box.left, point.x), std::min(box.top, point.y), std::max(box.right, point.x + 1),
                           std::max(box.bottom, point.y + 1)};
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = point.x + dx;
                        const int ny = point.y + dy;
                        if (ink.At(nx, ny) && !seen[static_cast<size_t>(ny) * ink.Width() + nx]) {
                            seen[static_cast<size_t>(ny) * ink.Width() + nx] = true;
                            pending.push_back(POINT{nx, ny});
                        }
                    }
                }
            }
            boxes += IsBox(ink, box) ? 1 : 0;
        }
    }
    return boxes;
}

// Takes shots until two in a row are identical and the newer has ink in the area, so that a window
// still being painted is not taken for finished. The whole window has to hold still, not just the
// area. When the time runs out the last shot is returned, with or without text.
Screenshot ShotOnceTextShows(HWND window, const RECT& area, DWORD timeoutMilliseconds)
{
    constexpr DWORD kBetweenShots = 100;
    Screenshot shot = Screenshot::OfWindow(window);
    // The unsigned difference stays right when the tick count wraps around to 0.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMilliseconds;) {
        Sleep(kBetweenShots);
        Screenshot next = Screenshot::OfWindow(window);
        const RECT ink = InkBounds(next, area);
        const bool shown = !IsRectEmpty(&ink) && next == shot;
        shot = std::move(next);
        if (shown) {
            break;
        }
    }
    return shot;
}

int MeasuredTextWidth(HFONT font, const std::wstring& text, UINT drawTextFlags)
{
    return MeasuredText(font, text, drawTextFlags).right;
}

RECT DrawnInkBounds(HFONT font, const std::wstring& text, UINT drawTextFlags)
{
    const RECT measured = MeasuredText(font, text, drawTextFlags);
    // Room for glyphs that reach past their advance on either side.
    const int margin = std::max<LONG>(16, measured.bottom);
    const int width = measured.right + 2 * margin;
    const int height = measured.bottom + 2 * margin;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const HGDIOBJ oldFont = SelectObject(memory, font);

    BITMAPINFO info = TopDownBitmapInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    RECT bounds{};
    if (bitmap != nullptr) {
        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        RECT all{0, 0, width, height};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(memory, RGB(0, 0, 0));
        SetBkMode(memory, TRANSPARENT);
        RECT place{margin, margin, width, height};
        DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &place,
                  drawTextFlags | DT_SINGLELINE | DT_NOCLIP);
        // GDI may hold drawing calls back; the flush gets the text into the bitmap before its bits
        // are read directly.
        GdiFlush();
        Screenshot drawn = Screenshot::OfPixels(width, height, static_cast<const uint32_t*>(bits));
        bounds = InkBounds(drawn, all);
        // Makes the bounds relative to where the text was placed, so left is negative when a glyph
        // reaches out before it. Empty bounds stay all zero.
        if (!IsRectEmpty(&bounds)) {
            OffsetRect(&bounds, -margin, -margin);
        }
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    SelectObject(memory, oldFont);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bounds;
}

} // namespace Quillmark::Testing

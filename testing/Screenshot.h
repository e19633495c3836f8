#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// What a person sees: the pixels of a rectangle of the screen, read back from the display.
class Screenshot {
public:
    // A rectangle in screen coordinates.
    static Screenshot OfScreen(const RECT& rect);
    // The whole window, frame included, as it shows on the screen now.
    static Screenshot OfWindow(HWND window);
    // The client area of a window.
    static Screenshot OfClientArea(HWND window);
    // Top-down rows of 0x00RRGGBB pixels drawn off the screen (the top byte is ignored).
    static Screenshot OfPixels(int width, int height, const uint32_t* pixels);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_pixels.empty(); }

    // 0xRRGGBB of the pixel at (x, y), relative to the captured rectangle.
    uint32_t Pixel(int x, int y) const;

    bool operator==(const Screenshot& other) const = default;

    // Writes the picture as a PNG file; a relative path lands under the test's working folder.
    HRESULT SavePng(const std::wstring& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels; // top-down rows of 0x00RRGGBB
};

// The header of top-down rows of 32-bit pixels, as DIB sections and GetDIBits take them.
BITMAPINFO TopDownBitmapInfo(int width, int height);

// Writes top-down rows of 0xAARRGGBB pixels (alpha ignored when alpha is false) as a PNG file.
// COM must be started on the calling thread.
HRESULT WritePngFile(const std::wstring& path, int width, int height, const uint32_t* pixels, bool alpha);

// "r, g, b" of 0xRRGGBB, for test messages.
std::string ColorText(uint32_t rgb);

// Whether two 0xRRGGBB colours differ by at most the tolerance in every channel.
bool ColorNear(uint32_t a, uint32_t b, int tolerance);

} // namespace Quillmark::Testing

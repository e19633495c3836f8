/*
 * Captures parts of the screen as 32-bit pixels, gives access to single colours and writes images
 * as PNG. Window and client captures work out a screen rectangle and go through OfScreen, which
 * copies it into a bitmap and hands the bits to OfPixels. That drops the top byte, so stored
 * pixels are plain 0x00RRGGBB, row by row from the top. Saving goes through the Windows Imaging
 * Component, for which SavePng first sets up COM.
 */
#include "testing/Screenshot.h"

#include <cstdio>
#include <cstdlib>

#include <wincodec.h>

#include "framework/ComPtr.h"

namespace Quillmark::Testing {

BITMAPINFO TopDownBitmapInfo(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, which the indexing in Pixel relies on.
    // With 32 bits per pixel the rows have no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

Screenshot Screenshot::OfScreen(const RECT& rect)
{
    Screenshot shot;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return shot;
    }

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = TopDownBitmapInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
            // GDI may batch the copy; the flush makes sure it has finished before the bits are
            // read directly.
            GdiFlush();
            shot = OfPixels(width, height, static_cast<const uint32_t*>(bits));
        }
        // The bitmap must be out of the device context before it is deleted, and its bits are gone
        // afterwards; OfPixels has already copied them.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

Screenshot Screenshot::OfWindow(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return OfScreen(rect);
}

Screenshot Screenshot::OfClientArea(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    // Takes the rectangle as two points, its corners, and maps both from client to screen
    // coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return OfScreen(rect);
}

Screenshot Screenshot::OfPixels(int width, int height, const uint32_t* pixels)
{
    Screenshot shot;
    shot.m_width = width;
    shot.m_height = height;
    shot.m_pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    for (auto& pixel : shot.m_pixels) {
        pixel &= 0x00FFFFFFu;
    }
    return shot;
}

// Outside the image it returns a value no stored pixel can have, as their top byte is 0. In a shot
// 10 wide, (3, 2) is index 23.
uint32_t Screenshot::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0xFFFFFFFFu;
    }
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

HRESULT Screenshot::SavePng(const std::wstring& path) const
{
    if (Empty()) {
        return E_FAIL;
    }
    // Fails if the thread already runs COM in another mode; COM is usable then, but this call must
    // not be balanced. An S_FALSE counts as success and must be.
    const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    HRESULT hr = WritePngFile(path, m_width, m_height, m_pixels.data(), false);
    if (comStarted) {
        CoUninitialize();
    }
    return hr;
}

// Needs COM initialized on the calling thread. Each step runs only if the ones before succeeded,
// so the first failure is what is returned.
HRESULT WritePngFile(const std::wstring& path, int width, int height, const uint32_t* pixels, bool alpha)
{
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (SUCCEEDED(hr)) {
        hr = factory->CreateStream(&stream);
    }
    if (SUCCEEDED(hr)) {
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    }
    if (SUCCEEDED(hr)) {
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->CreateNewFrame(&frame, nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Initialize(nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    }
    // Both formats match the memory order of 0xAARRGGBB values on a little-endian machine; the
    // flag decides whether the top byte counts as alpha.
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppBGR;
    if (SUCCEEDED(hr)) {
        hr = frame->SetPixelFormat(&format);
    }
    const UINT bytes = static_cast<UINT>(width) * static_cast<UINT>(height) * 4;
    if (SUCCEEDED(hr)) {
        // The stride is the width times 4: a 10 by 5 image has rows of 40 bytes and 200 bytes in
        // all.
        hr = frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4, bytes,
                                reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels)));
    }
    if (SUCCEEDED(hr)) {
        // The frame must be committed before the encoder, whose commit completes the file.
        hr = frame->Commit();
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Commit();
    }
    return hr;
}

// Gives red, green and blue in decimal: 0xFF8000 becomes "(255, 128, 0)".
std::string ColorText(uint32_t rgb)
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%u, %u, %u)", (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
    return text;
}

// Compares blue, green and red separately, with the tolerance included: 100 and 103 are near at 3,
// not at 2. The top byte is ignored, so Pixel's out-of-range value compares like white.
bool ColorNear(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (std::abs(difference) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace Quillmark::Testing

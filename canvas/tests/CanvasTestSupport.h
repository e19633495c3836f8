/*
 * Gives the canvas tests what they draw on and compare with: off-screen surfaces, COM set up per
 * test, a real window, PNG files and Arial fonts. Pixels travel as 32-bit 0xAARRGGBB words, row by
 * row from the top without padding. Surfaces hold them premultiplied, while the PNG writer and the
 * decoder use straight alpha, so words from the two sides match directly only where alpha is 255
 * or the whole word is 0. The surface and the picture functions create COM objects, so they need
 * COM running on the calling thread, as between the fixture's SetUp and TearDown.
 */
#pragma once

#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <gtest/gtest.h>
#include <wincodec.h>

#include "canvas/FontFormat.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;

// A premultiplied BGRA surface in memory with a Direct2D render target of the process-wide
// factory on it, as the canvas's off-screen surfaces are.
class WicSurface {
public:
    WicSurface(UINT width, UINT height) : m_width(width), m_height(height)
    {
        // A constructor cannot hold the ASSERT_ macros, which return from the function, so each
        // step here reports through EXPECT_.
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&m_wic)));
        EXPECT_EQ(S_OK, m_wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                            &m_bitmap));
        ComPtr<ID2D1Factory> factory;
        EXPECT_EQ(S_OK, Quillmark::GraphicsApiHelpers::GetD2DFactory(&factory));
        // At 96 DPI one Direct2D unit is one pixel, so a shape drawn at (10, 20) is found at
        // Pixel(pixels, 10, 20).
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
            96.0f, 96.0f);
        EXPECT_EQ(S_OK, factory->CreateWicBitmapRenderTarget(m_bitmap.Get(), &properties, &m_target));
    }

    ID2D1RenderTarget* Target() const { return m_target.Get(); }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }

    // Reads the surface back as 0xAARRGGBB words, premultiplied.
    std::vector<uint32_t> Pixels() const
    {
        // Call this after the target's EndDraw, since drawing may still be batched before it. Each
        // pixel is four bytes in the order B, G, R, A, which a little-endian word reads as
        // 0xAARRGGBB: half-opaque red comes back as 0x80800000.
        std::vector<uint32_t> pixels(static_cast<size_t>(m_width) * m_height);
        EXPECT_EQ(S_OK, m_bitmap->CopyPixels(nullptr, m_width * 4, static_cast<UINT>(pixels.size() * 4),
                                             reinterpret_cast<BYTE*>(pixels.data())));
        return pixels;
    }

    uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) const
    {
        // No bounds check; on a surface 100 wide, (5, 2) is index 2 * 100 + 5 = 205.
        return pixels[static_cast<size_t>(y) * m_width + static_cast<size_t>(x)];
    }

private:
    UINT m_width;
    UINT m_height;
    ComPtr<IWICImagingFactory> m_wic;
    ComPtr<IWICBitmap> m_bitmap;
    ComPtr<ID2D1RenderTarget> m_target;
};

// COM for the test's thread, and the process-wide WIC factory let go before COM goes.
class ComFixture : public testing::Test {
protected:
    // SUCCEEDED also accepts S_FALSE, which COM returns when the thread was already initialized
    // the same way; that call too must be balanced by a CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override
    {
        Quillmark::GraphicsApiHelpers::ReleaseWicFactory();
        CoUninitialize();
    }
};

// A plain top-level window for the parts that need one: the text box's input-method context,
// a renderer's monitor and window target, the clipboard's owner, a canvas. A window with a
// procedure of its own needs a class name of its own.
class TestWindow {
public:
    // The class is registered on each construction. A name already registered keeps its first
    // procedure, and the window is then created from that earlier class. WS_POPUP has no border or
    // caption, so width and height are also the client area's size.
    TestWindow(int width, int height, WNDPROC procedure = DefWindowProcW,
               const wchar_t* className = L"QuillmarkCanvasTestWindow")
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"canvas test", WS_POPUP | WS_VISIBLE, 40, 40, width,
                                   height, nullptr, nullptr, windowClass.hInstance, nullptr);
        EXPECT_NE(nullptr, m_window);
    }
    // Windows lets only the thread that created a window destroy it, so this object must end on
    // the thread that made it.
    ~TestWindow() { DestroyWindow(m_window); }
    // A copy would hold the same handle and destroy the window a second time.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// Writes the pixels (straight, not premultiplied, 0xAARRGGBB) as a PNG file.
inline void WritePng(const std::filesystem::path& path, UINT width, UINT height, std::vector<uint32_t> pixels)
{
    // An ASSERT_ that fails leaves only this function; the calling test goes on unless it checks
    // for a fatal failure itself.
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    ComPtr<IWICStream> stream;
    ASSERT_EQ(S_OK, wic->CreateStream(&stream));
    ASSERT_EQ(S_OK, stream->InitializeFromFilename(path.wstring().c_str(), GENERIC_WRITE));
    ComPtr<IWICBitmapEncoder> encoder;
    ASSERT_EQ(S_OK, wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder));
    ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
    ComPtr<IWICBitmapFrameEncode> frame;
    ASSERT_EQ(S_OK, encoder->CreateNewFrame(&frame, nullptr));
    ASSERT_EQ(S_OK, frame->Initialize(nullptr));
    ASSERT_EQ(S_OK, frame->SetSize(width, height));
    // SetPixelFormat takes a pointer because it writes back the format the encoder settles on. PNG
    // can store 32-bit BGRA as it is, so the words need no conversion.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    ASSERT_EQ(S_OK, frame->SetPixelFormat(&format));
    // The vector must hold width * height words. It is taken by value because WritePixels wants a
    // non-const pointer.
    ASSERT_EQ(S_OK, frame->WritePixels(height, width * 4, width * height * 4, reinterpret_cast<BYTE*>(pixels.data())));
    // The frame has to be committed before the encoder, whose own commit finishes the file.
    ASSERT_EQ(S_OK, frame->Commit());
    ASSERT_EQ(S_OK, encoder->Commit());
}

// A picture file decoded into straight (not premultiplied) 0xAARRGGBB words.
struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    GUID container{};
    std::vector<uint32_t> pixels;

    // Not bounds-checked: check width and height first, as an image that failed to decode has no
    // pixels.
    uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes the first frame only and converts it, whatever its stored format, so that tests compare
// one layout.
inline DecodedImage DecodeImage(const std::wstring& path)
{
    DecodedImage image;
    ComPtr<IWICImagingFactory> wic;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    ComPtr<IWICBitmapDecoder> decoder;
    // A missing or broken file fails the test here and returns an empty image, 0 by 0, rather than
    // going on with a null decoder.
    if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              &decoder))) {
        ADD_FAILURE() << "cannot decode " << std::filesystem::path(path).string();
        return image;
    }
    // Tells the file's real type from its content, whatever its extension says.
    decoder->GetContainerFormat(&image.container);
    ComPtr<IWICBitmapFrameDecode> frame;
    EXPECT_EQ(S_OK, decoder->GetFrame(0, &frame));
    ComPtr<IWICFormatConverter> converter;
    EXPECT_EQ(S_OK, wic->CreateFormatConverter(&converter));
    EXPECT_EQ(S_OK, converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                          0.0, WICBitmapPaletteTypeCustom));
    // The size must be known before the buffer is sized and the row stride, width * 4, is worked
    // out.
    converter->GetSize(&image.width, &image.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    EXPECT_EQ(S_OK, converter->CopyPixels(nullptr, image.width * 4, static_cast<UINT>(image.pixels.size() * 4),
                                          reinterpret_cast<BYTE*>(image.pixels.data())));
    return image;
}

inline ComPtr<IDWriteTextFormat> ArialFormat(IDWriteFactory* factory, float size,
                                             DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL)
{
    ComPtr<IDWriteTextFormat> format;
    EXPECT_EQ(S_OK, factory->CreateTextFormat(L"Arial", nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                              DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", &format));
    return format;
}

// The same family, locale, style and stretch as ArialFormat, so that with equal size and weight
// both describe one font.
inline Quillmark::FontFormat ArialFont(float size, DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL)
{
    Quillmark::FontFormat font{};
    wcscpy_s(font.family, L"Arial");
    wcscpy_s(font.locale, L"en-us");
    font.size = size;
    font.weight = weight;
    font.stretch = DWRITE_FONT_STRETCH_NORMAL;
    font.style = DWRITE_FONT_STYLE_NORMAL;
    font.color = 0xFF000000;
    return font;
}

inline int Alpha(uint32_t pixel)
{
    // The word is unsigned, so the shift brings in zeros: 0x80FF0000 gives 128. The int result
    // lets a test subtract alphas without wrapping around.
    return static_cast<int>(pixel >> 24);
}

} // namespace QuillmarkTest

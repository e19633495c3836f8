/*
 * Checks that a tip's text shows in the top bar's title label by drawing the same text off screen
 * and comparing the two pixel by pixel. TipExpected finds the label's window and draws the text
 * once; TitleLabelOnceItShows then scores screenshots of that window against the drawing. Both
 * pictures are reduced to ink or no ink, so small differences in the smoothing of edges count for
 * little. COM must be started on the thread before a text is drawn.
 */
#include "app/tests/TopBarTip.h"

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "app/tests/StandInPicture.h"
#include "framework/ComPtr.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::Testing::Screenshot;

namespace {

// The label's size serves three ends that must agree: TitleLabel finds the control by it, the
// drawing's bitmap takes it, and TipTextMatch refuses a screenshot of another size.
constexpr int kTitleWidth = 180;
constexpr int kTitleHeight = 40;
// The title label draws a tip's text right of its picture, which is as wide as the label is
// high.
constexpr int kTextLeft = kTitleHeight;

// A pixel of the text, not of the label's grey.
bool Ink(uint32_t rgb)
{
    // The three channels must average below 128. The label's grey sums to 3 * 236 = 708 and is no
    // ink; a pixel half covered by black sums to about 354, under 384, and is.
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
}

} // namespace

HWND TitleLabel(const RunningProgram& program)
{
    for (const HWND bar : program.Children()) {
        const RECT place = Placement(bar);
        if (place.left != 0 || place.top != 0) {
            continue;
        }
        // More than one child may lie at the top left corner, so a bar without a control of the
        // label's size is passed over and the search goes on.
        for (HWND child = GetWindow(bar, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            const RECT placed = Placement(child);
            if (placed.right == kTitleWidth && placed.bottom == kTitleHeight) {
                return child;
            }
        }
    }
    return nullptr;
}

std::vector<uint32_t> TipTextAsDrawn(const std::wstring& text)
{
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1Factory> d2d;
    ComPtr<ID2D1RenderTarget> target;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<IDWriteTextFormat> format;
    ComPtr<IDWriteTextLayout> layout;
    ComPtr<ID2D1SolidColorBrush> black;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&wic));
    if (SUCCEEDED(hr)) {
        hr = wic->CreateBitmap(kTitleWidth, kTitleHeight, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
    }
    if (SUCCEEDED(hr)) {
        hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                               reinterpret_cast<void**>(&d2d));
    }
    if (SUCCEEDED(hr)) {
        const D2D1_RENDER_TARGET_PROPERTIES properties =
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                         D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                         96.0f, 96.0f);
        hr = d2d->CreateWicBitmapRenderTarget(bitmap.Get(), &properties, &target);
    }
    if (SUCCEEDED(hr)) {
        hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&dwrite));
    }
    if (SUCCEEDED(hr)) {
        hr = dwrite->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 11.0f, L"en-us", &format);
    }
    if (SUCCEEDED(hr)) {
        // The layout wraps lines at 180 pixels, yet it starts 40 pixels in, so the bitmap's edge
        // cuts a line after 140.
        hr = dwrite->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(), 180.0f, 30.0f,
                                      &layout);
    }
    if (SUCCEEDED(hr)) {
        hr = target->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::Black), &black);
    }
    if (SUCCEEDED(hr)) {
        target->BeginDraw();
        target->Clear(D2D1::ColorF(236 / 255.0f, 236 / 255.0f, 236 / 255.0f, 1.0f));
        target->DrawTextLayout(D2D1::Point2F(static_cast<float>(kTextLeft), 5.0f), layout.Get(), black.Get());
        // Direct2D's drawing calls return no error themselves; EndDraw reports what failed among
        // them.
        hr = target->EndDraw();
    }
    std::vector<uint32_t> pixels(kTitleWidth * kTitleHeight);
    if (SUCCEEDED(hr)) {
        hr = bitmap->CopyPixels(nullptr, kTitleWidth * 4, static_cast<UINT>(pixels.size() * 4),
                                reinterpret_cast<BYTE*>(pixels.data()));
    }
    // A failure at any step above skips the later ones and ends here with an empty result, which
    // callers take as the sign of failure.
    if (FAILED(hr)) {
        pixels.clear();
    }
    for (uint32_t& pixel : pixels) {
        // Drops the alpha byte, leaving 0xRRGGBB.
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

double TipTextMatch(const Screenshot& label, const std::vector<uint32_t>& drawn)
{
    if (drawn.empty() || label.Width() != kTitleWidth || label.Height() != kTitleHeight) {
        return 0.0;
    }
    int both = 0;
    int either = 0;
    for (int y = 0; y < kTitleHeight; ++y) {
        for (int x = kTextLeft; x < kTitleWidth; ++x) {
            const bool shown = Ink(label.Pixel(x, y));
            const bool expected = Ink(drawn[static_cast<size_t>(y) * kTitleWidth + x]);
            both += shown && expected ? 1 : 0;
            either += shown || expected ? 1 : 0;
        }
    }
    // With 300 pixels inked in both and 400 in either, the match is 0.75. When neither holds ink
    // it is 0, which also avoids a division by zero.
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

ExpectedTip TipExpected(const RunningProgram& program, const std::wstring& text)
{
    ExpectedTip tip;
    tip.title = TitleLabel(program);
    if (tip.title == nullptr) {
        tip.wrong = "the top bar has no title label";
        return tip;
    }
    tip.drawn = TipTextAsDrawn(text);
    if (tip.drawn.empty()) {
        tip.wrong = "the tip's text could not be drawn";
    }
    return tip;
}

Screenshot TitleLabelOnceItShows(const ExpectedTip& tip, DWORD timeoutMilliseconds)
{
    return ClientAreaOnceItShows(
        tip.title, [&](const Screenshot& shot) { return TipTextMatch(shot, tip.drawn) > 0.7; }, timeoutMilliseconds);
}

} // namespace QuillmarkTest

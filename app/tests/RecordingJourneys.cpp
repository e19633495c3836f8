// Recording from the bottom bar. Wine has no Media Foundation sink writer, so under it every
// recording fails to start: the program says so and stays usable.
#include <optional>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "framework/ComPtr.h"

namespace QuillmarkTest {
namespace {

using Quillmark::ComPtr;
using Quillmark::Testing::Screenshot;

constexpr int kTitleWidth = 180;
constexpr int kTitleHeight = 40;
// The title label draws a tip's text right of its picture, which is as wide as the label is
// high.
constexpr int kTextLeft = kTitleHeight;

// The top bar's title label, where tips show: the bar's one control 180 pixels wide.
HWND TitleLabel(const RunningProgram& program)
{
    for (const HWND bar : program.Children()) {
        const RECT place = Placement(bar);
        if (place.left != 0 || place.top != 0) {
            continue;
        }
        for (HWND child = GetWindow(bar, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            const RECT placed = Placement(child);
            if (placed.right == kTitleWidth && placed.bottom == kTitleHeight) {
                return child;
            }
        }
    }
    return nullptr;
}

// A tip's one line of text as the title label draws it at 96 DPI: Arial of 11 pixels, black on
// the label's grey, in a layout 180 by 30 pixels placed right of the picture and 5 pixels down.
// Top-down rows of 0xRRGGBB, the label's size; empty when it cannot be drawn.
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
        hr = target->EndDraw();
    }
    std::vector<uint32_t> pixels(kTitleWidth * kTitleHeight);
    if (SUCCEEDED(hr)) {
        hr = bitmap->CopyPixels(nullptr, kTitleWidth * 4, static_cast<UINT>(pixels.size() * 4),
                                reinterpret_cast<BYTE*>(pixels.data()));
    }
    if (FAILED(hr)) {
        pixels.clear();
    }
    for (uint32_t& pixel : pixels) {
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

bool Ink(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
}

// How well the label's text matches the drawn text: the share of the pixels inked in either
// that are inked in both.
double TextMatch(const Screenshot& label, const std::vector<uint32_t>& drawn)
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
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

TEST(RecordingJourney, ARecordingThatCannotStartSaysSoAndTheSettingsStillOpen)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const HWND title = TitleLabel(journey.Program());
    ASSERT_NE(nullptr, title);
    const std::vector<uint32_t> expected = TipTextAsDrawn(L"Recording could not start");
    ASSERT_FALSE(expected.empty());

    journey.Click(L"Record / Stop");
    const Screenshot tip =
        ClientAreaOnceItShows(title, [&](const Screenshot& shot) { return TextMatch(shot, expected) > 0.7; }, 30000);
    journey.Keep(tip, L"tip");
    EXPECT_GT(TextMatch(tip, expected), 0.7) << "the top bar does not say that the recording did not start";
    EXPECT_TRUE(journey.SavedFiles(L".wmv").empty());

    // The settings button works again: it opens the settings dialog, which its Close button
    // closes.
    journey.Click(L"Setting");
    std::vector<HWND> dialogs;
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return !(dialogs = TopLevelWindowsOf(journey.Program().ProcessId(), L"#32770")).empty(); }, 30000))
        << "no settings dialog";
    if (dialogs.empty()) {
        return;
    }
    journey.Keep(journey.ScreenOf(dialogs.front()), L"settings");
    const HWND close = GetDlgItem(dialogs.front(), IDCANCEL);
    ASSERT_NE(nullptr, close);
    journey.ClickAt(Journey::MiddleOf(close));
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return TopLevelWindowsOf(journey.Program().ProcessId(), L"#32770").empty(); }, 30000));
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace
} // namespace QuillmarkTest

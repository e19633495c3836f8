/*
 * Draws a flat colour through a Direct2D render target on a real window and reads a pixel back
 * from a screenshot, so the tests judge what reached the screen and not just the returned results.
 * The fixture supplies a factory, a popup and a child window inside it; Fill draws, and
 * PixelOnceItShows waits until the drawing is visible.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/WindowRenderTarget.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::GraphicsApiHelpers::WindowRenderTarget;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::ColorText;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;
using Quillmark::Testing::Screenshot;

// What a window render target draws shows on the screen, in a top-level window and in a child
// window alike.
class WindowRenderTargetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Quillmark::GraphicsApiHelpers::GetD2DFactory(&m_factory));
        // WS_POPUP has no frame, so the client area is the full 300 by 200. WS_CLIPCHILDREN keeps
        // drawing in the popup from covering the child.
        m_top = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
        m_child = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 20, 20, 80, 50, m_top, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(nullptr, m_child);
        // Lets the windows paint themselves first; a later paint of their own would cover what a
        // test draws.
        PumpMessagesFor(100);
    }

    // Destroying the popup destroys the child with it.
    void TearDown() override { DestroyWindow(m_top); }

    // FinishDrawing is where errors of the drawing calls come out, so it is the one checked.
    static void Fill(WindowRenderTarget& target, const D2D1_COLOR_F& color)
    {
        target.StartDrawing();
        target->Clear(color);
        EXPECT_EQ(S_OK, target.FinishDrawing());
    }

    // The pixel of the window's client area once it shows the colour: Wine presents a draw a
    // moment after it ends, later on a busy machine.
    static uint32_t PixelOnceItShows(HWND window, int x, int y, uint32_t rgb)
    {
        uint32_t shown = 0;
        PumpMessagesUntil([&] {
            shown = Screenshot::OfClientArea(window).Pixel(x, y);
            return ColorNear(rgb, shown, 2);
        });
        // If the colour never came, this is the last pixel seen, which the caller prints.
        return shown;
    }

    ComPtr<ID2D1Factory> m_factory;
    HWND m_top = nullptr;
    HWND m_child = nullptr;
};

TEST_F(WindowRenderTargetTest, DrawingShowsInTopLevelAndChildWindows)
{
    for (HWND window : {m_top, m_child}) {
        WindowRenderTarget target;
        ASSERT_EQ(S_OK, target.Create(m_factory.Get(), window, D2D1_RENDER_TARGET_TYPE_DEFAULT));
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(static_cast<UINT32>(client.right), target->GetPixelSize().width);
        EXPECT_EQ(static_cast<UINT32>(client.bottom), target->GetPixelSize().height);
        EXPECT_FALSE(target.IsOccluded());
        // 0.5 is 127.5 of 255, about 0x80, hence 0x0080FF; the tolerance of 2 absorbs the
        // rounding.
        Fill(target, D2D1::ColorF(0.0f, 0.5f, 1.0f, 1.0f));
        const uint32_t shown = PixelOnceItShows(window, client.right - 5, client.bottom - 5, 0x0080FF);
        EXPECT_TRUE(ColorNear(0x0080FF, shown, 2)) << ColorText(shown);
    }
}

TEST_F(WindowRenderTargetTest, ResizedTargetCoversTheNewSize)
{
    WindowRenderTarget target;
    ASSERT_EQ(S_OK, target.Create(m_factory.Get(), m_child, D2D1_RENDER_TARGET_TYPE_SOFTWARE));
    SetWindowPos(m_child, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER);
    // The window's own repaint after the size change comes first.
    PumpMessagesFor(100);
    EXPECT_EQ(S_OK, target.ResizeToWindow(D2D1::SizeU(120, 60)));
    EXPECT_EQ(120u, target->GetPixelSize().width);
    Fill(target, D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f));
    // The child was 80 by 50 when the target was made, so (115, 55) turns red only if the target
    // covers the new size.
    const uint32_t corner = PixelOnceItShows(m_child, 115, 55, 0xFF0000);
    EXPECT_TRUE(ColorNear(0xFF0000, corner, 2)) << ColorText(corner);
}

TEST_F(WindowRenderTargetTest, NoTargetForAWindowThatIsGone)
{
    HWND gone = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    WindowRenderTarget target;
    EXPECT_TRUE(FAILED(target.Create(m_factory.Get(), gone, D2D1_RENDER_TARGET_TYPE_DEFAULT)));
    // A failed Create leaves the target empty, so testing it is enough to know that it can't be
    // drawn with.
    EXPECT_FALSE(target);
}

} // namespace QuillmarkTest

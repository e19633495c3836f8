/*
 * Checks that effects, text, lines, fills, clips and images turn into the expected pixels or
 * return codes. The fixture builds the Direct2D and DirectWrite factories, a window, a 200 by 120
 * WIC surface and a TextRenderTarget that paints onto that surface. Tests of that renderer draw
 * through the Render helper, which clears the surface to zero first, so a pixel nothing touched
 * reads 0. The window and GDI renderers are made inside their own tests on the fixture's window
 * and are read back from a screenshot and from a memory DC.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "canvas/DrawingEffect.h"
#include "canvas/InlineImage.h"
#include "canvas/RenderTarget.h"
#include "canvas/RenderTargetD2D.h"
#include "canvas/RenderTargetDW.h"
#include "canvas/TextRenderTarget.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using namespace Quillmark;

// Red 0x11 goes to the low byte, green 0x22 stays in the middle and blue 0x33 goes to bits 16 to
// 23, which is the order of a GDI COLORREF. The alpha 0xFF leaves the top byte at 0.
TEST(DrawingEffectTest, ColorRefMovesRedToTheLowByteAndDropsAlpha)
{
    ComPtr<DrawingEffect> effect(new DrawingEffect(0xFF112233));
    EXPECT_EQ(0xFF112233u, effect->GetColor());
    EXPECT_EQ(0x00332211u, effect->GetColorRef());
}

// DirectWrite passes a drawing effect to the renderer as an IUnknown, so that is the one interface
// of the two asked here that has to answer.
TEST(DrawingEffectTest, AnswersIUnknownOnly)
{
    ComPtr<DrawingEffect> effect(new DrawingEffect(0));
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, effect->QueryInterface(IID_PPV_ARGS(&unknown)));
    ComPtr<IDWriteTextRenderer> renderer;
    EXPECT_EQ(E_NOINTERFACE, effect->QueryInterface(IID_PPV_ARGS(&renderer)));
}

// The length is 0xFFFFFFFF minus the start, so start plus length never wraps: from 5 it is
// 0xFFFFFFFA, and 5 + 0xFFFFFFFA is 0xFFFFFFFF again.
TEST(DrawingEffectTest, TextRangeFromRunsToTheEndOfAnyText)
{
    const DWRITE_TEXT_RANGE whole = TextRangeFrom(0);
    EXPECT_EQ(0u, whole.startPosition);
    EXPECT_EQ(0xFFFFFFFFu, whole.length);
    const DWRITE_TEXT_RANGE tail = TextRangeFrom(5);
    EXPECT_EQ(5u, tail.startPosition);
    EXPECT_EQ(0xFFFFFFFAu, tail.length);
}

class TextRendererTest : public ComFixture {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so its setup spans the whole life of the
        // window, the surface and the renderer.
        ComFixture::SetUp();
        ASSERT_EQ(S_OK, GraphicsApiHelpers::GetD2DFactory(&m_d2d));
        ASSERT_EQ(S_OK, GraphicsApiHelpers::GetDWriteFactory(&m_dwrite));
        m_window = std::make_unique<TestWindow>(200, 120);
        m_surface = std::make_unique<WicSurface>(200, 120);
        ASSERT_EQ(S_OK, TextRenderTarget::Create(m_d2d.Get(), m_dwrite.Get(), m_surface->Target(),
                                                 m_window->Handle(), &m_renderer));
    }

    void TearDown() override
    {
        // The renderer goes before the surface and the window it was made on.
        m_renderer = nullptr;
        m_surface.reset();
        m_window.reset();
        ComFixture::TearDown();
    }

    ComPtr<IDWriteTextLayout> Layout(const wchar_t* text, float size)
    {
        ComPtr<IDWriteTextFormat> format = ArialFormat(m_dwrite.Get(), size, DWRITE_FONT_WEIGHT_BOLD);
        ComPtr<IDWriteTextLayout> layout;
        // The 400 by 400 box is larger than the surface, so the one or two letters the tests use
        // stay on one line.
        EXPECT_EQ(S_OK, m_dwrite->CreateTextLayout(text, static_cast<UINT32>(wcslen(text)), format.Get(), 400, 400,
                                                   &layout));
        return layout;
    }

    // Draws through the renderer between the canvas's own BeginDraw and EndDraw.
    template <class Drawing>
    std::vector<uint32_t> Render(Drawing draw)
    {
        ID2D1RenderTarget* target = m_surface->Target();
        target->BeginDraw();
        // Transparent black, so that each call starts from pixels of 0 and nothing is left from an
        // earlier case of a loop.
        target->Clear(D2D1::ColorF(0, 0.0f));
        draw();
        // Direct2D batches its calls and reports their errors here, so this also checks what draw
        // did. The pixels are complete only after it.
        EXPECT_EQ(S_OK, target->EndDraw());
        return m_surface->Pixels();
    }

    ComPtr<ID2D1Factory> m_d2d;
    ComPtr<IDWriteFactory> m_dwrite;
    std::unique_ptr<TestWindow> m_window;
    std::unique_ptr<WicSurface> m_surface;
    ComPtr<TextRenderTarget> m_renderer;
};

TEST_F(TextRendererTest, AnswersItsClassAndTheTextRendererButNotIUnknown)
{
    ComPtr<RenderTarget> self;
    EXPECT_EQ(S_OK, m_renderer->QueryInterface(__uuidof(RenderTarget), reinterpret_cast<void**>(&self)));
    // The answer must be the same address as a plain upcast, so that a caller can use it as a
    // RenderTarget without any adjustment.
    EXPECT_EQ(static_cast<RenderTarget*>(m_renderer.Get()), self.Get());
    ComPtr<IDWriteTextRenderer> renderer;
    EXPECT_EQ(S_OK, m_renderer->QueryInterface(IID_PPV_ARGS(&renderer)));
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(E_NOINTERFACE, m_renderer->QueryInterface(IID_PPV_ARGS(&unknown)));
}

TEST_F(TextRendererTest, RunsArePaintedInTheColourOfTheirEffect)
{
    // A channel of -1 marks the colour whose red, green and blue differ; it is compared with its
    // own three values in the else branch below.
    struct Case {
        UINT32 effect;
        int alpha;
        int channel;
    };
    // Premultiplied: white at alpha 0x88 reads 0x88 in every channel.
    const Case cases[] = {{0x88FFFFFF, 0x88, 0x88}, {0xFF000000, 0xFF, 0x00}, {0xFF2040C0, 0xFF, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.effect);
        ComPtr<IDWriteTextLayout> layout = Layout(L"IH", 120.0f);
        ComPtr<DrawingEffect> effect(new DrawingEffect(c.effect));
        // The effect has to cover the whole text, because a run without one is not painted at all,
        // as RunWithoutAnEffectIsNotDrawn shows.
        ASSERT_EQ(S_OK, layout->SetDrawingEffect(effect.Get(), TextRangeFrom(0)));
        const std::vector<uint32_t> pixels =
            Render([&] { m_renderer->DrawTextLayout(layout.Get(), D2D1::Point2F(10, -10)); });

        // Antialiased glyph edges have less alpha than the inside of a stroke, so the highest
        // alpha found is that of a fully covered pixel. Only pixels with that alpha are compared
        // with the colour.
        int maxAlpha = 0;
        for (uint32_t pixel : pixels) {
            maxAlpha = std::max(maxAlpha, Alpha(pixel));
        }
        EXPECT_NEAR(c.alpha, maxAlpha, 1);
        int covered = 0;
        for (uint32_t pixel : pixels) {
            if (Alpha(pixel) != maxAlpha) {
                continue;
            }
            ++covered;
            const int red = static_cast<int>((pixel >> 16) & 0xFF);
            const int green = static_cast<int>((pixel >> 8) & 0xFF);
            const int blue = static_cast<int>(pixel & 0xFF);
            if (c.channel >= 0) {
                EXPECT_NEAR(c.channel, red, 1);
                EXPECT_NEAR(c.channel, green, 1);
                EXPECT_NEAR(c.channel, blue, 1);
            } else {
                EXPECT_NEAR(0x20, red, 1);
                EXPECT_NEAR(0x40, green, 1);
                EXPECT_NEAR(0xC0, blue, 1);
            }
        }
        // Keeps the case from passing on a handful of stray pixels.
        EXPECT_GT(covered, 100);
    }
}

TEST_F(TextRendererTest, RunWithoutAnEffectIsNotDrawn)
{
    ComPtr<IDWriteTextLayout> layout = Layout(L"IH", 120.0f);
    const std::vector<uint32_t> pixels =
        Render([&] { m_renderer->DrawTextLayout(layout.Get(), D2D1::Point2F(10, -10)); });
    // The same letters as in the colour test leave every pixel at 0: DrawTextLayout falls back on
    // no colour of its own, so a caller must set an effect on each range it wants seen.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel == 0; }));
}

TEST_F(TextRendererTest, RunEffectWinsOverTheDefaultOfTheContext)
{
    ComPtr<DrawingEffect> red(new DrawingEffect(0xFFFF0000));
    ComPtr<DrawingEffect> blue(new DrawingEffect(0xFF0000FF));
    // The second member is the effect used for a line that comes with none of its own.
    TextDrawContext context{m_renderer.Get(), red.Get()};
    DWRITE_UNDERLINE underline{};
    underline.width = 50;
    underline.thickness = 4;
    underline.offset = 2;
    DWRITE_STRIKETHROUGH strikethrough{};
    strikethrough.width = 50;
    strikethrough.thickness = 4;
    strikethrough.offset = -2;
    const std::vector<uint32_t> pixels = Render([&] {
        // The callbacks are called directly, with the context DirectWrite would hand through from
        // a layout's Draw. The baselines 20, 60 and 100 keep the three lines apart.
        EXPECT_EQ(S_OK, m_renderer->DrawUnderline(&context, 10, 20, &underline, blue.Get()));
        EXPECT_EQ(S_OK, m_renderer->DrawUnderline(&context, 10, 60, &underline, nullptr));
        EXPECT_EQ(S_OK, m_renderer->DrawStrikethrough(&context, 10, 100, &strikethrough, nullptr));
        // Without a context the call has to fail even though the underline itself is valid.
        EXPECT_EQ(E_FAIL, m_renderer->DrawUnderline(nullptr, 100, 20, &underline, nullptr));
    });
    // Each line spans offset to offset + thickness below its baseline.
    EXPECT_EQ(0xFF0000FFu, m_surface->Pixel(pixels, 30, 23));
    // Baseline 60 with offset 2 and thickness 4 fills rows 62 to 65, so row 63 is inside. The
    // strikethrough at baseline 100 with offset -2 fills rows 98 to 101, so row 99 is inside.
    EXPECT_EQ(0xFFFF0000u, m_surface->Pixel(pixels, 30, 63));
    EXPECT_EQ(0xFFFF0000u, m_surface->Pixel(pixels, 30, 99));
    EXPECT_EQ(0u, m_surface->Pixel(pixels, 30, 19));
    // Column 120 lies within 100 to 150, the span the refused call would have painted.
    EXPECT_EQ(0u, m_surface->Pixel(pixels, 120, 23));
}

TEST_F(TextRendererTest, FillsClipsAndTransformsReachTheTarget)
{
    ComPtr<DrawingEffect> blue(new DrawingEffect(0xFF0000FF));
    const std::vector<uint32_t> pixels = Render([&] {
        DWRITE_MATRIX saved{};
        m_renderer->GetTransform(&saved);
        // Moves everything drawn next by 100 to the right, the clip included, as it is pushed
        // after the transform.
        m_renderer->SetTransform(DWRITE_MATRIX{1, 0, 0, 1, 100, 0});
        m_renderer->PushClip(D2D1::RectF(0, 0, 30, 30), D2D1_ANTIALIAS_MODE_ALIASED);
        m_renderer->FillRectangle(D2D1::RectF(0, 0, 60, 60), blue.Get());
        // Direct2D wants each pushed clip popped before EndDraw, which otherwise fails.
        m_renderer->PopClip();
        DWRITE_MATRIX moved{};
        m_renderer->GetTransform(&moved);
        EXPECT_EQ(100.0f, moved.dx);
        m_renderer->SetTransform(saved);
        // With the old transform back, this rectangle would cover pixel (5, 5); the null effect
        // must leave it empty.
        m_renderer->FillRectangle(D2D1::RectF(0, 0, 10, 10), nullptr);
    });
    // Pixel (110, 10) is (10, 10) before the move, inside the clip. Pixel (110, 40) is inside the
    // 60 by 60 rectangle but below the clip, which ends at row 30.
    EXPECT_EQ(0xFF0000FFu, m_surface->Pixel(pixels, 110, 10));
    EXPECT_EQ(0u, m_surface->Pixel(pixels, 110, 40));
    EXPECT_EQ(0u, m_surface->Pixel(pixels, 5, 5));
}

// A premultiplied in-memory image of one colour.
ComPtr<IWICBitmapSource> SolidImage(UINT width, UINT height, uint32_t color)
{
    ComPtr<IWICImagingFactory> wic;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, color);
    ComPtr<IWICBitmap> bitmap;
    // The stride is 4 bytes a pixel. The bitmap takes its own copy, so the vector may go when the
    // function returns.
    EXPECT_EQ(S_OK, wic->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA, width * 4,
                                                width * height * 4, reinterpret_cast<BYTE*>(pixels.data()),
                                                &bitmap));
    return ComPtr<IWICBitmapSource>(bitmap.Get());
}

TEST_F(TextRendererTest, ImagesAreDrawnFromOneDeviceBitmapEach)
{
    ComPtr<IWICBitmapSource> image = SolidImage(8, 8, 0xFF00FF00);
    const D2D1_RECT_F whole = D2D1::RectF(0, 0, 8, 8);
    // Left and right are both 4, so there is no source area to take pixels from.
    const D2D1_RECT_F noWidth = D2D1::RectF(4, 0, 4, 8);
    // Three calls that must paint nothing: an empty source rectangle, no source rectangle, and a
    // target without width.
    std::vector<uint32_t> pixels = Render([&] {
        m_renderer->DrawImage(image.Get(), &noWidth, D2D1::RectF(0, 0, 20, 20));
        m_renderer->DrawImage(image.Get(), nullptr, D2D1::RectF(0, 0, 20, 20));
        m_renderer->DrawImage(image.Get(), &whole, D2D1::RectF(40, 40, 40, 60));
    });
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel == 0; }));

    pixels = Render([&] {
        m_renderer->DrawImage(image.Get(), &whole, D2D1::RectF(0, 0, 20, 20));
        m_renderer->DrawImage(image.Get(), &whole, D2D1::RectF(50, 50, 70, 70));
    });
    EXPECT_EQ(0xFF00FF00u, m_surface->Pixel(pixels, 10, 10));
    EXPECT_EQ(0xFF00FF00u, m_surface->Pixel(pixels, 60, 60));
    // Asking twice for one image must give the same device bitmap, which spares uploading its
    // pixels for each draw, while another image must get a bitmap of its own.
    ID2D1Bitmap* first = m_renderer->CachedBitmap(image.Get());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, m_renderer->CachedBitmap(image.Get()));
    EXPECT_NE(first, m_renderer->CachedBitmap(SolidImage(8, 8, 0xFF0000FF).Get()));
}

TEST_F(TextRendererTest, InlineImageShowsOneCellOfItsStrip)
{
    // A strip of two 4 x 4 cells: red, then blue.
    std::vector<uint32_t> strip(8 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            strip[y * 8 + x] = x < 4 ? 0xFFFF0000 : 0xFF0000FF;
        }
    }
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    ComPtr<IWICBitmap> bitmap;
    // Eight pixels of 4 bytes make a stride of 32, and four such rows make 128 bytes.
    ASSERT_EQ(S_OK, wic->CreateBitmapFromMemory(8, 4, GUID_WICPixelFormat32bppPBGRA, 32, 128,
                                                reinterpret_cast<BYTE*>(strip.data()), &bitmap));

    // Cells count from 0, so 1 is the blue one.
    ComPtr<InlineImage> cell(new InlineImage(bitmap.Get(), 1));
    DWRITE_INLINE_OBJECT_METRICS metrics{};
    ASSERT_EQ(S_OK, cell->GetMetrics(&metrics));
    EXPECT_EQ(4.0f, metrics.width);
    EXPECT_EQ(4.0f, metrics.height);
    // A baseline equal to the height puts the bottom edge of the image on the baseline of the
    // text.
    EXPECT_EQ(4.0f, metrics.baseline);
    EXPECT_FALSE(metrics.supportsSideways);
    // Both start at a value other than the expected one, so a call that left them alone would be
    // noticed.
    DWRITE_BREAK_CONDITION before = DWRITE_BREAK_CONDITION_CAN_BREAK;
    DWRITE_BREAK_CONDITION after = DWRITE_BREAK_CONDITION_CAN_BREAK;
    cell->GetBreakConditions(&before, &after);
    EXPECT_EQ(DWRITE_BREAK_CONDITION_NEUTRAL, before);
    EXPECT_EQ(DWRITE_BREAK_CONDITION_NEUTRAL, after);

    const std::vector<uint32_t> pixels =
        Render([&] { EXPECT_EQ(S_OK, cell->Draw(nullptr, m_renderer.Get(), 20, 30, FALSE, FALSE, nullptr)); });
    // The cell drawn at (20, 30) fills columns 20 to 23. Blue at column 21 shows that the second
    // cell was taken, and column 25 stays empty because only one cell's width is drawn.
    EXPECT_EQ(0xFF0000FFu, m_surface->Pixel(pixels, 21, 31));
    EXPECT_EQ(0u, m_surface->Pixel(pixels, 25, 31));

    // An index of -1 stands for the whole strip, so the width is 8 instead of 4.
    ComPtr<InlineImage> whole(new InlineImage(bitmap.Get(), -1));
    whole->GetMetrics(&metrics);
    EXPECT_EQ(8.0f, metrics.width);
}

TEST(InlineImageLoaderTest, MissingResourceFails)
{
    const void* data = nullptr;
    DWORD size = 0;
    // A resource name that cannot be found must give a plain failure from both loaders, with the
    // image pointer left empty.
    EXPECT_EQ(E_FAIL, LoadResourceData(L"NOSUCHIMAGE", L"PNG", &data, &size));
    ComPtr<IWICBitmapSource> image;
    EXPECT_EQ(E_FAIL, LoadWicImageFromResource(L"NOSUCHIMAGE", L"PNG", &image));
    EXPECT_FALSE(image);
}

TEST_F(TextRendererTest, FileImageIsLoadedAsPremultipliedPixels)
{
    // Written through WIC as a PNG, then loaded back.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / L"quillmark_inline.png";
    // Six pixels of full red at alpha 0x80. Premultiplied, red becomes 255 * 128 / 255 = 128, or
    // 0x80; a load that skipped this step would read 0xFF below.
    WritePng(path, 3, 2, std::vector<uint32_t>(6, 0x80FF0000));
    ComPtr<IWICBitmapSource> image;
    ASSERT_EQ(S_OK, LoadWicImageFromFile(path.wstring().c_str(), &image));
    UINT width = 0;
    UINT height = 0;
    image->GetSize(&width, &height);
    EXPECT_EQ(3u, width);
    EXPECT_EQ(2u, height);
    uint32_t pixel = 0;
    const WICRect first{0, 0, 1, 1};
    // One pixel of 4 bytes, so the stride and the buffer size are both 4.
    ASSERT_EQ(S_OK, image->CopyPixels(&first, 4, 4, reinterpret_cast<BYTE*>(&pixel)));
    EXPECT_NEAR(0x80, Alpha(pixel), 1);
    EXPECT_NEAR(0x80, static_cast<int>((pixel >> 16) & 0xFF), 1);
    // An image from a decoder can keep its file open, and Windows does not delete a file held open
    // that way, so it is let go first.
    image = nullptr;
    std::filesystem::remove(path);
}

TEST_F(TextRendererTest, WindowRendererDrawsIntoItsWindow)
{
    // The window must be on the display before anything drawn into it can be seen.
    Testing::PumpMessagesFor(300);
    ComPtr<RenderTargetD2D> renderer;
    // This renderer makes its own target on the window; the fixture's WIC surface plays no part
    // here.
    ASSERT_EQ(S_OK, RenderTargetD2D::Create(m_d2d.Get(), m_dwrite.Get(), m_window->Handle(), &renderer));
    ComPtr<DrawingEffect> blue(new DrawingEffect(0xFF0000FF));
    renderer->BeginDraw();
    renderer->Clear(0x00FF00);
    // Covers the right half, so one frame shows both the clear colour and a fill.
    renderer->FillRectangle(D2D1::RectF(100, 0, 200, 120), blue.Get());
    ASSERT_EQ(S_OK, renderer->EndDraw());
    // Wine presents the frame on the display a moment later, later still on a loaded machine.
    Testing::Screenshot shot;
    // Takes new screenshots until the left half is green or the time is up. The last one stays in
    // shot, so the checks below judge the very picture that ended the wait.
    Testing::PumpMessagesUntil([&] {
        shot = Testing::Screenshot::OfClientArea(m_window->Handle());
        return !shot.Empty() && Testing::ColorNear(0x00FF00, shot.Pixel(50, 60), 2);
    }, 30000);
    ASSERT_FALSE(shot.Empty());
    EXPECT_TRUE(Testing::ColorNear(0x00FF00, shot.Pixel(50, 60), 2)) << Testing::ColorText(shot.Pixel(50, 60));
    EXPECT_TRUE(Testing::ColorNear(0x0000FF, shot.Pixel(150, 60), 2)) << Testing::ColorText(shot.Pixel(150, 60));
}

// The pixels of the GDI renderer's bitmap, as 0x00RRGGBB.
std::vector<uint32_t> GdiPixels(RenderTargetDW* renderer, int width, int height)
{
    HDC dc = renderer->GetMemoryDC();
    // The bitmap belongs to the renderer's DC and must not be deleted here.
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    BITMAPINFO info = Quillmark::Testing::TopDownBitmapInfo(width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // GetDIBits returns the number of rows it copied, so anything but the full height is a
    // failure. Rows run from the top, which puts pixel (x, y) at y * width + x.
    EXPECT_EQ(height, GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS));
    for (uint32_t& pixel : pixels) {
        // GDI gives the fourth byte no meaning, so it is cleared before colours are compared.
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

TEST_F(TextRendererTest, GdiRendererFillsOnlyNearlyOpaqueEffectsAndDrawsText)
{
    ComPtr<RenderTargetDW> renderer;
    ASSERT_EQ(S_OK, RenderTargetDW::Create(m_dwrite.Get(), m_window->Handle(), &renderer));
    // Alphas 0xDF and 0xE0 are neighbours, so the two fills pin the exact step between skipped and
    // painted.
    ComPtr<DrawingEffect> faint(new DrawingEffect(0xDF0000FF));
    ComPtr<DrawingEffect> solid(new DrawingEffect(0xE00000FF));
    ComPtr<DrawingEffect> black(new DrawingEffect(0xFF000000));
    ComPtr<IDWriteTextLayout> layout = Layout(L"I", 80.0f);
    layout->SetDrawingEffect(black.Get(), TextRangeFrom(0));

    renderer->BeginDraw();
    renderer->Clear(0xFFFFFF);
    renderer->FillRectangle(D2D1::RectF(0, 0, 40, 40), faint.Get());
    // The fractional edges 50.4 and 90.6 must come out as whole columns 50 to 90, with 49 and 91
    // left white.
    renderer->FillRectangle(D2D1::RectF(50.4f, 0, 90.6f, 40), solid.Get());
    renderer->DrawTextLayout(layout.Get(), D2D1::Point2F(120, 10));
    const std::vector<uint32_t> pixels = GdiPixels(renderer.Get(), 200, 120);
    EXPECT_EQ(0xFFFFFFu, pixels[20 * 200 + 20]);
    EXPECT_EQ(0xFFFFFFu, pixels[20 * 200 + 49]);
    EXPECT_EQ(0x0000FFu, pixels[20 * 200 + 50]);
    EXPECT_EQ(0x0000FFu, pixels[20 * 200 + 90]);
    EXPECT_EQ(0xFFFFFFu, pixels[20 * 200 + 91]);
    // Dark means blue and red both below 0x40. The filled rectangle has blue at 0xFF, so it is not
    // counted as text.
    const int dark = static_cast<int>(std::count_if(pixels.begin() + 120, pixels.end(), [](uint32_t pixel) {
        return (pixel & 0xFF) < 0x40 && ((pixel >> 16) & 0xFF) < 0x40;
    }));
    EXPECT_GT(dark, 100);
    EXPECT_EQ(S_OK, renderer->EndDraw());
}

} // namespace QuillmarkTest

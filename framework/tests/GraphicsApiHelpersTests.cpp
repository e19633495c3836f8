/*
 * Checks the shared graphics factories and the bitmap loaders against a software Direct2D target
 * that draws into a WIC bitmap in memory, so results can be read back as pixels without a window.
 * SetUp builds the WIC factory, the surface and the target in that order, and TearDown lets them
 * go in reverse before COM ends. The loaders take the fixture's target and hand back a bitmap for
 * it, which DrawAndRead turns into words to compare. The fixture makes its own WIC factory
 * directly, while the tests release and peek at the one the helpers keep.
 */
#include <array>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FrameworkTestResources.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
namespace Graphics = Quillmark::GraphicsApiHelpers;

class GraphicsApiHelpersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE, for a thread that already has COM in this mode, is a success too and needs its
        // CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&m_wic)));
        // Four bytes a pixel in the same channel order and alpha mode as the target below;
        // Direct2D refuses a surface whose format does not fit. The surface is larger than the
        // test picture, so pixels beside the picture can be checked as well.
        ASSERT_EQ(S_OK, m_wic->CreateBitmap(16, 16, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &m_surface));
        ComPtr<ID2D1Factory> d2d;
        ASSERT_EQ(S_OK, Graphics::GetD2DFactory(&d2d));
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
        ASSERT_EQ(S_OK, d2d->CreateWicBitmapRenderTarget(m_surface.Get(), &properties, &m_target));
    }

    void TearDown() override
    {
        // Everything that came from COM goes before CoUninitialize, since a later Release could
        // call into a library already unloaded.
        m_target = nullptr;
        m_surface = nullptr;
        m_wic = nullptr;
        // The helpers keep their WIC factory between calls, so it is dropped here while COM is
        // still up, and the next test starts without one.
        Graphics::ReleaseWicFactory();
        CoUninitialize();
    }

    // Draws the bitmap at the origin on a cleared surface and reads the surface back as
    // premultiplied BGRA words.
    std::vector<uint32_t> DrawAndRead(ID2D1Bitmap* bitmap)
    {
        m_target->BeginDraw();
        // Transparent black, so a pixel the bitmap does not cover reads back as 0.
        m_target->Clear(D2D1::ColorF(0, 0.0f));
        const D2D1_SIZE_F size = bitmap->GetSize();
        // The rectangle has the bitmap's own size and the nearest pixel is taken, so no colours
        // are mixed by scaling.
        m_target->DrawBitmap(bitmap, D2D1::RectF(0, 0, size.width, size.height), 1.0f,
                             D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
        // Drawing calls return nothing; their errors come out here. The surface is complete only
        // after this, so the copy has to follow it.
        EXPECT_EQ(S_OK, m_target->EndDraw());
        std::vector<uint32_t> pixels(16 * 16);
        // A row is 16 * 4 = 64 bytes and the buffer 1024. Blue comes first in memory, so on a
        // little-endian machine each word reads 0xAARRGGBB.
        EXPECT_EQ(S_OK, m_surface->CopyPixels(nullptr, 16 * 4, static_cast<UINT>(pixels.size() * 4),
                                              reinterpret_cast<BYTE*>(pixels.data())));
        return pixels;
    }

    ComPtr<IWICImagingFactory> m_wic;
    ComPtr<IWICBitmap> m_surface;
    ComPtr<ID2D1RenderTarget> m_target;
};

// Many threads asking at the same moment all get the one factory of each kind.
TEST_F(GraphicsApiHelpersTest, FactoriesAreCreatedOnceUnderContention)
{
    // Drops any WIC factory kept so far, so the threads race to make the first one. SetUp has
    // already asked for the Direct2D factory.
    Graphics::ReleaseWicFactory();
    constexpr int kThreads = 16;
    std::array<IUnknown*, kThreads> d2d{};
    std::array<IUnknown*, kThreads> dwrite{};
    std::array<IUnknown*, kThreads> wic{};
    std::vector<std::thread> threads;
    // A manual-reset event stays set, so one SetEvent lets all 16 threads through, late ones too.
    // With automatic reset only one would pass and the joins would never end.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            WaitForSingleObject(start, INFINITE);
            ComPtr<ID2D1Factory> a;
            ComPtr<IDWriteFactory> b;
            ComPtr<IWICImagingFactory> c;
            Graphics::GetD2DFactory(&a);
            Graphics::GetDWriteFactory(&b);
            Graphics::GetWicFactory(&c);
            // Each thread writes only its own slot and the slots are read after the joins, so no
            // lock is needed. The pointers are compared, never called.
            d2d[i] = a.Get();
            dwrite[i] = b.Get();
            wic[i] = c.Get();
            CoUninitialize();
        });
    }
    SetEvent(start);
    for (auto& thread : threads) {
        thread.join();
    }
    CloseHandle(start);
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(nullptr, d2d[i]);
        EXPECT_EQ(d2d[0], d2d[i]);
        ASSERT_NE(nullptr, dwrite[i]);
        EXPECT_EQ(dwrite[0], dwrite[i]);
        ASSERT_NE(nullptr, wic[i]);
        EXPECT_EQ(wic[0], wic[i]);
    }
}

TEST_F(GraphicsApiHelpersTest, MissingResourceGivesFailAndNoBitmap)
{
    ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(E_FAIL, Graphics::LoadBitmapFromResource(m_target.Get(), 4242, L"PNG", 0, 0, &bitmap));
    EXPECT_FALSE(bitmap);
    // The number exists but not under this type: a resource is found by both together.
    EXPECT_EQ(E_FAIL, Graphics::LoadBitmapFromResource(m_target.Get(), IDR_TEST_PNG, L"JPEG", 0, 0, &bitmap));
    EXPECT_FALSE(bitmap);
}

TEST_F(GraphicsApiHelpersTest, MissingFileGivesTheDecoderFailure)
{
    ComPtr<ID2D1Bitmap> bitmap;
    // The folder is missing as well as the file, so either of the two errors is a right answer.
    const HRESULT hr = Graphics::LoadBitmapFromFile(m_target.Get(), L"C:\\no\\such\\picture.png", 0, 0, &bitmap);
    EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        << std::hex << hr;
    EXPECT_FALSE(bitmap);
}

// The resource is a 5 x 3 picture: an opaque red first column, the rest blue at alpha 128.
TEST_F(GraphicsApiHelpersTest, ResourceBitmapKeepsItsSizeAndIsPremultiplied)
{
    ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(S_OK, Graphics::LoadBitmapFromResource(m_target.Get(), IDR_TEST_PNG, L"PNG", 0, 0, &bitmap));
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    EXPECT_EQ(5u, size.width);
    EXPECT_EQ(3u, size.height);
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, bitmap->GetPixelFormat().format);
    EXPECT_EQ(D2D1_ALPHA_MODE_PREMULTIPLIED, bitmap->GetPixelFormat().alphaMode);

    const std::vector<uint32_t> pixels = DrawAndRead(bitmap.Get());
    EXPECT_EQ(0xFFFF0000u, pixels[0]);
    // Blue 255 at alpha 128 is stored as 255 * 128 / 255 = 128, or 0x80. Without premultiplying
    // the word would be 0x800000FF.
    EXPECT_EQ(0x80000080u, pixels[1]);
    // Row 2, column 4 is the picture's last pixel; the two checks after it look just past its
    // right and bottom edges.
    EXPECT_EQ(0x80000080u, pixels[2 * 16 + 4]);
    EXPECT_EQ(0u, pixels[5]);
    EXPECT_EQ(0u, pixels[3 * 16]);
}

TEST_F(GraphicsApiHelpersTest, FileBitmapKeepsItsSizeOrScalesToTheAskedWidth)
{
    // The same picture as the resource, written out as a file.
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_TEST_PNG), L"PNG");
    ASSERT_NE(nullptr, found);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quillmark_five_by_three.png";
    {
        // The inner block closes the stream, so the bytes are on disk before the loader opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes, SizeofResource(nullptr, found));
    }

    struct Case {
        UINT width;
        UINT height;
        UINT expectedWidth;
        UINT expectedHeight;
    };
    // A zero side follows from the other side's scale: width 10 is 10 / 5 = 2 times, so the height
    // is 3 * 2 = 6; height 9 is 3 times, so the width is 15. Two zeros keep 5 x 3.
    const Case cases[] = {{0, 0, 5, 3}, {10, 0, 10, 6}, {0, 9, 15, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ComPtr<ID2D1Bitmap> bitmap;
        ASSERT_EQ(S_OK, Graphics::LoadBitmapFromFile(m_target.Get(), path.wstring().c_str(), c.width, c.height,
                                                     &bitmap));
        EXPECT_EQ(c.expectedWidth, bitmap->GetPixelSize().width);
        EXPECT_EQ(c.expectedHeight, bitmap->GetPixelSize().height);
    }
    std::filesystem::remove(path);
}

TEST_F(GraphicsApiHelpersTest, LoadAfterReleaseMakesAFreshWicFactory)
{
    ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(S_OK, Graphics::LoadBitmapFromResource(m_target.Get(), IDR_TEST_PNG, L"PNG", 0, 0, &bitmap));
    ComPtr<IWICImagingFactory> before;
    ASSERT_EQ(S_OK, Graphics::PeekWicFactory(&before));
    // Peeking succeeds even when there is no factory, so the pointer has to be looked at, not just
    // the result.
    ASSERT_TRUE(before);
    // Gives back the test's own reference, so that it does not keep the old factory alive past the
    // release.
    before = nullptr;

    Graphics::ReleaseWicFactory();
    ComPtr<IWICImagingFactory> none;
    ASSERT_EQ(S_OK, Graphics::PeekWicFactory(&none));
    EXPECT_FALSE(none);

    ASSERT_EQ(S_OK, Graphics::LoadBitmapFromResource(m_target.Get(), IDR_TEST_PNG, L"PNG", 0, 0, &bitmap));
    ComPtr<IWICImagingFactory> after;
    ASSERT_EQ(S_OK, Graphics::PeekWicFactory(&after));
    EXPECT_TRUE(after);
}

} // namespace QuillmarkTest

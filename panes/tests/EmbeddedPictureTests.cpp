// The embedded copies of the pictures, loaded as the widgets load them.
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <gtest/gtest.h>

#include "ProgramPictures.h"
#include "common/AppDirectory.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
namespace Graphics = Quillmark::GraphicsApiHelpers;

namespace {

// Compares the pixel size of each embedded picture with that of its file on disk, so an embedded
// copy whose dimensions differ from the file is noticed.
TEST(EmbeddedPictureTest, EveryEmbeddedPictureLoadsThroughTheResourceLoaderAtItsFileSize)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    Quillmark::StoreAppDirectory();
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, Graphics::GetWicFactory(&wic));
    // Nothing is drawn on this surface. It exists because Direct2D bitmaps are created through a
    // render target, and its 8 by 8 pixels do not limit their size.
    ComPtr<IWICBitmap> surface;
    ASSERT_EQ(S_OK, wic->CreateBitmap(8, 8, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &surface));
    ComPtr<ID2D1Factory> d2d;
    ASSERT_EQ(S_OK, Graphics::GetD2DFactory(&d2d));
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1RenderTarget> target;
    ASSERT_EQ(S_OK, d2d->CreateWicBitmapRenderTarget(surface.Get(), &properties, &target));

    int embedded = 0;
    for (const Picture& picture : kPictures) {
        // An id of 0 marks a picture without an embedded copy.
        if (picture.id == 0) {
            continue;
        }
        SCOPED_TRACE(Narrow(picture.file));
        ++embedded;
        ComPtr<ID2D1Bitmap> bitmap;
        ASSERT_EQ(S_OK, Graphics::LoadBitmapFromResource(target.Get(), picture.id, L"PNG", 0, 0, &bitmap));
        const D2D1_SIZE_U size = bitmap->GetPixelSize();
        const std::vector<SIZE> file = FrameSizes(wic.Get(), ProgramResources() + picture.file);
        // Must hold before file[0] is read; a file with several frames would leave open which size
        // to compare.
        ASSERT_EQ(1u, file.size());
        EXPECT_EQ(static_cast<UINT32>(file[0].cx), size.width);
        EXPECT_EQ(static_cast<UINT32>(file[0].cy), size.height);
    }
    // Guards against entries silently dropping out of the loop; the number has to follow when a
    // picture gains or loses its id.
    EXPECT_EQ(31, embedded);

    // These pointers would otherwise release their objects at the end of the scope, after
    // CoUninitialize has run.
    target = nullptr;
    surface = nullptr;
    wic = nullptr;
    Graphics::ReleaseWicFactory();
    CoUninitialize();
}

} // namespace

} // namespace QuillmarkTest

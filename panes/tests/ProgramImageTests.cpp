// The pictures, the icon and the About page that ship beside the program, and the embedded
// copies of the pictures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>

#include <d2d1.h>
#include <gtest/gtest.h>
#include <wincodec.h>

#include "common/AppDirectory.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"
#include "resources/Resource.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
namespace Graphics = Quillmark::GraphicsApiHelpers;

namespace {

// How a picture is shown: a button stretches it to its face, square or 108:28 for the mode
// and About buttons; a slider draws its icon at the icon's own size.
enum class Shape { Square, Wide, SliderIcon };

struct Picture {
    const wchar_t* file;
    int id; // 0: no embedded copy
    Shape shape;
};

constexpr Picture kPictures[] = {
    {L"About.png", IDB_ABOUT, Shape::Wide},
    {L"button_arrow.png", IDB_ARROW, Shape::Square},
    {L"button_autofocus.png", 0, Shape::Square},
    {L"button_create.png", IDB_CREATE, Shape::Square},
    {L"button_cut.png", IDB_CUT, Shape::Square},
    {L"button_drawingmode.png", IDB_DRAWING_MODE, Shape::Wide},
    {L"button_ellipse.png", IDB_ELLIPSE, Shape::Square},
    {L"button_eraseall.png", IDB_ERASE_ALL, Shape::Square},
    {L"button_eraser.png", IDB_ERASER, Shape::Square},
    {L"button_export.png", IDB_EXPORT, Shape::Square},
    {L"button_fliph.png", IDB_FLIP_HORIZONTAL, Shape::Square},
    {L"button_flipv.png", IDB_FLIP_VERTICAL, Shape::Square},
    {L"button_font.png", 0, Shape::Square},
    {L"button_freeze.png", IDB_FREEZE, Shape::Square},
    {L"button_import.png", IDB_IMPORT, Shape::Square},
    {L"button_line.png", IDB_LINE, Shape::Square},
    {L"button_livemode.png", IDB_LIVE_MODE, Shape::Wide},
    {L"button_openfile.png", IDB_OPEN_FILE, Shape::Square},
    {L"button_pageblack.png", 0, Shape::Square},
    {L"button_pagewhite.png", 0, Shape::Square},
    {L"button_pencil.png", IDB_PENCIL, Shape::Square},
    {L"button_playbackmode.png", IDB_PLAYBACK_MODE, Shape::Wide},
    {L"button_playstart.png", 0, Shape::Square},
    {L"button_playstop.png", 0, Shape::Square},
    {L"button_recordstart.png", IDB_RECORD_START, Shape::Square},
    {L"button_recordstop.png", IDB_RECORD_STOP, Shape::Square},
    {L"button_rectangle.png", IDB_RECTANGLE, Shape::Square},
    {L"button_redo.png", IDB_REDO, Shape::Square},
    {L"button_selection.png", IDB_SELECTION, Shape::Square},
    {L"button_selftimer.png", IDB_SELF_TIMER, Shape::Square},
    {L"button_settings.png", 0, Shape::Square},
    {L"button_snapshoot.png", IDB_SNAPSHOT, Shape::Square},
    {L"button_text.png", IDB_TEXT, Shape::Square},
    {L"button_undo.png", IDB_UNDO, Shape::Square},
    {L"button_zoom_in.png", IDB_ZOOM_IN, Shape::Square},
    {L"button_zoom_out.png", IDB_ZOOM_OUT, Shape::Square},
    {L"tip_aspectratio.png", 0, Shape::Square},
    {L"tip_brightness.png", IDB_TIP_BRIGHTNESS, Shape::SliderIcon},
    {L"tip_rotate.png", IDB_TIP_ROTATE, Shape::SliderIcon},
    {L"tip_volume.png", 0, Shape::SliderIcon},
    {L"tip_width.png", 0, Shape::SliderIcon},
};

std::wstring ProgramResources()
{
    return Quillmark::GetAppDirectory() + L"Resources\\";
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class ProgramImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, Graphics::GetWicFactory(&m_wic));
        Quillmark::StoreAppDirectory();
    }

    void TearDown() override
    {
        m_wic = nullptr;
        Graphics::ReleaseWicFactory();
        CoUninitialize();
    }

    // The size of every frame of an image file, as WIC decodes it; empty when it cannot.
    std::vector<SIZE> FrameSizes(const std::wstring& path)
    {
        std::vector<SIZE> sizes;
        ComPtr<IWICBitmapDecoder> decoder;
        UINT count = 0;
        if (FAILED(m_wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &decoder)) ||
            FAILED(decoder->GetFrameCount(&count))) {
            return sizes;
        }
        for (UINT i = 0; i < count; ++i) {
            ComPtr<IWICBitmapFrameDecode> frame;
            UINT width = 0;
            UINT height = 0;
            if (SUCCEEDED(decoder->GetFrame(i, &frame)) && SUCCEEDED(frame->GetSize(&width, &height))) {
                sizes.push_back({static_cast<LONG>(width), static_cast<LONG>(height)});
            }
        }
        return sizes;
    }

    ComPtr<IWICImagingFactory> m_wic;
};

TEST_F(ProgramImageTest, PicturesBesideTheProgramDecodeInTheShapeTheirControlDrawsThem)
{
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(Narrow(picture.file));
        const std::vector<SIZE> frames = FrameSizes(ProgramResources() + picture.file);
        ASSERT_EQ(1u, frames.size());
        const SIZE size = frames[0];
        switch (picture.shape) {
        case Shape::Square:
            EXPECT_EQ(size.cx, size.cy);
            EXPECT_GE(size.cx, 28);
            break;
        case Shape::Wide:
            EXPECT_EQ(size.cx * 28, size.cy * 108) << size.cx << " x " << size.cy;
            break;
        case Shape::SliderIcon:
            EXPECT_LE(size.cx, 24);
            EXPECT_LE(size.cy, 24);
            break;
        }
    }
}

TEST_F(ProgramImageTest, IconFileHoldsTheSixSizesInOrder)
{
    const std::vector<SIZE> frames = FrameSizes(ProgramResources() + L"AppIcon.ico");
    const int expected[] = {256, 128, 64, 48, 32, 16};
    ASSERT_EQ(std::size(expected), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(expected[i], frames[i].cx);
        EXPECT_EQ(expected[i], frames[i].cy);
    }
}

TEST_F(ProgramImageTest, EveryEmbeddedPictureLoadsThroughTheResourceLoaderAtItsFileSize)
{
    ComPtr<IWICBitmap> surface;
    ASSERT_EQ(S_OK, m_wic->CreateBitmap(8, 8, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &surface));
    ComPtr<ID2D1Factory> d2d;
    ASSERT_EQ(S_OK, Graphics::GetD2DFactory(&d2d));
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1RenderTarget> target;
    ASSERT_EQ(S_OK, d2d->CreateWicBitmapRenderTarget(surface.Get(), &properties, &target));

    int embedded = 0;
    for (const Picture& picture : kPictures) {
        if (picture.id == 0) {
            continue;
        }
        SCOPED_TRACE(Narrow(picture.file));
        ++embedded;
        ComPtr<ID2D1Bitmap> bitmap;
        ASSERT_EQ(S_OK, Graphics::LoadBitmapFromResource(target.Get(), picture.id, L"PNG", 0, 0, &bitmap));
        const D2D1_SIZE_U size = bitmap->GetPixelSize();
        const std::vector<SIZE> file = FrameSizes(ProgramResources() + picture.file);
        ASSERT_EQ(1u, file.size());
        EXPECT_EQ(static_cast<UINT32>(file[0].cx), size.width);
        EXPECT_EQ(static_cast<UINT32>(file[0].cy), size.height);
    }
    EXPECT_EQ(31, embedded);
}

// The program's code names its files as "Resources\\<name>"; each must ship.
TEST_F(ProgramImageTest, EveryResourceFileTheCodeNamesShipsBesideTheProgram)
{
    std::wstring source = L"Z:" QUILLMARK_SOURCE_FOLDER;
    std::replace(source.begin(), source.end(), L'/', L'\\');
    const std::regex name(R"(Resources\\\\([A-Za-z0-9_]+\.[A-Za-z0-9]+))");
    std::set<std::string> named;
    for (const char* area : {"app", "canvas", "capture", "common", "framework", "panes", "widgets"}) {
        const std::filesystem::path folder = std::filesystem::path(source) / area;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::filesystem::path path = entry.path();
            if (!entry.is_regular_file() || path.parent_path().filename() == "tests" ||
                (path.extension() != ".cpp" && path.extension() != ".h")) {
                continue;
            }
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            const std::string content = text.str();
            for (std::sregex_iterator it(content.begin(), content.end(), name), end; it != end; ++it) {
                named.insert((*it)[1].str());
            }
        }
    }
    EXPECT_TRUE(named.count("About.html")) << "the About page is not named by the code";
    for (const std::string& file : named) {
        SCOPED_TRACE(file);
        const std::wstring wide(file.begin(), file.end());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((ProgramResources() + wide).c_str()));
        if (file.ends_with(".png")) {
            // Shown by a control, so its shape is checked above.
            EXPECT_TRUE(std::any_of(std::begin(kPictures), std::end(kPictures),
                                    [&](const Picture& picture) { return wide == picture.file; }));
        }
    }
}

// The About page is shown by the system browser control: it must stand on its own, with no
// script and nothing fetched from elsewhere.
TEST_F(ProgramImageTest, AboutPageIsStaticAndSelfContained)
{
    std::ifstream file(std::filesystem::path(ProgramResources() + L"About.html"), std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    std::transform(page.begin(), page.end(), page.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(std::string::npos, page.find("<html"));
    for (const char* forbidden : {"<script", "javascript:", "://", "src=", "<link", "<iframe", "<object", "url("}) {
        EXPECT_EQ(std::string::npos, page.find(forbidden)) << forbidden;
    }
}

} // namespace

} // namespace QuillmarkTest

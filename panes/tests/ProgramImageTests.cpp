// The pictures, the icon and the About page that ship beside the program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>
#include <wincodec.h>

#include "ProgramPictures.h"
#include "common/AppDirectory.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
namespace Graphics = Quillmark::GraphicsApiHelpers;

namespace {

// Decodes the shipped pictures and the icon through WIC, and reads the program's sources and the
// About page as plain text. Each test runs between SetUp, which starts COM, takes the imaging
// factory and stores the application directory, and TearDown, which gives back the first two. File
// paths come from ProgramResources, which builds on the application directory. The table kPictures
// links two of the tests: one checks the shape of its entries, the other that a PNG named in the
// code has an entry there.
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
        // The fixture's destructor runs after TearDown, so leaving this reference to it would
        // release a COM object after CoUninitialize.
        m_wic = nullptr;
        Graphics::ReleaseWicFactory();
        CoUninitialize();
    }

    ComPtr<IWICImagingFactory> m_wic;
};

TEST_F(ProgramImageTest, PicturesBesideTheProgramDecodeInTheShapeTheirControlDrawsThem)
{
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(Narrow(picture.file));
        const std::vector<SIZE> frames = FrameSizes(m_wic.Get(), ProgramResources() + picture.file);
        // A file that is missing or cannot be decoded gives an empty list, so this stops the test
        // before frames[0] is read.
        ASSERT_EQ(1u, frames.size());
        const SIZE size = frames[0];
        switch (picture.shape) {
        case Shape::Square:
            EXPECT_EQ(size.cx, size.cy);
            EXPECT_GE(size.cx, 28);
            break;
        case Shape::Wide:
            // Cross-multiplied to compare the ratio exactly in integers: 216 x 56 gives 6048 on
            // both sides, while 217 x 56 gives 6076 against 6048 and fails.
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
    const std::vector<SIZE> frames = FrameSizes(m_wic.Get(), ProgramResources() + L"AppIcon.ico");
    const int expected[] = {256, 128, 64, 48, 32, 16};
    // Must stop the test on a mismatch, as the loop indexes expected by the number of decoded
    // frames.
    ASSERT_EQ(std::size(expected), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(expected[i], frames[i].cx);
        EXPECT_EQ(expected[i], frames[i].cy);
    }
}

// The program's code names its files as "Resources\\<name>"; each must ship.
TEST_F(ProgramImageTest, EveryResourceFileTheCodeNamesShipsBesideTheProgram)
{
    std::wstring source = L"Z:" QUILLMARK_SOURCE_FOLDER;
    std::replace(source.begin(), source.end(), L'/', L'\\');
    // In this raw string four backslashes match two, the escaped form found in C++ source text.
    // The capture keeps only the file name, and a name with a hyphen or a space is not matched.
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
    // Guards against a scan that matched nothing, which would let the loop below pass without
    // checking a file.
    EXPECT_TRUE(named.count("About.html")) << "the About page is not named by the code";
    for (const std::string& file : named) {
        SCOPED_TRACE(file);
        // Widening char by char is enough, since the pattern admits only ASCII names.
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
    // Lowercased so that "<SCRIPT" is found too. The unsigned char parameter matters because
    // tolower is undefined for negative values, which bytes above 127 can be.
    std::transform(page.begin(), page.end(), page.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(std::string::npos, page.find("<html"));
    for (const char* forbidden : {"<script", "javascript:", "://", "src=", "<link", "<iframe", "<object", "url("}) {
        EXPECT_EQ(std::string::npos, page.find(forbidden)) << forbidden;
    }
}

} // namespace

} // namespace QuillmarkTest

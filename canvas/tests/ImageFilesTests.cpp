/*
 * Exercises the image file helpers from the name to the finished picture: the container picked
 * from a path, the time-stamped name, the creation of a file under such a name, and the encoding
 * of a bitmap. The naming tests share one fixed time, so the expected names can be written out in
 * full. The tests that touch the disk work in a temporary folder, and the encoding test decodes
 * its files again to compare size, container and pixels.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "canvas/ImageFiles.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace ImageFiles = Quillmark::ImageFiles;

// Month, day, hour, minute and second are all single digits, so a name that lost its zero padding
// would show: 7:08:09 has to come out as 070809.
SYSTEMTIME SnapshotTime()
{
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 5;
    time.wHour = 7;
    time.wMinute = 8;
    time.wSecond = 9;
    return time;
}

TEST(ImageFilesTest, ContainerFollowsTheLowerCasedExtension)
{
    struct Case {
        const wchar_t* path;
        GUID container;
    };
    // Just the last extension of the file name counts: "a.jpg.txt" is not a JPEG, and the dot in
    // the folder of "C:\\x.png\\name" is no extension. Whatever is not recognised falls back to
    // BMP.
    const Case cases[] = {
        {L"a.jpg", GUID_ContainerFormatJpeg},      {L"a.JPG", GUID_ContainerFormatJpeg},
        {L"a.jpeg", GUID_ContainerFormatJpeg},     {L"a.jpe", GUID_ContainerFormatJpeg},
        {L"a.jfif", GUID_ContainerFormatJpeg},     {L"a.tif", GUID_ContainerFormatTiff},
        {L"a.TIFF", GUID_ContainerFormatTiff},     {L"a.gif", GUID_ContainerFormatGif},
        {L"C:\\x.y\\a.Png", GUID_ContainerFormatPng}, {L"a.wmp", GUID_ContainerFormatWmp},
        {L"a.bmp", GUID_ContainerFormatBmp},       {L"a.jpg.txt", GUID_ContainerFormatBmp},
        {L"noextension", GUID_ContainerFormatBmp}, {L"C:\\x.png\\name", GUID_ContainerFormatBmp},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ImageFiles::ContainerFormatForPath(c.path) == c.container) << std::filesystem::path(c.path).string();
    }
}

TEST(ImageFilesTest, TimeStampedNamesCarryTheSerialBeforeTheExtension)
{
    // Serial 0 leaves the suffix out altogether; from there on the number follows the time after a
    // hyphen.
    EXPECT_EQ(L"2024-03-05-070809.jpg", ImageFiles::TimeStampedFileName(SnapshotTime(), 0, L".jpg"));
    EXPECT_EQ(L"2024-03-05-070809-2.jpg", ImageFiles::TimeStampedFileName(SnapshotTime(), 2, L".jpg"));
    SYSTEMTIME late = SnapshotTime();
    late.wMonth = 12;
    late.wDay = 31;
    late.wHour = 23;
    late.wMinute = 59;
    late.wSecond = 58;
    EXPECT_EQ(L"2024-12-31-235958.png", ImageFiles::TimeStampedFileName(late, 0, L".png"));
}

TEST(ImageFilesTest, TimeStampedFilesNeverReplaceAnExistingFile)
{
    Quillmark::Testing::TemporaryFolder folder;
    // Someone else's file already has the second name.
    std::ofstream(std::filesystem::path(folder.Path() + L"\\2024-03-05-070809-1.jpg")) << "keep";
    std::vector<std::wstring> names;
    // The time is the same in each round, so the names can differ by serial alone. The first round
    // gets the plain name, the second finds that name and -1 taken and gets -2, the third gets -3.
    for (int i = 0; i < 3; ++i) {
        std::wstring name;
        ASSERT_EQ(S_OK, ImageFiles::CreateTimeStampedFile(folder.Path(), SnapshotTime(), L".jpg", &name));
        names.push_back(name);
    }
    EXPECT_EQ(L"2024-03-05-070809.jpg", names[0]);
    EXPECT_EQ(L"2024-03-05-070809-2.jpg", names[1]);
    EXPECT_EQ(L"2024-03-05-070809-3.jpg", names[2]);
    EXPECT_EQ("keep", Quillmark::Testing::ReadFileBytes(folder.Path() + L"\\2024-03-05-070809-1.jpg"));

    // The preset text shows that a failed call leaves the caller's name as it was.
    std::wstring name = L"unchanged";
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
              ImageFiles::CreateTimeStampedFile(folder.Path() + L"\\missing", SnapshotTime(), L".jpg", &name));
    EXPECT_EQ(L"unchanged", name);
}

class ImageFilesWriteTest : public ComFixture {};

TEST_F(ImageFilesWriteTest, PremultipliedPixelsAreWrittenInTheEncodersFormat)
{
    Quillmark::Testing::TemporaryFolder folder;
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    // Half-transparent red, premultiplied.
    std::vector<uint32_t> pixels(4 * 2, 0x80800000);
    // One opaque blue pixel at the top left; opaque colours are the same premultiplied or
    // straight.
    pixels[0] = 0xFF0000FF;
    ComPtr<IWICBitmap> bitmap;
    // A row is 4 pixels of 4 bytes, so the stride is 16, and two rows make the buffer 32 bytes.
    ASSERT_EQ(S_OK, wic->CreateBitmapFromMemory(4, 2, GUID_WICPixelFormat32bppPBGRA, 16, 32,
                                                 reinterpret_cast<BYTE*>(pixels.data()), &bitmap));
    for (const wchar_t* name : {L"\\picture.png", L"\\picture.jpg", L"\\picture.bmp"}) {
        const std::wstring path = folder.Path() + name;
        ASSERT_EQ(S_OK, ImageFiles::WriteImageFile(wic.Get(), bitmap.Get(), path, 4, 2));
        const DecodedImage image = DecodeImage(path);
        EXPECT_TRUE(image.container == ImageFiles::ContainerFormatForPath(path));
        EXPECT_EQ(4u, image.width);
        EXPECT_EQ(2u, image.height);
    }
    // PNG keeps the transparency, in straight alpha.
    const DecodedImage png = DecodeImage(folder.Path() + L"\\picture.png");
    EXPECT_EQ(0xFF0000FFu, png.At(0, 0));
    EXPECT_EQ(0x80u, png.At(1, 0) >> 24);
    // Red was stored as 0x80 under an alpha of 0x80; divided by that alpha it returns to 0xFF. The
    // tolerance of 2 leaves room for rounding in the conversion.
    EXPECT_NEAR(0xFF, static_cast<int>((png.At(1, 0) >> 16) & 0xFF), 2);

    EXPECT_TRUE(FAILED(ImageFiles::WriteImageFile(wic.Get(), bitmap.Get(), folder.Path() + L"\\missing\\a.png", 4, 2)));
}

} // namespace QuillmarkTest

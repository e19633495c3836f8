// Snapshots, exports and pictures of a canvas on a real window: the files are written to disk
// and decoded again, the window is read back from the screen.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "canvas/ImageFiles.h"
#include "common/AppDirectory.h"
#include "common/UniqueHandle.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace {

constexpr uint32_t kShapeFill = 0xC0C0FF;
constexpr uint32_t kShapeLine = 0x0000C0;
constexpr int kJpegTolerance = 40;

bool Exists(const std::wstring& path)
{
    return std::filesystem::exists(std::filesystem::path(path));
}

// Another program that opens every new file of a folder for reading as soon as it can, as a
// picture viewer or a virus scanner does, and holds each open until it stops.
class FolderWatcher {
public:
    explicit FolderWatcher(const std::wstring& folder) : m_thread([this, folder] { Watch(folder); }) {}
    ~FolderWatcher() { Stop(); }
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void Watch(const std::wstring& folder)
    {
        std::set<std::filesystem::path> opened;
        std::vector<KernelHandle> held;
        while (!m_stop) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (opened.count(entry.path()) != 0) {
                    continue;
                }
                // As a picture decoder opens a file: reading, and letting others only read.
                KernelHandle file(CreateFileW(entry.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                if (file) {
                    opened.insert(entry.path());
                    held.push_back(std::move(file));
                }
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class DrawDeviceFileTest : public DrawDeviceTest {
protected:
    void SetUp() override
    {
        DrawDeviceTest::SetUp();
        CanvasServices services = SystemCanvasServices();
        services.localTime = FixedClock;
        g_testTickCount = 1000000;
        services.tickCount = TestTickCount;
        Probe::SetServices(*m_canvas, services);
    }

    // A 320 x 180 drawing with the grid frame and one finished rectangle over it.
    void ShowGridWithRectangle()
    {
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
        Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {40, 40}, {120, 100}, kShapeLine, kShapeFill).Get());
        ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(320, 180, 4, 4), 320));
    }

    std::wstring File(const wchar_t* name) const { return m_folder.Path() + L"\\" + name; }

    // A snapshot of a red frame, then a blue frame on the screen. The flash stays where it
    // began while the screen is read.
    Testing::Screenshot ThumbnailOverTheNextFrame(const wchar_t* savedAs)
    {
        EXPECT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
        EXPECT_EQ(S_OK, SnapshotInto(m_folder.Path()));
        Probe::HoldFlash(*m_canvas);
        EXPECT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
        return Shot(savedAs);
    }

    // The red thumbnail over the blue frame: a quarter of the drawing at the window's scale,
    // (460, 370) to (620, 460), partly below the picture's band.
    static void ExpectThumbnailInTheCorner(const Testing::Screenshot& shot)
    {
        ExpectColor(shot, 540, 400, 0xFF0000);
        ExpectColor(shot, 465, 450, 0xFF0000);
        ExpectColor(shot, 540, 365, 0x0000FF);
        ExpectColor(shot, 455, 400, 0x0000FF);
        ExpectColor(shot, 630, 400, 0x0000FF);
        ExpectColor(shot, 540, 470, kBackground);
    }

    Testing::TemporaryFolder m_folder;
};

// The grid frame at drawing size, cell (c, r) centred at (40 + 80 c, 22 + 45 r).
void ExpectGridInSnapshot(const DecodedImage& image, float stretch)
{
    const UINT cells[][2] = {{0, 0}, {2, 0}, {3, 1}, {0, 3}, {3, 3}, {2, 2}};
    for (const auto& cell : cells) {
        const auto x = static_cast<UINT>((40 + 80 * cell[0]) * stretch);
        const auto y = static_cast<UINT>((22 + 45 * cell[1]) * stretch);
        ExpectNear(kPalette[cell[1] * 4 + cell[0]], image.At(x, y), kJpegTolerance, "grid cell");
    }
}

TEST_F(DrawDeviceFileTest, SnapshotIsNamedByTheClockAndHoldsFrameAndAnnotations)
{
    ShowGridWithRectangle();
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    const std::wstring path = File(L"2024-03-05-070809.jpg");
    ASSERT_TRUE(Exists(path));
    const DecodedImage image = DecodeImage(path);
    EXPECT_TRUE(image.container == GUID_ContainerFormatJpeg);
    ASSERT_EQ(320u, image.width);
    ASSERT_EQ(180u, image.height);
    ExpectNear(kShapeFill, image.At(80, 70), kJpegTolerance, "rectangle");
    ExpectGridInSnapshot(image, 1.0f);

    const std::vector<Notification> tips = m_window->Received(NotifyTip);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"Save Image\n2024-03-05-070809.jpg", tips[0].tip);
    const auto* tip = reinterpret_cast<const TipInfo*>(tips[0].value);
    EXPECT_EQ(217, tip->m_imageId);
    EXPECT_EQ(GetAppDirectory() + L"Resources\\button_snapshoot.png", tip->m_imagePath);
}

TEST_F(DrawDeviceFileTest, SecondSnapshotInTheSameSecondGetsItsOwnFile)
{
    ShowGridWithRectangle();
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x00FF00), 320));
    // The tip record is the canvas's one; each tip is read before the next overwrites it.
    const wchar_t* const names[] = {L"2024-03-05-070809-1.jpg", L"2024-03-05-070809-2.jpg"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
        const std::vector<Notification> tips = m_window->Received(NotifyTip);
        ASSERT_EQ(i + 2, tips.size());
        EXPECT_EQ(std::wstring(L"Save Image\n") + names[i], tips.back().tip);
    }

    // The first file still holds the first picture.
    ExpectGridInSnapshot(DecodeImage(File(L"2024-03-05-070809.jpg")), 1.0f);
    ExpectNear(0x00FF00, DecodeImage(File(L"2024-03-05-070809-1.jpg")).At(200, 150), kJpegTolerance, "second");
    EXPECT_TRUE(Exists(File(L"2024-03-05-070809-2.jpg")));
}

TEST_F(DrawDeviceFileTest, SnapshotOfAFrozenViewHoldsTheLatestFrame)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    ExpectNear(0x0000FF, DecodeImage(File(L"2024-03-05-070809.jpg")).At(160, 90), kJpegTolerance, "snapshot");
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 320, 240, 0xFF0000);
}

TEST_F(DrawDeviceFileTest, SnapshotAfterANewFrameSizeUsesTheKeptFrameAtItsOwnSize)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(320, 180, 4, 4), 320));
    // The camera reopens larger; no frame of the new size has come yet.
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(640, 360));
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    const DecodedImage image = DecodeImage(File(L"2024-03-05-070809.jpg"));
    ASSERT_EQ(640u, image.width);
    ASSERT_EQ(360u, image.height);
    ExpectGridInSnapshot(image, 2.0f);
}

TEST_F(DrawDeviceFileTest, SnapshotShowsItsThumbnailUntilTheFlashEnds)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ExpectThumbnailInTheCorner(ThumbnailOverTheNextFrame(L"canvas_snapshot_thumbnail.png"));

    // A snapshot during the flash starts it again at full opacity. Its ticks are counted
    // here, without the messages that would run its timer.
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    for (int tick = 0; tick < 60; ++tick) {
        ASSERT_TRUE(Probe::TickFlash(*m_canvas));
    }
    EXPECT_TRUE(Probe::FlashVisible(*m_canvas));
    EXPECT_NEAR(0.6f, Probe::FlashOpacity(*m_canvas), 1e-4f);
    for (int tick = 60; tick < 76; ++tick) {
        ASSERT_TRUE(Probe::TickFlash(*m_canvas));
    }
    EXPECT_FALSE(Probe::FlashVisible(*m_canvas));
    EXPECT_FALSE(Probe::TickFlash(*m_canvas));
    ExpectColor(Shot(), 540, 400, 0x0000FF);
}

TEST_F(DrawDeviceFileTest, ThumbnailTakesNoPartInTheViewsZoomAndRotation)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, m_canvas->SetZoom(2.0f));
    ASSERT_EQ(S_OK, m_canvas->SetRotation(90.0f));
    ExpectThumbnailInTheCorner(ThumbnailOverTheNextFrame(L"canvas_snapshot_thumbnail_turned.png"));
}

// Only the flash's own timer ends it: with the clock past its end, the first tick that comes
// hides the thumbnail. The clock stands still otherwise, and 76 ticks, each with its paint, took
// more than 10 s on a loaded two-core machine; the ticks are counted one by one above.
TEST_F(DrawDeviceFileTest, FlashRunsOnItsOwnTimer)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0xFF0000), 320));
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    g_testTickCount += 76 * 30;
    EXPECT_TRUE(Probe::FlashVisible(*m_canvas));
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return !Probe::FlashVisible(*m_canvas); }, 30000));
}

// The window's thread takes its timer messages only when it has nothing to paint, so frames
// that keep coming hold the flash's ticks back: the thumbnail's age is the clock's.
TEST_F(DrawDeviceFileTest, ThumbnailFadesAndGoesByTheClockWhileItsTicksAreHeldBack)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ExpectThumbnailInTheCorner(ThumbnailOverTheNextFrame(nullptr));
    // 55 ticks of 30 ms: 5 of the 25 fading steps.
    g_testTickCount += 55 * 30;
    EXPECT_NEAR(0.8f, Probe::FlashOpacity(*m_canvas), 1e-4f);
    // Past the 75th tick the next frame shows no thumbnail.
    g_testTickCount += 21 * 30;
    EXPECT_EQ(0.0f, Probe::FlashOpacity(*m_canvas));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    ExpectColor(Shot(L"canvas_thumbnail_gone.png"), 540, 400, 0x0000FF);
    // The first tick that comes ends the flash.
    ASSERT_TRUE(Probe::TickFlash(*m_canvas));
    EXPECT_FALSE(Probe::FlashVisible(*m_canvas));
}

// The memory this process has committed of its own: its heaps and the buffers of its Direct3D
// resources, found by walking its address space.
size_t CommittedBytes()
{
    size_t committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const BYTE* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            committed += region.RegionSize;
        }
    }
    return committed;
}

// Snapshots of a 1080p picture one after another keep nothing of their own: the surfaces a
// snapshot is made on (the kept frame's bitmap, the copy the processor reads, the picture in
// memory that is written) are made by the first and filled anew by the next, and after the third,
// seven more leave the process's committed memory within one picture of what it was.
TEST_F(DrawDeviceFileTest, SnapshotsOneAfterAnotherKeepNothingOfTheirOwn)
{
    constexpr UINT32 kWidth = 1920;
    constexpr UINT32 kHeight = 1080;
    constexpr size_t kPicture = size_t{kWidth} * kHeight * 4;
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(kWidth, kHeight));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {40, 40}, {1200, 700}, kShapeLine, kShapeFill).Get());
    ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(kWidth, kHeight, 4, 4), kWidth));
    for (int snapshot = 0; snapshot < 3; ++snapshot) {
        ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    }
    const std::vector<const void*> surfaces = Probe::SnapshotSurfaces(*m_canvas);
    EXPECT_EQ(0, std::count(surfaces.begin(), surfaces.end(), nullptr));
    // The layer readied for the first stroke between the presenter's paints makes surfaces of its
    // own, which are not the snapshots'.
    ASSERT_TRUE(Testing::PumpMessagesUntil(
        [&] { return Probe::InTurn(*m_canvas, [&] { return Probe::Readied(*m_canvas); }); }, 120000));
    const size_t settled = CommittedBytes();
    for (int snapshot = 0; snapshot < 7; ++snapshot) {
        ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
        EXPECT_EQ(surfaces, Probe::SnapshotSurfaces(*m_canvas)) << "snapshot " << snapshot + 4 << " made surfaces of its own";
    }
    const size_t after = CommittedBytes();
    EXPECT_LT(after, settled + kPicture) << (after - settled) / 1024 << " KB more after seven snapshots";
    EXPECT_EQ(10u, static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                                                     std::filesystem::directory_iterator())));
    ExpectNear(kShapeFill, DecodeImage(File(L"2024-03-05-070809-9.jpg")).At(600, 400), kJpegTolerance, "rectangle");
}

TEST_F(DrawDeviceFileTest, SnapshotIntoAMissingFolderWritesNothingStillFlashesAndTellsItWasNotSaved)
{
    ShowGridWithRectangle();
    const std::wstring missing = m_folder.Path() + L"\\missing";
    // The caller asked for the snapshot and went on: the tip tells the user.
    EXPECT_EQ(S_OK, SnapshotInto(missing));
    EXPECT_FALSE(Exists(missing));
    EXPECT_TRUE(Probe::FlashVisible(*m_canvas));
    EXPECT_EQ(1u, m_window->Received(NotifyTip).size());
    EXPECT_EQ(L"Image could not be saved", Probe::LastTip(*m_canvas).m_text);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 160, 200, kShapeFill);
}

// A program that opens every new file of the save folder at once (a viewer, a scanner) does not
// keep the snapshot from being written: the file, once it can be opened, holds the picture.
TEST_F(DrawDeviceFileTest, SnapshotIsWrittenWhileAnotherProgramOpensEveryNewFileOfTheFolder)
{
    ShowGridWithRectangle();
    FolderWatcher watcher(m_folder.Path());
    for (int snapshot = 0; snapshot < 5; ++snapshot) {
        EXPECT_EQ(S_OK, SnapshotInto(m_folder.Path())) << "snapshot " << snapshot;
    }
    watcher.Stop();
    const std::wstring names[] = {L"2024-03-05-070809.jpg", L"2024-03-05-070809-1.jpg", L"2024-03-05-070809-2.jpg",
                                  L"2024-03-05-070809-3.jpg", L"2024-03-05-070809-4.jpg"};
    for (const std::wstring& name : names) {
        const DecodedImage image = DecodeImage(File(name.c_str()));
        ASSERT_EQ(320u, image.width) << std::filesystem::path(name).string();
        ExpectGridInSnapshot(image, 1.0f);
    }
    EXPECT_EQ(5u, m_window->Received(NotifyTip).size());
}

// Snapshots of a canvas while a person draws on it: 1280 x 720 frames of grey under the shapes.
class DrawDeviceSnapshotWhileDrawingTest : public DrawDevicePointerTest {
protected:
    void SetUp() override
    {
        DrawDevicePointerTest::SetUp();
        StopTheClock();
        ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(1280, 720, kGreyFrame), 1280));
    }

    // A new snapshot, decoded.
    DecodedImage Snapshot()
    {
        const std::wstring folder = m_folder.Path() + L"\\" + std::to_wstring(++m_taken);
        std::filesystem::create_directories(std::filesystem::path(folder));
        EXPECT_EQ(S_OK, SnapshotInto(folder));
        return DecodeImage(folder + L"\\2024-03-05-070809.jpg");
    }

    Testing::TemporaryFolder m_folder;
    int m_taken = 0;
};

TEST_F(DrawDeviceSnapshotWhileDrawingTest, SnapshotHoldsTheShapeStillBeingDrawnAsItWillShowOnceFinished)
{
    for (const Unfinished shape : kUnfinished) {
        SCOPED_TRACE(Described(shape));
        LeaveUnfinished(shape);
        ASSERT_NE(nullptr, Probe::Current(*m_canvas));
        const DecodedImage drawing = Snapshot();
        ChooseTool(ShapeKindNone);
        ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
        const DecodedImage finished = Snapshot();
        EXPECT_GT(PixelsOtherThan(finished.pixels, finished.width, PlaceInDrawing(shape, 1.0f), kGreyFrame), 1000);
        // The same picture: the shape, and no handles, box, frame or caret.
        EXPECT_EQ("", PixelDifferences(drawing.pixels, finished.pixels, drawing.width, 8));
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    }
}

// An export is the shapes the window shows, as a snapshot holds them: a shape still selected or a
// caption still being typed is in it as it will show once finished.
TEST_F(DrawDeviceSnapshotWhileDrawingTest, ExportHoldsTheShapeStillBeingDrawnAsItWillShowOnceFinished)
{
    const auto exported = [&](const wchar_t* name) {
        const std::wstring path = m_folder.Path() + L"\\" + name;
        EXPECT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(path); }));
        return DecodeImage(path);
    };
    // The export is 1920 pixels wide, 1.5 of the drawing's pixels.
    const auto opaque = [](const DecodedImage& image, const RECT& rect) {
        int found = 0;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x) {
                found += (image.At(static_cast<UINT>(x), static_cast<UINT>(y)) >> 24) != 0 ? 1 : 0;
            }
        }
        return found;
    };
    for (const Unfinished shape : kUnfinished) {
        SCOPED_TRACE(Described(shape));
        LeaveUnfinished(shape);
        ASSERT_NE(nullptr, Probe::Current(*m_canvas));
        const DecodedImage drawing = exported(L"drawing.png");
        ChooseTool(ShapeKindNone);
        ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));
        const DecodedImage finished = exported(L"finished.png");
        ASSERT_EQ(1920u, drawing.width);
        EXPECT_GT(opaque(drawing, PlaceInDrawing(shape, 1.5f)), 1000);
        // The same picture, with the same transparency: the shape, and no handles, box, frame
        // or caret.
        EXPECT_EQ("", PixelDifferences(drawing.pixels, finished.pixels, drawing.width, 8));
        EXPECT_EQ(opaque(finished, RECT{0, 0, 1920, 1080}), opaque(drawing, RECT{0, 0, 1920, 1080}));
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    }
}

class DrawDeviceExportTest : public DrawDeviceFileTest {
protected:
    // A 1280 x 720 drawing at scale 2 with the grid frame and one finished rectangle.
    void SetUp() override
    {
        DrawDeviceFileTest::SetUp();
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {100, 100}, {300, 200}, kShapeLine, kShapeFill).Get());
        ASSERT_EQ(S_OK, Draw(*m_canvas, GridFrame(1280, 720, 4, 4), 1280));
    }
};

TEST_F(DrawDeviceExportTest, ExportIsTheAnnotationsAloneAtFullWidth)
{
    const std::wstring path = File(L"export.png");
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(path); }));
    const DecodedImage image = DecodeImage(path);
    EXPECT_TRUE(image.container == GUID_ContainerFormatPng);
    ASSERT_EQ(1920u, image.width);
    ASSERT_EQ(1080u, image.height);
    // The rectangle at 1.5 times its drawing size, opaque; nothing of the frame.
    EXPECT_EQ(0xFF000000u | kShapeFill, image.At(300, 225));
    EXPECT_EQ(0xFF000000u | kShapeLine, image.At(300, 150));
    for (const auto& point : {std::pair<UINT, UINT>{10, 10}, {1500, 900}, {140, 140}, {460, 310}, {1919, 1079}}) {
        EXPECT_EQ(0u, image.At(point.first, point.second) >> 24) << point.first << ", " << point.second;
    }
    // The window's annotations are back at the window's scale.
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 100, 135, kShapeFill);
}

TEST_F(DrawDeviceExportTest, ContainerFollowsTheLowerCasedExtension)
{
    struct Case {
        const wchar_t* name;
        GUID container;
    };
    const Case cases[] = {
        {L"upper.PNG", GUID_ContainerFormatPng},
        {L"photo.JPG", GUID_ContainerFormatJpeg},
        {L"noextension", GUID_ContainerFormatBmp},
        {L"other.xyz", GUID_ContainerFormatBmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.name).string());
        ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(File(c.name)); }));
        EXPECT_TRUE(DecodeImage(File(c.name)).container == c.container);
    }
}

TEST_F(DrawDeviceExportTest, ExportToAnUnwritableFolderWritesNothingAndTheScreenStillDraws)
{
    const std::wstring path = m_folder.Path() + L"\\missing\\export.png";
    EXPECT_TRUE(FAILED(Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(path); })));
    EXPECT_FALSE(Exists(path));
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 100, 135, kShapeFill);
}

// A rectangle whose drawing leaves its target in error, so that the draw around it fails: a
// solid brush is no opacity mask.
class PoisonedRectangle : public DrawGeometryOperation {
public:
    HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target, const D2D1_RECT_F& rect, ID2D1Bitmap* frame) override
    {
        const HRESULT hr = DrawGeometryOperation::Draw(target, rect, frame);
        ComPtr<ID2D1Factory> factory;
        target->GetFactory(&factory);
        ComPtr<ID2D1RectangleGeometry> geometry;
        ComPtr<ID2D1SolidColorBrush> brush;
        if (factory && SUCCEEDED(factory->CreateRectangleGeometry(D2D1::RectF(0, 0, 10, 10), &geometry)) &&
            SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0xFF0000), &brush))) {
            target->FillGeometry(geometry.Get(), brush.Get(), brush.Get());
        }
        return hr;
    }
};

TEST_F(DrawDeviceExportTest, ExportWhoseAnnotationsCannotBeRenderedFailsAndWritesNothing)
{
    ComPtr<IImageOperation> poisoned;
    ASSERT_EQ(S_OK, SharedObject<PoisonedRectangle>::Create(&poisoned));
    const ComPtr<IDrawGeometryOperation> shape = ShapeOf(poisoned.Get());
    shape->SetKind(ShapeKindRectangle);
    shape->SetLineColor(Rgb(kShapeLine));
    shape->SetFillColor(Rgb(kShapeFill));
    shape->SetScale(Probe::Scale(*m_canvas));
    shape->AddPoint(Probe::AnnotationTarget(*m_canvas), {400, 300});
    shape->AddPoint(Probe::AnnotationTarget(*m_canvas), {500, 400});
    Probe::AddDone(*m_canvas, poisoned.Get());
    const std::wstring path = File(L"export.png");
    EXPECT_TRUE(FAILED(Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(path); })));
    EXPECT_FALSE(Exists(path));
}

TEST_F(DrawDeviceExportTest, PendingSelectionExportsItsRegion)
{
    // The selected region as the selection copy left it on the off-screen layer.
    const std::vector<uint32_t> region = SolidFrame(200, 50, 0x00FF00);
    ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(S_OK, Probe::OffscreenAnnotationTarget(*m_canvas)->CreateBitmap(
                        D2D1::SizeU(200, 50), region.data(), 800,
                        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM,
                                                                 D2D1_ALPHA_MODE_PREMULTIPLIED)),
                        &bitmap));
    const std::vector<D2D1_POINT_2F> handles = {{10, 20}, {110, 20}, {210, 20}, {210, 45},
                                                {210, 70}, {110, 70}, {10, 70}, {10, 45}};
    Probe::SetSelection(*m_canvas, {210, 70}, {10, 20}, handles, bitmap.Get());
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(File(L"selection.png")); }));
    const DecodedImage image = DecodeImage(File(L"selection.png"));
    ASSERT_EQ(200u, image.width);
    ASSERT_EQ(50u, image.height);
    EXPECT_EQ(0xFF00FF00u, image.At(100, 25));

    // Without the region's copy nothing is written.
    Probe::SetSelection(*m_canvas, {210, 70}, {10, 20}, handles, nullptr);
    EXPECT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(File(L"none.png")); }));
    EXPECT_FALSE(Exists(File(L"none.png")));
}

class DrawDevicePictureTest : public DrawDeviceFileTest {
protected:
    std::wstring WritePicture(const wchar_t* name, UINT width, UINT height, uint32_t left, uint32_t right)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (x < width / 2 ? left : right);
            }
        }
        const std::wstring path = File(name);
        WritePng(path, width, height, pixels);
        return path;
    }
};

TEST_F(DrawDevicePictureTest, ImportedPictureIsSizedForTheDrawingAndCentred)
{
    struct Case {
        UINT drawingWidth;
        UINT drawingHeight;
        UINT pictureWidth;
        UINT pictureHeight;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
    };
    const Case cases[] = {
        // 2560 x 1440 on a drawing of 1920 reference pixels, shrunk by half to fit.
        {1280, 720, 3840, 2160, {0, 0}, {1280, 720}},
        {1920, 1080, 640, 480, {640, 300}, {1280, 780}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << " on " << c.drawingWidth);
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(c.drawingWidth, c.drawingHeight));
        const std::wstring path = WritePicture(L"import.png", c.pictureWidth, c.pictureHeight, 0xFF0000, 0x00FF00);
        Probe::SetTools(*m_canvas, ShapeKindImportedImage, ShapeKindRectangle);
        Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(path); });
        ASSERT_NE(nullptr, Probe::Current(*m_canvas));
        const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(*m_canvas));
        ASSERT_EQ(2u, points.size());
        EXPECT_FLOAT_EQ(c.first.x, points[0].x);
        EXPECT_FLOAT_EQ(c.first.y, points[0].y);
        EXPECT_FLOAT_EQ(c.last.x, points[1].x);
        EXPECT_FLOAT_EQ(c.last.y, points[1].y);
        EXPECT_EQ(ShapeKindImportedImage, Probe::EditKind(*m_canvas));
        EXPECT_EQ(ShapeKindRectangle, Probe::Tool(*m_canvas));
        EXPECT_EQ(2, Probe::EditState(*m_canvas));
    }
    // The last picture covers the whole drawing on the screen, the band from y 60 to 420.
    OpenCanvas(640, 480);
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    Probe::SetTools(*m_canvas, ShapeKindImportedImage, ShapeKindRectangle);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(WritePicture(L"big.png", 3840, 2160, 0xFF0000, 0x00FF00)); });
    const Testing::Screenshot shot = Shot(L"canvas_imported_picture.png");
    ExpectColor(shot, 40, 100, 0xFF0000, 12);
    ExpectColor(shot, 280, 380, 0xFF0000, 12);
    ExpectColor(shot, 360, 100, 0x00FF00, 12);
    ExpectColor(shot, 600, 380, 0x00FF00, 12);
    ExpectColor(shot, 320, 30, kBackground);
    std::vector<Notification> expected = m_window->Notifications();
    bool redoOff = false;
    bool cut = false;
    bool create = false;
    bool undo = false;
    for (const Notification& notification : expected) {
        redoOff |= notification.code == NotifyRedoAvailable && notification.value == 0;
        cut |= notification.code == NotifyCutAvailable && notification.value == 1;
        create |= notification.code == NotifyCreateAvailable && notification.value == 1;
        undo |= notification.code == NotifyUndoAvailable && notification.value == 1;
    }
    EXPECT_TRUE(redoOff && cut && create);
    // The picture is the newest change even with nothing done before it: undo takes it back.
    EXPECT_TRUE(undo);
}

TEST_F(DrawDevicePictureTest, ImportedPictureOutlivesItsFile)
{
    // A picture of the drawing's shape covers the whole drawing, red left and green right.
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    const std::wstring path = WritePicture(L"import.png", 1920, 1080, 0xFF0000, 0x00FF00);
    Probe::SetTools(*m_canvas, ShapeKindImportedImage, ShapeKindRectangle);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(path); });
    ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(path)));
    // A new tool puts the picture on the done list, which snapshots, exports and recordings show.
    ChooseTool(ShapeKindRectangle);
    ASSERT_EQ(1u, Probe::DoneCount(*m_canvas));

    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(File(L"export.png")); }));
    const DecodedImage exported = DecodeImage(File(L"export.png"));
    ExpectNear(0xFF0000, exported.At(400, 500), 0, "export, left");
    ExpectNear(0x00FF00, exported.At(1500, 500), 0, "export, right");
    EXPECT_EQ(0xFFu, exported.At(400, 500) >> 24);

    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    const DecodedImage snapshot = DecodeImage(File(L"2024-03-05-070809.jpg"));
    ExpectNear(0xFF0000, snapshot.At(300, 360), kJpegTolerance, "snapshot, left");
    ExpectNear(0x00FF00, snapshot.At(1000, 360), kJpegTolerance, "snapshot, right");

    int width = 0;
    int height = 0;
    const auto* recorded = reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&width, &height));
    ASSERT_NE(nullptr, recorded);
    ASSERT_EQ(320, width);
    ExpectNear(0xFF0000, recorded[90 * 320 + 60], 4, "recording, left");
    ExpectNear(0x00FF00, recorded[90 * 320 + 260], 4, "recording, right");

    // The window, also after its target was lost and made again.
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "after a lost target" : "window");
        if (lost) {
            Probe::RecoverFromLostTarget(*m_canvas);
        }
        ASSERT_EQ(S_OK, m_canvas->Redraw());
        const Testing::Screenshot shot = Shot(lost ? L"canvas_import_after_lost_target.png" : nullptr);
        ExpectColor(shot, 100, 240, 0xFF0000, 12);
        ExpectColor(shot, 540, 240, 0x00FF00, 12);
    }
}

// The system's decoding, counted.
struct CountedDecodes {
    static inline int count = 0;
    static HRESULT Decode(IWICImagingFactory* factory, const wchar_t* path, IWICBitmap** picture)
    {
        ++count;
        return ImageFiles::DecodePicture(factory, path, picture);
    }
};

TEST_F(DrawDevicePictureTest, ImportedPictureIsDecodedOnceHoweverOftenItIsDrawn)
{
    CanvasServices services = SystemCanvasServices();
    services.localTime = FixedClock;
    services.decodePicture = CountedDecodes::Decode;
    Probe::SetServices(*m_canvas, services);
    CountedDecodes::count = 0;
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    ASSERT_EQ(S_OK, m_canvas->SetRecordingSize(320, 180));
    Probe::SetTools(*m_canvas, ShapeKindImportedImage, ShapeKindRectangle);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(WritePicture(L"import.png", 1920, 1080, 0xFF0000, 0x00FF00)); });
    ASSERT_EQ(1, CountedDecodes::count);
    // A duplicate of the picture shares it; both join the done list.
    ChooseTool(ShapeKindDuplicateImage);
    Probe::InTurn(*m_canvas, [&] { return m_canvas->DuplicateSelection(); });
    ChooseTool(ShapeKindRectangle);
    ASSERT_EQ(2u, Probe::DoneCount(*m_canvas));

    int width = 0;
    int height = 0;
    const uint32_t* recorded = nullptr;
    for (int frame = 0; frame < 30; ++frame) {
        recorded = reinterpret_cast<const uint32_t*>(m_canvas->ComposeRecordingFrame(&width, &height));
    }
    ASSERT_NE(nullptr, recorded);
    ExpectNear(0xFF0000, recorded[90 * 320 + 60], 4, "recording");
    for (int snapshot = 0; snapshot < 3; ++snapshot) {
        ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    }
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ExportPicture(File(L"export.png")); }));
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Redo(); }));
    m_canvas->UpdateLayout(true);
    Probe::RecoverFromLostTarget(*m_canvas);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    EXPECT_EQ(1, CountedDecodes::count);
    ExpectColor(Shot(), 100, 240, 0xFF0000, 12);
}

// A file that is no picture fails the import, which the preview pane tells.
TEST_F(DrawDevicePictureTest, ImportMakesNoShapeWithoutTheImportToolOrAPicture)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
    EXPECT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(WritePicture(L"import.png", 64, 64, 0xFF0000, 0x00FF00)); }));
    EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
    std::ofstream(File(L"noise.jpg").c_str(), std::ios::binary) << "\x17\x9c\xe2\x05 not a picture \x88\x01";
    for (const wchar_t* name : {L"missing.png", L"noise.jpg"}) {
        SCOPED_TRACE(std::filesystem::path(name).string());
        Probe::SetTools(*m_canvas, ShapeKindImportedImage, ShapeKindRectangle);
        EXPECT_TRUE(FAILED(Probe::InTurn(*m_canvas, [&] { return m_canvas->ImportPicture(File(name)); })));
        EXPECT_EQ(nullptr, Probe::Current(*m_canvas));
        EXPECT_EQ(ShapeKindRectangle, Probe::Tool(*m_canvas));
    }
}

TEST_F(DrawDevicePictureTest, ShownPictureIsTheSourceAndIsDrawnWithoutTheView)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    m_canvas->SetVideoActive(FALSE);
    m_canvas->SetFlipHorizontal(TRUE);
    ASSERT_EQ(S_OK, m_canvas->ShowPicture(WritePicture(L"still.png", 400, 300, 0xFF0000, 0x00FF00)));
    // Laid out for the picture once it reached the canvas, which it may wait for in its queue.
    Probe::TakeWaitingInput(*m_canvas);
    EXPECT_EQ(400u, Probe::DrawingSize(*m_canvas).width);
    EXPECT_EQ(300u, Probe::DrawingSize(*m_canvas).height);
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    // 4:3 fills the window's height: the picture from x 0 to 640.
    Testing::Screenshot shot = Shot(L"canvas_still_picture.png");
    ExpectColor(shot, 100, 240, 0xFF0000);
    ExpectColor(shot, 540, 240, 0x00FF00);

    // The frame copy is gone: a snapshot holds the picture.
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    const DecodedImage image = DecodeImage(File(L"2024-03-05-070809.jpg"));
    ASSERT_EQ(400u, image.width);
    // Snapshots apply the view to the picture too.
    ExpectNear(0x00FF00, image.At(100, 150), kJpegTolerance, "left");
    ExpectNear(0xFF0000, image.At(300, 150), kJpegTolerance, "right");

    // A picture that cannot be loaded changes nothing.
    EXPECT_TRUE(FAILED(m_canvas->ShowPicture(File(L"missing.png"))));
    EXPECT_EQ(400u, Probe::DrawingSize(*m_canvas).width);
}

// A source that goes without another taking its place (a file that did not open) leaves nothing
// of itself: not the frame shown, the frame held frozen, the copy snapshots take, nor the still
// picture. The page and the shapes stay, and the next frame shows.
TEST_F(DrawDevicePictureTest, ClearedSourceLeavesThePageAndTheShapesOnScreenAndInSnapshots)
{
    ShowGridWithRectangle();
    m_canvas->SetFreeze(true);
    ASSERT_EQ(S_OK, m_canvas->ClearSource());
    // 16:9 across the window's width, from y 60 to 420; the rectangle from (80, 140) to (240, 260).
    Testing::Screenshot shot = Shot(L"canvas_cleared_frame.png");
    ExpectColor(shot, 160, 200, kShapeFill);
    ExpectColor(shot, 500, 300, 0x000000);
    ExpectColor(shot, 40, 400, 0x000000);
    m_canvas->ClearFreeze();
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 500, 300, 0x000000);

    m_canvas->SetVideoActive(FALSE);
    ASSERT_EQ(S_OK, m_canvas->ShowPicture(WritePicture(L"still.png", 320, 180, 0xFF0000, 0x00FF00)));
    ASSERT_EQ(S_OK, m_canvas->ClearSource());
    shot = Shot(L"canvas_cleared_picture.png");
    ExpectColor(shot, 160, 200, kShapeFill);
    ExpectColor(shot, 500, 300, 0x000000);
    ExpectColor(shot, 40, 400, 0x000000);
    ASSERT_EQ(S_OK, SnapshotInto(m_folder.Path()));
    const DecodedImage image = DecodeImage(File(L"2024-03-05-070809.jpg"));
    ASSERT_EQ(320u, image.width);
    ExpectNear(kShapeFill, image.At(80, 70), kJpegTolerance, "rectangle");
    ExpectNear(0x000000, image.At(250, 120), kJpegTolerance, "page");

    m_canvas->SetVideoActive(TRUE);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    ExpectColor(Shot(), 500, 300, 0x0000FF);
}

TEST_F(DrawDevicePictureTest, LostTargetIsMadeAgainWithShapesAndPicture)
{
    ASSERT_EQ(S_OK, m_canvas->SetFrameSize(320, 180));
    Probe::AddDone(*m_canvas, MakeShape(ShapeKindRectangle, {40, 40}, {120, 100}, kShapeLine, kShapeFill).Get());
    m_canvas->SetVideoActive(FALSE);
    ASSERT_EQ(S_OK, m_canvas->ShowPicture(WritePicture(L"still.png", 320, 180, 0xFF0000, 0x00FF00)));
    Probe::RecoverFromLostTarget(*m_canvas);
    ASSERT_NE(nullptr, Probe::WindowTarget(*m_canvas));
    ASSERT_EQ(S_OK, m_canvas->Redraw());
    Testing::Screenshot shot = Shot();
    ExpectColor(shot, 160, 200, kShapeFill);
    ExpectColor(shot, 500, 300, 0x00FF00);

    m_canvas->SetVideoActive(TRUE);
    ASSERT_EQ(S_OK, Draw(*m_canvas, SolidFrame(320, 180, 0x0000FF), 320));
    shot = Shot();
    ExpectColor(shot, 160, 200, kShapeFill);
    ExpectColor(shot, 500, 300, 0x0000FF);
}

} // namespace

} // namespace QuillmarkTest

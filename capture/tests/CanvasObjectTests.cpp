// The canvas object on a real canvas in a window: its creation, the facade's forwarders (read
// back through the canvas's probe), notifications, the reader callbacks, and hardware zoom
// through the extension unit of a reader camera (a media source of the test's own).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <windows.h>

#include <mfidl.h>

#include <gtest/gtest.h>

#include "canvas/CanvasLayout.h"
#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/CPreview.h"
#include "capture/DShowPlay.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/ExtensionUnit.h"
#include "capture/SourceReaderCallback.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "framework/ComBase.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreview;
using Quillmark::CPreviewProbe;
using Quillmark::DShowPlay;

// A canvas object on a canvas window that is also its owner, active over a black page.
class CanvasObjectTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 480);
        Testing::PumpMessagesFor(200);
        ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &m_object));
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        m_object->SetActive(true, &black, false);
    }

    void TearDown() override
    {
        if (m_object) {
            m_object->ReleaseCallbacks();
            m_object = nullptr;
        }
        m_window.reset();
        ComFixture::TearDown();
    }

    DrawDevice& Canvas() { return CPreviewProbe::Canvas(*m_object.Get()); }

    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<CPreview> m_object;
};

DWORD StoredSetting(const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Velloscope", name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// A picture file, left half red and right half green, written with WIC.
std::wstring WritePicture(const std::wstring& folder)
{
    const std::wstring path = folder + L"\\picture.png";
    constexpr UINT kWidth = 64;
    constexpr UINT kHeight = 48;
    std::vector<uint32_t> pixels(kWidth * kHeight);
    for (UINT i = 0; i < pixels.size(); ++i) {
        pixels[i] = i % kWidth < kWidth / 2 ? 0xFFFF0000u : 0xFF00FF00u;
    }
    EXPECT_EQ(S_OK, Testing::WritePngFile(path, kWidth, kHeight, pixels.data(), true));
    return path;
}

// Where the text box's menu showed, read from inside the menu's own loop, which it then ends.
struct ShownMenu {
    static inline std::optional<POINT> at;

    static void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup == nullptr || !IsWindowVisible(popup)) {
            return;
        }
        KillTimer(nullptr, timer);
        RECT rect{};
        GetWindowRect(popup, &rect);
        at = POINT{rect.left, rect.top};
        EndMenu();
    }
};

TEST_F(CanvasObjectTest, EveryForwarderPassesItsArgumentsToTheCanvas)
{
    const Testing::SettingsKeySnapshot settings;
    const Testing::TemporaryFolder folder;
    struct Row {
        const char* name;
        std::function<HRESULT(CPreview&)> call;
        std::function<void(DrawDevice&)> check;
        // What the row needs of the canvas first, made through forwarders that earlier rows proved.
        std::function<void(CPreview&)> before = nullptr;
    };
    FontFormat font{};
    wcscpy(font.family, L"Liberation Serif");
    wcscpy(font.locale, L"en-us");
    font.size = 31.0f;
    font.weight = DWRITE_FONT_WEIGHT_BOLD;
    const D2D1_COLOR_F red = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    const D2D1_COLOR_F blue = D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f);
    const auto tip = [](DrawDevice& canvas) { return Probe::LastTip(canvas).m_text; };
    const auto boxText = [](DrawDevice& canvas) {
        // Keys typed while the presenter painted wait for the canvas.
        Probe::TakeWaitingInput(canvas);
        std::wstring text;
        EXPECT_EQ(S_OK, Probe::TextBox(canvas)->GetText(&text));
        return text;
    };
    const auto drag = [](CPreview& o, D2D1_POINT_2F from, D2D1_POINT_2F to) {
        o.OnLeftButtonDown(from.x, from.y);
        o.OnMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        o.OnMouseMove(to.x, to.y);
        o.OnLeftButtonUp(to.x, to.y);
        Probe::TakeWaitingInput(CPreviewProbe::Canvas(o));
    };
    // The rectangle that the duplicate copies, as it was before.
    IImageOperation* original = nullptr;
    std::vector<D2D1_POINT_2F> originalPoints;
    size_t doneBefore = 0;
    // Screen points inside and outside the text box that the text rows draw.
    POINT insideBox{250, 175};
    ClientToScreen(m_window->Handle(), &insideBox);
    POINT outsideBox{50, 50};
    ClientToScreen(m_window->Handle(), &outsideBox);
    UINT_PTR menuTimer = 0;
    const auto watchForMenu = [&](CPreview&) {
        ShownMenu::at.reset();
        menuTimer = SetTimer(nullptr, 0, 50, ShownMenu::ReadAndClose);
    };
    const auto menuShownAt = [&]() {
        KillTimer(nullptr, menuTimer);
        return ShownMenu::at;
    };
    // What the calls without a canvas operation must leave as it was.
    const auto stateOf = [&](DrawDevice& c) {
        return std::make_tuple(Probe::DoneCount(c), Probe::UndoneCount(c), Probe::Current(c), Probe::Tool(c),
                               boxText(c), Probe::Zoom(c));
    };
    decltype(stateOf(Canvas())) untouched;
    const auto remember = [&](CPreview& o) { untouched = stateOf(CPreviewProbe::Canvas(o)); };
    const std::vector<Row> rows = {
        {"SetRotation", [](CPreview& o) { return o.SetRotation(30.0f); },
         [&](DrawDevice& c) { EXPECT_EQ(L"Rotate\n-30", tip(c)); }},
        {"SetFlipHorizontal", [](CPreview& o) { return o.SetFlipHorizontal(true); },
         [&](DrawDevice& c) { EXPECT_EQ(L"Flip Horizontal\nOn", tip(c)); }},
        {"SetFlipVertical", [](CPreview& o) { return o.SetFlipVertical(false); },
         [&](DrawDevice& c) { EXPECT_EQ(L"Flip Vertical\nOff", tip(c)); }},
        {"SetFreeze", [](CPreview& o) { return o.SetFreeze(true); },
         [](DrawDevice& c) { EXPECT_TRUE(Probe::Frozen(c)); }},
        {"SetZoom", [](CPreview& o) { return o.SetZoom(2.5f); },
         [](DrawDevice& c) { EXPECT_FLOAT_EQ(2.5f, Probe::Zoom(c)); }},
        {"SetStrokeWidth", [](CPreview& o) { return o.SetStrokeWidth(7.0f); },
         [](DrawDevice& c) { EXPECT_FLOAT_EQ(7.0f, Probe::StrokeWidth(c)); }},
        {"SetFillColor", [&](CPreview& o) { return o.SetFillColor(&red); },
         [](DrawDevice&) { EXPECT_EQ(0x0000FFFFu, StoredSetting(L"FillColor")); }},
        {"SetLineColor", [&](CPreview& o) { return o.SetLineColor(&blue); },
         [](DrawDevice&) { EXPECT_EQ(0xFF0000FFu, StoredSetting(L"LineColor")); }},
        {"SetPageColor", [](CPreview& o) { return o.SetPageColor(0.25f, 0.5f, 0.75f, 1.0f); },
         [](DrawDevice& c) {
             EXPECT_FLOAT_EQ(0.25f, Probe::PageColor(c).r);
             EXPECT_FLOAT_EQ(0.75f, Probe::PageColor(c).b);
         }},
        {"SetTextFont", [&](CPreview& o) { return o.SetTextFont(font); },
         [](DrawDevice& c) {
             EXPECT_STREQ(L"Liberation Serif", Probe::Font(c).family);
             EXPECT_FLOAT_EQ(31.0f, Probe::Font(c).size);
         }},
        {"SetTool", [](CPreview& o) { return o.SetTool(3); }, [](DrawDevice& c) { EXPECT_EQ(3, Probe::Tool(c)); }},
        {"OnMouseEnter", [](CPreview& o) { return o.OnMouseEnter(20.0f, 30.0f); },
         [](DrawDevice& c) { EXPECT_TRUE(Probe::MouseInside(c)); }, [](CPreview& o) { o.SetTool(ShapeKindFreehand); }},
        {"OnMouseLeave", [](CPreview& o) { return o.OnMouseLeave(); },
         [](DrawDevice& c) { EXPECT_FALSE(Probe::MouseInside(c)); }},
        {"OnLeftButtonDown", [](CPreview& o) { return o.OnLeftButtonDown(100.0f, 100.0f); },
         [](DrawDevice& c) { EXPECT_TRUE(Probe::ButtonDown(c)); }},
        {"OnMouseMove", [](CPreview& o) { return o.OnMouseMove(140.0f, 120.0f); },
         [](DrawDevice& c) { EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Current(c))); }},
        {"OnMouseMoveAlong", [](CPreview& o) { return o.OnMouseMoveAlong({{142.0f, 124.0f}}, 145.0f, 125.0f); },
         [](DrawDevice& c) { EXPECT_EQ(5u, ShapePoints(Probe::Current(c)).size()); }},
        {"OnLeftButtonUp", [](CPreview& o) { return o.OnLeftButtonUp(150.0f, 130.0f); },
         [](DrawDevice& c) {
             EXPECT_FALSE(Probe::ButtonDown(c));
             EXPECT_EQ(1u, Probe::DoneCount(c));
         }},
        {"Undo", [](CPreview& o) { return o.Undo(); },
         [](DrawDevice& c) {
             EXPECT_EQ(0u, Probe::DoneCount(c));
             EXPECT_EQ(1u, Probe::UndoneCount(c));
         }},
        {"Redo", [](CPreview& o) { return o.Redo(); },
         [](DrawDevice& c) { EXPECT_EQ(1u, Probe::DoneCount(c)); }},
        {"EraseAll", [](CPreview& o) { return o.EraseAll(); },
         [](DrawDevice& c) {
             ASSERT_EQ(2u, Probe::DoneCount(c));
             EXPECT_EQ(ShapeKindEraseArea, KindOfShape(Probe::Done(c, 1)));
         }},
        {"ZoomIn", [](CPreview& o) { return o.ZoomIn(true); },
         [](DrawDevice& c) { EXPECT_NE(0u, Probe::ZoomInTimer(c)); }},
        {"ZoomIn released", [](CPreview& o) { return o.ZoomIn(false); },
         [](DrawDevice& c) { EXPECT_EQ(0u, Probe::ZoomInTimer(c)); }},
        {"ExportPicture", [&](CPreview& o) { return o.ExportPicture(folder.Path() + L"\\export.png"); },
         [&](DrawDevice&) { EXPECT_TRUE(std::filesystem::exists(folder.Path() + L"\\export.png")); }},
        {"SaveSnapshot", [&](CPreview& o) { return o.SaveSnapshot(folder.Path()); },
         [&](DrawDevice& c) {
             Probe::WaitForSnapshots(c);
             EXPECT_EQ(0u, tip(c).find(L"Save Image\n"));
         }},
        {"ZoomOut", [](CPreview& o) { return o.ZoomOut(true); },
         [](DrawDevice& c) {
             EXPECT_NE(0u, Probe::ZoomOutTimer(c));
             EXPECT_EQ(0u, Probe::ZoomInTimer(c));
         }},
        {"ZoomOut released", [](CPreview& o) { return o.ZoomOut(false); },
         [](DrawDevice& c) { EXPECT_EQ(0u, Probe::ZoomOutTimer(c)); }},
        {"DuplicateSelection", [](CPreview& o) { return o.DuplicateSelection(); },
         [&](DrawDevice& c) {
             // A copy of the rectangle, 20 units right of and below it; the rectangle tool again.
             ASSERT_NE(original, Probe::Current(c));
             EXPECT_EQ(ShapeKindRectangle, KindOfShape(Probe::Current(c)));
             const std::vector<D2D1_POINT_2F> points = ShapePoints(Probe::Current(c));
             ASSERT_EQ(2u, points.size());
             ASSERT_FALSE(originalPoints.empty());
             const float offset = 20.0f * Probe::Scale(c);
             EXPECT_FLOAT_EQ(originalPoints.front().x + offset, points[0].x);
             EXPECT_FLOAT_EQ(originalPoints.front().y + offset, points[0].y);
             EXPECT_FLOAT_EQ(originalPoints.back().x + offset, points[1].x);
             EXPECT_FLOAT_EQ(originalPoints.back().y + offset, points[1].y);
             EXPECT_EQ(ShapeKindRectangle, Probe::Tool(c));
         },
         [&](CPreview& o) {
             o.SetTool(ShapeKindRectangle);
             drag(o, {300, 300}, {400, 380});
             original = Probe::Current(CPreviewProbe::Canvas(o));
             originalPoints = ShapePoints(original);
             o.SetTool(ShapeKindDuplicateImage);
         }},
        {"CutSelection", [](CPreview& o) { return o.CutSelection(); },
         [&](DrawDevice& c) {
             // The copy goes without an undo entry.
             EXPECT_EQ(nullptr, Probe::Current(c));
             EXPECT_EQ(doneBefore, Probe::DoneCount(c));
             EXPECT_EQ(ShapeKindRectangle, Probe::Tool(c));
         },
         [&](CPreview& o) {
             doneBefore = Probe::DoneCount(CPreviewProbe::Canvas(o));
             o.SetTool(ShapeKindCutArea);
         }},
        {"SetOperationText", [](CPreview& o) { return o.SetOperationText(L"Caption"); },
         [](DrawDevice& c) {
             EXPECT_EQ(ShapeKindText, KindOfShape(Probe::Current(c)));
             EXPECT_EQ(L"Caption", Probe::ShapeText(Probe::Current(c)));
         },
         [&](CPreview& o) {
             o.SetTool(ShapeKindText);
             drag(o, {100, 100}, {400, 250});
         }},
        {"OnChar", [](CPreview& o) { return o.OnChar(L'Q', 1); }, [&](DrawDevice& c) { EXPECT_EQ(L"Q", boxText(c)); }},
        {"OnChar again", [](CPreview& o) { return o.OnChar(L'r', 1); },
         [&](DrawDevice& c) { EXPECT_EQ(L"Qr", boxText(c)); }},
        {"OnKeyDown", [](CPreview& o) { return o.OnKeyDown(VK_BACK); },
         [&](DrawDevice& c) { EXPECT_EQ(L"Q", boxText(c)); }},
        {"OnEditCommand", [](CPreview& o) { return o.OnEditCommand(CmdMenuPaste); },
         [&](DrawDevice& c) { EXPECT_EQ(L"QPasted", boxText(c)); },
         [&](CPreview&) { PutTextOnClipboard(m_window->Handle(), L"Pasted"); }},
        {"OnContextMenu", [&](CPreview& o) { return o.OnContextMenu(insideBox); },
         [&](DrawDevice&) {
             const std::optional<POINT> at = menuShownAt();
             ASSERT_TRUE(at.has_value());
             EXPECT_EQ(insideBox.x, at->x);
             EXPECT_EQ(insideBox.y, at->y);
         },
         watchForMenu},
        {"OnContextMenu outside the text box", [&](CPreview& o) { return o.OnContextMenu(outsideBox); },
         [&](DrawDevice&) { EXPECT_FALSE(menuShownAt().has_value()); }, watchForMenu},
        {"ReservedCanvasCommand", [](CPreview& o) { return o.ReservedCanvasCommand(1, 2, 3, 4); },
         [&](DrawDevice& c) { EXPECT_EQ(untouched, stateOf(c)); }, remember},
        {"ReservedCanvasCall", [](CPreview& o) { return o.ReservedCanvasCall(); },
         [&](DrawDevice& c) { EXPECT_EQ(untouched, stateOf(c)); }, remember},
    };
    // The snapshot saves the latest frame; the freehand tool draws with the pointer rows.
    ASSERT_EQ(S_OK, Canvas().SetFrameSize(640, 480));
    ASSERT_EQ(S_OK, Draw(Canvas(), GridFrame(640, 480, 4, 4), 640));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.before) {
            row.before(*m_object.Get());
        }
        EXPECT_EQ(S_OK, row.call(*m_object.Get()));
        Testing::PumpMessagesFor(20);
        // A press or a move that found the canvas drawing comes before the next thing asked of it.
        Probe::TakeWaitingInput(Canvas());
        row.check(Canvas());
    }
}

// The canvas's window takes a new size while another thread holds the canvas (the presenter's
// paint, a snapshot being taken): the repaint the pane asks for on the window's thread comes back
// at once, and the canvas is laid out for the new size once it is free, by its presenter, with no
// message of the window's thread dispatched meanwhile.
TEST_F(CanvasObjectTest, ARepaintAtANewSizeWaitsForNoOtherThreadAndThePresenterLaysTheCanvasOut)
{
    // The video rectangle's width in the window, as the canvas has it and as the window's size
    // asks; window units are pixels at the tests' 96 DPI.
    const auto widths = [&] {
        CriticalSectionLock hold(Probe::CanvasLock(Canvas()));
        const D2D1_SIZE_U source = Probe::SourceSize(Canvas());
        RECT client{};
        GetClientRect(m_window->Handle(), &client);
        const RECT band = CanvasLayout::LetterboxRect(
            RECT{0, 0, static_cast<LONG>(source.width), static_cast<LONG>(source.height)}, client);
        const D2D1_RECT_F video = Probe::VideoRect(Canvas());
        return std::make_pair(std::lround(video.right - video.left), static_cast<long>(band.right - band.left));
    };
    // The first repaint makes the window's target and lays the canvas out; one that finds the
    // presenter drawing asks for the window's paint instead, which the pane answers with another
    // repaint, as this loop does.
    ASSERT_TRUE(Testing::PumpMessagesUntil(
        [&] { return SUCCEEDED(m_object->Repaint()) && widths().first == widths().second; }, 30000))
        << "the canvas was never laid out for the window";

    std::promise<void> held;
    std::promise<void> letGo;
    std::atomic<bool> holderDone{false};
    std::thread holder([&] {
        CriticalSectionLock lock(Probe::CanvasLock(Canvas()));
        held.set_value();
        // Bounded, so that a repaint that waits for the canvas fails the test rather than hangs it.
        letGo.get_future().wait_for(std::chrono::seconds(20));
        holderDone = true;
    });
    held.get_future().wait();
    SetWindowPos(m_window->Handle(), nullptr, 0, 0, 960, 720, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(S_OK, m_object->Repaint());
    EXPECT_FALSE(holderDone) << "the repaint waited for the canvas";
    letGo.set_value();
    holder.join();

    for (const DWORD start = GetTickCount(); widths().first != widths().second && GetTickCount() - start < 20000;) {
        Sleep(10);
    }
    EXPECT_EQ(widths().second, widths().first) << "the canvas was not laid out for the window's new size";
}

TEST_F(CanvasObjectTest, UndoWithNothingDoneAnswersSOkWhereTheCanvasFails)
{
    // Asked on another thread, the canvas answers once it has tried: on the window's thread an undo
    // that finds the canvas held (a frame being composed, under load) waits in the pointer's queue
    // and answers S_OK before it is tried.
    EXPECT_EQ(E_FAIL, std::async(std::launch::async, [this] { return Canvas().Undo(); }).get());
    EXPECT_EQ(S_OK, m_object->Undo());
    EXPECT_EQ(S_OK, m_object->Redo());
}

TEST_F(CanvasObjectTest, OpenPictureClosesFirstThenShowsThePicture)
{
    const Testing::TemporaryFolder folder;
    const std::wstring path = WritePicture(folder.Path());
    // The drawing board's object, and the file player's, which keeps the base close.
    ComPtr<DShowPlay> player;
    ASSERT_EQ(S_OK, DShowPlay::CreateInstance(m_window->Handle(), m_window->Handle(), &player));
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    player->SetActive(true, &black, false);
    struct Case {
        const char* name;
        const wchar_t* shot;
        CPreview* object;
    };
    for (const Case c : {Case{"CPreview", L"canvas-object-picture.png", m_object.Get()},
                         Case{"DShowPlay", L"canvas-object-player-picture.png", player.Get()}}) {
        SCOPED_TRACE(c.name);
        DrawDevice& canvas = CPreviewProbe::Canvas(*c.object);
        ASSERT_EQ(S_OK, canvas.SetFrameSize(640, 480));
        ASSERT_EQ(S_OK, Draw(canvas, SolidFrame(640, 480, 0x0000FF), 640));
        m_window->Forget();
        ASSERT_EQ(S_OK, c.object->OpenPicture(path));
        const std::vector<Notification> stopped = m_window->Received(NotifyRecordingStopped);
        ASSERT_EQ(1u, stopped.size());
        EXPECT_EQ(1, stopped[0].value);
        // The picture takes the place of the frame once it reached the canvas, which it may wait
        // for in the canvas's queue, as the window's thread's next call finds it.
        Probe::TakeWaitingInput(canvas);
        UINT32 width = 1;
        UINT32 height = 1;
        Probe::KeptFrame(canvas, &width, &height);
        EXPECT_EQ(0u, width);
        ASSERT_EQ(S_OK, c.object->Repaint());
        Testing::PumpMessagesUntil([&] {
            return Testing::ColorNear(0x00FF00, Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(480, 240),
                                      12);
        });
        const Testing::Screenshot shot = Testing::Screenshot::OfClientArea(m_window->Handle());
        shot.SavePng(c.shot);
        // Left half red, right half green (the grid's first two colours), filling the window.
        ExpectColor(shot, 160, 240, 0xFF0000, 12);
        ExpectColor(shot, 480, 240, 0x00FF00, 12);
    }
    player->ReleaseCallbacks();
}

TEST_F(CanvasObjectTest, NotifyPostsToTheOwnerOnlyWhenThereIsOne)
{
    m_window->Forget();
    EXPECT_EQ(0, m_object->Notify(NotifyDeviceOpened, 1));
    ASSERT_EQ(1u, m_window->Received(NotifyDeviceOpened).size());

    ComPtr<CPreview> ownerless;
    ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), nullptr, &ownerless));
    m_window->Forget();
    EXPECT_EQ(0, ownerless->Notify(NotifyDeviceOpened, 1));
    EXPECT_EQ(0u, m_window->Received(NotifyDeviceOpened).size());
    ownerless->ReleaseCallbacks();
}

TEST_F(CanvasObjectTest, CreationWithoutAnOutPointerFailsAndTheObjectAnswersItsInterfaces)
{
    EXPECT_EQ(E_POINTER, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), nullptr));
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(S_OK, m_object->QueryInterface(IID_PPV_ARGS(&unknown)));
        ComPtr<IReaderCallBack> reader;
        EXPECT_EQ(S_OK, m_object->QueryInterface(__uuidof(IReaderCallBack), reinterpret_cast<void**>(&reader)));
    }
    void* callback = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, m_object->QueryInterface(IID_IMFAsyncCallback, &callback));
    EXPECT_EQ(nullptr, callback);
    // The object and the two reader callbacks hold it; the callbacks let go when released.
    EXPECT_EQ(3u, CPreviewProbe::References(*m_object.Get()));
    m_object->ReleaseCallbacks();
    EXPECT_EQ(1u, CPreviewProbe::References(*m_object.Get()));
}

// Records what a reader callback passes on.
class ReaderTarget final : public ComBase<QiList<IReaderCallBack, QiListNil>> {
public:
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD stream, DWORD flags, LONGLONG time, IMFSample*,
                                           void* context) override
    {
        calls.push_back(L"read " + std::to_wstring(status) + L" " + std::to_wstring(stream) + L" " +
                        std::to_wstring(flags) + L" " + std::to_wstring(time));
        contexts.push_back(context);
        return 7;
    }
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD stream, void* context) override
    {
        calls.push_back(L"flush " + std::to_wstring(stream));
        contexts.push_back(context);
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD stream, IMFMediaEvent*, void* context) override
    {
        calls.push_back(L"event " + std::to_wstring(stream));
        contexts.push_back(context);
        return 9;
    }

    std::vector<std::wstring> calls;
    std::vector<void*> contexts;
};

TEST(SourceReaderCallbackTest, PassesEveryCallWithItsContextAndAnswersSOkWithoutATarget)
{
    const ComPtr<ReaderTarget> target(new ReaderTarget());
    int marker = 1;
    ComPtr<IMFSourceReaderCallback> callback;
    ASSERT_EQ(S_OK, Quillmark::SourceReaderCallback::CreateInstance(target.Get(), &marker, &callback));
    EXPECT_EQ(7, callback->OnReadSample(E_FAIL, 2, 3, 44, nullptr));
    EXPECT_EQ(S_OK, callback->OnFlush(5));
    EXPECT_EQ(9, callback->OnEvent(6, nullptr));
    EXPECT_EQ((std::vector<std::wstring>{L"read -2147467259 2 3 44", L"flush 5", L"event 6"}), target->calls);
    EXPECT_EQ((std::vector<void*>{&marker, &marker, &marker}), target->contexts);

    ComPtr<IMFSourceReaderCallback> empty;
    ASSERT_EQ(S_OK, Quillmark::SourceReaderCallback::CreateInstance(nullptr, nullptr, &empty));
    EXPECT_EQ(S_OK, empty->OnReadSample(E_FAIL, 0, 0, 0, nullptr));
    EXPECT_EQ(S_OK, empty->OnFlush(0));
    EXPECT_EQ(S_OK, empty->OnEvent(0, nullptr));
    EXPECT_EQ(E_POINTER, Quillmark::SourceReaderCallback::CreateInstance(target.Get(), nullptr, nullptr));
}

// A reader camera: a media source whose kernel-streaming topology has an extension unit node
// that records the requests made of it.
class ExtensionUnitNode final : public IKsControl {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IKsControl) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IKsControl*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_references);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE KsProperty(PKSPROPERTY property, ULONG length, LPVOID data, ULONG size,
                                         ULONG*) override
    {
        const auto* node = reinterpret_cast<const KSP_NODE*>(property);
        ULONG value = 0;
        std::memcpy(&value, data, std::min<ULONG>(size, sizeof(value)));
        wchar_t line[96];
        swprintf(line, 96, L"%lu 0x%08lX node %lu length %lu value 0x%08lX", property->Id, property->Flags,
                 node->NodeId, length, value);
        requests.emplace_back(line);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE KsEvent(PKSEVENT, ULONG, LPVOID, ULONG, ULONG*) override { return E_NOTIMPL; }

    std::vector<std::wstring> requests;

private:
    LONG m_references = 0;
};

class ReaderCamera final : public ComBase<QiList<IMFMediaSource, QiList<IKsTopologyInfo, QiListNil>>> {
public:
    ReaderCamera() : node(new ExtensionUnitNode()) {}

    HRESULT STDMETHODCALLTYPE GetEvent(DWORD, IMFMediaEvent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginGetEvent(IMFAsyncCallback*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndGetEvent(IMFAsyncResult*, IMFMediaEvent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueueEvent(MediaEventType, REFGUID, HRESULT, const PROPVARIANT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCharacteristics(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreatePresentationDescriptor(IMFPresentationDescriptor**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Shutdown() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Category(DWORD, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NodeName(DWORD, WCHAR*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NodeType(DWORD, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD nodeId, REFIID iid, void** object) override
    {
        nodes.push_back(nodeId);
        return node->QueryInterface(iid, object);
    }

    ComPtr<ExtensionUnitNode> node;
    std::vector<DWORD> nodes;
};

TEST_F(CanvasObjectTest, HardwareZoomReachesTheExtensionUnitOfAReaderCamera)
{
    const ComPtr<ReaderCamera> camera(new ReaderCamera());
    ASSERT_EQ(S_OK, m_object->SetMediaSource(camera.Get()));
    EXPECT_EQ(1, m_object->IsSupportedCamera(L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#1&2&0&0000#{x}"));
    // The tip travels as the address of the object's one tip record: each is read before the
    // next is written.
    m_window->Forget();
    EXPECT_EQ(S_OK, m_object->ZoomIn(true));
    std::vector<Notification> tips = m_window->Received(NotifyTip);
    EXPECT_EQ(S_OK, m_object->ZoomOut(false));
    const std::vector<Notification> later = m_window->Received(NotifyTip);
    tips.insert(tips.end(), later.begin() + static_cast<std::ptrdiff_t>(tips.size()), later.end());
    EXPECT_EQ((std::vector<std::wstring>{L"19 0x10000002 node 2 length 32 value 0x010000A1",
                                         L"20 0x10000002 node 2 length 32 value 0x00000001",
                                         L"19 0x10000002 node 2 length 32 value 0x010000A2",
                                         L"20 0x10000002 node 2 length 32 value 0x00000000"}),
              camera->node->requests);
    EXPECT_EQ((std::vector<DWORD>{2, 2, 2, 2}), camera->nodes);
    ASSERT_EQ(2u, tips.size());
    EXPECT_EQ(L"Zoom\nZoom In", tips[0].tip);
    EXPECT_EQ(L"Zoom\nZoom Out", tips[1].tip);
    // The canvas did not zoom.
    EXPECT_EQ(0u, Probe::ZoomInTimer(Canvas()));

    // The base close forgets the camera and clears the flag: the canvas zooms again.
    EXPECT_EQ(S_OK, m_object->CloseCamera());
    EXPECT_EQ(S_OK, m_object->ZoomIn(true));
    EXPECT_NE(0u, Probe::ZoomInTimer(Canvas()));
    EXPECT_EQ(S_OK, m_object->ZoomIn(false));
    EXPECT_EQ(4u, camera->node->requests.size());
}

} // namespace
} // namespace QuillmarkTest

// The capture library's canvas objects as the preview pane drives them, on real canvases in
// windows: every operation of the pane's interfaces reaches the object (read back from its
// canvas, its camera's log and its notifications), the live camera's on a virtual camera; the
// program's services make the objects and register audio listeners on the program's endpoint
// list.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <mmdeviceapi.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/AudioEnumerator.h"
#include "capture/CPreview.h"
#include "capture/DShowPreview.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/PlaybackTestSupport.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "framework/SharedObject.h"
#include "panes/CanvasObjectAdapter.h"
#include "panes/CanvasObjects.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreview;
using Quillmark::CPreviewProbe;
using Quillmark::DShowPreview;
using Quillmark::CaptureFixtures::ScopedMjpegDecompressor;
using Quillmark::CaptureFixtures::ScopedVirtualCamera;

// A picture file of one colour, written with WIC.
std::wstring WritePicture(const std::wstring& path)
{
    // The picture is 32 x 24, the same 4:3 shape as the 640 x 480 window, and of one colour, so a
    // pixel read from its middle is green whichever part of it is shown there. The write is
    // checked with EXPECT, so the path comes back even after a failed write, and the rows that use
    // the file then fail too.
    const std::vector<uint32_t> pixels = SolidFrame(32, 24, 0x00FF00);
    EXPECT_EQ(S_OK, Testing::WritePngFile(path, 32, 24, pixels.data(), true));
    return path;
}

// Reads one of the program's DWORD settings back from the user's registry. A value that is missing
// or of another type leaves the 0 it starts with, so a row can only prove that something was
// stored by expecting a number other than 0. Colours are stored with blue in the highest byte,
// then green, red and alpha: opaque red reads 0x0000FFFF and opaque blue 0xFF0000FF.
DWORD StoredSetting(const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Velloscope", name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// One operation of the pane's interface and what it must have done to the object.
template <class Interface, class Object>
struct Row {
    // Shown through SCOPED_TRACE, so a failure in a table of lambdas names the row it came from.
    const char* name;
    std::function<HRESULT(Interface&)> call;
    // Compared for equality, not just for success, so a row can also expect a certain failure such
    // as E_INVALIDARG.
    HRESULT result;
    // Gets the object itself rather than its adapter, so what it reads doesn't pass through the
    // code under test.
    std::function<void(Object&)> check;
};

// Canvas objects on a 640 x 480 window that is also their owner.
class CanvasObjectAdapterTest : public ComFixture {
protected:
    // The base fixture is set up before the window. English is loaded because rows compare the
    // canvas's tips word for word, such as "Rotate\n-30". Pumping for 200 ms lets the new window
    // handle its first messages before a test counts what it receives.
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 480);
        Testing::PumpMessagesFor(200);
    }

    // Undoes SetUp in reverse: the window goes before the base fixture is torn down. The test
    // body's locals, the canvas objects' pointers among them, have been destroyed by then.
    void TearDown() override
    {
        m_window.reset();
        ComFixture::TearDown();
    }

    // Runs the rows in their order on one object, so each row starts from the state the rows
    // before it left. A row is: forget old notifications, call through the adapter, let the canvas
    // take its waiting input, pump messages, then check. A failed expectation doesn't end the run,
    // so later rows that build on the failed one may fail with it.
    template <class Interface, class Object>
    void RunRows(Interface& adapted, Object& object, const std::vector<Row<Interface, Object>>& rows)
    {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            // Checks expect exact counts of notifications, so those of earlier rows must be gone
            // before the call.
            m_window->Forget();
            EXPECT_EQ(row.result, row.call(adapted));
            // What the call left waiting in the canvas's queue, behind a hold of the canvas, reaches
            // it before anything else the window's thread asks of it: before the checks' reads.
            Probe::TakeWaitingInput(CPreviewProbe::Canvas(object));
            // The window receives its messages on this thread, so what was posted to it shows in
            // Received only once messages are pumped.
            Testing::PumpMessagesFor(20);
            row.check(object);
        }
    }

    // Drawn on by the objects under test and also told their notifications, so its record holds
    // what they report.
    std::unique_ptr<CanvasWindow> m_window;
};

TEST_F(CanvasObjectAdapterTest, EveryCanvasOperationReachesTheDrawingBoard)
{
    // The rows for the fill and line colours write to the user's registry key. The snapshot is
    // declared before the board and the adapter, so it is destroyed after them.
    const Testing::SettingsKeySnapshot settings;
    const Testing::TemporaryFolder folder;
    ComPtr<CPreview> board;
    // The same handle is passed as window and as owner, so the notifications meant for the owner
    // can be read from m_window.
    ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &board));
    ComPtr<ICanvasObject> adapted;
    ASSERT_EQ(S_OK, Quillmark::AdaptCanvasObject(board.Get(), &adapted));

    FontFormat font{};
    wcscpy(font.family, L"Liberation Serif");
    wcscpy(font.locale, L"en-us");
    font.size = 27.0f;
    // The components differ, so the 0.75 read back as blue can't be one of the others taken by
    // mistake.
    const D2D1_COLOR_F page = D2D1::ColorF(0.25f, 0.5f, 0.75f, 1.0f);
    // Alpha is 0.5 as well, so a colour forced to opaque on its way would show. Equal components
    // can't show a swapped order; the red given to SetPageColor does that.
    const D2D1_COLOR_F grey = D2D1::ColorF(0.5f, 0.5f, 0.5f, 0.5f);
    const D2D1_COLOR_F red = D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f);
    const D2D1_COLOR_F blue = D2D1::ColorF(0.0f, 0.0f, 1.0f, 1.0f);
    const std::wstring picture = WritePicture(folder.Path() + L"\\picture.png");
    CanvasWindow& window = *m_window;
    // The return type is written out because a lambda without it would return the canvas by value
    // instead of the object's own.
    const auto canvas = [](CPreview& o) -> DrawDevice& { return CPreviewProbe::Canvas(o); };
    const auto tip = [&](CPreview& o) { return Probe::LastTip(canvas(o)).m_text; };
    // Gives the value only if the notification came exactly once since the row began. None, or
    // two, gives nullopt, which equals no expected value, so one comparison checks both the count
    // and the value.
    const auto posted = [&](NotifyCode code) {
        const std::vector<Notification> received = window.Received(code);
        return received.size() == 1 ? std::optional<LPARAM>(received[0].value) : std::nullopt;
    };
    using BoardRow = Row<ICanvasObject, CPreview>;
    // The order of the rows matters. The pointer rows draw one stroke between them, Undo and Redo
    // move that stroke, EraseAll adds to it, and OnEditCommand runs with the text box the row
    // before it opened. The lambdas hold the locals above by reference, so the table must be used
    // while those are alive.
    const std::vector<BoardRow> rows = {
        {"SetActive", [&](ICanvasObject& a) { return a.SetActive(false, &page, false); }, S_OK,
         [&](CPreview& o) {
             // Both facts come from one call: the canvas is inactive, and the page colour passed
             // by pointer has arrived.
             EXPECT_FALSE(Probe::Active(canvas(o)));
             EXPECT_FLOAT_EQ(0.75f, Probe::PageColor(canvas(o)).b);
         }},
        {"SetActive again", [&](ICanvasObject& a) { return a.SetActive(true, nullptr, true); }, S_OK,
         [&](CPreview& o) {
             EXPECT_TRUE(Probe::Active(canvas(o)));
             // This call passed no colour, so the 0.75 of the row before must still be there: a
             // null pointer keeps the page colour.
             EXPECT_FLOAT_EQ(0.75f, Probe::PageColor(canvas(o)).b);
         }},
        {"SetBackgroundColor", [&](ICanvasObject& a) { return a.SetBackgroundColor(grey); }, S_OK,
         [&](CPreview& o) {
             // All four components are compared in one expectation, so a failure prints the whole
             // colour. Exact comparison works because 0.5 has an exact float value.
             const D2D1_COLOR_F colour = Probe::BackgroundColor(canvas(o));
             EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}),
                       (std::vector<float>{colour.r, colour.g, colour.b, colour.a}));
         }},
        {"SetPageColor", [&](ICanvasObject& a) { return a.SetPageColor(red); }, S_OK,
         [&](CPreview& o) {
             // The page stays this red for the later rows, and it is what ClearSource's row waits
             // to see in the window.
             const D2D1_COLOR_F colour = Probe::PageColor(canvas(o));
             EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}),
                       (std::vector<float>{colour.r, colour.g, colour.b, colour.a}));
         }},
        {"Repaint", [](ICanvasObject& a) { return a.Repaint(); }, S_OK, [](CPreview&) {}},
        {"Notify", [](ICanvasObject& a) { return static_cast<HRESULT>(a.Notify(NotifyPlaying, 7)); }, 0,
         [&](CPreview&) { EXPECT_EQ(std::optional<LPARAM>(7), posted(NotifyPlaying)); }},
        {"SetRotation", [](ICanvasObject& a) { return a.SetRotation(30.0f); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(L"Rotate\n-30", tip(o)); }},
        {"SetZoom", [](ICanvasObject& a) { return a.SetZoom(2.5f); }, S_OK,
         [&](CPreview& o) { EXPECT_FLOAT_EQ(2.5f, Probe::Zoom(canvas(o))); }},
        {"SetFillColor", [&](ICanvasObject& a) { return a.SetFillColor(&red); }, S_OK,
         [](CPreview&) { EXPECT_EQ(0x0000FFFFu, StoredSetting(L"FillColor")); }},
        {"SetLineColor", [&](ICanvasObject& a) { return a.SetLineColor(&blue); }, S_OK,
         [](CPreview&) { EXPECT_EQ(0xFF0000FFu, StoredSetting(L"LineColor")); }},
        {"SetStrokeWidth", [](ICanvasObject& a) { return a.SetStrokeWidth(9.0f); }, S_OK,
         [&](CPreview& o) { EXPECT_FLOAT_EQ(9.0f, Probe::StrokeWidth(canvas(o))); }},
        {"SetFlipHorizontal", [](ICanvasObject& a) { return a.SetFlipHorizontal(true); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(L"Flip Horizontal\nOn", tip(o)); }},
        {"SetFlipVertical", [](ICanvasObject& a) { return a.SetFlipVertical(true); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(L"Flip Vertical\nOn", tip(o)); }},
        {"SetFreeze", [](ICanvasObject& a) { return a.SetFreeze(true); }, S_OK,
         [&](CPreview& o) { EXPECT_TRUE(Probe::Frozen(canvas(o))); }},
        // Without a tip: the last one is still the freeze's.
        {"ClearFreeze", [](ICanvasObject& a) { return a.ClearFreeze(); }, S_OK,
         [&](CPreview& o) {
             EXPECT_FALSE(Probe::Frozen(canvas(o)));
             EXPECT_EQ(L"Freeze\nOn", tip(o));
             // The unchanged tip text alone would also fit a second, equal tip; the empty list
             // shows that none was sent.
             EXPECT_TRUE(window.Received(NotifyTip).empty());
         }},
        {"SetVideoActive", [](ICanvasObject& a) { return a.SetVideoActive(true); }, S_OK,
         [&](CPreview& o) { EXPECT_TRUE(Probe::VideoActive(canvas(o))); }},
        {"SetVideoActive off", [](ICanvasObject& a) { return a.SetVideoActive(false); }, S_OK,
         [&](CPreview& o) { EXPECT_FALSE(Probe::VideoActive(canvas(o))); }},
        {"SetTextFont", [&](ICanvasObject& a) { return a.SetTextFont(font); }, S_OK,
         [&](CPreview& o) {
             EXPECT_STREQ(L"Liberation Serif", Probe::Font(canvas(o)).family);
             EXPECT_FLOAT_EQ(27.0f, Probe::Font(canvas(o)).size);
         }},
        // A tool's choice, the pointer's entering and leaving, a press or a move that finds the
        // canvas drawing comes before the next thing asked of it.
        {"SetTool", [](ICanvasObject& a) { return a.SetTool(1); }, S_OK,
         [&](CPreview& o) {
             // RunRows took the waiting input before it pumped messages. Taking it again here
             // covers what was queued during that pumping.
             Probe::TakeWaitingInput(canvas(o));
             // The tool stays chosen for the pointer rows that follow; with it, the press and the
             // moves make a freehand shape.
             EXPECT_EQ(1, Probe::Tool(canvas(o)));
         }},
        {"OnMouseEnter", [](ICanvasObject& a) { return a.OnMouseEnter(20.0f, 30.0f); }, S_OK,
         [&](CPreview& o) {
             Probe::TakeWaitingInput(canvas(o));
             EXPECT_TRUE(Probe::MouseInside(canvas(o)));
         }},
        {"OnLeftButtonDown", [](ICanvasObject& a) { return a.OnLeftButtonDown(100.0f, 100.0f); }, S_OK,
         [&](CPreview& o) {
             // This press at (100, 100) begins the stroke that the next two rows extend and
             // OnLeftButtonUp ends.
             Probe::TakeWaitingInput(canvas(o));
             EXPECT_TRUE(Probe::ButtonDown(canvas(o)));
         }},
        {"OnMouseMove", [](ICanvasObject& a) { return a.OnMouseMove(140.0f, 120.0f); }, S_OK,
         [&](CPreview& o) {
             Probe::TakeWaitingInput(canvas(o));
             // The stroke isn't finished yet, so it is read as the current shape and not from the
             // done list.
             EXPECT_EQ(ShapeKindFreehand, KindOfShape(Probe::Current(canvas(o))));
         }},
        {"OnMouseMoveAlong", [](ICanvasObject& a) { return a.OnMouseMoveAlong({{142.0f, 124.0f}}, 145.0f, 125.0f); },
         S_OK,
         [&](CPreview& o) {
             Probe::TakeWaitingInput(canvas(o));
             // The count is of the whole stroke since the press. The positions given so far are
             // (100, 100), (140, 120), the passed point (142, 124) and the end (145, 125); the
             // shape's list holds one more than these four.
             EXPECT_EQ(5u, ShapePoints(Probe::Current(canvas(o))).size());
         }},
        {"OnLeftButtonUp", [](ICanvasObject& a) { return a.OnLeftButtonUp(150.0f, 130.0f); }, S_OK,
         [&](CPreview& o) {
             Probe::TakeWaitingInput(canvas(o));
             EXPECT_FALSE(Probe::ButtonDown(canvas(o)));
             // The release moves the stroke to the done list as its only entry. Undo's row then
             // finds it among the undone, and Redo's row finds it here again.
             EXPECT_EQ(1u, Probe::DoneCount(canvas(o)));
         }},
        {"OnMouseLeave", [](ICanvasObject& a) { return a.OnMouseLeave(); }, S_OK,
         [&](CPreview& o) {
             Probe::TakeWaitingInput(canvas(o));
             EXPECT_FALSE(Probe::MouseInside(canvas(o)));
         }},
        {"Undo", [](ICanvasObject& a) { return a.Undo(); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(1u, Probe::UndoneCount(canvas(o))); }},
        {"Redo", [](ICanvasObject& a) { return a.Redo(); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(1u, Probe::DoneCount(canvas(o))); }},
        {"EraseAll", [](ICanvasObject& a) { return a.EraseAll(); }, S_OK,
         [&](CPreview& o) {
             // Erasing everything is itself recorded as a shape: the redone stroke at index 0 and
             // the erase at index 1 make two. ASSERT guards the read of index 1 below; it leaves
             // this lambda only, and the remaining rows still run.
             ASSERT_EQ(2u, Probe::DoneCount(canvas(o)));
             EXPECT_EQ(ShapeKindEraseArea, KindOfShape(Probe::Done(canvas(o), 1)));
         }},
        // Text typed into a text box opened by a click of the text tool.
        {"OnKeyDown and OnChar",
         [](ICanvasObject& a) {
             // The results of choosing the tool and of the click aren't looked at here; the check
             // sees whether they worked by finding a text box. A failed OnChar is returned at
             // once, so OnKeyDown can't hide it.
             a.SetTool(ShapeKindText);
             a.OnLeftButtonDown(200.0f, 200.0f);
             a.OnLeftButtonUp(200.0f, 200.0f);
             const HRESULT typed = a.OnChar(L'Q', 1);
             return FAILED(typed) ? typed : a.OnKeyDown(VK_LEFT);
         },
         S_OK, [&](CPreview& o) { EXPECT_NE(nullptr, Probe::TextBox(canvas(o))); }},
        {"OnEditCommand", [](ICanvasObject& a) { return a.OnEditCommand(TextEditCopy); }, S_OK, [](CPreview&) {}},
        {"ZoomIn", [](ICanvasObject& a) { return a.ZoomIn(true); }, S_OK,
         [&](CPreview& o) { EXPECT_NE(0u, Probe::ZoomInTimer(canvas(o))); }},
        {"ZoomIn released", [](ICanvasObject& a) { return a.ZoomIn(false); }, S_OK,
         [&](CPreview& o) { EXPECT_EQ(0u, Probe::ZoomInTimer(canvas(o))); }},
        {"ZoomOut released", [](ICanvasObject& a) { return a.ZoomOut(false); }, S_OK, [](CPreview&) {}},
        {"SetBrightness without a camera", [](ICanvasObject& a) { return a.SetBrightness(40); }, S_OK,
         [](CPreview&) {}},
        {"SetAutoFocus without a camera", [](ICanvasObject& a) { return a.SetAutoFocus(true); }, S_OK,
         [](CPreview&) {}},
        {"ReservedCanvasCall", [](ICanvasObject& a) { return a.ReservedCanvasCall(); }, S_OK, [](CPreview&) {}},
        {"ImportPicture",
         [&](ICanvasObject& a) {
             // The tool is chosen before the import, and the imported picture then becomes the
             // current shape.
             a.SetTool(ShapeKindImportedImage);
             return a.ImportPicture(picture);
         },
         S_OK, [&](CPreview& o) { EXPECT_EQ(ShapeKindImportedImage, KindOfShape(Probe::Current(canvas(o)))); }},
        {"ExportPicture", [&](ICanvasObject& a) { return a.ExportPicture(folder.Path() + L"\\export.png"); }, S_OK,
         [&](CPreview&) { EXPECT_TRUE(std::filesystem::exists(folder.Path() + L"\\export.png")); }},
        {"SaveSnapshot", [&](ICanvasObject& a) { return a.SaveSnapshot(folder.Path()); }, S_OK,
         [&](CPreview& o) {
             // The tip is read only after the snapshots under way are finished, since it tells of
             // the saved image.
             Probe::WaitForSnapshots(canvas(o));
             // find gives 0 only if the tip starts with these words. What follows them isn't
             // compared.
             EXPECT_EQ(0u, tip(o).find(L"Save Image\n"));
         }},
        // The object's own close runs first, then the picture is shown.
        {"OpenPicture", [&](ICanvasObject& a) { return a.OpenPicture(picture); }, S_OK,
         [&](CPreview& o) {
             EXPECT_EQ(std::optional<LPARAM>(1), posted(NotifyRecordingStopped));
             // Starts at 1 so that the 0 expected below must have been written by KeptFrame: no
             // camera frame is kept once a picture is open.
             UINT32 width = 1;
             UINT32 height = 1;
             Probe::KeptFrame(canvas(o), &width, &height);
             EXPECT_EQ(0u, width);
             ASSERT_EQ(S_OK, o.Repaint());
             // Polls the window's middle pixel until it is green to within 12. Whether the wait
             // succeeded isn't looked at here, since the fresh screenshot after it decides. The
             // picture's single colour makes the rotation, flips and zoom of earlier rows harmless
             // at the middle.
             Testing::PumpMessagesUntil([&] {
                 return Testing::ColorNear(0x00FF00, Testing::Screenshot::OfClientArea(window.Handle()).Pixel(320, 240),
                                           12);
             });
             const Testing::Screenshot shot = Testing::Screenshot::OfClientArea(window.Handle());
             ExpectColor(shot, 320, 240, 0x00FF00, 12);
         }},
        // The picture goes, and no frame from before it comes back: the page shows.
        {"ClearSource", [](ICanvasObject& a) { return a.ClearSource(); }, S_OK,
         [&](CPreview& o) {
             // The colour is read from the canvas rather than repeated, so this row holds
             // whichever page colour an earlier row set.
             const D2D1_COLOR_F colour = Probe::PageColor(canvas(o));
             // Adding 0.5 before the cut to an integer rounds to the nearest byte: 0.5 becomes 128
             // and 1.0 becomes 255. The page's red (1, 0, 0) thus gives 0xFF0000 below.
             const auto byte = [](float part) { return static_cast<uint32_t>(part * 255.0f + 0.5f); };
             const uint32_t pageRgb = (byte(colour.r) << 16) | (byte(colour.g) << 8) | byte(colour.b);
             // The picture was green here, so waiting for the page's colour shows both that the
             // picture is gone and that the window was painted again.
             Testing::PumpMessagesUntil([&] {
                 return Testing::ColorNear(pageRgb, Testing::Screenshot::OfClientArea(window.Handle()).Pixel(320, 240),
                                           12);
             });
             ExpectColor(Testing::Screenshot::OfClientArea(window.Handle()), 320, 240, pageRgb, 12);
         }},
        {"CloseCamera", [](ICanvasObject& a) { return a.CloseCamera(); }, S_OK,
         [&](CPreview&) { EXPECT_EQ(std::optional<LPARAM>(1), posted(NotifyRecordingStopped)); }},
        {"SetFrameSize", [](ICanvasObject& a) { return a.SetFrameSize(320, 240); }, S_OK,
         [&](CPreview& o) {
             // Width and height differ, so swapped arguments would show.
             EXPECT_EQ(320u, Probe::SourceSize(canvas(o)).width);
             EXPECT_EQ(240u, Probe::SourceSize(canvas(o)).height);
         }},
        // The test's, the adapter's: the two callbacks' are gone.
        {"ReleaseCallbacks", [](ICanvasObject& a) { return a.ReleaseCallbacks(); }, S_OK,
         [](CPreview& o) { EXPECT_EQ(2u, CPreviewProbe::References(o)); }},
    };
    // The snapshot and the export save the latest frame; the picture takes its place.
    ASSERT_EQ(S_OK, canvas(*board.Get()).SetFrameSize(640, 480));
    // Drawn straight on the canvas, past the adapter, after the source size has been set to match
    // the 640 x 480 frame, so that the rows have a frame to save.
    ASSERT_EQ(S_OK, Draw(canvas(*board.Get()), GridFrame(640, 480, 4, 4), 640));
    // The last row lets go of the callbacks, which leaves the board held by this test and the
    // adapter alone; both references end with the locals.
    RunRows(*adapted.Get(), *board.Get(), rows);
}

// A virtual camera that zooms through its extension unit, opened through the pane's interface.
TEST_F(CanvasObjectAdapterTest, TheLiveCamerasOwnOperationsReachTheCamera)
{
    // The camera's one format is MJPG, so the decompressor has to be in place before a row opens
    // the camera. Declared first, it is also destroyed last, after the live object and the camera.
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    // The ranges decide what the log must show. Brightness goes from -64 to 64, so the 100 passed
    // by SetBrightness reaches the camera as 64. The focus range ends in 300, the value
    // SetAutoFocus writes.
    const ScopedVirtualCamera camera(
        L"Camera", L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&5&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
        {{Quillmark::CaptureFixtures::kCapabilitiesProperty, L"MJPG 320x240 VIH"},
         {Quillmark::CaptureFixtures::kFocusRangeProperty, L"0,1023,1,300"},
         {Quillmark::CaptureFixtures::kBrightnessRangeProperty, L"-64,64,1,0"}});
    ASSERT_EQ(S_OK, camera.Result());
    ComPtr<DShowPreview> live;
    ASSERT_EQ(S_OK, DShowPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &live));
    ComPtr<ILiveCameraObject> adapted;
    ASSERT_EQ(S_OK, Quillmark::AdaptCanvasObject(live.Get(), &adapted));
    ComPtr<ICanvasObject> asCanvas;
    EXPECT_EQ(S_OK, adapted->QueryInterface(IID_PPV_ARGS(&asCanvas)));
    // The adapter answers for the base interface with its own pointer, not with a second adapter
    // around the same object.
    EXPECT_EQ(static_cast<ICanvasObject*>(adapted.Get()), asCanvas.Get());
    const Testing::TemporaryFolder records;

    CanvasWindow& window = *m_window;
    // Gives the value of the single notification: 1 for a camera opened, 0 for one closed. None,
    // or more than one, gives -1, which the last row uses to show that a refused index reports
    // nothing.
    const auto opened = [&]() {
        const std::vector<Notification> received = window.Received(NotifyDeviceOpened);
        return received.size() == 1 ? received[0].value : -1;
    };
    // The lines the camera logged during the row, in order.
    const auto logged = [](std::vector<std::wstring> lines) {
        // The log is read once, so all the lines are looked for in the same text.
        const std::wstring log = Quillmark::CaptureFixtures::VirtualCameraLog();
        std::size_t at = 0;
        for (const std::wstring& line : lines) {
            // Each search starts where the last match was found, so the lines must come in the
            // given order, though others may stand between them. The newline closes the match:
            // "Set 6 300 1" can't be found inside "Set 6 300 10".
            at = log.find(L"Camera: " + line + L"\n", at);
            ASSERT_NE(std::wstring::npos, at) << std::string(line.begin(), line.end());
        }
    };
    // The start shared by the lines of both zoom rows. Their data differ in the first byte alone,
    // A1 for zooming in and A2 for zooming out, so a swapped direction would be caught.
    const std::wstring unit = L"IKsControl::KsProperty {63610682-5070-49AB-B8CC-B3855E8D221D} ";
    using LiveRow = Row<ILiveCameraObject, DShowPreview>;
    // The camera must be open for the rows between the first and CloseCamera. The last row comes
    // after the close and asks for index 1, past the only camera there is.
    const std::vector<LiveRow> rows = {
        {"OpenCamera", [](ILiveCameraObject& a) { return a.OpenCamera(0, 2); }, S_OK,
         [&](DShowPreview& o) {
             EXPECT_EQ(1, opened());
             EXPECT_TRUE(Probe::VideoActive(CPreviewProbe::Canvas(o)));
         }},
        {"SetPowerLineFrequency", [](ILiveCameraObject& a) { return a.SetPowerLineFrequency(1); }, S_OK,
         [&](DShowPreview&) { logged({L"IAMVideoProcAmp::Set 13 1 2"}); }},
        {"SetBrightness", [](ILiveCameraObject& a) { return a.SetBrightness(100); }, S_OK,
         [&](DShowPreview&) { logged({L"IAMVideoProcAmp::Set 0 64 2"}); }},
        {"SetAutoFocus", [](ILiveCameraObject& a) { return a.SetAutoFocus(true); }, S_OK,
         [&](DShowPreview&) {
             // The numbers after Set are the property, 6 for focus, then the value and the flag.
             // The focus is read, set to 300 by hand (flag 2) and then handed to the camera (flag
             // 1), so the order of the two Set lines matters.
             logged({L"IAMCameraControl::Get 6", L"IAMCameraControl::Set 6 300 2", L"IAMCameraControl::Set 6 300 1"});
         }},
        {"ZoomIn", [](ILiveCameraObject& a) { return a.ZoomIn(true); }, S_OK,
         [&](DShowPreview&) { logged({unit + L"19 0x10000002 node 2 data A1000001"}); }},
        {"ZoomOut", [](ILiveCameraObject& a) { return a.ZoomOut(true); }, S_OK,
         [&](DShowPreview&) { logged({unit + L"19 0x10000002 node 2 data A2000001"}); }},
        {"SetAudioDevice", [](ILiveCameraObject& a) { return a.SetAudioDevice(L"{line-in}"); }, S_OK,
         [](DShowPreview& o) { EXPECT_EQ(L"{line-in}", o.AudioEndpointId()); }},
        // Wine has no sink writer: the start reaches the camera's recording, which fails with
        // Wine's answer and leaves nothing in the folder; the stop reports a stopped recording.
        {"StartRecord", [&](ILiveCameraObject& a) { return a.StartRecord(records.Path(), 1); }, E_INVALIDARG,
         [&](DShowPreview&) {
             // The owner must not be told of a recording that never began.
             EXPECT_TRUE(window.Received(NotifyRecordingStarted).empty());
             EXPECT_TRUE(std::filesystem::is_empty(records.Path()));
         }},
        {"StopRecord", [](ILiveCameraObject& a) { return a.StopRecord(); }, S_OK,
         [&](DShowPreview&) {
             const std::vector<Notification> stopped = window.Received(NotifyRecordingStopped);
             // Guards the read of the first entry below; an index into an empty vector would be
             // undefined.
             ASSERT_EQ(1u, stopped.size());
             EXPECT_EQ(1, stopped[0].value);
         }},
        // The live camera's own close: the camera goes, the video flag with it.
        {"CloseCamera", [](ILiveCameraObject& a) { return a.CloseCamera(); }, S_OK,
         [&](DShowPreview& o) {
             EXPECT_EQ(0, opened());
             EXPECT_TRUE(window.Received(NotifyRecordingStopped).empty());
             EXPECT_FALSE(Probe::VideoActive(CPreviewProbe::Canvas(o)));
         }},
        {"OpenCamera past the list", [](ILiveCameraObject& a) { return a.OpenCamera(1, 0); }, E_INVALIDARG,
         [&](DShowPreview&) { EXPECT_EQ(-1, opened()); }},
    };
    // Clears what setting up the camera and the object logged, so that the rows' searches can't
    // match lines from before the first call.
    Quillmark::CaptureFixtures::ClearVirtualCameraLog();
    RunRows(*adapted.Get(), *live.Get(), rows);
    // Lets go of the callbacks' references to the live object before the pointers to it and its
    // adapter are destroyed.
    adapted->ReleaseCallbacks();
}

// A player of the test's own: a canvas object with the player's operations, each noted and
// answered with its own number.
class RecordingPlayer : public CPreview {
public:
    // The only way to make a player, as the constructor is private. A null out is refused before
    // anything is allocated, and a failed allocation reaches HandOut as null instead of throwing.
    static HRESULT CreateInstance(HWND window, HWND owner, RecordingPlayer** out)
    {
        return out == nullptr ? E_POINTER : HandOut(new (std::nothrow) RecordingPlayer(window, owner), out);
    }

    // The path is narrowed one character at a time, which keeps it intact only for plain ASCII
    // paths like the one used here.
    HRESULT OpenMedia(const std::wstring& path) { return Note("OpenMedia " + std::string(path.begin(), path.end())); }
    HRESULT Play() { return Note("Play"); }
    HRESULT Pause() { return Note("Pause"); }
    HRESULT Stop() { return Note("Stop"); }
    HRESULT Seek(int phase, int perMille) { return Note("Seek " + std::to_string(phase) + " " + std::to_string(perMille)); }
    HRESULT SetVolume(int level) { return Note("SetVolume " + std::to_string(level)); }

    std::vector<std::string> calls;

private:
    RecordingPlayer(HWND window, HWND owner) : CPreview(window, owner) {}

    // Records the call and returns how many there have been: 1 for the first, 2 for the second.
    // Positive HRESULTs count as success, so they pass ordinary success checks, yet an adapter
    // that answered S_OK itself instead of handing the player's result back would be noticed.
    HRESULT Note(std::string call)
    {
        calls.push_back(std::move(call));
        return static_cast<HRESULT>(calls.size());
    }
};

TEST_F(CanvasObjectAdapterTest, ThePlayersOwnOperationsReachThePlayer)
{
    ComPtr<RecordingPlayer> player;
    ASSERT_EQ(S_OK, RecordingPlayer::CreateInstance(m_window->Handle(), m_window->Handle(), &player));
    ComPtr<IFilePlayerObject> adapted;
    ASSERT_EQ(S_OK, Quillmark::AdaptCanvasObject(player.Get(), &adapted));
    // Each operation with the text the player must note for it. The arguments are part of the
    // text, and Seek's two numbers differ, so lost or swapped arguments show. The order is free,
    // since the expected result is the row's place and not tied to an operation.
    const std::vector<std::pair<std::function<HRESULT(IFilePlayerObject&)>, std::string>> rows = {
        {[](IFilePlayerObject& a) { return a.OpenMedia(L"C:\\clip.avi"); }, "OpenMedia C:\\clip.avi"},
        {[](IFilePlayerObject& a) { return a.Play(); }, "Play"},
        {[](IFilePlayerObject& a) { return a.Pause(); }, "Pause"},
        {[](IFilePlayerObject& a) { return a.Seek(2, 431); }, "Seek 2 431"},
        {[](IFilePlayerObject& a) { return a.SetVolume(35); }, "SetVolume 35"},
        {[](IFilePlayerObject& a) { return a.Stop(); }, "Stop"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].second);
        EXPECT_EQ(static_cast<HRESULT>(i + 1), rows[i].first(*adapted.Get()));
        // Exactly one call per operation: a missing one or a doubled one stops the test here,
        // before the index below is used.
        ASSERT_EQ(i + 1, player->calls.size());
        EXPECT_EQ(rows[i].second, player->calls[i]);
    }
    ComPtr<ICanvasObject> asCanvas;
    EXPECT_EQ(S_OK, adapted->QueryInterface(IID_PPV_ARGS(&asCanvas)));
    ComPtr<ILiveCameraObject> asLive;
    // The player's adapter must not pass for a live camera, so a caller can tell the two apart by
    // asking for the interface.
    EXPECT_EQ(E_NOINTERFACE, adapted->QueryInterface(IID_PPV_ARGS(&asLive)));
}

TEST_F(CanvasObjectAdapterTest, TheObjectGoesWithItsAdapter)
{
    ComPtr<CPreview> board;
    ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &board));
    ComPtr<ICanvasObject> adapted;
    ASSERT_EQ(S_OK, Quillmark::AdaptCanvasObject(board.Get(), &adapted));
    // The test's, the adapter's and the two reader callbacks'.
    EXPECT_EQ(4u, CPreviewProbe::References(*board.Get()));
    // The count falls from 4 to 1: with its own reference the adapter's end also takes those of
    // the two callbacks, which would otherwise keep the object alive.
    adapted = nullptr;
    EXPECT_EQ(1u, CPreviewProbe::References(*board.Get()));
    // Called directly on the object, whose count already shows the callbacks' references gone.
    board->ReleaseCallbacks();

    // The casts give the bare null pointers a type, from which the right function is chosen. A
    // null object and a null place for the result are each answered with E_POINTER.
    EXPECT_EQ(E_POINTER, Quillmark::AdaptCanvasObject(static_cast<CPreview*>(nullptr), &adapted));
    EXPECT_EQ(E_POINTER, Quillmark::CreateCanvasObject<CPreview>(m_window->Handle(), m_window->Handle(),
                                                                 static_cast<ICanvasObject**>(nullptr)));
}

// The program's services: each object drawing on the window and notifying the owner, as the
// capture library's own.
TEST_F(CanvasObjectAdapterTest, TheProgramMakesTheDrawingBoardTheLiveCameraAndThePlayer)
{
    // Only the interfaces come back from the services, so this test judges the objects by their
    // results and by what they tell the owner.
    Quillmark::CaptureServices& services = Quillmark::ProgramCaptureServices();
    ComPtr<ICanvasObject> board;
    // All three objects share one window and owner and live side by side, so the test forgets the
    // notifications before each step whose reports it counts.
    ASSERT_EQ(S_OK, services.CreateDrawingBoard(m_window->Handle(), m_window->Handle(), &board));
    ComPtr<ILiveCameraObject> live;
    ASSERT_EQ(S_OK, services.CreateLiveCamera(m_window->Handle(), m_window->Handle(), &live));
    ComPtr<IFilePlayerObject> player;
    ASSERT_EQ(S_OK, services.CreatePlayer(m_window->Handle(), m_window->Handle(), &player));

    // The player plays a clip through the process's playback graph and tells the owner.
    m_window->Forget();
    const std::wstring clip =
        (std::filesystem::path(Quillmark::CaptureFixtures::CaptureMediaFolder()) / L"clip.wmv").wstring();
    ASSERT_EQ(S_OK, player->OpenMedia(clip));
    // The player opens it on a thread of its own and tells its length once it is open.
    Quillmark::Testing::PumpMessagesUntil([&] { return !m_window->Received(NotifyDuration).empty(); }, 60000);
    const std::vector<Notification> duration = m_window->Received(NotifyDuration);
    // Checked before the first entry is read; it also shows that the length is told once and not
    // repeatedly.
    ASSERT_EQ(1u, duration.size());
    // The length arrives as text in hours, minutes and seconds; the clip lasts three seconds.
    EXPECT_EQ(L"00:00:03", duration[0].tip);
    EXPECT_EQ(1u, m_window->Received(NotifyVideoHeight).size());
    EXPECT_EQ(S_OK, player->Stop());
    // The process's graph holds the player it plays for until another takes its place.
    Quillmark::CaptureTests::ReleaseProcessPlayback();
    player = nullptr;

    // The base close reports a stopped recording; the live camera's reports the camera closed.
    m_window->Forget();
    // Together with the live camera's close below, this shows that each service made the right
    // kind of object: the same call on ICanvasObject's operation gives a different notification
    // for each.
    EXPECT_EQ(S_OK, board->CloseCamera());
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());
    EXPECT_TRUE(m_window->Received(NotifyDeviceOpened).empty());
    m_window->Forget();
    EXPECT_EQ(S_OK, live->CloseCamera());
    const std::vector<Notification> closed = m_window->Received(NotifyDeviceOpened);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(0, closed[0].value);
    EXPECT_TRUE(m_window->Received(NotifyRecordingStopped).empty());
    live->ReleaseCallbacks();
}

// Notes the changes it is told of.
class ListenerRecord : public IAudioChangeListener {
public:
    using Interfaces = Quillmark::InterfaceList<IAudioChangeListener>;

    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int deviceIndex, int change) override
    {
        // Changes may be told on a thread other than the one reading the record, so both sides
        // take the lock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_changes.emplace_back(deviceIndex, change);
        return S_OK;
    }
    // Returns a copy made under the lock, so the caller can compare it while further changes are
    // being noted.
    std::vector<std::pair<int, int>> Changes()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_changes;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<int, int>> m_changes;
};

// The program's endpoint list, told that its first endpoint went and came back as the system's
// notification thread tells it; Wine's null audio device gives it one endpoint.
TEST_F(CanvasObjectAdapterTest, AudioListenersHearTheProgramsEndpointList)
{
    Quillmark::AudioEnumerator& endpoints = Quillmark::AudioEnumerator::GetInstance();
    std::shared_ptr<Quillmark::AudioDevice> first;
    ASSERT_EQ(S_OK, endpoints.GetDevice(0, &first));
    // The id names the endpoint while it is gone and after it returns; its index needn't stay the
    // same.
    const std::wstring id = first->GetEndpointId();
    ComPtr<ListenerRecord> listener;
    ASSERT_EQ(S_OK, Quillmark::SharedObject<ListenerRecord>::Create(&listener));
    Quillmark::CaptureServices& services = Quillmark::ProgramCaptureServices();

    ASSERT_EQ(S_OK, services.AddAudioChangeListener(listener.Get()));
    endpoints.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_UNPLUGGED);
    endpoints.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);
    // Taken after the endpoint has come back, which puts it at the end of the list. It left from
    // index 0 with change 2 and returns at the last index with change 1; with a single endpoint
    // the record is {0, 2}, {0, 1}.
    const int last = endpoints.GetDeviceCount() - 1;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}, {last, 1}}), listener->Changes());

    ASSERT_EQ(S_OK, services.RemoveAudioChangeListener(listener.Get()));
    // The first removal took the listener off the list, so a second finds nothing to remove and is
    // refused.
    EXPECT_EQ(E_INVALIDARG, services.RemoveAudioChangeListener(listener.Get()));
    // The same two changes again, now with no listener: the record must stay at two entries.
    // Ending with the active state also leaves the process-wide list with its endpoint present.
    endpoints.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_UNPLUGGED);
    endpoints.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE);
    EXPECT_EQ(2u, listener->Changes().size());
}

} // namespace
} // namespace QuillmarkTest

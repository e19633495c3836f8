// The preview pane over the program's own drawing board: strokes given as the pane's window
// messages, judged by the shapes the board's canvas keeps.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/CPreview.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "panes/CanvasObjectAdapter.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "testing/MessagePump.h"
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreview;
using Quillmark::CPreviewProbe;

// The tests' capture side with the program's drawing board, whose canvas keeps the shapes drawn.
// Made on the pane's start-up thread; read by the test once the start-up is over.
class CaptureWithTheProgramsBoard : public FakeCapture {
public:
    HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) override
    {
        ComPtr<CPreview> made;
        HRESULT hr = CPreview::CreateInstance(window, owner, &made);
        if (SUCCEEDED(hr)) {
            hr = Quillmark::AdaptCanvasObject(made.Get(), object);
            if (FAILED(hr)) {
                made->ReleaseCallbacks();
            }
        }
        if (SUCCEEDED(hr)) {
            programBoard = made;
            board = *object;
        }
        return hr;
    }

    DrawDevice& Canvas() { return CPreviewProbe::Canvas(*programBoard.Get()); }

    ComPtr<CPreview> programBoard;
};

std::string Text(POINT at)
{
    return std::to_string(at.x) + "," + std::to_string(at.y);
}

// Each shape's points in the pane's pixels (as the pointer messages give them), without a point
// twice in a row.
std::vector<std::vector<std::string>> ShapesInPanePixels(DrawDevice& canvas)
{
    return Probe::InTurn(canvas, [&] {
        const D2D1_RECT_F video = Probe::VideoRect(canvas);
        const float scale = Probe::Scale(canvas);
        std::vector<std::vector<std::string>> shapes;
        for (size_t index = 0; index < Probe::DoneCount(canvas); ++index) {
            std::vector<std::string> points;
            for (const D2D1_POINT_2F& point : ShapePoints(Probe::Done(canvas, index))) {
                const POINT inPane{std::lround(point.x / scale + video.left), std::lround(point.y / scale + video.top)};
                if (points.empty() || points.back() != Text(inPane)) {
                    points.push_back(Text(inPane));
                }
            }
            shapes.push_back(points);
        }
        return shapes;
    });
}

std::string Joined(const std::vector<std::string>& points)
{
    std::string text;
    for (const std::string& point : points) {
        text += point + " ";
    }
    return text;
}

// A pencil stroke on the board whose release never comes to the pane: another window takes the
// pointer mid-stroke (a menu, a system dialog), the system cancels the drag, or a press comes with
// the stroke still open. The pointer then moves with the button up, and a new stroke is drawn.
// The board keeps two shapes: the first ends where the pointer was when the stroke was cut off,
// the second is the new stroke's own, and no shape has a point where the pointer went with the
// button up.
TEST(WindowPreviewStrokeTest, AStrokeCutOffBeforeItsReleaseIsAShapeOfItsOwnEndingWhereThePointerWas)
{
    Quillmark::LoadLocalization(0x0409);
    const Quillmark::Testing::SettingsKeySnapshot settings;
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    struct Case {
        const char* name;
        // What cuts the stroke off, given the pane's window and another window of the test.
        std::function<void(HWND pane, HWND other)> cutOff;
        bool hoverAfter;
    };
    const Case cases[] = {
        {"another window takes the pointer", [](HWND, HWND other) { SetCapture(other); }, true},
        {"the drag is cancelled", [](HWND pane, HWND) { SendMessageW(pane, WM_CANCELMODE, 0, 0); }, true},
        {"a press with the stroke still open", [](HWND, HWND) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureWithTheProgramsBoard capture;
        PreviewWindows windows(capture);
        windows.Create();
        ASSERT_TRUE(capture.programBoard);
        ASSERT_EQ(S_OK, windows.Preview()->SetMode(Quillmark::UiModeDrawing));
        Quillmark::WindowPreviewProbe::SettleCamera(windows.Pane());
        windows.Send(WM_COMMAND, Quillmark::CmdToolPencil);
        DrawDevice& canvas = capture.Canvas();
        // The board is laid out in the pane by its presenter, in its own time.
        D2D1_RECT_F video{};
        ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil(
            [&] {
                video = Probe::InTurn(canvas, [&] { return Probe::VideoRect(canvas); });
                return video.right - video.left > 200.0f && video.bottom - video.top > 150.0f;
            },
            60000));
        ASSERT_EQ(ShapeKindFreehand, Probe::InTurn(canvas, [&] { return Probe::Tool(canvas); }));
        // Places around the middle of the picture, in the pane's pixels.
        const LONG middleX = std::lround((video.left + video.right) / 2.0f);
        const LONG middleY = std::lround((video.top + video.bottom) / 2.0f);
        const auto at = [&](LONG dx, LONG dy) { return POINT{middleX + dx, middleY + dy}; };
        const auto send = [&](UINT message, WPARAM buttons, POINT where) {
            windows.Send(message, buttons, MAKELPARAM(where.x, where.y));
        };
        const POINT pressed = at(-60, -40);
        const POINT firstWay[] = {at(-50, -30), at(-40, -20)};
        const POINT hovered[] = {at(0, 30), at(10, 40)};
        const POINT pressedAgain = at(40, -40);
        const POINT secondWay = at(60, -20);
        const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, other);

        send(WM_LBUTTONDOWN, MK_LBUTTON, pressed);
        for (const POINT& way : firstWay) {
            send(WM_MOUSEMOVE, MK_LBUTTON, way);
        }
        c.cutOff(windows.PaneWindow(), other);
        if (c.hoverAfter) {
            EXPECT_NE(windows.PaneWindow(), GetCapture());
            for (const POINT& hover : hovered) {
                send(WM_MOUSEMOVE, 0, hover);
            }
        }
        send(WM_LBUTTONDOWN, MK_LBUTTON, pressedAgain);
        send(WM_MOUSEMOVE, MK_LBUTTON, secondWay);
        send(WM_LBUTTONUP, 0, secondWay);
        ReleaseCapture();
        DestroyWindow(other);
        Probe::TakeWaitingInput(canvas);

        const std::vector<std::vector<std::string>> shapes = ShapesInPanePixels(canvas);
        std::string described;
        for (const std::vector<std::string>& shape : shapes) {
            described += "[" + Joined(shape) + "] ";
        }
        EXPECT_EQ(2u, shapes.size()) << described;
        if (shapes.size() == 2) {
            EXPECT_EQ((std::vector<std::string>{Text(pressed), Text(firstWay[0]), Text(firstWay[1])}), shapes[0]);
            EXPECT_EQ((std::vector<std::string>{Text(pressedAgain), Text(secondWay)}), shapes[1]);
        }
        std::string withTheButtonUp;
        for (const std::vector<std::string>& shape : shapes) {
            for (const POINT& hover : hovered) {
                if (std::find(shape.begin(), shape.end(), Text(hover)) != shape.end()) {
                    withTheButtonUp += Text(hover) + " ";
                }
            }
        }
        EXPECT_EQ("", withTheButtonUp) << "points where the pointer moved with the button up, in " << described;
        windows.Destroy();
    }
}

} // namespace
} // namespace QuillmarkTest

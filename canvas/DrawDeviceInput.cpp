// The pointer, keyboard and tool operations of a canvas, its done and redo lists, erasing and
// the copies of a selection: each hands the work to the tool controller or the annotation
// document under the canvas lock, on the window's thread through the pointer's queue.
#include "canvas/DrawDevice.h"

#include <iterator>
#include <optional>
#include <utility>

#include "canvas/CanvasCursorKept.h"
#include "canvas/ShapeKind.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/UniqueHandle.h"
#include "framework/DrawingTurn.h"

namespace Quillmark {

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDeviceInput";

} // namespace

ToolSurface DrawDevice::Surface() const
{
    ToolSurface surface;
    surface.window = m_hwnd;
    surface.layer = m_pHwndCRT.Get();
    surface.scale = m_scale;
    surface.videoRect = m_videoRect;
    surface.font = &m_fontFormat;
    surface.d2dFactory = m_pD2DFactory.Get();
    surface.dwriteFactory = m_pDWriteFactory.Get();
    surface.textFormat = m_pTextFormat.Get();
    return surface;
}

HRESULT DrawDevice::OnMouseEnter(float x, float y)
{
    return TakePointer(PointerInput{PointerInput::Kind::Enter, {}, x, y});
}

HRESULT DrawDevice::OnMouseLeave()
{
    return TakePointer(PointerInput{PointerInput::Kind::Leave, {}, 0.0f, 0.0f});
}

HRESULT DrawDevice::OnLeftButtonDown(float x, float y)
{
    // Shift extends a text box's selection to the press as it was held when the press came, not as
    // it is once the press reaches the tools.
    PointerInput press{PointerInput::Kind::Press, {}, x, y};
    press.held = HeldModifierKeys();
    return TakePointer(std::move(press));
}

HRESULT DrawDevice::OnMouseMove(float x, float y)
{
    return OnMouseMoveAlong({}, x, y);
}

HRESULT DrawDevice::OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y)
{
    return TakePointer(PointerInput{PointerInput::Kind::Move, passed, x, y});
}

HRESULT DrawDevice::OnLeftButtonUp(float x, float y)
{
    // The release waits for the canvas in the same queue as the press and the moves: a release
    // that waited for the paint under way would hold the window's thread, and under Wine the
    // positions of a stroke begun meanwhile would be merged away before they reached it.
    return TakePointer(PointerInput{PointerInput::Kind::Release, {}, x, y});
}

HRESULT DrawDevice::TakePointer(PointerInput input)
{
    // Input of another thread has no queue to wait in: it waits for the canvas itself.
    if (!OnWindowThread()) {
        CanvasLock lock(*this);
        return ApplyPointer(input);
    }
    m_pendingPointer.push_back(std::move(input));
    CanvasLock lock(*this, CanvasLock::Mode::Try);
    if (!lock.Held()) {
        m_pendingPointer.back().late = true;
        // The presenter gives way while input waits, so that the paint after the one under way
        // shows it.
        GraphicsApiHelpers::DrawingTurn::AskForAWhile();
        StartPointerTimer();
        return S_OK;
    }
    // Still waiting behind input being handed over, of which it is a part, or behind a snapshot
    // that the worker has yet to compose.
    if (!m_pendingPointer.empty()) {
        m_pendingPointer.back().late = true;
        StartPointerTimer();
        return S_OK;
    }
    return m_lastPointerResult;
}

HRESULT DrawDevice::QueueCall(std::function<HRESULT()> call, PaintStep step, std::function<void()> toldLate)
{
    PointerInput input{PointerInput::Kind::Call, {}, 0.0f, 0.0f};
    input.call = std::move(call);
    input.toldLate = std::move(toldLate);
    // The presenter holds the canvas for one paint step and gives the turn asked for before its
    // next: a call that must not be put off waits for that step, as the window's thread may, and
    // has its result at once. Whatever else holds the canvas (a snapshot being taken, a recording
    // frame being composed, another canvas's paint at the drawing lock) no call waits for: it
    // queues.
    GraphicsApiHelpers::DrawingTurn turn;
    if (step == PaintStep::WaitFor && OnWindowThread()) {
        while (m_presenterPainting.load()) {
            turn.Ask();
            Sleep(1);
        }
    }
    return TakePointer(std::move(input));
}

void DrawDevice::ApplyPendingPointer()
{
    if (m_applyingPointer || m_pendingPointer.empty() || m_snapshotsToCompose > 0) {
        return;
    }
    m_applyingPointer = true;
    GraphicsApiHelpers::DrawingTurn::TakenAfterAWhile();
    // The window took a new size that the presenter has not laid out yet: input placed against
    // the old layout would put its ink where the pointer was not. It is laid out here first, as
    // the window's paint did; the presenter still draws it.
    if (m_layoutAsked.load() && m_pRenderTarget) {
        UpdateLayout(false);
    }
    std::vector<PointerInput> pending;
    pending.swap(m_pendingPointer);
    // Input that waited sets the canvas's cursor only while the pointer is still over the canvas:
    // the window it went on to has set its own.
    std::optional<bool> pointerHere;
    auto next = pending.begin();
    while (next != pending.end()) {
        const PointerInput& input = *next++;
        if (input.late && !pointerHere) {
            pointerHere = PointerOnWindow();
        }
        const CanvasCursorKept kept(input.late && !*pointerHere);
        const HRESULT hr = ApplyPointer(input);
        m_lastPointerResult = hr;
        if (FAILED(hr)) {
            WriteLog("%s:%d:Pointer input Result = %x", kSourceName, __LINE__, static_cast<unsigned>(hr));
            // Its caller went on as if it had succeeded: the user learns of it now.
            if (input.late && input.toldLate) {
                input.toldLate();
            }
        }
        if (input.kind == PointerInput::Kind::Snapshot) {
            break;
        }
    }
    // What came after a snapshot goes before what came while the input was handed over.
    m_pendingPointer.insert(m_pendingPointer.begin(), std::make_move_iterator(next),
                            std::make_move_iterator(pending.end()));
    m_applyingPointer = false;
    if (!m_pendingPointer.empty()) {
        StartPointerTimer();
    }
}

HRESULT DrawDevice::ApplyPointer(const PointerInput& input)
{
    switch (input.kind) {
    case PointerInput::Kind::Press:
        m_tools.Press(Surface(), input.x, input.y, input.held);
        return S_OK;
    case PointerInput::Kind::Move:
        m_tools.Move(Surface(), input.passed, input.x, input.y);
        return S_OK;
    case PointerInput::Kind::Key:
        m_tools.Key(Surface(), input.code, input.held);
        return S_OK;
    case PointerInput::Kind::Character:
        m_tools.Character(Surface(), input.code);
        return S_OK;
    case PointerInput::Kind::Release:
        return m_tools.Release(Surface(), input.x, input.y);
    case PointerInput::Kind::Enter:
        m_mouseInside = TRUE;
        m_tools.Enter();
        return RequestRedraw(LayerChange::None);
    case PointerInput::Kind::Leave:
        m_tools.Leave();
        m_mouseInside = FALSE;
        return RequestRedraw(LayerChange::None);
    case PointerInput::Kind::Call:
    case PointerInput::Kind::Snapshot:
        return input.call();
    default:
        m_tools.SetTool(Surface(), static_cast<ShapeKind>(input.tool));
        return S_OK;
    }
}

bool DrawDevice::PointerOnWindow() const
{
    if (GetCapture() == m_hwnd) {
        return true;
    }
    POINT pointer{};
    return GetCursorPos(&pointer) && WindowFromPoint(pointer) == m_hwnd;
}

void DrawDevice::UpdateHoverCursor(D2D1_POINT_2F point)
{
    CanvasLock lock(*this);
    m_tools.UpdateHoverCursor(Surface(), point);
}

BOOL DrawDevice::OnContextMenu(float screenX, float screenY)
{
    const POINT screen{static_cast<LONG>(screenX), static_cast<LONG>(screenY)};
    HWND owner = nullptr;
    {
        CanvasLock lock(*this);
        POINT client = screen;
        ScreenToClient(m_hwnd, &client);
        const D2D1_POINT_2F window = PixelToWindowUnits(client);
        if (!m_tools.TextMenuAt(Surface(), window.x, window.y)) {
            return FALSE;
        }
        owner = m_hwnd;
    }
    // The menu's own message loop runs without the canvas lock, so frames go on meanwhile. A
    // choice comes back as a command to the canvas window.
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return FALSE;
    }
    const struct {
        UINT command;
        const wchar_t* key;
    } items[] = {
        {TextEditCopy, L"lqW-xM-9jm.title"},
        {TextEditPaste, L"zlr-uF-yTw.title"},
        {TextEditCut, L"LVH-vr-clz.title"},
    };
    for (const auto& item : items) {
        AppendMenuW(menu.Get(), MF_STRING, item.command, Localize(item.key).c_str());
    }
    TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
    return TRUE;
}

HRESULT DrawDevice::OnEditCommand(UINT command)
{
    return QueueCall([this, command] { return m_tools.EditCommand(Surface(), command); }, PaintStep::WaitFor);
}

// The keys wait for the canvas in the pointer's queue: a key that waited for the paint under way
// would hold the window's thread through a paint for every key typed meanwhile, and the last
// character of a word typed on a busy machine would show seconds after its key.
HRESULT DrawDevice::OnChar(UINT character)
{
    return TakePointer(PointerInput{PointerInput::Kind::Character, {}, 0.0f, 0.0f, character});
}

HRESULT DrawDevice::OnKeyDown(UINT virtualKey)
{
    // Ctrl and Shift as they were held with the key: a person lets go of Ctrl soon after the
    // letter of Ctrl+C, often before a key that waited reaches the text box.
    PointerInput key{PointerInput::Kind::Key, {}, 0.0f, 0.0f, virtualKey};
    key.held = HeldModifierKeys();
    return TakePointer(std::move(key));
}

HRESULT DrawDevice::SetTool(int32_t tool)
{
    PointerInput choice{PointerInput::Kind::Tool, {}, 0.0f, 0.0f};
    choice.tool = tool;
    return TakePointer(std::move(choice));
}

// The colours, the width and the text reach the tools in the pointer's queue: a colour chosen
// between two strokes drawn while the canvas was held colours the second and not the first. They
// queue behind a paint step, as the strokes do, as do the undo and redo, Erase All, Cut and
// Duplicate.
HRESULT DrawDevice::SetLineColor(const D2D1_COLOR_F* color)
{
    if (color == nullptr) {
        return E_POINTER;
    }
    return QueueCall([this, chosen = *color] { return m_tools.SetLineColor(&chosen); }, PaintStep::QueueBehind);
}

HRESULT DrawDevice::SetFillColor(const D2D1_COLOR_F* color)
{
    if (color == nullptr) {
        return E_POINTER;
    }
    return QueueCall([this, chosen = *color] { return m_tools.SetFillColor(&chosen); }, PaintStep::QueueBehind);
}

HRESULT DrawDevice::SetStrokeWidth(float width)
{
    return QueueCall([this, width] { return m_tools.SetStrokeWidth(width); }, PaintStep::QueueBehind);
}

HRESULT DrawDevice::SetOperationText(const std::wstring& text)
{
    return QueueCall([this, text] { return m_tools.SetOperationText(text); }, PaintStep::WaitFor);
}

HRESULT DrawDevice::Undo()
{
    return StepHistory(&ToolController::Undo);
}

HRESULT DrawDevice::Redo()
{
    return StepHistory(&ToolController::Redo);
}

HRESULT DrawDevice::StepHistory(HRESULT (ToolController::*step)())
{
    return QueueCall(
        [this, step] {
            const HRESULT hr = (m_tools.*step)();
            if (SUCCEEDED(hr)) {
                // Drawn by the presenter, as a stroke is: the window's thread stays free for the
                // pointer.
                RequestRedraw(LayerChange::ShapesChanged);
            }
            return hr;
        },
        PaintStep::QueueBehind);
}

HRESULT DrawDevice::EraseAll()
{
    return QueueCall([this] { return m_tools.EraseAll(Surface()); }, PaintStep::QueueBehind);
}

void DrawDevice::DuplicateSelection()
{
    QueueCall(
        [this] {
            m_tools.DuplicateSelection(Surface());
            return S_OK;
        },
        PaintStep::QueueBehind);
}

void DrawDevice::CutSelection()
{
    QueueCall(
        [this] {
            m_tools.CutSelection(Surface());
            return S_OK;
        },
        PaintStep::QueueBehind);
}

HRESULT DrawDevice::CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region, ID2D1Bitmap* source)
{
    CanvasLock lock(*this);
    return m_tools.CopyRegionToBitmap(target, region, source);
}

HRESULT DrawDevice::CopySelectionOffscreen(ID2D1Bitmap** region)
{
    CanvasLock lock(*this);
    return m_tools.CopySelectionOffscreen(region);
}

void DrawDevice::SaveSelectionToFile(const std::wstring& path)
{
    QueueCall(
        [this, path] {
            m_tools.SaveSelectionToFile(path);
            return S_OK;
        },
        PaintStep::WaitFor);
}

} // namespace Quillmark

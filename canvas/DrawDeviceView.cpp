// The view state of a canvas, the tips it posts and its thread timers: the snapshot's flash
// and the zoom buttons held down.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>
#include <mutex>

#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/DrawingTurn.h"
#include "framework/PostedPayload.h"

namespace Quillmark {

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDeviceView";

constexpr UINT kTimerPeriod = 30;
constexpr int kFlashOpaqueTicks = 50;
constexpr int kFlashLastTick = 75;
constexpr float kFlashFadeStep = 0.04f;
constexpr float kZoomStep = 0.025f;
constexpr float kLeastZoom = 1.0f;
constexpr float kMostSetZoom = 4.0f;
// The zoom buttons go further than the zoom slider.
constexpr float kMostHeldZoom = 8.0f;

// The picture beside a tip: a file of the program folder and the same image as a resource.
struct TipImage {
    const wchar_t* file;
    int id;
};

constexpr TipImage kFreezeTip{L"Resources\\button_freeze.png", 199};
constexpr TipImage kFlipHorizontalTip{L"Resources\\button_fliph.png", 196};
constexpr TipImage kFlipVerticalTip{L"Resources\\button_flipv.png", 197};
constexpr TipImage kRotateTip{L"Resources\\tip_rotate.png", 233};
constexpr TipImage kZoomOutTip{L"Resources\\button_zoom_out.png", 240};
constexpr TipImage kZoomInTip{L"Resources\\button_zoom_in.png", 239};

// The canvas behind each running thread timer. A tick looks its canvas up here, so a tick of a
// timer whose canvas is gone finds nothing; a canvas takes its timers out when it kills them.
std::mutex g_timerLock;
std::map<UINT_PTR, DrawDevice*> g_timerCanvases;

void EnterTimer(UINT_PTR timer, DrawDevice* canvas)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    g_timerCanvases[timer] = canvas;
}

void LeaveTimer(UINT_PTR timer)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    g_timerCanvases.erase(timer);
}

DrawDevice* CanvasOfTimer(UINT_PTR timer)
{
    const std::lock_guard<std::mutex> lock(g_timerLock);
    const auto found = g_timerCanvases.find(timer);
    return found == g_timerCanvases.end() ? nullptr : found->second;
}

} // namespace

CanvasLayout::ViewState DrawDevice::CurrentView() const
{
    CanvasLayout::ViewState view;
    view.flipHorizontal = m_flipHorizontal;
    view.flipVertical = m_flipVertical;
    view.sourceFlipHorizontal = m_sourceFlipHorizontal;
    view.sourceFlipVertical = m_sourceFlipVertical;
    view.rotation = m_rotation;
    view.zoom = m_zoom;
    return view;
}

HRESULT DrawDevice::SetSourceFlip(BOOL horizontal, BOOL vertical)
{
    m_sourceFlipHorizontal = horizontal;
    m_sourceFlipVertical = vertical;
    return S_OK;
}

void DrawDevice::StartPresenter()
{
    if (m_presenter.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> state(m_presenterMutex);
        m_presenterStop = false;
        m_presenterWoken = true;
    }
    m_presenter = std::thread([this] { RunPresenter(); });
}

void DrawDevice::StopPresenter()
{
    if (!m_presenter.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> state(m_presenterMutex);
        m_presenterStop = true;
    }
    m_presenterWake.notify_one();
    m_presenter.join();
    m_presenterThread = 0;
}

void DrawDevice::WakePresenter()
{
    {
        const std::lock_guard<std::mutex> state(m_presenterMutex);
        m_presenterWoken = true;
    }
    m_presenterWake.notify_one();
}

bool DrawDevice::OnPresenterThread() const
{
    return m_presenterThread == GetCurrentThreadId();
}

void DrawDevice::RunPresenter()
{
    m_presenterThread = GetCurrentThreadId();
    std::unique_lock<std::mutex> state(m_presenterMutex);
    for (;;) {
        m_presenterWake.wait(state, [this] { return m_presenterWoken || m_presenterStop; });
        if (m_presenterStop) {
            return;
        }
        m_presenterWoken = false;
        state.unlock();
        const std::chrono::steady_clock::duration rest = PresentNext();
        state.lock();
        if (rest > std::chrono::steady_clock::duration::zero()) {
            // What waits is shown once the rest is over; what comes meanwhile waits with it.
            if (m_presenterWake.wait_for(state, rest, [this] { return m_presenterStop; })) {
                return;
            }
            m_presenterWoken = true;
        }
    }
}

std::chrono::steady_clock::duration DrawDevice::PresentNext()
{
    // Threads waiting for the canvas, and widgets that gave way, come in between two paints.
    GraphicsApiHelpers::DrawingTurn::GiveWayToAskedTurns();
    // What the step draws is shown once the canvas is let go, without waiting for the window's
    // thread to wake: after a change of the window's size the window's thread has gone back to
    // waiting for messages by the time the paint is done (GraphicsApiHelpers::WindowRenderTarget).
    struct ShownOnceLetGo {
        bool drawn = false;
        ~ShownOnceLetGo()
        {
            if (drawn) {
                GraphicsApiHelpers::WindowRenderTarget::ShowDrawn();
            }
        }
    } shown;
    // Told once the canvas is held, and cleared once it is let go: a call of the window's thread
    // that waits for this paint step finds the canvas free when it sees it over.
    struct Painting {
        std::atomic<bool>& painting;
        ~Painting() { painting = false; }
    } painting{m_presenterPainting};
    CanvasLock lock(*this);
    m_presenterPainting = true;
    // A frame that a frozen or inactive canvas cannot show counts for nothing.
    const bool frame = m_display.HasNew() && m_active && !m_frozen;
    // What a stroke is drawn on is readied after a paint, a step of its own at a time, rather than
    // on the window's thread or at the session's first press, whose ink would wait for it: what
    // the tools changed is painted first, and a frame waits for one step at most.
    const bool readyingStep = m_readyingOwed && m_active && m_pHwndCRT && !m_redrawPending && !m_layoutAsked.load() &&
                              !m_layoutDeferred && !(frame && m_readiedLast);
    m_readiedLast = readyingStep;
    if (readyingStep) {
        ReadyLayerStep();
        // The step that finds the layer ready wakes nothing by itself, and a frame that came
        // before it would wait for whatever wakes the presenter next: a paused clip's last frame
        // for good.
        if (frame) {
            WakePresenter();
        }
        return std::chrono::steady_clock::duration::zero();
    }
    if (!m_redrawPending && !frame && !m_layoutAsked.load()) {
        return std::chrono::steady_clock::duration::zero();
    }
    // The layout asked for stays asked for through the rest: input handed to the tools meanwhile
    // lays the canvas out first (ApplyPendingPointer), rather than be placed on the old layout.
    const std::chrono::steady_clock::duration rest =
        m_lastPresent + m_halfRefresh - std::chrono::steady_clock::now();
    if (rest > std::chrono::steady_clock::duration::zero()) {
        return rest;
    }
    // A layout asked for by the window's thread (its new size, a paint of it) is done by the next
    // paint; the layer itself changed only if the drawing size did, which the layout sees.
    if (m_layoutAsked.exchange(false)) {
        m_layoutDeferred = true;
        m_presenterLaysOut = true;
        if (!m_redrawPending) {
            m_layerChange = LayerChange::None;
            m_redrawPending = true;
        }
    }
    // The window's thread alone makes the target, and finishes a layout that a thread delivering
    // frames asked for, which the window's thread did not: its paint, asked for, draws in the
    // presenter's place.
    if (!m_pRenderTarget || (m_layoutDeferred && !m_presenterLaysOut)) {
        if (m_hwnd != nullptr) {
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return std::chrono::steady_clock::duration::zero();
    }
    // The page's picture lacking more shapes than a paint draws (an undo past the pictures the
    // layer keeps, on a full page) is drawn a step at a time, without a paint of the window, and
    // the canvas let go between steps: the window's thread, waiting its turn, waits no longer than
    // a paint. Once begun, the picture is drawn so up to its last shape, the layer is then rendered
    // from it in a step of its own, and the window is painted in the next: each step waits for
    // what it drew, so none holds the canvas for another's shapes or for the whole page. A new
    // layout is painted first, and a frame that comes meanwhile is shown between two steps, with
    // the layer as it was.
    const bool lacking =
        m_redrawPending && m_pHwndCRT &&
        (m_liveLayer.Behind(m_pHwndCRT.Get(), m_document) ||
         (m_layerCatchingUp && !m_liveLayer.CaughtUp(m_pHwndCRT.Get(), m_document)));
    const bool stepsOn = m_redrawPending && !m_layoutDeferred && !(frame && m_frameBetweenSteps);
    if (lacking && stepsOn) {
        m_frameBetweenSteps = frame;
        m_layerCatchingUp = true;
        if (!m_liveLayer.CatchUp(m_pHwndCRT.Get(), m_document)) {
            WriteLog("%s:%d:CatchUp Failed", kSourceName, __LINE__);
            m_redrawPending = false;
            m_layerCatchingUp = false;
            if (frame) {
                WakePresenter();
            }
            return std::chrono::steady_clock::duration::zero();
        }
        WakePresenter();
        return std::chrono::steady_clock::duration::zero();
    }
    if (m_layerCatchingUp && !lacking && stepsOn) {
        m_frameBetweenSteps = frame;
        m_layerCatchingUp = false;
        bool owed = false;
        if (SUCCEEDED(UpdateAnnotationLayer(m_layerChange, &owed)) && !owed) {
            // Only the window's paint is owed now.
            m_layerChange = LayerChange::None;
            m_liveLayer.WaitUntilDrawn(m_pHwndCRT.Get());
        }
        WakePresenter();
        return std::chrono::steady_clock::duration::zero();
    }
    m_frameBetweenSteps = false;
    if (m_redrawPending && (!lacking || m_layoutDeferred)) {
        Repaint(m_layerChange);
        m_presenterLaysOut = false;
    } else {
        PresentFrame();
    }
    shown.drawn = true;
    m_readyingOwed = m_pHwndCRT && m_liveLayer.ReadyingLeft(m_pHwndCRT.Get());
    if (m_readyingOwed) {
        WakePresenter();
    }
    return std::chrono::steady_clock::duration::zero();
}

void DrawDevice::ReadyLayerStep()
{
    switch (m_liveLayer.ReadyStep(m_pHwndCRT.Get(), m_pAnnotationBitmap && !m_annotationLayerEmpty)) {
    case LiveShapeLayer::Readiness::Readying:
        WakePresenter();
        break;
    case LiveShapeLayer::Readiness::LayOnWindow:
        // The window's device too makes its code the first time it lays the layer over the page.
        m_layEmptyLayerOnce = true;
        RequestRedraw(LayerChange::None);
        break;
    case LiveShapeLayer::Readiness::Ready:
    case LiveShapeLayer::Readiness::Failed:
        m_readyingOwed = false;
        break;
    }
}

void DrawDevice::StartPointerTimer()
{
    if (m_pointerTimer != 0) {
        return;
    }
    m_pointerTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, PointerTimerProc);
    if (m_pointerTimer != 0) {
        EnterTimer(m_pointerTimer, this);
    }
}

void CALLBACK DrawDevice::PointerTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    DrawDevice* canvas = CanvasOfTimer(timer);
    if (canvas == nullptr) {
        return;
    }
    const CanvasLock lock(*canvas, CanvasLock::Mode::Try);
    if (canvas->m_pendingPointer.empty()) {
        canvas->StopTimer(&canvas->m_pointerTimer);
        return;
    }
    // Held, and input still waits: behind a snapshot the worker has yet to compose, which asks
    // for its own turn, or come while the rest was handed over. A later tick takes it.
    if (lock.Held()) {
        return;
    }
    // Asked again at every tick: an ask lasts a short while, and the presenter, drawing frame
    // after frame, would otherwise take the canvas back the moment it lets go of it for as long
    // as frames come.
    GraphicsApiHelpers::DrawingTurn::AskForAWhile();
}

HRESULT DrawDevice::RequestRedraw(LayerChange change)
{
    CanvasLock lock(*this);
    m_layerChange = m_redrawPending ? std::max(m_layerChange, change) : change;
    m_redrawPending = true;
    WakePresenter();
    return S_OK;
}

void DrawDevice::AwaitFlash()
{
    {
        const std::lock_guard<std::mutex> flash(m_flashLock);
        ++m_flashesAwaited;
    }
    if (m_flashTimer == 0) {
        m_flashTimer = SetTimer(nullptr, 0, kTimerPeriod, SnapshotFlashTimerProc);
        if (m_flashTimer != 0) {
            EnterTimer(m_flashTimer, this);
        }
    }
}

void DrawDevice::ShowFlash(bool taken)
{
    {
        const std::lock_guard<std::mutex> flash(m_flashLock);
        if (taken) {
            m_flashVisible = true;
            m_flashTicks = 0;
            m_flashStart = m_services.tickCount();
        }
        --m_flashesAwaited;
    }
    if (taken) {
        RequestRedraw(LayerChange::None);
    }
}

int DrawDevice::FlashClockTicks() const
{
    const ULONGLONG ticks = (m_services.tickCount() - m_flashStart) / kTimerPeriod;
    return static_cast<int>(std::min<ULONGLONG>(ticks, kFlashLastTick + 1));
}

float DrawDevice::ThumbnailOpacity() const
{
    if (!m_flashVisible) {
        return 0.0f;
    }
    // A thread's timer messages come only when it has no window to paint: while frames keep the
    // window painting, its ticks wait, and the clock tells how many have gone by.
    const int age = std::max(m_flashTicks.load(), FlashClockTicks());
    if (age > kFlashLastTick) {
        return 0.0f;
    }
    return age > kFlashOpaqueTicks ? 1.0f - kFlashFadeStep * static_cast<float>(age - kFlashOpaqueTicks) : 1.0f;
}

void CALLBACK DrawDevice::SnapshotFlashTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    DrawDevice* canvas = CanvasOfTimer(timer);
    if (canvas == nullptr) {
        return;
    }
    bool shown = false;
    bool over = false;
    {
        const std::lock_guard<std::mutex> flash(canvas->m_flashLock);
        if (canvas->m_flashVisible) {
            canvas->m_flashTicks = std::max(canvas->m_flashTicks.load() + 1, canvas->FlashClockTicks());
            if (canvas->m_flashTicks > kFlashLastTick) {
                canvas->m_flashVisible = false;
                canvas->m_flashTicks = 0;
            }
            shown = true;
        }
        // Snapshots are asked for on this thread alone: none awaited now, none starts the flash
        // before this thread asks for another.
        over = !canvas->m_flashVisible && canvas->m_flashesAwaited == 0;
    }
    if (over) {
        canvas->StopTimer(&canvas->m_flashTimer);
    }
    // A snapshot being taken holds the canvas, and the window's thread does not wait for it: the
    // thumbnail's age is the clock's, and the next tick asks again.
    CanvasLock lock(*canvas, CanvasLock::Mode::Try);
    if (shown && lock.Held()) {
        canvas->RequestRedraw(LayerChange::None);
    }
}

void DrawDevice::PostTip(const wchar_t* title, const std::wstring& value, const wchar_t* image, int imageId)
{
    const std::lock_guard<std::mutex> tip(m_tipLock);
    m_tip.m_text = value.empty() ? Localize(title) : Localize(title) + L"\n" + value;
    m_tip.m_imagePath = GetAppDirectory() + image;
    m_tip.m_imageId = imageId;
    // A copy travels: the next tip overwrites the record before this one arrives.
    WindowApiHelpers::PostPayload(m_hwnd, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyTip), m_tip);
}

void DrawDevice::PostOnOffTip(const wchar_t* title, BOOL on, const wchar_t* image, int imageId)
{
    PostTip(title, Localize(on ? L"On" : L"Off"), image, imageId);
}

HRESULT DrawDevice::SetFreeze(bool freeze)
{
    m_frozen = freeze ? TRUE : FALSE;
    // A frame waiting to be shown is from before the freeze, or from before the unfreeze: the
    // frozen view keeps the frame it shows, and an unfrozen one shows the next that comes.
    m_display.Forget();
    PostOnOffTip(L"Freeze", m_frozen, kFreezeTip.file, kFreezeTip.id);
    return S_OK;
}

void DrawDevice::ClearFreeze()
{
    m_frozen = FALSE;
    m_display.Forget();
}

HRESULT DrawDevice::SetFlipHorizontal(BOOL on)
{
    m_flipHorizontal = on;
    PostOnOffTip(L"Flip Horizontal", on, kFlipHorizontalTip.file, kFlipHorizontalTip.id);
    RedrawFrozen();
    return S_OK;
}

HRESULT DrawDevice::SetFlipVertical(BOOL on)
{
    m_flipVertical = on;
    PostOnOffTip(L"Flip Vertical", on, kFlipVerticalTip.file, kFlipVerticalTip.id);
    RedrawFrozen();
    return S_OK;
}

void DrawDevice::RedrawFrozen()
{
    if (m_frozen) {
        RedrawInTurn();
    }
}

HRESULT DrawDevice::RedrawInTurn()
{
    return QueueCall([this] { return Redraw(); }, PaintStep::QueueBehind);
}

HRESULT DrawDevice::SetRotation(float degrees)
{
    m_rotation = degrees;
    // The slider turns the other way round; 0 is shown without a sign.
    wchar_t value[32];
    swprintf(value, std::size(value), L"%0.f", degrees == 0.0f ? 0.0 : -static_cast<double>(degrees));
    PostTip(L"Rotate", value, kRotateTip.file, kRotateTip.id);
    return S_OK;
}

HRESULT DrawDevice::SetZoom(float zoom)
{
    if (zoom >= kLeastZoom && zoom <= kMostSetZoom) {
        m_zoom = zoom;
    }
    RedrawInTurn();
    return S_OK;
}

HRESULT DrawDevice::ZoomOutHold(bool pressed)
{
    return HoldZoomTimer(&m_zoomOutTimer, ZoomOutTimerProc, pressed);
}

HRESULT DrawDevice::ZoomInHold(bool pressed)
{
    return HoldZoomTimer(&m_zoomInTimer, ZoomInTimerProc, pressed);
}

HRESULT DrawDevice::HoldZoomTimer(UINT_PTR* timer, TIMERPROC procedure, bool pressed)
{
    StopTimer(timer);
    if (pressed) {
        *timer = SetTimer(nullptr, 0, kTimerPeriod, procedure);
        if (*timer != 0) {
            EnterTimer(*timer, this);
        }
    }
    return S_OK;
}

void DrawDevice::StopTimer(UINT_PTR* timer)
{
    if (*timer != 0) {
        KillTimer(nullptr, *timer);
        LeaveTimer(*timer);
        *timer = 0;
    }
}

void CALLBACK DrawDevice::ZoomOutTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (DrawDevice* canvas = CanvasOfTimer(timer)) {
        canvas->StepZoom(-kZoomStep);
    }
}

void CALLBACK DrawDevice::ZoomInTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (DrawDevice* canvas = CanvasOfTimer(timer)) {
        canvas->StepZoom(kZoomStep);
    }
}

void DrawDevice::StepZoom(float step)
{
    m_zoom = std::clamp(m_zoom + step, kLeastZoom, kMostHeldZoom);
    wchar_t value[32];
    swprintf(value, std::size(value), L"%0.1fx", static_cast<double>(m_zoom));
    const TipImage& image = step < 0.0f ? kZoomOutTip : kZoomInTip;
    PostTip(step < 0.0f ? L"Zoom Out" : L"Zoom In", value, image.file, image.id);
    RedrawInTurn();
}

// The colours and the font are the canvas's, read by every paint: changed in the pointer's queue.
HRESULT DrawDevice::SetBackgroundColor(float r, float g, float b, float a)
{
    return QueueCall(
        [this, color = D2D1::ColorF(r, g, b, a)] {
            m_backgroundColor = color;
            return S_OK;
        },
        PaintStep::WaitFor);
}

HRESULT DrawDevice::SetPageColor(float r, float g, float b, float a)
{
    return QueueCall(
        [this, color = D2D1::ColorF(r, g, b, a)] {
            m_pageColor = color;
            if (m_pPageBrush) {
                m_pPageBrush->SetColor(m_pageColor);
            }
            WriteRegistryColor(Settings::kHorverBorderColor.name, m_pageColor);
            return Redraw();
        },
        PaintStep::QueueBehind);
}

HRESULT DrawDevice::SetTextFont(FontFormat font)
{
    return QueueCall(
        [this, font] {
            m_fontFormat = font;
            return m_tools.SetTextFont(Surface());
        },
        PaintStep::WaitFor);
}

} // namespace Quillmark

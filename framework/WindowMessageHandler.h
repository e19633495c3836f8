#pragma once

#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowMessageHandler.h"

namespace Quillmark::WindowApiHelpers {

// The base of every window's behaviour object: HandleMessage turns each message it knows into
// one per-message operation, and every operation answers E_NOTIMPL until a derived class
// overrides it. Around the operations it gives a window the focus on a click, tracks the
// mouse entering and leaving, brackets painting, decodes pinch and pan gestures and re-sends
// messages that an operation passes on with S_FALSE.
//
// A class that takes messages outside this set overrides HandleMessage and ends by calling
// WindowMessageHandler::HandleMessage for everything it does not take.
//
// Threads: dispatch runs on the thread that owns the window, the user-interface thread. The
// process-wide conversion state (desktop DPI, the last pinch distance) is touched only there.
class WindowMessageHandler : public IWindowMessageHandler {
public:
    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE GetWindow(IWindow** window) override;

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F position, short distance, unsigned short keyState) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnWindowPosChanged() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnPaint() override;
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnSetCursor() override;
    HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM virtualKey) override;
    HRESULT STDMETHODCALLTYPE OnBrowserBack() override;
    HRESULT STDMETHODCALLTYPE OnBrowserForward() override;
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F position, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowMessageHandler() = default;
    virtual ~WindowMessageHandler() = default;

    // The window timer of the repaint after a failed draw; derived handlers use other ids.
    static constexpr UINT_PTR kRepaintTimer = 0x5150;

    // Asks for a repaint after a failed draw. The repaint comes later the longer drawing keeps
    // failing (the wait doubles from 20 ms up to one second), so a window that cannot draw does
    // not paint in a busy loop; a retry already waiting is not moved. The dispatcher calls it
    // when OnPaint fails; a class that draws outside WM_PAINT calls it when such a draw fails.
    void RepaintAfterFailure();
    // Tells that a draw succeeded: a waiting retry is dropped and the next failure is retried
    // after the first, short wait again.
    void ClearRepaintBackoff();
    // Asks for a repaint after the first, short wait, for a draw that gave way to another; it
    // counts as no failure. An OnPaint whose draw gave way returns S_FALSE, which keeps the
    // repaint asked for.
    void RepaintShortly();

    // Where the gesture records of WM_GESTURE come from. The system has them only for real
    // touch input, so a derived class may supply its own.
    virtual BOOL ReadGestureInfo(HGESTUREINFO gesture, GESTUREINFO* info);
    virtual void CloseGesture(HGESTUREINFO gesture);

    ComPtr<IWindow> m_window;

private:
    HRESULT HandleGesture(LPARAM lParam);

    bool m_mouseInside = false;
    // Failed draws since the last one that succeeded, and whether a retry is waiting.
    unsigned int m_failedDraws = 0;
    bool m_repaintWaiting = false;
};

// The base of framework dialogs: adds WM_INITDIALOG, which stores the window like WM_CREATE.
class DialogMessageHandler : public WindowMessageHandler {
public:
    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;

    // wParam is the control that is to receive the focus. S_OK unless overridden.
    virtual HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam);

protected:
    DialogMessageHandler() = default;
};

// The position packed in a mouse message's lParam in device-independent pixels: each
// coordinate x 96 / the desktop DPI of the process-wide Direct2D factory (96 until a factory
// can be had).
D2D1_POINT_2F PixelToDip(LPARAM lParam);

// A size in pixels, such as IWindow::GetSize gives, in the device-independent pixels of
// PixelToDip, for comparing with the positions that the handler operations receive.
D2D1_SIZE_F PixelSizeToDip(unsigned int width, unsigned int height);

// The same for the location of a gesture record.
D2D1_POINT_2F GesturePointToDip(POINTS location);

// Framework windows have no class cursor: a window that wants the arrow sets it when the mouse
// enters. Always S_OK.
HRESULT SetArrowCursor();

// Re-sends a message, unchanged, to the window's parent; returns whether that succeeded.
bool ForwardToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends a message, unchanged, to the window under the cursor when that is a descendant of the
// window; returns its result, else 0.
LRESULT ForwardToChildUnderCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark::WindowApiHelpers

#pragma once

#include <windows.h>

#include <d2d1.h>

#include "framework/ComPtr.h"

namespace Quillmark::GraphicsApiHelpers {

// The Direct2D render target of one window: an ID2D1HwndRenderTarget. Wine cannot show what
// OpenGL draws into a child window, so there the target is a DC render target that is bound
// to the window's device context for each draw, with the desktop DPI that a window target
// has by default; everything else is the same.
//
// Drawing and resource creation go through operator->, the bracket of a draw through
// StartDrawing and FinishDrawing (never the target's own BeginDraw and EndDraw), and size
// changes through ResizeToWindow.
//
// Threads: Create may run on any thread, the factory being multi-threaded, except under Wine,
// where only the window's own thread makes a target (RPC_E_WRONG_THREAD elsewhere). Everything
// else runs on the thread that draws, the window's user-interface thread, but ShowDrawn, which
// runs on any. A holder is not shared.
class WindowRenderTarget {
public:
    // Makes a target of the given type for the window's client size.
    HRESULT Create(ID2D1Factory* factory, HWND window, D2D1_RENDER_TARGET_TYPE type);
    void Reset();

    explicit operator bool() const { return static_cast<bool>(m_target); }
    ID2D1RenderTarget* operator->() const { return m_target.Get(); }
    ID2D1RenderTarget* Get() const { return m_target.Get(); }

    // BeginDraw, with the window's device context bound where that is needed.
    void StartDrawing();
    // EndDraw; its result.
    HRESULT FinishDrawing();

    HRESULT ResizeToWindow(D2D1_SIZE_U size);
    // Whether the system reports the window as covered, when it can tell.
    bool IsOccluded() const;

    // Shows on the screen what the process drew into its windows and Wine keeps back. Under Wine a
    // window's pixels reach the X server when a thread of the process begins to wait for messages,
    // as the window's own thread does once it has nothing left to do: what another thread draws
    // into the window after that shows only once the window's thread is woken again, however long
    // that takes (the drawing board's page, drawn after a restore, stayed black until the pointer
    // moved over the canvas). A thread other than the window's calls this after its draw, with no
    // lock held: it waits for nothing. Elsewhere than under Wine it does nothing.
    static void ShowDrawn();

private:
    HRESULT BindToWindow(HDC deviceContext, D2D1_SIZE_U size);

    ComPtr<ID2D1RenderTarget> m_target;
    ComPtr<ID2D1HwndRenderTarget> m_windowTarget;
    ComPtr<ID2D1DCRenderTarget> m_dcTarget;
    HWND m_window = nullptr;
    HDC m_boundDeviceContext = nullptr;
    D2D1_SIZE_U m_size{};
};

} // namespace Quillmark::GraphicsApiHelpers

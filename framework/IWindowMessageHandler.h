#pragma once

#include <windows.h>

#include <d2d1.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowMessageHandler, "4459495C-350B-4959-915B-190915CFB15C",
                               0x4459495c, 0x350b, 0x4959, 0x91, 0x5b, 0x19, 0x09, 0x15, 0xcf, 0xb1, 0x5c)

struct IWindow;

// The behaviour object of a framework window. HandleMessage turns each window message into one
// per-message operation; positions arrive in device-independent pixels.
//
// Results: a failure (E_NOTIMPL included) means the message was not taken and goes to default
// processing; a success code is the message result itself (S_OK 0, S_FALSE 1). S_FALSE from a
// mouse-button or mouse-move operation also re-sends the message to the parent window, and from
// the key-down or mouse-wheel operation to the child window under the cursor.
struct IWindowMessageHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                    LRESULT* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindow(IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F position, short distance, unsigned short keyState) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnWindowPosChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEraseBackground() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPaint() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCreate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDestroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnClose() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSetCursor() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM virtualKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBrowserBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBrowserForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F position, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) = 0;
};

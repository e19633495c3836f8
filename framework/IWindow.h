/*
 * Gives callers one COM-style interface for a window's appearance, geometry, stacking, input
 * capture and message handler. A factory hands such objects out, and an application or a layout
 * takes and returns them. Each operation reports through its HRESULT, while getters write their
 * answer through a pointer. A window leads to its handler through GetMessageHandler, and the
 * handler leads back through its own GetWindow.
 */
#pragma once

#include <string>

#include <windows.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindow, "FEC0E939-41BF-46E3-AA13-A6E66A8CA2F2",
                               0xfec0e939, 0x41bf, 0x46e3, 0xaa, 0x13, 0xa6, 0xe6, 0x6a, 0x8c, 0xa2, 0xf2)

struct IWindowMessageHandler;

// One framework window around one native window handle. The object does not own the native
// window: releasing it destroys neither the window nor its tooltip control.
struct IWindow : public IUnknown {
    // Callers reach these methods by their position in the virtual table, so reordering or
    // inserting one means rebuilding every implementer and caller.
    virtual HRESULT STDMETHODCALLTYPE Show(bool visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invalidate(bool erase) = 0;
    virtual HRESULT STDMETHODCALLTYPE Redraw() = 0;
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
    virtual HRESULT STDMETHODCALLTYPE Minimize() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToolTip(const wchar_t* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetToolTipText(const wchar_t* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTitle(std::wstring* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTitle(const std::wstring& title) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON* icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON* icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(unsigned int* width, unsigned int* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(unsigned int width, unsigned int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentWindowRect(RECT* rect) = 0;
    // The rectangle holds edges, not a size: {10, 20, 110, 70} describes a window 100 wide and 50
    // high at (10, 20).
    virtual HRESULT STDMETHODCALLTYPE SetRect(RECT rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrderByHandle(HWND insertAfter) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrder(IWindow* insertAfter) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND* handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentWindowHandle(HWND* handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowHandle(HWND handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler* handler) = 0;
    // Inside an implementing class this name hides the Win32 function, which must be called as
    // ::GetClientRect; the same goes for SetCapture, ReleaseCapture, SetFocus and InvalidateRect.
    virtual HRESULT STDMETHODCALLTYPE GetClientRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE HasCapture(bool* hasCapture) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateRect(RECT rect, bool erase) = 0;
};

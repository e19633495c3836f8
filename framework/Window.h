/*
 * Declares the object through which the rest of the framework drives a native window and finds the
 * handler for its messages. The factory creates it, sets the handler, and passes it as the
 * creation parameter of the native window. Binding then stores the handle, and from there on each
 * dispatched message asks the object for its handler.
 */
#pragma once

#include <string>

#include <windows.h>

#include <commctrl.h>

#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowMessageHandler.h"
#include "framework/SharedObject.h"

namespace Quillmark::WindowApiHelpers {

// The framework's object around one native window. WindowProcedure binds it to its window on
// WM_NCCREATE (dialogs: DialogProcedure, on WM_INITDIALOG): the native window's user-data slot
// holds a reference to the object until WM_NCDESTROY. After WM_DESTROY the object has no
// message handler, so later messages go to default processing.
//
// Threads: made and used on the user-interface thread only.
class Window : public IWindow {
public:
    using Interfaces = InterfaceList<IWindow>;

    HRESULT STDMETHODCALLTYPE Show(bool visible) override;
    HRESULT STDMETHODCALLTYPE Invalidate(bool erase) override;
    HRESULT STDMETHODCALLTYPE Redraw() override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE Minimize() override;
    HRESULT STDMETHODCALLTYPE AddToolTip(const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE SetToolTipText(const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE GetTitle(std::wstring* title) override;
    HRESULT STDMETHODCALLTYPE SetTitle(const std::wstring& title) override;
    HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSize(unsigned int* width, unsigned int* height) override;
    HRESULT STDMETHODCALLTYPE SetSize(unsigned int width, unsigned int height) override;
    HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) override;
    HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetParentWindowRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetRect(RECT rect) override;
    HRESULT STDMETHODCALLTYPE SetZOrderByHandle(HWND insertAfter) override;
    HRESULT STDMETHODCALLTYPE SetZOrder(IWindow* insertAfter) override;
    HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND* handle) override;
    HRESULT STDMETHODCALLTYPE GetParentWindowHandle(HWND* handle) override;
    // Only records the handle: it neither creates nor destroys a native window, and it leaves the
    // user-data slot to the binding code.
    HRESULT STDMETHODCALLTYPE SetWindowHandle(HWND handle) override;
    HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler** handler) override;
    HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler* handler) override;
    HRESULT STDMETHODCALLTYPE GetClientRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetCapture() override;
    HRESULT STDMETHODCALLTYPE ReleaseCapture() override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE HasCapture(bool* hasCapture) override;
    HRESULT STDMETHODCALLTYPE InvalidateRect(RECT rect, bool erase) override;

protected:
    // Protected, so outside code cannot make or delete a bare Window. SharedObject<Window> derives
    // from it, adds the reference count, and deletes the complete object on the last Release.
    Window() = default;
    ~Window() = default;

private:
    TOOLINFOW ClientAreaTool(const wchar_t* text) const;

    // Null until the object is bound during window creation.
    HWND m_windowHandle = nullptr;
    // Null until the first AddToolTip, which tests it with IsWindow before using the control
    // again.
    HWND m_toolTipHandle = nullptr;
    HICON m_smallIcon = nullptr;
    HICON m_largeIcon = nullptr;
    // Keeps the handler alive while it is set, so a handler needs no other owner until WM_DESTROY
    // has been dispatched.
    ComPtr<IWindowMessageHandler> m_messageHandler;
    // The last title set successfully through SetTitle; empty before that, matching the factory's
    // windows, which are created without a caption text.
    std::wstring m_title;
};

} // namespace Quillmark::WindowApiHelpers

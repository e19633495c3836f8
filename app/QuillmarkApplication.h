#pragma once

#include <array>

#include "app/ChildWindowTable.h"
#include "common/CommandId.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowLayout.h"
#include "framework/SharedObject.h"
#include "framework/WindowApplication.h"

struct IWindowPreview;

namespace Quillmark {

// The application object and the main window's message handler. Initialize starts Media
// Foundation and COM, creates the main window, loads the string tables and creates the six
// panes with their layout. Afterwards it keeps the panes placed, relays display and session
// changes into a relayout, routes commands from the bars to the preview pane and notifications
// from the preview pane to the bars, hands the end of the session on to the preview pane, and at
// WM_DESTROY deletes the working folder, detaches the panes and ends the message loop.
//
// Threads: user-interface thread only; the panes' own threads never call it.
class QuillmarkApplication : public WindowApiHelpers::WindowApplication {
public:
    using Interfaces = InterfaceList<IWindowApplication, IInitializable, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    // Display-state and session changes, and the session's end, are taken here, then every
    // message goes on to the framework's dispatcher.
    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;
    HRESULT STDMETHODCALLTYPE OnWindowPosChanged() override;
    HRESULT STDMETHODCALLTYPE OnSize(unsigned int width, unsigned int height) override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;

    // The command router: S_OK, or S_FALSE (the message result 1) when the preview pane refused
    // a change of mode.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // One child window of the main window at a rectangle in design units, bound to the handler.
    HRESULT CreateChildWindow(IWindow** window, IWindowMessageHandler* handler, const ChildWindowRect& rect);

protected:
    QuillmarkApplication() = default;
    ~QuillmarkApplication() override;

    // The six child windows in table order; null where one is missing.
    std::array<IWindow*, ChildWindowCount> ChildWindows() const;

    // Creates one pane's handler through SharedObject and its window at the pane's rectangle.
    template <class Pane>
    HRESULT CreatePane(ChildWindowIndex index, ComPtr<IWindowMessageHandler>& handler, ComPtr<IWindow>& window);

    // Asks the preview pane first when leaving live mode; then the left bar, the bottom bar
    // and the preview pane take the mode, each when it exists.
    HRESULT ChangeMode(UiMode mode, IWindowPreview* preview);

    // The bar that shows a notification code; null for the codes that nobody shows.
    HWND NotificationReceiver(unsigned short code) const;

    // Lays the children out again and redraws after the display came back or the session was
    // unlocked.
    void Relayout();

    // Released in this order, in reverse of their declaration, before the window application
    // uninitialises COM.
    ComPtr<IWindowLayout> m_layout;
    ComPtr<IWindowMessageHandler> m_previewHandler;
    ComPtr<IWindow> m_topBarWindow;
    ComPtr<IWindow> m_bottomBarWindow;
    ComPtr<IWindow> m_bottomRightBarWindow;
    ComPtr<IWindow> m_leftBarWindow;
    ComPtr<IWindow> m_rightBarWindow;
    ComPtr<IWindow> m_previewWindow;
    // The last console display state: 0 off, 1 on, 2 dimmed.
    DWORD m_displayState = 1;
    HPOWERNOTIFY m_powerNotify = nullptr;
    // Outlives the main window, which shows it.
    IconHandle m_icon;
};

} // namespace Quillmark

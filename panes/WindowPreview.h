#pragma once

#include "framework/IInitializable.h"
#include "framework/IWindowLayoutChild.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/IWindowPreview.h"

namespace Quillmark {

// The central pane of the main window, where the live camera, a played file or the drawing
// board is shown according to the mode. The application's command router drives it through
// IWindowPreview. Until its canvas objects exist, the operations that act on them do nothing.
//
// Threads: user-interface thread only.
class WindowPreview : public IWindowLayoutChild,
                      public IInitializable,
                      public IWindowPreview,
                      public WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowPreview, IWindowMessageHandler>;

    // Attach keeps a host window (nothing in the program gives one); Detach, at shut-down,
    // drops the window.
    HRESULT STDMETHODCALLTYPE Attach(void* host) override;
    HRESULT STDMETHODCALLTYPE Detach() override;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override;
    HRESULT STDMETHODCALLTYPE StartRecording() override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override;
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE ConfirmStop(int reserved) override;
    HRESULT STDMETHODCALLTYPE SetMode(UiMode mode) override;
    HRESULT STDMETHODCALLTYPE SetFreeze(bool freeze) override;
    HRESULT STDMETHODCALLTYPE OnMainWindowMoved() override;
    HRESULT STDMETHODCALLTYPE StartPreview() override;

    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F position) override;

protected:
    WindowPreview() = default;

private:
    UiMode m_mode = UiModeLive;
};

} // namespace Quillmark

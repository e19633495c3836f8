#pragma once

#include <mutex>
#include <string>

#include <d2d1.h>
#include <dwrite.h>

#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"
#include "framework/IInitializable.h"
#include "framework/IWindowLayoutChild.h"
#include "framework/WindowRenderTarget.h"
#include "framework/WindowMessageHandler.h"

namespace Quillmark {

// What the buttons, the slider and the label share: a child window with a Direct2D render
// target of its own, whose first resources are made away from the user-interface thread.
//
// Threads: OnCreate starts a short resource thread. It holds a reference to the widget, makes
// the factories and, where the platform allows it away from the window's thread, the window's
// render target (else the first draw makes it), leaves them in the pending slot and posts the
// ready message; that is all it touches. Every other member, every state change and every
// draw belongs to the user-interface thread, which takes the pending resources over when the
// ready message arrives and then applies what callers set meanwhile, leaving the first draw to a
// paint. m_pendingLock guards
// the pending slot and is the widget's only lock; nothing is called while it is held. The
// process-wide drawing lock is only tried, never waited for (who waits for whom:
// framework/DrawingTurn.h). The picture of the last draw is kept, on the window's thread, and
// shown again by a paint of a widget that has only moved, or been hidden and shown again, since
// (GraphicsApiHelpers::PaintMovedNow), or that its bar asked for with those of widgets that
// changed (GraphicsApiHelpers::PaintNow); a widget asked to draw meanwhile draws anew.
class DrawnWidget : public IWindowLayoutChild,
                    public IInitializable,
                    public WindowApiHelpers::WindowMessageHandler {
public:
    HRESULT STDMETHODCALLTYPE Attach(void* host) override;
    HRESULT STDMETHODCALLTYPE Detach() override;

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnPaint() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // Draws the widget; nothing before the resources are ready.
    virtual HRESULT STDMETHODCALLTYPE DrawClientArea() = 0;
    // Makes whatever the next draw needs and is missing, the render target included.
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    // Drops the render target and everything made with it.
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;

protected:
    DrawnWidget(D2D1_RENDER_TARGET_TYPE renderTargetType, bool usesText);
    ~DrawnWidget() override = default;

    // Runs on the user-interface thread once the resources are in place: applies what callers
    // set before and asks for a draw, which a paint then makes.
    virtual HRESULT OnResourcesReady() = 0;
    // The widget's picture, between BeginDraw and EndDraw on m_renderTarget.
    virtual void Render() = 0;

    bool IsReady() const { return m_ready; }

    // The drawing sequence that every widget shares: nothing before the resources are ready or
    // while the window is occluded; a lost render target is dropped for the next draw; a
    // failure asks for a later repaint, which comes later the longer drawing keeps failing,
    // and gives E_FAIL. The first failure after a successful draw is logged, the rest are not.
    // While another thread draws it gives way: it asks for its turn and a repaint soon after, and
    // gives S_FALSE.
    HRESULT DrawWidget();

    // Makes the render target for the window's current client size when there is none;
    // *created tells whether it is new, so that what was made with the old one is remade.
    HRESULT EnsureRenderTarget(bool* created);
    // Takes the process-wide factories that are still missing and, for a widget with text,
    // makes the default text format ("Arial", 11 units) when there is none.
    HRESULT EnsureDeviceIndependentResources();

    HRESULT MakeBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush);
    // Loads the "PNG" resource, or the image file, into the bitmap unless one is held; nothing
    // without a render target or without an id (a path).
    HRESULT LoadBitmapIfMissing(UINT resourceId, ComPtr<ID2D1Bitmap>& bitmap);
    HRESULT LoadBitmapIfMissing(const std::wstring& path, ComPtr<ID2D1Bitmap>& bitmap);
    // A layout of the text in the widget's text format.
    HRESULT MakeTextLayout(const std::wstring& text, float width, float height, IDWriteTextLayout** layout);

    void SetArrowCursor();
    // Sends WM_COMMAND to the parent window, lParam being this widget's IWindow.
    void NotifyParent(WPARAM wParam);

    // Given by Attach; nothing in the program gives one.
    ComPtr<IUnknown> m_host;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<IDWriteTextFormat> m_textFormat;
    GraphicsApiHelpers::WindowRenderTarget m_renderTarget;

private:
    struct BitmapTraits {
        using Handle = HBITMAP;
        static Handle Empty() noexcept { return nullptr; }
        static bool IsValid(Handle handle) noexcept { return handle != nullptr; }
        static void Close(Handle handle) noexcept { DeleteObject(handle); }
    };

    struct Resources {
        ComPtr<ID2D1Factory> d2dFactory;
        ComPtr<IDWriteFactory> dwriteFactory;
        GraphicsApiHelpers::WindowRenderTarget renderTarget;
    };

    static DWORD WINAPI ResourceThread(void* widget);
    static Resources BuildResources(HWND window, D2D1_RENDER_TARGET_TYPE type, bool usesText);

    // True for the first failed draw after one that succeeded.
    bool StartsFailing();
    void LeavePending(Resources built);
    // Copies what the window shows after a draw, when it shows; ShowKeptPicture puts it back when
    // the widget was asked for no draw since and the window's size is still the one drawn, and
    // says whether it did.
    void KeepShownPicture();
    bool ShowKeptPicture();
    HRESULT TakePendingResources();

    const D2D1_RENDER_TARGET_TYPE m_renderTargetType;
    const bool m_usesText;
    // Written by OnCreate before the resource thread starts, read by it.
    HWND m_resourceWindow = nullptr;
    bool m_ready = false;
    bool m_drawFailing = false;
    // While the resources are taken over: a draw asked meanwhile is left to a paint.
    bool m_drawsAsPaint = false;

    UniqueHandle<BitmapTraits> m_keptPicture;
    SIZE m_keptSize{};
    // Whether the kept picture shows the widget as it is: no draw was asked for since it was kept.
    bool m_keptCurrent = false;

    std::mutex m_pendingLock;
    bool m_hasPending = false;
    Resources m_pending;
};

} // namespace Quillmark

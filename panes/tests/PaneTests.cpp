/*
 * Runs the same checks over a table of panes: which interfaces each answers, what it keeps between
 * attaching and detaching, and what it does to the cursor when the mouse enters. Every row carries
 * a function that makes the pane and flags that choose the expected result, so the test bodies
 * name no pane type. Each check makes a fresh pane, so nothing carries over from one test to the
 * next except the thread's cursor. The last test stands outside the table and asks the preview
 * alone about mode changes.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/IWindowFactory.h"
#include "framework/WindowFactory.h"
#include "panes/IWindowBar.h"
#include "panes/IWindowPreview.h"
#include "panes/WindowBottomBar.h"
#include "panes/WindowBottomRBar.h"
#include "panes/WindowLeftBar.h"
#include "panes/WindowPreview.h"
#include "panes/WindowRightBar.h"
#include "panes/WindowTopBar.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::SharedObject;

// What the tests need to know of one pane, and how to make it.
struct PaneCase {
    const char* name;
    std::function<HRESULT(IWindowMessageHandler**)> create;
    // Chooses the way DetachDropsWhatAttachKept goes, and whether IWindowPreview must be refused.
    bool isBar;
    // Not the same as isBar: of the five bars only WindowBottomBar and WindowLeftBar answer
    // IWindowBar.
    bool hasBarMode;
    bool setsArrowCursor;
};

// Hides the pane's type behind one signature, so that panes of different classes fit in one table.
template <class Pane>
std::function<HRESULT(IWindowMessageHandler**)> Maker()
{
    return [](IWindowMessageHandler** handler) { return SharedObject<Pane>::Create(handler); };
}

std::vector<PaneCase> Panes()
{
    // The flags are positional: isBar, hasBarMode, setsArrowCursor. A pane without a row here is
    // left out of every test that loops over the table.
    return {
        {"WindowTopBar", Maker<Quillmark::WindowTopBar>(), true, false, true},
        {"WindowBottomBar", Maker<Quillmark::WindowBottomBar>(), true, true, true},
        {"WindowBottomRBar", Maker<Quillmark::WindowBottomRBar>(), true, false, false},
        {"WindowLeftBar", Maker<Quillmark::WindowLeftBar>(), true, true, true},
        {"WindowRightBar", Maker<Quillmark::WindowRightBar>(), true, false, true},
        {"WindowPreview", Maker<Quillmark::WindowPreview>(), false, false, true},
    };
}

// A host object that only counts its references.
class CountedHost : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Does not delete at zero, because the host lives on the test's stack. The count starts at 1
    // for the test itself, so a pane that keeps the host brings it to 2.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 1;
};

TEST(PaneTest, InterfaceListsAnswerTheirInterfacesOnly)
{
    for (const PaneCase& pane : Panes()) {
        SCOPED_TRACE(pane.name);
        ComPtr<IWindowMessageHandler> handler;
        ASSERT_EQ(S_OK, pane.create(&handler));

        ComPtr<IWindowLayoutChild> layoutChild;
        ComPtr<IInitializable> initializable;
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&layoutChild)));
        EXPECT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&initializable)));
        // IUnknown is answered by the first entry of the list.
        EXPECT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&unknown)));
        // COM tells objects apart by their IUnknown pointer. With several interfaces as bases each
        // may have its own address, so the cast compares the one reached through
        // IWindowLayoutChild.
        EXPECT_EQ(static_cast<IUnknown*>(layoutChild.Get()), unknown.Get());

        ComPtr<IWindowBar> bar;
        EXPECT_EQ(pane.hasBarMode ? S_OK : E_NOINTERFACE, Quillmark::QueryWindowBarInterface(handler.Get(), &bar));
        ComPtr<IWindowPreview> preview;
        EXPECT_EQ(pane.isBar ? E_NOINTERFACE : S_OK, Quillmark::QueryWindowPreviewInterface(handler.Get(), &preview));
        EXPECT_EQ(E_POINTER, handler->QueryInterface(__uuidof(IWindowLayoutChild), nullptr));
    }
}

// The bars let go of their host at shut-down; the preview pane lets go of its window.
TEST(PaneTest, DetachDropsWhatAttachKept)
{
    for (const PaneCase& pane : Panes()) {
        SCOPED_TRACE(pane.name);
        ComPtr<IWindowMessageHandler> handler;
        ASSERT_EQ(S_OK, pane.create(&handler));
        ComPtr<IWindowLayoutChild> layoutChild;
        ASSERT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&layoutChild)));
        if (pane.isBar) {
            // The host goes out of scope before the pane does, so a reference kept past Detach
            // would point at a dead object.
            CountedHost host;
            EXPECT_EQ(S_OK, layoutChild->Attach(static_cast<IUnknown*>(&host)));
            EXPECT_EQ(2u, host.references);
            EXPECT_EQ(S_OK, layoutChild->Detach());
            EXPECT_EQ(1u, host.references);
            // Detaching again with nothing attached must still succeed.
            EXPECT_EQ(S_OK, layoutChild->Detach());
            continue;
        }
        ComPtr<IWindowFactory> factory;
        ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&factory));
        ComPtr<IWindow> window;
        // The preview gets its window from the factory here, not through Attach.
        ASSERT_EQ(S_OK, factory->CreateWindowWithHandler(0, 0, 100, 100, handler.Get(), nullptr, &window));
        ComPtr<IWindow> held;
        handler->GetWindow(&held);
        EXPECT_EQ(window.Get(), held.Get());
        EXPECT_EQ(S_OK, layoutChild->Detach());
        handler->GetWindow(&held);
        EXPECT_FALSE(held);
        HWND handle = nullptr;
        window->GetWindowHandle(&handle);
        // Detach only makes the pane forget the window; the window itself still exists and is
        // destroyed here.
        DestroyWindow(handle);
    }
}

TEST(PaneTest, MouseEntrySetsTheArrowExceptOnTheBottomRightBar)
{
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR other = LoadCursorW(nullptr, IDC_CROSS);
    for (const PaneCase& pane : Panes()) {
        SCOPED_TRACE(pane.name);
        ComPtr<IWindowMessageHandler> handler;
        ASSERT_EQ(S_OK, pane.create(&handler));
        // Starts each pane from the cross: the arrow set by the pane before would otherwise make a
        // pane that does nothing look as if it had set it.
        SetCursor(other);
        const HRESULT hr = handler->OnMouseEnter(D2D1::Point2F(5.0f, 5.0f));
        if (pane.setsArrowCursor) {
            EXPECT_EQ(S_OK, hr);
            EXPECT_EQ(arrow, GetCursor());
        } else {
            EXPECT_EQ(E_NOTIMPL, hr);
            EXPECT_EQ(other, GetCursor());
        }
    }
}

// Until a recording or the interval timer can run, every mode change is agreed to.
TEST(PaneTest, PreviewAgreesToEveryModeChange)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<Quillmark::WindowPreview>::Create(&handler));
    ComPtr<IWindowPreview> preview;
    ASSERT_EQ(S_OK, Quillmark::QueryWindowPreviewInterface(handler.Get(), &preview));
    // Asked once in the initial mode and once after the change to playback, so the agreement does
    // not depend on the mode.
    EXPECT_EQ(S_OK, preview->ConfirmStop(1));
    EXPECT_EQ(S_OK, preview->SetMode(Quillmark::UiModePlayback));
    EXPECT_EQ(S_OK, preview->ConfirmStop(1));
    EXPECT_EQ(S_OK, preview->SetMode(Quillmark::UiModeLive));
    EXPECT_EQ(E_POINTER, Quillmark::QueryWindowPreviewInterface(nullptr, &preview));
}

} // namespace QuillmarkTest

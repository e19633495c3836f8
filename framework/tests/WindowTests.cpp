/*
 * Compares the window objects made by the shared factory with the native windows behind them:
 * creation, geometry, title, icons, tooltips, capture, focus, lifetime and message routing. A
 * message goes from the native window to the handler of its object, whose HRESULT becomes the
 * message's result or leaves the message to default processing. WindowTest works on one top-level
 * window with a recording handler, while FrameworkDialogTest puts a framework dialog beside a
 * plain one from the same template and expects the same answers. The lifetime tests read exact
 * reference counts, so a new holder of a window object changes their numbers.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "FrameworkTestResources.h"
#include "RecordingHandler.h"
#include "framework/IWindow.h"
#include "framework/WindowFactory.h"
#include "testing/MessagePump.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;
using Quillmark::WindowApiHelpers::DialogMessageHandler;
using Quillmark::WindowApiHelpers::GetSharedWindowFactory;
using Quillmark::WindowApiHelpers::WindowFactory;

// Gives each test a fresh 320 by 200 top-level window. The fixture holds its own reference to the
// handler, so m_handler stays valid after the window has let go of it on WM_DESTROY.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_factory = SharedFactory();
        ASSERT_TRUE(m_factory);
        ASSERT_EQ(S_OK, SharedObject<RecordingHandler>::Create(&m_handlerInterface));
        m_handler = static_cast<RecordingHandler*>(m_handlerInterface.Get());
        ASSERT_EQ(S_OK, m_factory->CreateWindowWithHandler(100, 100, 320, 200, m_handlerInterface.Get(), nullptr,
                                                           &m_window));
        m_handle = HandleOf(m_window.Get());
        ASSERT_NE(nullptr, m_handle);
    }

    void TearDown() override
    {
        // Some tests destroy the window themselves.
        if (IsWindow(m_handle)) {
            DestroyWindow(m_handle);
        }
    }

    // The window's one tool as the tooltip control reads it back, and its text; empty when
    // the control has no such tool.
    std::wstring ToolText(HWND toolTip, TOOLINFOW* tool) const
    {
        // The control copies the text into this buffer, so texts used in the tests must stay below
        // 64 characters.
        wchar_t text[64] = {};
        *tool = TOOLINFOW{};
        // This size leaves out lpReserved, the last member of the struct. Older common controls
        // refuse a size they don't know, and the query would then fail as if there were no tool.
        tool->cbSize = TTTOOLINFOW_V2_SIZE;
        // Window and id together name the tool, so both must match what AddToolTip registered: the
        // window's own handle and id 0.
        tool->hwnd = m_handle;
        tool->uId = 0;
        tool->lpszText = text;
        if (!SendMessageW(toolTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(tool))) {
            return std::wstring();
        }
        // The buffer ends with this function; the caller must not be left with a pointer into it.
        // The returned string is a copy.
        tool->lpszText = nullptr;
        return text;
    }

    ComPtr<IWindowFactory> m_factory;
    ComPtr<IWindowMessageHandler> m_handlerInterface;
    RecordingHandler* m_handler = nullptr;
    ComPtr<IWindow> m_window;
    HWND m_handle = nullptr;
};

TEST(WindowFactoryTest, SharedFactoryIsOneObject)
{
    ComPtr<IWindowFactory> first;
    ComPtr<IWindowFactory> second;
    ASSERT_EQ(S_OK, GetSharedWindowFactory(&first));
    ASSERT_EQ(S_OK, GetSharedWindowFactory(&second));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(E_POINTER, GetSharedWindowFactory(nullptr));
}

// The class is registered once: a second registration attempt would fail with "class already
// exists" and make every later creation fail.
TEST(WindowFactoryTest, ManyWindowsAndDialogsShareTheClass)
{
    ComPtr<IWindowFactory> factory = SharedFactory();
    for (int i = 0; i < 5; ++i) {
        ComPtr<IWindow> window;
        ASSERT_EQ(S_OK, factory->CreateWindowWithoutHandler(0, 0, 50, 50, nullptr, &window));
        ComPtr<IWindow> dialog;
        ASSERT_EQ(S_OK, factory->CreateDialogWindow(IDD_TEST_DIALOG, nullptr, window.Get(), &dialog));
        // The dialog goes before the window that was given as its parent, while both handles are
        // still valid.
        DestroyWindow(HandleOf(dialog.Get()));
        DestroyWindow(HandleOf(window.Get()));
    }
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), WindowFactory::kWindowClassName, &info));
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK at all; without it a double click
    // arrives as two presses.
    EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), info.style);
    // Without a class cursor, the default processing of WM_SETCURSOR does not put one back over a
    // cursor set by the program.
    EXPECT_EQ(nullptr, info.hCursor);
    EXPECT_EQ(nullptr, info.hIcon);
}

TEST(WindowFactoryTest, FailedCreationLeavesOutPointerNull)
{
    ComPtr<IWindowFactory> factory = SharedFactory();
    ComPtr<IWindow> dialog;
    // 9999 stands for a template that cannot be loaded, so creation has to fail and the out
    // pointer has to stay null.
    EXPECT_TRUE(FAILED(factory->CreateDialogWindow(9999, nullptr, nullptr, &dialog)));
    EXPECT_FALSE(dialog);
    EXPECT_EQ(E_POINTER, factory->CreateWindowWithoutHandler(0, 0, 10, 10, nullptr, nullptr));
}

TEST_F(WindowTest, CreationMessagesReachTheHandler)
{
    EXPECT_EQ(1, m_handler->Creates());
    // The handler was given the window while it was being created, before the factory call
    // returned.
    EXPECT_EQ(m_window.Get(), m_handler->StoredWindow());
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, m_window->GetMessageHandler(&handler));
    EXPECT_EQ(m_handlerInterface.Get(), handler.Get());
    // A top-level window gets the overlapped style with clipped children.
    const LONG style = GetWindowLongW(m_handle, GWL_STYLE);
    // WS_CHILD is in the mask but not in the expected value, so the check also fails if the window
    // was made as a child.
    EXPECT_EQ(static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN),
              style & static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CHILD));
}

TEST_F(WindowTest, HandlerResultsBecomeMessageResults)
{
    // Five characters, so that the default answer 5 cannot be mistaken for the 0 of S_OK or the 1
    // of S_FALSE.
    ASSERT_EQ(S_OK, m_window->SetTitle(L"hello"));
    struct Case {
        const char* name;
        HRESULT answer;
        LRESULT expected;
    };
    // WM_GETTEXTLENGTH's default processing answers the title's length.
    const Case cases[] = {
        {"S_OK gives 0", S_OK, 0},
        {"S_FALSE gives 1", S_FALSE, 1},
        {"E_NOTIMPL goes to default processing", E_NOTIMPL, 5},
        {"other failures go to default processing", E_FAIL, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_handler->Answer(WM_GETTEXTLENGTH, c.answer);
        EXPECT_EQ(c.expected, SendMessageW(m_handle, WM_GETTEXTLENGTH, 0, 0));
    }
}

TEST_F(WindowTest, NothingReachesTheHandlerAfterDestroy)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, m_window->GetMessageHandler(&handler));
    handler = nullptr;
    // Drops what was seen during creation, so the checks below concern the destruction only.
    m_handler->Forget();
    ASSERT_TRUE(DestroyWindow(m_handle));
    EXPECT_TRUE(m_handler->Saw(WM_DESTROY));
    // WM_NCDESTROY follows WM_DESTROY, and by then the window has no handler to give it to.
    EXPECT_FALSE(m_handler->Saw(WM_NCDESTROY));
    // The window let go of its handler on WM_DESTROY and is unbound from the native window.
    ASSERT_EQ(S_OK, m_window->GetMessageHandler(&handler));
    EXPECT_FALSE(handler);
}

TEST_F(WindowTest, RectanglesAndSizes)
{
    EXPECT_EQ(E_POINTER, m_window->GetRect(nullptr));
    // Either size pointer may be null, while GetRect insists on its only one.
    EXPECT_EQ(S_OK, m_window->GetSize(nullptr, nullptr));
    unsigned int width = 0;
    unsigned int height = 0;
    ASSERT_EQ(S_OK, m_window->GetSize(&width, &height));
    EXPECT_EQ(320u, width);
    EXPECT_EQ(200u, height);

    // The last two numbers are edges, not sizes: 410 - 10 gives a width of 400 and 320 - 20 a
    // height of 300.
    ASSERT_EQ(S_OK, m_window->SetRect(RECT{10, 20, 410, 320}));
    RECT rect{};
    ASSERT_EQ(S_OK, m_window->GetRect(&rect));
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(20, rect.top);
    EXPECT_EQ(400, rect.right - rect.left);
    EXPECT_EQ(300, rect.bottom - rect.top);

    ComPtr<IWindow> child;
    ASSERT_EQ(S_OK, m_factory->CreateWindowWithoutHandler(5, 5, 40, 30, m_window.Get(), &child));
    RECT parentRect{};
    ASSERT_EQ(S_OK, child->GetParentWindowRect(&parentRect));
    EXPECT_EQ(rect.left, parentRect.left);
    HWND parent = nullptr;
    ASSERT_EQ(S_OK, child->GetParentWindowHandle(&parent));
    EXPECT_EQ(m_handle, parent);
    const LONG childStyle = GetWindowLongW(HandleOf(child.Get()), GWL_STYLE);
    // The same four bits stand on both sides, so the check passes only if the child has them all;
    // other bits are ignored.
    EXPECT_EQ(static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              childStyle & static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
}

TEST_F(WindowTest, TitleIsStoredOnlyWhenSet)
{
    std::wstring title = L"unchanged";
    ASSERT_EQ(S_OK, m_window->GetTitle(&title));
    // An unset title is stored as an empty string: the old contents of the argument are
    // overwritten, not kept.
    EXPECT_EQ(L"", title);
    ASSERT_EQ(S_OK, m_window->SetTitle(L"Quillmark"));
    ASSERT_EQ(S_OK, m_window->GetTitle(&title));
    EXPECT_EQ(L"Quillmark", title);
    // Reads the title from the native window too, since the object could store it without passing
    // it on.
    wchar_t text[32] = {};
    GetWindowTextW(m_handle, text, 32);
    EXPECT_EQ(std::wstring(L"Quillmark"), text);
}

TEST_F(WindowTest, IconsAreStoredAndSent)
{
    // A system icon loaded this way is shared, so nobody has to destroy it.
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    ASSERT_EQ(S_OK, m_window->SetSmallIcon(icon));
    ASSERT_EQ(S_OK, m_window->SetLargeIcon(icon));
    HICON stored = nullptr;
    ASSERT_EQ(S_OK, m_window->GetSmallIcon(&stored));
    EXPECT_EQ(icon, stored);
    // The large icon is asked from the native window, the small one above from the object, so
    // between them both halves of the setters are touched.
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageW(m_handle, WM_GETICON, ICON_BIG, 0));
}

TEST_F(WindowTest, ToolTipCoversTheClientArea)
{
    // The tooltip class belongs to the common controls and has to be registered before AddToolTip
    // can create one.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_EQ(S_OK, m_window->AddToolTip(L"Snapshot"));
    // A tooltip is a top-level popup, so it is looked for among the desktop's children and tied to
    // the window through its owner.
    const HWND toolTip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
    ASSERT_NE(nullptr, toolTip);
    EXPECT_EQ(m_handle, GetWindow(toolTip, GW_OWNER));
    EXPECT_EQ(1, SendMessageW(toolTip, TTM_GETTOOLCOUNT, 0, 0));

    TOOLINFOW tool{};
    EXPECT_EQ(L"Snapshot", ToolText(toolTip, &tool));
    RECT client{};
    GetClientRect(m_handle, &client);
    EXPECT_TRUE(EqualRect(&client, &tool.rect));
    DestroyWindow(toolTip);
}

// A window has one tooltip control with one tool: a new text, given either way, replaces the
// old one in that tool.
TEST_F(WindowTest, ToolTipTextChangesInTheOneTool)
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Passing the last hit as the starting point walks on through the top-level tooltips. Only
    // those owned by this window count, since others may exist.
    const auto ownedToolTips = [&] {
        std::vector<HWND> found;
        for (HWND at = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); at != nullptr;
             at = FindWindowExW(nullptr, at, TOOLTIPS_CLASSW, nullptr)) {
            if (GetWindow(at, GW_OWNER) == m_handle) {
                found.push_back(at);
            }
        }
        return found;
    };
    struct Case {
        const char* name;
        // A pointer to member lets one loop run both ways of changing the text.
        HRESULT (IWindow::*second)(const wchar_t*);
    };
    const Case cases[] = {
        {"SetToolTipText", &IWindow::SetToolTipText},
        {"a second AddToolTip", &IWindow::AddToolTip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the control of the previous case. The second pass therefore also needs
        // AddToolTip to work after its earlier control was destroyed.
        for (HWND old : ownedToolTips()) {
            DestroyWindow(old);
        }
        ASSERT_EQ(S_OK, m_window->AddToolTip(L"Snapshot"));
        ASSERT_EQ(S_OK, (m_window.Get()->*c.second)(L"Record"));
        const std::vector<HWND> toolTips = ownedToolTips();
        ASSERT_EQ(1u, toolTips.size());
        EXPECT_EQ(1, SendMessageW(toolTips[0], TTM_GETTOOLCOUNT, 0, 0));
        TOOLINFOW tool{};
        EXPECT_EQ(L"Record", ToolText(toolTips[0], &tool));
    }
}

TEST_F(WindowTest, CaptureAndFocus)
{
    m_window->Show(true);
    // Starts as the opposite of the expected answer, so a call that leaves the argument untouched
    // fails the check.
    bool hasCapture = true;
    ASSERT_EQ(S_OK, m_window->HasCapture(&hasCapture));
    EXPECT_FALSE(hasCapture);
    m_window->SetCapture();
    ASSERT_EQ(S_OK, m_window->HasCapture(&hasCapture));
    EXPECT_TRUE(hasCapture);
    m_window->ReleaseCapture();
    ASSERT_EQ(S_OK, m_window->HasCapture(&hasCapture));
    EXPECT_FALSE(hasCapture);
    m_window->SetFocus();
    EXPECT_EQ(m_handle, GetFocus());
}

// The native window holds its object from binding until it is gone, so a window whose object
// nobody else holds (made without a handler, or whose handler was taken away) still works.
TEST(WindowLifetimeTest, NativeWindowHoldsItsObjectUntilItIsGone)
{
    struct Case {
        const char* name;
        bool withHandler;
    };
    for (const Case& c : {Case{"made without a handler", false}, Case{"handler set to null", true}}) {
        SCOPED_TRACE(c.name);
        ComPtr<IWindow> window;
        ComPtr<IWindowMessageHandler> handler;
        if (c.withHandler) {
            ASSERT_EQ(S_OK, SharedObject<RecordingHandler>::Create(&handler));
        }
        ASSERT_EQ(S_OK, SharedFactory()->CreateWindowWithHandler(0, 0, 80, 60, handler.Get(), nullptr, &window));
        if (c.withHandler) {
            // The handler held the window since WM_CREATE; it goes with its last reference.
            ASSERT_EQ(S_OK, window->SetMessageHandler(nullptr));
            handler = nullptr;
        }
        const HWND handle = HandleOf(window.Get());
        // The raw pointer adds no reference. It is used after window is cleared, when only the
        // native window keeps the object alive.
        IWindow* object = window.Get();
        object->AddRef();
        // This test's two references and the native window's.
        ASSERT_EQ(2u, object->Release());

        // Takes the count from 2 to 1: the remaining reference is the native window's.
        window = nullptr;
        SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(SetWindowTextW(handle, L"still bound"));
        HWND bound = nullptr;
        EXPECT_EQ(S_OK, object->GetWindowHandle(&bound));
        EXPECT_EQ(handle, bound);

        // The native window lets go when it is destroyed, and only then.
        object->AddRef();
        // The reference taken just before keeps the object alive through the destruction. The
        // count goes from 2 to 1 here, and the Release below reports 0; without it the object
        // would be gone and could not be asked.
        ASSERT_TRUE(DestroyWindow(handle));
        EXPECT_EQ(0u, object->Release());
    }
}

TEST(WindowLifetimeTest, DialogHoldsItsObjectUntilItIsGone)
{
    ComPtr<IWindow> dialog;
    ASSERT_EQ(S_OK, SharedFactory()->CreateDialogWindow(IDD_TEST_DIALOG, nullptr, nullptr, &dialog));
    const HWND handle = HandleOf(dialog.Get());
    // Detach hands over the reference without releasing it, so the count stays at 2: this
    // pointer's and the native window's. That reference is given up by the last Release of the
    // test.
    IWindow* object = dialog.Detach();
    EXPECT_EQ(0, SendMessageW(handle, WM_APP, 0, 0));
    object->AddRef();
    ASSERT_EQ(2u, object->Release());
    ASSERT_TRUE(DestroyWindow(handle));
    EXPECT_EQ(0u, object->Release());
}

// Framework dialogs go through the same procedure: WM_INITDIALOG binds the window and hands
// it to the handler.
TEST(WindowDialogTest, DialogIsBoundOnInitDialog)
{
    ComPtr<IWindowFactory> factory = SharedFactory();
    ComPtr<IWindowMessageHandler> handlerInterface;
    ASSERT_EQ(S_OK, SharedObject<RecordingHandler>::Create(&handlerInterface));
    auto* handler = static_cast<RecordingHandler*>(handlerInterface.Get());
    ComPtr<IWindow> dialog;
    ASSERT_EQ(S_OK, factory->CreateDialogWindow(IDD_TEST_DIALOG, handlerInterface.Get(), nullptr, &dialog));
    EXPECT_TRUE(handler->Saw(WM_INITDIALOG));
    const HWND handle = HandleOf(dialog.Get());
    ASSERT_NE(nullptr, GetDlgItem(handle, IDC_TEST_EDIT));
    handler->Forget();
    // A message number from the application range, which the dialog manager gives no meaning of
    // its own, so seeing it shows plain forwarding.
    SendMessageW(handle, WM_APP + 7, 0, 0);
    EXPECT_TRUE(handler->Saw(WM_APP + 7));
    DestroyWindow(handle);
}

// A framework dialog's handler that notes each message and the wParam of each WM_COMMAND, and
// answers chosen messages with chosen results; the rest goes to the dialog dispatcher.
class DialogRecorder : public DialogMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;

    // Notes the message first, so messages answered from the map are recorded as well.
    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override
    {
        messages.push_back(message);
        if (message == WM_COMMAND) {
            commands.push_back(wParam);
        }
        const auto answer = answers.find(message);
        if (answer != answers.end()) {
            // Returns without touching the result and without calling the dispatcher: the number
            // the sender sees has to come from the HRESULT.
            return answer->second;
        }
        return DialogMessageHandler::HandleMessage(window, message, wParam, lParam, result);
    }

    bool Saw(UINT message) const
    {
        for (UINT seen : messages) {
            if (seen == message) {
                return true;
            }
        }
        return false;
    }

    std::vector<UINT> messages;
    std::vector<WPARAM> commands;
    std::map<UINT, HRESULT> answers;
};

// The same template with the simplest dialog procedure there is: it takes nothing.
std::vector<WPARAM> g_plainDialogCommands;

// The commands go to a global vector because a bare dialog procedure has no object to keep them
// in. FALSE tells the dialog manager to do its default processing; TRUE for WM_INITDIALOG lets it
// set the focus.
INT_PTR CALLBACK PlainDialogProcedure(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        g_plainDialogCommands.push_back(wParam);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class FrameworkDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, SharedObject<DialogRecorder>::Create(&m_handler));
        m_recorder = static_cast<DialogRecorder*>(m_handler.Get());
        ASSERT_EQ(S_OK, SharedFactory()->CreateDialogWindow(IDD_TEST_DIALOG, m_handler.Get(), nullptr, &m_dialog));
        m_handle = HandleOf(m_dialog.Get());
        ASSERT_NE(nullptr, m_handle);
        // Must come before the plain dialog is created, because commands can arrive during
        // creation and those of an earlier test would be counted as this one's.
        g_plainDialogCommands.clear();
        m_plain = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TEST_DIALOG), nullptr,
                                     PlainDialogProcedure, 0);
        ASSERT_NE(nullptr, m_plain);
    }

    void TearDown() override
    {
        for (HWND handle : {m_handle, m_plain}) {
            // TearDown also runs after a SetUp that stopped early, when a handle may still be
            // null; IsWindow answers no for that.
            if (IsWindow(handle)) {
                DestroyWindow(handle);
            }
        }
    }

    // A point of the dialog's client area clear of its edit control, in screen coordinates.
    static POINT ClientPoint(HWND dialog)
    {
        RECT client{};
        GetClientRect(dialog, &client);
        // Six pixels in from the lower right corner, so the edit control in the template must keep
        // clear of that corner.
        POINT point{client.right - 6, client.bottom - 6};
        ClientToScreen(dialog, &point);
        return point;
    }

    ComPtr<IWindowMessageHandler> m_handler;
    DialogRecorder* m_recorder = nullptr;
    ComPtr<IWindow> m_dialog;
    HWND m_handle = nullptr;
    HWND m_plain = nullptr;
};

// What the handler does not take gets the dialog manager's default processing, once: the
// answers are those of the plain dialog.
TEST_F(FrameworkDialogTest, UntakenMessagesAreAnsweredAsByAPlainDialog)
{
    struct Case {
        const char* name;
        UINT message;
        LRESULT expected;
    };
    // 11 is the length of the template's caption, "Test dialog".
    const Case cases[] = {
        {"hit test in the client area", WM_NCHITTEST, HTCLIENT},
        {"text length", WM_GETTEXTLENGTH, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (HWND dialog : {m_handle, m_plain}) {
            const POINT point = ClientPoint(dialog);
            // WM_NCHITTEST carries screen coordinates, which is why ClientPoint converts its
            // point.
            const LPARAM lParam = c.message == WM_NCHITTEST ? MAKELPARAM(point.x, point.y) : 0;
            EXPECT_EQ(c.expected, SendMessageW(dialog, c.message, 0, lParam))
                << (dialog == m_handle ? "framework dialog" : "plain dialog");
        }
    }
    wchar_t text[32] = {};
    EXPECT_EQ(11, SendMessageW(m_handle, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(std::wstring(L"Test dialog"), text);
}

// Closing a dialog is cancelling it: the dialog stays and hears IDCANCEL once, like the plain
// one. (The edit control's own notifications come as commands too.)
TEST_F(FrameworkDialogTest, CloseBecomesCancel)
{
    // The low word of a command is the control's id and the high word a notification code, so only
    // the low word is compared.
    const auto cancels = [](const std::vector<WPARAM>& commands) {
        return std::count_if(commands.begin(), commands.end(),
                             [](WPARAM command) { return LOWORD(command) == IDCANCEL; });
    };
    SendMessageW(m_handle, WM_CLOSE, 0, 0);
    SendMessageW(m_plain, WM_CLOSE, 0, 0);
    // The cancel command arrives through the message queue and not within SendMessageW, so it has
    // to be pumped for.
    Quillmark::Testing::PumpMessagesUntil(
        [&] { return cancels(m_recorder->commands) != 0 && cancels(g_plainDialogCommands) != 0; }, 30000);
    // Gives a second cancel time to arrive, which the exact counts below would catch.
    Quillmark::Testing::PumpMessagesFor(50);
    EXPECT_TRUE(IsWindow(m_handle));
    EXPECT_TRUE(IsWindow(m_plain));
    EXPECT_EQ(1, cancels(g_plainDialogCommands));
    EXPECT_EQ(1, cancels(m_recorder->commands));
}

// A message the handler took is answered with the handler's result and gets no default
// processing besides.
TEST_F(FrameworkDialogTest, TakenMessagesGetNoDefaultProcessing)
{
    struct Case {
        const char* name;
        HRESULT answer;
        LRESULT expected;
    };
    const Case cases[] = {
        {"S_OK gives 0", S_OK, 0},
        {"S_FALSE gives 1", S_FALSE, 1},
        {"E_NOTIMPL leaves it to default processing", E_NOTIMPL, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer of the previous case; E_NOTIMPL in the last one brings back the
        // caption's length, 11.
        m_recorder->answers[WM_GETTEXTLENGTH] = c.answer;
        EXPECT_EQ(c.expected, SendMessageW(m_handle, WM_GETTEXTLENGTH, 0, 0));
    }

    // Taking WM_CLOSE suppresses the cancel that CloseBecomesCancel expects. The pumping below
    // gives a wrongly posted command time to show up.
    m_recorder->answers[WM_CLOSE] = S_OK;
    SendMessageW(m_handle, WM_CLOSE, 0, 0);
    Quillmark::Testing::PumpMessagesFor(100);
    EXPECT_TRUE(IsWindow(m_handle));
    for (WPARAM command : m_recorder->commands) {
        EXPECT_NE(IDCANCEL, LOWORD(command));
    }
}

// A real click lands in the dialog's client area.
TEST_F(FrameworkDialogTest, RealClickReachesTheHandler)
{
    // Input is aimed at what is visible under the cursor, so the dialog has to be shown first.
    ShowWindow(m_handle, SW_SHOWNORMAL);
    const POINT point = ClientPoint(m_handle);
    ASSERT_TRUE(SetCursorPos(point.x, point.y));
    Quillmark::Testing::PumpMessagesFor(50);
    // Drops the messages of showing the dialog and moving the cursor, leaving the click's own.
    m_recorder->messages.clear();
    // Only button flags are set, with no movement, so the click happens where the cursor was just
    // placed.
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(2u, SendInput(2, clicks, sizeof(INPUT)));
    EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return m_recorder->Saw(WM_LBUTTONUP); }, 30000));
    // The press comes before the release that was waited for, so it needs no wait of its own.
    EXPECT_TRUE(m_recorder->Saw(WM_LBUTTONDOWN));
    // Moves the cursor away from the spot just clicked, so it does not rest over a window that a
    // later test opens there.
    SetCursorPos(5, 5);
}

} // namespace QuillmarkTest

/*
 * Runs the drawing size drop-down in a real window and checks its entries and the commands it
 * sends to its parent. The fixture first creates a popup window whose handler records commands,
 * then the dialog inside it, so a choice in the combo box travels through the dialog's handler to
 * the recorder. Tests operate the combo box by window messages and compare the recorded parameter
 * pairs. Teardown lets go of the dialog before it destroys the parent window.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/CommandId.h"
#include "framework/ComPtr.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"
#include "framework/WindowFactory.h"
#include "framework/WindowMessageHandler.h"
#include "panes/DrawingSizeDialogHandler.h"
#include "panes/tests/CommandRecorder.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::SharedObject;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::PaintNow;
using Quillmark::Testing::Screenshot;
using Quillmark::Testing::SelectComboEntry;

namespace {

// The bottom bar's place: records the commands the drop-down sends up.
using BarStandIn = CommandRecorder;

class DrawingSizeDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&m_factory));
        ASSERT_EQ(S_OK, SharedObject<BarStandIn>::Create(&m_barHandler));
        // The downcast is valid because the object was created as a BarStandIn just above.
        m_bar = static_cast<BarStandIn*>(m_barHandler.Get());
        ASSERT_EQ(S_OK, m_factory->CreateWindowWithStyle(60, 60, 650, 50, m_barHandler.Get(), nullptr,
                                                         WS_POPUP | WS_VISIBLE, &m_barWindow));
        ASSERT_EQ(S_OK, SharedObject<Quillmark::DrawingSizeDialogHandler>::Create(&m_handler));
        ASSERT_EQ(S_OK, m_factory->CreateDialogWindow(IDD_DRAWING_SIZE, m_handler.Get(), m_barWindow.Get(), &m_dialog));
        m_dialog->GetWindowHandle(&m_dialogHandle);
        m_dialog->Show(true);
        m_combo = GetDlgItem(m_dialogHandle, IDC_DRAWING_SIZE);
        ASSERT_NE(nullptr, m_combo);
    }

    void TearDown() override
    {
        HWND bar = nullptr;
        // SetUp may have stopped at a failed assertion, so the window may not exist.
        if (m_barWindow) {
            m_barWindow->GetWindowHandle(&bar);
        }
        m_dialog = nullptr;
        m_handler = nullptr;
        if (bar != nullptr) {
            // The window is destroyed while m_barWindow and m_barHandler still hold their
            // references, so the messages of its destruction still find their objects.
            DestroyWindow(bar);
        }
        m_barWindow = nullptr;
        m_barHandler = nullptr;
        m_factory = nullptr;
    }

    // The edit field is a separate child window of the combo box; keyboard input for the field has
    // to be sent there.
    HWND ComboEdit() const { return FindWindowExW(m_combo, nullptr, L"Edit", nullptr); }

    ComPtr<IWindowFactory> m_factory;
    ComPtr<IWindowMessageHandler> m_barHandler;
    // Borrowed from m_barHandler, which holds the reference; it must not be used after that
    // pointer is cleared.
    BarStandIn* m_bar = nullptr;
    ComPtr<IWindow> m_barWindow;
    ComPtr<IWindowMessageHandler> m_handler;
    ComPtr<IWindow> m_dialog;
    HWND m_dialogHandle = nullptr;
    HWND m_combo = nullptr;
};

TEST_F(DrawingSizeDialogTest, OffersBothRatiosAndStartsAtSixteenByNine)
{
    ASSERT_EQ(2, SendMessageW(m_combo, CB_GETCOUNT, 0, 0));
    // CB_GETLBTEXT copies without knowing the buffer's size, so the buffer has to hold the longest
    // entry and its terminator; "16:9" needs 5 characters.
    wchar_t entry[16] = {};
    SendMessageW(m_combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(L"16:9", entry);
    SendMessageW(m_combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(L"4:3", entry);
    EXPECT_EQ(0, SendMessageW(m_combo, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(L"16:9", ControlText(m_dialogHandle, IDC_DRAWING_SIZE));

    PaintNow(m_dialogHandle);
    HWND bar = nullptr;
    m_barWindow->GetWindowHandle(&bar);
    Screenshot::OfWindow(bar).SavePng(L"drawing_size_drop_down.png");
}

TEST_F(DrawingSizeDialogTest, OnlyANewChoiceGoesUpToTheBarWithTheDialogsWindow)
{
    const LPARAM self = reinterpret_cast<LPARAM>(m_dialog.Get());
    // One action with the exact commands it should produce; an empty list means that the action
    // must stay silent.
    struct ChoiceCase {
        const char* name;
        std::function<void()> act;
        std::vector<std::pair<WPARAM, LPARAM>> sent;
    };
    // The cases share one dialog, so their order matters. The second case puts the selection back
    // to entry 0, from which the down arrow in the third moves to entry 1. An expected command
    // carries CmdDrawingSize in the low word and the entry's index in the high word.
    const ChoiceCase cases[] = {
        {"4:3 from the list", [&] { SelectComboEntry(m_dialogHandle, IDC_DRAWING_SIZE, 1); },
         {{MAKEWPARAM(Quillmark::CmdDrawingSize, 1), self}}},
        {"16:9 from the list", [&] { SelectComboEntry(m_dialogHandle, IDC_DRAWING_SIZE, 0); },
         {{MAKEWPARAM(Quillmark::CmdDrawingSize, 0), self}}},
        {"the down arrow key in the field", [&] { SendMessageW(ComboEdit(), WM_KEYDOWN, VK_DOWN, 0); },
         {{MAKEWPARAM(Quillmark::CmdDrawingSize, 1), self}}},
        {"typing into the field", [&] { SendMessageW(ComboEdit(), WM_CHAR, L'5', 0); }, {}},
        {"a change that leaves nothing selected", [&] { SelectComboEntry(m_dialogHandle, IDC_DRAWING_SIZE, -1); },
         {}},
        {"a selection change of another control",
         [&] {
             // The message carries the combo box's window but a different control id, so a handler
             // that went by the window alone would wrongly send a command.
             SendMessageW(m_dialogHandle, WM_COMMAND, MAKEWPARAM(IDC_DRAWING_SIZE + 1, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(m_combo));
         },
         {}},
    };
    for (const ChoiceCase& choice : cases) {
        SCOPED_TRACE(choice.name);
        // Without this, commands of the previous case would be counted in this one.
        m_bar->commands.clear();
        choice.act();
        EXPECT_EQ(choice.sent, m_bar->commands);
    }
}

} // namespace

} // namespace QuillmarkTest

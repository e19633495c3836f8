/*
 * Sets up the windows the preview pane tests run in and reads back what the pane did. A fixture
 * builds the pane on a fake capture, puts it in a main window whose handler records commands, and
 * waits for the pane's start-up before a test acts. Teardown can be called early by a test and
 * runs again from the destructor. The free functions turn the journal, the settings store and a
 * dialog's fonts into values a test can compare.
 */
#include "panes/tests/WindowPreviewHarness.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "capture/tests/CaptureTestSupport.h"
#include "common/SettingsStore.h"
#include "framework/IWindowFactory.h"
#include "framework/WindowFactory.h"
#include "testing/MessagePump.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::SharedObject;
using Quillmark::WindowPreviewProbe;

// The program's window thread is a single-threaded apartment.
const auto* const g_com = testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::ComEnvironment);

PreviewWindows::PreviewWindows(FakeCapture& capture)
{
    EXPECT_EQ(S_OK, SharedObject<TestPreviewPane>::Create(&m_handler, &capture));
    // A plain pointer that adds no reference: m_handler keeps the pane alive, as m_recorderHandler
    // does for m_recorder.
    m_pane = static_cast<Quillmark::WindowPreview*>(m_handler.Get());
    EXPECT_EQ(S_OK, Quillmark::QueryWindowPreviewInterface(m_handler.Get(), &m_preview));
    EXPECT_EQ(S_OK, SharedObject<CommandRecorder>::Create(&m_recorderHandler));
    m_recorder = static_cast<CommandRecorder*>(m_recorderHandler.Get());
}

PreviewWindows::~PreviewWindows()
{
    Destroy();
}

void PreviewWindows::Create(bool wait)
{
    ComPtr<IWindowFactory> factory;
    ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&factory));
    ASSERT_EQ(S_OK, factory->CreateWindowWithHandler(20, 20, 700, 520, m_recorderHandler.Get(), nullptr, &m_main));
    m_main->GetWindowHandle(&m_mainWindow);
    ShowWindow(m_mainWindow, SW_SHOW);
    // The main window's handle is already stored here, so if this assertion ends the method early,
    // Destroy still takes the main window down.
    ASSERT_EQ(S_OK, factory->CreateWindowWithHandler(10, 10, 640, 480, m_handler.Get(), m_main.Get(), &m_paneWindowObject));
    m_paneWindowObject->GetWindowHandle(&m_paneWindow);
    if (wait) {
        WaitForStartup();
    }
}

void PreviewWindows::WaitForStartup()
{
    const HANDLE thread = WindowPreviewProbe::StartupThread(*m_pane);
    if (thread != nullptr) {
        // Polls with a zero timeout between messages rather than blocking, so this thread goes on
        // serving messages while the start-up thread runs, for up to 20 seconds. With no thread
        // the wait is skipped.
        ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil(
            [thread] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 20000));
    }
    ASSERT_TRUE(WindowPreviewProbe::Started(*m_pane));
    // The start-up's last message, which applies a mode chosen meanwhile.
    Quillmark::Testing::PumpMessagesFor(50);
}

void PreviewWindows::Destroy()
{
    // Null before Create and after a first Destroy, which makes repeated calls harmless.
    if (m_mainWindow == nullptr) {
        return;
    }
    ComPtr<IWindowLayoutChild> child;
    // The pane is detached while both windows still exist.
    if (SUCCEEDED(m_handler->QueryInterface(IID_PPV_ARGS(&child)))) {
        child->Detach();
    }
    DestroyWindow(m_mainWindow);
    m_mainWindow = nullptr;
    m_paneWindow = nullptr;
    m_paneWindowObject = nullptr;
    m_main = nullptr;
}

std::wstring StoredString(const wchar_t* name)
{
    // Stays as the result when the read stores nothing, which tells a missing value from an empty
    // one.
    std::wstring value = L"(none)";
    Quillmark::ReadRegistryString(name, value);
    return value;
}

std::vector<std::string> CanvasCalls(const Journal& journal, bool withHover)
{
    std::vector<std::string> calls;
    for (const std::string& entry : journal.Entries()) {
        const bool hover = entry.find(".OnMouseEnter ") != std::string::npos ||
                           entry.find(".OnMouseMove ") != std::string::npos ||
                           entry.find(".OnMouseLeave") != std::string::npos;
        // An entry starts with at most one prefix, so it is added once, in journal order.
        // "live.OnMouseMove 3 4" is kept only with withHover.
        for (const char* prefix : {"board.", "player.", "live."}) {
            if (entry.rfind(prefix, 0) == 0 && (withHover || !hover)) {
                calls.push_back(entry);
            }
        }
    }
    return calls;
}

std::vector<HFONT> ControlFonts(HWND dialog)
{
    struct Search {
        HFONT dialogFont;
        std::vector<HFONT> fonts;
    } search{reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), {}};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM context) {
            auto& found = *reinterpret_cast<Search*>(context);
            const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
            // With dialog font A and controls using A, B, B and none, the result is just B.
            if (font != nullptr && font != found.dialogFont &&
                std::find(found.fonts.begin(), found.fonts.end(), font) == found.fonts.end()) {
                found.fonts.push_back(font);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.fonts;
}

size_t LiveFonts(const std::vector<HFONT>& fonts)
{
    // GetObjectType gives 0 for a deleted handle, so fonts gathered while a dialog was open can be
    // counted again after it closes.
    return static_cast<size_t>(
        std::count_if(fonts.begin(), fonts.end(), [](HFONT font) { return GetObjectType(font) == OBJ_FONT; }));
}

} // namespace QuillmarkTest

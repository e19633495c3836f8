// The bars on a screen smaller than the program's design size, where every table rectangle is
// divided by a screen scale of 2. The check runs in a child process on a virtual desktop of
// 500 x 300; the process that starts it reads that screen size too afterwards, so it runs alone.
#include <filesystem>

#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "common/ScreenScale.h"
#include "panes/WindowBottomBar.h"
#include "panes/WindowTopBar.h"
#include "resources/Resource.h"
#include "testing/MessagePump.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace fs = std::filesystem;

constexpr wchar_t kSmallScreenChild[] = L"QUILLMARK_BARS_SMALL_SCREEN";

class SmallScreenBarTest : public BarTest {};

TEST_F(SmallScreenBarTest, ControlsSitAtHalfTheirTableRectangles)
{
    if (GetEnvironmentVariableW(kSmallScreenChild, nullptr, 0) == 0) {
        GTEST_SKIP() << "runs in the child of BarScreenScaleTest";
    }
    ASSERT_EQ(500, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_EQ(2.0f, Quillmark::GetScreenScale());

    MakeBar<Quillmark::WindowBottomBar>(Quillmark::BottomBarIndex);
    // Each value divided by 2 and truncated.
    EXPECT_EQ(ControlWithTip(L"Rotate"), ControlAt(227, 2, 70, 20));
    EXPECT_EQ(ControlWithTip(L"Setting"), ControlAt(2, 2, 20, 20));
    EXPECT_EQ(ControlWithTip(L""), ControlAt(80, 2, 150, 20));
    for (const Control& control : ControlsOf(m_bar)) {
        if (const HWND combo = GetDlgItem(control.handle, IDC_DRAWING_SIZE)) {
            RECT comboRect{};
            GetWindowRect(combo, &comboRect);
            EXPECT_EQ(25, control.rect.left);
            EXPECT_EQ(static_cast<int>((25.0f - static_cast<float>(comboRect.bottom - comboRect.top)) * 0.5f),
                      control.rect.top);
            EXPECT_EQ(50, control.rect.right);
            EXPECT_EQ(20, control.rect.bottom);
            EXPECT_EQ(50, comboRect.right - comboRect.left);
        }
    }
    DestroyWindow(m_bar);

    // The About button and the title keep 7.25 / 2 pixels to the right edge and the top.
    MakeBar<Quillmark::WindowTopBar>(Quillmark::TopBarIndex);
    EXPECT_EQ(ControlWithTip(L"Live Mode"), ControlAt(3, 3, 60, 20));
    EXPECT_EQ(ControlWithTip(L"About"), ControlAt(436, 3, 60, 20));
    EXPECT_NE(nullptr, ControlAt(316, 3, 90, 20)) << "no title";
    Settle();
}

// Starts this program on a virtual desktop of 500 x 300, limited to the test above, and reads
// its result from the report it writes.
TEST(BarScreenScaleTest, SmallScreenHalvesTheBars)
{
    if (GetEnvironmentVariableW(kSmallScreenChild, nullptr, 0) != 0) {
        GTEST_SKIP() << "the child runs only the test of its own";
    }
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const fs::path report = fs::current_path() / "small_screen_bars.xml";
    fs::remove(report);
    std::wstring commandLine = L"explorer.exe /desktop=QuillmarkSmallScreen,500x300 \"" + std::wstring(program) +
                               L"\" --gtest_filter=SmallScreenBarTest.* --gtest_output=xml:" + report.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION desktop{};
    BOOL started = FALSE;
    {
        Quillmark::Testing::ScopedEnvironmentVariable child(kSmallScreenChild, L"1");
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &desktop);
    }
    ASSERT_TRUE(started) << GetLastError();
    // The desktop's process outlives the program it started, so the report tells the end.
    const bool finished = Quillmark::Testing::PumpMessagesUntil(
        [&] {
            std::error_code error;
            return fs::exists(report, error) &&
                   Quillmark::Testing::ReadFileBytes(report.wstring()).find("</testsuites>") != std::string::npos;
        },
        60000);
    if (WaitForSingleObject(desktop.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(desktop.hProcess, 0);
        WaitForSingleObject(desktop.hProcess, 5000);
    }
    CloseHandle(desktop.hThread);
    CloseHandle(desktop.hProcess);
    // The virtual desktop's size stays the display's for every process of the prefix until the
    // display's own settings are put back.
    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(screen.cx, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen.cy, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_TRUE(finished) << "the child wrote no report";
    const std::string result = Quillmark::Testing::ReadFileBytes(report.wstring());
    EXPECT_NE(std::string::npos, result.find("result=\"completed\"")) << result;
    EXPECT_EQ(std::string::npos, result.find("<failure")) << result;
}

} // namespace QuillmarkTest

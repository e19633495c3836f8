// Mouse positions at a screen DPI other than 96. The DPI is read once per process from the
// registry, so the parent test sets it and runs the check in a child copy of this program.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "RecordingHandler.h"
#include "framework/IWindow.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;

constexpr wchar_t kChildVariable[] = L"QUILLMARK_HIGH_DPI_CHILD";

class PositionRecorder : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;
    D2D1_POINT_2F moved{};
    D2D1_POINT_2F pressed{};
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) override
    {
        moved = position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override
    {
        pressed = position;
        return S_OK;
    }
};

// Sets the screen DPI of the prefix's user for the life of the object.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &m_key, nullptr);
        DWORD size = sizeof(m_previous);
        m_hadValue = RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous),
                                      &size) == ERROR_SUCCESS;
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~ScreenDpi()
    {
        if (m_hadValue) {
            RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_previous),
                           sizeof(m_previous));
        } else {
            RegDeleteValueW(m_key, L"LogPixels");
        }
        RegCloseKey(m_key);
    }

private:
    HKEY m_key = nullptr;
    DWORD m_previous = 0;
    bool m_hadValue = false;
};

TEST(HighDpiTest, MousePositionsArriveInDeviceIndependentPixels)
{
    ScreenDpi dpi(144);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_filter=HighDpiChild.*";
    SetEnvironmentVariableW(kChildVariable, L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    SetEnvironmentVariableW(kChildVariable, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, exitCode) << "the child's checks failed; its output is above";
}

TEST(HighDpiChild, PixelPositionsAreScaledBy96OverTheDpi)
{
    if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) {
        GTEST_SKIP() << "runs as the child of MousePositionsArriveInDeviceIndependentPixels";
    }
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<PositionRecorder>::Create(&handler));
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, SharedFactory()->CreateWindowWithHandler(0, 0, 400, 400, handler.Get(), nullptr, &window));
    const HWND handle = HandleOf(window.Get());
    auto* recorder = static_cast<PositionRecorder*>(handler.Get());

    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(150, 300));
    EXPECT_FLOAT_EQ(100.0f, recorder->moved.x);
    EXPECT_FLOAT_EQ(200.0f, recorder->moved.y);
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-30, 45));
    EXPECT_FLOAT_EQ(-20.0f, recorder->pressed.x);
    EXPECT_FLOAT_EQ(30.0f, recorder->pressed.y);
    DestroyWindow(handle);
}

} // namespace QuillmarkTest

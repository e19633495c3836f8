#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "testing/MessagePump.h"
#include "widgets/Button.h"
#include "widgets/ColorButton.h"
#include "widgets/LinearLayout.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/ZoomButton.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;

int g_destroyed = 0;

// Counts the widgets that are gone.
template <class Widget>
class Counted : public Widget {
public:
    ~Counted() override { ++g_destroyed; }
};

// The threads of this process that run code of this program (the widgets' resource threads),
// the calling thread aside. Threads that Wine or the graphics libraries start on their own,
// sometimes late on a loaded machine, do not count.
int ThreadsStartedHere()
{
    using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    constexpr int kThreadQuerySetWin32StartAddress = 9;
    const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    if (query == nullptr) {
        return -1;
    }
    const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const BYTE* imageEnd = image + nt->OptionalHeader.SizeOfImage;

    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            continue; // it ended since the snapshot
        }
        const BYTE* start = nullptr;
        if (query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof(start), nullptr) >= 0 &&
            start >= image && start < imageEnd) {
            ++count;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return count;
}

class LifetimeTest : public WidgetTest {
protected:
    static constexpr int kCycles = 200;
    static constexpr int kWarmUp = 4;

    // Creates and destroys a widget's window over and over: some are destroyed before their
    // resource thread is done, some after they have drawn and been used. Every widget and every
    // thread must be gone at the end.
    template <class Widget>
    void CreateAndDestroy()
    {
        // A few first widgets of every kind of cycle warm the graphics libraries up.
        g_destroyed = 0;
        for (int i = 0; i < kWarmUp; ++i) {
            Cycle<Widget>(i);
        }
        ASSERT_TRUE(PumpMessagesUntil([] { return g_destroyed == kWarmUp; }));
        ASSERT_TRUE(PumpMessagesUntil([] { return ThreadsStartedHere() == 0; }));

        for (int i = kWarmUp; i < kWarmUp + kCycles; ++i) {
            Cycle<Widget>(i);
        }
        EXPECT_TRUE(PumpMessagesUntil([] { return g_destroyed == kWarmUp + kCycles; }, 30000)) << g_destroyed;
        EXPECT_TRUE(PumpMessagesUntil([] { return ThreadsStartedHere() == 0; }, 30000))
            << ThreadsStartedHere() << " threads of the program's own still run";
    }

    template <class Widget>
    void Cycle(int i)
    {
        Made made = Make<Counted<Widget>>(10 + i % 7, 10, 120, 40);
        ASSERT_TRUE(made.window);
        if (i % 4 == 1) {
            PumpMessagesFor(30);
            Use(made);
        }
        DestroyWindow(made.handle);
        if (i % 4 == 2) {
            PumpMessagesFor(5);
        }
    }

    static void Use(const Made& made)
    {
        if (ComPtr<IButton> button = made.As<IButton>()) {
            button->SetState(Quillmark::ButtonState::Selected);
            SendMessageW(made.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            SendMessageW(made.handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        if (ComPtr<ISlider> slider = made.As<ISlider>()) {
            slider->SetValue(10);
            SendMessageW(made.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20));
            SendMessageW(made.handle, WM_LBUTTONUP, 0, MAKELPARAM(60, 20));
        }
        if (ComPtr<IText> text = made.As<IText>()) {
            text->ShowTimedText(L"Tip", 1);
        }
    }
};

TEST_F(LifetimeTest, Button) { CreateAndDestroy<Quillmark::Button>(); }
TEST_F(LifetimeTest, ColorButton) { CreateAndDestroy<Quillmark::ColorButton>(); }
TEST_F(LifetimeTest, ZoomButton) { CreateAndDestroy<Quillmark::ZoomButton>(); }
TEST_F(LifetimeTest, Slider) { CreateAndDestroy<Quillmark::Slider>(); }
TEST_F(LifetimeTest, Text) { CreateAndDestroy<Quillmark::Text>(); }

TEST_F(LifetimeTest, LinearLayout)
{
    g_destroyed = 0;
    for (int i = 0; i < kCycles; ++i) {
        ComPtr<IWindowLayout> layout;
        ASSERT_EQ(S_OK, Quillmark::SharedObject<Counted<Quillmark::LinearLayout>>::Create(&layout));
        Made child = Make<Counted<Quillmark::Button>>(10, 10, 40, 40);
        unsigned int index = 0;
        layout->SetMainWindow(m_host.Get());
        layout->InsertChildWindow(child.window.Get(), &index);
        EXPECT_EQ(S_OK, layout->UpdateLayout());
        DestroyWindow(child.handle);
    }
    EXPECT_TRUE(PumpMessagesUntil([] { return g_destroyed == 2 * kCycles; }, 30000)) << g_destroyed;
}

} // namespace QuillmarkTest

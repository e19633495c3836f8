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

int ThreadsOfThisProcess()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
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
        // A few first widgets of every kind of cycle start the threads that the graphics
        // libraries keep for the whole process.
        g_destroyed = 0;
        for (int i = 0; i < kWarmUp; ++i) {
            Cycle<Widget>(i);
        }
        ASSERT_TRUE(PumpMessagesUntil([] { return g_destroyed == kWarmUp; }));
        PumpMessagesFor(300);
        const int baseline = ThreadsOfThisProcess();
        ASSERT_GT(baseline, 0);

        for (int i = kWarmUp; i < kWarmUp + kCycles; ++i) {
            Cycle<Widget>(i);
        }
        EXPECT_TRUE(PumpMessagesUntil([] { return g_destroyed == kWarmUp + kCycles; }, 30000)) << g_destroyed;
        EXPECT_TRUE(PumpMessagesUntil([&] { return ThreadsOfThisProcess() <= baseline; }, 30000))
            << ThreadsOfThisProcess() << " threads, " << baseline << " before";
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

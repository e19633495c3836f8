#include <algorithm>
#include <atomic>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ChildWindowTable.h"
#include "app/QuillmarkLayout.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/IWindowFactory.h"
#include "framework/WindowFactory.h"
#include "testing/MessagePump.h"

namespace QuillmarkTest {

using Quillmark::BottomBarIndex;
using Quillmark::BottomRightBarIndex;
using Quillmark::ChildWindowCount;
using Quillmark::LeftBarIndex;
using Quillmark::RightBarIndex;
using Quillmark::TopBarIndex;
using Quillmark::ChildWindowTable;
using Quillmark::ComPtr;
using Quillmark::QuillmarkLayout;
using Quillmark::SharedObject;

HWND HandleOf(IWindow* window)
{
    HWND handle = nullptr;
    window->GetWindowHandle(&handle);
    return handle;
}

// A frameless main window, so its client area has exactly the given size, with the six
// children at their table rectangles.
class LayoutFixture {
public:
    LayoutFixture(int width, int height, unsigned int children = ChildWindowCount)
    {
        Quillmark::WindowApiHelpers::GetSharedWindowFactory(&m_factory);
        m_factory->CreateWindowWithStyle(0, 0, width, height, nullptr, nullptr, WS_POPUP | WS_CLIPCHILDREN, &m_main);
        SharedObject<QuillmarkLayout>::Create(&m_layout);
        m_layout->SetMainWindow(m_main.Get());
        for (unsigned int i = 0; i < children; ++i) {
            const auto& rect = ChildWindowTable[i];
            ComPtr<IWindow> child;
            m_factory->CreateWindowWithoutHandler(rect.x, rect.y, rect.width, rect.height, m_main.Get(), &child);
            unsigned int index = 0;
            m_layout->InsertChildWindow(child.Get(), &index);
            m_children.push_back(child);
        }
    }
    ~LayoutFixture() { DestroyWindow(HandleOf(m_main.Get())); }

    // Shown without taking the focus, laid out and painted.
    HRESULT ShowLaidOut() const
    {
        ShowWindow(Main(), SW_SHOWNOACTIVATE);
        const HRESULT hr = m_layout->UpdateLayout();
        UpdateWindow(Main());
        return hr;
    }
    IWindowLayout* Layout() const { return m_layout.Get(); }
    HWND Main() const { return HandleOf(m_main.Get()); }
    HWND Child(unsigned int index) const { return HandleOf(m_children[index].Get()); }

    // x, y, width, height in the main window's client area.
    RECT Placement(unsigned int index) const
    {
        RECT rect{};
        const HWND child = HandleOf(m_children[index].Get());
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
        return RECT{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

private:
    ComPtr<IWindowFactory> m_factory;
    ComPtr<IWindow> m_main;
    ComPtr<IWindowLayout> m_layout;
    std::vector<ComPtr<IWindow>> m_children;
};

void ExpectPlacements(const LayoutFixture& fixture, const std::vector<RECT>& expected)
{
    for (unsigned int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "child " << i);
        const RECT placement = fixture.Placement(i);
        EXPECT_EQ(expected[i].left, placement.left);
        EXPECT_EQ(expected[i].top, placement.top);
        EXPECT_EQ(expected[i].right, placement.right) << "width";
        EXPECT_EQ(expected[i].bottom, placement.bottom) << "height";
    }
}

TEST(QuillmarkLayoutTest, DesignSizeKeepsTheTable)
{
    LayoutFixture fixture(1000, 600);
    EXPECT_EQ(S_OK, fixture.Layout()->UpdateLayout());
    ExpectPlacements(fixture, {{0, 0, 1000, 50},
                               {0, 550, 650, 50},
                               {650, 550, 350, 50},
                               {0, 50, 50, 496},
                               {950, 50, 50, 496},
                               {50, 50, 900, 500}});
}

TEST(QuillmarkLayoutTest, LargerClientAreaStretchesTopBarAndPreview)
{
    LayoutFixture fixture(1200, 700);
    EXPECT_EQ(S_OK, fixture.Layout()->UpdateLayout());
    ExpectPlacements(fixture, {{0, 0, 1200, 50},
                               {0, 650, 650, 50},
                               {850, 650, 350, 50},
                               {0, 50, 50, 496},
                               {1150, 50, 50, 496},
                               {50, 50, 1100, 600}});
}

// The canvas's presenter, drawing for the pane's size before the layout when the layout comes,
// under Wine also reaches where the pane no longer lies: there, once that draw is over, the
// window's background shows, between the bars too, painted by the layout's own paint that comes
// back for the drawing lock rather than wait for it, without waiting for the window's own paint.
TEST(QuillmarkLayoutTest, WhereThePaneLayShowsTheBackgroundOnceTheLayoutIsDone)
{
    LayoutFixture fixture(1280, 1000);
    const HWND main = fixture.Main();
    ASSERT_EQ(S_OK, fixture.ShowLaidOut());
    // Between the two bottom bars, and below the right bar, once the window is 1200 x 700.
    const std::vector<POINT> places{{750, 675}, {1175, 600}};

    std::promise<void> drawing;
    std::promise<void> layoutComing;
    std::thread presenter([&] {
        const std::lock_guard<std::recursive_mutex> lock(Quillmark::GraphicsApiHelpers::DrawingLock());
        drawing.set_value();
        layoutComing.get_future().wait();
        // The layout waits for this draw meanwhile.
        Sleep(300);
        const HDC dc = GetDC(main);
        for (const POINT place : places) {
            const RECT spot{place.x - 5, place.y - 5, place.x + 5, place.y + 5};
            FillRect(dc, &spot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        ReleaseDC(main, dc);
    });
    drawing.get_future().wait();
    SetWindowPos(main, nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layoutComing.set_value();
    EXPECT_EQ(S_OK, fixture.Layout()->UpdateLayout());
    presenter.join();

    const HDC dc = GetDC(main);
    const auto background = [&] {
        return std::all_of(places.begin(), places.end(), [&](const POINT place) {
            return GetPixel(dc, place.x, place.y) == RGB(235, 235, 235);
        });
    };
    // The paint the size change asked of the window would show the background too: left out, so
    // that what shows it is the layout's own.
    ValidateRect(main, nullptr);
    Quillmark::Testing::PumpMessagesUntil(background, 10000);
    for (const POINT place : places) {
        EXPECT_EQ(RGB(235, 235, 235), GetPixel(dc, place.x, place.y)) << place.x << ", " << place.y;
    }
    ReleaseDC(main, dc);
}

// Counts the paints of windows, in the order they come, by standing in for their window
// procedure while it lasts. The window's thread only.
class PaintCounter {
public:
    explicit PaintCounter(const std::vector<HWND>& windows)
    {
        s_counter = this;
        for (const HWND window : windows) {
            m_procedures[window] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::Procedure)));
        }
    }
    ~PaintCounter()
    {
        for (const auto& [window, procedure] : m_procedures) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
        }
        s_counter = nullptr;
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int Paints(HWND window) const
    {
        const auto found = m_paints.find(window);
        return found == m_paints.end() ? 0 : found->second;
    }
    // Paints of the window that came once the flag was set.
    int PaintsAfter(HWND window) const
    {
        const auto found = m_paintsAfter.find(window);
        return found == m_paintsAfter.end() ? 0 : found->second;
    }
    void StartCountingAfter(const std::atomic<bool>* flag) { m_after = flag; }
    // Read by any thread.
    int Total() const { return m_total; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        PaintCounter& counter = *s_counter;
        if (message == WM_PAINT) {
            ++counter.m_total;
            ++counter.m_paints[window];
            if (counter.m_after != nullptr && counter.m_after->load()) {
                ++counter.m_paintsAfter[window];
            }
        }
        return CallWindowProcW(counter.m_procedures[window], window, message, wParam, lParam);
    }

    static inline PaintCounter* s_counter = nullptr;
    std::map<HWND, WNDPROC> m_procedures;
    std::map<HWND, int> m_paints;
    std::map<HWND, int> m_paintsAfter;
    const std::atomic<bool>* m_after = nullptr;
    std::atomic<int> m_total{0};
};

constexpr unsigned int kBars[] = {TopBarIndex, BottomBarIndex, BottomRightBarIndex, LeftBarIndex, RightBarIndex};

std::vector<HWND> BarsOf(const LayoutFixture& fixture)
{
    std::vector<HWND> bars;
    for (const unsigned int index : kBars) {
        bars.push_back(fixture.Child(index));
    }
    return bars;
}

// The bars are painted in their new place once a layout, when no other thread draws: a second
// paint of each, as many widgets as the bars hold, kept the window's thread from the pointer for
// nothing.
TEST(QuillmarkLayoutTest, WithNoOtherDrawTheLayoutPaintsEachBarOnce)
{
    LayoutFixture fixture(1280, 1000);
    const HWND main = fixture.Main();
    ASSERT_EQ(S_OK, fixture.ShowLaidOut());
    for (const SIZE size : {SIZE{1200, 700}, SIZE{1280, 1000}}) {
        SetWindowPos(main, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Whatever the size change asked to be painted is painted first.
        UpdateWindow(main);
        RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const PaintCounter counter(BarsOf(fixture));
        ASSERT_EQ(S_OK, fixture.Layout()->UpdateLayout());
        for (const unsigned int index : kBars) {
            EXPECT_EQ(1, counter.Paints(fixture.Child(index))) << "bar " << index << " at " << size.cx << " x " << size.cy;
        }
    }
}

// A draw of another thread under way when the layout comes may reach where the bars now lie:
// they are shown at once and painted again once it is over, when the window's thread comes back
// for the drawing lock, without having waited for it.
TEST(QuillmarkLayoutTest, ADrawUnderWayHasTheBarsPaintedAgainAfterIt)
{
    LayoutFixture fixture(1280, 1000);
    const HWND main = fixture.Main();
    ASSERT_EQ(S_OK, fixture.ShowLaidOut());

    SetWindowPos(main, nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(main);
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PaintCounter counter(BarsOf(fixture));
    std::atomic<bool> drawn{false};
    counter.StartCountingAfter(&drawn);
    std::promise<void> drawing;
    // The draw under way ends once each bar was painted, or after a while when they are not
    // painted before it ends.
    std::thread presenter([&] {
        const std::lock_guard<std::recursive_mutex> lock(Quillmark::GraphicsApiHelpers::DrawingLock());
        drawing.set_value();
        for (const DWORD start = GetTickCount(); counter.Total() < static_cast<int>(std::size(kBars)) &&
                                                 GetTickCount() - start < 5000;) {
            Sleep(5);
        }
        drawn = true;
    });
    drawing.get_future().wait();
    EXPECT_EQ(S_OK, fixture.Layout()->UpdateLayout());
    presenter.join();
    const auto paintedAfter = [&] {
        return std::all_of(std::begin(kBars), std::end(kBars),
                           [&](const unsigned int index) { return counter.PaintsAfter(fixture.Child(index)) > 0; });
    };
    EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil(paintedAfter, 10000));
    // Long enough for a paint owed twice to come again.
    Quillmark::Testing::PumpMessagesFor(300);
    for (const unsigned int index : kBars) {
        EXPECT_EQ(1, counter.PaintsAfter(fixture.Child(index))) << "bar " << index;
        EXPECT_LE(1, counter.Paints(fixture.Child(index)) - counter.PaintsAfter(fixture.Child(index)))
            << "bar " << index << " was not shown before the draw under way was over";
    }
}

// A minimised main window has an empty client area.
TEST(QuillmarkLayoutTest, EmptyClientAreaGivesNoNegativeSizes)
{
    LayoutFixture fixture(0, 0);
    EXPECT_EQ(S_OK, fixture.Layout()->UpdateLayout());
    const RECT top = fixture.Placement(0);
    EXPECT_EQ(0, top.right);
    const RECT preview = fixture.Placement(5);
    EXPECT_EQ(0, preview.right);
    EXPECT_EQ(0, preview.bottom);
    EXPECT_EQ(-50, fixture.Placement(1).top);
}

TEST(QuillmarkLayoutTest, NeedsAllSixChildren)
{
    LayoutFixture fixture(1000, 600, 5);
    EXPECT_EQ(E_UNEXPECTED, fixture.Layout()->UpdateLayout());
    ComPtr<IWindowLayout> empty;
    ASSERT_EQ(S_OK, SharedObject<QuillmarkLayout>::Create(&empty));
    EXPECT_EQ(E_UNEXPECTED, empty->UpdateLayout());
}

} // namespace QuillmarkTest

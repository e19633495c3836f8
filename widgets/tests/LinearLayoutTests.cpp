/*
 * Drives a linear layout with real child windows under a host window and checks where they end up
 * on screen. The fixture holds one layout object through two interfaces: one takes children and
 * runs the layout pass, the other sets origin, spacing, direction and visibility. Tests insert
 * children first, usually name the host as main window, then call UpdateLayout and read positions
 * back from the native windows.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/LinearLayout.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::LinearLayout;

class LinearLayoutTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_EQ(S_OK, Quillmark::SharedObject<LinearLayout>::Create(&m_layout));
        ASSERT_EQ(S_OK, Quillmark::QueryLinearLayoutInterface(m_layout.Get(), &m_linear));
    }

    // Children of the host, inserted in order, each with its own size.
    void AddChildren(std::initializer_list<SIZE> sizes)
    {
        // A fatal assertion here leaves only this helper, so the calling test would carry on with
        // fewer children.
        for (const SIZE& size : sizes) {
            ComPtr<IWindow> child;
            ASSERT_EQ(S_OK, m_factory->CreateWindowWithoutHandler(300, 300, size.cx, size.cy, m_host.Get(), &child));
            unsigned int index = 0;
            ASSERT_EQ(S_OK, m_layout->InsertChildWindow(child.Get(), &index));
            m_children.push_back(child);
        }
    }

    // Top left corner in the host's client coordinates, the ones children are created in. The
    // rectangle stays zero if its window is gone, so ask only for living children.
    POINT PositionOf(size_t index) const
    {
        HWND handle = nullptr;
        m_children[index]->GetWindowHandle(&handle);
        RECT rect{};
        GetWindowRect(handle, &rect);
        POINT corner{rect.left, rect.top};
        ScreenToClient(m_hostHandle, &corner);
        return corner;
    }

    ComPtr<IWindowLayout> m_layout;
    ComPtr<ILinearLayout> m_linear;
    // Kept in insertion order, so an index here is also the child's place in the row or column.
    std::vector<ComPtr<IWindow>> m_children;
};

TEST_F(LinearLayoutTest, PlacesChildrenInARowOrAColumnFromTheTruncatedOrigin)
{
    AddChildren({{40, 30}, {50, 30}, {60, 30}});
    m_layout->SetMainWindow(m_host.Get());
    EXPECT_EQ(S_OK, m_linear->SetOrigin(10.7f, 5.2f));
    EXPECT_EQ(S_OK, m_linear->SetSpacing(4.9f));

    struct Case {
        int vertical;
        POINT expected[3];
    };
    // Origin and spacing lose their fractions before they are added: across, 10 + 40 + 4 = 54 and
    // 54 + 50 + 4 = 108; down, 5 + 30 + 4 = 39 and 39 + 30 + 4 = 73.
    const Case cases[] = {
        {0, {{10, 5}, {54, 5}, {108, 5}}},
        {1, {{10, 5}, {10, 39}, {10, 73}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, m_linear->SetVertical(c.vertical));
        EXPECT_EQ(S_OK, m_layout->UpdateLayout());
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(c.expected[i].x, PositionOf(i).x) << "vertical " << c.vertical << ", child " << i;
            EXPECT_EQ(c.expected[i].y, PositionOf(i).y) << "vertical " << c.vertical << ", child " << i;
        }
    }
    // Children keep their sizes.
    unsigned int width = 0;
    unsigned int height = 0;
    m_children[2]->GetSize(&width, &height);
    EXPECT_EQ(60u, width);
    EXPECT_EQ(30u, height);
}

TEST_F(LinearLayoutTest, FailingChildDoesNotStopThePass)
{
    AddChildren({{40, 30}, {50, 30}, {60, 30}});
    m_layout->SetMainWindow(m_host.Get());
    m_linear->SetOrigin(10.0f, 5.0f);
    m_linear->SetSpacing(4.0f);
    // A child whose native window is gone can be neither moved nor measured.
    HWND second = nullptr;
    m_children[1]->GetWindowHandle(&second);
    DestroyWindow(second);

    EXPECT_EQ(S_OK, m_layout->UpdateLayout());
    EXPECT_EQ(10, PositionOf(0).x);
    // The lost child counts as zero wide but still takes its spacing: 10 + 40 + 4 = 54, then 54 +
    // 0 + 4 = 58.
    EXPECT_EQ(58, PositionOf(2).x);

    // Only the last child's result counts.
    HWND third = nullptr;
    m_children[2]->GetWindowHandle(&third);
    DestroyWindow(third);
    EXPECT_TRUE(FAILED(m_layout->UpdateLayout()));
}

TEST_F(LinearLayoutTest, WithoutAMainWindowNothingIsPlaced)
{
    AddChildren({{40, 30}});
    m_linear->SetOrigin(77.0f, 66.0f);
    EXPECT_TRUE(FAILED(m_layout->UpdateLayout()));
    // Still the 300, 300 that AddChildren created it at, not the origin.
    EXPECT_EQ(300, PositionOf(0).x);
    EXPECT_EQ(300, PositionOf(0).y);
}

TEST_F(LinearLayoutTest, ShowChildrenHidesAndShowsTheWholeGroup)
{
    AddChildren({{40, 30}, {50, 30}});
    EXPECT_EQ(S_OK, m_linear->ShowChildren(false));
    for (const auto& child : m_children) {
        HWND handle = nullptr;
        child->GetWindowHandle(&handle);
        EXPECT_FALSE(IsWindowVisible(handle));
    }
    EXPECT_EQ(S_OK, m_linear->ShowChildren(true));
    for (const auto& child : m_children) {
        HWND handle = nullptr;
        child->GetWindowHandle(&handle);
        // IsWindowVisible also needs every parent visible, so this relies on the host being shown.
        EXPECT_TRUE(IsWindowVisible(handle));
    }
}

TEST_F(LinearLayoutTest, QueryForIUnknownGivesTheLinearLayoutInterface)
{
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, m_layout->QueryInterface(IID_PPV_ARGS(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(m_linear.Get()), unknown.Get());
    // Starts at 1 so that the 0 below must come from the call.
    unsigned int count = 1;
    EXPECT_EQ(S_OK, m_layout->GetChildWindowCount(&count));
    EXPECT_EQ(0u, count);
}

} // namespace QuillmarkTest

/*
 * Checks the three questions a hit test answers: where a text position lies, which cluster is
 * under a point, and which rectangles cover a range. Each test builds a layout with MakeLayout,
 * which also stores the line and cluster metrics. The expected coordinates are worked out from
 * those metrics instead of being fixed numbers, so they hold for whatever widths the font gives.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "canvas/TextHitTest.h"

namespace QuillmarkTest {

using namespace Quillmark;

// These run the layout's own hit tests where it has them and the answer from its metrics where
// it has not; either way the answers must place text as the layout draws it.
class TextHitTestTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, GraphicsApiHelpers::GetDWriteFactory(&m_factory));
        m_format = ArialFormat(m_factory.Get(), 20.0f);
    }

    // Must run before LeftOf() or either metrics vector is used, since it refills them for the new
    // text.
    void MakeLayout(const std::wstring& text)
    {
        m_layout = nullptr;
        ASSERT_EQ(S_OK, m_factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), m_format.Get(),
                                                    300.0f, 200.0f, &m_layout));
        UINT32 count = 0;
        // Asks only for the count. With no buffer the call reports that the space is too small, so
        // its result is not checked; the second call, with room, must succeed.
        m_layout->GetLineMetrics(nullptr, 0, &count);
        m_lines.resize(count);
        ASSERT_EQ(S_OK, m_layout->GetLineMetrics(m_lines.data(), count, &count));
        m_layout->GetClusterMetrics(nullptr, 0, &count);
        m_clusters.resize(count);
        ASSERT_EQ(S_OK, m_layout->GetClusterMetrics(m_clusters.data(), count, &count));
    }

    // The left edge of the cluster starting at the position, on its line.
    float LeftOf(UINT32 position, UINT32 lineStart)
    {
        // Adds the widths of the clusters from the line's start up to the position. In "ab\r\ncd",
        // LeftOf(5, 4) is the width of "c" alone. A position at the end of a line's text gives the
        // right edge of its last character.
        float x = 0.0f;
        UINT32 at = 0;
        for (const DWRITE_CLUSTER_METRICS& cluster : m_clusters) {
            if (at >= lineStart && at < position) {
                x += cluster.width;
            }
            // Advances by the cluster's length in units, so a surrogate pair moves it by two.
            at += cluster.length;
        }
        return x;
    }

    ComPtr<IDWriteFactory> m_factory;
    ComPtr<IDWriteTextFormat> m_format;
    ComPtr<IDWriteTextLayout> m_layout;
    std::vector<DWRITE_LINE_METRICS> m_lines;
    std::vector<DWRITE_CLUSTER_METRICS> m_clusters;
};

TEST_F(TextHitTestTest, PositionsLieOnTheirLineAtTheirCluster)
{
    // The units are a 0, b 1, CR 2, LF 3, c 4, d 5 and the pair 6 and 7, so the second line starts
    // at 4.
    MakeLayout(L"ab\r\ncd\xD840\xDC00");
    const float lineHeight = m_lines[0].height;
    struct Case {
        UINT32 position;
        // TRUE asks for the cluster's far edge: position 1 trailing is the right side of "b",
        // which is LeftOf(2, 0).
        BOOL trailing;
        UINT32 clusterStart;
        UINT32 clusterLength;
        float x;
        float y;
    };
    const Case cases[] = {
        {0, FALSE, 0, 1, 0.0f, 0.0f},
        {1, TRUE, 1, 1, LeftOf(2, 0), 0.0f},
        {4, FALSE, 4, 1, 0.0f, lineHeight},
        // Inside a surrogate pair: its whole cluster.
        {7, FALSE, 6, 2, LeftOf(6, 4), lineHeight},
        // Past the end: the last cluster.
        {100, TRUE, 6, 2, LeftOf(8, 4), lineHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Values no case expects, so an output left unwritten fails the checks.
        float x = -1.0f;
        float y = -1.0f;
        DWRITE_HIT_TEST_METRICS metrics{};
        ASSERT_EQ(S_OK, TextHitTest::TextPosition(m_layout.Get(), c.position, c.trailing, &x, &y, &metrics));
        EXPECT_EQ(c.clusterStart, metrics.textPosition);
        EXPECT_EQ(c.clusterLength, metrics.length);
        EXPECT_NEAR(c.x, x, 0.01f);
        EXPECT_NEAR(c.y, y, 0.01f);
        EXPECT_NEAR(lineHeight, metrics.height, 0.01f);
    }
}

TEST_F(TextHitTestTest, EndOfTextAfterALineBreakIsOnTheEmptyLastLine)
{
    MakeLayout(L"ab\r\n");
    float x = -1.0f;
    float y = -1.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    // Position 4 is the text's length. No cluster is there, so the answer has length 0 and lies at
    // x 0, one line down.
    ASSERT_EQ(S_OK, TextHitTest::TextPosition(m_layout.Get(), 4, FALSE, &x, &y, &metrics));
    EXPECT_EQ(4u, metrics.textPosition);
    EXPECT_EQ(0u, metrics.length);
    EXPECT_EQ(0.0f, x);
    EXPECT_NEAR(m_lines[0].height, y, 0.01f);
}

TEST_F(TextHitTestTest, PointsFindTheClusterUnderThemAndItsNearerSide)
{
    MakeLayout(L"ab\r\ncd");
    const float lineHeight = m_lines[0].height;
    const float aWidth = LeftOf(1, 0);
    struct Case {
        const char* name;
        float x;
        float y;
        UINT32 position;
        BOOL trailing;
        BOOL inside;
    };
    // Quarters of the width of "a" stay clear of its middle, where the side changes. A point
    // beyond the text still gets the nearest cluster, with inside FALSE: y 150 is below both lines
    // and yields the last one.
    const Case cases[] = {
        {"left half of a", aWidth * 0.25f, 5.0f, 0, FALSE, TRUE},
        {"right half of a", aWidth * 0.75f, 5.0f, 0, TRUE, TRUE},
        // Past the end of a line: beside its last character, never on its line break.
        {"past the first line", 250.0f, 5.0f, 1, TRUE, FALSE},
        {"second line", 1.0f, lineHeight + 5.0f, 4, FALSE, TRUE},
        {"below the text", 1.0f, 150.0f, 4, FALSE, FALSE},
        {"left of the text", -5.0f, 5.0f, 0, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither TRUE nor FALSE, so a flag that was not written is noticed.
        BOOL trailing = -1;
        BOOL inside = -1;
        DWRITE_HIT_TEST_METRICS metrics{};
        ASSERT_EQ(S_OK, TextHitTest::Point(m_layout.Get(), c.x, c.y, &trailing, &inside, &metrics));
        EXPECT_EQ(c.position, metrics.textPosition);
        EXPECT_EQ(c.trailing, trailing);
        EXPECT_EQ(c.inside, inside);
    }
}

TEST_F(TextHitTestTest, RangeGivesOneRectangleForEachLineItCovers)
{
    MakeLayout(L"ab\r\ncd");
    const float lineHeight = m_lines[0].height;
    std::vector<DWRITE_HIT_TEST_METRICS> pieces;
    // Units 1 to 4 are "b", CR, LF and "c", which makes one piece on each line. The origin 10, 20
    // is added to both.
    ASSERT_EQ(S_OK, TextHitTest::TextRange(m_layout.Get(), 1, 4, 10.0f, 20.0f, &pieces));
    ASSERT_EQ(2u, pieces.size());
    EXPECT_NEAR(10.0f + LeftOf(1, 0), pieces[0].left, 0.01f);
    EXPECT_NEAR(20.0f, pieces[0].top, 0.01f);
    EXPECT_NEAR(10.0f, pieces[1].left, 0.01f);
    EXPECT_NEAR(20.0f + lineHeight, pieces[1].top, 0.01f);
    // The second piece ends after "c", so its width leaves out "d".
    EXPECT_NEAR(LeftOf(5, 4), pieces[1].width, 0.01f);

    // An empty range is a rectangle of no width where it starts.
    ASSERT_EQ(S_OK, TextHitTest::TextRange(m_layout.Get(), 5, 0, 0.0f, 0.0f, &pieces));
    // The vector still held the first call's two pieces; a size of one shows that they are
    // replaced, not added to.
    ASSERT_EQ(1u, pieces.size());
    EXPECT_NEAR(LeftOf(5, 4), pieces[0].left, 0.01f);
    EXPECT_NEAR(lineHeight, pieces[0].top, 0.01f);
    EXPECT_EQ(0.0f, pieces[0].width);
}

TEST_F(TextHitTestTest, EmptyTextHitsItsStart)
{
    MakeLayout(L"");
    float x = -1.0f;
    float y = -1.0f;
    DWRITE_HIT_TEST_METRICS metrics{};
    // Far past the end of a text with no clusters, so it must fall back to position 0.
    ASSERT_EQ(S_OK, TextHitTest::TextPosition(m_layout.Get(), 0xFFFFFFFF, TRUE, &x, &y, &metrics));
    EXPECT_EQ(0u, metrics.textPosition);
    EXPECT_EQ(0u, metrics.length);
    // Starts as TRUE, so the FALSE expected below has to come from the call.
    BOOL trailing = TRUE;
    BOOL inside = TRUE;
    ASSERT_EQ(S_OK, TextHitTest::Point(m_layout.Get(), 30.0f, 5.0f, &trailing, &inside, &metrics));
    EXPECT_EQ(0u, metrics.textPosition);
    EXPECT_FALSE(trailing);
}

} // namespace QuillmarkTest

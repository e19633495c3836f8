/*
 * Runs the layout editor against real DirectWrite layouts and reads the formatting back position
 * by position. The fixture holds a layout together with the string it was made from; the editor is
 * handed both and has to keep them in step through removing, inserting, formatting, resizing and
 * clearing. Most tests start from three runs that differ in weight and colour, so formatting that
 * slips by a single character shows. The last test covers the mapping of exceptions to HRESULT
 * values.
 */
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "canvas/DrawingEffect.h"
#include "canvas/LayoutEditor.h"

namespace QuillmarkTest {

using namespace Quillmark;

class LayoutEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, GraphicsApiHelpers::GetDWriteFactory(&m_factory));
        m_format = ArialFormat(m_factory.Get(), 16.0f);
    }

    // Text and layout are replaced together, since the editor takes them as a pair. A failed
    // ASSERT in here leaves this helper but not the test that called it.
    void MakeLayout(const wchar_t* text)
    {
        m_text = text;
        m_layout = nullptr;
        ASSERT_EQ(S_OK, m_factory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()),
                                                    m_format.Get(), 300.0f, 200.0f, &m_layout));
    }

    DWRITE_FONT_WEIGHT WeightAt(UINT32 position)
    {
        // Starts at a weight that no test expects, so a read that fails cannot pass for normal or
        // bold.
        DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_THIN;
        EXPECT_EQ(S_OK, m_layout->GetFontWeight(position, &weight, nullptr));
        return weight;
    }

    // Gives 0 where no effect is set, which differs from the opaque colours the tests look for. An
    // effect that is set must be a DrawingEffect, because the result of the conversion is used
    // without a check.
    UINT32 ColorAt(UINT32 position)
    {
        ComPtr<IUnknown> effect;
        m_layout->GetDrawingEffect(position, &effect, nullptr);
        return effect ? DrawingEffect::FromUnknown(effect.Get())->GetColor() : 0;
    }

    float SizeAt(UINT32 position)
    {
        float size = 0.0f;
        m_layout->GetFontSize(position, &size, nullptr);
        return size;
    }

    // A text with a bold run in its middle: "aaa" normal, "BBB" bold, "ccc" normal, each run
    // with an effect of its own, the last one running on past the end as the canvas sets it.
    void MakeRuns()
    {
        MakeLayout(L"aaaBBBccc");
        m_layout->SetFontWeight(DWRITE_FONT_WEIGHT_BOLD, DWRITE_TEXT_RANGE{3, 3});
        // The ComPtr is a temporary that ends with the statement; the layout keeps the effect
        // alive through its own reference.
        m_layout->SetDrawingEffect(ComPtr<DrawingEffect>(new DrawingEffect(0xFF0000AA)).Get(), DWRITE_TEXT_RANGE{0, 3});
        m_layout->SetDrawingEffect(ComPtr<DrawingEffect>(new DrawingEffect(0xFF00BB00)).Get(), DWRITE_TEXT_RANGE{3, 3});
        m_layout->SetDrawingEffect(ComPtr<DrawingEffect>(new DrawingEffect(0xFFCC0000)).Get(), TextRangeFrom(6));
    }

    ComPtr<IDWriteFactory> m_factory;
    ComPtr<IDWriteTextFormat> m_format;
    ComPtr<IDWriteTextLayout> m_layout;
    std::wstring m_text;
};

TEST_F(LayoutEditorTest, RemovingAcrossRunsKeepsEachRunsWeightWhereItMoved)
{
    struct Case {
        UINT32 position;
        UINT32 count;
        const wchar_t* text;
        const char* bold; // one letter a unit: B bold, n normal
    };
    // The cases cut across one border, across both, and along a border. Removing 3 at 2 takes
    // "aBB" out of "aaaBBBccc" and leaves "aaBccc", so the one bold character left has moved from
    // position 5 to 2. Removing 7 at 1 swallows the whole bold run, and removing 3 at 6 takes
    // exactly the last run.
    const Case cases[] = {
        {2, 3, L"aaBccc", "nnBnnn"},
        {4, 3, L"aaaBcc", "nnnBnn"},
        {0, 4, L"BBccc", "BBnnn"},
        {1, 7, L"ac", "nn"},
        {6, 3, L"aaaBBB", "nnnBBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "remove " << c.count << " at " << c.position);
        // Each case needs fresh runs, because the removal before it changed both the text and the
        // layout.
        MakeRuns();
        LayoutEditor editor(m_factory.Get());
        ASSERT_EQ(S_OK, editor.RemoveText(m_layout, m_text, c.position, c.count));
        EXPECT_EQ(c.text, m_text);
        for (UINT32 i = 0; i < m_text.size(); ++i) {
            const bool bold = c.bold[i] == 'B';
            EXPECT_EQ(bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL, WeightAt(i)) << "unit " << i;
        }
    }
}

TEST_F(LayoutEditorTest, RemovingKeepsEachRunsEffectAndTheLayoutSettings)
{
    MakeRuns();
    // Both settings differ from DirectWrite's defaults, so an edit that ends in a new layout
    // without copying them would be noticed.
    m_layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    m_layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    LayoutEditor editor(m_factory.Get());
    ASSERT_EQ(S_OK, editor.RemoveText(m_layout, m_text, 2, 3));
    // The text is now "aaBccc": position 1 lies in the first run, 2 is what remains of the second,
    // and 3 begins the third.
    EXPECT_EQ(0xFF0000AAu, ColorAt(1));
    EXPECT_EQ(0xFF00BB00u, ColorAt(2));
    EXPECT_EQ(0xFFCC0000u, ColorAt(3));
    EXPECT_EQ(DWRITE_TEXT_ALIGNMENT_CENTER, m_layout->GetTextAlignment());
    EXPECT_EQ(DWRITE_WORD_WRAPPING_NO_WRAP, m_layout->GetWordWrapping());
    EXPECT_EQ(300.0f, m_layout->GetMaxWidth());
    // What was formatted at the old end carries on after the new end.
    EXPECT_EQ(0xFFCC0000u, ColorAt(static_cast<UINT32>(m_text.size())));
}

TEST_F(LayoutEditorTest, RemovingPastTheEndChangesNothing)
{
    MakeRuns();
    IDWriteTextLayout* before = m_layout.Get();
    LayoutEditor editor(m_factory.Get());
    // The text has 9 characters, so position 10 lies beyond its end. This counts as success, and
    // the pointer compared below shows that the very same layout is still in place.
    ASSERT_EQ(S_OK, editor.RemoveText(m_layout, m_text, 10, 1));
    EXPECT_EQ(L"aaaBBBccc", m_text);
    EXPECT_EQ(before, m_layout.Get());
}

TEST_F(LayoutEditorTest, InsertingAppliesTheStoredFormatAndAppendsPastTheEnd)
{
    MakeLayout(L"abc");
    LayoutEditor editor(m_factory.Get());
    // The format has to be applied through the same editor that inserts later, since that is where
    // it is stored.
    ASSERT_EQ(S_OK, editor.ApplyFormat(m_layout, m_text, ArialFont(30.0f, DWRITE_FONT_WEIGHT_BOLD)));
    // Position 100 is far past the 3 characters, so the text goes to the end instead of the call
    // failing.
    ASSERT_EQ(S_OK, editor.InsertText(m_layout, m_text, 100, L"xy", 2));
    EXPECT_EQ(L"abcxy", m_text);
    ASSERT_EQ(S_OK, editor.InsertText(m_layout, m_text, 1, L"Q", 1));
    EXPECT_EQ(L"aQbcxy", m_text);
    for (UINT32 i = 0; i < m_text.size(); ++i) {
        EXPECT_EQ(30.0f, SizeAt(i)) << i;
        EXPECT_EQ(DWRITE_FONT_WEIGHT_BOLD, WeightAt(i)) << i;
    }
}

TEST_F(LayoutEditorTest, ApplyFormatGivesTheWholeTextItsSizeAndTheFirstEffect)
{
    MakeRuns();
    LayoutEditor editor(m_factory.Get());
    // The three runs become one: the bold middle turns normal, and the colour of the first run
    // spreads over the other two.
    ASSERT_EQ(S_OK, editor.ApplyFormat(m_layout, m_text, ArialFont(22.0f)));
    for (UINT32 i = 0; i < m_text.size(); ++i) {
        EXPECT_EQ(22.0f, SizeAt(i)) << i;
        EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, WeightAt(i)) << i;
        EXPECT_EQ(0xFF0000AAu, ColorAt(i)) << i;
    }
    wchar_t family[100] = {};
    // Position 4 lies in what used to be the bold run.
    m_layout->GetFontFamilyName(4, family, 100, nullptr);
    EXPECT_STREQ(L"Arial", family);
}

TEST_F(LayoutEditorTest, EmptyTextTakesTheStoredFormatWithItsFirstCharacter)
{
    MakeLayout(L"");
    LayoutEditor editor(m_factory.Get());
    // With no characters there is nothing in the text to carry the size, so it has to survive in
    // the editor until the first character arrives.
    ASSERT_EQ(S_OK, editor.ApplyFormat(m_layout, m_text, ArialFont(40.0f)));
    ASSERT_EQ(S_OK, editor.InsertText(m_layout, m_text, 0, L"z", 1));
    EXPECT_EQ(40.0f, SizeAt(0));
    // Text without an effect of its own is given opaque black.
    EXPECT_EQ(0xFF000000u, ColorAt(0));
}

TEST_F(LayoutEditorTest, ResizingKeepsTheFormattingAndTakesTheNewSize)
{
    MakeRuns();
    LayoutEditor editor(m_factory.Get());
    ASSERT_EQ(S_OK, editor.ResizeLayout(m_layout, m_text, 50.0f, 20.0f));
    EXPECT_EQ(50.0f, m_layout->GetMaxWidth());
    EXPECT_EQ(20.0f, m_layout->GetMaxHeight());
    // Positions 2, 3 and 6 lie on either side of the run borders, where a range that is off by one
    // would show first.
    EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, WeightAt(2));
    EXPECT_EQ(DWRITE_FONT_WEIGHT_BOLD, WeightAt(3));
    EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, WeightAt(6));
    EXPECT_EQ(0xFF00BB00u, ColorAt(5));
}

TEST_F(LayoutEditorTest, ClearTextLeavesAnEmptyLayout)
{
    MakeRuns();
    LayoutEditor editor(m_factory.Get());
    ASSERT_EQ(S_OK, editor.ClearText(m_layout, m_text));
    EXPECT_TRUE(m_text.empty());
    DWRITE_TEXT_METRICS metrics{};
    ASSERT_EQ(S_OK, m_layout->GetMetrics(&metrics));
    // An empty string alone would not prove much; the measured width shows that the layout lost
    // its text too.
    EXPECT_EQ(0.0f, metrics.width);
}

// The function takes no argument and works on the exception being handled, so it has to be called
// from inside a catch block. Allocation failure has a code of its own; out_of_range stands for the
// exceptions that end up as E_FAIL.
TEST(HResultFromExceptionTest, MapsAllocationFailuresAndEverythingElse)
{
    HRESULT hr = S_OK;
    try {
        throw std::bad_alloc();
    } catch (...) {
        hr = HResultFromException();
    }
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    try {
        throw std::out_of_range("position");
    } catch (...) {
        hr = HResultFromException();
    }
    EXPECT_EQ(E_FAIL, hr);
}

} // namespace QuillmarkTest

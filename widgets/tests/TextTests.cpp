#include <functional>

#include <gtest/gtest.h>

#include "WidgetTestResources.h"
#include "WidgetTestSupport.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "widgets/Text.h"

namespace Quillmark {

// A label's timed tip with its timer held still, so that a test gives the ticks one by one, as
// the timer's messages would, however late a busy machine would bring them.
class TextProbe {
public:
    // Kills the running tip's timer; the tip stays until its ticks are given.
    static void HoldTimer(IText* label) { KillTimer(nullptr, Of(label).m_timerId); }

    // One tick of the running tip's timer; false when no tip runs.
    static bool Tick(IText* label)
    {
        const Text& text = Of(label);
        if (text.m_timerId == 0) {
            return false;
        }
        Text::TimedTextTimerProc(nullptr, WM_TIMER, text.m_timerId, 0);
        return true;
    }

    // The ticks that the running tip has had.
    static unsigned int Ticks(IText* label) { return Of(label).m_tickCount; }

    // Whether the label holds a bitmap of its image on its device.
    static bool HoldsImage(IText* label) { return Of(label).m_image != nullptr; }

private:
    static Text& Of(IText* label) { return *static_cast<Text*>(label); }
};

} // namespace Quillmark

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::Text;
using Quillmark::TextProbe;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;
using Quillmark::Testing::Screenshot;

constexpr uint32_t kBackground = 0xECECEC;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// 300 x 40: an image is drawn in the square (10, 10)-(30, 30) and a timed text starts at x = 40.
constexpr int kWidth = 300;
constexpr int kHeight = 40;
constexpr int kImageX = 20;
constexpr int kImageY = 20;

// Lets the test see when the label object goes.
class ObservedText : public Text {
public:
    ~ObservedText() override
    {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }
    bool* destroyed = nullptr;
};

class TextTest : public WidgetTest {
protected:
    template <class Widget = Text>
    Made MakeLabel()
    {
        Made label = Make<Widget>(20, 20, kWidth, kHeight);
        EXPECT_TRUE(PumpUntilPixel(label.handle, 2, 2, kBackground, 0)) << PixelText(label.handle, 2, 2);
        return label;
    }

    // Pixels of the label that match, within the columns from..to.
    static int CountPixels(HWND label, const std::function<bool(uint32_t)>& matches, int from = 0,
                           int to = kWidth)
    {
        const Screenshot shot = Screenshot::OfClientArea(label);
        int count = 0;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = from; x < to && x < shot.Width(); ++x) {
                count += matches(shot.Pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    }

    static bool IsInk(uint32_t rgb) { return (rgb & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80; }
    static bool IsRed(uint32_t rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }
    static bool IsGreen(uint32_t rgb) { return ((rgb >> 8) & 0xFF) > 0xC0 && (rgb >> 16) < 0x60; }

    static int TextInk(HWND label, int from = 0) { return CountPixels(label, IsInk, from); }

    // A timed tip whose timer is held: its ticks come only from TextProbe::Tick.
    static HRESULT ShowHeldTip(IText* text, const wchar_t* tip, int lineCount)
    {
        const HRESULT hr = text->ShowTimedText(tip, lineCount);
        TextProbe::HoldTimer(text);
        return hr;
    }

    // That many ticks of the held timer, one by one; false when the tip ended before them.
    static bool GiveTicks(IText* text, int count)
    {
        for (int tick = 0; tick < count; ++tick) {
            if (!TextProbe::Tick(text)) {
                return false;
            }
        }
        return true;
    }

    static bool ShowsInk(HWND label)
    {
        return PumpMessagesUntil([&] { return TextInk(label) > 10; });
    }

    static bool ShowsNoInk(HWND label)
    {
        return PumpMessagesUntil([&] { return TextInk(label) == 0; });
    }
};

TEST_F(TextTest, TextIsDrawnInTheForegroundColour)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    EXPECT_EQ(S_OK, text->SetText(L"Quillmark 12:34"));
    EXPECT_TRUE(PumpMessagesUntil([&] { return TextInk(label.handle) > 20; }));

    // The colour applies from the next draw.
    EXPECT_EQ(S_OK, text->SetForegroundColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(S_OK, text->SetText(L"Quillmark 12:34"));
    EXPECT_TRUE(PumpMessagesUntil([&] { return CountPixels(label.handle, IsRed) > 20; }));
    SaveShot(label.handle, L"label_red.png");

    // The text colour makes a brush that no drawing uses.
    EXPECT_EQ(S_OK, text->SetTextColor(D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f)));
    EXPECT_EQ(S_OK, text->SetText(L"Quillmark 12:34"));
    Settle();
    EXPECT_EQ(0, CountPixels(label.handle, IsGreen));
    EXPECT_GT(CountPixels(label.handle, IsRed), 20);
}

TEST_F(TextTest, PlainTextStartsHalfAMarginFromTheLeftAndDropsTheImage)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    text->SetImagePath(TestFile(L"blue.png"));
    // The tip's third tick would clear any text.
    ShowHeldTip(text.Get(), L"With image", 1);
    ASSERT_TRUE(PumpUntilPixel(label.handle, kImageX, kImageY, kBlue)) << PixelText(label.handle, kImageX, kImageY);
    EXPECT_EQ(0, CountPixels(label.handle, IsInk, 0, 40));

    EXPECT_EQ(S_OK, text->SetText(L"Plain"));
    // Above the text, where the image was.
    EXPECT_TRUE(PumpUntilPixel(label.handle, kImageX, 11, kBackground)) << PixelText(label.handle, kImageX, 11);
    EXPECT_GT(CountPixels(label.handle, IsInk, 5, 12), 0);
    EXPECT_EQ(0, CountPixels(label.handle, IsInk, 0, 5));
    SaveShot(label.handle, L"label_plain.png");
}

// The image and the text stay through the tip's first two ticks and go at the third, which
// ends the timer.
TEST_F(TextTest, TimedTipShowsForThreeTicks)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    text->SetImagePath(TestFile(L"blue.png"));
    EXPECT_EQ(S_OK, ShowHeldTip(text.Get(), L"Zoom\n2.0x", 2));
    ASSERT_TRUE(PumpUntilPixel(label.handle, kImageX, kImageY, kBlue)) << PixelText(label.handle, kImageX, kImageY);
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextInk(label.handle, 40) > 10; }));
    SaveShot(label.handle, L"label_tip.png");

    for (unsigned int tick = 1; tick <= 2; ++tick) {
        ASSERT_TRUE(TextProbe::Tick(text.Get()));
        EXPECT_EQ(tick, TextProbe::Ticks(text.Get()));
        Settle();
        EXPECT_TRUE(ColorNear(kBlue, ClientPixel(label.handle, kImageX, kImageY), 2)) << "after tick " << tick;
        EXPECT_GT(TextInk(label.handle, 40), 10) << "after tick " << tick;
    }
    ASSERT_TRUE(TextProbe::Tick(text.Get()));
    EXPECT_TRUE(PumpUntilPixel(label.handle, kImageX, kImageY, kBackground))
        << PixelText(label.handle, kImageX, kImageY);
    EXPECT_TRUE(ShowsNoInk(label.handle));
    EXPECT_FALSE(TextProbe::Tick(text.Get())) << "the timer outlived its tip";
}

// The tip's own timer ticks once a second: the tip shows after its first tick and goes by
// itself, three seconds after it began at the earliest.
TEST_F(TextTest, TimedTipEndsOnItsOwnTimer)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(S_OK, text->ShowTimedText(L"On its own", 1));
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextProbe::Ticks(text.Get()) >= 1; }, 60000));
    EXPECT_GT(TextInk(label.handle), 10);
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextInk(label.handle) == 0; }, 60000));
    EXPECT_GE(GetTickCount64() - start, 2900u);
    EXPECT_FALSE(TextProbe::Tick(text.Get())) << "the timer outlived its tip";
}

TEST_F(TextTest, SecondTipRestartsTheCount)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    EXPECT_EQ(S_OK, ShowHeldTip(text.Get(), L"First tip", 1));
    ASSERT_TRUE(ShowsInk(label.handle));
    ASSERT_TRUE(GiveTicks(text.Get(), 2));
    EXPECT_EQ(S_OK, ShowHeldTip(text.Get(), L"Second tip", 1));

    // The first tip's third tick would have ended it.
    ASSERT_TRUE(GiveTicks(text.Get(), 2));
    Settle();
    EXPECT_GT(TextInk(label.handle), 10);
    ASSERT_TRUE(TextProbe::Tick(text.Get()));
    EXPECT_TRUE(ShowsNoInk(label.handle));
}

TEST_F(TextTest, TipWithoutTextKeepsTheTextAndRestartsTheCount)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    EXPECT_EQ(S_OK, ShowHeldTip(text.Get(), L"Kept tip", 1));
    ASSERT_TRUE(ShowsInk(label.handle));
    Settle();
    const int shown = TextInk(label.handle);
    ASSERT_TRUE(GiveTicks(text.Get(), 2));
    EXPECT_EQ(S_OK, ShowHeldTip(text.Get(), L"", 1));
    ASSERT_TRUE(GiveTicks(text.Get(), 2));
    Settle();
    EXPECT_EQ(shown, TextInk(label.handle));
    ASSERT_TRUE(TextProbe::Tick(text.Get()));
    EXPECT_TRUE(ShowsNoInk(label.handle));
}

// A tip is asked for while another thread holds the drawing lock, as a snapshot's readback does
// (under Wine it holds Direct3D's lock for the whole process meanwhile): the label makes nothing of
// its image on the device until it draws with that lock, and then shows it.
TEST_F(TextTest, TipsImageIsMadeOnlyByADrawUnderTheDrawingLock)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    DrawingLockHeldElsewhere drawer;
    text->SetImagePath(TestFile(L"blue.png"));
    ShowHeldTip(text.Get(), L"Save Image", 2);
    EXPECT_FALSE(TextProbe::HoldsImage(text.Get())) << "the image was made while another thread held the drawing lock";
    // Its repaints while the other thread draws give way too.
    PumpMessagesFor(300);
    EXPECT_FALSE(TextProbe::HoldsImage(text.Get()))
        << "a repaint made the image while another thread held the drawing lock";
    EXPECT_FALSE(drawer.Over()) << "the tip waited for the other thread's draw";
    drawer.LetGo();
    EXPECT_TRUE(PumpUntilPixel(label.handle, kImageX, kImageY, kBlue)) << PixelText(label.handle, kImageX, kImageY);
    EXPECT_TRUE(TextProbe::HoldsImage(text.Get()));
}

TEST_F(TextTest, NewImageIdKeepsTheImageShown)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    EXPECT_EQ(S_OK, text->SetImageId(IDR_GREEN_PNG));
    ShowHeldTip(text.Get(), L"Green", 1);
    ASSERT_TRUE(PumpUntilPixel(label.handle, kImageX, kImageY, kGreen)) << PixelText(label.handle, kImageX, kImageY);
    EXPECT_EQ(S_OK, text->SetImageId(IDR_YELLOW_PNG));
    ShowHeldTip(text.Get(), L"Still green", 1);
    Settle();
    EXPECT_TRUE(ColorNear(kGreen, ClientPixel(label.handle, kImageX, kImageY), 2));
}

TEST_F(TextTest, ValuesSetBeforeTheResourcesAreShownOnceTheyExist)
{
    Made label = Make<Text>(20, 20, kWidth, kHeight);
    const ComPtr<IText> text = label.As<IText>();
    EXPECT_EQ(S_OK, text->SetForegroundColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(E_FAIL, text->SetText(L"Early text"));
    EXPECT_EQ(E_FAIL, text->ShowTimedText(L"Too early", 1));
    EXPECT_TRUE(PumpMessagesUntil([&] { return CountPixels(label.handle, IsRed) > 20; }));
}

TEST_F(TextTest, TextFormatAppliesFromTheNextText)
{
    const Made label = MakeLabel();
    const ComPtr<IText> text = label.As<IText>();
    text->SetText(L"00:00:00");
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextInk(label.handle) > 10; }));
    Settle();
    const int small = TextInk(label.handle);
    EXPECT_EQ(S_OK, text->SetTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_BLACK, DWRITE_FONT_STYLE_NORMAL,
                                        DWRITE_FONT_STRETCH_NORMAL, 20.0f, L"en-us"));
    Settle();
    EXPECT_EQ(small, TextInk(label.handle));
    text->SetText(L"00:00:00");
    EXPECT_TRUE(PumpMessagesUntil([&] { return TextInk(label.handle) > small * 2; })) << TextInk(label.handle);
    SaveShot(label.handle, L"label_format.png");
}

// A tip's timer must not outlive the label's window: it is killed when the window goes, and
// nothing keeps the label alive afterwards.
TEST_F(TextTest, DestroyingTheWindowEndsTheTip)
{
    bool destroyed = false;
    Made label = MakeLabel<ObservedText>();
    static_cast<ObservedText*>(label.As<IText>().Get())->destroyed = &destroyed;
    label.As<IText>()->ShowTimedText(L"Going", 1);
    DestroyWindow(label.handle);
    label = Made{};
    EXPECT_TRUE(destroyed);
    // The second and third ticks would have come by now.
    PumpMessagesFor(3500);
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(TextTest, QueryForIUnknownGivesTheTextInterface)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, Quillmark::SharedObject<Text>::Create(&handler));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, handler->QueryInterface(IID_PPV_ARGS(&unknown)));
    ComPtr<IText> text;
    ASSERT_EQ(S_OK, Quillmark::QueryTextInterface(handler.Get(), &text));
    EXPECT_EQ(static_cast<IUnknown*>(text.Get()), unknown.Get());
    // No mouse input: clicks go to default processing.
    EXPECT_EQ(E_NOTIMPL, handler->OnLeftButtonDown(D2D1::Point2F(1.0f, 1.0f)));
}

} // namespace QuillmarkTest

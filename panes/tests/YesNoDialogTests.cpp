/*
 * Checks the yes/no dialog by opening it for real and answering it from a driver callback.
 * AskAndAnswer carries each test: the callback finds the dialog, copies its texts and corner into
 * a SeenQuestion, then runs the answer it was given, while the call to ShowYesNoDialog waits for
 * the result. The tests then compare that result and the copy with what they expect. The loaded
 * language is shared state, which the fixture sets back to English around each test.
 */
#include <functional>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/Localization.h"
#include "panes/YesNoDialog.h"
#include "testing/DialogDriver.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ShowYesNoDialog;
using Quillmark::Testing::ClickButton;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::PaintNow;
using Quillmark::Testing::PostClose;
using Quillmark::Testing::PostCommand;
using Quillmark::Testing::Screenshot;

namespace {

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kGerman = 0x0407;
constexpr wchar_t kQuestion[] = L"Will you stop recording ?";

// What the dialog showed before it was answered.
struct SeenQuestion {
    bool shown = false;
    std::wstring question;
    std::wstring yes;
    std::wstring no;
    POINT corner{};
};

// Asks the question and answers it through the driver; the dialog's look is kept in seen.
INT_PTR AskAndAnswer(const std::wstring& question, const std::function<void(HWND)>& answer, SeenQuestion& seen,
                     const wchar_t* screenshot = nullptr)
{
    // Set up before ShowYesNoDialog is called, because that call returns only with an answer and
    // the callback is what gives it. The callback writes to seen by reference.
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        HWND dialog = self.WaitForDialog(L"");
        // With no dialog found, seen.shown stays false and the answer is not run; the tests assert
        // shown so that empty texts are not mistaken for the dialog's own.
        if (dialog == nullptr) {
            return;
        }
        seen.shown = true;
        seen.question = ControlText(dialog, -1);
        seen.yes = ControlText(dialog, IDOK);
        seen.no = ControlText(dialog, IDCANCEL);
        RECT rect{};
        GetWindowRect(dialog, &rect);
        seen.corner = {rect.left, rect.top};
        // Everything is read, and the picture taken, before the answer, which closes the dialog.
        if (screenshot != nullptr) {
            PaintNow(dialog);
            Screenshot::OfWindow(dialog).SavePng(screenshot);
        }
        answer(dialog);
    });
    const INT_PTR result = ShowYesNoDialog(nullptr, question.c_str());
    driver.Finish();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    return result;
}

class YesNoDialogTest : public testing::Test {
protected:
    void SetUp() override { Quillmark::LoadLocalization(kEnglish); }
    void TearDown() override { Quillmark::LoadLocalization(kEnglish); }
};

TEST_F(YesNoDialogTest, OnlyYesAnswersOneAndEveryOtherWayOutAnswersTwo)
{
    struct AnswerCase {
        const char* name;
        std::function<void(HWND)> answer;
        INT_PTR expected;
    };
    const AnswerCase cases[] = {
        {"the Yes button", [](HWND dialog) { ClickButton(dialog, IDOK); }, 1},
        {"the No button", [](HWND dialog) { ClickButton(dialog, IDCANCEL); }, 2},
        {"IDCANCEL", [](HWND dialog) { PostCommand(dialog, IDCANCEL); }, 2},
        {"the Escape key", [](HWND dialog) { PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }, 2},
        {"the close box", [](HWND dialog) { PostClose(dialog); }, 2},
    };
    for (const AnswerCase& answer : cases) {
        SCOPED_TRACE(answer.name);
        SeenQuestion seen;
        EXPECT_EQ(answer.expected, AskAndAnswer(kQuestion, answer.answer, seen));
        // A failed assertion leaves the whole test, so the remaining cases are not tried.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(kQuestion, seen.question);
        EXPECT_EQ(L"Yes", seen.yes);
        EXPECT_EQ(L"No", seen.no);
    }
}

// The corner lands where a 360 x 160 box centred on the primary screen would have its own.
TEST_F(YesNoDialogTest, CornerSitsAtTheCentredBoxCorner)
{
    // The expected corner holds for this screen size only: (1280 - 360) / 2 = 460 and (1024 - 160)
    // / 2 = 432.
    ASSERT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_EQ(1024, GetSystemMetrics(SM_CYSCREEN));
    SeenQuestion seen;
    AskAndAnswer(kQuestion, [](HWND dialog) { PostClose(dialog); }, seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(460, seen.corner.x);
    EXPECT_EQ(432, seen.corner.y);
}

TEST_F(YesNoDialogTest, ButtonsSpeakTheLoadedLanguage)
{
    // Must come before Localize, which looks the question up in the loaded language. Only the
    // button texts are pinned to literal German; the question is compared with whatever Localize
    // returned.
    Quillmark::LoadLocalization(kGerman);
    const std::wstring question = Quillmark::Localize(kQuestion);
    SeenQuestion seen;
    EXPECT_EQ(1, AskAndAnswer(question, [](HWND dialog) { ClickButton(dialog, IDOK); }, seen,
                              L"yes_no_dialog_german.png"));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(question, seen.question);
    EXPECT_EQ(L"Ja", seen.yes);
    EXPECT_EQ(L"Nein", seen.no);
}

} // namespace

} // namespace QuillmarkTest

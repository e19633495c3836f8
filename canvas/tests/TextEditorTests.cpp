/*
 * Drives a text box through keys, typed characters, mouse events and edit commands, then checks
 * its text, caret, selection, clipboard contents, composition window and drawn pixels. The fixture
 * builds a window and an editor for each test and leaves the box holding "Text" selected whole, so
 * the first typing replaces it and a test starts from exactly what it types. Plain key behaviour
 * is listed in a table that one parameterised test replays; behaviour that needs the clipboard,
 * the mouse or a renderer has tests of its own. The clipboard is shared with the whole desktop, so
 * a test that reads it first puts known content there or copies to it. Positions count UTF-16
 * units, so CR LF and a surrogate pair each take two.
 */
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>
#include <imm.h>

#include "CanvasTestSupport.h"
#include "canvas/TextEditor.h"
#include "canvas/TextRenderTarget.h"
#include "testing/MessagePump.h"

namespace QuillmarkTest {

using namespace Quillmark;

// Bit flags, so they can be joined with |; Held() tests each bit by itself.
enum Modifiers { None = 0, Shift = 1, Control = 2 };

// The clipboard's text, or nothing when it holds none.
bool ReadClipboard(std::wstring* text, std::vector<wchar_t>* block = nullptr)
{
    // Only one opener can have the clipboard at a time, so false can also mean that it is busy.
    // The outputs are then left as they were, and a caller may simply ask again later, as the
    // polling copy test does.
    if (!OpenClipboard(nullptr)) {
        return false;
    }
    bool found = false;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        // The handle stays the clipboard's property: it is locked to be read and never freed here,
        // and the text must be copied out before the unlock and the close.
        const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
        if (units != nullptr) {
            *text = units;
            if (block != nullptr) {
                // Takes the whole block, terminator included. GlobalSize may report more than was
                // asked for, so the vector can be longer than the text and its terminator.
                block->assign(units, units + GlobalSize(data) / sizeof(wchar_t));
            }
            GlobalUnlock(data);
            found = true;
        }
    }
    // Reached whether or not text was found; a clipboard left open would block later opens by
    // others.
    CloseClipboard();
    return found;
}

// Replaces the clipboard's content; a null text leaves it empty. The ASSERT inside needs a void
// function and on failure leaves only this helper, not the test that called it.
void WriteClipboard(HWND owner, const wchar_t* text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    if (text != nullptr) {
        // Room for the terminator, which CF_UNICODETEXT requires: "zz" takes 3 units, 6 bytes.
        const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        // SetClipboardData wants memory allocated as moveable, which is why the block has to be
        // locked to get an address.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(block), text, bytes);
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, so it must not be freed here.
        EXPECT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, block));
    }
    CloseClipboard();
}

// Acts while another thread holds the clipboard open, so that nothing can be put on it, and then
// lets go.
void WhileAnotherThreadHoldsTheClipboardOpen(const std::function<void()>& act)
{
    // Both events are manual-reset and start unset. Once set they stay set, so it does not matter
    // whether the wait or the set comes first.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The clipboard must be closed by the thread that opened it, so the holder does both and the
    // caller's thread only signals.
    std::thread holder([&] {
        const BOOL open = OpenClipboard(nullptr);
        // Signalled even when the open failed, so the caller is not kept waiting for the full
        // timeout.
        SetEvent(opened);
        // The hold ends by itself after ten seconds, so the action has to finish well within that
        // time.
        WaitForSingleObject(release, 10000);
        if (open) {
            CloseClipboard();
        }
    });
    WaitForSingleObject(opened, 10000);
    act();
    SetEvent(release);
    // The thread uses both handles by reference, so they may be closed only after it ends. The
    // join also means the clipboard has been let go when this function returns.
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
}

// Owns the window, the factory and the editor under test, and turns short key and text
// descriptions into the editor's input calls.
class TextEditorTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        m_window = std::make_unique<TestWindow>(320, 240);
        ASSERT_EQ(S_OK, GraphicsApiHelpers::GetDWriteFactory(&m_factory));
        ComPtr<IDWriteTextFormat> format = ArialFormat(m_factory.Get(), 20.0f);
        // The editor is given the window's handle, so the window has to exist before it.
        ASSERT_EQ(S_OK, TextEditor::Create(m_window->Handle(), L"Text", format.Get(), m_factory.Get(), &m_editor));
        m_editor->SetFontFormat(ArialFont(20.0f));
        m_editor->ResetText();
        // The box fits inside the 320 by 240 window; tests that depend on coordinates set their
        // own box.
        m_editor->SetBox(0, 0, 300, 200);
    }

    void TearDown() override
    {
        // Let go in reverse order of creation: the editor before the window whose handle it was
        // given, the base fixture last.
        m_editor = nullptr;
        m_window.reset();
        ComFixture::TearDown();
    }

    // Splits the bits into the two flags, Shift first and Control second; None gives both false.
    static ModifierKeys Held(int modifiers) { return ModifierKeys{(modifiers & Shift) != 0, (modifiers & Control) != 0}; }

    // A key pressed with the modifiers held.
    void Press(UINT key, int modifiers) { m_editor->OnKey(key, Held(modifiers)); }

    // Types the text; CR LF is typed as Enter.
    void Type(const std::wstring& text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            // The bound is checked before the next unit is read, so a CR at the very end is sent
            // as a plain character.
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                Press(VK_RETURN, None);
                ++i;
            } else if (i + 1 < text.size() && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1])) {
                // A pair reaches the editor as one code point. D83D DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600. The extra ++i skips the low half, which would otherwise
                // be typed again.
                m_editor->OnCharacter(0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u));
                ++i;
            } else {
                // Everything else goes in as it stands, control characters too, which the tab and
                // escape case relies on.
                m_editor->OnCharacter(text[i]);
            }
        }
    }

    std::wstring Text()
    {
        std::wstring text;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(S_OK, m_editor->GetText(&text));
        return text;
    }

    std::unique_ptr<TestWindow> m_window;
    ComPtr<IDWriteFactory> m_factory;
    ComPtr<TextEditor> m_editor;
};

TEST_F(TextEditorTest, NewBoxHoldsTextSelectedWholeAndTypingReplacesIt)
{
    EXPECT_EQ(L"Text", Text());
    const DWRITE_TEXT_RANGE selection = m_editor->GetSelectionRange();
    EXPECT_EQ(0u, selection.startPosition);
    EXPECT_EQ(4u, selection.length);
    // In the fresh box the caret is reported as 5, one more than the four units of text; after the
    // first typed character it is an ordinary position again.
    EXPECT_EQ(5u, m_editor->GetCaretPosition());

    m_editor->OnCharacter(L'x');
    EXPECT_EQ(L"x", Text());
    EXPECT_EQ(1u, m_editor->GetCaretPosition());
    EXPECT_EQ(0u, m_editor->GetSelectionRange().length);
}

// One step of a key table: a key with modifiers, or typed text when key is 0.
struct Step {
    UINT key;
    int modifiers;
    // Read only when key is 0, where the modifiers are ignored; key steps leave it null.
    const wchar_t* typed;
};

// One row of the table: what is typed first, the steps that follow, and the text, caret and
// selection expected at the end.
struct KeyCase {
    const char* name;
    const wchar_t* start; // typed into the new box, caret left at its end
    std::vector<Step> steps;
    const wchar_t* text;
    UINT32 caret;
    // With nothing selected the rows expect the start to equal the caret. With a selection the
    // caret may be at either end of it.
    UINT32 selectionStart;
    UINT32 selectionLength;
};

// Cases are listed by their names.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the fixture along, so each row runs on a new window and editor.
class TextEditorKeyTest : public TextEditorTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(TextEditorKeyTest, KeysEditAndMoveAsTheTableSays)
{
    const KeyCase& c = GetParam();
    // Replaces the selected "Text", so the row starts from its own text alone. An Enter within it
    // goes through the key path.
    Type(c.start);
    for (const Step& step : c.steps) {
        if (step.key == 0) {
            Type(step.typed);
        } else {
            Press(step.key, step.modifiers);
        }
    }
    EXPECT_EQ(std::wstring(c.text), Text());
    EXPECT_EQ(c.caret, m_editor->GetCaretPosition());
    const DWRITE_TEXT_RANGE selection = m_editor->GetSelectionRange();
    EXPECT_EQ(c.selectionStart, selection.startPosition);
    EXPECT_EQ(c.selectionLength, selection.length);
}

// Two rows traced: in "hello", Shift+Left twice selects "lo", and typing "p!" over it leaves
// "help!" with the caret at 5. In "one two three", Control+Left from 13 stops at 8, then 4, then
// 0, while Control+Right from 0 stops at 4, after the space. Rows that need the text's start press
// Control+Home first, since plain Home goes only to the start of the caret's line.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextEditorKeyTest,
    testing::Values(
        KeyCase{"typing", L"ab", {}, L"ab", 2, 2, 0},
        KeyCase{"enter inserts CR LF", L"ab", {{VK_RETURN, None, nullptr}}, L"ab\r\n", 4, 4, 0},
        KeyCase{"typing after enter", L"ab\r\ncd", {}, L"ab\r\ncd", 6, 6, 0},
        KeyCase{"backspace removes CR LF whole", L"ab\r\n", {{VK_BACK, None, nullptr}}, L"ab", 2, 2, 0},
        KeyCase{"left steps over CR LF", L"ab\r\ncd", {{VK_LEFT, None, nullptr}, {VK_LEFT, None, nullptr},
                                                         {VK_LEFT, None, nullptr}},
                L"ab\r\ncd", 2, 2, 0},
        KeyCase{"right steps over CR LF", L"ab\r\ncd", {{VK_HOME, Control, nullptr}, {VK_RIGHT, None, nullptr},
                                                          {VK_RIGHT, None, nullptr}, {VK_RIGHT, None, nullptr}},
                L"ab\r\ncd", 4, 4, 0},
        KeyCase{"surrogate pair typed as one code", L"a\xD83D\xDE00", {}, L"a\xD83D\xDE00", 3, 3, 0},
        KeyCase{"left over a surrogate pair", L"a\xD83D\xDE00", {{VK_LEFT, None, nullptr}},
                L"a\xD83D\xDE00", 1, 1, 0},
        KeyCase{"right over a surrogate pair", L"a\xD83D\xDE00" L"b", {{VK_HOME, None, nullptr},
                                                                     {VK_RIGHT, None, nullptr},
                                                                     {VK_RIGHT, None, nullptr}},
                L"a\xD83D\xDE00" L"b", 3, 3, 0},
        KeyCase{"backspace removes a surrogate pair", L"a\xD83D\xDE00", {{VK_BACK, None, nullptr}}, L"a", 1, 1, 0},
        KeyCase{"delete removes the cluster at the caret", L"a\xD83D\xDE00" L"b", {{VK_HOME, None, nullptr},
                                                                                 {VK_RIGHT, None, nullptr},
                                                                                 {VK_DELETE, None, nullptr}},
                L"ab", 1, 1, 0},
        KeyCase{"delete at the end removes nothing", L"abc", {{VK_DELETE, None, nullptr}}, L"abc", 3, 3, 0},
        KeyCase{"delete before a line break removes it whole", L"ab\r\ncd", {{VK_HOME, Control, nullptr},
                                                                               {VK_END, None, nullptr},
                                                                               {VK_DELETE, None, nullptr}},
                L"abcd", 2, 2, 0},
        KeyCase{"backspace at the start does nothing", L"ab", {{VK_HOME, None, nullptr}, {VK_BACK, None, nullptr}},
                L"ab", 0, 0, 0},
        KeyCase{"word end", L"one two three", {{VK_HOME, Control, nullptr}, {VK_RIGHT, Control, nullptr}},
                L"one two three", 4, 4, 0},
        KeyCase{"second word end", L"one two three", {{VK_HOME, Control, nullptr}, {VK_RIGHT, Control, nullptr},
                                                       {VK_RIGHT, Control, nullptr}},
                L"one two three", 8, 8, 0},
        KeyCase{"word start", L"one two three", {{VK_LEFT, Control, nullptr}}, L"one two three", 8, 8, 0},
        KeyCase{"two word starts", L"one two three", {{VK_LEFT, Control, nullptr}, {VK_LEFT, Control, nullptr},
                                                       {VK_LEFT, Control, nullptr}},
                L"one two three", 0, 0, 0},
        KeyCase{"end stops before the line break", L"ab\r\ncdef", {{VK_HOME, Control, nullptr},
                                                                     {VK_END, None, nullptr}},
                L"ab\r\ncdef", 2, 2, 0},
        KeyCase{"home on the second line", L"ab\r\ncdef", {{VK_HOME, None, nullptr}}, L"ab\r\ncdef", 4, 4, 0},
        KeyCase{"control end after the last character", L"ab\r\ncdef", {{VK_HOME, Control, nullptr},
                                                                          {VK_END, Control, nullptr}},
                L"ab\r\ncdef", 8, 8, 0},
        KeyCase{"up from a line start", L"ab\r\ncdef", {{VK_HOME, None, nullptr}, {VK_UP, None, nullptr}},
                L"ab\r\ncdef", 0, 0, 0},
        KeyCase{"down from a line start", L"ab\r\ncdef", {{VK_HOME, Control, nullptr}, {VK_DOWN, None, nullptr}},
                L"ab\r\ncdef", 4, 4, 0},
        KeyCase{"up on the first line stays", L"abc", {{VK_UP, None, nullptr}}, L"abc", 3, 3, 0},
        KeyCase{"down on the last line stays", L"ab\r\ncd", {{VK_DOWN, None, nullptr}}, L"ab\r\ncd", 6, 6, 0},
        // Down from the end of a long line lands past the pair below, never inside it.
        KeyCase{"down onto a surrogate pair", L"abcdefgh\r\n\xD840\xDC00", {{VK_HOME, Control, nullptr},
                                                                              {VK_END, None, nullptr},
                                                                              {VK_DOWN, None, nullptr}},
                L"abcdefgh\r\n\xD840\xDC00", 12, 12, 0},
        KeyCase{"shift extends the selection", L"hello", {{VK_HOME, None, nullptr}, {VK_RIGHT, Shift, nullptr},
                                                           {VK_RIGHT, Shift, nullptr}},
                L"hello", 2, 0, 2},
        KeyCase{"shift end selects to the line end", L"hello", {{VK_HOME, None, nullptr}, {VK_RIGHT, None, nullptr},
                                                                 {VK_END, Shift, nullptr}},
                L"hello", 5, 1, 4},
        KeyCase{"a move without shift ends the selection", L"hello", {{VK_HOME, Shift, nullptr},
                                                                       {VK_LEFT, None, nullptr}},
                L"hello", 0, 0, 0},
        KeyCase{"typing replaces the selection", L"hello", {{VK_LEFT, Shift, nullptr}, {VK_LEFT, Shift, nullptr},
                                                             {0, None, L"p!"}},
                L"help!", 5, 5, 0},
        KeyCase{"backspace erases the selection", L"hello", {{VK_HOME, None, nullptr}, {VK_RIGHT, Shift, nullptr},
                                                              {VK_BACK, None, nullptr}},
                L"ello", 0, 0, 0},
        KeyCase{"control A selects everything", L"ab\r\ncd", {{VK_HOME, Control, nullptr}, {'A', Control, nullptr}},
                L"ab\r\ncd", 6, 0, 6},
        KeyCase{"A alone does nothing", L"ab", {{'A', None, nullptr}}, L"ab", 2, 2, 0},
        KeyCase{"control Z and escape do nothing", L"ab", {{'Z', Control, nullptr}, {VK_ESCAPE, None, nullptr}},
                L"ab", 2, 2, 0},
        KeyCase{"tab is typed, escape is not", L"a", {{0, None, L"\t\x1B"}}, L"a\t", 2, 2, 0}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "enter
        // inserts CR LF" becomes "enter_inserts_CR_LF". The results must be unique: two rows may
        // not differ in punctuation alone.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(TextEditorTest, CopyPutsExactlyTheSelectedUnitsOnTheClipboard)
{
    Type(L"abcd");
    Press(VK_HOME, None);
    // Puts the caret at 1 without selecting; the two Shift moves then select units 1 and 2, "bc".
    Press(VK_RIGHT, None);
    Press(VK_RIGHT, Shift);
    Press(VK_RIGHT, Shift);
    Press('C', Control);
    std::wstring text;
    std::vector<wchar_t> block;
    ASSERT_TRUE(ReadClipboard(&text, &block));
    EXPECT_EQ(L"bc", text);
    // At least three, not exactly three, as the block may be larger than the text needs. The unit
    // after "bc" must be the terminator, so that a reader stops there and gets no "d".
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(L'\0', block[2]);
    EXPECT_EQ(L"abcd", Text());
    // The canvas window owns what the box put there.
    EXPECT_EQ(m_window->Handle(), GetClipboardOwner());

    // The copy kept the selection, so one more Shift move makes "bcd" of it. Control+Insert must
    // copy just as Control+C does.
    Press(VK_RIGHT, Shift);
    Press(VK_INSERT, Control);
    ASSERT_TRUE(ReadClipboard(&text));
    EXPECT_EQ(L"bcd", text);
}

TEST_F(TextEditorTest, CopyWithoutSelectionLeavesTheClipboardAlone)
{
    // Known text goes in first, so that a copy of nothing, or of the whole box, would show.
    WriteClipboard(nullptr, L"zz");
    Type(L"abcd");
    Press('C', Control);
    Press(VK_INSERT, Control);
    std::wstring text;
    ASSERT_TRUE(ReadClipboard(&text));
    EXPECT_EQ(L"zz", text);
}

TEST_F(TextEditorTest, PasteInsertsTheClipboardTextAtTheCaret)
{
    WriteClipboard(nullptr, L"XY\r\nZ");
    Type(L"ab");
    Press(VK_LEFT, None);
    // The caret stands between a and b at 1; the five pasted units, CR LF counted as two, move it
    // to 6.
    Press('V', Control);
    EXPECT_EQ(L"aXY\r\nZb", Text());
    EXPECT_EQ(6u, m_editor->GetCaretPosition());

    // Insert alone must change nothing; only with Shift does it paste, again at the caret.
    Press(VK_INSERT, None);
    EXPECT_EQ(L"aXY\r\nZb", Text());
    Press(VK_INSERT, Shift);
    EXPECT_EQ(L"aXY\r\nZXY\r\nZb", Text());
}

TEST_F(TextEditorTest, PasteWithoutTextErasesTheSelectionOnly)
{
    // Empties the clipboard, so the paste has nothing to insert.
    WriteClipboard(nullptr, nullptr);
    Type(L"hello");
    Press(VK_LEFT, Shift);
    Press(VK_LEFT, Shift);
    // The command still erases the selected "lo", leaving the caret at 3 where the selection
    // began.
    m_editor->OnEditCommand(TextEditPaste);
    EXPECT_EQ(L"hel", Text());
    EXPECT_EQ(3u, m_editor->GetCaretPosition());
}

TEST_F(TextEditorTest, CutMovesTheSelectionToTheClipboard)
{
    Type(L"hello");
    Press(VK_HOME, None);
    Press(VK_RIGHT, Shift);
    Press(VK_RIGHT, Shift);
    Press('X', Control);
    EXPECT_EQ(L"llo", Text());
    std::wstring text;
    ASSERT_TRUE(ReadClipboard(&text));
    EXPECT_EQ(L"he", text);
    EXPECT_EQ(m_window->Handle(), GetClipboardOwner());

    // After the cut the caret is at 0, so Shift+End selects the remaining "llo". The edit command
    // must then do the same as the key did.
    Press(VK_END, Shift);
    m_editor->OnEditCommand(TextEditCut);
    EXPECT_EQ(L"", Text());
    ASSERT_TRUE(ReadClipboard(&text));
    EXPECT_EQ(L"llo", text);
}

TEST_F(TextEditorTest, CutKeepsTheTextWhenTheClipboardCannotTakeIt)
{
    Type(L"hello");
    // The caret is already at the end, so this selects nothing; Shift+Home then selects all five
    // units.
    Press(VK_END, Shift);
    Press(VK_HOME, Shift);

    // Tries both ways to cut while the clipboard is held. The text may go only if the clipboard
    // has taken it, or it would be lost.
    WhileAnotherThreadHoldsTheClipboardOpen([&] {
        Press('X', Control);
        m_editor->OnEditCommand(TextEditCut);
    });

    EXPECT_EQ(L"hello", Text());
    // The selection must survive too, so that the same cut can be tried again.
    EXPECT_EQ(5u, m_editor->GetSelectionRange().length);
}

// Another program may hold the clipboard open a moment, as one that reads it does, just when
// Ctrl+C comes: the key returns at once, and the word reaches the clipboard once it is let go.
// The newest copy is the one the clipboard keeps.
TEST_F(TextEditorTest, CopyWhileAnotherProgramHoldsTheClipboardOpenReachesItOnceLetGo)
{
    // Differs from both copies, so the wait below cannot end on old content.
    WriteClipboard(nullptr, L"before");
    Type(L"word");
    Press(VK_HOME, None);
    Press(VK_RIGHT, Shift);
    WhileAnotherThreadHoldsTheClipboardOpen([&] {
        // Copies "w" first; after Shift+End the second copy takes "word", which must win over the
        // earlier one.
        Press('C', Control);
        Press(VK_END, Shift);
        Press('C', Control);
        // Held a while longer, as a busy machine leaves a reader holding it.
        Testing::PumpMessagesFor(100);
    });

    std::wstring text;
    // Messages keep running while this polls. A read that fails because the clipboard is busy
    // counts as not yet, and finding "w" does not end the wait.
    EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return ReadClipboard(&text) && text == L"word"; }, 10000))
        << "the clipboard holds \"" << std::string(text.begin(), text.end()) << "\"";
    EXPECT_EQ(m_window->Handle(), GetClipboardOwner());
    EXPECT_EQ(L"word", Text());
}

TEST_F(TextEditorTest, PointOnTheBorderIsOutsideTheBox)
{
    // The edges are x 10 and 110, y 20 and 70. A point exactly on one is outside, while half a
    // unit within, as at 109.5, 69.5, is inside.
    m_editor->SetBox(10, 20, 100, 50);
    EXPECT_TRUE(m_editor->ContainsPoint(11, 21));
    EXPECT_FALSE(m_editor->ContainsPoint(10, 40));
    EXPECT_FALSE(m_editor->ContainsPoint(110, 40));
    EXPECT_FALSE(m_editor->ContainsPoint(50, 70));
    EXPECT_TRUE(m_editor->ContainsPoint(109.5f, 69.5f));
}

TEST_F(TextEditorTest, MousePressPlacesTheCaretAndDraggingSelects)
{
    Type(L"hello world");
    m_editor->SetBox(10, 20, 280, 100);
    // A move with no button pressed must not start a selection.
    m_editor->OnMouseMove(250, 30);
    EXPECT_EQ(0u, m_editor->GetSelectionRange().length);

    // Just within the left border at 10, where a press would miss the box; the nearest text
    // position is 0.
    m_editor->OnMouseDown(WM_LBUTTONDOWN, 10.5f, 30, Held(None));
    EXPECT_EQ(0u, m_editor->GetCaretPosition());
    // Still in the box, whose right edge is 290, but past the text, so the caret goes to the end
    // at 11 while the start of the selection stays at 0.
    m_editor->OnMouseMove(280, 30);
    EXPECT_EQ(11u, m_editor->GetCaretPosition());
    EXPECT_EQ(0u, m_editor->GetSelectionRange().startPosition);
    EXPECT_EQ(11u, m_editor->GetSelectionRange().length);

    // After the release a move no longer selects.
    m_editor->OnMouseUp(WM_LBUTTONUP, 280, 30);
    m_editor->OnMouseMove(10.5f, 30);
    EXPECT_EQ(11u, m_editor->GetCaretPosition());

    // Shift held: the press extends from where the caret was.
    Press(VK_END, None);
    // The End key left the caret at 11 with nothing selected, so this press selects all eleven
    // units with the caret at their front.
    m_editor->OnMouseDown(WM_LBUTTONDOWN, 10.5f, 30, Held(Shift));
    EXPECT_EQ(0u, m_editor->GetCaretPosition());
    EXPECT_EQ(11u, m_editor->GetSelectionRange().length);
}

TEST_F(TextEditorTest, CaretFormatIsReadFromTheTextBeforeTheCaret)
{
    ComPtr<DrawingEffect> black(new DrawingEffect(0xFF000000));
    // The colour is set on the old "Text", which the typing then replaces; the new text is still
    // expected to carry it.
    m_editor->GetLayout()->SetDrawingEffect(black.Get(), TextRangeFrom(0));
    m_editor->SetFontFormat(ArialFont(26.0f, DWRITE_FONT_WEIGHT_BOLD));
    Type(L"ab");
    // The caret now stands between the letters, so the format is read from the "a".
    Press(VK_LEFT, None);
    const FontFormat format = m_editor->GetCaretFormat();
    EXPECT_STREQ(L"Arial", format.family);
    EXPECT_STREQ(L"en-us", format.locale);
    EXPECT_EQ(26.0f, format.size);
    EXPECT_EQ(DWRITE_FONT_WEIGHT_BOLD, format.weight);
    EXPECT_EQ(0xFF000000u, format.color);
}

TEST_F(TextEditorTest, CompositionWindowFollowsTheCaretInWindowUnits)
{
    Type(L"ab\r\ncd");
    m_editor->SetBox(10, 20, 280, 150);
    m_editor->SetOffset(5, 7);
    m_editor->SetDrawingScale(2.0f);
    // Pressed last, so the caret moves to the start of the second line with the box, offset and
    // scale already set.
    Press(VK_HOME, None);

    DWRITE_LINE_METRICS lines[2]{};
    UINT32 count = 0;
    ASSERT_EQ(S_OK, m_editor->GetLayout()->GetLineMetrics(lines, 2, &count));
    const D2D1_RECT_F caret = m_editor->CaretRect();
    // The caret rectangle includes the box's top, 20, but neither the offset nor the scale. Both
    // lines are taken to be equally high.
    EXPECT_NEAR(lines[0].height + 20.0f, caret.top, 0.01f);
    EXPECT_NEAR(2.0f * lines[0].height + 20.0f, caret.bottom, 0.01f);

    HIMC context = ImmGetContext(m_window->Handle());
    ASSERT_NE(nullptr, context);
    COMPOSITIONFORM form{};
    ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
    ImmReleaseContext(m_window->Handle(), context);
    EXPECT_EQ(static_cast<DWORD>(CFS_POINT), form.dwStyle);
    // Box left and offset are added, then divided by the scale: (0 + 10 + 5) / 2 = 7.5, cut to 7.
    // The vertical place uses the caret's bottom, which already contains the box's top, so only
    // the offset 7 is added.
    EXPECT_EQ(static_cast<LONG>((0.0f + 10.0f + 5.0f) / 2.0f), form.ptCurrentPos.x);
    EXPECT_EQ(static_cast<LONG>((caret.bottom + 7.0f) / 2.0f), form.ptCurrentPos.y);
}

TEST_F(TextEditorTest, DrawShowsTheBoxTheSelectionAndTheCaretInTheLayer)
{
    WicSurface surface(320, 240);
    ComPtr<ID2D1Factory> d2d;
    ASSERT_EQ(S_OK, GraphicsApiHelpers::GetD2DFactory(&d2d));
    ComPtr<TextRenderTarget> renderer;
    ASSERT_EQ(S_OK, TextRenderTarget::Create(d2d.Get(), m_factory.Get(), surface.Target(), m_window->Handle(),
                                             &renderer));
    m_editor->AttachRenderer(renderer.Get());
    ComPtr<DrawingEffect> black(new DrawingEffect(0xFF000000));
    m_editor->GetLayout()->SetDrawingEffect(black.Get(), TextRangeFrom(0));
    Type(L"WWW");
    m_editor->SetBox(20, 20, 200, 100);
    // Selects the last W only, so the picture has selected and unselected letters.
    Press(VK_LEFT, Shift);

    const auto render = [&] {
        surface.Target()->BeginDraw();
        // Clears to fully transparent, so a pixel that nothing draws on reads as 0 and an earlier
        // picture cannot show through.
        surface.Target()->Clear(D2D1::ColorF(0, 0.0f));
        m_editor->Draw();
        EXPECT_EQ(S_OK, surface.Target()->EndDraw());
        return surface.Pixels();
    };
    std::vector<uint32_t> pixels = render();
    // White at alpha 0x88 behind the text, nothing outside the box.
    EXPECT_EQ(0x88888888u, surface.Pixel(pixels, 200, 100));
    // The box covers x 20 to 220 and y 20 to 120, so this point and the next lie outside it. The
    // pixel value above is premultiplied, which is why white at alpha 0x88 has 0x88 in its colour
    // channels too.
    EXPECT_EQ(0u, surface.Pixel(pixels, 10, 10));
    EXPECT_EQ(0u, surface.Pixel(pixels, 230, 60));
    // Counts only pixels of the exact opaque colours. Blended glyph edges match neither, so the
    // checks ask for a fair number rather than an exact one.
    int selected = 0;
    int inked = 0;
    for (uint32_t pixel : pixels) {
        selected += pixel == 0xFF87CEFA ? 1 : 0;
        inked += pixel == 0xFF000000 ? 1 : 0;
    }
    EXPECT_GT(selected, 50);
    EXPECT_GT(inked, 50);
    // The selection and the caret are filled aliased; the shapes drawn later are not.
    EXPECT_EQ(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, surface.Target()->GetAntialiasMode());

    m_editor->SetVisible(false);
    // The surface is cleared again first, so a hidden box must leave even the point inside it at
    // 0.
    pixels = render();
    EXPECT_EQ(0u, surface.Pixel(pixels, 200, 100));
}

TEST(AngleNearQuarterTurnTest, TellsQuarterTurnsFromHalfTurns)
{
    // The switch lies at 45 degrees, which already counts while 44 does not. The sign makes no
    // difference at 90, and 270 counts because it is a quarter turn away from 180.
    EXPECT_FALSE(AngleNearQuarterTurn(0.0f));
    EXPECT_FALSE(AngleNearQuarterTurn(44.0f));
    EXPECT_TRUE(AngleNearQuarterTurn(45.0f));
    EXPECT_TRUE(AngleNearQuarterTurn(90.0f));
    EXPECT_TRUE(AngleNearQuarterTurn(-90.0f));
    EXPECT_FALSE(AngleNearQuarterTurn(180.0f));
    EXPECT_TRUE(AngleNearQuarterTurn(270.0f));
}

} // namespace QuillmarkTest

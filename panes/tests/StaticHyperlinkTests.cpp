/*
 * Checks the hyperlink subclassing on real windows. For each test the fixture builds a small
 * dialog from a template in memory, holding one static that becomes the link and one that starts
 * plain. The tests send mouse, cursor and colour messages straight to those windows and read back
 * the styles, fonts, capture and window procedures. What the dialog itself receives is recorded by
 * its procedure through g_log, which has to point at the running test's log for as long as the
 * dialog exists.
 */
#include <cstring>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "panes/StaticHyperlink.h"

namespace QuillmarkTest {

using Quillmark::HyperlinkParentProc;
using Quillmark::HyperlinkStaticProc;
using Quillmark::MakeDialogItemHyperlink;
using Quillmark::MakeStaticHyperlink;

namespace {

constexpr int kLinkId = 100;
constexpr int kPlainId = 101;
// The window property looked up on the dialog: set while its procedure is replaced, and expected
// to be gone once that has been undone.
constexpr wchar_t kOriginalProc[] = L"_Hyperlink_Original_Proc_";

// What the test's dialog saw.
struct DialogLog {
    std::vector<WPARAM> commands;
    bool restoredBeforeDestroy = false;
};
// The dialog procedure gets no pointer to the fixture, so it finds the log through this global.
DialogLog* g_log = nullptr;

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        g_log->commands.push_back(wParam);
        return TRUE;
    }
    if (message == WM_DESTROY) {
        // Records whether, by the time the dialog's own procedure sees WM_DESTROY, the subclass
        // procedure and its property have both been removed.
        g_log->restoredBeforeDestroy =
            GetWindowLongPtrW(dialog, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(HyperlinkParentProc) &&
            GetPropW(dialog, kOriginalProc) == nullptr;
    }
    // TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the rest
    // leaves them to default handling.
    return message == WM_INITDIALOG;
}

// A dialog of the test's own, made from a template in memory: two statics side by side.
class TemplateBuilder {
public:
    void Words(std::initializer_list<WORD> words) { m_words.insert(m_words.end(), words); }
    // Low word first, the order in which Windows lays out a DWORD in memory.
    void Dword(DWORD value) { Words({LOWORD(value), HIWORD(value)}); }
    void Text(const wchar_t* text)
    {
        for (; *text != L'\0'; ++text) {
            m_words.push_back(static_cast<WORD>(*text));
        }
        m_words.push_back(0);
    }
    // Each item in a dialog template must start on a DWORD boundary. Here the header takes 11
    // words and the title "Links" 6 with its terminator, so the first static is preceded by one
    // padding word, 17 becoming 18.
    void AlignToDword()
    {
        if (m_words.size() % 2 != 0) {
            m_words.push_back(0);
        }
    }
    void Static(int id, short x, const wchar_t* text)
    {
        AlignToDword();
        Dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
        Dword(0);
        // Position, size and id, then 0xFFFF and 0x0082, which name the predefined static class by
        // its atom instead of by a string.
        Words({static_cast<WORD>(x), 10, 80, 12, static_cast<WORD>(id), 0xFFFF, 0x0082});
        Text(text);
        // No creation data follows the item.
        Words({0});
    }
    // Points into the vector, so it holds only until more words are added or the builder goes
    // away.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    std::vector<WORD> m_words;
};

class StaticHyperlinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the dialog is created, because its procedure may already run during creation.
        g_log = &m_log;
        TemplateBuilder builder;
        builder.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION);
        builder.Dword(0);
        // The leading 2 is the item count and must match the number of Static calls below. The
        // closing zeros mean no menu and the default dialog class.
        builder.Words({2, 0, 0, 200, 40, 0, 0});
        builder.Text(L"Links");
        builder.Static(kLinkId, 10, L"Visit us");
        builder.Static(kPlainId, 100, L"Plain text");
        m_dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), builder.Get(), nullptr, RecordingDialogProc, 0);
        ASSERT_NE(nullptr, m_dialog);
        m_link = GetDlgItem(m_dialog, kLinkId);
        m_font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        // WM_SETFONT does not hand over ownership, so the fixture deletes this font itself once
        // the dialog is gone.
        SendMessageW(m_link, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }

    void TearDown() override
    {
        // A test may have destroyed the dialog already. The log pointer is cleared last, since
        // WM_DESTROY still writes through it.
        if (IsWindow(m_dialog)) {
            DestroyWindow(m_dialog);
        }
        DeleteObject(m_font);
        g_log = nullptr;
    }

    bool LinkFontUnderlined() const
    {
        LOGFONTW font{};
        // Asks the static for its current font each time, so a font swapped in while the pointer
        // is over the link is seen.
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(m_link, WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font.lfUnderline != 0;
    }

    DialogLog m_log;
    HWND m_dialog = nullptr;
    HWND m_link = nullptr;
    HFONT m_font = nullptr;
};

TEST_F(StaticHyperlinkTest, ItemBecomesANotifyingLinkInBlue)
{
    ASSERT_TRUE(MakeDialogItemHyperlink(m_dialog, kLinkId));
    // No item has this id, so the call has to report failure.
    EXPECT_FALSE(MakeDialogItemHyperlink(m_dialog, 4242));
    EXPECT_NE(0, GetWindowLongW(m_link, GWL_STYLE) & SS_NOTIFY);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(HyperlinkParentProc), GetWindowLongPtrW(m_dialog, GWLP_WNDPROC));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(HyperlinkStaticProc), GetWindowLongPtrW(m_link, GWLP_WNDPROC));

    // A second link under the same parent keeps the parent's first subclassing.
    const HANDLE parentOriginal = GetPropW(m_dialog, kOriginalProc);
    ASSERT_TRUE(MakeStaticHyperlink(GetDlgItem(m_dialog, kPlainId)));
    EXPECT_EQ(parentOriginal, GetPropW(m_dialog, kOriginalProc));

    HDC context = CreateCompatibleDC(nullptr);
    // Starts from another colour, so the blue can only come from handling the message, which goes
    // to the parent as it does when a static is painted.
    SetTextColor(context, RGB(1, 2, 3));
    SendMessageW(m_dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(m_link));
    EXPECT_EQ(RGB(0, 0, 192), GetTextColor(context));
    DeleteDC(context);

    // The click reaches the dialog as a command from the static.
    SendMessageW(m_link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(m_link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_FALSE(m_log.commands.empty());
    EXPECT_EQ(MAKEWPARAM(kLinkId, STN_CLICKED), m_log.commands.front());
}

TEST_F(StaticHyperlinkTest, PointerOverTheLinkUnderlinesItAndShowsTheHand)
{
    ASSERT_TRUE(MakeStaticHyperlink(m_link));
    EXPECT_FALSE(LinkFontUnderlined());

    EXPECT_EQ(TRUE, SendMessageW(m_link, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), GetCursor());

    SendMessageW(m_link, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // With the capture, the link goes on receiving moves outside its bounds, which is how it
    // learns that the pointer has left.
    EXPECT_EQ(m_link, GetCapture());
    EXPECT_TRUE(LinkFontUnderlined());

    SendMessageW(m_link, WM_MOUSEMOVE, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(m_link, GetCapture()) << "a move inside let go of the link";
    EXPECT_TRUE(LinkFontUnderlined());

    // x = -40 lies left of the static, so this move must end both the capture and the underline.
    SendMessageW(m_link, WM_MOUSEMOVE, 0, MAKELPARAM(-40, 3));
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_FALSE(LinkFontUnderlined());
    // The very handle set by the fixture must be back, not just some font without an underline.
    EXPECT_EQ(m_font, reinterpret_cast<HFONT>(SendMessageW(m_link, WM_GETFONT, 0, 0)));
}

TEST_F(StaticHyperlinkTest, DestroyedWindowsGiveBackProceduresAndFonts)
{
    ASSERT_TRUE(MakeStaticHyperlink(m_link));
    // Fetched before the window goes, because its properties cannot be read afterwards.
    const auto underline = static_cast<HGDIOBJ>(GetPropW(m_link, L"_Hyperlink_Underline_Font_"));
    ASSERT_NE(nullptr, underline);
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(underline));

    DestroyWindow(m_link);
    // GetObjectType returns 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(0u, GetObjectType(underline)) << "the underlined font outlived its static";
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(m_font)) << "the static's own font was deleted";

    // Destroyed here rather than in TearDown so that the procedure has recorded its finding before
    // the check.
    DestroyWindow(m_dialog);
    EXPECT_TRUE(m_log.restoredBeforeDestroy);
}

} // namespace

} // namespace QuillmarkTest

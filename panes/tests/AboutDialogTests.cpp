/*
 * Opens the About dialog through its real dialog procedure and checks what it shows with and
 * without an HTML engine, in two languages and when the browser control fails. Because the dialog
 * is modal, OpenAbout gives a callback to a DialogDriver, which inspects and closes the dialog
 * while DialogBoxParamW is still running. What it finds is collected in a SeenAbout record, and
 * the tests check that record after the dialog has gone. The last test opens no dialog and calls
 * the browser site's COM interfaces directly.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <exdisp.h>
#include <gtest/gtest.h>
#include <ole2.h>

#include "FakeBrowserControl.h"
#include "FakeHtmlEngine.h"
#include "IconSize.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "panes/AboutDialog.h"
#include "panes/WebBrowser.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/Screenshot.h"
#include "testing/TextOnScreen.h"
#include "testing/Utf8.h"

namespace QuillmarkTest {

using Quillmark::AboutDialogProc;
using Quillmark::WebBrowser;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::DialogReport;
using Quillmark::Testing::PaintNow;
using Quillmark::Testing::PostClose;
using Quillmark::Testing::ReportDialog;
using Quillmark::Testing::Screenshot;
using Quillmark::Testing::Utf8;
using Quillmark::Testing::WindowText;

namespace {


constexpr DWORD kTextShowsWithin = 30000;

// What the About window showed while it was open.
struct SeenAbout {
    // Stays false, with the other fields at their defaults, when the dialog was not found. The
    // tests assert it before they look at the rest, so a missing window is not reported as many
    // wrong values.
    bool shown = false;
    std::wstring caption;
    std::wstring title;
    SIZE icon{};
    // True when the host control has a child window of any kind.
    bool browserWindowInHost = false;
    // The read-only field that shows the page's text where no browser can, and whether it lies
    // where the page would be; its screenshot.
    bool pageTextShown = false;
    bool pageTextReadOnly = false;
    bool pageTextInPagesPlace = false;
    std::wstring pageText;
    Screenshot pageTextShot;
    bool openAfterCancel = false;
    std::vector<DialogReport> errorBoxes;
};

// Opens the About window; the driver takes the error boxes that show first, looks at the
// window, sends it IDCANCEL and then closes it with WM_CLOSE.
INT_PTR OpenAbout(SeenAbout& seen, int expectedErrorBoxes = 0, const wchar_t* screenshot = nullptr)
{
    // Looked up in the language loaded at this moment, so a test that wants another language must
    // load it before calling OpenAbout.
    const std::wstring caption = Quillmark::Localize(L"5kV-Vb-QxS.title");
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        for (int i = 0; i < expectedErrorBoxes; ++i) {
            // A box that does not come is skipped without an error here. The list then stays
            // shorter than expected, and the test's check of its size fails.
            if (HWND box = self.WaitForDialog(L"Error")) {
                seen.errorBoxes.push_back(ReportDialog(box));
                PostClose(box);
            }
        }
        HWND dialog = self.WaitForDialog(caption);
        if (dialog == nullptr) {
            return;
        }
        seen.shown = true;
        seen.caption = WindowText(dialog);
        seen.title = ControlText(dialog, IDC_ABOUT_TITLE);
        // The handle comes from the static control with id -1, so the size measured is that of the
        // icon itself and not of the control around it.
        seen.icon = IconSize(reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, -1, STM_GETICON, 0, 0)));
        const HWND host = GetDlgItem(dialog, IDC_ABOUT_BROWSER_HOST);
        seen.browserWindowInHost = GetWindow(host, GW_CHILD) != nullptr;
        // The field need not exist: when the page goes to the browser control there is none, and
        // the page text values keep their defaults.
        if (const HWND field = GetDlgItem(dialog, IDC_ABOUT_PAGE_TEXT)) {
            seen.pageTextShown = IsWindowVisible(field) != FALSE;
            seen.pageTextReadOnly = (GetWindowLongW(field, GWL_STYLE) & ES_READONLY) != 0;
            RECT fieldPlace{};
            RECT hostPlace{};
            GetWindowRect(field, &fieldPlace);
            GetWindowRect(host, &hostPlace);
            // Both rectangles are in screen coordinates, so they can be compared without
            // conversion.
            seen.pageTextInPagesPlace = EqualRect(&fieldPlace, &hostPlace) != FALSE;
            seen.pageText = WindowText(field);
            PaintNow(dialog);
            // The same field measured from its own corner: one at (100, 200) to (700, 500) on the
            // screen gives {0, 0, 600, 300}.
            const RECT wholeField{0, 0, fieldPlace.right - fieldPlace.left, fieldPlace.bottom - fieldPlace.top};
            seen.pageTextShot = Quillmark::Testing::ShotOnceTextShows(field, wholeField, kTextShowsWithin);
        }
        // Sent, so it has been handled when the call returns; a dialog that ends hides at once.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        seen.openAfterCancel = IsWindowVisible(dialog) != FALSE;
        // Taken after IDCANCEL was handled, so the picture also shows the window surviving it.
        if (screenshot != nullptr) {
            PaintNow(dialog);
            Screenshot::OfWindow(dialog).SavePng(screenshot);
        }
        // WM_CLOSE is what ends the dialog. Without it DialogBoxParamW below would not return and
        // the test would hang.
        PostClose(dialog);
    });
    // Blocks until the dialog ends. The parameter is 0 here, where WindowTopBar passes its message
    // handler, so the dialog procedure has to work without one.
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr,
                                           AboutDialogProc, 0);
    // The driver is finished before its list of unexpected dialogs is read; one that no step
    // waited for fails the test with its description.
    driver.Finish();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    return result;
}

class AboutDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The browser control is an ActiveX control and needs a single-threaded apartment. If this
        // fails, the assertion keeps the test body from running.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // As the program does at start-up: the page is found beside the program.
        Quillmark::StoreAppDirectory();
        // The texts compared in most of the tests are in this language;
        // TitleAndCaptionFollowTheLoadedLanguage loads another over it.
        Quillmark::LoadLocalization(0x0409);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(AboutDialogTest, ShowsTitleVersionAndLargeIconAndClosesOnlyFromTheCloseBox)
{
    SeenAbout seen;
    // The dialog ends with 0 after WM_CLOSE; a dialog that could not be made would give -1.
    EXPECT_EQ(0, OpenAbout(seen, 0, L"about_window.png"));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(L"About Velloscope", seen.caption);
    EXPECT_EQ(L"Velloscope Ver:1.0.0.0", seen.title);
    EXPECT_EQ(128, seen.icon.cx);
    EXPECT_EQ(128, seen.icon.cy);
    EXPECT_TRUE(seen.openAfterCancel) << "Escape (IDCANCEL) closed the About window";
}

// The tests' prefix, like the run command's, has no HTML engine: the browser control would be
// made and stay blank, so the page's text shows in its place.
TEST_F(AboutDialogTest, WithoutAnHtmlEngineThePagesTextShowsWhereThePageWouldBe)
{
    SeenAbout seen;
    OpenAbout(seen);
    ASSERT_TRUE(seen.shown);
    // Together with the next check this shows that the text replaces the browser: the host stays
    // empty and the field is visible.
    EXPECT_FALSE(seen.browserWindowInHost);
    ASSERT_TRUE(seen.pageTextShown);
    EXPECT_TRUE(seen.pageTextReadOnly);
    EXPECT_TRUE(seen.pageTextInPagesPlace);
    // Position 0 means that the text begins with these paragraphs. The checks after it look for
    // one bullet line somewhere inside and for the closing line at the very end, so the other
    // lines can change without breaking the test.
    EXPECT_EQ(0u, seen.pageText.find(L"Velloscope\r\n\r\nVelloscope shows the live picture of a USB document camera "
                                     L"and lets you work with it in class, in a meeting or at your desk.\r\n\r\n"))
        << Utf8(seen.pageText);
    EXPECT_NE(std::wstring::npos, seen.pageText.find(L"\r\n\u2022 Take snapshots, or a timed series of them, with "
                                                     L"your drawing on top.\r\n"));
    EXPECT_TRUE(seen.pageText.ends_with(L"\r\n\r\nCopyright \u00a9 Orvadyne. All rights reserved."));
    // The text shows: its lines fill most of the field.
    seen.pageTextShot.SavePng(L"about_window_page_text.png");
    const RECT all{0, 0, seen.pageTextShot.Width(), seen.pageTextShot.Height()};
    const RECT ink = Quillmark::Testing::InkBounds(seen.pageTextShot, all);
    // Compares the height covered by drawn text with a third of the field. In a field 300 pixels
    // high the ink must span more than 100, which a blank field or a single line of text would not
    // reach.
    EXPECT_GT(ink.bottom - ink.top, seen.pageTextShot.Height() / 3);
}

// Where the system has the engine, the page goes to the browser control and no text field is made.
TEST_F(AboutDialogTest, WithAnHtmlEngineThePageGoesToTheBrowserControl)
{
    // Declared before OpenAbout and alive until the test ends, so the engine is there for as long
    // as the dialog is open.
    FakeHtmlEngine engine;
    ASSERT_TRUE(engine.Registered());
    SeenAbout seen;
    OpenAbout(seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.browserWindowInHost);
    EXPECT_FALSE(seen.pageTextShown);
}

TEST_F(AboutDialogTest, TitleAndCaptionFollowTheLoadedLanguage)
{
    // Replaces the language that SetUp loaded. The caption must change with it, while the title
    // reads the same in both languages.
    Quillmark::LoadLocalization(0x0407);
    SeenAbout seen;
    OpenAbout(seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(L"\u00dcber Velloscope", seen.caption);
    EXPECT_EQ(L"Velloscope Ver:1.0.0.0", seen.title);
}

// On a system with an HTML engine, each step of making the browser control that can fail shows
// its box once; the window still opens, shows its title and icon, and closes. The control that
// was made is closed and lets go
// of the site when the window goes.
TEST_F(AboutDialogTest, BrowserFailuresShowTheirBoxOnceAndTheWindowStillWorks)
{
    struct FailureCase {
        BrowserFailure failure;
        const wchar_t* message;
        // Whether the control exists by the time the step fails. Only then is there something to
        // close and release, which the end of the test checks.
        bool controlMade;
    };
    const FailureCase cases[] = {
        {BrowserFailure::Creation, L"Cannot create oleObject CLSID_WebBrowser", false},
        {BrowserFailure::DoVerb, L"oleObject->DoVerb() failed", true},
        {BrowserFailure::WebBrowser, L"oleObject->QueryInterface(&webBrowser2) failed", true},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(failure.failure));
        // Declared outside the inner block so that it outlives the fake class that writes to it
        // and can be read once the fake and the dialog are gone.
        BrowserRecord record;
        SeenAbout seen;
        {
            // Without an engine the dialog would show the page's text and would not try to make
            // the control, so no failure could occur.
            const FakeHtmlEngine engine;
            FakeBrowserClass fake(failure.failure, record);
            ASSERT_TRUE(fake.Registered());
            EXPECT_EQ(0, OpenAbout(seen, 1));
        }
        ASSERT_EQ(1u, seen.errorBoxes.size());
        EXPECT_EQ(L"Error", seen.errorBoxes[0].caption);
        EXPECT_NE(std::find(seen.errorBoxes[0].texts.begin(), seen.errorBoxes[0].texts.end(), failure.message),
                  seen.errorBoxes[0].texts.end());
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(L"Velloscope Ver:1.0.0.0", seen.title);
        EXPECT_EQ(128, seen.icon.cx);

        EXPECT_EQ(failure.controlMade ? 1 : 0, record.created);
        // Holds in each case: 0 and 0 when creation fails, 1 and 1 when a later step does.
        EXPECT_EQ(record.created, record.destroyed) << "the control was not released";
        if (failure.controlMade) {
            EXPECT_EQ(1, record.closedWithoutSaving);
            EXPECT_TRUE(record.clientSiteCleared);
            // A reference still held here would mean that the control keeps pointing at a site
            // whose window has closed.
            EXPECT_EQ(0u, record.siteReferencesLeft);
        }
    }
}

// The site as the control sees it, on a control made in a window of the test's own.
TEST_F(AboutDialogTest, SiteAnswersTheControlsCalls)
{
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, parent);
    {
        // The site lives only in this block, so it is destroyed while the parent window still
        // exists.
        const std::unique_ptr<WebBrowser> site = WebBrowser::Create(parent);
        ASSERT_NE(nullptr, site);
        HWND control = site->GetControlWindow();
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(parent, GetParent(control));
        const RECT placed{5, 6, 205, 156};
        site->SetRect(placed);
        RECT actual{};
        GetWindowRect(control, &actual);
        // Converts the two corners from screen to parent coordinates. The parent has no border and
        // stands at (10, 10), so a control placed at {5, 6, 205, 156} is at {15, 16, 215, 166} on
        // the screen and maps back to the first values.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_TRUE(EqualRect(&placed, &actual));

        // Three interfaces of one object. Each has its own pointer value, so the comparisons below
        // can tell which of them a query returned.
        IOleClientSite* clientSite = site.get();
        IOleInPlaceSite* inPlaceSite = site.get();
        IStorage* storage = site.get();
        void* answer = nullptr;
        EXPECT_EQ(S_OK, storage->QueryInterface(IID_IUnknown, &answer));
        // COM identifies an object by its IUnknown pointer, so a query through the storage
        // interface must give the same pointer as the client site.
        EXPECT_EQ(static_cast<void*>(clientSite), answer);
        // A successful query adds a reference, which has to be given back here to keep the count
        // balanced.
        static_cast<IUnknown*>(answer)->Release();
        EXPECT_EQ(S_OK, clientSite->QueryInterface(IID_IOleInPlaceSite, &answer));
        EXPECT_EQ(static_cast<void*>(inPlaceSite), answer);
        static_cast<IUnknown*>(answer)->Release();
        EXPECT_EQ(E_NOINTERFACE, inPlaceSite->QueryInterface(IID_IOleClientSite, &answer));
        EXPECT_EQ(E_NOINTERFACE, inPlaceSite->QueryInterface(IID_IStorage, &answer));
        // The pointer still held the in-place site from the last successful query, so null here
        // shows that a refused query clears it.
        EXPECT_EQ(nullptr, answer);

        struct MonikerCase {
            DWORD assign;
            DWORD which;
            HRESULT expected;
        };
        // Only the container's moniker asked for with ONLYIFTHERE gives E_FAIL. Changing either of
        // the two arguments gives E_NOTIMPL.
        const MonikerCase monikers[] = {
            {OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, E_FAIL},
            {OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, E_NOTIMPL},
            {OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, E_NOTIMPL},
            {OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, E_NOTIMPL},
        };
        for (const MonikerCase& moniker : monikers) {
            // Starts from a value that is not null, so the check after the call proves that the
            // method cleared it. The frame and document pointers below start the same way.
            IMoniker* result = reinterpret_cast<IMoniker*>(1);
            EXPECT_EQ(moniker.expected, clientSite->GetMoniker(moniker.assign, moniker.which, &result))
                << moniker.assign << ", " << moniker.which;
            EXPECT_EQ(nullptr, result);
        }
        IOleContainer* container = nullptr;
        EXPECT_EQ(E_NOINTERFACE, clientSite->GetContainer(&container));
        EXPECT_EQ(E_NOTIMPL, clientSite->SaveObject());
        EXPECT_EQ(S_OK, clientSite->ShowObject());
        EXPECT_EQ(E_NOTIMPL, clientSite->RequestNewObjectLayout());

        HWND window = nullptr;
        EXPECT_EQ(S_OK, inPlaceSite->GetWindow(&window));
        EXPECT_EQ(parent, window);
        IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
        IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
        RECT position{};
        RECT clip{};
        OLEINPLACEFRAMEINFO frameInfo{};
        // The caller states the structure's size before the call, as OLE requires.
        frameInfo.cb = sizeof(frameInfo);
        EXPECT_EQ(S_OK, inPlaceSite->GetWindowContext(&frame, &document, &position, &clip, &frameInfo));
        EXPECT_EQ(nullptr, frame);
        EXPECT_EQ(nullptr, document);
        // Position and clip both repeat the rectangle given to SetRect above, so this check
        // depends on that call having come first.
        EXPECT_TRUE(EqualRect(&placed, &position));
        EXPECT_TRUE(EqualRect(&placed, &clip));
        // The site supplies no frame object, yet it still names the parent as the frame window.
        EXPECT_EQ(parent, frameInfo.hwndFrame);
        EXPECT_FALSE(frameInfo.fMDIApp);
        EXPECT_EQ(0u, frameInfo.cAccelEntries);
        EXPECT_EQ(E_NOTIMPL, inPlaceSite->Scroll(SIZE{1, 1}));
        EXPECT_EQ(S_OK, inPlaceSite->CanInPlaceActivate());

        EXPECT_EQ(S_OK, storage->SetClass(CLSID_WebBrowser));
        EXPECT_EQ(E_NOTIMPL, storage->Commit(STGC_DEFAULT));
        EXPECT_EQ(E_NOTIMPL, storage->Stat(nullptr, STATFLAG_NONAME));
    }
    // Comes after the block, when the site has already let go of its control in this window.
    DestroyWindow(parent);
}

} // namespace

} // namespace QuillmarkTest

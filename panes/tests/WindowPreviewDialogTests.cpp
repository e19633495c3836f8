// The preview pane's own dialogs, driven as a user would: open file, import, export and the
// font chooser, with what each hands the canvas objects and stores.
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "common/TipInfo.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Probe = Quillmark::WindowPreviewProbe;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Strings = std::vector<std::string>;

namespace Settings = Quillmark::Settings;

// The name field of the file dialogs: a combo box holding an edit.
constexpr int kFileNameField = 1148;
// The size field of the font chooser: a combo box holding an edit.
constexpr int kFontSizeField = 1138;

void MakeFile(const std::wstring& path)
{
    std::ofstream(path.c_str(), std::ios::binary) << "x";
}

// What a driven dialog showed and how it was answered.
struct DrivenDialog {
    bool shown = false;
    std::wstring proposedName;
};

// Sends the command; the dialog with the caption gets the name typed and OK, or Cancel when
// the name is empty, or OK on the name it proposed with keepName. The screenshot, when named,
// is taken before the answer.
DrivenDialog RunDialog(PreviewWindows& windows, WORD command, const wchar_t* caption, const std::wstring& name,
                       int nameField = kFileNameField, const wchar_t* screenshot = nullptr, bool keepName = false)
{
    DrivenDialog seen;
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        const HWND dialog = self.WaitForDialog(caption);
        if (dialog == nullptr) {
            return;
        }
        seen.shown = true;
        if (nameField != 0) {
            seen.proposedName = Quillmark::Testing::ControlText(dialog, nameField);
        }
        if (screenshot != nullptr) {
            Quillmark::Testing::PaintNow(dialog);
            Quillmark::Testing::Screenshot::OfWindow(dialog).SavePng(screenshot);
        }
        if (name.empty() && !keepName) {
            Quillmark::Testing::PostCommand(dialog, IDCANCEL);
            return;
        }
        if (nameField != 0 && !keepName) {
            Quillmark::Testing::SetControlText(dialog, nameField, name);
        }
        Quillmark::Testing::PostCommand(dialog, IDOK);
    });
    windows.Send(WM_COMMAND, command);
    driver.Finish();
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    return seen;
}

// The canvas calls, with the address of a posted tip left out.
Strings CallsWithoutAddresses(const Journal& journal)
{
    Strings calls = CanvasCalls(journal);
    for (std::string& call : calls) {
        const size_t tip = call.find(".Notify 6 ");
        if (tip != std::string::npos) {
            call = call.substr(0, tip) + ".Notify 6 tip";
        }
    }
    return calls;
}

// The last tip that reached the main window, where the bar copies it; null when none did.
const Quillmark::TipInfo* LastTip(PreviewWindows& windows)
{
    Quillmark::Testing::PumpMessagesFor(50);
    const Quillmark::TipInfo* tip = nullptr;
    for (const auto& [wParam, lParam] : windows.Main().commands) {
        if (wParam == MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyTip)) {
            tip = reinterpret_cast<const Quillmark::TipInfo*>(lParam);
        }
    }
    return tip;
}

// Whether the path ends in the program's picture of that name.
bool ShowsPicture(const std::wstring& path, const std::wstring& picture)
{
    const std::wstring end = L"Resources\\" + picture;
    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

class WindowPreviewDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        Quillmark::LoadLocalization(0x0409);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        capture.devices.SetCameras({FakeCamera{L"Cam A", L"a", {L"MJPG,1920 x 1080"}, 0}});
    }

    // A command of a file dialog, and what it tells: for each file chosen, the canvas's calls; for
    // a file that fails (any but "picture.png"), at once or once it reached the canvas, the tip
    // with the text, the file's name and the button's picture.
    struct FailureTold {
        WORD command;
        const wchar_t* caption;
        std::vector<std::wstring> names;
        std::function<Strings(const std::string& path)> calls;
        std::wstring text;
        int imageId;
        const wchar_t* image;
    };
    void ExpectFailuresTold(const FailureTold& told)
    {
        for (const std::wstring& name : told.names) {
            MakeFile(folder.Path() + L"\\" + name);
        }
        PreviewWindows windows(capture);
        windows.Create();
        for (const std::wstring& name : told.names) {
            SCOPED_TRACE(Narrow(name));
            capture.journal.Clear();
            windows.Main().commands.clear();
            const std::wstring path = folder.Path() + L"\\" + name;
            RunDialog(windows, told.command, told.caption, path);
            const bool done = name == L"picture.png";
            Strings calls = told.calls(Narrow(path));
            if (!done) {
                calls.push_back("live.Notify 6 tip");
            }
            Quillmark::Testing::PumpMessagesUntil(
                [&] { return CanvasCalls(capture.journal).size() >= calls.size(); }, 30000);
            EXPECT_EQ(calls, CallsWithoutAddresses(capture.journal));
            const Quillmark::TipInfo* tip = LastTip(windows);
            if (done) {
                EXPECT_EQ(nullptr, tip);
                continue;
            }
            ASSERT_NE(nullptr, tip);
            EXPECT_EQ(told.text + L"\n" + name, tip->m_text);
            EXPECT_EQ(told.imageId, tip->m_imageId);
            EXPECT_TRUE(ShowsPicture(tip->m_imagePath, told.image)) << Narrow(tip->m_imagePath);
        }
        windows.Destroy();
    }

    Quillmark::Testing::SettingsKeySnapshot settings;
    Quillmark::Testing::TemporaryFolder folder;
    FakeCapture capture;
};

// A file that does not open leaves nothing of what was shown before on the canvas, takes the
// file's controls off the bottom bar and says so where the name of an opened file shows.
TEST_F(WindowPreviewDialogTest, OpenedMoviesGoToThePlayerPicturesStopItFirstAndFilesThatDoNotOpenLeaveNothing)
{
    CreateDirectoryW((folder.Path() + L"\\a.b").c_str(), nullptr);
    struct OpenCase {
        std::wstring file;
        std::wstring tip;
        Strings calls;
    };
    const std::string base = Narrow(folder.Path());
    const OpenCase cases[] = {
        {L"\\X.AVI", L"Open file\nX.AVI",
         {"player.OpenMedia " + base + "\\X.AVI", "player.SetVideoActive 1", "player.Notify 6 tip"}},
        {L"\\clip.Mpg", L"Open file\nclip.Mpg",
         {"player.OpenMedia " + base + "\\clip.Mpg", "player.SetVideoActive 1", "player.Notify 6 tip"}},
        // The last "." is in the folder's name: a picture.
        {L"\\a.b\\pic", L"Open file\npic",
         {"player.Stop", "player.Notify 12 0", "player.OpenPicture " + base + "\\a.b\\pic", "player.SetVideoActive 0",
          "player.Notify 6 tip"}},
        {L"\\photo.png", L"Open file\nphoto.png",
         {"player.Stop", "player.Notify 12 0", "player.OpenPicture " + base + "\\photo.png",
          "player.SetVideoActive 0", "player.Notify 6 tip"}},
        {L"\\broken.avi", L"File could not be opened\nbroken.avi",
         {"player.OpenMedia " + base + "\\broken.avi", "player.ClearSource", "player.Notify 6 tip"}},
        {L"\\broken.png", L"File could not be opened\nbroken.png",
         {"player.Stop", "player.Notify 12 0", "player.OpenPicture " + base + "\\broken.png",
          "player.SetVideoActive 0", "player.ClearSource", "player.Notify 6 tip"}},
        // Its open answered while the canvas was held, and failed once it reached it.
        {L"\\late.png", L"File could not be opened\nlate.png",
         {"player.Stop", "player.Notify 12 0", "player.OpenPicture " + base + "\\late.png",
          "player.SetVideoActive 0", "player.Notify 6 tip", "player.ClearSource", "player.Notify 6 tip"}},
    };
    for (const OpenCase& c : cases) {
        MakeFile(folder.Path() + c.file);
    }
    Quillmark::WriteRegistryString(Settings::kRecordPath.name, folder.Path());
    PreviewWindows windows(capture);
    windows.Create();
    windows.Preview()->SetMode(Quillmark::UiModePlayback);
    Probe::SettleCamera(windows.Pane());
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(Narrow(c.file));
        capture.journal.Clear();
        windows.Main().commands.clear();
        RunDialog(windows, Quillmark::CmdOpenFile, L"Open", folder.Path() + c.file);
        Quillmark::Testing::PumpMessagesUntil([&] { return CanvasCalls(capture.journal).size() >= c.calls.size(); },
                                              30000);
        EXPECT_EQ(c.calls, CallsWithoutAddresses(capture.journal));

        const Quillmark::TipInfo* tip = LastTip(windows);
        // Whatever the file, the one before has gone from the bottom bar; a movie's controls
        // come back with its length.
        bool noFilePlays = false;
        for (const auto& [wParam, lParam] : windows.Main().commands) {
            noFilePlays |= wParam == MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyPictureOpened);
        }
        EXPECT_TRUE(noFilePlays);
        ASSERT_NE(nullptr, tip);
        EXPECT_EQ(c.tip, tip->m_text);
        EXPECT_EQ(203, tip->m_imageId);
        EXPECT_TRUE(ShowsPicture(tip->m_imagePath, L"button_openfile.png")) << Narrow(tip->m_imagePath);
    }

    // Cancel: nothing happens.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdOpenFile, L"Open", L"");
    EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
}

// A file opened in playback mode whose failure comes once the user has gone to live mode: the
// player's canvas, where the file was opened, lets go of what it showed, the live picture is left
// as it is, and the failure is told.
TEST_F(WindowPreviewDialogTest, AFailureToldAfterAChangeOfModeClearsOnlyThePlayersCanvas)
{
    MakeFile(folder.Path() + L"\\late.png");
    Quillmark::WriteRegistryString(Settings::kRecordPath.name, folder.Path());
    PreviewWindows windows(capture);
    windows.Create();
    windows.Preview()->SetMode(Quillmark::UiModePlayback);
    Probe::SettleCamera(windows.Pane());
    RunDialog(windows, Quillmark::CmdOpenFile, L"Open", folder.Path() + L"\\late.png");
    capture.journal.Clear();
    // The failure is on its way while the mode changes.
    windows.Preview()->SetMode(Quillmark::UiModeLive);
    Probe::SettleCamera(windows.Pane());
    Quillmark::Testing::PumpMessagesUntil([&] { return !capture.journal.With("player.ClearSource").empty(); },
                                          30000);
    EXPECT_EQ(Strings{"player.ClearSource"}, capture.journal.With("player.ClearSource"));
    EXPECT_EQ(Strings{}, capture.journal.With("live.ClearSource"));
    const Quillmark::TipInfo* tip = LastTip(windows);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(L"File could not be opened\nlate.png", tip->m_text);
    windows.Destroy();
}

TEST_F(WindowPreviewDialogTest, ImportAndExportRememberTheChosenFolder)
{
    const std::wstring in = folder.Path() + L"\\in";
    const std::wstring out = folder.Path() + L"\\out";
    CreateDirectoryW(in.c_str(), nullptr);
    CreateDirectoryW(out.c_str(), nullptr);
    MakeFile(in + L"\\picture.png");
    Quillmark::WriteRegistryString(Settings::kImportAndExportPath.name, out);
    PreviewWindows windows(capture);
    windows.Create();
    windows.Send(WM_COMMAND, Quillmark::CmdToolArrow);

    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdImportImage, L"Open", in + L"\\picture.png");
    EXPECT_EQ((Strings{"live.SetTool 13", "live.ImportPicture " + Narrow(in) + "\\picture.png"}),
              CanvasCalls(capture.journal));
    EXPECT_EQ(in, StoredString(Settings::kImportAndExportPath.name));
    EXPECT_EQ(in, Probe::ImportExportPath(windows.Pane()));
    // The imported-picture tool is not the one a mode change brings back.
    capture.journal.Clear();
    windows.Preview()->SetMode(Quillmark::UiModeDrawing);
    Probe::SettleCamera(windows.Pane());
    EXPECT_EQ(1u, capture.journal.With("board.SetTool 2").size());

    // The export proposes a name of the time in the folder of the last choice; OK takes it.
    capture.journal.Clear();
    const DrivenDialog exported = RunDialog(windows, Quillmark::CmdExportImage, L"Save As", L"", kFileNameField, nullptr,
                                            true);
    EXPECT_TRUE(std::regex_match(exported.proposedName, std::wregex(LR"(\d{4}-\d{2}-\d{2}-\d{6}\.png)")))
        << Narrow(exported.proposedName);
    EXPECT_EQ((Strings{"board.ExportPicture " + Narrow(in + L"\\" + exported.proposedName)}),
              CanvasCalls(capture.journal));
    // A new name in another folder is accepted, and that folder is remembered.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdExportImage, L"Save As", out + L"\\new.png");
    EXPECT_EQ((Strings{"board.ExportPicture " + Narrow(out) + "\\new.png"}), CanvasCalls(capture.journal));
    EXPECT_EQ(out, StoredString(Settings::kImportAndExportPath.name));

    // Cancelled dialogs change nothing.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdImportImage, L"Open", L"");
    RunDialog(windows, Quillmark::CmdExportImage, L"Save As", L"");
    EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
    EXPECT_EQ(out, StoredString(Settings::kImportAndExportPath.name));
}

// A picture chosen for import that cannot be read is told on the top bar, with the import's
// picture, as is one whose import answered while the canvas was held and failed once it reached
// it; one that is read and placed tells nothing.
TEST_F(WindowPreviewDialogTest, AnImportThatCannotBeReadIsTold)
{
    ExpectFailuresTold({Quillmark::CmdImportImage, L"Open", {L"picture.png", L"broken.jpg", L"late.png"},
                        [](const std::string& path) { return Strings{"live.SetTool 13", "live.ImportPicture " + path}; },
                        L"File could not be opened", 200, L"button_import.png"});
}

// An export the canvas cannot write, at once or once it reached the canvas, is told with the
// file's name, as a snapshot that cannot be written is; one written tells nothing.
TEST_F(WindowPreviewDialogTest, AnExportThatCannotBeWrittenIsTold)
{
    ExpectFailuresTold({Quillmark::CmdExportImage, L"Save As", {L"picture.png", L"broken.png", L"late.png"},
                        [](const std::string& path) { return Strings{"live.ExportPicture " + path}; },
                        L"Image could not be saved", 195, L"button_export.png"});
}

TEST_F(WindowPreviewDialogTest, TheFontChooserShowsTheRecordAndItsChoiceReachesEveryCanvas)
{
    PreviewWindows windows(capture);
    windows.Create();
    // Cancel: nothing changes.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdFont, L"Font", L"", 0);
    EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
    EXPECT_EQ(L"(none)", StoredString(Settings::kTextFont.name));

    // OK on the record as it was: the same family and 30 points, to board, player and camera.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdFont, L"Font", L"ok", 0, L"preview_font_chooser.png");
    const std::string font = "Microsoft YaHei 30 400 FF000000";
    EXPECT_EQ((Strings{"board.SetTextFont " + font, "player.SetTextFont " + font, "live.SetTextFont " + font}),
              CanvasCalls(capture.journal));
    EXPECT_EQ(L"Microsoft YaHei,30", StoredString(Settings::kTextFont.name));

    // Another size, typed into the size field: whole points, stored and handed on.
    capture.journal.Clear();
    RunDialog(windows, Quillmark::CmdFont, L"Font", L"12", kFontSizeField);
    const std::string smaller = "Microsoft YaHei 12 400 FF000000";
    EXPECT_EQ((Strings{"board.SetTextFont " + smaller, "player.SetTextFont " + smaller, "live.SetTextFont " + smaller}),
              CanvasCalls(capture.journal));
    EXPECT_EQ(L"Microsoft YaHei,12", StoredString(Settings::kTextFont.name));
    EXPECT_EQ(12.0f, Probe::TextFormat(windows.Pane()).size);
}

} // namespace
} // namespace QuillmarkTest

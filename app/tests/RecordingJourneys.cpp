// Recording from the bottom bar. Wine has no Media Foundation sink writer, so under it every
// recording fails to start: the program says so and stays usable.
#include <optional>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/TopBarTip.h"

namespace QuillmarkTest {
namespace {

using Quillmark::Testing::Screenshot;

TEST(RecordingJourney, ARecordingThatCannotStartSaysSoAndTheSettingsStillOpen)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const ExpectedTip expected = TipExpected(journey.Program(), L"Recording could not start");
    ASSERT_EQ("", expected.wrong);

    journey.Click(L"Record / Stop");
    const Screenshot tip = TitleLabelOnceItShows(expected);
    journey.Keep(tip, L"tip");
    EXPECT_GT(TipTextMatch(tip, expected.drawn), 0.7) << "the top bar does not say that the recording did not start";
    EXPECT_TRUE(journey.SavedFiles(L".wmv").empty());

    // The settings button works again: it opens the settings dialog, which its Close button
    // closes.
    journey.Click(L"Setting");
    std::vector<HWND> dialogs;
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return !(dialogs = TopLevelWindowsOf(journey.Program().ProcessId(), L"#32770")).empty(); }, 30000))
        << "no settings dialog";
    if (dialogs.empty()) {
        return;
    }
    journey.Keep(journey.ScreenOf(dialogs.front()), L"settings");
    const HWND close = GetDlgItem(dialogs.front(), IDCANCEL);
    ASSERT_NE(nullptr, close);
    journey.ClickAt(Journey::MiddleOf(close));
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return TopLevelWindowsOf(journey.Program().ProcessId(), L"#32770").empty(); }, 30000));
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace
} // namespace QuillmarkTest

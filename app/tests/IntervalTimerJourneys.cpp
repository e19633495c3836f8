// The interval timer: a series of snapshots of the live picture, one every few seconds, set up
// and started in its dialog beside the left bar.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "resources/Resource.h"

namespace QuillmarkTest {
namespace {

namespace fs = std::filesystem;
using Quillmark::Testing::Screenshot;

std::wstring TextOf(HWND control)
{
    wchar_t text[64] = {};
    GetWindowTextW(control, text, 64);
    return text;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Clicks into the edit box, takes out what it holds with the backspace key and types the value.
void Enter(Journey& journey, HWND edit, const std::wstring& value)
{
    journey.ClickAt(Journey::MiddleOf(edit));
    journey.Press(VK_END);
    for (int character = 0; character < 4; ++character) {
        journey.Press(VK_BACK);
    }
    journey.Type(value);
}

// Whether the file starts as every JPEG file does: the start-of-image marker and another marker.
bool StartsAsJpeg(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char start[3] = {};
    in.read(reinterpret_cast<char*>(start), sizeof(start));
    return in && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

// What is wrong with the saved snapshots: each a JPEG file of the stand-in's whole picture, each
// of a later frame than the one before. Empty when nothing is.
std::string WrongInSeries(const std::vector<fs::path>& files)
{
    std::string wrong;
    uint32_t lastFrame = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        if (!StartsAsJpeg(file)) {
            wrong += name + " is no JPEG file; ";
            continue;
        }
        const Screenshot picture = PictureOfFile(file);
        if (picture.Empty()) {
            wrong += name + " cannot be read; ";
            continue;
        }
        const PicturePlace place = FittedPicture(picture.Width(), picture.Height(), 640, 480);
        if (const std::string missing = WrongInPicture(picture, place); !missing.empty()) {
            wrong += name + ": " + missing + "; ";
            continue;
        }
        const uint32_t frame = ShownFrameNumber(picture, place);
        if (frame <= lastFrame) {
            wrong += name + " shows frame " + std::to_string(frame) + ", not later than " +
                     std::to_string(lastFrame) + "; ";
        }
        lastFrame = frame;
    }
    return wrong;
}

TEST(IntervalTimerJourney, ASeriesOfSnapshotsEveryTwoSecondsEndsAfterItsCountOrWhenPaused)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();

    journey.Click(L"Interval Timer Shooting");
    const HWND dialog = journey.DialogOnceItShows(L"Interval Timer", 20000);
    if (dialog == nullptr) {
        journey.Keep(journey.ScreenOf(journey.Main()), L"no-dialog");
    }
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    const HWND seconds = GetDlgItem(dialog, IDC_SECONDS);
    const HWND count = GetDlgItem(dialog, IDC_COUNT);
    const HWND run = GetDlgItem(dialog, IDC_RUN);
    const HWND taken = GetDlgItem(dialog, IDC_SHOTS_TAKEN);
    ASSERT_TRUE(seconds != nullptr && count != nullptr && run != nullptr && taken != nullptr);

    // Three shots two seconds apart.
    Enter(journey, seconds, L"2");
    Enter(journey, count, L"3");
    const HWND required = GetDlgItem(dialog, IDC_REQUIRED_TIME);
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return TextOf(required) == L"0 hours 0 minutes 6 seconds" && TextOf(taken) == L"0/3"; }, 5000))
        << "the dialog shows the required time " << Narrow(TextOf(required)) << " and " << Narrow(TextOf(taken))
        << " shots";
    journey.Keep(journey.ScreenOf(dialog), L"set");
    journey.ClickAt(Journey::MiddleOf(run));
    EXPECT_TRUE(Journey::WaitUntil([&] { return TextOf(run) == L"Pause"; }, 5000)) << "the series did not start";

    EXPECT_TRUE(Journey::WaitUntil([&] { return TextOf(taken) == L"2/3"; }, 15000))
        << "the dialog shows " << Narrow(TextOf(taken)) << " shots taken";
    journey.Keep(journey.ScreenOf(dialog), L"running");
    // The last shot ends the series: the dialog is ready for the next.
    EXPECT_TRUE(Journey::WaitUntil(
        [&] { return journey.SavedFiles(L".jpg").size() == 3 && TextOf(run) == L"Run" && TextOf(taken) == L"0/3"; },
        15000))
        << journey.SavedFiles(L".jpg").size() << " snapshots; the button reads " << Narrow(TextOf(run)) << ", "
        << Narrow(TextOf(taken)) << " shots taken";
    // Longer than an interval: no fourth shot comes.
    Journey::Pause(3000);
    std::vector<fs::path> files = journey.SavedFiles(L".jpg");
    ASSERT_EQ(3u, files.size()) << "snapshots after the series ended";
    journey.Keep(PictureOfFile(files.back()), L"third-shot");
    EXPECT_EQ("", WrongInSeries(files));

    // A longer series, paused after its first shot: no more shots come.
    Enter(journey, count, L"10");
    EXPECT_TRUE(Journey::WaitUntil([&] { return TextOf(taken) == L"0/10"; }, 5000))
        << "the dialog shows " << Narrow(TextOf(taken)) << " shots";
    journey.ClickAt(Journey::MiddleOf(run));
    EXPECT_TRUE(Journey::WaitUntil([&] { return journey.SavedFiles(L".jpg").size() == files.size() + 1; }, 10000))
        << "the second series took no snapshot";
    journey.ClickAt(Journey::MiddleOf(run));
    EXPECT_TRUE(Journey::WaitUntil([&] { return TextOf(run) == L"Run"; }, 5000)) << "the series did not pause";
    const size_t paused = journey.SavedFiles(L".jpg").size();
    Journey::Pause(3000);
    journey.Keep(journey.ScreenOf(dialog), L"paused");
    files = journey.SavedFiles(L".jpg");
    EXPECT_EQ(paused, files.size()) << "snapshots while the series was paused";
    EXPECT_EQ(std::to_wstring(paused - 3) + L"/10", TextOf(taken)) << "the paused series";
    EXPECT_EQ("", WrongInSeries(files));
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

} // namespace
} // namespace QuillmarkTest

// The interval timer: a series of snapshots of the live picture, one every few seconds, set up
// and started in its dialog beside the left bar.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/tests/IntervalTimerSeries.h"
#include "app/tests/Journey.h"
#include "resources/Resource.h"

namespace QuillmarkTest {
namespace {

namespace fs = std::filesystem;
using Quillmark::Testing::Screenshot;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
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

    const HWND dialog = OpenIntervalTimer(journey);
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    const HWND run = GetDlgItem(dialog, IDC_RUN);
    const HWND taken = GetDlgItem(dialog, IDC_SHOTS_TAKEN);
    ASSERT_TRUE(run != nullptr && taken != nullptr);

    // Three shots two seconds apart.
    ASSERT_TRUE(SetSeries(journey, dialog, L"2", L"3", L"0 hours 0 minutes 6 seconds", L"0/3"))
        << "the dialog shows the required time " << Narrow(TextOf(GetDlgItem(dialog, IDC_REQUIRED_TIME)))
        << " and " << Narrow(TextOf(taken)) << " shots";
    journey.Keep(journey.ScreenOf(dialog), L"set");
    ASSERT_TRUE(ClickUntilItReads(journey, run, L"Pause")) << "the series did not start";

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
    ASSERT_TRUE(SetSeries(journey, dialog, L"2", L"10", L"0 hours 0 minutes 20 seconds", L"0/10"))
        << "the dialog shows " << Narrow(TextOf(taken)) << " shots";
    ASSERT_TRUE(ClickUntilItReads(journey, run, L"Pause")) << "the second series did not start";
    EXPECT_TRUE(Journey::WaitUntil([&] { return journey.SavedFiles(L".jpg").size() == files.size() + 1; }, 30000))
        << "the second series took no snapshot";
    EXPECT_TRUE(ClickUntilItReads(journey, run, L"Run")) << "the series did not pause";
    const size_t paused = journey.SavedFiles(L".jpg").size();
    Journey::Pause(3000);
    journey.Keep(journey.ScreenOf(dialog), L"paused");
    files = journey.SavedFiles(L".jpg");
    EXPECT_EQ(paused, files.size()) << "snapshots while the series was paused";
    EXPECT_EQ(std::to_wstring(paused - 3) + L"/10", TextOf(taken)) << "the paused series";
    EXPECT_EQ("", WrongInSeries(files));
    EXPECT_EQ(std::optional<DWORD>(0), journey.Close());
}

TEST(IntervalTimerJourney, AShotHoldsTheRectangleStillSelected)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();

    // A rectangle over the bars right of the dialog's place, its handles shown.
    const POINT corner0{place.X(360), place.Y(200)};
    const POINT corner1{place.X(460), place.Y(320)};
    ASSERT_EQ("", journey.DrawSelectedRectangle(corner0, corner1));

    // One shot two seconds on.
    const HWND dialog = OpenIntervalTimer(journey);
    ASSERT_NE(nullptr, dialog) << "no interval timer dialog";
    const HWND run = GetDlgItem(dialog, IDC_RUN);
    ASSERT_TRUE(SetSeries(journey, dialog, L"2", L"1", L"0 hours 0 minutes 2 seconds", L"0/1"))
        << "the dialog shows " << Narrow(TextOf(GetDlgItem(dialog, IDC_SHOTS_TAKEN))) << " shots";
    ASSERT_TRUE(ClickUntilItReads(journey, run, L"Pause")) << "the series did not start";
    ASSERT_TRUE(Journey::WaitUntil([&] { return journey.SavedFiles(L".jpg").size() == 1 && TextOf(run) == L"Run"; },
                                   15000))
        << journey.SavedFiles(L".jpg").size() << " shots";
    const Screenshot shot = journey.SavedPicture(L".jpg");

    // The dialog closed with its close box, so the whole canvas shows again.
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const POINT closeBox{frame.right - GetSystemMetrics(SM_CXDLGFRAME) - GetSystemMetrics(SM_CXSIZE) / 2 - 1,
                         frame.top + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_TRUE(journey.ClickUntil(closeBox, [&] { return !IsWindow(dialog); })) << "the dialog stays";
    const Journey::SavedBeforeFinishing saved = journey.FinishThenCompare(shot, place, 24, L"Text", L"shot");
    EXPECT_EQ("", saved.wrong) << "the shot taken while the rectangle was selected";
}

} // namespace
} // namespace QuillmarkTest

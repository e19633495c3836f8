// The file player through Wine's graph while a person does what they may at any moment of an
// open: a second open, a pause, a change of mode, a move before the file's length is known, the
// pane letting go of the player; each in rounds at other moments. What reaches the window is what
// the preview pane would be told.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include "capture/tests/PlayerTest.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreviewProbe;
using Quillmark::DShowPlayProbe;
using std::filesystem::path;

// The numbered clips of two lengths and heights, each opened after the other: their length and
// height texts, and their frames.
struct NumberedFile {
    const wchar_t* name;
    const wchar_t* length;
    const wchar_t* height;
    UINT32 rows;
    int frames;
};
constexpr NumberedFile kNumberedFiles[] = {
    {L"numbered.wmv", L"00:00:06", L"240p", 240, 150},
    {L"numbered-long.wmv", L"00:00:08", L"360p", 360, 200},
};

// Rounds of what a person may do at any moment of an open. Each round opens a clip, which under
// Wine takes a second or so.
constexpr int kRounds = 50;

// Two clips of other lengths and heights opened 0 to 300 ms apart; 0 to 600 ms into the second
// open a pause (every other round with the change of mode that sends it, and the change back, the
// player's canvas let go and taken back) and a move to the middle, in most rounds before the
// window knows the second clip's length. Whatever the moments, nothing of the first clip reaches the window once the
// second was asked for; nothing tells the second as playing once it was paused; it stands paused
// at its middle by its own length, that place's frame shown and its time told; and a play runs it
// on from there.
TEST_F(PlayerTest, APauseAChangeOfModeAndAMoveAnyMomentIntoTheOpenOfTheNextClipAreAppliedToIt)
{
    Create();
    const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
    int movedBeforeTheLength = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const NumberedFile& first = kNumberedFiles[round % 2];
        const NumberedFile& second = kNumberedFiles[1 - round % 2];
        m_player->OpenMedia(Clip(first.name).wstring());
        Testing::PumpMessagesFor(round * 6 % 300);
        const std::size_t secondAsked = Handled();
        m_player->OpenMedia(Clip(second.name).wstring());
        Testing::PumpMessagesFor(round * 12 % 600);
        const std::size_t paused = Handled();
        const bool modeChange = round % 2 == 1;
        m_player->Pause();
        if (modeChange) {
            m_player->SetActive(false, nullptr, false);
            Probe::TakeWaitingInput(Canvas());
            m_player->SetActive(true, &black, false);
            Probe::TakeWaitingInput(Canvas());
        }
        bool lengthKnown = false;
        for (std::size_t i = secondAsked; i < Handled(); ++i) {
            lengthKnown = lengthKnown || m_window->Notifications()[i].code == NotifyDuration;
        }
        movedBeforeTheLength += lengthKnown ? 0 : 1;
        m_player->Seek(0, 500);
        m_player->Seek(1, 500);
        ASSERT_TRUE(Settled());

        const int place = second.frames / 2;
        int shown = -1;
        Testing::PumpMessagesUntil([&] { return std::abs((shown = KeptNumber(second.rows)) - place) <= 3; }, 20000);
        EXPECT_NEAR(place, shown, 3) << "the middle's frame does not show";
        EXPECT_EQ(State_Paused, GraphState());
        LONGLONG duration = 0;
        Quillmark::GetPlaybackDuration(&duration);
        EXPECT_NEAR(static_cast<double>(duration) / 2e7, Quillmark::GetPlaybackPosition() / 1e7, 0.05)
            << "not moved by the clip's own length";
        EXPECT_EQ(std::vector<std::wstring>{second.length}, TextsSince(secondAsked, NotifyDuration));
        EXPECT_EQ(std::vector<std::wstring>{second.height}, TextsSince(secondAsked, NotifyVideoHeight));
        EXPECT_TRUE(HandledSince(paused, NotifyPlaying).empty()) << "told as playing after the pause";
        const std::vector<std::wstring> times = TextsSince(paused, NotifyPlaybackTime);
        EXPECT_EQ(second.length == std::wstring(L"00:00:08") ? L"00:00:04" : L"00:00:03",
                  times.empty() ? L"none" : times.back());

        const std::size_t played = Handled();
        m_player->Play();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Running, GraphState()) << "the play does not run the clip";
        EXPECT_FALSE(HandledSince(played, NotifyPlaying).empty()) << "the play is not told as playing";
    }
    std::cout << "[figures] moved before the window knew the second clip's length in " << movedBeforeTheLength
              << " of " << kRounds << " rounds" << std::endl;
}

// A pause the moment the window has been told the clip's length, which shows the bottom bar's
// controls: the clip stands paused with a frame of it shown, nothing tells it as playing after
// the pause, and the first play runs it; every fifth round it plays on, and a pause then stops the
// picture at the next frame.
TEST_F(PlayerTest, APauseTheMomentTheLengthIsToldLeavesAFrameShownAndNotToldAsPlaying)
{
    Create();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const NumberedFile& clip = kNumberedFiles[round % 2];
        const std::size_t asked = Handled();
        m_player->OpenMedia(Clip(clip.name).wstring());
        ASSERT_TRUE(HandleUntil(asked, NotifyDuration, 60000)) << "the clip's length is not told";
        const std::size_t paused = Handled();
        m_player->Pause();
        ASSERT_TRUE(Settled());
        int shown = -1;
        EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return (shown = KeptNumber(clip.rows)) >= 0; }, 20000))
            << "no frame of the clip shows";
        EXPECT_TRUE(HandledSince(paused, NotifyPlaying).empty()) << "told as playing after the pause";
        EXPECT_EQ(State_Paused, GraphState());

        m_player->Play();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State_Running, GraphState()) << "the first play does not run the clip";
        if (round % 5 != 0) {
            continue;
        }
        const int from = shown;
        EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return (shown = KeptNumber(clip.rows)) > from + 2; }, 20000))
            << "the clip does not play on from frame " << from;
        const int atThePause = KeptNumber(clip.rows);
        m_player->Pause();
        ASSERT_TRUE(Settled());
        Testing::PumpMessagesFor(300);
        const int still = KeptNumber(clip.rows);
        EXPECT_LE(still, atThePause + 2) << "the picture went on after the pause";
        Testing::PumpMessagesFor(300);
        EXPECT_EQ(still, KeptNumber(clip.rows)) << "the picture moves while paused";
    }
}

// A clip that cannot be played, its failure told after the next clip was asked for: nothing of it
// reaches the window, and the next clip plays.
TEST_F(PlayerTest, AFailureToldAfterTheNextClipWasAskedForIsNotTold)
{
    Create();
    Testing::TemporaryFolder folder;
    const path text = path(folder.Path()) / L"notes.wmv";
    std::ofstream(text) << "Not a video, only text named like one.\n";
    m_window->Forget();
    m_player->OpenMedia(text.wstring());
    // The failure is posted; the window's thread takes it only after the next open was asked.
    ASSERT_TRUE(Settled());
    const std::size_t nextAsked = Handled();
    m_player->OpenMedia(Clip(L"numbered.wmv").wstring());
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(WaitFor(NotifyPlaying, 30000)) << "the next clip does not play";
    EXPECT_TRUE(HandledSince(nextAsked, NotifyPictureNotShown).empty()) << "the failure before was told";
}

// The player let go of with an open under way and another queued 0 to 600 ms after it, as the
// preview pane lets go of it: by the time its users have let go, its thread has ended without
// running the queued open, the graph holds the player no more, and it goes with their last
// reference.
TEST_F(PlayerTest, APlayerLetGoOfWithAnOpenQueuedEndsItsThreadFirstAndGoesWithItsUsers)
{
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Create();
        const Quillmark::KernelHandle thread = DShowPlayProbe::RequestThread(*m_player.Get());
        ASSERT_TRUE(thread);
        m_player->OpenMedia(Clip(kNumberedFiles[round % 2].name).wstring());
        Testing::PumpMessagesFor(round * 12 % 600);
        m_player->OpenMedia(Clip(kNumberedFiles[1 - round % 2].name).wstring());
        EXPECT_EQ(S_OK, m_player->ReleaseCallbacks());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 0)) << "the player's thread outlives the release";
        EXPECT_EQ(1u, CPreviewProbe::References(*m_player.Get())) << "the player is held by more than its user";
        m_window->PaintThrough(nullptr);
        m_player = nullptr;
        EXPECT_NE(State_Running, GraphState()) << "the graph runs for a player let go of";
    }
}

} // namespace
} // namespace QuillmarkTest

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/DShowPlay.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/PlaybackTestSupport.h"
#include "capture/tests/fixtures/FixtureRegistration.h"

// The file player on a window of the test's own, which takes its notifications as the preview
// pane does, and Wine's graph (or the test's table of graph functions) behind it.
//
// Threads: the test's thread is the window's; the player's own threads as in the program.
namespace QuillmarkTest {

// A clip of the capture tests' media.
inline std::filesystem::path Clip(const wchar_t* name)
{
    return std::filesystem::path(Quillmark::CaptureFixtures::CaptureMediaFolder()) / name;
}

class PlayerTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 480);
        Testing::PumpMessagesFor(100);
    }

    void TearDown() override
    {
        Close();
        m_window.reset();
        ComFixture::TearDown();
    }

    void Create(const Quillmark::PlaybackFunctions* functions = nullptr)
    {
        ASSERT_EQ(S_OK, functions != nullptr
                            ? Quillmark::DShowPlay::CreateInstance(m_window->Handle(), m_window->Handle(), *functions, &m_player)
                            : Quillmark::DShowPlay::CreateInstance(m_window->Handle(), m_window->Handle(), &m_player));
        m_window->PaintThrough(&Canvas());
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        m_player->SetActive(true, &black, false);
        // Active, with what it posts for that, once the activation reached the canvas, which it
        // may wait for in the canvas's queue.
        Probe::TakeWaitingInput(Canvas());
    }

    // Stops the player and lets it go, and the process's graph.
    virtual void Close()
    {
        m_window->PaintThrough(nullptr);
        if (m_player) {
            m_player->Stop();
            Quillmark::DShowPlayProbe::Settle(*m_player.Get());
            m_player->ReleaseCallbacks();
            m_player = nullptr;
        }
        Quillmark::CaptureTests::ReleaseProcessPlayback();
    }

    DrawDevice& Canvas() { return Quillmark::CPreviewProbe::Canvas(*m_player.Get()); }

    // Whether the player's thread has done what was asked of it, within a minute.
    bool Settled() { return Quillmark::DShowPlayProbe::Settle(*m_player.Get()); }

    // Pumps until a notification of that code arrived, at most the time given.
    bool WaitFor(NotifyCode code, DWORD milliseconds)
    {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        while (m_window->Received(code).empty()) {
            if (GetTickCount64() > end) {
                return false;
            }
            Testing::PumpMessagesFor(20);
        }
        return true;
    }

    // The notifications handled so far, without handling more.
    std::size_t Handled() { return m_window->Notifications().size(); }

    // The notifications of the code handled since the mark, once what was posted is handled.
    std::vector<Notification> HandledSince(std::size_t mark, NotifyCode code)
    {
        m_window->TakePosted();
        std::vector<Notification> found;
        for (std::size_t i = mark; i < m_window->Notifications().size(); ++i) {
            if (m_window->Notifications()[i].code == code) {
                found.push_back(m_window->Notifications()[i]);
            }
        }
        return found;
    }

    // The texts of those notifications.
    std::vector<std::wstring> TextsSince(std::size_t mark, NotifyCode code)
    {
        std::vector<std::wstring> texts;
        for (const Notification& notification : HandledSince(mark, code)) {
            texts.push_back(notification.tip);
        }
        return texts;
    }

    // Handles the window's messages one at a time until one of the code has been handled since
    // the mark, at most the time given: what came after it waits in the queue.
    bool HandleUntil(std::size_t mark, NotifyCode code, DWORD milliseconds)
    {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        for (;;) {
            for (std::size_t i = mark; i < m_window->Notifications().size(); ++i) {
                if (m_window->Notifications()[i].code == code) {
                    return true;
                }
            }
            MSG message{};
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            } else if (GetTickCount64() > end) {
                return false;
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            }
        }
    }

    // The number of the numbered clip's frame the canvas keeps, when it keeps one of the height.
    int KeptNumber(UINT32 ofHeight = 0)
    {
        UINT32 width = 0;
        UINT32 height = 0;
        const std::vector<uint32_t> kept = Probe::KeptFrame(Canvas(), &width, &height);
        if (kept.size() != static_cast<std::size_t>(width) * height || (ofHeight != 0 && height != ofHeight)) {
            return -1;
        }
        return Quillmark::CaptureTests::NumberOfFrame(kept.data(), static_cast<int>(width), static_cast<int>(height));
    }

    // The graph's state as its control reports it.
    OAFilterState GraphState()
    {
        ComPtr<IMediaControl> control;
        OAFilterState state = -1;
        IGraphBuilder* graph = Quillmark::PlaybackGraphProbe::Graph(Quillmark::ProcessPlaybackGraph());
        if (graph != nullptr && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->GetState(2000, &state);
        }
        return state;
    }

    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<Quillmark::DShowPlay> m_player;
};

} // namespace QuillmarkTest

/*
 * Hands camera work from the window's thread to a worker through one slot, m_waiting. Ask fills
 * the slot and wakes Run, which empties it and runs the action unlocked. Settle and Stop wait on
 * m_idle until the slot is empty and m_busy is false.
 */
#include "panes/CameraSwitch.h"

#include <utility>

#include <objbase.h>

namespace Quillmark {

CameraSwitch::~CameraSwitch()
{
    Stop();
}

void CameraSwitch::Ask(bool open, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting = Waiting{open, std::move(action)};
    if (!m_thread.joinable()) {
        // An earlier Stop leaves this true, and the new thread would end once it had nothing
        // waiting.
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void CameraSwitch::Settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_waiting && !m_busy; });
    m_open.reset();
}

void CameraSwitch::Stop()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_waiting && !m_busy; });
        m_open.reset();
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        // Joined without the mutex, which Run needs to wake and leave.
        m_thread.join();
    }
}

void CameraSwitch::Run()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_waiting; });
        if (!m_waiting) {
            break;
        }
        Waiting ask = std::move(*m_waiting);
        m_waiting.reset();
        // An unknown state equals neither true nor false, so the first ask after a Settle acts.
        if (m_open != ask.open) {
            m_busy = true;
            lock.unlock();
            ask.action();
            lock.lock();
            m_busy = false;
            m_open = ask.open;
        }
        if (!m_waiting) {
            m_idle.notify_all();
        }
    }
    lock.unlock();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

} // namespace Quillmark

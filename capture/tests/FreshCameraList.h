#pragma once

#include <gtest/gtest.h>

#include "capture/DeviceEnumeratorImpl.h"

namespace Quillmark {

// The process's camera list as the tests set it.
class DeviceEnumeratorProbe {
public:
    // Unread, as a new process finds it: the next query reads the cameras registered by then.
    static void Forget()
    {
        auto& list = static_cast<DeviceEnumeratorImpl&>(*DeviceEnumeratorImpl::GetInstance());
        list.m_videoDevices.clear();
        list.m_videoLoaded = false;
    }
};

namespace CaptureTests {

// The process's camera list reads the prefix's cameras once, while each test registers cameras
// of its own: every test starts with the list unread, as in a process of its own, also when the
// whole program runs in one process.
class FreshCameraList : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { DeviceEnumeratorProbe::Forget(); }
};

// Appends the listener to the program's; for a global of the test program, as its environments.
inline const FreshCameraList* AddFreshCameraList()
{
    auto* listener = new FreshCameraList;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}

} // namespace CaptureTests
} // namespace Quillmark

// How busy the machine was while a journey drew: the rule by which a stroke's lost positions
// are the machine's doing or the program's.
// Threads: a MachineLoad belongs to the journey's thread that makes and measures it.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

namespace QuillmarkTest {

// When no task waited for a processor for more than this share of the time a stroke was drawn,
// the machine was idle: nothing but the program could then keep its window's thread from reading
// the pointer's positions in time.
constexpr double kIdlePressure = 0.05;

// How busy the machine was from the object's making to Measure(): the share of that time in
// which some task waited for a processor. Without the kernel's pressure figures, the load
// average of the last minute against the number of processors tells it more roughly.
class MachineLoad {
public:
    MachineLoad();

    void Measure();

    bool Idle() const { return m_idle; }
    const std::string& Text() const { return m_text; }

private:
    std::optional<long long> m_waits;
    DWORD m_start;
    bool m_idle = false;
    std::string m_text;
};

// A journey's figures, told with how busy the machine was since the load's making: what came
// late (empty when nothing did) fails the journey on an idle machine, and is only told on a busy
// one.
void TellFigures(MachineLoad& load, const std::string& figures, const std::string& late);

} // namespace QuillmarkTest

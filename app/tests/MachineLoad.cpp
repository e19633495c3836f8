#include "app/tests/MachineLoad.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace QuillmarkTest {

namespace {

// How long, in all, some task has waited for a processor, in microseconds: the total of the line
// "some avg10=... avg60=... avg300=... total=..." of the kernel's processor pressure
// (/proc/pressure/cpu), which Wine shows on drive Z:. Nothing where the kernel keeps no such
// figures.
std::optional<long long> ProcessorWaits()
{
    std::ifstream pressure("Z:\\proc\\pressure\\cpu");
    std::string line;
    while (std::getline(pressure, line)) {
        const size_t total = line.find("total=");
        if (line.rfind("some", 0) == 0 && total != std::string::npos) {
            return std::stoll(line.substr(total + 6));
        }
    }
    return std::nullopt;
}

} // namespace

MachineLoad::MachineLoad() : m_waits(ProcessorWaits()), m_start(GetTickCount()) {}

void MachineLoad::Measure()
{
    const std::optional<long long> waits = ProcessorWaits();
    const DWORD elapsed = std::max<DWORD>(1, GetTickCount() - m_start);
    if (m_waits && waits) {
        const double share = static_cast<double>(*waits - *m_waits) / (elapsed * 1000.0);
        m_idle = share <= kIdlePressure;
        m_text = "some task waited for a processor " + std::to_string(std::lround(share * 100.0)) + "% of the time";
        return;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    double average = 0.0;
    if (std::ifstream("Z:\\proc\\loadavg") >> average) {
        m_idle = average < system.dwNumberOfProcessors / 2.0;
        m_text = "load average " + std::to_string(average) + " on " + std::to_string(system.dwNumberOfProcessors) +
                 " processors";
        return;
    }
    m_idle = false;
    m_text = "the machine's load is not known";
}

void TellFigures(MachineLoad& load, const std::string& figures, const std::string& late)
{
    load.Measure();
    std::cout << "[ FIGURES  ] " << figures << "machine: " << load.Text() << std::endl;
    if (!late.empty()) {
        if (load.Idle()) {
            ADD_FAILURE() << late;
        } else {
            std::cout << "[ FIGURES  ] on a busy machine: " << late << std::endl;
        }
    }
}

} // namespace QuillmarkTest

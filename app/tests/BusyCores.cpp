/*
 * Keeps another process to a few processors and loads each of them with spinning threads for as
 * long as the object lives. The constructor finds the processors the test may use, narrows the
 * process to them with an affinity mask, and starts the loops only once that has succeeded; on
 * failure it returns early with the reason in the text and no threads. The destructor stops and
 * joins the loops before the process gets its former mask back.
 */
#include "app/tests/BusyCores.h"

#include <fstream>
#include <sstream>

namespace QuillmarkTest {

namespace {

// The processors in a list as the kernel writes it ("0-3,6,7").
std::vector<int> ProcessorsOfList(const std::string& list)
{
    std::vector<int> processors;
    std::istringstream ranges(list);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        // "0-3" splits into 0 and 3; "6" has no dash, so substr takes the whole entry and 6 is
        // both ends.
        const size_t dash = range.find('-');
        try {
            const int first = std::stoi(range.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
            for (int processor = first; processor <= last; ++processor) {
                processors.push_back(processor);
            }
        } catch (const std::exception&) {
            // One unreadable entry discards the whole list, so the caller falls back to the
            // Windows mask instead of using part of it.
            return {};
        }
    }
    return processors;
}

// The processors the test's process may run on, in order.
std::vector<int> TestsProcessors()
{
    std::ifstream status("Z:\\proc\\self\\status");
    std::string line;
    const std::string key = "Cpus_allowed_list:";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            const std::vector<int> listed = ProcessorsOfList(line.substr(key.size()));
            if (!listed.empty()) {
                return listed;
            }
        }
    }
    std::vector<int> processors;
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (int processor = 0; processor < static_cast<int>(sizeof(DWORD_PTR) * 8); ++processor) {
            if ((process >> processor) & 1) {
                processors.push_back(processor);
            }
        }
    }
    return processors;
}

} // namespace

BusyCores::BusyCores(HANDLE program, int cores, int loops) : m_program(program)
{
    std::vector<int> processors = TestsProcessors();
    constexpr int kMaskBits = static_cast<int>(sizeof(DWORD_PTR) * 8);
    // A mask has one bit per processor, and a shift by its width or more is undefined, so higher
    // numbers are dropped.
    std::erase_if(processors, [](int processor) { return processor >= kMaskBits; });
    if (processors.size() > static_cast<size_t>(cores)) {
        // The last ones stay: of 0, 1, 2, 3, 6, 7 with cores 2, these are 6 and 7.
        processors.erase(processors.begin(), processors.end() - cores);
    }
    DWORD_PTR system = 0;
    // When the mask cannot be read, m_programHad stays 0 and the destructor restores nothing.
    if (processors.empty() || !GetProcessAffinityMask(m_program, &m_programHad, &system)) {
        m_text = "the program's processors could not be read";
        return;
    }
    DWORD_PTR mask = 0;
    std::string named;
    for (const int processor : processors) {
        mask |= DWORD_PTR{1} << processor;
        named += (named.empty() ? "" : ", ") + std::to_string(processor);
    }
    if (!SetProcessAffinityMask(m_program, mask)) {
        m_text = "the program could not be kept to processors " + named;
        return;
    }
    for (const int processor : processors) {
        for (int loop = 0; loop < loops; ++loop) {
            m_loops.emplace_back([this, processor] {
                // Without this the scheduler could move the loops and load the processors
                // unevenly.
                SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    m_busy = true;
    m_text = "the program kept to processor" + std::string(processors.size() > 1 ? "s " : " ") + named + ", each shared with " +
             std::to_string(loops) + " busy loops";
}

BusyCores::~BusyCores()
{
    m_stop = true;
    // The loops read m_stop through this object, and destroying a joinable thread would terminate
    // the program.
    for (std::thread& loop : m_loops) {
        loop.join();
    }
    if (m_programHad != 0) {
        SetProcessAffinityMask(m_program, m_programHad);
    }
}

} // namespace QuillmarkTest

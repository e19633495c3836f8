#pragma once

namespace Quillmark::Testing {

// The process's handles and threads.
struct ProcessCounts {
    int handles = 0;
    int threads = 0;
};

// Counted now. Wine counts no handles for GetProcessHandleCount: every handle value is tried.
ProcessCounts CountProcessHandlesAndThreads();

} // namespace Quillmark::Testing

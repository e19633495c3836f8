#pragma once

#include <cstdint>

// A stopwatch for measuring stretches of code while developing: readings of the performance
// counter on a stack, so measurements nest.
//
// Threads: one thread at a time; the stack is process-wide and unguarded.
namespace Quillmark {

// Pushes the performance counter's reading.
void StartTiming();

// Pops the latest reading and returns the microseconds since it, also written as
// "label:<n>us" to the debugger output. 0 when no reading is left.
int64_t StopTiming(const wchar_t* label);

} // namespace Quillmark

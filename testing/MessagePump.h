#pragma once

#include <functional>

namespace Quillmark::Testing {

// Dispatches the calling thread's messages for the given time.
void PumpMessagesFor(unsigned int milliseconds);

// Dispatches the calling thread's messages until the condition holds or the time is up;
// returns whether the condition held. The time is a bound, not a deadline of the behaviour
// tested: on a busy machine paints, timers and other threads' work come seconds late, so the
// default is long, and the wait ends as soon as the condition holds.
bool PumpMessagesUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds = 60000);

} // namespace Quillmark::Testing

#pragma once

#include <functional>

namespace Quillmark::Testing {

// Dispatches the calling thread's messages for the given time.
void PumpMessagesFor(unsigned int milliseconds);

// Dispatches the calling thread's messages until the condition holds or the time is up;
// returns whether the condition held.
bool PumpMessagesUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds = 5000);

} // namespace Quillmark::Testing

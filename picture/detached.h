// Threads that nobody joins, for work that a read stalled on a share that stopped
// answering may hold up for good: a stuck one costs only itself, never the thread that
// started it, and never the end of the program.
#pragma once

#include <chrono>
#include <functional>

namespace picture {

void startDetached(std::function<void()> work);

// Waits up to the timeout for those still running to end; true when none is left. At
// exit, so that work about to stop does not run on while the program's objects go.
bool waitForDetached(std::chrono::milliseconds timeout);

}  // namespace picture

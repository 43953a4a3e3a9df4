#pragma once

namespace bolt {

// The user's request to end the run (a termination signal, Ctrl-C) while the main thread is busy.
// The interpreter's hook stops script instructions; a long loop that a script starts inside the
// engine (a name lookup over a large tree, a reader's walk) runs no script instruction, so it checks
// this flag itself and ends early, as a refused or interrupted call would. Raised from a signal
// handler: every operation is a lock-free atomic.
namespace StopRequest {

void raise() noexcept;
// The run's own end, or a test, clears it before scripts run again.
void clear() noexcept;
bool raised() noexcept;

}  // namespace StopRequest

}  // namespace bolt

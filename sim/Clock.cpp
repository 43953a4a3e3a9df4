/*
 * Gives the process one current clock: an installed one, or else a shared steady clock that
 * changes to the system time do not move.
 */
#include "sim/Clock.h"

#include <atomic>
#include <chrono>

namespace sim {

double RealClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace clock_detail {
RealClock& realClock() {
    static RealClock clock;
    return clock;
}
std::atomic<Clock*> installed{nullptr};
}  // namespace clock_detail

Clock& currentClock() {
    Clock* c = clock_detail::installed.load(std::memory_order_acquire);
    return c ? *c : clock_detail::realClock();
}

void setCurrentClock(Clock* clock) {
    // Release here pairs with acquire in currentClock, so a thread that sees the pointer also sees
    // the clock fully built.
    clock_detail::installed.store(clock, std::memory_order_release);
}

ScopedVirtualClock::ScopedVirtualClock(double start)
    : _clock(start), _previous(clock_detail::installed.load(std::memory_order_acquire)) {
    setCurrentClock(&_clock);
}

ScopedVirtualClock::~ScopedVirtualClock() {
    setCurrentClock(_previous);
}

}  // namespace sim

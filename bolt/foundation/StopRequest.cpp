/*
 * Keeps one process-wide atomic flag; raising, clearing and reading it use relaxed order, because
 * the flag publishes no other data and just its own value matters.
 */
#include "bolt/foundation/StopRequest.h"

#include <atomic>

namespace bolt {
namespace {

std::atomic<bool> stopRaised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "raised from signal handlers");

}  // namespace

namespace StopRequest {

void raise() noexcept {
    stopRaised.store(true, std::memory_order_relaxed);
}

void clear() noexcept {
    stopRaised.store(false, std::memory_order_relaxed);
}

bool raised() noexcept {
    return stopRaised.load(std::memory_order_relaxed);
}

}  // namespace StopRequest

}  // namespace bolt

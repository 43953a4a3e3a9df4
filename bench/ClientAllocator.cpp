/*
 * A namespace-scope constant's initialiser applies the settings once and keeps whether that
 * succeeded.
 */
#include "bench/ClientAllocator.h"

#include "sim/AllocatorSettings.h"

namespace bolt {
namespace bench {

namespace {
const bool applied = sim::applyAllocatorSettings();
}  // namespace

bool clientAllocatorApplied() {
    return applied;
}

}  // namespace bench
}  // namespace bolt

#pragma once

namespace sim {

// Sets the C allocator's thresholds for a program that draws frames and makes large pictures: the
// client and the benchmarks call it first thing in the process (the engine's libraries and the
// tests leave the allocator as it is). A process whose GLIBC_TUNABLES names malloc settings keeps
// its own. False when the allocator was left as it was (those tunables, or a sanitizer's allocator,
// which ignores the settings).
bool applyAllocatorSettings();

}  // namespace sim

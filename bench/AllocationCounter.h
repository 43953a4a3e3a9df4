#pragma once

// Counts every operator new of the program that links AllocationCounter.cpp, and the bytes they
// hold; a benchmark reports the difference across the work it measures.

namespace bolt {
namespace bench_support {

unsigned long long allocationCount();
// The bytes that the program's operator new has handed out and not yet had back: the engine's own
// heap, without what C libraries (the GL driver among them) take through malloc.
long long liveAllocatedBytes();

}  // namespace bench_support
}  // namespace bolt

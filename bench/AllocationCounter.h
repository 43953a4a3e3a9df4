#pragma once

// Counts every operator new of the program that links AllocationCounter.cpp; a benchmark reports
// the difference across the work it measures.

namespace bolt {
namespace bench_support {

unsigned long long allocationCount();

}  // namespace bench_support
}  // namespace bolt

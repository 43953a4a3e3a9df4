#pragma once

namespace bolt {
namespace bench {

// Every benchmark program is built with bench/ClientAllocator.cpp, which gives it the client's
// allocator settings (sim/AllocatorSettings.h) before main runs, so that what it measures is what
// the client does. Whether the allocator took them.
bool clientAllocatorApplied();

}  // namespace bench
}  // namespace bolt

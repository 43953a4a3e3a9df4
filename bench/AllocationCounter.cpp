/*
 * The replaced global operator new and delete forms all go through take() and give(), which wrap
 * malloc and free and keep two relaxed atomic counters. The two functions at the end only read
 * those counters, so a caller compares readings from before and after its work.
 */
#include "bench/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<unsigned long long> g_allocations{0};
// What the engine's C++ allocations hold now, in the allocator's usable sizes.
std::atomic<long long> g_liveBytes{0};

void* take(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing operator new would turn into bad_alloc, so an
    // empty request takes one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p) g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void give(void* p) {
    // The size has to be read before free; it matches what take() added, so a new and its delete
    // net zero.
    if (p) g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

namespace bolt {
namespace bench_support {

unsigned long long allocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

long long liveAllocatedBytes() {
    return g_liveBytes.load(std::memory_order_relaxed);
}

}  // namespace bench_support
}  // namespace bolt

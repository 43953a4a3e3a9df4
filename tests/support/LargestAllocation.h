#pragma once

// The largest block malloc or new handed out while a LargestAllocation lives, seen through the
// sanitizer's allocator hooks (the test trees are built with a sanitizer). Readers of outside files
// use it to show that a header cannot make them reserve more than their data could fill.

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

// A build without a sanitizer has no hooks: available() is then false.
#pragma weak __sanitizer_install_malloc_and_free_hooks

namespace bolt {
namespace test_support {

class LargestAllocation {
public:
    static bool available() {
        if (&__sanitizer_install_malloc_and_free_hooks == nullptr) return false;
        // Hooks cannot be taken away again: one pair serves the whole process.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(note, ignore) != 0;
        return installed;
    }

    LargestAllocation() {
        largest() = 0;
        recording() = true;
    }
    ~LargestAllocation() { recording() = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    size_t bytes() const { return largest(); }

private:
    static std::atomic<bool>& recording() {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<size_t>& largest() {
        static std::atomic<size_t> size{0};
        return size;
    }
    static void note(const volatile void*, size_t size) {
        if (!recording()) return;
        size_t seen = largest();
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void ignore(const volatile void*) {}
};

}  // namespace test_support
}  // namespace bolt

/*
 * Sets two glibc malloc thresholds at most once per process, unless the environment already tunes
 * malloc; elsewhere it does nothing.
 */
#include "bolt/renderer/ProcessHeap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bolt {
namespace process_heap_detail {

constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;
constexpr int kMmapThresholdBytes = 32 * 1024 * 1024;

bool tunablesNameMalloc() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.") != nullptr;
}

}  // namespace process_heap_detail

bool tuneProcessHeapForFrames() {
    static std::once_flag once;
    bool applied = false;
    // Only the first call runs this block. Later calls find their own applied still false and
    // answer false, even when the first one succeeded.
    std::call_once(once, [&applied] {
#if defined(__GLIBC__)
        using namespace process_heap_detail;
        if (tunablesNameMalloc()) return;
        // mallopt answers 1 on success; a sanitizer's allocator ignores it.
        const bool trim = mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes) == 1;
        const bool mmap = mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes) == 1;
        applied = trim && mmap;
#endif
    });
    return applied;
}

}  // namespace bolt

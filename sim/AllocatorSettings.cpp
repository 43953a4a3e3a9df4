#include "sim/AllocatorSettings.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sim {

namespace {

constexpr int kOwnMappingFrom = 128 * 1024;
constexpr int kHeapTopKept = 64 * 1024 * 1024;

bool tunablesNameMalloc() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.") != nullptr;
}

}  // namespace

bool applyAllocatorSettings() {
#if defined(__GLIBC__)
    if (tunablesNameMalloc()) return false;
    // Pictures (render targets, a transition's snapshots of the screen, textures, screenshots and
    // the GL driver's storage for them) are large blocks made and let go all through a run. Taken
    // from the heap, between the small blocks a game makes all the time, their space can neither
    // go back to the system nor hold the next picture once a small block sits in it: resident
    // memory grew by megabytes a picture for good. From 128 KiB on every block gets a mapping of
    // its own, returned when it is freed; a fixed threshold also stops glibc from raising it to
    // the size of the first large block freed. Fixing it fixes the heap's trim threshold too, and
    // the software GL driver's per-draw scratch, freed before each draw returns, would then be
    // trimmed from the heap's top and faulted in anew every frame (thousands of page faults a
    // frame at 50,000 sprites): the heap keeps up to 64 MiB free at its top.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, kHeapTopKept) == 1;
    return mapped && kept;
#else
    return false;
#endif
}

}  // namespace sim

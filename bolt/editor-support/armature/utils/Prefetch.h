#pragma once

// Asking for memory ahead of use on the per-frame paths. The state of one bone for a frame lies
// in several objects of its own; asking for all of an armature's at once lets the memory system
// fetch them side by side instead of one miss after another as each pass reaches them.

#include <cstddef>

namespace studio {

// Every cache line of [object, object + size), for reading and writing; never faults, whatever
// the address (null included).
inline void prefetchRange(const void* object, std::size_t size) {
    constexpr std::size_t kLine = 64;
    const char* at = static_cast<const char*>(object);
    if (!at) return;
    for (std::size_t offset = 0; offset < size; offset += kLine) __builtin_prefetch(at + offset, 1, 3);
}

}  // namespace studio

#pragma once

#include <minizip/ioapi.h>

#include <cstdint>

namespace bolt {
namespace archive {

// A read-only "file" over bytes in memory, for opening a zip archive without touching the disk.
struct MemoryZipStream {
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    // Set by a read that ran past the end, cleared by the next seek. minizip takes a short read
    // for success unless the stream reports an error, and would then work on stale bytes.
    bool shortRead = false;
};

// Fills `functions` so that minizip reads `stream`; pass `stream` as the path to unzOpen2_64.
// The stream must outlive the archive handle.
void fillMemoryZipFunctions(zlib_filefunc64_def* functions, MemoryZipStream* stream);

}  // namespace archive
}  // namespace bolt

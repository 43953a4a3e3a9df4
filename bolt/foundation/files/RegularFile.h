#pragma once

#include <sys/types.h>

#include <string>

namespace bolt {

// The one way the engine opens a data file for reading, by full path. It reads no FileUtils state,
// so any thread may use it (the texture loader does), and it never opens anything in a mode that
// waits: a FIFO without a writer, put where a game reads a file, would stop the thread for good.
namespace regular_file {

// A descriptor of the regular file at fullPath, or -1. A file that is not there (errno ENOENT or
// ENOTDIR) is left to the caller to name; anything else there that is not a regular file (a
// folder, a FIFO, a device) or cannot be opened gets one warning naming it.
int openForReading(const std::string& fullPath);

// The whole regular file at fullPath in a new malloc'd buffer, with one spare byte so that an
// empty file is not a failure, and its size; null (size 0) when openForReading refuses it or a
// read fails, each said as openForReading says it.
unsigned char* readWhole(const std::string& fullPath, ssize_t* size);

}  // namespace regular_file
}  // namespace bolt

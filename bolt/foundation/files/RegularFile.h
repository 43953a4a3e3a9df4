#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace bolt {

// The one way the engine opens a data file for reading or writing, by full path. It reads no
// FileUtils state, so any thread may use it (the texture loader and the downloaders do), and it
// never opens anything in a mode that waits: a FIFO put where a game reads or writes a file would
// stop the thread for good (a read waits for a writer, a write for a reader).
namespace regular_file {

// A descriptor of the regular file at fullPath, or -1. A file that is not there (errno ENOENT or
// ENOTDIR) is left to the caller to name; anything else there that is not a regular file (a
// folder, a FIFO, a device) or cannot be opened gets one warning naming it.
int openForReading(const std::string& fullPath);

// openForReading as a stdio stream ("rb"); null with errno set.
FILE* openStreamForReading(const std::string& fullPath);

// The whole regular file at fullPath in a new malloc'd buffer, with one spare byte so that an
// empty file is not a failure, and its size; null (size 0) when openForReading refuses it or a
// read fails, each said as openForReading says it.
unsigned char* readWhole(const std::string& fullPath, ssize_t* size);

// A descriptor for writing the regular file at fullPath, made (0666 less the umask, as fopen
// makes it) when nothing is there, else emptied, or written at its end when `append` is set; -1
// otherwise. Anything else in that place (a FIFO, a device, a folder, a link, which is not
// followed) is refused with openForReading's warning and errno EINVAL; any other failure (a
// missing folder, no permission) is left to the caller to report, with errno set.
int openForWriting(const std::string& fullPath, bool append = false);

// openForWriting as a stdio stream ("wb", or "ab" with `append`); null with errno set.
FILE* openStreamForWriting(const std::string& fullPath, bool append = false);

}  // namespace regular_file
}  // namespace bolt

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

// openForWriting for the entry `name` of the open folder `folder` (a descriptor, or AT_FDCWD), named
// shownPath in its warning: for a caller that walked to the folder itself, link by link.
int openForWritingAt(int folder, const std::string& name, const std::string& shownPath, bool append = false);

// openForWritingAt as a stdio stream ("wb"); null with errno set.
FILE* openStreamForWritingAt(int folder, const std::string& name, const std::string& shownPath);

// True when nothing is at fullPath or a regular file is (a link is followed, as openForReading
// follows it); anything else there (a folder, a FIFO, a device) gets openForReading's one warning
// and false, with errno EINVAL. It only looks, opening nothing: for a caller that opens the file
// its own way and must not wait or act on a device. A path that cannot be looked at is left to
// that caller's own open to report.
bool isRegularOrAbsent(const std::string& fullPath);

// The one warning those functions give for something at fullPath that is not a regular file;
// errno EINVAL and -1, for a caller that found it so itself.
int refuseNotRegular(const std::string& fullPath);

}  // namespace regular_file
}  // namespace bolt

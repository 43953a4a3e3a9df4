#include "bolt/foundation/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace regular_file {

namespace {

// Reads and writes of a regular file never wait anyway; blocking mode keeps them whole.
void makeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A descriptor as a stdio stream, closed when the stream cannot be made; null with errno set.
FILE* streamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

int refuseNotRegular(const std::string& fullPath) {
    BOLT_LOG_WARN("FileUtils: \"%s\" is not a regular file", fullPath.c_str());
    errno = EINVAL;
    return -1;
}

bool isRegularOrAbsent(const std::string& fullPath) {
    struct stat st {};
    if (fullPath.empty() || ::stat(fullPath.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    refuseNotRegular(fullPath);
    return false;
}

int openForReading(const std::string& fullPath) {
    if (fullPath.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Looked at before the open, so that a device is never opened at all (some act on an open);
    // the opened file is looked at again, since the path may have been replaced in between.
    struct stat st {};
    if (::stat(fullPath.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return -1;
        const int error = errno;
        BOLT_LOG_WARN("FileUtils: cannot open \"%s\": %s", fullPath.c_str(), std::strerror(error));
        errno = error;
        return -1;
    }
    int fd = -1;
    if (S_ISREG(st.st_mode)) {
        // Non-blocking, so that a FIFO put there since the look cannot stop the open.
        fd = ::open(fullPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR)
                BOLT_LOG_WARN("FileUtils: cannot open \"%s\": %s", fullPath.c_str(), std::strerror(error));
            errno = error;
            return -1;
        }
        if (::fstat(fd, &st) != 0) st.st_mode = 0;
    }
    if (fd < 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return refuseNotRegular(fullPath);
    }
    makeBlocking(fd);
    return fd;
}

FILE* openStreamForReading(const std::string& fullPath) {
    return streamOf(openForReading(fullPath), "rb");
}

unsigned char* readWhole(const std::string& fullPath, ssize_t* size) {
    if (size) *size = 0;
    const int fd = openForReading(fullPath);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) >= static_cast<unsigned long long>(SSIZE_MAX)) {
        BOLT_LOG_WARN("FileUtils: cannot read \"%s\": no usable size", fullPath.c_str());
        ::close(fd);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(st.st_size);
    // malloc(0) may give null; one spare byte keeps an empty file distinct from a failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length + 1));
    if (!buffer) {
        BOLT_LOG_WARN("FileUtils: no memory to read \"%s\" (%zu bytes)", fullPath.c_str(), length);
        ::close(fd);
        return nullptr;
    }
    // What the file held when it was opened: a file that grows meanwhile is read to that size.
    size_t total = 0;
    while (total < length) {
        const ssize_t got = ::read(fd, buffer + total, length - total);
        if (got > 0) {
            total += static_cast<size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            BOLT_LOG_WARN("FileUtils: cannot read \"%s\": %s", fullPath.c_str(), std::strerror(errno));
            ::close(fd);
            std::free(buffer);
            return nullptr;
        }
    }
    ::close(fd);
    if (size) *size = static_cast<ssize_t>(total);
    return buffer;
}

int openForWriting(const std::string& fullPath, bool append) {
    return openForWritingAt(AT_FDCWD, fullPath, fullPath, append);
}

int openForWritingAt(int folder, const std::string& name, const std::string& shownPath, bool append) {
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Looked at first, so that a device is never opened at all; the opened file is looked at
    // again, since the path may have been replaced in between. A link is not followed: what is
    // written lands in this place, not wherever the link points.
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return refuseNotRegular(shownPath);
    // Non-blocking, so that a FIFO put there since the look cannot stop the open; without a
    // reader its open fails with ENXIO, and a link or a folder that came meanwhile fails too.
    const int mode =
        O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::openat(folder, name.c_str(), mode, 0666);
    if (fd < 0) {
        if (errno == ENXIO || errno == ELOOP || errno == EISDIR) return refuseNotRegular(shownPath);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuseNotRegular(shownPath);
    }
    makeBlocking(fd);
    return fd;
}

FILE* openStreamForWritingAt(int folder, const std::string& name, const std::string& shownPath) {
    return streamOf(openForWritingAt(folder, name, shownPath), "wb");
}

FILE* openStreamForWriting(const std::string& fullPath, bool append) {
    return streamOf(openForWriting(fullPath, append), append ? "ab" : "wb");
}

}  // namespace regular_file
}  // namespace bolt

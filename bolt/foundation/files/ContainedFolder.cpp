#include "bolt/foundation/files/ContainedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bolt {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace contained_folder_detail {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

// Why `name` in the folder (shown as `shown`) could not be walked into, the open having failed
// with `error`; the errno to leave: ENOTDIR for a link or anything else that is not a folder,
// whichever way the open said it.
int whyNotAFolder(int folder, const std::string& name, const std::string& shown, int error,
                  std::string* why) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        *why = "\"" + shown + (S_ISLNK(st.st_mode) ? "\" is a link, not a folder" : "\" is not a folder");
        return ENOTDIR;
    }
    *why = "\"" + shown + "\": " + std::strerror(error);
    return error;
}

}  // namespace contained_folder_detail

namespace detail = contained_folder_detail;

ContainedFolder::ContainedFolder(const std::string& path, bool create) : _path(path) {
    if (_path.empty()) {
        _error = std::strerror(ENOENT);
        return;
    }
    if (_path.back() != '/') _path += '/';
    int makeError = 0;
    if (create) {
        // mkdir -p, following links: every folder of the path, each made when missing.
        for (size_t slash = _path.find('/', 1); slash != std::string::npos;
             slash = _path.find('/', slash + 1)) {
            if (::mkdir(_path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) {
                makeError = errno;
                break;
            }
        }
    }
    _fd = ::open(_path.c_str(), detail::kFolderFlags);
    if (_fd < 0) _error = std::strerror(makeError != 0 ? makeError : errno);
}

ContainedFolder::~ContainedFolder() {
    if (_fd >= 0) ::close(_fd);
}

int ContainedFolder::openFolder(const std::string& relative, bool create, std::string* why) const {
    if (_fd < 0) {
        *why = "\"" + _path + "\": " + _error;
        errno = ENOENT;
        return -1;
    }
    int current = ::dup(_fd);
    if (current < 0) {
        *why = "\"" + _path + "\": " + std::strerror(errno);
        return -1;
    }
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // Never up and out of the folder, whatever a caller's path holds.
            *why = "\"" + _path + relative + "\" leaves its folder";
            ::close(current);
            errno = EINVAL;
            return -1;
        }
        int next = ::openat(current, name.c_str(), detail::kFolderFlags | O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && create) {
            // Made by someone else meanwhile is as good; the open below checks what is there.
            if (::mkdirat(current, name.c_str(), 0777) == 0 || errno == EEXIST)
                next = ::openat(current, name.c_str(), detail::kFolderFlags | O_NOFOLLOW);
        }
        if (next < 0) {
            const int error =
                detail::whyNotAFolder(current, name, _path + relative.substr(0, end), errno, why);
            ::close(current);
            errno = error;
            return -1;
        }
        ::close(current);
        current = next;
    }
    return current;
}

std::string ContainedFolder::folderPart(const std::string& relative) {
    const size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

std::string ContainedFolder::lastName(const std::string& relative) {
    const size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

}  // namespace bolt

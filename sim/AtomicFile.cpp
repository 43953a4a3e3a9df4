/*
 * Replaces whole files through a scratch file and a rename, and clears away scratch files that
 * interrupted writes left behind. isScratchName ties the halves together: it must accept exactly
 * the names that writeFileAtomically's suffix can produce, so the two change together.
 */
#include "sim/AtomicFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace sim {

namespace atomic_file_detail {

// Names that mkstemp made from base + ".XXXXXX".
bool isScratchName(const std::string& name, const std::string& base) {
    // The 7 is the dot and six characters: for base "a.txt" (5) only names of 12, such as
    // "a.txt.Ab12Z9", go on. Testing the size first also keeps name[base.size()] in range.
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.') {
        return false;
    }
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::mutex cleanedMutex;
std::set<std::string>& cleanedPaths() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace atomic_file_detail

bool writeFileAtomically(const std::string& path, const std::string& contents) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return false;
    }
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    // mkstemp writes the chosen name into this buffer, so it must be writable and end in a null.
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // with the terminator
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner only, and the rename would carry that mode
    // over to path.
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        // A signal before any byte was written is no failure; a short write continues from
        // written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    // Flushed before the rename, so that after a crash path does not name a file whose contents
    // never reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // unlink may change errno, which the caller reads for the reason.
        const int why = errno;
        ::unlink(temp.data());
        errno = why;
    }
    return ok;
}

void removeScratchFiles(const std::string& filePath) {
    const auto slash = filePath.rfind('/');
    // The slash stays on dir, so "save/a.txt" gives "save/" and "a.txt", and "/a.txt" gives "/".
    const std::string dir = slash == std::string::npos ? std::string(".") : filePath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    if (base.empty()) return;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!atomic_file_detail::isScratchName(name, base)) continue;
        const std::string path = (slash == std::string::npos ? std::string() : dir) + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link with a matching name is left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(folder);
}

void removeScratchFilesOnce(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(atomic_file_detail::cleanedMutex);
    // The lock is held through the cleaning, so a second caller with the same path returns only
    // once it is finished and can then write.
    if (!atomic_file_detail::cleanedPaths().insert(path).second) return;
    removeScratchFiles(path);
}

}  // namespace sim

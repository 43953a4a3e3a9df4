// Directory and file operations of FileUtils: creation, removal, renaming.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"

namespace bolt {

namespace file_operations_detail {
// nftw wants a plain function; a non-zero answer stops the walk.
int removeTreeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // std::remove takes a file or an empty folder, so this relies on a walk that hands over a
    // folder's contents before the folder itself.
    if (std::remove(path) != 0) {
        printLog("Fail to remove: %s ", path);
        return 1;
    }
    return 0;
}

// "/abs/a/b" -> "/", "abs/", "a/", "b": each piece keeps its trailing separator.
std::vector<std::string> splitAfterSeparators(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            parts.push_back(path.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    // A path ending in a separator has start equal to its size here, so "a/" gives one piece and
    // no empty last one.
    if (start < path.size()) parts.push_back(path.substr(start));
    return parts;
}
}  // namespace file_operations_detail

bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (isDirectoryExist(path)) return true;

    std::string prefix;
    for (const auto& part : file_operations_detail::splitAfterSeparators(path)) {
        prefix += part;
        DIR* dir = ::opendir(prefix.c_str());
        if (dir) {
            ::closedir(dir);
            continue;
        }
        // EEXIST passes because another thread or process may have made the folder after opendir
        // looked for it.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& path) {
    if (path.empty() || path.back() != '/') return false;
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
    // FTW_PHYS keeps the walk from following links, so a link in the tree is removed and what it
    // points to stays. 64 limits the descriptors held open.
    return ::nftw(path.c_str(), file_operations_detail::removeTreeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

// The path goes before both names unchanged, so it needs its trailing separator: "/d" with "a"
// would give "/da".
bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    const std::string oldPath = path + oldname;
    const std::string newPath = path + name;
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

}  // namespace bolt

#include "bolt/extra_libs/src/extra/ScriptBytes.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "bolt/foundation/FileUtils.h"

namespace bolt {
namespace {

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return "";
    return buffer;
}

bool inside(const std::string& folder, const std::string& file) {
    std::string root = resolved(folder);
    if (root.empty()) return false;
    if (root.back() != '/') root += '/';
    return file.compare(0, root.size(), root) == 0;
}

}  // namespace

std::string scriptReadableFile(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) return "";
    // Links and ".." are resolved first, so a name cannot climb out of the folders it names.
    const std::string file = resolved(files->fullPathForFilename(name));
    if (file.empty()) return "";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    // Search paths are compared as the folders the file finder opens: a relative one (the empty
    // one too) lies in the bundle, not in the process's working directory.
    for (const std::string& searchPath : files->getSearchPaths()) {
        if (inside(files->searchPathFolder(searchPath), file)) return file;
    }
    const std::string writable = files->getWritablePath();
    if (!writable.empty() && inside(writable, file)) return file;
    return "";
}

}  // namespace bolt
